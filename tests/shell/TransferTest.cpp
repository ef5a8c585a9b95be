// "Read From ECU" and "Write To ECU": the please-wait window's bar moves and the
// program keeps running during the transfer, one transfer at a time, and the
// refusals and warnings come before anything is sent.

#include "ShellWindowsFixture.h"

#include <QTimer>

using namespace shelltest;

namespace {

// Records each message with the number of block writes the simulator had seen by then.
class WriteWatchingDialogs final : public quillon::TDialogService
{
public:
    explicit WriteWatchingDialogs(quillon::ecusim::EcuSim &Sim) : m_sim(Sim) { quillon::SetDialogs(this); }
    ~WriteWatchingDialogs() override { quillon::SetDialogs(nullptr); }
    quillon::TMsgResult Message(const QString &Text, quillon::TMsgKind, quillon::TMsgButtons) override
    {
        Seen.push_back({Text, m_sim.CountRequests(20) + m_sim.CountRequests(22)});
        return quillon::TMsgResult::Ok;
    }
    std::optional<QString> OpenFile(const quillon::TFileDialogOptions &) override { return std::nullopt; }
    std::optional<QString> SaveFile(const quillon::TFileDialogOptions &) override { return std::nullopt; }
    std::optional<QString> InputText(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    std::vector<std::pair<QString, int>> Seen;

private:
    quillon::ecusim::EcuSim &m_sim;
};

} // namespace

class TransferTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        MakeSim("127.0.6.2");
        StartDM();
        CountConnections();
        StreamIdle();
        dialogs.Answers.push_back(quillon::TMsgResult::No);
        ASSERT_TRUE(Connect());
        calls.clear();
        sim->ClearLog();
        // Every reply a little late, so the transfer surely spans many ticks.
        quillon::ecusim::Faults slow;
        slow.DelayMs = 2;
        sim->SetFaults(slow);
        dm->WarningForm()->Timer1->setInterval(5);
    }
};

TEST_F(TransferTest, ReadKeepsTheProgramRunningWithTheBarMoving)
{
    Tfrmwarning &wait = *dm->WarningForm();
    int ticks = 0;
    int highest = 0;
    QStringList texts;
    QTimer probe;
    probe.setInterval(3);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++ticks;
        if (wait.isVisible()) {
            highest = std::max(highest, wait.ProgressBar1->value());
            texts << wait.StaticText2->text();
        }
    });
    probe.start();
    port().SetECUUpdated(true);
    main().ReadFromECU1Click();
    probe.stop();

    EXPECT_GT(ticks, 5);    // a timer of the program kept firing during the transfer
    EXPECT_GE(highest, 3);  // and the bar moved
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.front(), "Please Wait While Loading From ECU");
    EXPECT_FALSE(wait.isVisible());
    EXPECT_FALSE(wait.Timer1->isActive());
    EXPECT_FALSE(port().ECUUpdated());
    EXPECT_TRUE(port().AlreadyReadFromECU);
    EXPECT_EQ(main().Label10->text(), "No File");
    EXPECT_EQ(Calls("ReadECUBuffer").size(), 6);
    // The commands are back as they were.
    EXPECT_TRUE(main().ReadFromECU1->isEnabled());
    EXPECT_TRUE(main().SaveToECU1->isEnabled());
}

TEST_F(TransferTest, ASecondTransferCannotStartWhileOneRuns)
{
    bool commandsDisabled = false;
    int nested = 0;
    QTimer impatient;
    impatient.setInterval(5);
    QObject::connect(&impatient, &QTimer::timeout, [&] {
        if (!dm->TransferRunning()) return;
        commandsDisabled = !main().ReadFromECU1->isEnabled() && !main().SaveToECU1->isEnabled();
        ++nested;
        // The user presses Ctrl+R and Ctrl+W again.
        main().ReadFromECU1Click();
        main().SaveToECU1Click();
    });
    impatient.start();
    main().ReadFromECU1Click();
    impatient.stop();
    EXPECT_GT(nested, 0);
    EXPECT_TRUE(commandsDisabled);
    // One pass of reads, no write at all.
    EXPECT_EQ(Calls("TfrmSetup.ReadECUBuffer").size(), 1);
    EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0);
    EXPECT_GT(sim->CountRequests(19), 0);
}

TEST_F(TransferTest, WriteShowsItsWindowAndSendsTheImage)
{
    main().ReadFromECU1Click();
    sim->ClearLog();
    QStringList texts;
    QTimer probe;
    probe.setInterval(3);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (dm->WarningForm()->isVisible()) texts << dm->WarningForm()->StaticText2->text();
    });
    probe.start();
    main().SaveToECU1Click();
    probe.stop();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.front(), "Please Wait While Writing to ECU");
    EXPECT_GT(sim->CountRequests(22) + sim->CountRequests(20), 0);
    EXPECT_FALSE(dm->WarningForm()->isVisible());
    EXPECT_TRUE(dialogs.Messages.size() == 1); // only the connection's read question
}

TEST_F(TransferTest, RefusalsAndWarningsComeBeforeAnythingIsSent)
{
    WriteWatchingDialogs watch(*sim);
    // Nothing read or loaded: refused.
    port().AlreadyReadFromECU = false;
    port().AlreadyReadFromFile = false;
    main().SaveToECU1Click();
    ASSERT_EQ(watch.Seen.size(), 1u);
    EXPECT_EQ(watch.Seen[0].first, "Cannot write a blank map to the ECU");
    EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0);

    // A plug-and-play ECU: told first, then written.
    port().AlreadyReadFromFile = true;
    port().SetUnitType(100);
    main().SaveToECU1Click();
    ASSERT_EQ(watch.Seen.size(), 2u);
    EXPECT_EQ(watch.Seen[1].first, "This is an OEM Plug and Play ECU. Only Fuel and Ignition MAPS will be written");
    EXPECT_EQ(watch.Seen[1].second, 0);
    EXPECT_GT(sim->CountRequests(20) + sim->CountRequests(22), 0);

    // Read with the command socket closed: nothing happens.
    sim->ClearLog();
    port().ApdComPort()->Close();
    main().ReadFromECU1Click();
    EXPECT_FALSE(dm->WarningForm()->isVisible());
    EXPECT_TRUE(sim->RequestLog().empty());
}
