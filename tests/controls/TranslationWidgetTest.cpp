// The translation-table controls as widgets on the offscreen platform: the class
// names the screens' walks compare, typing into the grid as the user does, the painted
// colours, and snapshots of an analogue input's controls and of the lambda table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>

#include <qcustomplot.h>

#include "BoundColour.h"
#include "ChartKit.h"
#include "BoundWidgetUtil.h"
#include "GuiTestUtil.h"
#include "LOGCheckBox.h"
#include "LOGEdit.h"
#include "LogSpinEdit.h"
#include "LogTranslationGrid.h"
#include "TranslationBinding.h"
#include "ScriptedDialogs.h"
#include "TranslationTestUtil.h"

using namespace transtest;
using boundtest::PressEnter;
using boundtest::PressKey;
using boundtest::TypeText;

namespace {

// Presses and releases the left button at the centre of the cell's rectangle, sending both events
// to the viewport because that is where an item view takes its mouse input. The release carries
// Qt::NoButton as its button state because no button is held once it has been released.
void Click(TLogTranslationGrid &g, int ACol, int ARow)
{
    const QPoint at = g.CellRect(ACol, ARow).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, g.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, g.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &release);
}

// Returns the grid's open cell editor, which Qt parents to the viewport, or null when no editor is
// open. An editor that has closed but has not yet been deleted would still be found, so callers
// flush deferred deletes after leaving a cell.
QLineEdit *Editor(TLogTranslationGrid &g) { return g.viewport()->findChild<QLineEdit *>(); }

// Types into a grid cell as the user does: the first key opens the editor, the rest go
// into it, Enter enters the value.
void TypeIntoCell(TLogTranslationGrid &g, const QString &text)
{
    // The text must hold at least one character. Only this first key goes to the grid itself.
    PressKey(&g, text[0].unicode(), text.left(1));
    for (const QChar c : text.mid(1)) {
        QLineEdit *editor = Editor(g);
        // A fatal assertion here returns from this helper only, so the calling test carries on and
        // its later checks then fail.
        ASSERT_NE(editor, nullptr);
        PressKey(editor, c.unicode(), QString(c));
    }
    // A refused key can already have closed the editor; Enter then goes to the grid instead.
    if (QLineEdit *editor = Editor(g)) PressEnter(editor);
    else PressEnter(&g);
    // The closed editor goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A channel grid as the auxiliary inputs screen lays it out, on a link with no ECU.
void ChannelLayout(TLogTranslationGrid &g, TVykComPort &port, int channel)
{
    // The grid is bound to the port before the screen's conversions are set and before the channel
    // is chosen.
    BindTranslationGrid(g, port);
    ScreenConversions(g, port);
    g.SetChannel(channel);
    g.SetLOG_MaxColumns(70);
    // The cell increment is the Page Up step. A value cell showing 100.00 steps to 100 + 4.8875 =
    // 104.8875, which is shown as "104.89".
    g.SetLOG_CellInc(4.8875);
}

} // namespace

TEST(TranslationWidgets, ClassNamesAreTheOnesTheScreensWalkBy)
{
    TLogTranslationGrid grid;
    TLOGEdit edit;
    TLOGCheckBox box;
    TLogSpinEdit spin;
    EXPECT_STREQ(grid.metaObject()->className(), "TLogTranslationGrid");
    EXPECT_STREQ(edit.metaObject()->className(), "TLOGEdit");
    EXPECT_STREQ(box.metaObject()->className(), "TLOGCheckBox");
    EXPECT_STREQ(spin.metaObject()->className(), "TLogSpinEdit");
    // The screens compare class names without regard to case, so "TLOGEdit" must match the
    // spelling "TLogEdit" and "TLOGCheckBox" must match "TLogCheckBox".
    EXPECT_EQ(QString::fromLatin1(edit.metaObject()->className()).compare(QStringLiteral("TLogEdit"), Qt::CaseInsensitive), 0);
    EXPECT_EQ(QString::fromLatin1(box.metaObject()->className()).compare(QStringLiteral("TLogCheckBox"), Qt::CaseInsensitive),
              0);
}

