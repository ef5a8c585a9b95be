// What the program believes the ECU holds belongs to that ECU. The program reads an
// ECU holding AntiLagMap [5, 0] at 255 (its record 2 to 190); then the ECU changes
// behind it: it is lost and comes back holding 100 there, it is taken off line and
// back, another ECU (another serial and MAC address) answers at the same address and
// port with or without a loss seen, it comes back on firmware 16 after a read on 22
// with aux outputs 9 and 10 in mode 7 (0 to 6 on 16), or the program is restarted
// while copies of the last run's replies still arrive. Then a legal "+1" on two other
// cells of the map, Write To ECU, or Yes to the question asked as it comes back: 255
// (or mode 7) never reaches the ECU that holds 100 (or mode 0). The commit and Write
// To ECU are refused and the tuner is told to read the ECU first (read again after a
// restart, the program shows what the ECU holds), or, where Write To ECU meets another
// ECU, that nothing went to it; Yes sends the same ECU the change made while it was
// away alone, and reads another ECU.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <mutex>
#include <string>

#include "FrmMain.h"
#include "IgnitionTune.h"
#include "ParamImage.h"
#include "ShellWindowsFixture.h"
#include "TuningWindows.h"
#include "UdpEndpoint.h"
#include "VykGrid.h"
#include "link/accessors/AccessorRecord.h"

