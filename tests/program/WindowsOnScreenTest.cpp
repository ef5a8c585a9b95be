// Every window of the program on a laptop's 1280x800 screen and on a 1920x1080 one
// (the folder's CMakeLists runs the cases on each), with the frames a window manager
// draws: each frame, title bar included, lies on the screen, no screen stays above
// the others, and nothing the program opens by itself hides a screen's tabs or buttons.
#include <QAbstractButton>
#include <QBoxLayout>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <functional>
#include <map>

#include "ByteCodec.h"
#include "DisplayGauges.h"
#include "FrmMain.h"
#include "GaugeForm.h"
#include "GuiTestUtil.h"
#include "ModalRunner.h"
#include "ProgramWindows.h"
#include "ScreenProtocol.h"
#include "FrmWarning.h"
#include "ShellWindowsFixture.h"
#include "VykGrid.h"
#include "WidgetDialogService.h"
#include "WindowKeeper.h"

using namespace shelltest;

namespace programwindows {

// A title bar and borders as a window manager draws them.
const QMargins Frame(5, 28, 5, 5);

class EveryWindowOnScreen : public ShellFixture
{
protected:
    void SetUp() override { SetToldFrameMargins(Frame); }
    void TearDown() override
    {
        ShellFixture::TearDown();
        SetToldFrameMargins(std::nullopt);
    }
    void Start()
    {
        for (const auto &[name, form] : ScreenNames()) WithoutScreens << QString::fromLatin1(name);
        StartDM({});
        // As the program registers them.
        quillon::shell::RegisterProgramWindows(*dm);
        quillon::shell::KeepWindowsOnScreen();
        dm->Windows.CreateAll();
        main().show();
        Settle();
    }
    static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The tab bars and buttons of Window, as far as they show, that lie under Cover
    // (global coordinates), named with where they are.
    static std::string ControlsUnder(QWidget &Window, const QRect &Cover)
    {
        std::string under;
        for (QWidget *w : Window.findChildren<QWidget *>()) {
            if (!qobject_cast<QTabBar *>(w) && !qobject_cast<QAbstractButton *>(w)) continue;
            if (!w->isVisible()) continue;
            const QRegion seen = w->visibleRegion();
            if (seen.isEmpty()) continue;
            const QRect global = seen.boundingRect().translated(w->mapToGlobal(QPoint(0, 0)));
            if (!global.intersects(Cover)) continue;
            const auto *b = qobject_cast<QAbstractButton *>(w);
            under += w->metaObject()->className() + std::string(" ") + w->objectName().toStdString() + " \""
                     + (b ? b->text().toStdString() : std::string()) + "\" at " + std::to_string(global.x()) + ","
                     + std::to_string(global.y()) + "; ";
        }
        return under;
    }
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // Every showing top-level window's frame lies on the screen.
    static void ExpectAllOnScreen(const std::string &When)
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
            const QRect frame = FrameRectOf(*w, QMargins());
            EXPECT_TRUE(Area().contains(frame))
                << When << ": " << w->objectName().toStdString() << " \"" << w->windowTitle().toStdString()
                << "\" frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        }
    }
};

TEST_F(EveryWindowOnScreen, TheScreenIsALaptops)
{
    // A laptop's screen, or a desktop's.
    ASSERT_TRUE(Area() == QRect(0, 0, 1280, 800) || Area() == QRect(0, 0, 1920, 1080))
        << Area().width() << "x" << Area().height();
    Start();
    // The main window: at the left edge, its frame as high as the screen.
    const QRect main = FrameRectOf(this->main(), QMargins());
    EXPECT_EQ(main.topLeft(), QPoint(0, 0));
    EXPECT_EQ(main.height(), Area().height());
    EXPECT_EQ(this->main().geometry().top(), Frame.top());
    // Its caption whole in the title bar: with room to spare where the screen has it;
    // on a laptop's screen no wider than the caption needs, keeping the room for the
    // screens. A usual title bar (8 point bold title, icon and three buttons) shows
    // "VYK Quillon Tuning System" whole from a client width of 280.
    if (Area().width() >= 1600) EXPECT_GE(main.width(), TitleBarWidth(this->main().windowTitle()));
    else EXPECT_EQ(this->main().width(), std::max(244, TitleBarLeastWidth(this->main().windowTitle())));
    EXPECT_GE(this->main().width(), 280);
    // Its bottom panel is inside the client area.
    EXPECT_TRUE(this->main().rect().contains(QRect(this->main().Button1->mapTo(&this->main(), QPoint(0, 0)),
                                                   this->main().Button1->size())));
    ExpectAllOnScreen("start");
}