TEST(TranslationWidgets, TheEditsLabelShowsTheUnitOfTheTableItLoads)
{
    TClientDataSet trn;
    // The table has the fields of a translation table with a unit, but only two point fields, P0
    // and P1.
    for (const char *name : {"RecId", "RowNumber"}) trn.FieldDefs().Add(QString::fromLatin1(name), ftInteger);
    trn.FieldDefs().Add(QStringLiteral("RecordType"), ftString, 20);
    trn.FieldDefs().Add(QStringLiteral("UOM"), ftString, 20);
    trn.FieldDefs().Add(QStringLiteral("P0"), ftFloat);
    trn.FieldDefs().Add(QStringLiteral("P1"), ftFloat);
    trn.CreateDataSet();
    // Row 0 holds the raw points 100 and 900, and row 1 holds their translations 0 and 10.
    for (int row : {0, 1}) {
        trn.Append();
        trn.FieldByName(QStringLiteral("RecordType"))->SetAsString(QStringLiteral("OILTRN"));
        trn.FieldByName(QStringLiteral("RowNumber"))->SetAsInteger(row);
        trn.FieldByName(QStringLiteral("UOM"))->SetAsString(QStringLiteral("BAR"));
        trn.FieldByName(QStringLiteral("P0"))->SetAsFloat(row == 0 ? 100 : 0);
        trn.FieldByName(QStringLiteral("P1"))->SetAsFloat(row == 0 ? 900 : 10);
        trn.Post();
    }
    QLabel label(QStringLiteral("Oil"));
    TLOGEdit edit, unlabelled;
    edit.SetCaptionLabel(&label);
    // The edit without a caption label must also read the table; only the labelled edit shows the
    // unit.
    for (TLOGEdit *e : {&edit, &unlabelled}) {
        e->SetECU_MemTable(&trn);
        e->SetTranslationRecordType(QStringLiteral("OILTRN"));
        EXPECT_TRUE(e->ReadTranslationTable(true));
    }
    EXPECT_EQ(label.text(), QStringLiteral("BAR"));
    // A linear interpolation between (100, 0) and (900, 10) gives (500 - 100) / 800 * 10 = 5.
    EXPECT_DOUBLE_EQ(edit.TranslateAtoD_Value(500), 5);
    trn.EmptyDataSet();
    // With no rows of the record type left, reading fails and the label falls back to "No
    // Translation".
    for (TLOGEdit *e : {&edit, &unlabelled}) EXPECT_FALSE(e->ReadTranslationTable(true));
    EXPECT_EQ(label.text(), QStringLiteral("No Translation"));
}

TEST(TranslationWidgets, TypingIntoTheGridWritesPointsAsTheUserEntersThem)
{
    TVykComPort port;
    TLogTranslationGrid g;
    ChannelLayout(g, port, 0);
    // These arguments give points at counts 101, 306, 511, 716 and 921, with the values 0 to 100
    // in steps of 25.
    g.CreateTable(4500, 500, 100, 0, 5, {}, {}, 1024);
    g.resize(600, 120);
    g.show();

    // Without a fixed row both rows are cells: the raw row too is selected and typed into.
    EXPECT_FALSE(g.horizontalHeader()->isVisible());
    Click(g, 3, 1);
    EXPECT_TRUE(g.CellSelect());
    TypeIntoCell(g, QStringLiteral("62.5"));
    // Column 3 is point 2, because column 0 holds the row captions. The value is shown with two
    // decimals.
    EXPECT_EQ(g.Cells(3, 1), QStringLiteral("62.50"));
    EXPECT_FLOAT_EQ(RecordValue(port, 0, 2), 62.5f);

    // A sign after the first character is dropped.
    Click(g, 4, 1);
    TypeIntoCell(g, QStringLiteral("7-5"));
    // Only the '-' is dropped, so the digits on either side join to form 75.
    EXPECT_EQ(g.Cells(4, 1), QStringLiteral("75.00"));

    // A breakpoint between its neighbours' (101 and 511 counts).
    Click(g, 2, 0);
    TypeIntoCell(g, QStringLiteral("500"));
    EXPECT_EQ(g.Cells(2, 0), QStringLiteral("500"));
    // The typed 500 mV is stored as count 409, which lies between the neighbouring counts 101 and
    // 511.
    EXPECT_EQ(g.GetColumnRange(2), 409);

    // Page Up steps the selected cell.
    Click(g, 5, 1);
    PressKey(&g, Qt::Key_PageUp);
    EXPECT_EQ(g.Cells(5, 1), QStringLiteral("104.89"));
}

