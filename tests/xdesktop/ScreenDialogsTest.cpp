// The dialogs, menus and hover texts the program opens, shown over its screens on a
// real X server with a window manager (the program's windows registered as the
// program does, the simulated ECU streaming, the screens opened with their keys) and
// read back from the server: each one painted (not one flat colour, each of its texts
// drawn where its layout puts it), on top, also in a whole-screen picture as a
// screenshot takes it, and a dialog centred on the screen window it belongs to. The
// offscreen platform of the other window tests paints any window it is asked to, so
// only a real server shows a dialog left unpainted.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

#include "AuxOutTable.h"
#include "FrmMain.h"
#include "FrmWarning.h"
#include "IgnitionTune.h"
#include "ModalRunner.h"
#include "Navigation.h"
#include "ProgramWindows.h"
#include "ScreenColormap.h"
#include "ScreenFrame.h"
#include "ScreenProtocol.h"
#include "ProgramOnXDesktop.h"
#include "VykCombo.h"
#include "VykGrid.h"
#include "WaitFor.h"
#include "WidgetDialogService.h"
#include "WindowKeeper.h"
#include "XDesktop.h"

namespace xdesktop_dialogs {

using namespace shelltest;
namespace nav = quillon::shell::nav;

// What was seen of one dialog while it showed.
struct TSeen
{
    QString Title;
    QString Text; // a message box's
    QString Faults; // empty: painted, its texts drawn, centred on its screen window
};

class ScreenDialogsOnXServer : public xdesktoptest::ProgramOnXDesktop
{
protected:
    void SetUp() override
    {
        StartOnDesktop("127.0.80.2", true);
        if (!Started()) return;
        UseProgramDialogs();
        runner.emplace([this](QDialog &d) { Inspect(d); });
    }
    void TearDown() override
    {
        runner.reset();
        ProgramOnXDesktop::TearDown();
    }

    // Runs the dialog as the program does (its own modal loop); while it shows, it is
    // read back from the server, then answered No (or closed).
    void Inspect(QDialog &Dialog)
    {
        QTimer::singleShot(0, &Dialog, [this, &Dialog] {
            seen.push_back(Look(Dialog, OpenedOver));
            if (auto *box = qobject_cast<QMessageBox *>(&Dialog)) {
                seen.back().Text = box->text();
                for (auto b : Answers)
                    if (QAbstractButton *button = box->button(b)) {
                        button->click();
                        return;
                    }
            }
            Dialog.reject();
        });
        Dialog.exec();
    }

