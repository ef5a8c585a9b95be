// The map grid bound by name to the link's map and axis accessors: off line (the
// memory image only) and against the ECU simulator on loopback, counting what goes
// on the wire in the simulator's request log.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

#include "AccessorBinding.h"
#include "GridTestUtil.h"
#include "LinkFixture.h"
#include "LinkTestUtil.h"
#include "ScriptedDialogs.h"
#include "platform/ByteCodec.h"

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace grid_link_test_cases {

using namespace gridtest;
using quillon::ecusim::Space;

namespace {

constexpr uint8_t kReadOff8 = 2, kReadOff16 = 4, kWriteOn16 = 7, kWriteOff8 = 6, kWriteOff16 = 8, kBlockWriteOff = 22;
constexpr uint32_t kFuelMap1 = 0, kFuelLoad = 15360, kFuelRPM = 15424;

// The fuel map as a screen sets it up: variable axes, rpm across, load descending.
void FuelMap(TestGrid &g, TVykComPort &port)
{
    ASSERT_TRUE(BindGridAccessors(g, port, "SetFuelMap1", "SetFuelRPM", "GetFuelLoad"));
    g.SetAllowinsert(true);
    g.SetECU_DescendingCols(false);
    g.SetECU_DescendingRows(true);
    g.SetECU_MaxColumns(48);
    g.SetECU_MaxRows(32);
    g.SetECU_UpperLimit(255);
    g.SetECU_CellInc(1);
    g.SetECU_TuneMemType(mtOffboard8);
    g.SetECU_MemStart(kFuelMap1);
    g.SetBlocks(6);  // 48 x 32 bytes
    g.SetECU_RowStart(kFuelLoad);
}

// 16 engine speeds from 500 and 12 loads from 10 (row 1 the highest).
void SixteenByTwelve(TestGrid &g)
{
    g.SetColCount(17);
    g.SetRowCount(13);
    for (int c = 1; c <= 16; ++c) g.SetColumnRange(c, uint16_t(500 * c));
    for (int r = 1; r <= 12; ++r) g.SetRowRange(r, uint16_t(10 * (13 - r)));
}

// The map memory location of a grid cell of a full 48 x 32 fuel map.
uint32_t CellLocation(int Col, int Row) { return kFuelMap1 + 48 * uint32_t(32 - Row) + uint32_t(Col - 1); }

} // namespace

// ------------------------------------------------------------------ off line

TEST(GridOffLine, BoundByNameTheGridReadsAndWritesTheMemoryImage)
{
    TVykComPort port;  // never opened, no ECU attached
    TestGrid g;
    FuelMap(g, port);
    // 16 engine-speed and 12 load breakpoints, each axis ended by the marker.
    for (int i = 0; i < 16; ++i) quillon::SetU16LE(port.MapImage, kFuelRPM + 2 * i, uint16_t(500 * (i + 1)));
    quillon::SetU16LE(port.MapImage, kFuelRPM + 32, 0xFFFF);
    for (int i = 0; i < 12; ++i) quillon::SetU16LE(port.MapImage, kFuelLoad + 2 * i, uint16_t(10 * (i + 1)));
    quillon::SetU16LE(port.MapImage, kFuelLoad + 24, 0xFFFF);
    for (int l = 0; l < 12; ++l)
        for (int r = 0; r < 16; ++r) port.MapImage[size_t(48 * l + r)] = uint8_t(l * 16 + r);

    EXPECT_TRUE(g.ReadGridFromECU());
    EXPECT_EQ(g.ColCount(), 17);
    EXPECT_EQ(g.RowCount(), 13);
    EXPECT_EQ(g.Cells(0, 0), QStringLiteral("12/16"));
    EXPECT_EQ(g.GetColumnRange(16), 8000);
    EXPECT_EQ(g.GetRowRange(1), 120);  // row 1 holds the highest load
    EXPECT_EQ(g.GetBaseValue(1, 12), 0);
    EXPECT_EQ(g.GetBaseValue(16, 1), 11 * 16 + 15);

    // A typed value reaches the image at its location; a new heading too.
    g.SetCol(5);
    g.SetRow(12);  // ECU load row 0
    g.SetCells(5, 12, QStringLiteral("90"));
    EXPECT_TRUE(g.KeyDown(13, 0));
    EXPECT_EQ(port.MapImage[48 * 0 + 4], 90);
    EXPECT_FALSE(port.WriteError);  // off line the image counts as written
    ASSERT_TRUE(g.SetHeadings(2600, 10));
    EXPECT_EQ(quillon::GetU16LE(port.MapImage, kFuelRPM + 8), 2600);

    // Names of another form, or unknown, are refused and leave the grid as it was.
    TestGrid other;
    EXPECT_FALSE(BindGridAccessors(other, port, "SetEngineProtectRPM"));
    EXPECT_FALSE(BindGridAccessors(other, port, "SetFuelRPM"));
    EXPECT_FALSE(BindGridAccessors(other, port, "SetFuelMap1", "SetFuelMap2"));
    EXPECT_FALSE(BindGridAccessors(other, port, "SetFuelMap1", "SetFuelRPM", "SetNoSuchAxis"));
    EXPECT_EQ(other.ECU_ComPort(), nullptr);
    EXPECT_FALSE(other.OnWritetoECU);
    // A curve binds its cells alone.
    EXPECT_TRUE(BindGridAccessors(other, port, "GetAirTempCalibration"));
    EXPECT_TRUE(other.OnReadFromECU && other.OnWritetoECU);
    EXPECT_FALSE(other.OnReadRPMHeading);
}

// ------------------------------------------------------------------ simulator

class GridOnLink : public LinkFixture
{
protected:
    std::vector<uint32_t> Addresses(uint8_t command) const
    {
        std::vector<uint32_t> out;
        for (const auto &r : Requests(command)) out.push_back(r.Address);
        return out;
    }
};

TEST_F(GridOnLink, SmallSelectionsAreWrittenCellByCellLargeOnesAsBlocks)
{
    TestGrid g;
    FuelMap(g, port);
    g.SetColCount(49);
    g.SetRowCount(33);

    // 1 x 20 counts as small: each cell is written to the ECU at once.
    g.SetSelection({1, 1, 20, 1});
    g.KeyDown(kKeyPageUp, 0);
    std::vector<uint32_t> expected;
    for (int c = 1; c <= 20; ++c) expected.push_back(CellLocation(c, 1));
    EXPECT_EQ(Addresses(kWriteOff8), expected);
    EXPECT_TRUE(Requests(kBlockWriteOff).empty());
    EXPECT_EQ(sim.ReadByte(Space::OffChip, CellLocation(20, 1)), 1);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, CellLocation(21, 1)), 0);

    // 3 x 3 is not: the image takes the cells and the blocks that hold them (map
    // memory 1209 to 1307) are committed.
    sim.ClearLog();
    g.SetSelection({10, 5, 12, 7});
    g.KeyDown(kKeyPageUp, 0);
    g.KeyDown(kKeyPageUp, 0);
    EXPECT_TRUE(Requests(kWriteOff8).empty());
    EXPECT_EQ(Addresses(kBlockWriteOff), (std::vector<uint32_t>{1024, 1280, 1024, 1280}));
    EXPECT_EQ(sim.ReadByte(Space::OffChip, CellLocation(10, 5)), 2);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, CellLocation(12, 7)), 2);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, CellLocation(13, 7)), 0);
    // The earlier cells stay as the image holds them.
    EXPECT_EQ(sim.ReadByte(Space::OffChip, CellLocation(20, 1)), 1);
}

