#pragma once
// A configuration screen in the program: the data module started as the shell's
// fixture starts it, with the real screen (not a stand-in) registered the way the
// program registers the configuration windows.

#include "ConfigWindows.h"
#include "FrmMain.h"
#include "ShellWindowsFixture.h"

namespace configtest {

template <class TScreen> class ConfigProgramFixture : public shelltest::ShellFixture
{
protected:
    // Name is the window's registered name, e.g. "TfrmSetup".
    explicit ConfigProgramFixture(const char *Name) : m_name(QString::fromLatin1(Name)) {}

    void Start()
    {
        WithoutScreens = {m_name};
        StartDM({});
        quillon::shell::RegisterConfigWindows(*dm);
        dm->Windows.CreateAll();
        main().show();
    }
    TScreen *Find() { return dm->Windows.As<TScreen>(m_name); }
    TScreen &Screen() { return *Find(); }

private:
    QString m_name;
};

} // namespace configtest
