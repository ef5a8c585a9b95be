// Every map grid of the fuel and ignition screens against the ECU simulator, one
// connection per grid: after each command that changes more than one cell, the
// simulator's memory equals the link's image over the maps, axes, parameter block and
// on-chip block 3 (so what the screen shows is what the ECU runs); and a commit the ECU
// does not answer is reported to the grid like a failed cell write.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "MapSimSeed.h"
#include "BoundWidgetUtil.h"
#include "EcuImagesFixture.h"
#include "FuelTestUtil.h"
#include "IgnitionTune.h"
#include "ScriptedDialogs.h"
#include "VykCombo.h"
#include "VykGrid.h"

namespace map_commit_sim_test_cases {

using namespace fueltest;
using quillon::bound::TGridRect;
using quillon::ecusim::Space;

namespace {

enum class On { Fuel, Ignition };
struct MapGrid
{
    On Screen;
    const char *Name;
};
// Fuel maps 1 and 2, target and measured, injection, throttle, cams and their
// temperature tables, the engine-temperature maps, the compensation tables; ignition
// maps 1 and 2, anti-lag and the ignition compensation tables.
const MapGrid kMapGrids[] = {
    {On::Fuel, "LoadGrid"},         {On::Fuel, "LoadGrid2"},         {On::Fuel, "AutoTuneGrid"},
    {On::Fuel, "ActualGrid"},       {On::Fuel, "SeqInjGrid"},        {On::Fuel, "ThrottleGrid"},
    {On::Fuel, "ICamGrid"},         {On::Fuel, "ECamGrid"},          {On::Fuel, "ICam1Grid"},
    {On::Fuel, "ICam2Grid"},        {On::Fuel, "ECam1Grid"},         {On::Fuel, "ECam2Grid"},
    {On::Fuel, "MainETC"},          {On::Fuel, "EthanolETC"},        {On::Fuel, "FuelOveride"},
    {On::Fuel, "EthanolComp"},      {On::Fuel, "FuelAirTempGrid"},   {On::Fuel, "BaroCompGrid"},
    {On::Fuel, "FuelFuelTempGrid"}, {On::Fuel, "BatVoltComp"},       {On::Fuel, "PoststartGrid"},
    {On::Fuel, "EthPostStartGrid"}, {On::Ignition, "IgnitionGrid"},  {On::Ignition, "IgnitionGrid2"},
    {On::Ignition, "AntiLagGrid"},  {On::Ignition, "IgnOveride"},    {On::Ignition, "EthanolComp"},
    {On::Ignition, "IgnWaterTempGrid"}, {On::Ignition, "IgnAirTempGrid"},
};

void PrintTo(const MapGrid &Grid, std::ostream *Out)
{
    *Out << (Grid.Screen == On::Fuel ? "fuel " : "ignition ") << Grid.Name;
}

std::string CaseName(const ::testing::TestParamInfo<MapGrid> &Info)
{
    return std::string(Info.param.Screen == On::Fuel ? "Fuel" : "Ignition") + Info.param.Name;
}

class MapCommitOnSimulator : public FilledEcu, public ::testing::WithParamInterface<MapGrid>
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        // Every command writes the map's blocks again, most unchanged.
        SetReplyHorizon();
        SeedTwelveByNineMaps(sim);
        KeepEcuToRecords(); // the commands move cells and points: each must stay inside its record
        dialogs.DefaultAnswer = quillon::TMsgResult::Yes;
        if (GetParam().Screen == On::Fuel) {
            fuel = std::make_unique<TfrmFuelTune>(&port, host.Host());
            screen = fuel.get();
        } else {
            ignition = std::make_unique<TfrmIgnitionTune>(&port);
            screen = ignition.get();
        }
        ASSERT_TRUE(port.GetECUMem(false));
        if (fuel) fuel->ReadECUBuffer();
        else ignition->ReadECUBuffer();
        grid = screen->findChild<TVykGrid *>(QLatin1String(GetParam().Name));
        ASSERT_NE(grid, nullptr);
        ASSERT_GE(grid->ColCount(), 3);
        ASSERT_TRUE(Mismatches().empty()) << "the read left the image as the ECU holds it";
    }

