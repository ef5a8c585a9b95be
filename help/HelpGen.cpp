// quillon-helpgen SOURCE TARGET: turns the readable help source into a help file.
// Any problem in the source stops it with the line it was found on.

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "HelpSource.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: quillon-helpgen SOURCE.txt TARGET.JHF\n");
        return 2;
    }
    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "quillon-helpgen: %s: %s\n", qPrintable(args[1]), qPrintable(source.errorString()));
        return 1;
    }
    std::vector<quillon::shell::THelpSourceEntry> entries;
    QStringList errors;
    if (!quillon::shell::ParseHelpSource(QString::fromUtf8(source.readAll()), entries, errors)) {
        for (const QString &e : errors) std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(e));
        return 1;
    }
    QString error;
    if (!quillon::shell::WriteHelpFile(entries, args[2], error)) {
        std::fprintf(stderr, "quillon-helpgen: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
