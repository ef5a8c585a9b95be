#pragma once
// The readable source of the help file that ships with the program
// (help/AUS_HELP.txt) and its conversion into a help file. The format:
//
//   ; a comment line
//   @entry FUEL | Fuel MAP 1        starts an entry: screen code | context name
//   @title Fuel Map 1               its title in the topic tree (default: the context)
//   A paragraph, over as many lines as it needs.
//                                   (a blank line ends a paragraph)
//   - a bulleted item
//   Text in **double asterisks** is bold.
//
// Screen codes must be those of the help window; contexts and titles keep to 30
// characters; a pair appears once.

#include <QString>
#include <QStringList>

#include <vector>

namespace quillon::shell {

struct THelpSourceEntry
{
    QString Screen;
    QString Context;
    QString Title;
    QString Html; // the text as rich text
    int Line = 0; // of its @entry line
};

// Parses the source; every problem found is added to Errors as "line N: why".
// True when there was none.
bool ParseHelpSource(const QString &Source, std::vector<THelpSourceEntry> &Entries, QStringList &Errors);

// Writes the entries as a help file (atomically); false with Error when it cannot.
bool WriteHelpFile(const std::vector<THelpSourceEntry> &Entries, const QString &FileName, QString &Error);

} // namespace quillon::shell
