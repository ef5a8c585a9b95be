// The aux outputs screen built offscreen from its table, off line: its parts by name
// and class, the model's view through InitializeForm and activation, a mode shown on
// an output's page (captions, lists, page, PWM headings and cells), the lists after
// repeated reads, the notes, the conversions of the idle edits and the snapshots.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <map>
#include <set>

#include <memory>

#include "BoundColour.h"
#include "AuxOutLogic.h"
#include "AuxOutTable.h"
#include "AuxOutTestUtil.h"
#include "ParamImage.h"
#include "AuxOutputs.h"
#include "BoundWidgetUtil.h"
#include "ByteCodec.h"
#include "ChartKit.h"
#include "GuiTestUtil.h"
#include "ScreenCommands.h"
#include "ScreenTableCheck.h"
#include "RoundTrip.h"
#include "ScreenTestUtil.h"
#include "ScriptedDialogs.h"
#include "VYKCheckBox.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"
#include "VykCombo.h"
#include "VykGrid.h"

using namespace quillon::config;

namespace {

using enum quillon::accessors::RowId;
using quillon::test::Loc;

// Location of output n's record field (outputs 1 to 8), the records 48 locations apart
// from output 1's mode.
uint32_t AuxOutField(int Output, int Offset) { return Loc(row_AuxOut1Mode) + 48 * uint32_t(Output - 1) + uint32_t(Offset); }

// Fixture that builds the screen off line over a bare TVykComPort with no ECU behind it. Tests put
// raw bytes straight into the port's images and then call ReadECUBuffer, InitializeForm or
// ChangeFeatures to make the screen show them. Make must run before S() or any helper that goes
// through it, because screen stays null until then.
class AuxOutScreen : public ::testing::Test
{
protected:
    // The unit type and version go to the port before the screen is constructed, so the screen is
    // built already seeing that model. A second call replaces the screen and destroys the old one.
    // The channel frequency test relies on that to rebuild the screen for each model it checks.
    void Make(uint16_t Model = 180, uint16_t Version = 20)
    {
        port.SetUnitType(Model);
        port.SetECUVersion(Version);
        screen = std::make_unique<TfrmAuxOutputs>(&port, Host());
    }
    // Only the notes image is supplied. It is a span over the fixture's own notes array, so text
    // typed into a note lands in notes, and ReadECUBuffer shows whatever a test wrote there. The
    // lambda captures this, which is safe to use only because screen is destroyed before notes
    // (see the member order below).
    TAuxOutputsHost Host()
    {
        TAuxOutputsHost h;
        h.AuxNotesImage = [this] { return std::span<uint8_t>(notes); };
        return h;
    }
    // Parameter-image locations are offset by ParameterFirstLoc, and a reference is returned so a
    // test can write the byte in place. Block-3 rows, such as output 9's record, are not in this
    // image: they go through OnChipBlock3Image with Block3Base instead.
    uint8_t &Param(uint32_t Location) { return port.ParameterImage[Location - TVykComPort::ParameterFirstLoc]; }
    TfrmAuxOutputs &S() { return *screen; }
    template <class T> T *As(const QString &Name) { return S().Components.As<T>(Name); }
    TVykCombo *Combo(const QString &Name) { return As<TVykCombo>(Name); }
    // Gives the combo's item texts in list order, so a test can compare a whole mode or motor list
    // at once.
    QStringList Items(const QString &Name)
    {
        QStringList t;
        TVykCombo *c = Combo(Name);
        for (int i = 0; i < c->count(); ++i) t << c->itemText(i);
        return t;
    }
    // The tab is found by the page widget that AuxTabName names, so the result does not depend on
    // fixed tab positions that hidden tabs could shift.
    bool TabVisible(int Output)
    {
        const int i = S().Aux9PageControl->indexOf(S().Components.Widget(AuxTabName(Output)));
        return S().Aux9PageControl->isTabVisible(i);
    }
    bool TabEnabled(int Output)
    {
        const int i = S().Aux9PageControl->indexOf(S().Components.Widget(AuxTabName(Output)));
        return S().Aux9PageControl->isTabEnabled(i);
    }
    // Checks the outer PageControl1, whose second tab is the electric throttle page, not
    // Aux9PageControl, which holds the per-output tabs.
    bool ThrottleTabVisible()
    {
        return S().PageControl1->isTabVisible(S().PageControl1->indexOf(S().Components.Widget(QLatin1String(ThrottleTabName))));
    }
    // Reads the label that Components ties to the named combo. The text of that label changes with
    // the output's mode.
    QString Caption(const QString &Combo) { return S().Components.CaptionLabel(Combo)->text(); }
    // Gives the current page of the output's own page control, which follows the mode. In the
    // tests below, mode 5 gives 0, mode 24 gives 1 and idle control (12) gives 2, while an output
    // from 9 to 16 that is off shows page 1.
    int Page(int Output) { return As<QTabWidget>(AuxOutputNames(Output).Pages)->currentIndex(); }

    // Collects the messages the screen raises, read back through Texts(). Tests clear Messages
    // before each action so that only that action's messages are compared.
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    // Zeroed notes image. Note n starts at (n-1)*AuxNoteSize, and its first byte is the length,
    // followed by the characters: see the notes test, which reads and writes this layout directly.
    std::array<uint8_t, AuxNoteCount * AuxNoteSize> notes{};
    // Declared after port and notes, so it is destroyed before both of them and never reads either
    // one after it is gone.
    std::unique_ptr<TfrmAuxOutputs> screen;
};

} // namespace

