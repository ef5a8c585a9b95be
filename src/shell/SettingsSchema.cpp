/*
 * Defines the table of every settings key with its kind and bounds, checks single values against
 * it, and reads a settings file through that table. TCheckedSettings reads the file once through
 * TIniFile and keeps a value only when SettingProblem finds nothing wrong with it. Each dropped
 * value adds one problem line. After all keys are read, each relation is checked on the values in
 * effect, and where it fails both keys go back to their defaults. Readers then look keys up
 * case-insensitively and get the caller's default for a dropped or absent key, and Warning joins
 * all problem lines under one heading.
 */
#include "SettingsSchema.h"

#include <QRegularExpression>

#include <array>
#include <string_view>

#include "IniFile.h"
#include "NumberFormat.h"

namespace quillon::shell {

namespace {

using K = TSettingKind;

// The ranges are those the Application Setup dialog offers for the same value
// (its spin edits, its lists, the four-digit password mask).
constexpr std::array<TSettingKey, 17> Keys = {{
    {"APPLICATION", "LogStart", K::Integer, 0, 20000, "1500"},
    {"APPLICATION", "LogStop", K::Integer, 0, 20000, "1300"},
    // Fewer than four digits is kept: the lock dialog refuses it with its own message.
    {"APPLICATION", "TunePassword", K::Digits, 0, 4, "9173"},
    {"APPLICATION", "IP_Permanent", K::Boolean, 0, 0, "1"},
    {"APPLICATION", "Temp", K::Integer, 0, 2, "0"},
    {"APPLICATION", "Press", K::Integer, 0, 3, "0"},
    {"APPLICATION", "Speed", K::Integer, 0, 2, "1"},
    {"APPLICATION", "AFR", K::Integer, 0, 6, "0"},
    {"APPLICATION", "Connection", K::Integer, 0, 1, "0"},
    {"APPLICATION", "MAPUnits", K::Integer, 0, 2, "0"},
    {"APPLICATION", "MAPUnits2", K::Integer, 0, 1, "0"},
    // A name the style list does not hold leaves the current style; only its size is held.
    {"APPLICATION", "Style", K::Text, 0, 64, "Amethyst Kamri"},
    {"APPLICATION", "PC_SNM", K::Mask, 7, 15, "255.255.0.0"},
    {"APPLICATION", "CON_NAME", K::Text, 0, 256, "Local Area Connection"},
    {"APPLICATION", "uselambda", K::Integer, 0, 3, "0"},
    {"FILES", "HELP", K::FileName, 1, 255, "AUS_HELP.JHF"},
    {"HOST", "HelpEditWord", K::Text, 0, 32, "Ziva"},
}};

// LogStop may not exceed LogStart; the static_assert below stops the build if a relation names a
// key that is missing or not an Integer.
constexpr std::array<TSettingRelation, 1> Relations = {{{"LogStop", "LogStart"}}};

// Both section and name compare without regard to case, so "application"/"logstart" finds the
// LogStart key.
bool SameKey(const TSettingKey &k, const QString &Section, const QString &Name)
{
    return Section.compare(QLatin1String(k.Section), Qt::CaseInsensitive) == 0
        && Name.compare(QLatin1String(k.Name), Qt::CaseInsensitive) == 0;
}

std::optional<uint32_t> DottedQuad(const QString &Text)
{
    static const QRegularExpression quad(QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
    const QRegularExpressionMatch m = quad.match(Text);
    if (!m.hasMatch()) return std::nullopt;
    uint32_t v = 0;
    for (int i = 1; i <= 4; ++i) {
        const int octet = m.captured(i).toInt();
        if (octet > 255) return std::nullopt;
        v = (v << 8) | uint32_t(octet);
    }
    return v;
}

// A value as a message shows it: a long one cut, line breaks and controls as blanks.
QString Shown(const QString &Value)
{
    // Example: a 50-character value shows its first 40 characters and then "... (50 characters)".
    // Controls become blanks so a line break in the value cannot split its single problem line.
    constexpr int Longest = 40;
    QString v = Value.left(Longest);
    for (QChar &c : v)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    return Value.size() > Longest ? v + QStringLiteral("... (%1 characters)").arg(Value.size()) : v;
}

// Index of a key of a relation; relations name keys of the schema only (checked below).
constexpr size_t IndexOf(const char *Name)
{
    // Returns Keys.size() when no key has that name; being constexpr, it can run inside the
    // static_assert.
    for (size_t i = 0; i < Keys.size(); ++i)
        if (std::string_view(Keys[i].Name) == std::string_view(Name)) return i;
    return Keys.size();
}

// The static_assert below only passes when every relation names two existing Integer keys, so the
// constructor can index and parse them without checks.
constexpr bool RelationsNameKeys()
{
    for (const TSettingRelation &r : Relations)
        if (IndexOf(r.Low) == Keys.size() || IndexOf(r.High) == Keys.size()
            || Keys[IndexOf(r.Low)].Kind != K::Integer || Keys[IndexOf(r.High)].Kind != K::Integer)
            return false;
    return true;
}
static_assert(RelationsNameKeys());

} // namespace

// Both spans view static arrays and stay valid for the whole run.
std::span<const TSettingKey> SettingsSchema() { return Keys; }
std::span<const TSettingRelation> SettingsRelations() { return Relations; }

// Returns the first key matching case-insensitively, or nullptr when none does.
const TSettingKey *FindSettingKey(const QString &Section, const QString &Name)
{
    for (const TSettingKey &k : Keys)
        if (SameKey(k, Section, Name)) return &k;
    return nullptr;
}

std::optional<QString> SettingProblem(const TSettingKey &Key, const QString &Value)
{
    // Shared length test for the kinds bounded by length: Low and High count characters here. When
    // Low equals High, the message names one exact count.
    const auto length = [&]() -> std::optional<QString> {
        if (Value.size() < Key.Low || Value.size() > Key.High)
            return Key.Low == Key.High ? QStringLiteral("%1 characters expected").arg(Key.Low)
                                       : QStringLiteral("%1 to %2 characters expected").arg(Key.Low).arg(Key.High);
        return std::nullopt;
    };
    switch (Key.Kind) {
    // Example: Temp="5" is parsed, then fails the 0..2 range, giving "a whole number from 0 to 2
    // expected". Text that does not parse gets the same message.
    case K::Integer: {
        const std::optional<int32_t> v = StrToInt(Value);
        if (!v || *v < Key.Low || *v > Key.High)
            return QStringLiteral("a whole number from %1 to %2 expected").arg(Key.Low).arg(Key.High);
        return std::nullopt;
    }
    // Any whole number passes; Boolean() later reads every non-zero value as true.
    case K::Boolean:
        if (!StrToInt(Value)) return QStringLiteral("0 (off) or 1 (on) expected");
        return std::nullopt;
    // Length is checked first, so "12345" reports the digit limit and "12a4" reports "digits
    // only".
    case K::Digits: {
        if (length()) return QStringLiteral("up to %1 digits expected").arg(Key.High);
        for (const QChar c : Value)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return QStringLiteral("digits only expected");
        return std::nullopt;
    }
    case K::Text:
        if (auto p = length()) return p;
        for (const QChar c : Value)
            if (c.category() == QChar::Other_Control) return QStringLiteral("a control character");
        return std::nullopt;
    case K::FileName: {
        if (auto p = length()) return p;
        // Refuses "." and "..", and any value containing either separator, so "docs/AUS_HELP.JHF"
        // is rejected.
        if (Value == QLatin1String(".") || Value == QLatin1String("..") || Value.contains(QLatin1Char('/'))
            || Value.contains(QLatin1Char('\\')))
            return QStringLiteral("a file name without a folder expected");
        for (const QChar c : Value)
            if (c.category() == QChar::Other_Control) return QStringLiteral("a control character");
        return std::nullopt;
    }
    case K::Mask: {
        const std::optional<uint32_t> m = DottedQuad(Value);
        // A mask is ones from the top, then zeros: its complement plus one is a power of two.
        const uint32_t hostBits = m ? ~*m : 0;
        if (!m || (hostBits & (hostBits + 1)) != 0) return QStringLiteral("a subnet mask such as 255.255.0.0 expected");
        return std::nullopt;
    }
    }
    // Reached only for a Kind value outside the listed cases.
    return QStringLiteral("unknown kind");
}

TCheckedSettings::TCheckedSettings(const QString &FileName) : m_fileName(FileName)
{
    const TIniFile ini(FileName);
    // One empty slot per key, in table order; an empty slot means "use the default".
    m_values.resize(Keys.size());
    // A read error is recorded, but the key loop still runs.
    if (!ini.ReadError().isEmpty()) m_problems << QStringLiteral("The file cannot be read: %1.").arg(ini.ReadError());
    for (size_t i = 0; i < Keys.size(); ++i) {
        const TSettingKey &k = Keys[i];
        const QString section = QString::fromLatin1(k.Section), name = QString::fromLatin1(k.Name);
        // An absent key leaves its slot empty and adds no problem line.
        if (!ini.ValueExists(section, name)) continue;
        const QString v = ini.ReadString(section, name, QString());
        if (const std::optional<QString> why = SettingProblem(k, v)) {
            // Example line: "Temp=5: a whole number from 0 to 2 expected; the default 0 is used."
            m_problems << QStringLiteral("%1=%2: %3; the default %4 is used.").arg(name, Shown(v), *why,
                                                                                    QString::fromLatin1(k.Default));
            continue;
        }
        m_values[i] = v;
    }
    // Runs only after every key is read, so both sides of a relation are settled.
    for (const TSettingRelation &r : Relations) {
        const size_t low = IndexOf(r.Low), high = IndexOf(r.High);
        // The value in effect is the kept value, or otherwise the schema default, parsed; text
        // that does not parse counts as 0.
        const auto effective = [this](size_t i) {
            return StrToInt(m_values[i].value_or(QString::fromLatin1(Keys[i].Default))).value_or(0);
        };
        // Example: LogStop=1600 with LogStart absent compares 1600 with the default 1500, so the
        // relation fails.
        if (effective(low) <= effective(high)) continue;
        m_problems << QStringLiteral("%1=%2 is above %3=%4, so a recording would end at its first row; the "
                                     "defaults %1=%5 and %3=%6 are used.")
                          .arg(QString::fromLatin1(r.Low))
                          .arg(effective(low))
                          .arg(QString::fromLatin1(r.High))
                          .arg(effective(high))
                          .arg(QString::fromLatin1(Keys[low].Default), QString::fromLatin1(Keys[high].Default));
        // Both keys are reset, not just one. The defaults 1300 and 1500 keep the relation, while
        // one file value paired with the other's default might not.
        m_values[low].reset();
        m_values[high].reset();
    }
}

// A linear search over the table in the same order as m_values. A key outside the schema yields
// nothing.
std::optional<QString> TCheckedSettings::Value(const char *Section, const char *Name) const
{
    for (size_t i = 0; i < Keys.size(); ++i)
        if (SameKey(Keys[i], QString::fromLatin1(Section), QString::fromLatin1(Name))) return m_values[i];
    return std::nullopt;
}

QString TCheckedSettings::Text(const char *Section, const char *Name, const QString &Default) const
{
    return Value(Section, Name).value_or(Default);
}

int32_t TCheckedSettings::Integer(const char *Section, const char *Name, int32_t Default) const
{
    const std::optional<QString> v = Value(Section, Name);
    // A kept value that does not parse also falls back to Default.
    return v ? StrToInt(*v).value_or(Default) : Default;
}

bool TCheckedSettings::Boolean(const char *Section, const char *Name, bool Default) const
{
    // Maps Default to 1 or 0 so that a missing key returns it unchanged; any non-zero value reads
    // as true.
    return Integer(Section, Name, Default ? 1 : 0) != 0;
}

QString TCheckedSettings::Warning() const
{
    // An empty result means there is nothing to warn about.
    if (m_problems.isEmpty()) return {};
    return QStringLiteral("The settings file \"%1\" holds values the program cannot use:\n%2")
        .arg(m_fileName, m_problems.join(QLatin1Char('\n')));
}

} // namespace quillon::shell
