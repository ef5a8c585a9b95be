// A legal change of two cells commits bytes around them (a whole off-chip block, or
// the on-chip bytes from the first changed cell to the last). Around the changed cells
// the commit carries what the ECU is known to hold: a neighbour the image holds outside
// its record that the tuner did not change (an opened tune's) never goes; the ECU ends
// holding its own bytes and the tuner's change, nothing else.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BoundWidgetUtil.h"
#include "EcuImagesFixture.h"
#include "FuelTestUtil.h"
#include "IgnitionTune.h"
#include "MapScreensOnSimulator.h"
#include "MapSimSeed.h"
#include "ScriptedDialogs.h"
#include "VykGrid.h"
#include "link/accessors/AccessorRecord.h"
#include "PendingChanges.h"

namespace grid_wire_rule_sim_test {

using namespace fueltest;
using quillon::bound::TGridRect;
using quillon::ecusim::Space;
namespace qa = quillon::accessors;

struct Case
{
    bool Fuel;
    const char *Grid;
    qa::RowId Row;
    uint32_t Low, High; // the record, as a literal
    int Column;         // the planted cell [Column, 0]
    uint8_t Bad;        // one past the record's top
    const char *Named;
};

const Case kCases[] = {
    {false, "AntiLagGrid", qa::row_AntiLagMap, 2, 190, 5, 191, "AntiLagMap [5, 0] holds 191"},
    {true, "ICamGrid", qa::row_ICamMap, 0, 250, 5, 251, "ICamMap [5, 0] holds 251"},
    {true, "ICam1Grid", qa::row_ICam1TempComp, 0, 200, 8, 201, "ICam1TempComp [8, 0] holds 201"},
};

class GridWireRule : public FilledEcu, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        dialogs.DefaultAnswer = quillon::TMsgResult::Yes;
        ASSERT_TRUE(port.GetECUMem(false));
        if (GetParam().Fuel) {
            fuel = std::make_unique<TfrmFuelTune>(&port, host.Host());
            fuel->ReadECUBuffer();
            grid = fuel->findChild<TVykGrid *>(QLatin1String(GetParam().Grid));
        } else {
            ignition = std::make_unique<TfrmIgnitionTune>(&port);
            ignition->ReadECUBuffer();
            grid = ignition->findChild<TVykGrid *>(QLatin1String(GetParam().Grid));
        }
        ASSERT_NE(grid, nullptr);
    }
    // The grid cells at the ECU's columns 6 and 7 of rows 0 and 1, selected: beside the
    // planted cell, in its off-chip block, and around it on chip.
    void SelectNeighbours()
    {
        int c0 = -1, c1 = -1, r0 = -1, r1 = -1;
        for (int c = 1; c < grid->ColCount(); ++c) {
            if (grid->EcuColumn(c) == 6) c0 = c;
            if (grid->EcuColumn(c) == 7) c1 = c;
        }
        for (int r = 1; r < grid->RowCount(); ++r) {
            if (grid->EcuRow(r) == 0) r0 = r;
            if (grid->EcuRow(r) == 1) r1 = r;
        }
        ASSERT_TRUE(c0 > 0 && c1 > 0 && r0 > 0 && r1 > 0);
        const TGridRect s{std::min(c0, c1), std::min(r0, r1), std::max(c0, c1), std::max(r0, r1)};
        grid->SetCol(s.Left);
        grid->SetRow(s.Top);
        grid->SetSelection(s);
    }
    HostState host;
    quillon::test::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmFuelTune> fuel;
    std::unique_ptr<TfrmIgnitionTune> ignition;
    TVykGrid *grid = nullptr;
};