// Built with the default model 180, version 20: the screen table must resolve against the frames,
// the build must record no problems, and every output's named controls must exist with the
// expected classes.
TEST_F(AuxOutScreen, ItsTableResolvesAndEveryNamedControlHasItsClass)
{
    Make();
    screentest::ExpectTableResolves(AuxOutScreenTable(), S().FrameContainers());
    screentest::ExpectBuiltWhole(S().Problems);
    EXPECT_EQ(S().FormNumber(), 6);
    EXPECT_EQ(S().windowTitle(), QStringLiteral("Aux Outputs"));
    EXPECT_EQ(S().PageControl1->tabText(0), QStringLiteral("&Output Control Circuits"));
    EXPECT_EQ(S().PageControl1->tabText(1), QStringLiteral("&Electric Throttle"));
    for (int n = 1; n <= 16; ++n) EXPECT_EQ(S().Aux9PageControl->tabText(n - 1), QStringLiteral("Aux Out %1").arg(n));

    for (int n = 1; n <= 16; ++n) {
        const TAuxOutputNames &a = AuxOutputNames(n);
        SCOPED_TRACE(n);
        EXPECT_NE(Combo(a.Mode), nullptr);
        EXPECT_NE(As<TVYKCheckBox>(a.RevAct), nullptr);
        EXPECT_NE(As<QTabWidget>(a.Pages), nullptr);
        EXPECT_NE(As<QLabel>(a.Heading), nullptr);
        EXPECT_NE(As<QLineEdit>(a.Notes), nullptr);
        for (const QString &t : a.Thresholds) EXPECT_NE(Combo(t), nullptr) << t.toStdString();
        // Outputs 1 to 8 carry four pages and the PWM and idle controls; outputs 9 to 16 carry
        // only two pages, so the rest of the loop body is skipped for them.
        EXPECT_EQ(As<QTabWidget>(a.Pages)->count(), n <= 8 ? 4 : 2);
        if (n > 8) continue;
        EXPECT_NE(Combo(a.Freq), nullptr);
        EXPECT_EQ(S().Components.CaptionLabel(a.Freq)->objectName(), a.FreqLabel);
        EXPECT_NE(As<TVykGrid>(a.Grid), nullptr);
        EXPECT_NE(As<quillon::chart::TChartKit>(a.Series), nullptr);
        for (const QString &e : {a.TargetIdle, a.InitialOpen, a.MaxSteps, a.AddCold, a.IdleGain, a.AddColdOpen,
                                 a.ColdIdle, a.StartSustain, a.FreqEdit, a.IdleVac})
            EXPECT_NE(As<TVYKSpinEdit>(e), nullptr) << e.toStdString();
        for (const QString &c : {a.IdleCont, a.StepperSpeed, a.ContMotor}) EXPECT_NE(Combo(c), nullptr) << c.toStdString();
        EXPECT_NE(As<TVYKCheckBox>(a.UseTPS), nullptr);
    }
    for (const TThrottleSensor &s : ThrottleSensors()) {
        EXPECT_NE(As<TVYKSpinEdit>(QLatin1String(s.Start)), nullptr) << s.Start;
        EXPECT_NE(As<TVYKSpinEdit>(QLatin1String(s.End)), nullptr) << s.End;
        EXPECT_NE(As<TVYKCheckBox>(QLatin1String(s.Enable)), nullptr) << s.Enable;
        EXPECT_NE(As<QAbstractButton>(QLatin1String(s.ClosedButton)), nullptr) << s.ClosedButton;
        EXPECT_NE(As<QAbstractButton>(QLatin1String(s.OpenButton)), nullptr) << s.OpenButton;
    }
    for (const char *name : {"MotorMode", "IdleMode", "PWMBaseFrq"}) EXPECT_NE(Combo(QLatin1String(name)), nullptr) << name;
    for (const char *name : {"IdleSetPoint", "MaxBias", "MinBias", "IdlePG"})
        EXPECT_NE(As<TVYKSpinEdit>(QLatin1String(name)), nullptr) << name;
    // DescribeDeadCommands returns an empty string when no command is dead, so any text there
    // names the commands that are.
    EXPECT_EQ(quillon::screens::DescribeDeadCommands(quillon::screens::DeadCommands(S())).toStdString(), "");
}

