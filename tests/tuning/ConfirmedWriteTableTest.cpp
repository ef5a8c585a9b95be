// Writes through the simulator's fault layer at the protocol's own timings: the same
// place is written, an earlier write's reply comes again some time later, and the
// last request never reaches the ECU. The copy repeats what that last request's
// acknowledgement would (a block acknowledgement carries no data at all), so only a
// read-back tells them apart: the ECU must hold what the image holds, or the failure
// is reported. The last request is always lost here, so the report is the one right
// outcome. One row per kind of write and lateness of the copy: within the link's
// whole wait, and past it.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "BoundWidgetUtil.h"
#include "EcuImagesFixture.h"
#include "FuelTestUtil.h"
#include "ScriptedDialogs.h"
#include "VykGrid.h"
#include "PendingChanges.h"

namespace confirmed_write_table {

using namespace fueltest;
using quillon::ecusim::Faults;
using quillon::ecusim::Space;

namespace {

enum class Write {
    SingleValue,  // one word written three times: 0x2222, 0x3333, 0x2222
    FuelCell,     // a fuel map cell: Page Up, Page Down, Page Up
    OffChipBlock, // a map block as the grids commit it: D1, then D2
    OnChipBlock,  // part of an on-chip block as the grids commit it: D1, then D2
};
// Later than every write's whole wait at the protocol's timings (a single write's or an
// off-chip block's: ten receives of 15 ms, each after a 100 ms pause).
constexpr int kPastTheWholeWait = 1500;

struct Row
{
    Write What;
    int CopyMs; // the first reply's copy follows it this much later
};

const char *Name(Write W)
{
    switch (W) {
    case Write::SingleValue: return "SingleValue";
    case Write::FuelCell: return "FuelCell";
    case Write::OffChipBlock: return "OffChipBlock";
    case Write::OnChipBlock: return "OnChipBlock";
    }
    return "";
}

void PrintTo(const Row &R, std::ostream *Out) { *Out << Name(R.What) << ", copy after " << R.CopyMs << " ms"; }

std::string CaseName(const ::testing::TestParamInfo<Row> &Info)
{
    return std::string(Name(Info.param.What)) + "CopyAfter" + std::to_string(Info.param.CopyMs) + "ms";
}

class WriteUnderLateCopies : public FilledEcu, public ::testing::WithParamInterface<Row>
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        ExpectEcuDiffers("the last request is always lost: the failure is reported and the image keeps the value the "
                         "ECU did not take (the case compares the ECU with the image itself)");
    }
    // The first reply to Command is copied CopyMs later; the Lost-th request of Command
    // never reaches the ECU. Other commands (the read-backs) pass untouched.
    void LateCopyAndLoss(uint8_t Command, int Lost)
    {
        Faults f;
        f.OnlyCommand = Command;
        f.ApplyToNext = 1;
        f.DuplicateFraction = 1.0;
        f.DuplicateGapMs = GetParam().CopyMs;
        f.LoseRequests = {Lost};
        sim.SetFaults(f);
    }
    void ExpectTheFaultsHappened()
    {
        const quillon::ecusim::FaultTally t = sim.Tally();
        EXPECT_EQ(t.Duplicated, 1);
        EXPECT_EQ(t.RequestsLost, 1);
    }
};

} // namespace

