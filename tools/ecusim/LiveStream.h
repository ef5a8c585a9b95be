#pragma once
// The ECU's side of discovery: a live-data stream carrying the address the ECU
// claims in bytes 3 to 6, and taking a new address from the calibration block's
// address part (the broadcast address write).

#include "EcuSim.h"
#include "StreamGenerator.h"

#include <QHostAddress>

#include <atomic>
#include <functional>
#include <mutex>

namespace quillon::ecusim {

// Calibration block address part (kCalBlockAddress + 6: address, then mask).
constexpr uint32_t kCalIPAddress = 0x13FFC6;
constexpr uint32_t kCalSubNet = 0x13FFCA;

class LiveStream
{
public:
    // Length of the datagrams sent until values are set: the shortest live-data
    // layout, all zero but for the claimed address.
    static constexpr int kDatagramLength = 88;

    explicit LiveStream(EcuSim &Sim);
    ~LiveStream();

    // Where the datagrams go (the PC's live-data port).
    void SetTarget(const QHostAddress &To, quint16 Port);
    // The address claimed in bytes 3 to 6; null: the simulator's current address.
    void SetClaimedAddress(const QHostAddress &Claimed);
    // From now on the datagrams carry Values encoded for an ECU of Model, cut or
    // zero-filled to Length bytes. Bytes 3 to 6 still carry the claimed address.
    void SetValues(const StreamValues &Values, uint16_t Model, int Length = StreamDatagramLength);
    // Another device's stream (the data logger's): where the sender's address goes
    // in each datagram, which memory location's address write moves the simulator,
    // and what the datagrams carry (the payload, before the address is put in).
    void SetClaimOffset(int Offset) { m_claimOffset = Offset; }
    void SetAddressLocation(uint32_t OnChipAddress) { m_addressLocation = OnChipAddress; }
    void SetPayload(std::function<QByteArray()> Payload);
    // Starts or stops sending one datagram every IntervalMs.
    void Start(int IntervalMs);
    void Stop();
    // Sends Count datagrams back to back now, so they queue up at the PC as they do
    // behind a busy main thread. Returns how many were sent.
    int SendBurst(int Count);
    bool Streaming() const { return m_streaming; }
    int Sent() const { return m_sent; }

    // When on, a write of the calibration block's address part moves the simulator
    // (and its stream) to the address written, once the write has been answered.
    void SetAdoptAddressWrites(bool On) { m_adopt = On; }
    // The simulator's address as it is now (it changes when an address is adopted).
    QHostAddress CurrentAddress() const;
    int AddressesAdopted() const { return m_adopted; }

private:
    void sendOne();
    bool sendDatagram();
    void onWrite(Space S, uint32_t Address, size_t Length);

    EcuSim &m_sim;
    mutable std::mutex m_mutex;
    QHostAddress m_to;
    quint16 m_port = 0;
    QHostAddress m_claimed;
    QHostAddress m_current;
    std::optional<StreamValues> m_values;
    std::function<QByteArray()> m_payload;
    std::atomic<int> m_claimOffset{3};
    std::atomic<uint32_t> m_addressLocation{kCalIPAddress};
    uint16_t m_model = 180;
    int m_length = kDatagramLength;
    int m_job = 0;
    std::atomic<bool> m_streaming{false};
    std::atomic<bool> m_adopt{true};
    std::atomic<int> m_sent{0};
    std::atomic<int> m_adopted{0};
    // Work the simulator's thread does for this stream (write observer, adopting a
    // new address) runs under this guard and only while the stream is alive, so the
    // stream can be destroyed while such work is queued or running.
    struct AliveGuard
    {
        std::mutex Mutex;
        bool Alive = true;
    };
    std::shared_ptr<AliveGuard> m_alive;
};

// Answers the version-block read (command 19 at the version block) with Model and
// Version, and stores block writes (command 20) into on-chip memory, echoing the
// request's head. Enough of the ECU for a connection and an address write.
void RegisterDiscoveryCommands(EcuSim &Sim, uint8_t Model, uint8_t Version);

} // namespace quillon::ecusim
