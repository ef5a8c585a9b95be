// The translation-table controls bound to a link that talks to the ECU simulator on
// loopback: a built table reaches the ECU as one record and reads back byte for byte,
// a loaded table goes to another channel, the activate box and the name edit write
// single bytes, and the points spin edit waits for a busy link.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include "LinkFixture.h"
#include "LinkTestUtil.h"
#include "ScriptedDialogs.h"
#include "TranslationBinding.h"
#include "TranslationTestUtil.h"

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace translation_link_controls_test_cases {

using namespace transtest;
using quillon::ecusim::Space;
using quillon::test::WaitFor;

namespace {

constexpr uint8_t kWriteOn8 = 5, kWriteOff8 = 6, kWriteOff16 = 8, kBlockWriteOff = 22;

uint32_t Loc(int channel, size_t offset) { return tr::FirstLocation + 256u * uint32_t(channel) + uint32_t(offset); }

class TranslationOnLink : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        port.TranslationPause = [](int) {};  // the simulator needs no breathing space
    }

    std::vector<uint8_t> EcuRecord(int channel) const { return sim.ReadBytes(Space::OffChip, Loc(channel, 0), 256); }
    std::vector<uint8_t> ImageRecord(int channel)
    {
        const auto r = Record(port, channel);
        return {r.begin(), r.end()};
    }
    void Grid(TLogTranslationGridLogic &g, int channel)
    {
        BindTranslationGrid(g, port);
        ScreenConversions(g, port);
        g.SetChannel(channel);
        g.SetLOG_CellInc(4.8875);
    }
    std::vector<quillon::ecusim::Request> Writes(uint8_t command, uint32_t location) const
    {
        std::vector<quillon::ecusim::Request> out;
        for (const auto &r : Requests(command))
            if (r.Address == location) out.push_back(r);
        return out;
    }
};

} // namespace

TEST_F(TranslationOnLink, ABuiltTableReachesTheECUAsOneRecordAndReadsBackByteForByte)
{
    sim.FillRandom(Space::OffChip, Loc(3, 0), 256, 7);
    TLogTranslationGridLogic g;
    Grid(g, 3);
    g.CreateTable(4500, 500, 100, 0, 11, QStringLiteral("Oil"), QStringLiteral("BAR"), 4096);

    // The point count goes in the record, one block, never alone ahead of its points
    // (the ECU's record holds others).
    EXPECT_TRUE(Writes(kWriteOff8, Loc(3, tr::OffColumnCount)).empty());
    const auto blocks = Requests(kBlockWriteOff);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].Address, Loc(3, 0));
    EXPECT_FALSE(port.ReadError);
    // What the build wrote reaches the ECU, also where the image held it already (a
    // point of 0 units over the ECU's other value); the record's other bytes (the name
    // here, no name edit being bound) stay as the ECU holds them, the link never having
    // read them.
    const std::vector<uint8_t> ecu = EcuRecord(3), image = ImageRecord(3);
    const std::pair<size_t, size_t> built[] = {{0, 3}, {43, 1}, {45, 13}, {58, 22}, {98, 44}, {178, 5}};
    for (const auto &[from, count] : built)
        EXPECT_TRUE(std::equal(ecu.begin() + from, ecu.begin() + from + count, image.begin() + from)) << from;
    EXPECT_EQ(quillon::GetF32LE(ecu, tr::OffTranslationValue), 0.0f);
    EXPECT_NE(ecu[tr::OffName + 1], image[tr::OffName + 1]);
    std::copy(ecu.begin(), ecu.end(), Record(port, 3).begin()); // the image takes the rest as a read would

    // Read back point by point from the ECU into an image with the table's points emptied.
    const std::vector<uint8_t> sent = ImageRecord(3);
    auto rec = Record(port, 3);
    std::fill_n(rec.begin() + tr::OffDigitalValue, 2 * 11, uint8_t(0));
    std::fill_n(rec.begin() + tr::OffTranslationValue, 4 * 11, uint8_t(0));
    port.AlreadyReadFromECU = false;
    TLogTranslationGridLogic back;
    Grid(back, 3);
    EXPECT_TRUE(back.ReadFromECU());
    EXPECT_EQ(ImageRecord(3), sent);
    EXPECT_EQ(RowTexts(back, 0), RowTexts(g, 0));
    EXPECT_EQ(RowTexts(back, 1), RowTexts(g, 1));

    // A stepped value goes out as its two halves, least significant byte first.
    sim.ClearLog();
    g.Grid().SetCurrent(5, 1);
    EXPECT_TRUE(g.KeyDown(kKeyPageUp, 0));
    EXPECT_EQ(g.Cells(5, 1), QStringLiteral("44.89"));
    EXPECT_EQ(Requests(kWriteOff16).size(), 2u);
    EXPECT_EQ(quillon::GetF32LE(EcuRecord(3), tr::OffTranslationValue + 4 * 4), 44.89f);
}

