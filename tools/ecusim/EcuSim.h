#pragma once
// EcuSim: an ECU peer for tests and manual runs. It answers the command protocol on
// its own thread with its own sockets, bound to a loopback address only, keeps the
// ECU's memory spaces, logs every request and can misbehave on purpose.
//
// Extension points (see README.md): command handlers keyed by the command byte,
// a thread-safe memory API, write observers, and periodic jobs on the simulator's
// thread (for the live stream).

#include <QByteArray>
#include <QHostAddress>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <vector>

class QThread;
class QObject;

namespace quillon {
class UdpEndpoint;
}

namespace quillon::ecusim {

// The two address spaces of the ECU: on-chip (24-bit addresses; parameter blocks at
// 0x13F400..0x13FFFF, RAM at 0xFE000..0xFFFFF) and off-chip (maps, translation
// tables, configuration area: 0x0..0x1FFFF).
enum class Space { OnChip, OffChip };

constexpr uint32_t kOnChipSize = 0x140000;
constexpr uint32_t kOffChipSize = 0x20000;

// One request as received.
struct Request
{
    QByteArray Raw;
    QHostAddress Sender;
    quint16 SenderPort = 0;
    uint8_t Command = 0;
    uint32_t Address = 0;   // bytes 1..4, big-endian
    uint32_t Value = 0;     // bytes 5..8, big-endian (single-value commands)
    uint16_t Length = 0;    // bytes 5..6, big-endian (block commands)
};

struct LogEntry
{
    Request Req;
    bool Replied = false;   // a handler produced a reply (faults may still have eaten it)
    bool WhileDeaf = false; // came while the ECU was restarting and took nothing (DeafAfterRestartMs)
};

enum class RogueMode {
    None,
    Before,   // a corrupted copy of the reply comes first from the rogue address, then the real one
    Instead   // only the rogue address answers
};

// Misbehaviour applied to replies. Counting starts at SetFaults.
struct Faults
{
    uint8_t OnlyCommand = 0;     // 0: every command; else only replies to this command
    int ApplyToNext = -1;        // the faults cover this many matching replies (-1: all)
    int DropFirst = 0;           // drop the first N matching replies
    int DropEvery = 0;           // drop every Nth matching reply (N, 2N, ...)
    double DropFraction = 0.0;   // drop this fraction of matching replies, seeded
    uint32_t Seed = 1;
    int DelayMs = 0;             // send replies this much later (the simulator keeps serving)
    bool WrongEcho = false;      // corrupt the command byte and the echoed address and value
    int ShortReply = 0;          // cut replies to this many bytes (0: off)
    int LongReply = 0;           // append this many bytes to replies (0: off)
    bool Silent = false;         // never answer
    RogueMode Rogue = RogueMode::None;

    // Seeded like DropFraction; a reply may be hit by several of these at once.
    // A gap or lateness of kUntilNextReply holds the datagram back until the ECU
    // answers its next request, and sends it just before that answer: the stale
    // datagram then always meets the next exchange, however fast the link runs.
    double DuplicateFraction = 0.0;  // send a second copy of this fraction of replies
    int DuplicateGapMs = 0;          // the copy follows the reply this much later
    double LateFraction = 0.0;       // send this fraction of replies LateMs later
    int LateMs = 0;
    double GarbleFraction = 0.0;     // corrupt this fraction as WrongEcho does (head and data)

    bool OtherPort = false;      // replies leave from a second socket on the ECU's address

    // Requests lost on their way to the ECU, which never sees them: no memory change
    // and no reply (the log still lists them, not replied). Matching requests
    // (OnlyCommand) are counted from SetFaults, whatever ApplyToNext says.
    std::vector<int> LoseRequests{};  // the n-th matching requests, 1-based
    double LoseRequestFraction = 0.0; // this fraction of matching requests, seeded
};

// Lets a held-back datagram wait for the ECU's next answer (see Faults).
constexpr int kUntilNextReply = -1;

// What the faults did since SetFaults.
struct FaultTally
{
    int Dropped = 0, Duplicated = 0, Late = 0, Garbled = 0, RequestsLost = 0;
};

struct SimConfig
{
    QHostAddress BindAddress = QHostAddress(QStringLiteral("127.0.0.1"));
    quint16 CommandPort = 0;          // 0: a free port, read it from CommandPort()
    QHostAddress RogueAddress;        // second loopback address for rogue replies (null: none)
};

class EcuSim
{
public:
    // A handler answers one request; no value means no reply. It runs on the
    // simulator's thread and may use every public member.
    using Handler = std::function<std::optional<QByteArray>(EcuSim &, const Request &)>;
    using WriteObserver = std::function<void(EcuSim &, Space, uint32_t Address, size_t Length)>;
    using Job = std::function<void(EcuSim &)>;

