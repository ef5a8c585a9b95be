// Live-data stream: the datagram layout as a table of fields, the decoder that
// walks it, the per-model channel names, log-row replay and the injector duty.
#include "VykComPort.h"

#include "LinkNumerics.h"
#include "LogRow.h"
#include "accessors/AccessorTable.h"
#include "platform/ByteCodec.h"

#include <cmath>
#include <initializer_list>
#include <utility>

using namespace quillon::linkmath;

namespace {

// How a field's bytes become a channel value.
enum class Conv : uint8_t {
    None,        // raw value only, no channel
    Plain,       // the number as it is
    Div10,       // / 10
    AFR,         // Convert_To_AFR
    Temp,        // Convert_To_Temperature
    FuelTemp,    // Convert_To_FuelTemperature
    SOIAngle,    // x 2.8125
    Timing,      // (b - 23) x 0.25
    Pressure,    // Convert_To_Pressure
    InjMs,       // x 0.004 ms per count
    Analogue,    // TranslateToAnalogue(0, arg, w)
    Pulse,       // speed conversion or the signed word, by the input's mode bytes
};

// Which ECU models carry a field.
enum class ModelCond : uint8_t { Any, From100 };

// One entry per datagram field. ApplyFields reads Width bytes at Offset, keeps the word in
// RawAtoD[Raw] when Raw is not negative, converts it by Conversion and writes the result to
// FGaugesArray[Channel].
struct StreamField
{
    uint8_t Offset;
    uint8_t Width;      // 1 or 2 bytes (big-endian word)
    bool Signed;        // word taken as signed 16-bit for the channel
    Conv Conversion;
    // Only a Conv::None entry may leave this at -1, since every other conversion ends in a write
    // to FGaugesArray at this index.
    int16_t Channel;    // -1: none
    int16_t Raw;        // RawAtoD index, -1: none
    ModelCond Model;
    // 0 means only the byte-range check applies. The group tables repeat their threshold on every
    // entry, so a datagram shorter than it drops the whole group.
    uint8_t MinLength;  // datagram length that opens the field's group
    // Zero for conversions that do not use it.
    uint8_t Arg;        // translation number (Analogue) or pulse input (Pulse)
};

// Marks Channel or Raw as absent.
constexpr int16_t NoCh = -1;

// Bytes 7 to 87, every model, in decoding order.
constexpr StreamField FixedFields[] = {
    {7, 1, false, Conv::Div10, 0, NoCh, ModelCond::Any, 0, 0},
    {8, 1, false, Conv::AFR, 1, NoCh, ModelCond::Any, 0, 0},
    {9, 1, false, Conv::AFR, 2, NoCh, ModelCond::Any, 0, 0},
    {10, 1, false, Conv::Temp, 3, NoCh, ModelCond::Any, 0, 0},
    {11, 1, false, Conv::Temp, 4, 4, ModelCond::Any, 0, 0},
    {12, 1, false, Conv::FuelTemp, 5, NoCh, ModelCond::Any, 0, 0},
    {13, 1, false, Conv::Plain, 6, NoCh, ModelCond::Any, 0, 0},
    {14, 1, false, Conv::Plain, 7, NoCh, ModelCond::Any, 0, 0},
    {16, 1, false, Conv::SOIAngle, 9, NoCh, ModelCond::Any, 0, 0},
    {17, 1, false, Conv::Timing, 10, NoCh, ModelCond::Any, 0, 0},
    {18, 1, false, Conv::Timing, 11, NoCh, ModelCond::Any, 0, 0},
    {19, 1, false, Conv::Timing, 12, NoCh, ModelCond::Any, 0, 0},
    {20, 1, false, Conv::Timing, 13, NoCh, ModelCond::Any, 0, 0},
    {21, 1, false, Conv::Timing, 14, NoCh, ModelCond::Any, 0, 0},
    {22, 1, false, Conv::Timing, 15, NoCh, ModelCond::Any, 0, 0},
    {23, 1, false, Conv::Timing, 16, NoCh, ModelCond::Any, 0, 0},
    {24, 1, false, Conv::Timing, 17, NoCh, ModelCond::Any, 0, 0},
    {25, 1, false, Conv::Timing, 18, NoCh, ModelCond::Any, 0, 0},
    {26, 1, false, Conv::Timing, 19, NoCh, ModelCond::Any, 0, 0},
    {27, 1, false, Conv::Plain, 20, NoCh, ModelCond::Any, 0, 0},
    {28, 1, false, Conv::Plain, 21, NoCh, ModelCond::Any, 0, 0},
    {29, 1, false, Conv::Plain, 22, NoCh, ModelCond::Any, 0, 0},
    {30, 1, false, Conv::Plain, 23, NoCh, ModelCond::Any, 0, 0},
    {31, 1, false, Conv::Plain, 24, NoCh, ModelCond::Any, 0, 0},
    {32, 1, false, Conv::Plain, 25, NoCh, ModelCond::Any, 0, 0},
    {33, 1, false, Conv::Plain, 26, NoCh, ModelCond::Any, 0, 0},
    {34, 1, false, Conv::Plain, 27, NoCh, ModelCond::Any, 0, 0},
    {52, 2, false, Conv::Plain, 38, NoCh, ModelCond::Any, 0, 0},
    {54, 2, false, Conv::Pressure, 39, NoCh, ModelCond::Any, 0, 0},
    {56, 2, true, Conv::Div10, 40, 40, ModelCond::Any, 0, 0},
    {58, 2, false, Conv::Pressure, 41, 41, ModelCond::Any, 0, 0},
    {60, 2, true, Conv::InjMs, 42, 42, ModelCond::Any, 0, 0},
    {62, 2, true, Conv::InjMs, 43, 43, ModelCond::Any, 0, 0},
    {64, 2, true, Conv::InjMs, 44, 44, ModelCond::Any, 0, 0},
    {66, 2, true, Conv::InjMs, 45, 45, ModelCond::Any, 0, 0},
    {68, 2, true, Conv::InjMs, 46, 46, ModelCond::Any, 0, 0},
    {70, 2, true, Conv::InjMs, 47, 47, ModelCond::Any, 0, 0},
    {72, 2, true, Conv::InjMs, 48, 48, ModelCond::Any, 0, 0},
    {74, 2, true, Conv::InjMs, 49, 49, ModelCond::Any, 0, 0},
    {76, 2, true, Conv::InjMs, 50, 50, ModelCond::Any, 0, 0},
    {78, 2, false, Conv::Analogue, 51, 51, ModelCond::Any, 0, 0},
    {80, 2, false, Conv::Analogue, 52, 52, ModelCond::Any, 0, 1},
    {82, 2, false, Conv::Analogue, 53, 53, ModelCond::Any, 0, 2},
    {84, 2, false, Conv::Analogue, 54, 54, ModelCond::Any, 0, 3},
    {86, 2, false, Conv::Analogue, 55, 55, ModelCond::Any, 0, 4},
};

// Bytes 88 to 105, models 100 and above.
constexpr StreamField Model100Fields[] = {
    {88, 2, false, Conv::Analogue, 56, 56, ModelCond::From100, 0, 5},
    {90, 2, false, Conv::Analogue, 57, 57, ModelCond::From100, 0, 6},
    {92, 2, false, Conv::Analogue, 58, 58, ModelCond::From100, 0, 7},
    {94, 2, false, Conv::Analogue, 59, 59, ModelCond::From100, 0, 8},
    {96, 2, false, Conv::Analogue, 60, 60, ModelCond::From100, 0, 9},
    {98, 2, false, Conv::Analogue, 61, 61, ModelCond::From100, 0, 10},
    {100, 2, false, Conv::Analogue, 62, 62, ModelCond::From100, 0, 11},
    {102, 2, false, Conv::Analogue, 63, 63, ModelCond::From100, 0, 12},
    {104, 2, true, Conv::Div10, 64, 64, ModelCond::From100, 0, 0},
};

// Group B (datagram length 106 or more): knock levels, knock counts and 14 words.
constexpr StreamField GroupBFields[] = {
    {106, 2, false, Conv::Plain, 73, NoCh, ModelCond::Any, 106, 0},
    {108, 2, false, Conv::Plain, 74, NoCh, ModelCond::Any, 106, 0},
    {110, 2, false, Conv::Plain, 75, NoCh, ModelCond::Any, 106, 0},
    {112, 2, false, Conv::Plain, 76, NoCh, ModelCond::Any, 106, 0},
    {114, 2, false, Conv::Plain, 77, NoCh, ModelCond::Any, 106, 0},
    {116, 2, false, Conv::Plain, 78, NoCh, ModelCond::Any, 106, 0},
    {118, 2, false, Conv::Plain, 79, NoCh, ModelCond::Any, 106, 0},
    {120, 2, false, Conv::Plain, 80, NoCh, ModelCond::Any, 106, 0},
    {122, 2, false, Conv::Plain, 81, NoCh, ModelCond::Any, 106, 0},
    {124, 2, false, Conv::Plain, 82, NoCh, ModelCond::Any, 106, 0},
    {126, 2, false, Conv::Plain, 83, NoCh, ModelCond::Any, 106, 0},
    {128, 2, false, Conv::Plain, 84, NoCh, ModelCond::Any, 106, 0},
    {130, 1, false, Conv::Plain, 85, NoCh, ModelCond::Any, 106, 0},
    {131, 1, false, Conv::Plain, 86, NoCh, ModelCond::Any, 106, 0},
    {132, 1, false, Conv::Plain, 87, NoCh, ModelCond::Any, 106, 0},
    {133, 1, false, Conv::Plain, 88, NoCh, ModelCond::Any, 106, 0},
    {134, 1, false, Conv::Plain, 89, NoCh, ModelCond::Any, 106, 0},
    {135, 1, false, Conv::Plain, 90, NoCh, ModelCond::Any, 106, 0},
    {136, 1, false, Conv::Plain, 91, NoCh, ModelCond::Any, 106, 0},
    {137, 1, false, Conv::Plain, 92, NoCh, ModelCond::Any, 106, 0},
    {138, 1, false, Conv::Plain, 93, NoCh, ModelCond::Any, 106, 0},
    {139, 1, false, Conv::Plain, 94, NoCh, ModelCond::Any, 106, 0},
    {140, 1, false, Conv::Plain, 95, NoCh, ModelCond::Any, 106, 0},
    {141, 1, false, Conv::Plain, 96, NoCh, ModelCond::Any, 106, 0},
    {142, 1, false, Conv::Plain, 97, NoCh, ModelCond::Any, 106, 0},
    {143, 2, false, Conv::Plain, 98, NoCh, ModelCond::Any, 106, 0},
    {145, 2, false, Conv::Plain, 99, NoCh, ModelCond::Any, 106, 0},
    {147, 2, false, Conv::Plain, 100, NoCh, ModelCond::Any, 106, 0},
    {149, 2, false, Conv::Plain, 101, NoCh, ModelCond::Any, 106, 0},
    {151, 2, false, Conv::Plain, 102, NoCh, ModelCond::Any, 106, 0},
    {153, 2, false, Conv::Plain, 103, NoCh, ModelCond::Any, 106, 0},
    {155, 2, false, Conv::Plain, 104, NoCh, ModelCond::Any, 106, 0},
    {157, 2, false, Conv::Plain, 105, NoCh, ModelCond::Any, 106, 0},
    {159, 2, false, Conv::Plain, 106, NoCh, ModelCond::Any, 106, 0},
    {161, 2, false, Conv::Plain, 107, NoCh, ModelCond::Any, 106, 0},
    {163, 2, false, Conv::Plain, 108, NoCh, ModelCond::Any, 106, 0},
    {165, 2, false, Conv::Plain, 109, NoCh, ModelCond::Any, 106, 0},
    {167, 2, false, Conv::Plain, 110, NoCh, ModelCond::Any, 106, 0},
    {169, 2, false, Conv::Plain, 111, NoCh, ModelCond::Any, 106, 0},
};

// Group C (datagram length 170 or more). Acceleration (181-186) is decoded apart.
constexpr StreamField GroupCFields[] = {
    {171, 2, false, Conv::Pressure, 112, 112, ModelCond::Any, 170, 0},
    {173, 2, false, Conv::Div10, 113, NoCh, ModelCond::From100, 170, 0},
    {175, 2, false, Conv::Div10, 114, NoCh, ModelCond::From100, 170, 0},
    {177, 2, false, Conv::Div10, 115, NoCh, ModelCond::From100, 170, 0},
    {179, 2, false, Conv::Div10, 116, NoCh, ModelCond::From100, 170, 0},
    {181, 2, true, Conv::None, NoCh, 120, ModelCond::From100, 170, 0},
    {183, 2, true, Conv::None, NoCh, 121, ModelCond::From100, 170, 0},
    {185, 2, true, Conv::None, NoCh, 122, ModelCond::From100, 170, 0},
    {187, 2, true, Conv::Pulse, 126, 126, ModelCond::From100, 170, 1},
    {189, 2, true, Conv::Pulse, 127, 127, ModelCond::From100, 170, 2},
    {191, 2, false, Conv::Plain, 128, NoCh, ModelCond::From100, 170, 0},
    {193, 2, false, Conv::Plain, 129, NoCh, ModelCond::From100, 170, 0},
    {195, 2, true, Conv::Plain, 130, 130, ModelCond::From100, 170, 0},
};

// Mode bytes that turn a pulse input into a speed: digital input mode 12 with
// pulse input mode 2. Parameter locations and on-chip block-3 addresses.
constexpr uint32_t LocDigIn1Mode = quillon::accessors::RowOf(quillon::accessors::row_DigIn1Mode).Location;
constexpr uint32_t LocDigIn2Mode = quillon::accessors::RowOf(quillon::accessors::row_DigIn2Mode).Location;
// Subtracting Block3Base gives the index into OnChipBlock3Image that the Pulse conversion reads.
constexpr uint32_t AddrPulseInput1Mode = 0x13F616;
constexpr uint32_t AddrPulseInput2Mode = 0x13F617;

// Read by InjectorCapacity through ParameterImage, offset by ParameterFirstLoc.
constexpr uint32_t LocInjectionMode = quillon::accessors::RowOf(quillon::accessors::row_InjectionMode).Location;
constexpr uint32_t LocCylinders = quillon::accessors::RowOf(quillon::accessors::row_NumberOfCylinders).Location;

// A nonzero byte here replaces channel 10 after the fixed fields are decoded. The same byte is
// also decoded into channel 97 by the group B table.
constexpr size_t OverrideTimingByte = 142;

} // namespace

