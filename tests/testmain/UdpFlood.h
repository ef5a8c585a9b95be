#pragma once
// A flood of one datagram, sent back to back from a loopback address on a thread of
// its own, until the test stops it or a bound count has gone out.

#include <QByteArray>
#include <QHostAddress>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace quillon::test {

class UdpFlood
{
public:
    // From: the source address (loopback only); the port is any free one.
    explicit UdpFlood(const QHostAddress &From)
    {
        if (!From.isLoopback()) return;
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (m_fd < 0) return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(From.toIPv4Address());
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~UdpFlood()
    {
        Stop();
        if (m_fd >= 0) ::close(m_fd);
    }
    UdpFlood(const UdpFlood &) = delete;
    UdpFlood &operator=(const UdpFlood &) = delete;

    bool IsBound() const { return m_fd >= 0; }

    // Sends Data to To:Port (loopback only) over and over, at most MaxCount times.
    void Start(const QByteArray &Data, const QHostAddress &To, quint16 Port, int MaxCount)
    {
        if (m_fd < 0 || !To.isLoopback() || m_thread.joinable()) return;
        m_running = true;
        m_thread = std::thread([this, Data, Port, MaxCount, to = To.toIPv4Address()] {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(to);
            a.sin_port = htons(Port);
            for (int i = 0; i < MaxCount && !m_stop; ++i)
                if (::sendto(m_fd, Data.constData(), size_t(Data.size()), 0, reinterpret_cast<sockaddr *>(&a),
                             sizeof a) == Data.size())
                    ++m_sent;
            m_running = false;
        });
    }
    // Ends the flood and waits for its thread.
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    bool Running() const { return m_running; }
    int Sent() const { return m_sent; }

private:
    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_sent{0};
};

} // namespace quillon::test