    explicit EcuSim(SimConfig Config = {});
    ~EcuSim();
    EcuSim(const EcuSim &) = delete;
    EcuSim &operator=(const EcuSim &) = delete;

    // Binds and starts serving. False (see LastError) when an address is not in
    // 127.0.0.0/8 or a bind fails.
    bool Start();
    void Stop();
    bool Running() const;
    QString LastError() const;
    QHostAddress Address() const { return m_config.BindAddress; }
    QString AddressText() const { return m_config.BindAddress.toString(); }
    quint16 CommandPort() const;

    // ----- memory (thread-safe; addresses outside a space read 0 and ignore writes) -----
    uint8_t ReadByte(Space S, uint32_t Address) const;
    void WriteByte(Space S, uint32_t Address, uint8_t Value);
    std::vector<uint8_t> ReadBytes(Space S, uint32_t Address, size_t Length) const;
    void WriteBytes(Space S, uint32_t Address, std::span<const uint8_t> Data);
    uint16_t ReadWordBE(Space S, uint32_t Address) const;
    void WriteWordBE(Space S, uint32_t Address, uint16_t Value);
    void FillRandom(Space S, uint32_t Address, size_t Length, uint32_t Seed);
    // Called after every write through the memory API (from the writing thread).
    void AddWriteObserver(WriteObserver Observer);

    // ----- commands -----
    void SetHandler(uint8_t Command, Handler H);
    // The handler of a command (empty when none), e.g. for a test to wrap in faults of its own.
    Handler HandlerOf(uint8_t Command) const;
    void RemoveHandler(uint8_t Command);

    // ----- request log (thread-safe) -----
    // Each of these first serves every request already sent to the simulator, so a
    // request a transaction sent before it returned is never logged after a later
    // ClearLog (a loaded machine may leave the simulator's thread behind).
    std::vector<LogEntry> RequestLog() const;
    int CountRequests(uint8_t Command) const;
    void ClearLog();
    // Serves every request already queued on the command socket now.
    void Settle() const;

    // ----- faults -----
    void SetFaults(const Faults &F);
    void ClearFaults() { SetFaults(Faults{}); }
    int RepliesSent() const;
    int RepliesDropped() const;
    FaultTally Tally() const;
    // The port replies leave from under Faults::OtherPort (0 before Start).
    quint16 OtherPortNumber() const;
    // Restarts seen (255 written to the reset byte); the live stream pauses after each.
    int ResetCount() const;
    // True while the ECU is restarting (a short while after a reset).
    bool Restarting() const;
    int RestartPauseMs = 500;
    // For this long after a restart the ECU takes nothing, as a real one does while it
    // starts again: every request is ignored (no memory change, no reply) and logged
    // WhileDeaf. 0: the ECU answers at once. Set before the restart it is to cover.
    int DeafAfterRestartMs = 0;
    // True while a restart keeps the ECU deaf.
    bool Deaf() const;

    // ----- sending and periodic jobs -----
    // Sends from the ECU's command socket (its address and port). Thread-safe.
    bool SendDatagram(const QByteArray &Data, const QHostAddress &To, quint16 Port);
    // The address and port of the last peer that sent a request.
    QHostAddress LastPeer() const;
    quint16 LastPeerPort() const;
    // Runs Fn every IntervalMs on the simulator's thread while running. Returns an id.
    int AddPeriodic(int IntervalMs, Job Fn);
    void RemovePeriodic(int Id);
    // Runs Fn once on the simulator's thread after DelayMs (0: as soon as possible).
    void Post(int DelayMs, Job Fn);

