// "Read From ECU" and "Write To ECU": the please-wait window's bar moves and the
// program keeps running during the transfer, one transfer at a time, and the
// refusals and warnings come before anything is sent.

#include "ShellWindowsFixture.h"
#include "ParamImage.h"
#include "RecordImage.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <optional>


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
        // An ECU set up for four cylinders: a written tune's cylinder set-up is worked
        // out (from a blank count it is refused, and said so).
        sim->WriteByte(quillon::ecusim::Space::OnChip, quillon::test::EcuAddress(quillon::accessors::row_NumberOfCylinders), 4);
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
        WarningFormOf(*dm)->Timer1->setInterval(5);
        // The simulator forges no copy and sends each reply within a few milliseconds,
        // even one whose receive gave up: a reply horizon of a second covers them all,
        // and a transfer repeated within it (its blocks read back, or asked in other
        // ways) waits that second for a way of asking to come free, not 15.
        SetReplyHorizon();
    }
    // Short waits for the cases whose simulator leaves replies unanswered (and
    // answers the rest at once): each unanswered reply costs the whole receive wait,
    // each request the drain before it and each off-chip block write its pause, yet
    // what fails is decided by the link's retry and give-up counts, never by those
    // lengths, and an answer is never missed for them (whatever is queued is taken
    // or drained at once, and before a wait runs out the simulator serves what it
    // was sent).
    void QuickWaits()
    {
        quillon::LinkConfig c = port().LinkConfig();
        c.DrainTimeoutMs = 0;
        c.ReceiveTimeoutMs = 5;
        c.WritePauseMs = 1;
        port().SetLinkConfig(c);
    }
};

TEST_F(TransferTest, ReadKeepsTheProgramRunningWithTheBarMoving)
{
    Tfrmwarning &wait = *WarningFormOf(*dm);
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
        if (WarningFormOf(*dm)->isVisible()) texts << WarningFormOf(*dm)->StaticText2->text();
    });
    probe.start();
    main().SaveToECU1Click();
    probe.stop();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.front(), "Please Wait While Writing to ECU");
    EXPECT_GT(sim->CountRequests(22) + sim->CountRequests(20), 0);
    EXPECT_FALSE(WarningFormOf(*dm)->isVisible());
    // The connection's read question, then at most the word on the rev limits the
    // ECU's level capped as they went: no error.
    ASSERT_GE(dialogs.Messages.size(), 1u);
    EXPECT_LE(dialogs.Messages.size(), 2u) << dialogs.Texts().join('|').toStdString();
    if (dialogs.Messages.size() == 2) {
        EXPECT_TRUE(dialogs.Texts()[1].startsWith("The ECU's level caps its rev limits")) << dialogs.Texts()[1].toStdString();
    }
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

    // A plug-and-play ECU: told first, then written (a tune inside its records: the
    // ECU was never read, so a blank of the fresh image may not go).
    port().AlreadyReadFromFile = true;
    quillon::test::KeepToRecords(port());
    port().SetUnitType(100);
    main().SaveToECU1Click();
    // After the write, the word on the rev limits the ECU's level capped.
    ASSERT_EQ(watch.Seen.size(), 3u);
    EXPECT_EQ(watch.Seen[1].first, "This is an OEM Plug and Play ECU. Only Fuel and Ignition MAPS will be written")
        << watch.Seen[1].first.toStdString();
    EXPECT_EQ(watch.Seen[1].second, 0);
    EXPECT_TRUE(watch.Seen[2].first.startsWith("The ECU's level caps its rev limits")) << watch.Seen[2].first.toStdString();
    EXPECT_GT(sim->CountRequests(20) + sim->CountRequests(22), 0);

    // Read with the command socket closed: nothing happens.
    sim->ClearLog();
    port().ApdComPort()->Close();
    main().ReadFromECU1Click();
    EXPECT_FALSE(WarningFormOf(*dm)->isVisible());
    EXPECT_TRUE(sim->RequestLog().empty());
}

