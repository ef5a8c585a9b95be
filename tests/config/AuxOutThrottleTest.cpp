// The electronic throttle's command sequence on a fake link and clock: every write of
// the command word with its time, the polls, the countdown, the auto span outcomes
// and the re-read.
#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "AuxOutTestUtil.h"
#include "AuxOutThrottle.h"

using namespace quillon::config;
using auxtest::FakeClock;

namespace {

struct ThrottleWrite
{
    int64_t At;
    uint32_t Value;
    bool operator==(const ThrottleWrite &) const = default;
};

void PrintTo(const ThrottleWrite &W, std::ostream *Out) { *Out << W.Value << "@" << W.At; }

// The sequence on a fake link and clock, with everything it did recorded.
struct ThrottleRig
{
    ThrottleRig()
        : seq({[this](uint32_t v, bool NewCommand, int &WaitMs) {
                   EXPECT_EQ(NewCommand, v != 0);
                   if (!echoes.empty() && echoes.front() == TCommandEcho::NotYet) {
                       echoes.pop_front();
                       WaitMs = notYetMs;
                       return TCommandEcho::NotYet;
                   }
                   writes.push_back({clock.Now, v});
                   if (refuseWrites) return TCommandEcho::NoReply;
                   if (echoes.empty()) return TCommandEcho::Echoed;
                   const TCommandEcho e = echoes.front();
                   echoes.pop_front();
                   return e;
               },
               [this](uint32_t &v) {
                   reads.push_back(clock.Now);
                   if (answers.empty() || !answers.front()) return false;
                   v = *answers.front();
                   if (answers.size() > 1) answers.pop_front();
                   return true;
               },
               [this] { return busy; }},
              clock)
    {
        seq.OnStatus = [this](TMotor M, const QString &T) { status[size_t(M)] = T; };
        seq.OnPolling = [this](bool On) { polling.push_back(On); };
        seq.OnReRead = [this] { rereads.push_back(clock.Now); };
        seq.OnFailure = [this](const QString &T) { messages.push_back(T); };
    }
    // The ECU answers these statuses in turn, the last one for ever; none or nullopt:
    // no reply (from there on).
    void Answer(std::deque<std::optional<uint32_t>> A) { answers = std::move(A); }

    FakeClock clock;
    std::vector<ThrottleWrite> writes;
    std::vector<int64_t> reads;
    std::deque<std::optional<uint32_t>> answers;
    bool busy = false;
    bool refuseWrites = false;
    // How the link answers the next writes (then: echoed); NotYet sends nothing.
    std::deque<TCommandEcho> echoes;
    int notYetMs = 0;
    QStringList messages;
    QString status[2];
    std::vector<bool> polling;
    std::vector<int64_t> rereads;
    TThrottleSequencer seq;
};

class ThrottleSequence : public ::testing::Test, public ThrottleRig
{
};

} // namespace

TEST_F(ThrottleSequence, AutoSpanAStopsAtTheFirstRefusalAndClearsTheCommand)
{
    Answer({129});
    seq.AutoSpan(TMotor::A);
    EXPECT_EQ(status[0], QStringLiteral("Auto Spanning"));
    EXPECT_TRUE(seq.Polling());
    clock.Advance(20000);
    EXPECT_EQ(reads, (std::vector<int64_t>{750}));
    EXPECT_EQ(status[0], QStringLiteral("TPS Sensor Not Linear"));
    EXPECT_EQ(writes, (std::vector<ThrottleWrite>{{0, 5}, {750, 0}}));
    EXPECT_TRUE(rereads.empty());
    EXPECT_EQ(polling, (std::vector<bool>{true, false}));
    EXPECT_EQ(messages, QStringList{QStringLiteral("The ECU refused to auto span throttle A: TPS Sensor Not Linear.")});
}

TEST_F(ThrottleSequence, AutoSpanBStopsLikeA)
{
    Answer({129});
    seq.AutoSpan(TMotor::B);
    clock.Advance(20000);
    EXPECT_EQ(reads.size(), 1u);
    EXPECT_EQ(status[1], QStringLiteral("TPS Sensor Not Linear"));
    EXPECT_EQ(writes, (std::vector<ThrottleWrite>{{0, 64}, {750, 0}}));
}