    // The window shown, framed and painted: its client area read from the server is not
    // one colour, and under each text of a label or button (where the layout put it)
    // the server shows more than one colour. Over: the screen window it belongs to.
    static TSeen Look(QWidget &Window, QWidget *Over)
    {
        TSeen s{Window.windowTitle(), {}, {}};
        // A window that closes itself meanwhile (a hover text does after a while) ends
        // the look.
        const QPointer<QWidget> alive(&Window);
        const auto gone = [&] {
            if (!alive) s.Faults += QStringLiteral("closed while looked at; ");
            return !alive;
        };
        const bool shown = quillon::test::WaitFor(
            [&] { return !alive || (Window.isVisible() && Window.windowHandle() && Window.windowHandle()->isExposed()); });
        if (gone()) return s;
        if (!shown) {
            s.Faults = QStringLiteral("never shown; ");
            return s;
        }
        auto drawn = [&](QWidget &w) {
            const QRect r(w.mapToGlobal(QPoint(0, 0)), w.size());
            return !quillon::test::OneFlatColour(quillon::test::GrabFromXServer(r));
        };
        // Painting follows the server's expose: what it shows settles within the wait.
        std::vector<QWidget *> texts;
        for (QWidget *w : Window.findChildren<QWidget *>()) {
            if (!w->isVisible()) continue;
            const auto *l = qobject_cast<QLabel *>(w);
            const auto *b = qobject_cast<QAbstractButton *>(w);
            if ((l && !l->text().isEmpty()) || (b && !b->text().isEmpty())) texts.push_back(w);
        }
        const bool painted = quillon::test::WaitFor([&] {
            if (!alive) return true;
            if (!drawn(Window)) return false;
            for (QWidget *w : texts)
                if (!drawn(*w)) return false;
            return true;
        });
        if (gone()) return s;
        if (!painted) {
            const QRect r(Window.mapToGlobal(QPoint(0, 0)), Window.size());
            s.Faults += QStringLiteral("not painted: the server shows %1 over %2,%3 %4x%5; ")
                            .arg(quillon::test::OneFlatColour(quillon::test::GrabFromXServer(r)) ? "one colour"
                                                                                                 : "no text")
                            .arg(r.x())
                            .arg(r.y())
                            .arg(r.width())
                            .arg(r.height());
            for (QWidget *w : texts)
                if (!drawn(*w)) s.Faults += QStringLiteral("%1 not drawn; ").arg(w->objectName());
        }
        // On top: what the server shows there is what the window paints (a window behind
        // another shows the other's pixels, which pass the checks above).
        int same = 0;
        const bool onTop = quillon::test::WaitFor([&] {
            if (!alive) return true;
            const QRect r(Window.mapToGlobal(QPoint(0, 0)), Window.size());
            same = quillon::test::SharePercent(quillon::test::GrabFromXServer(r), Window.grab().toImage());
            return same >= 90;
        });
        if (gone()) return s;
        if (!onTop) s.Faults += QStringLiteral("covered: the server shows %1 % of what it paints; ").arg(same);
        // In a whole-screen picture as a screenshot takes it: what the window paints. The
        // server shows it already (above), so the picture has it at once or never.
        int pictured = 0;
        bool flat = false;
        QString captureError;
        const bool inPicture = quillon::test::WaitFor(
            [&] {
                if (!alive) return true;
                const QRect r(Window.mapToGlobal(QPoint(0, 0)), Window.size());
                const QImage shot = quillon::test::CaptureScreen(&captureError).copy(r);
                pictured = shot.isNull() ? 0 : quillon::test::SharePercent(shot, Window.grab().toImage());
                flat = quillon::test::OneFlatColour(shot);
                return pictured >= 90;
            },
            3000);
        if (gone()) return s;
        if (!inPicture)
            s.Faults += QStringLiteral("not in a whole-screen picture: it shows %1 % of what the window paints%2%3; ")
                            .arg(pictured)
                            .arg(flat ? QStringLiteral(", one flat colour") : QString())
                            .arg(captureError.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(captureError));
        if (Over) {
            // Centred on its screen window, as far as the work area lets it be.
            // (It is placed again once the window manager has framed it.)
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            QRect frame, want;
            auto centred = [&] {
                frame = FrameRectOf(Window, QMargins());
                want = QRect(QPoint(0, 0), frame.size());
                want.moveCenter(QRect(Over->window()->mapToGlobal(QPoint(0, 0)), Over->window()->size()).center());
                want.moveRight(std::min(want.right(), area.right()));
                want.moveBottom(std::min(want.bottom(), area.bottom()));
                want.moveLeft(std::max(want.left(), area.left()));
                want.moveTop(std::max(want.top(), area.top()));
                return (want.center() - frame.center()).manhattanLength() <= 40;
            };
            const QRect owner = FrameRectOf(*Over->window(), QMargins());
            // The whole wait: on a loaded machine the window manager's placing and the
            // dialog's own placing again once framed may come seconds after it shows.
            if (!quillon::test::WaitFor(centred))
                s.Faults += QStringLiteral("centred at %1,%2, not on its screen window %3,%4 %5x%6 (at %7,%8); ")
                                .arg(frame.center().x())
                                .arg(frame.center().y())
                                .arg(owner.x())
                                .arg(owner.y())
                                .arg(owner.width())
                                .arg(owner.height())
                                .arg(want.center().x())
                                .arg(want.center().y());
        }
        return s;
    }

