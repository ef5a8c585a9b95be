// The fuel screen against the ECU simulator: after a whole read, the refresh shows
// the ECU's values in every bound control and every grid (cells and axes) and
// writes nothing; an edit in a control of each kind changes exactly one ECU
// location with one single-value write.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QMenu>
#include <QApplication>
#include <QKeyEvent>

#include <functional>
#include <set>

#include "BoundColour.h"
#include "BoundWidgetUtil.h"
#include "EcuImagesFixture.h"
#include "FrmCreateGrid.h"
#include "FuelScreenTable.h"
#include "FuelTestUtil.h"
#include "ModalRunner.h"
#include "NumberFormat.h"
#include "ScriptedDialogs.h"
#include "VYKCheckBox.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"
#include "accessors/AccessorRegistry.h"

using namespace fueltest;
using namespace quillon::screens;
using quillon::ecusim::Space;

namespace {

// How a grid's cell (ECU column C, ECU row R) is addressed in the ECU's memory, as
// the screen's tables give it: Base + ColStride x C + RowStride x R in the map
// memory (Map), the parameter block (Param) or on-chip block 3 (Block3).
enum class Area { Map, Param, Block3 };
struct CellPlace
{
    const char *Grid;
    Area In;
    uint32_t Base;
    int ColStride, RowStride;
    bool Word = false;
};
const CellPlace kCells[] = {
    {"LoadGrid", Area::Map, 0, 1, 48},           {"LoadGrid2", Area::Map, 1536, 1, 48},
    {"FuelOveride", Area::Map, 16284, 2, 0, true}, {"AutoTuneGrid", Area::Map, 25600, 1, 48},
    {"EthanolComp", Area::Param, 4010, 1, 0},    {"SeqInjGrid", Area::Map, 3072, 1, 48},
    {"ICamGrid", Area::Map, 6144, 1, 48},        {"ECamGrid", Area::Map, 7680, 1, 48},
    {"ICam1Grid", Area::Block3, 0x35, 1, 13},    {"ICam2Grid", Area::Block3, 0xAA, 1, 13},
    {"ECam1Grid", Area::Block3, 0x11F, 1, 13},   {"ECam2Grid", Area::Block3, 0x194, 1, 13},
    {"PoststartGrid", Area::Param, 3376, 1, 8},  {"EthPostStartGrid", Area::Param, 3180, 1, 8},
    {"MainETC", Area::Map, 62464, 1, 18},        {"EthanolETC", Area::Map, 63232, 1, 18},
    {"FuelAirTempGrid", Area::Param, 3144, 1, 0}, {"BaroCompGrid", Area::Param, 3400, 1, 0},
    {"FuelFuelTempGrid", Area::Param, 3354, 1, 0}, {"ThrottleGrid", Area::Map, 4608, 1, 48},
    {"BatVoltComp", Area::Param, 3456, 1, 0},
};

class FuelOnSimulator : public FilledEcu
{
protected:
    // Every write command: single values (on-chip, off-chip, bytes and words) and blocks.
    int Writes()
    {
        int n = 0;
        for (uint8_t c : {5, 6, 7, 8, 20, 22}) n += sim.CountRequests(c);
        return n;
    }
    // The ECU's memory behind the screen: on-chip blocks, parameters and RAM, and the map memory.
    std::vector<uint8_t> EcuMemory()
    {
        std::vector<uint8_t> m = sim.ReadBytes(Space::OnChip, 0x13F400, 0xC00);
        const std::vector<uint8_t> ram = sim.ReadBytes(Space::OnChip, 0xFE000, 0x2000);
        const std::vector<uint8_t> map = sim.ReadBytes(Space::OffChip, 0, 71680);
        m.insert(m.end(), ram.begin(), ram.end());
        m.insert(m.end(), map.begin(), map.end());
        return m;
    }
    static std::set<size_t> Differences(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
    {
        std::set<size_t> d;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) d.insert(i);
        return d;
    }
    // The index of an ECU address in EcuMemory().
    static size_t MemoryIndex(Space S, uint32_t Address)
    {
        if (S == Space::OffChip) return 0xC00 + 0x2000 + Address;
        return Address >= 0xFE000 && Address < 0x100000 ? 0xC00 + (Address - 0xFE000) : Address - 0x13F400;
    }
    quillon::test::ScriptedDialogs dialogs;
    HostState host;
};

} // namespace