    // ----- moving to another address (LiveStream.cpp) -----
    // Rebinds the command socket to Address (loopback only) at the same port, as an
    // ECU does after taking a new address. Thread-safe.
    bool Rebind(const QHostAddress &Address);

private:
    struct Periodic;
    void onDatagram(const QByteArray &Data, const QHostAddress &Sender, quint16 Port);
    void deliver(const Request &Req, QByteArray Reply);
    enum class From { Ecu, OtherPort, Rogue };
    void sendNow(From Source, const QByteArray &Data, const QHostAddress &To, quint16 Port);
    void sendAfter(int DelayMs, From Source, const QByteArray &Data, const QHostAddress &To, quint16 Port);
    bool draw(double Fraction); // under m_mutex
    bool onSimThread() const;
    void runOnSim(const std::function<void()> &Fn);
    void startPeriodic(Periodic &P);
    std::vector<uint8_t> &space(Space S) { return S == Space::OnChip ? m_onChip : m_offChip; }
    const std::vector<uint8_t> &space(Space S) const { return S == Space::OnChip ? m_onChip : m_offChip; }

    SimConfig m_config;
    mutable std::mutex m_mutex;   // memory, log, faults, handlers, peers
    std::vector<uint8_t> m_onChip, m_offChip;
    std::vector<WriteObserver> m_observers;
    std::map<uint8_t, Handler> m_handlers;
    std::vector<LogEntry> m_log;
    Faults m_faults;
    std::mt19937 m_rng;
    int m_matched = 0, m_requestsMatched = 0, m_sent = 0, m_dropped = 0, m_resets = 0;
    FaultTally m_tally;
    struct Held
    {
        From Source;
        QByteArray Data;
        QHostAddress To;
        quint16 Port;
    };
    std::vector<Held> m_held; // waiting for the next answer (simulator thread only)
    qint64 m_restartUntilMs = 0;
    qint64 m_deafUntilMs = 0;
    QHostAddress m_lastPeer;
    quint16 m_lastPeerPort = 0;
    QString m_lastError;

    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr;            // lives on m_thread
    quillon::UdpEndpoint *m_command = nullptr;   // owned by m_worker's thread
    quillon::UdpEndpoint *m_rogue = nullptr;
    quillon::UdpEndpoint *m_other = nullptr;     // the ECU's address, another port
    quint16 m_port = 0;
    quint16 m_otherPort = 0;
    struct Periodic
    {
        int Id;
        int IntervalMs;
        Job Fn;
        QObject *Timer = nullptr;
    };
    std::vector<std::unique_ptr<Periodic>> m_periodic;
    int m_nextId = 1;
};

// Registers the handlers of the single-value commands 1..9 (done by the constructor).
void RegisterSingleValueCommands(EcuSim &Sim);
// Registers the block commands 19..22 (done by the constructor).
void RegisterBlockCommands(EcuSim &Sim);

// ----- identity areas (on-chip addresses) -----
constexpr uint32_t kVersionBlockAddress = 0xFE802; // model, version, release, build, ... (18 bytes)
constexpr uint32_t kCalBlockAddress = 0x13FFC0;    // calibration block (48 bytes)
constexpr uint32_t kFeatureAddress = 0xFE29E;      // two feature bytes, stored complemented
constexpr uint32_t kResetAddress = 0xFE238;        // 255 here restarts the ECU
void SetVersionBlock(EcuSim &Sim, uint8_t Model, uint8_t Version, uint8_t Release, uint8_t Build);
// Restriction level (calibration byte 4) and the translation layout flag (byte 27).
void SetCalibration(EcuSim &Sim, uint8_t RestrictionLevel, uint8_t UpdateFlag);
// The tune-lock digits (calibration bytes 23..26, the ECU's parameter locations 4055..4058).
void SetLockDigits(EcuSim &Sim, uint8_t D1, uint8_t D2, uint8_t D3, uint8_t D4);
void SetFeatureBytes(EcuSim &Sim, uint8_t Stored1, uint8_t Stored2);

} // namespace quillon::ecusim
