/*
 * Lists the fields of the PC-side log table: a fixed set of header fields, and the live-channel
 * fields recorded for an ECU model. The channel fields come from one constant table of rows. Each
 * row is either a single field or a numbered run, tagged with the model groups it applies to.
 * LogChannelFields maps the model to one group and expands each matching row, in table order, into
 * named fields on consecutive channel indexes.
 */
#include "LogTableFields.h"

namespace quillon::shell {

namespace {

// Model groups a row applies to.
enum : uint8_t { G70 = 1, G80 = 2, G100 = 4, GAll = G70 | G80 | G100, G80Up = G80 | G100 };

// A Count of n gives n fields, with %1 replaced by FirstNumber, FirstNumber + 1 and so on, on
// channels FirstChannel onwards; Groups is a mask of the group bits above.
struct Row
{
    const char *Name;   // with %1 for a numbered run
    int FirstChannel;
    int Count;          // fields in the run (1: a single field, Name used as it is)
    int FirstNumber;    // number of the first field of a run
    uint8_t Groups;
    TFieldType Type;
    bool Rounded;
};

// One row per field or numbered run, in the order the log table holds them.
constexpr Row Rows[] = {
    {"BattVolts", 0, 1, 0, GAll, ftFloat, false},
    {"AFR1", 1, 1, 0, GAll, ftFloat, false},
    {"AFR2", 2, 1, 0, G100, ftFloat, false},
    {"AirTemp", 3, 1, 0, GAll, ftFloat, false},
    {"EngTemp", 4, 1, 0, GAll, ftFloat, false},
    {"FuelTemp", 5, 1, 0, GAll, ftFloat, false},
    {"EthanolPercent", 6, 1, 0, GAll, ftFloat, false},
    {"Barometer", 7, 1, 0, GAll, ftFloat, false},
    {"EOI_Angle", 9, 1, 0, GAll, ftFloat, false},
    {"Ign_Timing", 10, 1, 0, GAll, ftFloat, false},
    {"Ign_Time_Cyl_%1", 12, 4, 1, GAll, ftFloat, false},
    {"Ign_Time_Cyl_%1", 16, 4, 5, G100, ftFloat, false},
    {"PWM_Duty_%1", 20, 4, 1, GAll, ftFloat, false},
    {"PWM_Duty_%1", 24, 4, 5, G100, ftFloat, false},
    {"Trigger", 28, 1, 0, GAll, ftFloat, false},
    {"Sync1", 29, 1, 0, GAll, ftFloat, false},
    {"Sync2", 30, 1, 0, G80Up, ftFloat, false},
    {"Alarm%1", 33, 5, 1, GAll, ftFloat, false},
    {"RPM", 38, 1, 0, GAll, ftFloat, false},
    {"Ign_Map_Load", 39, 1, 0, GAll, ftFloat, false},
    {"Fuel_Map_Load", 112, 1, 0, GAll, ftFloat, false},
    {"TPS", 40, 1, 0, GAll, ftFloat, false},
    {"Inj_Ms", 42, 1, 0, GAll, ftFloat, false},
    {"Inj_Ms_Cyl_%1", 43, 4, 1, GAll, ftFloat, false},
    {"Inj_Ms_Cyl_%1", 47, 4, 5, G80Up, ftFloat, false},
    {"Analogue_%1", 51, 4, 1, GAll, ftFloat, false},
    {"Analogue_5", 55, 1, 0, G80Up, ftFloat, false},
    {"Analogue_%1", 56, 8, 6, G100, ftFloat, false},
    {"Digital_%1", 65, 4, 1, GAll, ftInteger, false},
    {"Digital_%1", 69, 2, 5, G80Up, ftInteger, false},
    {"X_G_Force", 120, 1, 0, G80Up, ftFloat, false},
    {"Y_G_Force", 121, 1, 0, G80Up, ftFloat, false},
    {"Z_G_Force", 122, 1, 0, G80Up, ftFloat, false},
    {"X Acceleration", 123, 1, 0, G80Up, ftFloat, false},
    {"Y Acceleration", 124, 1, 0, G80Up, ftFloat, false},
    {"Z Acceleration", 125, 1, 0, G80Up, ftFloat, false},
    {"Knock_Level_%1", 73, 8, 1, G80Up, ftFloat, false},
    {"Knock_Count_%1", 85, 8, 1, G80Up, ftInteger, false},
    {"Ambient_Noise_Level", 111, 1, 0, G100, ftInteger, true},
    {"CAM_%1", 113, 4, 1, G100, ftFloat, false},
    {"Speed_%1", 126, 2, 1, G100, ftFloat, false},
    {"Distance_%1", 128, 2, 1, G100, ftFloat, false},
    {"Differnece", 130, 1, 0, G100, ftFloat, false},
};

// Maps a model number to exactly one group bit: 70 to G70, 80 and 81 to G80, 100 and above to
// G100; any other number, such as 75 or 99, gives 0.
uint8_t GroupOf(uint16_t Model)
{
    if (Model == 70) return G70;
    if (Model == 80 || Model == 81) return G80;
    if (Model > 99) return G100;
    return 0;
}

} // namespace

const std::vector<TLogHeaderField> &LogHeaderFields()
{
    // Built on the first call and returned by reference; Size is set only for the string fields,
    // and is 0 for the rest.
    static const std::vector<TLogHeaderField> fields = {
        {QStringLiteral("RecordType"), ftInteger, 0},
        {QStringLiteral("Driver"), ftString, 50},
        {QStringLiteral("Track"), ftString, 50},
        {QStringLiteral("Event"), ftString, 50},
        {QStringLiteral("Weather"), ftString, 255},
        {QStringLiteral("Track Condition"), ftString, 255},
        {QStringLiteral("Vehicle"), ftString, 255},
        {QStringLiteral("Engine"), ftString, 255},
        {QStringLiteral("Memo"), ftString, 255},
        {QStringLiteral("Formulas"), ftString, 255},
        {QStringLiteral("Date"), ftDateTime, 0},
        {QStringLiteral("ReadingID"), ftInteger, 0},
    };
    return fields;
}

std::vector<TLogChannelField> LogChannelFields(uint16_t Model)
{
    const uint8_t group = GroupOf(Model);
    std::vector<TLogChannelField> out;
    if (group == 0) return out;
    for (const Row &r : Rows) {
        // Rows whose mask lacks the model's bit are skipped, so G80Up rows appear for models 80,
        // 81 and 100 upward.
        if (!(r.Groups & group)) continue;
        for (int k = 0; k < r.Count; ++k) {
            // For model 80 the run {"Inj_Ms_Cyl_%1", 47, 4, 5} yields Inj_Ms_Cyl_5 to Inj_Ms_Cyl_8
            // on channels 47 to 50; a single row is named as written, so "Analogue_5" needs no %1.
            const QString name = r.Count == 1 ? QString::fromLatin1(r.Name)
                                              : QString::fromLatin1(r.Name).arg(r.FirstNumber + k);
            out.push_back({name, r.FirstChannel + k, r.Type, r.Rounded});
        }
    }
    // Fields come out in row order, not channel order: Fuel_Map_Load (channel 112) follows
    // Ign_Map_Load (39) and precedes TPS (40).
    return out;
}

} // namespace quillon::shell
