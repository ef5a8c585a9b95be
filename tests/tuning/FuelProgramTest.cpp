// The fuel screen in the program: registered with the data module as the program
// registers it, created in its place, reached from the main window's tree and keys
// with its pages, counted once among the open screens, laid out beside the main
// window, the log analyser docked into it, and driven by the data module: a new ECU
// model, an opened tune, live datagrams shown and hidden, the Auto Trace flag.
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>

#include "GuiTestUtil.h"
#include "FrmAutoTune.h"
#include "AccessorBinding.h"
#include "FrmMain.h"
#include "ParamImage.h"
#include "ShellWindowsFixture.h"
#include "TuningWindows.h"
#include "VykCombo.h"
#include "VykGrid.h"

using namespace shelltest;

namespace {

class FuelInTheProgram : public ShellFixture
{
protected:
    // The data module with the stand-in screens, the real fuel screen and its
    // options window, a stand-in log analyser; the main window shown.
    void Start()
    {
        WithoutScreens = {"TfrmFuelTune"};
        StartDM({});
        quillon::shell::RegisterTuningWindows(*dm);
        analyser = new TFakeAnalyser(*dm, calls);
        dm->Windows.Add("TMainForm", analyser);
        dm->Windows.CreateAll();
        main().show();
    }
    TfrmFuelTune &Fuel() { return *dm->Windows.As<TfrmFuelTune>("TfrmFuelTune"); }
    // One live datagram's worth of channels through the link's event.
    void Datagram(double Rpm, double Load)
    {
        port().FGaugesArray[38] = Rpm;
        port().FGaugesArray[112] = Load;
        port().OnReadStream(TIdBytes());
    }
    TFakeAnalyser *analyser = nullptr;
};

} // namespace