TEST_F(GridOnLink, WholeGridReadFromTheEcuStopsAtTheAxisEndMarkers)
{
    for (int i = 0; i < 8; ++i) sim.WriteWordBE(Space::OffChip, kFuelRPM + 2 * i, uint16_t(1000 * (i + 1)));
    sim.WriteWordBE(Space::OffChip, kFuelRPM + 16, 0xFFFF);
    for (int i = 0; i < 4; ++i) sim.WriteWordBE(Space::OffChip, kFuelLoad + 2 * i, uint16_t(25 * (i + 1)));
    sim.WriteWordBE(Space::OffChip, kFuelLoad + 8, 0xFFFF);
    for (int l = 0; l < 4; ++l)
        for (int r = 0; r < 8; ++r) sim.WriteByte(Space::OffChip, uint32_t(48 * l + r), uint8_t(100 + 8 * l + r));
    TestGrid g;
    FuelMap(g, port);
    EXPECT_TRUE(g.ReadGridFromECU());
    EXPECT_EQ(g.ColCount(), 9);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(ColumnBreakpoints(g), (std::vector<int>{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000}));
    EXPECT_EQ(RowBreakpoints(g), (std::vector<int>{100, 75, 50, 25}));
    EXPECT_EQ(RowValues(g, 4), (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107}));
    EXPECT_EQ(RowValues(g, 1), (std::vector<int>{124, 125, 126, 127, 128, 129, 130, 131}));
    EXPECT_EQ(g.GetHoldValue(8, 1), 131);
    // Every cell came over the wire (a late reply may repeat a read).
    EXPECT_GE(Requests(kReadOff8).size(), 32u);
    EXPECT_GE(Requests(kReadOff16).size(), 9u + 5u);
}

