// Feeds arbitrary bytes to the settings reader as a file. Beyond "no crash": a value
// written reads back at once and after the save, and the save changes no other
// key's value.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include "IniFile.h"

namespace {

QString g_file;

// Every key of the sections the program uses, with its value as stored text.
QMap<QString, QByteArray> Values(const quillon::TIniFile &ini)
{
    QMap<QString, QByteArray> out;
    for (const QString &section : {QStringLiteral("APPLICATION"), QStringLiteral("FILES"), QStringLiteral("HELP")})
        for (const QString &key : ini.ReadSection(section)) {
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadFloat(section, key, 0);
            (void)ini.ReadBool(section, key, false);
            // As UTF-8, the form the file is saved in (text that is not valid Unicode
            // is stored with replacement characters).
            out.insert(section + QLatin1Char('/') + key.toCaseFolded(), ini.ReadString(section, key, QString()).toUtf8());
        }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const QString shm = QStringLiteral("/dev/shm");
    static QTemporaryDir dir((QDir(shm).exists() ? shm : QDir::tempPath()) + QStringLiteral("/quillon-fuzz-XXXXXX"));
    g_file = dir.filePath(QStringLiteral("JOTXXX.INI"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile f(g_file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            __builtin_trap();
    }
    const QString password = QStringLiteral("4711");
    QMap<QString, QByteArray> before;
    {
        quillon::TIniFile ini(g_file);
        before = Values(ini);
        ini.WriteString(QStringLiteral("APPLICATION"), QStringLiteral("TunePassword"), password);
        if (ini.ReadString(QStringLiteral("APPLICATION"), QStringLiteral("TunePassword"), QString()) != password)
            __builtin_trap();
        if (!ini.UpdateFile()) __builtin_trap();
    }
    const quillon::TIniFile again(g_file);
    if (again.ReadString(QStringLiteral("APPLICATION"), QStringLiteral("TunePassword"), QString()) != password)
        __builtin_trap();
    QMap<QString, QByteArray> after = Values(again);
    before.remove(QStringLiteral("APPLICATION/tunepassword"));
    after.remove(QStringLiteral("APPLICATION/tunepassword"));
    if (before != after) __builtin_trap();
    return 0;
}
