// The logger link's supervision and decoding without a logger: watchdog and
// reconnect ticks, address texts, the learning and re-addressing of a logger from
// its datagrams, the stream decoder and the image helpers.

#include "LoggerLinkFixture.h"

#include "ByteCodec.h"

using namespace loggertest;
namespace ls = quillon::loggersim;

TEST(QLGLinkState, FourthSilentWatchdogTickLosesTheLink)
{
    TestQLGPort port;
    port.ReconnectTimer()->stop();
    port.ForceAttached(true);
    int lost = 0;
    port.OnLostConnection = [&] { ++lost; };
    for (int i = 0; i < 3; ++i) port.WatchDogTimerTick();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(port.WatchDogCount(), 3);
    port.WatchDogTimerTick();
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(port.UnitAttached());
    EXPECT_TRUE(port.AutoConnect());
    EXPECT_TRUE(port.ReconnectTimer()->isActive());
    EXPECT_FALSE(port.WatchDogTimer()->isActive());
    for (int i = 0; i < 8; ++i) port.WatchDogTimerTick();
    EXPECT_EQ(lost, 1); // a link already lost is not lost again
}

TEST(QLGLinkState, ReconnectTicks)
{
    TestQLGPort port;
    // Switched off, nothing attached: the first tick leaves the timer off for good.
    ASSERT_TRUE(port.ReconnectTimer()->isActive());
    port.ReconnectTimerTick();
    EXPECT_FALSE(port.ReconnectTimer()->isActive());
    EXPECT_FALSE(port.ComPortOpen());

    // A tick that arrives while another runs only switches the timer off.
    struct Label : TCaptionTarget
    {
        QStringList seen;
        void SetCaption(const QString &t) override { seen << t; }
        QString Caption() const override { return seen.value(seen.size() - 1); }
    } status;
    port.StatusLabel = &status;
    port.SetAdapterProvider(std::make_shared<quillon::FakeAdapterProvider>());
    port.SetAutoConnect(true);
    port.ReconnectTimer()->start();
    port.AlreadyHere = true;
    port.ReconnectTimerTick();
    EXPECT_FALSE(port.ReconnectTimer()->isActive());
    EXPECT_TRUE(status.seen.isEmpty());
    port.AlreadyHere = false;
    // Searching with no adapter shows it and keeps the timer running.
    port.ReconnectTimerTick();
    EXPECT_EQ(status.seen, QStringList{"Searching"});
    EXPECT_TRUE(port.ReconnectTimer()->isActive());
    EXPECT_FALSE(port.ComPortOpen());

    // Attached: the owner decides whether the timer runs on.
    port.ForceAttached(true);
    port.SetAutoConnect(false);
    bool asked = false;
    port.OnReconnect = [&](bool &Retry) {
        asked = true;
        Retry = true;
    };
    port.ReconnectTimerTick();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(port.ReconnectTimer()->isActive());
}