TEST_F(ThrottleSequence, ASuccessfulAutoSpanReReadsFourSecondsLater)
{
    Answer({3, 3, 0});
    seq.AutoSpan(TMotor::A);
    clock.Advance(2250);
    EXPECT_EQ(reads, (std::vector<int64_t>{750, 1500, 2250}));
    EXPECT_EQ(status[0], QStringLiteral("Completed successfully"));
    EXPECT_FALSE(seq.Polling());
    clock.Advance(3999);
    EXPECT_TRUE(rereads.empty());
    clock.Advance(1);
    EXPECT_EQ(rereads, (std::vector<int64_t>{6250}));
    EXPECT_EQ(status[0], QString());
    EXPECT_EQ(status[1], QString());
    // The ECU ended the command itself.
    EXPECT_EQ(writes, (std::vector<ThrottleWrite>{{0, 5}}));
}

TEST_F(ThrottleSequence, AnAutoSpanStillWorkingAfterTwentyPollsDidNotFinish)
{
    Answer({5});
    seq.AutoSpan(TMotor::A);
    clock.Advance(14999);
    EXPECT_EQ(status[0], QStringLiteral("Auto Spanning"));
    EXPECT_TRUE(messages.isEmpty());
    clock.Advance(30000);
    EXPECT_EQ(reads.size(), 20u);
    EXPECT_EQ(reads.back(), 15000);
    EXPECT_EQ(status[0], QStringLiteral("Auto Span did not finish"));
    // A span the screen stopped watching is stopped in the ECU too.
    EXPECT_EQ(writes, (std::vector<ThrottleWrite>{{0, 5}, {15000, 0}}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("still working after 15 seconds"))) << messages[0].toStdString();
    EXPECT_TRUE(rereads.empty());
    EXPECT_FALSE(seq.Polling());
    EXPECT_TRUE(clock.Idle());
}

TEST_F(ThrottleSequence, NoReplyEndsAutoSpanUndeterminedAndCleared)
{
    for (TMotor m : {TMotor::A, TMotor::B}) {
        writes.clear();
        reads.clear();
        seq.AutoSpan(m);
        clock.Advance(20000);
        EXPECT_EQ(reads.size(), 1u);
        EXPECT_EQ(status[size_t(m)], QStringLiteral("Un-determined Response"));
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes.back().Value, 0u);
    }
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(ThrottleSequence, CloseBCountsDownAndClearsOnTheEleventhTick)
{
    Answer({2});
    seq.Close(TMotor::B);
    EXPECT_EQ(status[1], QString());
    // The countdown starts when the ECU has taken the command (its first poll at 500 ms).
    clock.Advance(1499);
    EXPECT_EQ(status[1], QString());
    clock.Advance(1);
    EXPECT_EQ(status[1], QStringLiteral("Press Read Closed Pos for sensor 1 then 2 :10"));
    clock.Advance(3500);
    // Ten polls, pausing first: 500 ms to 5 s.
    EXPECT_EQ(reads.size(), 10u);
    EXPECT_EQ(reads.front(), 500);
    EXPECT_EQ(reads.back(), 5000);
    EXPECT_FALSE(seq.Polling());
    EXPECT_EQ(writes, (std::vector<ThrottleWrite>{{0, 4}}));
    clock.Advance(5500);
    EXPECT_EQ(status[1], QStringLiteral("Press Read Closed Pos for sensor 1 then 2 :1"));
    clock.Advance(1000);
    EXPECT_EQ(status[1], QString());
    EXPECT_EQ(writes, (std::vector<ThrottleWrite>{{0, 4}, {11500, 0}}));
    EXPECT_TRUE(clock.Idle());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ThrottleSequence, OpenAAsksAtOnceAndARefusalEndsItWithoutACountdown)
{
    Answer({200});
    seq.Open(TMotor::A);
    EXPECT_EQ(reads, (std::vector<int64_t>{0}));
    EXPECT_EQ(writes, (std::vector<ThrottleWrite>{{0, 1}, {0, 0}}));
    EXPECT_FALSE(seq.Polling());
    EXPECT_FALSE(seq.CountingDown(TMotor::A));
    EXPECT_EQ(status[0], QStringLiteral("Engine is running"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("The ECU refused to open throttle A: Engine is running.")});
    clock.Advance(20000);
    EXPECT_EQ(status[0], QStringLiteral("Engine is running"));
    EXPECT_EQ(writes.size(), 2u);
    EXPECT_TRUE(clock.Idle());
}