TEST_F(GridOnLink, WholeGridWriteSendsTheAxisBlockTheMapBlocksAndRestarts)
{
    TestGrid g;
    FuelMap(g, port);
    SixteenByTwelve(g);
    g.SetBaseValue(3, 12, 77);
    const int restarts = sim.ResetCount();
    g.WriteGridtoECU();
    // No single-value transaction: the cells (map memory 0 to 543) and the axes (with
    // their end markers) go by the blocks that hold them.
    EXPECT_TRUE(Requests(kWriteOff8).empty());
    EXPECT_TRUE(Requests(kWriteOff16).empty());
    EXPECT_EQ(Addresses(kBlockWriteOff), (std::vector<uint32_t>{0, 256, 512, kFuelLoad}));
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, kFuelRPM + 2 * 15), 8000);
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, kFuelRPM + 2 * 16), 0xFFFF);  // the end of the axis
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, kFuelLoad + 2 * 11), 120);
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, kFuelLoad + 2 * 12), 0xFFFF);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, 2), 77);
    // A variable map restarts the ECU after a full write.
    EXPECT_TRUE(linktest::WaitFor([&] { return sim.ResetCount() > restarts; }, 5000));
}

TEST_F(GridOnLink, AHeadingChangeGoesToTheEcuAtOnceWithItsEndMarker)
{
    TestGrid g;
    FuelMap(g, port);
    SixteenByTwelve(g);
    // The ECU holds the grid's axes, read (a breakpoint is judged with its neighbours
    // in the ECU): 500 to 8000 rpm, loads 10 to 120, each ended by the marker.
    for (uint32_t c = 0; c < 48; ++c) sim.WriteWordBE(Space::OffChip, kFuelRPM + 2 * c, c < 16 ? uint16_t(500 * (c + 1)) : 0xFFFF);
    for (uint32_t r = 0; r < 32; ++r) sim.WriteWordBE(Space::OffChip, kFuelLoad + 2 * r, r < 12 ? uint16_t(10 * (r + 1)) : 0xFFFF);
    ASSERT_TRUE(port.ReadOffBlock(kFuelLoad, 2, QStringLiteral("OFF")));
    sim.ClearLog();
    g.SetCol(16);
    g.SetRow(1);
    ASSERT_TRUE(g.SetHeadings(8500, 130));
    EXPECT_EQ(Addresses(kWriteOff16), (std::vector<uint32_t>{kFuelLoad + 2 * 11, kFuelLoad + 2 * 12,
                                                             kFuelRPM + 2 * 15, kFuelRPM + 2 * 16}));
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, kFuelRPM + 2 * 15), 8500);
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, kFuelRPM + 2 * 16), 0xFFFF);
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, kFuelLoad + 2 * 11), 130);

    // Out of order: refused before anything is sent.
    sim.ClearLog();
    g.SetCol(2);
    EXPECT_FALSE(g.SetHeadings(100, 130));
    EXPECT_TRUE(sim.RequestLog().empty());

    // The dyno key sends the current column's breakpoint.
    g.SetDynoTech(true);
    g.KeyDown('S', 0);
    const auto writes = Requests(kWriteOn16);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Value, 1000u);
}