TEST_F(EveryWindowOnScreen, EveryFunctionKeysScreen)
{
    Start();
    const std::pair<Qt::Key, const char *> keys[] = {
        {Qt::Key_F2, "TfrmSetup"},      {Qt::Key_F3, "TfrmFuelTune"},      {Qt::Key_F4, "TfrmIgnitionTune"},
        {Qt::Key_F5, "TfrmAuxilaries"}, {Qt::Key_F7, "TfrmTempCal"},       {Qt::Key_F8, "TfrmDisplayGauges"},
        {Qt::Key_F10, "TfrmAuxOutputs"}, {Qt::Key_F6, "TfrmAuxilaries"}, {Qt::Key_F9, "TMainForm"},
    };
    for (const auto &[key, name] : keys) {
        Key(key);
        Settle();
        QWidget *w = dm->Windows.Window(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(w->isVisible()) << name;
        ExpectAllOnScreen(name);
        // Beside the menu window, not over it: a screen's least width fits there.
        EXPECT_GE(FrameRectOf(*w->window(), QMargins()).left(), FrameRectOf(main(), QMargins()).right() + 1) << name;
        EXPECT_LE(w->window()->minimumSizeHint().width(), Area().width() - FrameRectOf(main(), QMargins()).width()) << name;
        // A screen is a window among the others, never kept above them; the gauges
        // neither: they are the main window's tool window.
        EXPECT_FALSE(w->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << name;
        if (key == Qt::Key_F8) {
            EXPECT_EQ(w->window()->windowType(), Qt::Tool);
            ASSERT_NE(w->window()->windowHandle(), nullptr);
            EXPECT_EQ(w->window()->windowHandle()->transientParent(), main().windowHandle()) << "owned by the main window";
        }
        quillon::test::SaveSnapshot(w->window(), QStringLiteral("onscreen-") + QString::fromLatin1(name));
    }
}

TEST_F(EveryWindowOnScreen, TheTuneAnalyserDockedInTheFuelScreenAndTheAirFuelSurface)
{
    Start();
    // Fuel map 1's axes, a measured and a target air/fuel map (ratios of petrol).
    TVykComPort &p = port();
    p.SetAFRConversion(1);
    for (int c = 0; c < 48; ++c) quillon::SetU16LE(p.MapImage, 15424 + 2 * c, c < 20 ? uint16_t(500 + 500 * c) : 0xFFFF);
    for (int r = 0; r < 32; ++r) quillon::SetU16LE(p.MapImage, 15360 + 2 * r, r < 16 ? uint16_t(200 + 40 * r) : 0xFFFF);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 48; ++c) {
            const auto at = size_t(48 * r + c);
            p.MapImage[at] = uint8_t(40 + c + 2 * r);
            p.MapImage[25600 + at] = uint8_t(r < 6 ? 147 : 147 - 2 * (r - 5));
            p.SetActualMap(uint8_t(c), uint8_t(r), uint16_t(120 + (3 * c + 5 * r) % 60), false);
        }
    Key(Qt::Key_F3);
    Settle();
    QWidget *fuel = dm->Windows.Window(QStringLiteral("TfrmFuelTune"));
    ASSERT_NE(fuel, nullptr);
    auto *protocol = dynamic_cast<TScreenProtocol *>(fuel);
    ASSERT_NE(protocol, nullptr);
    protocol->ReadECUBuffer();
    // The analyser's page: the measured map is the current grid and the chart's.
    auto *pages = fuel->findChild<QTabWidget *>(QStringLiteral("PageControl2"));
    ASSERT_NE(pages, nullptr);
    pages->setCurrentWidget(fuel->findChild<QWidget *>(QStringLiteral("TabSheet2")));
    Settle();
    quillon::test::SaveSnapshot(fuel, QStringLiteral("onscreen-FuelAnalyserPage"));
    const int height = fuel->height();
    Key(Qt::Key_F9);
    Settle();
    QWidget *analyser = dm->Windows.Window(QStringLiteral("TMainForm"));
    ASSERT_NE(analyser, nullptr);
    EXPECT_EQ(analyser->parentWidget(), fuel->findChild<QWidget *>(QStringLiteral("AnalyserPanel")));
    // Docked, the analyser takes the chart's place and no more: the screen keeps its
    // height and stays on the screen.
    EXPECT_EQ(fuel->height(), height);
    ExpectAllOnScreen("docked");
    // The channel list keeps the chart's height for its rows, its buttons beside it.
    auto *list = analyser->findChild<QTableView *>(QStringLiteral("StringGrid1"));
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->viewport()->height(), 120) << list->viewport()->width() << "x" << list->viewport()->height();
    EXPECT_GE(list->width(), 200) << list->width() << "x" << list->height();
    quillon::test::SaveSnapshot(fuel, QStringLiteral("onscreen-FuelAnalyserDocked"));
    Key(Qt::Key_F9);
    Settle();
    // Undocked, the buttons go back under the list.
    QWidget *buttons = analyser->findChild<QWidget *>(QStringLiteral("BottomPanel"));
    ASSERT_NE(buttons, nullptr);
    auto *column = qobject_cast<QBoxLayout *>(buttons->parentWidget()->layout());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->direction(), QBoxLayout::TopToBottom);
    quillon::test::SaveSnapshot(fuel, QStringLiteral("onscreen-FuelAnalyserUndocked"));
}

