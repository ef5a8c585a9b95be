/*
 * Builds the sensor calibration screen as one flat list of control rows: a heading, then
 * PageControl12 with tab sheets for the water and air temperature curves, the external load sensor
 * curve, the throttle position spans, the G-sensor pages and the knock pages. Local helpers supply
 * the shared help context, the one-row curve design and the six buttons each curve page gets. Each
 * row is appended with its parent already in the list, and many child names are built by adding a
 * page suffix, so renaming a row means updating every row that names it as Parent. The G-sensor
 * and knock sheets share one enabling rule based on the unit type.
 */
#include "TempCalTable.h"

#include "TempCalLogic.h"

namespace quillon::tuning {

using namespace quillon::screens;

namespace {

// Every hover help on this screen points at CalibrationHelpScreen, and only the context text
// changes; Context is taken as Latin-1, so plain ASCII literals are expected.
THelpContext CalHelp(const char *Context)
{
    return {QLatin1String(CalibrationHelpScreen), QLatin1String(Context), true};
}

// A one-row curve of fixed headings.
TGridDesign CalCurve(int Points, uint16_t Upper)
{
    // Column count and its maximum both come from Points, so the grid starts at its full width.
    // For example, Points = TempCalPoints gives one row of that many fixed-heading cells with
    // values limited to 0..Upper.
    TGridDesign d;
    d.MaxColumns = uint16_t(Points);
    d.MaxRows = 1;
    d.Columns = Points;
    d.Rows = 1;
    d.FixedHeadings = true;
    d.DescendingRows = false;
    d.LowerLimit = 0;
    d.UpperLimit = Upper;
    return d;
}

// The buttons of a sensor curve's page, in a row below the curve.
void AddCurveButtons(TControlTable &T, const QString &Panel, const QString &Suffix)
{
    // Each button name is its base name plus Suffix, so Suffix "Water" gives ReadAtoDWater,
    // AcceptWater, OpenWater, SaveWater, ReadWater and WriteWater. The suffix keeps these names
    // distinct across the three curve pages.
    const std::pair<const char *, const char *> buttons[] = {
        {"ReadAtoD", "&Read  A to D"}, {"Accept", "&Accept Reading"}, {"Open", "Open File"},
        {"Save", "Save File"},         {"Read", "Read from ECU"},     {"Write", "Write to ECU"}};
    for (const auto &[name, caption] : buttons)
        T.push_back({.Name = QLatin1String(name) + Suffix, .Class = "TButton", .Parent = Panel, .Caption = caption});
}

// Adapts the unit-type check to the signature that the Enabled field takes; both the G-sensor and
// the knock sheets use it.
std::optional<bool> GAndKnockRule(const TUnitInfo &U) { return GAndKnockPagesEnabled(U.UnitType); }

} // namespace

TControlTable TempCalTable()
{
    TControlTable t;
    // Every row goes through this lambda, so rows are moved into the table in exactly the order
    // written below.
    const auto add = [&t](TControlRow Row) { t.push_back(std::move(Row)); };
    add({.Name = "HeadingPanel", .Class = "TPanel", .Layout = TLayoutKind::Columns});
    add({.Name = "HeadingLabel", .Class = "TLabel", .Parent = "HeadingPanel", .Caption = "Calibration Tables"});
    add({.Name = "PageControl12", .Class = "TPageControl"});

    // ---------------------------------------------------------------- 0, 1: temperature curves
    const struct
    {
        // One entry per temperature page: the sheet, grid and bound names, the pull-up and A to D
        // controls, the suffix used to name the page's panels, and the help context.
        const char *Sheet, *Caption, *Grid, *Accessor, *Pullup, *PullupAccessor, *AtoD, *Suffix, *Help;
    } temps[] = {{"TabSheet1", "Water Temp Sensors", "WaterCalGrid", "EngTempCalibration", "PullupWater",
                  "WaterPullup", "WaterAtoD", "Water", "Engine Temp Sensor"},
                 {"TabSheet2", "Air Temp Sensors", "AirCalGrid", "AirTempCalibration", "PullupAir", "AirPullup",
                  "AirAtoD", "Air", "Air Temp Sensor"}};
    // Runs twice, first for water and then for air, so TabSheet1 comes before TabSheet2 in the
    // page control.
    for (const auto &p : temps) {
        // Kept as a QString so that "Panel" + suffix and similar expressions give QString names
        // such as PanelWater, SensorWater and ButtonsWater.
        const QString suffix = QLatin1String(p.Suffix);
        add({.Name = p.Sheet, .Class = "TTabSheet", .Parent = "PageControl12", .Caption = p.Caption,
             .Help = CalHelp(p.Help), .Layout = TLayoutKind::Rows});
        // The grid and its sheet share the same help context, so hovering either one opens the
        // same help entry.
        add({.Name = p.Grid, .Class = "TVykGrid", .Parent = p.Sheet, .Accessor = p.Accessor, .Help = CalHelp(p.Help),
             .Grid = CalCurve(TempCalPoints, CalCurveUpper)});
        add({.Name = "Panel" + suffix, .Class = "TPanel", .Parent = p.Sheet, .Layout = TLayoutKind::Rows});
        add({.Name = "Sensor" + suffix, .Class = "TGroupBox", .Parent = "Panel" + suffix, .Caption = "Sensor"});
        // The combo offers "No" at index 0 and "Yes" at index 1.
        add({.Name = p.Pullup, .Class = "TVykCombo", .Parent = "Sensor" + suffix,
             .Caption = "Use Internal Pull up Resistor ", .Accessor = p.PullupAccessor,
             .Items = items::Fixed({QStringLiteral("No"), QStringLiteral("Yes")})});
        add({.Name = "AtoDCaption" + suffix, .Class = "TLabel", .Parent = "Sensor" + suffix, .Caption = "A to D Reading"});
        // This label is named by p.AtoD (WaterAtoD or AirAtoD), not by the suffix pattern; it
        // starts as the text 0.
        add({.Name = p.AtoD, .Class = "TLabel", .Parent = "Sensor" + suffix, .Caption = "0"});
        add({.Name = "Buttons" + suffix, .Class = "TPanel", .Parent = "Panel" + suffix, .Layout = TLayoutKind::Columns});
        AddCurveButtons(t, "Buttons" + suffix, suffix);
        // The room below the curve's controls is plain.
        add({.Name = "Room" + suffix, .Class = "TPanel", .Parent = p.Sheet, .Fill = true});
    }

    // ---------------------------------------------------------------- 2: external MAP or barometer
    add({.Name = "TabSheet3", .Class = "TTabSheet", .Parent = "PageControl12", .Caption = "Extern MAP or Baro Sensor",
         .Help = CalHelp("Load Sensor"), .Layout = TLayoutKind::Rows});
    // This uses the same curve design as the temperature grids but with LoadCalPoints columns.
    add({.Name = "LoadCalGrid", .Class = "TVykGrid", .Parent = "TabSheet3", .Accessor = "ExtLoadCalibration",
         .Help = CalHelp("Load Sensor"), .Grid = CalCurve(LoadCalPoints, CalCurveUpper)});
    // Unlike the temperature pages, the sensor box and chart sit side by side in a filling column
    // panel, and the buttons go below it directly on the sheet.
    add({.Name = "LoadPanel", .Class = "TPanel", .Parent = "TabSheet3", .Layout = TLayoutKind::Columns, .Fill = true});
    add({.Name = "SensorLoad", .Class = "TGroupBox", .Parent = "LoadPanel", .Caption = "Sensor", .Layout = TLayoutKind::Rows});
    add({.Name = "AtoDCaptionLoad", .Class = "TLabel", .Parent = "SensorLoad", .Caption = "A to D Reading"});
    // Named AtoD9 rather than by the suffix pattern used on the temperature pages.
    add({.Name = "AtoD9", .Class = "TLabel", .Parent = "SensorLoad", .Caption = "0"});
    add({.Name = "LoadNote", .Class = "TLabel", .Parent = "SensorLoad",
         .Caption = "On models 70 and 80 the external sensor is connected to analogue input 5, on models 100, 140, "
                    "160 and 180 to analogue input 9. The sensor must have a positive pressure coefficient. The "
                    "curve affects analogue input 5 or 9 only when that input is used as the external MAP or "
                    "barometer input."});
    // The curve's line chart takes this place.
    add({.Name = "LoadChart", .Class = "TPanel", .Parent = "LoadPanel", .Fill = true});
    add({.Name = "ButtonsLoad", .Class = "TPanel", .Parent = "TabSheet3", .Layout = TLayoutKind::Columns});
    // Gives ReadAtoDLoad, AcceptLoad, OpenLoad, SaveLoad, ReadLoad and WriteLoad.
    AddCurveButtons(t, "ButtonsLoad", "Load");

    // ---------------------------------------------------------------- 3: throttle position
    add({.Name = "TabSheet4", .Class = "TTabSheet", .Parent = "PageControl12",
         .Caption = "Throttle Position Calibration"});
    // Only the 80 series group has a help context; the sheet itself and the 100 series group have
    // none.
    add({.Name = "GroupTPS80", .Class = "TGroupBox", .Parent = "TabSheet4",
         .Caption = "Calibrate Throttle Position Sensor: 80 Series", .Help = CalHelp("TPS Spaning")});
    // The 80 series closed and open positions bind to TPSClosed and TPSOpened. The buttons between
    // them have no accessor and are only placed here.
    add({.Name = "ClosedPos", .Class = "TVYKSpinEdit", .Parent = "GroupTPS80", .Caption = "Closed Position",
         .Accessor = "TPSClosed"});
    add({.Name = "ReadClosed80", .Class = "TButton", .Parent = "GroupTPS80", .Caption = "Read Closed Pos."});
    add({.Name = "OpenPos", .Class = "TVYKSpinEdit", .Parent = "GroupTPS80", .Caption = "Open Position",
         .Accessor = "TPSOpened"});
    add({.Name = "ReadOpen80", .Class = "TButton", .Parent = "GroupTPS80", .Caption = "Read Open Pos."});
    add({.Name = "GroupTPS100", .Class = "TGroupBox", .Parent = "TabSheet4",
         .Caption = "Calibrate Throttle Position Sensor: 100 Series"});
    // The 100 series group adds an enable box and binds its spans to TPS_A_Start1 and TPS_A_End1.
    add({.Name = "TPSASensorEnable1", .Class = "TVYKCheckBox", .Parent = "GroupTPS100", .Caption = "Enable TPS Sensor",
         .Accessor = "TPSA1Enable"});
    add({.Name = "TPSASensorStart1", .Class = "TVYKSpinEdit", .Parent = "GroupTPS100", .Caption = "Closed Position",
         .Accessor = "TPS_A_Start1"});
    add({.Name = "ReadClosed100", .Class = "TButton", .Parent = "GroupTPS100", .Caption = "Read Closed Pos."});
    add({.Name = "TPSASensorEnd1", .Class = "TVYKSpinEdit", .Parent = "GroupTPS100", .Caption = "Open Position",
         .Accessor = "TPS_A_End1"});
    add({.Name = "ReadOpen100", .Class = "TButton", .Parent = "GroupTPS100", .Caption = "Read Open Pos."});

    // ---------------------------------------------------------------- 4: G-sensor
    add({.Name = "TabSheet5", .Class = "TTabSheet", .Parent = "PageControl12", .Caption = "G-Sensor Calibration",
         .Help = CalHelp("G-Sensor Calibration"), .Enabled = GAndKnockRule});
    add({.Name = "PageControl3", .Class = "TPageControl", .Parent = "TabSheet5"});
    add({.Name = "TabSheet7", .Class = "TTabSheet", .Parent = "PageControl3", .Caption = "Sensitivity and Bias",
         .Help = CalHelp("G-Sensor Calibration")});
    add({.Name = "GroupBias", .Class = "TGroupBox", .Parent = "TabSheet7", .Caption = "Sensitivity and Bias"});
    // A plain TCheckBox with no accessor, unlike CalMode on the orientation sheet, which is bound
    // to CalibrationMode.
    add({.Name = "CalMode1", .Class = "TCheckBox", .Parent = "GroupBias", .Caption = "G-Sensor Calibration Mode"});
    // Filtering level is limited to 0..128.
    add({.Name = "GForceFilter", .Class = "TVYKSpinEdit", .Parent = "GroupBias", .Caption = "Filtering Level",
         .Accessor = "FilterLevel", .MinValue = 0, .MaxValue = 128});
    // This gives XBias, YBias and ZBias, each bound to an accessor of the same name.
    for (const char *axis : {"X", "Y", "Z"})
        add({.Name = QLatin1String(axis) + QStringLiteral("Bias"), .Class = "TVYKSpinEdit", .Parent = "GroupBias",
             .Caption = QLatin1String(axis) + QStringLiteral(" bias"), .Accessor = QLatin1String(axis) + QStringLiteral("Bias")});
    // These names end in "Sensitive" while their accessors end in "Sensitivity", for example
    // XSensitive is bound to XSensitivity.
    for (const char *axis : {"X", "Y", "Z"})
        add({.Name = QLatin1String(axis) + QStringLiteral("Sensitive"), .Class = "TVYKSpinEdit", .Parent = "GroupBias",
             .Caption = QLatin1String(axis) + QStringLiteral(" Sensitivity"),
             .Accessor = QLatin1String(axis) + QStringLiteral("Sensitivity")});
    add({.Name = "DefaultBias", .Class = "TButton", .Parent = "GroupBias", .Caption = "Set default bias and sensitivity"});

    add({.Name = "TabSheet8", .Class = "TTabSheet", .Parent = "PageControl3", .Caption = "ECU Orientation",
         .Help = CalHelp("G-Sensor Calibration")});
    add({.Name = "GroupOrientation", .Class = "TGroupBox", .Parent = "TabSheet8", .Caption = "ECU Orientation"});
    add({.Name = "CalMode", .Class = "TVYKCheckBox", .Parent = "GroupOrientation", .Caption = "G-Sensor Calibration Mode",
         .Accessor = "CalibrationMode"});
    add({.Name = "ReadStationary", .Class = "TButton", .Parent = "GroupOrientation", .Caption = "Read Stationary"});
    add({.Name = "StartDataLog", .Class = "TButton", .Parent = "GroupOrientation", .Caption = "Start Data Log"});
    add({.Name = "SetOrientation", .Class = "TButton", .Parent = "GroupOrientation", .Caption = "Set Oreintation"});
    add({.Name = "GroupStationary", .Class = "TGroupBox", .Parent = "TabSheet8", .Caption = "Stationary"});
    add({.Name = "GroupDirectional", .Class = "TGroupBox", .Parent = "TabSheet8", .Caption = "Directional"});
    // The G-force log grid takes this place.
    add({.Name = "LogPanel", .Class = "TPanel", .Parent = "TabSheet8", .Layout = TLayoutKind::Rows, .Fill = true});

    // ---------------------------------------------------------------- 5: knock
    add({.Name = "TabSheet6", .Class = "TTabSheet", .Parent = "PageControl12", .Caption = "Knock Calibration",
         .Help = CalHelp("Knock Sensor Sensor"), .Enabled = GAndKnockRule});
    add({.Name = "PageControl4", .Class = "TPageControl", .Parent = "TabSheet6"});
    add({.Name = "TabSheet9", .Class = "TTabSheet", .Parent = "PageControl4", .Caption = "Knock Sensors",
         .Help = CalHelp("Knock Sensor Sensor"), .Layout = TLayoutKind::Rows});
    add({.Name = "KnockPanel", .Class = "TPanel", .Parent = "TabSheet9", .Layout = TLayoutKind::Columns});
    add({.Name = "GroupAdjust", .Class = "TGroupBox", .Parent = "KnockPanel", .Caption = "Sensor Adjustments",
         .Help = CalHelp("Knock Sensor Sensor")});
    // The display order is Frequency, Gain, Integrator, but each accessor number matches the digit
    // in the control name (D2 to NK2, D1 to NK1, D3 to NK3).
    add({.Name = "D2", .Class = "TVykCombo", .Parent = "GroupAdjust", .Caption = "Frequency", .Accessor = "NK2",
         .Items = items::Fixed(KnockFrequencyItems())});
    add({.Name = "D1", .Class = "TVykCombo", .Parent = "GroupAdjust", .Caption = "Gain", .Accessor = "NK1",
         .Items = items::Fixed(KnockGainItems())});
    add({.Name = "D3", .Class = "TVykCombo", .Parent = "GroupAdjust", .Caption = "Integrator", .Accessor = "NK3",
         .Items = items::Fixed(KnockIntegratorItems())});
    add({.Name = "KnockReset", .Class = "TVYKSpinEdit", .Parent = "GroupAdjust", .Caption = "Reset Count",
         .Accessor = "KnockReset"});
    // Three groups of eight per-cylinder controls. The Prefix text also selects the control kind
    // and limits in the loop below.
    const struct
    {
        const char *Group, *Caption, *Prefix, *Accessor;
    } cylinders[] = {{"GroupGain", "Knock Sensitivity", "GainCyl", "KnockGainCyl"},
                     {"GroupOffset", "Sensitivity Gain Offset", "OffsetCyl", "KnockOffsetCyl"},
                     {"GroupBank", "Match Cylinder to Sensor", "BankCyl", "KnockBankCyl"}};
    // Adds 3 × 8 = 24 rows. For example, the second pass with n = 3 gives OffsetCyl3, captioned
    // "Cylinder 3" and bound to KnockOffsetCyl3.
    for (const auto &g : cylinders) {
        add({.Name = g.Group, .Class = "TGroupBox", .Parent = "KnockPanel", .Caption = g.Caption,
             .Help = CalHelp("Knock Sensor Sensor")});
        // Bank rows become combos with items "1" and "2"; gain rows are spin edits limited to
        // 0..255; offset rows are spin edits with no limits set here.
        const bool bank = QLatin1String(g.Prefix) == QLatin1String("BankCyl");
        const bool gain = QLatin1String(g.Prefix) == QLatin1String("GainCyl");
        for (int n = 1; n <= 8; ++n) {
            TControlRow row{.Name = QLatin1String(g.Prefix) + QString::number(n),
                            .Class = bank ? "TVykCombo" : "TVYKSpinEdit", .Parent = g.Group,
                            .Caption = QStringLiteral("Cylinder %1").arg(n),
                            .Accessor = QLatin1String(g.Accessor) + QString::number(n)};
            if (bank) row.Items = items::Fixed({QStringLiteral("1"), QStringLiteral("2")});
            if (gain) {
                row.MinValue = 0;
                row.MaxValue = 255;
            }
            add(std::move(row));
        }
    }
    add({.Name = "GroupThreshold", .Class = "TGroupBox", .Parent = "TabSheet9", .Caption = "Knock Threshold ",
         .Help = CalHelp("Knock Sensor Sensor"), .Layout = TLayoutKind::Rows, .Fill = true});
    {
        // The design starts from the shared curve design, so MaxColumns stays at KnockThresPoints
        // and the limits are 0..KnockThresUpper while the fields below are changed.
        TGridDesign d = CalCurve(KnockThresPoints, KnockThresUpper);
        d.Columns = 0; // as many as the ignition map has engine speeds
        d.Milliseconds = true;
        // Cells are shown with two decimal places.
        d.CellDisplay = QStringLiteral("#0.00");
        add({.Name = "KnockThres", .Class = "TVykGrid", .Parent = "GroupThreshold", .Accessor = "KnockThres",
             .Help = CalHelp("Knock Sensor Sensor"), .Grid = d});
    }
    // The spectrometer sheet is added empty; none of these rows give it any controls.
    add({.Name = "TabSheet10", .Class = "TTabSheet", .Parent = "PageControl4", .Caption = "Spectrometer",
         .Help = CalHelp("Knock Sensor Sensor"), .Layout = TLayoutKind::Rows});
    return t;
}

} // namespace quillon::tuning