TEST_P(WriteUnderLateCopies, TheEcuHoldsTheImageOrTheFailureIsReported)
{
    switch (GetParam().What) {
    case Write::SingleValue: {
        SetTimings(); // the protocol's own waits
        LateCopyAndLoss(8, 3);
        bool ok = false;
        for (uint32_t value : {0x2222u, 0x3333u, 0x2222u}) {
            uint32_t v = value;
            ok = port.WriteMem(700, 1, QStringLiteral("OFF16"), v);
            if (value == 0x3333) {
                ASSERT_TRUE(ok);
            }
        }
        const uint16_t ecu = sim.ReadWordBE(Space::OffChip, 700);
        EXPECT_TRUE(!ok || ecu == 0x2222) << "reported written, the ECU holds " << ecu;
        EXPECT_FALSE(ok);
        EXPECT_EQ(ecu, 0x3333);
        break;
    }
    case Write::FuelCell: {
        // Fuel map 1 on a kPa load, twelve speeds by nine loads, every cell 100.
        for (auto [row, v] : std::initializer_list<std::pair<quillon::accessors::RowId, uint8_t>>{
                 {row_LoadSource1, 1}, {row_UseFlexFuel, 0}, {row_NumberOfCylinders, 4}, {row_SyncPulse, 0}})
            sim.WriteByte(Space::OnChip, EcuAddress(row), v);
        for (int c = 0; c < 48; ++c) sim.WriteWordBE(Space::OffChip, 15424 + 2 * c, c < 12 ? uint16_t(600 + 400 * c) : 0xFFFF);
        for (int r = 0; r < 32; ++r) sim.WriteWordBE(Space::OffChip, 15360 + 2 * r, r < 9 ? uint16_t(60 + 40 * r) : 0xFFFF);
        sim.WriteBytes(Space::OffChip, 0, std::vector<uint8_t>(48 * 32, 100));
        HostState host;
        quillon::test::ScriptedDialogs dialogs;
        dialogs.DefaultAnswer = quillon::TMsgResult::Yes;
        TfrmFuelTune fuel(&port, host.Host());
        ASSERT_TRUE(port.GetECUMem(false));
        fuel.ReadECUBuffer();
        port.SetECUUpdated(false);
        auto *grid = fuel.findChild<TVykGrid *>(QStringLiteral("LoadGrid"));
        ASSERT_NE(grid, nullptr);
        grid->SetCol(3);
        grid->SetRow(3);
        grid->SetSelection({3, 3, 3, 3});
        int errors = 0;
        grid->OnWriteError = [&] { ++errors; };

        SetTimings(); // the protocol's own waits
        sim.ClearLog();
        LateCopyAndLoss(6, 3);
        for (int key : {Qt::Key_PageUp, Qt::Key_PageDown}) {
            boundtest::PressKey(grid, key);
            ASSERT_EQ(errors, 0);
        }
        boundtest::PressKey(grid, Qt::Key_PageUp);
        EXPECT_EQ(sim.CountRequests(6), 3); // one cell, one write a key

        // Every map the cell could touch, against the image: only the cell differs,
        // and only with its write reported failed.
        const std::vector<uint8_t> map = MapPC();
        int differ = 0;
        for (size_t i = 0; i < map.size(); ++i) differ += map[i] != port.MapImage[i];
        EXPECT_TRUE(differ == 0 || (errors > 0 && port.WriteError)) << differ << " bytes differ, nothing reported";
        EXPECT_EQ(differ, 1);
        EXPECT_EQ(errors, 1);
        EXPECT_TRUE(port.WriteError);
        EXPECT_EQ(grid->GetBaseValue(3, 3), 101);
        EXPECT_TRUE(port.ECUUpdated()); // the quit question asks about the unsent cell
        break;
    }
    case Write::OffChipBlock:
    case Write::OnChipBlock: {
        const bool off = GetParam().What == Write::OffChipBlock;
        // Area 4 of the map memory, a whole block; or 40 bytes inside on-chip block 3.
        const uint32_t address = off ? 0xC400 : 0x13F440;
        const size_t length = off ? 256 : 40;
        const std::span<uint8_t> image = off ? std::span<uint8_t>(port.MapImage).subspan(address, length)
                                             : std::span<uint8_t>(port.OnChipBlock3Image).subspan(0x40, length);
        auto commit = [&](uint8_t Fill) {
            std::fill(image.begin(), image.end(), Fill);
            // The tuner's change (a partial write carries no other bytes of the image).
            port.PendingChanges().NoteChange(!off, address, length, true);
            if (off) port.SetOffChipMemBlock(1, address);
            else port.SetOnChipMemBlock(uint16_t(length), address);
            return !port.ReadError;
        };
        // Both fills lie inside the records of the bytes they cover (ICam1TempComp's
        // 0 to 200 on chip), so only the late copies stand in the writes' way.
        const uint8_t first = off ? 0xD1 : 0xC1, second = off ? 0xD2 : 0xC2;
        SetTimings(); // the protocol's own waits
        LateCopyAndLoss(off ? 22 : 20, 2);
        ASSERT_TRUE(commit(first));
        const bool ok = commit(second);
        const std::vector<uint8_t> ecu = sim.ReadBytes(off ? Space::OffChip : Space::OnChip, address, length);
        EXPECT_TRUE(!ok || std::equal(ecu.begin(), ecu.end(), image.begin())) << "reported written, the ECU differs";
        EXPECT_FALSE(ok);
        EXPECT_EQ(ecu, std::vector<uint8_t>(length, first));
        break;
    }
    }
    ExpectTheFaultsHappened();
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteUnderLateCopies,
    ::testing::ValuesIn(std::vector<Row>{
        {Write::SingleValue, 60}, {Write::SingleValue, 300}, {Write::SingleValue, 700}, {Write::SingleValue, kPastTheWholeWait},
        {Write::FuelCell, 60}, {Write::FuelCell, 300}, {Write::FuelCell, 700}, {Write::FuelCell, kPastTheWholeWait},
        {Write::OffChipBlock, 60}, {Write::OffChipBlock, 300}, {Write::OffChipBlock, 700}, {Write::OffChipBlock, kPastTheWholeWait},
        {Write::OnChipBlock, 60}, {Write::OnChipBlock, 300}, {Write::OnChipBlock, 700}, {Write::OnChipBlock, kPastTheWholeWait}}),
    CaseName);

} // namespace confirmed_write_table