// The same screen object is taken through several models in turn. Each InitializeForm must give
// that model's complete view, whatever the previous model left behind.
TEST_F(AuxOutScreen, EachModelGetsItsWholeView)
{
    Make(70, 16);
    S().InitializeForm(70, 16);
    S().ReadECUBuffer();
    // Model 70 shows only outputs 1 to 4 and no throttle page. It has 17 modes for output 1, the
    // base PWM panel in place of the AuxFrequ combo, and PWM motors only.
    for (int n = 5; n <= 16; ++n) EXPECT_FALSE(TabVisible(n)) << n;
    EXPECT_FALSE(ThrottleTabVisible());
    EXPECT_EQ(Items(QStringLiteral("Aux1Mode")).size(), 17);
    EXPECT_TRUE(S().Components.Widget(QLatin1String(BasePwmPanelName))->isVisibleTo(&S()));
    EXPECT_FALSE(Combo(QStringLiteral("AuxFrequ"))->isVisibleTo(&S()));
    EXPECT_EQ(Items(QStringLiteral("ContMotor1")), QStringList{"PWM Motor"});

    // Model 80: cylinder 6 has its own ignition output, so aux output 6 is not free.
    Param(Loc(row_IgnOuput6cyl)) = 1;
    port.SetUnitType(80);
    S().InitializeForm(80, 16);
    // With the ignition-on-cylinder-6 byte set, output 6's tab stays visible but is disabled and
    // drawn in grey, while 5, 7 and 8 stay usable. Model 80 has no tab 9.
    for (int n : {5, 7, 8}) {
        EXPECT_TRUE(TabVisible(n)) << n;
        EXPECT_TRUE(TabEnabled(n)) << n;
    }
    EXPECT_TRUE(TabVisible(6));
    EXPECT_FALSE(TabEnabled(6));
    // The tab index is needed here because the text colour is a property of the tab bar, not of
    // the page widget.
    const int six = S().Aux9PageControl->indexOf(S().Components.Widget(AuxTabName(6)));
    EXPECT_EQ(S().Aux9PageControl->tabBar()->tabTextColor(six), QColor(0x80, 0x80, 0x80));
    EXPECT_FALSE(TabVisible(9));

    // An 81 after a 180: the 81's view, with no throttle page and no tabs 9 to 16.
    Param(Loc(row_IgnOuput6cyl)) = 0;
    port.SetUnitType(180);
    port.SetECUVersion(20);
    S().InitializeForm(180, 20);
    EXPECT_TRUE(ThrottleTabVisible());
    EXPECT_TRUE(TabVisible(9));
    port.SetUnitType(81);
    S().InitializeForm(81, 20);
    // Tab 6 is enabled again because the byte was cleared before this set-up. FormActivate
    // afterwards must not bring back the upper tabs that model 180 showed.
    S().ReadECUBuffer();
    EXPECT_FALSE(ThrottleTabVisible());
    EXPECT_FALSE(TabVisible(9));
    EXPECT_TRUE(TabEnabled(6));
    S().FormActivate();
    EXPECT_FALSE(TabVisible(16));
}

// The upper outputs 9 to 16 depend on the version and on staged injection, not only on the model.
TEST_F(AuxOutScreen, UpperOutputsFollowVersionAndStagedInjection)
{
    Make(180, 18);
    S().InitializeForm(180, 18);
    S().FormActivate();
    EXPECT_FALSE(TabVisible(9));
    port.SetECUVersion(19);
    S().InitializeForm(180, 19);
    EXPECT_TRUE(TabVisible(9));
    EXPECT_EQ(Items(QStringLiteral("Aux12Mode")).size(), 7);
    port.SetECUVersion(20);
    // ChangeFeatures alone, without a new InitializeForm, is enough to grow output 12's list from
    // 7 to 8 modes once the version reads 20.
    S().ChangeFeatures();
    EXPECT_EQ(Items(QStringLiteral("Aux12Mode")).size(), 8);

    // Staged injection is set in the image before the set-up for model 140, so the upper tabs are
    // hidden even though the version would allow them.
    Param(StagedModeLocation) = 1;
    port.SetUnitType(140);
    S().InitializeForm(140, 20);
    S().FormActivate();
    for (int n = 9; n <= 16; ++n) EXPECT_FALSE(TabVisible(n)) << n;
}

// The thresholds are read through the pressure conversion. Output 1's raw 60 shows as 3000 RPM and
// raw 100 as 14.50 Psi, each load list holds 256 entries, and output 2 carries a mode number that
// only has a heading.
TEST_F(AuxOutScreen, AModeShowsItsPageCaptionsAndLists)
{
    Make(180, 20);
    port.SetPressConversion(1);
    Param(AuxOutField(1, 0)) = 5;       // RPM & load
    Param(AuxOutField(1, 13)) = 60;     // on above 3000 RPM
    Param(AuxOutField(1, 17)) = 100;    // on above load raw 100
    Param(AuxOutField(2, 0)) = 19;      // not a mode of outputs 1 to 4 beyond its heading
    // Output 9's record lives in the block-3 image. Its TPS threshold is raw 150, but the TPS list
    // has only 101 rows, so the combo is coloured as outside its record.
    port.OnChipBlock3Image[Loc(row_Aux9Mode) - TVykComPort::Block3Base] = 3; // output 9: TPS
    port.OnChipBlock3Image[Loc(row_Aux9OnAb1) - TVykComPort::Block3Base] = 150; // no such TPS row
    S().ReadECUBuffer();

    const TAuxOutputNames &one = AuxOutputNames(1);
    EXPECT_EQ(S().ModeOf(1), 5);
    EXPECT_EQ(As<QLabel>(one.Heading)->text(), QStringLiteral("5 - RPM & load activated relay"));
    EXPECT_EQ(Page(1), 0);
    EXPECT_EQ(Caption(one.Thresholds[0]), QStringLiteral("On above RPM"));
    EXPECT_EQ(Caption(one.Thresholds[7]), QStringLiteral("Off below PSI"));
    EXPECT_EQ(Combo(one.Thresholds[4])->count(), 256);
    EXPECT_EQ(Combo(one.Thresholds[0])->currentText(), QStringLiteral("3000 RPM"));
    EXPECT_EQ(Combo(one.Thresholds[4])->currentText(), QStringLiteral("14.50 Psi"));
    EXPECT_TRUE(Combo(one.Thresholds[7])->isEnabled());

    EXPECT_EQ(As<QLabel>(AuxOutputNames(2).Heading)->text(), QStringLiteral("19 - Future Use"));

    const TAuxOutputNames &nine = AuxOutputNames(9);
    EXPECT_EQ(Combo(nine.Thresholds[0])->count(), 101);
    EXPECT_EQ(Combo(nine.Thresholds[0])->Color(), quillon::bound::clOutsideRecord);
    EXPECT_FALSE(Combo(nine.Thresholds[4])->isEnabled());
    EXPECT_EQ(Items(nine.Thresholds[4]), QStringList{"Off"});

    // Three more reads: still one text per raw byte.
    for (int i = 0; i < 3; ++i) S().ReadECUBuffer();
    // Reading the same image again must rebuild the value lists rather than append to them, so
    // each list keeps exactly one text per raw byte.
    EXPECT_EQ(S().LoadValueList.size(), 256);
    EXPECT_EQ(S().TempValueList.size(), 256);
    EXPECT_EQ(Combo(one.Thresholds[4])->count(), 256);

    // Off: the empty page of outputs 9 to 16 is their second.
    port.OnChipBlock3Image[Loc(row_Aux9Mode) - TVykComPort::Block3Base] = 0;
    S().ReadECUBuffer();
    EXPECT_EQ(Page(9), 1);
}