    // The list of Combo as it drops down: painted, each item it shows drawn where the
    // view puts it, and opened at its combo (touching or covering it).
    static QString LookAtList(QComboBox &Combo)
    {
        Combo.showPopup();
        QAbstractItemView *view = Combo.view();
        QWidget *list = view->window();
        QString faults = Look(*list, nullptr).Faults;
        QStringList undrawn;
        int shown = 0;
        const bool items = quillon::test::WaitFor([&] {
            undrawn.clear();
            shown = 0;
            for (int row = 0; row < Combo.count(); ++row) {
                const QRect r = view->visualRect(Combo.model()->index(row, 0)).intersected(view->viewport()->rect());
                if (r.height() < view->visualRect(Combo.model()->index(row, 0)).height() || Combo.itemText(row).isEmpty())
                    continue;
                ++shown;
                const QRect global(view->viewport()->mapToGlobal(r.topLeft()), r.size());
                if (quillon::test::OneFlatColour(quillon::test::GrabFromXServer(global))) undrawn << Combo.itemText(row);
            }
            return undrawn.isEmpty();
        });
        if (!items) faults += QStringLiteral("items not drawn: %1; ").arg(undrawn.join(QStringLiteral(", ")));
        if (shown < 2) faults += QStringLiteral("%1 items shown whole; ").arg(shown);
        const QRect at(Combo.mapToGlobal(QPoint(0, 0)), Combo.size());
        const QRect listAt(list->mapToGlobal(QPoint(0, 0)), list->size());
        if (!listAt.adjusted(-4, -4, 4, 4).intersects(at))
            faults += QStringLiteral("opened at %1,%2 %3x%4, away from its list at %5,%6; ")
                          .arg(listAt.x())
                          .arg(listAt.y())
                          .arg(listAt.width())
                          .arg(listAt.height())
                          .arg(at.x())
                          .arg(at.y());
        return faults;
    }

    // The popup Open brings up (a menu, a drop-down), looked at while it shows, then
    // closed. Open may run the popup's own loop (QMenu::exec) or return at once.
    static QString LookAtPopup(const std::function<void()> &Open)
    {
        QString faults;
        bool looked = false;
        QTimer::singleShot(0, qApp, [&] {
            QWidget *popup = nullptr;
            quillon::test::WaitFor([&] { return (popup = QApplication::activePopupWidget()) != nullptr; });
            if (!popup) faults = QStringLiteral("no popup opened; ");
            else {
                faults = Look(*popup, nullptr).Faults;
                popup->close();
            }
            looked = true;
        });
        Open();
        quillon::test::WaitFor([&] { return looked; });
        return faults;
    }

    std::string Report() const
    {
        std::string out;
        for (const TSeen &s : seen)
            if (!s.Faults.isEmpty()) out += "\"" + s.Title.toStdString() + "\": " + s.Faults.toStdString() + "\n";
        return out;
    }

