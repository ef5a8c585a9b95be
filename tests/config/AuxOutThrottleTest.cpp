// The electronic throttle's command sequence on a fake link and clock: every write of
// the command word with its time, the polls, the countdown, the auto span outcomes
// and the re-read.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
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

class ThrottleSequence : public ::testing::Test
{
protected:
    ThrottleSequence()
        : seq({[this](uint32_t v) {
                   writes.push_back({clock.Now, v});
                   return true;
               },
               [this](uint32_t &v) {
                   reads.push_back(clock.Now);
                   if (answers.empty()) return false;
                   v = answers.front();
                   if (answers.size() > 1) answers.pop_front();
                   return true;
               },
               [this] { return busy; }},
              clock)
    {
        seq.OnStatus = [this](TMotor M, const QString &T) { status[size_t(M)] = T; };
        seq.OnPolling = [this](bool On) { polling.push_back(On); };
        seq.OnReRead = [this] { rereads.push_back(clock.Now); };
    }
    // The ECU answers these statuses in turn, the last one for ever; none: no reply.
    void Answer(std::deque<uint32_t> A) { answers = std::move(A); }

    FakeClock clock;
    std::vector<ThrottleWrite> writes;
    std::vector<int64_t> reads;
    std::deque<uint32_t> answers;
    bool busy = false;
    QString status[2];
    std::vector<bool> polling;
    std::vector<int64_t> rereads;
    TThrottleSequencer seq;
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

TEST_F(ThrottleSequence, AnAutoSpanStillWorkingAfterTwentyPollsKeepsItsStatusLine)
{
    Answer({5});
    seq.AutoSpan(TMotor::A);
    clock.Advance(30000);
    EXPECT_EQ(reads.size(), 20u);
    EXPECT_EQ(reads.back(), 15000);
    EXPECT_EQ(status[0], QStringLiteral("Auto Spanning"));
    EXPECT_EQ(writes, (std::vector<ThrottleWrite>{{0, 5}}));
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
}

TEST_F(ThrottleSequence, CloseBCountsDownAndClearsOnTheEleventhTick)
{
    Answer({2});
    seq.Close(TMotor::B);
    EXPECT_EQ(status[1], QString());
    clock.Advance(1000);
    EXPECT_EQ(status[1], QStringLiteral("Press Read Closed Pos for sensor 1 then 2 :10"));
    clock.Advance(4000);
    // Ten polls, pausing first: 500 ms to 5 s.
    EXPECT_EQ(reads.size(), 10u);
    EXPECT_EQ(reads.front(), 500);
    EXPECT_EQ(reads.back(), 5000);
    EXPECT_FALSE(seq.Polling());
    EXPECT_EQ(writes, (std::vector<ThrottleWrite>{{0, 4}}));
    clock.Advance(5000);
    EXPECT_EQ(status[1], QStringLiteral("Press Read Closed Pos for sensor 1 then 2 :1"));
    clock.Advance(1000);
    EXPECT_EQ(status[1], QString());
    EXPECT_EQ(writes, (std::vector<ThrottleWrite>{{0, 4}, {11000, 0}}));
    EXPECT_TRUE(clock.Idle());
}

TEST_F(ThrottleSequence, OpenAAsksAtOnceAndClearsARefusalAtOnceAndAgainAtTheEnd)
{
    Answer({200});
    seq.Open(TMotor::A);
    EXPECT_EQ(reads, (std::vector<int64_t>{0}));
    EXPECT_EQ(writes, (std::vector<ThrottleWrite>{{0, 1}, {0, 0}}));
    EXPECT_FALSE(seq.Polling());
    EXPECT_TRUE(seq.CountingDown(TMotor::A));
    clock.Advance(11000);
    EXPECT_EQ(writes, (std::vector<ThrottleWrite>{{0, 1}, {0, 0}, {11000, 0}}));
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
    clock.Advance(1000);
    EXPECT_EQ(status[1], QStringLiteral("Press Read Closed Pos for sensor 1 then 2 :10"));
    // B counts at its own pace from its own start.
    clock.Advance(10000);
    EXPECT_EQ(writes.back(), (ThrottleWrite{14000, 0}));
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