TEST_F(AuxOutScreen, PwmModesHeadTheGridAndIdleControlShowsSignedCells)
{
    Make(180, 20);
    // Speed conversion 1 makes the grid's heading row read KPH. Offsets 22 to 47 get 100 to 125,
    // and offset 22 is then overwritten with 200.
    port.SetSpeedConversion(1);
    Param(AuxOutField(1, 0)) = 24;
    for (int k = 0; k < 26; ++k) Param(AuxOutField(1, 22 + k)) = uint8_t(100 + k);
    Param(AuxOutField(1, 22)) = 200;
    S().ReadECUBuffer();
    TVykGrid *g = S().PWMGrids[0];
    EXPECT_EQ(Page(1), 1);
    EXPECT_EQ(g->ColCount(), 20);
    EXPECT_EQ(g->Cells(0, 0), QStringLiteral("KPH"));
    EXPECT_EQ(g->Cells(0, 1), QStringLiteral("Duty"));
    EXPECT_EQ(g->Cells(2, 0), QStringLiteral("32"));
    // Column 1 shows the byte at offset 22 (200). Mode 24 uses 20 columns and 19 chart points, and
    // the idle edit TRPM1 is read-only outside idle control.
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("200"));
    EXPECT_EQ(S().PWMCharts[0]->PointCount(), 19);
    EXPECT_TRUE(As<TVYKSpinEdit>(QStringLiteral("TRPM1"))->isReadOnly());

    // A wider table reads the columns the narrower one left.
    Param(AuxOutField(1, 0)) = 11;
    S().ReadECUBuffer();
    // Mode 11 widens the grid to 27 columns. The last column holds offset 47 (100 + 25 = 125),
    // both in its heading and in the chart's point 25.
    EXPECT_EQ(g->ColCount(), 27);
    EXPECT_EQ(g->Cells(26, 0), QStringLiteral("125 %"));
    EXPECT_EQ(g->Cells(26, 1), QStringLiteral("125"));
    EXPECT_EQ(S().PWMCharts[0]->PointLabel(25), QStringLiteral("125"));

    // Output 1's table is not read in idle control; output 2's is, and shows signed.
    Param(AuxOutField(1, 0)) = 12;
    Param(AuxOutField(2, 0)) = 12;
    Param(AuxOutField(2, 22)) = 200;
    S().ReadECUBuffer();
    EXPECT_EQ(Page(1), 2);
    // In idle control, output 2's byte 200 is shown as 72, not as the raw value. Output 1's grid
    // is disabled because output 1 is in idle control too.
    EXPECT_EQ(S().PWMGrids[1]->Cells(1, 1), QStringLiteral("72"));
    EXPECT_FALSE(g->isEnabled());
    // Out of idle control, the same byte reads as it stands, also in a mode that shows
    // no page of its own.
    Param(AuxOutField(2, 0)) = 19;
    S().ReadECUBuffer();
    EXPECT_EQ(S().PWMGrids[1]->Cells(1, 1), QStringLiteral("200"));
    Param(AuxOutField(2, 0)) = 9;
    S().ReadECUBuffer();
    EXPECT_EQ(S().PWMGrids[1]->Cells(1, 1), QStringLiteral("200"));
    // Output 1 is still in mode 12, so both of its idle edits, TRPM1 and the idle vacuum edit
    // VYKEdit2, take typing again.
    EXPECT_FALSE(As<TVYKSpinEdit>(QStringLiteral("TRPM1"))->isReadOnly());
    EXPECT_FALSE(As<TVYKSpinEdit>(QStringLiteral("VYKEdit2"))->isReadOnly());
}