TEST_P(GridWireRule, PlusOneOnTwoCellsNeverCarriesANeighbourOutsideItsRecord)
{
    const Case &c = GetParam();
    const qa::Row &row = qa::RowOf(c.Row);
    EXPECT_EQ(qa::RangeOf(row), (qa::RawRange{c.Low, c.High}));
    const uint32_t at = row.Location + uint32_t(c.Column);
    const bool onChip = row.kind == qa::Kind::ON8;
    const Space space = onChip ? Space::OnChip : Space::OffChip;
    const uint8_t ecuHeld = sim.ReadByte(space, at);
    ASSERT_NE(ecuHeld, c.Bad);
    if (onChip) port.OnChipBlock3Image.at(at - TVykComPort::Block3Base) = c.Bad;
    else port.MapImage.at(at) = c.Bad;

    const auto onBefore = sim.ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
    const auto offBefore = sim.ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);
    int errors = 0;
    grid->OnWriteError = [&] { ++errors; };
    dialogs.Messages.clear();
    sim.ClearLog();
    SelectNeighbours();
    grid->AdjustGridbyValue(1);
    const QString told = dialogs.Texts().join('|');
    EXPECT_EQ(errors, 0) << told.toStdString();
    EXPECT_FALSE(told.contains("Nothing was sent to the ECU")) << told.toStdString();
    EXPECT_GT(sim.CountRequests(20) + sim.CountRequests(22), 0);
    // Before the first write, of the block around the planted value (the identity may be
    // read again: the ECU's values outside their records go back).
    int tuneReads = 0;
    for (const quillon::ecusim::LogEntry &e : sim.RequestLog()) {
        if (e.Req.Command == 20 || e.Req.Command == 22) break;
        const uint32_t size = e.Req.Command == 21 ? 256 : e.Req.Command == 19 ? 64 : 0;
        tuneReads += e.Req.Address <= at && at < e.Req.Address + size;
    }
    // What the whole read brought may be old by the write (another tool may have
    // written it): the block is read again, once, unless the write does not carry it.
    EXPECT_LE(tuneReads, 1) << "the block around the planted value is read at most once before the write";
    EXPECT_EQ(sim.ReadByte(space, at), ecuHeld) << "the neighbour the tuner did not change";
    // The ECU changed in the four selected cells alone, to what the image holds.
    const auto onAfter = sim.ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
    const auto offAfter = sim.ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);
    const auto &before = onChip ? onBefore : offBefore;
    const auto &after = onChip ? onAfter : offAfter;
    EXPECT_EQ(onChip ? offAfter : onAfter, onChip ? offBefore : onBefore);
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] == before[i]) continue;
        ++changed;
        EXPECT_EQ(after[i], onChip ? port.OnChipBlock3Image.at(i - TVykComPort::Block3Base) : port.MapImage.at(i))
            << "byte " << i;
    }
    EXPECT_EQ(changed, 4);
    EXPECT_EQ(port.UnsentBytes(), 0u);
    // The image keeps its own value there (the fixture's check: put back as the ECU holds it).
    if (onChip) port.OnChipBlock3Image.at(at - TVykComPort::Block3Base) = ecuHeld;
    else port.MapImage.at(at) = ecuHeld;
}

INSTANTIATE_TEST_SUITE_P(Maps, GridWireRule, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &I) { return std::string(I.param.Grid); });

// The maps of 12 speeds and 9 loads, the ECU and the image inside their records, read;
// a screen opened by the test.
class SeededMaps : public mapsim::MapScreensOnSimulator
{
protected:
    void SetUp() override
    {
        MapScreensOnSimulator::SetUp();
        Start s;
        s.Fuel = s.Ignition = s.Shown = s.ReplyHorizon = false;
        OpenScreens(s);
    }
    TVykGrid *OpenGrid(bool Ignition, const char *Name)
    {
        if (Ignition) {
            ignition = std::make_unique<TfrmIgnitionTune>(&port);
            ignition->ReadECUBuffer();
            screen = ignition.get();
        } else {
            fuel = std::make_unique<TfrmFuelTune>(&port, host.Host());
            fuel->ReadECUBuffer();
            screen = fuel.get();
        }
        return Grid(screen, Name);
    }
};

// Insert Column moves the speed axis beside the load axis: a load point the image holds
// falling (FuelLoad [5] at 10 after 220), which the ECU does not hold, never reaches
// the ECU with it, and whatever the command writes is sent or refused whole.
class AxisWireRule : public SeededMaps
{
protected:
    void SetUp() override
    {
        SeededMaps::SetUp();
        grid = OpenGrid(false, "LoadGrid");
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(grid->Allowinsert());
    }
};

