// The ignition screen against the ECU simulator: after a whole read, the refresh
// shows the ECU's values in every bound control and every grid and writes nothing;
// an edit in a control of each kind changes exactly one ECU location with one
// single-value write (the lock switch in RAM); a heading edit marks location 568
// only when the headings are in order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QKeyEvent>
#include <QLabel>

#include <functional>
#include <set>
#include <span>

#include "BoundWidgetUtil.h"
#include "EcuImagesFixture.h"
#include "FrmCreateGrid.h"
#include "FrmHeadings.h"
#include "FuelTestUtil.h"
#include "IgnitionScreenTable.h"
#include "IgnitionTune.h"
#include "ModalRunner.h"
#include "ScriptedDialogs.h"
#include "VYKCheckBox.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"
#include "VykGrid.h"
#include "accessors/AccessorRegistry.h"

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace ignition_sim_test_cases {

using namespace quillon::screens;
using namespace quillon::tuning;
using quillon::ecusim::Space;

namespace {

using enum quillon::accessors::RowId;
using quillon::test::EcuAddress;

// How a grid's cell (ECU column C, ECU row R) is addressed: Base + ColStride x C +
// RowStride x R in the map memory or the parameter block.
struct CellPlace
{
    const char *Grid;
    bool InMap;
    uint32_t Base;
    int ColStride, RowStride;
    bool Word = false;
};
const CellPlace kCells[] = {
    {"IgnitionGrid", true, 12288, 1, 48},     {"IgnitionGrid2", true, 13824, 1, 48},
    {"AntiLagGrid", true, 36352, 1, 48},      {"IgnOveride", true, 16332, 2, 0, true},
    {"EthanolComp", false, 4021, 1, 0},       {"IgnWaterTempGrid", false, 3198, 1, 0},
    {"IgnAirTempGrid", false, 3162, 1, 0},
};

class IgnitionOnSimulator : public FilledEcu
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        // Load type 1 (kPa), no flex fuel, four igniters on four cylinders, and map 1's
        // axes: 20 speeds and 16 loads ending at the end marker.
        for (auto [row, v] : std::initializer_list<std::pair<quillon::accessors::RowId, uint8_t>>{
                 {row_LoadSource2, 1}, {row_UseFlexFuel, 0}, {row_NumberOfCylinders, 4}, {row_NumberOfIgniters, 4},
                 {row_SyncPulse, 0}})
            sim.WriteByte(Space::OnChip, EcuAddress(row), v);
        for (int c = 0; c < 48; ++c)
            sim.WriteWordBE(Space::OffChip, 15680 + 2 * c, c < 20 ? uint16_t(600 + 400 * c) : 0xFFFF);
        for (int r = 0; r < 32; ++r)
            sim.WriteWordBE(Space::OffChip, 15616 + 2 * r, r < 16 ? uint16_t(210 + 50 * r) : 0xFFFF);
    }
    int Writes()
    {
        int n = 0;
        for (uint8_t c : {5, 6, 7, 8, 20, 22}) n += sim.CountRequests(c);
        return n;
    }
    // The ECU's memory behind the screen: the parameter block, RAM and the map memory.
    std::vector<uint8_t> EcuMemory()
    {
        std::vector<uint8_t> m = sim.ReadBytes(Space::OnChip, 0x13F400, 0xC00);
        const std::vector<uint8_t> ram = sim.ReadBytes(Space::OnChip, 0xFE000, 0x2000);
        const std::vector<uint8_t> map = sim.ReadBytes(Space::OffChip, 0, 71680);
        const std::vector<uint8_t> low = sim.ReadBytes(Space::OnChip, 0, 1024);
        m.insert(m.end(), ram.begin(), ram.end());
        m.insert(m.end(), map.begin(), map.end());
        m.insert(m.end(), low.begin(), low.end());
        return m;
    }
    static size_t MemoryIndex(Space S, uint32_t Address)
    {
        if (S == Space::OffChip) return 0xC00 + 0x2000 + Address;
        if (Address < 1024) return 0xC00 + 0x2000 + 71680 + Address;
        return Address >= 0xFE000 && Address < 0x100000 ? 0xC00 + (Address - 0xFE000) : Address - 0x13F400;
    }
    static std::set<size_t> Differences(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
    {
        std::set<size_t> d;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) d.insert(i);
        return d;
    }
    quillon::test::ScriptedDialogs dialogs;
};

} // namespace