TEST_F(AuxOutScreen, IdleEditsConvertTheirUnits)
{
    Make(180, 20);
    port.SetPressConversion(0);
    // Output 1's idle vacuum is the little-endian word 1022 at offset 23. The same word shows as
    // 411.0 in pressure unit 0 and as 59.62 in unit 1; raw 155 in IdlePG shows as 1.00.
    quillon::SetU16LE(port.ParameterImage, AuxOutField(1, 23) - TVykComPort::ParameterFirstLoc, 1022);
    port.OnChipBlock3Image[Loc(row_IdlePG) - TVykComPort::Block3Base] = 155;
    S().ReadECUBuffer();
    auto *vac = As<TVYKSpinEdit>(QStringLiteral("VYKEdit2"));
    EXPECT_EQ(vac->text(), QStringLiteral("411.0"));
    port.SetPressConversion(1);
    S().ReadECUBuffer();
    EXPECT_EQ(vac->text(), QStringLiteral("59.62"));
    EXPECT_EQ(As<TVYKSpinEdit>(QStringLiteral("IdlePG"))->text(), QStringLiteral("1.00"));
}

// Table-driven test: each case starts from a known raw value, types text and presses Enter, then
// compares the stored raw, the messages and the shown text. A refused entry must leave the raw
// exactly at its start.
TEST_F(AuxOutScreen, TypedIdleAndThrottleValuesAreRefusedOrHeldWithAWord)
{
    Make(180, 20);
    Param(AuxOutField(1, 0)) = 12;  // idle control: output 1's idle edits take typing
    S().ReadECUBuffer();
    const TAuxOutputNames &a = AuxOutputNames(1);
    struct Case
    {
        QString name;
        int press;
        const char *typed;
        uint16_t start;
        uint16_t stored;      // the start again when refused
        const char *message;  // nullptr: none
        const char *shown;    // nullptr: not looked at
    };
    const Case cases[] = {
        // The spin edit's own limit (410 in the unit shown) holds on Enter, shown at once.
        {a.IdleVac, 0, "600", 400, 1020, nullptr, "410.0"},
        {a.IdleVac, 0, "-92.5", 400, 15, nullptr, "-92.5"},
        {a.IdleVac, 1, "100", 400, 400, "Enter a value from -14.50 to 59.68", nullptr},
        {a.IdleVac, 1, "-13.49", 400, 14, nullptr, "-13.49"},
        {a.IdleVac, 2, "4.2", 400, 400, "Enter a value from -1.000 to 4.115", nullptr},
        {a.IdleVac, 1, "abc", 400, 400, "'abc' is not a valid number", nullptr},
        {a.FreqEdit, 0, "14", 100, 100, "Enter a value from 15 to 255", nullptr},
        {a.FreqEdit, 0, "0", 100, 100, "Enter a value from 15 to 255", nullptr},
        {a.FreqEdit, 0, "15", 100, 15, nullptr, "15"},
        {a.FreqEdit, 0, "300", 100, 255, nullptr, "255"},
        {"IdlePG", 0, "3", 155, 155, "Enter a value from 0.00 to 2.55", nullptr},
        {"IdlePG", 0, "0.5", 155, 205, nullptr, "0.50"},
        {"MaxBias", 0, "300", 7, 7, "Enter a value from 0.00 to 255.00", nullptr},
        {"MinBias", 0, "7.5", 7, 8, nullptr, "8.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " " + c.typed + " unit " + std::to_string(c.press));
        port.SetPressConversion(c.press);
        auto *spin = As<TVYKSpinEdit>(c.name);
        ASSERT_NE(spin, nullptr);
        ASSERT_FALSE(spin->isReadOnly());
        // The start value is put into the image and read back into the edit, so that the raw
        // returned by OnReadFromECU afterwards shows whether the Enter changed anything.
        spin->OnWritetoECU(c.start);
        ASSERT_TRUE(spin->ReadFromECU());
        // The messages are cleared after loading the start value, so only the messages raised by
        // this Enter are compared.
        dialogs.Messages.clear();
        spin->selectAll();
        boundtest::TypeText(spin, QString::fromLatin1(c.typed));
        boundtest::PressEnter(spin);
        uint16_t raw = 0;
        spin->OnReadFromECU(raw);
        EXPECT_EQ(raw, c.stored);
        const QStringList expected = c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{};
        EXPECT_EQ(dialogs.Texts(), expected);
        if (c.shown) {
            EXPECT_EQ(spin->text(), QString::fromLatin1(c.shown));
        }
    }
    // Unit 0 is restored so the grid part below shows the raw bytes without any pressure
    // conversion.
    port.SetPressConversion(0);

    // Text in a PWM cell: said so, and the cell keeps its value.
    Param(AuxOutField(2, 0)) = 9;
    Param(AuxOutField(2, 22)) = 40;
    S().ReadECUBuffer();
    TVykGrid *g = S().PWMGrids[1];
    for (const char *typed : {"abc", "300"}) {
        SCOPED_TRACE(typed);
        dialogs.Messages.clear();
        g->Grid().SetCurrent(1, 1);
        g->SetCells(1, 1, QString::fromLatin1(typed));
        boundtest::PressEnter(g);
        EXPECT_EQ(Param(AuxOutField(2, 22)), 40);
        EXPECT_EQ(g->Cells(1, 1), QStringLiteral("40"));
        EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromLatin1(typed[0] == 'a' ? "'abc' is not a valid number"
                                                                                  : "Enter a value from 0 to 255")});
    }
}

