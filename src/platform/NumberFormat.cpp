/*
 * Converts numbers to and from text without the C locale. ToDecimal turns a finite double into at
 * most 15 significant decimal digits plus an exponent, and both GeneralFormat (behind FloatToStr)
 * and FormatFloat build their text from that digit string; FormatFloat first lets RoundDigits cut
 * it to the pattern's decimal places. A pattern is parsed into Digit, Point and Literal items,
 * which are kept per thread in a small ring cache and reused. StrToFloat checks the syntax itself
 * and rewrites the text into the '.'-separated form that from_chars reads. StrToInt collects
 * digits in 64 bits so it can detect overflow, and every overload without settings reads the
 * shared DefaultFormatSettings.
 */
#include "NumberFormat.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace quillon {

namespace {

// This is also the exponent limit in GeneralFormat: a value with more than 15 integer digits is
// written in exponent form.
constexpr int kSignificantDigits = 15;

// A finite value as decimal digits: value = 0.d1d2d3... x 10^exponent.
// No trailing zeros; empty digits mean zero.
struct Decimal
{
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Example: 1234.5 prints as "1.23450000000000e+03". Without the point the digits are
// "123450000000000". The printed exponent 3 becomes 4 because the digits are read as 0.d1d2...,
// and stripping trailing zeros leaves "12345". Zero, including -0, returns empty digits, with
// negative taken from the sign bit.
Decimal ToDecimal(double value)
{
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0) return d;
    // The longest output, about 21 characters, fits with room to spare.
    char buf[64];
    // "d.dddddddddddddde+XX": correctly rounded to 15 significant digits. Read in
    // place: a grid formats every cell of a map at each refresh.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::scientific, kSignificantDigits - 1);
    const char *e = std::find(buf, res.ptr, 'e');
    for (const char *c = buf; c < e; ++c)
        if (*c != '.') d.digits += *c; // at most 15 digits: no allocation
    // from_chars for int rejects a leading '+', so it is skipped; a '-' stays and is parsed.
    const char *expText = e + 1 < res.ptr && e[1] == '+' ? e + 2 : e + 1;
    int exponent = 0;
    std::from_chars(expText, res.ptr, exponent);
    d.exponent = exponent + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Keeps `keep` leading digits, rounding half away from zero on the next digit.
void RoundDigits(Decimal &d, int keep)
{
    // Example: 0.996 kept to two decimals arrives with keep 2 on "996". The '6' rounds up, the
    // carry turns "99" into "00" and runs off the front, so a '1' is inserted and the exponent
    // rises to 1. The result is "1" x 10^1, that is 1. A negative keep means the value lies below
    // half of the last place, so it becomes zero.
    if (keep >= int(d.digits.size())) return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') d.digits[size_t(i--)] = '0';
        if (i >= 0) {
            ++d.digits[size_t(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

QString NonFinite(double value)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString GeneralFormat(double value, QChar sep)
{
    // NaN and infinities never reach ToDecimal; they come out as "NAN", "INF" and "-INF".
    if (!std::isfinite(value)) return NonFinite(value);
    const Decimal d = ToDecimal(value);
    if (d.digits.empty()) return QStringLiteral("0");
    QString out;
    if (d.negative) out += QLatin1Char('-');
    const QString digits = QString::fromLatin1(d.digits.data(), qsizetype(d.digits.size()));
    // 1e15 has digits "1" at exponent 16 and becomes "1E15", while 999999999999999 (exponent 15)
    // stays fixed. 0.0001 (exponent -3) stays "0.0001", and 0.00001 (exponent -4) becomes "1E-5".
    if (d.exponent > kSignificantDigits || d.exponent < -3) {
        out += digits.at(0);
        if (digits.size() > 1) {
            out += sep;
            out += digits.mid(1);
        }
        out += QLatin1Char('E');
        out += QString::number(d.exponent - 1);
        return out;
    }
    // A pure fraction puts -exponent zeros between the point and the digits: 0.05 is "5" at
    // exponent -1, giving "0.05".
    if (d.exponent <= 0) {
        out += QLatin1Char('0');
        out += sep;
        out += QString(-d.exponent, QLatin1Char('0'));
        out += digits;
        return out;
    }
    // When every digit lies before the point, the text is padded with zeros: 1200 is "12" at
    // exponent 4, giving "1200". Otherwise the digits are split at the exponent: 12.5 becomes
    // "12", separator, "5".
    if (digits.size() <= d.exponent) {
        out += digits + QString(d.exponent - digits.size(), QLatin1Char('0'));
    } else {
        out += digits.left(d.exponent);
        out += sep;
        out += digits.mid(d.exponent);
    }
    return out;
}

struct PatternItem
{
    enum Kind { Digit, Point, Literal } kind;
    QChar ch;     // '0' or '#' for Digit
    QString text; // for Literal
};

// Example: "0.##" gives Digit '0', Point, Digit '#', Digit '#'. The quoted text 'kg' becomes one
// Literal "kg". A quote with no closing quote takes the rest of the pattern as its literal.
std::vector<PatternItem> ParsePattern(const QString &pattern, QChar sep)
{
    std::vector<PatternItem> items;
    bool havePoint = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            items.push_back({PatternItem::Digit, c, {}});
        } else if (c == QLatin1Char('.') || c == sep) {
            // Only the first point counts; later ones are dropped.
            if (!havePoint) items.push_back({PatternItem::Point, c, {}});
            havePoint = true;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = pattern.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            items.push_back({PatternItem::Literal, {}, pattern.mid(i + 1, stop - i - 1)});
            // i lands on the closing quote, and the loop's ++i then steps past it.
            i = stop;
        } else {
            items.push_back({PatternItem::Literal, {}, QString(c)});
        }
    }
    return items;
}

// The parsed form of a pattern, kept per thread for the last few patterns: a grid
// formats all its cells with one pattern, and parsing it for each of them was most of
// the cost of showing a map.
const std::vector<PatternItem> &CachedPattern(const QString &pattern, QChar sep)
{
    struct Entry
    {
        QString pattern;
        QChar sep;
        std::vector<PatternItem> items;
    };
    // Each thread has its own ring of 16 entries, so no locking is needed. Entries are overwritten
    // in the order they were added, not by last use. The returned reference stays valid only until
    // 16 more patterns are cached on the same thread.
    thread_local std::array<Entry, 16> cache;
    thread_local size_t next = 0;
    for (const Entry &e : cache)
        if (e.sep == sep && !e.pattern.isNull() && e.pattern == pattern) return e.items;
    Entry &e = cache[next];
    next = (next + 1) % cache.size();
    e.items = ParsePattern(pattern, sep);
    e.pattern = pattern;
    e.sep = sep;
    return e.items;
}

} // namespace

FormatSettings &DefaultFormatSettings()
{
    static FormatSettings settings;
    return settings;
}

FormatSettings FormatSettingsFromLocale(const QLocale &locale)
{
    FormatSettings s;
    const QString point = locale.decimalPoint();
    // A decimal point longer than one character cannot fit a QChar, so the '.' default is kept.
    if (point.size() == 1) s.DecimalSeparator = point.at(0);
    // The first punctuation of the locale's short formats ("dd.MM.yy", "HH:mm").
    auto separatorOf = [](const QString &format, QChar fallback) {
        // Apostrophes, which quote text in Qt formats, and commas are skipped. "dd.MM.yy" yields
        // '.', and a format with no punctuation keeps the fallback.
        for (const QChar c : format)
            if (!c.isLetterOrNumber() && !c.isSpace() && c != QLatin1Char('\'') && c != QLatin1Char(',')) return c;
        return fallback;
    };
    s.DateSeparator = separatorOf(locale.dateFormat(QLocale::ShortFormat), s.DateSeparator);
    s.TimeSeparator = separatorOf(locale.timeFormat(QLocale::ShortFormat), s.TimeSeparator);
    return s;
}

void ApplyLocaleNumberFormat() { DefaultFormatSettings() = FormatSettingsFromLocale(QLocale()); }

int64_t Round(double value)
{
    if (std::isnan(value)) return 0;
    // The literal rounds to 2^63, one past the int64 maximum, so >= catches every value whose cast
    // would overflow.
    if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    const double lower = std::floor(value);
    const double diff = value - lower; // exact for every double below 2^52
    double r = lower;
    // 2.5 has lower 2, which is even, so it stays 2. 3.5 has lower 3, which is odd, so it becomes
    // 4. -2.5 has lower -3, which is odd, so it becomes -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(lower, 2.0) != 0)) r = lower + 1;
    return int64_t(r);
}

int64_t Trunc(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return int64_t(std::trunc(value));
}

QString FloatToStr(double value) { return FloatToStr(value, DefaultFormatSettings()); }

QString FloatToStr(double value, const FormatSettings &settings)
{
    return GeneralFormat(value, settings.DecimalSeparator);
}

QString FormatFloat(const QString &pattern, double value)
{
    return FormatFloat(pattern, value, DefaultFormatSettings());
}

QString FormatFloat(const QString &pattern, double value, const FormatSettings &settings)
{
    const QChar sep = settings.DecimalSeparator;
    // Patterns cannot show values this large: fall back to general format.
    if (pattern.isEmpty() || !std::isfinite(value) || std::fabs(value) >= 1e18)
        return GeneralFormat(value, sep);

    const std::vector<PatternItem> &items = CachedPattern(pattern, sep);
    // The first pass measures the pattern. Example: "#00.0#" gives intPlaces 3 with firstIntZero
    // 1, so minInt is 2 (at least two integer digits), and decPlaces 2 with lastDecZero 0, so
    // minDec is 1.
    int intPlaces = 0, decPlaces = 0, firstIntZero = -1, lastDecZero = -1;
    bool afterPoint = false;
    for (const PatternItem &it : items) {
        if (it.kind == PatternItem::Point) {
            afterPoint = true;
        } else if (it.kind == PatternItem::Digit) {
            if (afterPoint) {
                if (it.ch == QLatin1Char('0')) lastDecZero = decPlaces;
                ++decPlaces;
            } else {
                if (it.ch == QLatin1Char('0') && firstIntZero < 0) firstIntZero = intPlaces;
                ++intPlaces;
            }
        }
    }
    const int minInt = firstIntZero < 0 ? 0 : intPlaces - firstIntZero;
    const int minDec = lastDecZero + 1;

    Decimal d = ToDecimal(value);
    // The digit at index exponent is the first decimal, so exponent + decPlaces keeps the wanted
    // places. 2.345 with two places is "2345" at exponent 1: keep is 3, the '5' rounds up, and the
    // result is "235", that is 2.35.
    RoundDigits(d, d.exponent + decPlaces);
    // -0.004 with two places rounds to empty digits, so no minus sign is written.
    const bool negative = d.negative && !d.digits.empty();

    // Integer digits (no leading zeros; empty for zero) and decimals.
    std::string intDigits;
    // For values below 1 the exponent is at most 0, so intDigits stays empty. Zeros stand in for
    // digits that rounding or stripping removed: 1200 gives "1200".
    for (int i = 0; i < d.exponent; ++i)
        intDigits += i < int(d.digits.size()) ? d.digits[size_t(i)] : '0';
    // Exactly decPlaces decimals are built, and a negative idx gives the leading zeros of a
    // fraction. Trailing zeros past the last '0' placeholder are then dropped: 2.5 with "0.0#"
    // builds "50" and keeps "5".
    std::string decDigits;
    for (int j = 0; j < decPlaces; ++j) {
        const int idx = d.exponent + j;
        decDigits += (idx >= 0 && idx < int(d.digits.size())) ? d.digits[size_t(idx)] : '0';
    }
    while (int(decDigits.size()) > minDec && decDigits.back() == '0') decDigits.pop_back();

    QString out;
    if (negative) out += QLatin1Char('-');
    const int nInt = int(intDigits.size());
    int intSeen = 0, decSeen = 0;
    afterPoint = false;
    for (const PatternItem &it : items) {
        switch (it.kind) {
        case PatternItem::Literal:
            out += it.text;
            break;
        case PatternItem::Point:
            afterPoint = true;
            // The separator appears only when a decimal survives: 3 with "0.##" prints "3", not
            // "3.".
            if (!decDigits.empty()) out += sep;
            break;
        case PatternItem::Digit:
            if (afterPoint) {
                if (decSeen < int(decDigits.size())) out += QLatin1Char(decDigits[size_t(decSeen)]);
                ++decSeen;
            } else {
                // Place value of this placeholder: units are 0.
                const int place = intPlaces - 1 - intSeen;
                // Example: 12345 with "00" has places 1 and 0. The first placeholder writes "123"
                // and then its own "4"; the second writes "5".
                if (intSeen == 0) {
                    // Digits beyond the pattern's places all come out at the first one.
                    for (int p = nInt - 1; p > place; --p)
                        out += QLatin1Char(intDigits[size_t(nInt - 1 - p)]);
                }
                // Example: 5 with "#00" has minInt 2. Place 2 prints nothing, place 1 prints '0',
                // and place 0 prints '5', giving "05".
                if (place < nInt)
                    out += QLatin1Char(intDigits[size_t(nInt - 1 - place)]);
                else if (place < minInt)
                    out += QLatin1Char('0');
                ++intSeen;
            }
            break;
        }
    }
    return out;
}

std::optional<double> StrToFloat(const QString &text)
{
    return StrToFloat(text, DefaultFormatSettings());
}

std::optional<double> StrToFloat(const QString &text, const FormatSettings &settings)
{
    const QChar sep = settings.DecimalSeparator;
    // Only ASCII spaces are trimmed, at both ends.
    qsizetype i = 0, n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' ')) ++i;
    while (n > i && text.at(n - 1) == QLatin1Char(' ')) --n;

