// Address texts, the PC's adapter lookup, learning the ECU's address from its
// datagrams, and the address writes.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <random>

#include "UdpEndpoint.h"

#include "DiscoveryFixture.h"

using quillon::AdapterInfo;

TEST(DiscoveryAddress, DottedTextConversions)
{
    struct Case
    {
        const char *text;
        std::array<uint8_t, 4> octets;
    };
    const Case cases[] = {
        {"192.168.1.20", {192, 168, 1, 20}},
        {"10.300.1.2", {10, 44, 1, 2}},     // low 8 bits of a field up to 65535
        {"10.a.1.2", {10, 0, 1, 2}},        // not a number
        {"65535.65536.-1.7", {255, 0, 0, 7}}, // out of range fields give 0
        {"1.2.3.4.5", {1, 2, 3, 4}},
        {"", {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TVykComPort::StrToIPv4(c.text).IPAddr, c.octets);
    }
    EXPECT_EQ(TVykComPort::IPToString(TVykComPort::StrToIPv4("10.300.1.2")), "10.44.1.2");
    EXPECT_EQ(TVykComPort::StrToIPv4("1.0.0.0").Value(), 1u); // byte 0 is the low byte
}

TEST(DiscoveryAddress, SettersKeepTextAndNumberTogether)
{
    ScriptedLink link;
    link.SetIPAddress("192.168.1.20");
    EXPECT_EQ(link.IPAddress(), "192.168.1.20");
    EXPECT_EQ(link.PC_IPAddress, TVykComPort::StrToIPv4("192.168.1.20"));
    EXPECT_EQ(link.GateWay(), "192.168.1.252");
    link.SetSubNet("255.255.0.0");
    EXPECT_EQ(link.SubNet(), "255.255.0.0");
    EXPECT_EQ(link.SubNetMask, TVykComPort::StrToIPv4("255.255.0.0"));
    link.SetDestIPAddress("192.168.1.77");
    EXPECT_EQ(link.DestIPAddress(), "192.168.1.77");
    EXPECT_EQ(link.ECU_IPAddress, TVykComPort::StrToIPv4("192.168.1.77"));
}

TEST(DiscoveryAddress, ModelTextAndValidModels)
{
    ScriptedLink link;
    link.SetModel(161);
    EXPECT_EQ(link.GetECUModel(), "JOT161");
    for (int m = 0; m < 256; ++m) {
        const bool valid = link.IsValidECU(uint8_t(m));
        EXPECT_EQ(valid, m == 81 || m == 161) << m;
        EXPECT_EQ(link.Invalid_ECU, !valid);
    }
    EXPECT_TRUE(link.IsValidPELLAM(221));
    EXPECT_FALSE(link.IsValidPELLAM(222));
}

TEST(DiscoveryAddress, CurrentIPFromTheAdapterList)
{
    ScriptedLink link;
    link.UseAdapters({{71, "192.168.4.2", "255.255.252.0", "wlan0"}, {6, "0.0.0.0", "0.0.0.0", "eth0"}});
    EXPECT_FALSE(link.GetCurrentIP(6));
    EXPECT_EQ(link.IPAddress(), " 71 6");
    EXPECT_EQ(link.PC_IPAddress.Value(), 0u);
    EXPECT_TRUE(link.GetCurrentIP(71));
    EXPECT_EQ(link.IPAddress(), "192.168.4.2");
    EXPECT_EQ(link.SubNet(), "255.255.252.0");
    EXPECT_FALSE(link.GetCurrentIP(-1));
    EXPECT_EQ(link.IPAddress(), " 71 6");
    link.UseAdapters({{0, "10.0.0.1", "255.0.0.0", ""}}); // unfilled record: not listed
    EXPECT_FALSE(link.GetCurrentIP(6));
    EXPECT_EQ(link.IPAddress(), "");
}

TEST(DiscoveryAddress, LinuxAdapterKindsFromTheKernelFlags)
{
    QTemporaryDir sys;
    ASSERT_TRUE(sys.isValid());
    QDir root(sys.path());
    auto device = [&](const QString &where, const QString &name, const QStringList &entries) {
        ASSERT_TRUE(root.mkpath(where + "/" + name));
        for (const QString &e : entries) ASSERT_TRUE(root.mkpath(where + "/" + name + "/" + e));
        ASSERT_TRUE(QFile::link(root.filePath(where + "/" + name), root.filePath("class/net/" + name)));
    };
    ASSERT_TRUE(root.mkpath("class/net"));
    device("devices/pci0000:00/net", "eth0", {});
    device("devices/pci0000:00/net", "wlan0", {"wireless"});
    device("devices/pci0000:00/net", "wlp2s0", {"phy80211"});
    device("devices/virtual/net", "br0", {"bridge"});
    device("devices/virtual/net", "veth12ab", {});
    device("devices/virtual/net", "lo", {});
    device("devices/pci0000:00/net", "docker0", {"bridge"});
    const QString net = root.filePath("class/net");
    using quillon::LinuxAdapterProvider;
    EXPECT_EQ(LinuxAdapterProvider::ClassifyInterface(net, "eth0"), 6);
    EXPECT_EQ(LinuxAdapterProvider::ClassifyInterface(net, "wlan0"), 71);
    EXPECT_EQ(LinuxAdapterProvider::ClassifyInterface(net, "wlp2s0"), 71);
    EXPECT_EQ(LinuxAdapterProvider::ClassifyInterface(net, "br0"), -1);
    EXPECT_EQ(LinuxAdapterProvider::ClassifyInterface(net, "veth12ab"), -1);
    EXPECT_EQ(LinuxAdapterProvider::ClassifyInterface(net, "lo"), -1);
    EXPECT_EQ(LinuxAdapterProvider::ClassifyInterface(net, "docker0"), -1);
    EXPECT_EQ(LinuxAdapterProvider::ClassifyInterface(net, "missing"), -1);
    // The real provider never lists loopback.
    for (const AdapterInfo &a : LinuxAdapterProvider().Adapters()) EXPECT_NE(a.Name, "lo");
}

namespace {

// A PC at 192.168.1.20 on a cable adapter, link open, no ECU attached.
class DiscoveryLearn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        link.UseAdapters({{6, "192.168.1.20", "255.255.255.0", "eth0"}});
        ASSERT_TRUE(link.GetCurrentIP(6));
        link.SetComPortOpen(true);
        link.OnAfterWriteToMem = [this](uint32_t mem, uint32_t value, bool ok) {
            writes.push_back({mem, value, ok});
        };
        link.SetStreamClock([this] { return now; });
    }
    void Arrive(const QString &from) { link.StreamDatagramArrived(LiveDatagram(from), HostOrder(from)); }
    void NoHoldOff(int ms = 0)
    {
        auto cfg = link.LinkConfig();
        cfg.ReaddressHoldOffMs = ms;
        link.SetLinkConfig(cfg);
    }

    struct Write
    {
        uint32_t mem, value;
        bool ok;
    };
    ScriptedLink link;
    std::vector<Write> writes;
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
};

} // namespace

