// Channel names per ECU model, the model setter, and replay of a log row into
// the channel array.
#include "VykComPort.h"

#include "LinkNumerics.h"
#include "LogRow.h"

#include <utility>
#include <vector>

using namespace quillon::linkmath;

namespace {

// Looks up an index's display name: the numbered runs are tried first, with the cylinder or input
// number counted from 1 inside each run, then the single names. For example, index 14 gives "Cyl 3
// Ign Timing" (14 - 11) and index 75 gives "Cyl 3 Knock Level" (75 - 72). An index with no name
// returns an empty QString.
QString ChannelName(int index, uint16_t model)
{
    // The number replaces the "%1" marker in the Latin-1 pattern.
    auto numbered = [](const char *pattern, int n) { return QString::fromLatin1(pattern).arg(n); };
    if (index >= 12 && index <= 19) return numbered("Cyl %1 Ign Timing", index - 11);
    if (index >= 20 && index <= 27) return numbered("PWM %1 Duty", index - 19);
    if (index >= 43 && index <= 50) return numbered("Cyl %1 Inj mS", index - 42);
    if (index >= 51 && index <= 63) return numbered("Analogue %1", index - 50);
    if (index >= 65 && index <= 70) return numbered("Digital input %1", index - 64);
    // Knock level runs over twelve cylinders (73 to 84), while knock count and raw knock level
    // stop at eight.
    if (index >= 73 && index <= 84) return numbered("Cyl %1 Knock Level", index - 72);
    if (index >= 85 && index <= 92) return numbered("Cyl %1 Knock Count", index - 84);
    if (index >= 99 && index <= 106) return numbered("Cyl %1 Raw Knock Level", index - 98);
    if (index >= 113 && index <= 116) return numbered("CAM %1", index - 112);
    switch (index) {
    case 0: return QStringLiteral("Battery Volts");
    case 1: return QStringLiteral("Lambda 1");
    case 2: return QStringLiteral("Lambda 2");
    case 3: return QStringLiteral("Air Temp");
    case 4: return QStringLiteral("Water Temp");
    case 5: return QStringLiteral("Fuel Temp");
    case 6: return QStringLiteral("Ethanol %");
    case 7: return QStringLiteral("Barometer");
    case 8: return QStringLiteral("Injector Capacity");
    case 9: return QStringLiteral("Start Of Inj Angle");
    case 10: return QStringLiteral("Ign Timing");
    case 28: return QStringLiteral("Trigger");
    case 29: return QStringLiteral("Sync 1");
    case 38: return QStringLiteral("RPM");
    // Only models 100 and 180 call this channel a map load; every other model, unknown ones
    // included, shows it as manifold pressure.
    case 39: return (model == 100 || model == 180) ? QStringLiteral("Ign. Map Load") : QStringLiteral("Manifold Pres");
    case 40: return QStringLiteral("Throttle Pos");
    case 41: return QStringLiteral("Load Pos");
    case 42: return QStringLiteral("Inj mS");
    case 64: return QStringLiteral("E-Pedal Position");
    case 98: return QStringLiteral("E-Throttle Error");
    case 111: return QStringLiteral("Ambient Noise Level");
    case 112: return QStringLiteral("Fuel Map Load");
    case 120: return QStringLiteral("X G-Force");
    case 121: return QStringLiteral("Y G-Force");
    case 122: return QStringLiteral("Z G-Force");
    case 123: return QStringLiteral("X Acceleration");
    case 124: return QStringLiteral("Y Acceleration");
    case 125: return QStringLiteral("Z Acceleration");
    case 126: return QStringLiteral("Pulse Input 1");
    case 127: return QStringLiteral("Pulse Input 2");
    case 128: return QStringLiteral("Distance 1");
    case 129: return QStringLiteral("Distance 2");
    case 130: return QStringLiteral("Slip %");
    // An index without a name still gets a list entry from StoreUnitType, which would then begin
    // with "=".
    default: return {};
    }
}

using Ranges = std::vector<std::pair<int, int>>;

// Index ranges of each model's list, in list order.
Ranges ModelRanges(uint16_t model)
{
    // Each pair is an inclusive first and last index, and the pairs are walked in the order given,
    // not sorted: model 80 lists 120 to 125 before 65 to 70. An unknown model yields no ranges, so
    // the channel list ends up empty.
    switch (model) {
    case 70:
        // These eight ranges give model 70 a list of 2 + 8 + 4 + 4 + 2 + 9 + 4 + 4 = 37 channels.
        return {{0, 1}, {3, 10}, {12, 15}, {20, 23}, {28, 29}, {38, 46}, {51, 54}, {65, 68}};
    case 80: case 81:
        return {{0, 1}, {3, 10}, {12, 15}, {20, 23}, {28, 29}, {38, 55}, {120, 125}, {65, 70},
                {73, 80}, {85, 92}, {99, 106}, {111, 111}};
    case 100: case 180:
        return {{0, 10}, {12, 29}, {38, 70}, {73, 80}, {85, 92}, {98, 106}, {111, 116}, {120, 130}};
    case 140:
        return {{0, 10}, {12, 15}, {20, 29}, {38, 46}, {51, 70}, {73, 76}, {85, 88}, {98, 102},
                {111, 116}, {120, 130}};
    case 160: case 161:
        return {{0, 10}, {12, 17}, {20, 29}, {38, 48}, {51, 70}, {73, 90}, {98, 104}, {111, 116},
                {120, 130}};
    default:
        return {};
    }
}

} // namespace