TEST(TranslationWidgets, AnAnalogueInputsControls)
{
    TVykComPort port;
    QWidget page;
    page.setWindowTitle(QStringLiteral("ANL In 1"));
    auto *layout = new QGridLayout(&page);
    auto *group = new QGroupBox(QStringLiteral("Create Translation Table"), &page);
    auto *form = new QGridLayout(group);
    auto *name = new TLOGEdit(group);
    auto *unit = new TLOGEdit(group);
    auto *active = new TLOGCheckBox(group);
    auto *points = new TLogSpinEdit(group);
    auto *grid = new TLogTranslationGrid(&page);
    auto *bar = new QProgressBar(&page);
    name->setMaxLength(30);
    unit->setMaxLength(6);
    active->setText(QStringLiteral("Translation Activate"));
    BindTranslationName(*name, port);
    BindTranslationUOM(*unit, port);
    BindTranslationActive(*active, port);
    form->addWidget(new QLabel(QStringLiteral("Translation Name"), group), 0, 0);
    form->addWidget(name, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Unit of measure"), group), 1, 0);
    form->addWidget(unit, 1, 1);
    form->addWidget(active, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("Translation points"), group), 3, 0);
    form->addWidget(points, 3, 1);
    layout->addWidget(group, 0, 0);
    layout->addWidget(grid, 1, 0);
    layout->addWidget(bar, 2, 0);
    ChannelLayout(*grid, port, 0);
    grid->SetLOG_ProgressBar(bar);
    points->SetMinValue(3);
    points->SetMaxValue(70);
    // The spin edit allows 3 to 70 points, and 11 matches the point count passed to CreateTable
    // below.
    points->SetValue(11);

    grid->CreateTable(4500, 500, 100, 0, 11, QStringLiteral("Oil Pressure"), QStringLiteral("PSI"), 4096);
    // The name and unit are also set on the port's channel 0, so that ReadFromECU below has values
    // to read.
    port.SetTranslationName(0, QStringLiteral("Oil Pressure"), false);
    port.SetTranslationUOM(0, QStringLiteral("PSI"), false);
    name->ReadFromECU();
    unit->ReadFromECU();
    active->ReadFromECU();
    // Creating the table is expected to leave channel 0's translation active.
    EXPECT_TRUE(active->isChecked());
    EXPECT_EQ(name->text(), QStringLiteral("Oil Pressure"));

    // The unit edit shows red while its typed text is unsent.
    unit->setFocus();
    // Setting the text directly, followed by a key press, leaves the edit holding text it has not
    // sent, which the snapshot below shows in red.
    unit->setText(QStringLiteral("BAR"));
    PressKey(unit, Qt::Key_End);
    EXPECT_EQ(ShownColour(unit, TColourSurface::Field), QColor(Qt::red));
    page.resize(900, 330);
    quillon::test::SaveSnapshot(&page, QStringLiteral("TranslationInputControls"));
    // Enter sends the text, and the field turns back to white.
    PressEnter(unit);
    EXPECT_EQ(ShownColour(unit, TColourSurface::Field), QColor(Qt::white));
    // The last heading of the raw row is the first argument given to CreateTable.
    EXPECT_EQ(RowTexts(*grid, 0).last(), QStringLiteral("4500"));
}