// A transfer that does not complete is reported and counts for nothing: the
// simulator leaves the first replies of one command unanswered.
TEST_F(TransferTest, FailedTransfersAreReportedAndCountForNothing)
{
    quillon::ecusim::Faults lost;
    lost.Silent = true;
    lost.ApplyToNext = 12;
    QuickWaits();

    // A read that misses blocks: not read, writing refused, the update flag kept.
    lost.OnlyCommand = 19;
    sim->SetFaults(lost);
    port().AlreadyReadFromFile = true;
    port().SetECUUpdated(true);
    EXPECT_FALSE(dm->ReadTuneFromECU());
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_TRUE(dialogs.Texts().back().startsWith("Reading from the ECU failed")) << dialogs.Texts().back().toStdString();
    EXPECT_EQ(dialogs.Messages.back().Kind, quillon::TMsgKind::Error);
    EXPECT_FALSE(port().AlreadyReadFromECU);
    EXPECT_FALSE(port().AlreadyReadFromFile);
    EXPECT_TRUE(port().ECUUpdated());
    EXPECT_FALSE(WarningFormOf(*dm)->isVisible());
    // The ECU is still on line: the commands are back.
    EXPECT_TRUE(main().ReadFromECU1->isEnabled());
    EXPECT_TRUE(main().SaveToECU1->isEnabled());
    sim->SetFaults({});
    sim->ClearLog();
    main().SaveToECU1->trigger();
    EXPECT_EQ(dialogs.Texts().back(), "Cannot write a blank map to the ECU");
    EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0);

    // A read that succeeds makes writing possible again.
    EXPECT_TRUE(dm->ReadTuneFromECU());
    EXPECT_TRUE(port().AlreadyReadFromECU);
    EXPECT_FALSE(port().ECUUpdated());

    // A write that misses blocks: reported, the update flag and the update time
    // shown as they were.
    const size_t before = dialogs.Messages.size();
    const QString shownUpdate = main().Label11->text();
    for (uint8_t command : {uint8_t(20), uint8_t(22)}) {
        lost.OnlyCommand = command;
        sim->SetFaults(lost);
        port().SetECUUpdated(false);
        // The first write since the ECU came on line: its first block stamps the time.
        port().WriteDate = true;
        EXPECT_FALSE(dm->WriteTuneToECU()) << int(command) << dialogs.Texts().join('|').toStdString();
        EXPECT_FALSE(port().ECUUpdated()) << int(command);
        EXPECT_EQ(main().Label11->text(), shownUpdate) << int(command);
        ASSERT_GT(dialogs.Messages.size(), before);
        EXPECT_TRUE(dialogs.Texts().back().startsWith("Writing to the ECU failed")) << int(command);
        EXPECT_EQ(dialogs.Messages.back().Kind, quillon::TMsgKind::Error);
    }
    // And a write that succeeds is silent.
    sim->SetFaults({});
    const size_t after = dialogs.Messages.size();
    port().WriteDate = true;
    EXPECT_TRUE(dm->WriteTuneToECU());
    EXPECT_EQ(dialogs.Messages.size(), after);
    EXPECT_TRUE(QDateTime::fromString(main().Label11->text(), QStringLiteral("dd/MM/yyyy  HH:mm")).isValid())
        << main().Label11->text().toStdString();
}

// During a transfer nothing may replace the images; afterwards the ECU commands
// follow the link as it stands, not as it was when the transfer began.
TEST_F(TransferTest, ImagesAreGuardedDuringATransferAndTheCommandsFollowTheLink)
{
    // A tune file to open in the middle of the read.
    port().ParameterImage[10] = 0x5A;
    const QString tune = QDir(dir.path()).filePath("mid.JTN");
    ASSERT_TRUE(dm->SaveTuneToFile(false, tune));
    port().ParameterImage[10] = 0;
    const QString title = main().windowTitle();
    bool tried = false;
    QTimer impatient;
    impatient.setInterval(5);
    QObject::connect(&impatient, &QTimer::timeout, [&] {
        if (!dm->TransferRunning() || tried) return;
        tried = true;
        dialogs.Files = {tune};
        main().OpenTuneFile1->trigger();
        main().OpenScreenTemplate1->trigger();
        // The user takes the ECU off line while the transfer runs.
        main().OnLine1->setChecked(false);
        main().OnLine1Click();
    });
    impatient.start();
    main().ReadFromECU1Click();
    impatient.stop();
    ASSERT_TRUE(tried);
    EXPECT_EQ(dialogs.Texts().count(TDMVyk1::TransferRunningMessage()), 2);
    EXPECT_EQ(main().windowTitle(), title);
    EXPECT_EQ(main().Label10->text(), "No File");
    EXPECT_EQ(Calls("ReadECUBuffer").size(), 6); // the read's own refresh only
    // Off line now: the commands stay disabled after the transfer.
    EXPECT_FALSE(main().ReadFromECU1->isEnabled());
    EXPECT_FALSE(main().SaveToECU1->isEnabled());
    EXPECT_FALSE(dm->EcuCommandsEnabled());
}

