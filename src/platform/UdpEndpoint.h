#pragma once
// The program's UDP client and server, with the anti-freeze wait:
// while a caller waits for a datagram or pauses, a local event loop runs, so timers,
// input and other sockets are served, and the CPU stays idle.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <functional>
#include <memory>

class QUdpSocket;

namespace quillon {

struct Datagram
{
    QByteArray data;
    QHostAddress sender;
    quint16 senderPort = 0;
};

class UdpEndpoint : public QObject
{
    Q_OBJECT
public:
    explicit UdpEndpoint(QObject *parent = nullptr);
    ~UdpEndpoint() override;

    // Binds the socket (port 0 picks a free port). False, with LastError(), on failure.
    bool Bind(const QHostAddress &address, quint16 port);
    void Close();
    bool IsBound() const;
    QHostAddress LocalAddress() const;
    quint16 LocalPort() const;
    QString LastError() const { return m_lastError; }

    // Broadcast flag of the socket (SO_BROADCAST); sends to a broadcast address
    // are still subject to the loopback-only guard.
    void SetBroadcastEnabled(bool on);
    bool BroadcastEnabled() const { return m_broadcast; }

    // Sends one datagram. False when the socket is not bound, the send failed,
    // or the loopback-only guard refuses the destination.
    bool SendTo(const QByteArray &data, const QHostAddress &to, quint16 port);

    // Waits at most timeoutMs for one datagram, running the event loop meanwhile.
    // A datagram already queued is returned at once. False on time-out or error.
    // While OnDatagram is set, datagrams go there instead and Receive never returns one.
    bool Receive(Datagram &out, int timeoutMs);

    // Waits at most timeoutMs for one datagram that `accept` takes; every other
    // datagram arriving meanwhile is dropped and the wait goes on. False on time-out.
    bool ReceiveMatching(Datagram &out, int timeoutMs, const std::function<bool(const Datagram &)> &accept);

    // Discards every datagram queued on the socket; returns how many. Seen, when
    // given, looks at each one first.
    int Drain(const std::function<void(const Datagram &)> &Seen = {});

    // Server mode: when set, every arriving datagram is handed to this callback on
    // the thread that owns the endpoint. The event loop hands over at most
    // MaxDispatchPerPass at a time: under a flood the rest wait for its next pass, so
    // timers, input and painting keep their turns in between.
    std::function<void(const Datagram &)> OnDatagram;
    static constexpr int MaxDispatchPerPass = 32;

    // Server mode: hands the datagrams already queued on the socket to OnDatagram
    // now, without waiting for the event loop, at most Max of them (below 0: every
    // one); returns how many. Call it on the thread that owns the endpoint.
    int DispatchPending(int Max = -1);

    // Anti-freeze pause: runs the event loop for ms milliseconds.
    static void WaitMs(int ms);

    // When on, every send to an address outside 127.0.0.0/8 is refused.
    static void SetLoopbackOnly(bool on);
    static bool LoopbackOnly();
    static bool DestinationAllowed(const QHostAddress &to);

private:
    void onReadyRead();
    void dispatchPass();
    bool readOne(Datagram &out);
    // A read whatever the queue holds: a datagram, or none (which still tells the
    // socket its report was taken).
    bool readReported(Datagram &out);

    std::unique_ptr<QUdpSocket> m_socket;
    bool m_broadcast = false;
    // A pass is queued to hand over what the last one left.
    bool m_passQueued = false;
    QString m_lastError;
};

} // namespace quillon
