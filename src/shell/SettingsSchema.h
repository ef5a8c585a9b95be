#pragma once
// Every key the program reads from its settings file "JOTXXX.INI", with its kind,
// its range or list and how keys relate. Nothing is read from the file except
// through TCheckedSettings, which holds each value to its key's rule before any
// of it is used: a value that breaks its rule is dropped (the reader then takes
// its default) and one line says which key held what, so start-up can warn once
// and carry on.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quillon::shell {

enum class TSettingKind {
    Integer,  // a whole number from Low to High
    Boolean,  // a whole number: 0 is false, any other true
    Digits,   // Low to High characters, each a digit 0-9
    Text,     // Low to High characters
    FileName, // Low to High characters naming a file, no folder
    Mask,     // a dotted IPv4 subnet mask: ones, then zeros
};

struct TSettingKey
{
    const char *Section;
    const char *Name;
    TSettingKind Kind;
    int32_t Low;     // Integer: least value; the others: least length
    int32_t High;    // Integer: greatest value; the others: greatest length
    const char *Default; // the start-up default, as the file would hold it
};

// Two integer keys where Low's value may not pass High's (the recorder stops below
// LogStop and starts at LogStart: a stop above the start would end each recording
// at its first row). Both fall back to their defaults when it does not hold.
struct TSettingRelation
{
    const char *Low;
    const char *High;
};

std::span<const TSettingKey> SettingsSchema();
std::span<const TSettingRelation> SettingsRelations();
const TSettingKey *FindSettingKey(const QString &Section, const QString &Name);

// Why Value breaks Key's rule, or nothing when it keeps it.
std::optional<QString> SettingProblem(const TSettingKey &Key, const QString &Value);

// The settings file read once and checked against the schema.
class TCheckedSettings
{
public:
    explicit TCheckedSettings(const QString &FileName);

    // The key's value when the file holds one that keeps its rule, else nothing.
    std::optional<QString> Value(const char *Section, const char *Name) const;
    QString Text(const char *Section, const char *Name, const QString &Default) const;
    int32_t Integer(const char *Section, const char *Name, int32_t Default) const;
    bool Boolean(const char *Section, const char *Name, bool Default) const;

    // One line per key that was dropped ("Key=value: why"), or for a file that
    // could not be read at all; empty when every value was taken.
    QStringList Problems() const { return m_problems; }
    // The one start-up warning, naming the file; empty when there is nothing to tell.
    QString Warning() const;

private:
    QString m_fileName;
    QStringList m_problems;
    std::vector<std::optional<QString>> m_values; // in the order of SettingsSchema()
};

} // namespace quillon::shell
