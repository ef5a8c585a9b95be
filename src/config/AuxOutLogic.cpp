/*
 * Supplies the logic behind the auxiliary outputs screen. It builds each output's mode list for
 * older and newer models, the threshold and frequency value lists, and the page, threshold lists
 * and PWM table layout each mode shows. It converts idle settings between raw values and shown
 * text, reads and writes the per-output reminder notes in a byte block, and decides which tabs and
 * panels a unit shows. The functions share no state except function-local statics, which are built
 * once on first use.
 */
#include "AuxOutLogic.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "NumberFormat.h"
#include "ValueRange.h"
#include "link/accessors/AccessorTable.h"

namespace quillon::config {

using quillon::screens::TItems;
using quillon::screens::TViewState;

// ---------------------------------------------------------------- modes

namespace {

// Each entry's position equals its Value, and AuxOutModeSelection relies on that when it indexes
// this table by value.
constexpr TAuxMode kAuxOutOutputModes[] = {
    {"0 - Off", 0},
    {"1 - RPM activated relay", 1},
    {"2 - Load activated relay", 2},
    {"3 - TPS activated relay", 3},
    {"4 - Engine Temp activated relay", 4},
    {"5 - RPM & load activated relay", 5},
    {"6 - RPM & TPS activated relay", 6},
    {"7 - Fuel pump relay", 7},
    {"8 - Tacho output", 8},
    {"9 - RPM activated PWM", 9},
    {"10 - Load activated PWM", 10},
    {"11 - TPS activated PWM", 11},
    {"12 - Closed loop idle control", 12},
    {"13 - Air Con Clutch Control", 13},
    {"14 - Air Temp activated relay", 14},
    {"15 - Transbrake Inch Button", 15},
    {"16 - Ethanol % activated PWM", 16},
    {"17 - Lambda 1 Heater", 17},
    {"18 - Lambda 2 Heater", 18},
    {"19 - Future Use", 19},
    {"20 - VVT CAM 1", 20},
    {"21 - VVT CAM 2", 21},
    {"22 - VVT CAM 3", 22},
    {"23 - VVT CAM 4", 23},
    {"24 - Speed Activated PWM", 24},
};

// Outputs 5 to 8 offer a selection of the output modes, one of them under another
// name.
std::vector<TAuxMode> AuxOutModeSelection(std::initializer_list<int> Values, TAuxMode Renamed)
{
    // Every value must be 0 to 24, because it indexes kAuxOutOutputModes directly.
    std::vector<TAuxMode> modes;
    // The matching value takes Renamed whole. For example, the injector selection's 0 becomes "0 -
    // Injector Output" instead of "0 - Off".
    for (int v : Values) modes.push_back(v == Renamed.Value ? Renamed : kAuxOutOutputModes[v]);
    return modes;
}

const std::vector<TAuxMode> &AuxOutInjectorModes()
{
    // The list has twelve modes, but AuxModeItems shows older models only the first eleven, which
    // leaves out 18.
    static const std::vector<TAuxMode> modes =
        AuxOutModeSelection({0, 1, 2, 3, 4, 5, 6, 7, 13, 14, 17, 18}, {"0 - Injector Output", 0});
    return modes;
}

const std::vector<TAuxMode> &AuxOutExtendedModes()
{
    // Twenty-three modes, with 19 renamed. Newer models show outputs 5 to 8 this whole list.
    static const std::vector<TAuxMode> modes =
        AuxOutModeSelection({0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24},
                            {"19 - Closed Loop Boost Control", 19});
    return modes;
}

// Builds parallel Texts and Values lists, so the combo's item i stores the mode number as text.
TItems AuxOutModeRows(std::span<const TAuxMode> Modes, size_t Count)
{
    TItems items;
    // Count is capped at the list's size, so asking for more than the list holds is harmless.
    for (size_t i = 0; i < Count && i < Modes.size(); ++i) {
        items.Texts << QLatin1String(Modes[i].Text);
        items.Values << QString::number(Modes[i].Value);
    }
    return items;
}

} // namespace

std::span<const TAuxMode> AuxOutputModes() { return kAuxOutOutputModes; }
std::span<const TAuxMode> AuxInjectorModes() { return AuxOutInjectorModes(); }
std::span<const TAuxMode> AuxExtendedModes() { return AuxOutExtendedModes(); }

// Models from 100 up count as newer. An Output below 1 takes the first branch like outputs 1 to 4.
TItems AuxModeItems(int Output, uint16_t Model, uint16_t Version)
{
    const bool newer = Model >= 100;
    // Older models stop after mode 16, the first seventeen entries. Newer models get all
    // twenty-five.
    if (Output <= 4) return AuxOutModeRows(kAuxOutOutputModes, newer ? std::size(kAuxOutOutputModes) : 17);
    // For older models, the first eleven injector modes are 0 to 7, 13, 14 and 17.
    if (Output <= 8) return newer ? AuxOutModeRows(AuxOutExtendedModes(), AuxOutExtendedModes().size()) : AuxOutModeRows(AuxOutInjectorModes(), 11);
    if (!newer) return {};
    // Outputs 9 and up exist only on newer models. They show modes 0 to 7 from version 20 on, and
    // 0 to 6 before.
    return AuxOutModeRows(kAuxOutOutputModes, Version >= 20 ? 8 : 7);
}

// ---------------------------------------------------------------- value lists

namespace {

// A format pattern shared by the psi and inHg texts, built once.
const QString &TAuxOutwoDecimals()
{
    static const QString f = QStringLiteral("##0.00");
    return f;
}

const QString &AuxOutFourDecimals()
{
    static const QString f = QStringLiteral("0.0000");
    return f;
}

// kPa in the unit of a pressure conversion.
double AuxOutPressureFactor(int PressConversion)
{
    // Multiplies kPa into the unit: 1 is psi, 2 is bar and 3 is inHg, as PressureWord and
    // LoadValueList name them. Any other value keeps kPa.
    switch (PressConversion) {
    case 1: return 0.145038;
    case 2: return 0.01;
    case 3: return 0.2953;
    default: return 1.0;
    }
}

// A pressure given in kPa, in the unit of the conversion, without the unit.
QString AuxOutPressureText(double Kpa, int PressConversion)
{
    // For example, 100 kPa under conversion 1 is 14.5038. It takes two decimals for psi or inHg,
    // four for bar and none for kPa.
    const double shown = Kpa * AuxOutPressureFactor(PressConversion);
    switch (PressConversion) {
    case 1: case 3: return FormatFloat(TAuxOutwoDecimals(), shown);
    case 2: return FormatFloat(AuxOutFourDecimals(), shown);
    default: return FormatFloat(QStringLiteral("##0"), shown);
    }
}

// "Off" for raw 0, then Text(i) for raw 1 to Last.
template <class TText> QStringList AuxOutOffThen(int Last, TText Text)
{
    // A list's index is the raw value, so it has Last + 1 entries.
    QStringList l{QStringLiteral("Off")};
    for (int i = 1; i <= Last; ++i) l << Text(i);
    return l;
}

} // namespace

QStringList RpmValueList()
{
    // Raw i is 50·i RPM. Raw 255 is 12750 RPM.
    return AuxOutOffThen(255, [](int i) { return QString::number(50 * i) + QStringLiteral(" RPM"); });
}

QStringList LoadValueList(int PressConversion)
{
    // Unit texts follow the conversion's order. A conversion outside 1 to 3 falls back to " Kpa",
    // the same as AuxOutPressureText's default.
    static const char *const units[] = {" Kpa", " Psi", " Bar", " InHg"};
    const QLatin1String unit(units[PressConversion >= 1 && PressConversion <= 3 ? PressConversion : 0]);
    // Raw i is 2·i − 100 kPa: raw 1 is −98 kPa, raw 50 is 0 and raw 255 is 410 kPa, then
    // converted.
    return AuxOutOffThen(255, [&](int i) { return AuxOutPressureText(2.0 * i - 100, PressConversion) + unit; });
}

QStringList TempValueList(int TempConversion)
{
    return AuxOutOffThen(255, [TempConversion](int i) {
        // Raw i is i − 20 °C. For example, raw 120 is 100 °C, 212 °F or 373 K. Kelvin is written
        // as i + 253, the same as t + 273.
        const double t = i - 20;
        switch (TempConversion) {
        case 1: return FormatFloat(QStringLiteral("##0 Deg F"), t * 1.8 + 32);
        case 2: return FormatFloat(QStringLiteral("##0 Deg K"), i + 253);
        default: return FormatFloat(QStringLiteral("##0 Deg C"), t);
        }
    });
}

QStringList TpsValueList()
{
    // Raw i is i percent, up to 100, so the list has 101 entries.
    return AuxOutOffThen(100, [](int i) { return QString::number(i) + QStringLiteral("%"); });
}

TItems ChannelFrequencyItems()
{
    // The divisors the parameter's record takes, each shown as its frequency, from the
    // lowest frequency up.
    TItems items;
    const auto &divisors = quillon::accessors::kChannelFrequencyDivisors;
    // The divisor table is walked from its end. The stored value is the divisor itself, and the
    // text is the frequency ChannelFrequencyHz gives for it.
    for (auto it = divisors.rbegin(); it != divisors.rend(); ++it) {
        const uint16_t n = *it;
        items.Texts << QString::number(quillon::accessors::ChannelFrequencyHz(n)) + QStringLiteral(" Hertz");
        items.Values << QString::number(n);
    }
    return items;
}

QStringList BasePwmFrequencyList()
{
    // Index 0 repeats index 1's text. Index i shows 3923 / i: i = 2 is 1961.50 Hz and i = 255 is
    // about 15.38 Hz.
    QStringList l{QStringLiteral("3923.00 Hz")};
    for (int i = 1; i <= 255; ++i) l << FormatFloat(QStringLiteral("###0.00"), 3923.0 / i) + QStringLiteral(" Hz");
    return l;
}

// ---------------------------------------------------------------- showing a mode

QString PressureWord(int PressConversion)
{
    // Conversion 0 and any unknown conversion both read KPA.
    switch (PressConversion) {
    case 1: return QStringLiteral("PSI");
    case 2: return QStringLiteral("BAR");
    case 3: return QStringLiteral("InHg");
    default: return QStringLiteral("KPA");
    }
}

QString SpeedWord(int SpeedConversion)
{
    // Any other conversion gives an empty word, and PwmLayout then shows mode 24's title empty.
    if (SpeedConversion == 1) return QStringLiteral("KPH");
    if (SpeedConversion == 2) return QStringLiteral("MPH");
    return {};
}

namespace {

QStringList AuxOutCaptions(const QString &Word)
{
    // The four threshold captions in a fixed order: on above, on below, off above, off below.
    return {QStringLiteral("On above ") + Word, QStringLiteral("On below ") + Word, QStringLiteral("Off above ") + Word,
            QStringLiteral("Off below ") + Word};
}

} // namespace

// A mode that no case names leaves v as constructed, and Changes is set only in the named cases.
TAuxModeView AuxModeView(int Mode, int PressConversion)
{
    TAuxModeView v;
    // Relay modes use page 0. Threshold B's captions are set only when WordB is not empty, and B
    // is enabled only when it has a real list.
    const auto relay = [&v](TThresholdList A, TThresholdList B, const QString &WordA, const QString &WordB) {
        v.Changes = true;
        v.Page = 0;
        v.ListA = A;
        v.ListB = B;
        v.CaptionsA = AuxOutCaptions(WordA);
        if (!WordB.isEmpty()) v.CaptionsB = AuxOutCaptions(WordB);
        v.EnabledA = true;
        v.EnabledB = B != TThresholdList::OffOnly;
    };
    const QString press = PressureWord(PressConversion);
    switch (Mode) {
    // Modes with no thresholds go to page 3, with both lists reduced to Off and disabled.
    case 0: case 7: case 8: case 15: case 17: case 18: case 20: case 21: case 22: case 23:
        v.Changes = true;
        v.Page = 3;
        v.ListA = v.ListB = TThresholdList::OffOnly;
        v.EnabledA = v.EnabledB = false;
        break;
    // Mode 13 shares mode 1's RPM thresholds, and mode 14 below shares mode 4's temperature
    // thresholds.
    case 1: case 13: relay(TThresholdList::Rpm, TThresholdList::OffOnly, QStringLiteral("RPM"), {}); break;
    case 2: relay(TThresholdList::Load, TThresholdList::OffOnly, press, {}); break;
    case 3: relay(TThresholdList::Tps, TThresholdList::OffOnly, QStringLiteral("TPS"), {}); break;
    case 4: case 14: relay(TThresholdList::Temp, TThresholdList::OffOnly, QStringLiteral("Temp"), {}); break;
    // The two-condition relays fill both lists. For example, mode 5 pairs RPM with load in the
    // current pressure word.
    case 5: relay(TThresholdList::Rpm, TThresholdList::Load, QStringLiteral("RPM"), press); break;
    case 6: relay(TThresholdList::Rpm, TThresholdList::Tps, QStringLiteral("RPM"), QStringLiteral("TPS")); break;
    // These cases must match IsPwmMode's set.
    case 9: case 10: case 11: case 16: case 24:
        v.Changes = true;
        v.Page = 1;
        v.Pwm = true;
        break;
    // Only mode 12 uses the idle page.
    case 12:
        v.Changes = true;
        v.Page = 2;
        v.Idle = true;
        break;
    default: break;
    }
    return v;
}

// Must keep the same modes as the PWM cases in AuxModeView.
bool IsPwmMode(int Mode) { return Mode == 9 || Mode == 10 || Mode == 11 || Mode == 16 || Mode == 24; }

TPwmLayout PwmLayout(int Mode, int PressConversion, int SpeedConversion)
{
    TPwmLayout p;
    // There are Columns − 1 headings, because c runs from 1: twenty-six headings, or nineteen for
    // speed.
    p.Columns = Mode == 24 ? 20 : 27;
    switch (Mode) {
    case 9: p.Title = QStringLiteral("Rpm"); break;
    case 10: p.Title = PressureWord(PressConversion); break;
    case 11: p.Title = QStringLiteral("Tps"); break;
    case 16: p.Title = QStringLiteral("Eth %"); break;
    case 24: p.Title = SpeedWord(SpeedConversion); break;
    default: break;
    }
    for (int c = 1; c < p.Columns; ++c) {
        switch (Mode) {
        // RPM runs 0 to 12500 in steps of 500.
        case 9: p.Headings << QString::number(500 * (c - 1)); break;
        // Load runs from −100 kPa in 20 kPa steps up to 400 kPa, shown in the pressure unit.
        case 10: p.Headings << AuxOutPressureText(20.0 * (c - 1) - 100, PressConversion); break;
        // Percent runs 0 to 125 in steps of 5.
        case 11: case 16: p.Headings << QString::number(5 * (c - 1)) + QStringLiteral(" %"); break;
        case 24: {
            // Speed steps are 20 apiece. Under conversion 1, k = 1 gives 20 × 1.621 = 32.42, which
            // is rounded.
            const int k = c - 1;
            // The km/h factor is the one the ECU's speed channel uses.
            p.Headings << QString::number(SpeedConversion == 1 ? Round(20.0 * k * 1.621) : int64_t(20 * k));
            break;
        }
        default: break;
        }
    }
    return p;
}

// In idle control mode the raw value is offset by 128: raw 128 shows 0 and raw 100 shows −28.
double PwmShown(uint16_t Raw, int Mode) { return Mode == IdleControlMode ? double(Raw) - 128 : double(Raw); }

// The inverse of PwmShown. A shown −10 stores 118, and a fraction is truncated after the offset is
// added.
int64_t PwmRaw(double Shown, int Mode) { return Trunc(Mode == IdleControlMode ? Shown + 128 : Shown); }

// ---------------------------------------------------------------- conversions

int IdleVacDecimals(int PressConversion) { return bound::UnitDecimals(0.5 * AuxOutPressureFactor(PressConversion)); }

namespace {

// Half kPa steps of a value in the unit, truncated toward zero.
int64_t IdleVacHalfSteps(double Shown, int PressConversion)
{
    // Divides back to kPa, then doubles it because one raw step is half a kPa.
    return bound::TruncEntered(2 * Shown / AuxOutPressureFactor(PressConversion));
}

} // namespace

QString IdleVacShown(uint16_t Raw, int PressConversion)
{
    // Raw r is r / 2 − 100 kPa, so raw 0 is −100 kPa and raw 200 is 0.
    const double shown = (Raw / 2.0 - 100) * AuxOutPressureFactor(PressConversion);
    // The lambda maps a shown value back to raw with the same +200 offset as IdleVacRaw.
    return bound::TruncatingShownText(shown, IdleVacDecimals(PressConversion), Raw, [PressConversion](double Value) {
        return IdleVacHalfSteps(Value, PressConversion) + 200;
    });
}

uint16_t IdleVacRaw(double Shown, int PressConversion)
{
    // Out-of-range values are clamped to 0 to IdleVacRawMax with no error, unlike IdleVacTypedRaw.
    return uint16_t(std::clamp<int64_t>(IdleVacHalfSteps(Shown, PressConversion) + 200, 0, IdleVacRawMax));
}

uint16_t IdleVacTypedRaw(double Shown, int PressConversion)
{
    const int64_t raw = IdleVacHalfSteps(Shown, PressConversion) + 200;
    // The error text gives the range in the unit: from −100·f up to the raw maximum's pressure.
    if (raw < 0 || raw > IdleVacRawMax) {
        const double f = AuxOutPressureFactor(PressConversion);
        throw bound::ERangeError(bound::RangeErrorText(-100 * f, (IdleVacRawMax / 2.0 - 100) * f, IdleVacDecimals(PressConversion)));
    }
    return uint16_t(raw);
}

// The raw value is stored inverted: raw 255 shows 0.00 and raw 226 shows 0.29.
QString IdleGainShown(uint16_t Raw) { return FormatFloat(QStringLiteral("#0.00"), (255.0 - Raw) / 100.0); }

uint16_t IdleGainRaw(double Gain)
{
    // Rounded to hundredths first, so 0.29 is 29 and not 28.999...
    const int64_t hundredths = Round(Gain * 100.0);
    // Only 0.00 to 2.55 can be stored, as 0 to 255 hundredths.
    if (hundredths < 0 || hundredths > 255)
        throw bound::ERangeError(bound::RangeErrorText(QStringLiteral("0.00"), FormatFloat(QStringLiteral("#0.00"), IdleGainMax)));
    // Inverted back, so a gain of 0.29 stores 226.
    return uint16_t(255 - hundredths);
}

// A whole digit before the point, also for 0 ("0.00", never ".00").
QString BiasShown(uint16_t Raw) { return FormatFloat(QStringLiteral("#0.00"), Raw); }

uint16_t BiasRaw(double Shown)
{
    // Rounded to the nearest whole value, so 12.6 stores 13.
    const int64_t raw = Round(Shown);
    if (raw < 0 || raw > 255) throw bound::ERangeError(bound::RangeErrorText(bound::kByteRange));
    return uint16_t(raw);
}

// ---------------------------------------------------------------- reminder notes

QString ReadAuxNote(std::span<const uint8_t> Notes, int Output)
{
    // Each output owns AuxNoteSize bytes from (Output − 1)·AuxNoteSize: a length byte, then
    // Latin-1 characters.
    const size_t at = size_t(Output - 1) * AuxNoteSize;
    // An output outside 1 to AuxNoteCount, or a block too short for the slot, reads as empty.
    if (Output < 1 || Output > AuxNoteCount || at + AuxNoteSize > Notes.size()) return {};
    // A length byte above AuxNoteMaxChars is clamped, so only that many characters are read.
    const int length = std::min<int>(Notes[at], AuxNoteMaxChars);
    return QString::fromLatin1(reinterpret_cast<const char *>(Notes.data() + at + 1), length);
}

void WriteAuxNote(std::span<uint8_t> Notes, int Output, const QString &Text)
{
    // Bad outputs and short blocks are ignored without writing anything.
    const size_t at = size_t(Output - 1) * AuxNoteSize;
    if (Output < 1 || Output > AuxNoteCount || at + AuxNoteSize > Notes.size()) return;
    // Characters outside the single-byte code page become '?'.
    const QByteArray bytes = Text.left(AuxNoteMaxChars).toLatin1();
    // The whole slot is zeroed first, so a shorter note leaves none of the old characters behind.
    std::fill_n(Notes.begin() + long(at), AuxNoteSize, uint8_t(0));
    Notes[at] = uint8_t(bytes.size());
    std::copy(bytes.begin(), bytes.end(), Notes.begin() + long(at) + 1);
}

// ---------------------------------------------------------------- what a model shows

TAuxUnit AuxUnitOf(const quillon::screens::TUnitInfo &Unit)
{
    TAuxUnit u;
    u.UnitType = Unit.UnitType;
    u.Model = Unit.ECUModel;
    u.Version = Unit.ECUVersion;
    // The staged mode and four consecutive cylinder output parameters starting at
    // CylinderOutputLocation decide which tabs are free.
    u.Staged = Unit.Param(StagedModeLocation);
    for (int k = 0; k < 4; ++k) u.CylinderOutputs[size_t(k)] = Unit.Param(CylinderOutputLocation + uint32_t(k));
    return u;
}

QString AuxTabName(int Output)
{
    // Outputs 1 to 4 on TabSheet10 to 13, 5 to 8 on TabSheet16 to 19, 9 to 16 on
    // TabSheet20 to 27.
    if (Output <= 4) return QStringLiteral("TabSheet%1").arg(9 + Output);
    // For example, output 5 is TabSheet16, 9 is TabSheet20 and 16 is TabSheet27.
    return QStringLiteral("TabSheet%1").arg(11 + Output);
}

QString StepperPanelName(int Output) { return QStringLiteral("StepperPanel%1").arg(Output); }

namespace {

void AuxOutFrequencyControls(TViewState &S, bool Shown)
{
    for (int n = 1; n <= 8; ++n) {
        // Output 1's combo has no number; the others are AuxFrequ2 to AuxFrequ8.
        quillon::screens::SetVisible(S, n == 1 ? QStringLiteral("AuxFrequ") : QStringLiteral("AuxFrequ%1").arg(n), Shown);
        // The combo's caption label goes with it.
    }
}

void AuxOutUpperTabs(TViewState &S, bool Shown)
{
    // The tabs for outputs 9 to 16 are always shown or hidden together.
    for (int n = 9; n <= 16; ++n) quillon::screens::SetVisible(S, AuxTabName(n), Shown);
}

} // namespace

// All three conditions must hold: not staged, model above 81, version above 18.
bool UpperOutputsShown(const TAuxUnit &Unit) { return Unit.Staged == 0 && Unit.Model > 81 && Unit.Version > 18; }

bool ThrottlePageShown(uint16_t Model) { return Model >= 100; }

TViewState AuxModelView(const TAuxUnit &Unit)
{
    using quillon::screens::SetEnabled;
    using quillon::screens::SetVisible;
    TViewState s;
    // Older units are chosen by unit type, while the newer branch below tests the model.
    const bool older = Unit.UnitType == 70 || Unit.UnitType == 80 || Unit.UnitType == 81;
    if (older) {
        for (int n = 5; n <= 8; ++n) {
            // Outputs 5 to 8 are usable only when the matching cylinder output parameter is 0.
            // Type 70 hides them altogether.
            const bool free = Unit.UnitType != 70 && Unit.CylinderOutputs[size_t(n - 5)] == 0;
            SetEnabled(s, AuxTabName(n), free);
            SetVisible(s, AuxTabName(n), Unit.UnitType != 70);
        }
        AuxOutUpperTabs(s, false);
        SetVisible(s, QLatin1String(ThrottleTabName), false);
        AuxOutFrequencyControls(s, false);
        for (int n = 1; n <= 4; ++n) SetVisible(s, StepperPanelName(n), false);
        SetVisible(s, QLatin1String(BasePwmPanelName), true);
        // Returns early, so an older unit never reaches the newer branch.
        return s;
    }
    // A unit that is neither older nor model 100 or up gets an empty view that changes nothing.
    if (Unit.Model >= 100) {
        SetVisible(s, QLatin1String(ThrottleTabName), true);
        for (int n = 5; n <= 8; ++n) {
            SetEnabled(s, AuxTabName(n), true);
            SetVisible(s, AuxTabName(n), true);
        }
        for (int n = 1; n <= 4; ++n) SetVisible(s, StepperPanelName(n), true);
        AuxOutFrequencyControls(s, true);
        SetVisible(s, QLatin1String(BasePwmPanelName), false);
        // Model 100 and up always passes UpperOutputsShown's model test, so this gives the same
        // answer.
        AuxOutUpperTabs(s, Unit.Staged == 0 && Unit.Version > 18);
    }
    return s;
}

TViewState AuxActivateView(const TAuxUnit &Unit)
{
    TViewState s;
    // Touches only the upper tabs; everything else on the screen keeps its state.
    AuxOutUpperTabs(s, UpperOutputsShown(Unit));
    return s;
}

std::optional<QStringList> ControlMotorItems(uint16_t Model)
{
    // Model 81 and any model between 81 and 99 get no list. When two items are offered, the
    // stepper is item 1.
    if (Model == 70 || Model == 80) return QStringList{QStringLiteral("PWM Motor")};
    if (Model >= 100) return QStringList{QStringLiteral("PWM Motor"), QStringLiteral("Stepper Motor")};
    return std::nullopt;
}

} // namespace quillon::config
