/*
 * Keeps help entries, keyed by screen and context, in a client dataset, and limits the HTML of a
 * help page before it is shown. THelpBook owns the dataset. Load and CreateEmpty each build a new
 * one and run it through Prepare, which sorts by the Context index and filters to entry rows; the
 * current dataset is replaced only after the new one passes. THelpLocation looks for a file to
 * read in Folder, then in ShippedFolder. BoundedHelpHtml passes markup through THelpMarkupBounder,
 * which rewrites tags so that nesting depth, table depth, columns and grid cells stay within the
 * help limits, and cuts text past HelpTextMaxChars.
 */
#include "HelpFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

namespace quillon::shell {

namespace {

// Only rows with RecordType 1 are help entries. Prepare filters out all other rows, and Add writes
// 1.
const char *const EntryFilter = "RecordType = 1";
const char *const ContextIndex = "Context";

struct THelpFieldDef
{
    const char *Name;
    TFieldType Type;
    int Size;
};

// The help schema, in the order DefineHelpFields creates it and CheckHelpSchema checks it. Size is
// given only for the string fields.
const THelpFieldDef HelpFields[] = {
    {"RecordID", ftAutoInc, 0},
    {"RecordType", ftInteger, 0},
    {"Screen", ftString, HelpKeyLength},
    {"Context", ftString, HelpKeyLength},
    {"ScreenDescription", ftString, HelpKeyLength},
    {"DisplayText", ftString, HelpKeyLength},
    {"HelpText", ftWideMemo, 0},
};

} // namespace

// Screen keys with their titles. GetScreenDesc, and through it Add and Groups, use these titles.
const std::vector<TKeyDescription> &ScreenDesc()
{
    static const std::vector<TKeyDescription> table = {
        {QStringLiteral("FUEL"), QStringLiteral("Fuel Delivery")},
        {QStringLiteral("IGNITION"), QStringLiteral("Ignition Timing")},
        {QStringLiteral("CALIBRATION"), QStringLiteral("Sensor Calibration")},
        {QStringLiteral("SETUP"), QStringLiteral("ECU Setup")},
        {QStringLiteral("AUXILIARIES"), QStringLiteral("Auxiliary Inputs and Outputs")},
        {QStringLiteral("APPSETUP"), QStringLiteral("Application Settings")},
        {QStringLiteral("SDCARD"), QStringLiteral("SD Card Management")},
        {QStringLiteral("DIAGRAMS"), QStringLiteral("Technical Diagrams")},
        {QStringLiteral("GLOBAL"), QStringLiteral("Other Help Information")},
        {QStringLiteral("HELP"), QStringLiteral("Interactive Help")},
        {QStringLiteral("FUNCTIONS"), QStringLiteral("Special Functions")},
        {QStringLiteral("ANALYSIS"), QStringLiteral("Data Log Analyser")},
        {QStringLiteral("DATALOG"), QStringLiteral("Logging Data")},
        {QStringLiteral("FIRMWARE"), QStringLiteral("Loading New ECU Firmware")},
        {QStringLiteral("TROUBLE"), QStringLiteral("Problem Solving Help")},
    };
    return table;
}

QString GetScreenDesc(const QString &Screen)
{
    for (const TKeyDescription &k : ScreenDesc())
        if (k.Screen == Screen) return k.Description;
    // Every screen missing from the table gets the same HelpScreenNotFound text, so Groups puts
    // all such screens into one group.
    return QString::fromLatin1(HelpScreenNotFound);
}

// Replaces any earlier field and index definitions with the help schema and a single index on
// Context.
void DefineHelpFields(TDataSet &DataSet)
{
    DataSet.FieldDefs().Clear();
    for (const THelpFieldDef &f : HelpFields) DataSet.FieldDefs().Add(QString::fromLatin1(f.Name), f.Type, f.Size);
    DataSet.IndexDefs().Clear();
    DataSet.IndexDefs().Add(QString::fromLatin1(ContextIndex), QStringLiteral("Context"));
}

// Returns empty when the schema fits, else a message naming the first field that is missing or of
// the wrong kind. Fields beyond the schema are allowed. Text fields may be string or wide memo,
// and number fields any of four integer types: a HelpText stored as ftString passes, while a
// RecordType stored as ftString fails.
QString CheckHelpSchema(const TDataSet &DataSet)
{
    const TFieldDefs &defs = DataSet.FieldDefs();
    for (const THelpFieldDef &f : HelpFields) {
        const int i = defs.IndexOf(QString::fromLatin1(f.Name));
        if (i < 0) return QStringLiteral("The help file has no field \"%1\".").arg(QLatin1String(f.Name));
        const TFieldType t = defs[i].DataType;
        const bool text = f.Type == ftString || f.Type == ftWideMemo;
        const bool number = f.Type == ftAutoInc || f.Type == ftInteger;
        const bool fits = text ? (t == ftString || t == ftWideMemo)
                               : number && (t == ftAutoInc || t == ftInteger || t == ftSmallint || t == ftWord);
        if (!fits) return QStringLiteral("The help file's field \"%1\" is of the wrong kind.").arg(QLatin1String(f.Name));
    }
    return {};
}

// ---------------------------------------------------------------- location

QString THelpLocation::FileToRead(const QString &Name) const
{
    // An empty name finds nothing.
    if (Name.isEmpty()) return {};
    // Whatever stands under the name is the file to read, a folder or a pipe too: the
    // reader refuses it with a message rather than the window showing empty.
    const auto present = [](const QString &path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); };
    // An absolute name is used as it stands or not at all. A relative name is tried in Folder
    // first, then in ShippedFolder, and empty folders are skipped.
    if (!QFileInfo(Name).isRelative()) return present(Name) ? Name : QString();
    for (const QString &folder : {Folder, ShippedFolder}) {
        if (folder.isEmpty()) continue;
        const QString path = QDir(folder).filePath(Name);
        if (present(path)) return path;
    }
    return {};
}