TEST(QLGLinkState, AddressTexts)
{
    const struct
    {
        const char *text;
        std::array<uint8_t, 4> octets;
    } cases[] = {
        {"10.300.1.2", {10, 44, 1, 2}},
        {"1.2.3", {1, 2, 3, 0}},
        {"192.168.1.200", {192, 168, 1, 200}},
        {"a.2.70000.4", {0, 2, 0, 4}},
        {"", {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TQLGComPort::StrToIPv4(QString::fromLatin1(c.text)).IPAddr, c.octets);
    }
    EXPECT_EQ(TQLGComPort::IPToString(TQLGComPort::StrToIPv4("10.300.1.2")), "10.44.1.2");
    TQLGComPort port;
    port.SetIPAddress("10.1.2.3");
    EXPECT_EQ(port.GateWay(), "10.1.2.252");
}

namespace {

// A link that knows the PC's adapter but has no sockets: address writes fail, and
// the event says what was attempted.
struct Readdressing
{
    explicit Readdressing(const char *mask)
    {
        port.ReconnectTimer()->stop();
        // A search finds no adapter: no socket is ever opened.
        port.SetAdapterProvider(std::make_shared<quillon::FakeAdapterProvider>());
        port.SetIPAddress("10.1.2.3");
        port.SetSubNet(QString::fromLatin1(mask));
        port.OnAfterWriteToMem = [this](uint32_t loc, uint32_t value, bool ok) {
            EXPECT_EQ(loc, TQLGComPort::AddressLoc);
            EXPECT_FALSE(ok);
            TIPV4 a;
            a.SetValue(value);
            written << TQLGComPort::IPToString(a);
        };
    }
    void Random(std::vector<uint32_t> draws)
    {
        port.SetRandomGenerator([d = std::move(draws), i = size_t(0)](uint32_t) mutable { return d[i++ % d.size()]; });
    }
    TestQLGPort port;
    QStringList written;
};

} // namespace

TEST(QLGLinkState, LearnsOrReaddressesByTheMask)
{
    {
        Readdressing r("255.255.0.0"); // two octets compared, the third drawn
        r.Random({77, 9});
        r.port.GetQLGIndex(TQLGComPort::StrToIPv4("10.1.99.5"));
        EXPECT_EQ(r.port.DestIPAddress(), "10.1.99.5");
        EXPECT_TRUE(r.written.isEmpty());
        r.port.GetQLGIndex(TQLGComPort::StrToIPv4("10.2.2.5"));
        EXPECT_EQ(r.written, QStringList{"10.1.77.9"});
        EXPECT_TRUE(r.port.NewIPSet);
        EXPECT_TRUE(r.port.ReadError);
        EXPECT_EQ(TQLGComPort::IPToString(r.port.QLGIP.SubNet), "255.255.0.0");
    }
    {
        Readdressing r("255.255.255.0"); // three octets compared, the third kept
        r.Random({9});
        r.port.GetQLGIndex(TQLGComPort::StrToIPv4("10.1.3.5"));
        EXPECT_EQ(r.written, QStringList{"10.1.2.9"});
        EXPECT_EQ(r.port.DestIPAddress(), "");
    }
}

TEST(QLGLinkState, NewAddressRules)
{
    {
        // A fourth octet drawn as 0 is not sent.
        Readdressing r("255.255.255.0");
        r.Random({0});
        r.port.GetQLGIndex(TQLGComPort::StrToIPv4("10.9.9.9"));
        EXPECT_EQ(r.written, QStringList{"10.1.2.0"});
        EXPECT_FALSE(r.port.NewIPSet);
    }
    {
        // A draw of the PC's own address is never used: after sixteen of them the
        // datagram gives up, and the next one draws again.
        Readdressing r("255.255.255.0");
        r.Random({3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 200});
        r.port.GetQLGIndex(TQLGComPort::StrToIPv4("10.9.9.9"));
        EXPECT_TRUE(r.written.isEmpty());
        r.port.GetQLGIndex(TQLGComPort::StrToIPv4("10.9.9.9"));
        EXPECT_EQ(r.written, QStringList{"10.1.2.200"});
    }
    {
        // No adapter address: nothing is learned or re-addressed.
        Readdressing r("255.255.255.0");
        r.port.SetIPAddress("");
        r.port.GetQLGIndex(TQLGComPort::StrToIPv4("10.9.9.9"));
        EXPECT_TRUE(r.written.isEmpty());
        EXPECT_EQ(r.port.DestIPAddress(), "");
    }
}

// Datagrams still queued from a logger's old address start no further address
// write; the next search may try again.
TEST(QLGLinkState, ABacklogIsReaddressedOnce)
{
    Readdressing r("255.255.255.0");
    r.Random({40, 41, 42});
    // A search while the write is under way, and the old address heard again then.
    bool nested = false;
    const auto record = r.port.OnAfterWriteToMem;
    r.port.OnAfterWriteToMem = [&](uint32_t loc, uint32_t v, bool ok) {
        record(loc, v, ok);
        if (nested) return;
        nested = true;
        r.port.FindQLG();
        r.port.SetIPAddress("10.1.2.3"); // the search found no adapter
        r.port.GetQLGIndex(TQLGComPort::StrToIPv4("10.9.9.9"));
    };
    for (int i = 0; i < 20; ++i) r.port.GetQLGIndex(TQLGComPort::StrToIPv4("10.9.9.9"));
    EXPECT_TRUE(nested);
    EXPECT_EQ(r.written.size(), 1);
    r.port.OnAfterWriteToMem = record;
    r.port.GetQLGIndex(TQLGComPort::StrToIPv4("10.9.9.10")); // another logger
    EXPECT_EQ(r.written.size(), 2);
    r.port.FindQLG(); // a search: closed sockets, no adapter; starts afresh
    r.port.SetIPAddress("10.1.2.3");
    r.port.GetQLGIndex(TQLGComPort::StrToIPv4("10.9.9.9"));
    EXPECT_EQ(r.written.size(), 3);
}

namespace {

// A link that takes 127.25.9.2 for its logger and counts decoded datagrams.
struct DecodingPort
{
    DecodingPort()
    {
        port.ReconnectTimer()->stop();
        port.SetDestIPAddress("127.25.9.2");
        port.OnReadStream = [this](const TIdBytes &) { ++events; };
    }
    TestQLGPort port;
    int events = 0;
};

} // namespace

TEST(QLGLinkState, StreamLayout)
{
    DecodingPort d;
    TestQLGPort &port = d.port;
    int &events = d.events;

    ls::StreamValues v;
    v.Channel[0] = 12.5;
    v.Channel[6] = 85;
    v.Channel[7] = 101;
    v.Channel[9] = 2.8125 * 40;
    for (int k = 10; k <= 19; ++k) v.Channel[size_t(k)] = (k - 15) * 0.25;
    for (int k = 20; k <= 27; ++k) v.Channel[size_t(k)] = k * 3;
    v.Channel[38] = 7200;
    v.Channel[40] = 99.9;
    for (int k = 42; k <= 50; ++k) v.Channel[size_t(k)] = (k - 41) * 0.5;
    v.Channel[57] = -2;
    v.Channel[58] = 3000;
    for (int k = 65; k <= 71; ++k) v.Channel[size_t(k)] = k % 2;
    for (int k = 73; k <= 84; ++k) v.Channel[size_t(k)] = k * 100;
    for (int k = 85; k <= 96; ++k) v.Channel[size_t(k)] = k;
    port.FGaugesArray[30] = 5; // channels 28 to 37 are cleared
    port.FGaugesArray[5] = 6;  // channels the decoder does not write keep their values
    port.TranslateStream(LiveDatagram("127.25.9.2", v));
    ASSERT_EQ(events, 1);
    const std::pair<int, double> expected[] = {
        {0, 12.5}, {5, 6}, {6, 85}, {7, 101}, {9, 112.5}, {10, -1.25}, {15, 0}, {19, 1}, {20, 60}, {27, 81},
        {30, 0}, {38, 7200}, {40, 99.9}, {42, 0.5}, {50, 4.5}, {56, 0}, {57, -2}, {58, 3000}, {65, 1}, {66, 0},
        {71, 1}, {73, 7300}, {84, 8400}, {85, 85}, {96, 96},
    };
    for (const auto &[channel, value] : expected) EXPECT_NEAR(port.ReadGaugeData(channel), value, 1e-9) << channel;

    // Byte 142 replaces channel 10.
    v.SecondTiming = true;
    v.Channel[10] = 8.5;
    port.TranslateStream(LiveDatagram("127.25.9.2", v));
    EXPECT_DOUBLE_EQ(port.ReadGaugeData(10), 8.5);

    // 105 bytes leave channels 73 to 96 as they were; 106 fill them.
    ls::StreamValues zero;
    port.TranslateStream(LiveDatagram("127.25.9.2", zero, 105));
    EXPECT_EQ(port.ReadGaugeData(73), 7300);
    EXPECT_EQ(port.ReadGaugeData(96), 96);
    EXPECT_EQ(port.ReadGaugeData(38), 0);
    port.TranslateStream(LiveDatagram("127.25.9.2", zero, 106));
    EXPECT_EQ(port.ReadGaugeData(73), 0);
    EXPECT_EQ(port.ReadGaugeData(96), 0);

    // From another address: not decoded, the watchdog not fed.
    port.SetWatchDogCount(2);
    v.Channel[38] = 100;
    port.TranslateStream(LiveDatagram("127.25.9.3", v));
    EXPECT_EQ(port.ReadGaugeData(38), 0);
    EXPECT_EQ(port.WatchDogCount(), 2);
    EXPECT_EQ(events, 4);

    const std::tuple<uint8_t, uint8_t, uint8_t> bits[] = {{0, 1, 1}, {7, 0x80, 1}, {3, 0xF7, 0}, {8, 0xFF, 0}};
    for (const auto &[bit, data, result] : bits) EXPECT_EQ(TQLGComPort::GetBit(bit, data), result);
}

// A datagram speaks for the address it carries only when it comes from there.
TEST(QLGLinkState, DatagramsMustComeFromTheAddressTheyCarry)
{
    DecodingPort d;
    TestQLGPort &port = d.port;
    int &events = d.events;
    ls::StreamValues v;
    v.Channel[38] = 1234;
    port.StreamDatagramArrived(LiveDatagram("127.25.9.2", v), QHostAddress("127.25.9.7").toIPv4Address());
    port.StreamDatagramArrived(LiveDatagram("127.25.9.2", v), 0);
    port.StreamDatagramArrived(LiveDatagram("127.25.9.2", v, 93), QHostAddress("127.25.9.2").toIPv4Address());
    EXPECT_EQ(events, 0);
    port.StreamDatagramArrived(LiveDatagram("127.25.9.2", v, 94), QHostAddress("127.25.9.2").toIPv4Address());
    EXPECT_EQ(events, 1);
    EXPECT_EQ(port.ReadGaugeData(38), 1234);
}

TEST(QLGLinkState, ImagesAndTemplates)
{
    TestQLGPort port;
    port.ReconnectTimer()->stop();
    // Block 1: words at 503 and 551 are turned round unless the byte 23 before says 9 or 10.
    for (size_t i = 0; i < port.QLGBlock1Image.size(); ++i) port.QLGBlock1Image[i] = uint8_t(i);
    port.QLGBlock1Image[480] = 9;
    port.QLGBlock1Image[528] = 3;
    const auto before = port.QLGBlock1Image;
    port.EndianSwapOnChip(1);
    EXPECT_EQ(port.QLGBlock1Image[503], before[503]);
    EXPECT_EQ(port.QLGBlock1Image[551], before[552]);
    EXPECT_EQ(port.QLGBlock1Image[0], before[1]);
    EXPECT_EQ(port.QLGBlock1Image[72], before[72]);
    EXPECT_EQ(port.QLGBlock1Image[936], before[937]);
    port.EndianSwapOnChip(1);
    EXPECT_EQ(port.QLGBlock1Image, before);
    port.ClearQLGBuffer(true);
    EXPECT_EQ(port.QLGBlock1Image, (std::array<uint8_t, 1024>{}));

    // Templates: stored and reported at their locations; no logger, nothing sent.
    std::vector<std::pair<uint32_t, uint32_t>> events;
    port.OnAfterWriteToMem = [&](uint32_t loc, uint32_t v, bool ok) {
        EXPECT_TRUE(ok);
        events.push_back({loc, v});
    };
    port.OnAfterReadFromMem = [&](uint32_t loc, uint32_t v, bool ok) {
        EXPECT_TRUE(ok);
        events.push_back({loc, v});
    };
    port.Set3dTemplate(4, 0, 0xABCD, true);
    EXPECT_EQ(quillon::GetU16LE(port.QLGBlock1Image, 3312 + 8 - 3072), 0xABCD);
    port.QLGBlock1Image[3162 + 7 - 3072] = 0x5C;
    uint16_t v = 0;
    port.Get3dtemplate(7, 0, v);
    EXPECT_EQ(v, 0x5C);
    EXPECT_EQ(events, (std::vector<std::pair<uint32_t, uint32_t>>{{3320, 0xABCD}, {3169, 0x5C}}));
    port.Set2dTemplate(20, 0, 77, true);
    port.Set2dTemplate(21, 0, 88, true); // beyond the 21 entries: ignored
    EXPECT_EQ(port.QLGTemplateTable[20], 77);
}
