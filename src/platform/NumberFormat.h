#pragma once
// Number rounding, formatting and parsing for the whole program. Every screen, file and log that turns numbers into text or back goes
// through these helpers; none of them depends on the C locale of the process.
//
// - Round: half to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); Trunc: toward zero.
// - FormatFloat(pattern, value): '0' a forced digit, '#' an optional digit, the
//   first '.' (or the settings' decimal separator) the decimal point, text in
//   single or double quotes and every other character copied as it stands.
//   The value is rounded half away from zero on its decimal digits, at the
//   number of digit places after the point. A value that rounds to zero shows
//   no minus sign ("0.0", never "-0.0"). Sections (';'), thousands separators
//   and exponent patterns are not interpreted. An empty pattern gives FloatToStr.
// - FloatToStr: general format with 15 significant digits; exponent form for
//   magnitudes from 1E15 up and below 0.0001, written "1E15", "1.5E-7".
// - StrToFloat / StrToInt: an empty optional for text that is not a number.
//
// Decimal digits are taken from the value's 15-significant-digit representation
// (the precision a double holds reliably), so a value entered as 1.005 formats
// with two decimals as "1.01", as the user expects.

#include <QChar>
#include <QString>

#include <cstdint>
#include <optional>

class QLocale;

namespace quillon {

struct FormatSettings
{
    QChar DecimalSeparator = QLatin1Char('.');
    QChar DateSeparator = QLatin1Char('/'); // between day, month and year in date texts
    QChar TimeSeparator = QLatin1Char(':'); // between hours and minutes in time texts
};

// The process-wide settings the helpers use when none are passed. They start
// with '.'; the program's start-up sets them once from the user's locale
// (ApplyLocaleNumberFormat), and from then on every number written as text and
// read back (datasets, settings, display) uses that separator.
FormatSettings &DefaultFormatSettings();
FormatSettings FormatSettingsFromLocale(const QLocale &locale);
// Sets DefaultFormatSettings from the default locale (QLocale(): the user's
// locale unless the program chose another).
void ApplyLocaleNumberFormat();

// Half to even. NaN gives 0; values beyond the 64-bit range are clamped.
int64_t Round(double value);
// Toward zero. NaN gives 0; values beyond the 64-bit range are clamped.
int64_t Trunc(double value);

QString FormatFloat(const QString &pattern, double value);
QString FormatFloat(const QString &pattern, double value, const FormatSettings &settings);

QString FloatToStr(double value);
QString FloatToStr(double value, const FormatSettings &settings);

// Leading and trailing spaces are allowed; then an optional sign, digits with at
// most one decimal separator (the settings' one only), an optional exponent
// ("E" or "e", optional sign, digits). Overflow is an error; underflow gives 0.
std::optional<double> StrToFloat(const QString &text);
std::optional<double> StrToFloat(const QString &text, const FormatSettings &settings);
double StrToFloatDef(const QString &text, double defaultValue);
double StrToFloatDef(const QString &text, double defaultValue, const FormatSettings &settings);

// 32-bit integer: leading spaces, an optional sign, then decimal digits or hex
// digits after "$" or "0x". Decimal text outside the 32-bit range is an error;
// hex text up to 8 digits wraps ("$FFFFFFFF" is -1).
std::optional<int32_t> StrToInt(const QString &text);
int32_t StrToIntDef(const QString &text, int32_t defaultValue);

} // namespace quillon