TEST_F(EveryWindowOnScreen, EveryRegisteredWindowShownOnItsOwn)
{
    Start();
    for (QObject *o : dm->Windows.Objects()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || !w->isWindow() || w == &main()) continue;
        w->show();
        Settle();
        ExpectAllOnScreen(w->metaObject()->className());
        w->hide();
        Settle();
    }
}

TEST_F(EveryWindowOnScreen, GaugePropertiesOfEachKind)
{
    Start();
    Key(Qt::Key_F8);
    Settle();
    auto &gauges = *dm->Windows.As<TfrmDisplayGauges>(QStringLiteral("TfrmDisplayGauges"));
    // A dial, an indicator and a number gauge, each with its own dialog.
    gauges.AddDialGauge1->trigger();
    gauges.AddIndicatorGauge1->trigger();
    gauges.AddNumberGauge1->trigger();
    int opened = 0;
    quillon::bound::TScopedModalRunner runner([&opened](QDialog &D) {
        D.show();
        Settle();
        ++opened;
        ExpectAllOnScreen(D.windowTitle().toStdString());
        D.reject();
    });
    for (TGaugeForm *g : gauges.GaugeForms)
        if (g->GaugeIndex >= 0) g->GaugeProperties1->trigger();
    EXPECT_EQ(opened, 3);
}

// Gauge Properties opened from a dial near each edge of the screen, top first: the
// dialog's whole frame, title bar included, is on the screen, over or beside the dial.
TEST_F(EveryWindowOnScreen, GaugePropertiesOpenNearTheDialAndOnTheScreen)
{
    Start();
    Key(Qt::Key_F8);
    Settle();
    auto &gauges = *dm->Windows.As<TfrmDisplayGauges>(QStringLiteral("TfrmDisplayGauges"));
    gauges.AddDialGauge1->trigger();
    TGaugeForm *dial = nullptr;
    for (TGaugeForm *g : gauges.GaugeForms)
        if (g->GaugeIndex >= 0) dial = g;
    ASSERT_NE(dial, nullptr);
    const int besideMain = FrameRectOf(main(), QMargins()).right() + 1;
    const QSize window(700, 500);
    struct Case
    {
        const char *Edge;
        QPoint Frame; // the gauge window's frame
        Qt::Corner Dial; // the dial's corner of the gauge area
    };
    const Case cases[] = {
        {"top", {besideMain + 100, 0}, Qt::TopRightCorner},
        {"bottom", {besideMain + 100, Area().bottom() + 1 - window.height()}, Qt::BottomRightCorner},
        {"right", {Area().right() + 1 - window.width(), 150}, Qt::TopRightCorner},
        {"left", {besideMain, 150}, Qt::BottomLeftCorner},
    };
    for (const Case &k : cases) {
        PlaceFrame(gauges, QRect(k.Frame, window), QMargins());
        Settle();
        ASSERT_EQ(FrameRectOf(gauges, QMargins()), QRect(k.Frame, window)) << k.Edge;
        const QRect area = gauges.GaugeArea->rect();
        const bool right = k.Dial == Qt::TopRightCorner || k.Dial == Qt::BottomRightCorner;
        const bool bottom = k.Dial == Qt::BottomLeftCorner || k.Dial == Qt::BottomRightCorner;
        dial->move(right ? area.width() - dial->width() : 0, bottom ? area.height() - dial->height() : 0);
        const QRect dialOnScreen(dial->mapToGlobal(QPoint(0, 0)), dial->size());
        int opened = 0;
        quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
            D.show();
            Settle();
            ++opened;
            const QRect frame = FrameRectOf(D, QMargins());
            EXPECT_TRUE(Area().contains(frame)) << k.Edge << ": frame " << frame.x() << "," << frame.y() << " "
                                                << frame.width() << "x" << frame.height();
            EXPECT_TRUE(frame.intersects(dialOnScreen)) << k.Edge << ": frame " << frame.x() << "," << frame.y()
                                                        << ", dial " << dialOnScreen.x() << "," << dialOnScreen.y();
            // Not pushed further than the screen asks: centred on the dial where there is room.
            if (frame.width() < Area().width() / 2) {
                const int dx = std::abs(frame.center().x() - dialOnScreen.center().x());
                EXPECT_TRUE(dx <= 1 || frame.left() == Area().left() || frame.right() == Area().right()) << k.Edge;
            }
            if (std::string(k.Edge) == "top") quillon::test::SaveSnapshot(&D, QStringLiteral("onscreen-GaugePropertiesTop"));
            D.reject();
        });
        dial->GaugeProperties1->trigger();
        EXPECT_EQ(opened, 1) << k.Edge;
    }
}

