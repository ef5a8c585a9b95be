/*
 * Holds the race-dash translation tables and converts logged raw values into engineering values
 * and back. The tables are read from and written to the card's translation sectors, two per
 * sector, through the TSDCard sector calls; saving writes every sector and then flags the master
 * header so the device reloads them. Point curves are interpolated by ByPoints, and the reverse
 * direction searches rising and falling curves separately. Fixed conversions for temperature,
 * pressure, AFR, injector time and throttle follow the selected unit settings. DecodeRecordV1
 * turns one version-1 record into the value array that TranslateStream hands to OnReadLogData.
 */
#include "Translations.h"

#include "ByteCodec.h"
#include "LinkNumerics.h"
#include "NumberFormat.h"
#include "SDCard.h"
#include "SDCardLayout.h"
#include "ShortString.h"

#include <cmath>

using namespace quillon;
using quillon::linkmath::RoundDecimals;
using quillon::linkmath::Wrap16;

namespace {

// The points of one translation, its count bounded to the 20 it can hold.
struct Curve
{
    const TECUTranslation &t;
    // ColumnCount comes from the card and can exceed 20; capping it keeps DV and TV inside the
    // arrays.
    int n() const { return std::min<int>(t.ColumnCount, TECUTranslation::MaxPoints); }
    double DV(int k) const { return double(t.DigitalValue[size_t(k)]); }
    double TV(int k) const { return double(t.TranslationValue[size_t(k)]); }
};

// Raw to engineering by points: the segment of the highest point at or below v
// (searched from `first`; below the first point the first segment is extended),
// its rise rounded to whole units before it is added. NaN at the point gives 0.
double ByPoints(const Curve &c, double v, int first)
{
    // Worked: for the points (0,0), (100,50) and (200,150), v 150 picks i = 1, with span 100, rise
    // 100 and frac 0.5, giving 50 + 50 = 100.
    const int n = c.n();
    int i = 0;
    for (int k = first; k <= n - 1; ++k)
        if (c.DV(k) <= v) i = k;
    if (std::isnan(c.TV(i))) return 0.0;
    double span = 0.0, rise = 0.0;
    // At the last point there is no next one: rise stays 0, so the value is held flat beyond the
    // curve.
    if (i < n - 1) {
        span = c.DV(i + 1) - c.DV(i);
        rise = c.TV(i + 1) - c.TV(i);
    }
    // An equal or falling raw step would divide by zero or less, so the whole rise is taken
    // instead.
    const double frac = span > 0 ? (v - c.DV(i)) / span : 1.0;
    return c.TV(i) + double(Round(rise * frac));
}

// The air/fuel factor of the mixture modes 2 to 6.
double AFRFactor(int mode)
{
    switch (mode) {
    case 2: return 15.5 / 14.7;
    case 3: return 6.4 / 14.7;
    case 4: return 9.0 / 14.7;
    case 5: return 17.2 / 14.7;
    case 6: return 14.6 / 14.7;
    default: return 0.0;
    }
}

using Sector = std::array<uint8_t, CardLayout::SectorSize>;

} // namespace

// ---------------------------------------------------------------- the card

void TTranslations::LoadTranslationTables(bool FromSDCard)
{
    // Without a card, or when the card is not asked for, the tables in memory stay and are only
    // marked active.
    if (FromSDCard && FSDCard) {
        for (uint32_t i = 0; i < CardLayout::TranslationSectors; ++i) {
            Sector s{};
            // A sector that fails to read is skipped and its two tables keep their old contents;
            // the load still ends active.
            if (FSDCard->ReadSDCardSectors(0, CardLayout::TranslationSector + i, s)) continue;
            const CBytes all(s);
            // Sector 11 + i holds table 2i in its first TECUTranslation::Size bytes and table 2i +
            // 1 after them; sector 12, for example, holds tables 2 and 3.
            TranslationTablesV3[2 * i] = TECUTranslation::Read(all.first(TECUTranslation::Size));
            TranslationTablesV3[2 * i + 1] = TECUTranslation::Read(all.subspan(TECUTranslation::Size));
        }
    }
    FActive = true;
    ChangedValue = false;
    if (OnloadTable) OnloadTable();
}