// Decodes the fields of one table, skipping those the datagram is too short for.
static void ApplyFields(TVykComPort &p, std::span<const StreamField> fields, quillon::CBytes data, uint16_t model)
{
    // A skipped field leaves its channel and raw slot holding whatever an earlier datagram put
    // there.
    for (const StreamField &f : fields) {
        // Models below 100 skip From100 fields entirely, raw slot included.
        if (f.Model == ModelCond::From100 && model < 100)
            continue;
        // A field must lie wholly inside the datagram. With 105 bytes, the word at 104 needs 106
        // and is skipped. MinLength also gates a whole group on the datagram's length.
        if (data.size() < f.MinLength || data.size() < size_t(f.Offset) + f.Width)
            continue;
        // Two-byte fields are big-endian: bytes 0x01 0x2C give 300.
        const uint16_t w = f.Width == 1 ? data[f.Offset] : quillon::GetU16BE(data, f.Offset);
        // Signed only affects the Plain, Div10, SOIAngle, Timing and InjMs arithmetic. The
        // conversion helpers and the raw slot get the word itself.
        const double s = f.Signed ? double(int16_t(w)) : double(w);
        // The raw slot takes the word as signed 16-bit before any conversion. This also happens
        // for Conv::None fields, which store nothing else.
        if (f.Raw >= 0)
            p.RawAtoD[size_t(f.Raw)] = int16_t(w);
        double v = 0.0;
        switch (f.Conversion) {
        // continue, not break, so a None field writes no channel.
        case Conv::None: continue;
        case Conv::Plain: v = s; break;
        case Conv::Div10: v = s / 10.0; break;
        case Conv::AFR: v = p.Convert_To_AFR(w); break;
        case Conv::Temp: v = p.Convert_To_Temperature(w); break;
        case Conv::FuelTemp: v = p.Convert_To_FuelTemperature(w); break;
        // 32 gives 90.
        case Conv::SOIAngle: v = s * 2.8125; break;
        // Byte 63 gives (63 - 23) x 0.25 = 10; byte 23 gives 0.
        case Conv::Timing: v = (s - 23.0) * 0.25; break;
        case Conv::Pressure: v = p.Convert_To_Pressure(w); break;
        // 2500 counts give 10 ms.
        case Conv::InjMs: v = s * 0.004; break;
        case Conv::Analogue: v = p.TranslateToAnalogue(0, f.Arg, w); break;
        // An Arg of 1 picks input 1's mode bytes; any other value picks input 2's.
        case Conv::Pulse: {
            const bool first = f.Arg == 1;
            const uint8_t digMode = p.ParameterImage[(first ? LocDigIn1Mode : LocDigIn2Mode) - TVykComPort::ParameterFirstLoc];
            const uint8_t pulseMode = p.OnChipBlock3Image[(first ? AddrPulseInput1Mode : AddrPulseInput2Mode) - TVykComPort::Block3Base];
            v = (digMode == 12 && pulseMode == 2) ? p.Convert_To_Speed(w) : double(int16_t(w));
            break;
        }
        }
        p.FGaugesArray[size_t(f.Channel)] = v;
    }
}