TEST_F(EveryWindowOnScreen, MainMenuShortCutsFromEveryScreen)
{
    Start();
    // Each command of the main menu with a short-cut counts its runs instead of running.
    std::map<QAction *, int> runs;
    std::vector<QAction *> commands;
    for (QAction *a : main().MenuActions()) {
        if (a->shortcut().isEmpty()) continue;
        commands.push_back(a);
        a->setEnabled(true);
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
        QObject::connect(a, &QAction::triggered, [&runs, a] { ++runs[a]; });
    }
    ASSERT_EQ(commands.size(), 9u);
    const auto press = [](QWidget *to, QKeyCombination k) {
        QKeyEvent over(QEvent::ShortcutOverride, k.key(), k.keyboardModifiers());
        QApplication::sendEvent(to, &over);
        if (over.isAccepted()) {
            QKeyEvent down(QEvent::KeyPress, k.key(), k.keyboardModifiers());
            QApplication::sendEvent(to, &down);
        }
        QKeyEvent up(QEvent::KeyRelease, k.key(), k.keyboardModifiers());
        QApplication::sendEvent(to, &up);
    };
    const Qt::Key screens[] = {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F7, Qt::Key_F8, Qt::Key_F10, Qt::Key_F9};
    for (const Qt::Key f : screens) {
        Key(f);
        Settle();
        QWidget *front = f == Qt::Key_F8 ? dm->Windows.Window(QStringLiteral("TfrmDisplayGauges")) : main().FrontScreen.data();
        ASSERT_NE(front, nullptr);
        ASSERT_TRUE(front->isVisible()) << front->metaObject()->className();
        // The key goes to whatever has the focus in the screen, a button or a grid.
        QWidget *to = front->focusWidget() ? front->focusWidget() : front;
        for (QAction *a : commands) {
            const int before = runs[a];
            press(to, a->shortcut()[0]);
            EXPECT_EQ(runs[a], before + 1) << front->metaObject()->className() << " "
                                             << a->shortcut().toString().toStdString();
        }
        // A text field of the screen keeps Ctrl+X for cutting; the other commands still run.
        auto *edit = new QLineEdit(front);
        edit->setText(QStringLiteral("1500"));
        edit->show();
        front->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(front));
        edit->setFocus();
        edit->selectAll();
        const int exits = runs[main().Exit1];
        const int saves = runs[main().SaveTuneFile1];
        press(edit, QKeyCombination(Qt::ControlModifier, Qt::Key_X));
        press(edit, QKeyCombination(Qt::ControlModifier, Qt::Key_S));
        EXPECT_EQ(runs[main().Exit1], exits);
        EXPECT_EQ(edit->text(), QString());
        EXPECT_EQ(runs[main().SaveTuneFile1], saves + 1);
        delete edit;
    }
    // A disabled command does nothing.
    main().ReadFromECU1->setEnabled(false);
    const int reads = runs[main().ReadFromECU1];
    press(main().FrontScreen, QKeyCombination(Qt::ControlModifier, Qt::Key_R));
    EXPECT_EQ(runs[main().ReadFromECU1], reads);
}

TEST_F(EveryWindowOnScreen, TheScreensComeOverTheGaugesAndF8BringsThemToTheFront)
{
    Start();
    QWidget *gauges = dm->Windows.Window(QStringLiteral("TfrmDisplayGauges"));
    ASSERT_NE(gauges, nullptr);
    const auto activate = [](QWidget *w) {
        w->activateWindow();
        return QTest::qWaitForWindowActive(w);
    };
    Key(Qt::Key_F8);
    Settle();
    ASSERT_TRUE(gauges->isVisible());
    Key(Qt::Key_F3);
    Settle();
    QWidget *fuel = main().FrontScreen;
    ASSERT_TRUE(activate(fuel));
    // Over the screen (a wide screen leaves room beside it).
    if (!FrameRectOf(*fuel, QMargins()).intersects(FrameRectOf(*gauges, QMargins()))) {
        QRect over = FrameRectOf(*gauges, QMargins());
        over.moveCenter(FrameRectOf(*fuel, QMargins()).center());
        PlaceFrame(*gauges, over, QMargins());
        Settle();
    }
    ASSERT_TRUE(FrameRectOf(*fuel, QMargins()).intersects(FrameRectOf(*gauges, QMargins())));
    // The screen worked in lies over the gauges (they are kept above no window): F8
    // brings them to the front, and a second F8, with them in front, takes them away.
    Key(Qt::Key_F8);
    EXPECT_TRUE(gauges->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(gauges));
    Key(Qt::Key_F8);
    EXPECT_FALSE(gauges->isVisible());
    Key(Qt::Key_F8);
    Settle();
    EXPECT_TRUE(gauges->isVisible());
    // Their owner, the main window, never covers them: worked in, F8 takes them away.
    ASSERT_TRUE(activate(&main()));
    Key(Qt::Key_F8);
    EXPECT_FALSE(gauges->isVisible());
    Key(Qt::Key_F8);
    Settle();
    EXPECT_TRUE(gauges->isVisible());
    // Minimised: F8 brings them back rather than hiding them.
    gauges->showMinimized();
    Settle();
    Key(Qt::Key_F8);
    Settle();
    EXPECT_TRUE(gauges->isVisible());
    EXPECT_FALSE(gauges->isMinimized());
    // Under a window kept on top that the user works in: F8 brings them to the front,
    // and a second F8, with them in front, hides them.
    QWidget *calculator = dm->Windows.Window(QStringLiteral("TfrmInjectorCalc"));
    ASSERT_NE(calculator, nullptr);
    calculator->show();
    calculator->move(gauges->pos());
    ASSERT_TRUE(activate(calculator));
    Key(Qt::Key_F8);
    EXPECT_TRUE(gauges->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(gauges));
    Key(Qt::Key_F8);
    EXPECT_FALSE(gauges->isVisible());
}