QString THelpLocation::FileToWrite(const QString &Name) const
{
    // A relative name is always placed in Folder, whether or not the file exists there, so it
    // never resolves into ShippedFolder.
    if (!QFileInfo(Name).isRelative()) return Name;
    return QDir(Folder).filePath(Name);
}

// ---------------------------------------------------------------- book

THelpBook::THelpBook() : m_data(std::make_unique<TClientDataSet>()) {}
THelpBook::~THelpBook() = default;

// Adds the Context index when the file lacks it, sorts by that index, filters to entry rows and
// moves to the first one. CreateEmpty and Load both run a dataset through this before it becomes
// m_data.
void THelpBook::Prepare(TClientDataSet &DataSet) const
{
    if (DataSet.IndexDefs().IndexOf(QString::fromLatin1(ContextIndex)) < 0)
        DataSet.IndexDefs().Add(QString::fromLatin1(ContextIndex), QStringLiteral("Context"));
    DataSet.SetIndexName(QString::fromLatin1(ContextIndex));
    DataSet.SetFilter(QString::fromLatin1(EntryFilter));
    DataSet.SetFiltered(true);
    DataSet.First();
}

void THelpBook::CreateEmpty()
{
    // The new dataset replaces m_data only once it is fully built.
    auto fresh = std::make_unique<TClientDataSet>();
    DefineHelpFields(*fresh);
    fresh->CreateDataSet();
    Prepare(*fresh);
    m_data = std::move(fresh);
}

namespace {

// The depth of tables nested inside Frame, counting Frame itself when it is a table. For example,
// a table inside a cell of another table gives 2.
int FrameTableDepth(QTextFrame *Frame)
{
    int deepest = 0;
    for (QTextFrame *child : Frame->childFrames()) deepest = std::max(deepest, FrameTableDepth(child));
    return deepest + (qobject_cast<QTextTable *>(Frame) ? 1 : 0);
}

} // namespace

// The depth is that of the tree QTextDocument builds from the markup, not a count of tags in the
// text.
int HtmlTableDepth(const QString &Html)
{
    QTextDocument doc;
    doc.setHtml(Html);
    return FrameTableDepth(doc.rootFrame());
}

namespace {

// Reads HTML markup the way the text engine's HTML reader does (a tag starts at
// every '<'; a word is quoted when it starts with a quote; "<!--" runs to "-->",
// any other "<!" to the next '>'; a tag runs to the next '>' after its attributes),
// and writes it out again within the help bounds.
class THelpMarkupBounder
{
public:
    explicit THelpMarkupBounder(QStringView Text) : m_text(Text) { m_out.reserve(Text.size() + 64); }

    const QString &Output() const { return m_out; }

