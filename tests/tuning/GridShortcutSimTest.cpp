// The map grids' short-cuts (fuel and ignition map 1) and value entries (fuel map 1)
// against the ECU simulator: an Alt or Ctrl short-cut whose dialog takes the keys'
// release leaves no copy mode behind, so the next click on a cell writes nothing to
// the ECU; and a value typed for "=" or "+" over a selection outside the cells' range
// reaches no ECU cell.
#include <gtest/gtest.h>

#include <QAction>
#include <QDoubleSpinBox>
#include <QDialog>
#include <QMenu>
#include <QTest>

#include <memory>
#include <vector>

#include "EcuImagesFixture.h"
#include "FrmHeadings.h"
#include "FrmInput.h"
#include "FuelTestUtil.h"
#include "IgnitionTune.h"
#include "ModalRunner.h"
#include "ScriptedDialogs.h"
#include "VykGrid.h"

namespace grid_shortcut_sim_test_cases {

using namespace fueltest;
using quillon::ecusim::Space;

namespace {

// The fuel screen on a read ECU, map 1 of 12 speeds and 9 loads showing and active.
class FuelMapOnSimulator : public FilledEcu
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        // A case may read the ECU whole again for each screen it makes.
        SetReplyHorizon();
        sim.WriteByte(Space::OnChip, EcuAddress(row_LoadSource1), 1);
        for (int c = 0; c < 48; ++c) sim.WriteWordBE(Space::OffChip, 15424 + 2 * c, c < 12 ? uint16_t(600 + 400 * c) : 0xFFFF);
        for (int r = 0; r < 32; ++r) sim.WriteWordBE(Space::OffChip, 15360 + 2 * r, r < 9 ? uint16_t(60 + 40 * r) : 0xFFFF);
        // Cells away from the ends of their range, each unlike its neighbours.
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 12; ++c) sim.WriteByte(Space::OffChip, uint32_t(48 * r + c), uint8_t(60 + 12 * r + c));
    }
    void MakeScreen()
    {
        screen = std::make_unique<TfrmFuelTune>(&port, host.Host());
        ASSERT_TRUE(port.GetECUMem(false));
        screen->ReadECUBuffer();
        screen->resize(1280, 800);
        screen->show();
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        map = screen->LoadGrid;
        ASSERT_EQ(map->ColCount(), 13);
        map->setFocus();
    }
    // A click as the window system gives it, the keyboard's state with it.
    void Click(int ACol, int ARow)
    {
        QTest::mouseClick(map->viewport(), Qt::LeftButton, Qt::NoModifier, map->CellRect(ACol, ARow).center());
    }
    // The ECU's byte of a map 1 cell.
    uint8_t EcuCell(int ACol, int ARow)
    {
        return sim.ReadByte(Space::OffChip, uint32_t(48 * map->EcuRow(ARow) + map->EcuColumn(ACol)));
    }
    // The ECU's map memory and parameter block.
    std::vector<uint8_t> EcuMemory()
    {
        std::vector<uint8_t> all = MapPC();
        const std::vector<uint8_t> param = OnChipPC(1, 0x13FC00, 1024);
        all.insert(all.end(), param.begin(), param.end());
        return all;
    }

    HostState host;
    quillon::test::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmFuelTune> screen;
    std::unique_ptr<TfrmIgnitionTune> ignition;
    TVykGrid *map = nullptr;

    // Each Alt or Ctrl short-cut of the grid's menu (map), then a click on another cell.
    void ExpectNoShortCutLeavesACopyMode();
};

} // namespace

// Each Alt or Ctrl short-cut of map 1's menu, its questions answered No and its
// dialogs closed (Change Headings with OK and nothing changed), the keys' release
// never reaching the grid: a click on another cell then writes nothing, and Page Up
// steps the clicked cell as usual.
void FuelMapOnSimulator::ExpectNoShortCutLeavesACopyMode()
{
    const quillon::bound::TScopedModalRunner runner([](QDialog &D) {
        if (qobject_cast<TfrmHeadings *>(&D)) {
            D.accept();
        } else {
            D.reject();
        }
    });
    dialogs.DefaultAnswer = quillon::TMsgResult::No;
    const struct
    {
        const char *Keys;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
    } shortcuts[] = {
        {"Shift+Alt+C", Qt::Key_C, Qt::ShiftModifier | Qt::AltModifier},
        {"Shift+Alt+R", Qt::Key_R, Qt::ShiftModifier | Qt::AltModifier},
        {"Ctrl+Alt+H", Qt::Key_H, Qt::ControlModifier | Qt::AltModifier},
        {"Ctrl+Alt+T", Qt::Key_T, Qt::ControlModifier | Qt::AltModifier},
        {"Ctrl+Alt+R", Qt::Key_R, Qt::ControlModifier | Qt::AltModifier},
        {"Ctrl+Alt+C", Qt::Key_C, Qt::ControlModifier | Qt::AltModifier},
        {"Shift+Ctrl+C", Qt::Key_C, Qt::ShiftModifier | Qt::ControlModifier},
        {"Shift+Ctrl+R", Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier},
        {"Ctrl+T", Qt::Key_T, Qt::ControlModifier},
    };
    const int cols = map->ColCount(), rows = map->RowCount();
    for (const auto &s : shortcuts) {
        SCOPED_TRACE(s.Keys);
        QAction *action = nullptr;
        for (QAction *a : map->actions())
            if (a->shortcut() == QKeySequence(QLatin1String(s.Keys))) action = a;
        ASSERT_NE(action, nullptr);
        int triggered = 0;
        const QMetaObject::Connection counted = QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
        Click(3, 2);
        // The modifiers go down over the grid, the key runs the command; the dialog
        // took the release.
        QTest::keyPress(map, s.Key, s.Mods);
        QObject::disconnect(counted);
        EXPECT_EQ(triggered, 1) << "the short-cut ran its command";
        ASSERT_EQ(map->ColCount(), cols);
        ASSERT_EQ(map->RowCount(), rows);

        const std::vector<uint8_t> before = EcuMemory();
        const uint16_t clicked = map->GetBaseValue(6, 5);
        ASSERT_NE(clicked, map->GetBaseValue(3, 2)) << "the random map tells the cells apart";
        Click(6, 5);
        EXPECT_EQ(map->Col(), 6);
        EXPECT_EQ(map->GetBaseValue(6, 5), clicked);
        EXPECT_TRUE(EcuMemory() == before) << "the click wrote to the ECU";
        EXPECT_FALSE(map->CopyCell());

        // The keys work again: Page Up steps the clicked cell, in the ECU too.
        if (clicked < map->ECU_UpperLimit()) {
            QTest::keyClick(map, Qt::Key_PageUp);
            EXPECT_EQ(map->GetBaseValue(6, 5), clicked + 1);
            EXPECT_FALSE(EcuMemory() == before);
            if (screen && map == screen->LoadGrid) {
                EXPECT_EQ(EcuCell(6, 5), clicked + 1);
            }
        }
        QTest::keyRelease(map, s.Key, Qt::NoModifier);
    }
}

