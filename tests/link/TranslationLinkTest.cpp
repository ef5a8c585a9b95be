// The translation accessors against the simulator: what goes on the wire, what
// lands in the ECU's memory and in the image, and how failed transfers show.
#include "LinkFixture.h"

#include "platform/ByteCodec.h"

#include <bit>
#include <cmath>
#include <limits>
#include <set>

using namespace quillon::ecusim;

namespace {

constexpr uint32_t Loc(int index, int offset) { return 71680u + 256u * uint32_t(index) + uint32_t(offset); }

class TranslationLink : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        port.TranslationPause = [](int) {}; // the ECU simulator needs no breathing space
        port.OnAfterWriteToMem = [this](uint32_t loc, uint32_t value, bool ok) {
            ++writeEvents;
            writeLoc = loc;
            writeValue = value;
            writeOk = ok;
        };
        port.OnAfterReadFromMem = [this](uint32_t loc, uint32_t value, bool ok) {
            ++readEvents;
            readLoc = loc;
            readValue = value;
            readOk = ok;
        };
    }

    std::vector<uint8_t> EcuBytes(uint32_t loc, size_t n) const { return sim.ReadBytes(Space::OffChip, loc, n); }
    uint8_t Image(int index, int offset) const { return port.TranslationData[size_t(index) * 256 + size_t(offset)]; }

    // Drops the replies to one command: `count` of them, from the next one on.
    void Drop(uint8_t command, int count)
    {
        Faults f;
        f.OnlyCommand = command;
        f.DropFirst = count;
        sim.SetFaults(f);
    }

    // The locations read with one command, each once however often a late reply
    // made its read repeat.
    std::set<uint32_t> ReadLocations(uint8_t command) const
    {
        std::set<uint32_t> out;
        for (const auto &r : Requests(command)) out.insert(r.Address);
        return out;
    }

    int writeEvents = 0, readEvents = 0;
    uint32_t writeLoc = 0, writeValue = 0, readLoc = 0, readValue = 0;
    bool writeOk = false, readOk = false;
};

} // namespace

