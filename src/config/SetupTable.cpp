/*
 * Builds the ECU Setup screen's control table as a flat list of rows. Each row names its control,
 * class and parent, and where it has them, the accessor or getter and setter names it binds to,
 * its items, conversion, form limits and help context. Rows are appended in call order, and every
 * parent row is added before the rows that name it as Parent: PageControl1, then tab sheets,
 * column panels and group boxes. The spin-edit limits and the CAN frame combo names use the same
 * Name strings as the table rows.
 */
#include "SetupTable.h"

#include "SetupLogic.h"

namespace quillon::config::setup {

using namespace quillon::screens;

namespace {

// Every help link points at the same setup help screen; only the context text differs, and the
// third field is true for all of them.
THelpContext SetupHelp(const char *Context) { return {QLatin1String(SetupHelpScreen), QLatin1String(Context), true}; }

// These three lists are shared by the crank and all four cams, so each of those combos shows the
// same texts in the same order.
TItemsBuilder SetupMagHall() { return items::Fixed({QStringLiteral("Mag"), QStringLiteral("Hall")}); }
TItemsBuilder SetupEdges() { return items::Fixed({QStringLiteral("Falling (-)"), QStringLiteral("Rising (+)")}); }
TItemsBuilder SetupOffOn() { return items::Fixed({QStringLiteral("Off"), QStringLiteral("On")}); }

} // namespace

// Frames count from 1, so frame 1 gives "VykCombo2" and frame 30 gives "VykCombo31". "VykCombo1"
// is the CAN baud rate combo built in SetupScreenTable, so the two sets of names never clash.
QString CanFrameComboName(int Frame) { return QStringLiteral("VykCombo%1").arg(Frame + 1); }

// Built once, on the first call, and returned by reference from then on. Each Name matches the
// Name of a spin edit row in SetupScreenTable. For example, RTCMonth is held to 1 through 12, so a
// typed 15 becomes 12, and LogStartRPM is held to 0 through 20000.
const std::vector<TSetupLimit> &SetupChangeLimits()
{
    static const std::vector<TSetupLimit> limits = {
        {QStringLiteral("MissCount"), 0, 16},      {QStringLiteral("FireCount"), 0, 16},
        {QStringLiteral("FlexFailDefault"), 0, 100}, {QStringLiteral("ignDelay"), 0, 100},
        {QStringLiteral("LogStartRPM"), 0, 20000}, {QStringLiteral("LogStartDelay"), 0, 2.55},
        {QStringLiteral("RTCYear"), 2000, 2099},   {QStringLiteral("RTCMonth"), 1, 12},
        {QStringLiteral("RTCDay"), 1, 31},         {QStringLiteral("RTCHour"), 0, 23},
        {QStringLiteral("RTCMinute"), 0, 59},
    };
    return limits;
}

// Each add call appends one row, so the table's order is exactly the order of the calls below. A
// Parent is given by name, so each page, panel and group is added before the controls that name
// it.
TControlTable SetupScreenTable()
{
    TControlTable t;
    // Rows are moved into the table rather than copied.
    const auto add = [&t](TControlRow Row) { t.push_back(std::move(Row)); };
    // A column of groups on a page.
    const auto column = [&add](const char *Name, const char *Page) {
        // A column panel has no caption. Its Rows layout holds the group boxes that follow and
        // name this panel as their Parent.
        add({.Name = Name, .Class = "TPanel", .Parent = Page, .Layout = TLayoutKind::Rows});
    };

    // The page control is the table's root: it has no Parent, and the six tab sheets below name it
    // as theirs.
    add({.Name = "PageControl1", .Class = "TPageControl"});

    // ---------------------------------------------------------------- engine
    add({.Name = "TabSheet1", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "&Engine"});
    column("Panel1", "TabSheet1");
    add({.Name = "EngineBox", .Class = "TGroupBox", .Parent = "Panel1", .Caption = "Engine", .Help = SetupHelp("Engine")});
    // items::Valued pairs each text with a number, here the cylinder count itself, so "6
    // Cylinders" carries 6 rather than its position in the list.
    add({.Name = "NoCylinders", .Class = "TVykCombo", .Parent = "EngineBox", .Caption = "Num of Cylinders",
         .Accessor = "NumberOfCylinders", .Items = items::Valued({{"3 Cylinders", 3}, {"4 Cylinders", 4},
                                                                  {"6 Cylinders", 6}, {"8 Cylinders", 8}})});
    add({.Name = "SequencingBox", .Class = "TGroupBox", .Parent = "Panel1", .Caption = "Cylinder Sequencing",
         .Help = SetupHelp("Cylinder Sequencing")});
    // Eight output rows, IgnOutput1 to IgnOutput8, each with its own label. They bind by getter
    // and setter names built from n rather than by one accessor name. For example, n = 6 gives the
    // caption "Inj / Aux Output 6" with GetIgnOuput6cyl and SetIgnOuput6cyl, while n of 4 or less
    // gives the plain "Inj. Output" caption.
    for (int n = 1; n <= 8; ++n)
        add({.Name = QStringLiteral("IgnOutput%1").arg(n), .Class = "TVykCombo", .Parent = "SequencingBox",
             .Caption = n <= 4 ? QStringLiteral("Inj. Output %1").arg(n) : QStringLiteral("Inj / Aux Output %1").arg(n),
             .LabelName = QStringLiteral("OutputLabel%1").arg(n),
             .Getter = QStringLiteral("GetIgnOuput%1cyl").arg(n), .Setter = QStringLiteral("SetIgnOuput%1cyl").arg(n),
             // Until the model is known each list holds its output's number.
             .Items = items::Fixed({QString::number(n)})});
    column("Panel2", "TabSheet1");
    add({.Name = "LimitsBox", .Class = "TGroupBox", .Parent = "Panel2", .Caption = "Engine Limits",
         .Help = SetupHelp("Engine Limits")});
    // Shown through RevTempConversion, with a form range of -20 to 150.
    add({.Name = "RevTempThreshold", .Class = "TVYKSpinEdit", .Parent = "LimitsBox",
         .Caption = "Rev Limit Temperature Deg C", .Accessor = "RevLimitTemp", .Conversion = RevTempConversion(),
         .MinValue = -20, .MaxValue = 150});
    add({.Name = "ColdLimitNote", .Class = "TLabel", .Parent = "LimitsBox",
         .Caption = "ECU will use Cold Rev Limit when engine is below this temperature"});
    add({.Name = "SoftRevLimA", .Class = "TVYKSpinEdit", .Parent = "LimitsBox", .Caption = "Engine Cold Rev Limit",
         .Accessor = "SoftRevlimitA"});
    add({.Name = "SoftRevLim", .Class = "TVYKSpinEdit", .Parent = "LimitsBox", .Caption = "Engine Warm Rev Limit",
         .Accessor = "SoftRevlimit"});
    add({.Name = "MisfireBox", .Class = "TGroupBox", .Parent = "Panel2", .Caption = "Missfire Sequencing"});
    add({.Name = "MissCount", .Class = "TVYKSpinEdit", .Parent = "MisfireBox", .Caption = "Miss Count",
         .Accessor = "SoftMiss", .MaxValue = 255});
    // Fire Count is shown through FireCountConversion and starts at 1 on the form, where Miss
    // Count starts at 0.
    add({.Name = "FireCount", .Class = "TVYKSpinEdit", .Parent = "MisfireBox", .Caption = "Fire Count",
         .Accessor = "SoftFire", .Conversion = FireCountConversion(), .MinValue = 1, .MaxValue = 255});
    column("Panel3", "TabSheet1");
    add({.Name = "HardRevBox", .Class = "TGroupBox", .Parent = "Panel3", .Caption = "Hard Rev limiting"});
    add({.Name = "HardRevLim", .Class = "TVYKSpinEdit", .Parent = "HardRevBox", .Caption = "Hard Rev limiter",
         .Accessor = "HardRevlimit"});
    // Rows without Items, such as this one, get no fixed entries from the table.
    add({.Name = "BoostCut", .Class = "TVykCombo", .Parent = "HardRevBox", .Caption = "Boost Cut", .Accessor = "BoostCut"});
    add({.Name = "DecelCutBox", .Class = "TGroupBox", .Parent = "Panel3", .Caption = "Deceleration fuel cut"});
    // The only combo here without a Caption; the group box caption labels it.
    add({.Name = "DecelCut", .Class = "TVykCombo", .Parent = "DecelCutBox", .Accessor = "DecellCut"});

    // ---------------------------------------------------------------- ignition
    add({.Name = "TabSheet2", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "&Igntion System"});
    column("Panel4", "TabSheet2");
    add({.Name = "CoilBox", .Class = "TGroupBox", .Parent = "Panel4", .Caption = "Coil Setup",
         .Help = SetupHelp("Coil Setup")});
    add({.Name = "Igniters", .Class = "TVykCombo", .Parent = "CoilBox", .Caption = "Number of Igniters",
         .Accessor = "NumberOfIgniters"});
    // Lists Rising first, the reverse of SetupEdges on the triggering page, so the same text sits
    // at a different position in the two lists.
    add({.Name = "IgnEdge", .Class = "TVykCombo", .Parent = "CoilBox", .Caption = "Ign Fire Edge",
         .Accessor = "IgnitionFireEdge",
         .Items = items::Fixed({QStringLiteral("Rising (+)"), QStringLiteral("Falling (-)")})});
    add({.Name = "CdiDelayBox", .Class = "TGroupBox", .Parent = "Panel4", .Caption = "CDI Delay Compensation"});
    // Steps of 4 within 0 to 100, shown through IgnDelayConversion. SetupChangeLimits gives the
    // same 0 to 100 range under the same name, ignDelay.
    add({.Name = "ignDelay", .Class = "TVYKSpinEdit", .Parent = "CdiDelayBox", .Caption = "Micro Sec.",
         .Accessor = "IgnitionDelay", .Conversion = IgnDelayConversion(), .MinValue = 0, .MaxValue = 100,
         .Increment = 4});
    add({.Name = "Dwell", .Class = "TVykCombo", .Parent = "CdiDelayBox", .Caption = "Dwell mS", .Accessor = "IgnitionDwell"});
    column("Panel5", "TabSheet2");
    add({.Name = "IgnLoadSourceBox", .Class = "TGroupBox", .Parent = "Panel5", .Caption = "Ignition Map Load Source"});
    // Starts with a single empty item; its load source entries are not fixed in this table.
    add({.Name = "LoadSource2", .Class = "TVykCombo", .Parent = "IgnLoadSourceBox", .Caption = "Load Source",
         .Accessor = "LoadSource2", .Items = items::Fixed({QString()})});

    // ---------------------------------------------------------------- fuel
    add({.Name = "TabSheet3", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "&Fuel System"});
    column("Panel6", "TabSheet3");
    add({.Name = "InjectionBox", .Class = "TGroupBox", .Parent = "Panel6", .Caption = "Injection",
         .Help = SetupHelp("Injection Arrangement")});
    // Each arrangement carries an explicit value from 0 to 5, in list order.
    add({.Name = "MPorTB", .Class = "TVykCombo", .Parent = "InjectionBox", .Caption = "Injection arrangement",
         .Accessor = "InjectMode",
         .Items = items::Valued({{"2 group 360", 0}, {"2 group Throtle Body", 1}, {"2 Group 720 ", 2},
                                 {"Sequential", 3}, {"Batch 720", 4}, {"Batch 360 / Rotary mode", 5}})});
    add({.Name = "FlexFuelBox", .Class = "TGroupBox", .Parent = "Panel6", .Caption = "Flex Fuel",
         .Help = SetupHelp("Flex Fuel Control")});
    add({.Name = "UseFlexSensor", .Class = "TVYKCheckBox", .Parent = "FlexFuelBox", .Caption = "Use Flex Fuel Sensor",
         .Accessor = "UseFlexFuel"});
    add({.Name = "FlexFailDefault", .Class = "TVYKSpinEdit", .Parent = "FlexFuelBox",
         .Caption = "Sensor Failure Default %", .Accessor = "FlexFuelDefault"});
    column("FuelLoadColumn", "TabSheet3");
    add({.Name = "FuelLoadSourceBox", .Class = "TGroupBox", .Parent = "FuelLoadColumn", .Caption = "Fuel Map Load Source",
         .Help = SetupHelp("ECU Load Source")});
    add({.Name = "LoadSource1", .Class = "TVykCombo", .Parent = "FuelLoadSourceBox", .Caption = "Load Soruce",
         .Accessor = "LoadSource1", .Items = items::Fixed({QString()})});

    // ---------------------------------------------------------------- triggering
    add({.Name = "TabSheet4", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "Triggering"});
    column("CrankColumn", "TabSheet4");
    add({.Name = "GroupBox13", .Class = "TGroupBox", .Parent = "CrankColumn", .Caption = "Crank Trigger Sensor Setup",
         .Help = SetupHelp("Trigger and Sync Sensors")});
    add({.Name = "TrigSensor", .Class = "TVykCombo", .Parent = "GroupBox13", .Caption = "Crank Sensor",
         .Accessor = "TriggerSensor", .Items = SetupMagHall()});
    add({.Name = "TrigEdge", .Class = "TVykCombo", .Parent = "GroupBox13", .Caption = "Crank Trigger Edge",
         .Accessor = "TriggerEdge", .Items = SetupEdges()});
    add({.Name = "TriggPullup", .Class = "TVykCombo", .Parent = "GroupBox13", .Caption = "Trigger Pull Up Resistor",
         .Accessor = "TriggerPullup", .Items = SetupOffOn()});
    add({.Name = "TriggerSystemBox", .Class = "TGroupBox", .Parent = "CrankColumn", .Caption = "Trigger System",
         .Help = SetupHelp("Triggering System")});
    // These fifteen texts carry no numbers of their own, unlike the items::Valued lists on this
    // screen.
    add({.Name = "IgnType", .Class = "TVykCombo", .Parent = "TriggerSystemBox", .Caption = "Triggering",
         .Accessor = "IgnitionType",
         .Items = items::Fixed({"Normal", "Nissan Mode 1", "Nissan Mode 2", "Subaru Boxer pre 2001", "GM LS2",
                                "Nissan N16", "Subaru WRX from 2001", "Multi teeth", "Missing teeth", "GM LS1",
                                "VQ Nissan", "Nissan V8", "Mitsubish EVO 9", "Mitsubish GT 3000 (6G72)",
                                "Lotus Elise"})});
    add({.Name = "TriggTeeth", .Class = "TVykCombo", .Parent = "TriggerSystemBox", .Caption = "Teeth per cam cycle",
         .Accessor = "TriggerTeeth"});
    add({.Name = "aftermissing", .Class = "TVykCombo", .Parent = "TriggerSystemBox", .Caption = "Index Tooth",
         .Accessor = "StaticTooth"});
    add({.Name = "syncused", .Class = "TVykCombo", .Parent = "TriggerSystemBox", .Caption = "Sync Sensor Used",
         .Accessor = "SyncSensorUsed", .Items = items::Fixed({QStringLiteral("No"), QStringLiteral("Yes")})});
    add({.Name = "SyncPulses", .Class = "TVykCombo", .Parent = "TriggerSystemBox", .Caption = "Sync pulses per 720 Deg",
         .Accessor = "SyncPulse", .Items = items::Fixed({QStringLiteral("1"), QStringLiteral("2")})});
    column("CamSensorColumn", "TabSheet4");
    // Cams 1 and 2 share one sensor type and one pull-up choice but each has its own edge. The
    // exhaust group below repeats this layout for cams 3 and 4.
    add({.Name = "InletCamBox", .Class = "TGroupBox", .Parent = "CamSensorColumn", .Caption = "Inlet CAM Trigger Sensor Setup"});
    add({.Name = "SyncSensor", .Class = "TVykCombo", .Parent = "InletCamBox", .Caption = "CAM 1 and 2 Sensor Type",
         .Accessor = "SyncSensor", .Items = SetupMagHall()});
    add({.Name = "SyncEdge", .Class = "TVykCombo", .Parent = "InletCamBox", .Caption = "CAM 1 Sync Edge",
         .Accessor = "SyncEdge", .Items = SetupEdges()});
    add({.Name = "SyncEdge2", .Class = "TVykCombo", .Parent = "InletCamBox", .Caption = "CAM 2 Sync Edge",
         .Accessor = "SyncEdge2", .Items = SetupEdges()});
    add({.Name = "SyncPullup", .Class = "TVykCombo", .Parent = "InletCamBox", .Caption = "Sync Pull Up Resistors",
         .Accessor = "SyncPullup", .Items = SetupOffOn()});
    add({.Name = "ExhaustCamBox", .Class = "TGroupBox", .Parent = "CamSensorColumn", .Caption = "Exhaust CAM Trigger Sensor Setup"});
    add({.Name = "SyncSensor3", .Class = "TVykCombo", .Parent = "ExhaustCamBox", .Caption = "CAM 3 and 4 Sensor Type",
         .Accessor = "SyncSensor3", .Items = SetupMagHall()});
    add({.Name = "SyncEdge3", .Class = "TVykCombo", .Parent = "ExhaustCamBox", .Caption = "CAM 3 Sync Edge",
         .Accessor = "SyncEdge3", .Items = SetupEdges()});
    add({.Name = "SyncEdge4", .Class = "TVykCombo", .Parent = "ExhaustCamBox", .Caption = "CAM 4 Sync Edge",
         .Accessor = "SyncEdge4", .Items = SetupEdges()});
    add({.Name = "SyncPullup3", .Class = "TVykCombo", .Parent = "ExhaustCamBox", .Caption = "Sync Pull Up Resistors",
         .Accessor = "SyncPullup3", .Items = SetupOffOn()});

    // ---------------------------------------------------------------- logger
    add({.Name = "TabSheet5", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "&Logger Settings",
         .Help = SetupHelp("ECU Logger Settings")});
    // The logger page has no column panels: both of its groups sit straight on the tab sheet, with
    // the same help context as the page.
    add({.Name = "ClockBox", .Class = "TGroupBox", .Parent = "TabSheet5", .Caption = "Real Time Clock",
         .Help = SetupHelp("ECU Logger Settings")});
    // Name, caption and setter of each clock spin edit. The names match the RTC entries of
    // SetupChangeLimits, which hold year to 2000 through 2099, month to 1 through 12, day to 1
    // through 31, hour to 0 through 23 and minute to 0 through 59.
    struct TClockField
    {
        const char *Name, *Caption, *Setter;
    };
    // Each setter is listed rather than built from the Name, because the minute's setter is
    // SetRTCMin, not SetRTCMinute.
    const TClockField clock[] = {{"RTCYear", "Set Year", "SetRTCYear"},
                                 {"RTCMonth", "Set Month", "SetRTCMonth"},
                                 {"RTCDay", "Set Day", "SetRTCDay"},
                                 {"RTCHour", "Set Hour", "SetRTCHour"},
                                 {"RTCMinute", "Set Minute", "SetRTCMin"}};
    // The clock is written only: the ECU's clock is never read back.
    for (const TClockField &f : clock)
        add({.Name = f.Name, .Class = "TVYKSpinEdit", .Parent = "ClockBox", .Caption = f.Caption, .Setter = f.Setter});
    // A TButton row carries only a name and caption; no accessor or setter is bound to it here.
    add({.Name = "Button1", .Class = "TButton", .Parent = "ClockBox", .Caption = "Update ECU Time Clock"});
    add({.Name = "LogStartBox", .Class = "TGroupBox", .Parent = "TabSheet5", .Caption = "Logging Start / Stop",
         .Help = SetupHelp("ECU Logger Settings")});
    add({.Name = "LogStartRPM", .Class = "TVYKSpinEdit", .Parent = "LogStartBox", .Caption = "Start/Stop Logging",
         .Accessor = "LogStartRPM", .Increment = 10});
    add({.Name = "LogStartRpmUnit", .Class = "TLabel", .Parent = "LogStartBox", .Caption = "RPM"});
    // Shown with two decimals in steps of 0.01 through LogStartDelayConversion, with a form range
    // of 0 to 3.
    add({.Name = "LogStartDelay", .Class = "TVYKSpinEdit", .Parent = "LogStartBox", .Caption = "Start / Stop Delay",
         .Accessor = "LogStartDelay", .Conversion = LogStartDelayConversion(), .MinValue = 0, .MaxValue = 3,
         .Increment = 0.01, .Decimals = 2});
    add({.Name = "LogStartDelayUnit", .Class = "TLabel", .Parent = "LogStartBox", .Caption = "Seconds"});

    // ---------------------------------------------------------------- CAN bus
    add({.Name = "TabSheet6", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "C.A.N BUS",
         .Layout = TLayoutKind::Rows});
    // The CAN page lays out its own children in rows, with no column panels. First comes a row
    // holding the baud combo and its button, then a note label, then one row with the three frame
    // groups side by side.
    add({.Name = "CanBaudRow", .Class = "TPanel", .Parent = "TabSheet6", .Layout = TLayoutKind::Columns});
    // Each baud text is paired with its own number through items::Valued, not with its list
    // position.
    add({.Name = "VykCombo1", .Class = "TVykCombo", .Parent = "CanBaudRow", .Caption = "CAN Baud Rate",
         .Accessor = "CanBaud", .Items = items::Valued({{"1000  Kbps (1 Mpbs)", 1}, {"  500  Kbps", 3},
                                                         {"  250  Kbps", 7}, {"  125  Kbps", 15}}),
         .Help = SetupHelp("C.A.N BUS Setup")});
    add({.Name = "Button3", .Class = "TButton", .Parent = "CanBaudRow", .Caption = "Set Default Frames"});
    add({.Name = "CanPacketNote", .Class = "TLabel", .Parent = "TabSheet6"});
    add({.Name = "CanFramesRow", .Class = "TPanel", .Parent = "TabSheet6", .Layout = TLayoutKind::Columns});
    // rates and rateGroups are read together by g, so the caption at index g belongs to the group
    // named at index g.
    const char *const rates[] = {"50 Hertz Rate", "25 Hertz Rate", "5 Hertz Rate"};
    const char *const rateGroups[] = {"Can50HzBox", "Can25HzBox", "Can5HzBox"};
    for (int g = 0; g < 3; ++g) {
        // Converted once, so the same QString serves as the group row's Name and as the Parent of
        // its ten combos.
        const QString group = QLatin1String(rateGroups[g]);
        add({.Name = group, .Class = "TGroupBox", .Parent = "CanFramesRow", .Caption = rates[g],
             .Help = SetupHelp("C.A.N BUS Setup")});
        for (int f = 1; f <= 10; ++f) {
            // Frames are numbered straight through the groups. For example, g = 1 and f = 3 give
            // frame 13: its combo is VykCombo14, captioned "Frame 3" and bound to CanFrame13. The
            // 25 Hz group therefore holds frames 11 to 20.
            const int frame = 10 * g + f;
            // Every frame combo offers the same item texts, from CanPacketItemTexts.
            add({.Name = CanFrameComboName(frame), .Class = "TVykCombo", .Parent = group,
                 .Caption = QStringLiteral("Frame %1").arg(f), .Accessor = QStringLiteral("CanFrame%1").arg(frame),
                 .Items = items::Fixed(CanPacketItemTexts())});
        }
    }
    return t;
}

} // namespace quillon::config::setup
