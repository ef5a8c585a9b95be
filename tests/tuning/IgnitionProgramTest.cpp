// The ignition screen in the program: registered with the data module as the program
// registers it, created in its place, reached from the main window's tree and F4
// with its pages, counted once among the open screens, and driven by the data
// module: a new ECU model, live datagrams shown and hidden, the Auto Trace flag.
#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>

#include "FrmMain.h"
#include "ShellWindowsFixture.h"
#include "TuningWindows.h"
#include "VykGrid.h"

using namespace shelltest;

namespace {

class IgnitionInTheProgram : public ShellFixture
{
protected:
    // The data module with the stand-in screens and the real ignition screen; the
    // main window shown.
    void Start()
    {
        WithoutScreens = {"TfrmIgnitionTune"};
        StartDM({});
        quillon::shell::RegisterTuningWindows(*dm);
        dm->Windows.CreateAll();
        main().show();
    }
    TfrmIgnitionTune &Ign() { return *dm->Windows.As<TfrmIgnitionTune>("TfrmIgnitionTune"); }
    QTreeWidgetItem *Root() { return TfrmMain::FindTreeNode(main().ActiveTree, "Ignition Timing (F4)", false); }
    void Datagram(double Rpm, double Load)
    {
        port().FGaugesArray[38] = Rpm;
        port().FGaugesArray[39] = Load;
        port().OnReadStream(TIdBytes());
    }
};

} // namespace

TEST_F(IgnitionInTheProgram, F4AndTheTreeReachTheScreenAndItsPages)
{
    Start();
    ASSERT_NE(dm->Windows.As<TfrmIgnitionTune>("TfrmIgnitionTune"), nullptr);
    QTreeWidgetItem *root = Root();
    ASSERT_NE(root, nullptr);
    for (QTreeWidgetItemIterator it(root); *it; ++it) {
        bool inside = false;
        for (QTreeWidgetItem *p = *it; p; p = p->parent()) inside = inside || p == root;
        if (!inside) break;
        EXPECT_FALSE((*it)->isDisabled()) << (*it)->text(0).toStdString();
    }

    Key(Qt::Key_F4);
    EXPECT_TRUE(Ign().isVisible());
    EXPECT_EQ(main().FrontScreen, &Ign());
    EXPECT_EQ(main().OpenScreens, 1) << "counted once";
    EXPECT_GE(Ign().x(), main().frameGeometry().width());

    // Maps (0: map 1, 1: map 2, 2: override, 3: ethanol), set-up (0, 1), the
    // temperature tables and the anti-lag map.
    struct Case { std::vector<int> path; std::vector<std::pair<const char *, int>> pages; const char *grid; };
    const Case cases[] = {
        {{0, 1}, {{"PageControl2", 0}, {"PageControl5", 1}}, "IgnitionGrid2"},
        {{0, 2}, {{"PageControl2", 0}, {"PageControl5", 2}}, "IgnitionGrid"},
        {{1, 1}, {{"PageControl2", 1}, {"PageControl6", 1}}, "IgnitionGrid"},
        {{2}, {{"PageControl2", 2}}, "IgnitionGrid"},
        {{3}, {{"PageControl2", 3}}, "IgnitionGrid"},
        {{4}, {{"PageControl2", 4}}, "AntiLagGrid"},
        {{0, 0}, {{"PageControl2", 0}, {"PageControl5", 0}}, "IgnitionGrid"},
    };
    for (const Case &c : cases) {
        QTreeWidgetItem *node = root;
        for (int i : c.path) node = node->child(i);
        SCOPED_TRACE(node->text(0).toStdString());
        main().ClickNode(node, false);
        for (const auto &[control, page] : c.pages)
            EXPECT_EQ(Ign().findChild<QTabWidget *>(QLatin1String(control))->currentIndex(), page) << control;
        EXPECT_EQ(Ign().CurrentGrid()->objectName(), QLatin1String(c.grid));
    }
    EXPECT_EQ(main().OpenScreens, 1);

    // Hiding it stores its layout in slot 2 without ShowForm.
    Ign().hide();
    EXPECT_EQ(main().OpenScreens, 0);
    const auto record = TFormParameters::Read(std::span<const uint8_t>(port().ConfigImage).subspan(2 * 128, 128));
    EXPECT_FALSE(record.ShowForm);
    EXPECT_EQ(record.Width, Ign().width());
}

TEST_F(IgnitionInTheProgram, TheDataModuleDrivesTheScreen)
{
    Start();
    TfrmIgnitionTune &ign = Ign();
    // A new ECU model re-initialises the screen: model 70 has four cylinder trims and
    // no anti-lag.
    port().SetUnitType(70);
    EXPECT_TRUE(ign.Components.Widget("IgnCyl5")->isHidden());
    port().SetUnitType(161);
    EXPECT_FALSE(ign.Components.Widget("IgnCyl5")->isHidden());

    // Live data: while the screen shows, map 1's cross-hairs follow.
    EXPECT_FALSE(ign.IgnitionGrid->LivePoint().Shown) << "hidden: no live display";
    Datagram(3000, 100);
    EXPECT_FALSE(ign.IgnitionGrid->LivePoint().Shown);
    ign.show();
    Datagram(3000, 100);
    EXPECT_TRUE(ign.IgnitionGrid->LivePoint().Shown);

    // Auto Trace: the data module's flag moves the current grid's cursor and counts
    // the visit on every datagram.
    ign.AutoTraceItems.front()->trigger();
    EXPECT_TRUE(dm->AutoTraceActive);
    int visits = 0;
    const auto count = [&ign, &visits] {
        visits = 0;
        for (int r = 1; r < ign.IgnitionGrid->RowCount(); ++r)
            for (int c = 1; c < ign.IgnitionGrid->ColCount(); ++c) visits += ign.IgnitionGrid->GetTraceValue(c, r);
    };
    count();
    const int before = visits;
    Datagram(3000, 100);
    count();
    EXPECT_GT(visits, before);
    ign.AutoTraceItems.back()->trigger();
    EXPECT_FALSE(dm->AutoTraceActive);
    ign.hide();
}