TEST_F(TranslationLink, ByteFieldsWriteAndReadOneByte)
{
    ExpectEcuDiffers("each field is also set in the image alone, to show nothing is then sent");
    struct Case
    {
        const char *name;
        int offset;
        std::function<void(uint8_t index, uint16_t v, bool update)> set;
        std::function<uint16_t(uint8_t index)> get;
        uint16_t value;
        uint8_t stored;
    };
    const Case cases[] = {
        {"Active", 1, [&](uint8_t i, uint16_t v, bool u) { port.SetTranslationActive(i, v != 0, u); },
         [&](uint8_t i) { bool b = false; port.GetTranslationActive(i, b); return uint16_t(b); }, 1, 1},
        {"Mode", 2, [&](uint8_t i, uint16_t v, bool u) { port.SetTranslationMode(i, uint8_t(v), u); },
         [&](uint8_t i) { uint8_t b = 0; port.GetTranslationMode(i, b); return uint16_t(b); }, 3, 3},
        {"ColCount", 45, [&](uint8_t i, uint16_t v, bool u) { port.SetTranslationColCount(i, v, u); },
         [&](uint8_t i) { uint16_t w = 0; port.GetTranslationColCount(i, w); return w; }, 0x0112, 0x12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t index = 7;
        const uint32_t loc = Loc(index, c.offset);

        // Image only.
        sim.ClearLog();
        c.set(index, c.value, false);
        EXPECT_EQ(Image(index, c.offset), c.stored);
        EXPECT_EQ(EcuBytes(loc, 1)[0], 0);
        EXPECT_EQ(sim.CountRequests(6), 0);

        // To the ECU: one byte write at the field's off-chip location.
        sim.ClearLog();
        c.set(index, c.value, true);
        EXPECT_FALSE(port.WriteError);
        ASSERT_EQ(Requests(6).size(), 1u);
        EXPECT_EQ(Requests(6)[0].Address, loc);
        EXPECT_EQ(EcuBytes(loc, 1)[0], c.stored);
        EXPECT_EQ(writeLoc, loc);
        EXPECT_TRUE(writeOk);

        // Read back from the ECU after the ECU changed it; the image follows.
        sim.WriteByte(Space::OffChip, loc, 0);
        sim.ClearLog();
        EXPECT_EQ(c.get(index), 0);
        EXPECT_EQ(ReadLocations(2), std::set<uint32_t>{loc});
        EXPECT_EQ(Image(index, c.offset), 0);
        EXPECT_FALSE(port.ReadError);
        EXPECT_EQ(readLoc, loc);

        // After a whole-image read the image answers.
        port.AlreadyReadFromECU = true;
        port.TranslationData[size_t(index) * 256 + size_t(c.offset)] = c.stored;
        sim.ClearLog();
        EXPECT_EQ(c.get(index), c.stored);
        EXPECT_EQ(sim.RequestLog().size(), 0u);
        port.AlreadyReadFromECU = false;
    }
}

TEST_F(TranslationLink, ByteFieldFailures)
{
    Drop(6, 1);
    port.SetTranslationMode(2, 5, true);
    EXPECT_TRUE(port.WriteError);
    EXPECT_FALSE(writeOk);
    EXPECT_EQ(Image(2, 2), 5); // the image keeps the edit

    // A later good write clears the flag.
    sim.ClearFaults();
    port.SetTranslationMode(2, 6, true);
    EXPECT_FALSE(port.WriteError);

    // A read that never gets an answer keeps the image's value.
    Drop(2, 10);
    uint8_t mode = 0;
    port.GetTranslationMode(2, mode);
    EXPECT_TRUE(port.ReadError);
    EXPECT_FALSE(readOk);
    EXPECT_EQ(mode, 6);
    // Ten attempts at most; this link has seen replies already, and when they came
    // slowly (a busy machine) it listens longer to each attempt and makes fewer.
    EXPECT_GE(sim.CountRequests(2), 1);
    EXPECT_LE(sim.CountRequests(2), 10);

    // Records past the sixteenth touch neither the image nor the ECU.
    sim.ClearFaults();
    sim.ClearLog();
    port.SetTranslationActive(16, true, true);
    EXPECT_TRUE(port.WriteError);
    port.GetTranslationMode(16, mode);
    EXPECT_TRUE(port.ReadError);
    EXPECT_EQ(sim.RequestLog().size(), 0u);
}

TEST_F(TranslationLink, DigitalPointsTravelLeastSignificantByteFirst)
{
    port.SetTranslationDigital(4, 0, 3, 0x1234, false); // UpdateECU is not looked at
    EXPECT_FALSE(port.WriteError);
    const uint32_t loc = Loc(3, 58 + 2 * 4);
    const auto reqs = Requests(8);
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].Address, loc);
    EXPECT_EQ(reqs[0].Raw.mid(5, 4), QByteArray("\x00\x00\x34\x12", 4));
    EXPECT_EQ(EcuBytes(loc, 2), (std::vector<uint8_t>{0x34, 0x12}));
    EXPECT_EQ(quillon::GetU16LE(port.TranslationData, 3 * 256 + 58 + 8), 0x1234);
    EXPECT_EQ(Image(3, 178), 4); // resolution
    EXPECT_EQ(writeLoc, loc);
    EXPECT_EQ(writeValue, 0x1234u);
    EXPECT_TRUE(writeOk);

    // Read back singly: the stored value, whatever order the reply carries it in.
    sim.WriteBytes(Space::OffChip, loc, std::vector<uint8_t>{0xCD, 0xAB});
    uint16_t v = 0;
    port.GetTranslationDigital(4, 0, 3, v);
    EXPECT_FALSE(port.ReadError);
    EXPECT_EQ(v, 0xABCD);
    EXPECT_EQ(quillon::GetU16LE(port.TranslationData, 3 * 256 + 58 + 8), 0xABCD);
    EXPECT_EQ(Requests(4).back().Address, loc);

    // A lost reply: WriteError, the event says so, the image keeps the edit.
    sim.WriteByte(Space::OffChip, loc, 0); // the ECU changed it meanwhile
    Drop(8, 1);
    port.SetTranslationDigital(4, 0, 3, 0x0102, true);
    EXPECT_TRUE(port.WriteError);
    EXPECT_FALSE(writeOk);
    EXPECT_EQ(quillon::GetU16LE(port.TranslationData, 3 * 256 + 58 + 8), 0x0102);

    // The next good write starts with the flag cleared.
    sim.ClearFaults();
    port.SetTranslationDigital(5, 0, 3, 0x0304, true);
    EXPECT_FALSE(port.WriteError);

    // Without an ECU: the image only, and the event.
    port.Attach(false);
    sim.ClearLog();
    const int events = writeEvents;
    port.SetTranslationDigital(6, 0, 3, 0x0506, true);
    EXPECT_EQ(quillon::GetU16LE(port.TranslationData, 3 * 256 + 58 + 12), 0x0506);
    EXPECT_EQ(sim.RequestLog().size(), 0u);
    EXPECT_EQ(writeEvents, events + 1);
}