bool TTranslations::WriteAllSectors()
{
    if (!FSDCard) return false;
    // Writing goes on after a failed sector so the rest still reach the card; the result is false
    // if any sector failed.
    bool ok = true;
    for (uint32_t i = 0; i < CardLayout::TranslationSectors; ++i) {
        Sector s{};
        TranslationTablesV3[2 * i].Write(Bytes(s).first(TECUTranslation::Size));
        TranslationTablesV3[2 * i + 1].Write(Bytes(s).subspan(TECUTranslation::Size));
        if (FSDCard->WriteSDCardSectors(0, CardLayout::TranslationSector + i, s)) ok = false;
    }
    return ok;
}

bool TTranslations::SaveTranslationTables()
{
    // Nothing is written unless a card is open and the tables were loaded or created here.
    if (!FSDCard || !FSDCard->FCardOpen || !FActive) return false;
    // The device reloads what the header flags: only tables written whole are flagged.
    return WriteAllSectors() && FSDCard->SaveHeaderChecked(false, true, false, false);
}

void TTranslations::SetNameAndUnit(int Entry)
{
    TECUTranslation &t = TranslationTablesV3[size_t(Entry)];
    // Entries past the end of ChannelNames get an empty name and unit, and a unit is taken only
    // for a named entry.
    const bool named = Entry < ChannelNames.size();
    const QByteArray name = named ? ToWin1252(ChannelNames[Entry]) : QByteArray();
    const QByteArray unit = named && Entry < ChannelUOM.size() ? ToWin1252(ChannelUOM[Entry]) : QByteArray();
    t.Name.Assign(std::string_view(name.constData(), size_t(name.size())));
    t.UOM.Assign(std::string_view(unit.constData(), size_t(unit.size())));
}

void TTranslations::AddTranslationTable(int ChannelNumber)
{
    if (ChannelNumber < 0 || ChannelNumber >= RaceDashTranslations) return;
    TECUTranslation &t = TranslationTablesV3[size_t(ChannelNumber)];
    t.TranslationMode = 0;
    t.Active = true;
    t.ChannelNumber = 255;
    t.CalcMode = 0;
    SetNameAndUnit(ChannelNumber);
    t.Condition_AB = 0;
    t.Condition_CD = 0;
    t.Value_A = 0.0f;
    t.Value_B = 0.0f;
    t.CalcChannel_A = 0;
    t.CalcChannel_B = 0;
    t.DigitalValue.fill(0);
    t.TranslationValue.fill(0.0f);
    // A fresh table starts with eleven points, all zero.
    t.ColumnCount = 11;
    ChangedValue = false;
}

bool TTranslations::Rewrite(void (TTranslations::*Renew)(int Entry))
{
    // Renew runs on every entry before any sector is written. The tables end active even when a
    // write failed; the result tells whether all sectors were written.
    for (int n = 0; n < RaceDashTranslations; ++n) (this->*Renew)(n);
    const bool ok = WriteAllSectors();
    FActive = true;
    ChangedValue = false;
    return ok;
}

bool TTranslations::CreateTranslationTables() { return Rewrite(&TTranslations::AddTranslationTable); }

bool TTranslations::RefreshTranslationTables() { return Rewrite(&TTranslations::SetNameAndUnit); }

void TTranslations::CloseTranslationTables()
{
    // Closing re-reads the card's master header and settings (the card test).
    if (FActive && FSDCard && FSDCard->Drive) FSDCard->IsVYKCard(FSDCard->Drive.get());
    // The tables are marked inactive even without a card, so SaveTranslationTables refuses until
    // the next load or create.
    FActive = false;
}

void TTranslations::MoveDownOne(int Start)
{
    // Entries Start .. 39 move to Start + 1 .. 40, copied from the top down so each moves before
    // it is overwritten; entry Start keeps its old contents.
    if (!FActive || Start < 0 || Start + 1 > 40) return;
    for (int a = 40; a >= Start + 1; --a) TranslationTablesV3[size_t(a)] = TranslationTablesV3[size_t(a - 1)];
}

void TTranslations::MoveUpOne(int Start)
{
    if (!FActive || Start < 0) return;
    // Entries Start + 1 .. 40 move up one place, copied from the bottom; entry 40 keeps its
    // contents and so appears twice.
    for (int s = Start; s <= 39; ++s) TranslationTablesV3[size_t(s)] = TranslationTablesV3[size_t(s + 1)];
}

// ---------------------------------------------------------------- points