// A grid with an affected grid: a step over a large selection puts both grids' cells in
// the image, then commits the main map's blocks and the affected map's blocks with
// them, so the ECU holds both copies; the percentage change does the same.
TEST_F(GridOnLink, AnAffectedGridCommitsItsBlocksWithTheMainGrid)
{
    constexpr uint32_t kFuelMap2 = 1536;
    TestGrid g, affected;
    FuelMap(g, port);
    g.SetColCount(49);
    g.SetRowCount(33);
    ASSERT_TRUE(BindGridAccessors(affected, port, "SetFuelMap2", "SetFuelRPM", "GetFuelLoad"));
    affected.SetECU_DescendingCols(false);
    affected.SetECU_DescendingRows(true);
    affected.SetECU_UpperLimit(255);
    affected.SetECU_TuneMemType(mtOffboard8);
    affected.SetECU_MemStart(kFuelMap2);
    affected.SetBlocks(6);
    affected.SetColCount(49);
    affected.SetRowCount(33);
    for (int r = 5; r <= 7; ++r)
        for (int c = 10; c <= 12; ++c) affected.SetBaseValue(c, r, uint16_t(c + r));
    g.SetAffectedGrid(&affected);

    g.SetSelection({10, 5, 12, 7});
    g.KeyDown(kKeyPageUp, 0);
    EXPECT_TRUE(Requests(kWriteOff8).empty());
    // The blocks of the cells changed: map 1's 1209 to 1307, map 2's 2745 to 2843.
    const std::vector<uint32_t> blocks = {1024, 1280, 2560, 2816};
    EXPECT_EQ(Addresses(kBlockWriteOff), blocks);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, CellLocation(10, 5)), 1);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, kFuelMap2 + CellLocation(10, 5)), 15);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, kFuelMap2 + CellLocation(12, 7)), 19);

    sim.ClearLog();
    affected.SetBaseValue(11, 6, 90);
    g.AdjustGrid(0.5);
    EXPECT_EQ(Addresses(kBlockWriteOff), blocks);
    EXPECT_EQ(sim.ReadByte(Space::OffChip, kFuelMap2 + CellLocation(11, 6)), 90);
}

// An ECU whose tune was never read: the image holds no map of it, so a large
// selection's change commits no block (that would carry the image's blank cells to the
// ECU); the user is told, and the grid hears of the failed write.
TEST_F(GridOnLink, NoBlockOfAnUnreadImageIsCommitted)
{
    quillon::test::ScriptedDialogs dialogs;
    port.RefuseEditsUntilRead = true;
    TestGrid g;
    FuelMap(g, port);
    g.SetColCount(49);
    g.SetRowCount(33);
    int errors = 0;
    g.OnWriteError = [&] { ++errors; };
    g.SetSelection({10, 5, 12, 7});
    g.AdjustGrid(0.5);
    EXPECT_TRUE(Requests(kBlockWriteOff).empty());
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(dialogs.Texts(), QStringList{UnreadImageEditMessage()});

    // Once read, the same change goes.
    port.AlreadyReadFromECU = true;
    g.AdjustGrid(0.5);
    EXPECT_EQ(Addresses(kBlockWriteOff), (std::vector<uint32_t>{1024, 1280}));
    EXPECT_EQ(errors, 1);
}


