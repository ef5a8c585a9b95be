// Discovery against the simulator on loopback: attach, loss, re-attach, re-addressing
// of an ECU off the PC's subnet, and a rogue sender that changes nothing.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <random>

#include "AdapterProvider.h"
#include "EcuSim.h"
#include "LiveStream.h"
#include "UdpEndpoint.h"
#include "VykComPort.h"

using namespace quillon;
using namespace quillon::ecusim;

namespace {

// Runs the event loop until cond holds or timeoutMs passes.
bool WaitFor(const std::function<bool()> &cond, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs) return false;
        UdpEndpoint::WaitMs(5);
    }
    return true;
}

struct Peer
{
    explicit Peer(const char *address) : sim(SimConfig{QHostAddress(address), 0, {}}), stream(sim) {}
    EcuSim sim;
    LiveStream stream;
};

// A link pointed at a simulator, with the PC's adapter described by hand, its timers
// sped up and the data module's loss handler.
class DiscoveryEndToEnd : public ::testing::Test
{
protected:
    void Start(Peer &peer, AdapterInfo adapter)
    {
        RegisterDiscoveryCommands(peer.sim, 161, 20);
        ASSERT_TRUE(peer.sim.Start()) << peer.sim.LastError().toStdString();
        LinkConfig cfg = LinkConfig().Scaled(10);
        // The simulator shares the machine's cores with every other test: an address
        // write waits up to ten receives and pauses for its answer, nearly a second
        // here, so a loaded machine does not turn an answered write into a failed one.
        cfg.ReceiveTimeoutMs = 40;
        cfg.WritePauseMs = 50;
        cfg.BindAddress = QHostAddress(QStringLiteral("127.0.0.1"));
        cfg.LocalCommandPort = 0;
        cfg.EcuCommandPort = peer.sim.CommandPort();
        cfg.BroadcastTarget = peer.sim.Address(); // the address write goes to the ECU's unicast address
        link.SetLinkConfig(cfg);
        link.SetStreamEndpoint(QStringLiteral("127.0.0.1"), 0);
        link.SetAdapterProvider(std::make_shared<FakeAdapterProvider>(std::vector<AdapterInfo>{adapter}));
        std::mt19937 rng(7);
        link.SetRandomGenerator([rng](uint32_t bound) mutable { return uint32_t(rng() % bound); });
        link.ReconnectTimer()->setInterval(40);
        link.WatchDogTimer()->setInterval(30);
        link.OnGotConnection = [this] { ++got; };
        link.OnLostConnection = [this] {
            ++lost;
            link.SetComPortOpen(false);
            link.SetAutoConnect(true);
        };
        link.SetAutoConnect(true);
        link.ReconnectTimerTick(); // opens the link on the adapter
        ASSERT_TRUE(link.ComPortOpen());
        ASSERT_NE(link.StreamLocalPort(), 0);
        peer.stream.SetTarget(QHostAddress(QStringLiteral("127.0.0.1")), link.StreamLocalPort());
    }

    TVykComPort link;
    int got = 0, lost = 0;
};

} // namespace

TEST_F(DiscoveryEndToEnd, AttachesLosesAndReattaches)
{
    Peer peer("127.0.0.2");
    Start(peer, {6, "127.0.0.1", "255.255.255.0", "lo-fake"});
    peer.stream.Start(10);

    ASSERT_TRUE(WaitFor([&] { return got == 1; }, 5000));
    EXPECT_TRUE(link.UnitAttached());
    EXPECT_EQ(link.DestIPAddress(), "127.0.0.2");
    EXPECT_EQ(link.ECUModel(), 161);
    EXPECT_TRUE(link.WatchDogTimer()->isActive());
    // The stream keeps the watchdog fed well past four of its ticks.
    UdpEndpoint::WaitMs(300);
    EXPECT_EQ(lost, 0);
    EXPECT_TRUE(link.UnitAttached());

    // The ECU goes silent: stream and command port.
    peer.stream.Stop();
    Faults silent;
    silent.Silent = true;
    peer.sim.SetFaults(silent);
    ASSERT_TRUE(WaitFor([&] { return lost == 1; }, 5000));
    EXPECT_FALSE(link.UnitAttached());
    UdpEndpoint::WaitMs(200);
    EXPECT_EQ(got, 1);

    // It comes back.
    peer.sim.ClearFaults();
    peer.stream.Start(10);
    ASSERT_TRUE(WaitFor([&] { return got == 2; }, 5000));
    EXPECT_TRUE(link.UnitAttached());
    EXPECT_EQ(lost, 1);
}