void TTranslations::SetTranslationDigital(uint8_t C, uint8_t, uint8_t Index, uint16_t Value, bool)
{
    // An out-of-range table or point index is ignored; the unnamed parameters are not used.
    if (Index >= RaceDashTranslations || C >= MaxPoints) return;
    TranslationTablesV3[Index].DigitalValue[C] = Value;
    ChangedValue = true;
}

void TTranslations::GetTranslationDigital(uint8_t C, uint8_t, uint8_t Index, uint16_t &DataValue) const
{
    // An out-of-range table or point index reads as 0.
    DataValue = (Index < RaceDashTranslations && C < MaxPoints) ? TranslationTablesV3[Index].DigitalValue[C] : 0;
}

void TTranslations::SetTranslationAnalogue(uint8_t C, uint8_t, uint8_t Index, float Value, bool)
{
    if (Index >= RaceDashTranslations || C >= MaxPoints) return;
    TranslationTablesV3[Index].TranslationValue[C] = Value;
    ChangedValue = true;
}

void TTranslations::GetTranslationAnalogue(uint8_t C, uint8_t, uint8_t Index, float &DataValue) const
{
    DataValue = (Index < RaceDashTranslations && C < MaxPoints) ? TranslationTablesV3[Index].TranslationValue[C] : 0.0f;
}

bool TTranslations::IsNegCoefficient(uint8_t Channel) const
{
    if (Channel >= RaceDashTranslations) return false;
    const Curve c{TranslationTablesV3[Channel]};
    const int n = c.n();
    // Only the last two points decide: the values 10, 30, 20 count as falling.
    return n >= 2 && c.TV(n - 2) > c.TV(n - 1);
}

// ---------------------------------------------------------------- translating

double TTranslations::TranslateToAnalogue(int Mode, int Translation, uint16_t Value) const
{
    // Mode 2 is a single-bit test: a value with exactly one of its low eight bits set gives 1,
    // anything else gives 0.
    if (Mode == 2) {
        switch (Value) {
        case 1: case 2: case 4: case 8: case 16: case 32: case 64: case 128: return 1.0;
        default: return 0.0;
        }
    }
    if (Mode != 0) return 0.0;
    // This lookup uses the version-1 translation memory, not the V3 tables. A negative index
    // passes the raw value through.
    if (Translation < 0) return Value;
    if (Translation >= TTranslationMemory::Count) return 0.0;
    const TECUTranslation &t = TranslationData.Translations[size_t(Translation)];
    if (!t.Active) return Value;
    // The raw value is capped at 4095, and the search starts at point 1.
    return ByPoints(Curve{t}, Value > 4095 ? 4095 : Value, 1);
}

double TTranslations::TranslateToAnalogueV3(int Mode, int Translation, int16_t Value) const
{
    (void)Mode;
    if (Translation >= RaceDashTranslations) return 0.0;
    if (Translation < 0) return Value;
    const TECUTranslation &t = TranslationTablesV3[size_t(Translation)];
    const double v = Value;
    switch (t.TranslationMode) {
    case 0: return v;
    case 1: {
        const double a = t.Value_A;
        switch (t.Condition_AB) {
        case 0: return v + a;
        case 1: return v - a;
        case 2: return v * a;
        // A zero or negative factor gives 0 instead of a division.
        case 3: return a > 0 ? v / a : 0.0;
        default: return 0.0;
        }
    }
    case 2:
        // A table with no points, or with more than 20, gives 0.
        if (t.ColumnCount < 1 || t.ColumnCount > TECUTranslation::MaxPoints) return 0.0;
        return ByPoints(Curve{t}, Value > 4096 ? 4096 : v, 1);
    default: return 0.0;
    }
}

double TTranslations::TranslateToValue(uint8_t Channel, uint16_t AtoDValue) const
{
    if (Channel >= RaceDashTranslations) return 0.0;
    const TECUTranslation &t = TranslationTablesV3[Channel];
    // Only a table whose stored Active byte is exactly 1 translates, and fewer than two points
    // pass the raw value through.
    if (t.Active.Raw != 1) return AtoDValue;
    const Curve c{t};
    if (c.n() < 2) return AtoDValue;
    // Here the search starts at point 0, unlike the other lookups.
    return ByPoints(c, AtoDValue > 4096 ? 4096 : AtoDValue, 0);
}