    // Text between tags is copied unchanged, and each '<' goes to Tag, which moves m_pos past the
    // tag. A '<' always starts a tag, even one that is then dropped.
    QString Run()
    {
        while (m_pos < m_text.size()) {
            const qsizetype lt = m_text.indexOf(QLatin1Char('<'), m_pos);
            const qsizetype stop = lt < 0 ? m_text.size() : lt;
            m_out += m_text.mid(m_pos, stop - m_pos);
            m_pos = stop;
            if (lt >= 0) Tag();
        }
        return m_out;
    }

private:
    struct TOpen
    {
        QString Name;
        int Table = -1; // the element is the table m_tables[Table]
    };
    // Grid bookkeeping for one open table. Every row counted so far is counted at the Widest
    // width, so widening any row grows all earlier rows too.
    struct TTable
    {
        int Rows = 0;
        int Widest = 0;
        int Width = 0;             // of the row being read
        std::vector<int> Pending;  // places taken in the next rows by row spans
    };

    static bool IsSpace(QChar c) { return c.isSpace(); }
    // False past the end, so a look ahead never reads outside the text.
    bool At(QChar c, qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_text.size() && m_text[m_pos + ahead] == c;
    }
    void EatSpace()
    {
        while (m_pos < m_text.size() && IsSpace(m_text[m_pos])) ++m_pos;
    }
    // A word as the reader takes it: quoted, or up to a space, '<', '>', '=' or "/>".
    QString Word()
    {
        // A quoted word runs to the matching quote, or to the end of the text when there is none,
        // and may hold spaces and '>'.
        if (At(u'"') || At(u'\'')) {
            const QChar quote = m_text[m_pos++];
            const qsizetype end = m_text.indexOf(quote, m_pos);
            const qsizetype stop = end < 0 ? m_text.size() : end;
            QString w = m_text.mid(m_pos, stop - m_pos).toString();
            m_pos = end < 0 ? stop : end + 1;
            return w;
        }
        const qsizetype from = m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            // '/' ends a word only when '>' follows it: a/b stays one word, while a/> stops before
            // the slash.
            if (c == u'>' || (c == u'/' && At(u'>', 1)) || c == u'<' || c == u'=' || IsSpace(c)) break;
            ++m_pos;
        }
        return m_text.mid(from, m_pos - from).toString();
    }
    // Moves past the next c, or to the end when no c follows.
    void SkipPast(QChar c)
    {
        const qsizetype end = m_text.indexOf(c, m_pos);
        m_pos = end < 0 ? m_text.size() : end + 1;
    }

