// The help file and the help window's decisions that need no window: screen codes,
// finding and adding entries, the topic grouping, reading and writing help files,
// where they live, the readable source of the shipped file and the file itself,
// the ruler's indent rule, the link schemes and the pictures a help text may load.

#include "HelpTestUtil.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include "HelpSource.h"
#include "HelpTextView.h"

using namespace quillon::shell;
using namespace helptest;

namespace {

// Collects each group's Description in the order Groups() returns them, so a whole grouping can be
// checked with one QStringList comparison.
QStringList GroupTitles(const std::vector<THelpGroup> &groups)
{
    QStringList out;
    for (const THelpGroup &g : groups) out << g.Description;
    return out;
}

// Lists the DisplayText of each topic in the group's own order, which is the order the grouping
// put them in.
QStringList TopicTitles(const THelpGroup &g)
{
    QStringList out;
    for (const THelpTopic &t : g.Topics) out << t.DisplayText;
    return out;
}

} // namespace

// The key list, the ScreenDesc table and GetScreenDesc must agree index by index, and their size
// must be HelpTopicCount.
TEST(HelpFile, ScreenCodesAndTheirTitles)
{
    const TKeyList keys = ReadKeyList();
    ASSERT_EQ(keys.Codes.size(), size_t(HelpTopicCount));
    // This is an ASSERT and not an EXPECT, so the loop below can index ScreenDesc() with the key
    // list's indices without running past its end.
    ASSERT_EQ(ScreenDesc().size(), keys.Codes.size());
    for (size_t i = 0; i < keys.Codes.size(); ++i) {
        EXPECT_EQ(ScreenDesc()[i].Screen, keys.Codes[i].first) << i;
        EXPECT_EQ(ScreenDesc()[i].Description, keys.Codes[i].second) << i;
        EXPECT_EQ(GetScreenDesc(keys.Codes[i].first), keys.Codes[i].second);
    }
    // Codes are matched exactly.
    for (const char *other : {"fuel", "FUEL ", "", "XYZ"}) EXPECT_EQ(GetScreenDesc(QString::fromLatin1(other)), "Not Found") << other;
}

// The pair of screen code and context name is the key: a context may repeat under another screen,
// but an exact pair is added only once.
TEST(HelpFile, EntriesAreFoundByTheirExactPairAndAddedOnce)
{
    THelpBook book;
    book.CreateEmpty();
    ASSERT_TRUE(book.Add("FUEL", "Fuel MAP 1", "Fuel Map 1", "<p>one</p>"));
    // The help text is left out here, and the pair is still new because only the screen differs
    // from the first entry.
    ASSERT_TRUE(book.Add("IGNITION", "Fuel MAP 1", "Same context, other screen"));
    // The new entry is the current one and carries the screen's title.
    EXPECT_TRUE(book.CurrentIs("IGNITION", "Fuel MAP 1"));
    TDataSet &d = book.Data();
    // A RecordType of 1 marks a help entry, and ScreenDescription is filled from the screen code
    // table, as in IGNITION giving "Ignition Timing".
    EXPECT_EQ(d.FieldByName("RecordType")->AsInteger(), 1);
    EXPECT_EQ(d.FieldByName("ScreenDescription")->AsString(), "Ignition Timing");
    EXPECT_EQ(d.RecordCount(), 2);

    // A repeated pair makes Add return false and insert nothing, so the count stays at 2.
    EXPECT_FALSE(book.Add("FUEL", "Fuel MAP 1", "again"));
    EXPECT_EQ(d.RecordCount(), 2);
    // Each pair differs from a stored one only by letter case, a trailing space or the screen
    // code, so matching is exact on both parts.
    for (const auto &[screen, context] : std::vector<std::pair<const char *, const char *>>{
             {"FUEL", "fuel map 1"}, {"fuel", "Fuel MAP 1"}, {"FUEL", "Fuel MAP 1 "}, {"CALIBRATION", "Fuel MAP 1"}}) {
        EXPECT_FALSE(book.Exists(screen, context)) << screen << "/" << context;
        EXPECT_FALSE(book.Locate(screen, context)) << screen << "/" << context;
    }
    // A failed search stays where it was.
    EXPECT_TRUE(book.CurrentIs("IGNITION", "Fuel MAP 1"));
    // Locate makes the found row current, and HelpText and DisplayText read that row.
    ASSERT_TRUE(book.Locate("FUEL", "Fuel MAP 1"));
    EXPECT_EQ(book.HelpText(), "<p>one</p>");
    EXPECT_EQ(book.DisplayText(), "Fuel Map 1");

    // The key fields hold 30 characters: a longer name is kept as its first 30, and
    // another name with the same first 30 is the same entry.
    const QString longName = QStringLiteral("A context name that runs well past thirty");
    // The 41-character name is stored cut to its first 30 characters, so lookups by those 30
    // characters find it.
    ASSERT_TRUE(book.Add("SETUP", longName, "long"));
    EXPECT_TRUE(book.Exists("SETUP", longName.left(30)));
    // Cut to 30 characters, this name equals the stored key, so Add refuses it as a duplicate.
    EXPECT_FALSE(book.Add("SETUP", longName.left(30) + "something else", "long 2"));
}