uint16_t TTranslations::TranslateToDigitalV3(int Mode, int Translation, double Value) const
{
    // Reverses TranslateToAnalogueV3; only mode 0 is accepted, and any other mode gives 0.
    if (Translation >= RaceDashTranslations || Mode != 0) return 0;
    if (Translation < 0) return Wrap16(Trunc(Value));
    const TECUTranslation &t = TranslationTablesV3[size_t(Translation)];
    const double v = Value;
    switch (t.TranslationMode) {
    case 0: return Wrap16(Trunc(v));
    case 1: {
        const double a = t.Value_A;
        switch (t.Condition_AB) {
        // Each condition undoes its analogue one: an add becomes a subtract, a multiply a divide,
        // a divide a multiply. For example, condition 2 with factor 2 maps 50 back to 25.
        case 0: return Wrap16(Round(v - a));
        case 1: return Wrap16(Round(v + a));
        case 2: return a > 0 ? Wrap16(Round(v / a)) : 0;
        case 3: return Wrap16(Round(v * a));
        default: return 0;
        }
    }
    case 2: break;
    default: return 0;
    }

    const Curve c{t};
    const int n = c.n();
    // A rising curve is searched as ByPoints does, with raw and engineering values swapped.
    if (!IsNegCoefficient(uint8_t(Translation))) {
        int i = 0;
        for (int k = 1; k <= n - 1; ++k)
            if (v >= c.TV(k)) i = k;
        double dRaw = 0.0, dEng = 0.0;
        if (i < n - 1) {
            dRaw = c.DV(i + 1) - c.DV(i);
            dEng = c.TV(i + 1) - c.TV(i);
        }
        const double frac = dEng > 0 ? (v - c.TV(i)) / dEng : 1.0;
        // Worked, with points (0,0), (100,50) and (200,150): v 100 gives i = 1, dRaw 100, dEng 100
        // and frac 0.5, so the result is 100 + 50 = 150, which is the inverse of ByPoints.
        return Wrap16(Round(c.DV(i) + double(Round(dRaw * frac))));
    }
    // A falling curve: the first point at or below the value, interpolated towards
    // the point before it; below the curve's end, its last point.
    int j = -1;
    // The search stops at the first such point, because the values fall as k grows.
    for (int k = 0; k <= n - 1 && j < 0; ++k)
        if (v >= c.TV(k)) j = k;
    if (j < 0) return Wrap16(Round(c.DV(n - 1)));
    double dRaw = 0.0, dEng = 0.0;
    // At j = 0 there is no point before it, so the raw value of point 0 is returned.
    if (j >= 1) {
        dRaw = c.DV(j - 1) - c.DV(j);
        dEng = c.TV(j - 1) - c.TV(j);
    }
    const double frac = dEng > 0 ? (v - c.TV(j)) / dEng : 1.0;
    // Worked, with points (0,100) and (100,50): v 75 gives j = 1, dRaw -100, dEng 50 and frac 0.5,
    // so the result is 100 - 50 = 50.
    return Wrap16(Round(c.DV(j) + double(Round(dRaw * frac))));
}

// ---------------------------------------------------------------- fixed conversions

double TTranslations::Convert_To_Temperature(uint16_t Value) const
{
    const double v = Value;
    switch (FTempConversion) {
    // Raw 45 gives 25 in mode 0, 77 in mode 1 and 298 in mode 2.
    case 0: return v - 20.0;
    case 1: return (v - 20.0) * 1.8 + 32.0;
    case 2: return v - 20.0 + 273.0;
    default: return v;
    }
}

uint16_t TTranslations::Convert_From_Temperature(double Value) const
{
    switch (FTempConversion) {
    // Each mode is the inverse of Convert_To_Temperature, truncated toward zero.
    case 0: return Wrap16(Trunc(Value + 20.0));
    case 1: return Wrap16(Trunc((Value - 32.0) / 1.8 + 20.0));
    case 2: return Wrap16(Trunc(Value - 273.0 + 20.0));
    default: return Wrap16(Trunc(Value));
    }
}

double TTranslations::Convert_To_FuelTemperature(uint16_t Value) const
{
    // Raw 7 gives 30 in mode 0; an unknown mode returns the raw value unscaled.
    const double c = double(Value) * 10.0 - 40.0;
    switch (FTempConversion) {
    case 0: return c;
    case 1: return c * 1.8 + 32.0;
    case 2: return c + 273.0;
    default: return Value;
    }
}