    // Where the ECU's memory and the image differ: map memory (axes included, in the
    // PC's byte order), the parameter block and on-chip block 3. The first few are named.
    std::vector<std::string> Mismatches()
    {
        std::vector<std::string> out;
        const auto note = [&](const char *Area, size_t At) {
            if (out.size() < 6) out.push_back(std::string(Area) + " " + std::to_string(At));
            else out.back() = "and more";
        };
        const std::vector<uint8_t> map = MapPC();
        for (size_t i = 0; i < map.size(); ++i)
            if (map[i] != port.MapImage[i]) note("map memory", i);
        const std::vector<uint8_t> param = OnChipPC(1, 0x13FC00, 1024);
        for (size_t i = 0; i < 960; ++i) {
            if (param[i] != port.ParameterImage[i]) note("parameter location", 3072 + i);
        }
        const std::vector<uint8_t> block3 = OnChipPC(3, 0x13F400, 1024);
        for (size_t i = 0; i < block3.size(); ++i)
            if (block3[i] != port.OnChipBlock3Image[i]) note("block 3 byte", i);
        return out;
    }

    // A block of up to 3 x 3 cells inside the grid (away from its first row and column
    // where there is room), made current and selected.
    TGridRect SelectBlock()
    {
        const int cols = grid->ColCount() - 1, rows = grid->RowCount() - 1;
        const int left = cols >= 4 ? 2 : 1, top = rows >= 4 ? 2 : 1;
        const TGridRect s{left, top, std::min(left + 2, cols), std::min(top + 2, rows)};
        grid->SetCol(s.Left);
        grid->SetRow(s.Top);
        grid->SetSelection(s);
        return s;
    }
    void SelectAll()
    {
        grid->SetCol(1);
        grid->SetRow(1);
        grid->SetSelection({1, 1, grid->ColCount() - 1, grid->RowCount() - 1});
    }
    QAction *MenuItem(const char *Text)
    {
        for (QMenu *m : screen->findChildren<QMenu *>())
            for (QAction *a : m->actions())
                if (a->text() == QLatin1String(Text)) return a;
        return nullptr;
    }
    bool OwnAxes() const { return !grid->ParentGrid() && !grid->FixedHeadings() && grid->OnWriteRPMHeading; }
    bool Named(const char *Name) const { return grid->objectName() == QLatin1String(Name); }

    HostState host;
    quillon::test::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmFuelTune> fuel;
    std::unique_ptr<TfrmIgnitionTune> ignition;
    QWidget *screen = nullptr;
    TVykGrid *grid = nullptr;
};

} // namespace

