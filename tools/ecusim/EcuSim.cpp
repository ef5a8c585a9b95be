/*
 * Serves the ECU command protocol on a Qt thread of its own: Start moves a worker object to that
 * thread and, through runOnSim, binds the command socket, a second socket on the same address and
 * an optional rogue socket there. Each datagram runs onDatagram, then the command's handler, then
 * deliver, where the faults decide whether the reply is dropped, altered, delayed, duplicated,
 * held back or sent from another socket. One mutex guards memory, log, faults, handlers and peers;
 * handlers and write observers run outside it, so they can use the public memory API. Sockets,
 * timers and held datagrams are touched only on the simulator thread.
 */
#include "EcuSim.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "ByteCodec.h"
#include "UdpEndpoint.h"

namespace quillon::ecusim {

namespace {
// Only a non-null IPv4 loopback address passes, so an IPv6 address such as ::1 is refused.
bool IsLoopback(const QHostAddress &a)
{
    return !a.isNull() && a.protocol() == QAbstractSocket::IPv4Protocol && a.isLoopback();
}
} // namespace

EcuSim::EcuSim(SimConfig Config)
    : m_config(std::move(Config)), m_onChip(kOnChipSize, 0), m_offChip(kOffChipSize, 0), m_rng(1)
{
    // Built-in handlers are registered first, so a test's later SetHandler replaces them.
    RegisterSingleValueCommands(*this);
    RegisterBlockCommands(*this);
    // A write of n bytes at a covers a..a+n-1; e.g. 4 bytes at 0xFE236 reach 0xFE239 and so
    // include kResetAddress, and only then is the byte checked.
    AddWriteObserver([](EcuSim &sim, Space s, uint32_t a, size_t n) {
        if (s != Space::OnChip || kResetAddress < a || kResetAddress >= a + n) return;
        // ReadByte takes m_mutex itself, so the check must come before the lock below; std::mutex
        // is not recursive.
        if (sim.ReadByte(Space::OnChip, kResetAddress) != 255) return;
        std::lock_guard lock(sim.m_mutex);
        ++sim.m_resets;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        sim.m_restartUntilMs = now + sim.RestartPauseMs;
        // The request that restarts the ECU is still answered; the ones after it are not.
        sim.m_deafUntilMs = sim.DeafAfterRestartMs > 0 ? now + sim.DeafAfterRestartMs : 0;
        // Written straight into m_onChip under the held lock: WriteByte would lock again and rerun
        // the observers.
        sim.m_onChip[kResetAddress] = 0; // the ECU clears the byte as it restarts
    });
}

int EcuSim::ResetCount() const
{
    std::lock_guard lock(m_mutex);
    return m_resets;
}

bool EcuSim::Restarting() const
{
    std::lock_guard lock(m_mutex);
    // Compared with the clock on each call, so it turns false by itself with no timer.
    return QDateTime::currentMSecsSinceEpoch() < m_restartUntilMs;
}

bool EcuSim::Deaf() const
{
    std::lock_guard lock(m_mutex);
    return QDateTime::currentMSecsSinceEpoch() < m_deafUntilMs;
}

EcuSim::~EcuSim() { Stop(); }

// False before Start, as m_thread is null.
bool EcuSim::onSimThread() const { return m_thread && QThread::currentThread() == m_thread; }

void EcuSim::runOnSim(const std::function<void()> &Fn)
{
    // Runs inline before Start (no worker) and on the simulator thread itself, where a blocking
    // queued call would wait on its own thread forever.
    if (!m_worker || onSimThread()) {
        Fn();
        return;
    }
    // Blocks the caller until Fn has run on the simulator thread, so Fn may capture locals by
    // reference.
    QMetaObject::invokeMethod(m_worker, Fn, Qt::BlockingQueuedConnection);
}

bool EcuSim::Start()
{
    // A second Start keeps the sockets already bound.
    if (m_thread) return true;
    if (!IsLoopback(m_config.BindAddress)) {
        m_lastError = QStringLiteral("the simulator binds loopback addresses (127.0.0.0/8) only");
        return false;
    }
    if (!m_config.RogueAddress.isNull() && !IsLoopback(m_config.RogueAddress)) {
        m_lastError = QStringLiteral("the rogue address must be a loopback address");
        return false;
    }
    // The thread is started before binding, so the sockets are created on it and their datagrams
    // are handled there.
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("ecusim"));
    m_worker = new QObject;
    m_worker->moveToThread(m_thread);
    m_thread->start();

