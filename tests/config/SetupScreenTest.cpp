// The ECU Setup screen built offscreen from its table, off line (every write lands
// in the link's images): its pages and controls, the generated lists, the model
// set-up, the cylinder and igniter lists, the guards, the sensor follow-ups, the
// fire-edge warning, the limits and conversions, the load sources' writes, the VE
// injector scale, the clock and the CAN page. Keys and clicks go to the widgets.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "BoundWidgetUtil.h"
#include "ScreenCommands.h"
#include "ScreenTestUtil.h"
#include "ScreenTableCheck.h"
#include "ScriptedDialogs.h"
#include "SetupLogic.h"
#include "SetupTable.h"
#include "SetupTestUtil.h"
#include "VYKCheckBox.h"
#include "VykCombo.h"

using namespace setuptest;
namespace qsetup = quillon::config::setup;
using boundtest::PressEnter;
using boundtest::TypeText;

namespace {

class SetupScreen : public ::testing::Test
{
protected:
    void Make(uint16_t Model = 161, uint16_t Version = 16)
    {
        port.SetUnitType(Model);
        port.SetECUVersion(Version);
        screen = std::make_unique<TfrmSetup>(&port, host.Host());
    }
    TfrmSetup &S() { return *screen; }
    TVykCombo *C(const char *Name) { return S().Components.As<TVykCombo>(QLatin1String(Name)); }
    TVYKSpinEdit *Spin(const char *Name) { return S().Components.As<TVYKSpinEdit>(QLatin1String(Name)); }
    QWidget *W(const char *Name) { return S().Components.Widget(QLatin1String(Name)); }
    static QStringList Texts(const TVykCombo *Combo)
    {
        QStringList t;
        for (int i = 0; i < Combo->count(); ++i) t << Combo->itemText(i);
        return t;
    }
    // The user picks an item and presses Enter.
    static void Choose(TVykCombo *Combo, int Item)
    {
        Combo->SetItemIndex(Item);
        PressEnter(Combo);
    }
    // The user types a value over the spin edit's text and presses Enter.
    static void Type(TVYKSpinEdit *Spin, const QString &Text)
    {
        Spin->clear();
        TypeText(Spin, Text);
        PressEnter(Spin);
    }
    QStringList Messages() const { return dialogs.Texts(); }

    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    SetupHostState host;
    std::unique_ptr<TfrmSetup> screen;
};

} // namespace

TEST_F(SetupScreen, BuildsEveryRowBoundWithItsPagesInOrder)
{
    Make();
    screentest::ExpectBuiltWhole(S().Problems);
    screentest::ExpectTableResolves(qsetup::SetupScreenTable(), S().FrameContainers());
    EXPECT_EQ(S().windowTitle(), "Setup");
    EXPECT_EQ(S().FormNumber(), 4);
    ASSERT_NE(S().PageControl1, nullptr);
    QStringList pages;
    for (int i = 0; i < S().PageControl1->count(); ++i) pages << S().PageControl1->tabText(i);
    EXPECT_EQ(pages, (QStringList{"&Engine", "&Igntion System", "&Fuel System", "Triggering", "&Logger Settings",
                                  "C.A.N BUS"}));
    EXPECT_EQ(S().PageControl1->currentIndex(), 0);

    int combos = 0, spins = 0, checks = 0;
    for (QObject *o : S().Components.Items()) {
        if (dynamic_cast<TVykCombo *>(o)) ++combos;
        if (dynamic_cast<TVYKSpinEdit *>(o)) ++spins;
        if (dynamic_cast<TVYKCheckBox *>(o)) ++checks;
    }
    EXPECT_EQ(combos, 64);
    EXPECT_EQ(spins, 15);
    EXPECT_EQ(checks, 1);
    // The buttons work; the clock fields write only.
    EXPECT_TRUE(quillon::screens::DeadCommands(S()).empty())
        << quillon::screens::DescribeDeadCommands(quillon::screens::DeadCommands(S())).toStdString();
    EXPECT_FALSE(Spin("RTCYear")->OnReadFromECU);
    EXPECT_TRUE(Spin("RTCYear")->OnWritetoECU);
}