double TTranslations::Convert_To_Pressure(uint16_t Value) const
{
    // Raw 400 gives 100 in mode 0 and 14.5038 in mode 1.
    const double x = (double(Value) - 200.0) / 2.0;
    switch (FPressConversion) {
    case 0: return x;
    case 1: return x * 0.145038;
    case 2: return x * 0.01;
    case 3: return x * 0.2953;
    default: return 0.0;
    }
}

uint16_t TTranslations::Convert_From_Pressure(double Value) const
{
    switch (FPressConversion) {
    // The value is scaled back, doubled and truncated before the 200 is added.
    case 0: return Wrap16(Trunc(Value * 2.0) + 200);
    case 1: return Wrap16(Trunc(Value / 0.145038 * 2.0) + 200);
    case 2: return Wrap16(Trunc(Value / 0.01 * 2.0) + 200);
    case 3: return Wrap16(Trunc(Value / 0.2953 * 2.0) + 200);
    default: return 0;
    }
}

double TTranslations::Convert_To_AFR(uint16_t Value) const
{
    // The raw value is in tenths: raw 147 is 14.7, which mode 0 returns as 1.0 and mode 1 as 14.7.
    const double f = double(Value) / 10.0;
    switch (FAFRConversion) {
    case 0: return RoundDecimals(f / 14.7, 2);
    case 1: return RoundDecimals(f, 1);
    case 2: case 3: case 4: case 5: case 6: return RoundDecimals(f * AFRFactor(FAFRConversion), 1);
    default: return 0.0;
    }
}

uint16_t TTranslations::Convert_From_AFR(double Value) const
{
    switch (FAFRConversion) {
    case 0: return Wrap16(Round(Value * 14.7 * 10.0));
    case 1: return Wrap16(Round(Value * 10.0));
    case 2: case 3: case 4: case 5: case 6: return Wrap16(Round(Value / AFRFactor(FAFRConversion) * 10.0));
    default: return 0;
    }
}

double TTranslations::Convert_To_MS(uint16_t Value) { return double(Value) * 0.262; }

uint16_t TTranslations::Convert_From_MS(double Value)
{
    // Worked: 100 divided by 0.262 truncates to 381, which the cap returns as 255.
    const uint16_t raw = Wrap16(Trunc(Value / 0.262));
    return raw > 255 ? 255 : raw;
}

double TTranslations::Convert_To_TPS(uint16_t Value) { return double(Value) / 10.0; }

uint16_t TTranslations::Convert_From_TPS(double Value)
{
    const uint16_t raw = Wrap16(Trunc(Value * 10.0));
    // Worked: 55.55 gives 555, and the result is capped at 1000.
    return raw > 1000 ? 1000 : raw;
}

double TTranslations::TruncWithStrText(double X)
{
    const FormatSettings &fs = DefaultFormatSettings();
    QString text = FloatToStr(X, fs);
    // A value written with an exponent has no digits to cut after two decimals:
    // below 1E-4 in size it cuts to 0, from 1E15 up it has no fraction at all.
    if (text.contains(QLatin1Char('E'))) return std::fabs(X) < 1.0 ? 0.0 : X;
    const qsizetype sep = text.indexOf(fs.DecimalSeparator);
    // Cutting two characters after the separator turns 3.14159 into 3.14 and -0.009 into -0.00.
    if (sep >= 0) text.truncate(sep + 3);
    const double cut = StrToFloat(text, fs).value_or(0.0);
    // A cut that reads back as zero is returned as positive 0, so no negative zero escapes.
    return cut == 0.0 ? 0.0 : cut;
}

// The cut is taken from the value's 15-digit text, whose digits can differ from X
// itself by a few parts in 1E15. Away from a step of 0.01 that difference cannot
// cross a step, so cutting X * 100 gives the same hundredths; the text's two
// decimals, read back, are the nearest double to those hundredths / 100, which is
// what the division gives. On a step, a value that is itself the nearest double to
// its hundredths (every 0.01 step a record holds) is its own text. Only what is
// left, values within 1E-12 of a step but not on it, huge or not finite, goes the
// way of the text.
double TTranslations::TruncWithStr(double X)
{
    if (std::isfinite(X) && std::fabs(X) < 1e13) {
        const double hundredths = X * 100.0;
        const double step = std::nearbyint(hundredths);
        // Away from a step, the hundredths are truncated toward zero: 1.239 gives 123.9, cut to
        // 123, returned as 1.23, while -0.005 gives 0.
        if (std::fabs(hundredths - step) > 1e-12 * std::max(1.0, std::fabs(hundredths))) {
            const double cut = std::trunc(hundredths);
            return cut == 0.0 ? 0.0 : cut / 100.0;
        }
        // A value that is on a step and is its own nearest double is returned unchanged, with zero
        // made positive.
        if (step / 100.0 == X) return X == 0.0 ? 0.0 : X;
    }
    return TruncWithStrText(X);
}

