/*
 * Decodes and encodes gauge records inside the configuration image, fills in the defaults of a new
 * gauge, and checks and repairs records against a table of per-field ranges. GaugeSlot gives the
 * byte view of one slot, and LoadGauge and StoreGauge convert between that view and
 * TGaugeProperties. Each schema rule carries a getter and a setter that work in doubles, so
 * CheckGaugeRecord can walk every rule the same way. WithGaugeDefaults then replaces each
 * out-of-range value with a new gauge's default or the nearest end of the range. CheckGaugeSlots
 * and RepairGaugeSlots do the same for the consecutive records of one screen.
 */
#include "GaugeRecord.h"

#include "VykComPort.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace quillon::gauges {

TGaugeProperties LoadGauge(TGaugeRecordView View)
{
    // A view of any other length, including the empty view GaugeSlot returns for a bad index,
    // gives a value-initialised record instead of a read past the span.
    if (View.size() != TGaugeProperties::Size) return {};
    return TGaugeProperties::Read(View);
}

void StoreGauge(TGaugeRecordView View, const TGaugeProperties &Record)
{
    // The same length test guards the write: a wrong-size or empty view leaves the image
    // untouched.
    if (View.size() != TGaugeProperties::Size) return;
    Record.Write(View);
}

TGaugeRecordView GaugeSlot(std::span<uint8_t> ConfigImage, int FormNumber, int Slot)
{
    // Both indices are checked before the offset is computed, so a negative or too-large form or
    // slot yields an empty view, which LoadGauge and StoreGauge treat as no record.
    if (FormNumber < 0 || size_t(FormNumber) >= ConfigFormCount || Slot < 0 ||
        size_t(Slot) >= GaugeSlotsPerScreen)
        return {};
    const size_t off = GaugePropertiesOffset(size_t(FormNumber), size_t(Slot));
    // An image smaller than a full configuration can still put the slot past its end; the view is
    // then empty rather than reaching beyond the span.
    if (off + TGaugeProperties::Size > ConfigImage.size()) return {};
    return ConfigImage.subspan(off, TGaugeProperties::Size);
}

namespace {

// One row of new-gauge defaults for each type with a visual. Flags feeds four Boolean fields at
// once, and FillNewGaugeDefaults adds one exception for the number type.
struct TNewGaugeRow
{
    int32_t Height, Width;
    float Min, Max, Percent1, Percent2;
    int32_t Labels, Ticks;
    bool Flags; // ShowTitle, ShowScale, ShowTextValue, Zones
    uint8_t Digits, Decimals;
    TColor Zone[4];
    TColor ZoneOff[3];
    TColor Tick, Text, Back;
    uint8_t Contrast;
    const char *Format;
};

// One row per gauge type that has a visual.
const TNewGaugeRow *NewGaugeRow(int32_t GaugeType)
{
    // Function-local statics are built once and returned by address, so the pointers stay valid
    // for the rest of the program.
    static const TNewGaugeRow LEDBar{90, 150, 0, 100, 25, 50, 7, 10, true, 0, 0,
                                     {clLime, clGreen, clRed, clBlack}, {clGreen, clOlive, clMaroon},
                                     clWhite, clBlack, clBtnFace, 9, "####0"};
    static const TNewGaugeRow Dial{150, 150, 0, 100, 25, 50, 5, 10, true, 0, 0,
                                   {clRed, clBlack, clBlack, clGaugeOrange}, {clBlack, clBlack, clBlack},
                                   clBlack, clBlack, clSilver, 0, "####0"};
    static const TNewGaugeRow Number{90, 150, 0, 0, 0, 0, 0, 0, false, 7, 2,
                                     {clBlack, clBlack, clBlack, clBlack}, {clGray, clBlack, clBlack},
                                     clBlack, clBlack, clBtnFace, 0, "####0.00"};
    static const TNewGaugeRow Segment{150, 300, 0, 0, 0, 0, 0, 0, false, 5, 2,
                                      {clWhite, clBlack, clBlack, clBlack}, {clBlack, clBlack, clBlack},
                                      clBlack, clLime, clBlack, 0, "####0.00"};
    // Any other type gets no row and yields nullptr, which FillNewGaugeDefaults reports as false.
    switch (GaugeType) {
    case GaugeTypeLEDBar: return &LEDBar;
    case GaugeTypeDial: return &Dial;
    case GaugeTypeNumber: return &Number;
    case GaugeTypeSevenSegment: return &Segment;
    default: return nullptr;
    }
}

} // namespace