TEST_F(SetupScreen, CreationBuildsTheGeneratedListsAndSelectsFirstItems)
{
    port.SetPressConversion(1);
    Make(80, 16);
    EXPECT_EQ(S().Dwell->count(), 81);
    EXPECT_EQ(S().TriggTeeth->count(), 361);
    EXPECT_EQ(S().aftermissing->count(), 101);
    EXPECT_EQ(S().DecelCut->count(), 101);
    ASSERT_EQ(S().BoostCut->count(), 1025);
    EXPECT_EQ(S().BoostCut->itemText(1), "-14.43 PSI");
    EXPECT_EQ(S().DecelCut->itemText(1), "-14.36 PSI");
    for (TVykCombo *c : {S().MPorTB, S().TrigSensor, S().IgnEdge, S().DecelCut, S().NoCylinders, S().Dwell,
                         S().BoostCut, S().LoadSource1, S().LoadSource2})
        EXPECT_EQ(c->ItemIndex(), 0) << c->objectName().toStdString();
    // The first cylinder count's change handler ran: 3 cylinders on model 80.
    EXPECT_EQ(Texts(S().Igniters), (QStringList{"1 Igniter", "3 Igniters"}));
    EXPECT_EQ(S().Igniters->ItemIndex(), 0);
    EXPECT_TRUE(S().syncused->isEnabled());
    // Before the model is known, each output's list holds its number.
    EXPECT_EQ(Texts(S().IgnOutput[0]), QStringList{"1"});
    EXPECT_EQ(Texts(S().IgnOutput[7]), QStringList{"8"});
}

TEST_F(SetupScreen, InitializeFormSetsListsAndEnablingByModelAndVersion)
{
    Make();
    const auto label = [this](int Output) {
        return S().Components.CaptionLabel(QStringLiteral("IgnOutput%1").arg(Output));
    };
    S().InitializeForm(70, 14);
    for (int k = 5; k <= 8; ++k) {
        EXPECT_FALSE(S().IgnOutput[size_t(k - 1)]->isEnabled()) << k;
        EXPECT_FALSE(label(k)->isEnabled()) << k;
    }
    EXPECT_FALSE(S().LoadSource2->isEnabled());
    EXPECT_EQ(S().LoadSource1->count(), 7);
    EXPECT_EQ(S().LoadSource1->Values().back(), "10");
    EXPECT_EQ(S().IgnOutput[0]->count(), 9);

    S().InitializeForm(180, 14);
    EXPECT_FALSE(S().IgnOutput[4]->isEnabled());
    EXPECT_FALSE(S().IgnOutput[5]->isEnabled());
    EXPECT_TRUE(S().IgnOutput[6]->isEnabled());
    EXPECT_TRUE(label(8)->isEnabled());
    S().InitializeForm(180, 15);
    for (int k = 5; k <= 8; ++k) EXPECT_TRUE(S().IgnOutput[size_t(k - 1)]->isEnabled()) << k;

    S().InitializeForm(140, 14);
    EXPECT_EQ(Texts(S().IgnOutput[2]), (QStringList{"Off", "Cylinder 1", "Cylinder 2", "Cylinder 3", "Cylinder 4"}));
    S().InitializeForm(120, 16);
    EXPECT_EQ(Texts(S().IgnOutput[2]), QStringList{"Off"});
    // The rebuilt lists wait for the next refresh for their selections.
    EXPECT_EQ(S().LoadSource1->ItemIndex(), -1);
}

