/*
 * Builds the control table of the aux outputs screen and its electric throttle page: rows giving
 * each control's name, class, parent, caption, accessor, item list, help and layout.
 * AuxOutScreenTable adds the root page controls, then one tab per output through AuxOutAddOutput,
 * then the base PWM panel and the throttle page, so each row comes after the row its Parent names.
 * AuxOutAddOutput takes its names from AuxOutputNames, which builds every output's names once with
 * AuxOutMakeNames, from the descriptor table for the lower outputs and from name patterns for the
 * rest. Outputs up to PwmOutputCount also get PWM and idle pages; the others get only a conditions
 * page and an empty page.
 */
#include "AuxOutTable.h"

#include <stdexcept>

#include "AuxOutLogic.h"
#include "NumberFormat.h"
#include "VykComPort.h"

namespace quillon::config {

using namespace quillon::screens;

namespace {

// ---------------------------------------------------------------- the descriptors

// Outputs 1 to 8: the names of the output record's controls, in the order of
// TAuxOutputNames.
struct TAuxOutLowerNames
{
    // Each pointer is a control's object name. Thresholds holds the eight combos as On above, On
    // below, Off above, Off below for group A, then the same four for group B.
    const char *Mode, *RevAct, *Freq, *FreqLabel, *Pages, *Heading;
    const char *Thresholds[8];
    const char *Grid, *Series, *ChartPanel, *IdlePanel;
    const char *TargetIdle, *InitialOpen, *UseTPS, *IdleGain, *IdleVac, *FreqEdit;
};

// Indexed by output - 1. The members of each row follow TAuxOutLowerNames field order, so a name
// moved to another slot binds a different control.
const TAuxOutLowerNames kAuxOutLower[PwmOutputCount] = {
    {"Aux1Mode", "Aux1RevAct", "AuxFrequ", "Label54", "Aux1PageControl", "Label28",
     {"Aux1OnAb1", "Aux1OnBl1", "Aux1OffAb1", "Aux1OffBl1", "Aux1OnAb2", "Aux1OnBl2", "Aux1OffAb2", "Aux1Offbl2"},
     "PWMGrid1", "Series1", "Panel4", "Panel49", "TRPM1", "BaseSteps1", "VYKCheckBox11", "VYKSpinEdit1", "VYKEdit2",
     "AuxFrequ1A"},
    {"Aux2Mode", "VYKCheckBox1", "AuxFrequ2", "Label213", "PageControl5", "Label7",
     {"VykCombo1", "VykCombo2", "VykCombo3", "VykCombo4", "VykCombo5", "VykCombo6", "VykCombo7", "VykCombo8"},
     "PWMGrid2", "Series2", "Panel6", "Panel50", "VYKEdit1", "VYKEdit3", "VYKCheckBox12", "VYKSpinEdit3", "VYKEdit4",
     "AuxFrequ2A"},
    {"Aux3mode", "VYKCheckBox3", "AuxFrequ3", "Label214", "PageControl6", "Label27",
     {"VykCombo9", "VykCombo16", "VykCombo17", "VykCombo18", "VykCombo19", "VykCombo20", "VykCombo21", "VykCombo22"},
     "PWMGrid3", "Series3", "Panel15", "Panel51", "VYKEdit6", "VYKEdit8", "VYKCheckBox13", "VYKSpinEdit5", "VYKEdit7",
     "AuxFrequ3A"},
    {"aux4mode", "VYKCheckBox5", "AuxFrequ4", "Label215", "PageControl7", "Label103",
     {"VykCombo29", "VykCombo30", "VykCombo31", "VykCombo32", "VykCombo33", "VykCombo34", "VykCombo35", "VykCombo36"},
     "PWMGrid4", "Series4", "Panel19", "Panel48", "TRPM4", "BaseSteps4", "UseTPS4", "IdleGain4", "IdleVac4", "AuxFrequ4A"},
    {"aux5mode", "VYKCheckBox7", "AuxFrequ5", "Label403", "PageControl8", "Label122",
     {"VykCombo43", "VykCombo44", "VykCombo45", "VykCombo46", "VykCombo47", "VykCombo48", "VykCombo49", "VykCombo50"},
     "PWMGrid5", "Series14", "Panel29", "Panel38", "Trpm5", "BaseSteps5", "UseTPS5", "IdleGain5", "IdleVac5", "AuxFrequ5A"},
    {"aux6mode", "VYKCheckBox8", "AuxFrequ6", "Label404", "PageControl9", "Label133",
     {"VykCombo52", "VykCombo53", "VykCombo54", "VykCombo55", "VykCombo56", "VykCombo57", "VykCombo58", "VykCombo59"},
     "PWMGrid6", "FastLineSeries14", "Panel35", "Panel63", "Trpm6", "BaseSteps6", "UseTPS6", "IdleGain6", "IdleVac6",
     "AuxFrequ6A"},
    {"aux7mode", "VYKCheckBox9", "AuxFrequ7", "Label405", "PageControl10", "Label144",
     {"VykCombo61", "VykCombo62", "VykCombo63", "VykCombo64", "VykCombo65", "VykCombo66", "VykCombo67", "VykCombo68"},
     "PWMGrid7", "FastLineSeries15", "Panel36", "Panel65", "Trpm7", "BaseSteps7", "UseTPS7", "IdleGain7", "IdleVac7",
     "AuxFrequ7A"},
    {"aux8mode", "VYKCheckBox10", "AuxFrequ8", "Label406", "PageControl11", "Label155",
     {"VykCombo70", "VykCombo71", "VykCombo72", "VykCombo73", "VykCombo74", "VykCombo75", "VykCombo76", "VykCombo77"},
     "PWMGrid8", "FastLineSeries16", "Panel37", "Panel67", "Trpm8", "BaseSteps8", "UseTPS8", "IdleGain8", "IdleVac8",
     "AuxFrequ8A"},
};

// The option page controls of outputs 9 to 16.
const char *const kAuxOutUpperPages[8] = {"PageControl2",  "PageControl3",  "PageControl4",  "PageControl12",
                                    "PageControl13", "PageControl14", "PageControl15", "PageControl16"};

// Accessor stems of the eight thresholds of the lower outputs, appended to AuxOut<n> in Thresholds
// order: output 3's first accessor is AuxOut3OnAboveA.
const char *const kAuxOutLowerStems[8] = {"OnAboveA", "OnBelowA", "OffAboveA", "OffBelowA",
                                    "OnAboveB", "OnBelowB", "OffAboveB", "OffBelowB"};
// Accessor stems of the upper outputs, appended to Aux<n>: output 12's third accessor is
// Aux12OffAb1.
const char *const kAuxOutUpperStems[8] = {"OnAb1", "OnBl1", "OffAb1", "OffBl1", "OnAb2", "OnBl2", "OffAb2", "OffBl2"};

// Fills every name of output n. kAuxOutLower is read at n - 1 and kAuxOutUpperPages at n - 9
// without a check, so n must lie in 1 to AuxOutputCount. Names shared by all outputs come first;
// lower outputs copy their descriptor row, add patterned names and return, while upper outputs
// take patterned names only.
TAuxOutputNames AuxOutMakeNames(int n)
{
    TAuxOutputNames a;
    a.Output = n;
    a.Tab = AuxTabName(n);
    a.Notes = QStringLiteral("Notes%1").arg(n);
    a.OptionsGroup = QStringLiteral("OptionsGroup%1").arg(n);
    a.ConditionsPage = QStringLiteral("ConditionsPage%1").arg(n);
    a.EmptyPage = QStringLiteral("EmptyPage%1").arg(n);
    // Outputs above PwmOutputCount skip this block, so their PWM, idle and frequency names stay
    // empty.
    if (n <= PwmOutputCount) {
        const TAuxOutLowerNames &l = kAuxOutLower[n - 1];
        a.Mode = QLatin1String(l.Mode);
        a.RevAct = QLatin1String(l.RevAct);
        a.Freq = QLatin1String(l.Freq);
        a.FreqLabel = QLatin1String(l.FreqLabel);
        a.Pages = QLatin1String(l.Pages);
        a.Heading = QLatin1String(l.Heading);
        for (size_t k = 0; k < 8; ++k) {
            a.Thresholds[k] = QLatin1String(l.Thresholds[k]);
            // Control names and accessor names differ here: output 2's first combo is VykCombo1,
            // but its accessor is AuxOut2OnAboveA.
            a.ThresholdAccessors[k] = QStringLiteral("AuxOut%1%2").arg(n).arg(QLatin1String(kAuxOutLowerStems[k]));
        }
        a.Grid = QLatin1String(l.Grid);
        a.Series = QLatin1String(l.Series);
        a.ChartPanel = QLatin1String(l.ChartPanel);
        a.IdlePanel = QLatin1String(l.IdlePanel);
        a.IdleCont = QStringLiteral("IdleCont%1").arg(n);
        a.TargetIdle = QLatin1String(l.TargetIdle);
        a.InitialOpen = QLatin1String(l.InitialOpen);
        a.StepperSpeed = QStringLiteral("StepperSpeed%1").arg(n);
        a.MaxSteps = QStringLiteral("MaxSteps%1").arg(n);
        a.AddCold = QStringLiteral("AddCold%1").arg(n);
        a.UseTPS = QLatin1String(l.UseTPS);
        a.IdleGain = QLatin1String(l.IdleGain);
        // These two names don't follow their field names: AddColdOpen takes the AddCrank pattern
        // and ColdIdle the ColdRPM pattern.
        a.AddColdOpen = QStringLiteral("AddCrank%1").arg(n);
        a.ColdIdle = QStringLiteral("ColdRPM%1").arg(n);
        a.StartSustain = QStringLiteral("StartSustain%1").arg(n);
        a.FreqEdit = QLatin1String(l.FreqEdit);
        a.ContMotor = QStringLiteral("ContMotor%1").arg(n);
        a.IdleVac = QLatin1String(l.IdleVac);
        a.PwmPage = QStringLiteral("PWMPage%1").arg(n);
        a.IdlePage = QStringLiteral("IdlePage%1").arg(n);
        return a;
    }
    a.Mode = QStringLiteral("Aux%1Mode").arg(n);
    a.RevAct = QStringLiteral("Aux%1RevAct").arg(n);
    // Index n - 9 maps output 9 to the first entry and output 16 to the eighth, so n must be 9 to
    // 16 here.
    a.Pages = QLatin1String(kAuxOutUpperPages[n - 9]);
    a.Heading = QStringLiteral("Aux%1Heading").arg(n);
    // Output 9's third and eighth control names are spelled OffAB1 and Offbl2, while its accessors
    // keep the regular stems. Neither kind of name can be derived from the other.
    const char *const names[8] = {"OnAb1", "OnBl1", n == 9 ? "OffAB1" : "OffAb1", "OffBl1",
                                  "OnAb2", "OnBl2", "OffAb2", n == 9 ? "Offbl2" : "OffBl2"};
    for (size_t k = 0; k < 8; ++k) {
        a.Thresholds[k] = QStringLiteral("Aux%1%2").arg(n).arg(QLatin1String(names[k]));
        a.ThresholdAccessors[k] = QStringLiteral("Aux%1%2").arg(n).arg(QLatin1String(kAuxOutUpperStems[k]));
    }
    return a;
}

// Help on the aux help screen at the given context. Lock is passed through unchanged, and in this
// file only the reverse-acting check box sets it.
THelpContext AuxOutHelp(const char *Context, bool Lock = false)
{
    return {QLatin1String(AuxHelpScreen), QLatin1String(Context), Lock};
}

// A spin edit's whole-number limits.
TControlRow AuxOutSpin(const QString &Name, const QString &Parent, const char *Caption, const QString &Accessor, int Max)
{
    // Only MaxValue is set here. A caller that needs a floor other than the default sets MinValue
    // on the returned row, as the idle vacuum edit does.
    return {.Name = Name, .Class = "TVYKSpinEdit", .Parent = Parent, .Caption = QLatin1String(Caption),
            .Accessor = Accessor, .MaxValue = Max};
}

// Captions of one group of four thresholds, indexed by k and reused for both group A and group B.
const QStringList kAuxOutThresholdCaptions = {QStringLiteral("On above"), QStringLiteral("On below"),
                                        QStringLiteral("Off above"), QStringLiteral("Off below")};

// Appends output n's rows: its tab, the mode and notes area and the conditions page. Lower outputs
// also get the PWM and idle pages. Rows are appended in creation order.
void AuxOutAddOutput(TControlTable &t, int n)
{
    const TAuxOutputNames &a = AuxOutputNames(n);
    const bool lower = n <= PwmOutputCount;
    const auto add = [&t](TControlRow Row) { t.push_back(std::move(Row)); };
    // The tab's parent is Aux9PageControl, which AuxOutScreenTable adds before it calls this
    // function.
    add({.Name = a.Tab, .Class = "TTabSheet", .Parent = "Aux9PageControl", .Caption = QStringLiteral("Aux Out %1").arg(n),
         .Layout = TLayoutKind::Rows});
    const QString top = QStringLiteral("TopPanel%1").arg(n);
    add({.Name = top, .Class = "TPanel", .Parent = a.Tab});
    const QString modeGroup = QStringLiteral("ModeGroup%1").arg(n);
    add({.Name = modeGroup, .Class = "TGroupBox", .Parent = top, .Caption = "Operation Mode"});
    // The mode combo comes before everything its mode decides, so a refresh in
    // creation order shows the mode before it reads the thresholds.
    const QString stem = lower ? QStringLiteral("AuxOut%1Mode").arg(n) : QStringLiteral("Aux%1Mode").arg(n);
    // The mode list is built from the unit's ECU model and version each time items are requested,
    // so the same output can offer different modes on different models.
    add({.Name = a.Mode, .Class = "TVykCombo", .Parent = modeGroup, .Accessor = stem,
         .Items = [n](const TUnitInfo &U, const TVykComPort &) { return AuxModeItems(n, U.ECUModel, U.ECUVersion); },
         .Help = AuxOutHelp("Auxiliary Mode")});
    add({.Name = a.RevAct, .Class = "TVYKCheckBox", .Parent = modeGroup, .Caption = "Reverse Acting",
         .Accessor = lower ? QStringLiteral("AuxOut%1Revers").arg(n) : QStringLiteral("Aux%1RevAct").arg(n),
         .Help = AuxOutHelp("Reverse Acting", true)});
    // Only lower outputs get a frequency combo; upper outputs have empty Freq and FreqLabel names.
    if (lower)
        add({.Name = a.Freq, .Class = "TVykCombo", .Parent = modeGroup, .Caption = "Channel Frequency",
             .LabelName = a.FreqLabel, .Accessor = QStringLiteral("AuxOut%1PWMFreq").arg(n),
             .Items = [](const TUnitInfo &, const TVykComPort &) { return ChannelFrequencyItems(); }});
    const QString notesPanel = QStringLiteral("NotesPanel%1").arg(n);
    add({.Name = notesPanel, .Class = "TPanel", .Parent = top, .Layout = TLayoutKind::Form, .Fill = true});
    // The heading label gets no caption or accessor here.
    add({.Name = a.Heading, .Class = "TLabel", .Parent = notesPanel});
    add({.Name = a.Notes, .Class = "TEdit", .Parent = notesPanel, .Caption = "Reminder Notes"});

    add({.Name = a.Pages, .Class = "TPageControl", .Parent = a.Tab});
    add({.Name = a.ConditionsPage, .Class = "TTabSheet", .Parent = a.Pages, .Caption = "Conditions"});
    add({.Name = a.OptionsGroup, .Class = "TGroupBox", .Parent = a.ConditionsPage, .Caption = "Options 1 - 6",
         .Help = AuxOutHelp("Digital Ouput Control"), .Layout = TLayoutKind::Columns});
    // Two side panels, A and B, each with four threshold combos. With i = 4g + k, group B's Off
    // below is Thresholds[7].
    for (int g = 0; g < 2; ++g) {
        const QString side = QStringLiteral("Thresholds%1%2").arg(g == 0 ? "A" : "B").arg(n);
        add({.Name = side, .Class = "TPanel", .Parent = a.OptionsGroup, .Layout = TLayoutKind::Form});
        for (int k = 0; k < 4; ++k) {
            const size_t i = size_t(4 * g + k);
            // Each combo starts with only Off in its list. Its caption label is named after the
            // combo with Caption appended, so it can be found by name when a mode changes the
            // captions.
            add({.Name = a.Thresholds[i], .Class = "TVykCombo", .Parent = side, .Caption = kAuxOutThresholdCaptions[k],
                 .LabelName = a.Thresholds[i] + QStringLiteral("Caption"), .Accessor = a.ThresholdAccessors[i],
                 .Items = items::Fixed({QStringLiteral("Off")})});
        }
    }
    // Upper outputs end with the conditions page and an empty page, so their empty page is page 1
    // and they have no PWM table or idle controls.
    if (!lower) {
        add({.Name = a.EmptyPage, .Class = "TTabSheet", .Parent = a.Pages});
        return;
    }

    // ---- the PWM table and its chart ----
    add({.Name = a.PwmPage, .Class = "TTabSheet", .Parent = a.Pages, .Caption = "PWM", .Layout = TLayoutKind::Rows});
    // At most 26 data columns in one row, each cell a whole number from 0 to 255 shown as ##0. The
    // PWM layout's 27 columns also count its heading column.
    TGridDesign d;
    d.MaxColumns = 26;
    d.MaxRows = 1;
    d.Columns = 26;
    d.Rows = 1;
    d.FixedHeadings = true;
    d.DescendingRows = false;
    d.Milliseconds = true;
    d.CellDisplay = QStringLiteral("##0");
    d.LowerLimit = 0;
    d.UpperLimit = 255;
    // Only the grids of outputs 1 and 2 carry help; the other grids get an empty context.
    const bool gridHelp = n <= 2;
    add({.Name = a.Grid, .Class = "TVykGrid", .Parent = a.PwmPage, .Accessor = QStringLiteral("AuxOut%1PWM").arg(n),
         .Help = gridHelp ? AuxOutHelp("PWM Control") : THelpContext{}, .Grid = d});
    add({.Name = a.ChartPanel, .Class = "TPanel", .Parent = a.PwmPage, .Help = AuxOutHelp("PWM Control"), .Fill = true});

    // ---- idle control ----
    add({.Name = a.IdlePage, .Class = "TTabSheet", .Parent = a.Pages, .Caption = "Idle"});
    // The idle panel's help points to the functions help screen, not the aux screen.
    add({.Name = a.IdlePanel, .Class = "TPanel", .Parent = a.IdlePage,
         .Help = {QLatin1String(FunctionsHelpScreen), QStringLiteral("Idle Control"), false}, .Fill = true});
    const QString left = QStringLiteral("IdleLeft%1").arg(n), right = QStringLiteral("IdleRight%1").arg(n);
    add({.Name = left, .Class = "TPanel", .Parent = a.IdlePanel, .Layout = TLayoutKind::Form});
    // Most idle accessors are AuxOut<n> plus a suffix. ColdIdleSpeed<n> and ExtraStart<n> are the
    // exceptions.
    const QString acc = QStringLiteral("AuxOut%1").arg(n);
    add({.Name = a.IdleCont, .Class = "TVykCombo", .Parent = left, .Caption = "Idle Control", .Accessor = acc + "IdleCont",
         .Items = items::Fixed({QStringLiteral("Off"), QStringLiteral("Manual Mode"), QStringLiteral("Automatic Mode")})});
    // Outputs 5 to 8 always offer both motors; outputs 1 to 4 follow the model.
    add({.Name = a.ContMotor, .Class = "TVykCombo", .Parent = left, .Caption = "Control Motor", .Accessor = acc + "ContMotor",
         .Items = items::Fixed({QStringLiteral("PWM Motor"), QStringLiteral("Stepper Motor")})});
    add(AuxOutSpin(a.TargetIdle, left, "Target Idle RPM", acc + "TargetIdle", 1800));
    add(AuxOutSpin(a.ColdIdle, left, "Cold Idle RPM", QStringLiteral("ColdIdleSpeed%1").arg(n), 1800));
    {
        // Whole kPa limits: raw 0 gives 0 / 2 - 100 = -100 kPa and raw 1020 gives 410 kPa. The
        // floor must be set after AuxOutSpin, which sets only the maximum.
        TControlRow vac = AuxOutSpin(a.IdleVac, left, "Idle Vacuum", acc + "IdleVac", 410);
        vac.MinValue = -100;
        add(std::move(vac));
    }
    add({.Name = a.UseTPS, .Class = "TVYKCheckBox", .Parent = left, .Caption = "Use TPS to detect idle",
         .Accessor = acc + "UseTPS"});
    add({.Name = right, .Class = "TPanel", .Parent = a.IdlePanel, .Layout = TLayoutKind::Form});
    // Open positions, start-up sustain and idle gain are raw bytes from 0 to 255 here, with no
    // conversion, unlike the throttle page's gain.
    add(AuxOutSpin(a.InitialOpen, right, "Initial Open Pos.", acc + "InitialOpen", 255));
    add(AuxOutSpin(a.AddCold, right, "Add. Cold Open Pos.", acc + "AddCold", 255));
    add(AuxOutSpin(a.AddColdOpen, right, "Add. Cranking Open Pos.", acc + "AddColdOpen", 255));
    add(AuxOutSpin(a.StartSustain, right, "Start-up Sustain", QStringLiteral("ExtraStart%1").arg(n), 255));
    add(AuxOutSpin(a.IdleGain, right, "Idle Gain", acc + "IdleGain", 255));
    const QString stepper = StepperPanelName(n);
    add({.Name = stepper, .Class = "TPanel", .Parent = a.IdlePanel, .Layout = TLayoutKind::Form});
    // Valued items store 24, 12 or 6 in the parameter, not the row number.
    add({.Name = a.StepperSpeed, .Class = "TVykCombo", .Parent = stepper, .Caption = "Stepper Speed",
         .Accessor = acc + "StepperSpeed",
         .Items = items::Valued({{QStringLiteral("Slow"), 24}, {QStringLiteral("Medium"), 12}, {QStringLiteral("Fast"), 6}})});
    add(AuxOutSpin(a.MaxSteps, stepper, "Maximum Steps", acc + "MaxSteps", 255));
    {
        // A divisor: the list of frequencies runs from 15 to 255, and 0 would divide by zero.
        TControlRow freq = AuxOutSpin(a.FreqEdit, stepper, "Channel Frequency", acc + "PWMFreq", 255);
        freq.ShownRange = bound::TValueRange{15, 255};
        add(std::move(freq));
    }
    // The empty page is added after PWM and Idle, so a lower output's pages are numbered 0
    // conditions, 1 PWM, 2 idle and 3 empty.
    add({.Name = a.EmptyPage, .Class = "TTabSheet", .Parent = a.Pages});
}

// ---------------------------------------------------------------- the throttle page

const TThrottleSensor kAuxOutSensors[] = {
    {"Pedal Sensor 1", "PedalSensorEnable1", "PedalSensorStart1", "PedalSensorEnd1", "Pedal1Enable", "Pedal1Start",
     "Pedal1End", "Button19", "Button20", 60},
    {"Pedal Sensor 2", "PedalSensorEnable2", "PedalSensorStart2", "PedalSensorEnd2", "Pedal2Enable", "Pedal2Start",
     "Pedal2End", "Button21", "Button22", 58},
    {"Pedal Sensor 3", "PedalSensorEnable3", "PedalSensorStart3", "PedalSensorEnd3", "Pedal3Enable", "Pedal3Start",
     "Pedal3End", "Button23", "Button24", 59},
    {"TPS A Sensor 1", "TPSASensorEnable1", "TPSASensorStart1", "TPSASensorEnd1", "TPSA1Enable", "TPS_A_Start1",
     "TPS_A_End1", "Button25", "Button26", -1},
    {"TPS A Sensor 2", "TPSASensorEnable2", "TPSASensorStart2", "TPSASensorEnd2", "TPSA2Enable", "TPS_A_Start2",
     "TPS_A_End2", "Button27", "Button28", 61},
    {"TPS B Sensor 1", "TPSBSensorEnable1", "TPSBSensorStart1", "TPSBSensorEnd1", "TPSB1Enable", "TPS_B_Start1",
     "TPS_B_End1", "Button29", "Button30", 62},
    {"TPS B Sensor 2", "TPSBSensorEnable2", "TPSBSensorStart2", "TPSBSensorEnd2", "TPSB2Enable", "TPS_B_Start2",
     "TPS_B_End2", "Button31", "Button32", 63},
};

// Wraps a shown/raw function pair into a conversion. ToRaw trims the text and parses it with
// StrToFloat; text that is not a number throws std::invalid_argument. Range errors come from Raw
// itself, as IdleGainRaw throws one for a gain outside 0 to 2.55.
TConversion AuxOutConverted(QString (*Shown)(uint16_t), uint16_t (*Raw)(double))
{
    TConversion c;
    c.ToShown = [Shown](uint16_t Value, QString &Text) { Text = Shown(Value); };
    c.ToRaw = [Raw](uint16_t &Value, const QString &Text) {
        const std::optional<double> v = StrToFloat(Text.trimmed());
        if (!v) throw std::invalid_argument("not a number");
        Value = Raw(*v);
    };
    return c;
}

// Appends the Electric Throttle tab under PageControl1: the controller group, two motor
// calibration groups and one calibration row per sensor.
void AuxOutAddThrottlePage(TControlTable &t)
{
    const auto add = [&t](TControlRow Row) { t.push_back(std::move(Row)); };
    add({.Name = ThrottleTabName, .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "&Electric Throttle"});
    add({.Name = "ThrottleLeft", .Class = "TPanel", .Parent = ThrottleTabName, .Layout = TLayoutKind::Rows});
    add({.Name = "ThrottleControllerBox", .Class = "TGroupBox", .Parent = "ThrottleLeft", .Caption = "Throttle Controller"});
    add({.Name = "MotorMode", .Class = "TVykCombo", .Parent = "ThrottleControllerBox",
         .Caption = "Controller Operation Mode", .Accessor = "MotorMode",
         .Items = items::Fixed({QStringLiteral("Off"), QStringLiteral("Used Throttle A only"), QStringLiteral("Not Used (Spare)"),
                                QStringLiteral("Use Throttle A and B"), QStringLiteral("Use as Stepper Motor Controller")})});
    add({.Name = "MotorADirection", .Class = "TVYKCheckBox", .Parent = "ThrottleControllerBox",
         .Caption = "Motor A Revers Direction", .Accessor = "MotorADirection"});
    add({.Name = "MotorBDirection", .Class = "TVYKCheckBox", .Parent = "ThrottleControllerBox",
         .Caption = "Motor B Revers Direction", .Accessor = "MotorBDirection"});
    add({.Name = "IdleMode", .Class = "TVykCombo", .Parent = "ThrottleControllerBox", .Caption = "Idle Control Mode",
         .Accessor = "IdleMode", .Items = items::Fixed({QStringLiteral("Off"), QStringLiteral("On")})});
    add(AuxOutSpin(QStringLiteral("IdleSetPoint"), QStringLiteral("ThrottleControllerBox"), "Idle RPM",
                   QStringLiteral("IdleSetPoint"), 32000));
    // Both bias edits share one conversion: the raw byte is shown with two decimals, and a typed
    // value is rounded, so 127.6 stores 128. The caption is chosen by comparing the name with
    // MaxBias.
    for (const char *bias : {"MaxBias", "MinBias"})
        add({.Name = bias, .Class = "TVYKSpinEdit", .Parent = "ThrottleControllerBox",
             .Caption = QLatin1String(bias) == QLatin1String("MaxBias") ? "Cranking Open Pos. " : "Idle Stop Pos.",
             .Accessor = bias, .Conversion = AuxOutConverted(BiasShown, BiasRaw), .Increment = 1, .Decimals = 2,
             .ShownRange = bound::TValueRange{0, 255}});
    // The gain is shown as (255 - raw) / 100: raw 155 shows 1.00, raw 255 shows 0.00 and raw 0
    // shows the maximum, 2.55. A higher gain therefore stores a lower byte.
    add({.Name = "IdlePG", .Class = "TVYKSpinEdit", .Parent = "ThrottleControllerBox", .Caption = "Gain",
         .Accessor = "IdlePG",
         .Conversion = AuxOutConverted(IdleGainShown, IdleGainRaw), .Increment = 0.01, .Decimals = 2,
         .ShownRange = bound::TValueRange{0, IdleGainMax}});

    // Motor groups A and B. Index m selects the matching row of buttons and the matching status
    // label.
    const std::pair<const char *, const char *> motors[] = {{"MotorACalBox", "Motor A Calibration"},
                                                            {"MotorBCalBox", "Motor B Calibration"}};
    const char *const buttons[2][3] = {{"OpenthrottleA", "CloseThrottleA", "AutoSpanA"},
                                       {"OPenThrottleB", "CloseThrottleB", "AutoSpanB"}};
    const char *const buttonCaptions[3] = {"Open Throttle", "Close Throttle", "Auto Span"};
    // Status labels of motor A and motor B, indexed like motors.
    const char *const status[2] = {"Label222", "Label220"};
    // Each motor's group holds a panel with its three buttons, then its status label below.
    for (int m = 0; m < 2; ++m) {
        add({.Name = motors[m].first, .Class = "TGroupBox", .Parent = "ThrottleLeft", .Caption = motors[m].second,
             .Layout = TLayoutKind::Rows});
        const QString row = QStringLiteral("MotorButtons%1").arg(m == 0 ? "A" : "B");
        add({.Name = row, .Class = "TPanel", .Parent = motors[m].first});
        for (int b = 0; b < 3; ++b)
            add({.Name = buttons[m][b], .Class = "TButton", .Parent = row, .Caption = buttonCaptions[b]});
        add({.Name = status[m], .Class = "TLabel", .Parent = motors[m].first});
    }

    add({.Name = "SensorCalBox", .Class = "TGroupBox", .Parent = ThrottleTabName, .Caption = "Sensor Calibration",
         .Layout = TLayoutKind::Rows});
    // One panel per sensor, named after its Start control with Panel appended. It holds, in this
    // order, the enable box, the closed position, its read button, the open position and its read
    // button.
    for (const TThrottleSensor &s : kAuxOutSensors) {
        const QString panel = QStringLiteral("%1Panel").arg(QLatin1String(s.Start));
        add({.Name = panel, .Class = "TPanel", .Parent = "SensorCalBox"});
        add({.Name = s.Enable, .Class = "TVYKCheckBox", .Parent = panel,
             .Caption = QStringLiteral("Enable %1").arg(QLatin1String(s.Caption)), .Accessor = s.EnableAccessor});
        add({.Name = s.Start, .Class = "TVYKSpinEdit", .Parent = panel, .Caption = "Closed", .Accessor = s.StartAccessor});
        add({.Name = s.ClosedButton, .Class = "TButton", .Parent = panel, .Caption = "Read Closed Pos."});
        add({.Name = s.End, .Class = "TVYKSpinEdit", .Parent = panel, .Caption = "Open", .Accessor = s.EndAccessor});
        add({.Name = s.OpenButton, .Class = "TButton", .Parent = panel, .Caption = "Read Open Pos."});
    }
}

} // namespace

// Output is clamped, so 0 returns output 1's names and any value past AuxOutputCount returns the
// last output's names. The array is built on the first call and kept as a function static, so the
// returned references stay valid.
const TAuxOutputNames &AuxOutputNames(int Output)
{
    static const std::array<TAuxOutputNames, AuxOutputCount> names = [] {
        std::array<TAuxOutputNames, AuxOutputCount> a;
        for (int n = 1; n <= AuxOutputCount; ++n) a[size_t(n - 1)] = AuxOutMakeNames(n);
        return a;
    }();
    return names[size_t(std::clamp(Output, 1, AuxOutputCount) - 1)];
}

// The span covers all seven sensors in table order.
std::span<const TThrottleSensor> ThrottleSensors() { return kAuxOutSensors; }

TControlTable AuxOutScreenTable()
{
    TControlTable t;
    const auto add = [&t](TControlRow Row) { t.push_back(std::move(Row)); };
    // PageControl1 has no parent, so it is the root. The output tabs and the throttle tab both
    // hang under it, through TabSheet1 and directly.
    add({.Name = "PageControl1", .Class = "TPageControl"});
    add({.Name = "TabSheet1", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "&Output Control Circuits",
         .Layout = TLayoutKind::Rows});
    add({.Name = "Aux9PageControl", .Class = "TPageControl", .Parent = "TabSheet1"});
    // Each output adds its tab under Aux9PageControl, so the tabs appear in output order, from 1
    // to AuxOutputCount.
    for (int n = 1; n <= AuxOutputCount; ++n) AuxOutAddOutput(t, n);
    // The base PWM panel is added after all output tabs, inside TabSheet1 beside Aux9PageControl.
    add({.Name = BasePwmPanelName, .Class = "TPanel", .Parent = "TabSheet1", .Layout = TLayoutKind::Form});
    // The list is the same for every unit and port: the 256 base frequency texts, with an empty
    // second member.
    add({.Name = "PWMBaseFrq", .Class = "TVykCombo", .Parent = BasePwmPanelName, .Caption = "Base PWM Frequency",
         .Accessor = "BasePWM", .Items = [](const TUnitInfo &, const TVykComPort &) {
             return TItems{BasePwmFrequencyList(), {}};
         }});
    // The throttle page is added last, as the second tab of PageControl1.
    AuxOutAddThrottlePage(t);
    return t;
}

} // namespace quillon::config