// Sorted by context, the entries run: A title clash (FUEL), Ancient (OLDCODE), Cylinder Trims
// (FUEL), Engine (SETUP), Fuel Trim (FUEL), Overview (HELP), Zulu (NOPE). Groups then appear in
// the order of their first topic. Unknown codes OLDCODE and NOPE share the single "Not Found"
// group, and each group's topics keep the context order.
TEST(HelpFile, TopicsAreGroupedUnderTheirScreensTitle)
{
    THelpBook book;
    book.CreateEmpty();
    // Added out of order: the tree follows the index on the context name.
    ASSERT_TRUE(book.Add("SETUP", "Engine", "Engine"));
    ASSERT_TRUE(book.Add("FUEL", "Fuel Trim", "Fuel Trim"));
    ASSERT_TRUE(book.Add("OLDCODE", "Ancient", "Ancient"));
    ASSERT_TRUE(book.Add("FUEL", "Cylinder Trims", "Cylinder Trims"));
    ASSERT_TRUE(book.Add("NOPE", "Zulu", "Zulu"));
    // A topic titled like another screen's group stays a topic: the HELP entry
    // after it still goes under its own group.
    ASSERT_TRUE(book.Add("FUEL", "A title clash", "Interactive Help"));
    ASSERT_TRUE(book.Add("HELP", "Overview", "About Help"));
    // A current entry is chosen before Groups() so the last check can show that building the tree
    // restores it.
    ASSERT_TRUE(book.Locate("FUEL", "Fuel Trim"));

    const std::vector<THelpGroup> groups = book.Groups();
    EXPECT_EQ(GroupTitles(groups),
              (QStringList{"Fuel Delivery", "Not Found", "ECU Setup", "Interactive Help"}));
    // groups[2] (ECU Setup) is not checked by title; its single topic is Engine.
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(TopicTitles(groups[0]), (QStringList{"Interactive Help", "Cylinder Trims", "Fuel Trim"}));
    EXPECT_EQ(TopicTitles(groups[1]), (QStringList{"Ancient", "Zulu"}));
    EXPECT_EQ(TopicTitles(groups[3]), (QStringList{"About Help"}));
    // Building the groups does not move off the current entry.
    EXPECT_TRUE(book.CurrentIs("FUEL", "Fuel Trim"));
}

// The file goes into a subfolder that does not exist yet, so Save must succeed there. The HTML,
// with its entity, bold tag and link, must come back unchanged.
TEST(HelpFile, ARoundTripKeepsEntriesAndRowsThatAreNotEntries)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("sub/HELP1.JHF");
    const QString html = QStringLiteral("<p>Line with <b>bold</b> &amp; a <a href=\"https://example.com\">link</a></p>");
    {
        THelpBook book;
        book.CreateEmpty();
        ASSERT_TRUE(book.Add("FUEL", "Fuel MAP 1", "Fuel Map 1", html));
        ASSERT_TRUE(book.Add("GLOBAL", "User Defined Gauges", "Gauges", "<p>g</p>"));
        // A row of another kind: not shown, but kept.
        TDataSet &d = book.Data();
        // The row is inserted straight into the dataset, past Add, with RecordType 2. The book's
        // dataset then still reports 2 rows, so only type-1 rows are counted and looked up.
        d.Insert();
        d.FieldByName("RecordType")->SetAsInteger(2);
        d.FieldByName("Screen")->SetAsString("FUEL");
        d.FieldByName("Context")->SetAsString("Language");
        d.Post();
        EXPECT_EQ(d.RecordCount(), 2);
        QString error;
        ASSERT_TRUE(book.Save(file, error)) << error.toStdString();
    }
    THelpBook again;
    QString error;
    ASSERT_TRUE(again.Load(file, error)) << error.toStdString();
    EXPECT_EQ(again.Data().RecordCount(), 2);
    ASSERT_TRUE(again.Locate("FUEL", "Fuel MAP 1"));
    EXPECT_EQ(again.HelpText(), html);
    EXPECT_EQ(again.DisplayText(), "Fuel Map 1");
    // The type-2 row is not an entry, so Locate does not find it even though its screen and
    // context are set.
    EXPECT_FALSE(again.Locate("FUEL", "Language"));
    // Saved again, every row is still there.
    ASSERT_TRUE(again.Save(file, error));
    // A plain TClientDataSet reads the file with no filtering and sees all three rows, so the
    // type-2 row survived both saves.
    TClientDataSet raw;
    raw.LoadFromFile(file);
    EXPECT_EQ(raw.RecordCount(), 3);
}