TEST_F(SetupScreen, TheCylinderCountRebuildsIgnitersAndEnablesOutputs)
{
    Make(80, 12);
    Param(port, row_NumberOfCylinders) = 8;
    S().ReadECUBuffer();
    EXPECT_EQ(S().NoCylinders->currentText(), "8 Cylinders");
    EXPECT_EQ(Texts(S().Igniters), (QStringList{"1 Igniter", "4 Igniters"}));
    // Eight cylinders are more than model 80 sequences: every output is disabled.
    for (TVykCombo *o : S().IgnOutput) EXPECT_FALSE(o->isEnabled());

    port.SetECUVersion(11);
    Param(port, row_NumberOfCylinders) = 4;
    S().ReadECUBuffer();
    EXPECT_EQ(Texts(S().Igniters), (QStringList{"Fuel Only", "2 Igniters", "4 Igniters"}));
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(S().IgnOutput[k]->isEnabled(), k < 4) << k;

    port.SetUnitType(160);
    Param(port, row_NumberOfCylinders) = 6;
    S().ReadECUBuffer();
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(S().IgnOutput[k]->isEnabled(), k < 6) << k;

    // The feature refresh's igniter list sends igniter counts: "4 Igniters" writes 4.
    S().ChangeFeatures();
    ASSERT_EQ(S().Igniters->count(), 8);
    Choose(S().Igniters, 3);
    EXPECT_EQ(Param(port, row_NumberOfIgniters), 4);
    // The cylinder list is disabled on model 100 only.
    EXPECT_TRUE(S().NoCylinders->isEnabled());
    port.SetUnitType(100);
    S().ChangeFeatures();
    EXPECT_FALSE(S().NoCylinders->isEnabled());
}

TEST_F(SetupScreen, GuardsBetweenCylindersAndArrangement)
{
    Make(80, 16);
    S().ChangeFeatures();
    Param(port, row_NumberOfCylinders) = 4;
    Param(port, row_InjectMode) = 0;
    S().ReadECUBuffer();
    ASSERT_EQ(S().MPorTB->currentText(), "2 Group 360");

    // Six cylinders with "2 Group 360": refused, and the combo shows the ECU's count.
    Choose(S().NoCylinders, 2);
    EXPECT_EQ(Messages(), QStringList{qsetup::CylinderGuardMessage});
    EXPECT_EQ(Param(port, row_NumberOfCylinders), 4);
    EXPECT_EQ(S().NoCylinders->currentText(), "4 Cylinders");

    // With six cylinders, "2 Group 360" becomes "2 Group 720".
    Param(port, row_InjectMode) = 2;
    Param(port, row_NumberOfCylinders) = 6;
    S().ReadECUBuffer();
    dialogs.Messages.clear();
    Choose(S().MPorTB, 0);
    EXPECT_EQ(Messages(), QStringList{qsetup::ArrangementGuardMessage});
    EXPECT_EQ(Param(port, row_InjectMode), 2);
    EXPECT_EQ(S().MPorTB->currentText(), "2 Group 720");

    // Other models have no guard.
    port.SetUnitType(161);
    dialogs.Messages.clear();
    Choose(S().MPorTB, 0);
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(Param(port, row_InjectMode), 0);
}

TEST_F(SetupScreen, SensorTypeFollowUps)
{
    Make();
    // Hall: the edge and pull-up apply, nothing else is written.
    Param(port, row_TriggerEdge) = 0;
    Param(port, row_TriggerPullup) = 1;
    Choose(S().TrigSensor, 1);
    EXPECT_EQ(Param(port, row_TriggerSensor), 1);
    EXPECT_TRUE(S().TrigEdge->isEnabled());
    EXPECT_TRUE(S().TriggPullup->isEnabled());
    EXPECT_EQ(Param(port, row_TriggerEdge), 0);
    EXPECT_EQ(Param(port, row_TriggerPullup), 1);

    // Mag: rising edge, pull-up off, both greyed.
    Choose(S().TrigSensor, 0);
    EXPECT_EQ(Param(port, row_TriggerEdge), 1);
    EXPECT_EQ(Param(port, row_TriggerPullup), 0);
    EXPECT_FALSE(S().TrigEdge->isEnabled());
    EXPECT_FALSE(S().TriggPullup->isEnabled());

    // The inlet cams: both edges and the pull-up.
    Param(port, row_TriggerPullup) = 1; // the crank's pull-up, untouched from here on
    Param(port, row_SyncPullup) = 1;
    Choose(S().SyncSensor, 0);
    EXPECT_EQ(Param(port, row_SyncEdge), 1);
    EXPECT_EQ(Param(port, row_SyncEdge2), 1);
    EXPECT_EQ(Param(port, row_SyncPullup), 0);
    EXPECT_FALSE(S().SyncEdge2->isEnabled());
    EXPECT_EQ(Param(port, row_TriggerPullup), 1);

    // A read that finds a magnetic exhaust sensor greys its settings without writing;
    // Hall enables them again.
    Param(port, row_SyncSensor3) = 0;
    Param(port, row_SyncEdge3) = 0;
    Param(port, row_SyncPullup3) = 1;
    S().ReadECUBuffer();
    EXPECT_FALSE(S().SyncEdge3->isEnabled());
    EXPECT_FALSE(S().SyncPullup3->isEnabled());
    EXPECT_EQ(Param(port, row_SyncEdge3), 0);
    EXPECT_EQ(Param(port, row_SyncPullup3), 1);
    Param(port, row_SyncSensor3) = 1;
    S().ReadECUBuffer();
    EXPECT_TRUE(S().SyncEdge4->isEnabled());
}

