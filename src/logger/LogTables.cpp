/*
 * Builds the field definitions of the log header, lap and working tables from fixed lists, and
 * derives the names of the files and folders that go with a log. AddHeaderFields and AddAll clear
 * the definitions before adding, so each Define call replaces what the TFieldDefs held instead of
 * appending to it. The two header variants share one field list and differ only in Engine and a
 * trailing ZeroPoint.
 */
#include "LogTables.h"

#include <QDir>
#include <QFileInfo>

namespace quillon::logger {

namespace {

// One header field; Size is the length handed to Defs.Add and is 0 for every non-string type.
struct HeaderField
{
    const char *Name;
    TFieldType Type;
    int Size;
};

// The header fields in order; the log file's dataset leaves Engine out and ends
// with ZeroPoint, the card log's has Engine and no ZeroPoint.
constexpr HeaderField HeaderFields[] = {
    {"RecordType", ftInteger, 0}, {"ReadingID", ftInteger, 0}, {"ChannelName", ftString, 50},
    {"LogIndex", ftInteger, 0},   {"Driver", ftString, 50},    {"Track", ftString, 50},
    {"Event", ftString, 50},      {"Weather", ftString, 255},  {"Track Condition", ftString, 255},
    {"Vehicle", ftString, 255},   {"Engine", ftString, 255},   {"Memo", ftString, 255},
    {"Formulas", ftString, 255},  {"Date", ftDateTime, 0},     {"ReactTime", ftFloat, 0},
    {"ET60", ftFloat, 0},         {"ET330", ftFloat, 0},       {"ET660", ftFloat, 0},
    {"ET1000", ftFloat, 0},       {"ET1320", ftFloat, 0},      {"MPH60", ftFloat, 0},
    {"MPH330", ftFloat, 0},       {"MPH660", ftFloat, 0},      {"MPH1000", ftFloat, 0},
    {"MPH1320", ftFloat, 0},      {"Lane", ftString, 20},      {"VlineActive", ftBoolean, 0},
    {"Colour", ftLongWord, 0},    {"Minimum", ftFloat, 0},     {"Maximum", ftFloat, 0},
    {"BottomGrid", ftBoolean, 0}, {"LeftGrid", ftBoolean, 0},  {"BackColour", ftLongWord, 0},
    {"GridColour", ftLongWord, 0}, {"AxisColour", ftLongWord, 0}, {"SplitColour", ftLongWord, 0},
    {"LineWidth", ftInteger, 0},  {"HideChannel", ftBoolean, 0}, {"FileVersion", ftInteger, 0},
    {"Increment", ftFloat, 0},    {"VLineColour", ftLongWord, 0},
};

// Clears first, so a repeated call yields the same set instead of duplicates; Engine is dropped by
// comparing names, so the list order is kept for the fields that remain.
void AddHeaderFields(TFieldDefs &Defs, bool WithEngine)
{
    Defs.Clear();
    for (const HeaderField &f : HeaderFields) {
        if (!WithEngine && QLatin1String(f.Name) == QLatin1String("Engine")) continue;
        Defs.Add(QString::fromLatin1(f.Name), f.Type, f.Size);
    }
}

// Clears first, like AddHeaderFields, and adds each field without a size.
void AddAll(TFieldDefs &Defs, std::initializer_list<std::pair<const char *, TFieldType>> Fields)
{
    Defs.Clear();
    for (const auto &[name, type] : Fields) Defs.Add(QString::fromLatin1(name), type);
}

} // namespace

// ZeroPoint is added after VLineColour, so it is always the last field of the log file's header.
void DefineLogHeaderFields(TFieldDefs &Defs)
{
    AddHeaderFields(Defs, false);
    Defs.Add(QStringLiteral("ZeroPoint"), ftFloat);
}

void DefineCardLogHeaderFields(TFieldDefs &Defs) { AddHeaderFields(Defs, true); }

void DefineLapTableFields(TFieldDefs &Defs)
{
    AddAll(Defs, {{"GPSLat", ftFloat},           {"GPSLong", ftFloat},
                  {"GPSAlt", ftFloat},           {"Lap_Marker", ftInteger},
                  {"Sector_Marker", ftInteger},  {"ReadingID", ftInteger},
                  {"Run Time", ftFloat},         {"LapID", ftInteger},
                  {"Lap_Number", ftInteger},     {"Lap_Time", ftFloat},
                  {"Lap_Running_Time", ftFloat}, {"Sector_Number", ftInteger},
                  {"Sector_Time", ftFloat},      {"Sector_Running_Time", ftFloat},
                  {"Track_Time", ftFloat},       {"Lap_Difference", ftFloat},
                  {"Sector_Difference", ftFloat}, {"GPSSpeed", ftFloat}});
}

void DefineInitialWorkingFields(TFieldDefs &Defs)
{
    AddAll(Defs, {{"RecordType", ftInteger},      {"GPSLat", ftFloat},
                  {"GPSLong", ftFloat},           {"GPSAlt", ftFloat},
                  {"Lap_Marker", ftInteger},      {"Sector_Marker", ftInteger},
                  {"Lap_Number", ftInteger},      {"Lap_Time", ftFloat},
                  {"Lap_Running_Time", ftFloat},  {"Lap_Difference", ftFloat},
                  {"Sector_Number", ftInteger},   {"Sector_Time", ftFloat},
                  {"Sector_Running_Time", ftFloat}, {"Sector_Difference", ftFloat},
                  {"Track_Time", ftFloat},        {"ReadingID", ftInteger},
                  {"LapID", ftInteger},           {"Run Time", ftFloat},
                  {"GPSSpeed", ftFloat}});
}

// Example: "Run1.QLG" gives "Run1.QLGH".
QString LogHeaderFileName(const QString &LogFile) { return LogFile + QLatin1Char('H'); }

QString DefaultHeaderFileName(const QString &ProgramFolder)
{
    return QDir(ProgramFolder).filePath(QStringLiteral("Config Files/Default.dflt"));
}

// Traces: "lap.qlg" has ".QLG" as its upper-cased last four characters and is returned unchanged;
// "lap.txt" has a '.' fourth from the end, loses ".txt" and becomes "lap.QLG"; "a.jpeg" has 'j'
// there, so nothing is chopped and it becomes "a.jpeg.QLG".
QString WithLogExtension(const QString &Name)
{
    if (Name.right(4).toUpper() == LogFileExtension) return Name;
    QString base = Name;
    if (base.size() >= 4 && base.at(base.size() - 4) == QLatin1Char('.')) base.chop(4);
    return base + LogFileExtension;
}

QString CardFolderName(const QString &CardName)
{
    QString s;
    s.reserve(CardName.size());
    // Each separator or control character is replaced one for one. The loop after it repeats the
    // ".." replacement because one pass can leave a new pair: "..." becomes "_.." and then "__.".
    for (const QChar c : CardName)
        s += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 || c.unicode() == 127) ? QLatin1Char('_') : c;
    while (s.contains(QLatin1String(".."))) s.replace(QLatin1String(".."), QLatin1String("_."));
    // A name that is blank, or only "." once trimmed, would name the logs folder itself, so it
    // becomes "_".
    if (s.trimmed().isEmpty() || s.trimmed() == QLatin1String(".")) s = QStringLiteral("_");
    return s;
}

} // namespace quillon::logger