    // Only ASCII letters, digits, '-', '_' and ':' pass. An element whose name fails this is
    // dropped, and an attribute whose key fails it is left out of a rebuilt tag.
    static bool Plain(const QString &Name)
    {
        if (Name.isEmpty()) return false;
        for (const QChar c : Name)
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_' && c != u':') return false;
        return true;
    }
    // These are written as self-closed and never pushed on the open stack.
    static bool IsVoid(const QString &Name)
    {
        return Name == u"br" || Name == u"img" || Name == u"hr" || Name == u"meta";
    }
    static bool IsTablePart(const QString &Name)
    {
        return Name == u"tr" || Name == u"td" || Name == u"th" || Name == u"thead" || Name == u"tbody" ||
               Name == u"tfoot" || Name == u"caption" || Name == u"col" || Name == u"colgroup";
    }
    // Quotes and angle brackets are escaped, so a value written between double quotes cannot end
    // its attribute or start a tag.
    static QString Escaped(const QString &Value)
    {
        QString v = Value;
        v.replace(u'"', QStringLiteral("&quot;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
        return v;
    }

    // The number of tables open now, which is the current table nesting depth.
    int Tables() const
    {
        int n = 0;
        for (const TOpen &o : m_open) n += o.Table >= 0 ? 1 : 0;
        return n;
    }
    // The nearest open element named one of Names, above any table (-1: none).
    qsizetype Nearest(std::initializer_list<const char16_t *> Names, bool StopAtTable) const
    {
        // With StopAtTable, the search stops at the innermost open table, so a cell can only find
        // a row of its own table, never one of an outer table.
        for (qsizetype i = qsizetype(m_open.size()) - 1; i >= 0; --i) {
            for (const char16_t *n : Names)
                if (m_open[size_t(i)].Name == QStringView(n)) return i;
            if (StopAtTable && m_open[size_t(i)].Table >= 0) return -1;
        }
        return -1;
    }
    // Closes every element above Index, each with its own closing tag.
    void CloseAbove(qsizetype Index)
    {
        while (qsizetype(m_open.size()) - 1 > Index) PopOne();
    }
    // Each pop writes its own closing tag, so the output and the open stack stay in step.
    void PopOne()
    {
        m_out += QStringLiteral("</") + m_open.back().Name + QLatin1Char('>');
        m_open.pop_back();
    }
    // The innermost table an element at stack index Index belongs to.
    TTable *TableOf(qsizetype Index)
    {
        for (qsizetype i = Index; i >= 0; --i)
            if (m_open[size_t(i)].Table >= 0) return &m_tables[size_t(m_open[size_t(i)].Table)];
        return nullptr;
    }

    // Called with m_pos on '<'; it consumes the whole tag and leaves m_pos just past it.
    void Tag()
    {
        const qsizetype lt = m_pos;
        ++m_pos; // '<'
        EatSpace();
        // Comments and declarations are dropped from the output.
        if (At(u'!')) {
            ++m_pos;
            if (At(u'-') && At(u'-', 1)) {
                // A comment with no closing "-->" swallows the rest of the text.
                const qsizetype end = m_text.indexOf(QLatin1String("-->"), m_pos + 2);
                m_pos = end < 0 ? m_text.size() : end + 3;
            } else SkipPast(u'>');
            return;
        }
        if (At(u'/')) {
            ++m_pos;
            // Anything after the name of a closing tag, up to '>', is ignored.
            const QString name = Word().toLower().trimmed();
            SkipPast(u'>');
            Close(name);
            return;
        }
        const QString name = Word().toLower();
        QList<std::pair<QString, QString>> attributes;
        while (m_pos < m_text.size()) {
            EatSpace();
            if (At(u'>') || At(u'/')) break;
            const QString key = Word().toLower();
            // An empty key, as at '=' or '<', ends the attribute list; the rest of the tag up to
            // '>' is skipped below.
            if (key.isEmpty()) break;
            // A key with no value gets "1", and an attribute whose value is empty is dropped.
            QString value = QStringLiteral("1");
            EatSpace();
            if (At(u'=')) {
                ++m_pos;
                EatSpace();
                value = Word();
            }
            if (!value.isEmpty()) attributes.append({key, value});
        }
        bool selfClosed = false;
        while (m_pos < m_text.size() && m_text[m_pos] != u'>') selfClosed |= m_text[m_pos++] == u'/';
        // Steps over the '>', or one past the end when the tag is unterminated. The min below
        // keeps Raw inside the text, and Run's loop then ends.
        ++m_pos;
        // The tag as written, from its '<'.
        Open(name, attributes, selfClosed, m_text.mid(lt, std::min(m_pos, m_text.size()) - lt));
    }

    void Close(const QString &Name)
    {
        // While a table is being dropped, its closing tags only count the nesting down, so they
        // never close an element of the kept output.
        if (m_droppedTables > 0 && (Name == u"table" || IsTablePart(Name))) {
            if (Name == u"table") --m_droppedTables;
            return;
        }
        // Closes the innermost element of that name and every element opened inside it, each with
        // its own tag. For example, </b> with <b><i> open writes </i></b>.
        for (qsizetype i = qsizetype(m_open.size()) - 1; i >= 0; --i)
            if (m_open[size_t(i)].Name == Name) {
                CloseAbove(i - 1);
                return;
            }
        // Nothing open by that name: the reader ignores it too.
    }

    void Open(const QString &Name, QList<std::pair<QString, QString>> Attributes, bool SelfClosed, QStringView Raw)
    {
        if (!Plain(Name)) return; // no element the reader knows; its text goes with it
        const bool table = Name == u"table";
        // Tables past the depth bound are dropped with all their parts. A space stands in for each
        // dropped table and row, so text from the cells around them does not run together.
        if (m_droppedTables > 0 && (table || IsTablePart(Name))) {
            if (table) ++m_droppedTables;
            if (table || Name == u"tr") m_out += QLatin1Char(' ');
            return;
        }
        // A table opened while HelpTableMaxDepth tables are already open starts a dropped run.
        if (table && Tables() >= HelpTableMaxDepth) {
            ++m_droppedTables;
            m_out += QLatin1Char(' ');
            return;
        }
        // Self-closed and void elements add no depth, because they are never pushed.
        const bool closes = SelfClosed || IsVoid(Name);
        // Rows and cells go into the nearest table (or its head, body or foot) and
        // row: what is open inside that before them is closed first.
        qsizetype parent = qsizetype(m_open.size()) - 1;
        TTable *t = nullptr;
        const bool row = Name == u"tr", cell = Name == u"td" || Name == u"th";
        if (row || cell) {
            // A row goes under the nearest table or table section at any depth, and a cell only
            // under a row of the innermost open table. Without such a parent, the tag is dropped
            // and its text stays.
            parent = row ? Nearest({u"table", u"thead", u"tbody", u"tfoot"}, false) : Nearest({u"tr"}, true);
            t = parent >= 0 ? TableOf(parent) : nullptr;
            if (!t) {
                if (row) m_out += QLatin1Char(' ');
                return;
            }
        }
        // An element that would stand HelpMarkupMaxDepth deep is left out, with its text kept.
        // parent + 1 is its depth, counted from the parent found above for rows and cells.
        if (!closes && parent + 1 >= HelpMarkupMaxDepth) return;
        bool changed = false;
        // NewRow and NewCell refuse when the table would pass its column or cell bounds.
        if ((row && !NewRow(*t)) || (cell && !NewCell(*t, Attributes, changed))) {
            // Left out: its text stays where it stands.
            if (row) m_out += QLatin1Char(' ');
            return;
        }
        // Only after a row or cell is accepted are the elements open inside its parent closed,
        // such as an unclosed <td> before the next <td>.
        if (row || cell) CloseAbove(parent);
        bool plainKeys = true;
        for (const auto &a : Attributes) plainKeys &= Plain(a.first);
        // The tag is copied as written only when nothing in it changed and reading it again gives
        // the same result. Otherwise it is rebuilt from the parsed name and the plain-named
        // attributes, with values in double quotes.
        if (!changed && plainKeys && !IsVoid(Name) && RawIsClean(Raw)) {
            m_out += Raw; // as written: it reads the same
        } else {
            m_out += QLatin1Char('<') + Name;
            for (const auto &[key, value] : Attributes)
                if (Plain(key)) m_out += QLatin1Char(' ') + key + QStringLiteral("=\"") + Escaped(value) + QLatin1Char('"');
            // Void elements always take this rebuilt path, written as self-closed.
            m_out += closes ? QStringLiteral(" />") : QStringLiteral(">");
        }
        if (closes) return;
        TOpen o{Name};
        if (table) {
            // The table's grid record is found through this index, which is stored in its open
            // entry.
            o.Table = int(m_tables.size());
            m_tables.emplace_back();
        }
        m_open.push_back(std::move(o));
    }
    // A tag written with no quote and no other '<' reads the same written out again.
    static bool RawIsClean(QStringView Raw)
    {
        return Raw.size() >= 2 && Raw.endsWith(u'>') && !Raw.mid(1).contains(u'<') && !Raw.contains(u'"') &&
               !Raw.contains(u'\'');
    }

    // Counts the grid places a new row adds; false (nothing counted) past the page's bound.
    bool NewRow(TTable &T)
    {
        const int pending = T.Pending.empty() ? 0 : T.Pending.front();
        const int widest = std::max(T.Widest, pending);
        // Earlier rows are counted at the old width, so a wider row pays for them too. With 3 rows
        // 4 wide and a new row starting 6 wide from pending spans, widest becomes 6 and 6 + 2*3 =
        // 12 places are added.
        const qint64 added = widest + qint64(widest - T.Widest) * T.Rows;
        if (m_cells + added > HelpPageMaxCells) return false;
        m_cells += int(added);
        ++T.Rows;
        T.Widest = widest;
        // The new row starts with the places already taken by row spans from above, and the front
        // pending entry is used up.
        T.Width = pending;
        if (!T.Pending.empty()) T.Pending.erase(T.Pending.begin());
        return true;
    }
    // The row's width grows by Columns: the grid's new places are counted.
    bool Widen(TTable &T, int Columns)
    {
        // No row may pass HelpTableMaxColumns. Growing past Widest adds the new columns to every
        // row counted so far: 2 rows (this one included) 3 wide, with this row widening to 5, add
        // (5-3)*2 = 4 places.
        const int width = T.Width + Columns;
        if (width > HelpTableMaxColumns) return false;
        const qint64 added = qint64(std::max(0, width - T.Widest)) * T.Rows;
        if (m_cells + added > HelpPageMaxCells) return false;
        m_cells += int(added);
        T.Widest = std::max(T.Widest, width);
        T.Width = width;
        return true;
    }
    static int Span(const QString &Value)
    {
        bool ok = false;
        const qlonglong v = Value.trimmed().toLongLong(&ok);
        // Any value that is not a whole number above 1 counts as 1, and larger values are capped
        // at HelpTableMaxColumns.
        return ok && v > 1 ? int(std::min<qlonglong>(v, HelpTableMaxColumns)) : 1;
    }
    bool NewCell(TTable &T, QList<std::pair<QString, QString>> &Attributes, bool &Changed)
    {
        int colspan = 1, rowspan = 1;
        for (const auto &[key, value] : Attributes) {
            if (key == u"colspan") colspan = Span(value);
            if (key == u"rowspan") rowspan = Span(value);
        }
        // A span is held to the room left in the row.
        colspan = std::min(colspan, HelpTableMaxColumns - T.Width);
        // In a row that is already full, colspan becomes 0 and the cell is refused.
        if (colspan < 1 || !Widen(T, colspan)) return false;
        // colspan and rowspan attributes whose written value differs from the span counted are
        // rewritten, so the text engine lays out the grid that was counted. Changed forces the tag
        // to be rebuilt.
        for (auto &[key, value] : Attributes) {
            const int held = key == u"colspan" ? colspan : key == u"rowspan" ? rowspan : -1;
            if (held < 0 || value == QString::number(held)) continue;
            value = QString::number(held);
            Changed = true;
        }
        // The next rows lose the places this cell spans down into.
        if (T.Pending.size() < size_t(rowspan - 1)) T.Pending.resize(size_t(rowspan - 1), 0);
        for (int i = 0; i < rowspan - 1; ++i) T.Pending[size_t(i)] += colspan;
        return true;
    }

public:
    // Closes whatever is still open (before text added after the markup).
    void CloseAll() { CloseAbove(-1); }

private:
    // A view into the caller's string, which must outlive the bounder.
    QStringView m_text;
    qsizetype m_pos = 0;
    QString m_out;
    std::vector<TOpen> m_open;
    std::vector<TTable> m_tables;
    // The nesting depth of the tables being dropped; while it is above 0, every table tag is
    // skipped.
    int m_droppedTables = 0;
    // Grid places counted over all tables of the page, measured against HelpPageMaxCells.
    int m_cells = 0;
};

} // namespace

// Text past HelpTextMaxChars is cut before parsing, possibly inside a tag; then every open element
// is closed and a note is appended. In shorter text, elements left open stay open, as they were in
// the input.
QString BoundedHelpHtml(const QString &Html)
{
    const QStringView text = QStringView(Html).left(HelpTextMaxChars);
    THelpMarkupBounder bounder(text);
    QString out = bounder.Run();
    if (Html.size() > HelpTextMaxChars) {
        bounder.CloseAll();
        // Output, not the string Run returned, holds the closing tags CloseAll wrote.
        out = bounder.Output();
    }
    if (Html.size() > HelpTextMaxChars)
        out += QStringLiteral("<p><i>(The help text is longer than %1 characters; the rest is not shown.)</i></p>")
                   .arg(HelpTextMaxChars);
    return out;
}

bool THelpBook::Load(const QString &FileName, QString &Error)
{
    // The new dataset is built aside, so a failed read or a schema mismatch leaves the loaded book
    // as it was. On a mismatch, Error names the file; on a database error, it holds the dataset's
    // message.
    auto fresh = std::make_unique<TClientDataSet>();
    try {
        fresh->LoadFromFile(FileName, HelpFileMaxBytes);
        Error = CheckHelpSchema(*fresh);
        if (!Error.isEmpty()) {
            Error = QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(FileName), Error);
            return false;
        }
        Prepare(*fresh);
    } catch (const EDatabaseError &e) {
        Error = e.Message;
        return false;
    }
    m_data = std::move(fresh);
    Error.clear();
    return true;
}