// The record is expected to be zeroed by the caller. Fields not set here, such as RetainMax,
// DrawBorder, Vertical, BorderSpace, UOM, ShowLegend, Layer, DangerZone, SingleLedMode and
// ColorZone4_Off, keep that zero.
bool FillNewGaugeDefaults(TGaugeProperties &r, int32_t GaugeType, int MouseX, int MouseY)
{
    const TNewGaugeRow *d = NewGaugeRow(GaugeType);
    // For a type without a row, nothing is written and the caller's record stays as it was.
    if (!d) return false;
    r.GaugeActive = true;
    r.Left = MouseX;
    r.Top = MouseY;
    r.GaugeType = GaugeType;
    r.ChannelNumber = 0;
    r.Height = d->Height;
    r.Width = d->Width;
    r.Min = d->Min;
    r.Max = d->Max;
    r.Percent1 = d->Percent1;
    r.Percent2 = d->Percent2;
    // Divider starts at 1 for every type.
    r.Divider = 1;
    r.NumberofLables = d->Labels;
    r.NumberofTicks = d->Ticks;
    // A number is nothing without its title: a new number gauge says which channel it shows.
    r.ShowTitle = d->Flags || GaugeType == GaugeTypeNumber;
    // For a number gauge Flags is false, so ShowScale, ShowTextValue and Zones are false while
    // ShowTitle is true. The seven-segment type gets all four false.
    r.ShowScale = d->Flags;
    r.ShowTextValue = d->Flags;
    r.Zones = d->Flags;
    r.NumberOfDigits = d->Digits;
    r.NumberOfDecimals = d->Decimals;
    r.ColorZone1 = d->Zone[0];
    r.ColorZone2 = d->Zone[1];
    r.ColorZone3 = d->Zone[2];
    r.ColorZone4 = d->Zone[3];
    r.ColorZone1_Off = d->ZoneOff[0];
    r.ColorZone2_Off = d->ZoneOff[1];
    r.ColorZone3_Off = d->ZoneOff[2];
    r.TickColor = d->Tick;
    r.TextColor = d->Text;
    r.BackColor = d->Back;
    SetRecordText(r.NumberFormat, QString::fromLatin1(d->Format));
    // Contrast and border colour are set only for the LED bar and the dial; the number and
    // seven-segment types keep the caller's values.
    if (GaugeType == GaugeTypeLEDBar || GaugeType == GaugeTypeDial) {
        r.LEDContrast = d->Contrast;
        r.BorderColor = clBlack;
    }
    // The dial sweeps 270 degrees starting at an offset of 135, and has a labels offset of 15 with
    // the labels inside. All of these lie within the schema's ranges.
    if (GaugeType == GaugeTypeDial) {
        r.Angle = 270;
        r.OffsetAngle = 135;
        r.LabelsOffset = 15;
        r.LabelsInside = true;
    }
    return true;
}

