// The electronic throttle's commands against an ECU that runs them (ThrottleEcu): a
// command given twice within the reply horizon, the second time with a stale copy of
// the first one's last status on the wire (or of its echo, the command itself
// lost), an ECU that moves the word on at once, one
// that refuses, and one that falls silent. What counts is what the ECU's command word
// and its list of commands received say, and what the tuner is shown and told.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "AuxOutTestUtil.h"
#include "AuxOutThrottle.h"
#include "AuxOutputs.h"
#include "EcuImagesFixture.h"
#include "ScriptedDialogs.h"
#include "ThrottleEcu.h"

using namespace quillon::config;
using quillon::ecusim::Space;
using quillon::ecusim::ThrottleBehaviour;
using quillon::ecusim::ThrottleEcu;

namespace {

struct SpanCase
{
    const char *Name;
    ThrottleBehaviour First, Second;
    bool StaleCopy;    // the second span's first status read lost, a copy of the first's last reply instead
    bool SilentSecond; // nothing reaches the ECU once the second span is written
    const char *Status; // the second span's status line
    const char *Message;
    std::vector<uint8_t> Written; // every command word value the ECU received
    uint8_t Word;                 // what the ECU's command word holds at the end
    // The second span's command never reaches the ECU; a copy of the first span's echo
    // (the same bytes) comes instead.
    bool LostSecondCommand = false;
};

void PrintTo(const SpanCase &C, std::ostream *Out) { *Out << C.Name; }

class ThrottleOnEcu : public FilledEcu, public ::testing::WithParamInterface<SpanCase>
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        ASSERT_TRUE(port.GetECUMem(false));
        sim.WriteByte(Space::OnChip, ThrottleCommandAddress, 0);
        ecu = std::make_unique<ThrottleEcu>(sim);
        screen = std::make_unique<TfrmAuxOutputs>(&port);
        screen->InitializeForm(161, 20);
        screen->ReadECUBuffer();
        auto c = std::make_unique<auxtest::FakeClock>();
        clock = c.get();
        screen->SetThrottleClock(std::move(c));
    }
    void TearDown() override
    {
        screen.reset();
        FilledEcu::TearDown();
    }

    // The first read of the command word from now on never reaches the ECU; a copy of
    // the last reply the ECU gave to a read of the word comes instead, as a copy held
    // up on the way would.
    void LoseTheNextStatusReadForAStaleCopy()
    {
        std::lock_guard lock(wire->Mutex);
        wire->Lose = true;
    }
    // The next write of the command word never reaches the ECU; a copy of the last echo
    // of one comes instead.
    void LoseTheNextCommandForACopyOfTheLastEcho()
    {
        std::lock_guard lock(wire->Mutex);
        wire->LoseCommand = true;
    }
    // Wraps the ECU's reads so that the last reply to a read of the word is kept, and
    // its writes of the word so that the last echo is.
    void WatchStatusReplies()
    {
        sim.SetHandler(5, ReplayingLast(5, &Wire::LoseCommand, &Wire::LastEcho, [](const quillon::ecusim::Request &R) {
            return R.Address == ThrottleCommandAddress;
        }));
        for (const uint8_t command : {uint8_t(1), uint8_t(3), uint8_t(19)}) {
            const uint32_t length = command == 1 ? 1 : command == 3 ? 2 : 64;
            sim.SetHandler(command, ReplayingLast(command, &Wire::Lose, &Wire::Last, [length](const quillon::ecusim::Request &R) {
                return R.Address <= ThrottleCommandAddress && ThrottleCommandAddress < R.Address + length;
            }));
        }
    }
    struct Wire;
    // The simulator's handler of Command, wrapped: a request Watched picks is answered
    // with a copy of the last reply kept in Last while Lose is set (once), and otherwise
    // by the ECU, its reply kept in Last.
    quillon::ecusim::EcuSim::Handler ReplayingLast(uint8_t Command, bool Wire::*Lose, std::optional<QByteArray> Wire::*Last,
                                                   std::function<bool(const quillon::ecusim::Request &)> Watched)
    {
        quillon::ecusim::EcuSim::Handler inner = sim.HandlerOf(Command);
        std::shared_ptr<Wire> w = wire;
        return [w, inner, Lose, Last, Watched](quillon::ecusim::EcuSim &S,
                                                const quillon::ecusim::Request &R) -> std::optional<QByteArray> {
            if (!Watched(R)) return inner(S, R);
            std::unique_lock lock(w->Mutex);
            if ((*w).*Lose && ((*w).*Last)) {
                (*w).*Lose = false;
                const QByteArray copy = *((*w).*Last);
                lock.unlock();
                S.SendDatagram(copy, R.Sender, R.SenderPort);
                return std::nullopt;
            }
            lock.unlock();
            std::optional<QByteArray> reply = inner(S, R);
            lock.lock();
            if (reply) (*w).*Last = reply;
            return reply;
        };
    }
    void Click(const char *Button) { QTest::mouseClick(screen->Components.As<QAbstractButton>(QLatin1String(Button)), Qt::LeftButton); }
    uint8_t Word() { return sim.ReadByte(Space::OnChip, ThrottleCommandAddress); }

    struct Wire
    {
        std::mutex Mutex;
        bool Lose = false;
        std::optional<QByteArray> Last;
        bool LoseCommand = false;
        std::optional<QByteArray> LastEcho;
    };
    std::shared_ptr<Wire> wire = std::make_shared<Wire>();
    std::unique_ptr<ThrottleEcu> ecu;
    std::unique_ptr<TfrmAuxOutputs> screen;
    auxtest::FakeClock *clock = nullptr;
    quillon::test::ScriptedDialogs dialogs;
};