    std::string plain; // the same number in the form from_chars reads
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int mantissaDigits = 0;
    bool sawPoint = false;
    int firstNonZero = -1; // index among the mantissa digits
    bool sawNonZero = false;
    int intCount = 0;
    // Digits are copied to plain, and the settings' separator becomes '.', so "1,5" with ',' reads
    // as 1.5. The first other character ends the mantissa.
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            plain += char(c.unicode());
            ++mantissaDigits;
            if (!sawPoint) ++intCount;
            if (c != QLatin1Char('0') && !sawNonZero) {
                sawNonZero = true;
                firstNonZero = mantissaDigits - 1;
            }
        } else if (c == sep && !sawPoint) {
            sawPoint = true;
            plain += '.';
        } else {
            break;
        }
    }
    // Empty text, a lone sign or a lone separator has no digits and is rejected.
    if (mantissaDigits == 0) return std::nullopt;
    long long exp10 = 0;
    if (i < n && (text.at(i) == QLatin1Char('E') || text.at(i) == QLatin1Char('e'))) {
        ++i;
        bool expNegative = false;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
            expNegative = text.at(i) == QLatin1Char('-');
            ++i;
        }
        int expDigits = 0;
        for (; i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
            // exp10 stops growing once it reaches 100000, far beyond any double's range. A long
            // run of exponent digits therefore cannot overflow, while the result still overflows
            // or underflows as it should.
            if (exp10 < 100000) exp10 = exp10 * 10 + (text.at(i).unicode() - '0');
            ++expDigits;
        }
        if (expDigits == 0) return std::nullopt;
        if (expNegative) exp10 = -exp10;
        plain += 'e';
        plain += std::to_string(exp10);
    }
    if (i != n) return std::nullopt;
    // An all-zero mantissa is zero whatever its exponent, so "0E99999" never reaches from_chars;
    // the sign is kept as -0.0.
    if (!sawNonZero) return negative ? -0.0 : 0.0;

    double value = 0;
    const auto res = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // Example: "1E-400" has intCount 1 and firstNonZero 0, so 1 - 400 is below 0 and the result is
    // zero. "1E400" gives 401 and is rejected.
    if (res.ec == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large is not a number we can give.
        // The mantissa is 0.d x 10^(intCount - firstNonZero).
        if (intCount - firstNonZero + exp10 < 0) return negative ? -0.0 : 0.0;
        return std::nullopt;
    }
    // Text that from_chars does not consume entirely is rejected.
    if (res.ec != std::errc() || res.ptr != plain.data() + plain.size()) return std::nullopt;
    return negative ? -value : value;
}