// A good file is loaded first, so each failed Load can be checked to leave that entry and count in
// place.
TEST(HelpFile, FilesThatAreNotHelpFilesAreRefusedAndChangeNothing)
{
    QTemporaryDir dir;
    const QString good = QDir(dir.path()).filePath("GOOD.JHF");
    WriteHelp(good, {{"FUEL", "Fuel Trim", "", "<p>t</p>"}});
    const QByteArray bytes = FileBytes(good);
    // Writes raw bytes to a new file in the temporary folder and returns its path. A failed open
    // is recorded as a test failure.
    auto write = [&](const char *name, const QByteArray &content) {
        const QString path = QDir(dir.path()).filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    };
    // A client dataset file with other fields (a tune-like record).
    TClientDataSet other;
    // The file is a valid client dataset, but its fields are not the help file's; here RecordType
    // is even a string, so the fields are checked and not just the file format.
    other.FieldDefs().Add("RecordType", ftString, 20);
    other.FieldDefs().Add("RecID", ftInteger);
    other.CreateDataSet();
    const QString foreign = QDir(dir.path()).filePath("TUNE.JTN");
    other.SaveToFile(foreign);

    struct Case
    {
        const char *what;
        QString path;
    };
    const std::vector<Case> cases = {
        {"missing", QDir(dir.path()).filePath("NONE.JHF")},
        {"garbage", write("GARBAGE.JHF", QByteArray(2000, '\x5a'))},
        {"truncated", write("SHORT.JHF", bytes.left(bytes.size() / 2))},
        {"empty", write("EMPTY.JHF", QByteArray())},
        {"no help fields", foreign},
    };
    THelpBook book;
    QString error;
    ASSERT_TRUE(book.Load(good, error));
    // Each bad file must fail with a non-empty error, while the previously loaded single entry
    // stays loaded.
    for (const Case &c : cases) {
        error.clear();
        EXPECT_FALSE(book.Load(c.path, error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_TRUE(book.Exists("FUEL", "Fuel Trim")) << c.what;
        EXPECT_EQ(book.Data().RecordCount(), 1) << c.what;
    }
}

// A bare file name is looked up in the working folder first, then in the shipped folder, and
// yields an empty string when neither holds it.
TEST(HelpFile, TheWorkingCopyIsReadBeforeTheShippedOne)
{
    QTemporaryDir dir;
    // The first member is the working folder (Folder) and the second is the shipped one
    // (ShippedFolder); neither exists yet.
    THelpLocation at{QDir(dir.path()).filePath("work/Help"), QDir(dir.path()).filePath("program/Help")};
    const QString work = QDir(at.Folder).filePath("AUS_HELP.JHF");
    const QString shipped = QDir(at.ShippedFolder).filePath("AUS_HELP.JHF");
    // With no file in either folder there is nothing to read, so an empty path comes back rather
    // than a path to a missing file.
    EXPECT_EQ(at.FileToRead("AUS_HELP.JHF"), QString());
    WriteHelp(shipped, {{"FUEL", "Fuel Trim", "", "<p>s</p>"}});
    EXPECT_EQ(at.FileToRead("AUS_HELP.JHF"), shipped);
    WriteHelp(work, {{"FUEL", "Fuel Trim", "", "<p>w</p>"}});
    EXPECT_EQ(at.FileToRead("AUS_HELP.JHF"), work);
    // Saves always go to the working folder; a full path stays as it is.
    EXPECT_EQ(at.FileToWrite("AUS_HELP.JHF"), work);
    EXPECT_EQ(at.FileToRead(shipped), shipped);
    EXPECT_EQ(at.FileToWrite(shipped), shipped);
    // An empty name gives an empty path rather than a folder.
    EXPECT_EQ(at.FileToRead(QString()), QString());
}

// Lines starting with ';' are skipped. A blank line ends a paragraph, and following text lines are
// joined with one space. "**...**" becomes <b>, a bare & is escaped, and "- " starts a list item
// whose indented next line joins it. The @title value is kept as written, without escaping.
TEST(HelpSource, TheReadableSourceBecomesRichText)
{
    const QString source = QStringLiteral(
        "; comment\n"
        "\n"
        "@entry FUEL | Fuel Trim\n"
        "@title Trim <all>\n"
        "First line of a paragraph\n"
        "continues here with **bold** & more.\n"
        "\n"
        "- item one\n"
        "  goes on\n"
        "- item two\n"
        "After the list.\n"
        "@entry HELP | Overview\n"
        "Text.\n");
    std::vector<THelpSourceEntry> entries;
    QStringList errors;
    ASSERT_TRUE(ParseHelpSource(source, entries, errors)) << errors.join("\n").toStdString();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Screen, "FUEL");
    EXPECT_EQ(entries[0].Context, "Fuel Trim");
    EXPECT_EQ(entries[0].Title, "Trim <all>");
    EXPECT_EQ(entries[0].Html, "<p>First line of a paragraph continues here with <b>bold</b> &amp; more.</p>\n"
                               "<ul>\n<li>item one goes on</li>\n<li>item two</li>\n</ul>\n"
                               "<p>After the list.</p>\n");
    // With no @title line, the entry takes its context name as its title.
    EXPECT_EQ(entries[1].Title, "Overview");
    // Line is the 1-based number of the entry's @entry line in the source: counting the comment
    // and blank lines, "@entry HELP | Overview" is the 12th.
    EXPECT_EQ(entries[1].Line, 12);
}

// Every message starts with the 1-based source line it concerns. Only membership in the error list
// is checked, so other messages may appear with it.
TEST(HelpSource, MistakesInTheSourceAreReportedWithTheirLine)
{
    struct Case
    {
        const char *source;
        const char *error;
    };
    const std::vector<Case> cases = {
        {"@entry NOPE | Thing\nx\n", "line 1: unknown screen code \"NOPE\""},
        {"@entry FUEL | A\nx\n@entry FUEL | A\ny\n", "line 3: \"FUEL\" / \"A\" appears twice"},
        {"@entry FUEL | 1234567890123456789012345678901\nx\n", "line 1: the context must have 1 to 30 characters"},
        {"@entry FUEL Fuel Trim\nx\n", "line 1: expected \"@entry SCREEN | Context\""},
        {"text first\n", "line 1: text outside an entry"},
        {"@title T\n", "line 1: @title outside an entry"},
        {"@entry FUEL | A\n@titel B\nx\n", "line 2: unknown directive \"@titel\""},
        {"@entry FUEL | A\n@title 1234567890123456789012345678901\nx\n", "line 2: the title must have 1 to 30 characters"},
        {"@entry FUEL | A\n\n@entry FUEL | B\nx\n", "line 1: the entry has no text"},
    };
    for (const Case &c : cases) {
        std::vector<THelpSourceEntry> entries;
        QStringList errors;
        // ParseHelpSource must return false whenever it reports an error, not just add to the
        // list.
        EXPECT_FALSE(ParseHelpSource(QString::fromLatin1(c.source), entries, errors)) << c.source;
        EXPECT_TRUE(errors.contains(QString::fromLatin1(c.error))) << c.source << " gave " << errors.join(" | ").toStdString();
    }
}

TEST(HelpSource, TheShippedHelpFileAnswersEveryScreenCodeAndKey)
{
    // QUILLON_DEFAULT_HELP_FILE is a macro, set outside this file, that names the shipped help
    // file; it must be called AUS_HELP.JHF and sit in a folder named Help.
    const QString file = QStringLiteral(QUILLON_DEFAULT_HELP_FILE);
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_EQ(QFileInfo(file).fileName(), "AUS_HELP.JHF");
    EXPECT_EQ(QFileInfo(file).dir().dirName(), "Help");
    THelpBook book;
    QString error;
    ASSERT_TRUE(book.Load(file, error)) << error.toStdString();

    const TKeyList keys = ReadKeyList();
    // All 78 screen-and-context pairs in the key list must be answered by an entry in the shipped
    // file.
    ASSERT_EQ(keys.Pairs.size(), 78u);
    for (const auto &[screen, context] : keys.Pairs)
        EXPECT_TRUE(book.Exists(screen, context)) << screen.toStdString() << " / " << context.toStdString();
    QSet<QString> screensWithEntries;
    // Each entry is located in turn so its own row is current. Its title must fit HelpKeyLength,
    // its text must open with <p> or <ul> (the forms the source converter writes), and its screen
    // code must be a known one.
    for (const THelpTopic &t : book.Topics()) {
        screensWithEntries.insert(t.Screen);
        ASSERT_TRUE(book.Locate(t.Screen, t.Context));
        EXPECT_FALSE(book.DisplayText().isEmpty()) << t.Context.toStdString();
        EXPECT_LE(book.DisplayText().size(), HelpKeyLength) << t.Context.toStdString();
        EXPECT_TRUE(book.HelpText().startsWith("<p>") || book.HelpText().startsWith("<ul>")) << t.Context.toStdString();
        EXPECT_NE(GetScreenDesc(t.Screen), "Not Found") << t.Screen.toStdString();
    }
    // The reverse check: every screen code in the key list has at least one entry in the shipped
    // file.
    for (const auto &[code, title] : keys.Codes) EXPECT_TRUE(screensWithEntries.contains(code)) << code.toStdString();
}

TEST(HelpText, TheRulerSetsIndentsWithinTheirLimits)
{
    // First: absolute first-line indent; Left: the other lines relative to it.
    const TParaIndents start{20, 10, 15};
    struct Case
    {
        TRulerMarker marker;
        double pos;
        TParaIndents expected;
    };
    // With a width of 400: a first-line drop below 0 becomes 0. Left is the drop point minus
    // First, so 45 gives 25 and 5 gives -15. A drop at -30 is first moved to 0, giving -20. Right
    // is the width minus the drop point, so 380 gives 20 and 450 gives 0 rather than -50. None
    // changes nothing.
    const std::vector<Case> cases = {
        {TRulerMarker::FirstIndent, 50, {50, 10, 15}},
        {TRulerMarker::FirstIndent, -8, {0, 10, 15}},
        {TRulerMarker::LeftIndent, 45, {20, 25, 15}},
        {TRulerMarker::LeftIndent, 5, {20, -15, 15}},
        {TRulerMarker::LeftIndent, -30, {20, -20, 15}}, // never left of the text's edge
        {TRulerMarker::RightIndent, 380, {20, 10, 20}},
        {TRulerMarker::RightIndent, 450, {20, 10, 0}},
        {TRulerMarker::None, 100, {20, 10, 15}},
    };
    for (const Case &c : cases) EXPECT_EQ(DropRulerMarker(start, c.marker, c.pos, 400), c.expected) << c.pos;

    // A paragraph's format carries the same indents.
    QTextBlockFormat f;
    // leftMargin is First plus Left (30 - 12 = 18), and textIndent is First minus that margin (30
    // - 18 = 12). IndentsOf reverses this exactly.
    ApplyIndents(f, {30, -12, 8});
    EXPECT_DOUBLE_EQ(f.leftMargin(), 18);
    EXPECT_DOUBLE_EQ(f.textIndent(), 12);
    EXPECT_EQ(IndentsOf(f), (TParaIndents{30, -12, 8}));
    // Marker positions are absolute: the left marker sits at 18, and the right marker sits at the
    // width minus Right (400 - 8 = 392).
    EXPECT_DOUBLE_EQ(MarkerPosition({30, -12, 8}, TRulerMarker::LeftIndent, 400), 18);
    EXPECT_DOUBLE_EQ(MarkerPosition({30, -12, 8}, TRulerMarker::RightIndent, 400), 392);
}

TEST(HelpText, OnlyWebAndMailLinksOpen)
{
    // Only http, https and mailto open, with the scheme matched in any case. A link with nothing
    // after the scheme, a relative path and a bare fragment are all refused.
    const std::vector<std::pair<const char *, bool>> cases = {
        {"https://example.com/page", true},  {"http://example.com", true},       {"HTTPS://EXAMPLE.COM", true},
        {"mailto:someone@example.com", true}, {"mailto:", false},                {"https://", false},
        {"file:///etc/passwd", false},        {"javascript:alert(1)", false},    {"ftp://example.com/f", false},
        {"smb://server/share", false},        {"C:/Windows/notepad.exe", false}, {"notepad.exe", false},
        {"#section", false},                  {"", false},
    };
    for (const auto &[link, allowed] : cases)
        EXPECT_EQ(LinkSchemeAllowed(QUrl(QString::fromLatin1(link), QUrl::StrictMode)), allowed) << link;
}

TEST(HelpText, OnlyPicturesInsideTheTextAreLoaded)
{
    QTemporaryDir dir;
    // The same 4x3 picture is written to a file and encoded into a data URL, so only its source
    // differs between the two image tags.
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString local = QDir(dir.path()).filePath("red.png");
    ASSERT_TRUE(red.save(local));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    const QUrl inside(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));

    THelpDocument doc;
    // The HTML references three pictures: a local file, the embedded data URL, and a network
    // address.
    doc.setHtml(QStringLiteral("<p><img src=\"%1\"><img src=\"%2\"><img src=\"http://127.0.0.1:9/x.png\"></p>")
                    .arg(QUrl::fromLocalFile(local).toString(), inside.toString()));
    // A file URL, a bare path and a network URL all return a null resource, and so does a style
    // sheet request; none of them is fetched.
    EXPECT_TRUE(doc.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(local)).isNull());
    EXPECT_TRUE(doc.resource(QTextDocument::ImageResource, QUrl(local)).isNull());
    EXPECT_TRUE(doc.resource(QTextDocument::ImageResource, QUrl("http://127.0.0.1:9/x.png")).isNull());
    EXPECT_TRUE(doc.resource(QTextDocument::StyleSheetResource, QUrl::fromLocalFile(local)).isNull());
    // Only the data URL is decoded into an image, and its 4x3 size shows it was read from the
    // embedded bytes.
    const QImage loaded = doc.resource(QTextDocument::ImageResource, inside).value<QImage>();
    EXPECT_EQ(loaded.size(), QSize(4, 3));
}