TEST_F(DiscoveryEndToEnd, EcuOffTheSubnetIsReaddressedAndAttached)
{
    Peer peer("127.1.2.5");
    Start(peer, {6, "127.1.1.20", "255.255.255.0", "eth-fake"});
    std::vector<bool> writes;
    link.OnAfterWriteToMem = [&](uint32_t, uint32_t, bool ok) { writes.push_back(ok); };
    peer.stream.Start(10);

    ASSERT_TRUE(WaitFor([&] { return got == 1; }, 8000));
    const QHostAddress moved = peer.stream.CurrentAddress();
    EXPECT_GE(peer.stream.AddressesAdopted(), 1);
    EXPECT_EQ(moved.toIPv4Address() & 0xFFFFFF00u, QHostAddress("127.1.1.0").toIPv4Address());
    EXPECT_NE(moved, QHostAddress("127.1.1.20"));
    EXPECT_EQ(link.DestIPAddress(), moved.toString());
    EXPECT_TRUE(link.UnitAttached());
    ASSERT_GE(writes.size(), 1u);
    EXPECT_GE(peer.sim.CountRequests(20), 1);
    // One address write went out and was answered: datagrams from the old address
    // that arrive during it or after it start no other. (A datagram that came while
    // the searching link had its command client closed reports a write that could
    // not go out.)
    EXPECT_EQ(peer.sim.CountRequests(20), 1);
    ASSERT_FALSE(writes.empty());
    EXPECT_TRUE(writes.back());
    EXPECT_EQ(std::count(writes.begin(), writes.end(), true), 1);
    const auto ip = peer.sim.ReadBytes(Space::OnChip, kCalIPAddress, 8);
    EXPECT_EQ((std::vector<uint8_t>{ip[4], ip[5], ip[6], ip[7]}), (std::vector<uint8_t>{255, 255, 255, 0}));
}

TEST_F(DiscoveryEndToEnd, RogueSenderNeitherAttachesNorReaddresses)
{
    Peer peer("127.1.4.5");
    Start(peer, {6, "127.1.3.20", "255.255.255.0", "eth-fake"});
    UdpEndpoint rogue;
    ASSERT_TRUE(rogue.Bind(QHostAddress(QStringLiteral("127.1.3.66")), 0));
    auto datagram = [](const char *claimed, int length) {
        QByteArray d(length, '\0');
        const quint32 a = QHostAddress(claimed).toIPv4Address();
        for (int i = 0; i < 4; ++i) d[3 + i] = char(a >> (8 * (3 - i)));
        return d;
    };
    QTimer flood;
    QObject::connect(&flood, &QTimer::timeout, [&] {
        const QHostAddress to(QStringLiteral("127.0.0.1"));
        rogue.SendTo(datagram("127.1.4.5", 88), to, link.StreamLocalPort());  // claims the ECU off the subnet
        rogue.SendTo(datagram("127.1.4.5", 197), to, link.StreamLocalPort());
        rogue.SendTo(datagram("127.1.3.77", 88), to, link.StreamLocalPort()); // claims someone on the subnet
        rogue.SendTo(datagram("127.1.3.66", 40), to, link.StreamLocalPort()); // itself, but not live data
    });
    flood.start(5);
    UdpEndpoint::WaitMs(600);
    flood.stop();
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(link.UnitAttached());
    EXPECT_EQ(link.DestIPAddress(), "");
    EXPECT_EQ(peer.sim.CountRequests(20), 0);
    EXPECT_EQ(peer.stream.AddressesAdopted(), 0);
}