    bool ok = true;
    runOnSim([&] {
        m_command = new quillon::UdpEndpoint;
        if (!m_command->Bind(m_config.BindAddress, m_config.CommandPort)) {
            m_lastError = m_command->LastError();
            ok = false;
            return;
        }
        // Taken from the socket, so a CommandPort of 0 reports the port the system chose.
        m_port = m_command->LocalPort();
        m_command->OnDatagram = [this](const quillon::Datagram &d) { onDatagram(d.data, d.sender, d.senderPort); };
        // The ECU's own address from another port, as a relay in front of it would answer.
        m_other = new quillon::UdpEndpoint;
        if (!m_other->Bind(m_config.BindAddress, 0)) {
            m_lastError = m_other->LastError();
            ok = false;
            return;
        }
        m_otherPort = m_other->LocalPort();
        // Datagrams arriving at this socket (and the rogue one) are ignored.
        m_other->OnDatagram = [](const quillon::Datagram &) {};
        if (!m_config.RogueAddress.isNull()) {
            m_rogue = new quillon::UdpEndpoint;
            if (!m_rogue->Bind(m_config.RogueAddress, 0)) {
                m_lastError = m_rogue->LastError();
                ok = false;
                return;
            }
            m_rogue->OnDatagram = [](const quillon::Datagram &) {};
        }
        // Jobs added before Start get their timers here; jobs added later get them in AddPeriodic.
        for (auto &p : m_periodic) startPeriodic(*p);
    });
    // Stop removes whatever was bound before the failing step; m_lastError keeps the reason.
    if (!ok) Stop();
    return ok;
}

// Timers and sockets are deleted on the simulator thread they belong to, then the thread is quit
// and joined before the worker is deleted.
void EcuSim::Stop()
{
    if (!m_thread) return;
    runOnSim([&] {
        for (auto &p : m_periodic) {
            // The Periodic entries survive; a null Timer lets a later Start give them new timers.
            delete p->Timer;
            p->Timer = nullptr;
        }
        delete m_command;
        m_command = nullptr;
        delete m_rogue;
        m_rogue = nullptr;
        delete m_other;
        m_other = nullptr;
        m_held.clear();
        // Delayed replies and posted jobs still queued die with the worker's children.
        const auto children = m_worker->children();
        for (QObject *c : children) delete c;
    });
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    m_worker = nullptr;
    delete m_thread;
    m_thread = nullptr;
    // CommandPort and OtherPortNumber read 0 after Stop.
    m_port = 0;
    m_otherPort = 0;
}

bool EcuSim::Running() const { return m_thread != nullptr; }

QString EcuSim::LastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

quint16 EcuSim::CommandPort() const { return m_port; }

// ---------------------------------------------------------------- memory

uint8_t EcuSim::ReadByte(Space S, uint32_t Address) const
{
    std::lock_guard lock(m_mutex);
    const auto &m = space(S);
    // An address outside the space reads 0.
    return Address < m.size() ? m[Address] : 0;
}

void EcuSim::WriteByte(Space S, uint32_t Address, uint8_t Value)
{
    // Goes through WriteBytes, so observers (the reset one among them) also see single-byte
    // writes.
    WriteBytes(S, Address, std::span<const uint8_t>(&Value, 1));
}

