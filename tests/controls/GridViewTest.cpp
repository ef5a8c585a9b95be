// TVykGrid as a widget on the offscreen platform: its class name, the keys as the user
// presses them (steps, typing into a cell, structure changes, the space bar, copy
// mode, the value entry), the painted live cursor and cross-hairs, live updates that
// draw no cell again, and a snapshot of a full fuel map.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <stdexcept>

#include "FrmInput.h"
#include "GridTestUtil.h"
#include "GuiTestUtil.h"
#include "ModalRunner.h"
#include "ScriptedDialogs.h"
#include "VykGrid.h"
#include "WaitFor.h"

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace grid_view_test_cases {

using namespace gridtest;

namespace {

void Key(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

void Click(TVykGrid &g, int ACol, int ARow, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QPoint at = g.CellRect(ACol, ARow).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, g.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(g.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, g.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(g.viewport(), &release);
}

// The open cell editor, if any.
QLineEdit *Editor(TVykGrid &g) { return g.viewport()->findChild<QLineEdit *>(); }

void Settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// A fuel map: rpm in 250 steps from 500 across, load 10 kPa steps descending, a
// plausible fuel shape in the cells.
void FuelMap(TVykGrid &g, int Cols, int Rows)
{
    Shape(g, Cols, Rows);
    g.SetECU_CellInc(1);
    g.SetECU_ColMaxValue(uint16_t(500 + 250 * Cols));
    g.SetECU_RowMaxValue(uint16_t(10 * Rows + 10));
    g.SetDefaultColWidth(40);
    g.SetDefaultRowHeight(18);
    for (int c = 1; c <= Cols; ++c) g.SetColumnRange(c, uint16_t(250 + 250 * c));
    for (int r = 1; r <= Rows; ++r) g.SetRowRange(r, uint16_t(10 * (Rows + 1 - r)));
    for (int r = 1; r <= Rows; ++r)
        for (int c = 1; c <= Cols; ++c) g.SetBaseValue(c, r, uint16_t(40 + (Rows + 1 - r) * 5 + c * 2));
    g.RefreshCountText();
}

class AttachablePort : public TVykComPort
{
public:
    void Attach(bool on) { FUnitAttached = on; }
};

// Cross-hairs on the live engine speed (channel 38) and load (channel 39, in tenths).
void CrossHairs(TVykGrid &g, TVykComPort &port)
{
    g.SetECU_ComPort(&port);
    g.SetchHorizontal(true);
    g.SetchVertical(true);
    g.SetRpmGaugeIndex(38);
    g.SetLoadGaugeIndex(39);
    g.SetLoadSource(0);
    Param(port, row_LoadSource1) = 3;
}

} // namespace

TEST(GridWidget, ClassNameIsTheOneTheScreensWalkBy)
{
    TVykGrid g;
    EXPECT_STREQ(g.metaObject()->className(), "TVykGrid");
    EXPECT_EQ(QString::fromLatin1(g.metaObject()->className()).compare(QStringLiteral("TVYKGrid"), Qt::CaseInsensitive), 0);
    // The constructor's defaults.
    EXPECT_EQ(g.ECU_TuneMemType(), mtOnboard8);
    EXPECT_EQ(g.ECU_HeadingMemType(), mtOnboard16);
    EXPECT_TRUE(g.ECU_DescendingRows() && g.ECU_DescendingCols());
    EXPECT_FALSE(g.ReadOnly() || g.FixedHeadings() || g.chHorizontal() || g.chVertical());
    EXPECT_EQ(g.FeatureVersion(), 1);
    EXPECT_GT(g.DefaultColWidth(), g.DefaultRowHeight());
}

TEST(GridWidget, PageKeysStepEnterTakesTheTypedTextAndKeyReverseSwaps)
{
    struct Case
    {
        int key;
        bool reverse;
        int expected;
    };
    const Case cases[] = {
        {Qt::Key_PageUp, false, 101}, {Qt::Key_PageDown, false, 99},
        {Qt::Key_PageUp, true, 99},   {Qt::Key_PageDown, true, 101},
    };
    UnopenedPort port;
    for (const Case &c : cases) {
        TVykGrid g;
        MapAccessor acc(port);
        acc.Bind(g);
        FuelMap(g, 4, 4);
        g.SetKeyReverse(c.reverse);
        g.SetBaseValue(2, 2, 100);
        g.SetCol(2);
        g.SetRow(2);
        Key(&g, c.key);
        EXPECT_EQ(g.GetBaseValue(2, 2), c.expected);
        // Characters whose codes look like the page keys' are no steps.
        Key(&g, Qt::Key_Exclam, Qt::NoModifier, QStringLiteral("!"));
        Key(&g, Qt::Key_QuoteDbl, Qt::NoModifier, QStringLiteral("\""));
        EXPECT_EQ(g.GetBaseValue(2, 2), c.expected);
        EXPECT_EQ(g.Col(), 2);  // the page keys do not move the cursor
        ASSERT_EQ(acc.cellWrites.size(), 1u);
    }

    TVykGrid g;
    MapAccessor acc(port);
    acc.Bind(g);
    FuelMap(g, 4, 4);
    g.show();
    g.SetCol(3);
    g.SetRow(2);
    // The first digit opens the cell editor with it; the next goes into the editor;
    // Enter puts the text into the cell and enters it.
    Key(&g, Qt::Key_4, Qt::NoModifier, QStringLiteral("4"));
    QLineEdit *editor = Editor(g);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("4"));
    Key(editor, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    // A character the grid does not take closes the editor, and what was typed goes
    // with it: the cell never shows a value that was not entered.
    Key(editor, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    Settle();
    EXPECT_EQ(Editor(g), nullptr);
    EXPECT_EQ(g.Cells(3, 2), QStringLiteral("0061"));
    EXPECT_TRUE(acc.cellWrites.empty());
    Key(&g, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));  // enters the value it shows
    EXPECT_EQ(g.GetBaseValue(3, 2), 61);
    acc.cellWrites.clear();
    Key(&g, Qt::Key_4, Qt::NoModifier, QStringLiteral("4"));
    editor = Editor(g);
    ASSERT_NE(editor, nullptr);
    Key(editor, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    Key(editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    Settle();
    EXPECT_EQ(g.GetBaseValue(3, 2), 42);
    EXPECT_EQ(g.Cells(3, 2), QStringLiteral("0042"));
    ASSERT_EQ(acc.cellWrites.size(), 1u);
    EXPECT_EQ(acc.cellWrites[0].Value, 42);
    // Enter inside the editor does the same.
    Key(&g, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    editor = Editor(g);
    ASSERT_NE(editor, nullptr);
    Key(editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    Settle();
    EXPECT_EQ(g.GetBaseValue(3, 2), 7);
    EXPECT_EQ(acc.cellWrites.size(), 2u);
    // A letter never opens the editor.
    Key(&g, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    EXPECT_EQ(Editor(g), nullptr);
}

TEST(GridWidget, AnErrorInsideAKeyIsShownAndTheGridTakesTheNextKey)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykGrid g;
    FuelMap(g, 2, 2);
    g.SetBaseValue(1, 1, 10);
    g.SetCol(1);
    g.SetRow(1);
    g.OnSGkeyPressed = [](QChar, int, int, int, int) { throw std::runtime_error("The screen could not convert 11"); };
    Key(&g, Qt::Key_PageUp);
    EXPECT_TRUE(dialogs.Shown(QStringLiteral("The screen could not convert 11")));
    EXPECT_FALSE(g.Busy());
    g.OnSGkeyPressed = nullptr;
    Key(&g, Qt::Key_PageUp);
    EXPECT_EQ(g.GetBaseValue(1, 1), 12);
}

TEST(GridWidget, CtrlArrowsInsertAndDeleteOnAVariableMap)
{
    UnopenedPort port;
    TVykGrid g;
    MapAccessor acc(port);
    acc.Bind(g);
    FuelMap(g, 6, 5);
    g.SetAllowinsert(true);
    g.show();
    g.SetCol(3);
    g.SetRow(3);
    Key(&g, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(g.ColCount(), 8);
    EXPECT_EQ(g.GetColumnRange(3), 875);  // between 750 and 1000
    EXPECT_EQ(g.Cells(0, 0), QStringLiteral("5/7"));
    EXPECT_EQ(g.Col(), 3);
    Key(&g, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(g.ColCount(), 7);
    EXPECT_EQ(g.Col(), 2);                // still on the inserted column's cell
    EXPECT_EQ(g.GetColumnRange(2), 875);
    Key(&g, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(g.RowCount(), 7);
    Key(&g, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(g.RowCount(), 6);
    g.SetCol(1);
    Key(&g, Qt::Key_Left, Qt::ControlModifier);  // nothing left of column 1
    EXPECT_EQ(g.ColCount(), 7);
    // Plain arrows still move the cursor.
    Key(&g, Qt::Key_Right);
    EXPECT_EQ(g.Col(), 2);
    Settle();
    EXPECT_EQ(g.horizontalHeader()->count(), 6);
}

TEST(GridWidget, SpaceMovesTheCursorToTheLiveCellAndCopyModePastes)
{
    UnopenedPort port;
    TVykGrid g;
    MapAccessor acc(port);
    acc.Bind(g);
    FuelMap(g, 16, 12);
    g.show();
    port.SetECUVersion(16);
    g.SetLoadSource(0);
    Param(port, row_LoadSource1) = 1;
    port.RawRPMValue = 2350;  // nearer 2250 than 2500
    port.FuelLoad = 76;       // past half-way to 80
    int spaces = 0;
    g.OnSpaceBarPressed = [&] { ++spaces; };
    Key(&g, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_EQ(g.Col(), 8);
    EXPECT_EQ(g.Row(), 5);  // 80 kPa of 12 rows descending from 120
    EXPECT_EQ(spaces, 1);
    EXPECT_EQ(Editor(g), nullptr);

    // Alt on a cell holding 120, then a click elsewhere: the clicked cell gets 120.
    g.SetBaseValue(8, 5, 120);
    Key(&g, Qt::Key_Alt, Qt::AltModifier);  // press and release: copy mode ends again
    EXPECT_FALSE(g.CopyCell());
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(&g, &alt);
    EXPECT_TRUE(g.CopyCell());
    Click(g, 2, 2, Qt::AltModifier);
    EXPECT_EQ(g.GetBaseValue(2, 2), 120);
    EXPECT_EQ(g.Col(), 2);
    ASSERT_FALSE(acc.cellWrites.empty());
    EXPECT_TRUE(acc.cellWrites.back().Update);
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(&g, &altUp);
    // The keyboard form: Ctrl+C, then an arrow key.
    Key(&g, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    EXPECT_TRUE(g.CopyCell());
    Key(&g, Qt::Key_Down);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.GetBaseValue(2, 3), 120);
    EXPECT_FALSE(g.CopyCell());
}

// Alt's copy mode lasts while Alt is held. A short-cut's dialog or menu may take
// Alt's release: a click that comes without Alt then pastes nothing, a key without Alt
// acts as usual, and the focus leaving the grid ends copy mode. Shift+Ctrl+C (a menu
// command) does not start the keyboard form.
TEST(GridWidget, AltCopyModeEndsOnceAltIsNoLongerHeld)
{
    enum class Then { Click, PageUp, FocusLeaves, ShiftCtrlC };
    const struct
    {
        const char *what;
        Then then;
    } cases[] = {{"a click without Alt", Then::Click},
                 {"Page Up without Alt", Then::PageUp},
                 {"the focus leaves", Then::FocusLeaves},
                 {"Shift+Ctrl+C", Then::ShiftCtrlC}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        UnopenedPort port;
        TVykGrid g;
        MapAccessor acc(port);
        acc.Bind(g);
        FuelMap(g, 8, 6);
        g.show();
        g.SetBaseValue(3, 3, 120);
        g.SetCol(3);
        g.SetRow(3);
        const uint16_t before = g.GetBaseValue(5, 4);
        if (c.then == Then::ShiftCtrlC) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::ShiftModifier | Qt::ControlModifier, QStringLiteral("\x03"));
            QApplication::sendEvent(&g, &key);
            EXPECT_FALSE(g.CopyCell());
        } else {
            // Alt goes down over the grid; its release goes elsewhere.
            QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
            QApplication::sendEvent(&g, &alt);
            ASSERT_TRUE(g.CopyCell());
        }
        switch (c.then) {
        case Then::Click:
        case Then::ShiftCtrlC: break;
        case Then::PageUp:
            Key(&g, Qt::Key_PageUp);
            EXPECT_FALSE(g.CopyCell());
            EXPECT_EQ(g.GetBaseValue(3, 3), 121) << "the key acts";
            break;
        case Then::FocusLeaves: {
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(&g, &out);
            EXPECT_FALSE(g.CopyCell());
            break;
        }
        }
        const size_t writes = acc.cellWrites.size();
        // The window system's own click: the keyboard's state goes with it.
        QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, g.CellRect(5, 4).center());
        EXPECT_EQ(g.Col(), 5);
        EXPECT_EQ(g.Row(), 4);
        EXPECT_EQ(g.GetBaseValue(5, 4), before) << "nothing pasted";
        EXPECT_EQ(acc.cellWrites.size(), writes);
        EXPECT_FALSE(g.CopyCell());
    }
}

TEST(GridWidget, PercentKeyOpensTheApplicationsValueEntry)
{
    UnopenedPort port;
    std::vector<QString> headings;
    double typed = 10;
    const TScopedModalRunner runner([&](QDialog &d) {
        auto &input = dynamic_cast<TfrmInput &>(d);
        headings.push_back(input.Label1->text());
        input.RxCalcEdit1->setValue(typed);
        Key(&input, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    });
    TfrmInput *shared = nullptr;
    {
        // The first grid that opens the dialog goes; the dialog stays.
        TVykGrid first;
        FuelMap(first, 2, 1);
        first.SetSelection({1, 1, 2, 1});
        first.SetBaseValue(1, 1, 100);
        Key(&first, Qt::Key_Percent, Qt::NoModifier, QStringLiteral("%"));
        EXPECT_EQ(first.GetBaseValue(1, 1), 110);
        shared = &ValueEntryDialog();
    }
    TVykGrid g;
    MapAccessor acc(port);
    acc.Bind(g);
    FuelMap(g, 3, 1);
    g.SetSelection({1, 1, 3, 1});
    for (int c = 1; c <= 3; ++c) g.SetBaseValue(c, 1, 200);
    Key(&g, Qt::Key_Dollar, Qt::NoModifier, QStringLiteral("$"));
    EXPECT_EQ(RowValues(g, 1), (std::vector<int>{180, 180, 180}));
    EXPECT_EQ(&ValueEntryDialog(), shared);
    typed = 3;
    Key(&g, Qt::Key_Equal, Qt::NoModifier, QStringLiteral("="));
    EXPECT_EQ(RowValues(g, 1), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(headings, (std::vector<QString>{QStringLiteral("Increase by Percentage"),
                                              QStringLiteral("Decrease by Percentage"),
                                              QStringLiteral("Set to Value")}));
    EXPECT_EQ(acc.Immediate(), 0);  // the value operations commit by blocks
}

TEST(GridWidget, LiveUpdatesMoveTheCrossHairsWithoutDrawingCellsAgain)
{
    AttachablePort port;
    TVykGrid g;
    FuelMap(g, 16, 12);
    CrossHairs(g, port);
    g.resize(g.DefaultColWidth() * 18, g.DefaultRowHeight() * 15);
    g.show();
    Settle();
    const auto live = [&](double rpm, double load) {
        port.FGaugesArray[38] = rpm;
        port.FGaugesArray[39] = load / 10;
        g.Refresh();
        Settle();
    };
    live(2250, 80);  // on the breakpoints of column 8 and row 5
    const QImage before = g.viewport()->grab().toImage();
    const QPoint origin(g.CellRect(1, 1).topLeft());
    const int x = origin.x() + g.LivePoint().X, y = origin.y() + g.LivePoint().Y;
    EXPECT_EQ(g.LivePoint().Col, 8);
    EXPECT_EQ(g.LivePoint().Row, 5);
    // The vertical line on the first row's grid line, below the digits; the horizontal
    // one left of the first cell's digits.
    const int lineRow = origin.y() + g.DefaultRowHeight() - 1;
    EXPECT_EQ(before.pixelColor(x, lineRow), QColor(Qt::red));  // the vertical line
    EXPECT_EQ(before.pixelColor(origin.x() + 3, y), QColor(Qt::red));  // the horizontal line
    // Both one pixel wide, across the cells (between their digits, CrossHairsPassBetween
    // TheDigitsAndEndAtTheLastCells): beside each line at most the other's pixel is red.
    const auto reds = [&](bool Column, int At) {
        int n = 0;
        for (int i = 0; i < (Column ? before.height() : before.width()); ++i)
            n += (Column ? before.pixelColor(At, i) : before.pixelColor(i, At)) == QColor(Qt::red);
        return n;
    };
    EXPECT_GT(reds(true, x), 12 * 2);
    EXPECT_GT(reds(false, y), 16 * 2);
    for (int d : {-1, 1}) {
        EXPECT_LE(reds(true, x + d), 1) << d;
        EXPECT_LE(reds(false, y + d), 1) << d;
    }
    const long drawn = g.CellsDrawn();
    for (int i = 0; i < 50; ++i) live(1000 + 40 * i, 30 + i);
    EXPECT_EQ(g.CellsDrawn(), drawn);  // the cells came from the cache every time
    const QImage after = g.viewport()->grab().toImage();
    EXPECT_NE(after.pixelColor(x, lineRow), QColor(Qt::red));  // the old line is gone
    // An edited cell is the one cell drawn again.
    g.SetBaseValue(3, 3, 99);
    Settle();
    EXPECT_EQ(g.CellsDrawn(), drawn + 1);

    // Auto-tuning frames the live cell about its centre half and reports the centre.
    g.SetAutoTuning(true);
    live(2250, 80);
    EXPECT_TRUE(g.ColumnCenter() && g.RowCenter());
    const QRect cell = g.CellRect(8, 5);
    const QImage framed = g.viewport()->grab().toImage();
    EXPECT_EQ(framed.pixelColor(cell.left() + cell.width() / 4, cell.top() + cell.height() / 4 + 1), QColor(Qt::red));
    live(2360, 80);  // 2360 lies in the outer quarter of the 2250 cell
    EXPECT_FALSE(g.ColumnCenter());
    EXPECT_EQ(g.LivePoint().Col, 8);
}

TEST(GridWidget, SnapshotOfAFullFuelMapWithCrossHairs)
{
    AttachablePort port;
    TVykGrid g;
    FuelMap(g, 48, 32);
    CrossHairs(g, port);
    g.SetAutoTuning(true);
    port.FGaugesArray[38] = 4050;
    port.FGaugesArray[39] = 21.0;
    g.SetDefaultColWidth(44);
    g.SetCol(5);
    g.SetRow(28);
    g.SetSelection({30, 20, 33, 23});
    g.setFrameShape(QFrame::NoFrame);
    g.resize(g.DefaultColWidth() * 49 + 2, g.DefaultRowHeight() * 33 + 2);
    g.show();
    g.Refresh();
    Settle();
    EXPECT_EQ(g.Cells(0, 0), QStringLiteral("32/48"));
    EXPECT_EQ(g.LivePoint().Col, 15);  // 4000 rpm
    EXPECT_EQ(g.LivePoint().Row, 12);  // 210 kPa
    quillon::test::SaveSnapshot(&g, QStringLiteral("MapGrid48x32"));
}

TEST(GridWidget, HeadingsStayOverTheirColumnsScrolledToTheRightEnd)
{
    TVykGrid g;
    FuelMap(g, 48, 32);
    g.SetDefaultColWidth(44);
    g.resize(7 * 44 + 30, 10 * g.DefaultRowHeight());
    g.show();
    Settle();
    QScrollBar *bar = g.horizontalScrollBar();
    for (int value : {bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(value);
        Settle();
        QHeaderView *h = g.horizontalHeader();
        // The heading strip and the cells share their left edge and width, and every
        // column's heading starts where its cells do.
        EXPECT_EQ(h->geometry().left(), g.viewport()->geometry().left()) << value;
        EXPECT_EQ(h->width(), g.viewport()->width()) << value;
        for (int c = 1; c <= 48; ++c) {
            const QRect cell = g.CellRect(c, 1);
            if (cell.right() < 0 || cell.left() >= g.viewport()->width()) continue;
            EXPECT_EQ(h->sectionViewportPosition(c - 1), cell.left()) << value << " col " << c;
        }
        // The last column ends at the right edge at the end of the scroll.
        if (value == bar->maximum()) {
            EXPECT_LE(g.CellRect(48, 1).right(), g.viewport()->width());
        }
    }
    quillon::test::SaveSnapshot(&g, QStringLiteral("MapGridScrolledRight"));
}

TEST(GridWidget, AScrolledMapsBarsShowWhatTheStyleDrawsAndNothingUnderThemPaints)
{
    // The map and a plain bar side by side in one window: the map's bars repaint from
    // their pictures, the plain one as the style draws it.
    QWidget window;
    TVykGrid g(&window);
    FuelMap(g, 48, 32);
    g.SetDefaultColWidth(44);
    g.setGeometry(0, 0, 7 * 44 + 30, 10 * g.DefaultRowHeight());
    QScrollBar plain(&window);
    plain.move(g.width() + 10, 10);  // away from the pointer, which rests at the window's corner
    window.resize(g.width() + 400, g.height() + 40);
    window.show();
    Settle();

    struct PaintCount : QObject
    {
        int Count = 0;
        bool eventFilter(QObject *, QEvent *Event) override
        {
            if (Event->type() == QEvent::Paint) ++Count;
            return false;
        }
    } underBars;
    g.installEventFilter(&underBars);  // the frame under the bars
    window.installEventFilter(&underBars);

    const auto sameAsTheStyle = [&](QScrollBar *Bar, const char *Which) {
        plain.setOrientation(Bar->orientation());
        plain.setRange(Bar->minimum(), Bar->maximum());
        plain.setPageStep(Bar->pageStep());
        plain.setSingleStep(Bar->singleStep());
        plain.setValue(Bar->value());
        plain.setGeometry(QRect(QPoint(g.width() + 10, 10), Bar->size()));
        Settle();
        EXPECT_EQ(quillon::test::OnScreen(Bar), quillon::test::OnScreen(&plain)) << Which << " at " << Bar->value();
    };
    // Far away, one step past the edge, and back to a position shown before.
    const std::pair<int, int> cells[] = {{40, 30}, {41, 30}, {41, 20}, {2, 3}, {40, 30}};
    for (const auto &[c, r] : cells) {
        underBars.Count = 0;
        g.SetCol(c);
        g.SetRow(r);
        Settle();
        EXPECT_EQ(underBars.Count, 0) << c << "," << r;
        EXPECT_TRUE(g.verticalScrollBar()->testAttribute(Qt::WA_OpaquePaintEvent));
        sameAsTheStyle(g.verticalScrollBar(), "vertical");
        sameAsTheStyle(g.horizontalScrollBar(), "horizontal");
    }
}

TEST(GridWidget, ALiveCursorThatScrollsTheMapDrawsOnlyTheCellsScrolledIn)
{
    AttachablePort port;
    TVykGrid g;
    FuelMap(g, 48, 32);
    CrossHairs(g, port);
    port.FGaugesArray[38] = 4050;
    port.FGaugesArray[39] = 21.0;
    g.SetDefaultColWidth(44);
    g.resize(7 * 44 + 30, 10 * g.DefaultRowHeight());
    g.show();
    g.Refresh();
    Settle();
    const int shown = (g.viewport()->width() / 44 + 1) * (g.viewport()->height() / g.DefaultRowHeight() + 1);
    // One step past the edge, across, down, far away and back.
    const std::pair<int, int> cells[] = {{7, 1}, {8, 1}, {8, 10}, {8, 11}, {40, 30}, {2, 3}};
    for (const auto &[c, r] : cells) {
        const long drawn = g.CellsDrawn();
        g.SetCol(c);
        g.SetRow(r);
        Settle();
        const QRect at = g.CellRect(c, r);
        EXPECT_TRUE(g.viewport()->rect().contains(at.center())) << c << "," << r;  // scrolled into view
        if (c == 8 && (r == 1 || r == 11)) {
            EXPECT_LT(g.CellsDrawn() - drawn, shown / 2) << c << "," << r;  // a strip, not the view
        }
        // What the moved cache and the window show is what drawing every cell again shows.
        const QImage scrolled = quillon::test::GrabRgb(g.viewport());
        const QImage onScreen = quillon::test::OnScreen(g.viewport());
        g.InvalidateGrid();
        const QImage full = quillon::test::GrabRgb(g.viewport());
        EXPECT_EQ(scrolled, full) << c << "," << r;
        EXPECT_EQ(onScreen, full) << c << "," << r;
    }

    // A place seen before is copied, not drawn again, yet shows what changed while it
    // was out of view: cell texts, and a selection taken away.
    g.SetCol(40);
    g.SetRow(30);
    Settle();
    g.SetSelection({38, 28, 41, 31});
    Settle();
    g.horizontalScrollBar()->setValue(0);
    g.verticalScrollBar()->setValue(0);
    Settle();
    g.SetCol(2);
    g.SetRow(3);
    Settle();
    g.SetCells(35, 30, QStringLiteral("999"));
    g.SetCells(36, 25, QStringLiteral("888"));
    const long drawn = g.CellsDrawn();
    g.SetCol(40);
    g.SetRow(30);
    Settle();
    EXPECT_LE(g.CellsDrawn() - drawn, 16 + 2) << "the cells deselected and changed, and the cursor's";
    const QImage back = quillon::test::OnScreen(g.viewport());
    g.InvalidateGrid();
    EXPECT_EQ(back, quillon::test::GrabRgb(g.viewport()));
}

TEST(GridWidget, AHiddenGridsCursorAndCellsShowWhenItShowsAgain)
{
    // A map on a page that is not shown (as the maps of a link chain are) follows the
    // live cell and changes cells without drawing; when its page shows, the window
    // shows its present state, scrolled to the cursor.
    QWidget window;
    window.resize(7 * 40 + 60, 12 * 18);
    auto *page = new QWidget(&window);
    page->setGeometry(window.rect());
    TVykGrid g(page);
    FuelMap(g, 48, 32);
    g.setGeometry(page->rect());
    window.show();
    Settle();
    g.SetCol(3);
    g.SetRow(4);
    Settle();
    page->hide();
    Settle();
    const long drawn = g.CellsDrawn();
    // Far away and back near where it was, cells changing on the way and under the
    // cursor's old cell; a selection; a cell drawn again by the screen.
    const std::pair<int, int> cells[] = {{40, 30}, {4, 4}, {5, 5}};
    for (const auto &[c, r] : cells) {
        g.SetCol(c);
        g.SetRow(r);
        g.SetCells(c, r, QStringLiteral("77"));
    }
    g.SetCells(3, 4, QStringLiteral("66"));
    g.SetSelection({5, 5, 6, 6});
    g.InvalidateCell(2, 2);
    Settle();
    EXPECT_EQ(g.CellsDrawn(), drawn); // nothing drawn while hidden
    page->show();
    ASSERT_TRUE(quillon::test::WaitFor([&] { return g.CellsDrawn() > drawn; }));
    Settle();
    EXPECT_TRUE(g.viewport()->rect().contains(g.CellRect(5, 5).center()));
    const QImage onScreen = quillon::test::OnScreen(g.viewport());
    g.InvalidateGrid();
    EXPECT_EQ(onScreen, quillon::test::GrabRgb(g.viewport()));
}


// The cross-hairs lie over the cells: the grid lines they cross and pass stay drawn,
// in the live column left and right of the vertical line as everywhere else.
TEST(GridWidget, CrossHairsLeaveTheGridLinesAroundThem)
{
    AttachablePort port;
    TVykGrid g;
    FuelMap(g, 16, 12);
    CrossHairs(g, port);
    g.SetCol(1);
    g.SetRow(1);
    g.resize(g.DefaultColWidth() * 18, g.DefaultRowHeight() * 15);
    g.show();
    Settle();
    const QRgb line = g.palette().color(QPalette::Normal, QPalette::Mid).rgb();
    // 2300 rpm: past the 2250 breakpoint of column 8, the vertical line inside the cell.
    for (const double rpm : {2250.0, 2300.0, 2400.0, 1000.0, 2300.0}) {
        port.FGaugesArray[38] = rpm;
        port.FGaugesArray[39] = 8.0;
        g.Refresh();
        Settle();
        const QImage shot = g.viewport()->grab().toImage();
        const TLivePoint p = g.LivePoint();
        ASSERT_TRUE(p.Shown);
        const QRect origin = g.CellRect(1, 1);
        const int x = origin.left() + p.X, y = origin.top() + p.Y;
        for (int r = 2; r <= 11; ++r) {
            const QRect cell = g.CellRect(p.Col, r);
            if (cell.bottom() == y) continue;
            for (int px = cell.left(); px < cell.right(); ++px) {
                if (px == x) continue;
                ASSERT_EQ(shot.pixel(px, cell.bottom()), line)
                    << "rpm " << rpm << " row " << r << " x " << px << " (cross-hair at " << x << ")";
            }
            // The cell's right-hand line too, above and below the horizontal line.
            ASSERT_EQ(shot.pixel(cell.right(), cell.top() + 2), line) << rpm << " row " << r;
        }
    }
}

// The cross-hairs pass between the digits of the cells they cross, never through them,
// and end at the last column and row however much room the viewport has beyond.
TEST(GridWidget, CrossHairsPassBetweenTheDigitsAndEndAtTheLastCells)
{
    AttachablePort port;
    TVykGrid g;
    FuelMap(g, 6, 4);
    CrossHairs(g, port);
    g.SetCol(1);
    g.SetRow(1);
    g.resize(g.DefaultColWidth() * 20, g.DefaultRowHeight() * 15);
    g.show();
    Settle();
    const QRgb red = QColor(Qt::red).rgb();
    const QRect cells = g.CellRect(1, 1).united(g.CellRect(6, 4));
    const QRect current = g.CellRect(1, 1);
    int drawn = 0, inked = 0;
    // Speeds and loads that put the lines at every place across a cell.
    for (int rpm = 500; rpm <= 2000; rpm += 30) {
        port.FGaugesArray[38] = rpm;
        port.FGaugesArray[39] = 1.0 + (rpm % 370) / 100.0;
        // The cells without the marks, then with them.
        g.DropLiveMarks();
        Settle();
        const QImage plain = g.viewport()->grab().toImage();
        port.Attach(true);
        g.Refresh();
        Settle();
        const QImage shot = g.viewport()->grab().toImage();
        for (int py = 0; py < shot.height(); ++py)
            for (int px = 0; px < shot.width(); ++px) {
                if (shot.pixel(px, py) == red) {
                    ++drawn;
                    ASSERT_TRUE(cells.contains(px, py)) << "rpm " << rpm << ": red at " << px << "," << py;
                }
                // Every dark pixel of a digit stays as it was (the current cell's frame aside).
                if (qGray(plain.pixel(px, py)) < 100 && !current.contains(px, py)) {
                    ++inked;
                    ASSERT_EQ(shot.pixel(px, py), plain.pixel(px, py)) << "rpm " << rpm << ": a digit at " << px << "," << py;
                }
            }
    }
    EXPECT_GT(drawn, 0);
    EXPECT_GT(inked, 0);
}

// As the screen shows it: each move of the cross-hairs repaints only the strips the
// lines leave and cross, and what the window holds afterwards still has every grid
// line of the live column, left and right of the vertical line.
TEST(GridWidget, CrossHairsMovedLeaveTheGridLinesOnTheScreen)
{
    AttachablePort port;
    TVykGrid g;
    FuelMap(g, 16, 12);
    CrossHairs(g, port);
    g.SetCol(1);
    g.SetRow(1);
    g.resize(g.DefaultColWidth() * 18, g.DefaultRowHeight() * 15);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    Settle();
    const QRgb line = g.palette().color(QPalette::Normal, QPalette::Mid).rgb();
    const QPoint at = g.viewport()->mapTo(&g, QPoint(0, 0));
    const QSize size = g.viewport()->size();
    // Within a column, across to the next, and back; each move draws only what changed.
    struct Move
    {
        double Rpm, Load;
    };
    std::vector<Move> moves = {{2300, 8}, {2400, 8}, {2400, 6}, {2600, 6}, {2300, 9}};
    // A pixel at a time across a column, as an engine's speed rises.
    for (double rpm = 2255; rpm < 2500; rpm += 7) moves.push_back({rpm, 8});
    int lastX = -1;
    for (const Move &m : moves) {
        port.FGaugesArray[38] = m.Rpm;
        port.FGaugesArray[39] = m.Load;
        g.Refresh();
        // The cursor follows the live cell, as while a log replays.
        g.SetCol(g.LivePoint().Col);
        g.SetRow(g.LivePoint().Row);
        Settle();
        const QImage shot =
            QGuiApplication::primaryScreen()->grabWindow(g.winId(), at.x(), at.y(), size.width(), size.height()).toImage();
        ASSERT_EQ(shot.size(), size);
        const TLivePoint p = g.LivePoint();
        ASSERT_TRUE(p.Shown);
        const QRect origin = g.CellRect(1, 1);
        const int x = origin.left() + p.X, y = origin.top() + p.Y;
        for (int r = 2; r <= 11; ++r) {
            const QRect cell = g.CellRect(p.Col, r);
            if (cell.bottom() == y) continue;
            for (int px = cell.left(); px < cell.right(); ++px) {
                if (px == x) continue;
                ASSERT_EQ(shot.pixel(px, cell.bottom()), line)
                    << "rpm " << m.Rpm << " row " << r << " x " << px << " (cross-hair at " << x << ")";
            }
            if (cell.right() != x) {
                ASSERT_EQ(shot.pixel(cell.right(), cell.top() + 2), line) << m.Rpm << " row " << r;
            }
        }
        // What the window holds is the moved cross-hair: the line where it is now, none
        // where it was.
        // (On the cell's grid line: the line leaves the digits whole.)
        const int below = g.CellRect(p.Col, 11).bottom();
        ASSERT_NE(below, y);
        EXPECT_EQ(shot.pixelColor(x, below), QColor(Qt::red)) << m.Rpm;
        if (lastX >= 0 && lastX != x) {
            EXPECT_NE(shot.pixelColor(lastX, below), QColor(Qt::red)) << m.Rpm;
        }
        lastX = x;
    }
}

// Off line nothing live is drawn: the marks go when the ECU is lost, live updates
// while no ECU is attached draw none, and they come back once one is.
TEST(GridWidget, NoLiveMarksWhileOffLine)
{
    AttachablePort port;
    port.Attach(true);
    TVykGrid g;
    FuelMap(g, 16, 12);
    CrossHairs(g, port);
    g.SetAutoTuning(true);
    g.resize(g.DefaultColWidth() * 18, g.DefaultRowHeight() * 15);
    g.show();
    const auto reds = [&] {
        const QImage shot = g.viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) n += shot.pixelColor(x, y) == QColor(Qt::red);
        return n;
    };
    const auto live = [&](double rpm, double load) {
        port.FGaugesArray[38] = rpm;
        port.FGaugesArray[39] = load / 10;
        g.Refresh();
        Settle();
    };
    live(2250, 80);
    ASSERT_TRUE(g.LivePoint().Shown);
    ASSERT_GT(reds(), 0);
    g.DropLiveMarks();  // the link reports the ECU lost, still attached at that moment
    Settle();
    EXPECT_FALSE(g.LivePoint().Shown);
    EXPECT_EQ(reds(), 0);
    port.Attach(false);
    live(3000, 120);  // a late datagram
    EXPECT_FALSE(g.LivePoint().Shown);
    EXPECT_EQ(reds(), 0);
    port.Attach(true);  // on line again
    live(3000, 120);
    EXPECT_TRUE(g.LivePoint().Shown);
    EXPECT_GT(reds(), 0);
}

} // namespace grid_view_test_cases