// Records the model and rebuilds GaugeChannelList from scratch without raising OnChangeECU. Each
// entry is "name=index", for example "RPM=38", in the order set by ModelRanges.
void TVykComPort::StoreUnitType(uint16_t Value)
{
    FECUModel = Value;
    GaugeChannelList.clear();
    for (const auto &[first, last] : ModelRanges(Value))
        for (int i = first; i <= last; ++i)
            GaugeChannelList.append(ChannelName(i, Value) + QLatin1Char('=') + QString::number(i));
}

// The comparison is taken before StoreUnitType overwrites FECUModel. The list is rebuilt every
// time, but OnChangeECU fires only when the model differs, with the low byte of FUnitVersion.
void TVykComPort::SetUnitType(uint16_t Value)
{
    const bool changed = Value != FECUModel;
    StoreUnitType(Value);
    if (changed && OnChangeECU)
        OnChangeECU(FECUModel, uint8_t(FUnitVersion & 0xFF));
}

// Runs only in analysis mode. A missing required field throws ELogFieldMissing part-way through,
// so the channels assigned before it already hold the new row's values. A missing optional field
// leaves its channel at whatever it held before.
void TVykComPort::TranslateDataLog(const ILogRow &LogTable)
{
    if (!FAnaliseMode)
        return;
    auto required = [&](const QString &name) {
        const std::optional<double> v = LogTable.Field(name);
        if (!v)
            throw ELogFieldMissing(name);
        return *v;
    };
    // Assigns the channel only when the row has the field.
    auto optional = [&](const QString &name, int channel) {
        if (const std::optional<double> v = LogTable.Field(name))
            FGaugesArray[size_t(channel)] = *v;
    };
    // Fields are numbered from 1 and land on consecutive channels: run("PWM_Duty_%1", 8, 20) puts
    // PWM_Duty_3 on channel 22.
    auto run = [&](const char *pattern, int count, int firstChannel) {
        for (int k = 1; k <= count; ++k)
            optional(QString::fromLatin1(pattern).arg(k), firstChannel + k - 1);
    };

    FGaugesArray[0] = required(QStringLiteral("BattVolts"));
    FGaugesArray[1] = required(QStringLiteral("AFR1"));
    optional(QStringLiteral("AFR2"), 2);
    FGaugesArray[3] = required(QStringLiteral("AirTemp"));
    FGaugesArray[4] = required(QStringLiteral("EngTemp"));
    FGaugesArray[5] = required(QStringLiteral("FuelTemp"));
    FGaugesArray[6] = required(QStringLiteral("EthanolPercent"));
    FGaugesArray[7] = required(QStringLiteral("Barometer"));
    FGaugesArray[9] = required(QStringLiteral("EOI_Angle"));
    FGaugesArray[10] = required(QStringLiteral("Ign_Timing"));
    run("Ign_Time_Cyl_%1", 8, 12);
    run("PWM_Duty_%1", 8, 20);
    // The log carries no value for these channels, so they are reset on every row.
    for (int ch = 28; ch <= 37; ++ch)
        FGaugesArray[size_t(ch)] = 0.0;

    FGaugesArray[38] = required(QStringLiteral("RPM"));
    // The raw RPM is the truncated channel value passed through Wrap16.
    RawRPMValue = Wrap16(Trunc(FGaugesArray[38]));

    // A manifold pressure field is preferred and Ign_Map_Load is the fallback. When neither is
    // present, the error names Ign_Map_Load.
    std::optional<double> load = LogTable.Field(QStringLiteral("Manifold_Press"));
    if (!load)
        load = LogTable.Field(QStringLiteral("Ign_Map_Load"));
    if (!load)
        throw ELogFieldMissing(QStringLiteral("Ign_Map_Load"));
    FGaugesArray[39] = *load;
    // The log value is converted as if it were in the current pressure unit: with kPa selected,
    // 100 gives Trunc(200) + 200 = 400.
    IntLoad = Convert_From_Pressure(FGaugesArray[39]);

    FGaugesArray[40] = required(QStringLiteral("TPS"));
    // The raw throttle value is kept in tenths, so 45.6 % becomes 456.
    RawAtoD[40] = int16_t(Wrap16(Trunc(FGaugesArray[40] * 10.0)));
    FGaugesArray[42] = required(QStringLiteral("Inj_Ms"));
    // Channel 8 is taken from InjectorCapacity(), truncated to a whole number, not from any log
    // field.
    FGaugesArray[8] = double(Trunc(InjectorCapacity()));

    run("Inj_Ms_Cyl_%1", 8, 43);
    run("Analogue_%1", 13, 51);
    run("Knock_Level_%1", 12, 73);
    // Knock counts are truncated to whole numbers and land on channels 85 to 92.
    for (int k = 1; k <= 8; ++k)
        if (const std::optional<double> v = LogTable.Field(QStringLiteral("Knock_Count_%1").arg(k)))
            FGaugesArray[size_t(84 + k)] = double(Trunc(*v)); // an integer field
    for (int ch = 93; ch <= 96; ++ch)
        FGaugesArray[size_t(ch)] = 0.0;
    optional(QStringLiteral("Ambient_Noise_Level"), 111);
    optional(QStringLiteral("Fuel_Map_Load"), 112);
    // When Fuel_Map_Load is absent, FuelLoad is converted from the value channel 112 already held.
    FuelLoad = Convert_From_Pressure(FGaugesArray[112]);
    optional(QStringLiteral("Inlet_CAM_1"), 113);
    optional(QStringLiteral("Inlet_CAM_2"), 114);
    optional(QStringLiteral("Exhaust_CAM_1"), 115);
    optional(QStringLiteral("Exhaust_CAM_2"), 116);
    optional(QStringLiteral("X_G_Force"), 120);
    optional(QStringLiteral("Y_G_Force"), 121);
    optional(QStringLiteral("Z_G_Force"), 122);
    optional(QStringLiteral("X Acceleration"), 123);
    optional(QStringLiteral("Y Acceleration"), 124);
    optional(QStringLiteral("Z Acceleration"), 125);

    // Fires OnReadStream with an empty byte buffer, once every channel of the row is filled.
    if (OnReadStream)
        OnReadStream(TIdBytes());
}