double StrToFloatDef(const QString &text, double defaultValue)
{
    return StrToFloat(text).value_or(defaultValue);
}

double StrToFloatDef(const QString &text, double defaultValue, const FormatSettings &settings)
{
    return StrToFloat(text, settings).value_or(defaultValue);
}

std::optional<int32_t> StrToInt(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0')
               && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // A sign or hex prefix with nothing after it is rejected.
    if (i >= n) return std::nullopt;
    uint64_t acc = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        int digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else return std::nullopt;
        acc = acc * (hex ? 16 : 10) + uint64_t(digit);
        // The check runs after every digit, so acc never exceeds 16 x 0xFFFFFFFF + 15 and cannot
        // overflow 64 bits.
        if (acc > 0xFFFFFFFFull) return std::nullopt;
    }
    if (hex) {
        // Hex keeps the 32-bit pattern: "$FFFFFFFF" is -1, and "-$1" is also -1 through
        // two's-complement negation.
        const int32_t v = int32_t(uint32_t(acc));
        return negative ? int32_t(0u - uint32_t(v)) : v;
    }
    if (negative) {
        // The negative side reaches 0x80000000: "-2147483648" is accepted, and "2147483648" is
        // not.
        if (acc > 0x80000000ull) return std::nullopt;
        return int32_t(-int64_t(acc));
    }
    if (acc > 0x7FFFFFFFull) return std::nullopt;
    return int32_t(acc);
}

int32_t StrToIntDef(const QString &text, int32_t defaultValue)
{
    return StrToInt(text).value_or(defaultValue);
}

} // namespace quillon