bool THelpBook::Save(const QString &FileName, QString &Error)
{
    try {
        const QString folder = QFileInfo(FileName).absolutePath();
        // Creates the target folder, with any missing parents, before saving.
        if (!QDir().mkpath(folder)) {
            Error = QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder));
            return false;
        }
        m_data->SaveToFile(FileName);
    } catch (const EDatabaseError &e) {
        Error = e.Message;
        return false;
    }
    Error.clear();
    return true;
}

bool THelpBook::Locate(const QString &Screen, const QString &Context)
{
    // Moves to the row with this screen and context; returns false when no book is open.
    if (!Active()) return false;
    return m_data->Locate(QStringLiteral("Screen;Context"), QVariantList{Screen, Context});
}

bool THelpBook::Exists(const QString &Screen, const QString &Context)
{
    if (!Active()) return false;
    const int at = m_data->RecNo();
    const bool found = Locate(Screen, Context);
    // Goes back to the row that was current before, when there was one (RecNo above 0).
    if (found && at > 0) m_data->SetRecNo(at);
    return found;
}

bool THelpBook::CurrentIs(const QString &Screen, const QString &Context) const
{
    return HasCurrent() && this->Context() == Context && this->Screen() == Screen;
}

// A row counts as current while one is being inserted, or whenever the dataset is not empty.
bool THelpBook::HasCurrent() const { return Active() && (m_data->State() == dsInsert || !m_data->IsEmpty()); }