// A commit the ECU loses part of: the lost block is sent once more, then it and
// everything after it stay pending (nothing is dropped unsent), the grid hears of the
// failure, and the next commit sends them all. A row inserted into a map whose cells
// differ puts cells into three blocks and breakpoints into the axis block; a cell
// block and the axis block are lost in turn.
TEST_F(GridOnLink, ALostBlockStaysPendingAndTheNextCommitSendsIt)
{
    // Each round writes the map's first blocks again.
    SetReplyHorizon();
    for (const uint32_t lost : {256u, kFuelLoad}) {
        SCOPED_TRACE(lost);
        sim.Settle();
        for (uint32_t a = 0; a < 1024; ++a) sim.WriteByte(Space::OffChip, a, 0);
        port.MapImage.fill(0);
        // The link knows what the ECU holds in the blocks the map reaches (a partial
        // write carries the changes and, around them, what the ECU holds).
        ASSERT_TRUE(port.ReadMapBlocks({0, 256, 512, 768, kFuelLoad / 256 * 256}));
        TestGrid g;
        FuelMap(g, port);
        SixteenByTwelve(g);
        port.AlreadyReadFromECU = true;
        for (int r = 1; r <= 12; ++r)
            for (int c = 1; c <= 16; ++c) g.SetBaseValue(c, r, uint16_t(16 * r + c));
        g.WriteGridtoECU();
        ecuCheck.Verify(sim, port);
        int errors = 0;
        g.OnWriteError = [&] { ++errors; };

        // The ECU takes no write of that block (nor answers it) until told otherwise.
        auto losing = std::make_shared<std::atomic<bool>>(true);
        const auto original = sim.HandlerOf(kBlockWriteOff);
        sim.SetHandler(kBlockWriteOff, [original, losing, lost](quillon::ecusim::EcuSim &s,
                                                                 const quillon::ecusim::Request &r) -> std::optional<QByteArray> {
            if (r.Address == lost && *losing) return std::nullopt;
            return original(s, r);
        });
        SetReceiveTimeout(5);
        sim.ClearLog();
        g.insertrowDown(3);
        EXPECT_EQ(errors, 1);
        std::vector<uint32_t> sent = Addresses(kBlockWriteOff);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), lost), 2) << "the lost block sent once more";
        // From the map's first block on. (Where that block is read and written again
        // within the reply horizon, its read would wait for a way to leave it: its
        // changes then go alone, and it holds none.)
        EXPECT_TRUE(sent.front() == 0u || sent.front() == 256u) << sent.front();
        EXPECT_NONFATAL_FAILURE(ecuCheck.Verify(sim, port), "byte");

        // The ECU answers again; the grid's next commit (a step over a selection
        // elsewhere) sends what is still pending.
        *losing = false;
        SetReceiveTimeout(40);
        sim.ClearLog();
        g.SetSelection({1, 11, 3, 13});
        g.KeyDown(kKeyPageUp, 0);
        sent = Addresses(kBlockWriteOff);
        EXPECT_NE(std::find(sent.begin(), sent.end(), lost), sent.end());
        EXPECT_EQ(errors, 1);
        ecuCheck.Verify(sim, port);
        sim.SetHandler(kBlockWriteOff, original);
    }
}

namespace {

// The ECU takes no request of one command for one address (nor answers it) while
// *Losing holds.
void LoseAddress(quillon::ecusim::EcuSim &Sim, uint8_t Command, uint32_t Address, std::shared_ptr<std::atomic<bool>> Losing)
{
    const auto original = Sim.HandlerOf(Command);
    Sim.SetHandler(Command, [original, Losing, Address](quillon::ecusim::EcuSim &S,
                                                        const quillon::ecusim::Request &R) -> std::optional<QByteArray> {
        if (R.Address == Address && *Losing) return std::nullopt;
        return original(S, R);
    });
}

bool IsFuelAxisWrite(const quillon::ecusim::Request &R)
{
    return (R.Command == kBlockWriteOff || R.Command == kWriteOff16) && R.Address >= kFuelLoad && R.Address < kFuelLoad + 256;
}

} // namespace