namespace {
// Keys into a cell as the user presses them: each character goes to the open editor,
// or to the grid (which opens one) when none is open.
void PressInto(TLogTranslationGrid &g, const QString &Keys)
{
    for (const QChar c : Keys) {
        // The target is chosen again for each key, because a key can open the editor or close it
        // partway through the sequence.
        QWidget *target = Editor(g) ? static_cast<QWidget *>(Editor(g)) : static_cast<QWidget *>(&g);
        // A letter is sent as its upper-case key code, matching Qt::Key_A and the keys after it,
        // and '\b' is sent as Backspace.
        const int key = c.isLetter() ? c.toUpper().unicode() : c == u'\b' ? int(Qt::Key_Backspace) : c.unicode();
        PressKey(target, key, QString(c));
    }
}

enum class TLeave { Enter, Escape, ClickAway, Tab };

void Leave(TLogTranslationGrid &g, TLeave How)
{
    QWidget *editor = Editor(g);
    QWidget *target = editor ? editor : static_cast<QWidget *>(&g);
    switch (How) {
    case TLeave::Enter: PressEnter(target); break;
    case TLeave::Escape: PressKey(target, Qt::Key_Escape); break;
    case TLeave::Tab: PressKey(target, Qt::Key_Tab, QStringLiteral("\t")); break;
    // The click lands on cell (5, 1), which no case edits, so the edited cell loses its editor
    // without an Enter.
    case TLeave::ClickAway: Click(g, 5, 1); break;
    }
    // This flushes the closed editor's deferred deletion so that Editor returns null for the next
    // step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

TEST(TranslationWidgets, OnlyAnEnteredValueChangesAPointWhateverElseTheEditorSees)
{
    // Point 3 holds 50 (cell (3, 1)); point 2's count is 306, shown as 374 mV.
    const struct
    {
        const char *Name;
        int Col, Row;
        QString Keys;
        TLeave How;
        QString Shown;
        double Stored;  // the value of point 3, or the count of point 2
        // The number of message boxes the case is expected to raise.
        size_t Messages;
    } cases[] = {
        {"entered", 3, 1, "62.5", TLeave::Enter, "62.50", 62.5, 0},
        {"a comma closes the editor", 3, 1, "4,", TLeave::Enter, "50.00", 50, 0},
        {"a letter closes the editor", 3, 1, "4a", TLeave::Enter, "50.00", 50, 0},
        {"escape", 3, 1, "40", TLeave::Escape, "50.00", 50, 0},
        {"emptied and entered", 3, 1, "4\b", TLeave::Enter, "50.00", 50, 0},
        {"clicked away", 3, 1, "7", TLeave::ClickAway, "50.00", 50, 0},
        {"tabbed away", 3, 1, "7", TLeave::Tab, "50.00", 50, 0},
        {"heading entered", 2, 0, "500", TLeave::Enter, "500", 409, 0},
        {"heading above the input", 2, 0, "6000", TLeave::Enter, "374", 306, 1},
        {"heading beyond a word", 2, 0, "99999", TLeave::Enter, "374", 306, 1},
        {"negative heading", 2, 0, "-100", TLeave::Enter, "374", 306, 1},
        {"heading out of order", 2, 0, "100", TLeave::Enter, "374", 306, 1},
        {"heading clicked away", 2, 0, "500", TLeave::ClickAway, "374", 306, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The scripted dialogs collect the message boxes in place of showing them, and Messages
        // counts them.
        quillon::test::ScriptedDialogs dialogs;
        TVykComPort port;
        TLogTranslationGrid g;
        ChannelLayout(g, port, 0);
        // The count range is 0 to 1023. A heading that converts outside this range, or that falls
        // below its left neighbour's count (100 mV against 101), is refused with a message and
        // keeps showing 374.
        g.SetCountRange({0, 1023});
        g.CreateTable(4500, 500, 100, 0, 5, {}, {}, 1024);
        g.resize(600, 120);
        g.show();
        Click(g, c.Col, c.Row);
        PressInto(g, c.Keys);
        Leave(g, c.How);
        EXPECT_EQ(g.Cells(c.Col, c.Row), c.Shown);
        if (c.Row == 0) {
            // Column c.Col is point c.Col - 1. A heading cell stores its count, and a value cell
            // stores its float.
            EXPECT_EQ(RecordCount(port, 0, c.Col - 1), c.Stored);
        } else {
            EXPECT_FLOAT_EQ(RecordValue(port, 0, c.Col - 1), float(c.Stored));
        }
        EXPECT_EQ(dialogs.Messages.size(), c.Messages);
        // The grid takes keys again: the next value goes in.
        Click(g, 4, 1);
        PressInto(g, QStringLiteral("80"));
        Leave(g, TLeave::Enter);
        EXPECT_FLOAT_EQ(RecordValue(port, 0, 3), 80.0f);
    }
}

TEST(TranslationWidgets, APointShowsOneTextInTheGridAndOnTheChartAxisBeforeAndAfterAnEdit)
{
    // Points at counts 101, 306, 511, 716, 921 (headings in whole millivolts) with the
    // values 0 to 100 in steps of 25.
    const struct
    {
        const char *Name;
        int Col, Row;
        QString Keys;   // typed before Enter ("a" is refused and closes the editor);
                        // "PgUp": Page Up instead
        QString Shown;  // empty: the text it showed before
        // For example, "800.4" typed into heading column 4 shows "800" and stores count 655.
        int Count;      // the heading's count afterwards; -1: the one it had
    } cases[] = {
        {"heading entered again unchanged", 2, 0, "", "", -1},
        {"heading after a refused key", 3, 0, "a", "", -1},
        {"last heading after a refused key", 5, 0, "a", "", -1},
        {"heading typed", 2, 0, "500", "500", 409},
        {"heading typed with decimals", 4, 0, "800.4", "800", 655},
        {"heading stepped up", 2, 0, "PgUp", "379", 310},
        {"value after a refused key", 3, 1, "a", "50.00", -1},
        {"value typed", 3, 1, "62.5", "62.50", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        quillon::test::ScriptedDialogs dialogs;
        TVykComPort port;
        TLogTranslationGrid g;
        quillon::chart::TChartKit chart;
        ChannelLayout(g, port, 0);
        g.SetCountRange({0, 1023});
        quillon::chart::AttachChart(g, chart);
        g.CreateTable(4500, 500, 100, 0, 5, {}, {}, 1024);
        g.resize(600, 120);
        g.show();
        chart.resize(600, 240);
        chart.show();
        const QString before = g.Cells(c.Col, c.Row);
        const uint16_t countBefore = RecordCount(port, 0, c.Col - 1);
        Click(g, c.Col, c.Row);
        // "PgUp" is not a string to type: it selects a Page Up press in place of typed keys and
        // Enter.
        if (c.Keys == QStringLiteral("PgUp")) {
            PressKey(&g, Qt::Key_PageUp);
        } else {
            PressInto(g, c.Keys);
            Leave(g, TLeave::Enter);
        }
        const QString shown = g.Cells(c.Col, c.Row);
        EXPECT_EQ(shown, c.Shown.isEmpty() ? before : c.Shown);
        EXPECT_TRUE(dialogs.Messages.empty());
        if (c.Row == 0) {
            EXPECT_EQ(RecordCount(port, 0, c.Col - 1), c.Count < 0 ? countBefore : uint16_t(c.Count));
            // Entered again unchanged, the heading keeps its count and its text.
            PressEnter(&g);
            EXPECT_EQ(g.Cells(c.Col, c.Row), shown);
            EXPECT_EQ(RecordCount(port, 0, c.Col - 1), c.Count < 0 ? countBefore : uint16_t(c.Count));
        }
        // The chart's axis labels its points with the heading row's texts as shown.
        chart.Replot();
        // The x axis labels its points with a text ticker, and ticks() maps each position to its
        // label.
        const auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(chart.Plot()->xAxis->ticker());
        ASSERT_TRUE(ticker);
        QStringList axis;
        // Point positions run from 0 at grid column 1. A missing tick yields an empty string, so a
        // gap also makes the two lists differ.
        for (int col = 1; col < g.ColCount(); ++col) axis << ticker->ticks().value(double(col - 1));
        EXPECT_EQ(axis, RowTexts(g, 0));
    }
}

TEST(TranslationWidgets, TheLambdaTable)
{
    TLogTranslationGrid afr;
    // With one fixed row, the headings move into the horizontal header, which is then visible,
    // unlike on the channel grids above.
    afr.SetFixedRows(1);
    // Channel -1 together with fixed headings gives a table that no port record backs.
    afr.SetChannel(-1);
    afr.SetFixedHeadings(true);
    afr.SetLOG_LowerLimit(8.0);
    afr.SetLOG_UpperLimit(25.5);
    afr.SetLOG_CellInc(0.1);
    // Column 0 holds the row captions, and columns 1 to 11 hold the eleven points.
    afr.SetColCount(12);
    const double ratios[] = {10.5, 11.0, 11.8, 12.5, 13.2, 13.8, 14.2, 14.7, 15.3, 16.0, 17.2};
    for (int i = 1; i <= 11; ++i) {
        // The headings run from 0 to 5000 mV in steps of 500.
        afr.SetCells(i, 0, quillon::FormatFloat(QStringLiteral("####0"), 500 * i - 500));
        afr.SetCells(i, 1, quillon::FormatFloat(QStringLiteral("####0.00"), ratios[i - 1]));
    }
    afr.SetCells(0, 0, QStringLiteral("mV"));
    afr.SetCells(0, 1, QStringLiteral("Translation"));
    afr.resize(860, afr.sizeHint().height());
    afr.show();
    EXPECT_TRUE(afr.horizontalHeader()->isVisible());
    Click(afr, 8, 1);
    // Cell (8, 1) holds ratio index 7, which is 14.7. One Page Up adds the 0.1 increment, giving
    // 14.80, which stays within the limits of 8.0 to 25.5.
    PressKey(&afr, Qt::Key_PageUp);
    EXPECT_EQ(afr.Cells(8, 1), QStringLiteral("14.80"));
    // TranslationValue takes the point index, which is the column number minus 1.
    EXPECT_EQ(afr.TranslationValue(7), 14.8f);
    quillon::test::SaveSnapshot(&afr, QStringLiteral("TranslationLambdaTable"));
}