    std::optional<quillon::bound::TScopedModalRunner> runner;
    std::vector<TSeen> seen;
    QWidget *OpenedOver = nullptr;
    // The first of these a message box has is clicked.
    std::vector<QMessageBox::StandardButton> Answers{QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok};
};

// Over the fuel screen's map: the value-entry form of each key that asks for a value,
// and the message for a typed value outside the map's range.
TEST_F(ScreenDialogsOnXServer, TheFuelMapsValueEntryAndRangeMessage)
{
    QWidget *fuel = ShowScreen(Qt::Key_F3, "TfrmFuelTune");
    ASSERT_NE(fuel, nullptr);
    TVykGrid *grid = ShownMap(*fuel);
    ASSERT_NE(grid, nullptr);
    OpenedOver = fuel;
    const QModelIndex cell = grid->model()->index(3, 3);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
    for (const char key : {'%', '+', '='}) QTest::keyClick(grid, key);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Title, QStringLiteral("Input form"));
    // A typed number outside the map's range is refused with a message: the first digit
    // opens the cell's editor, the rest and Enter go into it.
    QTest::keyClick(grid, '9');
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("999"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(Report(), "");
}

// A list on a screen's page as it drops down, and the question about a choice from it
// not sent when the tuner leaves the page: F2's ignition dwell and F10's first
// output's Operation Mode.
struct TChoiceCase
{
    const char *Name;
    Qt::Key Key;
    const char *Screen;
    QString (*Combo)();
};

class UnsentChoiceOnXServer : public ScreenDialogsOnXServer, public ::testing::WithParamInterface<TChoiceCase>
{
};

TEST_P(UnsentChoiceOnXServer, TheDropDownAndTheQuestionOnLeavingThePage)
{
    QWidget *screen = ShowScreen(GetParam().Key, GetParam().Screen);
    ASSERT_NE(screen, nullptr);
    auto *combo = screen->findChild<TVykCombo *>(GetParam().Combo());
    ASSERT_NE(combo, nullptr);
    QTabWidget *pages = nullptr;
    QWidget *page = nullptr;
    for (QWidget *w = combo; w && !pages; w = w->parentWidget())
        if (QWidget *stack = w->parentWidget())
            if (auto *t = qobject_cast<QTabWidget *>(stack->parentWidget()); t && t->indexOf(w) >= 0) {
                pages = t;
                page = w;
            }
    ASSERT_NE(pages, nullptr);
    pages->setCurrentWidget(page);
    ASSERT_TRUE(quillon::test::WaitFor([&] { return combo->isVisible(); }));
    EXPECT_EQ(LookAtList(*combo).toStdString(), "") << "the drop-down";
    const int other = combo->ItemIndex() == 1 ? 0 : 1;
    const QModelIndex item = combo->model()->index(other, 0);
    QTest::mouseClick(combo->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      combo->view()->visualRect(item).center());
    ASSERT_TRUE(combo->Unsent());
    // Leaving the page asks, over the screen.
    OpenedOver = screen;
    int next = -1;
    for (int i = 0; i < pages->count() && next < 0; ++i)
        if (pages->widget(i) != page && pages->isTabEnabled(i)) next = i;
    ASSERT_GE(next, 0);
    pages->setCurrentIndex(next);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Text, quillon::screens::TScreenFrame::UnsentChoicesQuestion());
    EXPECT_EQ(Report(), "");
    // Answered No: the ECU's value shows again.
    EXPECT_FALSE(combo->Unsent());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, UnsentChoiceOnXServer,
    ::testing::Values(TChoiceCase{"Setup", Qt::Key_F2, "TfrmSetup", [] { return QStringLiteral("Dwell"); }},
                      TChoiceCase{"AuxOutputs", Qt::Key_F10, "TfrmAuxOutputs",
                                  [] { return QString(quillon::config::AuxOutputNames(1).Mode); }}),
    [](const ::testing::TestParamInfo<TChoiceCase> &Info) { return std::string(Info.param.Name); });

// The warning when the ECU goes away (its simulator stops) while a screen is in front.
TEST_F(ScreenDialogsOnXServer, TheWarningWhenTheEcuGoesAway)
{
    QWidget *fuel = ShowScreen(Qt::Key_F3, "TfrmFuelTune");
    ASSERT_NE(fuel, nullptr);
    port().WatchDogTimer()->setInterval(40);
    stream->Stop();
    sim->Stop();
    TfrmComWarn *warn = ComWarnFormOf(*dm);
    ASSERT_NE(warn, nullptr);
    ASSERT_TRUE(quillon::test::WaitFor([&] { return warn->isVisible(); }, 15000));
    EXPECT_EQ(warn->Label1->text(), "Communication Lost");
    // Over the screen that was open.
    const TSeen s = Look(*warn, fuel);
    EXPECT_EQ(s.Faults.toStdString(), "");
    // Nothing else asked meanwhile, or it was painted too.
    EXPECT_EQ(Report(), "");
}