namespace {

// The ranges. Positions: a window's coordinates are 16-bit on the display server;
// sizes and pixel distances: GaugeMaxSize. Counts: the ranges of the settings
// dialogs. Scale values: their whole parts, and the span between two of them, fit an
// Integer. Channels: the link's channel array. Types: 1 to 7 are shown (3, 5 and 6
// as an empty window), 0 or less is a free slot.
constexpr double kGaugePositionBound = 32767;
// Bounds Height and Width, and also the signed LabelsOffset and BorderSpace.
constexpr double kGaugeSizeBound = GaugeMaxSize;
constexpr double kGaugeScaleBound = 1e9;
constexpr double kGaugeTypeMax = 7;
constexpr double kGaugeChannelMax = TVykComPort::GaugeChannelCount - 1;
// Degrees: a scale spans at most a whole turn and starts within one either way.
constexpr double kGaugeTurn = 360;
// The largest layer a settings dialog offers.
constexpr double kGaugeLayerMax = 9;
// Colours: plain 0x00BBGGRR, or a system colour the program knows.
constexpr double kPlainColourMax = 0x00FFFFFF;
// The system-colour span becomes each colour rule's second range (Min2/Max2), tried when a value
// is outside 0 to kPlainColourMax.
constexpr double kSystemColourMin = double(clSystemColor);
constexpr double kSystemColourMax = double(clMenuBar);

// A number into a field's type: held at the type's ends (NaN: 0) for a whole-number
// type, so that no conversion leaves the type.
template <class T>
T GaugeFieldNarrow(double v)
{
    // For float fields, a finite double beyond the type's largest value becomes a signed infinity
    // instead of an out-of-range conversion. NaN and infinities pass through unchanged.
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isfinite(v) && std::abs(v) > double(std::numeric_limits<T>::max()))
            return v > 0 ? std::numeric_limits<T>::infinity() : -std::numeric_limits<T>::infinity();
        return T(v);
    } else {
        // For integer fields, NaN becomes 0 and every other value is clamped to the type's ends
        // before the cast. For example, 3e10 stored into an int32_t becomes 2147483647.
        if (std::isnan(v)) return T(0);
        return T(std::clamp(v, double(std::numeric_limits<T>::lowest()), double(std::numeric_limits<T>::max())));
    }
}

// Each rule macro builds a TGaugeFieldRule named by the field's spelling. Its getter and setter
// are captureless lambdas, which convert to the plain function pointers the struct holds.
#define QUILLON_GAUGE_RULE(field, lo, hi)                                                                           \
    TGaugeFieldRule                                                                                                   \
    {                                                                                                                 \
        #field, TGaugeFieldKind::Number, lo, hi, [](const TGaugeProperties &r) { return double(r.field); },           \
            [](TGaugeProperties &r, double v) { r.field = GaugeFieldNarrow<decltype(r.field)>(v); }                  \
    }
// A Boolean byte, kept as stored (any byte but 0 reads as true).
#define QUILLON_GAUGE_FLAG(field)                                                                                    \
    TGaugeFieldRule                                                                                                   \
    {                                                                                                                 \
        #field, TGaugeFieldKind::Boolean, 0, 1, [](const TGaugeProperties &r) { return double(r.field.Raw); },        \
            [](TGaugeProperties &r, double v) { r.field.Raw = GaugeFieldNarrow<uint8_t>(v); }                         \
    }
// A colour rule allows 0 to kPlainColourMax or the system-colour span, and its setter narrows to
// int32_t.
#define QUILLON_GAUGE_COLOUR_AT(name, expr)                                                                          \
    TGaugeFieldRule                                                                                                   \
    {                                                                                                                 \
        name, TGaugeFieldKind::Colour, 0, kPlainColourMax, [](const TGaugeProperties &r) { return double(r.expr); },  \
            [](TGaugeProperties &r, double v) { r.expr = GaugeFieldNarrow<int32_t>(v); }, kSystemColourMin,            \
            kSystemColourMax                                                                                          \
    }