std::vector<uint8_t> EcuSim::ReadBytes(Space S, uint32_t Address, size_t Length) const
{
    std::lock_guard lock(m_mutex);
    const auto &m = space(S);
    std::vector<uint8_t> out(Length, 0);
    for (size_t i = 0; i < Length; ++i) {
        // Summed in size_t so Address + i cannot wrap around and land back inside the space.
        size_t a = size_t(Address) + i;
        if (a < m.size()) out[i] = m[a];
    }
    return out;
}

void EcuSim::WriteBytes(Space S, uint32_t Address, std::span<const uint8_t> Data)
{
    // Observers are copied under the lock and called after it is released, so an observer may read
    // or write memory itself.
    std::vector<WriteObserver> observers;
    {
        std::lock_guard lock(m_mutex);
        auto &m = space(S);
        for (size_t i = 0; i < Data.size(); ++i) {
            size_t a = size_t(Address) + i;
            if (a < m.size()) m[a] = Data[i];
        }
        observers = m_observers;
    }
    // Observers get the requested range, even where part of it lay outside the space and was
    // ignored.
    for (auto &o : observers) o(*this, S, Address, Data.size());
}

uint16_t EcuSim::ReadWordBE(Space S, uint32_t Address) const
{
    auto b = ReadBytes(S, Address, 2);
    // E.g. bytes 0x12, 0x34 give 0x1234; a byte past the end counts as 0.
    return uint16_t((b[0] << 8) | b[1]);
}

void EcuSim::WriteWordBE(Space S, uint32_t Address, uint16_t Value)
{
    uint8_t b[2] = {uint8_t(Value >> 8), uint8_t(Value)};
    WriteBytes(S, Address, b);
}

void EcuSim::FillRandom(Space S, uint32_t Address, size_t Length, uint32_t Seed)
{
    // A local generator: the same Seed always fills the same bytes, and the fault draws of m_rng
    // are not disturbed.
    std::mt19937 rng(Seed);
    std::vector<uint8_t> data(Length);
    for (auto &b : data) b = uint8_t(rng());
    WriteBytes(S, Address, data);
}

void EcuSim::AddWriteObserver(WriteObserver Observer)
{
    std::lock_guard lock(m_mutex);
    m_observers.push_back(std::move(Observer));
}

// ---------------------------------------------------------------- handlers and log

void EcuSim::SetHandler(uint8_t Command, Handler H)
{
    std::lock_guard lock(m_mutex);
    m_handlers[Command] = std::move(H);
}

EcuSim::Handler EcuSim::HandlerOf(uint8_t Command) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_handlers.find(Command);
    // A copy, so a caller can wrap it in a handler of its own.
    return it == m_handlers.end() ? Handler() : it->second;
}

void EcuSim::RemoveHandler(uint8_t Command)
{
    std::lock_guard lock(m_mutex);
    m_handlers.erase(Command);
}

void EcuSim::Settle() const
{
    // A loopback datagram sits in the simulator's socket once the sender's send has
    // returned; serving the queue on the simulator's thread puts it in the log. On
    // that thread (a handler asking) the request being served is already counted.
    if (!m_thread || onSimThread()) return;
    // runOnSim is not const; RequestLog and CountRequests are const yet must settle first.
    auto *self = const_cast<EcuSim *>(this);
    self->runOnSim([self] {
        // DispatchPending feeds each queued datagram through OnDatagram to onDatagram, which logs
        // it.
        if (self->m_command) self->m_command->DispatchPending();
    });
}

std::vector<LogEntry> EcuSim::RequestLog() const
{
    // Settle runs before the lock: it waits on the simulator thread, which takes m_mutex in
    // onDatagram.
    Settle();
    std::lock_guard lock(m_mutex);
    return m_log;
}

int EcuSim::CountRequests(uint8_t Command) const
{
    Settle();
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_log.begin(), m_log.end(), [&](const LogEntry &e) { return e.Req.Command == Command; }));
}

