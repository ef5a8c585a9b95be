/*
 * Runs the simulated ECU's half of discovery on top of EcuSim. One part is a stream that sends
 * live-data datagrams with a claimed sender address written into them. The other is a write
 * observer that moves the simulator to a new loopback address when the calibration block's address
 * part is written. Settings can arrive from any thread under m_mutex, while sending and observing
 * run from EcuSim callbacks, so each send first copies what it needs under the lock. Adopting an
 * address goes from the observer to a posted job, then to EcuSim::Rebind, then to m_current; the
 * shared AliveGuard keeps queued work from touching a destroyed stream.
 */
#include "LiveStream.h"

#include "UdpEndpoint.h"

#include <QThread>

namespace quillon::ecusim {

// Only loopback addresses are accepted. The new command endpoint is bound on the same port before
// the old one is dropped, so a failed bind leaves the simulator serving where it was and only
// records the error. The second endpoint, if there is one, moves to an ephemeral port on the new
// address and stays as it was if that bind fails.
bool EcuSim::Rebind(const QHostAddress &Address)
{
    if (!Address.isLoopback()) return false;
    bool ok = false;
    runOnSim([&] {
        auto *fresh = new quillon::UdpEndpoint;
        if (!fresh->Bind(Address, m_port)) {
            std::lock_guard lock(m_mutex);
            m_lastError = fresh->LastError();
            delete fresh;
            return;
        }
        delete m_command;
        m_command = fresh;
        m_command->OnDatagram = [this](const quillon::Datagram &d) { onDatagram(d.data, d.sender, d.senderPort); };
        if (m_other) {
            auto *other = new quillon::UdpEndpoint;
            if (other->Bind(Address, 0)) {
                other->OnDatagram = [](const quillon::Datagram &) {};
                delete m_other;
                m_other = other;
                m_otherPort = other->LocalPort();
            } else {
                delete other;
            }
        }
        m_config.BindAddress = Address;
        ok = true;
    });
    return ok;
}

// The observer holds its own copy of the guard pointer, so the guard outlives the stream and the
// observer can still test Alive after destruction.
LiveStream::LiveStream(EcuSim &Sim)
    : m_sim(Sim), m_current(Sim.Address()), m_alive(std::make_shared<AliveGuard>())
{
    auto alive = m_alive;
    m_sim.AddWriteObserver([this, alive](EcuSim &, Space S, uint32_t Address, size_t Length) {
        std::lock_guard guard(alive->Mutex);
        if (alive->Alive) onWrite(S, Address, Length);
    });
}

LiveStream::~LiveStream()
{
    // Removing the periodic job first means no new send is scheduled for this stream while it is
    // torn down.
    Stop();
    // Waits for work of the simulator's thread that is under way for this stream.
    std::lock_guard guard(m_alive->Mutex);
    m_alive->Alive = false;
}

void LiveStream::SetTarget(const QHostAddress &To, quint16 Port)
{
    std::lock_guard lock(m_mutex);
    m_to = To;
    m_port = Port;
}

void LiveStream::SetValues(const StreamValues &Values, uint16_t Model, int Length)
{
    std::lock_guard lock(m_mutex);
    m_values = Values;
    m_model = Model;
    m_length = Length;
}

void LiveStream::SetPayload(std::function<QByteArray()> Payload)
{
    std::lock_guard lock(m_mutex);
    m_payload = std::move(Payload);
}

void LiveStream::SetClaimedAddress(const QHostAddress &Claimed)
{
    std::lock_guard lock(m_mutex);
    m_claimed = Claimed;
}

QHostAddress LiveStream::CurrentAddress() const
{
    std::lock_guard lock(m_mutex);
    return m_current;
}

void LiveStream::Start(int IntervalMs)
{
    // Stopping first keeps at most one periodic job per stream.
    Stop();
    m_streaming = true;
    m_job = m_sim.AddPeriodic(IntervalMs, [this](EcuSim &) { sendOne(); });
}

void LiveStream::Stop()
{
    // Zero means no job, so RemovePeriodic is only called with an id AddPeriodic returned.
    if (m_job) m_sim.RemovePeriodic(m_job);
    m_job = 0;
    m_streaming = false;
}

int LiveStream::SendBurst(int Count)
{
    int sent = 0;
    for (int i = 0; i < Count; ++i)
        if (sendDatagram()) ++sent;
    return sent;
}

void LiveStream::sendOne()
{
    if (m_streaming) sendDatagram();
}

bool LiveStream::sendDatagram()
{
    QHostAddress to, claimed;
    quint16 port;
    QByteArray d;
    {
        std::lock_guard lock(m_mutex);
        to = m_to;
        port = m_port;
        // A null claim falls back to the current address, so after an adoption the datagrams claim
        // the new one. The payload is chosen in order: the payload function, then encoded values,
        // then 88 zero bytes.
        claimed = m_claimed.isNull() ? m_current : m_claimed;
        d = m_payload ? m_payload()
            : m_values ? EncodeStream(*m_values, m_model, m_length)
                       : QByteArray(kDatagramLength, '\0');
    }
    const int at = m_claimOffset;
    // With the default offset 3 the datagram needs at least 7 bytes; an unset target or port 0
    // sends nothing.
    if (to.isNull() || port == 0 || d.size() < at + 4) return false;
    const quint32 a = claimed.toIPv4Address();
    for (int i = 0; i < 4; ++i) d[at + i] = char(a >> (8 * (3 - i)));
    if (!m_sim.SendDatagram(d, to, port)) return false;
    ++m_sent;
    return true;
}

void LiveStream::onWrite(Space S, uint32_t Address, size_t Length)
{
    if (!m_adopt || S != Space::OnChip) return;
    const uint32_t location = m_addressLocation;
    // The write must cover all four address bytes. With location 0x13FFC6, a 16-byte write at
    // 0x13FFC0 reaches 0x13FFD0 and qualifies, while a 2-byte write at 0x13FFC6 does not.
    if (Address > location || Address + Length < location + 4) return;
    const std::vector<uint8_t> ip = m_sim.ReadBytes(Space::OnChip, location, 4);
    const QHostAddress fresh(quint32(ip[0]) << 24 | quint32(ip[1]) << 16 | quint32(ip[2]) << 8 | ip[3]);
    if (!fresh.isLoopback() || fresh == CurrentAddress()) return; // the simulator stays on loopback
    // Move once the reply to the write has left from the old address.
    m_sim.Post(1, [this, fresh, alive = m_alive](EcuSim &sim) {
        std::lock_guard guard(alive->Mutex);
        if (!alive->Alive || !sim.Rebind(fresh)) return;
        {
            std::lock_guard lock(m_mutex);
            m_current = fresh;
            m_claimed = QHostAddress(); // claims follow the new address
        }
        ++m_adopted;
    });
}

void RegisterDiscoveryCommands(EcuSim &Sim, uint8_t Model, uint8_t Version)
{
    // Model and version go into the first two bytes of the version block, which the version-block
    // read answers from.
    Sim.WriteByte(Space::OnChip, kVersionBlockAddress, Model);
    Sim.WriteByte(Space::OnChip, kVersionBlockAddress + 1, Version);
    // The block commands the probe and the address write use are built into EcuSim.
}

} // namespace quillon::ecusim