TEST_F(ThrottleSequence, OpenAPausesAfterItsLastPoll)
{
    Answer({1});
    seq.Open(TMotor::A);
    clock.Advance(4500);
    EXPECT_EQ(reads.size(), 10u);
    EXPECT_TRUE(seq.Polling());
    clock.Advance(500);
    EXPECT_FALSE(seq.Polling());
}

TEST_F(ThrottleSequence, ANewCommandEndsTheRunningCountdown)
{
    Answer({0});
    seq.Close(TMotor::A);
    clock.Advance(3000);
    EXPECT_TRUE(seq.CountingDown(TMotor::A));
    seq.Open(TMotor::B);
    EXPECT_FALSE(seq.CountingDown(TMotor::A));
    EXPECT_EQ(status[0], QString());
    clock.Advance(1500);
    EXPECT_EQ(status[1], QStringLiteral("Press Read Open Pos for sensor 1 then 2 :10"));
    // B counts at its own pace from its own start.
    clock.Advance(10000);
    EXPECT_EQ(writes.back(), (ThrottleWrite{14500, 0}));
    EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [](const ThrottleWrite &W) { return W.Value == 0; }), 1);
}

TEST_F(ThrottleSequence, ACommandWhilePollingIsIgnored)
{
    Answer({1});
    seq.AutoSpan(TMotor::A);
    seq.Open(TMotor::B);
    EXPECT_EQ(writes, (std::vector<ThrottleWrite>{{0, 5}}));
}

TEST_F(ThrottleSequence, StepsWaitForABusyLinkInsteadOfNesting)
{
    Answer({0});
    busy = true;
    seq.Close(TMotor::A);
    EXPECT_TRUE(writes.empty());
    clock.Advance(100);
    EXPECT_TRUE(writes.empty());
    busy = false;
    clock.Advance(LinkBusyRetryMs);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Value, 2u);
}

