#pragma once
// The formats around a log table: the kinds of rows, the display header dataset
// of a log's header file, the lap table, and the names of the files that go with
// a log.
//
// A log table is a memory table whose rows are told apart by RecordType: sample
// rows (1, ReadingID 1, 2, 3 ... in recording order), one session header row (2,
// ReadingID 0) and channel visibility rows (3). Every log the analyser reads
// begins with the twelve preamble fields RecordType, Driver, Track, Event,
// Weather, "Track Condition", Vehicle, Engine, Memo, Formulas, Date, ReadingID;
// the channels follow from position 12. A log file is such a table saved in the
// memory table's stream ("QMTB" container) with its field and index definitions.

#include "DataSet.h"

#include <QString>

namespace quillon::logger {

inline constexpr int SampleRow = 1;
inline constexpr int SessionHeaderRow = 2;
inline constexpr int ChannelVisibilityRow = 3;
// Fields ahead of the channels in a log with the preamble.
inline constexpr int PreambleFields = 12;
// The session fields of the header row, in preamble order, without Formulas and Date.
inline constexpr const char *SessionTextFields[] = {"Driver", "Track", "Event", "Weather",
                                                    "Track Condition", "Vehicle", "Engine", "Memo"};

// The display header dataset of a log (its header file, and the dataset the log
// data component starts with): one row per channel and log column plus the
// global row ("GLOBAL", 0).
void DefineLogHeaderFields(TFieldDefs &Defs);
// The header dataset the logger data module builds for card logs.
void DefineCardLogHeaderFields(TFieldDefs &Defs);
// The lap table: one row per lap or sector marker of a log.
void DefineLapTableFields(TFieldDefs &Defs);
// The working table of a log data component before a log is opened.
void DefineInitialWorkingFields(TFieldDefs &Defs);

inline const QString GlobalHeaderRow = QStringLiteral("GLOBAL");
inline const QString LogFileExtension = QStringLiteral(".QLG");

// The header file of a log: the log file's full name with "H" appended.
QString LogHeaderFileName(const QString &LogFile);
// "<ProgramFolder>/Config Files/Default.dflt": read when a log has no header file.
QString DefaultHeaderFileName(const QString &ProgramFolder);
// A file name as log files are saved: a name whose extension is not ".QLG" (in
// upper case) loses a three-letter extension and gets ".QLG" appended.
QString WithLogExtension(const QString &Name);
// A card's name made safe as the name of a folder inside the logs folder: path
// separators and control characters become "_", no ".." remains, never empty.
QString CardFolderName(const QString &CardName);

} // namespace quillon::logger
