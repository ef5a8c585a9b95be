#include "IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "FileAccess.h"
#include "NumberFormat.h"
#include "ShortString.h"

namespace quillon {

namespace {

bool SameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// The section name of a header line, or nothing.
std::optional<QString> HeaderName(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    return t.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

// Key and raw value of a key line, or nothing (comments, blanks, other text).
bool SplitKeyLine(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('['))) return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0) return false;
    const QString k = t.left(eq).trimmed();
    if (k.isEmpty()) return false;
    if (key) *key = k;
    if (value) *value = t.mid(eq + 1).trimmed();
    return true;
}

bool IsQuoted(const QString &v)
{
    return v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
        && v.back() == v.front();
}

QString Unquote(const QString &v) { return IsQuoted(v) ? v.mid(1, v.size() - 2) : v; }

// The text to store so that reading it back gives `value` exactly.
QString StoredValue(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (value != value.trimmed() || IsQuoted(value)) return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

QString DecodeText(QByteArray data, bool &win1252)
{
    win1252 = false;
    // UTF-16 only with its byte-order mark; without one the text is 8-bit.
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        return utf16(data.mid(2));
    }
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(data);
    if (!utf8.hasError()) return text;
    win1252 = true;
    return FromWin1252(data);
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName)
{
    QFile file;
    QString error;
    if (!OpenRegularFile(file, fileName, &error)) {
        if (QFileInfo::exists(fileName) || QFileInfo(fileName).isSymLink()) m_readError = error;
        return;
    }
    // One byte past the limit tells a file that is too large, whatever it claims.
    const QByteArray data = file.read(MaxIniFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        m_readError = file.errorString();
        return;
    }
    if (data.size() > MaxIniFileBytes) {
        m_readError = QStringLiteral("the file is larger than %1 KB").arg(MaxIniFileBytes / 1024);
        return;
    }
    QString text = DecodeText(data, m_win1252);
    // Lines end in CR LF, LF or CR alone; a save keeps the file's own ending.
    if (text.contains(QLatin1String("\r\n"))) m_eol = QStringLiteral("\r\n");
    else if (text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) m_eol = QStringLiteral("\r");
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_lines = text.split(QLatin1Char('\n'));
    if (!m_lines.isEmpty() && m_lines.back().isEmpty()) m_lines.removeLast();
}

TIniFile::~TIniFile()
{
    if (m_modified) UpdateFile();
}

TIniFile::Range TIniFile::FindSection(const QString &section) const
{
    Range r;
    for (int i = 0; i < m_lines.size(); ++i) {
        const auto name = HeaderName(m_lines[i]);
        if (!name) continue;
        if (r.header >= 0) {
            r.end = i;
            return r;
        }
        if (SameName(*name, section)) r.header = i;
    }
    r.end = int(m_lines.size());
    return r;
}

int TIniFile::FindKey(const Range &range, const QString &ident) const
{
    if (range.header < 0) return -1;
    QString key;
    for (int i = range.header + 1; i < range.end; ++i)
        if (SplitKeyLine(m_lines[i], &key, nullptr) && SameName(key, ident)) return i;
    return -1;
}

std::optional<QString> TIniFile::Value(const QString &section, const QString &ident) const
{
    const int line = FindKey(FindSection(section), ident);
    if (line < 0) return std::nullopt;
    QString value;
    SplitKeyLine(m_lines[line], nullptr, &value);
    return Unquote(value);
}

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    return Value(section, ident).value_or(defaultValue);
}

int32_t TIniFile::ReadInteger(const QString &section, const QString &ident, int32_t defaultValue) const
{
    const auto v = Value(section, ident);
    return v ? StrToIntDef(*v, defaultValue) : defaultValue;
}

