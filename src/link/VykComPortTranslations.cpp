// Conversion through the sensor translation tables: A/D counts to engineering
// values and back, by piecewise-linear interpolation between the table's points.
#include "VykComPort.h"

#include "LinkNumerics.h"
#include "TranslationRecord.h"
#include "platform/ByteCodec.h"

#include <cmath>
#include <span>

using namespace quillon::linkmath;
namespace tr = quillon::translation;

namespace {

// Read-only view of one translation record; empty for an index outside 0..15.
std::span<const uint8_t> Record(const TVykComPort &port, int translation)
{
    if (translation < 0 || size_t(translation) >= tr::RecordCount)
        return {};
    // Records sit back to back in TranslationData, so translation k starts at k * RecordSize.
    return std::span<const uint8_t>(port.TranslationData).subspan(size_t(translation) * tr::RecordSize, tr::RecordSize);
}

// Reads the record little-endian: raw counts as 16-bit words and engineering values as 32-bit
// floats, one of each per point index.
struct Table
{
    std::span<const uint8_t> rec;
    // The point count, taken from the record's column-count byte; callers compare it with
    // MaxPoints before they index points.
    int n = 0;
    uint16_t Digital(int i) const { return quillon::GetU16LE(rec, tr::OffDigitalValue + 2 * size_t(i)); }
    double Analogue(int i) const { return double(quillon::GetF32LE(rec, tr::OffTranslationValue + 4 * size_t(i))); }
    bool Active() const { return quillon::GetU8(rec, tr::OffActive) != 0; }
    // A table whose last used raw point lies above 1024 holds 12-bit counts.
    bool TwelveBit() const { return n >= 1 && Digital(n - 1) > 1024; }
};

Table TableOf(const TVykComPort &port, int translation)
{
    Table t;
    t.rec = Record(port, translation);
    t.n = quillon::GetU8(t.rec, tr::OffColumnCount);
    return t;
}

} // namespace

double TVykComPort::TranslateToAnalogue(int Mode, int Translation, uint16_t Value) const
{
    // Mode 2 answers 1.0 only when Value is a single power of two up to 128 (one of its low eight
    // bits set), otherwise 0.0.
    if (Mode == 2) {
        switch (Value) {
        case 1: case 2: case 4: case 8: case 16: case 32: case 64: case 128: return 1.0;
        default: return 0.0;
        }
    }
    if (Mode != 0)
        return 0.0;
    const Table t = TableOf(*this, Translation);
    // With no usable table (index out of range, too many points, or inactive), the count itself is
    // returned as the value.
    if (t.rec.empty() || t.n > int(tr::MaxPoints) || !t.Active())
        return double(Value);

    // Bring the count onto the table's scale (the ECU's counts are 12-bit from
    // model 100 on, 10-bit before).
    int v = Value > 4095 ? 4095 : Value;
    // For example, a model-80 ECU reading 512 against a 12-bit table uses 2048, and a model-100
    // ECU reading 2048 against a 10-bit table uses 512.
    if (FECUModel < 100 && t.TwelveBit())
        v *= 4;
    else if (FECUModel >= 100 && !t.TwelveBit())
        v >>= 2;

    const int n = t.n;
    // Walks down from the last point to the highest one whose count does not exceed v; below the
    // first point i stays 0.
    int i = n < 2 ? 0 : n - 1;
    while (i > 0 && t.Digital(i) > v)
        --i;
    double d = 0.0, e = 0.0;
    // At the last point there is no next segment, so e stays 0 and the result is that point's
    // value: counts above the table clamp.
    if (i < n - 1) {
        d = double(t.Digital(i + 1)) - double(t.Digital(i));
        e = t.Analogue(i + 1) - t.Analogue(i);
    }
    // For example, with points (100, 1.0) and (300, 3.0) and v = 200: d = 200, f = 0.5, and the
    // result is 2.0.
    const double f = d > 0 ? (double(v) - double(t.Digital(i))) / d : 1.0;
    const double result = t.Analogue(i) + e * f;
    return std::isfinite(result) ? result : 0.0;
}

uint16_t TVykComPort::TranslateToDigital(int Mode, int Translation, double Value) const
{
    if (Mode != 0)
        return 0;
    const Table t = TableOf(*this, Translation);
    if (t.rec.empty() || t.n > int(tr::MaxPoints) || !t.Active()) {
        // No usable table: the value is taken as a count already, the inverse of
        // TranslateToAnalogue, which hands such a count back unchanged.
        const int64_t cap = FECUModel < 91 ? 1024 : 4096;
        // Negatives clamp to 0 and larger values to the cap, so 5000.7 on a model-95 ECU gives
        // 4096.
        int64_t raw = Trunc(Value);
        if (raw < 0)
            raw = 0;
        return Wrap16(raw > cap ? cap : raw);
    }

    const int n = t.n;
    int64_t result;
    // A rising table is searched downward from its last point; a falling one is searched upward
    // from its first.
    if (!IsNegCoefficient(Translation)) {
        int i = n < 2 ? 0 : n - 1;
        while (i > 0 && t.Analogue(i) > Value)
            --i;
        double d = 0.0, e = 0.0;
        if (i < n - 1) {
            d = double(t.Digital(i + 1)) - double(t.Digital(i));
            e = t.Analogue(i + 1) - t.Analogue(i);
        }
        // For example, with points (100, 1.0) and (300, 3.0) and Value 2.5: e = 2.0, f = 0.75, d *
        // f = 150, giving 250.
        const double f = e > 0 ? (Value - t.Analogue(i)) / e : 1.0;
        result = Round(double(t.Digital(i)) + double(Round(d * f)));
    } else {
        int i = 0;
        // The negated test makes a NaN Value match no point, so it falls to the last point's
        // count.
        while (i < n && !(t.Analogue(i) <= Value))
            ++i;
        if (i >= n) {
            result = n >= 1 ? t.Digital(n - 1) : 0;
        } else {
            double d = 0.0, e = 0.0;
            if (i >= 1) {
                d = double(t.Digital(i - 1)) - double(t.Digital(i));
                e = t.Analogue(i - 1) - t.Analogue(i);
            }
            // For example, with points (100, 5.0) and (300, 3.0) and Value 4.0: i = 1, d = -200, e
            // = 2.0, f = 0.5, giving 200. At i = 0, e stays 0 and the first count is returned.
            const double f = e > 0 ? (Value - t.Analogue(i)) / e : 1.0;
            result = Round(double(t.Digital(i)) + double(Round(d * f)));
        }
    }

    // Undoes the scaling TranslateToAnalogue applies, returning the count to the ECU's own range.
    if (FECUModel < 100 && t.TwelveBit())
        result >>= 2;
    else if (FECUModel >= 100 && !t.TwelveBit())
        result *= 4;
    return Wrap16(result);
}

bool TVykComPort::IsNegCoefficient(int Translation) const
{
    const Table t = TableOf(*this, Translation);
    if (t.rec.empty() || quillon::GetU8(t.rec, tr::OffActive) != 1 || t.n < 2 || t.n > int(tr::MaxPoints))
        return false;
    // Only the last two points decide: the table is falling when its second-to-last value exceeds
    // its last.
    return t.Analogue(t.n - 2) > t.Analogue(t.n - 1);
}