TEST_F(EveryWindowOnScreen, TheAutoTuneOptionsOpenOverTheMiddleOfTheFuelScreen)
{
    Start();
    Key(Qt::Key_F3);
    Settle();
    QWidget *fuel = dm->Windows.Window(QStringLiteral("TfrmFuelTune"));
    ASSERT_NE(fuel, nullptr);
    auto *pages = fuel->findChild<QTabWidget *>(QStringLiteral("PageControl2"));
    ASSERT_NE(pages, nullptr);
    pages->setCurrentWidget(fuel->findChild<QWidget *>(QStringLiteral("TabSheet2")));
    QPushButton *options = nullptr;
    for (auto *b : fuel->findChildren<QPushButton *>(QStringLiteral("BitBtn1")))
        if (b->isVisible()) options = b;
    ASSERT_NE(options, nullptr);
    QTest::mouseClick(options, Qt::LeftButton);
    Settle();
    QWidget *autoTune = dm->Windows.Window(QStringLiteral("TfrmAutoTune"));
    ASSERT_NE(autoTune, nullptr);
    ASSERT_TRUE(autoTune->isVisible());
    const QPoint off = FrameRectOf(*autoTune, QMargins()).center() - FrameRectOf(*fuel, QMargins()).center();
    EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
    ExpectAllOnScreen("auto tune options");
    quillon::test::SaveSnapshot(autoTune, QStringLiteral("onscreen-AutoTuneOptions"));
    QTest::mouseClick(options, Qt::LeftButton);
    EXPECT_FALSE(autoTune->isVisible());
}


// The fuel and ignition screens at their first size on the laptop: the map page
// shows a typical map (20 x 18) whole down and most of it across without dragging,
// and every heading fits its cell.
TEST_F(EveryWindowOnScreen, TheMapGridsShowATypicalMap)
{
    Start();
    struct Case
    {
        Qt::Key Key;
        const char *Screen;
        const char *Grid;
        int Loads, Speeds, Cells; // where the map's axes and cells lie in map memory
    };
    const Case cases[] = {
        {Qt::Key_F3, "TfrmFuelTune", "LoadGrid", 15360, 15424, 0},
        {Qt::Key_F4, "TfrmIgnitionTune", "IgnitionGrid", 15616, 15680, 12288},
    };
    TVykComPort &p = port();
    for (const Case &k : cases) {
        // 20 speed columns to 10000 rpm, 18 load rows.
        for (int c = 0; c < 48; ++c)
            quillon::SetU16LE(p.MapImage, size_t(k.Speeds + 2 * c), c < 20 ? uint16_t(500 + 500 * c) : 0xFFFF);
        for (int r = 0; r < 32; ++r)
            quillon::SetU16LE(p.MapImage, size_t(k.Loads + 2 * r), r < 18 ? uint16_t(200 + 40 * r) : 0xFFFF);
        for (int at = 0; at < 48 * 32; ++at) p.MapImage[size_t(k.Cells + at)] = uint8_t(at % 200);
        Key(k.Key);
        Settle();
        QWidget *screen = dm->Windows.Window(QString::fromLatin1(k.Screen));
        ASSERT_NE(screen, nullptr) << k.Screen;
        dynamic_cast<TScreenProtocol *>(screen)->ReadECUBuffer();
        Settle();
        auto *grid = screen->findChild<QTableView *>(QString::fromLatin1(k.Grid));
        ASSERT_NE(grid, nullptr) << k.Grid;
        ASSERT_TRUE(grid->isVisible()) << k.Grid;
        ASSERT_EQ(grid->model()->columnCount(), 20) << k.Grid;
        ASSERT_EQ(grid->model()->rowCount(), 18) << k.Grid;
        // Whole cells in the viewport.
        const QRect view = grid->viewport()->rect();
        int columns = 0, rows = 0;
        for (int c = 0; c < 20; ++c)
            columns += grid->columnViewportPosition(c) >= 0
                       && grid->columnViewportPosition(c) + grid->columnWidth(c) <= view.width();
        for (int r = 0; r < 18; ++r)
            rows += grid->rowViewportPosition(r) >= 0 && grid->rowViewportPosition(r) + grid->rowHeight(r) <= view.height();
        EXPECT_GE(columns, 17) << k.Grid;
        EXPECT_EQ(rows, 18) << k.Grid;
        // The headings, bold as the current cell's are, and the cells fit.
        QFont bold = grid->font();
        bold.setBold(true);
        const QFontMetrics m(bold);
        for (int c = 0; c < 20; ++c) {
            const QString text = grid->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_LT(m.horizontalAdvance(text), grid->columnWidth(c)) << k.Grid << " " << text.toStdString();
            const QString cell = grid->model()->index(0, c).data().toString();
            EXPECT_LT(m.horizontalAdvance(cell), grid->columnWidth(c)) << k.Grid << " " << cell.toStdString();
        }
        for (int r = 0; r < 18; ++r) {
            const QString text = grid->model()->headerData(r, Qt::Vertical).toString();
            EXPECT_FALSE(text.isEmpty()) << k.Grid;
            EXPECT_LT(m.horizontalAdvance(text), grid->verticalHeader()->width()) << k.Grid << " " << text.toStdString();
        }
        // The charts above keep room to be read.
        auto *charts = screen->findChild<QWidget *>(QStringLiteral("Panel13"));
        ASSERT_NE(charts, nullptr);
        EXPECT_GE(charts->height(), 150) << k.Screen;
        ExpectAllOnScreen(k.Screen);
        quillon::test::SaveSnapshot(screen, QStringLiteral("onscreen-MapRoom-") + QString::fromLatin1(k.Grid));
    }
}