TEST_F(AxisWireRule, InsertColumnNeverSendsAFallingLoadPoint)
{
    const uint32_t load = qa::RowOf(qa::row_FuelLoad).Location;
    ASSERT_EQ(load, 15360u);
    ASSERT_EQ(sim.ReadWordBE(Space::OffChip, load + 8), 220); // point 4
    ASSERT_EQ(sim.ReadWordBE(Space::OffChip, load + 10), 260); // point 5
    // 10 after 220: one point below the one before it, planted in the image only.
    const auto planted = ecuCheck.AllowEcuDifferenceWhile(Space::OffChip, load + 10, 2, "a load point planted in the image");
    port.MapImage[load + 10] = 10;
    port.MapImage[load + 11] = 0;

    dialogs.Messages.clear();
    sim.ClearLog();
    grid->insertColright(3);
    EXPECT_GT(sim.CountRequests(22) + sim.CountRequests(6), 0) << "the inserted column is written";
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, load + 10), 260);
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, load + 8), 220);
    // Refused or not written, the point is either named or left alone.
    const QString told = dialogs.Texts().join('|');
    if (told.contains("Nothing was sent to the ECU")) {
        EXPECT_TRUE(told.contains("FuelLoad [5] holds 10")) << told.toStdString();
    }
    ExpectEcuDiffers("the falling load point planted in the image is never sent");
}

// Every multi-cell command of both map screens, and every row, column, heading and
// new-grid command of their axes, with one cell outside its record in a block the
// command writes but no cell it changes: a cell of a map of the command's axis beyond
// the 12 columns in use (ICamMap [20, r] at 251 on the fuel screen, 0 to 250;
// AntiLagMap [20, r] at 191 on the ignition screen, 2 to 190). Nothing reaches the ECU
// and the value is named; once the ECU holds it (read), the whole map written sends
// what stayed pending and the ECU holds the image.
namespace {

enum class Cmd {
    PageUp, PageDown, PlusOne, Percent, SetValue, PercentWhole, InterpolateRow, InterpolateColumn, Trim, WholeMap,
    InsertColumn, DeleteColumn, InsertRow, DeleteRow, Headings, NewGrid
};

struct CommandCase
{
    bool Ignition;
    Cmd Command;
    const char *Name;
};

std::vector<CommandCase> CommandCases()
{
    const std::pair<Cmd, const char *> commands[] = {
        {Cmd::PageUp, "PageUp"},         {Cmd::PageDown, "PageDown"},
        {Cmd::PlusOne, "PlusOne"},       {Cmd::Percent, "Percent"},
        {Cmd::SetValue, "SetValue"},     {Cmd::PercentWhole, "PercentOfTheWholeMap"},
        {Cmd::InterpolateRow, "InterpolateByRow"}, {Cmd::InterpolateColumn, "InterpolateByColumn"},
        {Cmd::Trim, "Trim"},             {Cmd::WholeMap, "WholeMapWritten"},
        {Cmd::InsertColumn, "InsertColumn"}, {Cmd::DeleteColumn, "DeleteColumn"},
        {Cmd::InsertRow, "InsertRow"},   {Cmd::DeleteRow, "DeleteRow"},
        {Cmd::Headings, "ChangeHeadings"}, {Cmd::NewGrid, "CreateNewGrid"},
    };
    std::vector<CommandCase> out;
    for (const bool ignition : {false, true})
        for (const auto &[c, name] : commands) out.push_back({ignition, c, name});
    return out;
}

class MapCommandWireRule : public SeededMaps, public ::testing::WithParamInterface<CommandCase>
{
protected:
    void SetUp() override
    {
        SeededMaps::SetUp();
        const bool axis = GetParam().Command >= Cmd::InsertColumn;
        grid = GetParam().Ignition ? OpenGrid(true, axis ? "IgnitionGrid" : "AntiLagGrid")
                                   : OpenGrid(false, axis ? "LoadGrid" : "ICamGrid");
        ASSERT_NE(grid, nullptr);
    }
    void SelectBlock()
    {
        grid->SetCol(2);
        grid->SetRow(2);
        grid->SetSelection({2, 2, 4, 4});
    }
    void Run(Cmd C)
    {
        TVykGrid *g = grid;
        switch (C) {
        case Cmd::PageUp: SelectBlock(); boundtest::PressKey(g, Qt::Key_PageUp); break;
        case Cmd::PageDown: SelectBlock(); boundtest::PressKey(g, Qt::Key_PageDown); break;
        case Cmd::PlusOne: SelectBlock(); g->AdjustGridbyValue(1); break;
        case Cmd::Percent: SelectBlock(); g->AdjustGrid(0.1); break;
        case Cmd::SetValue: SelectBlock(); g->SetGrid(g->CellNumberValue(3, 3) + 1); break;
        case Cmd::PercentWhole:
            g->SetCol(1);
            g->SetRow(1);
            g->SetSelection({1, 1, g->ColCount() - 1, g->RowCount() - 1});
            g->AdjustGrid(-0.05);
            break;
        case Cmd::InterpolateRow: SelectBlock(); g->ExtrapColumns(); break;
        case Cmd::InterpolateColumn: SelectBlock(); g->ExtrapRows(); break;
        case Cmd::Trim: g->TrimGrid(0.97); break;
        case Cmd::WholeMap: g->WriteGridtoECU(); break;
        case Cmd::InsertColumn: g->insertColright(3); break;
        case Cmd::DeleteColumn: g->DeleteColleft(4); break;
        case Cmd::InsertRow: g->insertrowDown(3); break;
        case Cmd::DeleteRow: g->DeleteRowUp(4); break;
        case Cmd::Headings:
            g->SetCol(2);
            g->SetRow(2);
            EXPECT_TRUE(g->SetHeadings((g->ColHeadingValue(1) + g->ColHeadingValue(3)) / 2,
                                       (g->RowHeadingValue(1) + g->RowHeadingValue(3)) / 2));
            break;
        case Cmd::NewGrid: EXPECT_TRUE(g->CreateMAP(7200, 400, 13, 10, true, true, true)); break;
        }
    }
};

} // namespace