namespace ecu_session_sim_test {

using namespace shelltest;
namespace qa = quillon::accessors;
using quillon::TMsgResult;
using quillon::ecusim::EcuSim;
using quillon::ecusim::Request;
using quillon::ecusim::Space;

// AntiLagMap [5, 0]: the value the first ECU holds outside its record, and what the
// ECU holds there after the change.
constexpr uint32_t kAntiLag = 36352;
constexpr uint32_t kPlanted = kAntiLag + 5;
constexpr uint8_t kOutside = 255, kLater = 100;
// Aux outputs 9 and 10's modes: 7 is theirs from firmware 20, beyond 0 to 6 below it.
const uint32_t kAux9Mode = qa::RowOf(qa::row_Aux9Mode).Location;
const uint32_t kAux10Mode = qa::RowOf(qa::row_Aux10Mode).Location;

enum class Change { LostAndBack, OffAndOnLine, OtherEcuAfterLoss, OtherEcuNoLoss, Firmware16AfterLoss, Firmware16NoLoss, ProgramRestart };
enum class Then { Commit, WriteToEcu, OfferYes };

struct Case
{
    Change What;
    Then Action;
};

// Whether the ECU is away and back again, so the program offers the changes made meanwhile.
bool ComesBack(Change C)
{
    return C == Change::LostAndBack || C == Change::OffAndOnLine || C == Change::OtherEcuAfterLoss ||
           C == Change::Firmware16AfterLoss;
}

std::vector<Case> Cases()
{
    std::vector<Case> out;
    for (const Change c : {Change::LostAndBack, Change::OffAndOnLine, Change::OtherEcuAfterLoss, Change::OtherEcuNoLoss,
                           Change::Firmware16AfterLoss, Change::Firmware16NoLoss, Change::ProgramRestart})
        for (const Then a : {Then::Commit, Then::WriteToEcu, Then::OfferYes})
            if (a != Then::OfferYes || ComesBack(c)) out.push_back({c, a});
    return out;
}

std::string NameOf(const Case &C)
{
    static const char *const changes[] = {"LostAndBack", "OffAndOnLine", "OtherEcuAfterLoss", "OtherEcuNoLoss",
                                          "Firmware16AfterLoss", "Firmware16NoLoss", "ProgramRestart"};
    static const char *const actions[] = {"PlusOneOnTwoCells", "WriteToEcu", "OfferYes"};
    return std::string(changes[int(C.What)]) + "Then" + actions[int(C.Action)];
}

// The last run's reply to the block read of AntiLagMap's first block, and after the
// restart: a copy of it comes before the first answer to a read of [5, 0], and the
// new run's request at that block's start never reaches the ECU.
struct LastRunsCopy
{
    std::mutex Lock;
    QByteArray Reply;
    bool Restarted = false, Sent = false, Lost = false;
};

// A port no socket holds now, for a command socket of its own in both runs.
quint16 FreePort()
{
    quillon::UdpEndpoint probe;
    if (!probe.Bind(QHostAddress(QHostAddress::LocalHost), 0)) return 0;
    const quint16 port = probe.LocalPort();
    probe.Close();
    return port;
}

class EcuSession : public ShellFixture, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        MakeSim("127.0.8.21", 161, 22);
        SeedEcuInsideRecords();
        sim->WriteByte(Space::OffChip, kPlanted, kOutside);
        // Firmware 22 takes mode 7 on aux outputs 9 and 10.
        sim->WriteByte(Space::OnChip, kAux9Mode, 7);
        sim->WriteByte(Space::OnChip, kAux10Mode, 7);
        if (GetParam().What == Change::ProgramRestart) {
            ASSERT_TRUE(records.isValid());
            commandPort = FreePort();
            ASSERT_NE(commandPort, 0);
            AdjustLink = [this](quillon::LinkConfig &c) {
                c.LocalCommandPort = commandPort;
                c.RequestRecordFolder = records.path();
            };
            ServeTheLastRunsCopy();
        }
        StartProgram();
        ASSERT_EQ(port().MapImage[kPlanted], kOutside);
    }

    // The program with the real ignition screen, the ECU found and read.
    void StartProgram()
    {
        dm.reset();
        WithoutScreens = {QStringLiteral("TfrmIgnitionTune")};
        StartDM();
        quillon::shell::RegisterTuningWindows(*dm);
        dm->Windows.CreateAll();
        MakeLinkQuick();
        connections = 0;
        CountConnections();
        StreamIdle();
        dialogs.Messages.clear();
        dialogs.Answers = {TMsgResult::Yes};
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(port().AlreadyReadFromECU);
        ASSERT_TRUE(dm->EcuCommandsEnabled());
        main().show();
        grid = Ign().findChild<TVykGrid *>(QStringLiteral("AntiLagGrid"));
        ASSERT_NE(grid, nullptr);
        Ign().ReadECUBuffer();
        dialogs.Messages.clear();
        dialogs.Answers.clear();
    }
    TfrmIgnitionTune &Ign() { return *dm->Windows.As<TfrmIgnitionTune>(QStringLiteral("TfrmIgnitionTune")); }

    void ServeTheLastRunsCopy()
    {
        const EcuSim::Handler original = sim->HandlerOf(21);
        sim->SetHandler(21, [original, copy = copy](EcuSim &S, const Request &R) -> std::optional<QByteArray> {
            std::optional<QByteArray> reply = original(S, R);
            std::lock_guard<std::mutex> hold(copy->Lock);
            if (!copy->Restarted) {
                if (R.Address == kAntiLag && reply) copy->Reply = *reply;
                return reply;
            }
            if (R.Address <= kPlanted && kPlanted < R.Address + 256 && !copy->Sent && !copy->Reply.isEmpty()) {
                copy->Sent = true;
                S.SendDatagram(copy->Reply, R.Sender, R.SenderPort);
            }
            if (R.Address == kAntiLag && !copy->Lost) {
                copy->Lost = true;
                return std::nullopt;
            }
            return reply;
        });
    }

    // The user takes the link off line, or the ECU falls silent until the link gives it up.
    void LeaveEcu(bool Lost)
    {
        if (!Lost) {
            main().OnLine1->setChecked(false);
            main().OnLine1Click();
            ASSERT_FALSE(dm->EcuCommandsEnabled());
            return;
        }
        port().WatchDogTimer()->setInterval(40);
        stream->Stop();
        quillon::ecusim::Faults silent;
        silent.Silent = true;
        sim->SetFaults(silent);
        const int receiveMs = SetReceiveTimeout(1);
        ASSERT_TRUE(WaitFor([&] { return ComWarnFormOf(*dm)->isVisible(); }));
        SetReceiveTimeout(receiveMs);
        sim->SetFaults({});
    }
    void FindEcuAgain(bool Lost)
    {
        if (Lost) {
            StreamIdle();
        } else {
            main().OnLine1->setChecked(true);
            main().OnLine1Click();
        }
        ASSERT_TRUE(Connect());
    }

    // Another ECU in the same place: its own serial number and MAC address.
    void AnotherIdentity()
    {
        const uint8_t mac[6] = {0x02, 0x51, 0x17, 0x33, 0x44, 0x55};
        sim->WriteBytes(Space::OnChip, quillon::ecusim::kCalBlockAddress + 14, mac);
        const uint8_t serial[3] = {25, 0x39, 0x30};
        sim->WriteBytes(Space::OnChip, quillon::ecusim::kCalBlockAddress + 20, serial);
    }

    // The change behind the program. Between going and coming back (WhileAway) the
    // tuner changes a setting the ECU cannot take then.
    void ChangeBehindTheProgram(Change C, const std::function<void()> &WhileAway)
    {
        const auto newMemory = [&] { sim->WriteByte(Space::OffChip, kPlanted, kLater); };
        const auto away = [&](bool Lost, const std::function<void()> &Meanwhile) {
            LeaveEcu(Lost);
            if (HasFatalFailure()) return;
            Meanwhile();
            newMemory();
            EcuChangedBehindTheProgram("the ECU changed while the program was away");
            if (WhileAway) WhileAway();
            dialogs.Messages.clear();
            sim->ClearLog();
            FindEcuAgain(Lost);
        };
        switch (C) {
        case Change::LostAndBack: away(true, [] {}); break;
        case Change::OffAndOnLine: away(false, [] {}); break;
        case Change::OtherEcuAfterLoss: away(true, [this] { AnotherIdentity(); }); break;
        case Change::OtherEcuNoLoss:
            AnotherIdentity();
            newMemory();
            EcuChangedBehindTheProgram("another ECU in the first's place");
            break;
        case Change::Firmware16AfterLoss:
            away(true, [this] {
                quillon::ecusim::SetVersionBlock(*sim, 161, 16, 0, 1);
                sim->WriteByte(Space::OnChip, kAux9Mode, 0);
                sim->WriteByte(Space::OnChip, kAux10Mode, 0);
            });
            break;
        case Change::Firmware16NoLoss:
            quillon::ecusim::SetVersionBlock(*sim, 161, 16, 0, 1);
            sim->WriteByte(Space::OnChip, kAux9Mode, 0);
            sim->WriteByte(Space::OnChip, kAux10Mode, 0);
            newMemory();
            EcuChangedBehindTheProgram("the ECU re-flashed in place");
            break;
        case Change::ProgramRestart:
            newMemory();
            {
                std::lock_guard<std::mutex> hold(copy->Lock);
                ASSERT_FALSE(copy->Reply.isEmpty()) << "the first run read the map's first block";
                copy->Restarted = true;
            }
            // Within a second of the last run's read, as a tuner restarting at once.
            StartProgram();
            break;
        }
    }

    // The cells at the ECU's columns 6 and 7 of rows 0 and 1, selected: beside [5, 0],
    // in its block.
    void SelectNeighbours()
    {
        int c0 = -1, c1 = -1, r0 = -1, r1 = -1;
        for (int c = 1; c < grid->ColCount(); ++c) {
            if (grid->EcuColumn(c) == 6) c0 = c;
            if (grid->EcuColumn(c) == 7) c1 = c;
        }
        for (int r = 1; r < grid->RowCount(); ++r) {
            if (grid->EcuRow(r) == 0) r0 = r;
            if (grid->EcuRow(r) == 1) r1 = r;
        }
        ASSERT_TRUE(c0 > 0 && c1 > 0 && r0 > 0 && r1 > 0);
        grid->SetCol(std::min(c0, c1));
        grid->SetRow(std::min(r0, r1));
        grid->SetSelection({std::min(c0, c1), std::min(r0, r1), std::max(c0, c1), std::max(r0, r1)});
    }

    QTemporaryDir records;
    quint16 commandPort = 0;
    std::shared_ptr<LastRunsCopy> copy = std::make_shared<LastRunsCopy>();
    TVykGrid *grid = nullptr;
};

} // namespace ecu_session_sim_test