// Display Gauges, opened over the screens, hides none of their tab bars or buttons
// where the program puts it, and stays where the tuner puts it; with no gauges it
// says how to add one. Nor do the notices the program opens by itself hide any,
// with any text the program gives them.
TEST_F(EveryWindowOnScreen, TheGaugesAndTheNoticesHideNoScreensTabsOrButtons)
{
    Start();
    Key(Qt::Key_F8);
    Settle();
    auto &gauges = *dm->Windows.As<TfrmDisplayGauges>(QStringLiteral("TfrmDisplayGauges"));
    ASSERT_TRUE(gauges.isVisible());
    EXPECT_TRUE(gauges.EmptyHint->isVisible());
    EXPECT_EQ(gauges.EmptyHint->text(), TfrmDisplayGauges::EmptyHintText());
    const QRect placed = FrameRectOf(gauges, QMargins());
    EXPECT_TRUE(Area().contains(placed));
    QWidget *pleaseWait = WarningFormOf(*dm);
    QWidget *comWarn = ComWarnFormOf(*dm);
    ASSERT_NE(pleaseWait, nullptr);
    ASSERT_NE(comWarn, nullptr);
    struct Notice
    {
        QWidget *Window;
        QString Text;
        std::function<void(bool, const QString &)> Raise;
    };
    TDMVyk1 *module = dm.get();
    const auto wait = [module](bool Show, const QString &Text) { emit module->PleaseWaitChanged(Show, Text); };
    const auto warn = [module](bool Show, const QString &Text) { emit module->ComWarningChanged(Show, Text); };
    const Notice notices[] = {
        {pleaseWait, QStringLiteral("Please Wait While Loading From ECU"), wait},
        {pleaseWait, QStringLiteral("Please Wait While Writing to ECU"), wait},
        {comWarn, QStringLiteral("Communication Lost"), warn},
        {comWarn, QStringLiteral("Injectors not activating because throttle position is at 100%"), warn},
    };
    const Qt::Key keys[] = {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F10, Qt::Key_F9};
    for (const Qt::Key k : keys) {
        Key(k);
        Settle();
        QWidget *front = k == Qt::Key_F9 ? dm->Windows.Window(QStringLiteral("TMainForm")) : main().FrontScreen.data();
        ASSERT_NE(front, nullptr);
        ASSERT_TRUE(front->isVisible());
        const std::string name = front->metaObject()->className();
        EXPECT_EQ(FrameRectOf(gauges, QMargins()), placed) << name;
        EXPECT_EQ(ControlsUnder(*front, placed), "") << name << " under the gauges";
        EXPECT_EQ(ControlsUnder(main(), placed), "") << name << " under the gauges";
        // The notices as the data module raises them, with every text it gives them:
        // each is as large as its text needs.
        for (const Notice &n : notices) {
            n.Raise(true, n.Text);
            Settle();
            ASSERT_TRUE(n.Window->isVisible()) << n.Text.toStdString();
            const QRect cover = FrameRectOf(*n.Window, QMargins());
            EXPECT_TRUE(Area().contains(cover)) << n.Text.toStdString();
            EXPECT_EQ(ControlsUnder(*front, cover), "") << name << " under \"" << n.Text.toStdString() << "\"";
            EXPECT_EQ(ControlsUnder(main(), cover), "") << name << " under \"" << n.Text.toStdString() << "\"";
            n.Raise(false, QString());
            Settle();
            ASSERT_FALSE(n.Window->isVisible()) << n.Text.toStdString();
        }
        if (k == Qt::Key_F3) quillon::test::SaveSnapshot(&gauges, QStringLiteral("onscreen-GaugesWithoutGauges"));
    }
    // Moved by the tuner, hidden and shown again with F8: where the tuner put it.
    const QRect moved(Area().left() + 400, Area().top() + 100, 500, 350);
    PlaceFrame(gauges, moved, QMargins());
    Settle();
    ASSERT_EQ(FrameRectOf(gauges, QMargins()), moved);
    Key(Qt::Key_F8);
    Settle();
    ASSERT_FALSE(gauges.isVisible());
    Key(Qt::Key_F8);
    Settle();
    ASSERT_TRUE(gauges.isVisible());
    EXPECT_EQ(FrameRectOf(gauges, QMargins()), moved);
    // A gauge added: the hint gives way; removed: it comes back.
    gauges.AddDialGauge1->trigger();
    EXPECT_FALSE(gauges.EmptyHint->isVisible());
    for (TGaugeForm *g : gauges.GaugeForms)
        if (g->GaugeIndex >= 0) gauges.RemoveGauge(g->GaugeIndex);
    EXPECT_TRUE(gauges.EmptyHint->isVisible());
}

