/*
 * Builds the whole layout of the fuel screen as one ordered list of rows. Each row names a
 * control, its class and parent, and its caption, and says what it reads and writes (an accessor
 * or a getter and setter pair). Grids, spin edits and lists also get their design, conversion and
 * items. Rows follow the tab order of PageControl2, and each control comes after its parent. The
 * eleven map-shaped grids are chained by their link names from LoadGrid to tunedcells, and each
 * takes its headings through a parent chain that leads back to LoadGrid. Visibility and enabling
 * rules are functions of the unit information, so one table serves every ECU model.
 */
#include "FuelScreenTable.h"

#include <algorithm>
#include <stdexcept>

#include "FuelCompLogic.h"
#include "FuelScreenLogic.h"
#include "NumberFormat.h"
#include "VykComPort.h"

namespace quillon::tuning {

using namespace quillon::screens;

namespace {

// Every help link points into the fuel help screen under the given context, with the third field
// set for all of them.
THelpContext Help(const char *Context) { return {QLatin1String(FuelHelpScreen), QLatin1String(Context), true}; }

// Models 70 and 80 decide the cylinder trims of outputs 5 to 8 (hidden on 70), the
// cam pages (hidden on both; shown above model 90) and the ethanol page (enabled
// from firmware 9); other models leave them as they are.
std::optional<bool> UpperTrims(const TUnitInfo &U)
{
    if (U.UnitType == 70) return false;
    if (U.UnitType == 80) return true;
    return std::nullopt;
}

std::optional<bool> CamTabs(const TUnitInfo &U)
{
    if (U.UnitType == 70 || U.UnitType == 80) return false;
    // Models 81 to 90 match neither test and keep the pages as they were; models 91 and above show
    // them.
    if (U.UnitType > 90) return true;
    return std::nullopt;
}

std::optional<bool> EthanolPage(const TUnitInfo &U)
{
    // On models 70 and 80, firmware 8 or earlier disables the page and firmware 9 or later enables
    // it.
    if (U.UnitType == 70 || U.UnitType == 80) return U.ECUVersion > 8;
    return std::nullopt;
}

// Used as an enabling rule, it enables the page on every unit.
std::optional<bool> Always(const TUnitInfo &) { return true; }

// A fuel-map shaped grid: up to 48 x 32, rows descending, its headings from Parent.
TGridDesign Map(const char *Record, const char *Parent, const char *Link)
{
    // Only the record name, the heading source and the link are set here; callers add limits and
    // formats. Crosshairs are on for every map-shaped grid until a caller turns them off, as
    // tunedcells does.
    TGridDesign d;
    d.RecordType = QLatin1String(Record);
    d.ParentGrid = QLatin1String(Parent);
    d.LinkGrid = QLatin1String(Link);
    d.Crosshairs = true;
    return d;
}

// A table of fixed headings: Columns x Rows data cells.
TGridDesign Table(int Columns, int Rows, uint16_t Upper = 255, bool DescendingRows = false)
{
    // The maximum and actual counts are set equal and the headings fixed, so the table keeps its
    // shape. The upper limit defaults to one byte, 255.
    TGridDesign d;
    d.MaxColumns = uint16_t(Columns);
    d.MaxRows = uint16_t(Rows);
    d.Columns = Columns;
    d.Rows = Rows;
    d.FixedHeadings = true;
    d.DescendingRows = DescendingRows;
    d.UpperLimit = Upper;
    return d;
}

// The compensation maps over engine temperature: 18 columns, load rows from map 1.
TGridDesign TempMap(const char *Record, const char *Link)
{
    // Every temperature map takes its load rows from LoadGrid, and its columns are fixed at 18 to
    // match the eighteen temperature breakpoints.
    TGridDesign d = Map(Record, "LoadGrid", Link);
    d.MaxColumns = 18;
    d.Columns = 18;
    d.FixedColumns = true;
    return d;
}

// A spin edit's conversion: Shown gives the value of a raw count; Raw the count a
// typed value makes (nothing: the entry cannot be held). A count outside 0 .. Max
// writes nothing: it would wrap in the byte.
TConversion Converted(double (*Shown)(uint16_t), std::function<std::optional<int64_t>(const QString &)> Raw,
                      int64_t Max = 255)
{
    TConversion c;
    // ToShown only formats the shown value and cannot refuse anything.
    c.ToShown = [Shown](uint16_t Base, QString &Text) { Text = quillon::FloatToStr(Shown(Base)); };
    c.ToRaw = [Raw, Max](uint16_t &Base, const QString &Text) {
        // A refused entry throws before Base is written, so the stored count stays as it was. Max
        // is 255 by default for one byte; CAMTiming raises it to 7200, which holds 720 degrees in
        // tenths.
        const std::optional<int64_t> v = Raw(Text);
        if (!v || *v < 0 || *v > Max) throw std::invalid_argument("not a value of the setting");
        Base = uint16_t(*v);
    };
    return c;
}

// A number typed into a spin edit through a conversion of real values, held to Min ..
// Max (the cam limits, whose entry is held there; the other spin edits refuse a value
// outside their span before it gets here).
std::function<std::optional<int64_t>(const QString &)> Typed(int64_t (*Raw)(double), double Min, double Max)
{
    return [Raw, Min, Max](const QString &Text) -> std::optional<int64_t> {
        // Blanks around the number are dropped, and text that is not a number gives nothing, which
        // Converted then refuses.
        const std::optional<double> v = quillon::StrToFloat(Text.trimmed());
        if (!v) return std::nullopt;
        // The value is clamped before conversion, so an entry outside the span becomes the nearest
        // end instead of being refused: 3 typed into CamP becomes 2.55.
        return Raw(std::clamp(*v, Min, Max));
    };
}

QStringList CamTdcItems()
{
    // Item 0 is the missing tooth and items 1 .. 8 are the cylinders, nine items in all.
    QStringList t{QStringLiteral("Missing Tooth")};
    for (int c = 1; c <= 8; ++c) t << QStringLiteral("Cylinder %1").arg(c);
    return t;
}

} // namespace

TControlTable FuelScreenTable()
{
    TControlTable t;
    // The lambda moves each row into t, so t holds the rows in the order they are written below.
    const auto add = [&t](TControlRow Row) { t.push_back(std::move(Row)); };

    // ---------------------------------------------------------------- 0: fuel maps
    add({.Name = "TabSheet5", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "&Fuel Map"});
    add({.Name = "PageControl4", .Class = "TPageControl", .Parent = "TabSheet5"});
    add({.Name = "TabSheet17", .Class = "TTabSheet", .Parent = "PageControl4", .Caption = "Fuel Map &1"});
    {
        // LoadGrid has no heading source: it heads the parent chain, and by linking to LoadGrid2
        // it heads the link chain.
        TGridDesign d = Map("LOADPOINTS", "", "LoadGrid2");
        d.Allowinsert = true;
        // These starting values are the kPa axis with a 1023 row maximum; ComputeGridDisplay sets
        // the row maximum, format and step again for the firmware and load type.
        d.RowMaxValue = 1023;
        d.RowHeadInc = 0.5;
        d.RowDisplay = QStringLiteral("##0.00 Kpa");
        // Speed columns step by 100 rpm up to MaxSpeedHeading, 32000.
        d.ColHeadInc = 100;
        d.ColMaxValue = MaxSpeedHeading;
        add({.Name = "LoadGrid", .Class = "TVykGrid", .Parent = "TabSheet17", .Accessor = "FuelMap1",
             .ColumnAccessor = "FuelRPM", .RowAccessor = "FuelLoad", .Help = Help("Fuel MAP 1"), .Grid = d});
    }
    // The map-1 tune analyser panel, shown from the map's menu.
    add({.Name = "Panel5", .Class = "TGroupBox", .Parent = "TabSheet17", .Caption = "Tune Analyser"});
    // The four read-only edits show the analyser's figures and take no entry; the same set repeats
    // for map 2 below.
    add({.Name = "lbRead", .Class = "TEdit", .Parent = "Panel5", .Caption = "Read Count", .ReadOnly = true});
    add({.Name = "lbAF", .Class = "TEdit", .Parent = "Panel5", .Caption = "Actual A/F", .ReadOnly = true});
    add({.Name = "lbTarget", .Class = "TEdit", .Parent = "Panel5", .Caption = "Target A/F", .ReadOnly = true});
    add({.Name = "lbDelta", .Class = "TEdit", .Parent = "Panel5", .Caption = "Change", .ReadOnly = true});
    add({.Name = "SpeedButton14", .Class = "TSpeedButton", .Parent = "Panel5", .Caption = "Auto Tune"});
    add({.Name = "BitBtn4", .Class = "TButton", .Parent = "Panel5", .Caption = "E&xclude from Apply"});

    add({.Name = "TabSheet18", .Class = "TTabSheet", .Parent = "PageControl4", .Caption = "Fuel Map &2"});
    {
        // Map 2 takes its headings from LoadGrid and passes the link on to AutoTuneGrid.
        TGridDesign d = Map("LOADPOINTS2", "LoadGrid", "AutoTuneGrid");
        add({.Name = "LoadGrid2", .Class = "TVykGrid", .Parent = "TabSheet18", .Accessor = "FuelMap2",
             .Help = Help("Fuel MAP 2"), .Grid = d});
    }
    add({.Name = "Panel31", .Class = "TGroupBox", .Parent = "TabSheet18", .Caption = "Tune Analyser"});
    add({.Name = "lbRead2", .Class = "TEdit", .Parent = "Panel31", .Caption = "Read Count", .ReadOnly = true});
    add({.Name = "lbAF2", .Class = "TEdit", .Parent = "Panel31", .Caption = "Actual A/F", .ReadOnly = true});
    add({.Name = "lbTarget2", .Class = "TEdit", .Parent = "Panel31", .Caption = "Target A/F", .ReadOnly = true});
    add({.Name = "lbDelta2", .Class = "TEdit", .Parent = "Panel31", .Caption = "Change", .ReadOnly = true});
    add({.Name = "BitBtn5", .Class = "TButton", .Parent = "Panel31", .Caption = "E&xclude from Apply"});

    add({.Name = "TabSheet3", .Class = "TTabSheet", .Parent = "PageControl4", .Caption = "Fuel  MAP &Override"});
    // One row of 24 cells, as many as OverridePressures gives, each cell up to 1000.
    add({.Name = "FuelOveride", .Class = "TVykGrid", .Parent = "TabSheet3", .Accessor = "FuelOverride",
         .Help = Help("Fuel Override"), .Grid = Table(24, 1, 1000)});
    add({.Name = "TabSheet10", .Class = "TTabSheet", .Parent = "PageControl4", .Caption = "Target AF &Ratio"});
    {
        TGridDesign d = Map("AUTOTUNE", "LoadGrid2", "SeqInjGrid");
        // The target air/fuel cells use the milliseconds flag with two decimals, like a map tuned
        // in milliseconds.
        d.Milliseconds = true;
        d.CellDisplay = QStringLiteral("#0.00");
        add({.Name = "AutoTuneGrid", .Class = "TVykGrid", .Parent = "TabSheet10", .Accessor = "AFRSetPoint",
             .Help = Help("Target AFR"), .Grid = d});
    }
    // EthanolPage enables this tab only on models 70 and 80; on other models it keeps its state.
    add({.Name = "TabSheet23", .Class = "TTabSheet", .Parent = "PageControl4", .Caption = "Ethanol % Compensation",
         .Enabled = EthanolPage});
    // Eleven cells, one per EthanolCompHeadings value, 0 % .. 100 %.
    add({.Name = "EthanolComp", .Class = "TVykGrid", .Parent = "TabSheet23", .Accessor = "EthanolFuelComp",
         .Grid = Table(11, 1)});

    // ---------------------------------------------------------------- 1: fuel trims
    add({.Name = "TabSheet1", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "Fuel &Trims"});
    add({.Name = "PageControl3", .Class = "TPageControl", .Parent = "TabSheet1"});
    add({.Name = "TabSheet13", .Class = "TTabSheet", .Parent = "PageControl3", .Caption = "Setup &1"});
    add({.Name = "Map1TrimBox", .Class = "TGroupBox", .Parent = "TabSheet13", .Caption = "Fuel Trim"});
    // The same FuelTrimItems builder serves the map 1 and map 2 trims.
    add({.Name = "FuelTrim", .Class = "TVykCombo", .Parent = "Map1TrimBox", .Caption = "Map 1 Trim",
         .Accessor = "FuelTrim", .Items = FuelTrimItems(), .Help = Help("Fuel Trim")});
    add({.Name = "SpeedButton7", .Class = "TSpeedButton", .Parent = "Map1TrimBox", .Caption = "Re-Adjust MAP"});
    add({.Name = "InjTrimBox", .Class = "TGroupBox", .Parent = "TabSheet13", .Caption = "Cylinder Trims",
         .Help = Help("Cylinder Trims")});
    // Outputs 1 .. 4 take a default rule, and only outputs 5 .. 8 follow UpperTrims.
    for (int n = 1; n <= 8; ++n)
        add({.Name = QStringLiteral("Cylinder%1").arg(n), .Class = "TVykCombo", .Parent = "InjTrimBox",
             .Caption = QStringLiteral("Output %1").arg(n), .Accessor = QStringLiteral("Inj1TrimOutput%1").arg(n),
             .Items = CylinderTrimItems(), .Visible = n > 4 ? TViewRule(UpperTrims) : TViewRule()});
    // ComputeGridDisplay's InjectScaleEnabled and VESettingsEnabled decide which of the controls
    // in this box are usable, by map 1's tune method.
    add({.Name = "VESettingsBox", .Class = "TGroupBox", .Parent = "TabSheet13", .Caption = "VE Settings"});
    add({.Name = "EngCapacity", .Class = "TVYKSpinEdit", .Parent = "VESettingsBox", .Caption = "Engine Capacity (cc)",
         .Accessor = "EngCapacity"});
    add({.Name = "InjCCPerMin", .Class = "TVYKSpinEdit", .Parent = "VESettingsBox", .Caption = "Injector Flow (cc/min)",
         .Accessor = "InjCCPerMin"});
    // Its maximum and step come from ComputeGridDisplay: 25 in steps of 0.1 when counting in
    // tenths, otherwise 80 in steps of 1.
    add({.Name = "InjectScale", .Class = "TVYKSpinEdit", .Parent = "VESettingsBox", .Caption = "Injector Scale",
         .Accessor = "InjectorScale", .Help = Help("Injector Scale")});
    add({.Name = "SpeedButton1", .Class = "TSpeedButton", .Parent = "VESettingsBox", .Caption = "Re-Adjust MAP"});

    add({.Name = "TabSheet14", .Class = "TTabSheet", .Parent = "PageControl3", .Caption = "Setup &2"});
    add({.Name = "Map2TrimBox", .Class = "TGroupBox", .Parent = "TabSheet14", .Caption = "Fuel Trim"});
    add({.Name = "fueltrim2", .Class = "TVykCombo", .Parent = "Map2TrimBox", .Caption = "Map 2 Trim",
         .Accessor = "FuelTrim2", .Items = FuelTrimItems(), .Help = Help("Fuel Trim")});
    add({.Name = "SpeedButton11", .Class = "TSpeedButton", .Parent = "Map2TrimBox", .Caption = "Re-Adjust MAP"});
    // Map 2's scale counts in tenths or whole units by the same ScaleInTenths rule as map 1's.
    add({.Name = "injectscale2", .Class = "TVYKSpinEdit", .Parent = "Map2TrimBox", .Caption = "Injector Scale",
         .Accessor = "InjScale2", .Help = Help("Injector Scale")});
    add({.Name = "SpeedButton10", .Class = "TSpeedButton", .Parent = "Map2TrimBox", .Caption = "Re-Adjust MAP"});
    add({.Name = "GroupBox3", .Class = "TGroupBox", .Parent = "TabSheet14", .Caption = "Cylinder Trims",
         .Help = Help("Cylinder Trims")});
    // The map-2 cylinder trims repeat the map-1 rule: outputs 5 .. 8 follow UpperTrims.
    for (int n = 1; n <= 8; ++n)
        add({.Name = QStringLiteral("Cyl%1Trim2").arg(n), .Class = "TVykCombo", .Parent = "GroupBox3",
             .Caption = QStringLiteral("Output %1").arg(n), .Accessor = QStringLiteral("Inj2TrimOutput%1").arg(n),
             .Items = CylinderTrimItems(), .Visible = n > 4 ? TViewRule(UpperTrims) : TViewRule()});

    // ---------------------------------------------------------------- 2: injection timing
    add({.Name = "TabSheet9", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "&Injection Timing"});
    // The injection-timing grid takes its headings from AutoTuneGrid and passes the link on to
    // ThrottleGrid.
    add({.Name = "SeqInjGrid", .Class = "TVykGrid", .Parent = "TabSheet9", .Accessor = "Injection1",
         .Help = Help("Sequential Injection MAP"), .Grid = Map("SEQINJGRID", "AutoTuneGrid", "ThrottleGrid")});

    // ---------------------------------------------------------------- 3: cam control
    add({.Name = "TabSheet33", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "Cam Control",
         .Visible = CamTabs});
    add({.Name = "PageControl7", .Class = "TPageControl", .Parent = "TabSheet33"});
    // TabSheet33 and each cam page except CamPositionPage follow CamTabs.
    add({.Name = "ICamPage", .Class = "TTabSheet", .Parent = "PageControl7", .Caption = "CAM 1/2", .Visible = CamTabs});
    {
        // Cam targets hold at most 250 counts, which is 50 degrees at CamAngleShown's 0.2 a count.
        TGridDesign d = Map("", "LoadGrid", "ECamGrid");
        d.UpperLimit = 250;
        add({.Name = "ICamGrid", .Class = "TVykGrid", .Parent = "ICamPage", .Accessor = "ICamMap",
             .Help = Help("Sequential Injection MAP"), .Grid = d});
    }
    add({.Name = "ECamPage", .Class = "TTabSheet", .Parent = "PageControl7", .Caption = "CAM 3/4", .Visible = CamTabs});
    {
        // The analyser's hidden grid of tuned cells ends the chain: it shares map 1's
        // axes, so it shifts and takes new breakpoints with every other map.
        TGridDesign d = Map("", "LoadGrid", "tunedcells");
        d.UpperLimit = 250;
        add({.Name = "ECamGrid", .Class = "TVykGrid", .Parent = "ECamPage", .Accessor = "ECamMap",
             .Help = Help("Sequential Injection MAP"), .Grid = d});
    }
    // One design serves all four cam temperature grids: 13 speed columns and nine rows shown
    // descending (160 .. 0). Cells hold up to 200 half degrees, which is 100 degrees.
    const TGridDesign camTemp = Table(13, 9, 200, true);
    add({.Name = "ICamTempPage", .Class = "TTabSheet", .Parent = "PageControl7", .Caption = "CAM 1/2 Temp Compensation",
         .Visible = CamTabs});
    add({.Name = "ICam1TempBox", .Class = "TGroupBox", .Parent = "ICamTempPage", .Caption = "CAM 1", .Layout = TLayoutKind::Rows, .Fill = true});
    add({.Name = "ICam1Grid", .Class = "TVykGrid", .Parent = "ICam1TempBox", .Accessor = "ICam1TempComp", .Grid = camTemp});
    add({.Name = "ICam2TempBox", .Class = "TGroupBox", .Parent = "ICamTempPage", .Caption = "CAM 2", .Layout = TLayoutKind::Rows, .Fill = true});
    add({.Name = "ICam2Grid", .Class = "TVykGrid", .Parent = "ICam2TempBox", .Accessor = "ICam2TempComp", .Grid = camTemp});
    add({.Name = "ECamTempPage", .Class = "TTabSheet", .Parent = "PageControl7", .Caption = "CAM 3/4 Temp Compensation",
         .Visible = CamTabs});
    add({.Name = "ECam1TempBox", .Class = "TGroupBox", .Parent = "ECamTempPage", .Caption = "CAM 3", .Layout = TLayoutKind::Rows, .Fill = true});
    add({.Name = "ECam1Grid", .Class = "TVykGrid", .Parent = "ECam1TempBox", .Accessor = "ECam1TempComp", .Grid = camTemp});
    add({.Name = "ECam2TempBox", .Class = "TGroupBox", .Parent = "ECamTempPage", .Caption = "CAM 4", .Layout = TLayoutKind::Rows, .Fill = true});
    add({.Name = "ECam2Grid", .Class = "TVykGrid", .Parent = "ECam2TempBox", .Accessor = "ECam2TempComp", .Grid = camTemp});
    add({.Name = "CamSettingsPage", .Class = "TTabSheet", .Parent = "PageControl7", .Caption = "Cam Control Settings",
         .Visible = CamTabs});
    add({.Name = "CamControlBox", .Class = "TGroupBox", .Parent = "CamSettingsPage", .Caption = "Cam Control"});
    // The gains hold 0 .. 2.55 in hundredths (the proportional one counts down from 255).
    add({.Name = "CamP", .Class = "TVYKSpinEdit", .Parent = "CamControlBox", .Caption = "Proportional", .Accessor = "CamP",
         .Conversion = Converted(CamPShown, Typed(CamPRaw, 0, 2.55)), .Increment = 0.01, .Decimals = 2,
         .ShownRange = quillon::bound::TValueRange{0, 2.55}});
    // The integral gain stores hundredths counting up, so 1.25 stores 125. The proportional gain
    // above stores 255 less, so 1.25 stores 130.
    add({.Name = "CamI", .Class = "TVYKSpinEdit", .Parent = "CamControlBox", .Caption = "Integral", .Accessor = "CamI",
         .Conversion = Converted(CamIShown, Typed(CamIRaw, 0, 2.55)), .Increment = 0.01, .Decimals = 2,
         .ShownRange = quillon::bound::TValueRange{0, 2.55}});
    // Only whole numbers are taken. The entry is held to 0 .. 5 and stored as 255 less it, so 7
    // stores 250 and 0 stores 255; the change limits match the same 0 .. 5.
    add({.Name = "CamControlTime", .Class = "TVYKSpinEdit", .Parent = "CamControlBox", .Caption = "Intergration Speed",
         .Accessor = "CamControlTime",
         .Conversion = Converted([](uint16_t Raw) { return double(CamControlTimeShown(Raw)); },
                                 [](const QString &Text) -> std::optional<int64_t> {
                                     const std::optional<int64_t> v = WholeNumber(Text);
                                     if (!v) return std::nullopt;
                                     return CamControlTimeRaw(int(std::clamp<int64_t>(*v, 0, 5)));
                                 }),
         .ChangeLimits = std::pair{0.0, 5.0}});
    add({.Name = "CamLimitsBox", .Class = "TGroupBox", .Parent = "CamSettingsPage", .Caption = "Control Limits"});
    // Each limit is typed as 0 .. 100 and stored in half degrees, at most 200: 37.3 gives
    // Round(74.6) = 75, which shows 37.5.
    add({.Name = "CamMaxLimit", .Class = "TVYKSpinEdit", .Parent = "CamLimitsBox", .Caption = "Maximum",
         .Accessor = "CamMaxLimit", .Conversion = Converted(CamLimitShown, Typed(CamLimitRaw, 0, 100)), .Increment = 0.5,
         .Decimals = 1});
    add({.Name = "CamMinLimit", .Class = "TVYKSpinEdit", .Parent = "CamLimitsBox", .Caption = "Minimum",
         .Accessor = "CamMinLimit", .Conversion = Converted(CamLimitShown, Typed(CamLimitRaw, 0, 100)), .Increment = 0.5,
         .Decimals = 1});
    add({.Name = "CamStopBox", .Class = "TGroupBox", .Parent = "CamSettingsPage", .Caption = "Maximum Stop Position"});
    // The stops use a getter and setter pair instead of an accessor. 51 degrees at 0.2 a count is
    // 255, the top of the byte.
    add({.Name = "ICamStop", .Class = "TVYKSpinEdit", .Parent = "CamStopBox", .Caption = "CAM 1/2",
         .Getter = "GetICamstop", .Setter = "SetICamStop", .Conversion = Converted(CamStopShown, Typed(CamStopRaw, 0, 51)),
         .Increment = 0.5, .Decimals = 1, .ShownRange = quillon::bound::TValueRange{0, 51}});
    add({.Name = "ECamStop", .Class = "TVYKSpinEdit", .Parent = "CamStopBox", .Caption = "CAM 3/4",
         .Getter = "GetECamstop", .Setter = "SetECamStop", .Conversion = Converted(CamStopShown, Typed(CamStopRaw, 0, 51)),
         .Increment = 0.5, .Decimals = 1, .ShownRange = quillon::bound::TValueRange{0, 51}});
    add({.Name = "CamPositionPage", .Class = "TTabSheet", .Parent = "PageControl7", .Caption = "Cam Position settings"});
    add({.Name = "CamTdcBox", .Class = "TGroupBox", .Parent = "CamPositionPage", .Caption = "TDC Cylinder Referencing"});
    // The control name and accessor name of each cam's TDC list, in CAM 1 .. 4 order.
    const std::pair<const char *, const char *> tdc[] = {
        {"ICAM1TDC", "ICam1TDC"}, {"ICAM2TDC", "ICam2TDC"}, {"ECAM1TDC", "ECam1TDC"}, {"ECAM2TDC", "ECam2TDC"}};
    for (int n = 0; n < 4; ++n)
        add({.Name = tdc[n].first, .Class = "TVykCombo", .Parent = "CamTdcBox",
             .Caption = QStringLiteral("CAM %1").arg(n + 1), .Accessor = tdc[n].second, .Items = items::Fixed(CamTdcItems())});
    add({.Name = "CamReverseBox", .Class = "TGroupBox", .Parent = "CamPositionPage", .Caption = "Cam Movement from Rest Position"});
    // The inlet cams store Advance 0 and Retard 1; the exhaust pair below stores the opposite,
    // Advance 1 and Retard 0.
    add({.Name = "ICamReverse", .Class = "TVykCombo", .Parent = "CamReverseBox", .Caption = "CAM 1/2",
         .Accessor = "ICamReverse", .Items = items::Valued({{"Advance", 0}, {"Retard", 1}})});
    add({.Name = "ECamReverse", .Class = "TVykCombo", .Parent = "CamReverseBox", .Caption = "CAM 3/4",
         .Accessor = "ECamReverse", .Items = items::Valued({{"Advance", 1}, {"Retard", 0}})});
    add({.Name = "CamRestBox", .Class = "TGroupBox", .Parent = "CamPositionPage", .Caption = "Cam Rest Position"});
    // Rest positions are tenths of a degree up to 720, so Converted's maximum is raised to 7200.
    // CamTimingRaw truncates, so 12.35 gives 123.
    for (int n = 1; n <= 4; ++n)
        add({.Name = QStringLiteral("CAMTiming%1").arg(n), .Class = "TVYKSpinEdit", .Parent = "CamRestBox",
             .Caption = QStringLiteral("CAM %1").arg(n), .Accessor = QStringLiteral("CAMTiming%1").arg(n),
             .Conversion = Converted(CamTimingShown, Typed(CamTimingRaw, 0, 720), 7200),
             .Increment = 0.1, .Decimals = 1, .ShownRange = quillon::bound::TValueRange{0, 720}});
    add({.Name = "CamProfileBox", .Class = "TGroupBox", .Parent = "CamPositionPage", .Caption = "Cam Profile at rest position"});
    add({.Name = "edOpenAng", .Class = "TEdit", .Parent = "CamProfileBox", .Caption = "CAM 1/2 Open Angle"});
    add({.Name = "edCloseAng", .Class = "TEdit", .Parent = "CamProfileBox", .Caption = "CAM 1/2 Close Angle"});
    add({.Name = "edExOpenAng", .Class = "TEdit", .Parent = "CamProfileBox", .Caption = "CAM 3/4 Open Angle"});
    add({.Name = "edExCloseAng", .Class = "TEdit", .Parent = "CamProfileBox", .Caption = "CAM 3/4 Close Angle"});
    add({.Name = "CamPositionBox", .Class = "TGroupBox", .Parent = "CamPositionPage", .Caption = "Cam Position"});
    // Four labels that start as 000.0; no accessor is bound to them in this table.
    for (const char *name : {"ICam1Lable", "ICam2Lable", "ECam1Lable", "ECam2Lable"})
        add({.Name = name, .Class = "TLabel", .Parent = "CamPositionBox", .Caption = "000.0"});

    // ---------------------------------------------------------------- 4: post start
    add({.Name = "TabSheet12", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "&Post Start"});
    add({.Name = "PageControl6", .Class = "TPageControl", .Parent = "TabSheet12"});
    add({.Name = "PostStartMainPage", .Class = "TTabSheet", .Parent = "PageControl6", .Caption = "Main Fuel Compensation",
         .Layout = TLayoutKind::Rows});
    // Two rows of eight: the fuel row and the decay row of PostStartShown, one column per
    // PostStartBreakpoints value.
    add({.Name = "PoststartGrid", .Class = "TVykGrid", .Parent = "PostStartMainPage", .Accessor = "PostStart",
         .Help = Help("Post Start"), .Grid = Table(8, 2)});
    // The primer edits step by 3 and show the raw count times 3. Converted refuses any text
    // PrimerRaw gives nothing for, and holds the count to one byte.
    add({.Name = "PrimerBox", .Class = "TGroupBox", .Parent = "PostStartMainPage", .Caption = "Pre-Crank Primer Injection",
         .Help = Help("Post Start")});
    // Counts of three; a larger entry primes fully.
    for (const char *primer : {"Primer1", "Primer2"})
        add({.Name = primer, .Class = "TVYKSpinEdit", .Parent = "PrimerBox",
             .Caption = primer == QLatin1String("Primer1") ? "Primer 1" : "Primer 2", .Accessor = primer,
             .Conversion = Converted([](uint16_t Raw) { return Raw * 3.0; }, PrimerRaw), .Increment = 3});
    add({.Name = "PostStartEthanolPage", .Class = "TTabSheet", .Parent = "PageControl6", .Caption = "Ethanol Fuel Compensation"});
    // The ethanol post-start table has the same shape as the main one, two rows of eight.
    add({.Name = "EthPostStartGrid", .Class = "TVykGrid", .Parent = "PostStartEthanolPage", .Accessor = "EthPostStart",
         .Help = Help("Post Start"), .Grid = Table(8, 2)});

    // ---------------------------------------------------------------- 5: engine temperature
    add({.Name = "TabSheet7", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "&Eng Temp Comp"});
    add({.Name = "PageControl5", .Class = "TPageControl", .Parent = "TabSheet7"});
    add({.Name = "ETCMainPage", .Class = "TTabSheet", .Parent = "PageControl5", .Caption = "Main Fuel Compensation"});
    // MainETC links to EthanolETC and that to ICamGrid, carrying the link chain across pages; both
    // take their load rows from LoadGrid.
    add({.Name = "MainETC", .Class = "TVykGrid", .Parent = "ETCMainPage", .Accessor = "MainETCMap",
         .Help = Help("Engine Temp Compensation"), .Grid = TempMap("MAINETC", "EthanolETC")});
    add({.Name = "ETCEthanolPage", .Class = "TTabSheet", .Parent = "PageControl5", .Caption = "Ethanol Fuel Compensation"});
    add({.Name = "EthanolETC", .Class = "TVykGrid", .Parent = "ETCEthanolPage", .Accessor = "EthETCMap",
         .Help = Help("Engine Temp Compensation"), .Grid = TempMap("ETHANOLETC", "ICamGrid")});

    // ---------------------------------------------------------------- 6 to 8: one-row tables
    add({.Name = "TabSheet6", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "&Air Temp Comp"});
    // One row of 18 cells, one per TemperatureBreakpoints value.
    add({.Name = "FuelAirTempGrid", .Class = "TVykGrid", .Parent = "TabSheet6", .Accessor = "FuelAirTempComp",
         .Help = Help("Air Temp Compensation"), .Grid = Table(18, 1)});
    add({.Name = "TabSheet4", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "&Baro Comp"});
    // Eight cells, one per BaroHeadings value.
    add({.Name = "BaroCompGrid", .Class = "TVykGrid", .Parent = "TabSheet4", .Accessor = "BaroCompensation",
         .Help = Help("Barometric Compensation"), .Grid = Table(8, 1)});
    add({.Name = "TabSheet8", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "Fuel Temp &Comp"});
    // The same 18 columns as the air table, with headings 20 degrees lower (FuelTempHeadings).
    add({.Name = "FuelFuelTempGrid", .Class = "TVykGrid", .Parent = "TabSheet8", .Accessor = "FuelTempComp",
         .Help = Help("Fuel Temp Compensation"), .Grid = Table(18, 1)});

    // ---------------------------------------------------------------- 9: throttle transients
    add({.Name = "TabSheet15", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "&Throttle Transient Adjustment"});
    add({.Name = "GroupBox2", .Class = "TGroupBox", .Parent = "TabSheet15", .Caption = "Throttle Transient Adjustment",
         .Help = Help("Throttle Transient")});
    // Both acceleration settings share the change limits 0 .. 255, the span AccPumpChange and
    // AccPumpTimeChange apply.
    add({.Name = "AccPump", .Class = "TVYKSpinEdit", .Parent = "GroupBox2", .Caption = "Acceleration Enrichment",
         .Accessor = "AccelEnrichment", .ChangeLimits = std::pair{0.0, 255.0}, .Help = Help("Transient Deadband")});
    // Whole counts: anything below 1 is 0.
    add({.Name = "AccPumpTime", .Class = "TVYKSpinEdit", .Parent = "GroupBox2", .Caption = "Enrichment Duration",
         .Accessor = "EnrichmentDuration", .ChangeLimits = std::pair{0.0, 255.0}});
    add({.Name = "UseThrSensor", .Class = "TVykCombo", .Parent = "GroupBox2", .Caption = "Load Sensor",
         .Accessor = "TPSUsed", .Items = items::Fixed({"Use Manifold", "Use TPS"})});
    add({.Name = "Aspiration", .Class = "TVykCombo", .Parent = "GroupBox2", .Caption = "Aspiration",
         .Accessor = "Aspiration", .Items = items::Fixed({"Normal/Turbo", "Supercharged"})});
    add({.Name = "Sensitivity", .Class = "TVykCombo", .Parent = "GroupBox2", .Caption = "Sensitivity",
         .Accessor = "Sensitivity", .Items = items::Fixed({"Normal", "Large", "Multi Throttle"})});
    // The items lambda reads the pressure unit from the port it is given, so the boost texts
    // follow the user's unit.
    add({.Name = "SChargerBoost", .Class = "TVykCombo", .Parent = "GroupBox2", .Caption = "Supercharger Boost",
         .Accessor = "BoostLevel",
         .Items = [](const TUnitInfo &, const TVykComPort &Port) { return BoostItems(Port.pressConversion()); }});
    {
        // ThrottleGrid takes its headings from SeqInjGrid and links to ActualGrid. Apart from
        // LoadGrid, it is the only grid that allows inserting breakpoints.
        TGridDesign d = Map("", "SeqInjGrid", "ActualGrid");
        d.Allowinsert = true;
        add({.Name = "ThrottleGrid", .Class = "TVykGrid", .Parent = "TabSheet15", .Accessor = "ThrottleMap",
             .Help = Help("Throttle Transients"), .Grid = d});
    }

    // ---------------------------------------------------------------- 10: tune analyser
    add({.Name = "TabSheet2", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "Tune Anal&yser",
         .Enabled = Always});
    add({.Name = "PageControl1", .Class = "TPageControl", .Parent = "TabSheet2"});
    add({.Name = "TabSheet11", .Class = "TTabSheet", .Parent = "PageControl1", .Caption = "Actual AF Ratio"});
    {
        // The measured air/fuel grid carries the chain from ThrottleGrid to MainETC and shows two
        // decimals, like the target grid.
        TGridDesign d = Map("ACTUALAFR", "ThrottleGrid", "MainETC");
        d.Milliseconds = true;
        d.CellDisplay = QStringLiteral("#0.00");
        add({.Name = "ActualGrid", .Class = "TVykGrid", .Parent = "TabSheet11", .Accessor = "ActualMap",
             .Help = Help("AutoTune Actual AFR"), .Grid = d});
    }
    add({.Name = "Panel22", .Class = "TGroupBox", .Parent = "TabSheet2", .Caption = "Tune Analyser"});
    add({.Name = "lbReadCount", .Class = "TEdit", .Parent = "Panel22", .Caption = "Read Count", .ReadOnly = true});
    add({.Name = "SpeedButton4", .Class = "TSpeedButton", .Parent = "Panel22", .Caption = "Clear Actual"});
    add({.Name = "SpeedButton6", .Class = "TSpeedButton", .Parent = "Panel22", .Caption = "Run Analyser"});
    add({.Name = "BitBtn1", .Class = "TButton", .Parent = "Panel22", .Caption = "Analyser Settings"});
    add({.Name = "BitBtn2", .Class = "TButton", .Parent = "Panel22", .Caption = "Apply changes"});
    add({.Name = "BitBtn3", .Class = "TButton", .Parent = "Panel22", .Caption = "E&xclude from Apply"});
    add({.Name = "Fastread", .Class = "TCheckBox", .Parent = "Panel22", .Caption = "Fast Read"});
    add({.Name = "Button1", .Class = "TButton", .Parent = "Panel22", .Caption = "Save Target A/F"});
    add({.Name = "Button2", .Class = "TButton", .Parent = "Panel22", .Caption = "Load Target A/F"});
    {
        // Bound to nothing: the analyser marks tuned cells in it.
        TGridDesign d = Map("TUNEDCELLS", "LoadGrid", "");
        // The only map-shaped grid with no crosshairs, no accessor and no onward link.
        d.Crosshairs = false;
        add({.Name = "tunedcells", .Class = "TVykGrid", .Parent = "TabSheet2", .Grid = d});
    }

    // ---------------------------------------------------------------- 11: battery voltage
    add({.Name = "InjBatComp", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "Batt. &Volt Comp.",
         .Help = Help("Injector DeadTime Adjustment")});
    // Eleven dead-time cells, one per BatVoltHeadings voltage, read and written through a getter
    // and setter pair. Each cell holds at most 79, about 5.06 ms at 0.064 ms a count.
    add({.Name = "BatVoltComp", .Class = "TVykGrid", .Parent = "InjBatComp", .Getter = "GetBatVoltComp",
         .Setter = "SetBattVoltComp", .Help = Help("Injector DeadTime Adjustment"), .Grid = Table(11, 1, 79)});
    // Eleven items: item 0 asks for a choice and has no preset, and items 1 .. 10 are the ten
    // presets of InjectorPreset.
    add({.Name = "Ohms", .Class = "TVykCombo", .Parent = "InjBatComp", .Accessor = "InjectorOhms",
         .Items = items::Fixed({"Select Pre-defined table", "0.5 ohms", "1.2 ohms", "2.0 ohms", "2.2 ohms", "2.4 ohms",
                                "2.5 ohms", "3.0 ohms", "3.5 ohms", "4.5 ohms", "10 - 16 ohms"})});

    // ---------------------------------------------------------------- 12: staged injection
    add({.Name = "TabSheet16", .Class = "TTabSheet", .Parent = "PageControl2", .Caption = "Sta&ged Injection",
         .Help = Help("Staged Injection")});
    add({.Name = "StagedActivationBox", .Class = "TGroupBox", .Parent = "TabSheet16", .Caption = "Staged Activation Mode"});
    add({.Name = "actstage1", .Class = "TVykCombo", .Parent = "StagedActivationBox", .Caption = "Stage 1",
         .Accessor = "StagedMode", .Items = items::Fixed({"Off", "Automatic", "Manual"})});
    // Engine speed is held to 0 .. 32000, the same span as the speed headings.
    add({.Name = "VYKSpinEdit1", .Class = "TVYKSpinEdit", .Parent = "StagedActivationBox", .Caption = "RPM",
         .Accessor = "StagedRPM", .ChangeLimits = std::pair{0.0, 32000.0}});
    // In the user's pressure unit: the screen converts through the link.
    add({.Name = "VYKSpinEdit2", .Class = "TVYKSpinEdit", .Parent = "StagedActivationBox", .Caption = "Pressure",
         .Accessor = "StagedLoad", .Decimals = 1});
    add({.Name = "StagedOn", .Class = "TVYKCheckBox", .Parent = "StagedActivationBox", .Caption = "Staged Injection ON",
         .Accessor = "StagedON"});
    add({.Name = "StagingSetupBox", .Class = "TGroupBox", .Parent = "TabSheet16", .Caption = "Injector Staging Setup"});
    add({.Name = "StagingRatioBox", .Class = "TGroupBox", .Parent = "StagingSetupBox", .Caption = "Injector Percentage Ratio"});
    // Read-only: the primary share cannot be typed.
    add({.Name = "PrimaryRatio", .Class = "TEdit", .Parent = "StagingRatioBox", .Caption = "Primary", .ReadOnly = true});
    add({.Name = "stage1", .Class = "TVYKSpinEdit", .Parent = "StagingRatioBox", .Caption = "Stage 1",
         .Accessor = "StagedAmount"});
    add({.Name = "StagingCalculatorBox", .Class = "TGroupBox", .Parent = "StagingSetupBox", .Caption = "Injector Ratio Calculator"});
    // These two texts are the sizes StagedRatio takes for Calculate.
    add({.Name = "primesize", .Class = "TEdit", .Parent = "StagingCalculatorBox", .Caption = "Primary injector size"});
    add({.Name = "stg1size", .Class = "TEdit", .Parent = "StagingCalculatorBox", .Caption = "Stage 1 injector size"});
    add({.Name = "Button3", .Class = "TButton", .Parent = "StagingCalculatorBox", .Caption = "Calculate"});
    // The table is returned by value, as a fresh list on every call.
    return t;
}

} // namespace quillon::tuning
