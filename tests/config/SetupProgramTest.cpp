// The ECU Setup screen in the program: registered with the data module as the
// program registers it, created in its place, reached from F2 and the main window's
// tree with its pages, counted once among the open screens, and driven by the data
// module: a new ECU model and the feature refresh; a load source chosen on it reaches
// the screens that follow it through the data module.
#include <QTabWidget>
#include <QScreen>

#include "BoundWidgetUtil.h"
#include "ConfigProgramFixture.h"
#include "VykCombo.h"

namespace {

class SetupInTheProgram : public configtest::ConfigProgramFixture<TfrmSetup>
{
protected:
    SetupInTheProgram() : ConfigProgramFixture("TfrmSetup") {}
    TfrmSetup &SetupScreen() { return Screen(); }
};

} // namespace

TEST_F(SetupInTheProgram, F2AndTheTreeReachTheScreenAndItsPages)
{
    Start();
    ASSERT_NE(Find(), nullptr);
    Key(Qt::Key_F2);
    EXPECT_TRUE(SetupScreen().isVisible());
    EXPECT_EQ(main().FrontScreen, &SetupScreen());
    EXPECT_EQ(main().OpenScreens, 1) << "counted once";
    // Beside the main window where there is room, and on the screen in any case.
    const QRect area = SetupScreen().screen()->availableGeometry();
    if (SetupScreen().frameGeometry().width() <= area.width() - main().frameGeometry().width()) {
        EXPECT_GE(SetupScreen().x(), main().frameGeometry().width());
    }
    EXPECT_TRUE(area.contains(SetupScreen().frameGeometry()));

    QTreeWidgetItem *root = Node("ECU Setup (F2)");
    ASSERT_NE(root, nullptr);
    for (int i = root->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *node = root->child(i);
        SCOPED_TRACE(node->text(0).toStdString());
        EXPECT_FALSE(node->isDisabled());
        main().ClickNode(node, false);
        EXPECT_EQ(SetupScreen().PageControl1->currentIndex(), i);
    }
    SetupScreen().hide();
    EXPECT_EQ(main().OpenScreens, 0);
}

TEST_F(SetupInTheProgram, TheDataModuleDrivesTheScreen)
{
    Start();
    TfrmSetup &setup = SetupScreen();
    // A new ECU model rebuilds the lists: model 70 on old firmware greys outputs 5 to 8
    // and the ignition load source.
    port().SetECUVersion(14);
    port().SetUnitType(70);
    EXPECT_FALSE(setup.IgnOutput[4]->isEnabled());
    EXPECT_FALSE(setup.LoadSource2->isEnabled());
    EXPECT_EQ(setup.LoadSource1->count(), 7);
    port().SetECUVersion(16);
    port().SetUnitType(161);
    EXPECT_TRUE(setup.IgnOutput[4]->isEnabled());
    EXPECT_EQ(setup.LoadSource1->count(), 6);

    // The feature refresh runs the initialisers: model 161's trigger types.
    dm->ChangeFeatures();
    EXPECT_EQ(setup.IgnType->count(), 3);
    EXPECT_EQ(setup.MPorTB->count(), 4);
    EXPECT_EQ(setup.Igniters->count(), 8);
}

TEST_F(SetupInTheProgram, AChosenLoadSourceReachesTheScreensThroughTheDataModule)
{
    Start();
    TfrmSetup &setup = SetupScreen();
    // A model with both load-source lists (the link starts as model 161: another
    // model first, so the change is announced).
    port().SetECUVersion(16);
    port().SetUnitType(70);
    port().SetUnitType(161);
    ASSERT_GT(setup.LoadSource1->count(), 2);
    ASSERT_GT(setup.LoadSource2->count(), 2);
    const auto heard = [this](const char *Screen, uint32_t Location) {
        return Calls(QStringLiteral("%1.LoadSourceChanged(%2)").arg(QLatin1String(Screen)).arg(Location)).size();
    };
    calls.clear();
    setup.LoadSource1->SetItemIndex(setup.LoadSource1->ItemIndex() == 1 ? 2 : 1);
    EXPECT_EQ(heard("TfrmFuelTune", TDMVyk1::LocLoadSource1), 0) << "chosen, not yet written";
    boundtest::PressEnter(setup.LoadSource1);
    EXPECT_EQ(heard("TfrmFuelTune", TDMVyk1::LocLoadSource1), 1);
    EXPECT_EQ(heard("TfrmTempCal", TDMVyk1::LocLoadSource1), 1);
    EXPECT_EQ(heard("TfrmIgnitionTune", TDMVyk1::LocLoadSource2), 0);
    setup.LoadSource2->SetItemIndex(setup.LoadSource2->ItemIndex() == 1 ? 2 : 1);
    boundtest::PressEnter(setup.LoadSource2);
    EXPECT_EQ(heard("TfrmIgnitionTune", TDMVyk1::LocLoadSource2), 1);
    EXPECT_EQ(heard("TfrmFuelTune", TDMVyk1::LocLoadSource1), 1);
}