// A write that failed part-way leaves the ECU with part of two tunes: when that ECU
// comes back on line the user hears of it and chooses to write again, read, or
// leave it.
TEST_F(TransferTest, AfterAFailedWriteTheReturningEcuOffersToWriteAgainOrRead)
{
    // The ECU falls silent until the link gives it up, then answers again.
    const auto LoseAndFind = [this](quillon::TMsgResult Answer) {
        port().WatchDogTimer()->setInterval(40);
        stream->Stop();
        quillon::ecusim::Faults silent;
        silent.Silent = true;
        sim->SetFaults(silent);
        // Every request meanwhile is lost.
        const int receiveMs = SetReceiveTimeout(1);
        ASSERT_TRUE(WaitFor([&] { return ComWarnFormOf(*dm)->isVisible(); }));
        SetReceiveTimeout(receiveMs);
        sim->SetFaults({});
        sim->ClearLog();
        dialogs.Messages.clear();
        dialogs.Answers.push_back(Answer);
        StreamIdle();
        ASSERT_TRUE(Connect());
    };
    struct Case { quillon::TMsgResult Answer; bool Writes; bool Reads; bool StillUnfinished; };
    const Case cases[] = {
        {quillon::TMsgResult::Yes, true, false, false},
        {quillon::TMsgResult::No, false, true, false},
        {quillon::TMsgResult::Cancel, false, false, true},
    };
    port().AlreadyReadFromFile = true;
    // The ECU was not read: a tune inside its records, so no blank of the fresh image
    // stands in the write's way.
    quillon::test::KeepToRecords(port());
    QuickWaits();
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Answer));
        quillon::ecusim::Faults lost;
        lost.Silent = true;
        lost.ApplyToNext = 12;
        lost.OnlyCommand = 20;
        sim->SetFaults(lost);
        ASSERT_FALSE(dm->WriteTuneToECU());
        EXPECT_TRUE(dm->WriteUnfinished) << dialogs.Texts().join('|').toStdString();

        // Lost, then found again at the same address.
        LoseAndFind(c.Answer);
        ASSERT_EQ(dialogs.Messages.size(), 1u) << dialogs.Texts().join('|').toStdString();
        EXPECT_EQ(dialogs.Messages[0].Text, TDMVyk1::UnfinishedWriteQuestion());
        EXPECT_EQ(dialogs.Messages[0].Buttons, quillon::TMsgButtons::YesNoCancel);
        EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22) > 0, c.Writes);
        // Finding the ECU again reads single locations itself: a read of the tune reads blocks.
        // A whole write sent again within the reply horizon reads its blocks back too, so
        // block reads tell a read of the tune only where nothing was written.
        if (!c.Writes) {
            EXPECT_EQ(sim->CountRequests(21) > 0, c.Reads);
        }
        EXPECT_EQ(dm->WriteUnfinished, c.StillUnfinished);
        // A transfer the answer started ended with the ECU commands back.
        EXPECT_TRUE(main().SaveToECU1->isEnabled());
        if (c.Reads) {
            EXPECT_TRUE(port().AlreadyReadFromECU);
        }
    }
    // Once the ECU holds a whole tune again, a reconnection asks nothing.
    ASSERT_TRUE(dm->WriteTuneToECU());
    LoseAndFind(quillon::TMsgResult::Yes);
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
}