// For every raw value in the span, RoundTripFaults shows it, enters the shown text again and
// reports any raw that changes, returning an empty string when none does. Idle vacuum in unit 0
// stops at 1020 because the spin edit caps at 410, as the typed case 600 → 1020 shows.
TEST_F(AuxOutScreen, EveryConvertedValueShownAndEnteredAgainKeepsItsRaw)
{
    Make(180, 20);
    Param(AuxOutField(1, 0)) = 12;  // idle control: output 1's idle edits take typing
    S().ReadECUBuffer();
    const TAuxOutputNames &a = AuxOutputNames(1);
    struct Case { QString name; int press; int first, last; };
    const Case cases[] = {
        // Idle vacuum over the span its spin edit holds (-100 to 410 in the unit shown).
        {a.IdleVac, 0, 0, 1020}, {a.IdleVac, 1, 0, 1023}, {a.IdleVac, 2, 0, 1023}, {a.IdleVac, 3, 0, 1023},
        {"IdlePG", 0, 0, 255}, {"MaxBias", 0, 0, 255}, {"MinBias", 0, 0, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " unit " + std::to_string(c.press));
        port.SetPressConversion(c.press);
        auto *spin = As<TVYKSpinEdit>(c.name);
        ASSERT_FALSE(spin->isReadOnly());
        EXPECT_EQ(screentest::RoundTripFaults(*spin, c.first, c.last), "");
    }
}

// The channel frequency takes the divisors its list offers and no other, through
// either of its controls, on every model that has it: each row of the combo stores
// its divisor; the edit takes each of them typed and refuses any other divisor with
// the nearest ones either side; its arrow buttons go from one to the next.
TEST_F(AuxOutScreen, TheChannelFrequencyTakesTheDivisorsItsListOffersOnly)
{
    // The screen is rebuilt for each model that has the channel frequency, with output 2 put into
    // idle control first.
    for (const uint16_t model : {100, 140, 160, 161, 180}) {
        SCOPED_TRACE(model);
        Make(model, 20);
        Param(AuxOutField(2, 0)) = 12;  // idle control: output 2's idle edits take typing
        S().ReadECUBuffer();
        const TAuxOutputNames &a = AuxOutputNames(2);
        const uint32_t at = AuxOutField(2, 21);
        TVykCombo *combo = Combo(a.Freq);
        // Every one of the 96 rows is chosen with Enter, and the byte at offset 21 is collected
        // each time. There must be 96 distinct divisors from 15 to 255, with 67 and 69 listed but
        // 68 missing.
        ASSERT_EQ(combo->count(), 96);
        std::set<int> divisors;
        for (int i = 0; i < combo->count(); ++i) {
            combo->SetItemIndex(i);
            boundtest::PressEnter(combo);
            divisors.insert(Param(at));
        }
        EXPECT_EQ(divisors.size(), 96u);
        EXPECT_EQ(*divisors.begin(), 15);
        EXPECT_EQ(*divisors.rbegin(), 255);
        EXPECT_TRUE(divisors.count(69) && !divisors.count(68) && divisors.count(67));

        auto *spin = As<TVYKSpinEdit>(a.FreqEdit);
        ASSERT_FALSE(spin->isReadOnly());
        int refused = 0;
        // Each n from 15 to 255 is typed over a stored 255. A listed divisor is stored, while any
        // other leaves 255 and raises one message. That makes 241 values minus 96 listed, so 145
        // refusals.
        for (int n = 15; n <= 255; ++n) {
            Param(at) = 255;
            ASSERT_TRUE(spin->ReadFromECU());
            dialogs.Messages.clear();
            spin->selectAll();
            boundtest::TypeText(spin, QString::number(n));
            boundtest::PressEnter(spin);
            const bool listed = divisors.count(n) > 0;
            EXPECT_EQ(Param(at), listed ? n : 255) << n;
            EXPECT_EQ(dialogs.Messages.size(), listed ? 0u : 1u) << n;
            refused += listed ? 0 : 1;
        }
        EXPECT_EQ(refused, 145);
        // Starting from 67, typing 68 is refused, and the message names the nearest listed
        // divisors on either side.
        Param(at) = 67;
        ASSERT_TRUE(spin->ReadFromECU());
        dialogs.Messages.clear();
        spin->selectAll();
        boundtest::TypeText(spin, QStringLiteral("68"));
        boundtest::PressEnter(spin);
        EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("68 is not a value this setting takes: the nearest are 67 and 69")});
        EXPECT_EQ(Param(at), 67);
        // A divisor the image holds off the list shows marked; a step up from 67 is 69.
        Param(at) = 68;
        ASSERT_TRUE(spin->ReadFromECU());
        EXPECT_FALSE(spin->OutsideTip().isEmpty());
        Param(at) = 67;
        ASSERT_TRUE(spin->ReadFromECU());
        // The arrows step through the list and write at once: up from 67 skips 68 to reach 69, and
        // down returns to 67.
        spin->stepUp();
        EXPECT_EQ(Param(at), 69);
        spin->stepDown();
        EXPECT_EQ(Param(at), 67);
        EXPECT_EQ(spin->Value(), 67);
    }
}