void EcuSim::ClearLog()
{
    Settle();
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

void EcuSim::SetFaults(const Faults &F)
{
    std::lock_guard lock(m_mutex);
    m_faults = F;
    // Reseeding makes the fraction draws repeat for the same Seed after each SetFaults.
    m_rng.seed(F.Seed);
    // DropFirst, DropEvery and LoseRequests count from this call.
    m_matched = 0;
    m_requestsMatched = 0;
    m_tally = FaultTally{};
}

FaultTally EcuSim::Tally() const
{
    std::lock_guard lock(m_mutex);
    FaultTally t = m_tally;
    // Dropped comes from m_dropped, which SetFaults does not reset.
    t.Dropped = m_dropped;
    return t;
}

quint16 EcuSim::OtherPortNumber() const { return m_otherPort; }

bool EcuSim::draw(double Fraction)
{
    // A fraction of 0 draws nothing, so an unset fraction never advances m_rng and shifts the
    // others; a fraction of 1 or more always hits.
    if (Fraction <= 0.0) return false;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    return u(m_rng) < Fraction;
}

int EcuSim::RepliesSent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

int EcuSim::RepliesDropped() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

QHostAddress EcuSim::LastPeer() const
{
    std::lock_guard lock(m_mutex);
    return m_lastPeer;
}

quint16 EcuSim::LastPeerPort() const
{
    std::lock_guard lock(m_mutex);
    return m_lastPeerPort;
}

// ---------------------------------------------------------------- serving

void EcuSim::onDatagram(const QByteArray &Data, const QHostAddress &Sender, quint16 Port)
{
    Request req;
    req.Raw = Data;
    req.Sender = Sender;
    req.SenderPort = Port;
    CBytes b(reinterpret_cast<const uint8_t *>(Data.constData()), size_t(Data.size()));
    // Fields are read at fixed offsets and overlap: for 13 00 0F E8 02 00 12 00 00, Address is
    // 0x000FE802, Length 0x0012 (18) and Value 0x00120000.
    req.Command = GetU8(b, 0);
    req.Address = GetU32BE(b, 1);
    req.Value = GetU32BE(b, 5);
    req.Length = GetU16BE(b, 5);

    Handler h;
    bool lost = false;
    {
        std::lock_guard lock(m_mutex);
        // Recorded for every datagram, deaf or lost ones too.
        m_lastPeer = Sender;
        m_lastPeerPort = Port;
        // Restarting, the ECU takes nothing: the request changes nothing and gets no
        // reply, whatever the faults would have done with it.
        if (QDateTime::currentMSecsSinceEpoch() < m_deafUntilMs) {
            // Returns before fault counting, so a deaf request does not advance the LoseRequests
            // numbering.
            m_log.push_back(LogEntry{req, false, true});
            return;
        }
        auto it = m_handlers.find(req.Command);
        if (it != m_handlers.end()) h = it->second;
        const Faults &f = m_faults;
        // Counted whatever ApplyToNext says; ApplyToNext is checked only in deliver.
        if (f.OnlyCommand == 0 || f.OnlyCommand == req.Command) {
            const int n = ++m_requestsMatched;
            lost = std::find(f.LoseRequests.begin(), f.LoseRequests.end(), n) != f.LoseRequests.end();
            if (draw(f.LoseRequestFraction)) lost = true;
            if (lost) {
                ++m_tally.RequestsLost;
                // A lost request is logged here once and returns before the log entry below.
                m_log.push_back(LogEntry{req, false});
            }
        }
    }
    if (lost) return; // the ECU never saw it
    std::optional<QByteArray> reply;
    // The handler runs outside the lock, since it uses the memory API, which locks.
    if (h) reply = h(*this, req);
    {
        std::lock_guard lock(m_mutex);
        // Logged after the handler, so its memory writes precede the entry; Replied reflects the
        // handler even if deliver drops the reply.
        m_log.push_back(LogEntry{req, reply.has_value()});
    }
    if (reply) deliver(req, *reply);
}

void EcuSim::deliver(const Request &Req, QByteArray Reply)
{
    bool drop = false, rogueFirst = false, rogueOnly = false, duplicate = false, late = false;
    int delay = 0, gap = 0, lateMs = 0;
    From source = From::Ecu;
    {
        std::lock_guard lock(m_mutex);
        Faults &f = m_faults;
        // ApplyToNext 0 switches the faults off; -1 never counts down; 2 covers the next two
        // matching replies.
        const bool applies = (f.OnlyCommand == 0 || f.OnlyCommand == Req.Command) && f.ApplyToNext != 0;
        if (applies) {
            if (f.ApplyToNext > 0) --f.ApplyToNext;
            const int n = ++m_matched;
            if (f.Silent) drop = true;
            // DropFirst 2 drops n = 1 and 2; DropEvery 3 drops n = 3, 6, 9 and so on.
            if (f.DropFirst > 0 && n <= f.DropFirst) drop = true;
            if (f.DropEvery > 0 && n % f.DropEvery == 0) drop = true;
            if (draw(f.DropFraction)) drop = true;
            const bool garble = f.WrongEcho || draw(f.GarbleFraction);
            if (garble) {
                // The command byte is inverted, and bytes 4 and 8 (the last address byte and the
                // last value byte) are XORed with 0x5A.
                if (Reply.size() > 0) Reply[0] = char(uint8_t(Reply[0]) ^ 0xFF);
                if (Reply.size() > 4) Reply[4] = char(uint8_t(Reply[4]) ^ 0x5A);
                if (Reply.size() > 8) Reply[8] = char(uint8_t(Reply[8]) ^ 0x5A);
                // Garbled counts only drawn garbling, not WrongEcho.
                if (!f.WrongEcho) ++m_tally.Garbled;
            }
            // ShortReply 5 cuts a 9-byte reply to 5 bytes; a reply of 5 bytes or fewer is left
            // whole.
            if (f.ShortReply > 0 && Reply.size() > f.ShortReply) Reply.truncate(f.ShortReply);
            if (f.LongReply > 0) Reply.append(QByteArray(f.LongReply, '\x5A'));
            duplicate = draw(f.DuplicateFraction);
            gap = f.DuplicateGapMs;
            late = draw(f.LateFraction);
            lateMs = f.LateMs;
            delay = f.DelayMs;
            rogueFirst = f.Rogue == RogueMode::Before;
            rogueOnly = f.Rogue == RogueMode::Instead;
            if (f.OtherPort) source = From::OtherPort;
        }
        // Replies sent only from the rogue socket count as sent too.
        if (drop) ++m_dropped;
        else ++m_sent;
        if (!drop && duplicate) ++m_tally.Duplicated;
        if (!drop && late) ++m_tally.Late;
    }

    // Whatever was held back goes out just before this answer (answered or not).
    const QHostAddress to = Req.Sender;
    const quint16 port = Req.SenderPort;
    // Held datagrams are released before the drop check, so even a dropped answer lets them go.
    if (!m_held.empty()) {
        for (const Held &h : m_held) sendNow(h.Source, h.Data, h.To, h.Port);
        m_held.clear();
    }
    if (drop) return;

    if (rogueFirst || rogueOnly) {
        // The rogue's copy carries the right echo and a different value: a link
        // that took it would complete the transaction with that value, so taking
        // it shows in the result whatever the timing.
        QByteArray bogus = Reply;
        // Bytes from 5 on are XORed with 0xA5, so the command and address echo in bytes 0..4 stays
        // right.
        for (int i = 5; i < bogus.size(); ++i) bogus[i] = char(uint8_t(bogus[i]) ^ 0xA5);
        // Under Instead the real reply leaves, but from the rogue socket.
        sendAfter(delay, From::Rogue, rogueOnly ? Reply : bogus, to, port);
        if (rogueOnly) return;
    }
    if (late && lateMs == kUntilNextReply) {
        m_held.push_back(Held{source, Reply, to, port});
    } else {
        // Delays add up: DelayMs 20 and LateMs 100 send the reply at 120 ms.
        sendAfter(delay + (late ? lateMs : 0), source, Reply, to, port);
    }
    // With DelayMs 20, LateMs 100 and gap 30 the copy leaves at 150 ms; a LateMs of
    // kUntilNextReply adds nothing here, so the copy leaves at delay + gap.
    if (duplicate) {
        if (gap == kUntilNextReply)
            m_held.push_back(Held{source, Reply, to, port});
        else
            sendAfter(delay + (late && lateMs > 0 ? lateMs : 0) + gap, source, Reply, to, port);
    }
}

void EcuSim::sendAfter(int DelayMs, From Source, const QByteArray &Data, const QHostAddress &To, quint16 Port)
{
    // A delay of 0 or less sends at once on the current (simulator) thread.
    if (DelayMs <= 0) {
        sendNow(Source, Data, To, Port);
        return;
    }
    // With m_worker as context the send runs on the simulator thread and is not called once the
    // worker is gone.
    QTimer::singleShot(DelayMs, Qt::PreciseTimer, m_worker,
                       [this, Source, Data, To, Port] { sendNow(Source, Data, To, Port); });
}

void EcuSim::sendNow(From Source, const QByteArray &Data, const QHostAddress &To, quint16 Port)
{
    // A null endpoint (after Stop, or no rogue address) sends nothing.
    quillon::UdpEndpoint *ep = Source == From::Rogue ? m_rogue : Source == From::OtherPort ? m_other : m_command;
    // Replies only ever go back to loopback peers.
    if (ep && To.isLoopback()) ep->SendTo(Data, To, Port);
}

bool EcuSim::SendDatagram(const QByteArray &Data, const QHostAddress &To, quint16 Port)
{
    bool ok = false;
    if (!m_thread) return false;
    // Before Start, or to a non-loopback address, nothing is sent and false is returned.
    runOnSim([&] { ok = m_command && To.isLoopback() && m_command->SendTo(Data, To, Port); });
    return ok;
}

void EcuSim::startPeriodic(Periodic &P)
{
    // Parented to m_worker, so the timer fires on the simulator thread; callers reach this through
    // runOnSim or from Start's lambda.
    auto *t = new QTimer(m_worker);
    t->setInterval(P.IntervalMs);
    t->setTimerType(Qt::PreciseTimer);
    // The job is copied into the slot, which then does not refer to the Periodic entry that
    // RemovePeriodic erases.
    Job fn = P.Fn;
    QObject::connect(t, &QTimer::timeout, t, [this, fn] { fn(*this); });
    t->start();
    P.Timer = t;
}

int EcuSim::AddPeriodic(int IntervalMs, Job Fn)
{
    // Ids start at 1 and only grow, so a removed id is never reused.
    auto p = std::make_unique<Periodic>(Periodic{m_nextId++, IntervalMs, std::move(Fn), nullptr});
    Periodic *raw = p.get();
    m_periodic.push_back(std::move(p));
    if (m_thread) runOnSim([&] { startPeriodic(*raw); });
    return raw->Id;
}

void EcuSim::RemovePeriodic(int Id)
{
    auto it = std::find_if(m_periodic.begin(), m_periodic.end(), [&](auto &p) { return p->Id == Id; });
    if (it == m_periodic.end()) return;
    QObject *timer = (*it)->Timer;
    // The timer is deleted on its own thread before its entry goes.
    if (timer) runOnSim([&] { delete timer; });
    m_periodic.erase(it);
}

void EcuSim::Post(int DelayMs, Job Fn)
{
    if (!m_worker) return;
    // A negative delay becomes 0; before Start there is no worker and the job is not run.
    QTimer::singleShot(DelayMs < 0 ? 0 : DelayMs, Qt::PreciseTimer, m_worker, [this, Fn] { Fn(*this); });
}

} // namespace quillon::ecusim