TEST_F(FuelInTheProgram, TheMainWindowReachesTheScreenAndItsPages)
{
    Start();
    ASSERT_NE(dm->Windows.As<TfrmFuelTune>("TfrmFuelTune"), nullptr);
    EXPECT_NE(dm->Windows.As<TfrmAutoTune>("TfrmAutoTune"), nullptr);
    // The creation order holds the fuel screen after the ignition screen.
    const QStringList names = dm->Windows.Names();
    EXPECT_LT(names.indexOf("TfrmIgnitionTune"), names.indexOf("TfrmFuelTune"));
    // Every node of the fuel tree is there now.
    QTreeWidgetItem *root = Node("Fuel Delivery (F3)");
    ASSERT_NE(root, nullptr);
    for (QTreeWidgetItemIterator it(root); *it && (*it == root || (*it)->parent()); ++it) {
        bool inside = false;
        for (QTreeWidgetItem *p = *it; p; p = p->parent()) inside = inside || p == root;
        if (!inside) break;
        EXPECT_FALSE((*it)->isDisabled()) << (*it)->text(0).toStdString();
    }

    Key(Qt::Key_F3);
    EXPECT_TRUE(Fuel().isVisible());
    EXPECT_EQ(main().FrontScreen, &Fuel());
    EXPECT_EQ(Fuel().windowTitle(), "Fuel Delivery (F3)");
    EXPECT_EQ(main().OpenScreens, 1) << "counted once";
    // Its frame on the screen (title bar and close box): the test screen is narrower
    // than the main window and the fuel screen's least width side by side, so the
    // screen lies over the main window rather than past the edge. (It is narrower
    // than the fuel screen itself too: only its right edge may pass the screen's.)
    const QRect area = Fuel().screen()->availableGeometry();
    const auto onScreen = [&area](const QRect &Frame) {
        return Frame.top() >= area.top() && Frame.left() >= area.left() && Frame.bottom() <= area.bottom();
    };
    EXPECT_TRUE(onScreen(Fuel().frameGeometry())) << Fuel().frameGeometry().top();
    // With the main window hidden the screen fills the work area, frame included.
    main().MenuScreen1->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Fuel().frameGeometry().topLeft(), area.topLeft());
    EXPECT_EQ(Fuel().frameGeometry().height(), area.height());
    main().MenuScreen1->trigger();

    struct Case { const char *node; int child; std::vector<std::pair<const char *, int>> pages; const char *grid; };
    const Case cases[] = {
        {"Fuel Map 2", -1, {{"PageControl2", 0}, {"PageControl4", 1}}, "LoadGrid2"},
        {"MAP Override", -1, {{"PageControl2", 0}, {"PageControl4", 2}}, "LoadGrid2"},
        {"Fuel Trims", 1, {{"PageControl2", 1}, {"PageControl3", 1}}, "LoadGrid2"},
        {"Fuel Trims", 0, {{"PageControl2", 1}, {"PageControl3", 0}}, "LoadGrid"},
        {"Injection Timing", -1, {{"PageControl2", 2}}, "SeqInjGrid"},
        {"Staged Injection", -1, {{"PageControl2", 12}}, "SeqInjGrid"},
        {"Fuel Map 1", -1, {{"PageControl2", 0}, {"PageControl4", 0}}, "LoadGrid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.node).arg(c.child).toStdString());
        QTreeWidgetItem *node = Node(c.node);
        ASSERT_NE(node, nullptr);
        main().ClickNode(c.child < 0 ? node : node->child(c.child), false);
        for (const auto &[control, page] : c.pages)
            EXPECT_EQ(Fuel().findChild<QTabWidget *>(QLatin1String(control))->currentIndex(), page) << control;
        EXPECT_EQ(Fuel().CurrentGrid()->objectName(), QLatin1String(c.grid));
    }
    EXPECT_EQ(main().OpenScreens, 1);

    // F9 with the fuel screen in front docks the log analyser in place of the charts.
    Key(Qt::Key_F9);
    EXPECT_EQ(analyser->parentWidget(), Fuel().AnalyserPanel);
    EXPECT_TRUE(Fuel().AnalyserPanel->isVisible());
    EXPECT_FALSE(Fuel().GraphPage->isVisible());
    // No gauges on the panel: the analyser takes nearly the whole width.
    EXPECT_GT(Fuel().AnalyserPanel->width(), Fuel().width() * 3 / 4);
    quillon::test::SaveSnapshot(&Fuel(), QStringLiteral("FuelTune_AnalyserDocked"));
    Key(Qt::Key_F9);
    EXPECT_EQ(analyser->parentWidget(), nullptr);
    EXPECT_TRUE(Fuel().GraphPage->isVisible());
    EXPECT_FALSE(Fuel().AnalyserPanel->isVisible());

    // Hiding it leaves no screen open; its layout goes into the template with ShowForm set.
    Fuel().hide();
    EXPECT_EQ(main().OpenScreens, 0);
    const auto record = TFormParameters::Read(std::span<const uint8_t>(port().ConfigImage).subspan(3 * 128, 128));
    EXPECT_TRUE(record.ShowForm);
    EXPECT_EQ(record.Width, Fuel().width());
}

TEST_F(FuelInTheProgram, TheDataModuleDrivesTheScreen)
{
    Start();
    TfrmFuelTune &fuel = Fuel();
    // A new ECU model re-initialises the screen: model 70 has four cylinder trims.
    port().SetUnitType(70);
    EXPECT_TRUE(fuel.Components.Widget("Cylinder5")->isHidden());
    EXPECT_EQ(fuel.CurrentGrid(), fuel.LoadGrid) << "hiding the cam pages shows no page";
    port().SetUnitType(161);

    // An opened tune refreshes the screen from the image.
    quillon::test::Param(port(), quillon::accessors::row_FuelTrim) = 110;
    const QString tune = QDir(dir.path()).filePath("PELLAM Tunes/fuel.JTN");
    ASSERT_TRUE(dm->SaveTuneToFile(false, tune));
    quillon::test::Param(port(), quillon::accessors::row_FuelTrim) = 0;
    dialogs.Files = {tune};
    main().OpenTuneFile(false, false);
    EXPECT_EQ(fuel.Components.As<TVykCombo>("FuelTrim")->ItemIndex(), 110);

    // Live data: every datagram marks map 1 active, shown or not; while the screen
    // shows, the current map's cross-hairs follow.
    quillon::test::Param(port(), quillon::accessors::row_LoadSource1) = 1;
    fuel.SetGridDisplay();
    dm->Activemap = 1;
    Datagram(3000, 100);
    EXPECT_EQ(dm->Activemap, 0u);
    EXPECT_EQ(fuel.LoadGrid2->palette().color(QPalette::Base), QColor(192, 192, 192));
    EXPECT_FALSE(fuel.LoadGrid->LivePoint().Shown) << "hidden: no live display";
    fuel.show();
    Datagram(3000, 100);
    EXPECT_TRUE(fuel.LoadGrid->LivePoint().Shown);
    const int before = fuel.LoadGrid->LivePoint().X;
    Datagram(6000, 100);
    EXPECT_GT(fuel.LoadGrid->LivePoint().X, before);

    // Auto Trace is the data module's flag.
    fuel.AutoTrace1->trigger();
    EXPECT_TRUE(dm->AutoTraceActive);
    fuel.AutoTrace1->trigger();
    EXPECT_FALSE(dm->AutoTraceActive);
    fuel.hide();
}