// Decodes one live-data datagram into FGaugesArray, RawAtoD and the load and RPM fields, in an
// order that matters because later steps read or overwrite what earlier ones left. Returns false
// without touching anything while FAnaliseMode is set; otherwise it returns true whatever the
// datagram's length.
bool TVykComPort::TranslateStream(const TIdBytes &Data)
{
    if (FAnaliseMode)
        return false;
    // A view over Data's bytes; every length check below is made against its size.
    const quillon::CBytes d(reinterpret_cast<const uint8_t *>(Data.constData()), size_t(Data.size()));
    const uint16_t model = FECUModel;

    // Fixed fields go first, because the timing override overwrites one of their channels and
    // ExtLoad and InjectorCapacity read what they leave.
    ApplyFields(*this, FixedFields, d, model);
    // Must follow the fixed fields so it replaces the value decoded from byte 17. Byte 147 gives
    // (147 - 127) x 0.5 = 10; a zero byte keeps the decoded value.
    if (d.size() > OverrideTimingByte && d[OverrideTimingByte] != 0)
        FGaugesArray[10] = (double(d[OverrideTimingByte]) - 127.0) * 0.5;
    // RawAtoD[55] comes from the word at 86, which needs 88 bytes.
    if (d.size() >= 88)
        ExtLoad = uint16_t(RawAtoD[55]);
    // Same bytes as channel 38, kept unconverted.
    if (d.size() >= 54)
        RawRPMValue = quillon::GetU16BE(d, 52);
    // Same bytes as channel 39, kept before the pressure conversion.
    if (d.size() >= 56)
        IntLoad = quillon::GetU16BE(d, 54);
    // Channels 28 to 37 are cleared on every datagram; no field table fills them.
    for (int ch = 28; ch <= 37; ++ch)
        FGaugesArray[size_t(ch)] = 0.0;

    // Models 80 and 81 carry acceleration in bytes 89, 91 and 93. Channels 120 to 122 take g, and
    // 123 to 125 take that times 9.81, i.e. m/s².
    if (model == 80 || model == 81) {
        // Each reading is the low byte of its word, a signed count of thousandths
        // of g, shown cut (not rounded) to two decimals.
        for (int k = 0; k < 3; ++k) {
            const size_t off = 89 + 2 * size_t(k);
            if (d.size() <= off)
                continue;
            // Integer division truncates toward zero: byte 0xD3 is -45, -45 / 10 = -4, giving
            // -0.04 g.
            const int r = int8_t(d[off]);
            const double g = double(r / 10) / 100.0;
            FGaugesArray[size_t(120 + k)] = g;
            FGaugesArray[size_t(123 + k)] = g * 9.81;
        }
    } else if (model < 80) {
        // Models below 80 show no acceleration. Models 82 to 99 leave these channels as they were.
        FGaugesArray[120] = FGaugesArray[121] = FGaugesArray[122] = 0.0;
    }

    // Byte 15 is a bit field: bit n goes to channel 65 + n for bits 0 to 6, and bit 7 is not
    // shown.
    if (d.size() > 15)
        for (int bit = 0; bit <= 6; ++bit)
            FGaugesArray[size_t(65 + bit)] = GetBit(uint8_t(bit), d[15]);

    // Reads channels 38 and 42 from the fixed fields, so it must stay below them. The result is
    // truncated to a whole number.
    FGaugesArray[8] = double(Trunc(InjectorCapacity()));

    // Each table gates itself on model and length, so these calls need no checks of their own.
    ApplyFields(*this, Model100Fields, d, model);
    ApplyFields(*this, GroupBFields, d, model);
    ApplyFields(*this, GroupCFields, d, model);
    // Same word as channel 112, kept unconverted. 173 bytes cover bytes 171 and 172.
    if (d.size() >= 173)
        FuelLoad = quillon::GetU16BE(d, 171);
    // Group C has already put the raw words at 181, 183 and 185 in RawAtoD 120 to 122; here they
    // become g for model 100 and above.
    if (model >= 100) {
        // Acceleration in thousandths of g, rounded to hundredths (halves to even).
        for (int k = 0; k < 3; ++k) {
            const size_t off = 181 + 2 * size_t(k);
            // Same gate as group C's MinLength, plus room for the whole word.
            if (d.size() < 170 || d.size() < off + 2)
                continue;
            const double r = double(quillon::GetI16BE(d, off));
            // A word of -455 gives -45.5, which rounds to -46; then -46 x 10 / 1000 = -0.46 g.
            const double g = RoundHalfEven(r / 10.0) * 10.0 / 1000.0;
            FGaugesArray[size_t(120 + k)] = g;
            FGaugesArray[size_t(123 + k)] = g * 9.81;
        }
    }
    return true;
}