TEST_F(AuxOutScreen, NotesAreStoredOnEveryChangeAndReadBack)
{
    Make();
    // NotesEdits[4] is output 5's note. Of the 65 characters typed, 63 are kept; the length byte
    // at 4*AuxNoteSize reads 63, and ReadAuxNote takes the 1-based note number 5.
    QLineEdit *e = S().NotesEdits[4];
    const QString text(63, QChar(u'n'));
    QTest::keyClicks(e, text + QStringLiteral("zz"));
    EXPECT_EQ(e->text(), text);
    EXPECT_EQ(notes[4 * AuxNoteSize], 63);
    EXPECT_EQ(ReadAuxNote(notes, 5), text);

    // Note 1 is written straight into the image as length 3 followed by 'abc'. The next
    // ReadECUBuffer shows it and leaves note 5 as it was typed.
    notes[0] = 3;
    notes[1] = 'a';
    notes[2] = 'b';
    notes[3] = 'c';
    S().ReadECUBuffer();
    EXPECT_EQ(S().NotesEdits[0]->text(), QStringLiteral("abc"));
    EXPECT_EQ(S().NotesEdits[4]->text(), text);
}

TEST_F(AuxOutScreen, SnapshotsOfTheModesAndTheThrottleWithoutAnEcu)
{
    Make(180, 20);
    // Duty cells rise from 20 by 8 per column. Offsets 13 and 19 get thresholds, offset 3 the word
    // 950, and output 9 is put in mode 6, so each snapshot has values in every part shown.
    for (int k = 0; k < 26; ++k) Param(AuxOutField(1, 22 + k)) = uint8_t(20 + 8 * k);
    Param(AuxOutField(1, 13)) = 60;
    Param(AuxOutField(1, 19)) = 90;
    quillon::SetU16LE(port.ParameterImage, AuxOutField(1, 3) - TVykComPort::ParameterFirstLoc, 950);
    port.OnChipBlock3Image[Loc(row_Aux9Mode) - TVykComPort::Block3Base] = 6;
    S().InitializeForm(180, 20);
    S().show();
    S().Aux9PageControl->setCurrentIndex(0);
    for (int mode : {5, 10, 12}) {
        Param(AuxOutField(1, 0)) = uint8_t(mode);
        S().ReadECUBuffer();
        // Pending events are processed before each grab, so the snapshot shows the page and
        // widgets the mode selected.
        QApplication::processEvents();
        EXPECT_EQ(S().ModeOf(1), mode);
        quillon::test::SaveSnapshot(&S(), QStringLiteral("AuxOutputs_Output1_Mode%1").arg(mode));
    }
    // Entering a tab makes its grid the current one.
    S().Aux9PageControl->setCurrentIndex(1);
    EXPECT_EQ(S().CurrentPWMGrid, S().PWMGrids[1]);
    S().Aux9PageControl->setCurrentIndex(8);
    QApplication::processEvents();
    quillon::test::SaveSnapshot(&S(), QStringLiteral("AuxOutputs_Output9"));

    // The fake clock is moved into the screen, and c keeps a reference to it so the test can still
    // advance it. It stays valid only while the screen owns the clock.
    auto clock = std::make_unique<auxtest::FakeClock>();
    auxtest::FakeClock &c = *clock;
    S().SetThrottleClock(std::move(clock));
    S().PageControl1->setCurrentIndex(1);
    // With no ECU to take it the command reports so and no countdown starts (the
    // countdown's snapshot is taken against the simulator).
    QTest::mouseClick(S().Components.As<QAbstractButton>(QStringLiteral("CloseThrottleA")), Qt::LeftButton);
    // Advancing the fake clock lets any timeout run without real waiting, so the label and the
    // single message checked below are what the screen settles on.
    c.Advance(3000);
    QApplication::processEvents();
    EXPECT_EQ(S().Label222->text(), QStringLiteral("Un-determined Response"));
    // Nothing confirms the clear either: the message does not claim it.
    EXPECT_EQ(dialogs.Texts(),
              QStringList{QStringLiteral("The ECU did not answer the command to close throttle A. The command could not "
                                         "be cleared: the ECU did not confirm it and may still be running it.")});
    quillon::test::SaveSnapshot(&S(), QStringLiteral("AuxOutputs_ThrottleNoEcu"));
    S().hide();
}