TEST_P(MapCommitOnSimulator, EveryMultiCellCommandReachesTheEcu)
{
    // A command returns false where it does not apply to the grid.
    struct Command
    {
        const char *Name;
        std::function<bool()> Run;
    };
    TVykGrid *g = grid;
    const std::vector<Command> commands = {
        {"Page Up on a selection", [&] {
             SelectBlock();
             boundtest::PressKey(g, Qt::Key_PageUp);
             return true;
         }},
        {"Page Down on a selection", [&] {
             SelectBlock();
             boundtest::PressKey(g, Qt::Key_PageDown);
             return true;
         }},
        {"+ an amount", [&] {
             SelectBlock();
             g->AdjustGridbyValue(1);
             return true;
         }},
        {"% of the selection", [&] {
             SelectBlock();
             g->AdjustGrid(0.1);
             return true;
         }},
        {"= a value", [&] {
             const TGridRect s = SelectBlock();
             g->SetGrid(g->CellNumberValue(s.Right, s.Bottom));
             return true;
         }},
        {"% of the whole map", [&] {
             SelectAll();
             g->AdjustGrid(-0.05);
             return true;
         }},
        {"interpolate by row", [&] {
             const TGridRect s = SelectBlock();
             g->ExtrapColumns();
             return s.Right - s.Left >= 2;
         }},
        {"interpolate by column", [&] {
             const TGridRect s = SelectBlock();
             g->ExtrapRows();
             return s.Bottom - s.Top >= 2;
         }},
        {"trim", [&] {
             g->TrimGrid(0.97);
             return true;
         }},
        {"the whole map written", [&] {
             g->WriteGridtoECU();
             return true;
         }},
        {"insert column", [&] {
             if (!g->Allowinsert()) return false;
             g->insertColright(3);
             return true;
         }},
        {"delete column", [&] {
             if (!g->Allowinsert()) return false;
             g->DeleteColleft(4);
             return true;
         }},
        {"insert row", [&] {
             if (!g->Allowinsert()) return false;
             g->insertrowDown(3);
             return true;
         }},
        {"delete row", [&] {
             if (!g->Allowinsert()) return false;
             g->DeleteRowUp(4);
             return true;
         }},
        {"headings", [&] {
             if (!OwnAxes()) return false;
             g->SetCol(2);
             g->SetRow(2);
             const double col = (g->ColHeadingValue(1) + g->ColHeadingValue(3)) / 2;
             const double row = (g->RowHeadingValue(1) + g->RowHeadingValue(3)) / 2;
             return g->SetHeadings(col, row);
         }},
        {"Create New Tuning Grid", [&] {
             if (!OwnAxes()) return false;
             return g->CreateMAP(7200, 400, 13, 10, true, true, true);
         }},
        {"Copy to Map 2 / Copy to Map 1", [&] {
             QAction *copy = Named("LoadGrid") ? MenuItem("Copy to Map 2") : Named("LoadGrid2") ? MenuItem("Copy to Map 1")
                                                                                               : nullptr;
             if (!copy || !fuel) return false;
             copy->trigger();
             return true;
         }},
        {"fold the trim", [&] {
             if (fuel && (Named("LoadGrid") || Named("LoadGrid2"))) {
                 auto *trim = fuel->Components.As<TVykCombo>(Named("LoadGrid") ? "FuelTrim" : "fueltrim2");
                 trim->SetItemIndex(95);
                 boundtest::PressEnter(trim);
                 auto *fold = fuel->Components.As<QToolButton>(Named("LoadGrid") ? "SpeedButton7" : "SpeedButton11");
                 EXPECT_TRUE(fold->isEnabled());
                 fold->click();
                 return true;
             }
             if (ignition && (Named("IgnitionGrid") || Named("IgnitionGrid2"))) {
                 TVykCombo *trim = Named("IgnitionGrid") ? ignition->IgnTrim : ignition->igntrim2;
                 trim->SetItemIndex(trim->ItemIndex() > 3 ? trim->ItemIndex() - 2 : trim->ItemIndex() + 2);
                 ignition->ReadjustMap(Named("IgnitionGrid") ? 1 : 2);
                 return true;
             }
             return false;
         }},
    };
    int applied = 0;
    for (const Command &c : commands) {
        SCOPED_TRACE(c.Name);
        const bool applies = c.Run();
        applied += applies ? 1 : 0;
        const std::vector<std::string> wrong = Mismatches();
        EXPECT_TRUE(wrong.empty()) << "the ECU differs from the image at " << ::testing::PrintToString(wrong);
    }
    EXPECT_GE(applied, 8);

    // The ECU stops answering: the commit of a selection's change is reported to the
    // grid (the measured map is the PC's own and never fails).
    int errors = 0;
    g->OnWriteError = [&] { ++errors; };
    SetReceiveTimeout(5);
    sim.SetFaults({.Silent = true});
    SelectBlock();
    g->AdjustGrid(0.1);
    sim.ClearFaults();
    if (Named("ActualGrid")) EXPECT_EQ(errors, 0);
    else EXPECT_GE(errors, 1);

    // The ECU answers again: the next commit sends what the failed one left pending
    // with its own change, and the ECU ends holding the image (the fixture's check).
    SetReceiveTimeout(40);
    const int failed = errors;
    SelectBlock();
    g->AdjustGrid(-0.1);
    EXPECT_EQ(errors, failed);
}

INSTANTIATE_TEST_SUITE_P(EveryMapGrid, MapCommitOnSimulator, ::testing::ValuesIn(kMapGrids), CaseName);

