#pragma once
// The electronic throttle's calibration commands as an event-driven sequence. A
// command goes to the ECU through one command word (0xF0008), which the ECU also
// uses to report progress; the sequence polls that word on a clock, shows the
// outcome in the motor's status line and clears the command afterwards. Nothing
// here sleeps or waits: every pause is a scheduled step, so the window stays live
// and no link transaction starts inside another (a step due while the link is busy
// is put off until it is free).
//
// One command runs at a time: a new one ends the countdown of the last, and the
// command buttons are off while the ECU is polled.
//
// Only a command the ECU accepted (it answered a working or done status) runs the
// countdown that asks for the sensor positions. A refusal, no answer at all, an ECU
// that stops answering and an auto span that has not finished when its polls run
// out each end the command (the word is cleared), show what happened in the motor's
// status line and tell the user, and so does a clear the ECU did not confirm.
//
// A status counts only when it was read after the command was written: the link reads
// the word by a way no request from before the command took (a command waits until one
// is free). The ECU moves the word on at once, so a repeated command is not read back
// for the value written: when its echo may be a copy of the last one's, the first
// status decides, and a word still reading 0 (the clear) shows nothing of it.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "SequencerClock.h"

namespace quillon::config {

// The command word, and the values written to it.
inline constexpr uint32_t ThrottleCommandAddress = 0xF0008;
enum TThrottleCommand : uint32_t {
    tcClear = 0,
    tcOpenA = 1,
    tcCloseA = 2,
    tcOpenB = 3,
    tcCloseB = 4,
    tcAutoSpanA = 5,
    tcAutoSpanB = 64,
};
// Status values the ECU reports; the local status starts at NoReply.
inline constexpr uint32_t ThrottleStatusNoReply = 10000;
inline constexpr int OpenClosePolls = 10;
inline constexpr int OpenClosePollMs = 500;
inline constexpr int AutoSpanPolls = 20;
inline constexpr int AutoSpanPollMs = 750;
inline constexpr int CountdownStart = 10;
inline constexpr int CountdownTickMs = 1000;
inline constexpr int ReReadDelayMs = 4000;
// How long a step waits for a busy link before it tries again.
inline constexpr int LinkBusyRetryMs = 20;

// The outcome text of an auto span's final status; empty: "Auto Spanning" stays.
QString AutoSpanOutcome(uint32_t Status);
// What a status above 127 says: its outcome text, or the number for one the ECU has
// no text for.
QString ThrottleRefusalText(uint32_t Status);
inline const char *const AutoSpanningText = "Auto Spanning";
inline const char *const AutoSpanUnfinishedText = "Auto Span did not finish";
// The countdown's prompts: closing asks for the closed position, opening for the open one.
inline const char *const ThrottleWaitMessage = "Press Read Closed Pos for sensor 1 then 2 :";
inline const char *const ThrottleOpenWaitMessage = "Press Read Open Pos for sensor 1 then 2 :";

// How a write of the command word went.
enum class TCommandEcho : uint8_t {
    Echoed,   // the ECU echoed this write
    NotProof, // echoed, but the echo may be a copy of an identical earlier write's
    NoReply,  // no echo
    NotYet,   // nothing sent: no way of reading the word yet that only later replies answer
};
// A command not yet sent is tried again after the link's wait, but at least this often.
inline constexpr int CommandRetryMs = 250;

// What the sequence needs of the link.
struct TThrottleLink
{
    // NewCommand: a calibration command (not the clear); WaitMs: with NotYet, when to try again.
    std::function<TCommandEcho(uint32_t Value, bool NewCommand, int &WaitMs)> WriteCommand;
    std::function<bool(uint32_t &Value)> ReadCommand;   // false: no reply, Value untouched
    std::function<bool()> Busy;                         // a transaction is running
};

enum class TMotor : uint8_t { A = 0, B = 1 };

class TThrottleSequencer
{
public:
    TThrottleSequencer(TThrottleLink Link, TSequencerClock &Clock);
    ~TThrottleSequencer();

    // ---- what the screen shows ----
    std::function<void(TMotor Motor, const QString &Text)> OnStatus;
    // True while the ECU is being polled: the command buttons are off.
    std::function<void(bool Polling)> OnPolling;
    // 4 s after a successful auto span: the screen re-reads the calibration.
    std::function<void()> OnReRead;
    // A command that did not do what it was asked: the text tells the user why.
    std::function<void(const QString &Text)> OnFailure;

    // ---- the commands ----
    void Open(TMotor Motor);
    void Close(TMotor Motor);
    void AutoSpan(TMotor Motor);

    bool Polling() const { return FPolling; }
    bool CountingDown(TMotor Motor) const { return FCountdown[size_t(Motor)].Handle != 0; }
    int Count(TMotor Motor) const { return FCountdown[size_t(Motor)].Count; }
    uint32_t Status() const { return FStatus; }

private:
    struct TCountdown
    {
        int Handle = 0;
        int Count = 0;
        QString Prompt;
    };
    // How a command's polling ended.
    enum class TEnd : uint8_t { Answered, NoAnswer, StoppedAnswering, Unfinished, NotShown };
    void Start(TMotor Motor, uint32_t Command, bool AutoSpan);
    // Writes the running command, or tries again once the link can take it.
    void WriteCommand();
    void Poll();
    void PollDone(TEnd End);
    // Ends a command that failed: the status line, the cleared word, the user told
    // (Cleared: the sentence for a clear the ECU confirmed).
    void Fail(const QString &Status, const QString &Message, const QString &Cleared);
    // Clears the command word: true when the ECU confirmed it.
    bool Clear();
    // "open throttle A" and the like, for the messages.
    QString Action() const;
    void StartCountdown();
    void Tick(TMotor Motor);
    void StopCountdown(TMotor Motor);
    void Schedule(int Ms, std::function<void()> Step);
    // Runs Step now, or once the link is free.
    void WhenFree(std::function<void()> Step);
    void Show(TMotor Motor, const QString &Text);
    void SetPolling(bool On);

    TThrottleLink FLink;
    TSequencerClock &FClock;
    TCountdown FCountdown[2];
    int FReReadHandle = 0;
    bool FPolling = false;
    // The running command.
    TMotor FMotor = TMotor::A;
    uint32_t FCommand = 0;
    bool FAutoSpan = false;
    int FPolls = 0;
    int FReplies = 0;
    // The command's echo may have been a copy: its first status decides.
    bool FEchoUnsure = false;
    uint32_t FStatus = ThrottleStatusNoReply;
    // Guards the steps against a sequencer that is gone.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

} // namespace quillon::config
