/*
 * Turns the readable help source into help entries and writes them out as a help file.
 * ParseHelpSource walks the lines in order. Lines starting with "@" open an entry or set its
 * title. Every other line inside an entry goes to a TTextBuilder, which gathers lines into
 * paragraphs and bulleted lists and renders them through InlineHtml. Every problem is appended to
 * Errors, but entries with problems are still collected. WriteHelpFile adds the entries to a fresh
 * THelpBook and saves it.
 */
#include "HelpSource.h"

#include <QRegularExpression>
#include <QSet>

#include "HelpFile.h"

namespace quillon::shell {

namespace {

// Escaped text with **bold** spans.
QString InlineHtml(const QString &Text)
{
    // The match is non-greedy, so "**a** and **b**" gives two bold spans rather than one from the
    // first pair to the last. A lone "**", or "****" with nothing inside, stays as plain text.
    static const QRegularExpression bold(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    QString out;
    qsizetype at = 0;
    for (auto it = bold.globalMatch(Text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The text between matches is escaped piece by piece, so any "<" or "&" in the source
        // shows as a character and only the inserted <b> tags are markup.
        out += Text.mid(at, m.capturedStart() - at).toHtmlEscaped();
        out += QStringLiteral("<b>") + m.captured(1).toHtmlEscaped() + QStringLiteral("</b>");
        at = m.capturedEnd();
    }
    out += Text.mid(at).toHtmlEscaped();
    return out;
}

// Builds one entry's rich text from its lines.
class TTextBuilder
{
public:
    // The tests run on the trimmed line, so an indented "- " also starts a new item. Only the
    // continuation test looks at Raw, because indentation is what tells a continuation from a new
    // paragraph.
    void Line(const QString &Raw)
    {
        const QString line = Raw.trimmed();
        if (line.isEmpty()) {
            EndParagraph();
            EndList();
            return;
        }
        if (line.startsWith(QLatin1String("- "))) {
            EndParagraph();
            m_items << line.mid(2).trimmed();
            return;
        }
        // An indented line continues an item only while a list is pending. With no list, the same
        // line is just paragraph text.
        if (!m_items.isEmpty() && Raw.startsWith(QLatin1Char(' '))) {
            // An indented line continues the bulleted item above it.
            m_items.last() += QLatin1Char(' ') + line;
            return;
        }
        // A non-indented line after bulleted items closes the list, so a paragraph may follow a
        // list without a blank line.
        EndList();
        m_paragraph << line;
    }
    QString Finish()
    {
        EndParagraph();
        EndList();
        return m_html;
    }

private:
    void EndParagraph()
    {
        if (m_paragraph.isEmpty()) return;
        // The lines of a paragraph are joined with spaces before bold is matched, so a **bold**
        // span may run across source lines.
        m_html += QStringLiteral("<p>") + InlineHtml(m_paragraph.join(QLatin1Char(' '))) + QStringLiteral("</p>\n");
        m_paragraph.clear();
    }
    void EndList()
    {
        if (m_items.isEmpty()) return;
        m_html += QStringLiteral("<ul>\n");
        for (const QString &i : m_items) m_html += QStringLiteral("<li>") + InlineHtml(i) + QStringLiteral("</li>\n");
        m_html += QStringLiteral("</ul>\n");
        m_items.clear();
    }

    QStringList m_paragraph;
    QStringList m_items;
    QString m_html;
};

} // namespace

bool ParseHelpSource(const QString &Source, std::vector<THelpSourceEntry> &Entries, QStringList &Errors)
{
    // Errors may already hold messages from the caller, so success is measured only against the
    // ones added here.
    const int errorsBefore = int(Errors.size());
    QSet<QString> pairs;
    THelpSourceEntry current;
    TTextBuilder text;
    bool open = false;
    // The entry is pushed even when it has no text (the error is still recorded). The builder is
    // then replaced so the next entry starts empty.
    auto error = [&](int line, const QString &why) { Errors << QStringLiteral("line %1: %2").arg(line).arg(why); };
    auto close = [&] {
        if (!open) return;
        current.Html = text.Finish();
        if (current.Html.isEmpty()) error(current.Line, QStringLiteral("the entry has no text"));
        Entries.push_back(current);
        text = TTextBuilder();
        open = false;
    };

    // Splitting on "\n" and chopping a trailing "\r" lets files with either line ending parse
    // alike.
    const QStringList lines = Source.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int n = i + 1;
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // A line is a comment only when the ";" is in the first column.
        if (line.startsWith(QLatin1Char(';'))) continue;
        // The entry is opened before its header is checked. A malformed header therefore still
        // owns the text lines below it, instead of each of those lines being reported as text
        // outside an entry.
        if (line.startsWith(QLatin1String("@entry"))) {
            close();
            current = THelpSourceEntry();
            current.Line = n;
            open = true;
            const QStringList parts = line.mid(6).split(QLatin1Char('|'));
            if (parts.size() != 2) {
                error(n, QStringLiteral("expected \"@entry SCREEN | Context\""));
                continue;
            }
            current.Screen = parts[0].trimmed();
            current.Context = parts[1].trimmed();
            current.Title = current.Context;
            // An unknown screen code is reported, but the entry is still kept.
            if (GetScreenDesc(current.Screen) == QLatin1String(HelpScreenNotFound))
                error(n, QStringLiteral("unknown screen code \"%1\"").arg(current.Screen));
            if (current.Context.isEmpty() || current.Context.size() > HelpKeyLength)
                error(n, QStringLiteral("the context must have 1 to %1 characters").arg(HelpKeyLength));
            // The separator keeps pairs such as ("AB", "C") and ("A", "BC") from producing the
            // same key.
            const QString key = current.Screen + QLatin1Char('\x1f') + current.Context;
            if (pairs.contains(key)) error(n, QStringLiteral("\"%1\" / \"%2\" appears twice").arg(current.Screen, current.Context));
            pairs.insert(key);
            continue;
        }
        // "@title" is tested before the general "@" branch, otherwise it would be reported as an
        // unknown directive.
        if (line.startsWith(QLatin1String("@title"))) {
            if (!open) {
                error(n, QStringLiteral("@title outside an entry"));
                continue;
            }
            current.Title = line.mid(6).trimmed();
            if (current.Title.isEmpty() || current.Title.size() > HelpKeyLength)
                error(n, QStringLiteral("the title must have 1 to %1 characters").arg(HelpKeyLength));
            continue;
        }
        if (line.startsWith(QLatin1Char('@'))) {
            error(n, QStringLiteral("unknown directive \"%1\"").arg(line.section(QLatin1Char(' '), 0, 0)));
            continue;
        }
        // Blank lines before the first entry are accepted without error.
        if (!open) {
            if (!line.trimmed().isEmpty()) error(n, QStringLiteral("text outside an entry"));
            continue;
        }
        // The untrimmed line is passed on so the builder can see its indentation.
        text.Line(line);
    }
    // The last entry has no following "@entry" to close it.
    close();
    return Errors.size() == errorsBefore;
}

bool WriteHelpFile(const std::vector<THelpSourceEntry> &Entries, const QString &FileName, QString &Error)
{
    // Add refuses a pair that already exists, so the first duplicate stops the write before
    // anything is saved.
    THelpBook book;
    book.CreateEmpty();
    for (const THelpSourceEntry &e : Entries) {
        if (!book.Add(e.Screen, e.Context, e.Title, e.Html)) {
            Error = QStringLiteral("\"%1\" / \"%2\" appears twice").arg(e.Screen, e.Context);
            return false;
        }
    }
    return book.Save(FileName, Error);
}

} // namespace quillon::shell