namespace help_bounds {

// n tables, each in the only cell of the one around it, the innermost holding "core";
// each cell starts with its level's number.
QString NestedTables(int n, const char *table = "table")
{
    QString html;
    // For n = 2 the result is "<table border=1><tr><td>L1 <table border=1><tr><td>L2
    // core</td></tr></table></td></tr></table>".
    for (int i = 1; i <= n; ++i) html += QStringLiteral("<%1 border=1><tr><td>L%2 ").arg(QLatin1String(table)).arg(i);
    html += QStringLiteral("core");
    for (int i = 0; i < n; ++i) html += QStringLiteral("</td></tr></%1>").arg(QLatin1String(table));
    return html;
}

// Counts tables along the deepest chain of frames. Frames that are not tables add nothing, so only
// table nesting is measured.
int TableDepth(QTextFrame *frame)
{
    int deepest = 0;
    for (QTextFrame *child : frame->childFrames()) deepest = std::max(deepest, TableDepth(child));
    return deepest + (qobject_cast<QTextTable *>(frame) ? 1 : 0);
}

TEST(HelpText, TablesNestDeeperThanTheBoundLoseOnlyTheirMarkup)
{
    struct Case
    {
        int levels;
        const char *tag;
        int shownDepth;
    };
    // The exact markup is compared only up to the bound, since past it the deeper tables lose
    // their tags and the text changes.
    const Case cases[] = {
        {1, "table", 1},
        {HelpTableMaxDepth, "table", HelpTableMaxDepth},     // up to the bound: as written
        {HelpTableMaxDepth + 1, "table", HelpTableMaxDepth}, // one past: cut to the bound
        {30, "TABLE", HelpTableMaxDepth},                    // any case of the tag
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE tags every failure in this pass with its level count, since the cases share
        // one set of checks.
        SCOPED_TRACE(c.levels);
        const QString html = NestedTables(c.levels, c.tag);
        const QString shown = BoundedHelpHtml(html);
        if (c.levels <= HelpTableMaxDepth) {
            EXPECT_EQ(shown, html);
        }
        QTextDocument doc;
        doc.setHtml(shown);
        EXPECT_EQ(TableDepth(doc.rootFrame()), c.shownDepth);
        // Every level's text is still there, in order.
        const QString text = doc.toPlainText().simplified();
        // Each search starts where the previous level was found, so the levels must appear in
        // order. ASSERT_GE also stops the case when a level is missing and indexOf returns -1.
        qsizetype at = 0;
        for (int i = 1; i <= c.levels; ++i) {
            const qsizetype found = text.indexOf(QStringLiteral("L%1 ").arg(i), at);
            ASSERT_GE(found, at) << i;
            at = found;
        }
        // "core" must come after the deepest level's label, so the innermost text is not lost when
        // its table markup is dropped.
        EXPECT_GT(text.indexOf("core", at), at);
    }
    // Tables side by side at the bound's depth stay tables; what follows a closed
    // deep table is back at its own level.
    const QString twice = NestedTables(HelpTableMaxDepth + 2) + NestedTables(2);
    QTextDocument doc;
    doc.setHtml(BoundedHelpHtml(twice));
    int roots = 0;
    for (QTextFrame *child : doc.rootFrame()->childFrames()) roots += qobject_cast<QTextTable *>(child) ? 1 : 0;
    EXPECT_EQ(roots, 2);
}

TEST(HelpText, AHelpTextPastItsBoundIsCutWithANote)
{
    // A text of exactly HelpTextMaxChars is returned unchanged.
    const QString atBound(HelpTextMaxChars, QLatin1Char('a'));
    EXPECT_EQ(BoundedHelpHtml(atBound), atBound);
    // Two characters past the bound: the first HelpTextMaxChars characters are kept. The absence
    // of "ab" shows the next character is dropped rather than moved after the note.
    const QString shown = BoundedHelpHtml(atBound + QStringLiteral("bc"));
    EXPECT_TRUE(shown.startsWith(atBound));
    EXPECT_FALSE(shown.contains(QStringLiteral("ab")));
    EXPECT_TRUE(shown.contains(QStringLiteral("the rest is not shown")));
}

// Tag-like text the HTML reader does not take as a tag (a comment, an attribute)
// cannot hide nesting: it is measured on the tables the reader builds.
TEST(HelpText, NestingHiddenBehindStrayClosingTagsIsMeasuredOnTheDocument)
{
    const struct
    {
        const char *what;
        const char *before; // written before each level's table
        const char *cell;   // the cell tag of each level
    } cases[] = {
        {"comment", "<!-- </table> -->", "<td>"},
        {"attribute", "", "<td title=\"</table></table>\">"},
        {"both, any case", "<!--</TABLE>-->", "<td class=\"</Table>\">"},
    };
    for (const auto &c : cases) {
        for (const int levels : {HelpTableMaxDepth + 1, 30}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << levels << " levels");
            QString html;
            for (int i = 1; i <= levels; ++i)
                html += QStringLiteral("%1<table border=1><tr>%2L%3 ").arg(QLatin1String(c.before), QLatin1String(c.cell)).arg(i);
            html += QStringLiteral("core");
            for (int i = 0; i < levels; ++i) html += QStringLiteral("</td></tr></table>");
            // HtmlTableDepth reads the raw markup as the document reader does, so the stray
            // closing tags do not lower the measured depth below the real nesting.
            ASSERT_GT(HtmlTableDepth(html), HelpTableMaxDepth);
            const QString shown = BoundedHelpHtml(html);
            EXPECT_LE(HtmlTableDepth(shown), HelpTableMaxDepth);
            QTextDocument doc;
            doc.setHtml(shown);
            const QString text = doc.toPlainText();
            // Only the deepest label and "core" are checked; the text inside the cut tables must
            // still be shown.
            EXPECT_TRUE(text.contains(QStringLiteral("L%1 ").arg(levels)) && text.contains("core")) << text.toStdString();
        }
    }
    // At the bound, behind the same stray tags, the tables stay.
    QString html;
    // Exactly HelpTableMaxDepth tables behind stray comment tags must stay at full depth, so the
    // stray closing tags do not make the bounder cut too early.
    for (int i = 1; i <= HelpTableMaxDepth; ++i) html += QStringLiteral("<!-- </table> --><table><tr><td>L%1 ").arg(i);
    for (int i = 0; i < HelpTableMaxDepth; ++i) html += QStringLiteral("</td></tr></table>");
    EXPECT_EQ(HtmlTableDepth(BoundedHelpHtml(html)), HelpTableMaxDepth);
}