uint8_t TTranslations::GetBit(uint8_t BitNumber, uint8_t Data)
{
    // Bit numbers above 7 read as 0.
    return BitNumber > 7 ? 0 : uint8_t((Data >> BitNumber) & 1);
}

// ---------------------------------------------------------------- version-1 records

uint8_t TTranslations::CurrentDevice() const { return FSDCard ? FSDCard->CurrentDevice : 0; }

TTranslations::TLogValues TTranslations::DecodeRecordV1(const TlogRecordV1 &LogData) const
{
    TLogValues e{};
    const CBytes rec(LogData.AData);
    auto b = [&](size_t k) { return GetU8(rec, k); };
    auto W = [&](size_t k) { return GetU16BE(rec, k); };
    // Only devices numbered above 99 fill values 56 to 64 and bits 5 to 7; for older devices those
    // values stay 0.
    const bool newer = CurrentDevice() > 99;

    e[0] = b(7) / 10.0;
    e[1] = Convert_To_AFR(b(8));
    e[2] = Convert_To_AFR(b(9));
    e[3] = Convert_To_Temperature(b(10));
    e[4] = Convert_To_Temperature(b(11));
    e[5] = Convert_To_FuelTemperature(b(12));
    e[6] = b(13);
    e[7] = b(14);
    e[9] = b(16) * 2.8125;
    // Worked: a byte of 27 gives (27 - 23) x 0.25 = 1.0.
    for (size_t k = 0; k <= 9; ++k) e[10 + k] = (double(b(17 + k)) - 23.0) * 0.25;
    for (size_t k = 0; k <= 17; ++k) e[20 + k] = b(27 + k);
    e[38] = W(52);
    e[39] = Convert_To_Pressure(W(54));
    e[40] = W(56) / 10.0;
    e[41] = Convert_To_Pressure(W(58));
    for (size_t k = 0; k <= 8; ++k) e[42 + k] = W(60 + 2 * k) * 0.004;
    // These use version-1 tables 0 to 4; newer devices add tables 5 to 12 from word 88.
    for (size_t k = 0; k <= 4; ++k) e[51 + k] = TranslateToAnalogue(0, int(k), W(78 + 2 * k));
    if (newer) {
        for (size_t k = 0; k <= 7; ++k) e[56 + k] = TranslateToAnalogue(0, int(5 + k), W(88 + 2 * k));
        e[64] = W(104) / 10.0;
    }
    for (uint8_t k = 0; k <= 4; ++k) e[65 + k] = GetBit(k, b(15));
    if (newer)
        for (uint8_t k = 5; k <= 7; ++k) e[65 + k] = GetBit(k, b(15));
    for (size_t k = 0; k <= 11; ++k) e[73 + k] = W(106 + 2 * k);
    for (size_t k = 0; k <= 12; ++k) e[85 + k] = b(130 + k);
    for (size_t k = 0; k <= 13; ++k) e[98 + k] = W(143 + 2 * k);
    e[112] = Convert_To_Pressure(W(171));
    for (size_t k = 0; k <= 3; ++k) e[113 + k] = W(173 + 2 * k) / 10.0;
    // G-forces: signed 16-bit counts of thousandths of g.
    for (size_t k = 0; k <= 2; ++k) {
        // Worked: -1234 gives -1.234, which is cut to -1.23 g; the matching value below is -1.23 x
        // 9.81.
        e[120 + k] = TruncWithStr(double(GetI16BE(rec, 181 + 2 * k)) / 1000.0);
        e[123 + k] = e[120 + k] * 9.81;
    }
    for (size_t k = 0; k <= 4; ++k) e[126 + k] = W(187 + 2 * k);
    return e;
}

void TTranslations::TranslateStream(const TlogRecordV1 &LogData)
{
    const TLogValues values = DecodeRecordV1(LogData);
    // The record is decoded even when no handler is set.
    if (OnReadLogData) OnReadLogData(values);
}

#include "moc_Translations.cpp"