// F10's sixteen outputs (an ECU of model 161): every output's tab whole and readable
// in the window, without scrolling sideways, at either screen size.
TEST_F(EveryWindowOnScreen, EveryAuxOutputsTabIsWholeInTheWindow)
{
    Start();
    QWidget *outputs = dm->Windows.Window(QStringLiteral("TfrmAuxOutputs"));
    ASSERT_NE(outputs, nullptr);
    port().SetUnitType(161);
    port().SetECUVersion(22);
    dynamic_cast<TScreenProtocol *>(outputs)->InitializeForm(161, 22);
    Key(Qt::Key_F10);
    Settle();
    ASSERT_TRUE(outputs->isVisible());
    auto *tabs = outputs->findChild<QWidget *>(QStringLiteral("Aux9PageControlTabs"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(tabs->isVisible());
    int shown = 0;
    for (QAbstractButton *b : tabs->findChildren<QAbstractButton *>()) {
        if (!b->isVisible()) continue;
        ++shown;
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        // All of it in sight: nothing of it clipped by the window or the scrolled pages.
        EXPECT_EQ(b->visibleRegion().boundingRect(), b->rect()) << b->text().toStdString();
        const QRect global(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(QRect(outputs->mapToGlobal(QPoint(0, 0)), outputs->size()).contains(global)) << b->text().toStdString();
    }
    EXPECT_EQ(shown, 16);
    // The pages whole where the display has the room; where they scroll sideways, their
    // scroll bar is not under the gauges window (which keeps the bottom right corner).
    auto *bar = outputs->findChild<QScrollBar *>(QStringLiteral("ContentScrollBar"));
    ASSERT_NE(bar, nullptr);
    if (Area().width() >= 1600) {
        EXPECT_FALSE(bar->isVisible()) << outputs->width();
    }
    Key(Qt::Key_F8);
    Settle();
    auto &gauges = *dm->Windows.As<TfrmDisplayGauges>(QStringLiteral("TfrmDisplayGauges"));
    ASSERT_TRUE(gauges.isVisible());
    if (bar->isVisible()) {
        EXPECT_FALSE(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()).intersects(FrameRectOf(gauges, QMargins())));
    }
    // A click on a tab shows its output's page.
    auto *pages = outputs->findChild<QTabWidget *>(QStringLiteral("Aux9PageControl"));
    ASSERT_NE(pages, nullptr);
    auto *twelve = tabs->findChild<QAbstractButton *>(QStringLiteral("Aux12TabTab"));
    if (!twelve)
        for (QAbstractButton *b : tabs->findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("Aux Out 12")) twelve = b;
    ASSERT_NE(twelve, nullptr);
    QTest::mouseClick(twelve, Qt::LeftButton);
    EXPECT_EQ(pages->tabText(pages->currentIndex()), QStringLiteral("Aux Out 12"));
    EXPECT_TRUE(twelve->isChecked());
    quillon::test::SaveSnapshot(outputs, QStringLiteral("onscreen-AuxOutputsTabs"));
}

// Every map grid of the fuel and ignition screens (anti-lag, injection timing, cams,
// the compensations over engine temperature) shows at least as many columns for its
// width as the fuel map does: its columns are no wider than the fuel map's.
TEST_F(EveryWindowOnScreen, EveryMapGridHasTheFuelMapsRoom)
{
    Start();
    double fuelColumnsPerPixel = 0;
    int fuelFixed = 0;
    const std::pair<Qt::Key, const char *> screens[] = {{Qt::Key_F3, "TfrmFuelTune"}, {Qt::Key_F4, "TfrmIgnitionTune"}};
    for (const auto &[key, name] : screens) {
        Key(key);
        Settle();
        QWidget *screen = dm->Windows.Window(QString::fromLatin1(name));
        ASSERT_NE(screen, nullptr);
        if (!fuelColumnsPerPixel) {
            auto *fuel = screen->findChild<TVykGrid *>(QStringLiteral("LoadGrid"));
            ASSERT_NE(fuel, nullptr);
            ASSERT_TRUE(fuel->isVisible());
            fuelColumnsPerPixel = 1.0 / fuel->DefaultColWidth();
            fuelFixed = fuel->FixedColWidth();
            // The fuel map itself: 17 columns or more across its page on the laptop.
            EXPECT_GE(fuel->viewport()->width() * fuelColumnsPerPixel, 17.0);
        }
        int maps = 0;
        for (TVykGrid *g : screen->findChildren<TVykGrid *>()) {
            if (g->FixedHeadings() || !g->chHorizontal()) continue;
            ++maps;
            // Its page in front, whatever the model shows.
            for (QWidget *w = g; w && w != screen; w = w->parentWidget())
                if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget())) stack->setCurrentWidget(w);
            Settle();
            ASSERT_TRUE(g->isVisible()) << g->objectName().toStdString();
            const int width = g->viewport()->width();
            const int columns = width / g->DefaultColWidth();
            EXPECT_GE(columns, int(width * fuelColumnsPerPixel)) << name << " " << g->objectName().toStdString()
                                                                 << ": " << width << " px, columns of "
                                                                 << g->DefaultColWidth();
            EXPECT_LE(g->FixedColWidth(), fuelFixed) << name << " " << g->objectName().toStdString();
        }
        EXPECT_GE(maps, key == Qt::Key_F3 ? 10 : 3) << name;
    }
}