TEST_F(TranslationLink, AnaloguePointsGoAsTwoHalves)
{
    const float value = -12.375f;
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t loc = Loc(9, 98 + 4 * 2);
    port.SetTranslationAnalogue(2, 1, 9, value, false);
    EXPECT_FALSE(port.WriteError);
    const auto reqs = Requests(8);
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].Address, loc);
    EXPECT_EQ(reqs[1].Address, loc + 2);
    EXPECT_EQ(EcuBytes(loc, 4), (std::vector<uint8_t>{uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16),
                                                      uint8_t(bits >> 24)}));
    EXPECT_EQ(quillon::GetF32LE(port.TranslationData, 9 * 256 + 98 + 8), value);
    EXPECT_EQ(writeLoc, loc + 2);
    EXPECT_EQ(writeValue, bits >> 16);

    // Read back: negatives survive; non-finite and absurd values become 0.
    struct Case { float ecu; float expected; };
    const Case cases[] = {{-3.75f, -3.75f},
                          {1234.5f, 1234.5f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {std::numeric_limits<float>::infinity(), 0.0f},
                          {2.0e6f, 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ecu);
        std::vector<uint8_t> raw(4);
        quillon::SetF32LE(raw, 0, c.ecu);
        sim.WriteBytes(Space::OffChip, loc, raw);
        float got = 99.0f;
        port.GetTranslationAnalogue(2, 1, 9, got);
        EXPECT_FALSE(port.ReadError);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(quillon::GetF32LE(port.TranslationData, 9 * 256 + 98 + 8), c.expected);
    }

    // The low half's reply is lost: the high half is not sent.
    sim.ClearLog();
    Drop(8, 1);
    port.SetTranslationAnalogue(2, 1, 9, 1.5f, true);
    EXPECT_TRUE(port.WriteError);
    EXPECT_FALSE(writeOk);
    EXPECT_EQ(sim.CountRequests(8), 1);
    EXPECT_EQ(quillon::GetF32LE(port.TranslationData, 9 * 256 + 98 + 8), 1.5f);

    // The high half's reply is lost.
    sim.ClearFaults();
    sim.ClearLog();
    Faults f;
    f.OnlyCommand = 8;
    f.DropEvery = 2;
    sim.SetFaults(f);
    port.SetTranslationAnalogue(2, 1, 9, 2.5f, true);
    EXPECT_TRUE(port.WriteError);
    EXPECT_EQ(sim.CountRequests(8), 2);

    // A read whose low half never answers (another point: one read moments ago is
    // asked by other requests).
    sim.ClearFaults();
    sim.ClearLog();
    f = Faults{};
    f.OnlyCommand = 4;
    f.DropFirst = 10;
    sim.SetFaults(f);
    float got = 0.0f;
    port.GetTranslationAnalogue(2, 1, 10, got);
    EXPECT_TRUE(port.ReadError);
}