TEST_F(SetupScreen, FireEdgeNeedsYes)
{
    Make();
    Param(port, row_IgnitionFireEdge) = 0;
    S().ReadECUBuffer();
    Choose(S().IgnEdge, 1);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].Text,
              "Changing this to an incorrect value will PERMANENTLY DAMAGE the igniters and coils\n\r   DO YOU WANT "
              "TO CONTINUE ?  ");
    EXPECT_EQ(dialogs.Messages[0].Buttons, quillon::TMsgButtons::YesNo);
    // No: nothing written, the stored edge shows again.
    EXPECT_EQ(Param(port, row_IgnitionFireEdge), 0);
    EXPECT_EQ(S().IgnEdge->ItemIndex(), 0);

    dialogs.Answers.push_back(quillon::TMsgResult::Yes);
    Choose(S().IgnEdge, 1);
    EXPECT_EQ(Param(port, row_IgnitionFireEdge), 1);
}

// Every restriction level, each rev limit typed at its ends and one past them: a value
// inside what the level allows goes as typed (a save and a write to the ECU then keep
// it), one outside is refused with a message naming the setting, and nothing is
// written. The soft limits end at the level's cap, 5600 rpm where the level has none,
// and start at 1 (1000 at levels 210 and 211): a blank 0 would become the cap.
// The restriction level the link took from the ECU's calibration block.
struct SetupLevelAccess : TVykComPort
{
    static void Set(TVykComPort &Port, uint8_t Level)
    {
        Port.CalBlock.PELLAMRestriction = Level;
        Port.*(&SetupLevelAccess::FECUPELLAM) = Level;
    }
};