TEST_F(IgnitionOnSimulator, AWholeReadShowsTheEcuInEveryControlAndGrid)
{
    TfrmIgnitionTune screen(&port);
    ASSERT_TRUE(screen.Problems.empty());

    struct Setting { QString Control; uint16_t Raw; };
    std::vector<Setting> settings;
    int n = 0;
    for (const TControlRow &row : IgnitionScreenTable()) {
        if (row.GetterName().isEmpty() || row.Class == QLatin1String("TVykGrid")) continue;
        const TAccessorPair *a = quillon::accessors::FindAccessor(row.GetterName().toStdString());
        ASSERT_NE(a, nullptr);
        uint16_t raw = uint16_t(17 + 3 * n++);
        if (auto *combo = screen.Components.As<TVykCombo>(row.Name)) {
            const int item = (combo->count() / 2 + n % 7) % combo->count();
            raw = uint16_t(combo->UseValues() ? combo->Values()[item].toUInt() : uint(item));
        } else if (row.Class == QLatin1String("TVYKCheckBox")) {
            raw = 1;
        } else if (row.Name == QLatin1String("StaticTiming")) {
            raw = 1234; // 123.4 degrees
        } else if (row.Name == QLatin1String("LockDeg")) {
            raw = 43;   // 5 degrees
        }
        const uint32_t at = EcuAddress(a->Location);
        if (a->AccessKind == quillon::accessors::Kind::ON16) sim.WriteWordBE(Space::OnChip, at, raw);
        else sim.WriteByte(Space::OnChip, at, uint8_t(raw));
        settings.push_back({row.Name, raw});
    }
    EXPECT_EQ(settings.size(), 21u);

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
            EXPECT_DOUBLE_EQ(sp->Value(), sp == screen.StaticTiming ? 123.4 : 5.0);
        } else if (auto *b = dynamic_cast<TVYKCheckBox *>(o)) {
            EXPECT_TRUE(b->isChecked());
        } else {
            ADD_FAILURE() << "not a bound control";
        }
    }
    EXPECT_EQ(screen.Label2->text(), "123.4 BTDC");

    // Every grid holds the ECU's cells; the maps map 1's axes.
    const std::vector<uint8_t> map = MapPC();
    const std::vector<uint8_t> param = OnChipPC(1, 0x13FC00, 1024);
    TVykGrid *map1 = screen.IgnitionGrid;
    EXPECT_EQ(map1->ColCount(), 21);
    EXPECT_EQ(map1->RowCount(), 17);
    for (int c = 1; c < map1->ColCount(); ++c) EXPECT_EQ(map1->GetColumnRange(c), 600 + 400 * (c - 1)) << c;
    for (int r = 1; r < map1->RowCount(); ++r) EXPECT_EQ(map1->GetRowRange(r), 210 + 50 * (16 - r)) << r;
    EXPECT_EQ(map1->Cells(0, 16), "5.00 Kpa");
    for (const CellPlace &p : kCells) {
        SCOPED_TRACE(p.Grid);
        auto *g = screen.Components.As<TVykGrid>(QLatin1String(p.Grid));
        ASSERT_NE(g, nullptr);
        int cells = 0, wrong = 0;
        for (int r = 1; r < g->RowCount(); ++r)
            for (int c = 1; c < g->ColCount(); ++c) {
                const size_t at = p.Base + size_t(p.ColStride * g->EcuColumn(c) + p.RowStride * g->EcuRow(r));
                const uint16_t ecu = p.InMap ? (p.Word ? quillon::GetU16LE(map, at) : map[at]) : param[at - 3072];
                ++cells;
                if (g->GetBaseValue(c, r) != ecu && ++wrong <= 3)
                    ADD_FAILURE() << "cell " << c << "," << r << ": " << g->GetBaseValue(c, r) << " for " << ecu;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GE(cells, 11);
    }
    EXPECT_EQ(screen.AntiLagGrid->RowCount(), 17);
}