TEST_F(DiscoveryLearn, EcuOnTheSubnetBecomesTheDestination)
{
    Arrive("192.168.1.77");
    EXPECT_EQ(link.DestIPAddress(), "192.168.1.77");
    EXPECT_TRUE(link.addressWriteTargets.isEmpty());

    // The first falls silent (the link keeps an ECU while it streams); another
    // comes, and the mask's third octet 0 lets two octets decide.
    now += std::chrono::milliseconds(4 * link.WatchDogTimer()->interval() + 1);
    link.SetSubNet("255.255.0.0");
    Arrive("192.168.7.9");
    EXPECT_EQ(link.DestIPAddress(), "192.168.7.9");
    EXPECT_TRUE(writes.empty());
}

TEST_F(DiscoveryLearn, EcuOffTheSubnetGetsANewAddressNextToThePC)
{
    NoHoldOff();
    std::mt19937 rng(1234);
    link.SetRandomGenerator([&](uint32_t bound) { return uint32_t(rng() % bound); });
    for (int i = 0; i < 200; ++i) {
        link.addressWriteTargets.clear();
        writes.clear();
        Arrive("10.0.0.5");
        const TIPV4 fresh = link.calIPAddr;
        if (fresh.IPAddr[3] == 0) { // never sent
            EXPECT_TRUE(link.addressWriteTargets.isEmpty());
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_FALSE(writes[0].ok);
            continue;
        }
        EXPECT_EQ(fresh.IPAddr[0], 192);
        EXPECT_EQ(fresh.IPAddr[1], 168);
        EXPECT_EQ(fresh.IPAddr[2], 1);
        EXPECT_LE(fresh.IPAddr[3], 253);
        EXPECT_NE(fresh, link.PC_IPAddress);
        EXPECT_EQ(link.calSubNet, TVykComPort::StrToIPv4("255.255.255.0"));
        EXPECT_EQ(link.addressWriteTargets, QStringList{"255.255.255.255"});
        EXPECT_TRUE(link.NewIPSet);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_TRUE(writes[0].ok);
        EXPECT_EQ(writes[0].mem, TVykComPort::AddressWriteLoc);
        EXPECT_EQ(writes[0].value, fresh.Value());
    }
    EXPECT_EQ(link.DestIPAddress(), ""); // the foreign address is never adopted
}