// Every command against every way the ECU can answer: what the status line ends with,
// what the user is told, and whether the command word is cleared at once.
TEST_F(ThrottleSequence, EveryOutcomeOfEveryCommand)
{
    struct Command
    {
        const char *Name;
        void (TThrottleSequencer::*Run)(TMotor);
        TMotor Motor;
        bool Span;
        const char *Prompt;
    };
    const Command commands[] = {
        {"open A", &TThrottleSequencer::Open, TMotor::A, false, "Press Read Open Pos for sensor 1 then 2 :"},
        {"close A", &TThrottleSequencer::Close, TMotor::A, false, "Press Read Closed Pos for sensor 1 then 2 :"},
        {"open B", &TThrottleSequencer::Open, TMotor::B, false, "Press Read Open Pos for sensor 1 then 2 :"},
        {"close B", &TThrottleSequencer::Close, TMotor::B, false, "Press Read Closed Pos for sensor 1 then 2 :"},
        {"auto span A", &TThrottleSequencer::AutoSpan, TMotor::A, true, nullptr},
        {"auto span B", &TThrottleSequencer::AutoSpan, TMotor::B, true, nullptr},
    };
    struct Outcome
    {
        const char *Name;
        std::deque<std::optional<uint32_t>> Answers;
        bool WriteRefused;
        // Status line once everything has settled (open/close: after the countdown's
        // last number, checked separately); the message's start; no message: accepted.
        const char *Status;
        const char *Span;
        const char *Message;
    };
    const Outcome outcomes[] = {
        {"accepted", {3, 0}, false, nullptr, "Completed successfully", nullptr},
        {"engine running", {200}, false, "Engine is running", "Engine is running", "The ECU refused to %1: Engine is running."},
        {"no sensor", {128}, false, "No TPS Sensor Found", "No TPS Sensor Found", "The ECU refused to %1: No TPS Sensor Found."},
        {"unknown refusal", {1, 150}, false, "ECU status 150", "ECU status 150", "The ECU refused to %1: ECU status 150."},
        {"silence", {}, false, "Un-determined Response", "Un-determined Response",
         "The ECU did not answer the command to %1. The command was cleared."},
        // The clear gets no echo either: it is not said to have been made.
        {"write unanswered", {0}, true, "Un-determined Response", "Un-determined Response",
         "The ECU did not answer the command to %1. The command could not be cleared: the ECU did not confirm it"},
        {"silent mid-way", {1, 1, std::nullopt}, false, "Un-determined Response", "Auto Span did not finish",
         "The ECU stopped answering while it was asked to %1. The command was cleared"},
    };
    for (const Command &c : commands)
        for (const Outcome &o : outcomes) {
            SCOPED_TRACE(testing::Message() << c.Name << ", " << o.Name);
            ThrottleRig t;
            t.Answer(o.Answers);
            t.refuseWrites = o.WriteRefused;
            (t.seq.*c.Run)(c.Motor);
            const size_t m = size_t(c.Motor);
            const bool accepted = !o.Message;
            if (!c.Span && accepted) {
                // The prompt that matches the action counts down, then the word is cleared.
                t.clock.Advance(2500);
                EXPECT_TRUE(t.status[m].startsWith(QLatin1String(c.Prompt))) << t.status[m].toStdString();
                EXPECT_TRUE(t.seq.CountingDown(c.Motor));
            } else if (accepted) {
                t.clock.Advance(2000);
                EXPECT_EQ(t.status[m], QLatin1String(o.Span));
            }
            t.clock.Advance(30000);
            EXPECT_FALSE(t.seq.Polling());
            EXPECT_FALSE(t.seq.CountingDown(c.Motor));
            const QString expected = c.Span ? QLatin1String(o.Span) : (accepted ? QString() : QLatin1String(o.Status));
            EXPECT_EQ(t.status[m], c.Span && accepted ? QString() : expected);
            if (accepted) {
                EXPECT_TRUE(t.messages.isEmpty()) << t.messages.join(u'|').toStdString();
                EXPECT_EQ(t.rereads.size(), c.Span ? 1u : 0u);
            } else {
                ASSERT_EQ(t.messages.size(), 1);
                QString action = QString::fromLatin1(c.Name);
                action.replace(QStringLiteral("open "), QStringLiteral("open throttle "))
                    .replace(QStringLiteral("close "), QStringLiteral("close throttle "))
                    .replace(QStringLiteral("span "), QStringLiteral("span throttle "));
                EXPECT_TRUE(t.messages[0].startsWith(QString::fromLatin1(o.Message).arg(action))) << t.messages[0].toStdString();
                EXPECT_TRUE(t.rereads.empty());
            }
            // Every command ends with the word cleared, by the ECU or by the screen,
            // and nothing is written after the clear.
            ASSERT_FALSE(t.writes.empty());
            if (!(c.Span && accepted)) {
                EXPECT_EQ(t.writes.back().Value, 0u);
            }
            EXPECT_EQ(std::count_if(t.writes.begin(), t.writes.end(), [](const ThrottleWrite &W) { return W.Value != 0; }), 1);
            EXPECT_TRUE(t.clock.Idle());
        }
}