QString THelpBook::Text(const char *Field) const
{
    // Empty when no row is current or the field is missing.
    if (!HasCurrent()) return {};
    TField *f = m_data->FindField(QString::fromLatin1(Field));
    return f ? f->AsString() : QString();
}

bool THelpBook::Add(const QString &Screen, const QString &Context, const QString &DisplayText,
                    const QString &HelpText)
{
    // Creates an empty book first if none is open, so the first Add to an unopened book starts a
    // new one.
    if (!Active()) CreateEmpty();
    // The fields keep 30 characters: the pair is compared as it will be stored.
    const QString screen = Screen.left(HelpKeyLength), context = Context.left(HelpKeyLength);
    if (Exists(screen, context)) return false;
    TClientDataSet &d = *m_data;
    d.Insert();
    d.FieldByName(QStringLiteral("RecordType"))->SetAsInteger(1);
    d.FieldByName(QStringLiteral("Screen"))->SetAsString(screen);
    d.FieldByName(QStringLiteral("Context"))->SetAsString(context);
    d.FieldByName(QStringLiteral("ScreenDescription"))->SetAsString(GetScreenDesc(screen));
    d.FieldByName(QStringLiteral("DisplayText"))->SetAsString(DisplayText);
    // A null HelpText leaves the memo unset, while an empty but non-null one writes an empty text.
    if (!HelpText.isNull()) d.FieldByName(QStringLiteral("HelpText"))->SetAsString(HelpText);
    d.Post();
    // The posted row took its place in the index: find it there.
    Locate(screen, context);
    return true;
}

