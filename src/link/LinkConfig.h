#pragma once
// Where the link talks and how long it waits. Production uses the defaults; tests
// point the link at a simulator on a loopback address and may shorten the waits.

#include <QHostAddress>
#include <QString>

namespace quillon {

struct LinkConfig
{
    // ----- endpoints -----
    QHostAddress BindAddress = QHostAddress(QHostAddress::AnyIPv4); // the command socket
    quint16 LocalCommandPort = 65278;   // the PC's command socket (0: any free port)
    quint16 EcuCommandPort = 65278;     // where requests go on the ECU
    QHostAddress BroadcastTarget = QHostAddress(QStringLiteral("255.255.255.255"));

    // ----- timings (milliseconds) -----
    int ReplyDelayMs = 6;        // pause between a request and the first receive
    int ReceiveTimeoutMs = 15;   // longest wait for one datagram
    int DrainTimeoutMs = 15;     // the drain before a request: longest wait for a stale reply
    int RetryPauseMs = 1;        // between failed read attempts / off-chip block receives
    int WritePauseMs = 100;      // after a missed write reply; before each off-chip block receive
    int ResetDelayMs = 750;      // before the reset byte is written
    // After the reset byte: how long the link asks the restarting ECU (which takes
    // nothing meanwhile) before it writes anything else, at most. Not scaled: an ECU
    // starts again as slowly in a test as on the road.
    int RestartAnswerMs = 5000;
    int OnBlockReadPauseMs = 5;  // between on-chip block read receives
    int VersionDelayMs = 10;     // between the version-block request and its receive
    int LockPauseMs = 50;        // password lock: before a check and before each digit write
    int LockReadPauseMs = 10;    // password lock: before each digit read
    // Re-addressing an ECU off the PC's subnet: after an address write, datagrams
    // from the same ECU start no other write for this long (it is moving, and its
    // datagrams queued meanwhile are stale).
    int ReaddressHoldOffMs = 5000;
    // How late a reply may come and still be told from a fresh one. The link remembers
    // every request it sent for this long and takes no reply as proof of anything an
    // identical earlier request in that time could have produced: a write is then read
    // back, and a read (block or single value) is asked with a request none of them
    // was. At least the longest exchange's whole wait (a single write's 6 + 10 x (15 +
    // 100) ms, about 1.16 s) plus a whole read's duration (315 block reads at about
    // 15 to 25 ms each: 5 to 8 s), with room for a slow ECU. Not scaled: a copy comes
    // as late in a test as on the road.
    int ReplyHorizonMs = 15000;
    // Where the link keeps the requests it sent within the reply horizon, so that the
    // next run on the same command port asks none of them as they were asked (a late
    // reply or a copy to the last run may still be on its way): empty, the user's
    // runtime folder. Kept only for a command socket on a port of its own
    // (LocalCommandPort not 0); a port the system picks is nobody's before this run.
    QString RequestRecordFolder;
    // How long the attached ECU's identity, read again and found the session's, is
    // taken as read: a write that leans on what the ECU is known to hold (a value
    // outside its record it holds) reads it first unless it was read this recently. No
    // ECU is swapped for another faster; the blocks of one command (a whole write's
    // 250) then do not each read it again.
    int SessionConfirmHoldMs = 1000;

    // ----- reply checks -----
    // A block reply counts only when its head repeats the request's command and
    // address (bytes 0 to 4); any other datagram is skipped and the wait goes on.
    // An ECU whose replies carry another head then fails every block transfer,
    // loudly, instead of filling the images with whatever arrived or taking another
    // block's acknowledgement for this one. Off: a block read takes any reply and a
    // block write any reply that repeats the command byte.
    bool CheckBlockReplyHead = true;

    // ----- other writers -----
    // A write that carries bytes around the tuner's change (a map block, a record, an
    // on-chip range) reads them from the ECU first, in the same command, unless the
    // link's own confirmed write touched them last: another tool on the ECU may have
    // changed them since they were read. Off: the bytes the link last read go as it
    // read them (one writer only: a read less per block).
    bool ReadAroundBeforeWrite = true;

    // Every wait scaled down for fast tests (1 keeps the production timings).
    LinkConfig Scaled(int divisor) const { return ScaledBy(divisor < 1 ? 1 : divisor); }

    // Every pause and the drain's wait left out, for a peer that answers at once (a
    // simulator on loopback): what a transaction takes, retries or gives up on is
    // decided by the reply checks and the retry counts, never by these lengths, and a
    // stale reply already queued is still drained. The receive time-out stays.
    LinkConfig WithoutPauses() const { return ScaledBy(0); }

private:
    // divisor 0: every wait 0.
    LinkConfig ScaledBy(int divisor) const
    {
        LinkConfig c = *this;
        auto s = [divisor](int ms) {
            if (ms <= 0 || divisor == 0) return 0;
            return ms / divisor > 0 ? ms / divisor : 1;
        };
        c.ReplyDelayMs = s(ReplyDelayMs);
        c.RetryPauseMs = s(RetryPauseMs);
        c.WritePauseMs = s(WritePauseMs);
        c.ResetDelayMs = s(ResetDelayMs);
        c.OnBlockReadPauseMs = s(OnBlockReadPauseMs);
        c.VersionDelayMs = s(VersionDelayMs);
        c.LockPauseMs = s(LockPauseMs);
        c.LockReadPauseMs = s(LockReadPauseMs);
        // The drain waits its whole time-out whenever nothing stale is queued, which is
        // almost always: it is a pause in effect. A stale reply already queued is taken
        // at once, however short the wait.
        c.DrainTimeoutMs = s(DrainTimeoutMs);
        return c; // the receive time-out stays: it bounds a wait, it does not add one
    }
};

} // namespace quillon