// The image gate on the link: a read of an ECU holding a value no entry could give
// tells which (the image holds what the ECU holds); a write of an image holding one
// the ECU does not hold is refused with the list and sends nothing.
TEST_F(TransferTest, ValuesOutsideTheirRecordsAreToldOnReadAndNeverWritten)
{
    using quillon::ecusim::Space;
    namespace qa = quillon::accessors;
    const uint32_t antiLag = qa::RowOf(qa::row_AntiLagMap).Location;
    sim->WriteByte(Space::OffChip, antiLag + 3, 255);
    dialogs.Messages.clear();
    main().ReadFromECU1Click();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    // The message counts them; the list window names every one.
    EXPECT_TRUE(dialogs.Messages[0].Text.endsWith("It is listed in the window \"Values outside their records\"."))
        << dialogs.Messages[0].Text.toStdString();
    EXPECT_TRUE(quillon::gate::BreachList(dm->Breaches).contains("AntiLagMap [3, 0] holds 255, outside 2 to 190 (or 0)"))
        << quillon::gate::BreachList(dm->Breaches).toStdString();
    EXPECT_EQ(port().MapImage[antiLag + 3], 255);

    // The image as the ECU holds it, and one setting more outside its record (put in
    // the image only: the ECU keeps its own there until a whole write goes).
    std::optional<quillon::test::TEcuImageCheck::TAllowance> poked;
    poked.emplace(ecuCheck.AllowEcuDifferenceWhile(Space::OnChip, quillon::test::EcuAddress(qa::row_IgnitionDelay), 1,
                                                   "a delay put in the image only"));
    port().ParameterImage[qa::RowOf(qa::row_IgnitionDelay).Location - TVykComPort::ParameterFirstLoc] = 26;
    const std::vector<uint8_t> onChip = sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
    const std::vector<uint8_t> offChip = sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);
    sim->ClearLog();
    dialogs.Messages.clear();
    EXPECT_FALSE(dm->WriteTuneToECU());
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Messages[0].Text.startsWith("The tune was not written to the ECU")) << dialogs.Messages[0].Text.toStdString();
    EXPECT_EQ(quillon::gate::BreachList(dm->Breaches), QStringLiteral("IgnitionDelay holds 26, outside 0 to 25"));
    // The ECU holds the anti-lag value already (it was read): only what it lacks is named.
    EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0);
    EXPECT_EQ(sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize), onChip);
    EXPECT_EQ(sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize), offChip);

    // The setting back at its record's top edge: the write goes, the anti-lag value the
    // ECU holds with it.
    port().ParameterImage[qa::RowOf(qa::row_IgnitionDelay).Location - TVykComPort::ParameterFirstLoc] = 25;
    poked.reset();
    dialogs.Messages.clear();
    EXPECT_TRUE(dm->WriteTuneToECU()) << dialogs.Texts().join('|').toStdString();
    EXPECT_GT(sim->CountRequests(20) + sim->CountRequests(22), 0);
    EXPECT_EQ(sim->ReadByte(Space::OffChip, antiLag + 3), 255);
    EXPECT_EQ(sim->ReadByte(Space::OnChip, quillon::test::EcuAddress(qa::row_IgnitionDelay)), 25);

    // Brought back inside, the same image is written.
    port().MapImage[antiLag + 3] = 190;
    EXPECT_TRUE(dm->WriteTuneToECU());
    EXPECT_EQ(sim->ReadByte(Space::OffChip, antiLag + 3), 190);
}

// One value outside its record is enough to refuse the whole write, one at the record's
// end is written.
TEST_F(TransferTest, WriteToEcuRefusesATuneWithASingleValueOutsideItsRecord)
{
    using quillon::ecusim::Space;
    namespace qa = quillon::accessors;
    main().ReadFromECU1Click();
    const uint32_t delay = qa::RowOf(qa::row_IgnitionDelay).Location;
    const uint32_t ecuDelay = delay + 0x13F000;
    struct Case { uint8_t value; bool written; };
    for (const Case c : {Case{26, false}, Case{25, true}}) {
        SCOPED_TRACE(int(c.value));
        // Put in the image only: until a whole write goes, the ECU keeps its own there.
        const auto poked = ecuCheck.AllowEcuDifferenceWhile(Space::OnChip, ecuDelay, 1, "a delay put in the image only");
        port().ParameterImage[delay - TVykComPort::ParameterFirstLoc] = c.value;
        const std::vector<uint8_t> onChip = sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
        sim->ClearLog();
        dialogs.Messages.clear();
        EXPECT_EQ(dm->WriteTuneToECU(), c.written);
        if (c.written) {
            EXPECT_EQ(sim->ReadByte(Space::OnChip, ecuDelay), c.value);
            continue;
        }
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_TRUE(quillon::gate::BreachList(dm->Breaches).contains("IgnitionDelay holds 26, outside 0 to 25"))
            << dialogs.Messages[0].Text.toStdString();
        EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0);
        EXPECT_EQ(sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize), onChip);
    }
}