// Returns 0 or 1; any bit number past 7 gives 0 instead of shifting past the byte.
uint8_t TVykComPort::GetBit(uint8_t BitNumber, uint8_t Data) const
{
    if (BitNumber > 7)
        return 0;
    return uint8_t((Data >> BitNumber) & 1u);
}

// Derives the injector duty from RPM (channel 38) and injector time (channel 42), by the injection
// mode byte. As a side effect it stores CurrentRPM and CurrentInjMS. MSPerRev keeps its old value
// when RPM is below 1 or the mode is unknown.
double TVykComPort::InjectorCapacity()
{
    CurrentRPM = int32_t(Trunc(FGaugesArray[38]));
    CurrentInjMS = FGaugesArray[42];
    // Zero or negative RPM returns 0 before anything is divided by it.
    if (CurrentRPM < 1)
        return 0.0;
    const uint8_t mode = ParameterImage[LocInjectionMode - ParameterFirstLoc];
    const double rpm = CurrentRPM;
    switch (mode) {
    case 0:
        // Mode 0 divides by one revolution's time. At 3000 RPM that is 1 / 50 = 0.02, and 10 ms
        // then yields 10 / 0.02 / 10 = 50.
        MSPerRev = 1.0 / (rpm / 60.0);
        return CurrentInjMS / MSPerRev / 10.0;
    case 1: {
        const int n = ParameterImage[LocCylinders - ParameterFirstLoc];
        // A cylinder count of zero would divide by zero, so 0 is returned.
        if (n == 0)
            return 0.0;
        MSPerRev = 1.0 / (rpm / 120.0);
        // Up to six cylinders, the two-revolution time is split by n; above six, by half of n. At
        // 3000 RPM and 10 ms, 4 cylinders give 10 / (0.04 / 4) / 10 = 100. 8 cylinders give the
        // same, since 8 x 0.5 = 4.
        if (n <= 6)
            return CurrentInjMS / (MSPerRev / n) / 10.0;
        return CurrentInjMS / (MSPerRev / (n * 0.5)) / 10.0;
    }
    // Modes 2 to 5 use the two-revolution time alone: 3000 RPM and 10 ms give 10 / 0.04 / 10 = 25.
    case 2: case 3: case 4: case 5:
        MSPerRev = 1.0 / (rpm / 120.0);
        return CurrentInjMS / MSPerRev / 10.0;
    // Any other mode reports 0.
    default:
        return 0.0;
    }
}
