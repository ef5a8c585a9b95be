#pragma once
// The program on the X desktop the suite starts (an Xvfb and an openbox of the test's
// own, tests/testmain/XDesktop.h), against the ECU simulator: its ECU read, every
// window registered as the program registers them and kept on the desktop's screen. A
// case is skipped where Xvfb or openbox is not installed; where they are, a desktop
// that did not start fails it, with what the server and the window manager wrote.

#include <QWindow>

#include <functional>

#include "ProgramWindows.h"
#include "ScreenColormap.h"
#include "ShellWindowsFixture.h"
#include "VykGrid.h"
#include "WaitFor.h"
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