// Joins Part Times times; a count of zero or less gives an empty string.
QString Repeat(const QString &Part, int Times)
{
    QString out;
    for (int i = 0; i < Times; ++i) out += Part;
    return out;
}

// How the bounded markup nests, read by a plain tag matcher: the bounder writes
// every tag out so that this simple reading is the reader's (no comments, quotes
// escaped). Well formed: every closing tag closes the innermost open element.
struct TNesting
{
    // The greatest number of elements open at once.
    int Deepest = 0;
    // Turns false at the first closing tag that does not match the innermost open element, and
    // stays false.
    bool WellFormed = true;
};
TNesting NestingOf(const QString &Bounded)
{
    // Group 1 is the closing slash, group 2 the tag name and group 3 a self-closing slash; the
    // lazy attribute part leaves a final '/' for group 3.
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-z0-9:_-]+)[^<>]*?(/?)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    TNesting n;
    QStringList open;
    for (QRegularExpressionMatchIterator it = tag.globalMatch(Bounded); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(2).toLower();
        if (!m.captured(1).isEmpty()) {
            // A mismatched closing tag is not popped, so one error does not also throw off the
            // depth count of the tags after it.
            if (open.isEmpty() || open.last() != name) n.WellFormed = false;
            else open.removeLast();
        } else if (m.captured(3).isEmpty() && name != "br" && name != "img" && name != "hr" && name != "meta") {
            open << name;
            n.Deepest = std::max(n.Deepest, int(open.size()));
        }
    }
    return n;
}