// The question on the way out of the program, with the ECU changed since the tune was
// saved: asked with File > Exit's short-cut on the menu window, over it, answered Cancel
// (the program goes on).
TEST_F(ScreenDialogsOnXServer, TheQuitQuestion)
{
    port().SetECUUpdated(true);
    main().activateWindow();
    ASSERT_TRUE(quillon::test::WaitFor([&] { return main().isActiveWindow(); }));
    OpenedOver = &main();
    Answers = {QMessageBox::Cancel};
    ASSERT_EQ(main().Exit1->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));
    QTest::keyClick(&main(), Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Text, QStringLiteral("The ECU was updated. Do you want to save to file ?"));
    EXPECT_EQ(Report(), "");
    EXPECT_TRUE(main().isVisible());
    port().SetECUUpdated(false);
}

// Over the ignition screen's map: the questions (or refusals) of each row and column
// command, and the heading dialog, each answered No or cancelled.
TEST_F(ScreenDialogsOnXServer, TheIgnitionMapsRowColumnAndHeadingDialogs)
{
    QWidget *shown = ShowScreen(Qt::Key_F4, "TfrmIgnitionTune");
    ASSERT_NE(shown, nullptr);
    auto *ignition = dm->Windows.As<TfrmIgnitionTune>(QStringLiteral("TfrmIgnitionTune"));
    ASSERT_NE(ignition, nullptr);
    TVykGrid *grid = ignition->IgnitionGrid;
    ASSERT_NE(grid, nullptr);
    OpenedOver = shown;
    grid->insertrowDown(3);
    grid->DeleteRowUp(3);
    grid->insertColright(3);
    grid->DeleteColleft(3);
    ASSERT_EQ(seen.size(), 4u);
    QAction *headings = nullptr;
    for (QAction *a : ignition->findChildren<QAction *>())
        if (a->text().remove(QLatin1Char('&')) == QLatin1String("Change Headings")) headings = a;
    ASSERT_NE(headings, nullptr);
    ASSERT_TRUE(headings->isEnabled());
    headings->trigger();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(Report(), "");
}