std::vector<THelpTopic> THelpBook::Topics()
{
    std::vector<THelpTopic> out;
    if (!Active()) return out;
    TClientDataSet &d = *m_data;
    d.CheckBrowseMode();
    const int at = d.RecNo();
    // Walks every row in index order, which is by Context, then goes back to the row that was
    // current before.
    for (d.First(); !d.Eof(); d.Next()) out.push_back({Screen(), this->Context(), DisplayText()});
    if (at > 0) d.SetRecNo(at);
    return out;
}

std::vector<THelpGroup> THelpBook::Groups()
{
    std::vector<THelpGroup> groups;
    // Groups keep the order in which their first topic appears, and titles compare without regard
    // to case. Screens that share a title, such as all screens missing from the table, end up in
    // one group.
    for (THelpTopic &t : Topics()) {
        const QString title = GetScreenDesc(t.Screen);
        // Entries go under the group of their screen's title only: a topic that
        // happens to carry a screen's title never becomes a group of its own.
        auto g = std::find_if(groups.begin(), groups.end(), [&](const THelpGroup &x) {
            return x.Description.compare(title, Qt::CaseInsensitive) == 0;
        });
        if (g == groups.end()) {
            groups.push_back({title, {}});
            g = groups.end() - 1;
        }
        g->Topics.push_back(std::move(t));
    }
    return groups;
}

} // namespace quillon::shell
