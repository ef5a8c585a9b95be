#pragma once
// The whole program with every screen, as the program registers them, against the ECU
// simulator: one fixture step for the cases of this folder that start it.

#include <QApplication>

#include <functional>
#include <optional>

#include "DemoTune.h"
#include "ProgramWindows.h"
#include "ShellWindowsFixture.h"

namespace programtest {

class ProgramOnSimulator : public shelltest::ShellFixture
{
protected:
    // The simulator at Address, holding the demo's tune (Demo) or its blank memory;
    // Seed changes it further. The program started with every window made and the main
    // window shown, the link's waits short (the drain before each request and the pause
    // before each off-chip block write's reply are waits only: whatever is queued is
    // taken or drained at once, and a wait that runs out first has the simulator serve
    // what it was sent). With ReadAnswer the ECU is found and the question to read it
    // answered so; the messages and answers are then cleared.
    void StartProgram(const char *Address, std::optional<quillon::TMsgResult> ReadAnswer, bool Demo = true,
                      const std::function<void()> &Seed = {})
    {
        MakeSim(Address);
        if (Demo) quillon::ecusim::LoadDemoBaseTune(*sim);
        if (Seed) Seed();
        for (const auto &[name, form] : shelltest::ScreenNames()) WithoutScreens << QString::fromLatin1(name);
        StartDM();
        MakeLinkQuick();
        quillon::shell::RegisterProgramWindows(*dm);
        dm->Windows.CreateAll();
        main().show();
        CountConnections();
        if (!ReadAnswer) return;
        StreamIdle();
        dialogs.Answers = {*ReadAnswer};
        ASSERT_TRUE(Connect());
        ASSERT_EQ(port().AlreadyReadFromECU, *ReadAnswer == quillon::TMsgResult::Yes);
        dialogs.Messages.clear();
        dialogs.Answers.clear();
    }
};

} // namespace programtest