// A row inserted into map 1 shifts map 2 (which takes its axes from map 1) too. The
// ECU takes map 1's cells but loses map 2's first block twice: no axis goes after it,
// whether the breakpoints go by the blocks that hold them or, their places unknown,
// as the axis block. The change stays pending on both maps and is reported; the next
// commit of map 1 alone (the ECU answering again) sends map 2's cells before the axis,
// restarts the ECU once, and the ECU holds the image.
TEST_F(GridOnLink, NoAxisIsSentAfterALostCellBlockEitherWayOfSendingIt)
{
    constexpr uint32_t kFuelMap2 = 1536;
    for (const bool axisBlock : {false, true}) {
        SCOPED_TRACE(axisBlock ? "the axis block" : "the breakpoints by their blocks");
        sim.Settle();
        for (uint32_t a = 0; a < 4096; ++a) sim.WriteByte(Space::OffChip, a, 0);
        port.MapImage.fill(0);
        // The link knows what the ECU holds in the blocks the maps reach (a partial
        // write carries the changes and, around them, what the ECU holds).
        std::vector<uint32_t> blocks{kFuelLoad / 256 * 256};
        for (uint32_t b = 0; b < 4096; b += 256) blocks.push_back(b);
        ASSERT_TRUE(port.ReadMapBlocks(blocks));
        TestGrid map1, map2;
        FuelMap(map1, port);
        ASSERT_TRUE(BindGridAccessors(map2, port, "SetFuelMap2", "SetFuelRPM", "GetFuelLoad"));
        map2.SetECU_DescendingCols(false);
        map2.SetECU_DescendingRows(true);
        map2.SetECU_UpperLimit(255);
        map2.SetECU_TuneMemType(mtOffboard8);
        map2.SetECU_MemStart(kFuelMap2);
        map2.SetParentGrid(&map1);
        map1.SetLinkGrid(&map2);
        if (axisBlock) {
            map1.OnRPMHeadingLocation = nullptr;
            map1.OnLoadHeadingLocation = nullptr;
        }
        SixteenByTwelve(map1);
        SixteenByTwelve(map2);
        port.AlreadyReadFromECU = true;
        for (int r = 1; r <= 12; ++r)
            for (int c = 1; c <= 16; ++c) {
                map1.SetBaseValue(c, r, uint16_t(16 * r + c));
                map2.SetBaseValue(c, r, uint16_t(200 - 16 * r + c));
            }
        map1.WriteGridtoECU();
        map2.WriteGridtoECU();
        ecuCheck.Verify(sim, port);
        int errors1 = 0, errors2 = 0;
        map1.OnWriteError = [&] { ++errors1; };
        map2.OnWriteError = [&] { ++errors2; };

        auto losing = std::make_shared<std::atomic<bool>>(true);
        const auto original = sim.HandlerOf(kBlockWriteOff);
        LoseAddress(sim, kBlockWriteOff, kFuelMap2, losing);
        SetReceiveTimeout(5);
        sim.ClearLog();
        const int restarts = sim.ResetCount();
        map1.insertrowDown(3);
        std::vector<quillon::ecusim::LogEntry> log = sim.RequestLog();
        const auto lost = std::find_if(log.begin(), log.end(), [&](const quillon::ecusim::LogEntry &e) {
            return e.Req.Command == kBlockWriteOff && e.Req.Address == kFuelMap2;
        });
        ASSERT_NE(lost, log.end());
        EXPECT_EQ(std::count_if(lost, log.end(), [&](const quillon::ecusim::LogEntry &e) {
                      return e.Req.Command == kBlockWriteOff && e.Req.Address == kFuelMap2;
                  }),
                  2)
            << "the lost block sent once more";
        EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const quillon::ecusim::LogEntry &e) { return IsFuelAxisWrite(e.Req); }))
            << "no axis write while a map's cells are missing";
        EXPECT_EQ(sim.ResetCount(), restarts);
        EXPECT_TRUE(map1.ChangePending());
        EXPECT_TRUE(map2.ChangePending());
        EXPECT_TRUE(map2.SaveChanges());
        EXPECT_GE(errors1, 1);
        EXPECT_GE(errors2, 1);
        EXPECT_NONFATAL_FAILURE(ecuCheck.Verify(sim, port), "byte");

        // The ECU answers again; a cell of map 1 typed and entered is the next commit.
        *losing = false;
        SetReceiveTimeout(40);
        sim.ClearLog();
        map1.SetBaseValue(2, 2, 99);
        EXPECT_TRUE(map1.WriteToECU(2, 2, true));
        log = sim.RequestLog();
        int lastCells = -1, firstAxis = -1;
        for (int i = 0; i < int(log.size()); ++i) {
            if (IsFuelAxisWrite(log[size_t(i)].Req)) {
                if (firstAxis < 0) firstAxis = i;
            } else if (log[size_t(i)].Req.Command == kBlockWriteOff) {
                lastCells = i;
            }
        }
        ASSERT_GE(firstAxis, 0) << "the axis went";
        EXPECT_GT(firstAxis, lastCells) << "after every map's cells";
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const quillon::ecusim::LogEntry &e) {
            return e.Req.Command == kBlockWriteOff && e.Req.Address == kFuelMap2;
        }));
        EXPECT_TRUE(linktest::WaitFor([&] { return sim.ResetCount() == restarts + 1; }, 5000)) << "one restart";
        EXPECT_FALSE(map1.ChangePending());
        EXPECT_FALSE(map2.ChangePending());
        EXPECT_EQ(sim.ReadByte(Space::OffChip, uint32_t(48 * map1.EcuRow(2) + map1.EcuColumn(2))), 99);
        ecuCheck.Verify(sim, port);
        sim.SetHandler(kBlockWriteOff, original);
    }
}