namespace {

// The fuel screen on a read ECU, map 1 of 12 speeds and 9 loads showing.
class TypedCellOnSimulator : public FilledEcu
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        sim.WriteByte(Space::OnChip, EcuAddress(row_LoadSource1), 1);
        for (int c = 0; c < 48; ++c) sim.WriteWordBE(Space::OffChip, 15424 + 2 * c, c < 12 ? uint16_t(600 + 400 * c) : 0xFFFF);
        for (int r = 0; r < 32; ++r) sim.WriteWordBE(Space::OffChip, 15360 + 2 * r, r < 9 ? uint16_t(60 + 40 * r) : 0xFFFF);
        screen = std::make_unique<TfrmFuelTune>(&port, host.Host());
        ASSERT_TRUE(port.GetECUMem(false));
        screen->ReadECUBuffer();
        screen->resize(1280, 800);
        screen->show();
        map = screen->LoadGrid;
        ASSERT_EQ(map->ColCount(), 13);
    }
    void Click(int ACol, int ARow)
    {
        const QPoint at = map->CellRect(ACol, ARow).center();
        QWidget *v = map->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, v->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, v->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(v, &release);
    }
    QLineEdit *Editor() const { return map->viewport()->findChild<QLineEdit *>(); }
    // Types into the current cell as the user does: the first key opens the editor,
    // the rest go into it.
    void Type(const QString &Text)
    {
        boundtest::PressKey(map, Text[0].unicode(), Text.left(1));
        for (const QChar c : Text.mid(1)) {
            QLineEdit *editor = Editor();
            ASSERT_NE(editor, nullptr);
            boundtest::PressKey(editor, c.unicode(), QString(c));
        }
    }
    // The ECU's byte of a map 1 cell.
    uint8_t EcuCell(int ACol, int ARow)
    {
        return sim.ReadByte(Space::OffChip, uint32_t(48 * map->EcuRow(ARow) + map->EcuColumn(ACol)));
    }

    HostState host;
    quillon::test::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmFuelTune> screen;
    TVykGrid *map = nullptr;
};

} // namespace

// A typed value left without Enter is not entered: the cell shows what the image and
// the ECU hold again, nothing is written and nothing said; the next value typed and
// entered lands in its own cell.
TEST_F(TypedCellOnSimulator, ACellLeftWithoutEnterShowsItsStoredValueAgain)
{
    enum class Leave { Click, Tab, LiveCursor };
    const struct
    {
        const char *Name;
        Leave How;
    } cases[] = {{"another cell clicked", Leave::Click}, {"Tab", Leave::Tab}, {"the live cursor moved", Leave::LiveCursor}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Click(3, 2);
        const QString shown = map->Cells(3, 2);
        const uint16_t stored = map->GetBaseValue(3, 2);
        ASSERT_NE(stored, 121);
        ASSERT_EQ(EcuCell(3, 2), stored);
        sim.ClearLog();
        Type(QStringLiteral("121"));
        ASSERT_NE(Editor(), nullptr);
        switch (c.How) {
        case Leave::Click: Click(5, 4); break;
        case Leave::Tab: boundtest::PressKey(Editor(), Qt::Key_Tab, QStringLiteral("\t")); break;
        case Leave::LiveCursor:
            // What the live-data handler does with each datagram: the cursor follows the
            // engine to 4600 rpm and raw load 140 (cell 11, 7).
            map->CellPosition(4600, 140);
            break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Editor(), nullptr);
        EXPECT_EQ(map->Cells(3, 2), shown);
        EXPECT_EQ(map->GetBaseValue(3, 2), stored);
        EXPECT_EQ(EcuCell(3, 2), stored);
        EXPECT_TRUE(sim.RequestLog().empty()) << "nothing written";
        EXPECT_TRUE(dialogs.Messages.empty());

        // The next value typed and entered goes into the cell it was typed in.
        Click(6, 3);
        Type(QStringLiteral("99"));
        boundtest::PressEnter(Editor());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(EcuCell(6, 3), 99);
        EXPECT_EQ(map->GetBaseValue(6, 3), 99);
        EXPECT_EQ(EcuCell(3, 2), stored);
        EXPECT_EQ(map->Cells(3, 2), shown);
    }
}

} // namespace map_commit_sim_test_cases
