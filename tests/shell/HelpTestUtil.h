#pragma once
// Helpers of the help window's tests: help files made from a few entries, and the
// list of screen codes and entry keys the screens use.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <vector>

#include "HelpFile.h"

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString &Text, std::ostream *Out) { *Out << '"' << Text.toStdString() << '"'; }

namespace helptest {

struct TEntry
{
    QString Screen;
    QString Context;
    QString Title;
    QString Html;
};

// Writes a help file of the entries (folders made as needed).
inline void WriteHelp(const QString &FileName, const std::vector<TEntry> &Entries)
{
    quillon::shell::THelpBook book;
    book.CreateEmpty();
    for (const TEntry &e : Entries)
        ASSERT_TRUE(book.Add(e.Screen, e.Context, e.Title.isEmpty() ? e.Context : e.Title, e.Html))
            << e.Screen.toStdString() << "/" << e.Context.toStdString();
    QString error;
    ASSERT_TRUE(book.Save(FileName, error)) << error.toStdString();
}

inline QByteArray FileBytes(const QString &FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct TKeyList
{
    std::vector<std::pair<QString, QString>> Codes; // code, title, in order
    std::vector<std::pair<QString, QString>> Pairs; // code, context
};

inline TKeyList ReadKeyList()
{
    TKeyList k;
    QFile f(QStringLiteral(QUILLON_HELP_KEYS_FILE));
    if (!f.open(QIODevice::ReadOnly)) return k;
    for (const QString &raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const bool code = line.startsWith(QLatin1String("@code "));
        const QString body = code ? line.mid(6) : line;
        const qsizetype bar = body.indexOf(QLatin1Char('|'));
        const std::pair<QString, QString> p{body.left(bar), body.mid(bar + 1)};
        (code ? k.Codes : k.Pairs).push_back(p);
    }
    return k;
}

} // namespace helptest
