// The ECU Setup screen in the program: registered with the data module as the
// program registers it, created in its place, reached from F2 and the main window's
// tree with its pages, counted once among the open screens, driven by the data
// module (a new ECU model and the feature refresh), and pointed at with the help
// window open; a load source chosen on it reaches the screens that follow it
// through the data module.
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>
#include <QScreen>

#include "BoundColour.h"
#include "BoundWidgetUtil.h"
#include "ConfigProgramFixture.h"
#include "VYKCheckBox.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"
#include "ParamImage.h"
#include "AuxInTable.h"
#include "ClientDataSet.h"
#include "RevLimits.h"
#include "SetupTable.h"

namespace {

class SetupInTheProgram : public configtest::ConfigProgramFixture<TfrmSetup>
{
protected:
    SetupInTheProgram() : ConfigProgramFixture("TfrmSetup") {}
    TfrmSetup &SetupScreen() { return Screen(); }

    // The program with the screen on a simulated ECU, found with its tune read.
    void StartOnEcu(const std::function<void(quillon::ecusim::EcuSim &)> &Prepare)
    {
        MakeSim("127.0.6.58");
        Prepare(*sim);
        WithoutScreens = {QStringLiteral("TfrmSetup")};
        StartDM();
        quillon::shell::RegisterConfigWindows(*dm);
        dm->Windows.CreateAll();
        main().show();
        ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
    }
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

// The pointer over a combo, a spin edit, a check box or a caption inside a group
// shows the group's help, as over the group's own margin; inside a group without
// help the entry shown stays.
TEST_F(SetupInTheProgram, ThePointerOverAControlInAGroupShowsTheGroupsHelp)
{
    Start();
    Key(Qt::Key_F2);
    TfrmSetup &setup = SetupScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    TfrmHelp &help = OpenHelp({{"SETUP", "Engine"},
                               {"SETUP", "Engine Limits"},
                               {"SETUP", "Flex Fuel Control"},
                               {"SETUP", "Trigger and Sync Sensors"},
                               {"SETUP", "ECU Logger Settings"},
                               {"SETUP", "C.A.N BUS Setup"}});
    QWidget *group13 = setup.Components.Widget(QStringLiteral("GroupBox13"));
    const std::pair<QWidget *, const char *> cases[] = {
        {setup.NoCylinders, "Engine"},
        {setup.RevTempThreshold, "Engine Limits"},
        {setup.Components.CaptionLabel(QStringLiteral("SoftRevLim")), "Engine Limits"},
        {setup.HardRevLim, nullptr}, // groups without help keep the entry shown
        {setup.BoostCut, nullptr},
        {setup.UseFlexSensor, "Flex Fuel Control"},
        {setup.FlexFailDefault, "Flex Fuel Control"},
        {setup.TrigSensor, "Trigger and Sync Sensors"},
        {setup.SyncSensor, nullptr},
        {setup.LogStartRPM, "ECU Logger Settings"},
        {setup.RTCYear, "ECU Logger Settings"},
        {setup.CanFrames[0], "C.A.N BUS Setup"},
    };
    for (const auto &[over, topic] : cases) ExpectHelpAt(help, over, topic);
    // The group's own margin beside its rows keeps its help.
    ExpectHelpAt(help, group13, "Trigger and Sync Sensors", QPoint(3, group13->height() / 2));

    // A right-button click on a combo inside a group locks the group's entry.
    Reveal(setup.NoCylinders);
    PointAt(setup.NoCylinders);
    ASSERT_TRUE(QTest::qWaitFor([&] { return help.windowTitle() == QStringLiteral("Engine"); }, 5000));
    RightClick(setup.NoCylinders);
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Engine - LOCKED"));
    help.hide();
}

// After a read and after "Write To ECU" (which holds the soft rev limits at the
// restriction level's cap) the rev limits show what the ECU holds, above the cap or
// not: a value the level does not allow marked as outside its range, any other in
// the colour of a value in step with the ECU.
TEST_F(SetupInTheProgram, AfterAReadAndAWriteTheRevLimitsShowWhatTheEcuHolds)
{
    using quillon::ecusim::Space;
    using quillon::test::EcuAddress;
    using enum quillon::accessors::RowId;
    // Level 230 caps the limits at 6000 rpm; this ECU holds a hard and a warm limit
    // above it and a cold one below.
    StartOnEcu([](quillon::ecusim::EcuSim &Sim) {
        quillon::ecusim::SetCalibration(Sim, 230, 2);
        Sim.WriteWordBE(Space::OnChip, EcuAddress(row_HardRevlimit), 7000);
        Sim.WriteWordBE(Space::OnChip, EcuAddress(row_SoftRevlimit), 6800);
        Sim.WriteWordBE(Space::OnChip, EcuAddress(row_SoftRevlimitA), 5000);
    });
    TfrmSetup &setup = SetupScreen();
    struct Limit { TVYKSpinEdit *spin; quillon::accessors::RowId row; };
    const Limit limits[] = {{setup.HardRevLim, row_HardRevlimit}, {setup.SoftRevLim, row_SoftRevlimit},
                            {setup.SoftRevLimA, row_SoftRevlimitA}};
    const auto expectEcuShown = [&](const char *When) {
        for (const Limit &l : limits) {
            SCOPED_TRACE(When + (": " + l.spin->objectName().toStdString()));
            const uint16_t held = sim->ReadWordBE(Space::OnChip, EcuAddress(l.row));
            EXPECT_EQ(l.spin->Value(), held);
            EXPECT_EQ(l.spin->Color(), held > 6000 ? quillon::bound::clOutsideRecord : l.spin->HoldColour);
            EXPECT_EQ(l.spin->OutsideTip().isEmpty(), held <= 6000);
        }
    };
    expectEcuShown("read");
    EXPECT_EQ(setup.HardRevLim->Value(), 7000);
    EXPECT_EQ(setup.SoftRevLim->Value(), 6800);

    main().SaveToECU1->trigger();
    ASSERT_FALSE(dm->TransferRunning());
    EXPECT_EQ(sim->ReadWordBE(Space::OnChip, EcuAddress(row_SoftRevlimit)), 6000);
    // The cold limit under the cap stays as the ECU held it.
    EXPECT_EQ(sim->ReadWordBE(Space::OnChip, EcuAddress(row_SoftRevlimitA)), 5000);
    expectEcuShown("written");
}

// "Engine Warm Rev Limit" typed under the level's cap on the ECU Setup screen goes to
// the ECU as typed, and Write To ECU and a saved tune keep it; the cold limit the ECU
// held above the cap is capped on the write, and the tuner is told by the screen's
// label with the old and new value.
TEST_F(SetupInTheProgram, ARevLimitTypedUnderTheCapIsWrittenAndSavedAsTyped)
{
    using quillon::ecusim::Space;
    using quillon::test::EcuAddress;
    using enum quillon::accessors::RowId;
    StartOnEcu([](quillon::ecusim::EcuSim &Sim) {
        quillon::ecusim::SetCalibration(Sim, 230, 2); // "Lvl 3. BA": 6000 rpm
        Sim.WriteWordBE(Space::OnChip, EcuAddress(row_SoftRevlimit), 5800);
        Sim.WriteWordBE(Space::OnChip, EcuAddress(row_SoftRevlimitA), 6500);
        // A cylinder count the set-up a whole write works out can start from.
        Sim.WriteByte(Space::OnChip, EcuAddress(row_NumberOfCylinders), 4);
    });
    TfrmSetup &setup = SetupScreen();
    setup.show();
    setup.PageControl1->setCurrentIndex(0);
    setup.SoftRevLim->clear();
    boundtest::TypeText(setup.SoftRevLim, QStringLiteral("4500"));
    boundtest::PressEnter(setup.SoftRevLim);
    EXPECT_EQ(sim->ReadWordBE(Space::OnChip, EcuAddress(row_SoftRevlimit)), 4500);

    dialogs.Messages.clear();
    main().SaveToECU1->trigger();
    ASSERT_FALSE(dm->TransferRunning());
    EXPECT_EQ(sim->ReadWordBE(Space::OnChip, EcuAddress(row_SoftRevlimit)), 4500);
    EXPECT_EQ(sim->ReadWordBE(Space::OnChip, EcuAddress(row_SoftRevlimitA)), 6000);
    EXPECT_EQ(setup.SoftRevLim->Value(), 4500);
    EXPECT_EQ(setup.SoftRevLimA->Value(), 6000);
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("The ECU's level caps its rev limits: these settings were "
                                                          "written, and are now held, as follows.\n"
                                                          "Engine Cold Rev Limit: 6500 to 6000")});

