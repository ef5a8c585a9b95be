// Opening help pages with deep or wide markup in the help window's text view
// (offscreen): the markup bounded as the window bounds it, read and laid out, as a
// ratio to the 2 s goal for any page the help editor can save.
//   quillon_bench help_pages [repeats]
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "HelpFile.h"

namespace bench_help_pages {

using namespace quillon::shell;

namespace {

QString Repeat(const QString &Part, int Times)
{
    QString out;
    out.reserve(Part.size() * Times);
    for (int i = 0; i < Times; ++i) out += Part;
    return out;
}

// Seconds from the stored text to the laid-out view, the best of Repeats.
double OpenSeconds(const QString &Html, int Repeats)
{
    double best = 1e9;
    for (int r = 0; r < Repeats; ++r) {
        QTextEdit view;
        view.resize(560, 400);
        view.show();
        QElapsedTimer t;
        t.start();
        view.setHtml(BoundedHelpHtml(Html));
        view.document()->documentLayout()->documentSize(); // laid out whole
        QApplication::processEvents();
        best = std::min(best, double(t.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace

int Main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    constexpr double Goal = 2.0;
    const struct
    {
        const char *What;
        QString Html;
    } pages[] = {
        {"10,000 nested divs", Repeat("<div>", 10000) + "deep" + Repeat("</div>", 10000)},
        {"20,000 cells, 200 rows of 100", "<table>" + Repeat("<tr>" + Repeat("<td>x</td>", 100) + "</tr>", 200) + "</table>"},
        {"20,000 rows of one cell", "<table>" + Repeat("<tr><td>x</td></tr>", 20000) + "</table>"},
        {"one wide row over 2,000 narrow ones",
         "<table><tr><td colspan=64>x</td></tr>" + Repeat("<tr><td>x</td></tr>", 2000) + "</table>"},
        {"a colspan of 1,000,000", "<table><tr><td colspan=1000000>x</td></tr></table>"},
        {"5,000 nested lists", Repeat("<ul><li>", 5000) + "deep"},
        {"30 nested tables", Repeat("<table border=1><tr><td>x", 30) + Repeat("</td></tr></table>", 30)},
        {"the longest page of plain paragraphs",
         Repeat("<p>Help text with <b>bold</b> words and a <a href=\"x\">link</a>.</p>", 4000).left(HelpTextMaxChars)},
    };
    double worst = 0;
    for (const auto &p : pages) {
        const double s = OpenSeconds(p.Html, repeats);
        worst = std::max(worst, s);
        std::printf("%-40s %7zu chars  %7.3f s  (%.2f of the 2 s goal)\n", p.What, size_t(p.Html.size()), s, s / Goal);
    }
    std::printf("%-40s %24.3f s  (%.2f of the 2 s goal)\n", "slowest", worst, worst / Goal);
    return 0;
}

} // namespace bench_help_pages
