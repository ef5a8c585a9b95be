/*
 * Builds the ignition screen's control table as an ordered list of rows. Each row names a control,
 * its class and its parent, plus, where needed, a caption, accessor, items, help context, grid
 * design, conversion, or an enable or visibility rule. Rows are appended page by page: each sheet
 * and page control comes before the controls placed on it. The rule functions take the unit's
 * model and firmware and return true, false, or nothing to leave the control as it is. IgnMap and
 * IgnTable give the two grid shapes the rows start from, and IgnHelp builds each row's help
 * context.
 */
#include "IgnitionScreenTable.h"

#include "IgnitionScreenLogic.h"

namespace quillon::tuning {

using namespace quillon::screens;

namespace {

THelpContext IgnHelp(const char *Context, bool Lock)
{
    // Lock is passed through unchanged; the maps and trims pass true, the override and temperature
    // tables false.
    return {QLatin1String(IgnitionHelpScreen), QLatin1String(Context), Lock};
}

// Models 70 and 80 show four cylinder trims a map, models from 100 all eight; other
// models leave them as they are.
std::optional<bool> IgnUpperTrims(const TUnitInfo &U)
{
    // Models below 70, and 71..99 apart from 80, get nothing, so their outputs 5..8 keep their
    // visibility.
    if (U.UnitType == 70 || U.UnitType == 80) return false;
    if (U.UnitType > 99) return true;
    return std::nullopt;
}

// The ethanol page needs firmware 9 on models 70 and 80.
std::optional<bool> IgnEthanolPage(const TUnitInfo &U)
{
    // Example: model 80 with firmware 8 gets false, with firmware 9 true.
    if (U.UnitType == 70 || U.UnitType == 80) return U.ECUVersion > 8;
    if (U.UnitType > 99) return true;
    return std::nullopt;
}

// Model 70 has no turbo anti-lag.
std::optional<bool> IgnAntiLagPage(const TUnitInfo &U)
{
    if (U.UnitType == 70) return false;
    if (U.UnitType == 80 || U.UnitType > 99) return true;
    return std::nullopt;
}

// An ignition-map shaped grid: up to 48 x 32, rows descending, advance in degrees.
TGridDesign IgnMap(const char *Record, const char *Parent, const char *Link)
{
    // Empty names mean no record type, parent or link. The three maps chain together: IgnitionGrid
    // links IgnitionGrid2; IgnitionGrid2 has IgnitionGrid as parent and links AntiLagGrid;
    // AntiLagGrid has IgnitionGrid as parent.
    TGridDesign d;
    d.RecordType = QLatin1String(Record);
    d.ParentGrid = QLatin1String(Parent);
    d.LinkGrid = QLatin1String(Link);
    d.Crosshairs = true;
    d.Milliseconds = true;
    d.CellDisplay = QStringLiteral("#0.00");
    return d;
}

// A table of fixed headings: one row of Columns cells.
TGridDesign IgnTable(int Columns)
{
    TGridDesign d;
    // Columns is narrowed to uint16_t for the maximum and kept as an int for the count.
    d.MaxColumns = uint16_t(Columns);
    d.MaxRows = 1;
    d.Columns = Columns;
    d.Rows = 1;
    d.FixedHeadings = true;
    d.DescendingRows = false;
    d.Milliseconds = true;
    return d;
}

} // namespace

TControlTable IgnitionScreenTable()
{
    TControlTable t;
    // Rows are moved in, so the table keeps the order in which add is called.
    const auto add = [&t](TControlRow Row) { t.push_back(std::move(Row)); };

    // ---------------------------------------------------------------- 0: ignition maps
    add({.Name = "TabSheet1", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "&Ign Maps"});
    add({.Name = "PageControl5", .Class = "TPageControl", .Parent = "TabSheet1"});
    add({.Name = "TabSheet5", .Class = "TTabSheet", .Parent = "PageControl5", .Caption = "Ignition Map &1"});
    {
        TGridDesign d = IgnMap("IGNPOINTS", "", "IgnitionGrid2");
        // Only map 1 gets the insert switch and the heading increments and maxima; map 2 uses the
        // bare IgnMap design. RowMaxValue 1023 matches ComputeIgnGridDisplay's row maximum for
        // pressure load types 0 and 1.
        d.Allowinsert = true;
        d.RowMaxValue = 1023;
        d.RowHeadInc = 0.5;
        d.RowDisplay = QStringLiteral("##0.00 Kpa");
        d.ColHeadInc = 100;
        d.ColMaxValue = 16000;
        add({.Name = "IgnitionGrid", .Class = "TVykGrid", .Parent = "TabSheet5", .Accessor = "IgnMap1",
             .ColumnAccessor = "IgnRPM", .RowAccessor = "IgnLoad", .Help = IgnHelp("Ignition MAP 1", true), .Grid = d});
    }
    add({.Name = "TabSheet6", .Class = "TTabSheet", .Parent = "PageControl5", .Caption = "Ignition Map &2"});
    add({.Name = "IgnitionGrid2", .Class = "TVykGrid", .Parent = "TabSheet6", .Accessor = "IgnMap2",
         .Help = IgnHelp("Ignition MAP 2", true), .Grid = IgnMap("IGNPOINTS2", "IgnitionGrid", "AntiLagGrid")});
    add({.Name = "TabSheet7", .Class = "TTabSheet", .Parent = "PageControl5", .Caption = "&Ignition MAP Override"});
    add({.Name = "IgnOveride", .Class = "TVykGrid", .Parent = "TabSheet7", .Accessor = "IgnOverride",
         .Help = IgnHelp("Ignition Override", false), .Grid = IgnTable(24)});
    // The whole ethanol page is enabled or disabled by IgnEthanolPage.
    add({.Name = "TabSheet8", .Class = "TTabSheet", .Parent = "PageControl5", .Caption = "Ethanol % Compensation",
         .Enabled = IgnEthanolPage});
    add({.Name = "EthanolComp", .Class = "TVykGrid", .Parent = "TabSheet8", .Accessor = "EthanolIgnComp",
         .Grid = IgnTable(11)});

    // ---------------------------------------------------------------- 1: set-up
    add({.Name = "TabSheet2", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "&Setup"});
    add({.Name = "PageControl6", .Class = "TPageControl", .Parent = "TabSheet2"});
    // The first of each pair goes into the sheet caption ("Setup 1"); the second is the trim
    // accessor's suffix, giving IgnTrim and IgnTrim2.
    const std::pair<const char *, const char *> maps[] = {{"1", ""}, {"2", "2"}};
    const char *const sheets[] = {"TabSheet9", "TabSheet10"};
    const char *const trims[] = {"IgnTrim", "igntrim2"};
    const char *const buttons[] = {"SpeedButton8", "SpeedButton9"};
    const char *const groups[][2] = {{"Map1TrimBox", "Map1CylTrimBox"}, {"Map2TrimBox", "Map2CylTrimBox"}};
    for (int m = 0; m < 2; ++m) {
        add({.Name = sheets[m], .Class = "TTabSheet", .Parent = "PageControl6",
             .Caption = QStringLiteral("Setup %1").arg(maps[m].first)});
        add({.Name = groups[m][0], .Class = "TGroupBox", .Parent = sheets[m], .Caption = "Ignition"});
        // Global trims reuse the fuel screen's item list; NoIgnTrimItem (100) is its entry for no
        // trim.
        add({.Name = trims[m], .Class = "TVykCombo", .Parent = groups[m][0], .Caption = "Ignition Trim Percentage",
             .Accessor = QStringLiteral("IgnTrim%1").arg(maps[m].second), .Items = FuelTrimItems(),
             .Help = IgnHelp("Ignition Trim", true)});
        add({.Name = buttons[m], .Class = "TSpeedButton", .Parent = groups[m][0], .Caption = "Re-Adjust MAP"});
        add({.Name = groups[m][1], .Class = "TGroupBox", .Parent = sheets[m], .Caption = "Ignition Trims",
             .Help = IgnHelp("Cylinder Trims", true)});
        // Example: output 3 of map 2 is named Ign2Cyl3 with accessor Ign2TrimOutput3. Outputs 1..4
        // carry an empty rule, while 5..8 follow IgnUpperTrims.
        for (int n = 1; n <= 8; ++n)
            add({.Name = m == 0 ? QStringLiteral("IgnCyl%1").arg(n) : QStringLiteral("Ign2Cyl%1").arg(n),
                 .Class = "TVykCombo", .Parent = groups[m][1], .Caption = QStringLiteral("Output %1").arg(n),
                 .Accessor = QStringLiteral("Ign%1TrimOutput%2").arg(m + 1).arg(n), .Items = IgnCylinderTrimItems(),
                 .Visible = n > 4 ? TViewRule(IgnUpperTrims) : TViewRule()});
    }
    add({.Name = "TabSheet11", .Class = "TTabSheet", .Parent = "PageControl6", .Caption = "Trigger Positions"});
    add({.Name = "CripBox", .Class = "TGroupBox", .Parent = "TabSheet11", .Caption = "CRIP Setup"});
    add({.Name = "StaticTiming", .Class = "TVYKSpinEdit", .Parent = "CripBox", .Caption = "Static Timing",
         .Accessor = "StaticTiming", .Conversion = conversions::Linear(0.1, 10, 0, QStringLiteral("##0.0")),
         .Increment = 0.1, .Decimals = 1});
    // The initial text is written in the format StaticTimingChange uses for its label.
    add({.Name = "Label2", .Class = "TLabel", .Parent = "CripBox", .Caption = "00.0 BTDC"});
    add({.Name = "LockTiming", .Class = "TVYKCheckBox", .Parent = "CripBox", .Caption = "Lock Timing",
         .Accessor = "LockTiming"});
    // The spin edit steps by 0.25 with two decimals and is held to LockDegMin..LockDegMax
    // (-5..50).
    add({.Name = "LockDeg", .Class = "TVYKSpinEdit", .Parent = "CripBox", .Caption = "Locking degrees",
         .Accessor = "LockTimingDeg", .Conversion = conversions::Linear(0.25, 4, 23, QLatin1String(LockDegFormat)),
         .Increment = 0.25, .Decimals = 2, .ChangeLimits = std::pair(LockDegMin, LockDegMax)});

    // ---------------------------------------------------------------- 2, 3: temperature tables
    add({.Name = "TabSheet3", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "&Eng Temp Comp",
         .Layout = TLayoutKind::Rows});
    add({.Name = "Label3", .Class = "TLabel", .Parent = "TabSheet3", .Caption = "Water Temprature Compensation"});
    add({.Name = "IgnWaterTempGrid", .Class = "TVykGrid", .Parent = "TabSheet3", .Accessor = "IgnEngTempComp",
         .Help = IgnHelp("Engine Temp Compensation", false), .Grid = IgnTable(18)});
    // The room below the table (the live line's table keeps its height).
    add({.Name = "Panel3", .Class = "TPanel", .Parent = "TabSheet3", .Fill = true});
    add({.Name = "TabSheet4", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "&Air Temp Comp",
         .Layout = TLayoutKind::Rows});
    add({.Name = "Label4", .Class = "TLabel", .Parent = "TabSheet4", .Caption = "Air Temprature Compensation"});
    add({.Name = "IgnAirTempGrid", .Class = "TVykGrid", .Parent = "TabSheet4", .Accessor = "IgnAirTempComp",
         .Help = IgnHelp("Air Temp Compensation", false), .Grid = IgnTable(18)});
    add({.Name = "Panel4", .Class = "TPanel", .Parent = "TabSheet4", .Fill = true});

    // ---------------------------------------------------------------- 4: turbo anti-lag
    add({.Name = "TabSheet12", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "&Turbo Anti Lag",
         .Enabled = IgnAntiLagPage});
    {
        // No record type and no link; its only tie is to IgnitionGrid as parent.
        TGridDesign d = IgnMap("", "IgnitionGrid", "");
        // The raw limits 2..190 are the same ones AntiLagRaw clamps to.
        d.LowerLimit = AntiLagLower;
        d.UpperLimit = AntiLagUpper;
        add({.Name = "AntiLagGrid", .Class = "TVykGrid", .Parent = "TabSheet12", .Accessor = "AntiLagMap",
             .Help = IgnHelp("Anti Lag MAP", true), .Grid = d});
    }
    return t;
}

} // namespace quillon::tuning