int CountOf(const QString &Text, const QString &Part) { return int(Text.count(Part)); }

TEST(HelpText, DeepMarkupIsHeldToTheBoundWhateverHidesIt)
{
    // 10000 repetitions go far past any markup bound, so each case tests cutting, not passing
    // through.
    const int n = 10000;
    // Each case hides its nesting behind stray closing tags, attributes, comments, odd casing or
    // broken tags.
    const struct
    {
        const char *what;
        QString html;
        bool textShown; // the reader drops text in a table before its first row
    } cases[] = {
        {"nested divs", Repeat("<div>", n) + "deep" + Repeat("</div>", n), true},
        {"any case", Repeat("<DiV >", n) + "deep", true},
        {"stray closing tags between", Repeat("<div></b></span>", n) + "deep", true},
        {"closing tags in attributes", Repeat("<div title=\"</div>\" class='</div>'>", n / 2) + "deep", true},
        {"closing tags in comments", Repeat("<div><!-- </div> -->", n) + "deep", true},
        {"unclosed paragraphs and items", Repeat("<p><ul><li>", n) + "deep", true},
        {"a quoted tag name", Repeat("<\"div\">", n) + "deep", true},
        {"tags in tags", Repeat("<div<span", n) + ">deep", true},
        {"cells outside any row", Repeat("<table><td>", n) + "deep", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = BoundedHelpHtml(c.html);
        const TNesting nesting = NestingOf(shown);
        // After bounding, a plain tag matcher must see the same nesting the HTML reader would,
        // with every element closed in order and none deeper than HelpMarkupMaxDepth.
        EXPECT_TRUE(nesting.WellFormed);
        EXPECT_LE(nesting.Deepest, HelpMarkupMaxDepth);
        QTextDocument doc;
        doc.setHtml(shown);
        if (c.textShown) {
            EXPECT_TRUE(doc.toPlainText().contains("deep")) << "the text stays";
        }
    }
    // Up to the bound the markup is as written.
    const QString atBound = Repeat("<div>", HelpMarkupMaxDepth) + "deep" + Repeat("</div>", HelpMarkupMaxDepth);
    // Exactly HelpMarkupMaxDepth nested divs are returned unchanged.
    EXPECT_EQ(BoundedHelpHtml(atBound), atBound);
    const QString past = Repeat("<div>", HelpMarkupMaxDepth + 1) + "deep" + Repeat("</div>", HelpMarkupMaxDepth + 1);
    // One level past the bound is cut back to exactly the bound, not lower.
    EXPECT_EQ(NestingOf(BoundedHelpHtml(past)).Deepest, HelpMarkupMaxDepth);
    // Empty elements, and elements closed where they open, do not nest.
    const QString flat = Repeat("<br><img src=x><hr><span/>", 1000) + "x";
    EXPECT_EQ(NestingOf(BoundedHelpHtml(flat)).Deepest, 0);
    EXPECT_EQ(CountOf(BoundedHelpHtml(flat), "<br />"), 1000);
}

// The grid of each table the reader builds: rows times columns, and the widest row.
struct TGrid
{
    // Sum of rows times columns over the tables directly under the root frame.
    int Cells = 0;
    // The widest table's column count.
    int Columns = 0;
};
// Tables nested inside other tables are not visited, since only the root frame's children are
// read.
TGrid GridOf(const QString &Html)
{
    QTextDocument doc;
    doc.setHtml(Html);
    TGrid g;
    for (QTextFrame *f : doc.rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f)) {
            g.Cells += t->rows() * t->columns();
            g.Columns = std::max(g.Columns, t->columns());
        }
    return g;
}