TEST_F(DiscoveryLearn, NewAddressIsNeverThePCsOwnAndTheThirdOctetMayBeDrawn)
{
    NoHoldOff();
    std::vector<uint32_t> draws = {20, 33}; // the PC's own last octet first
    size_t next = 0;
    link.SetRandomGenerator([&](uint32_t) { return draws[next++ % draws.size()]; });
    Arrive("10.0.0.5");
    EXPECT_EQ(TVykComPort::IPToString(link.calIPAddr), "192.168.1.33");

    link.SetSubNet("255.255.0.0");
    draws = {7, 99};
    next = 0;
    Arrive("10.0.0.5");
    EXPECT_EQ(TVykComPort::IPToString(link.calIPAddr), "192.168.7.99");
}

TEST_F(DiscoveryLearn, NothingIsLearnedOrWrittenWhenItMustNotBe)
{
    // A failed write is reported as such.
    link.addressWriteAnswered = false;
    link.SetRandomGenerator([](uint32_t) { return 5u; });
    Arrive("10.0.0.5");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_FALSE(writes[0].ok);
    EXPECT_TRUE(link.ReadError);
    writes.clear();
    link.addressWriteTargets.clear();

    // A datagram that claims an address it does not come from.
    link.StreamDatagramArrived(LiveDatagram("10.0.0.5"), HostOrder("127.0.0.66"));
    link.StreamDatagramArrived(LiveDatagram("192.168.1.50"), HostOrder("127.0.0.66"));
    // Too short to be live data.
    link.StreamDatagramArrived(LiveDatagram("10.0.0.5", 87), HostOrder("10.0.0.5"));
    EXPECT_TRUE(link.addressWriteTargets.isEmpty());
    EXPECT_EQ(link.DestIPAddress(), "");

    // Attached: the address is left alone.
    link.ForceAttached(true);
    Arrive("10.0.0.5");
    Arrive("192.168.1.50");
    EXPECT_TRUE(link.addressWriteTargets.isEmpty());
    EXPECT_EQ(link.DestIPAddress(), "");
    link.ForceAttached(false);

    // No adapter address: nothing to compare with, nothing sent.
    link.UseAdapters({});
    EXPECT_FALSE(link.GetCurrentIP(6));
    Arrive("10.0.0.5");
    Arrive("0.0.1.5");
    EXPECT_TRUE(link.addressWriteTargets.isEmpty());
    EXPECT_TRUE(writes.empty());
}

TEST_F(DiscoveryLearn, AddressWritesReportTheirOutcome)
{
    struct Case
    {
        bool attached, answered;
        const char *ip;
        bool sent, ok;
    };
    const Case cases[] = {
        {false, true, "192.168.1.33", true, true},
        {false, false, "192.168.1.33", true, false},
        {false, true, "192.168.0.33", false, false}, // an address with a zero octet is not sent
        {true, true, "192.168.1.33", false, false},  // never while an ECU is attached
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ip);
        link.ForceAttached(c.attached);
        link.addressWriteAnswered = c.answered;
        link.addressWriteTargets.clear();
        link.NewIPSet = false;
        writes.clear();
        link.SetECUIP_BC(c.ip, "255.255.255.0", "255.255.255.255");
        EXPECT_EQ(!link.addressWriteTargets.isEmpty(), c.sent);
        EXPECT_EQ(link.NewIPSet, c.sent);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].ok, c.ok);
    }

    // The setup screen's write goes to the broadcast target whatever is attached.
    for (bool answered : {true, false}) {
        link.ForceAttached(true);
        link.addressWriteAnswered = answered;
        link.addressWriteTargets.clear();
        writes.clear();
        link.SetECUIP("192.168.1.40", "255.255.255.0");
        EXPECT_EQ(TVykComPort::IPToString(link.calIPAddr), "192.168.1.40");
        EXPECT_EQ(link.addressWriteTargets, QStringList{"255.255.255.255"});
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].ok, answered);
        EXPECT_EQ(link.ReadError, !answered);
        EXPECT_FALSE(link.WriteError);
    }
    link.addressWriteTargets.clear();
    link.SetECUIPAddr("192.168.1.40");
    EXPECT_EQ(link.addressWriteTargets, QStringList{"255.255.255.255"});
    link.SetIPAddr_BC("127.0.0.9"); // attached: nothing sent, no error
    EXPECT_EQ(link.addressWriteTargets.size(), 1);
    EXPECT_FALSE(link.ReadError);
}

