#pragma once
// Settings file in the INI format, with these rules:
//
// - Sections and keys are matched without regard to case; the first section of
//   a name and the first key of a name in it are the ones read and written.
// - Values are trimmed; a value enclosed in matching quotes loses them. Writes
//   quote a value only when that is needed to read it back unchanged (leading or
//   trailing blanks, enclosing quotes); line breaks in a value become spaces, so
//   a value can never add lines to the file.
// - ReadInteger/ReadBool/ReadFloat give the default when the key is missing or
//   its text is not a number; ReadBool is true for any integer but 0.
// - The file is read once, when the object is made (a missing or unreadable file,
//   one that is not a regular file, or one larger than MaxIniFileBytes, reads as
//   empty, and ReadError() says why unless it was missing): as UTF-16 when it starts
//   with a UTF-16 byte-order mark, else as UTF-8 when it is valid UTF-8, otherwise
//   as Windows-1252. Lines may end in CR LF, LF or CR alone.
// - Writes change the copy in memory and keep every other line (unknown keys,
//   comments, blank lines) where it is. UpdateFile writes the file atomically as
//   UTF-8 (Windows-1252 when it was read so and every character still fits), with
//   the line ending the file had, never larger than MaxIniFileBytes, and replaces the file only once
//   every byte is written (FileAccess.h). Pending changes are also written
//   when the object is destroyed, so no write is ever left only in memory;
//   a failure there goes unreported, so callers that must know
//   call UpdateFile. A file that exists but could not be read is never written
//   over: its keys were never seen, so a write would lose them.

#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace quillon {

// Largest settings file read. Real ones hold a few dozen short lines; a larger one
// can only be damage, and reading it would hold up whatever reads it.
inline constexpr qint64 MaxIniFileBytes = 64 * 1024;

class TIniFile
{
public:
    explicit TIniFile(const QString &fileName);
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    QString FileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) const;
    int32_t ReadInteger(const QString &section, const QString &ident, int32_t defaultValue) const;
    bool ReadBool(const QString &section, const QString &ident, bool defaultValue) const;
    double ReadFloat(const QString &section, const QString &ident, double defaultValue) const;

    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int32_t value);
    void WriteBool(const QString &section, const QString &ident, bool value);
    void WriteFloat(const QString &section, const QString &ident, double value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;
    // Key names of the section, in file order, as the file spells them.
    QStringList ReadSection(const QString &section) const;
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);

    // Writes the file now. False, with LastError(), when it cannot be written;
    // the file on disk is then left as it was.
    bool UpdateFile();
    bool Modified() const { return m_modified; }
    QString LastError() const { return m_lastError; }
    // Why an existing file could not be read (then it read as empty); empty when it
    // was read or does not exist.
    QString ReadError() const { return m_readError; }

    // Permissions for the written file (for example owner read/write only, for a
    // file that holds a password). Unset, a new file gets the usual defaults and
    // an existing one keeps its own.
    void SetFilePermissions(std::optional<QFileDevice::Permissions> permissions)
    {
        m_permissions = permissions;
    }

private:
    struct Range
    {
        int header = -1; // line index of the section header; -1 when missing
        int end = 0;     // one past the section's last line
    };
    Range FindSection(const QString &section) const;
    int FindKey(const Range &range, const QString &ident) const;
    std::optional<QString> Value(const QString &section, const QString &ident) const;

    QString m_fileName;
    QStringList m_lines;
    QString m_eol = QStringLiteral("\n");
    bool m_modified = false;
    bool m_win1252 = false; // the file was read as Windows-1252 (and is so written)
    QString m_lastError;
    QString m_readError;
    std::optional<QFileDevice::Permissions> m_permissions;
};

} // namespace quillon