TEST_P(MapCommandWireRule, NothingGoesWithAValueOutsideItsRecordUntilTheEcuHoldsIt)
{
    const bool ign = GetParam().Ignition;
    const qa::Row &row = qa::RowOf(ign ? qa::row_AntiLagMap : qa::row_ICamMap);
    EXPECT_EQ(qa::RangeOf(row), ign ? (qa::RawRange{2, 190}) : (qa::RawRange{0, 250}));
    const uint8_t bad = ign ? 191 : 251; // one past the top
    // In the block of the selection's middle row (a map command) or of row 0 (a row or
    // column command rewrites every map of the axis).
    const Cmd command = GetParam().Command;
    const uint32_t ecuRow = command < Cmd::InsertColumn ? uint32_t(grid->EcuRow(3)) : 0;
    const uint32_t at = row.Location + 48 * ecuRow + 20;
    // New breakpoints go as single values, each its own record's (typed or computed
    // inside it); they carry no other location, and the maps' cells go in blocks of maps
    // whose records take every byte: the planted cell is written by neither.
    const bool covered = command != Cmd::Headings && command != Cmd::NewGrid;
    ASSERT_NE(sim.ReadByte(Space::OffChip, at), bad);
    port.MapImage.at(at) = bad;
    // The tuner's change (a commit carries no byte of the image the tuner did not change).
    port.PendingChanges().NoteChange(false, at, 1, true);

    const auto onBefore = sim.ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize);
    const auto offBefore = sim.ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);
    dialogs.Messages.clear();
    sim.ClearLog();
    Run(command);
    const QString told = dialogs.Texts().join('|');
    if (covered) {
        EXPECT_EQ(Writes(), 0);
        EXPECT_EQ(sim.ReadBytes(Space::OnChip, 0, quillon::ecusim::kOnChipSize), onBefore);
        EXPECT_EQ(sim.ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize), offBefore);
        const QString named = QStringLiteral("%1 [20, %2] holds %3").arg(ign ? "AntiLagMap" : "ICamMap").arg(ecuRow).arg(bad);
        EXPECT_TRUE(told.contains("Nothing was sent to the ECU")) << told.toStdString();
        EXPECT_TRUE(told.contains(named)) << told.toStdString();
    } else {
        EXPECT_GT(Writes(), 0);
        EXPECT_NE(sim.ReadByte(Space::OffChip, at), bad);
        EXPECT_FALSE(told.contains("Nothing was sent to the ECU")) << told.toStdString();
    }

    // The ECU comes to hold that value, and a read says so: the map written whole sends
    // what stayed pending, and the ECU ends holding the image (the fixture's check).
    sim.WriteByte(Space::OffChip, at, bad);
    ASSERT_TRUE(port.ReadOffBlock(at, 2, QStringLiteral("OFF")));
    sim.ClearLog();
    grid->WriteGridtoECU();
    EXPECT_GT(Writes(), 0);
    EXPECT_FALSE(grid->ChangePending());
    EXPECT_EQ(sim.ReadByte(Space::OffChip, at), bad);
}

INSTANTIATE_TEST_SUITE_P(BothMapScreens, MapCommandWireRule, ::testing::ValuesIn(CommandCases()),
                         [](const ::testing::TestParamInfo<CommandCase> &I) {
                             return std::string(I.param.Ignition ? "Ignition" : "Fuel") + I.param.Name;
                         });

} // namespace grid_wire_rule_sim_test
