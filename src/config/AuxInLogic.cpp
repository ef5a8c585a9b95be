/*
 * Builds the texts, lists and view states of the auxiliary input settings, and converts between
 * the values typed there and the raw values stored for the ECU. The list builders return entries
 * in raw-value order, so a combo's item index is the stored value unless the list carries its own
 * Values. The view functions decide which tabs and controls are shown or enabled from the mode,
 * the model and the unit numbers, and return this as a TViewState or a small view struct. Each
 * *Raw converter returns nullopt for text that is not a number and throws ERangeError for a number
 * out of range; the matching *Text function formats a raw value back. CheckCreateTable and
 * TranslationFileProblem return an empty string when a table or file is acceptable, and otherwise
 * the first problem found, as a message.
 */
#include "AuxInLogic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "BoundControl.h"
#include "NumberFormat.h"
#include "TranslationRecord.h"
#include "TranslationTableRows.h"
#include "platform/DataSet.h"
#include "ValueRange.h"
#include "VykComPort.h"
#include "platform/ByteCodec.h"

namespace quillon::config {

using quillon::screens::TItems;
using quillon::screens::TViewState;
using quillon::screens::SetEnabled;
using quillon::screens::SetVisible;
using quillon::bound::ERangeError;
using quillon::bound::RangeErrorText;

// ---------------------------------------------------------------- value lists

QStringList AuxRpmValueList()
{
    // The index is the raw value: index 0 is Off and index i shows i times 50, so index 20 reads
    // "1000 RPM"; 256 entries in all.
    QStringList l{QStringLiteral("Off")};
    for (int i = 1; i <= 255; ++i) l << QString::number(i * 50) + QStringLiteral(" RPM");
    return l;
}

QStringList AuxLoadValueList(int PressConversion)
{
    QStringList l{QStringLiteral("Off")};
    for (int i = 1; i <= 255; ++i) {
        // Index i is 2i - 100 kPa, so index 1 is -98 and index 255 is 410. At index 100 (100 kPa)
        // the texts are "14.50 Psi", "1.0000 Bar", "29.53 InHg" or "100 Kpa".
        const double p = 2.0 * i - 100.0;
        switch (PressConversion) {
        case 1: l << quillon::FormatFloat(QStringLiteral("##0.00"), p * 0.145038) + QStringLiteral(" Psi"); break;
        case 2: l << quillon::FormatFloat(QStringLiteral("0.0000"), p * 0.01) + QStringLiteral(" Bar"); break;
        case 3: l << quillon::FormatFloat(QStringLiteral("##0.00"), p * 0.2953) + QStringLiteral(" InHg"); break;
        default: l << quillon::FormatFloat(QStringLiteral("##0"), p) + QStringLiteral(" Kpa"); break;
        }
    }
    return l;
}

QStringList AuxTpsValueList()
{
    QStringList l{QStringLiteral("Off")};
    // 101 entries, each index equal to its percentage.
    for (int i = 1; i <= 100; ++i) l << QString::number(i) + QLatin1Char('%');
    return l;
}

QStringList AuxNosFuelList()
{
    QStringList l{QString::asprintf("%3.2f mS", 0.0)};
    // 0.063 ms per step, so index 255 reads "16.065 mS".
    for (int i = 1; i <= 255; ++i) l << QString::asprintf("%2.3f mS", i * 0.063);
    return l;
}

QStringList AuxNosIgnList()
{
    QStringList l;
    // A quarter degree per step, from 0.00 up to 63.75 degrees at index 255.
    for (int i = 0; i <= 255; ++i) l << QString::asprintf("%2.2f Degrees", i * 0.25);
    return l;
}

QStringList AuxInchingList()
{
    QStringList l{QStringLiteral("0 mS - Off")};
    for (int i = 1; i <= 255; ++i) l << QString::number(i) + QStringLiteral(" mS");
    return l;
}

QStringList AuxResetWaitList()
{
    // 24 fixed texts whose spacing is uneven, so they are listed as text rather than computed; the
    // index is the raw value.
    static const char *const waits[] = {"0",     "0.250", "0.500", "0.750", "1.000", "1.300", "1.550", "1.850",
                                        "2.100", "2.350", "2.650", "2.900", "3.150", "3.400", "3.650", "3.950",
                                        "4.200", "4.450", "4.700", "4.950", "5.240", "5.500", "5.750", "6.000"};
    QStringList l;
    for (const char *w : waits) l << QLatin1String(w) + QStringLiteral(" seconds");
    return l;
}

QStringList AuxFuelTrimList()
{
    QStringList l;
    // The index is the signed trim plus 128: index 0 shows -102.40 %, index 128 shows 0.00 % and
    // index 255 shows 101.60 %.
    for (int i = -128; i <= 127; ++i) l << QString::asprintf("%3.2f %%", i * 0.8);
    return l;
}

QStringList AuxIgnTrimList()
{
    QStringList l;
    // Half a degree per step around index 128: index 0 is -64.0 Deg, index 128 is 0.0 Deg and
    // index 255 is 63.5 Deg.
    for (int i = 0; i <= 255; ++i) l << quillon::FormatFloat(QStringLiteral("#0.0"), (i - 128) / 2.0) + QStringLiteral(" Deg");
    return l;
}

TItems AuxTargetAfrItems()
{
    TItems items;
    // 44 items whose Values hold the raw tenths (115 to 158) and whose Texts show ratios 11.5 to
    // 15.8, so a caller selects by value and not by index.
    for (int i = 115; i <= 158; ++i) {
        items.Texts << quillon::FormatFloat(QStringLiteral("00.0"), i / 10.0);
        items.Values << QString::number(i);
    }
    return items;
}

QStringList AuxAllowedChangeList()
{
    QStringList l;
    for (int i = 0; i <= 50; ++i) l << QString::number(i) + QStringLiteral(" %");
    return l;
}

std::optional<QStringList> AuxOperatingRange(uint8_t LoadSource)
{
    QStringList l;
    // Load sources 0 to 4 give 63 kPa steps from -100 to 24 kPa, source 10 gives 0 to 80 %,
    // sources 5 to 8 give Off alone, and 9 or above 10 give nullopt.
    if (LoadSource <= 4) {
        for (int j = 0; j <= 62; ++j) l << QString::number(2 * j - 100) + QStringLiteral(" Kpa");
        return l;
    }
    if (LoadSource == 10) {
        for (int j = 0; j <= 80; ++j) l << QString::number(j) + QStringLiteral(" %");
        return l;
    }
    if (LoadSource <= 8) return QStringList{QStringLiteral("Off")};
    return std::nullopt;
}

QStringList AuxO2SensorList(uint16_t UnitVersion)
{
    QStringList l{QStringLiteral("Off"), QStringLiteral("Narrow Band 14.7"), QStringLiteral("Bosch 4 wire Wide Band")};
    // Units below version 10 get four entries; from version 10 on, entry 3 has a different meaning
    // and the list grows to ten, with analogue inputs 1 to 5 at indexes 5 to 9.
    if (UnitVersion < 10) {
        l << QStringLiteral("Bosch 5 wire with adapter");
        return l;
    }
    l << QStringLiteral("0 - 1 Volt adapter") << QStringLiteral("Future NOT USED");
    for (int a = 1; a <= 5; ++a) l << QStringLiteral("0 - 5 Volt on Analogue %1").arg(a);
    return l;
}

// ---------------------------------------------------------------- digital inputs

TAuxInModeView AuxInputModeView(int Mode)
{
    TAuxInModeView v;
    // Every mode except 12 clears all flags before setting its own, so a page never shows another
    // mode's controls; mode 12 leaves the TAuxInModeView defaults and only adds the pulse page.
    const auto hideAll = [&v] {
        v.RevLimit = v.IdleUp = v.NosFuel = v.NosIgn = v.IgnitionCut = v.ResetWait = v.Inching = false;
    };
    // Mode is the item value from AuxInputModeItems, not the list position.
    switch (Mode) {
    case 0:
    case 1:
    case 2: hideAll(); break;
    case 3:
        hideAll();
        v.RevLimit = true;
        v.RevLimitCaption = QStringLiteral("2 Step Rev Limit");
        v.CutLabels = false;
        v.Page = 3;
        break;
    case 4:
        hideAll();
        v.IdleUp = true;
        v.Page = 1;
        break;
    case 5:
        hideAll();
        v.NosFuel = v.NosIgn = true;
        v.Page = 2;
        break;
    case 6:
        hideAll();
        v.RevLimit = v.IgnitionCut = v.ResetWait = true;
        v.RedNote = true;
        v.CutLabels = true;
        v.RevLimitCaption = QStringLiteral("Gear cut above rev");
        v.Page = 3;
        break;
    case 7:
        hideAll();
        v.Inching = true;
        v.RevLimitCaption = QStringLiteral("Gear cut above rev");
        v.Page = 4;
        break;
    case 12:
        v.Page = 5;
        v.PulseInputs = true;
        break;
    default: break; // 8, 9, 10, 11 and above 12: the empty page
    }
    return v;
}

TItems AuxInputModeItems(bool LongList)
{
    // The values skip 9 and 11, so from "Switch to map 2" onward a text's position is not its
    // value (position 9 holds value 10).
    static const std::pair<const char *, int> modes[] = {
        {"Off", 0},
        {"Disable Turbo Antilag", 1},
        {"Air Conditioner Control", 2},
        {"Two-Step rev limiter", 3},
        {"Idle-up detection", 4},
        {"NOS Function", 5},
        {"Gear change ignition cut", 6},
        {"Transbrake inching button", 7},
        {"Traction Control", 8},
        {"Switch to map 2", 10},
        {"Pulse/Speed Input", 12},
    };
    TItems items;
    for (const auto &[text, value] : modes) {
        // The short list drops values 7 and 12, which shifts later positions again; callers map
        // through Values.
        if (!LongList && (value == 7 || value == 12)) continue;
        items.Texts << QLatin1String(text);
        items.Values << QString::number(value);
    }
    return items;
}

std::optional<TPulseView> AuxPulseView(int Item)
{
    // Items 0 to 2 are the only known ones; items 1 and 2 share their caption and differ only in
    // the flag.
    switch (Item) {
    case 0: return TPulseView{QStringLiteral("Divider"), false};
    case 1: return TPulseView{QStringLiteral("Pulses per revolution"), false};
    case 2: return TPulseView{QStringLiteral("Pulses per revolution"), true};
    default: return std::nullopt;
    }
}

// ---------------------------------------------------------------- anti-lag

std::optional<TAntiLagView> AuxAntiLagView(int Item, uint16_t ECUModel, uint16_t UnitVersion)
{
    TAntiLagView v;
    switch (Item) {
    // Item 0 shows only the note and skips the shared settings below.
    case 0: v.Note = true; return v;
    case 1:
        v.Rpm = v.Tps = true;
        v.TpsCaption = QStringLiteral("Turn on below TPS");
        break;
    case 2:
        v.Rpm = v.Tps = v.Pressure = true;
        // Item 2's TPS caption depends on the unit version, so units from version 7 get the
        // misfire wording.
        v.TpsCaption = UnitVersion >= 7 ? QStringLiteral("Activate Missfire Sequence") : QStringLiteral("Turn on above TPS");
        break;
    default: return std::nullopt;
    }
    v.Counts = v.FuelTrim = true;
    // The ignition trim is shown only below model 80, and the note appears exactly when the trim
    // is hidden.
    v.IgnTrim = ECUModel < 80;
    v.Note = !v.IgnTrim;
    return v;
}

// ---------------------------------------------------------------- engine protection

namespace {

// Surrounding spaces are dropped; a nullopt here makes each *Raw converter return nullopt rather
// than throw.
std::optional<double> TypedNumber(const QString &Typed) { return quillon::StrToFloat(Typed.trimmed()); }

// A typed value refused outside Low..High (shown in Format), with the tolerance of the
// shown decimals.
void RequireWithin(double Value, double Low, double High, const QString &Format, double Tolerance)
{
    // The limits may come from a conversion that falls as the raw value rises, so they are put in
    // order before the check.
    if (Low > High) std::swap(Low, High);
    // Tolerance admits a typed value that rounds to a shown limit: with one decimal and 0.05, a
    // value of 0.04 past the limit passes, while 0.06 past it is refused.
    if (Value < Low - Tolerance || Value > High + Tolerance)
        throw ERangeError(RangeErrorText(quillon::FormatFloat(Format, Low), quillon::FormatFloat(Format, High)));
}

} // namespace

QString ProtectDelayText(uint16_t Raw) { return quillon::FormatFloat(QStringLiteral("#0.000"), Raw * ProtectDelayStep); }

std::optional<uint16_t> ProtectDelayRaw(const QString &Typed)
{
    const std::optional<double> x = TypedNumber(Typed);
    if (!x) return std::nullopt;
    // Only a negative value is refused; anything above the top is clamped to ProtectDelayMaxRaw
    // below rather than refused.
    if (*x < 0) throw ERangeError(RangeErrorText(ProtectDelayText(0), ProtectDelayText(ProtectDelayMaxRaw)));
    // Halves go to the even step (the default rounding mode).
    const double steps = std::nearbyint(*x / ProtectDelayStep);
    // For example, a typed value of 2.5 steps becomes 2 and 3.5 steps becomes 4.
    return uint16_t(std::min<double>(steps, ProtectDelayMaxRaw));
}

QString ProtectTpsText(uint16_t Raw) { return quillon::FormatFloat(QStringLiteral("##0.0"), Raw / 10.0); }

std::optional<uint16_t> ProtectTpsRaw(const QString &Typed)
{
    const std::optional<double> x = TypedNumber(Typed);
    if (!x) return std::nullopt;
    // With zero tolerance, 100.05 is refused even though it would show as 100.0.
    RequireWithin(*x, 0, 100, QStringLiteral("##0.0"), 0);
    // Tenths of a percent: a typed 45.6 gives raw 456.
    return uint16_t(quillon::bound::TruncEntered(*x * 10.0));
}

QString ProtectLoadText(const TVykComPort &Port, uint16_t Raw) { return quillon::bound::PressureText(Port, Raw); }

std::optional<uint16_t> ProtectLoadRaw(const TVykComPort &Port, const QString &Typed)
{
    const std::optional<double> x = TypedNumber(Typed);
    if (!x) return std::nullopt;
    // -100 to 400 kPa are raw 0 to 1000.
    const int64_t raw = quillon::bound::PressureRaw(Port, *x);
    // The message gives the limits in the port's pressure unit, with the decimals that unit shows.
    if (raw < 0 || raw > 1000)
        throw ERangeError(RangeErrorText(Port.Convert_To_Pressure(0), Port.Convert_To_Pressure(1000),
                                         quillon::bound::PressureDecimals(Port)));
    return uint16_t(raw);
}

QString ProtectAfrText(const TVykComPort &Port, uint16_t Raw)
{
    return quillon::FormatFloat(QStringLiteral("#0.0"), Port.Convert_To_AFR(Raw));
}

std::optional<uint16_t> ProtectAfrRaw(const TVykComPort &Port, const QString &Typed)
{
    const std::optional<double> x = TypedNumber(Typed);
    if (!x) return std::nullopt;
    // The tolerance lets a value just beyond a limit through, so the clamp keeps the result a
    // byte.
    RequireWithin(*x, Port.Convert_To_AFR(0), Port.Convert_To_AFR(255), QStringLiteral("#0.0"), 0.05);
    return uint16_t(std::clamp<int>(Port.Convert_From_AFR(*x), 0, 255));
}

int ProtectInputDecimals(const TVykComPort &Port, int Input)
{
    namespace tr = quillon::translation;
    // Input is one-based; zero or a number past the last record has no table and shows whole
    // numbers.
    if (Input < 1 || size_t(Input) > tr::RecordCount) return 0;
    // The record of input n starts (n - 1) record sizes into the translation data.
    const auto rec = std::span<const uint8_t>(Port.TranslationData).subspan(size_t(Input - 1) * tr::RecordSize, tr::RecordSize);
    const size_t points = quillon::GetU8(rec, tr::OffColumnCount);
    // Without a table the threshold is a count.
    if (quillon::GetU8(rec, tr::OffActive) == 0 || points > tr::MaxPoints) return 0;
    int decimals = 0;
    // Each finite value's hundredths decide its decimals: 12.5 gives 50 and so one decimal, 3.14
    // gives 14 and so two, and 7.0 gives none. The input takes the largest of these.
    for (size_t i = 0; i < points; ++i) {
        const double v = quillon::GetF32LE(rec, tr::OffTranslationValue + 4 * i);
        if (!std::isfinite(v)) continue;
        // The table shows its values with at most two decimals.
        const int64_t hundredths = std::llround(std::fabs(v) * 100.0) % 100;
        decimals = std::max(decimals, hundredths == 0 ? 0 : hundredths % 10 == 0 ? 1 : 2);
    }
    return decimals;
}

namespace {

// Two decimals give "0.00", and none gives "0".
QString ProtectThresholdFormat(int Decimals) { return Decimals > 0 ? QStringLiteral("0.") + QString(Decimals, u'0') : QStringLiteral("0"); }

} // namespace

QString ProtectThresholdText(const TVykComPort &Port, int Input, uint16_t Raw)
{
    // The port's translation takes the zero-based input index, hence Input - 1.
    return quillon::FormatFloat(ProtectThresholdFormat(ProtectInputDecimals(Port, Input)),
                                Port.TranslateToAnalogue(0, Input - 1, Raw));
}

std::optional<uint16_t> ProtectThresholdRaw(const TVykComPort &Port, int Input, const QString &Typed)
{
    const std::optional<double> x = TypedNumber(Typed);
    if (!x) return std::nullopt;
    const int decimals = ProtectInputDecimals(Port, Input);
    // The input's range is what counts 0 and 4095 translate to; a table may run downward, so the
    // ends are then ordered.
    const double a = Port.TranslateToAnalogue(0, Input - 1, 0), b = Port.TranslateToAnalogue(0, Input - 1, 4095);
    const double low = std::min(a, b), high = std::max(a, b);
    // Half of the last shown decimal: 0.05 for one decimal, 0.5 for none.
    RequireWithin(*x, low, high, ProtectThresholdFormat(decimals), 0.5 * std::pow(10.0, -decimals));
    // Within the shown limits: the ends of the input's range.
    return Port.TranslateToDigital(0, Input - 1, std::clamp(*x, low, high));
}

QString ProtectTempText(const TVykComPort &Port, uint16_t Raw)
{
    return quillon::FormatFloat(QStringLiteral("#0.0"), Port.Convert_To_Temperature(Raw));
}

std::optional<uint16_t> ProtectTempRaw(const TVykComPort &Port, const QString &Typed)
{
    const std::optional<double> x = TypedNumber(Typed);
    if (!x) return std::nullopt;
    // The limits are what raw 0 and 255 convert to; the clamp below keeps a value let through by
    // the 0.5 tolerance within a byte.
    RequireWithin(*x, Port.Convert_To_Temperature(0), Port.Convert_To_Temperature(255), QStringLiteral("#0.0"), 0.5);
    return uint16_t(std::clamp<int>(Port.Convert_From_Temperature(*x), 0, 255));
}

// The stored value is one less than the count shown, so raw 0 shows "1".
QString FireCountText(uint32_t Raw) { return QString::number(Raw + 1); }

std::optional<uint16_t> FireCountRaw(const QString &Typed)
{
    const std::optional<double> x = TypedNumber(Typed);
    if (!x) return std::nullopt;
    // The fraction is dropped before the check, so "3.9" becomes 3 and is stored as 2; the shown 1
    // to 255 are stored as 0 to 254.
    const int64_t n = quillon::Trunc(*x);
    if (n < 1 || n > 255) throw ERangeError(RangeErrorText(QStringLiteral("1"), QStringLiteral("255")));
    return uint16_t(n - 1);
}

QStringList AuxAlarmCodeList()
{
    // 17 entries: index 0 is off, 1 to 8 are analogue inputs, 9 to 13 are digital inputs and 14 to
    // 16 the lambdas and engine temperature.
    QStringList l{QStringLiteral("Not Activated")};
    for (int a = 1; a <= 8; ++a) l << QStringLiteral("Acivated on Analog %1").arg(a);
    for (int d = 1; d <= 5; ++d) l << QStringLiteral("Acivated on Digital %1").arg(d);
    l << QStringLiteral("Acivated on Lambda 1") << QStringLiteral("Acivated on Lambda 2")
      << QStringLiteral("Acivated on Eng Temp");
    return l;
}

// ---------------------------------------------------------------- pages per model

namespace {

QString AnlTab(int n) { return QStringLiteral("AnlIn%1").arg(n); }
QString DigTab(int c) { return QStringLiteral("DigCircuit%1").arg(c); }

// The protection rows of analogue input n (1..8): comparison combo and threshold.
const char *const kAnalogueCompare[] = {"VykCombo10", "VykCombo11", "VykCombo12", "VykCombo13",
                                        "VykCombo14", "VykCombo15", "VykCombo23", "VykCombo24"};
// The comparison combos of digital inputs 1 to 5, indexed by n - 1 as in DigitalRow.
const char *const kDigitalCompare[] = {"VykCombo25", "VykCombo26", "VykCombo27", "VykCombo28", "VykCombo37"};

void AnalogueRow(TViewState &S, int n, bool On)
{
    // n is one-based (1 to 8); the threshold edits of the rows are VYKEdit15 to VYKEdit22, and
    // their Ignore boxes CheckBox4 to CheckBox11.
    SetEnabled(S, QLatin1String(kAnalogueCompare[n - 1]), On);
    SetEnabled(S, QStringLiteral("VYKEdit%1").arg(14 + n), On);
    // An "Ignore" box of a row out of use is out of use too; a row in use gets its
    // box's state from the next read of the threshold.
    if (!On) SetEnabled(S, QStringLiteral("CheckBox%1").arg(3 + n), false);
}

void DigitalRow(TViewState &S, int n, bool On) { SetEnabled(S, QLatin1String(kDigitalCompare[n - 1]), On); }

void AfrRow(TViewState &S, int n, bool On)
{
    // Air/fuel row n uses VYKEdit(22 + n) and CheckBox n, so rows 1 and 2 are VYKEdit23 and
    // VYKEdit24.
    SetEnabled(S, QStringLiteral("VYKEdit%1").arg(22 + n), On);
    if (!On) SetEnabled(S, QStringLiteral("CheckBox%1").arg(n), false);
}

} // namespace

TViewState AuxResetView(uint16_t ECUModel, uint8_t LoadSource1, uint8_t LoadSource2)
{
    TViewState s;
    // Models from 100 on have the extra analogue tabs and the second lambda page.
    const bool newer = ECUModel >= 100;
    for (int n : {5, 6, 7, 8, 10, 11, 12, 13}) SetVisible(s, AnlTab(n), newer);
    // Input 9 carries the second MAP sensor's signal where a load source uses it.
    const auto mapSensor = [](uint8_t Source) { return Source == 2 || Source == 3; };
    SetVisible(s, AnlTab(9), newer && !mapSensor(LoadSource1) && !mapSensor(LoadSource2));
    SetVisible(s, DigTab(6), true);
    SetVisible(s, DigTab(7), false);
    SetVisible(s, DigTab(8), false);
    SetVisible(s, QStringLiteral("LambdaPage2"), newer);
    // The first lambda page appears only for models 70, 80 and 81, so a model above 99 shows page
    // 2 without page 1.
    SetVisible(s, QStringLiteral("LambdaPage1"), ECUModel == 70 || ECUModel == 80 || ECUModel == 81);
    return s;
}

TViewState AuxModelView(uint16_t UnitType, uint16_t ECUModel)
{
    TViewState s;
    // Controls no branch names are left out of the state; a unit type other than 70, 80 or 81 with
    // a model up to 99 gives an empty state.
    if (UnitType == 70) {
        for (const QString &t : {DigTab(3), DigTab(4), AnlTab(3), AnlTab(4)}) SetEnabled(s, t, true);
        SetEnabled(s, DigTab(5), false);
        SetEnabled(s, AnlTab(5), false);
        for (int n = 5; n <= 8; ++n) AnalogueRow(s, n, false);
        AfrRow(s, 2, false);
        for (int n = 3; n <= 4; ++n) AnalogueRow(s, n, true);
        DigitalRow(s, 3, true);
        DigitalRow(s, 4, true);
        DigitalRow(s, 5, false);
        AfrRow(s, 1, true);
        SetEnabled(s, QStringLiteral("ITrim"), true);
    }
    // Model 81 is a model 80 with more outputs: its inputs are those of 80.
    if (UnitType == 80 || UnitType == 81) {
        for (int c = 3; c <= 5; ++c) {
            SetEnabled(s, DigTab(c), true);
            SetEnabled(s, AnlTab(c), true);
            AnalogueRow(s, c, true);
            DigitalRow(s, c, true);
        }
        for (int n = 6; n <= 8; ++n) AnalogueRow(s, n, false);
        AfrRow(s, 2, false);
        AfrRow(s, 1, true);
        SetEnabled(s, QStringLiteral("ITrim"), false);
    }
    // This block comes after the unit type blocks, so where both apply it is the last to set the
    // controls they share, ITrim included.
    if (ECUModel > 99) {
        for (int c = 3; c <= 5; ++c) {
            SetEnabled(s, DigTab(c), true);
            SetEnabled(s, AnlTab(c), true);
        }
        for (int n = 1; n <= 8; ++n) AnalogueRow(s, n, true);
        for (int n = 1; n <= 5; ++n) DigitalRow(s, n, true);
        AfrRow(s, 1, true);
        AfrRow(s, 2, true);
        SetEnabled(s, QStringLiteral("ITrim"), false);
    }
    return s;
}

// ---------------------------------------------------------------- analogue inputs

double AuxCountToMilliVolts(double Count, float MilliVoltCalc)
{
    // A zero, negative or NaN factor gives 0 rather than a division by it; the factor is counts
    // per millivolt.
    return MilliVoltCalc > 0 ? Count / double(MilliVoltCalc) : 0.0;
}

uint16_t AuxMilliVoltsToCount(double MilliVolts, float MilliVoltCalc)
{
    // The nearest count, not the one below: a count is 1.22 mV (4.88 mV on the older
    // ECUs), so a typed 1300 mV truncated to the count below would show again as 1299,
    // while the nearest count shows as typed wherever a count can.
    return quillon::bound::TruncToWord(std::round(MilliVolts * double(MilliVoltCalc)));
}

QString CheckCreateTable(const TCreateTableInput &In)
{
    // The checks run in a fixed order and stop at the first problem: point count, voltage range,
    // the order of the two voltages, then the unit values.
    if (In.Points < AuxMinPoints || In.Points > AuxMaxPoints)
        return QStringLiteral("A table has from %1 to %2 points.").arg(AuxMinPoints).arg(AuxMaxPoints);
    // Not (mv >= 0 && ...) is false for a NaN as well.
    for (double mv : {In.MinMilliVolts, In.MaxMilliVolts})
        if (!(mv >= 0 && mv <= 5000)) return QStringLiteral("The sensor voltage range lies within 0 to 5000 millivolts.");
    if (In.MinMilliVolts >= In.MaxMilliVolts) return QStringLiteral("Min Millivolts must be below Max Millivolts.");
    // Every point of the table lies between the two, so both ends within the values a
    // translation record holds keep the whole table within them.
    constexpr double most = quillon::translation::ValueLimit;
    // A NaN fails the comparison below too, so it is refused like a value that is too large.
    const std::pair<double, const char *> units[] = {{In.MinUnits, "Min Units"}, {In.MaxUnits, "Max Units"}};
    for (const auto &[value, caption] : units)
        if (!(std::abs(value) <= most))
            return QStringLiteral("%1: %2 is beyond the values a translation can hold.")
                .arg(QLatin1String(caption), QString::number(value));
    // The empty string means the input is acceptable.
    return {};
}

// For example, a resolution of 4096 gives counts 0 to 4095.
quillon::bound::TValueRange AuxCountRange(uint16_t ECUModel) { return {0, double(AuxResolution(ECUModel) - 1)}; }

namespace {

// A number of a file as its message shows it ("nan", "inf", "1e+300", "70000").
QString FileNumber(double Value) { return QString::number(Value, 'g', 9); }

// The lambda page's ratios: each point present and within the ratios the ECU takes.
QString LambdaFileProblem(const std::vector<TField *> &Points, int Count)
{
    // A point that is missing or empty is read as 0 and judged like any other value.
    for (int q = 0; q < Count; ++q) {
        const TField *f = size_t(q) < Points.size() ? Points[size_t(q)] : nullptr;
        const double v = f && !f->IsNull() ? f->AsFloat() : 0.0;
        if (!(v >= AfrTableLow && v <= AfrTableHigh))
            return QStringLiteral("point %1 holds %2: its air/fuel ratios are not all within %3 to %4")
                .arg(q + 1)
                .arg(FileNumber(v), quillon::FormatFloat(QStringLiteral("0.0"), AfrTableLow),
                     quillon::FormatFloat(QStringLiteral("0.0"), AfrTableHigh));
    }
    return {};
}

} // namespace

QString TranslationFileProblem(TDataSet &Table, const TTranslationFileLimits &Limits)
{
    using quillon::bound::FindRow;
    // The value row comes first because a lambda file needs only that row.
    if (!FindRow(Table, 1)) return QStringLiteral("it holds no translated values");
    const std::vector<TField *> points = quillon::bound::PointFields(Table);
    if (Limits.Lambda) return LambdaFileProblem(points, Limits.LambdaPoints);
    if (!FindRow(Table, 0)) return QStringLiteral("it holds no A/D counts");

    // The point count: the file's own, or for a table of the older layout the points
    // up to the first empty one (or one above the largest count), at most 20.
    int count = 0;
    // The fields read the count row here, as FindRow(Table, 0) has just made it current.
    if (const TField *stored = Table.FindField(quillon::bound::kColumnCountField)) {
        if (stored->IsNull()) return QStringLiteral("its point count is empty");
        const double n = stored->AsFloat();
        // A count of 7.5 or NaN is refused, and so is a whole count outside AuxMinPoints to
        // MostPoints.
        if (!(n >= AuxMinPoints && n <= Limits.MostPoints) || n != std::trunc(n))
            return QStringLiteral("its point count is %1; a table has from %2 to %3 points")
                .arg(FileNumber(n))
                .arg(AuxMinPoints)
                .arg(Limits.MostPoints);
        count = int(n);
        // Only the points from the first one up to the first empty count are counted, so a count
        // of 6 with point 4 empty reports 3.
        int present = 0;
        while (present < count && size_t(present) < points.size() && !points[size_t(present)]->IsNull()) ++present;
        if (present < count)
            return QStringLiteral("its point count is %1, but it holds %2 A/D counts").arg(count).arg(present);
    } else {
        // A count above 4096 ends the older layout's table just as an empty point does.
        while (count < std::min<int>(AuxMaxPoints, int(points.size()))) {
            const TField &f = *points[size_t(count)];
            if (f.IsNull() || f.AsFloat() > 4096) break;
            ++count;
        }
        if (count < AuxMinPoints)
            return QStringLiteral("it holds %1 points; a table has from %2 to %3 points")
                .arg(count)
                .arg(AuxMinPoints)
                .arg(Limits.MostPoints);
    }
    // The counts: whole numbers within the input's range, rising from point to point.
    double previous = -1;
    for (int q = 0; q < count; ++q) {
        const double n = points[size_t(q)]->AsFloat();
        if (!(n >= Limits.Counts.Min && n <= Limits.Counts.Max))
            return QStringLiteral("the A/D count of point %1 is %2; counts lie from %3 to %4")
                .arg(q + 1)
                .arg(FileNumber(n), FileNumber(Limits.Counts.Min), FileNumber(Limits.Counts.Max));
        // The comparison works on whole parts: 10.2 followed by 10.9 is refused (both are 10),
        // while 10.9 followed by 11.0 passes.
        if (q > 0 && !(std::trunc(n) > previous))
            return QStringLiteral("the A/D count of point %1 (%2) is not above the one before it (%3)")
                .arg(q + 1)
                .arg(FileNumber(n), FileNumber(previous));
        previous = std::trunc(n);
    }
    // The values: each present, and a number a translation holds.
    FindRow(Table, 1);
    for (int q = 0; q < count; ++q) {
        const TField *f = size_t(q) < points.size() ? points[size_t(q)] : nullptr;
        if (!f || f->IsNull()) return QStringLiteral("point %1 has no translated value").arg(q + 1);
        const double v = f->AsFloat();
        // A NaN or infinite value fails here as well.
        if (!(std::abs(v) <= quillon::translation::ValueLimit))
            return QStringLiteral("the translated value of point %1 is %2").arg(q + 1).arg(FileNumber(v));
    }
    return {};
}

} // namespace quillon::config