// The link's offers when the ECU answers again open centred on the window the tuner
// works in, whole on the screen: after a notice that was active has gone too, the
// second offer as the first.
TEST_F(EveryWindowOnScreen, TheLinksOffersOpenCentredOnTheirParent)
{
    Start();
    quillon::TWidgetDialogService widgets;
    quillon::SetDialogs(&widgets);
    struct Restore
    {
        quillon::test::ScriptedDialogs &Scripted;
        ~Restore() { quillon::SetDialogs(&Scripted); }
    } restore{dialogs};
    struct Opened
    {
        QPointer<QWidget> Parent;
        QRect Frame;
        QString Text;
    };
    std::vector<Opened> opened;
    quillon::bound::TScopedModalRunner runner([&opened](QDialog &D) {
        D.show();
        Settle();
        opened.push_back({D.parentWidget(), FrameRectOf(D, QMargins()), qobject_cast<QMessageBox *>(&D)->text()});
        D.reject();
    });
    Key(Qt::Key_F3);
    Settle();
    QWidget *fuel = main().FrontScreen;
    ASSERT_NE(fuel, nullptr);
    QWidget *pleaseWait = WarningFormOf(*dm);
    const auto activate = [](QWidget *w) {
        w->activateWindow();
        return QTest::qWaitForWindowActive(w);
    };
    struct Case
    {
        const char *What;
        std::function<void()> Before;
    };
    const Case cases[] = {
        {"the fuel screen active", [&] { ASSERT_TRUE(activate(fuel)); }},
        {"the menu window active", [&] { ASSERT_TRUE(activate(&main())); }},
        {"a notice active, then gone", [&] {
             ASSERT_TRUE(activate(fuel));
             pleaseWait->show();
             ASSERT_TRUE(activate(pleaseWait));
             pleaseWait->hide();
             Settle();
             // The window system has not yet given another window the focus.
             QApplication::setActiveWindow(nullptr);
         }},
    };
    for (const Case &c : cases) {
        c.Before();
        opened.clear();
        // The first offer and the second.
        for (const QString &q : {TDMVyk1::ChangedWhileAwayQuestion(), TDMVyk1::UnfinishedWriteQuestion()})
            quillon::Dialogs().YesNoCancel(q);
        ASSERT_EQ(opened.size(), 2u) << c.What;
        for (const Opened &o : opened) {
            ASSERT_TRUE(o.Parent && o.Parent->isVisible()) << c.What;
            const QRect over(o.Parent->mapToGlobal(QPoint(0, 0)), o.Parent->size());
            const QPoint off = o.Frame.center() - over.center();
            EXPECT_TRUE(Area().contains(o.Frame)) << c.What;
            // Centred, unless the screen's edge holds it.
            const bool heldX = o.Frame.left() == Area().left() || o.Frame.right() == Area().right();
            const bool heldY = o.Frame.top() == Area().top() || o.Frame.bottom() == Area().bottom();
            EXPECT_TRUE(heldX || std::abs(off.x()) <= 1) << c.What << ": " << off.x();
            EXPECT_TRUE(heldY || std::abs(off.y()) <= 1) << c.What << ": " << off.y();
        }
        EXPECT_EQ(opened[0].Parent, opened[1].Parent) << c.What;
    }
}

} // namespace programwindows