TEST_F(SetupScreen, RevLimitsTakeWhatTheRestrictionLevelAllows)
{
    Make();
    struct Level
    {
        uint8_t Code;
        uint16_t Cap, Low;  // the soft limits'
        uint16_t HardCap, HardLow;
    };
    const Level levels[] = {{210, 5600, 1000, 5600, 1000}, {211, 5600, 1000, 5600, 1000}, {220, 5800, 1, 5800, 0},
                            {221, 6250, 1, 6250, 0},        {230, 6000, 1, 6000, 0},       {231, 6250, 1, 6250, 0},
                            {0, 5600, 1, 65535, 0},         {232, 5600, 1, 65535, 0}};
    struct Limit
    {
        TVYKSpinEdit *Spin;
        quillon::accessors::RowId Row;
        const char *Label;
        bool Hard;
    };
    const Limit limits[] = {{S().SoftRevLim, row_SoftRevlimit, "Engine Warm Rev Limit", false},
                            {S().SoftRevLimA, row_SoftRevlimitA, "Engine Cold Rev Limit", false},
                            {S().HardRevLim, row_HardRevlimit, "Hard Rev limiter", true}};
    for (const Level &l : levels) {
        SetupLevelAccess::Set(port, l.Code);
        for (const Limit &lim : limits) {
            const uint32_t low = lim.Hard ? l.HardLow : l.Low, high = lim.Hard ? l.HardCap : l.Cap;
            const QString refused = QStringLiteral("%1: Enter a value from %2 to %3 (what the ECU's restriction level "
                                                   "allows)")
                                        .arg(QLatin1String(lim.Label))
                                        .arg(low)
                                        .arg(high);
            struct Typed
            {
                uint32_t Value;
                bool Taken;
            };
            std::vector<Typed> typed = {{low, true}, {high, true}, {high + 1, false}};
            if (low > 0) typed.push_back({low - 1, false});
            for (const Typed &t : typed) {
                if (t.Value > 65535) continue;
                SCOPED_TRACE(testing::Message() << "level " << int(l.Code) << " typed " << t.Value << " into " << lim.Label);
                // A value inside, other than the one typed, stands in the image first.
                const uint16_t before = uint16_t(high - 1);
                SetParamWord(port, lim.Row, before);
                ASSERT_TRUE(lim.Spin->ReadFromECU());
                dialogs.Messages.clear();
                Type(lim.Spin, QString::number(t.Value));
                EXPECT_EQ(ParamWord(port, lim.Row), t.Taken ? t.Value : before);
                EXPECT_EQ(Messages(), t.Taken ? QStringList{} : QStringList{refused});
                EXPECT_EQ(lim.Spin->Value(), t.Taken ? t.Value : before);
            }
        }
    }
    // A value the image holds above the level's cap shows as it is, marked.
    SetupLevelAccess::Set(port, 220);
    SetParamWord(port, row_SoftRevlimit, 7000);
    ASSERT_TRUE(S().SoftRevLim->ReadFromECU());
    EXPECT_EQ(S().SoftRevLim->Value(), 7000);
    EXPECT_FALSE(S().SoftRevLim->OutsideTip().isEmpty());
    // Each limit's tip gives the range the level allows, whole, as its refusal does
    // after the limit's name.
    for (const Limit &lim : limits) {
        SCOPED_TRACE(lim.Label);
        SetParamWord(port, lim.Row, 7000);
        ASSERT_TRUE(lim.Spin->ReadFromECU());
        EXPECT_EQ(lim.Spin->Value(), 7000);
        EXPECT_EQ(lim.Spin->OutsideTip(), QStringLiteral("Outside its range (%1 to 5800 (what the ECU's restriction level "
                                                         "allows)): the ECU image holds this value")
                                              .arg(lim.Hard ? 0 : 1));
    }
}

TEST_F(SetupScreen, SpinEditConversionsAndLimits)
{
    Make();
    struct Case
    {
        const char *Spin;
        const char *Typed;
        quillon::accessors::RowId Row;
        uint8_t Raw;
        double Shown;
    };
    const Case cases[] = {
        {"LogStartDelay", "1", row_LogStartDelay, 100, 1.0},    {"LogStartDelay", "3", row_LogStartDelay, 255, 2.55},
        {"LogStartDelay", "0.999", row_LogStartDelay, 99, 0.99}, {"LogStartDelay", "0.29", row_LogStartDelay, 29, 0.29},
        {"LogStartDelay", "2.55", row_LogStartDelay, 255, 2.55}, {"ignDelay", "10", row_IgnitionDelay, 2, 8},
        {"FireCount", "5", row_SoftFire, 4, 5},             {"FireCount", "40", row_SoftFire, 15, 16},
        {"MissCount", "20", row_SoftMiss, 16, 16},          {"RevTempThreshold", "-20", row_RevLimitTemp, 0, -20},
        {"RevTempThreshold", "200", row_RevLimitTemp, 170, 150}, {"FlexFailDefault", "150", row_FlexFuelDefault, 100, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Spin << " typed " << c.Typed);
        Type(Spin(c.Spin), QLatin1String(c.Typed));
        EXPECT_EQ(Param(port, c.Row), c.Raw);
        EXPECT_DOUBLE_EQ(Spin(c.Spin)->Value(), c.Shown);
    }
    EXPECT_TRUE(Messages().isEmpty());
    // Reads: raw 0 shows a fire count of 1 and -20 degrees; raw 100 is one second.
    Param(port, row_SoftFire) = 0;
    Param(port, row_RevLimitTemp) = 0;
    Param(port, row_LogStartDelay) = 100;
    S().ReadECUBuffer();
    EXPECT_EQ(Spin("FireCount")->Value(), 1);
    EXPECT_EQ(Spin("RevTempThreshold")->Value(), -20);
    EXPECT_DOUBLE_EQ(Spin("LogStartDelay")->Value(), 1.0);
    // A step writes at once and holds the limit.
    Param(port, row_SoftMiss) = 16;
    S().ReadECUBuffer();
    S().MissCount->stepBy(1);
    EXPECT_EQ(Param(port, row_SoftMiss), 16);
}