// A backup of an ECU holding values no entry could give reopens: Read From ECU tells
// the list, Save Tune writes the image, Open Tune tells the same list and gives the
// same image, and Write To ECU refuses it and sends nothing.
TEST_F(TransferTest, ABackupOfAnEcuHoldingValuesOutsideTheirRecordsReopensAndIsNeverWritten)
{
    using quillon::ecusim::Space;
    using quillon::test::EcuAddress;
    namespace qa = quillon::accessors;
    sim->WriteByte(Space::OnChip, EcuAddress(qa::row_NumberOfCylinders), 5);
    sim->WriteByte(Space::OnChip, EcuAddress(qa::row_AntiLagMode), 99);
    sim->WriteByte(Space::OnChip, EcuAddress(qa::row_CAMTiming1), 0xFF);
    sim->WriteByte(Space::OnChip, EcuAddress(qa::row_CAMTiming1) + 1, 0xFF);
    // What a save or an open puts right on its own (the restriction level's rev limits,
    // a static tooth of 0) already so, that the backup is the ECU's image byte for byte.
    sim->WriteByte(Space::OnChip, EcuAddress(qa::row_StaticTooth), 36);
    for (const qa::RowId r : {qa::row_SoftRevlimit, qa::row_SoftRevlimitA}) {
        // The ECU keeps its words high byte first.
        sim->WriteByte(Space::OnChip, EcuAddress(r), 6000 >> 8);
        sim->WriteByte(Space::OnChip, EcuAddress(r) + 1, 6000 & 0xFF);
    }
    const QStringList expected = {"NumberOfCylinders holds 5", "AntiLagMode holds 99", "CAMTiming1 holds 65535, outside 0 to 7200"};
    // The list as a message tells it, after its first line.
    const auto listOf = [](const QString &Text) { return Text.mid(Text.indexOf(QLatin1Char('\n'))); };

    dialogs.Messages.clear();
    main().ReadFromECU1->trigger();
    ASSERT_EQ(dialogs.Messages.size(), 1u) << dialogs.Texts().join('|').toStdString();
    const QString read = dialogs.Messages[0].Text;
    const QString readList = quillon::gate::BreachList(dm->Breaches);
    for (const QString &e : expected) EXPECT_TRUE(readList.contains(e)) << readList.toStdString();
    const TVykComPort::TTuneImage image = port().TuneImage();

    const QString backup = QDir(dir.path()).filePath("backup.JTN");
    dialogs.Files = {backup};
    main().SaveTuneFile1->trigger();
    ASSERT_TRUE(QFileInfo::exists(backup)) << dialogs.Texts().join('|').toStdString();

    // The ECU mended and read again (it then holds none of the backup's values outside
    // their records, so no write may bring them back), then the backup opened over it.
    sim->WriteByte(Space::OnChip, EcuAddress(qa::row_NumberOfCylinders), 4);
    sim->WriteByte(Space::OnChip, EcuAddress(qa::row_AntiLagMode), 1);
    sim->WriteByte(Space::OnChip, EcuAddress(qa::row_CAMTiming1), 0);
    sim->WriteByte(Space::OnChip, EcuAddress(qa::row_CAMTiming1) + 1, 100);
    dialogs.Messages.clear();
    main().ReadFromECU1->trigger();
    ASSERT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
    ASSERT_EQ(quillon::test::Param(port(), qa::row_NumberOfCylinders), 4);
    dialogs.Messages.clear();
    dialogs.Files = {backup};
    main().OpenTuneFile1->trigger();
    EXPECT_EQ(main().windowTitle().toStdString(), ("Quillon Tuning System - " + backup).toStdString());
    const auto told = std::find_if(dialogs.Messages.begin(), dialogs.Messages.end(),
                                   [](const auto &m) { return m.Text.contains("backup.JTN"); });
    ASSERT_NE(told, dialogs.Messages.end()) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(told->Text.startsWith("The tune file")) << told->Text.toStdString();
    EXPECT_EQ(told->Kind, quillon::TMsgKind::Warning);
    EXPECT_EQ(listOf(told->Text), listOf(read));
    EXPECT_EQ(quillon::gate::BreachList(dm->Breaches), readList);
    EXPECT_TRUE(port().TuneImage() == image);

    const std::vector<uint8_t> onChip = sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
    const std::vector<uint8_t> offChip = sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);
    sim->ClearLog();
    dialogs.Messages.clear();
    main().SaveToECU1->trigger();
    ASSERT_EQ(dialogs.Messages.size(), 1u) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(dialogs.Messages[0].Text.startsWith("The tune was not written to the ECU")) << dialogs.Messages[0].Text.toStdString();
    for (const QString &e : expected)
        EXPECT_TRUE(quillon::gate::BreachList(dm->Breaches).contains(e)) << quillon::gate::BreachList(dm->Breaches).toStdString();
    EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0);
    EXPECT_EQ(sim->ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize), onChip);
    EXPECT_EQ(sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize), offChip);
    ExpectEcuDiffers("the ECU keeps its mended settings: the backup's values outside their records were refused");
}