TEST_F(TranslationLink, NamesAndUnitsGoByteByByte)
{
    ExpectEcuDiffers("the ECU keeps at most 7 characters of a unit: the image keeps the whole text");
    port.SetTranslationName(1, QStringLiteral("Oil pressure sender"), true);
    EXPECT_FALSE(port.WriteError);
    const auto nameWrites = Requests(6);
    ASSERT_EQ(nameWrites.size(), 26u); // length byte and 25 characters
    for (size_t k = 0; k < nameWrites.size(); ++k)
        EXPECT_EQ(nameWrites[k].Address, Loc(1, 3 + int(k)));
    const auto ecuName = EcuBytes(Loc(1, 3), 20);
    EXPECT_EQ(ecuName[0], 19);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(ecuName.data() + 1), 19), "Oil pressure sender");
    EXPECT_EQ(Image(1, 3), 19);
    EXPECT_EQ(writeLoc, Loc(1, 28));
    EXPECT_TRUE(writeOk);

    // A unit of 10 characters: the image keeps 10, the ECU gets 7.
    sim.ClearLog();
    port.SetTranslationUOM(1, QStringLiteral("kPa gauge!"), true);
    EXPECT_FALSE(port.WriteError);
    ASSERT_EQ(Requests(6).size(), 8u);
    EXPECT_EQ(Image(1, 29), 10);
    const auto ecuUnit = EcuBytes(Loc(1, 29), 8);
    EXPECT_EQ(ecuUnit[0], 7);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(ecuUnit.data() + 1), 7), "kPa gau");

    // Reading: 33 single-byte reads for a name, 9 for a unit, blanks trimmed.
    std::vector<uint8_t> text = {8, ' ', 'B', 'o', 'o', 's', 't', ' ', ' '};
    sim.WriteBytes(Space::OffChip, Loc(4, 3), text);
    // The unit of another record: this one's unit shares bytes with the name.
    text = {3, 'b', 'a', 'r'};
    sim.WriteBytes(Space::OffChip, Loc(5, 29), text);
    sim.ClearLog();
    QString s;
    port.GetTranslationName(4, s);
    EXPECT_EQ(s, "Boost");
    EXPECT_EQ(ReadLocations(2).size(), 33u);
    EXPECT_EQ(readLoc, Loc(4, 35));
    EXPECT_FALSE(port.ReadError);
    sim.ClearLog();
    port.GetTranslationUOM(5, s);
    EXPECT_EQ(s, "bar");
    EXPECT_EQ(ReadLocations(2).size(), 9u);
    EXPECT_EQ(Image(5, 29), 3);
}

TEST_F(TranslationLink, TextFailsWhenAnyByteFailed)
{
    // Only the first byte's reply is lost; the last one succeeds.
    Drop(6, 1);
    port.SetTranslationName(2, QStringLiteral("Fuel level"), true);
    EXPECT_TRUE(port.WriteError);
    EXPECT_FALSE(writeOk);
    EXPECT_EQ(sim.CountRequests(6), 26);

    Drop(6, 1);
    port.SetTranslationUOM(2, QStringLiteral("%"), true);
    EXPECT_TRUE(port.WriteError);
    EXPECT_FALSE(writeOk);

    // A good write afterwards clears it.
    sim.ClearFaults();
    port.SetTranslationUOM(2, QStringLiteral("%"), true);
    EXPECT_FALSE(port.WriteError);
    EXPECT_TRUE(writeOk);

    // One byte of a name read that never answers spoils the read.
    Drop(2, 10);
    QString s;
    port.GetTranslationName(2, s);
    EXPECT_TRUE(port.ReadError);
    EXPECT_FALSE(readOk);
}

TEST_F(TranslationLink, ResolutionWritesFour)
{
    port.SetTranslationResolution(11);
    EXPECT_FALSE(port.WriteError);
    EXPECT_EQ(Image(11, 178), 4);
    EXPECT_EQ(EcuBytes(Loc(11, 178), 1)[0], 4);
    ASSERT_EQ(Requests(6).size(), 1u);
    EXPECT_EQ(Requests(6)[0].Address, Loc(11, 178));

    Drop(6, 1);
    port.SetTranslationResolution(11);
    EXPECT_TRUE(port.WriteError);
    EXPECT_FALSE(writeOk);
}