// A breakpoint the ECU does not take (the column's, then the row's) is reported to the
// grid and stays pending; the next commit sends it.
TEST_F(GridOnLink, ABreakpointTheEcuDidNotTakeIsReportedAndSentWithTheNextCommit)
{
    for (const bool column : {true, false}) {
        SCOPED_TRACE(column ? "column" : "row");
        TestGrid g;
        FuelMap(g, port);
        SixteenByTwelve(g);
        port.AlreadyReadFromECU = true;
        g.WriteGridtoECU();
        int errors = 0;
        g.OnWriteError = [&] { ++errors; };
        g.SetCol(5);
        g.SetRow(6);
        // Column 5 is ECU column 4; row 6 of 12 descending is ECU row 6.
        const uint32_t colAt = kFuelRPM + 2 * 4, rowAt = kFuelLoad + 2 * 6;
        const uint16_t col = column ? 2600 : 2500, row = column ? 70 : 65;
        auto losing = std::make_shared<std::atomic<bool>>(true);
        const auto original = sim.HandlerOf(kWriteOff16);
        LoseAddress(sim, kWriteOff16, column ? colAt : rowAt, losing);
        SetReceiveTimeout(5);
        ASSERT_TRUE(g.SetHeadings(col, row));
        EXPECT_GE(errors, 1);
        EXPECT_TRUE(g.ChangePending());
        EXPECT_NE(sim.ReadWordBE(Space::OffChip, column ? colAt : rowAt), column ? col : row);
        EXPECT_EQ(sim.ReadWordBE(Space::OffChip, column ? rowAt : colAt), column ? row : col) << "the other one went";
        EXPECT_NONFATAL_FAILURE(ecuCheck.Verify(sim, port), "byte");

        *losing = false;
        SetReceiveTimeout(40);
        const int before = errors;
        g.SetBaseValue(1, 1, 7);
        EXPECT_TRUE(g.WriteToECU(1, 1, true));
        EXPECT_EQ(errors, before);
        EXPECT_FALSE(g.ChangePending());
        EXPECT_EQ(sim.ReadWordBE(Space::OffChip, colAt), col);
        EXPECT_EQ(sim.ReadWordBE(Space::OffChip, rowAt), row);
        ecuCheck.Verify(sim, port);
        sim.SetHandler(kWriteOff16, original);
    }
}

// With the ECU's tune neither read nor opened, an edit of the axis points is refused as
// a cell's is: nothing goes to the ECU, the user is told once per edit and the grid
// hears of the failed write.
TEST_F(GridOnLink, AxisPointsEditedBeforeAnyReadAreRefused)
{
    quillon::test::ScriptedDialogs dialogs;
    port.RefuseEditsUntilRead = true;
    TestGrid g;
    FuelMap(g, port);
    SixteenByTwelve(g);
    int errors = 0;
    g.OnWriteError = [&] { ++errors; };
    const struct
    {
        const char *Name;
        std::function<void()> Edit;
    } edits[] = {
        {"headings", [&] {
             g.SetCol(5);
             g.SetRow(6);
             (void)g.SetHeadings(2600, 65);
         }},
        {"insert row", [&] { g.insertrowDown(3); }},
        {"delete row", [&] { g.DeleteRowUp(4); }},
        {"insert column", [&] { g.insertColright(3); }},
        {"delete column", [&] { g.DeleteColleft(4); }},
        {"new grid", [&] { (void)g.CreateMAP(7200, 400, 13, 10, true, true, true); }},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.Name);
        sim.ClearLog();
        dialogs.Messages.clear();
        const int before = errors;
        e.Edit();
        QCoreApplication::processEvents();
        for (const uint8_t write : {kWriteOff8, kWriteOff16, kWriteOn16, uint8_t(5), uint8_t(20), kBlockWriteOff})
            EXPECT_TRUE(Requests(write).empty()) << "command " << int(write);
        EXPECT_EQ(dialogs.Texts(), QStringList{UnreadImageEditMessage()});
        EXPECT_GT(errors, before);
    }
}

} // namespace grid_link_test_cases