// The translation records are part of the whole-ECU check, every field and every
// record: a read tells a mode no entry gives, a write refuses it and sends nothing.
TEST_F(TransferTest, TranslationRecordsOutsideTheirSchemaAreToldOnReadAndNeverWritten)
{
    using quillon::ecusim::Space;
    // Record 16 (the last), its mode; record 10, a name longer than the field.
    const uint32_t last = 71680 + 256 * 15, tenth = 71680 + 256 * 9;
    sim->WriteByte(Space::OffChip, last + 2, 99);
    sim->WriteByte(Space::OffChip, tenth + 3, 200);
    dialogs.Messages.clear();
    main().ReadFromECU1Click();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(quillon::gate::BreachList(dm->Breaches).contains("Translation 16 mode holds 99, outside 0 to 2")) << dialogs.Messages[0].Text.toStdString();
    EXPECT_TRUE(quillon::gate::BreachList(dm->Breaches).contains("Translation 10 name length holds 200, outside 0 to 25")) << dialogs.Messages[0].Text.toStdString();

    // The ECU holds mode 99 now, so a write may leave it there; another mode outside
    // the schema, which the ECU does not hold, may not go.
    std::optional<quillon::test::TEcuImageCheck::TAllowance> poked;
    poked.emplace(ecuCheck.AllowEcuDifferenceWhile(Space::OffChip, last + 2, 1, "a mode put in the image only"));
    dm->TranslationData()[15 * 256 + 2] = 98;
    const std::vector<uint8_t> offChip = sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);
    sim->ClearLog();
    dialogs.Messages.clear();
    EXPECT_FALSE(dm->WriteTuneToECU());
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(quillon::gate::BreachList(dm->Breaches).contains("Translation 16 mode holds 98")) << dialogs.Messages[0].Text.toStdString();
    EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0);
    EXPECT_EQ(sim->ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize), offChip);

    // Mended in the image, written: the ECU holds the mended record.
    dm->TranslationData()[15 * 256 + 2] = 2;
    dm->TranslationData()[9 * 256 + 3] = 25;
    poked.reset();
    EXPECT_TRUE(dm->WriteTuneToECU()) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(sim->ReadByte(Space::OffChip, last + 2), 2);
    EXPECT_EQ(sim->ReadByte(Space::OffChip, tenth + 3), 25);
}