TEST_F(FuelOnSimulator, AWholeReadShowsTheEcuInEveryControlAndGrid)
{
    // Map 1's axes: 20 speeds and 16 loads ending at the end marker.
    for (int c = 0; c < 48; ++c) sim.WriteWordBE(Space::OffChip, 15424 + 2 * c, c < 20 ? uint16_t(600 + 400 * c) : 0xFFFF);
    for (int r = 0; r < 32; ++r) sim.WriteWordBE(Space::OffChip, 15360 + 2 * r, r < 16 ? uint16_t(210 + 50 * r) : 0xFFFF);
    TfrmFuelTune screen(&port, host.Host());
    ASSERT_TRUE(screen.Problems.empty());

    // A value every single-value control can show: an item of each list, a count
    // for the others, a tick for the check box.
    struct Setting { QString Control; uint16_t Raw; };
    std::vector<Setting> settings;
    int n = 0;
    for (const TControlRow &row : quillon::tuning::FuelScreenTable()) {
        if (row.GetterName().isEmpty() || row.Class == QLatin1String("TVykGrid")) continue;
        const TAccessorPair *a = quillon::accessors::FindAccessor(row.GetterName().toStdString());
        ASSERT_NE(a, nullptr);
        uint16_t raw = uint16_t(17 + 3 * n++);
        if (auto *combo = screen.Components.As<TVykCombo>(row.Name)) {
            const int item = (combo->count() / 2 + n % 3) % combo->count();
            raw = uint16_t(combo->UseValues() ? combo->Values()[item].toUInt() : uint(item));
        } else if (row.Class == QLatin1String("TVYKCheckBox")) {
            raw = 1;
        }
        const uint32_t at = EcuAddress(a->Location);
        if (a->AccessKind == quillon::accessors::Kind::ON16) sim.WriteWordBE(Space::OnChip, at, uint16_t(raw + 1000));
        else sim.WriteByte(Space::OnChip, at, uint8_t(raw));
        settings.push_back({row.Name, a->AccessKind == quillon::accessors::Kind::ON16 ? uint16_t(raw + 1000) : raw});
    }
    EXPECT_EQ(settings.size(), 53u);

    ASSERT_TRUE(port.GetECUMem(false));
    sim.ClearLog();
    EXPECT_TRUE(screen.ReadECUBuffer());
    EXPECT_EQ(Writes(), 0) << "a refresh writes nothing";

    for (const Setting &s : settings) {
        SCOPED_TRACE(s.Control.toStdString());
        QObject *o = screen.Components.Find(s.Control);
        if (auto *c = dynamic_cast<TVykCombo *>(o)) {
            const int item = c->UseValues() ? int(c->Values().indexOf(QString::number(s.Raw))) : int(s.Raw);
            EXPECT_EQ(c->ItemIndex(), item);
            EXPECT_EQ(c->Color(), quillon::clWhite);
        } else if (auto *sp = dynamic_cast<TVYKSpinEdit *>(o)) {
            // Through the edit's conversion where it has one (the injector scales count
            // in tenths on this firmware, the cam and staged settings in their units).
            double shown = s.Raw;
            if (sp->OnCalcBaseValue) {
                QString text;
                sp->OnCalcBaseValue(s.Raw, text);
                shown = quillon::StrToFloat(text).value_or(-1);
            }
            EXPECT_NEAR(sp->Value(), shown, 1e-9);
            EXPECT_NE(sp->Color(), quillon::clRed);
        } else if (auto *b = dynamic_cast<TVYKCheckBox *>(o)) {
            EXPECT_TRUE(b->isChecked());
        } else {
            ADD_FAILURE() << "not a bound control";
        }
    }

    // Every grid holds the ECU's cells; map 1 its axes, the others map 1's axes.
    const std::vector<uint8_t> map = MapPC();
    const std::vector<uint8_t> param = OnChipPC(1, 0x13FC00, 1024);
    const std::vector<uint8_t> block3 = OnChipPC(3, 0x13F400, 1024);
    TVykGrid *map1 = screen.LoadGrid;
    EXPECT_EQ(map1->ColCount(), 21);
    EXPECT_EQ(map1->RowCount(), 17);
    for (int c = 1; c < map1->ColCount(); ++c) EXPECT_EQ(map1->GetColumnRange(c), 600 + 400 * (c - 1)) << c;
    for (int r = 1; r < map1->RowCount(); ++r) EXPECT_EQ(map1->GetRowRange(r), 210 + 50 * (16 - r)) << r;
    for (const CellPlace &p : kCells) {
        SCOPED_TRACE(p.Grid);
        auto *g = screen.Components.As<TVykGrid>(QLatin1String(p.Grid));
        ASSERT_NE(g, nullptr);
        int cells = 0, wrong = 0;
        for (int r = 1; r < g->RowCount(); ++r)
            for (int c = 1; c < g->ColCount(); ++c) {
                const size_t at = p.Base + size_t(p.ColStride * g->EcuColumn(c) + p.RowStride * g->EcuRow(r));
                const std::vector<uint8_t> &area = p.In == Area::Map ? map : p.In == Area::Param ? param : block3;
                const size_t i = p.In == Area::Param ? at - 3072 : at;
                const uint16_t ecu = p.Word ? quillon::GetU16LE(area, i) : area[i];
                ++cells;
                if (g->GetBaseValue(c, r) != ecu && ++wrong <= 3)
                    ADD_FAILURE() << "cell " << c << "," << r << ": " << g->GetBaseValue(c, r) << " for " << ecu;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GE(cells, 8);
        if (g->ParentGrid() && !g->FixedHeadings()) {
            EXPECT_EQ(g->RowCount(), 17);
        }
    }
    EXPECT_EQ(screen.MainETC->ColCount(), 19);
    EXPECT_EQ(screen.ThrottleGrid->GetColumnRange(20), 600 + 400 * 19);
    // The measured map is the PC's own table.
    uint16_t measured = 0;
    port.GetActualMap(uint8_t(screen.ActualGrid->EcuColumn(3)), uint8_t(screen.ActualGrid->EcuRow(4)), measured);
    EXPECT_EQ(screen.ActualGrid->GetBaseValue(3, 4), measured);
}

TEST_F(FuelOnSimulator, AnEditChangesOneEcuLocation)
{
    TfrmFuelTune screen(&port, host.Host());
    ASSERT_TRUE(port.GetECUMem(false));
    screen.ReadECUBuffer();
    screen.show();
    struct Edit
    {
        const char *what;
        std::function<void()> act;
        Space space;
        uint32_t address;
        int width;
        uint16_t value;
    };
    auto *trim = screen.Components.As<TVykCombo>("FuelTrim");
    auto *acc = screen.Components.As<TVYKSpinEdit>("AccPump");
    auto *staged = screen.Components.As<TVYKCheckBox>("StagedOn");
    auto *rpm = screen.Components.As<TVYKSpinEdit>("VYKSpinEdit1");
    const uint8_t accBefore = sim.ReadByte(Space::OnChip, EcuAddress(row_AccelEnrichment));
    const uint8_t scaleBefore = sim.ReadByte(Space::OnChip, EcuAddress(row_InjScale2));
    const bool stagedBefore = staged->isChecked();
    TVykGrid *map1 = screen.LoadGrid;
    const std::vector<Edit> edits = {
        {"combo", [&] {
             trim->SetItemIndex(95);
             boundtest::PressEnter(trim);
         }, Space::OnChip, EcuAddress(row_FuelTrim), 1, 95},
        {"spin edit", [&] { acc->stepBy(1); }, Space::OnChip, EcuAddress(row_AccelEnrichment), 1, uint16_t(accBefore + 1)},
        {"word spin edit", [&] {
             rpm->SetValue(6250);
             boundtest::PressEnter(rpm);
         }, Space::OnChip, EcuAddress(row_StagedRPM), 2, 6250},
        {"injector scale in tenths", [&] { screen.injectscale2->stepBy(1); }, Space::OnChip, EcuAddress(row_InjScale2), 1,
         uint16_t(scaleBefore + 1)},
        {"check box", [&] { staged->click(); }, Space::OnChip, EcuAddress(row_StagedON), 1, uint16_t(stagedBefore ? 0 : 1)},
        {"fuel map cell", [&] {
             map1->Grid().SetCurrent(3, 2);
             map1->SetCells(3, 2, QStringLiteral("123"));
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
             QApplication::sendEvent(map1, &enter);
         }, Space::OffChip, 0, 1, 123},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.what);
        const std::vector<uint8_t> before = EcuMemory();
        sim.ClearLog();
        e.act();
        EXPECT_EQ(Writes(), 1) << "one single-value write";
        const std::set<size_t> changed = Differences(before, EcuMemory());
        if (e.space == Space::OffChip) {
            // One byte of the map memory: map 1's cell, seen in the PC's order.
            EXPECT_EQ(changed.size(), 1u);
            EXPECT_EQ(MapPC()[size_t(48 * map1->EcuRow(2) + map1->EcuColumn(3))], e.value);
            continue;
        }
        const size_t at = MemoryIndex(e.space, e.address);
        EXPECT_FALSE(changed.empty());
        for (size_t i : changed) EXPECT_TRUE(i == at || (e.width == 2 && i == at + 1)) << "ECU byte " << i;
        const uint16_t now = e.width == 2 ? sim.ReadWordBE(e.space, e.address) : sim.ReadByte(e.space, e.address);
        EXPECT_EQ(now, e.value);
    }
    EXPECT_EQ(map1->GetBaseValue(3, 2), 123);
    screen.hide();
}