// Datagrams keep coming while an address write waits for its answer, and queue up
// behind it: only one write goes out, and the same ECU is not written again at once.
TEST_F(DiscoveryLearn, OneAddressWriteAtATimeAndNoneForStaleDatagrams)
{
    link.SetRandomGenerator([](uint32_t) { return 33u; });
    int nested = 0;
    bool waiting = false;
    link.duringAddressWrite = [&] {
        if (waiting) return; // a nested write, if one started, waits with the first
        waiting = true;
        for (int i = 0; i < 19; ++i) {
            ++nested;
            Arrive("10.0.0.5"); // the ECU being re-addressed
            Arrive("10.0.0.6"); // another one off the subnet: its turn comes later
        }
        waiting = false;
    };
    Arrive("10.0.0.5");
    EXPECT_EQ(nested, 19);
    EXPECT_EQ(link.addressWriteTargets.size(), 1);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_TRUE(writes[0].ok);

    link.duringAddressWrite = nullptr;
    for (int i = 0; i < 20; ++i) Arrive("10.0.0.5"); // queued meanwhile, or the ECU still moving
    EXPECT_EQ(link.addressWriteTargets.size(), 1);
    // An on-subnet datagram during the hold-off is still learned.
    Arrive("192.168.1.33");
    EXPECT_EQ(link.DestIPAddress(), "192.168.1.33");
    // Another ECU is not held off by the first one's write.
    Arrive("10.0.0.6");
    EXPECT_EQ(link.addressWriteTargets.size(), 2);
}

TEST_F(DiscoveryLearn, TheSameEcuIsWrittenAgainAfterTheHoldOff)
{
    NoHoldOff(30);
    link.addressWriteAnswered = false; // the ECU ignored the first write
    link.SetRandomGenerator([](uint32_t) { return 33u; });
    Arrive("10.0.0.5");
    ASSERT_EQ(link.addressWriteTargets.size(), 1);
    QElapsedTimer waited;
    waited.start();
    while (link.addressWriteTargets.size() < 2 && waited.elapsed() < 5000) {
        Arrive("10.0.0.5");
        quillon::UdpEndpoint::WaitMs(5);
    }
    EXPECT_EQ(link.addressWriteTargets.size(), 2);
}

// A generator stuck on the PC's own last octet cannot keep the link drawing forever.
TEST_F(DiscoveryLearn, NewAddressDrawIsBounded)
{
    int draws = 0;
    link.SetRandomGenerator([&](uint32_t bound) {
        ++draws;
        return draws < 10000 ? 20u : 21u % bound; // 20: the PC's own, 192.168.1.20
    });
    Arrive("10.0.0.5");
    EXPECT_LT(draws, 10000);
    EXPECT_TRUE(link.addressWriteTargets.isEmpty());
    EXPECT_TRUE(writes.empty());
}

// A reconnect tick due while the address write waits leaves the command socket to it.
TEST_F(DiscoveryLearn, ReconnectTickWaitsForTheAddressWrite)
{
    link.ecuModel = 161;
    link.SetAutoConnect(true);
    link.SetRandomGenerator([](uint32_t) { return 33u; });
    link.duringAddressWrite = [&] { link.ReconnectTimerTick(); };
    Arrive("10.0.0.5");
    EXPECT_EQ(link.addressWriteTargets.size(), 1);
    EXPECT_EQ(link.probes, 0);
    EXPECT_TRUE(link.commandActive);
    EXPECT_TRUE(link.ReconnectTimer()->isActive()); // it comes again
    link.duringAddressWrite = nullptr;
    link.ReconnectTimerTick();
    EXPECT_EQ(link.probes, 1);
}