// A tune that puts aux outputs 4 and 8 into idle control holds each output's mode in
// one 64-byte block of the parameter block and its motor field in the next, where the
// ECU holds a value that only idle control holds to a record. Written whole, the tune
// is judged as the ECU will hold it at the end: every block goes, none is refused for
// the ECU as it stands between two of them.
TEST_F(TransferTest, AWholeWriteIsJudgedAsTheEcuWillHoldItAtItsEnd)
{
    using quillon::ecusim::Space;
    using quillon::test::EcuAddress;
    const uint32_t first = quillon::test::Loc(quillon::accessors::row_AuxOut1Mode);
    for (const uint32_t n : {4u, 8u}) sim->WriteByte(Space::OnChip, EcuAddress(first + 48 * (n - 1) + 22), 5);
    main().ReadFromECU1Click();
    ASSERT_TRUE(port().AlreadyReadFromECU);
    for (const uint32_t n : {4u, 8u}) {
        const uint32_t record = first + 48 * (n - 1);
        // The mode and the motor field lie in two blocks.
        ASSERT_NE((record - TVykComPort::ParameterFirstLoc) / 64, (record + 22 - TVykComPort::ParameterFirstLoc) / 64);
        quillon::test::Param(port(), record) = 12;
        quillon::test::Param(port(), record + 6) = 6;
        quillon::test::Param(port(), record + 22) = 1;
    }
    sim->ClearLog();
    dialogs.Messages.clear();
    main().SaveToECU1->trigger();
    ASSERT_FALSE(dm->TransferRunning());
    for (const QString &t : dialogs.Texts()) EXPECT_TRUE(t.startsWith("The ECU's level caps its rev limits")) << t.toStdString();
    for (const uint32_t n : {4u, 8u}) {
        SCOPED_TRACE(n);
        const uint32_t record = first + 48 * (n - 1);
        EXPECT_EQ(sim->ReadByte(Space::OnChip, EcuAddress(record)), 12);
        EXPECT_EQ(sim->ReadByte(Space::OnChip, EcuAddress(record + 6)), 6);
        EXPECT_EQ(sim->ReadByte(Space::OnChip, EcuAddress(record + 22)), 1);
    }
    EXPECT_EQ(port().UnsentBytes(), 0u);
}

// A whole write the ECU stops taking part-way (its map blocks go unanswered) stops
// there: the message names what was written and what was not, never "Nothing was
// sent", and the map cell the tune changed waits as a change not in the ECU until
// the next write takes it.
TEST_F(TransferTest, AWholeWriteThatStopsPartWaySaysWhatWentAndKeepsTheRestPending)
{
    using quillon::ecusim::Space;
    QuickWaits();
    main().ReadFromECU1Click();
    ASSERT_TRUE(port().AlreadyReadFromECU);
    const uint32_t cell = 48 * 2 + 3; // a cell of fuel map 1
    const uint8_t ecuCell = sim->ReadByte(Space::OffChip, cell);
    const uint8_t tuneCell = uint8_t(ecuCell + 17);
    port().MapImage[cell] = tuneCell;
    // A setting of the parameter block the tune changes too: it goes first.
    const uint32_t miss = quillon::accessors::RowOf(quillon::accessors::row_SoftMiss).Location;
    const uint8_t tuneMiss = uint8_t(quillon::test::Param(port(), miss) == 3 ? 4 : 3);
    quillon::test::Param(port(), miss) = tuneMiss;
    quillon::ecusim::Faults lost;
    lost.Silent = true;
    lost.ApplyToNext = 12;
    lost.OnlyCommand = 22;
    sim->SetFaults(lost);
    dialogs.Messages.clear();
    main().SaveToECU1->trigger();
    ASSERT_FALSE(dm->TransferRunning());
    sim->SetFaults({});
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    const QString told = dialogs.Texts().back();
    EXPECT_EQ(dialogs.Messages.back().Kind, quillon::TMsgKind::Error);
    EXPECT_TRUE(told.startsWith("Writing to the ECU failed: it stopped at the maps")) << told.toStdString();
    EXPECT_TRUE(told.contains("Written: the parameter block, on-chip block 2, on-chip block 3.")) << told.toStdString();
    // The maps' first area stops; the blocks of the areas after it that the ECU took are
    // counted.
    EXPECT_TRUE(told.contains(QRegularExpression(QStringLiteral("\nPartly written: the maps: [1-9][0-9]* of 250 blocks.\n"))))
        << told.toStdString();
    EXPECT_TRUE(told.contains("Not written: the translation records.")) << told.toStdString();
    for (const QString &t : dialogs.Texts()) EXPECT_FALSE(t.contains("Nothing was sent")) << t.toStdString();
    EXPECT_EQ(sim->ReadByte(Space::OnChip, quillon::test::EcuAddress(miss)), tuneMiss) << "the parameter block went";
    // Whether the unanswered block landed is not known: the cell waits all the same.
    EXPECT_TRUE(port().LocationUnsent(cell, false, false));
    EXPECT_GE(port().UnsentBytes(), 1u);

    // Written again, all of it goes and nothing waits.
    dialogs.Messages.clear();
    main().SaveToECU1->trigger();
    ASSERT_FALSE(dm->TransferRunning());
    EXPECT_EQ(sim->ReadByte(Space::OffChip, cell), tuneCell);
    EXPECT_EQ(port().UnsentBytes(), 0u);
}