// Live datagrams from an ECU off the subnet pile up while the main thread is busy;
// working them off starts one address write, answered or not, not one per datagram.
class DiscoveryBacklog : public DiscoveryEndToEnd, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DiscoveryBacklog, QueuedDatagramsFromAnEcuOffTheSubnetCauseOneAddressWrite)
{
    const bool answered = GetParam();
    Peer peer(answered ? "127.1.6.5" : "127.1.8.5");
    const QString subnet = answered ? QStringLiteral("127.1.5.") : QStringLiteral("127.1.7.");
    Start(peer, {6, subnet + "20", "255.255.255.0", "eth-fake"});
    // Open and searching, with no probe in between: only the datagrams act.
    link.SetAutoConnect(false);
    link.ReconnectTimer()->stop();
    peer.stream.SetAdoptAddressWrites(false); // the ECU stays where it is
    if (!answered) {
        Faults silent;
        silent.OnlyCommand = 20;
        silent.Silent = true;
        peer.sim.SetFaults(silent);
    }
    std::vector<bool> writes;
    link.OnAfterWriteToMem = [&](uint32_t, uint32_t, bool ok) { writes.push_back(ok); };
    ASSERT_EQ(peer.stream.SendBurst(20), 20); // queued: this thread runs no event loop meanwhile
    ASSERT_TRUE(WaitFor([&] { return !writes.empty(); }, 5000));

    // A datagram from the PC's subnet sent now is handled after every one before it.
    const QString markerAddress = subnet + "77";
    UdpEndpoint marker;
    ASSERT_TRUE(marker.Bind(QHostAddress(markerAddress), 0));
    QByteArray d(88, '\0');
    const quint32 a = QHostAddress(markerAddress).toIPv4Address();
    for (int i = 0; i < 4; ++i) d[3 + i] = char(a >> (8 * (3 - i)));
    ASSERT_TRUE(marker.SendTo(d, QHostAddress(QStringLiteral("127.0.0.1")), link.StreamLocalPort()));
    ASSERT_TRUE(WaitFor([&] { return link.DestIPAddress() == markerAddress; }, 30000));

    EXPECT_EQ(writes, std::vector<bool>{answered});
    EXPECT_EQ(peer.sim.CountRequests(20), 1);
    link.OnAfterWriteToMem = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Link, DiscoveryBacklog, ::testing::Bool());