namespace {

// The fuel screen, counting its injection-start steps.
class TCountingFuel : public TfrmFuelTune
{
public:
    using TfrmFuelTune::TfrmFuelTune;
    void CalcInjectStart() override
    {
        ++Starts;
        TfrmFuelTune::CalcInjectStart();
    }
    int Starts = 0;
};

} // namespace

TEST_F(FuelInTheProgram, EachDatagramRunsTheInjectionStartOnceShownOrNot)
{
    WithoutScreens = {"TfrmFuelTune"};
    StartDM({});
    quillon::shell::RegisterTuningWindows(*dm);
    dm->Windows.Register("TfrmFuelTune", [this] {
        return new TCountingFuel(dm->ComPort1, quillon::shell::FuelScreenHostOf(*dm));
    });
    dm->Windows.CreateAll();
    auto &fuel = *dm->Windows.As<TCountingFuel>("TfrmFuelTune");
    Datagram(3000, 100);
    EXPECT_EQ(fuel.Starts, 1);
    // Showing the screen may select its injection grid's cell, which works the
    // start out once by itself; each datagram then adds exactly one run.
    fuel.show();
    const int shown = fuel.Starts;
    Datagram(3000, 100);
    EXPECT_EQ(fuel.Starts, shown + 1);
    fuel.hide();
}

// With the ECU on line but its tune neither read nor opened, the maps show a blank
// image: a typed cell would change another cell of the ECU's real map. The edit is
// refused with what to do first; after a read the same entry goes to the ECU.
TEST_F(FuelInTheProgram, AnEditBeforeTheEcuIsReadIsRefused)
{
    MakeSim("127.0.9.2");
    WithoutScreens = {"TfrmFuelTune"};
    StartDM();
    quillon::shell::RegisterTuningWindows(*dm);
    dm->Windows.CreateAll();
    main().show();
    CountConnections();
    StreamIdle();
    dialogs.Answers.push_back(quillon::TMsgResult::No); // "Do you want to read from the ECU ?"
    ASSERT_TRUE(Connect());
    ASSERT_FALSE(port().AlreadyReadFromECU);
    Key(Qt::Key_F3);
    TVykGrid &g = *Fuel().LoadGrid;
    const auto type99 = [&g] {
        g.setFocus();
        g.SetCol(1);
        g.SetRow(g.FixedRows());
        const auto key = [](QWidget *w, int k, const QString &text) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
            QApplication::sendEvent(w, &release);
        };
        key(&g, Qt::Key_9, QStringLiteral("9"));
        QLineEdit *editor = g.viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        key(editor, Qt::Key_9, QStringLiteral("9"));
        key(editor, Qt::Key_Return, QStringLiteral("\r"));
        QApplication::processEvents();
    };
    const auto singleWrites = [this] {
        int n = 0;
        for (uint8_t c = 5; c <= 8; ++c) n += sim->CountRequests(c);
        return n;
    };
    sim->ClearLog();
    dialogs.Messages.clear();
    type99();
    EXPECT_EQ(singleWrites(), 0);
    ASSERT_EQ(dialogs.Messages.size(), 1u) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(dialogs.Messages[0].Text, quillon::bound::UnreadImageEditMessage());
    EXPECT_TRUE(dialogs.Messages[0].Text.contains("Read From ECU"));

    // Read, and the same entry is written without a word.
    main().ReadFromECU1->trigger();
    ASSERT_TRUE(port().AlreadyReadFromECU);
    sim->ClearLog();
    dialogs.Messages.clear();
    type99();
    EXPECT_GT(singleWrites(), 0);
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(g.GetBaseValue(1, g.FixedRows()), 99);
}