// A command whose echo may be a copy of the last identical command's: the first status
// read after it decides. The ECU working on it, done or refusing shows it took it; a
// word still reading 0 (the clear) shows nothing, and the user is told so.
TEST_F(ThrottleSequence, AnEchoThatMayBeACopyIsJudgedByTheFirstStatus)
{
    struct Case
    {
        const char *Name;
        std::deque<std::optional<uint32_t>> Answers;
        const char *Status;
        const char *Message; // none: taken and completed
    };
    const Case cases[] = {
        {"moved on at once", {20, 20, 0}, "Completed successfully", nullptr},
        {"still the command", {5, 0}, "Completed successfully", nullptr},
        {"refused", {200}, "Engine is running", "The ECU refused to auto span throttle A: Engine is running."},
        {"still cleared", {0}, "Un-determined Response",
         "The ECU did not show that it took the command to auto span throttle A: its command word still reads 0. "
         "The command was cleared."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ThrottleRig t;
        t.Answer(c.Answers);
        t.echoes = {TCommandEcho::NotProof};
        t.seq.AutoSpan(TMotor::A);
        t.clock.Advance(3000);
        EXPECT_EQ(t.status[0], QLatin1String(c.Status));
        EXPECT_EQ(t.messages, c.Message ? QStringList{QLatin1String(c.Message)} : QStringList{});
        // Only what went wrong is cleared: a span the ECU runs is left to it.
        EXPECT_EQ(t.writes.back().Value, c.Message ? 0u : 5u);
        t.clock.Advance(5000);
        EXPECT_EQ(t.rereads.size(), c.Message ? 0u : 1u);
    }
    // With a proven echo a first status of 0 is the ECU's completion.
    ThrottleRig t;
    t.Answer({0});
    t.seq.AutoSpan(TMotor::A);
    t.clock.Advance(3000);
    EXPECT_EQ(t.status[0], QStringLiteral("Completed successfully"));
    t.clock.Advance(5000);
    EXPECT_EQ(t.rereads.size(), 1u);
}

// Every way of reading the word was asked lately: the command waits, unsent and with
// its polls not begun, until the link can tell replies after it from replies before.
TEST_F(ThrottleSequence, ACommandWaitsForAWayOfReadingOnlyLaterReplies)
{
    Answer({3, 0});
    echoes = {TCommandEcho::NotYet, TCommandEcho::NotYet};
    notYetMs = 2000;
    seq.AutoSpan(TMotor::A);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(status[0], QStringLiteral("Auto Spanning"));
    EXPECT_TRUE(seq.Polling());
    clock.Advance(3999);
    EXPECT_TRUE(writes.empty());
    EXPECT_TRUE(reads.empty());
    clock.Advance(1);
    EXPECT_EQ(writes, (std::vector<ThrottleWrite>{{4000, 5}}));
    clock.Advance(1500);
    EXPECT_EQ(reads, (std::vector<int64_t>{4750, 5500}));
    EXPECT_EQ(status[0], QStringLiteral("Completed successfully"));
    // A short wait is tried again no sooner than the retry time.
    ThrottleRig t;
    t.echoes = {TCommandEcho::NotYet};
    t.notYetMs = 1;
    t.seq.Close(TMotor::B);
    t.clock.Advance(CommandRetryMs - 1);
    EXPECT_TRUE(t.writes.empty());
    t.clock.Advance(1);
    EXPECT_EQ(t.writes.size(), 1u);
}

// A clear the ECU does not confirm is told, after a failure and when a countdown ends;
// a clear whose echo may be a copy counts when the word reads 0 after it.
TEST_F(ThrottleSequence, AClearIsToldOnlyAsWhatTheEcuConfirmed)
{
    struct Case
    {
        const char *Name;
        TCommandEcho ClearEcho;
        std::deque<std::optional<uint32_t>> Answers; // the polls, then the clear's read
        bool Cleared;
    };
    const Case cases[] = {
        {"echoed", TCommandEcho::Echoed, {200}, true},
        {"copy, word 0", TCommandEcho::NotProof, {200, 0}, true},
        {"copy, word still refusing", TCommandEcho::NotProof, {200, 200}, false},
        {"copy, no answer", TCommandEcho::NotProof, {200, std::nullopt}, false},
        {"no echo", TCommandEcho::NoReply, {200}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ThrottleRig t;
        t.Answer(c.Answers);
        t.echoes = {TCommandEcho::Echoed, c.ClearEcho};
        t.seq.Open(TMotor::A);
        t.clock.Advance(20000);
        ASSERT_EQ(t.messages.size(), 1);
        EXPECT_EQ(t.messages[0], c.Cleared ? QStringLiteral("The ECU refused to open throttle A: Engine is running.")
                                           : QStringLiteral("The ECU refused to open throttle A: Engine is running. The "
                                                            "command could not be cleared: the ECU did not confirm it "
                                                            "and may still be running it."));
        EXPECT_EQ(t.writes, (std::vector<ThrottleWrite>{{0, 1}, {0, 0}}));
    }
    // The countdown's clear at its end.
    ThrottleRig t;
    t.Answer({2});
    t.echoes = {TCommandEcho::Echoed, TCommandEcho::NoReply};
    t.seq.Close(TMotor::A);
    t.clock.Advance(20000);
    EXPECT_EQ(t.writes.back().Value, 0u);
    EXPECT_EQ(t.messages, QStringList{QStringLiteral("The command to close throttle A could not be cleared: the ECU did "
                                                     "not confirm it and may still be running it.")});
}
