/*
 * Builds the auxiliaries screen as a flat table of control rows, each naming an object, its widget
 * class, its parent and, where bound, the accessor it reads and writes, with its item builder,
 * text conversion, help topic and a wiring callback. The name arrays at the top give each repeated
 * group its object names (analogue inputs, digital circuits, pulse inputs, protection thresholds,
 * compare combos), and the page builders read them to lay out those rows. AuxilariesTable pushes
 * the root page control and then one tab after another: analogue, digital circuits, anti-lag,
 * engine protection and lambda. In this file each row's parent is pushed before the row itself, so
 * a consumer that builds rows in order always finds the parent already made. Conversions are built
 * from the AuxInLogic text functions; the protection page's port-bound conversions keep the port
 * pointer and dereference it only when they run.
 */
#include "AuxInTable.h"

#include <QWidget>

#include "AuxInLogic.h"
#include "ComboLogic.h"
#include "VykComPort.h"

namespace quillon::config {

using namespace quillon::screens;

// The object names of the 13 analogue inputs, numbered 1 to 13 in the first field. The seventh
// name is null for inputs 10 to 13, so a reader of that field must test it before use. The names
// are used exactly as they are spelled, including the mixed "PullupA" and "PullUpA" forms.
const std::array<TAuxInputNames, 13> &AuxInputNames()
{
    // A function-local static: it is built once, on the first call, and every later call returns a
    // reference to that same array.
    static const std::array<TAuxInputNames, 13> inputs = {{
        {1, "LogTranslationGrid1", "Chart_ANL1", "LOGEdit1", "LOGEdit2", "LOGCheckBox1", "PullupA1", "MinEdit", "MaxEdit",
         "MinUnits", "MaxUnits", "LogSpinEdit1", "Button2", "Button58", "Button5", "Button4"},
        {2, "LogTranslationGrid2", "Chart_ANL2", "LOGEdit3", "LOGEdit4", "LOGCheckBox2", "PullupA2", "RxCalcEdit1",
         "RxCalcEdit2", "RxCalcEdit3", "RxCalcEdit4", "LogSpinEdit2", "Button7", "Button59", "Button3", "Button6"},
        {3, "LogTranslationGrid3", "Chart_ANL3", "LOGEdit5", "LOGEdit6", "LOGCheckBox3", "PullupA3", "RxCalcEdit5",
         "RxCalcEdit6", "RxCalcEdit7", "RxCalcEdit8", "LogSpinEdit3", "Button10", "Button60", "Button8", "Button9"},
        {4, "LogTranslationGrid4", "Chart_ANL4", "LOGEdit7", "LOGEdit8", "LOGCheckBox4", "PullupA4", "RxCalcEdit9",
         "RxCalcEdit10", "RxCalcEdit11", "RxCalcEdit12", "LogSpinEdit4", "Button13", "Button61", "Button11", "Button12"},
        {5, "LogTranslationGrid5", "Chart_ANL5", "LOGEdit9", "LOGEdit10", "LOGCheckBox5", "PullupA5", "RxCalcEdit13",
         "RxCalcEdit14", "RxCalcEdit15", "RxCalcEdit16", "LogSpinEdit5", "Button16", "Button62", "Button14", "Button15"},
        {6, "LogTranslationGrid6", "Chart5", "LOGEdit11", "LOGEdit12", "LOGCheckBox6", "PullUpA6", "RxCalcEdit17",
         "RxCalcEdit18", "RxCalcEdit19", "RxCalcEdit20", "LogSpinEdit6", "Button36", "Button63", "Button34", "Button35"},
        {7, "LogTranslationGrid7", "Chart6", "LOGEdit13", "LOGEdit14", "LOGCheckBox7", "PullUpA7", "RxCalcEdit21",
         "RxCalcEdit22", "RxCalcEdit23", "RxCalcEdit24", "LogSpinEdit7", "Button37", "Button64", "Button39", "Button38"},
        {8, "LogTranslationGrid8", "Chart7", "LOGEdit15", "LOGEdit16", "LOGCheckBox8", "PullUpA8", "RxCalcEdit25",
         "RxCalcEdit26", "RxCalcEdit27", "RxCalcEdit28", "LogSpinEdit8", "Button42", "Button65", "Button40", "Button41"},
        {9, "LogTranslationGrid9", "Chart8", "LOGEdit17", "LOGEdit18", "LOGCheckBox9", "PullUpA9", "RxCalcEdit29",
         "RxCalcEdit30", "RxCalcEdit31", "RxCalcEdit32", "LogSpinEdit9", "Button43", "Button66", "Button44", "Button45"},
        {10, "LogTranslationGrid10", "Chart9", "LOGEdit19", "LOGEdit20", "LOGCheckBox10", nullptr, "RxCalcEdit33",
         "RxCalcEdit34", "RxCalcEdit35", "RxCalcEdit36", "LogSpinEdit10", "Button46", "Button67", "Button47", "Button48"},
        {11, "LogTranslationGrid11", "Chart10", "LOGEdit21", "LOGEdit22", "LOGCheckBox11", nullptr, "RxCalcEdit37",
         "RxCalcEdit38", "RxCalcEdit39", "RxCalcEdit40", "LogSpinEdit11", "Button49", "Button68", "Button51", "Button50"},
        {12, "LogTranslationGrid12", "Chart11", "LOGEdit23", "LOGEdit24", "LOGCheckBox12", nullptr, "RxCalcEdit41",
         "RxCalcEdit42", "RxCalcEdit43", "RxCalcEdit44", "LogSpinEdit12", "Button52", "Button69", "Button54", "Button53"},
        {13, "LogTranslationGrid13", "Chart12", "LOGEdit25", "LOGEdit26", "LOGCheckBox13", nullptr, "RxCalcEdit45",
         "RxCalcEdit46", "RxCalcEdit47", "RxCalcEdit48", "LogSpinEdit13", "Button57", "Button70", "Button55", "Button56"},
    }};
    return inputs;
}

// The six digital circuits. The ninth field is the long-list flag, true for circuits 1 and 2 only.
// AddCircuit uses it to choose the mode items and the option pages, and it gives those two
// circuits their Pulse Input page.
const std::array<TAuxCircuitNames, 6> &AuxCircuitNames()
{
    static const std::array<TAuxCircuitNames, 6> circuits = {{
        {1, "DigCircuit1", "Digital circuit 1", "RevActing", "DigInReversAct", "AuxInputMode1", "DigIn1Mode",
         "PageControl13", true, "InGearIdleUp", "NosFuelInc", "NosIgnDeg", "AuxRevLim", "ignitioncut", "resetduration",
         "TransBrake1", "Label42", "Label329", "Label294", "Label295", "Label304"},
        {2, "DigCircuit2", "Digital Circuit 2", "RevActing2", "DigIn2ReversAct", "AuxInputMode2", "DigIn2Mode",
         "PageControl14", true, "InGearIdleUp2", "NosFuelInc2", "NosIgnDeg2", "AuxRevLim2", "IgnitionCut2",
         "ResetDuration2", "TransBrake2", "Label232", "Label330", "Label296", "Label297", "Label306"},
        {3, "DigCircuit3", "Digital Circuit 3", "RevActing3", "DigIn3ReversAct", "AuxInputMode3", "DigIn3Mode",
         "PageControl15", false, "InGearIdleUp3", "NosFuelInc3", "NosIgnDeg3", "AuxRevLim3", "IgnitionCut3",
         "ResetDuration3", "TransBrake3", "Label238", "Label331", "Label298", "Label299", "Label308"},
        {4, "DigCircuit4", "Digital Circuit 4", "RevActing4", "DigIn4ReversAct", "AuxInputMode4", "DigIn4Mode",
         "PageControl16", false, "InGearIdleUp4", "NosFuelInc4", "NosIgnDeg4", "AuxRevLim4", "IgnitionCut4",
         "ResetDuration4", "TransBrake4", "Label244", "Label332", "Label300", "Label301", "Label310"},
        {5, "DigCircuit5", "Digital Circuit 5", "RevActing5", "DigIn5ReversAct", "AuxInputMode5", "DigIn5Mode",
         "PageControl17", false, "InGearIdleUp5", "NosFuelInc5", "NosIgnDeg5", "AuxRevLim5", "IgnitionCut5",
         "ResetDuration5", "TransBrake5", "Label250", "Label333", "Label302", "Label303", "Label312"},
        {6, "DigCircuit6", "Digital Circuit 6", "RevActing6", "DigIn6ReversAct", "AuxInputMode6", "DigIn6Mode",
         "PageControl18", false, "InGearIdleUp6", "NosFuelInc6", "NosIgnDeg6", "AuxRevLim6", "IgnitionCut6",
         "ResetDuration6", "TransBrake6", "Label228", "Label352", "Label289", "Label319", "Label320"},
    }};
    return circuits;
}

// The pulse-input names. Entry 0 belongs to circuit 1 and entry 1 to circuit 2, because AddCircuit
// indexes this array with Circuit - 1.
const std::array<TAuxPulseNames, 2> &AuxPulseNames()
{
    static const std::array<TAuxPulseNames, 2> pulses = {{
        {"PulseInput1Mode", "PulseCount1", "Param1_1", "Param2_1", "Label461", "Label219", "Label460"},
        {"PulseInput2Mode", "PulseCount2", "Param1_2", "Param2_2", "Label463", "Label465", "Label464"},
    }};
    return pulses;
}

// Edit, "Ignore" box and name triples. Entries 0 to 2 are the A/F 1, A/F 2 and engine temperature
// thresholds that AddProtectionPage adds from this array. Entries 3 to 10 match the channel rows,
// which that page names by number: for n = 1 it makes VYKEdit15 and CheckBox4, the same as entry
// 3.
const std::array<TAuxIgnoreNames, 11> &AuxIgnoreNames()
{
    static const std::array<TAuxIgnoreNames, 11> boxes = {{
        {"VYKEdit23", "CheckBox1", "SetEngineProtectAFR1Thresh"},
        {"VYKEdit24", "CheckBox2", "SetEngineProtectAFR2Thresh"},
        {"VYKEdit25", "CheckBox3", "SetEngineProtectEngTempThresh"},
        {"VYKEdit15", "CheckBox4", "SetEngineProtectCh1Thresh"},
        {"VYKEdit16", "CheckBox5", "SetEngineProtectCh2Thresh"},
        {"VYKEdit17", "CheckBox6", "SetEngineProtectCh3Thresh"},
        {"VYKEdit18", "CheckBox7", "SetEngineProtectCh4Thresh"},
        {"VYKEdit19", "CheckBox8", "SetEngineProtectCh5Thresh"},
        {"VYKEdit20", "CheckBox9", "SetEngineProtectCh6Thresh"},
        {"VYKEdit21", "CheckBox10", "SetEngineProtectCh7Thresh"},
        {"VYKEdit22", "CheckBox11", "SetEngineProtectCh8Thresh"},
    }};
    return boxes;
}

// The greater/less-than combos of analogue channels 1 to 8, taken by AddProtectionPage at index n
// - 1.
const std::array<const char *, 8> &ProtectCompareNames()
{
    static const std::array<const char *, 8> names = {"VykCombo10", "VykCombo11", "VykCombo12", "VykCombo13",
                                                      "VykCombo14", "VykCombo15", "VykCombo23", "VykCombo24"};
    return names;
}

namespace {

// A help context for the analogue/digital input help screen with the given topic. FunctionsHelp
// below does the same for the functions help screen.
THelpContext AuxInHelp(const char *Context) { return {QLatin1String(AuxInHelpScreen), QLatin1String(Context), false}; }
THelpContext FunctionsHelp(const char *Context)
{
    return {QLatin1String(AuxFunctionsHelpScreen), QLatin1String(Context), false};
}

// Wraps a list maker that takes no arguments into an item builder that ignores the unit info and
// the port. The item list comes from Make() and the second member is left empty.
TItemsBuilder FixedList(QStringList (*Make)())
{
    return [Make](const TUnitInfo &, const TVykComPort &) { return TItems{Make(), {}}; };
}

// A conversion from a shown-text function and a typed-text parser; a text the parser
// refuses leaves the raw value as it was.
template <class TShown, class TRaw> TConversion AuxInConversion(TShown Shown, TRaw Raw)
{
    TConversion c;
    c.ToShown = [Shown](uint16_t R, QString &Text) { Text = Shown(R); };
    // The parser gives nothing for text that is not a number, and then R keeps its earlier value.
    // An ERangeError the parser throws for an out-of-range number is not caught here, so it
    // reaches whoever runs ToRaw.
    c.ToRaw = [Raw](uint16_t &R, const QString &Text) {
        if (const auto r = Raw(Text)) R = *r;
    };
    return c;
}

// The fire count is shown as one above its raw value. Raw 0 shows "1", and a typed 255 is stored
// as 254.
TConversion FireCountConversion() { return AuxInConversion(FireCountText, FireCountRaw); }

// A page of PageControl4 with a missfire sequence: its group, the miss count and the
// fire count (shown one above the raw count).
void AddMissFirePage(TControlTable &t, const char *Page, const char *Panel, const char *Caption, const char *Miss,
                     const char *MissAccessor, const char *Fire, const char *FireAccessor)
{
    t.push_back({.Name = Page, .Class = "TTabSheet", .Parent = "PageControl4", .Caption = Caption});
    t.push_back({.Name = Panel, .Class = "TGroupBox", .Parent = Page, .Caption = Caption,
                 .Help = AuxInHelp("2 Step Fire Sequence")});
    // The miss count is limited to 0..255 by the spin edit. The fire count sets no MaxValue; its
    // typed range of 1 to 255 is checked by FireCountRaw.
    t.push_back({.Name = Miss, .Class = "TVYKSpinEdit", .Parent = Panel, .Caption = "Miss Count", .Accessor = MissAccessor,
                 .MaxValue = 255});
    t.push_back({.Name = Fire, .Class = "TVYKSpinEdit", .Parent = Panel, .Caption = "Fire Count", .Accessor = FireAccessor,
                 .Conversion = FireCountConversion()});
}

// Adds one digital circuit's tab: a form panel with the activation and mode combos, and an option
// page control. Its pages are named Opt<circuit>_<page>, so circuit 3 gets Opt3_0 to Opt3_4. Idle
// up goes on page 1, NOS on 2, the ignition cut on 3, the trans-brake inching on 4 and, for
// circuits 1 and 2, the pulse input on 5. The Page field of AuxInputModeView picks which of these
// pages a mode shows.
void AddCircuit(TControlTable &t, const TAuxCircuitNames &c)
{
    const auto add = [&t](TControlRow Row) { t.push_back(std::move(Row)); };
    const QString tab = QLatin1String(c.Tab);
    const QString panel = QStringLiteral("DigPanel%1").arg(c.Circuit);
    const QString options = QLatin1String(c.Options);
    const QString opt = QStringLiteral("Opt%1_").arg(c.Circuit);
    add({.Name = tab, .Class = "TTabSheet", .Parent = "PageControl4", .Caption = QLatin1String(c.Caption)});
    add({.Name = panel, .Class = "TPanel", .Parent = tab, .Help = AuxInHelp("Digital Input Overview"),
         .Layout = TLayoutKind::Form});
    // Item 0 is "Ground to Activate" and item 1 is "Power to Activate".
    add({.Name = QLatin1String(c.RevActing), .Class = "TVykCombo", .Parent = panel, .Caption = "Activation Mode",
         .Accessor = QLatin1String(c.ActAccessor),
         .Items = items::Fixed({QStringLiteral("Ground to Activate"), QStringLiteral("Power to Activate")}),
         .Help = AuxInHelp("Digital In Revers Acting")});
    // The mode comes before the option controls its after-read handler shows.
    const bool longList = c.LongList;
    add({.Name = QLatin1String(c.Mode), .Class = "TVykCombo", .Parent = panel, .Caption = "Digital input mode",
         .Accessor = QLatin1String(c.ModeAccessor),
         .Items = [longList](const TUnitInfo &, const TVykComPort &) { return AuxInputModeItems(longList); }});
    add({.Name = options, .Class = "TPageControl", .Parent = tab});
    // The long list has six pages, with page 0 captioned empty. The short list has five, with page
    // 0 captioned "Off". Page 5 exists only on the long list, and that is where the pulse rows
    // below are placed.
    const QStringList pages = c.LongList ? QStringList{QString(), QStringLiteral("Idle Up"), QStringLiteral("NOS Control"),
                                                       QStringLiteral("Ignition Cut"), QStringLiteral("Trans-Brake"),
                                                       QStringLiteral("Pulse Input")}
                                         : QStringList{QStringLiteral("Off"), QStringLiteral("Idle Up"),
                                                       QStringLiteral("NOS"), QStringLiteral("Ign Cut"),
                                                       QStringLiteral("Trans Brake")};
    for (int p = 0; p < pages.size(); ++p)
        add({.Name = opt + QString::number(p), .Class = "TTabSheet", .Parent = options, .Caption = pages[p],
             .Layout = TLayoutKind::Form});
    add({.Name = QLatin1String(c.IdleUp), .Class = "TVYKSpinEdit", .Parent = opt + "1", .Caption = "Idle increase steps",
         .Accessor = "DigInIdleUp", .MaxValue = 255, .Help = AuxInHelp("Idle Up Steps")});
    add({.Name = QLatin1String(c.NosFuel), .Class = "TVykCombo", .Parent = opt + "2", .Caption = "NOS Fuel Increase",
         .Accessor = "DigInNosFuel", .Items = FixedList(AuxNosFuelList), .Help = AuxInHelp("NOS Fuel Increase")});
    add({.Name = QLatin1String(c.NosIgn), .Class = "TVykCombo", .Parent = opt + "2", .Caption = "NOS Ign Retard",
         .Accessor = "DigInNosDeg", .Items = FixedList(AuxNosIgnList), .Help = AuxInHelp("NOS Timing Retard")});
    const QString cut = opt + "3";
    add({.Name = QLatin1String(c.RevLimit), .Class = "TVykCombo", .Parent = cut, .Caption = "2 Step Rev Limit",
         .LabelName = QLatin1String(c.RevLimitLabel), .Accessor = "DigInTwoStepLimit",
         .Items = FixedList(AuxRpmValueList), .Help = AuxInHelp("Rev Limit")});
    // The note starts hidden and in red text. The RedNote field of the mode view decides when it
    // is shown.
    add({.Name = QLatin1String(c.RedNote), .Class = "TLabel", .Parent = cut,
         .Caption = "Gear cut is active only when above this rev",
         .Wire = [](QObject &o) {
             auto &w = static_cast<QWidget &>(o);
             w.setStyleSheet(QStringLiteral("color: red"));
             w.hide();
         }});
    // Circuits 5 and 6 step the cut duration by 4 ms. Circuits 1 to 4 pass 0 as the increment. On
    // every circuit the duration stays within 0 to 300.
    const bool step4 = c.Circuit >= 5;
    add({.Name = QLatin1String(c.IgnitionCut), .Class = "TVYKSpinEdit", .Parent = cut, .Caption = "Ignition Cut Duration",
         .LabelName = QLatin1String(c.DurationLabel), .Accessor = "DigInGearCutMs", .MaxValue = 300,
         .Increment = step4 ? 4.0 : 0.0, .ChangeLimits = std::pair<double, double>{0, 300},
         .Help = AuxInHelp("Gear Ignition Cut")});
    add({.Name = QLatin1String(c.MsLabel), .Class = "TLabel", .Parent = cut, .Caption = "Milliseconds"});
    add({.Name = QLatin1String(c.ResetWait), .Class = "TVykCombo", .Parent = cut, .Caption = "Re-set wait duration",
         .LabelName = QLatin1String(c.WaitLabel), .Accessor = "DigInGearCutreset", .Items = FixedList(AuxResetWaitList),
         .Help = AuxInHelp("Gear Cut Reset")});
    add({.Name = QLatin1String(c.Inching), .Class = "TVykCombo", .Parent = opt + "4", .Caption = "Inching Pulse Duration",
         .Accessor = "DigInInchPulse", .Items = FixedList(AuxInchingList), .Help = AuxInHelp("Inching Duration")});
    add({.Name = QStringLiteral("InchMs%1").arg(c.Circuit), .Class = "TLabel", .Parent = opt + "4",
         .Caption = "Milliseconds"});
    // Only circuits 1 and 2 have pulse inputs. Their accessors are built from the circuit number,
    // so circuit 2 binds "PulseInput2mode", "PulseInput2Teeth", "PulseInput2Distance" and
    // "PulseInput2Meters".
    if (c.Circuit <= 2) {
        const TAuxPulseNames &p = AuxPulseNames()[size_t(c.Circuit - 1)];
        const QString page = opt + "5";
        const QString n = QString::number(c.Circuit);
        add({.Name = QLatin1String(p.Mode), .Class = "TVykCombo", .Parent = page, .Caption = "Input Mode",
             .Accessor = "PulseInput" + n + "mode",
             .Items = items::Fixed({QStringLiteral("Frequency"), QStringLiteral("RPM"), QStringLiteral("Speed")})});
        // The divider is held between 1 and 255.
        add({.Name = QLatin1String(p.Count), .Class = "TVYKSpinEdit", .Parent = page, .Caption = "Divider",
             .LabelName = QLatin1String(p.CountLabel), .Accessor = "PulseInput" + n + "Teeth", .MinValue = 1,
             .MaxValue = 255});
        add({.Name = QLatin1String(p.Distance), .Class = "TVYKSpinEdit", .Parent = page,
             .Caption = "Distance travelled in one revolution in centimeters", .LabelName = QLatin1String(p.DistanceLabel),
             .Accessor = "PulseInput" + n + "Distance"});
        // The measure stores a value rather than an index: 1 for centimeters and 100 for meters.
        add({.Name = QLatin1String(p.Measure), .Class = "TVykCombo", .Parent = page,
             .Caption = "Measure for recording distance", .LabelName = QLatin1String(p.MeasureLabel),
             .Accessor = "PulseInput" + n + "Meters",
             .Items = items::Valued({{QStringLiteral("Centimeters"), 1}, {QStringLiteral("Meters"), 100}})});
    }
}

// PageControl4 is pushed before the circuits, because every circuit tab and the miss/fire pages
// name it as their parent. The tabs follow in this order: circuits 1 to 6, circuits 7 and 8, the
// two-step page and the traction page.
void AddDigitalPage(TControlTable &t)
{
    const auto add = [&t](TControlRow Row) { t.push_back(std::move(Row)); };
    add({.Name = "TabSheet2", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "&Digital Input Circuits"});
    add({.Name = "PageControl4", .Class = "TPageControl", .Parent = "TabSheet2"});
    for (const TAuxCircuitNames &c : AuxCircuitNames()) AddCircuit(t, c);
    // Two more circuits are laid out for later units; their tabs stay hidden.
    add({.Name = "DigCircuit7", .Class = "TTabSheet", .Parent = "PageControl4", .Caption = "Digital Circuit 7"});
    add({.Name = "DigCircuit8", .Class = "TTabSheet", .Parent = "PageControl4", .Caption = "Digital Circuit 8"});

    AddMissFirePage(t, "TwoStepPage", "TwoStepPanel", "2 Step Missfire Sequencing", "TwoStepMissCount", "twoStepMiss",
                    "TwoStepFireCount", "TwoStepFire");
    // The traction page uses the same names as its accessors. TCRevLimit and TCDuration are then
    // added to its TractionPanel group.
    AddMissFirePage(t, "TractionPage", "TractionPanel", "Traction Control Set Up", "TCMissCount", "TCMissCount",
                    "TCFireCount", "TCFireCount");
    // The ECU's traction control rev limit is held at 0: the edit takes what its record
    // takes, 0 alone.
    add({.Name = "TCRevLimit", .Class = "TVYKSpinEdit", .Parent = "TractionPanel", .Caption = "Rev Limit",
         .Accessor = "TCRevLimit"});
    // The duration is held between 1 and 60000 ms.
    add({.Name = "TCDuration", .Class = "TVYKSpinEdit", .Parent = "TractionPanel", .Caption = "Duration mS",
         .Accessor = "TCDuration", .MinValue = 1, .MaxValue = 60000});
}

// Adds the turbo anti-lag tab with a single group box. Its mode combo's index, 0 Off, 1 Rally or 2
// Drag, is the item that AuxAntiLagView turns into the controls that are shown.
void AddAntiLagPage(TControlTable &t)
{
    const auto add = [&t](TControlRow Row) { t.push_back(std::move(Row)); };
    add({.Name = "TabSheet3", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "&Turbo Antilag Control"});
    add({.Name = "AntiLagPanel", .Class = "TGroupBox", .Parent = "TabSheet3", .Caption = "Turbo Anti Lag",
         .Help = FunctionsHelp("Turbo Anti Lag")});
    add({.Name = "Antilag", .Class = "TVykCombo", .Parent = "AntiLagPanel", .Caption = "Turbo Antilag Mode",
         .Accessor = "AntiLagMode",
         .Items = items::Fixed({QStringLiteral("Off"), QStringLiteral("Rally Mode"), QStringLiteral("Drag Mode")})});
    add({.Name = "OnRpm", .Class = "TVykCombo", .Parent = "AntiLagPanel", .Caption = "Activate Timing Retard MAP",
         .Accessor = "AntiLagOnAboveRPM", .Items = FixedList(AuxRpmValueList)});
    add({.Name = "OnTPS", .Class = "TVykCombo", .Parent = "AntiLagPanel", .Caption = "Activate Missfire Sequence",
         .LabelName = "Label12", .Accessor = "AntiLagOnAboveTPS", .Items = FixedList(AuxTpsValueList)});
    // The load list is built from the port's pressure unit each time the builder runs, so a change
    // of unit shows up on the next build of the items.
    add({.Name = "OffKPA", .Class = "TVykCombo", .Parent = "AntiLagPanel", .Caption = "Turn off Above",
         .Accessor = "AntiLagOffAboveKPA",
         .Items = [](const TUnitInfo &, const TVykComPort &Port) {
             return TItems{AuxLoadValueList(Port.pressConversion()), {}};
         }});
    add({.Name = "FTrim", .Class = "TVykCombo", .Parent = "AntiLagPanel", .Caption = "Fuel Trim %",
         .Accessor = "AntiLagFuelTrim", .Items = FixedList(AuxFuelTrimList)});
    add({.Name = "ITrim", .Class = "TVykCombo", .Parent = "AntiLagPanel", .Caption = "Ignition Timing",
         .Accessor = "AntiLagIgnTrim", .Items = FixedList(AuxIgnTrimList)});
    add({.Name = "MissCount", .Class = "TVYKSpinEdit", .Parent = "AntiLagPanel", .Caption = "Missfire  Count",
         .Accessor = "AntiLagMiss", .MaxValue = 255});
    add({.Name = "FireCount", .Class = "TVYKSpinEdit", .Parent = "AntiLagPanel", .Caption = "Fire Count",
         .Accessor = "AntiLagFire", .Conversion = FireCountConversion()});
    // The note wraps its two-line caption through the wordWrap property. Whether it is shown
    // follows the Note field of AuxAntiLagView.
    add({.Name = "Label467", .Class = "TLabel", .Parent = "AntiLagPanel",
         .Caption = "For JOT80, JOT140, JOT160 and JOT180 the Ignition Timing\n"
                    "must be set using the Antilag Timing MAP in the Ignition Tuning Screen.",
         .Wire = [](QObject &o) { o.setProperty("wordWrap", true); }});
}

// Binds a port-taking text pair into a conversion that keeps only the pointer. Port is
// dereferenced every time the conversion runs, so it must not be null and must outlive the rows
// that hold these conversions.
TConversion PortConversion(const TVykComPort *Port, QString (*Shown)(const TVykComPort &, uint16_t),
                           std::optional<uint16_t> (*Raw)(const TVykComPort &, const QString &))
{
    return AuxInConversion([Port, Shown](uint16_t R) { return Shown(*Port, R); },
                           [Port, Raw](const QString &Text) { return Raw(*Port, Text); });
}

// Adds the engine protection tab. It holds the activation group (RPM, load, TPS and delay
// conditions), then the threshold group: the eight analogue channels, the five digital inputs, the
// A/F and temperature thresholds and the alarm code with its buttons.
void AddProtectionPage(TControlTable &t, const TVykComPort *Port)
{
    const auto add = [&t](TControlRow Row) { t.push_back(std::move(Row)); };
    const THelpContext help = FunctionsHelp("Engine Protection System");
    add({.Name = "TabSheet4", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "Engine &Protection"});
    add({.Name = "ProtectActivation", .Class = "TGroupBox", .Parent = "TabSheet4", .Caption = "Protection Activation",
         .Help = help, .Layout = TLayoutKind::Rows});
    add({.Name = "VYKCheckBox23", .Class = "TVYKCheckBox", .Parent = "ProtectActivation",
         .Caption = "Activate Protection", .Accessor = "EngineProtectActive"});
    add({.Name = "ProtectConditions", .Class = "TPanel", .Parent = "ProtectActivation", .Layout = TLayoutKind::Form});
    add({.Name = "VYKEdit11", .Class = "TVYKEdit", .Parent = "ProtectConditions", .Caption = "When  RPM is greater  than",
         .Accessor = "EngineProtectRPM"});
    add({.Name = "VYKEdit12", .Class = "TVYKEdit", .Parent = "ProtectConditions", .Caption = "And  load is greater  than",
         .Accessor = "EngineProtectKPA", .Conversion = PortConversion(Port, ProtectLoadText, ProtectLoadRaw)});
    add({.Name = "VYKEdit13", .Class = "TVYKEdit", .Parent = "ProtectConditions", .Caption = "And  TPS is greater  than",
         .Accessor = "EngineProtectTPS", .Conversion = AuxInConversion(ProtectTpsText, ProtectTpsRaw)});
    // The spin edit steps by one delay step of 0.263 s and shows three decimals. The conversion
    // rounds a typed delay to its step and limits it to 20 steps.
    add({.Name = "VYKEdit14", .Class = "TVYKSpinEdit", .Parent = "ProtectConditions",
         .Caption = "And  For duration greater than", .Accessor = "EngineProtectDelay",
         .Conversion = AuxInConversion(ProtectDelayText, ProtectDelayRaw), .Increment = ProtectDelayStep, .Decimals = 3});

    add({.Name = "ThresholdGroup", .Class = "TGroupBox", .Parent = "TabSheet4",
         .Caption = "Input Channel Threshold Limits", .Help = help});
    add({.Name = "ThresholdHeading", .Class = "TLabel", .Parent = "ThresholdGroup",
         .Caption = "Activate warning when:                              Threshold"});
    const std::array<const char *, 8> &compare = ProtectCompareNames();
    // All eight compare combos bind to the one accessor "EngineProtectChannels". Each is wired to
    // read and write only bit n - 1 of it, so the combo for analog 3 uses bit 2. The dynamic_cast
    // on a reference throws std::bad_cast if the made object is not of that type.
    for (int n = 1; n <= 8; ++n) {
        add({.Name = QLatin1String(compare[size_t(n - 1)]), .Class = "TVykCombo", .Parent = "ThresholdGroup",
             .Caption = QStringLiteral("Analog %1 is").arg(n), .Accessor = "EngineProtectChannels",
             .Items = items::Fixed({QStringLiteral("Greater than"), QStringLiteral("Less than")}),
             .Wire = [n](QObject &o) {
                 auto &combo = dynamic_cast<quillon::bound::TComboLogic &>(o);
                 combo.SetBitwise(true);
                 combo.SetBitposition(n - 1);
             }});
        // Channel n's threshold edit is VYKEdit<14 + n>, and its box is CheckBox<3 + n>. The edit
        // is given translation n, so its text follows input n's translation table.
        add({.Name = QStringLiteral("VYKEdit%1").arg(14 + n), .Class = "TVYKEdit", .Parent = "ThresholdGroup",
             .Accessor = QStringLiteral("EngineProtectCh%1Thresh").arg(n), .TranslationMode = 1,
             .Wire = [n](QObject &o) { dynamic_cast<quillon::bound::TNumberControl &>(o).SetTranslation(n); }});
        add({.Name = QStringLiteral("CheckBox%1").arg(3 + n), .Class = "TCheckBox", .Parent = "ThresholdGroup",
             .Caption = "Ignore"});
    }
    static const char *const digital[] = {"VykCombo25", "VykCombo26", "VykCombo27", "VykCombo28", "VykCombo37"};
    // Five digital-input conditions, each stored in its own EngineProtectDigIn<n> record. The
    // index is 0 for Ignore, 1 for Grounded and 2 for High volts.
    for (int n = 1; n <= 5; ++n)
        add({.Name = QLatin1String(digital[n - 1]), .Class = "TVykCombo", .Parent = "ThresholdGroup",
             .Caption = QStringLiteral("Digital input %1 is").arg(n), .Accessor = QStringLiteral("EngineProtectDigIn%1").arg(n),
             .Items = items::Fixed({QStringLiteral("Ignore"), QStringLiteral("Grounded"), QStringLiteral("High volts")})});
    // The A/F and temperature thresholds, each with its "Ignore" box (boxes 1 to 3).
    const TConversion afr = PortConversion(Port, ProtectAfrText, ProtectAfrRaw);
    const struct
    {
        const char *Caption, *Accessor;
        TConversion Conversion;
    } thresholds[] = {{"A/F Ratio 1 is leaner than", "EngineProtectAFR1Thresh", afr},
                      {"A/F Ratio 2 is leaner than", "EngineProtectAFR2Thresh", afr},
                      {"Engine Temp is Greater than", "EngineProtectEngTempThresh",
                       PortConversion(Port, ProtectTempText, ProtectTempRaw)}};
    // k runs over the three thresholds and takes entries 0 to 2 of AuxIgnoreNames. These are
    // VYKEdit23/CheckBox1, VYKEdit24/CheckBox2 and VYKEdit25/CheckBox3, so the captions and the
    // names must stay in the same order.
    for (size_t k = 0; k < std::size(thresholds); ++k) {
        const TAuxIgnoreNames &n = AuxIgnoreNames()[k];
        add({.Name = n.Edit, .Class = "TVYKEdit", .Parent = "ThresholdGroup", .Caption = thresholds[k].Caption,
             .Accessor = thresholds[k].Accessor, .Conversion = thresholds[k].Conversion});
        add({.Name = n.Box, .Class = "TCheckBox", .Parent = "ThresholdGroup", .Caption = "Ignore"});
    }
    // The alarm code is shown, not chosen: it is read and cleared by the buttons.
    add({.Name = "VykCombo38", .Class = "TVykCombo", .Parent = "ThresholdGroup", .Caption = "Alarm Code",
         .Accessor = "EngineProtectActivation", .Items = FixedList(AuxAlarmCodeList)});
    // The read and clear buttons sit side by side in a column layout under the alarm code.
    add({.Name = "AlarmButtons", .Class = "TPanel", .Parent = "ThresholdGroup", .Layout = TLayoutKind::Columns});
    add({.Name = "BitBtn31", .Class = "TButton", .Parent = "AlarmButtons", .Caption = "Read alram"});
    add({.Name = "Button1", .Class = "TButton", .Parent = "AlarmButtons", .Caption = "&Clear alarm"});
}

// Adds a closed-loop lambda group. Both groups bind TargetAFR, AFROperatingRange and
// AFRAllowedChange, and differ only in their object names (the second adds "100") and in their
// sensor controls. The first group has one "Lamda" type combo; the second has two sensor combos
// bound to Lambda1 and Lambda2.
void AddLambdaGroup(TControlTable &t, const QString &Parent, const QString &Group, bool First)
{
    const auto add = [&t](TControlRow Row) { t.push_back(std::move(Row)); };
    const THelpContext help = AuxInHelp("Air Fuel Control");
    add({.Name = Group, .Class = "TGroupBox", .Parent = Parent, .Caption = "Closed Loop Lambda", .Help = help});
    // The target items carry their raw values. For example, 11.5 is stored as 115 and 15.8 as 158.
    add({.Name = First ? "targetAF" : "TargetAFR100", .Class = "TVykCombo", .Parent = Group, .Caption = "Target A/F Ratio",
         .Accessor = "TargetAFR", .Items = [](const TUnitInfo &, const TVykComPort &) { return AuxTargetAfrItems(); },
         .Help = help});
    // The operating range's items follow the load source on every refresh.
    add({.Name = First ? "OpRange" : "OpRange100", .Class = "TVykCombo", .Parent = Group, .Caption = "Operating Range",
         .Accessor = "AFROperatingRange", .Help = help});
    add({.Name = First ? "AllowedChange" : "AllowedChange100", .Class = "TVykCombo", .Parent = Group,
         .Caption = "Allowable Change +/-", .Accessor = "AFRAllowedChange", .Items = FixedList(AuxAllowedChangeList),
         .Help = help});
    if (First) {
        add({.Name = "Lamda", .Class = "TVykCombo", .Parent = Group, .Caption = "O2 Sensor Type", .Accessor = "LambdaSensor",
             .Items = items::Fixed({QStringLiteral("Off"), QStringLiteral("Narrow"), QStringLiteral("Wide")}),
             .Help = help});
    } else {
        // s runs 1 to 2, making combos Lambda1 and Lambda2, each with the items Off (index 0) and
        // LSU 4.9 (index 1).
        for (int s = 1; s <= 2; ++s)
            add({.Name = QStringLiteral("Lambda%1").arg(s), .Class = "TVykCombo", .Parent = Group,
                 .Caption = QStringLiteral("O2 Sensor %1").arg(s), .Accessor = QStringLiteral("Lambda%1").arg(s),
                 .Items = items::Fixed({QStringLiteral("Off"), QStringLiteral("LSU 4.9")}), .Help = help});
    }
}

// Two lambda pages under PageControl12. The first holds the translation table panel, its save/load
// buttons and the first group. The second holds only the second group.
void AddLambdaPage(TControlTable &t)
{
    const auto add = [&t](TControlRow Row) { t.push_back(std::move(Row)); };
    add({.Name = "TabSheet5", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "Lambda Input"});
    add({.Name = "PageControl12", .Class = "TPageControl", .Parent = "TabSheet5"});
    add({.Name = "LambdaPage1", .Class = "TTabSheet", .Parent = "PageControl12", .Caption = "Lambda Control",
         .Layout = TLayoutKind::Rows});
    // The window puts the air/fuel translation grid and its chart here.
    add({.Name = "AfrTablePanel", .Class = "TPanel", .Parent = "LambdaPage1", .Help = AuxInHelp("Air Fuel Control"),
         .Layout = TLayoutKind::Rows, .Fill = true});
    add({.Name = "AfrButtons", .Class = "TPanel", .Parent = "LambdaPage1", .Layout = TLayoutKind::Columns});
    // These buttons save and load the air/fuel translation. A loaded file is checked by
    // TranslationFileProblem with the lambda limits, which allow ratios from 8.0 to 25.5.
    add({.Name = "Button17", .Class = "TButton", .Parent = "AfrButtons", .Caption = "Save Translation"});
    add({.Name = "Button18", .Class = "TButton", .Parent = "AfrButtons", .Caption = "Load Translation"});
    AddLambdaGroup(t, "LambdaPage1", "LambdaGroup1", true);
    add({.Name = "LambdaPage2", .Class = "TTabSheet", .Parent = "PageControl12", .Caption = "Lambda Control"});
    AddLambdaGroup(t, "LambdaPage2", "LambdaGroup2", false);
}

} // namespace

// Builds the whole screen table. PageControl1 is the only row without a parent, and each tab below
// adds itself under it, so the order of these calls sets the order of the tabs. Port is not
// dereferenced while the table is built; it is used only inside the protection page's conversions.
TControlTable AuxilariesTable(const TVykComPort *Port)
{
    TControlTable t;
    t.push_back({.Name = "PageControl1", .Class = "TPageControl"});
    t.push_back({.Name = "TabSheet1", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "&Analog Input Circuits"});
    // The analogue tab holds PageControl3 and its help topic.
    t.push_back({.Name = "PageControl3", .Class = "TPageControl", .Parent = "TabSheet1", .Help = AuxInHelp("Analogue Input Translation")});
    AddDigitalPage(t);
    AddAntiLagPage(t);
    AddProtectionPage(t, Port);
    AddLambdaPage(t);
    return t;
}

} // namespace quillon::config