bool TIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString &section, const QString &ident, double defaultValue) const
{
    const auto v = Value(section, ident);
    return v ? StrToFloatDef(*v, defaultValue) : defaultValue;
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    const QString stored = StoredValue(value);
    const Range r = FindSection(section);
    if (r.header < 0) {
        if (!m_lines.isEmpty() && !m_lines.back().trimmed().isEmpty()) m_lines.append(QString());
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(ident + QLatin1Char('=') + stored);
        m_modified = true;
        return;
    }
    const int line = FindKey(r, ident);
    if (line >= 0) {
        // Keep the key as the file spells it, and any indentation.
        const QString &old = m_lines[line];
        const QString updated = old.left(old.indexOf(QLatin1Char('=')) + 1) + stored;
        if (updated != old) {
            m_lines[line] = updated;
            m_modified = true;
        }
        return;
    }
    // A new key goes after the section's last key, before trailing blanks and
    // any comment that leads into the next section.
    int insertAt = r.header + 1;
    for (int i = r.header + 1; i < r.end; ++i)
        if (SplitKeyLine(m_lines[i], nullptr, nullptr)) insertAt = i + 1;
    m_lines.insert(insertAt, ident + QLatin1Char('=') + stored);
    m_modified = true;
}

void TIniFile::WriteInteger(const QString &section, const QString &ident, int32_t value)
{
    WriteString(section, ident, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

bool TIniFile::SectionExists(const QString &section) const
{
    return FindSection(section).header >= 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &ident) const
{
    return FindKey(FindSection(section), ident) >= 0;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    const Range r = FindSection(section);
    if (r.header < 0) return keys;
    QString key;
    for (int i = r.header + 1; i < r.end; ++i)
        if (SplitKeyLine(m_lines[i], &key, nullptr) && !keys.contains(key, Qt::CaseInsensitive))
            keys.append(key);
    return keys;
}

void TIniFile::EraseSection(const QString &section)
{
    // Every section of the name goes, so none of its keys can reappear.
    for (Range r = FindSection(section); r.header >= 0; r = FindSection(section)) {
        m_lines.remove(r.header, r.end - r.header);
        m_modified = true;
    }
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    const Range r = FindSection(section);
    QString key;
    for (int i = r.end - 1; r.header >= 0 && i > r.header; --i) {
        if (SplitKeyLine(m_lines[i], &key, nullptr) && SameName(key, ident)) {
            m_lines.removeAt(i);
            m_modified = true;
        }
    }
}

bool TIniFile::UpdateFile()
{
    if (!m_readError.isEmpty()) {
        m_lastError = QStringLiteral("The file \"%1\" could not be read (%2), so it is not written over.")
                          .arg(m_fileName, m_readError);
        return false;
    }
    QString text;
    for (const QString &line : m_lines) {
        text += line;
        text += m_eol;
    }
    QSaveFile file(m_fileName);
    if (!OpenSaveFile(file)) {
        m_lastError = file.errorString();
        return false;
    }
    // Set on the temporary file, so the data is never readable more widely.
    if (m_permissions && !file.setPermissions(*m_permissions)) {
        m_lastError = file.errorString();
        file.cancelWriting();
        return false;
    }
    // A file read as Windows-1252 is written back so while every character fits: in
    // UTF-8 its accented letters would take two or three bytes each.
    // Only when the reader takes those bytes back as this very text: bytes that
    // happen to be valid UTF-8 (or begin with a byte-order mark) would read otherwise.
    QByteArray data;
    bool win1252 = false;
    if (m_win1252) {
        data = ToWin1252(text);
        bool readAs1252 = false;
        win1252 = DecodeText(data, readAs1252) == text;
    }
    if (!win1252) data = text.toUtf8();
    // What is written must read back: never more than the reader takes.
    if (data.size() > MaxIniFileBytes) {
        m_lastError = QStringLiteral("The file \"%1\" would be %2 bytes, more than the %3 KB a settings file may hold, so it "
                                     "is not written.")
                          .arg(m_fileName)
                          .arg(data.size())
                          .arg(MaxIniFileBytes / 1024);
        file.cancelWriting();
        return false;
    }
    if (file.write(data) != data.size()) {
        m_lastError = file.errorString();
        return false; // not committed: the temporary file goes, the file stays
    }
    if (!CommitSaveFile(file, &m_lastError)) return false;
    m_modified = false;
    m_lastError.clear();
    return true;
}

} // namespace quillon
