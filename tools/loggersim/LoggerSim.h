#pragma once
// LoggerSim: the data logger's side of the link, for tests and manual runs. The
// logger speaks the ECU's command framing (9-byte single values, 71-byte blocks of
// 64 bytes) on one memory space, so the simulator is the ECU simulator (its
// thread, sockets on loopback only, memory, request log and faults) set up as a
// logger: the device-type byte, the address write of either kind, and a live
// stream that carries the logger's address in bytes 0 to 3.

#include "EcuSim.h"
#include "LiveStream.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <mutex>

namespace quillon::loggersim {

// Logger memory (the simulator's on-chip space).
constexpr uint32_t kDeviceTypeAddress = 1306651; // 200 marks a logger
constexpr uint8_t kLoggerDeviceType = 200;
constexpr uint32_t kAddressLocation = 1306668;   // address, then mask (the address write)
constexpr uint32_t kBlock2Address = 1308672;     // the 1,024 bytes of block 2
constexpr uint32_t kResetAddress = 1040952;      // 255 here restarts the logger
constexpr int kStreamLength = 143;

// What one live datagram carries, in the units the link decodes (channel numbers
// as the link numbers them). Fields left at 0 are sent as zero bytes.
struct StreamValues
{
    std::array<double, 100> Channel{};   // 0, 6, 7, 9 to 27, 38, 40, 42 to 50, 56 to 58, 65 to 71, 73 to 96
    uint16_t IntLoad = 0;
    std::array<uint16_t, 5> RawAD{};     // RawAD1 to RawAD5
    // Channel 10 carried as the second timing byte (142) instead of byte 17.
    bool SecondTiming = false;
};

// The datagram for the values (bytes 0 to 3, the address, left zero), cut or
// zero-filled to Length bytes.
QByteArray EncodeStream(const StreamValues &Values, int Length = kStreamLength);

// Sets a simulator up as a logger: device type 200 and the off-chip address write
// (command 22 with a 71-byte packet); the on-chip one (20) is the block write.
void RegisterLoggerCommands(ecusim::EcuSim &Sim);

class LoggerSim
{
public:
    explicit LoggerSim(ecusim::SimConfig Config = {});
    ~LoggerSim();

    bool Start() { return m_sim.Start(); }
    void Stop();
    ecusim::EcuSim &Sim() { return m_sim; }
    const ecusim::EcuSim &Sim() const { return m_sim; }
    ecusim::LiveStream &Stream() { return m_stream; }
    QHostAddress Address() const { return m_stream.CurrentAddress(); }

    // The live stream: its target, its values and its length.
    void SetStreamTarget(const QHostAddress &To, quint16 Port) { m_stream.SetTarget(To, Port); }
    void SetStreamValues(const StreamValues &Values, int Length = kStreamLength);
    void StartStream(int IntervalMs) { m_stream.Start(IntervalMs); }
    void StopStream() { m_stream.Stop(); }

private:
    ecusim::EcuSim m_sim;
    ecusim::LiveStream m_stream;
    std::mutex m_mutex;
    StreamValues m_values;
    int m_length = kStreamLength;
};

} // namespace quillon::loggersim