// The _AT forms take the name and the expression separately so that array elements such as
// ChannelColours[3] can have rules; the plain forms just stringify the field.
#define QUILLON_GAUGE_COLOUR(field) QUILLON_GAUGE_COLOUR_AT(#field, field)
// A short string: its length byte within the capacity.
#define QUILLON_GAUGE_TEXT_AT(name, expr)                                                                            \
    TGaugeFieldRule                                                                                                   \
    {                                                                                                                 \
        name, TGaugeFieldKind::Text, 0, double(std::remove_cvref_t<decltype(std::declval<const TGaugeProperties &>().expr)>::Capacity),                          \
            [](const TGaugeProperties &r) { return double(r.expr.Raw[0]); },                                          \
            [](TGaugeProperties &r, double v) { r.expr.Raw[0] = GaugeFieldNarrow<uint8_t>(v); }                       \
    }
// For a text rule, the upper bound is the field type's Capacity, taken through declval, and the
// value checked and set is the length byte Raw[0], not the characters.
#define QUILLON_GAUGE_TEXT(field) QUILLON_GAUGE_TEXT_AT(#field, field)
// Expands one _AT macro over the ten elements of an array, naming each one "array[i]".
#define QUILLON_GAUGE_TEN(MACRO, array)                                                                              \
    MACRO(#array "[0]", array[0]), MACRO(#array "[1]", array[1]), MACRO(#array "[2]", array[2]),                     \
        MACRO(#array "[3]", array[3]), MACRO(#array "[4]", array[4]), MACRO(#array "[5]", array[5]),                 \
        MACRO(#array "[6]", array[6]), MACRO(#array "[7]", array[7]), MACRO(#array "[8]", array[8]),                 \
        MACRO(#array "[9]", array[9])

// In the record's order.
const TGaugeFieldRule kGaugeSchema[] = {
    QUILLON_GAUGE_FLAG(GaugeActive),
    QUILLON_GAUGE_RULE(Left, -kGaugePositionBound, kGaugePositionBound),
    QUILLON_GAUGE_RULE(Top, -kGaugePositionBound, kGaugePositionBound),
    QUILLON_GAUGE_RULE(Height, 0, kGaugeSizeBound),
    QUILLON_GAUGE_RULE(Width, 0, kGaugeSizeBound),
    QUILLON_GAUGE_RULE(GaugeType, double(std::numeric_limits<int32_t>::min()), kGaugeTypeMax),
    QUILLON_GAUGE_RULE(ChannelNumber, 0, kGaugeChannelMax),
    QUILLON_GAUGE_RULE(Min, -kGaugeScaleBound, kGaugeScaleBound),
    QUILLON_GAUGE_RULE(Max, -kGaugeScaleBound, kGaugeScaleBound),
    QUILLON_GAUGE_RULE(NumberOfDigits, 0, 7),
    QUILLON_GAUGE_RULE(NumberOfDecimals, 0, 2),
    QUILLON_GAUGE_RULE(Percent1, -kGaugeScaleBound, kGaugeScaleBound),
    QUILLON_GAUGE_RULE(Percent2, -kGaugeScaleBound, kGaugeScaleBound),
    // An older record may hold a divider below 1; the dial then divides by 1.
    QUILLON_GAUGE_RULE(Divider, -10000, 10000),
    QUILLON_GAUGE_FLAG(ShowTitle),
    QUILLON_GAUGE_FLAG(ShowScale),
    QUILLON_GAUGE_RULE(NumberofLables, 0, 100),
    QUILLON_GAUGE_RULE(NumberofTicks, 0, 1000),
    QUILLON_GAUGE_FLAG(Zones),
    QUILLON_GAUGE_FLAG(RetainMax),
    QUILLON_GAUGE_FLAG(ShowTextValue),
    QUILLON_GAUGE_COLOUR(ColorZone1),
    QUILLON_GAUGE_COLOUR(ColorZone2),
    QUILLON_GAUGE_COLOUR(ColorZone3),
    QUILLON_GAUGE_COLOUR(ColorZone4),
    QUILLON_GAUGE_FLAG(DrawBorder),
    QUILLON_GAUGE_FLAG(Vertical),
    QUILLON_GAUGE_RULE(Angle, 0, kGaugeTurn),
    QUILLON_GAUGE_RULE(OffsetAngle, -kGaugeTurn, kGaugeTurn),
    QUILLON_GAUGE_RULE(LabelsOffset, -kGaugeSizeBound, kGaugeSizeBound),
    QUILLON_GAUGE_FLAG(LabelsInside),
    QUILLON_GAUGE_RULE(BorderSpace, -kGaugeSizeBound, kGaugeSizeBound),
    QUILLON_GAUGE_COLOUR(TickColor),
    QUILLON_GAUGE_COLOUR(BackColor),
    QUILLON_GAUGE_COLOUR(TextColor),
    QUILLON_GAUGE_COLOUR(ColorZone1_Off),
    QUILLON_GAUGE_COLOUR(ColorZone2_Off),
    QUILLON_GAUGE_COLOUR(ColorZone3_Off),
    QUILLON_GAUGE_COLOUR(ColorZone4_Off),
    QUILLON_GAUGE_TEXT(NumberFormat),
    QUILLON_GAUGE_TEXT(UOM),
    QUILLON_GAUGE_TEXT(Description),
    QUILLON_GAUGE_FLAG(ShowLegend),
    QUILLON_GAUGE_TEN(QUILLON_GAUGE_COLOUR_AT, ChannelColours),
    QUILLON_GAUGE_TEN(QUILLON_GAUGE_TEXT_AT, ChannelNames),
    QUILLON_GAUGE_RULE(Layer, 0, kGaugeLayerMax),
    QUILLON_GAUGE_FLAG(DangerZone),
    QUILLON_GAUGE_FLAG(SingleLedMode),
    QUILLON_GAUGE_RULE(LEDContrast, 0, 10),
    QUILLON_GAUGE_COLOUR(BorderColor),
};

// These names are not range-checked anywhere here; the list is only handed out through
// GaugeCarriedFields.
const char *const kGaugeCarried[] = {
    "ValueAlign", "TextAlign", "SpareBytes", "ChannelCount", "TextHeight", "LegendWidth", "ScopeFrequency",
    "ScopeInterval", "DataBufferSize", "DataChannels", "XChannels", "ChannelSeries", "ChannelAxis",
    "ChannelAxisYMax", "ChannelAxisYMin", "ChannelAxisXMax", "ChannelAxisXMin", "Spare",
};

#undef QUILLON_GAUGE_TEN
#undef QUILLON_GAUGE_TEXT
#undef QUILLON_GAUGE_TEXT_AT
#undef QUILLON_GAUGE_COLOUR
#undef QUILLON_GAUGE_COLOUR_AT
#undef QUILLON_GAUGE_FLAG
#undef QUILLON_GAUGE_RULE

// Uses up to ten significant digits, so 1e9 prints as "1000000000" rather than in exponent form,
// and 2.5 prints as "2.5".
QString GaugeNumberText(double v) { return QString::number(v, 'g', 10); }

// Only an upper bound is applied: 0 and below count as a free slot, not as a bad type.
bool GaugeTypeAllowed(const TGaugeProperties &Record) { return Record.GaugeType <= kGaugeTypeMax; }

} // namespace

// The array converts to a span over every rule, in record order.
std::span<const TGaugeFieldRule> GaugeRecordSchema() { return kGaugeSchema; }
std::span<const char *const> GaugeCarriedFields() { return kGaugeCarried; }

QString TGaugeFieldProblem::Text() const
{
    const bool text = Rule->Kind == TGaugeFieldKind::Text;
    // The second range is added only when it exists (Min2 <= Max2). A colour rule therefore prints
    // "0 to 16777215" followed by its system-colour span.
    QString allowed = QStringLiteral("%1 to %2").arg(GaugeNumberText(Rule->Min), GaugeNumberText(Rule->Max));
    if (Rule->Min2 <= Rule->Max2)
        allowed += QStringLiteral(", or %1 to %2").arg(GaugeNumberText(Rule->Min2), GaugeNumberText(Rule->Max2));
    const QString field = QStringLiteral("%1 = %2%3 (allowed %4)")
                              .arg(QString::fromLatin1(Rule->Field), GaugeNumberText(Value),
                                   text ? QStringLiteral(" characters") : QString(), allowed);
    // Slots are stored from 0 and shown from 1, so Slot 2 prints "gauge 3: ..."; Slot -1, from a
    // single-record check, prints only the field text.
    return Slot >= 0 ? QStringLiteral("gauge %1: %2").arg(Slot + 1).arg(field) : field;
}

std::vector<TGaugeFieldProblem> CheckGaugeRecord(const TGaugeProperties &Record)
{
    std::vector<TGaugeFieldProblem> out;
    // A free slot is not checked at all, because its other bytes may hold anything.
    if (Record.GaugeType <= 0) return out;
    for (const TGaugeFieldRule &rule : kGaugeSchema) {
        const double v = rule.Get(Record);
        // Rule points into the static schema, so it stays valid after the vector is returned.
        if (!rule.Allows(v)) out.push_back({-1, &rule, v});
    }
    return out;
}

std::vector<TGaugeFieldProblem> CheckGaugeSlots(std::span<const uint8_t> NineRecords)
{
    std::vector<TGaugeFieldProblem> out;
    // Reads consecutive records of TGaugeProperties::Size bytes. A span shorter than nine records
    // checks only the whole records it holds and stops at the first partial one.
    for (size_t slot = 0; slot < GaugeSlotsPerScreen; ++slot) {
        const size_t at = slot * TGaugeProperties::Size;
        if (at + TGaugeProperties::Size > NineRecords.size()) break;
        // The slot is set here, because CheckGaugeRecord leaves Slot at -1.
        for (TGaugeFieldProblem p : CheckGaugeRecord(TGaugeProperties::Read(NineRecords.subspan(at, TGaugeProperties::Size)))) {
            p.Slot = int(slot);
            out.push_back(p);
        }
    }
    return out;
}

TGaugeProperties WithGaugeDefaults(const TGaugeProperties &Record)
{
    // A type no gauge has: the slot is freed (its other bytes are then never used).
    if (!GaugeTypeAllowed(Record)) {
        TGaugeProperties freed = Record;
        freed.GaugeType = 0;
        return freed;
    }
    // fresh holds the defaults of a new gauge of the same type placed at (0, 0). For a type with
    // no visual, FillNewGaugeDefaults fills nothing, so every default stays zero.
    TGaugeProperties fresh{};
    FillNewGaugeDefaults(fresh, Record.GaugeType, 0, 0);
    TGaugeProperties r = Record;
    // Only the fields reported out of range are replaced; every other byte of the record is kept.
    // A free slot reports none, so it comes back unchanged.
    for (const TGaugeFieldProblem &p : CheckGaugeRecord(Record)) {
        const TGaugeFieldRule &rule = *p.Rule;
        double v = rule.Get(fresh);
        // When the default is itself out of range, NaN and values below the range go to Min and
        // values above go to Max. For example, an LED bar with NumberofTicks 1000000000 gets its
        // default of 10, which lies within 0 to 1000.
        if (!rule.Allows(v)) v = std::isnan(p.Value) || p.Value < rule.Min ? rule.Min : rule.Max;
        rule.Set(r, v);
    }
    return r;
}

void RepairGaugeSlots(std::span<uint8_t> NineRecords)
{
    for (size_t slot = 0; slot < GaugeSlotsPerScreen; ++slot) {
        const size_t at = slot * TGaugeProperties::Size;
        if (at + TGaugeProperties::Size > NineRecords.size()) break;
        const std::span<uint8_t> view = NineRecords.subspan(at, TGaugeProperties::Size);
        const TGaugeProperties r = TGaugeProperties::Read(view);
        // Only records that fail the check are rewritten, so valid and free slots keep their exact
        // bytes.
        if (!CheckGaugeRecord(r).empty()) WithGaugeDefaults(r).Write(view);
    }
}

} // namespace quillon::gauges