TEST_F(FuelOnSimulator, ANewGridWritesMap1sAxesAndOnlyTheMapsOnThem)
{
    // Map 1 of 12 speeds and 9 loads (load type 1, kPa) over random memory. Some cells
    // the new axes bring into use hold 0 in every map that shares the axes: they take
    // what the map held at its edge.
    sim.WriteByte(Space::OnChip, EcuAddress(row_LoadSource1), 1);
    sim.WriteByte(Space::OnChip, EcuAddress(row_UseFlexFuel), 0);
    for (int c = 0; c < 48; ++c) sim.WriteWordBE(Space::OffChip, 15424 + 2 * c, c < 12 ? uint16_t(600 + 400 * c) : 0xFFFF);
    for (int r = 0; r < 32; ++r) sim.WriteWordBE(Space::OffChip, 15360 + 2 * r, r < 9 ? uint16_t(210 + 50 * r) : 0xFFFF);
    const uint32_t mapBases[] = {0, 1536, 25600, 3072, 4608, 6144, 7680};  // maps 1, 2, target, timing, throttle, cams
    for (uint32_t base : mapBases)
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 13; ++c)
                if ((c >= 12 || r >= 9) && (c + r) % 3 == 0) sim.WriteByte(Space::OffChip, base + uint32_t(48 * r + c), 0);
    TfrmFuelTune screen(&port, host.Host());
    ASSERT_TRUE(port.GetECUMem(false));
    ASSERT_EQ(Param(port, row_LoadSource1), 1);
    screen.ReadECUBuffer();
    ASSERT_EQ(screen.LoadGrid->ColCount(), 13);
    ASSERT_EQ(screen.LoadGrid->RowCount(), 10);
    const std::vector<uint8_t> before = MapPC();
    QStringList temperatures;
    for (int c = 1; c < screen.MainETC->ColCount(); ++c) temperatures << screen.MainETC->Cells(c, 0);

    // 13 speeds up to 7200 rpm, 16 loads up to 100 kPa, on map 1's menu.
    const quillon::bound::TScopedModalRunner runner([](QDialog &D) {
        auto &d = dynamic_cast<TfrmCreateGrid &>(D);
        d.CheckBox1->setChecked(true);
        d.RxSpinEdit1->setValue(13);
        d.RxSpinEdit2->setValue(7200);
        d.CheckBox2->setChecked(true);
        d.RxSpinEdit3->setValue(16);
        d.RxSpinEdit4->setValue(100);
        d.accept();
    });
    QAction *create = nullptr;
    for (QAction *a : screen.PopupMenu1->actions())
        if (a->text() == QLatin1String("Create New Tuning Grid")) create = a;
    ASSERT_NE(create, nullptr);
    create->trigger();

    // The ECU's axes: speeds 0, 600 .. 7200 rpm, loads from raw 0 in steps of 400 / 15,
    // each closed by the end marker.
    std::vector<int> speeds, loads;
    for (int c = 0; c < 14; ++c) speeds.push_back(sim.ReadWordBE(Space::OffChip, 15424 + 2 * c));
    for (int r = 0; r < 17; ++r) loads.push_back(sim.ReadWordBE(Space::OffChip, 15360 + 2 * r));
    std::vector<int> wantSpeeds, wantLoads;
    for (int c = 0; c < 13; ++c) wantSpeeds.push_back(600 * c);
    wantSpeeds.push_back(0xFFFF);
    for (int r = 0; r < 16; ++r) wantLoads.push_back(26 * r);
    wantLoads.push_back(0xFFFF);
    EXPECT_EQ(speeds, wantSpeeds);
    EXPECT_EQ(loads, wantLoads);
    EXPECT_EQ(screen.LoadGrid->Cells(13, 0).trimmed(), "7200");

    // Only the maps on the axes changed, inside the new layout: a cell past the old
    // last speed holds what the old last column held at its load.
    const std::vector<uint8_t> after = MapPC();
    const auto inAxis = [](size_t i) { return (i >= 15360 && i < 15360 + 64) || (i >= 15424 && i < 15424 + 96); };
    const std::set<size_t> onAxes = ChainCellBytes(*screen.LoadGrid, 13, 16);
    for (size_t i = 0; i < after.size(); ++i)
        if (!inAxis(i) && !onAxes.count(i) && after[i] != before[i])
            ADD_FAILURE() << "map memory " << i << " changed from " << int(before[i]) << " to " << int(after[i]);
    for (uint32_t base : {0u, 1536u, 25600u, 3072u}) {
        EXPECT_EQ(before[base + 12], 0) << base;
        EXPECT_EQ(after[base + 12], before[base + 11]) << base << ": the old edge, not the memory's 0";
    }
    // The engine-temperature map keeps its temperature columns.
    QStringList now;
    for (int c = 1; c < screen.MainETC->ColCount(); ++c) now << screen.MainETC->Cells(c, 0);
    EXPECT_EQ(now, temperatures);
    EXPECT_EQ(screen.MainETC->RowCount(), 17);
}