// A whole write the ECU stops taking after some blocks of a part: the message names
// that part as partly written with the blocks the ECU took, the parts before it as
// written and the parts after it as not written; the ECU holds the tune's bytes in the
// blocks it took and its own in the block it never saw.
TEST_F(TransferTest, AWholeWriteStoppedInsideAPartCountsTheBlocksThatWent)
{
    using quillon::ecusim::Space;
    QuickWaits();
    main().ReadFromECU1Click();
    ASSERT_TRUE(port().AlreadyReadFromECU);
    struct Case
    {
        const char *Name;
        int FirstLost;       // the first off-chip block write the ECU never sees (1-based)
        uint32_t TakenCell;  // an address in the last block the ECU takes
        uint32_t LostCell;   // an address in the first block it does not
        const char *Written, *Partly, *NotWritten;
    };
    const Case cases[] = {
        {"four map blocks", 5, 3 * 256 + 7, 4 * 256 + 7, "Written: the parameter block, on-chip block 2, on-chip block 3.",
         "Partly written: the maps: 4 of 250 blocks.", "Not written: the translation records."},
        {"two translation records", 253, TVykComPort::TranslationFirstLoc + 256 + 9, TVykComPort::TranslationFirstLoc + 512 + 9,
         "Written: the parameter block, on-chip block 2, on-chip block 3, the maps.",
         "Partly written: the translation records: 2 of 16 blocks.", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The tune changes a byte in each of the two blocks.
        const auto imageByte = [this](uint32_t At) -> uint8_t & {
            return At >= TVykComPort::TranslationFirstLoc ? port().TranslationData[At - TVykComPort::TranslationFirstLoc]
                                                          : port().MapImage[At];
        };
        // (Both are bytes of fuel map 1 or of a record's name, which the image keeps in
        // the ECU's order.)
        const auto another = [](uint8_t V) { return uint8_t(V > 0 ? V - 1 : V + 1); };
        const uint8_t lostBefore = sim->ReadByte(Space::OffChip, c.LostCell);
        imageByte(c.TakenCell) = another(sim->ReadByte(Space::OffChip, c.TakenCell));
        imageByte(c.LostCell) = another(lostBefore);
        const uint8_t taken = imageByte(c.TakenCell);
        quillon::ecusim::Faults lost;
        lost.OnlyCommand = 22;
        for (int n = c.FirstLost; n < c.FirstLost + 400; ++n) lost.LoseRequests.push_back(n);
        sim->SetFaults(lost);
        dialogs.Messages.clear();
        main().SaveToECU1->trigger();
        ASSERT_FALSE(dm->TransferRunning());
        sim->SetFaults({});
        const QString told = dialogs.Texts().join('|');
        ASSERT_FALSE(dialogs.Texts().isEmpty());
        const QString error = dialogs.Texts().back();
        EXPECT_EQ(dialogs.Messages.back().Kind, quillon::TMsgKind::Error);
        EXPECT_TRUE(error.contains(c.Written)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.Partly)) << error.toStdString();
        if (c.NotWritten) EXPECT_TRUE(error.contains(c.NotWritten)) << error.toStdString();
        else EXPECT_FALSE(error.contains("Not written")) << error.toStdString();
        EXPECT_FALSE(told.contains("Nothing was sent")) << told.toStdString();
        EXPECT_EQ(sim->ReadByte(Space::OffChip, c.TakenCell), taken) << "the last block the ECU took";
        EXPECT_EQ(sim->ReadByte(Space::OffChip, c.LostCell), lostBefore) << "the block it never saw";
        // Written again, the rest goes.
        dialogs.Messages.clear();
        main().SaveToECU1->trigger();
        ASSERT_FALSE(dm->TransferRunning());
        EXPECT_EQ(sim->ReadByte(Space::OffChip, c.LostCell), imageByte(c.LostCell)) << dialogs.Texts().join('|').toStdString();
    }
}