TEST_F(FuelMapOnSimulator, NoShortCutLeavesACopyModeThatAClickWouldPaste)
{
    MakeScreen();
    ExpectNoShortCutLeavesACopyMode();
}

// The same on the ignition screen's map 1.
TEST_F(FuelMapOnSimulator, NoIgnitionShortCutLeavesACopyModeThatAClickWouldPaste)
{
    sim.WriteByte(Space::OnChip, EcuAddress(row_LoadSource2), 1);
    for (int c = 0; c < 48; ++c) sim.WriteWordBE(Space::OffChip, 15680 + 2 * c, c < 12 ? uint16_t(600 + 400 * c) : 0xFFFF);
    for (int r = 0; r < 32; ++r) sim.WriteWordBE(Space::OffChip, 15616 + 2 * r, r < 9 ? uint16_t(60 + 40 * r) : 0xFFFF);
    ignition = std::make_unique<TfrmIgnitionTune>(&port);
    ASSERT_TRUE(port.GetECUMem(false));
    ignition->ReadECUBuffer();
    ignition->resize(1280, 800);
    ignition->show();
    ignition->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ignition.get()));
    map = ignition->IgnitionGrid;
    ASSERT_GE(map->ColCount(), 7);
    ASSERT_GE(map->RowCount(), 6);
    map->setFocus();
    ExpectNoShortCutLeavesACopyMode();
}

// "= 99" and "= -5" over cells shown in milliseconds, "+ 300" over raw cells: refused
// with the range's message, the ECU keeps every cell; a value within the range reaches
// every selected cell in the ECU.
TEST_F(FuelMapOnSimulator, AValueTypedOverASelectionOutsideTheCellsRangeIsRefused)
{
    const struct
    {
        const char *What;
        int Units;  // 1: milliseconds
        QChar Key;
        double Typed;
        bool Refused;
    } cases[] = {
        {"= 99 ms", 1, u'=', 99, true},  {"= -5 ms", 1, u'=', -5, true},  {"+ 300 raw", 0, u'+', 300, true},
        {"= -5 raw", 0, u'=', -5, true}, {"= 1 ms", 1, u'=', 1, false},    {"+ 1 raw", 0, u'+', 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        host.MAPUnits = c.Units;
        MakeScreen();
        ASSERT_EQ(map->Milliseconds(), c.Units == 1);
        map->SetCol(2);
        map->SetRow(2);
        map->SetSelection({2, 2, 4, 4});
        const std::vector<uint8_t> before = EcuMemory();
        dialogs.Messages.clear();
        // The application's value entry, the value typed and Enter pressed.
        const quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
            auto &input = dynamic_cast<TfrmInput &>(D);
            input.RxCalcEdit1->setValue(c.Typed);
            QTest::keyClick(&input, Qt::Key_Return);
        });
        QTest::keyClick(map, c.Key == u'=' ? Qt::Key_Equal : Qt::Key_Plus, Qt::NoModifier);
        if (c.Refused) {
            EXPECT_TRUE(EcuMemory() == before) << "nothing reached the ECU";
            ASSERT_EQ(dialogs.Messages.size(), 1u);
            EXPECT_TRUE(dialogs.Messages[0].Text.startsWith(QLatin1String("Enter a value from "))) << dialogs.Messages[0].Text.toStdString();
        } else {
            EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join(u'|').toStdString();
            const uint8_t first = EcuCell(2, 2);
            for (int r = 2; r <= 4; ++r)
                for (int col = 2; col <= 4; ++col) {
                    EXPECT_EQ(EcuCell(col, r), map->GetBaseValue(col, r));
                    if (c.Key == u'=' && c.Units == 0) {
                        EXPECT_EQ(EcuCell(col, r), first);
                    }
                }
            EXPECT_FALSE(EcuMemory() == before);
        }
        screen.reset();
    }
}

} // namespace grid_shortcut_sim_test_cases