    // Saved through the main window's command: the file holds 4500.
    const QString tune = QDir(dir.path()).filePath(QStringLiteral("warm.JTN"));
    dialogs.Files = {tune};
    main().SaveTuneFile1->trigger();
    ASSERT_TRUE(QFileInfo::exists(tune));
    EXPECT_EQ(quillon::test::ParamWord(port(), row_SoftRevlimit), 4500);
    EXPECT_EQ(quillon::test::ParamWord(port(), row_SoftRevlimitA), 6000);
    TClientDataSet file;
    file.LoadFromFile(tune);
    ASSERT_TRUE(file.Locate("RecordType;RecID", QVariantList{"ECUONCHIP", 1}));
    const QByteArray data = file.FieldByName("Data")->AsBytes();
    const qsizetype at = quillon::accessors::RowOf(row_SoftRevlimit).Location - TVykComPort::ParameterFirstLoc;
    EXPECT_EQ(uint8_t(data[at + 1]) << 8 | uint8_t(data[at]), 4500);
    setup.hide();
}

// Every restriction level through the program, reading the ECU: a rev limit typed on
// ECU Setup outside what the level allows is refused there, named, and the ECU keeps
// its own; a saved tune brings what the ECU held outside inside and says which
// setting went from what to what (the file holds what the image then holds), and
// Write To ECU sends that with nothing more to say; a limit typed inside goes to the
// ECU as typed and a save keeps it (and the last level's write).
TEST_F(SetupInTheProgram, RevLimitsAgreeAtEntrySaveAndWrite)
{
    using quillon::ecusim::Space;
    using quillon::test::EcuAddress;
    using enum quillon::accessors::RowId;
    StartOnEcu([](quillon::ecusim::EcuSim &Sim) {
        quillon::ecusim::SetCalibration(Sim, 0, 2);
        Sim.WriteByte(Space::OnChip, EcuAddress(row_NumberOfCylinders), 4);
        Sim.WriteWordBE(Space::OnChip, EcuAddress(row_SoftRevlimit), 5000);
        Sim.WriteWordBE(Space::OnChip, EcuAddress(row_SoftRevlimitA), 5000);
    });
    TfrmSetup &setup = SetupScreen();
    setup.show();
    setup.PageControl1->setCurrentIndex(0);
    const auto ecu = [&](quillon::accessors::RowId Row) { return sim->ReadWordBE(Space::OnChip, EcuAddress(Row)); };
    const auto type = [&](TVYKSpinEdit *Spin, uint32_t Value) {
        dialogs.Messages.clear();
        Spin->selectAll();
        boundtest::TypeText(Spin, QString::number(Value));
        boundtest::PressEnter(Spin);
    };
    const auto fileWarm = [&](const QString &Tune) {
        TClientDataSet file;
        file.LoadFromFile(Tune);
        EXPECT_TRUE(file.Locate("RecordType;RecID", QVariantList{"ECUONCHIP", 1}));
        const QByteArray data = file.FieldByName("Data")->AsBytes();
        const qsizetype at = quillon::accessors::RowOf(row_SoftRevlimit).Location - TVykComPort::ParameterFirstLoc;
        return uint16_t(uint8_t(data[at + 1]) << 8 | uint8_t(data[at]));
    };
    const auto save = [&](const QString &Name) {
        const QString tune = QDir(dir.path()).filePath(Name);
        dialogs.Messages.clear();
        dialogs.Files = {tune};
        main().SaveTuneFile1->trigger();
        EXPECT_TRUE(QFileInfo::exists(tune));
        return tune;
    };
    const auto writeToEcu = [&] {
        dialogs.Messages.clear();
        main().SaveToECU1->trigger();
        EXPECT_FALSE(dm->TransferRunning());
    };
    struct Level
    {
        uint8_t Code;
        uint16_t Cap, Low;
    };
    // The ends of the levels' table: the lowest level (with its floor), the highest,
    // and a level without a cap of its own. Every level at entry alone, in a save
    // alone and in a write alone: SetupScreenTest, TuneFilesTest and WireRuleTest.
    const Level levels[] = {{210, 5600, 1000}, {231, 6250, 1}, {0, 5600, 1}};
    for (const Level &l : levels) {
        SCOPED_TRACE(testing::Message() << "level " << int(l.Code));
        // The ECU holds a warm limit above the level's cap and a blank cold one; it is
        // read again.
        quillon::ecusim::SetCalibration(*sim, l.Code, 2);
        sim->WriteWordBE(Space::OnChip, EcuAddress(row_SoftRevlimit), uint16_t(l.Cap + 1000));
        sim->WriteWordBE(Space::OnChip, EcuAddress(row_SoftRevlimitA), 0);
        dialogs.Answers = {quillon::TMsgResult::Yes, quillon::TMsgResult::Yes};
        main().ReadFromECU1->trigger();
        ASSERT_EQ(port().ECUPELLAM(), l.Code) << dialogs.Texts().join('|').toStdString();
        dialogs.Answers.clear();

        // Entry: one past the cap, and the blank, are refused and named.
        type(setup.SoftRevLim, l.Cap + 1u);
        EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Engine Warm Rev Limit: Enter a value from %1 to %2 (what "
                                                              "the ECU's restriction level allows)")
                                                   .arg(l.Low)
                                                   .arg(l.Cap)});
        type(setup.SoftRevLimA, 0);
        EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Engine Cold Rev Limit: Enter a value from %1 to %2 (what "
                                                              "the ECU's restriction level allows)")
                                                   .arg(l.Low)
                                                   .arg(l.Cap)});
        if (l.Low > 1) {
            type(setup.SoftRevLimA, l.Low - 1u);
            EXPECT_EQ(dialogs.Texts().size(), 1);
        }
        EXPECT_EQ(ecu(row_SoftRevlimit), l.Cap + 1000);
        EXPECT_EQ(ecu(row_SoftRevlimitA), 0);

        // Save: what the ECU held outside comes inside, and the tuner is told.
        const QString capped = save(QStringLiteral("capped-%1.JTN").arg(l.Code));
        EXPECT_EQ(dialogs.Texts(),
                  QStringList{QStringLiteral("The ECU's level caps its rev limits: these settings were saved, and are "
                                             "now held, as follows.\nEngine Warm Rev Limit: %1 to %2\nEngine Cold Rev "
                                             "Limit: 0 to %2")
                                  .arg(l.Cap + 1000)
                                  .arg(l.Cap)});
        EXPECT_EQ(fileWarm(capped), l.Cap);
        EXPECT_EQ(setup.SoftRevLim->Value(), l.Cap);
        EXPECT_EQ(setup.SoftRevLimA->Value(), l.Cap);
        // Write To ECU sends what the save held, with nothing more to tell.
        writeToEcu();
        EXPECT_EQ(dialogs.Texts(), QStringList{});
        EXPECT_EQ(ecu(row_SoftRevlimit), l.Cap);
        EXPECT_EQ(ecu(row_SoftRevlimitA), l.Cap);

        // Entry inside: as typed to the ECU, and kept by a save and a write.
        type(setup.SoftRevLim, l.Low);
        type(setup.SoftRevLimA, l.Cap - 1u);
        EXPECT_EQ(dialogs.Texts(), QStringList{});
        EXPECT_EQ(ecu(row_SoftRevlimit), l.Low);
        EXPECT_EQ(ecu(row_SoftRevlimitA), l.Cap - 1);
        const QString typed = save(QStringLiteral("typed-%1.JTN").arg(l.Code));
        EXPECT_EQ(dialogs.Texts(), QStringList{});
        EXPECT_EQ(fileWarm(typed), l.Low);
        EXPECT_EQ(quillon::test::ParamWord(port(), row_SoftRevlimitA), l.Cap - 1);
    }
    // A write keeps what was typed inside.
    writeToEcu();
    EXPECT_EQ(dialogs.Texts(), QStringList{});
    EXPECT_EQ(ecu(row_SoftRevlimit), 1);
    EXPECT_EQ(ecu(row_SoftRevlimitA), 5599);
    setup.hide();
}

// The rev limits a whole tune caps are named in its messages as the screens label them.
TEST(RevLimitLabels, AreTheScreensOwn)
{
    const auto caption = [](const quillon::screens::TControlTable &Table, const QString &Accessor) {
        for (const quillon::screens::TControlRow &r : Table)
            if (r.Accessor == Accessor) return r.Caption;
        return QString();
    };
    const quillon::screens::TControlTable setup = quillon::config::setup::SetupScreenTable();
    const quillon::screens::TControlTable aux = quillon::config::AuxilariesTable(nullptr);
    const auto settings = quillon::revlimits::Settings();
    ASSERT_EQ(settings.size(), 3u);
    EXPECT_EQ(QLatin1String(settings[0].Label), caption(setup, QStringLiteral("SoftRevlimit")));
    EXPECT_EQ(QLatin1String(settings[1].Label), caption(setup, QStringLiteral("SoftRevlimitA")));
    EXPECT_EQ(QLatin1String(settings[2].Label),
              caption(aux, QStringLiteral("TCRevLimit")) + QStringLiteral(" (Traction Control Set Up)"));
}
