#include "UdpEndpoint.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <atomic>

namespace quillon {

namespace {
std::atomic<bool> g_loopbackOnly{false};
}

void UdpEndpoint::SetLoopbackOnly(bool on) { g_loopbackOnly = on; }
bool UdpEndpoint::LoopbackOnly() { return g_loopbackOnly; }

bool UdpEndpoint::DestinationAllowed(const QHostAddress &to)
{
    if (to.isNull()) return false;
    if (!g_loopbackOnly) return true;
    return to.isLoopback();
}

UdpEndpoint::UdpEndpoint(QObject *parent) : QObject(parent) {}

UdpEndpoint::~UdpEndpoint() = default;

bool UdpEndpoint::Bind(const QHostAddress &address, quint16 port)
{
    Close();
    m_socket = std::make_unique<QUdpSocket>();
    if (!m_socket->bind(address, port, QAbstractSocket::DontShareAddress)) {
        m_lastError = m_socket->errorString();
        m_socket.reset();
        return false;
    }
    m_lastError.clear();
    connect(m_socket.get(), &QUdpSocket::readyRead, this, &UdpEndpoint::onReadyRead);
    return true;
}

void UdpEndpoint::Close()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket.reset();
    }
}

bool UdpEndpoint::IsBound() const { return m_socket && m_socket->state() == QAbstractSocket::BoundState; }
QHostAddress UdpEndpoint::LocalAddress() const { return m_socket ? m_socket->localAddress() : QHostAddress(); }
quint16 UdpEndpoint::LocalPort() const { return m_socket ? m_socket->localPort() : 0; }

void UdpEndpoint::SetBroadcastEnabled(bool on)
{
    // Qt enables SO_BROADCAST on every UDP socket it opens; the flag records the
    // caller's intent, and the loopback guard still decides what may be sent.
    m_broadcast = on;
}

bool UdpEndpoint::SendTo(const QByteArray &data, const QHostAddress &to, quint16 port)
{
    if (!m_socket || !DestinationAllowed(to)) return false;
    return m_socket->writeDatagram(data, to, port) == data.size();
}

bool UdpEndpoint::readOne(Datagram &out)
{
    if (!m_socket || !m_socket->hasPendingDatagrams()) return false;
    QNetworkDatagram d = m_socket->receiveDatagram();
    if (!d.isValid()) return false;
    out.data = d.data();
    out.sender = d.senderAddress();
    out.senderPort = quint16(d.senderPort());
    return true;
}

int UdpEndpoint::Drain(const std::function<void(const Datagram &)> &Seen)
{
    int n = 0;
    Datagram d;
    while (readOne(d)) {
        if (Seen) Seen(d);
        ++n;
    }
    return n;
}

bool UdpEndpoint::Receive(Datagram &out, int timeoutMs)
{
    if (!m_socket || OnDatagram) return false;
    if (readOne(out)) return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(m_socket.get(), &QUdpSocket::readyRead, &loop, &QEventLoop::quit);
    QUdpSocket *sock = m_socket.get();
    QObject::connect(sock, &QObject::destroyed, &loop, &QEventLoop::quit);
    timer.start(timeoutMs < 0 ? 0 : timeoutMs);
    while (true) {
        loop.exec();
        if (m_socket.get() != sock) return false; // closed during the wait
        if (readOne(out)) return true;
        if (!timer.isActive()) return false;
    }
}

bool UdpEndpoint::ReceiveMatching(Datagram &out, int timeoutMs, const std::function<bool(const Datagram &)> &accept)
{
    QDeadlineTimer deadline(timeoutMs < 0 ? 0 : timeoutMs, Qt::PreciseTimer);
    while (true) {
        const qint64 left = deadline.remainingTime();
        if (!Receive(out, left < 0 ? 0 : int(left))) return false;
        if (!accept || accept(out)) return true;
        if (deadline.hasExpired()) return false;
    }
}

void UdpEndpoint::WaitMs(int ms)
{
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void UdpEndpoint::onReadyRead()
{
    if (!OnDatagram) return; // a waiting Receive picks it up
    // The socket reports once and then waits to be read before it reports again. A
    // report that finds nothing (an earlier pass took what it saw) is answered with
    // a read all the same, or the socket would fall silent.
    if (!m_socket->hasPendingDatagrams()) {
        Datagram d;
        if (readReported(d)) OnDatagram(d);
        return;
    }
    dispatchPass();
}

void UdpEndpoint::dispatchPass()
{
    // One batch per pass of the event loop, so timers, input and painting get their
    // turns under a flood. What is left waits for a later pass: the socket reports it
    // again, unless a handler ran the event loop itself after the last read (it
    // reported then, and waits to be read), so a queued call makes sure of it.
    if (DispatchPending(MaxDispatchPerPass) < MaxDispatchPerPass || m_passQueued) return;
    if (!m_socket || !m_socket->hasPendingDatagrams()) return;
    m_passQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_passQueued = false;
            if (OnDatagram && m_socket) dispatchPass();
        },
        Qt::QueuedConnection);
}

bool UdpEndpoint::readReported(Datagram &out)
{
    if (!m_socket) return false;
    QByteArray data(65536, Qt::Uninitialized);
    QHostAddress from;
    quint16 port = 0;
    const qint64 n = m_socket->readDatagram(data.data(), data.size(), &from, &port);
    if (n < 0) return false;
    data.truncate(qsizetype(n));
    out.data = data;
    out.sender = from;
    out.senderPort = port;
    return true;
}

int UdpEndpoint::DispatchPending(int Max)
{
    if (!OnDatagram) return 0;
    int n = 0;
    Datagram d;
    while ((Max < 0 || n < Max) && m_socket && readOne(d)) {
        OnDatagram(d);
        ++n;
    }
    return n;
}

} // namespace quillon

#include "moc_UdpEndpoint.cpp"