namespace several_ecus {

// Three ECUs on the PC's subnet stream at once, each with a version, an address in
// its calibration block and an engine speed of its own, all answering on one command
// port. In each round a fresh link attaches within six reconnect ticks (three
// probes), and the version and calibration blocks it reads on attaching and the
// channels it decodes afterwards all come from the one ECU it talks to.
TEST(DiscoverySeveralEcus, TheLinkSettlesOnOneOfThreeStreamingEcus)
{
    struct Ecu
    {
        const char *address;
        uint8_t version;
        uint16_t rpm;
    };
    const Ecu ecus[] = {{"127.0.0.2", 20, 2000}, {"127.0.0.3", 21, 3000}, {"127.0.0.4", 22, 4000}};
    std::vector<std::unique_ptr<EcuSim>> sims;
    std::vector<std::unique_ptr<LiveStream>> streams;
    // One command port for all three: the link sends every request to one port.
    quint16 commandPort = 0;
    for (const Ecu &e : ecus) {
        auto sim = std::make_unique<EcuSim>(SimConfig{QHostAddress(e.address), commandPort, {}});
        RegisterDiscoveryCommands(*sim, 161, e.version);
        const quint32 a = QHostAddress(e.address).toIPv4Address();
        const uint8_t ip[4] = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
        sim->WriteBytes(Space::OnChip, kCalIPAddress, ip);
        ASSERT_TRUE(sim->Start()) << sim->LastError().toStdString();
        commandPort = sim->CommandPort();
        auto stream = std::make_unique<LiveStream>(*sim);
        StreamValues v;
        v.Address = {ip[0], ip[1], ip[2], ip[3]};
        v.RPM = e.rpm;
        stream->SetValues(v, 161);
        sims.push_back(std::move(sim));
        streams.push_back(std::move(stream));
    }

    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        TVykComPort link;
        // The probe's own pause and the drain keep their lengths: the datagrams of
        // the other ECUs arrive while the probe waits.
        LinkConfig cfg;
        cfg.ReceiveTimeoutMs = 40;
        cfg.BindAddress = QHostAddress(QStringLiteral("127.0.0.1"));
        cfg.LocalCommandPort = 0;
        cfg.EcuCommandPort = commandPort;
        link.SetLinkConfig(cfg);
        // A loaded machine may leave the simulators' threads behind: before a wait
        // runs out, each serves what it was already sent.
        link.SetPeerSettle([&sims] {
            for (auto &sim : sims) sim->Settle();
        });
        link.SetStreamEndpoint(QStringLiteral("127.0.0.1"), 0);
        link.SetAdapterProvider(std::make_shared<FakeAdapterProvider>(
            std::vector<AdapterInfo>{{6, "127.0.0.1", "255.255.255.0", "lo-fake"}}));
        link.ReconnectTimer()->stop();
        int got = 0;
        link.OnGotConnection = [&] { ++got; };
        link.SetAutoConnect(true);
        link.ReconnectTimer()->stop();
        int ticks = 0;
        for (; ticks < 6 && got == 0; ++ticks) {
            link.ReconnectTimerTick();
            link.ReconnectTimer()->stop();
            if (ticks == 0) {
                ASSERT_TRUE(link.ComPortOpen());
                // Out of step with each other, so any of them may be the last heard.
                for (size_t i = 0; i < streams.size(); ++i) {
                    streams[i]->SetTarget(QHostAddress(QStringLiteral("127.0.0.1")), link.StreamLocalPort());
                    if (!streams[i]->Streaming()) streams[i]->Start(7 + 3 * int(i));
                }
            }
            // Each ECU has sent a few more datagrams before the next tick.
            std::vector<int> sent;
            for (auto &s : streams) sent.push_back(s->Sent());
            ASSERT_TRUE(WaitFor(
                [&] {
                    for (size_t i = 0; i < streams.size(); ++i)
                        if (streams[i]->Sent() < sent[i] + 3) return false;
                    return !link.DestIPAddress().isEmpty();
                },
                5000));
        }
        ASSERT_EQ(got, 1) << "not attached within " << ticks << " ticks";
        const Ecu *chosen = nullptr;
        for (const Ecu &e : ecus)
            if (link.DestIPAddress() == e.address) chosen = &e;
        ASSERT_NE(chosen, nullptr) << link.DestIPAddress().toStdString();
        EXPECT_EQ(link.ECUVersion(), chosen->version);
        EXPECT_EQ(TVykComPort::IPToString(link.CurrentECUIP), chosen->address);
        int decoded = 0, others = 0;
        link.OnReadStream = [&](const TIdBytes &) {
            ++decoded;
            if (link.FGaugesArray[38] != chosen->rpm) ++others;
        };
        ASSERT_TRUE(WaitFor([&] { return decoded >= 10; }, 5000));
        EXPECT_EQ(others, 0);
        EXPECT_EQ(link.DestIPAddress(), chosen->address);
        link.OnReadStream = nullptr;
    }
    for (auto &s : streams) s->Stop();
}

} // namespace several_ecus