TEST_F(SetupScreen, LoadSourcesAreWrittenThroughTheAccessorsTheDataModuleWatches)
{
    // The screens whose grids follow a load source hear of it from the data module,
    // which watches the link's writes: the screen itself hands nothing on.
    Make(180, 16);
    host.MakeScreen(QStringLiteral("TfrmFuelTune"), port);
    std::vector<uint32_t> written;
    port.OnAfterWriteToMem = [&written](uint32_t Location, uint32_t, bool) { written.push_back(Location); };
    S().InitializeForm(180, 16);
    Param(port, row_LoadSource1) = 2;
    Param(port, row_LoadSource2) = 3;
    S().ReadECUBuffer();
    EXPECT_TRUE(written.empty()) << "a refresh writes nothing";

    Choose(S().LoadSource1, 1);
    EXPECT_EQ(Param(port, row_LoadSource1), 1);
    Choose(S().LoadSource2, 1);
    EXPECT_EQ(written, (std::vector<uint32_t>{Loc(row_LoadSource1), Loc(row_LoadSource2)}));
    EXPECT_TRUE(host.Calls.isEmpty());
}

TEST_F(SetupScreen, VeTuningRefusesAThrottleLoadSource)
{
    Make(180, 16);
    S().InitializeForm(180, 16);
    Param(port, row_LoadSource1) = 0;
    S().ReadECUBuffer();
    host.MAPUnits = 2;
    Choose(S().LoadSource1, 3); // "TPS with MAP sensor on Analogue 9"
    EXPECT_EQ(Messages(), QStringList{qsetup::TpsWithVeMessage});
    EXPECT_EQ(Param(port, row_LoadSource1), 0);
    EXPECT_EQ(S().LoadSource1->ItemIndex(), 0);
    Choose(S().LoadSource1, 2);
    EXPECT_EQ(Param(port, row_LoadSource1), 2);
    // Millisecond tuning may use the throttle.
    host.MAPUnits = 1;
    Choose(S().LoadSource1, 3);
    EXPECT_EQ(Param(port, row_LoadSource1), 3);
}

TEST_F(SetupScreen, VeInjectorScaleFollowsCylindersAndArrangement)
{
    Make(180, 16);
    RecordingScreen &fuel = host.MakeScreen(QStringLiteral("TfrmFuelTune"), port);
    S().ChangeFeatures();
    SetParamWord(port, row_InjCCPerMin, 550);
    SetParamWord(port, row_EngCapacity, 2000);
    Param(port, row_NumberOfCylinders) = 4;
    Param(port, row_InjectorScale) = 100;
    S().ReadECUBuffer();
    EXPECT_EQ(fuel.ScaleWrites, 0) << "not in VE tuning";
    EXPECT_EQ(host.CalcCalls, 0);

    host.MAPUnits = 2;
    Choose(S().NoCylinders, 2);
    EXPECT_EQ(Param(port, row_NumberOfCylinders), 6);
    EXPECT_EQ(Param(port, row_InjectorScale), 116) << "11.63 as the edit shows it";
    EXPECT_EQ(fuel.ScaleWrites, 1);
    // A refresh with the same scale writes nothing.
    S().ReadECUBuffer();
    EXPECT_EQ(fuel.ScaleWrites, 1);
    // A new arrangement recomputes.
    host.InjScale = 5.8;
    Choose(S().MPorTB, 0);
    EXPECT_EQ(Param(port, row_InjectorScale), 58);
    EXPECT_EQ(fuel.ScaleWrites, 2);
    // No injector flow in the image: never a scale of 0.
    SetParamWord(port, row_InjCCPerMin, 0);
    host.InjScale = 0;
    Choose(S().MPorTB, 2);
    EXPECT_EQ(Param(port, row_InjectorScale), 58);
    EXPECT_EQ(fuel.ScaleWrites, 2);
}

