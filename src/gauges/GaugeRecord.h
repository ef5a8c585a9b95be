#pragma once
// A gauge's record as the gauge window and its dialogs use it: the record lives in
// the configuration image (768 bytes per slot); the window keeps a view of those
// bytes and decodes or encodes the whole record through its codec.

#include "ShellRecords.h"
#include "ShortString.h"
#include "TColor.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace quillon::gauges {

// The bytes of one slot's record inside the configuration image. Empty: no record.
using TGaugeRecordView = std::span<uint8_t>;

// Decodes the record of a view; a view that is not a whole record decodes as zeros.
TGaugeProperties LoadGauge(TGaugeRecordView View);
// Encodes the record into the view (nothing when the view is not a whole record).
void StoreGauge(TGaugeRecordView View, const TGaugeProperties &Record);

// The view of gauge slot `Slot` of screen `FormNumber` in a configuration image.
TGaugeRecordView GaugeSlot(std::span<uint8_t> ConfigImage, int FormNumber, int Slot);

// The text of a record's short string, and storing text into one (Windows-1252, cut
// to the field's capacity).
template <size_t N>
QString RecordText(const RawShortString<N> &Field)
{
    const std::string_view v = Field.View();
    return FromWin1252(std::span(reinterpret_cast<const uint8_t *>(v.data()), v.size()));
}
template <size_t N>
void SetRecordText(RawShortString<N> &Field, const QString &Text)
{
    const QByteArray b = ToWin1252(Text);
    Field.Assign(std::string_view(b.constData(), size_t(b.size())));
}

// The gauge types that have a visual.
constexpr bool GaugeHasVisual(int32_t GaugeType)
{
    return GaugeType == GaugeTypeLEDBar || GaugeType == GaugeTypeDial || GaugeType == GaugeTypeNumber ||
           GaugeType == GaugeTypeSevenSegment;
}

// Colours a new gauge uses beyond the platform's named ones.
inline constexpr TColor clGaugeOrange = 0x0080FF;

// The defaults of a new gauge of GaugeType placed at (MouseX, MouseY), filled into a
// record the caller has zeroed. Types without a visual leave the record untouched;
// the result says whether anything was filled.
bool FillNewGaugeDefaults(TGaugeProperties &Record, int32_t GaugeType, int MouseX, int MouseY);

// The largest gauge window, either way: room for a gauge as large as a large screen
// (the dial draws its face into an image of the window's size, so this bounds what a
// gauge costs to build and draw).
inline constexpr int GaugeMaxSize = 1024;

// The schema of a gauge record: every field with the values it may hold. A record
// read from a file (a gauge screen file, a template, a tune) is checked against it
// before any of it is used, so that no count, size, type or text can make a window
// allocate or draw without bound or show what no dialog could have set. A free slot
// (GaugeType 0 or less) is never used and only its type is looked at.
//
// The fields not in the rules are carried unchanged and hold any value of their
// type: the alignment bytes, the reserved bytes and the numbers of the chart-like
// gauge kinds (GaugeCarriedFields).
enum class TGaugeFieldKind
{
    Number,  // a count, size, position or scale value
    Boolean, // a Boolean byte: 0 or 1
    Colour,  // a colour: plain 0x00BBGGRR, or a system colour (second range)
    Text,    // a short string: the value is its length byte
};
struct TGaugeFieldRule
{
    const char *Field; // "Description", "ChannelNames[3]" ...
    TGaugeFieldKind Kind;
    double Min;
    double Max;
    double (*Get)(const TGaugeProperties &);
    void (*Set)(TGaugeProperties &, double);
    // A second range the value may lie in instead; none when Min2 > Max2.
    double Min2 = 1;
    double Max2 = 0;
    bool Allows(double Value) const
    {
        return (Value >= Min && Value <= Max) || (Value >= Min2 && Value <= Max2); // NaN: neither
    }
};
std::span<const TGaugeFieldRule> GaugeRecordSchema();
// The fields carried as they are (any value of their type), by name.
std::span<const char *const> GaugeCarriedFields();

// A field of a record outside its range.
struct TGaugeFieldProblem
{
    int Slot = -1; // the slot within its screen, when checked by slots
    const TGaugeFieldRule *Rule = nullptr;
    double Value = 0;
    // "gauge 3: NumberofTicks = 1000000000 (allowed 0 to 1000)"; slots count from 1.
    // A text's value is its length: "Description = 25 characters (allowed 0 to 20)".
    QString Text() const;
};

// The fields of a record outside their ranges, in schema order; none for a free slot.
std::vector<TGaugeFieldProblem> CheckGaugeRecord(const TGaugeProperties &Record);
// The same for the nine records of one screen (ConfigScreenStride bytes), with slots.
std::vector<TGaugeFieldProblem> CheckGaugeSlots(std::span<const uint8_t> NineRecords);
// Every field of the record outside its range replaced: by the value a new gauge of
// its type has when that is in range, else by the nearest end of the range.
TGaugeProperties WithGaugeDefaults(const TGaugeProperties &Record);
// Replaces the bad fields of the nine records in place (WithGaugeDefaults).
void RepairGaugeSlots(std::span<uint8_t> NineRecords);

} // namespace quillon::gauges