// An auto span run twice 7.5 s apart (within the reply horizon), the second time with
// the ECU behaving otherwise: what the ECU did the second time is what the tuner sees.
const SpanCase kSpanCases[] = {
    // The copy says "done" (0): the ECU refused ("Engine is running").
    {"StaleCopyOfADoneSpanWhileTheEcuRefuses", ThrottleBehaviour::Works, ThrottleBehaviour::Refuses, true, false,
     "Engine is running", "The ECU refused to auto span throttle A: Engine is running.", {5, 5, 0}, 0},
    // The ECU has replaced the command with its working value before any read: the span
    // it started is neither failed nor cleared.
    {"EcuMovesTheWordOnAtOnce", ThrottleBehaviour::MovesAtOnce, ThrottleBehaviour::MovesAtOnce, false, false,
     "Completed successfully", nullptr, {5, 5}, 0},
    {"RefusedTwice", ThrottleBehaviour::Refuses, ThrottleBehaviour::Refuses, false, false, "Engine is running",
     "The ECU refused to auto span throttle A: Engine is running.", {5, 0, 5, 0}, 0},
    // The ECU goes away after the write: neither the span nor its clear is confirmed, and
    // the ECU spans on.
    {"EcuGoneAfterTheWrite", ThrottleBehaviour::MovesAtOnce, ThrottleBehaviour::MovesAtOnce, false, true,
     "Un-determined Response",
     "The ECU did not answer the command to auto span throttle A. The command could not be cleared: the ECU did not "
     "confirm it and may still be running it.",
     {5, 5}, ThrottleEcu::WorkingValue},
    // The second command lost on its way, the first's echo copied in its place: the ECU
    // never took it, and its word still reads 0 from the first span. Not a success.
    {"LostCommandAnsweredByACopyOfTheFirstEcho", ThrottleBehaviour::Works, ThrottleBehaviour::Works, false, false,
     "Un-determined Response",
     "The ECU did not show that it took the command to auto span throttle A: its command word still reads 0. The "
     "command was cleared.",
     {5, 0}, 0, true},
};

} // namespace

TEST_P(ThrottleOnEcu, ASecondSpanShowsWhatTheEcuDidWithIt)
{
    const SpanCase &c = GetParam();
    WatchStatusReplies();
    ecu->SetBehaviour(c.First);
    Click("AutoSpanA");
    clock->Advance(7500);
    const bool refused = c.First == ThrottleBehaviour::Refuses;
    EXPECT_EQ(screen->Label222->text(), refused ? QStringLiteral("Engine is running") : QString());
    EXPECT_EQ(dialogs.Texts().isEmpty(), !refused);
    ecu->SetBehaviour(c.Second);
    dialogs.Messages.clear();
    if (c.LostSecondCommand) LoseTheNextCommandForACopyOfTheLastEcho();
    Click("AutoSpanA");
    if (c.StaleCopy) LoseTheNextStatusReadForAStaleCopy();
    if (c.SilentSecond) {
        quillon::ecusim::Faults f;
        f.LoseRequestFraction = 1.0;
        sim.SetFaults(f);
    }
    clock->Advance(3000);
    EXPECT_EQ(screen->Label222->text(), QLatin1String(c.Status));
    EXPECT_EQ(dialogs.Texts(), c.Message ? QStringList{QLatin1String(c.Message)} : QStringList{});
    EXPECT_EQ(ecu->Written(), c.Written);
    EXPECT_EQ(Word(), c.Word);
    clock->Advance(20000);
    EXPECT_TRUE(clock->Idle());
    sim.ClearFaults();
}

INSTANTIATE_TEST_SUITE_P(Spans, ThrottleOnEcu, ::testing::ValuesIn(kSpanCases),
                         [](const ::testing::TestParamInfo<SpanCase> &I) { return std::string(I.param.Name); });
