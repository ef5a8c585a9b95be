#pragma once
// The help file and what the help window decides without a display: the screen
// codes and their titles, the record schema, finding and adding entries, the
// grouping of the topic tree, and where the file is read from and written to.
//
// A help file is a client dataset file (extension "JHF"): one row per entry with
// the screen code, the context name within the screen, the title of the screen
// code when the entry was made, the entry's title in the topic tree and its text
// as rich text (Qt's HTML subset). Only rows with RecordType 1 are help entries;
// other rows are kept as they are. Entries are found by the pair (Screen,
// Context), exactly and case-sensitively.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "ClientDataSet.h"

namespace quillon::shell {

struct TKeyDescription
{
    QString Screen;
    QString Description;
};

// The screen codes in their fixed order.
const std::vector<TKeyDescription> &ScreenDesc();
inline constexpr int HelpTopicCount = 15;
inline constexpr const char *HelpScreenNotFound = "Not Found";
// The title of a screen code (exact spelling), or "Not Found".
QString GetScreenDesc(const QString &Screen);

inline constexpr const char *DefaultHelpFileName = "AUS_HELP.JHF";
inline constexpr const char *HelpFolderName = "Help";
// The largest help file read (the shipped one is a few hundred kilobytes).
inline constexpr qint64 HelpFileMaxBytes = qint64(16) << 20;
// What the help window shows of an entry's text. The text engine's reading and
// layout time grows steeply with nesting and with the size of table grids, so the
// markup is bounded before the engine sees it:
// - up to HelpTextMaxChars characters;
// - elements nested up to HelpMarkupMaxDepth deep, tables up to HelpTableMaxDepth;
// - a table row up to HelpTableMaxColumns columns wide (a column or row span is
//   held to it), and the tables of a page up to HelpPageMaxCells grid cells in all
//   (rows times the widest row, empty places of the grid included).
// Any page the help editor can save then opens in well under two seconds.
inline constexpr qsizetype HelpTextMaxChars = 256 * 1024;
inline constexpr int HelpMarkupMaxDepth = 64;
inline constexpr int HelpTableMaxDepth = 4;
inline constexpr int HelpTableMaxColumns = 64;
inline constexpr int HelpPageMaxCells = 2000;
// The entry's text as the window shows it: the markup is read as the HTML reader
// reads it and written out again within the bounds above, each element closed
// explicitly, so nothing the reader would take for a tag (in a comment, an
// attribute, a stray closing tag) can hide nesting. Tags past a bound are left out
// and their text stays (in the enclosing element or cell); a span past the row's
// room is cut to it; a text longer than HelpTextMaxChars is cut there with a note
// saying so.
QString BoundedHelpHtml(const QString &Html);
// How deep the tables of an HTML text nest, as the reader builds them.
int HtmlTableDepth(const QString &Html);

// Length of the entry's text fields (Screen, Context, ScreenDescription, DisplayText).
inline constexpr int HelpKeyLength = 30;

// The fields and the index "Context" of a help file.
void DefineHelpFields(TDataSet &DataSet);
// Why a loaded dataset is not a help file (a field missing or of another type);
// empty when it is one.
QString CheckHelpSchema(const TDataSet &DataSet);

// One entry of the topic tree and the groups it falls into.
struct THelpTopic
{
    QString Screen;
    QString Context;
    QString DisplayText;
};
struct THelpGroup
{
    QString Description;
    std::vector<THelpTopic> Topics;
};

// Where the help file lives. Folder: "<base folder>/Help", where the program keeps
// its working files (the program's folder, or the user's data folder when the
// program's folder is read-only); the file is read from there and written there.
// ShippedFolder: the "Help" folder beside the program, which holds the help file
// that comes with the program; it is read when Folder has no file of that name.
struct THelpLocation
{
    QString Folder;
    QString ShippedFolder;
    // The file to read for a name: Folder's copy, else the shipped one; empty when
    // neither exists. A name with a folder of its own is taken as it is.
    QString FileToRead(const QString &Name) const;
    // Where a name is saved.
    QString FileToWrite(const QString &Name) const;
};

// The help entries in their dataset with the file operations on them.
class THelpBook
{
public:
    THelpBook();
    ~THelpBook();
    THelpBook(const THelpBook &) = delete;
    THelpBook &operator=(const THelpBook &) = delete;
    THelpBook(THelpBook &&) noexcept = default;
    THelpBook &operator=(THelpBook &&) noexcept = default;

    TClientDataSet &Data() { return *m_data; }
    const TClientDataSet &Data() const { return *m_data; }
    bool Active() const { return m_data->Active(); }

    // An open, empty book (no file).
    void CreateEmpty();
    // Reads a help file. A missing, foreign, damaged file or one without the help
    // fields is refused: false, the reason in Error, the book unchanged.
    bool Load(const QString &FileName, QString &Error);
    // Posts a pending edit and writes the book (every row, entries or not).
    bool Save(const QString &FileName, QString &Error);

    // Moves to the entry of the pair; false (and stays) when there is none. Like
    // every move, it posts a pending edit first.
    bool Locate(const QString &Screen, const QString &Context);
    // The pair has an entry; the current entry stays current.
    bool Exists(const QString &Screen, const QString &Context);
    // The current entry has this pair.
    bool CurrentIs(const QString &Screen, const QString &Context) const;
    bool HasCurrent() const;
    // Adds and posts an entry and stays on it; false when the pair exists already.
    bool Add(const QString &Screen, const QString &Context, const QString &DisplayText,
             const QString &HelpText = QString());

    QString Screen() const { return Text("Screen"); }
    QString Context() const { return Text("Context"); }
    QString DisplayText() const { return Text("DisplayText"); }
    QString HelpText() const { return Text("HelpText"); }

    // Every entry in index order, grouped under the title of its screen code: a
    // group for each title, in the order of its first entry; codes outside the
    // table fall under "Not Found". The current entry stays current.
    std::vector<THelpGroup> Groups();
    // Every entry's pair, in index order.
    std::vector<THelpTopic> Topics();

private:
    QString Text(const char *Field) const;
    void Prepare(TClientDataSet &DataSet) const;
    std::unique_ptr<TClientDataSet> m_data;
};

} // namespace quillon::shell