TEST_F(TranslationOnLink, ALoadedTableGoesToTheChannelItIsLoadedInto)
{
    TLogTranslationGridLogic g;
    Grid(g, 1);
    g.CreateTable(4000, 1000, 150, 10, 25, {}, {}, 4096);
    TClientDataSet table;
    CreateTrnTable(table);
    g.SetLOG_MemTable(&table);
    g.SetLOG_RecordType(QStringLiteral("ANLINPUT"));
    ASSERT_TRUE(g.WriteToTable());
    QTemporaryDir dir;
    table.SaveToFile(dir.filePath(QStringLiteral("BOOST.TRN")));
    TClientDataSet loaded;
    loaded.LoadFromFile(dir.filePath(QStringLiteral("BOOST.TRN")));

    sim.ClearLog();
    TLogTranslationGridLogic other;
    Grid(other, 7);
    other.SetLOG_MemTable(&loaded);
    other.SetLOG_RecordType(QStringLiteral("ANLINPUT"));
    ASSERT_TRUE(other.ReadFromTable());
    EXPECT_EQ(other.ColCount(), 26);  // every point in the grid
    EXPECT_TRUE(Writes(kWriteOff8, Loc(7, tr::OffColumnCount)).empty());  // the count goes in the record
    EXPECT_EQ(Writes(kWriteOff8, Loc(7, tr::OffResolution)).size(), 1u);
    ASSERT_EQ(Requests(kBlockWriteOff).size(), 1u);
    const std::vector<uint8_t> ecu = EcuRecord(7);
    EXPECT_EQ(ecu, ImageRecord(7));
    // The ECU holds the first 20 points of channel 1's table exactly: the file keeps
    // the values the image held, not their two-decimal texts.
    const std::vector<uint8_t> first = ImageRecord(1);
    EXPECT_TRUE(std::equal(first.begin() + tr::OffDigitalValue, first.begin() + tr::OffTranslationValue,
                           ecu.begin() + tr::OffDigitalValue));
    for (int i = 0; i < 20; ++i) {
        const float value = quillon::GetF32LE(ecu, tr::OffTranslationValue + 4 * size_t(i));
        EXPECT_EQ(value, RecordValue(port, 1, i)) << i;
    }
    // Points beyond the record keep the value their cell shows.
    EXPECT_EQ(other.Cells(25, 1), g.Cells(25, 1));
    EXPECT_EQ(ecu[tr::OffColumnCount], 20);
}

TEST_F(TranslationOnLink, TheActivateBoxWritesItsByteAndAReadDoesNotWriteBack)
{
    FakeLogCheckBox box;
    BindTranslationActive(box, port);
    box.SetChannelNumber(4);
    // The ECU's record: switched on, with a table of three points, read.
    sim.WriteByte(Space::OffChip, Loc(4, tr::OffActive), 1);
    sim.WriteByte(Space::OffChip, Loc(4, tr::OffColumnCount), 3);
    for (uint32_t q = 0; q < 3; ++q) {
        const uint16_t count = uint16_t(100 * (q + 1));
        sim.WriteByte(Space::OffChip, Loc(4, tr::OffDigitalValue + 2 * q), uint8_t(count));
        sim.WriteByte(Space::OffChip, Loc(4, tr::OffDigitalValue + 2 * q + 1), uint8_t(count >> 8));
    }
    ASSERT_TRUE(port.ReadOffBlock(Loc(4, 0), 2, QStringLiteral("OFF")));
    sim.ClearLog();
    port.AlreadyReadFromECU = false;  // the getter asks the ECU
    EXPECT_TRUE(box.ReadFromECU());
    EXPECT_TRUE(box.Checked());
    EXPECT_TRUE(Requests(kWriteOff8).empty());

    box.UserClick();
    EXPECT_EQ(sim.ReadByte(Space::OffChip, Loc(4, tr::OffActive)), 0);
    EXPECT_EQ(box.Color(), quillon::clBtnFace);

    // A lost reply: the box shows red (switching on a record with a table).
    Record(port, 4)[tr::OffColumnCount] = 3;
    for (size_t q = 0; q < 3; ++q) quillon::SetU16LE(Record(port, 4), tr::OffDigitalValue + 2 * q, uint16_t(100 * (q + 1)));
    quillon::ecusim::Faults f;
    f.OnlyCommand = kWriteOff8;
    f.Silent = true;
    sim.SetFaults(f);
    box.UserClick();
    EXPECT_EQ(box.Color(), quillon::clRed);
}