TEST_F(IgnitionOnSimulator, AnEditChangesOneEcuLocation)
{
    TfrmIgnitionTune screen(&port);
    ASSERT_TRUE(port.GetECUMem(false));
    screen.ReadECUBuffer();
    screen.show();
    auto *lock = screen.Components.As<TVYKCheckBox>("LockTiming");
    const bool lockBefore = lock->isChecked();
    const uint16_t timingBefore = sim.ReadWordBE(Space::OnChip, EcuAddress(row_StaticTiming));
    TVykGrid *map1 = screen.IgnitionGrid;
    struct Edit
    {
        const char *what;
        std::function<void()> act;
        Space space;
        uint32_t address;
        int width;
        uint16_t value;
    };
    const std::vector<Edit> edits = {
        {"combo", [&] {
             screen.igntrim2->SetItemIndex(95);
             boundtest::PressEnter(screen.igntrim2);
         }, Space::OnChip, EcuAddress(row_IgnTrim2), 1, 95},
        {"cylinder trim", [&] {
             auto *c = screen.Components.As<TVykCombo>("Ign2Cyl3");
             c->SetItemIndex(54);
             boundtest::PressEnter(c);
         }, Space::OnChip, EcuAddress(row_Ign2TrimOutput3), 1, 54},
        {"word spin edit", [&] {
             screen.StaticTiming->SetValue(12.5);
             boundtest::PressEnter(screen.StaticTiming);
         }, Space::OnChip, EcuAddress(row_StaticTiming), 2, 125},
        {"lock switch in RAM", [&] { lock->click(); }, Space::OnChip, EcuAddress(row_LockTiming), 1, uint16_t(lockBefore ? 0 : 1)},
        {"map cell", [&] {
             map1->Grid().SetCurrent(3, 2);
             map1->SetCells(3, 2, QStringLiteral("10"));
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
             QApplication::sendEvent(map1, &enter);
         }, Space::OffChip, 12288 + 48 * uint32_t(map1->EcuRow(2)) + uint32_t(map1->EcuColumn(3)), 1, 63},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.what);
        const std::vector<uint8_t> before = EcuMemory();
        sim.ClearLog();
        e.act();
        EXPECT_EQ(Writes(), 1) << "one single-value write";
        const std::set<size_t> changed = Differences(before, EcuMemory());
        const size_t at = MemoryIndex(e.space, e.address);
        EXPECT_FALSE(changed.empty());
        for (size_t i : changed) EXPECT_TRUE(i == at || (e.width == 2 && i == at + 1)) << "ECU byte " << i;
        const uint16_t now = e.width == 2 ? sim.ReadWordBE(e.space, e.address) : sim.ReadByte(e.space, e.address);
        EXPECT_EQ(now, e.value);
    }
    EXPECT_NE(timingBefore, 125);
    EXPECT_EQ(map1->Cells(3, 2), "10.00");
    screen.hide();
}

TEST_F(IgnitionOnSimulator, AHeadingEditMarksTheEcuOnlyInOrder)
{
    TfrmIgnitionTune screen(&port);
    ASSERT_TRUE(port.GetECUMem(false));
    screen.ReadECUBuffer();
    TVykGrid *map1 = screen.IgnitionGrid;
    sim.WriteByte(Space::OnChip, 568, 0);
    QAction *change = nullptr;
    for (QAction *a : screen.PopupMenu1->actions())
        if (a->text() == QLatin1String("Change Headings")) change = a;
    ASSERT_NE(change, nullptr);
    double typed = 0;
    quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
        auto &d = dynamic_cast<TfrmHeadings &>(D);
        d.RxSpinEdit2->setValue(typed);
        d.accept();
    });
    // Row 2 (raw 910, 355 kPa) to 360 kPa: raw 920 and the mark.
    map1->Grid().SetCurrent(4, 2);
    typed = 360;
    sim.ClearLog();
    change->trigger();
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, 15616 + 2 * 14), 920);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, 568), 255);
    EXPECT_TRUE(dialogs.Messages.empty());

    // With another row out of order the edit is kept, told, and not marked.
    sim.WriteByte(Space::OnChip, 568, 0);
    map1->SetRowRange(10, map1->GetRowRange(9) + 10);
    map1->Grid().SetCurrent(4, 2);
    typed = 357;
    change->trigger();
    EXPECT_TRUE(dialogs.Shown("A Row or Column Heading is out of sequence"));
    EXPECT_EQ(sim.ReadByte(Space::OnChip, 568), 0);
}

