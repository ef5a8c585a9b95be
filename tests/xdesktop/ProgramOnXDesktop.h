#pragma once
// The program on the X desktop the suite starts (an Xvfb and an openbox of the test's
// own, tests/testmain/XDesktop.h), against the ECU simulator: its ECU read, every
// window registered as the program registers them and kept on the desktop's screen. A
// case is skipped where Xvfb or openbox is not installed; where they are, a desktop
// that did not start fails it, with what the server and the window manager wrote.

#include <QApplication>
#include <QWindow>

#include <functional>
#include <optional>
#include <string>

#include "ProgramWindows.h"
#include "ScreenColormap.h"
#include "ShellWindowsFixture.h"
#include "VykGrid.h"
#include "WaitFor.h"
#include "WidgetDialogService.h"
#include "WindowKeeper.h"
#include "XDesktop.h"

namespace xdesktoptest {

class ProgramOnXDesktop : public shelltest::ShellFixture
{
protected:
    static void SetUpTestSuite() { Failure() = quillon::test::StartXDesktop(); }
    static QString &Failure()
    {
        static QString f;
        return f;
    }
    // Starts the program against a simulator at Address; Seed puts into the simulator
    // what the case's ECU holds before it is read. ScreenColours: the screens' colour
    // maps, as the program installs them. The caller returns where the case was
    // skipped or failed (IsSkipped, HasFatalFailure).
    void StartOnDesktop(const char *Address, bool ScreenColours, const std::function<void()> &Seed = {})
    {
        if (!quillon::test::XDesktopSkipReason().isEmpty())
            GTEST_SKIP() << quillon::test::XDesktopSkipReason().toStdString();
        if (!Failure().isEmpty()) FAIL() << "no X desktop: " << Failure().toStdString();
        MakeSim(Address);
        if (Seed) Seed();
        for (const auto &[name, form] : shelltest::ScreenNames()) WithoutScreens << QString::fromLatin1(name);
        StartReadingTheEcu();
        quillon::shell::RegisterProgramWindows(*dm);
        quillon::shell::KeepWindowsOnScreen();
        if (ScreenColours) quillon::shell::UseScreenColormaps();
        dm->Windows.CreateAll();
    }
    bool Started() const { return !IsSkipped() && !HasFatalFailure(); }
    void TearDown() override
    {
        if (widgets) {
            quillon::SetDialogs(&dialogs);
            widgets.reset();
        }
        ShellFixture::TearDown();
    }

    // The program's own dialogs from here on, run as the program runs them (the
    // fixture's recording ones again once the case ends).
    void UseProgramDialogs()
    {
        widgets.emplace();
        quillon::SetDialogs(&*widgets);
    }

    // The cell (Col, Row) of Grid (counted from the first under the headings) clicked
    // where the server shows it, on Screen: the grid has the keyboard then. The window
    // manager may still be placing the screen (a loaded machine tells Qt the frame's
    // last move late): the cell is clicked where it has stayed a while.
    void ClickCell(QWidget &Screen, TVykGrid &Grid, int Col, int Row)
    {
        const QModelIndex cell = Grid.model()->index(Row - 1, Col - 1);
        ASSERT_TRUE(quillon::test::WaitFor([&] { return Grid.isVisible() && !Grid.visualRect(cell).isEmpty(); }));
        QPoint at, last;
        int steady = 0;
        ASSERT_TRUE(quillon::test::WaitFor([&] {
            at = Grid.viewport()->mapToGlobal(Grid.visualRect(cell).center());
            steady = at == last ? steady + 1 : 0;
            last = at;
            return steady >= 20;
        }));
        ASSERT_TRUE(quillon::test::ClickAt(at));
        ASSERT_TRUE(quillon::test::WaitFor(
            [&] { return Screen.isActiveWindow() && Grid.hasFocus() && Grid.Col() == Col && Grid.Row() == Row; }))
            << "active " << Screen.isActiveWindow() << " focus " << Grid.hasFocus() << " at " << Grid.Col() << ","
            << Grid.Row() << " focus in "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : std::string("none"));
    }

    std::optional<quillon::TWidgetDialogService> widgets;

    // The window Name shown by key K (sent to the main window, as the tuner presses it
    // there) and exposed by the server.
    QWidget *ShowScreen(Qt::Key K, const char *Name)
    {
        Key(K);
        QWidget *w = dm->Windows.Window(QString::fromLatin1(Name));
        if (!w) return nullptr;
        quillon::test::WaitFor([&] { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); });
        return w;
    }
    // The map a screen shows (its first visible grid of more than four rows).
    static TVykGrid *ShownMap(QWidget &Screen)
    {
        for (TVykGrid *g : Screen.findChildren<TVykGrid *>())
            if (g->isVisible() && g->RowCount() > 4) return g;
        return nullptr;
    }
};

} // namespace xdesktoptest