TEST_F(TranslationOnLink, TheNameEditSendsItsTextOnEnter)
{
    FakeLogEdit name;
    BindTranslationName(name, port);
    name.SetChannel(9);
    name.Type(QStringLiteral("Fuel Press"));
    name.KeyDown(kKeyEnter);
    EXPECT_EQ(name.Color(), quillon::clWhite);
    EXPECT_EQ(Requests(kWriteOff8).size(), 26u);  // the length byte and 25 characters
    const std::vector<uint8_t> bytes = sim.ReadBytes(Space::OffChip, Loc(9, tr::OffName), 11);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(bytes.data() + 1), 10), QByteArray("Fuel Press"));
}

TEST_F(TranslationOnLink, TheSpinEditWaitsForTheLinkToBeFree)
{
    ExpectEcuDiffers("the spin edit writes its own location to the ECU and keeps no image copy");
    FakeLogSpin spin;
    spin.SetLog_ComPort(&port);
    spin.SetLog_MemLocation(3600);
    spin.SetLog_MemType(mtOnboard8);
    std::vector<int> written;
    spin.OnAfterWritetoECU = [&](int32_t v) { written.push_back(v); };
    spin.Type(QStringLiteral("5")); // an output mode its record takes

    // The write is asked for while the link waits for the ECU's answer to a read.
    bool inside = false, busy = false, result = true;
    size_t sentInside = 99;
    QTimer::singleShot(0, [&] {
        inside = true;
        busy = port.Bussy();
        result = spin.WriteToECU();
        sentInside = Requests(kWriteOn8).size();
    });
    uint32_t value = 0;
    EXPECT_TRUE(port.ReadMem(Loc(0, 0), 2, QStringLiteral("OFF8"), value));
    ASSERT_TRUE(inside);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(result);
    EXPECT_EQ(sentInside, 0u);
    EXPECT_TRUE(spin.Waiting());
    EXPECT_EQ(spin.Color(), quillon::clRed);

    // Once the read is over, the write goes out.
    ASSERT_TRUE(WaitFor([&] { return !spin.Waiting(); }));
    ASSERT_EQ(Requests(kWriteOn8).size(), 1u);
    EXPECT_EQ(Requests(kWriteOn8)[0].Value & 0xFF, 5u);
    EXPECT_EQ(written, (std::vector<int>{5}));
    EXPECT_EQ(spin.Color(), quillon::clWindow);
}

namespace {
// A link that stays in the middle of a transaction.
class HeldLink : public TVykComPort
{
public:
    void Hold()
    {
        FUnitAttached = true;
        FSendingCommand = true;
    }
};
} // namespace

TEST(LogSpinOnHeldLink, AWriteIsGivenUpWhenTheLinkStaysBusy)
{
    HeldLink port;
    port.Hold();
    FakeLogSpin spin;
    spin.SetLog_ComPort(&port);
    spin.SetLog_MemLocation(3600);
    int written = 0;
    spin.OnAfterWritetoECU = [&](int32_t) { ++written; };
    spin.Type(QStringLiteral("12"));
    spin.KeyDown(kKeyEnter);
    EXPECT_TRUE(spin.Waiting());
    EXPECT_EQ(spin.Color(), quillon::clRed);  // not white: nothing was written yet
    // About five seconds of checks; the deadline leaves room for a loaded machine.
    ASSERT_TRUE(WaitFor([&] { return !spin.Waiting(); }, 60000));
    EXPECT_EQ(spin.Color(), quillon::clRed);
    EXPECT_EQ(written, 0);
}

} // namespace translation_link_controls_test_cases