// The menus and the hover text as a tuner opens them: each map grid's right-click
// menu over its screen (F3, F4), the main window's Help menu as it drops down, and a
// control's hover text on the aux outputs screen (F10).
TEST_F(ScreenDialogsOnXServer, TheMenusAndTheHoverTextOverTheScreens)
{
    for (const auto &[key, name] : {std::pair{Qt::Key_F3, "TfrmFuelTune"}, std::pair{Qt::Key_F4, "TfrmIgnitionTune"}}) {
        QWidget *screen = ShowScreen(key, name);
        ASSERT_NE(screen, nullptr) << name;
        TVykGrid *grid = nullptr;
        for (TVykGrid *g : screen->findChildren<TVykGrid *>())
            if (g->isVisible() && g->RowCount() > 4 && g->contextMenuPolicy() == Qt::CustomContextMenu) {
                grid = g;
                break;
            }
        ASSERT_NE(grid, nullptr) << name;
        // A right click, as the window system turns it into a context-menu request.
        const QPoint at = grid->visualRect(grid->model()->index(3, 3)).center();
        EXPECT_EQ(LookAtPopup([&] {
                      QContextMenuEvent click(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
                      QApplication::sendEvent(grid->viewport(), &click);
                  }).toStdString(),
                  "")
            << name << "'s map menu";
    }
    QMenuBar *bar = nullptr;
    for (QMenuBar *b : main().findChildren<QMenuBar *>())
        if (b->isVisible() && b->actionGeometry(main().Help1->menuAction()).isValid()) bar = b;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(LookAtPopup([&] {
                  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                                    bar->actionGeometry(main().Help1->menuAction()).center());
              }).toStdString(),
              "")
        << "the Help menu";
    // The hover text of a choice on the aux outputs screen (F10) not sent yet: the first
    // output's Operation Mode, another item chosen from its list.
    QWidget *outputs = ShowScreen(Qt::Key_F10, nav::AuxOutputsScreen);
    ASSERT_NE(outputs, nullptr);
    auto *combo = outputs->findChild<TVykCombo *>(QString(quillon::config::AuxOutputNames(1).Mode));
    ASSERT_NE(combo, nullptr);
    for (QWidget *w = combo; w; w = w->parentWidget())
        if (QWidget *stack = w->parentWidget())
            if (auto *t = qobject_cast<QTabWidget *>(stack->parentWidget()); t && t->indexOf(w) >= 0)
                t->setCurrentWidget(w);
    ASSERT_TRUE(quillon::test::WaitFor([&] { return combo->isVisible(); }));
    combo->showPopup();
    ASSERT_TRUE(quillon::test::WaitFor([&] { return combo->view()->isVisible(); }));
    const QModelIndex item = combo->model()->index(combo->ItemIndex() == 1 ? 0 : 1, 0);
    QTest::mouseClick(combo->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      combo->view()->visualRect(item).center());
    ASSERT_TRUE(combo->Unsent());
    QWidget *hovered = combo;
    ASSERT_FALSE(hovered->toolTip().isEmpty());
    // The list closed and the screen active again (a window's activation takes a hover
    // text down), the pointer resting on it, and the hover that brings up its text.
    outputs->activateWindow();
    ASSERT_TRUE(quillon::test::WaitFor(
        [&] { return !QApplication::activePopupWidget() && QApplication::activeWindow() == outputs->window(); }));
    const QPoint middle = hovered->rect().center();
    QCursor::setPos(hovered->mapToGlobal(middle));
    ASSERT_TRUE(quillon::test::WaitFor([&] { return hovered->underMouse(); }));
    QHelpEvent hover(QEvent::ToolTip, middle, hovered->mapToGlobal(middle));
    QApplication::sendEvent(hovered, &hover);
    QPointer<QWidget> tip;
    ASSERT_TRUE(quillon::test::WaitFor([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowType() == Qt::ToolTip && w->isVisible()) tip = w;
        return tip != nullptr;
    }));
    EXPECT_EQ(Look(*tip, nullptr).Faults.toStdString(), "") << hovered->toolTip().toStdString();
    if (tip) tip->hide();
}

// Over the fuel screen: its map menu's Create New Tuning Grid and Copy to Map 2 (each
// cancelled or answered No); with it open, the main window's Lock ECU and Application
// Setup windows.
TEST_F(ScreenDialogsOnXServer, TheFuelMapsCommandsAndTheMainWindowsDialogsOverIt)
{
    QWidget *fuel = ShowScreen(Qt::Key_F3, "TfrmFuelTune");
    ASSERT_NE(fuel, nullptr);
    OpenedOver = fuel;
    for (const char *command : {"Create New Tuning Grid", "Copy to Map 2"}) {
        QAction *action = nullptr;
        for (QAction *a : fuel->findChildren<QAction *>())
            if (a->text().remove(QLatin1Char('&')) == QLatin1String(command) && a->isEnabled()) action = a;
        ASSERT_NE(action, nullptr) << command;
        const size_t before = seen.size();
        action->trigger();
        EXPECT_GT(seen.size(), before) << command << " opened nothing";
    }
    OpenedOver = nullptr;
    for (const auto &[command, name] : {std::pair{main().LockUnlockECU1, "TfrmLockECU"},
                                        std::pair{main().OperationalParameters1, "TfrmAppSetup"}}) {
        ASSERT_TRUE(command->isEnabled()) << name;
        command->trigger();
        QWidget *w = dm->Windows.Window(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(Look(*w, nullptr).Faults.toStdString(), "") << name;
        w->close();
        ASSERT_TRUE(quillon::test::WaitFor([&] { return !w->isVisible(); })) << name;
        EXPECT_TRUE(fuel->isVisible()) << name;
    }
    EXPECT_EQ(Report(), "");
}

} // namespace xdesktop_dialogs