// A threshold's combo asks for one width whatever list the mode gives it, shows the
// longest value text of any list ("121.07 InHg") whole, and asks the size Qt's own
// eleven-character sizing would.
TEST_F(AuxOutScreen, ThresholdCombosShowTheLongestValueOfEveryList)
{
    Make(180, 20);
    S().show();
    const TAuxOutputNames &names = AuxOutputNames(1);
    std::map<QString, std::set<int>> widths;
    int listsSeen = 0;
    // Each threshold combo that is visible and not empty in any of modes 0 to 23 has its width
    // hint recorded under its name. Each name must end up with a single width.
    for (int mode = 0; mode < 24; ++mode) {
        Param(AuxOutField(1, 0)) = uint8_t(mode);
        S().ReadECUBuffer();
        QApplication::processEvents();
        for (const QString &name : names.Thresholds) {
            auto *combo = S().Components.As<TVykCombo>(name);
            ASSERT_NE(combo, nullptr) << name.toStdString();
            if (!combo->isVisibleTo(&S()) || combo->count() == 0) continue;
            ++listsSeen;
            widths[name].insert(combo->sizeHint().width());
            // The size a combo sized by Qt to eleven characters asks (which builds the
            // popup list at once): the window looks the same either way.
            // In the program's font and a larger one the tuner may choose.
            const QFont font = combo->font();
            QFont large = font;
            large.setPointSize(16);
            // A plain QComboBox with the same items, sized to a minimum of 11 characters, must ask
            // for the same size hints in both the screen's font and a 16-point font.
            for (const QFont &f : {font, large}) {
                combo->setFont(f);
                QComboBox sized(combo->parentWidget());
                sized.setFont(f);
                for (int i = 0; i < combo->count(); ++i) sized.addItem(combo->itemText(i));
                sized.setCurrentIndex(combo->currentIndex());
                sized.setMinimumContentsLength(11);
                sized.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
                EXPECT_EQ(combo->sizeHint(), sized.sizeHint()) << name.toStdString() << " in mode " << mode;
                EXPECT_EQ(combo->minimumSizeHint(), sized.minimumSizeHint()) << name.toStdString() << " in mode " << mode;
            }
            // The screen's own font is restored before measuring the edit field, so the room is
            // checked at the font the screen actually uses.
            combo->setFont(font);
            QStyleOptionComboBox option;
            option.initFrom(combo);
            const int room =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
            EXPECT_GE(room, combo->fontMetrics().horizontalAdvance(QStringLiteral("121.07 InHg")))
                << name.toStdString() << " in mode " << mode;
        }
    }
    // Guards against a pass that skipped every combo, which would leave the width checks vacuously
    // true.
    EXPECT_GT(listsSeen, 0);
    for (const auto &[name, asked] : widths) EXPECT_EQ(asked.size(), 1u) << name.toStdString();
    S().hide();
}

TEST_F(AuxOutScreen, ControlsCallTheHelpWithTheirContexts)
{
    Make();
    screentest::RecordedHelp help;
    S().show();
    struct Case
    {
        QString Control;
        const char *Screen, *Context;
        bool Locks;
    };
    const Case cases[] = {
        {QStringLiteral("aux4mode"), "AUXILIARIES", "Auxiliary Mode", false},
        {QStringLiteral("Aux16Mode"), "AUXILIARIES", "Auxiliary Mode", false},
        {QStringLiteral("VYKCheckBox8"), "AUXILIARIES", "Reverse Acting", true},
        {QStringLiteral("Aux12RevAct"), "AUXILIARIES", "Reverse Acting", true},
        {QStringLiteral("OptionsGroup7"), "AUXILIARIES", "Digital Ouput Control", false},
        {QStringLiteral("PWMGrid2"), "AUXILIARIES", "PWM Control", false},
        {QStringLiteral("Panel37"), "AUXILIARIES", "PWM Control", false},
        {QStringLiteral("Panel48"), "FUNCTIONS", "Idle Control", false},
        {QStringLiteral("GaugePanel"), "GLOBAL", "User Defined Gauges", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Control.toStdString());
        QWidget *w = S().Components.Widget(c.Control);
        ASSERT_NE(w, nullptr);
        // A grid takes mouse events on its viewport, not on the grid widget itself, so the events
        // are sent there.
        if (auto *grid = dynamic_cast<TVykGrid *>(w)) w = grid->viewport();
        const size_t before = help.Texts.size();
        const int locks = help.Locks;
        // A move followed by a right-button release at the same point must add exactly one help
        // call. The lock count rises only for the reverse-acting checkboxes.
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::RightButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(w, &up);
        ASSERT_EQ(help.Texts.size(), before + 1);
        EXPECT_EQ(help.Texts.back(), (std::pair<QString, QString>{QLatin1String(c.Screen), QLatin1String(c.Context)}));
        EXPECT_EQ(help.Locks, locks + (c.Locks ? 1 : 0));
    }
    S().hide();
}

TEST_F(AuxOutScreen, ControlMotorListsFollowTheModelOrStay)
{
    // Each set-up after a model change: models 70 and 80 drive PWM motors only,
    // 100 and above steppers too, and any other model keeps the lists it had.
    const QStringList both{"PWM Motor", "Stepper Motor"}, pwm{"PWM Motor"};
    struct Step
    {
        uint16_t Model;
        QStringList Upper; // outputs 1 to 4
    };
    // The order is chosen so that models 81, which the comment above calls any other model, follow
    // both 80 and 100. After 80 it keeps the PWM list, after 100 it keeps both motors, and outputs
    // 5 to 8 always list both.
    const Step steps[] = {{180, both}, {80, pwm}, {81, pwm}, {100, both}, {81, both}, {70, pwm}, {140, both}, {80, pwm}};
    Make();
    for (const Step &s : steps) {
        SCOPED_TRACE(s.Model);
        port.SetUnitType(s.Model);
        S().InitializeForm(s.Model, 16);
        S().InitializeScreen();
        for (int n = 1; n <= 8; ++n)
            EXPECT_EQ(Items(QStringLiteral("ContMotor%1").arg(n)), n <= 4 ? s.Upper : both) << n;
    }
}