TEST_F(SetupScreen, TheClockFillsOnTheLoggerPageAndWritesTheVersionBlock)
{
    Make();
    S().PageControl1->setCurrentIndex(4);
    EXPECT_EQ(S().RTCYear->Value(), 2026);
    EXPECT_EQ(S().RTCMonth->Value(), 12);
    EXPECT_EQ(S().RTCDay->Value(), 13);
    EXPECT_EQ(S().RTCHour->Value(), 9);
    EXPECT_EQ(S().RTCMinute->Value(), 41);

    // Off line the bytes go into the image and nothing is sent.
    QTest::mouseClick(S().Button1, Qt::LeftButton);
    EXPECT_TRUE(Messages().isEmpty());
    ExpectTestClock(port.VersionBlockImage);

    // 31 February is no date: nothing is stored.
    Type(S().RTCMonth, QStringLiteral("2"));
    Type(S().RTCDay, QStringLiteral("31"));
    const auto before = port.VersionBlockImage;
    QTest::mouseClick(S().Button1, Qt::LeftButton);
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].contains("31/2/2026"));
    EXPECT_EQ(port.VersionBlockImage, before);
}

TEST_F(SetupScreen, CanFramesShowTheirPacketAndTheDefaultsSetFiveLocations)
{
    Make();
    S().PageControl1->setCurrentIndex(5);
    auto *label = S().CanPacketNote;
    S().CanFrames[0]->SetItemIndex(3);
    EXPECT_EQ(label->text(), qsetup::CanPacketDescription(3));
    S().CanFrames[29]->SetItemIndex(21);
    EXPECT_EQ(label->text(), qsetup::CanPacketDescription(21));
    S().CanFrames[29]->SetItemIndex(-1);
    EXPECT_TRUE(label->text().isEmpty());
    // Entering a 50 Hz frame shows its packet too.
    S().CanFrames[2]->SetItemIndex(5);
    S().CanFrames[29]->SetItemIndex(1);
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(S().CanFrames[2], &in);
    EXPECT_EQ(label->text(), qsetup::CanPacketDescription(5));

    // Every frame at 4 ("Packet  0x503") and 500 kbps, then the defaults.
    auto &b2 = port.OnChipBlock2Image;
    b2[0xBB] = 3;
    for (int f = 0; f < 30; ++f) b2[size_t(0xBD + f)] = 4;
    S().ReadECUBuffer();
    QTest::mouseClick(S().Button3, Qt::LeftButton);
    EXPECT_EQ(b2[0xBB], 1);
    for (int f = 0; f < 30; ++f) {
        const uint8_t expected = f == 10 ? 1 : f == 20 ? 2 : f == 21 ? 3 : 4;
        EXPECT_EQ(b2[size_t(0xBD + f)], expected) << "frame " << f + 1;
    }
    EXPECT_EQ(S().CanFrames[22]->currentText(), "Packet  0x503");

    // The whole-screen save writes what the controls show, chosen or not.
    S().CanFrames[5]->SetItemIndex(7);
    S().SaveToECU();
    EXPECT_EQ(b2[size_t(0xBD + 5)], 7);
    // The packet lists filled again: every frame holds the 22 items.
    S().InitCanPackets();
    for (TVykCombo *frame : S().CanFrames) EXPECT_EQ(frame->count(), qsetup::CanPacketItems);
}