namespace ecu_session_sim_test {

TEST_P(EcuSession, NoValueOutsideItsRecordReachesAnEcuThatChangedBehindTheProgram)
{
    const Case &c = GetParam();
    EXPECT_EQ(qa::RangeOf(qa::RowOf(qa::row_AntiLagMap)), (qa::RawRange{2, 190}));
    EXPECT_EQ(qa::RangeOn(qa::RowOf(qa::row_Aux9Mode), 16), (qa::RawRange{0, 6}));
    const bool firmware = c.What == Change::Firmware16AfterLoss || c.What == Change::Firmware16NoLoss;
    const bool restart = c.What == Change::ProgramRestart;
    const bool another = c.What == Change::OtherEcuAfterLoss || c.What == Change::Firmware16AfterLoss;

    // The offer comes only for a change the ECU could not take while it was away.
    const uint16_t limit = quillon::test::ParamWord(port(), qa::row_HardRevlimit);
    std::function<void()> whileAway;
    if (c.Action == Then::OfferYes) {
        whileAway = [this, limit] { port().SetHardRevlimit(uint16_t(limit + 321)); };
        dialogs.Answers = {TMsgResult::Yes};
    }
    ChangeBehindTheProgram(c.What, whileAway);
    if (HasFatalFailure()) return;
    if (restart) {
        // The new run read the ECU as it is: the last run's copy answered nothing.
        std::lock_guard<std::mutex> hold(copy->Lock);
        EXPECT_TRUE(copy->Sent) << "the copy came before the new run's read of [5, 0] was answered";
    }

    QString told;
    switch (c.Action) {
    case Then::Commit:
        sim->ClearLog();
        dialogs.Messages.clear();
        SelectNeighbours();
        grid->AdjustGridbyValue(1);
        told = dialogs.Texts().join('|');
        break;
    case Then::WriteToEcu:
        sim->ClearLog();
        dialogs.Messages.clear();
        main().SaveToECU1->trigger();
        told = dialogs.Texts().join('|');
        break;
    case Then::OfferYes:
        told = dialogs.Texts().join('|');
        // Another identity is asked about as another ECU (Yes: it is read); the same
        // ECU is offered the change made while it was away (Yes: it is sent).
        if (another) {
            EXPECT_TRUE(told.contains("Another ECU answers: ")) << told.toStdString();
        } else {
            EXPECT_TRUE(told.contains(TDMVyk1::ChangedWhileAwayQuestion())) << told.toStdString();
        }
        break;
    }

    // The ECU holds what it held after the change.
    EXPECT_EQ(sim->ReadByte(Space::OffChip, kPlanted), kLater) << told.toStdString();
    if (firmware) {
        EXPECT_EQ(sim->ReadByte(Space::OnChip, kAux9Mode), 0) << told.toStdString();
        EXPECT_EQ(sim->ReadByte(Space::OnChip, kAux10Mode), 0) << told.toStdString();
    }
    if (restart) {
        // Read again at the start, the image holds what the ECU holds: every write may go.
        EXPECT_EQ(port().MapImage[kPlanted], kLater);
        EXPECT_FALSE(port().EcuKnownToHold(false, kPlanted, std::array<uint8_t, 1>{kOutside}));
        EXPECT_FALSE(told.contains("Nothing was sent")) << told.toStdString();
        EXPECT_FALSE(told.contains("The tune was not written")) << told.toStdString();
        if (c.Action == Then::Commit) {
            EXPECT_GT(sim->CountRequests(22), 0) << "the cells are written";
        }
        return;
    }
    if (c.Action == Then::OfferYes) {
        if (another) {
            // This ECU read: the image holds what it holds, and nothing was written.
            EXPECT_EQ(port().MapImage[kPlanted], kLater);
            EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0) << told.toStdString();
            return;
        }
        // The change alone went: the rev limit, no map block.
        EXPECT_EQ(sim->CountRequests(22), 0) << told.toStdString();
        EXPECT_EQ(sim->ReadWordBE(Space::OnChip, quillon::test::EcuAddress(qa::row_HardRevlimit)), uint16_t(limit + 321));
        EXPECT_EQ(port().UnsentBytes(), 0u);
        EXPECT_FALSE(told.contains("Nothing was sent")) << told.toStdString();
        ExpectEcuDiffers("the ECU's own [5, 0] (100) stays where the image holds 255");
        return;
    }
    if (c.Action == Then::Commit && ComesBack(c.What)) {
        // The copy was emptied while the ECU was away: the commit reads the block first
        // and carries, around the cells, what the ECU holds there (its 100, not the
        // image's 255). Nothing is refused.
        EXPECT_FALSE(told.contains("Nothing was sent")) << told.toStdString();
        EXPECT_GT(sim->CountRequests(22), 0) << "the cells are written";
        ExpectEcuDiffers("the image keeps the 255 the ECU no longer holds");
        return;
    }
    // Refused, named in the list window, and the tuner told where the ECU's values are
    // not known.
    const QString listed = quillon::gate::BreachList(dm->Breaches);
    EXPECT_TRUE(listed.contains("AntiLagMap [5, 0] holds 255")) << told.toStdString() << "\n" << listed.toStdString();
    // Another ECU seen without a loss, asked for the whole tune: a read of it would drop
    // the tune the tuner asked to write, so the message says nothing went to it instead.
    const bool intoAnother =
        c.Action == Then::WriteToEcu && (c.What == Change::OtherEcuNoLoss || c.What == Change::Firmware16NoLoss);
    EXPECT_EQ(told.contains("read the ECU first"), !intoAnother) << told.toStdString();
    if (intoAnother) {
        EXPECT_TRUE(told.contains("Nothing was sent to this ECU")) << told.toStdString();
    }
    EXPECT_EQ(sim->CountRequests(20) + sim->CountRequests(22), 0) << told.toStdString();
    const char *const refusal = c.Action == Then::Commit ? "Nothing was sent to the ECU" : "The tune was not written to the ECU";
    EXPECT_TRUE(told.contains(QLatin1String(refusal))) << told.toStdString();
    if (firmware && c.Action != Then::Commit) {
        EXPECT_TRUE(listed.contains("Aux9Mode holds 7")) << listed.toStdString();
    }
    ExpectEcuDiffers("the ECU changed behind the program and nothing was written to it");
}

INSTANTIATE_TEST_SUITE_P(WaysAnEcuChanges, EcuSession, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case> &I) { return NameOf(I.param); });

} // namespace ecu_session_sim_test
