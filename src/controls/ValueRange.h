#pragma once
// The one rule for values on their way to an accessor. The link's accessors take
// the wire's raw word as it is, so everything above them holds a value to the range
// of its destination first:
// - the range is the control's or grid's own limits where they are set, otherwise the
//   range of the accessor's kind (8 or 16 bits) from the registry;
// - a value the user typed or pasted outside the range is refused with a message that
//   names the range (RangeErrorText), and nothing is written;
// - a value the program computed (grid operations, corrections, conversions of other
//   units) is clamped to the range (ClampRaw).
// No value ever wraps: 70000 is not 4464 and -1 is not 65535.
//
// Screens use it like this:
//   const TValueRange range = AccessorRange("SetInjectorScale").value_or(kWordRange);
//   if (const std::optional<uint16_t> raw = TypedRaw(typed, range)) write(*raw);   // typed
//   write(range.ClampRaw(computed));                                                // computed

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "link/accessors/AccessorRegistry.h"

namespace quillon::bound {

struct TValueRange
{
    double Min = 0;
    double Max = 0xFFFF;

    bool Contains(double Value) const { return Value >= Min && Value <= Max; }
    // Held within Min..Max (a NaN becomes Min).
    double Clamp(double Value) const;
    // A computed value as the raw word: truncated toward zero, then held to the range.
    uint16_t ClampRaw(double Value) const;
    // A whole value of a range as the wire's word. A range whose low end is negative
    // (a control's own limits such as -100..400) is a signed destination: its negative
    // values go as the two's complement word, which is their encoding, not a wrap.
    static uint16_t RawWord(double Whole);
    bool operator==(const TValueRange &) const = default;
};

inline constexpr TValueRange kByteRange{0, 0xFF};
inline constexpr TValueRange kWordRange{0, 0xFFFF};

// The raw range of an access kind: a byte for the 8-bit kinds and the version block,
// a word for the rest.
TValueRange KindRange(quillon::accessors::Kind Kind);
// The raw range of the accessor pair that Name (its setter's or getter's name) finds
// in the registry: its parameter record's range (the kind's where the record sets
// none), moved up by what its setter takes off (the clock's year: 2000 to 2255);
// nothing for a name the registry does not know.
std::optional<TValueRange> AccessorRange(std::string_view Name);
// Own limits where set (Min and Max not both 0), otherwise Fallback.
TValueRange LimitsOr(double Min, double Max, const TValueRange &Fallback);

// "Enter a value from 0 to 255": the message that refuses a typed value. Low and High
// may be given as shown texts (a converted range).
QString RangeErrorText(const QString &Low, const QString &High);
QString RangeErrorText(const TValueRange &Range);
// The message for a range in shown units, its ends to Decimals places and rounded
// toward the inside (so each end, typed as shown, is taken). Trim drops the zeros a
// whole end would show after the point ("-100", not "-100.0"): for controls that have
// no decimals of their own.
QString RangeErrorText(double Low, double High, int Decimals, bool Trim = false);
// One end of such a range as it is told: Decimals places, rounded toward the inside
// (Up for the low end).
QString RangeEndTextOf(double Value, int Decimals, bool Up);
// The decimals that tell apart shown values Step apart (0 to 6).
int StepDecimals(double Step);

// ---- round trips: a value shown and entered again unchanged stores the same raw value
// A typed value times its scale, truncated toward zero. A product within a millionth of
// a whole number is that number: 2.55 x 100 is 254.99999999999997 in floating point and
// stands for the 255 that was shown.
int64_t TruncEntered(double Product);
// The decimals (0 to 6) a unit whose raw step is PerStep shows: the last place smaller
// than one step, so every step shows apart even where the entry truncates.
int UnitDecimals(double PerStep);
// The text a raw value shows as, Value to Decimals places, for an entry that
// truncates toward zero: rounded to the nearest, unless that reads back (Back: the raw
// value a number entered gives) as another raw value than Raw; then rounded away from
// zero.
QString TruncatingShownText(double Value, int Decimals, int64_t Raw, const std::function<int64_t(double)> &Back);
// The text a converted cell shows for Raw: Value in Format where that text reads back
// (Back: the raw value a text gives, nothing for no value) as Raw. Otherwise the text
// nearest Value that does, with Format's places first and then with one place more at
// a time (up to six): a unit whose steps the format cannot tell apart gets the places
// it needs only where they matter. Format's text when no such text is near.
QString ReadingBackText(double Value, const QString &Format, int64_t Raw,
                        const std::function<std::optional<int64_t>(const QString &)> &Back);

// A typed value as the raw word: truncated toward zero when it lies in the range;
// otherwise the range's message goes to the dialog service and the result is empty.
std::optional<uint16_t> TypedRaw(double Value, const TValueRange &Range);

// Thrown by a conversion (a screen's typed-text conversion) for a typed value outside
// its range; the bound controls show its text and write nothing.
class ERangeError : public std::runtime_error
{
public:
    explicit ERangeError(const QString &Message) : std::runtime_error(Message.toStdString()) {}
};

} // namespace quillon::bound