TEST_F(IgnitionOnSimulator, ANewGridWritesTheMapsAxesAndOnlyTheMapsOnThem)
{
    // Map 1 of 12 speeds and 9 loads over random memory; some cells the new axes
    // bring into use hold 0 in every map: the ignition maps' take what the map held at
    // its edge, the fuel maps' stay.
    for (int c = 0; c < 48; ++c) sim.WriteWordBE(Space::OffChip, 15680 + 2 * c, c < 12 ? uint16_t(600 + 400 * c) : 0xFFFF);
    for (int r = 0; r < 32; ++r) sim.WriteWordBE(Space::OffChip, 15616 + 2 * r, r < 9 ? uint16_t(210 + 50 * r) : 0xFFFF);
    const uint32_t ignitionMaps[] = {12288, 13824, 36352};
    const uint32_t otherMaps[] = {0, 1536, 25600, 3072};  // fuel maps 1 and 2, target, injection timing
    for (const auto &bases : {std::span<const uint32_t>(ignitionMaps), std::span<const uint32_t>(otherMaps)})
        for (uint32_t base : bases)
            for (int r = 0; r < 16; ++r)
                for (int c = 0; c < 13; ++c)
                    if ((c >= 12 || r >= 9) && (c + r) % 3 == 0) sim.WriteByte(Space::OffChip, base + uint32_t(48 * r + c), 0);
    TfrmIgnitionTune screen(&port);
    ASSERT_TRUE(port.GetECUMem(false));
    screen.ReadECUBuffer();
    ASSERT_EQ(screen.IgnitionGrid->ColCount(), 13);
    ASSERT_EQ(screen.IgnitionGrid->RowCount(), 10);
    const std::vector<uint8_t> before = MapPC();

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

    // The ECU's axes: 0, 600 .. 7200 rpm (not 0, 6 .. 72), loads from raw 0 in steps
    // of 400 / 15, each closed by the end marker.
    std::vector<int> speeds, loads, wantSpeeds, wantLoads;
    for (int c = 0; c < 14; ++c) speeds.push_back(sim.ReadWordBE(Space::OffChip, 15680 + 2 * c));
    for (int r = 0; r < 17; ++r) loads.push_back(sim.ReadWordBE(Space::OffChip, 15616 + 2 * r));
    for (int c = 0; c < 13; ++c) wantSpeeds.push_back(600 * c);
    wantSpeeds.push_back(0xFFFF);
    for (int r = 0; r < 16; ++r) wantLoads.push_back(26 * r);
    wantLoads.push_back(0xFFFF);
    EXPECT_EQ(speeds, wantSpeeds);
    EXPECT_EQ(loads, wantLoads);
    EXPECT_EQ(screen.AntiLagGrid->ColCount(), 14);

    // Only the ignition maps changed, inside the new layout: a cell past the old last
    // speed holds what the old last column held at its load.
    const std::vector<uint8_t> after = MapPC();
    const auto inAxis = [](size_t i) { return (i >= 15616 && i < 15616 + 64) || (i >= 15680 && i < 15680 + 96); };
    const std::set<size_t> onAxes = fueltest::ChainCellBytes(*screen.IgnitionGrid, 13, 16);
    for (size_t i = 0; i < after.size(); ++i)
        if (!inAxis(i) && !onAxes.count(i) && after[i] != before[i])
            ADD_FAILURE() << "map memory " << i << " changed from " << int(before[i]) << " to " << int(after[i]);
    for (uint32_t base : ignitionMaps) {
        EXPECT_EQ(before[base + 12], 0) << base;
        EXPECT_EQ(after[base + 12], before[base + 11]) << base << ": the old edge, not the memory's 0";
    }
    for (uint32_t base : otherMaps) EXPECT_EQ(after[base + 48 * 9 + 12], 0) << base << ": another screen's map";
}

} // namespace ignition_sim_test_cases
