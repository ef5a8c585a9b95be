/*
 * Turns the ECU model, firmware version and cylinder count into the Setup screen's list items,
 * enable states and guards, and builds its generated lists, conversions and CAN texts. Each list
 * is a TItems of parallel Texts and Values, with values kept as decimal strings. An empty optional
 * means the screen leaves that widget as it is. Models 70, 80 and 81 share the old tables with
 * their extra inputs on Analogue 5, while models of 100 and above use Analogue 9.
 */
#include "SetupLogic.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "NumberFormat.h"
#include "ValueRange.h"

namespace quillon::config::setup {

namespace {

bool SetupOldModel(uint16_t Model) { return Model == 70 || Model == 80 || Model == 81; }

TItems SetupPairs(std::initializer_list<std::pair<const char *, int>> List)
{
    // Texts[i] and Values[i] describe the same item, so both lists always grow together.
    TItems t;
    for (const auto &[text, value] : List) {
        t.Texts << QLatin1String(text);
        t.Values << QString::number(value);
    }
    return t;
}

void SetupAdd(TItems &Items, const QString &Text, int Value)
{
    Items.Texts << Text;
    Items.Values << QString::number(Value);
}

} // namespace

// ---------------------------------------------------------------- model lists

std::optional<TItems> SequencingItems(uint16_t Model)
{
    // Model 90 gives nothing; an unnamed model such as 120 keeps n at 0 and gets only "Off".
    if (Model < 100 && !SetupOldModel(Model)) return std::nullopt;
    int n = 0;
    if (SetupOldModel(Model) || Model == 100 || Model == 180) n = 8;
    else if (Model == 160 || Model == 161) n = 6;
    else if (Model == 140) n = 4;
    TItems t;
    SetupAdd(t, QStringLiteral("Off"), 0);
    for (int i = 1; i <= n; ++i) SetupAdd(t, QStringLiteral("Cylinder %1").arg(i), i);
    return t;
}

std::array<std::optional<bool>, 4> UpperOutputsEnabled(uint16_t Model, uint16_t Version)
{
    const bool fresh = NewFirmware(Version);
    // The same state for all four upper outputs, 5 to 8.
    const auto all = [](std::optional<bool> On) { return std::array<std::optional<bool>, 4>{On, On, On, On}; };
    if (Model == 70) return all(fresh);
    // Model 100 is caught here before the general rule below, so it stays enabled on old firmware.
    if (Model == 80 || Model == 81 || Model == 100 || Model == 160 || Model == 161) return all(true);
    // Model 180 on firmware 14 disables outputs 5 and 6 and enables 7 and 8.
    if (Model == 180) return fresh ? all(true) : std::array<std::optional<bool>, 4>{false, false, true, true};
    if (Model >= 100) return all(fresh);
    // Models below 100 other than those named above leave the outputs unchanged.
    return all(std::nullopt);
}

std::optional<TLoadSourceLists> LoadSourceLists(uint16_t Model, uint16_t Version)
{
    const bool fresh = NewFirmware(Version);
    TLoadSourceLists l;
    if (SetupOldModel(Model)) {
        if (fresh) {
            // On new firmware the values skip numbers: the ignition list has no 1 or 4, so a
            // stored value maps to its item through Values, not by position.
            l.Fuel = SetupPairs({{"Internal MAP Sensor", 0},
                            {"Internal MAP Sensor with Baro on Analogue 5", 1},
                            {"External Map Sensor on Analogue 5", 2},
                            {"TPS with MAP sensor on Analogue 5", 3},
                            {"TPS with Internal MAP sensor and Baro on Analogue 5", 4},
                            {"TPS with Internal MAP sensor", 5}});
            l.Ignition = SetupPairs({{"Internal MAP Sensor", 0},
                                {"External Map Sensor on Analogue 5", 2},
                                {"TPS with MAP sensor on Analogue 5", 3},
                                {"TPS with Internal MAP sensor", 5}});
            l.IgnitionEnabled = true;
        } else {
            SetupAdd(l.Fuel, QStringLiteral("Internal MAP Sensor"), 0);
            for (int i = 1; i <= 4; ++i) SetupAdd(l.Fuel, QStringLiteral("Analogue Input %1").arg(i), i);
            // Model 70 differs only in the capitalisation of this one text.
            SetupAdd(l.Fuel, Model == 70 ? QStringLiteral("External MAP Sensor") : QStringLiteral("External MAP sensor"), 5);
            SetupAdd(l.Fuel, QStringLiteral("Throttle Position Sensor"), 10);
            SetupAdd(l.Ignition, QStringLiteral("Internal MAP Sensor"), 0);
            for (int i = 1; i <= 4; ++i) SetupAdd(l.Ignition, QStringLiteral("Analogue Input %1").arg(i), i);
            SetupAdd(l.Ignition, QStringLiteral("Barometer Input"), 5);
            // Old firmware on the old models disables the ignition combo; for models of 100 and
            // above IgnitionEnabled stays empty.
            l.IgnitionEnabled = false;
        }
        return l;
    }
    if (Model < 100) return std::nullopt;
    if (fresh) {
        l.Fuel = SetupPairs({{"Internal MAP Sensor", 0},
                        {"Internal MAP Sensor with Baro on Analogue 9", 1},
                        {"External Map Sensor on Analogue 9", 2},
                        {"TPS with MAP sensor on Analogue 9", 3},
                        {"TPS with Internal MAP sensor and Baro on Analogue 9", 4},
                        {"TPS with Internal MAP sensor", 5}});
        l.Ignition = SetupPairs({{"Internal MAP Sensor", 0},
                            {"External Map Sensor on Analogue 9", 2},
                            {"TPS with MAP sensor on Analogue 9", 3},
                            {"TPS with Internal MAP sensor", 5}});
    } else {
        SetupAdd(l.Fuel, QStringLiteral("Internal MAP Sensor"), 0);
        for (int i = 1; i <= 8; ++i) SetupAdd(l.Fuel, QStringLiteral("Analogue Input %1").arg(i), i);
        SetupAdd(l.Fuel, QStringLiteral("External MAP sensor"), 9);
        SetupAdd(l.Fuel, QStringLiteral("Throttle Position Sensor"), 10);
        SetupAdd(l.Ignition, QStringLiteral("Not Used"), 0);
        for (int i = 1; i <= 8; ++i) SetupAdd(l.Ignition, QStringLiteral("Analogue Input %1").arg(i), i);
        SetupAdd(l.Ignition, QStringLiteral("Barometer Input"), 9);
    }
    return l;
}

bool ThrottleLoadSource(uint16_t Version, int Value)
{
    // Version 15 with value 4 is a throttle axis; on version 14 only 10 is.
    return NewFirmware(Version) ? Value >= 3 && Value <= 5 : Value == 10;
}

TIgniterList IgniterItems(uint16_t Model, uint16_t Version, std::optional<int> Cylinders)
{
    TIgniterList l;
    std::vector<int> counts;
    // No selection counts as 0 cylinders, which matches no case, so only the single first item is
    // built.
    const int c = Cylinders.value_or(0);
    if (SetupOldModel(Model)) {
        // The firmware version affects only this first item of the old models: below 12 it reads
        // "Fuel Only".
        SetupAdd(l.Items, Version < 12 ? QStringLiteral("Fuel Only") : QStringLiteral("1 Igniter"), 1);
        if (c == 3) counts = {3};
        else if (c == 4) counts = {2, 4};
        else if (c == 6) counts = {3};
        else if (c == 8) counts = {4};
    } else if (Model == 100 || Model == 180) {
        SetupAdd(l.Items, QStringLiteral("1 Igniter"), 1);
        if (c == 3) counts = {3};
        else if (c == 4) counts = {2, 4};
        else if (c == 5) counts = {5};
        else if (c == 6) counts = {3, 6};
        else if (c == 8) counts = {2, 4, 8};
    } else if (Model == 140) {
        SetupAdd(l.Items, QStringLiteral("1 Igniter"), 1);
        if (c == 3) counts = {3};
        else if (c == 4 || c == 8) counts = {2, 4};
        else if (c == 6) counts = {3};
    } else if (Model == 160 || Model == 161) {
        SetupAdd(l.Items, QStringLiteral("1 Igniter"), 1);
        if (c == 3) counts = {3};
        else if (c == 4 || c == 8) counts = {2, 4};
        else if (c == 5) counts = {5};
        else if (c == 6) counts = {3, 6};
    } else {
        // An unnamed model gets an empty list and SelectFirst false.
        return l;
    }
    // Model 100 with 8 cylinders gives "1 Igniter", "2 Igniters", "4 Igniters", "8 Igniters" and
    // selects the first.
    for (int n : counts) SetupAdd(l.Items, QStringLiteral("%1 Igniters").arg(n), n);
    l.SelectFirst = !counts.empty();
    return l;
}

std::array<std::optional<bool>, 8> OutputEnabling(uint16_t Model, int C)
{
    std::array<std::optional<bool>, 8> e{};
    int top = 0;  // the highest output that may take a cylinder
    if (SetupOldModel(Model) || Model == 140) top = 4;
    else if (Model == 160 || Model == 161) top = 6;
    else if (Model == 180) top = 8;
    else return e;
    // A count above the model's top output disables every output: model 140 with C = 7 gives eight
    // false.
    const bool within = C >= 0 && C <= top;
    // Model 160 with C = 4 enables outputs 1 to 4 and disables 5 to 8.
    for (int k = 1; k <= 8; ++k) e[size_t(k - 1)] = within && k <= top && k <= C;
    return e;
}

TItems TriggerTypeItems(uint16_t Model)
{
    if (Model == 81) return SetupPairs({{"Normal", 0}, {"Missing Tooth Mode", 8}});
    if (Model == 161) return SetupPairs({{"Normal", 0}, {"Missing Tooth Mode", 8}, {"Ford XR6 Bara", 20}});
    // Trigger types exist only for models 81 and 161; every other model gets an empty list.
    return {};
}

TItems InjectionArrangementItems()
{
    return SetupPairs({{"2 Group 360", 0}, {"2 Group Throttle Body", 1}, {"2 Group 720", 2}, {"Batch 720", 4}});
}

TItems IgniterInitialItems()
{
    return SetupPairs({{"1 Igniter", 1},
                  {"2 Igniters", 2},
                  {"3 Igniters", 3},
                  {"4 Igniters", 4},
                  {"5 Igniter", 5},
                  {"6 Igniters", 6},
                  {"7 Igniters", 7},
                  {"8 Igniters", 8}});
}

TItems CylinderItems() { return SetupPairs({{"3 Cylinders", 3}, {"4 Cylinders", 4}, {"6 Cylinders", 6}, {"8 Cylinders", 8}}); }

// Model 100 is the only one whose cylinder combo is disabled.
bool CylindersEnabled(uint16_t Model) { return Model != 100; }

bool HasArrangementGuards(uint16_t Model) { return SetupOldModel(Model) || Model == 140; }

bool RefuseCylinders(uint16_t Model, int ArrangementIndex, std::optional<int> Cylinders)
{
    // Index 0 is "2 Group 360"; an empty cylinder selection never equals 6, so it never refuses.
    return HasArrangementGuards(Model) && ArrangementIndex == 0 && Cylinders == 6;
}

bool ReplaceArrangement(uint16_t Model, int ArrangementIndex, std::optional<int> Cylinders)
{
    // The same condition as the refusal; on true the caller stores GroupGuardItem instead.
    return RefuseCylinders(Model, ArrangementIndex, Cylinders);
}

// ---------------------------------------------------------------- generated lists

QStringList DwellItems()
{
    QStringList l;
    // 81 items from 0 to 5 ms in steps of 0.0625, e.g. i = 3 gives "0.1875 ms".
    for (int i = 0; i <= 80; ++i) l << quillon::FloatToStr(i * 0.0625) + QStringLiteral(" ms");
    return l;
}

namespace {
QStringList SetupTeeth(const QString &First, int Last)
{
    // The first item takes index 0, so each item's index equals its tooth count: 361 trigger items
    // and 101 index-tooth items.
    QStringList l{First};
    for (int i = 1; i <= Last; ++i) l << QStringLiteral("%1 Teeth").arg(i);
    return l;
}
} // namespace

QStringList TriggerTeethItems() { return SetupTeeth(QStringLiteral("One tooth per cylinder"), 360); }

QStringList IndexToothItems() { return SetupTeeth(QStringLiteral("None"), 100); }

QString PressureText(double Kpa, int PressUnit)
{
    switch (PressUnit) {
    case 1: return quillon::FormatFloat(QStringLiteral("0.00"), Kpa * 0.145038) + QStringLiteral(" PSI");
    case 2: return quillon::FormatFloat(QStringLiteral("0.0000"), Kpa * 0.01) + QStringLiteral(" BAR");
    case 3: return quillon::FormatFloat(QStringLiteral("0.00"), Kpa * 0.2953) + QStringLiteral(" inHg");
    // Any unit other than 1 to 3 shows kPa; 100 kPa in unit 1 gives "14.50 PSI" and in unit 2
    // gives "1.0000 BAR".
    default: return quillon::FormatFloat(QStringLiteral("0.0"), Kpa) + QStringLiteral(" KPA");
    }
}

TItems BoostCutItems(int PressUnit)
{
    TItems t;
    SetupAdd(t, QStringLiteral("Off"), 0);
    // The item value is i: 1 shows -99.5 kPa, 200 shows 0 kPa and 1024 shows 412 kPa.
    for (int i = 1; i <= 1024; ++i) SetupAdd(t, PressureText(i / 2.0 - 100, PressUnit), i);
    return t;
}

QStringList DecelCutItems(int PressUnit)
{
    QStringList l{QStringLiteral("Not used")};
    // Item 1 is -99 kPa and item 100 is 0; in kPa it is a bare integer with "KPA" and no space,
    // while other units go through PressureText.
    for (int p = -99; p <= 0; ++p)
        l << (PressUnit == 0 ? QString::number(p) + QStringLiteral("KPA") : PressureText(p, PressUnit));
    return l;
}

// ---------------------------------------------------------------- conversions

quillon::screens::TConversion FireCountConversion()
{
    return quillon::screens::conversions::Linear(1, 1, -1, QStringLiteral("0"));
}

quillon::screens::TConversion RevTempConversion()
{
    return quillon::screens::conversions::Linear(1, 1, 20, QStringLiteral("0"));
}

quillon::screens::TConversion IgnDelayConversion()
{
    return quillon::screens::conversions::Linear(4, 0.25, 0, QStringLiteral("0"));
}

std::optional<int64_t> Hundredths(const QString &Text)
{
    const QString t = Text.trimmed();
    // Both the locale's separator and '.' are accepted.
    const QChar sep = quillon::DefaultFormatSettings().DecimalSeparator;
    int i = 0;
    bool negative = false;
    // A leading '+' is consumed and leaves the value positive.
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    int64_t whole = 0;
    int digits = 0;
    for (; i < t.size() && t[i].isDigit(); ++i, ++digits) {
        whole = whole * 10 + t[i].digitValue();
        // Very long integer parts give nothing instead of growing further.
        if (whole > 1'000'000'000) return std::nullopt;
    }
    int64_t fraction = 0;
    int places = 0;
    if (i < t.size() && (t[i] == sep || t[i] == u'.')) {
        // Fraction digits count towards digits, so ".5" is valid; digits past the second are read
        // but dropped, so "0.999" gives 99.
        for (++i; i < t.size() && t[i].isDigit(); ++i, ++digits)
            if (places < 2) {
                fraction = fraction * 10 + t[i].digitValue();
                ++places;
            }
    }
    // Trailing text, a lone sign or an empty string gives nothing; "5." passes with 500.
    if (i != t.size() || digits == 0) return std::nullopt;
    // Scales to exactly two places: "1.5" has fraction 5 with one place and ends as 150.
    for (; places < 2; ++places) fraction *= 10;
    const int64_t v = whole * 100 + fraction;
    return negative ? -v : v;
}

quillon::screens::TConversion LogStartDelayConversion()
{
    quillon::screens::TConversion c;
    c.ToShown = [](uint16_t Raw, QString &Text) { Text = quillon::FormatFloat(QStringLiteral("0#.00"), Raw / 100.0); };
    c.ToRaw = [](uint16_t &Raw, const QString &Text) {
        const std::optional<int64_t> v = Hundredths(Text);
        // Text that is not a plain decimal throws std::invalid_argument; the caller handles it.
        if (!v) throw std::invalid_argument("not a number");
        // Negative values or those above 0xFFFF hundredths raise ERangeError with its fixed range
        // text.
        if (*v < 0 || *v > 0xFFFF)
            throw quillon::bound::ERangeError(quillon::bound::RangeErrorText(QStringLiteral("0"), QStringLiteral("2.55")));
        Raw = uint16_t(*v);
    };
    return c;
}

// ---------------------------------------------------------------- CAN bus

QStringList CanPacketItemTexts()
{
    QStringList l{QStringLiteral("Off")};
    // 0x500 through 0x514 inclusive is 21 packets, plus "Off" makes the 22 of CanPacketItems; the
    // hex is upper case, e.g. "Packet  0x50A".
    for (int i = 0; i <= 0x14; ++i)
        l << QStringLiteral("Packet  0x") + QString::number(0x500 + i, 16).toUpper();
    return l;
}

QString CanPacketDescription(int Index)
{
    // Indexed like CanPacketItemTexts: entry 0 is "Off" and entry i describes packet 0x500 + i -
    // 1.
    static const char *const descriptions[CanPacketItems] = {
        "Off",
        "Packet ID: 0x500   RPM,  Manifold Press,  Throttle Position,  Spare",
        "Packet ID: 0x501   Air Temperature,  Engine Temperature,  Fuel Temperture,  Battery Volts",
        "Packet ID: 0x502   Ethanol Percentage,  Air Fuel Ratio 1,  Air Fuel Ratio 2,  Barometer",
        "Packet ID: 0x503   Injection Angle,  Ignition Timing,  Split Ign Timing,  Injection mS",
        "Packet ID: 0x504   Analogue 1,  Analogue 2,  Analogue 3,  Analogue 4",
        "Packet ID: 0x505   Analogue 5,  Analogue 6,  Analogue 7,  Analogue 8",
        "Packet ID: 0x506   Analogue 9,  Analogue 10,  Analogue 11,  Analogue 12",
        "Packet ID: 0x507   Analogue 13,  Spare,  Digital Inputs,  Spare",
        "Packet ID: 0x508   Knock Level Cyl 1,  Knock Level Cyl 2,  Knock Level Cyl 3,  Knock Level Cyl 4",
        "Packet ID: 0x509   Knock Level Cyl 5,  Knock Level Cyl 6,  Knock Level Cyl 7,  Knock Level Cyl 8",
        "Packet ID: 0x50A   Knock Level Cyl 9,  Knock Level Cyl 10,  Knock Level Cyl 11,  Knock Level Cyl 12",
        "Packet ID: 0x50B   Knock Count Cyl 1,  Knock Count Cyl 2,  Knock Count Cyl 3,  Knock Count Cyl 4",
        "Packet ID: 0x50C   Knock Count Cyl 5,  Knock Count Cyl 6,  Knock Count Cyl 7,  Knock Count Cyl 8",
        "Packet ID: 0x50D   Knock Count Cyl 9,  Knock Count Cyl 10,  Knock Count Cyl 11,  Knock Count Cyl 12",
        "Packet ID: 0x50E   Aux PWM 1 Duty,  Aux PWM 2 Duty,  Aux PWM 3 Duty,  Aux PWM 4 Duty",
        "Packet ID: 0x50F   Aux PWM 5 Duty,  Aux PWM 6 Duty,  Aux PWM 7 Duty,  Aux PWM 8 Duty",
        "Packet ID: 0x510   Injection mS Cyl 1,  Injection mS Cyl 2,  Injection mS Cyl 3,  Injection mS Cyl 4",
        "Packet ID: 0x511   Injection mS Cyl 5,  Injection mS Cyl 6,  Injection mS Cyl 7,  Injection mS Cyl 8",
        "Packet ID: 0x512   Ign Timing Cyl 1,  Ign Timing Cyl 2,  Ign Timing Cyl 3,  Ign Timing Cyl 4",
        "Packet ID: 0x513   Ign Timing Cyl 5,  Ign Timing Cyl 6,  Ign Timing Cyl 7,  Ign Timing Cyl 8",
        "Packet ID: 0x514   X Axis G-Force,  Y Axis G-Force,  Z Axis G-Force,  Spare",
    };
    // Out-of-range indexes return an empty string instead of reading past the table.
    if (Index < 0 || Index >= CanPacketItems) return {};
    return QLatin1String(descriptions[Index]);
}

TItems CanBaudItems()
{
    return SetupPairs({{"1000  Kbps (1 Mpbs)", 1}, {"  500  Kbps", 3}, {"  250  Kbps", 7}, {"  125  Kbps", 15}});
}

} // namespace quillon::config::setup