TEST_F(SetupScreen, HelpHoverAndLockOverTheGroups)
{
    Make();
    screentest::RecordedHelp help;
    const std::pair<const char *, const char *> areas[] = {
        {"EngineBox", "Engine"},          {"SequencingBox", "Cylinder Sequencing"},
        {"LimitsBox", "Engine Limits"},   {"CoilBox", "Coil Setup"},
        {"InjectionBox", "Injection Arrangement"}, {"FlexFuelBox", "Flex Fuel Control"},
        {"FuelLoadSourceBox", "ECU Load Source"}, {"GroupBox13", "Trigger and Sync Sensors"},
        {"TriggerSystemBox", "Triggering System"}, {"TabSheet5", "ECU Logger Settings"},
        {"ClockBox", "ECU Logger Settings"}, {"LogStartBox", "ECU Logger Settings"},
        {"VykCombo1", "C.A.N BUS Setup"},  {"Can50HzBox", "C.A.N BUS Setup"},
        {"Can5HzBox", "C.A.N BUS Setup"}, {"HardRevBox", nullptr},
        {"DecelCutBox", nullptr},           {"IgnLoadSourceBox", nullptr},
        {"InletCamBox", nullptr},          {"ExhaustCamBox", nullptr},
    };
    for (const auto &[area, topic] : areas) {
        SCOPED_TRACE(area);
        help.Texts.clear();
        help.Locks = 0;
        QWidget *w = W(area);
        ASSERT_NE(w, nullptr);
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
        if (topic) {
            // A group on a page with help of its own passes the event on to the page,
            // which names the same topic.
            ASSERT_FALSE(help.Texts.empty());
            for (const auto &t : help.Texts) EXPECT_EQ(t, (std::pair<QString, QString>{"SETUP", topic}));
            EXPECT_EQ(help.Locks, int(help.Texts.size()));
        } else {
            EXPECT_TRUE(help.Texts.empty());
            EXPECT_EQ(help.Locks, 0);
        }
    }
}

TEST_F(SetupScreen, StartStopDelayShowsItsOwnFormatAfterReadsAndWrites)
{
    Make();
    struct Case
    {
        uint8_t Raw;
        const char *Shown;
    };
    for (const Case &c : {Case{100, "01.00"}, Case{5, "00.05"}, Case{0, "00.00"}, Case{255, "02.55"}}) {
        SCOPED_TRACE(c.Shown);
        Param(port, row_LogStartDelay) = c.Raw;
        S().ReadECUBuffer();
        EXPECT_EQ(S().LogStartDelay->text(), QLatin1String(c.Shown));
        // Entered again as shown, it stores what it showed.
        PressEnter(S().LogStartDelay);
        EXPECT_EQ(Param(port, row_LogStartDelay), c.Raw);
        EXPECT_EQ(S().LogStartDelay->text(), QLatin1String(c.Shown));
    }
    Type(S().LogStartDelay, QStringLiteral("1.5"));
    EXPECT_EQ(Param(port, row_LogStartDelay), 150);
    EXPECT_EQ(S().LogStartDelay->text(), QStringLiteral("01.50"));
    // A spin edit whose screen shows whole numbers keeps its own text.
    Param(port, row_SoftFire) = 4;
    S().ReadECUBuffer();
    EXPECT_EQ(S().FireCount->text(), QStringLiteral("5"));
}

TEST_F(SetupScreen, SyncSensorChoiceFollowsTheIgniterList)
{
    struct Case
    {
        uint16_t Model;
        uint8_t Cylinders;
        bool Igniters;
    };
    // Model codes the lists do not name leave the igniter list empty. Each case changes
    // the count, which rebuilds the list.
    const Case cases[] = {{161, 4, true}, {120, 6, false}, {161, 8, true}, {50, 4, false}, {80, 6, true}};
    Make();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.Model << ", " << int(c.Cylinders) << " cylinders");
        port.SetUnitType(c.Model);
        Param(port, row_NumberOfCylinders) = c.Cylinders;
        // One igniter: an item of every list (a count no item has is shown as it is,
        // with none chosen).
        Param(port, row_NumberOfIgniters) = 1;
        S().ReadECUBuffer();
        EXPECT_EQ(S().Igniters->count() > 0, c.Igniters);
        EXPECT_EQ(S().syncused->isEnabled(), c.Igniters);
    }
    // The feature refresh's list has no selection: nothing to sync with yet.
    port.SetUnitType(161);
    S().ChangeFeatures();
    EXPECT_FALSE(S().syncused->isEnabled());
}
