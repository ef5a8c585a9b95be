#include "HelpFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

namespace quillon::shell {

namespace {

const char *const EntryFilter = "RecordType = 1";
const char *const ContextIndex = "Context";

struct THelpFieldDef
{
    const char *Name;
    TFieldType Type;
    int Size;
};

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
    return QString::fromLatin1(HelpScreenNotFound);
}

void DefineHelpFields(TDataSet &DataSet)
{
    DataSet.FieldDefs().Clear();
    for (const THelpFieldDef &f : HelpFields) DataSet.FieldDefs().Add(QString::fromLatin1(f.Name), f.Type, f.Size);
    DataSet.IndexDefs().Clear();
    DataSet.IndexDefs().Add(QString::fromLatin1(ContextIndex), QStringLiteral("Context"));
}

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
    if (Name.isEmpty()) return {};
    // Whatever stands under the name is the file to read, a folder or a pipe too: the
    // reader refuses it with a message rather than the window showing empty.
    const auto present = [](const QString &path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); };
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
    if (!QFileInfo(Name).isRelative()) return Name;
    return QDir(Folder).filePath(Name);
}

// ---------------------------------------------------------------- book

THelpBook::THelpBook() : m_data(std::make_unique<TClientDataSet>()) {}
THelpBook::~THelpBook() = default;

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
    auto fresh = std::make_unique<TClientDataSet>();
    DefineHelpFields(*fresh);
    fresh->CreateDataSet();
    Prepare(*fresh);
    m_data = std::move(fresh);
}

namespace {

int FrameTableDepth(QTextFrame *Frame)
{
    int deepest = 0;
    for (QTextFrame *child : Frame->childFrames()) deepest = std::max(deepest, FrameTableDepth(child));
    return deepest + (qobject_cast<QTextTable *>(Frame) ? 1 : 0);
}

} // namespace

int HtmlTableDepth(const QString &Html)
{
    QTextDocument doc;
    doc.setHtml(Html);
    return FrameTableDepth(doc.rootFrame());
}

QString BoundedHelpHtml(const QString &Html)
{
    QString text = Html.size() > HelpTextMaxChars ? Html.left(HelpTextMaxChars) : Html;
    static const QRegularExpression tag(
        QStringLiteral("<\\s*(/?)\\s*(table|thead|tbody|tfoot|tr|td|th|caption|colgroup|col)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(text.size());
    int depth = 0;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const bool closing = !m.capturedView(1).isEmpty();
        const bool table = m.capturedView(2).compare(QLatin1String("table"), Qt::CaseInsensitive) == 0;
        // A table tag counts at its own level; the others at the level they stand in.
        const int level = table && !closing ? depth + 1 : depth;
        if (level <= HelpTableMaxDepth) out += m.capturedView(0);
        else if (table || m.capturedView(2).compare(QLatin1String("tr"), Qt::CaseInsensitive) == 0) out += QLatin1Char(' ');
        if (table) depth = closing ? std::max(0, depth - 1) : depth + 1;
    }
    out += QStringView(text).mid(at);
    // The count above reads the text's tags; a comment, an attribute or a script can
    // hold tag-like text the HTML reader does not take as one ("</table>" in a
    // comment), so the nesting is measured again on the tables the reader builds.
    // Building the document is cheap; only laying out deep nesting is not.
    if (HtmlTableDepth(out) > HelpTableMaxDepth) {
        // Every table tag goes, wherever it stands; the text stays.
        QString flat = out;
        flat.replace(tag, QStringLiteral(" "));
        if (HtmlTableDepth(flat) > HelpTableMaxDepth) {
            // Still nested: the text alone.
            QTextDocument doc;
            doc.setHtml(flat);
            flat = doc.toPlainText().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        }
        out = flat;
    }
    if (Html.size() > HelpTextMaxChars)
        out += QStringLiteral("<p><i>(The help text is longer than %1 characters; the rest is not shown.)</i></p>")
                   .arg(HelpTextMaxChars);
    return out;
}

bool THelpBook::Load(const QString &FileName, QString &Error)
{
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
    if (!Active()) return false;
    return m_data->Locate(QStringLiteral("Screen;Context"), QVariantList{Screen, Context});
}

bool THelpBook::Exists(const QString &Screen, const QString &Context)
{
    if (!Active()) return false;
    const int at = m_data->RecNo();
    const bool found = Locate(Screen, Context);
    if (found && at > 0) m_data->SetRecNo(at);
    return found;
}

bool THelpBook::CurrentIs(const QString &Screen, const QString &Context) const
{
    return HasCurrent() && this->Context() == Context && this->Screen() == Screen;
}

bool THelpBook::HasCurrent() const { return Active() && (m_data->State() == dsInsert || !m_data->IsEmpty()); }

QString THelpBook::Text(const char *Field) const
{
    if (!HasCurrent()) return {};
    TField *f = m_data->FindField(QString::fromLatin1(Field));
    return f ? f->AsString() : QString();
}

bool THelpBook::Add(const QString &Screen, const QString &Context, const QString &DisplayText,
                    const QString &HelpText)
{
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
    for (d.First(); !d.Eof(); d.Next()) out.push_back({Screen(), this->Context(), DisplayText()});
    if (at > 0) d.SetRecNo(at);
    return out;
}

std::vector<THelpGroup> THelpBook::Groups()
{
    std::vector<THelpGroup> groups;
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