TEST(HelpText, WideTablesAreHeldToTheirBoundsAndKeepTheirText)
{
    // 200 rows of 100 cells is 20000 cells. The skewed table's one 64-column cell makes its 2000
    // narrow rows 64 columns wide too, so its grid is far larger than its written cells. The two
    // tables hold 4500 cells between them, so the cell bound covers the whole page, not each table
    // alone.
    const QString hundredWide = "<table>" + Repeat("<tr>" + Repeat("<td>x</td>", 100) + "</tr>", 200) + "</table>";
    const QString tall = "<table>" + Repeat("<tr><td>x</td></tr>", 20000) + "</table>";
    const QString skewed = "<table><tr><td colspan=64>x</td></tr>" + Repeat("<tr><td>x</td></tr>", 2000) + "</table>";
    const QString rowSpans = "<table>" + Repeat("<tr><td rowspan=64>x</td></tr>", 2000) + "</table>";
    const QString twoTables = "<table>" + Repeat("<tr><td>x</td></tr>", 1500) + "</table><table>" +
                              Repeat("<tr><td>x</td><td>x</td></tr>", 1500) + "</table>";
    for (const QString &html : {hundredWide, tall, skewed, rowSpans, twoTables}) {
        const QString shown = BoundedHelpHtml(html);
        const TGrid g = GridOf(shown);
        EXPECT_LE(g.Cells, HelpPageMaxCells);
        EXPECT_LE(g.Columns, HelpTableMaxColumns);
        EXPECT_TRUE(NestingOf(shown).WellFormed);
        // The cells kept show their text.
        QTextDocument doc;
        doc.setHtml(shown);
        // Kept cells are counted in both written forms: plain "<td>x</td>" and a cell whose quoted
        // attribute ends in "\">". Each must still show its x.
        EXPECT_GE(CountOf(doc.toPlainText(), "x"), CountOf(shown, "<td>x</td>") + CountOf(shown, "\">x</td>"));
    }
    // Within the bounds a table is as written: the widest row, and the most cells.
    const QString wide = "<table><tr>" + Repeat("<td>x</td>", HelpTableMaxColumns) + "</tr></table>";
    EXPECT_EQ(BoundedHelpHtml(wide), wide);
    EXPECT_EQ(GridOf(BoundedHelpHtml(wide)).Columns, HelpTableMaxColumns);
    // This table is assumed to sit right at HelpPageMaxCells with two cells per row, so it comes
    // back unchanged. One more row must then be cut to exactly that many cells.
    const QString most = "<table>" + Repeat("<tr><td>x</td><td>x</td></tr>", HelpPageMaxCells / 2) + "</table>";
    EXPECT_EQ(BoundedHelpHtml(most), most);
    const QString oneMore = "<table>" + Repeat("<tr><td>x</td><td>x</td></tr>", HelpPageMaxCells / 2 + 1) + "</table>";
    EXPECT_EQ(GridOf(BoundedHelpHtml(oneMore)).Cells, HelpPageMaxCells);
    // One column past the row's room is left out.
    const QString tooWide = "<table><tr>" + Repeat("<td>x</td>", HelpTableMaxColumns + 1) + "</tr></table>";
    EXPECT_EQ(GridOf(BoundedHelpHtml(tooWide)).Columns, HelpTableMaxColumns);
}

TEST(HelpText, SpansAreClampedToTheRoomInTheRow)
{
    const struct
    {
        const char *html;
        const char *shown; // the cell as shown
        int columns;
    } cases[] = {
        {"<table><tr><td colspan=1000000>x</td></tr></table>", "<td colspan=\"64\">", 64},
        {"<table><tr><td colspan=\"64\">x</td></tr></table>", "<td colspan=\"64\">", 64},
        {"<table><tr><td>a</td><td colspan=99>x</td></tr></table>", "<td colspan=\"63\">", 64},
        {"<table><tr><td colspan=-5>x</td><td>y</td></tr></table>", "<td colspan=\"1\">", 2},
        {"<table><tr><td colspan=2 rowspan=1000000>x</td></tr></table>", "<td colspan=\"2\" rowspan=\"64\">", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.html);
        const QString shown = BoundedHelpHtml(c.html);
        EXPECT_TRUE(shown.contains(c.shown)) << shown.toStdString();
        // The column count of the table the reader builds from the bounded markup shows the clamp
        // took effect, not just that the attribute text changed.
        EXPECT_EQ(GridOf(shown).Columns, c.columns);
    }
}

} // namespace help_bounds
