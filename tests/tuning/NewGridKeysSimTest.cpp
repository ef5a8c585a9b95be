// Create New Tuning Grid as a tuner runs it: Ctrl+Alt+T on a cell of map 1 (fuel and
// ignition screens), the form's boxes ticked and its counts typed with keys, Return.
// Whatever the form takes reaches the ECU at once: each new axis rises from 0 to its
// end marker (none where it fills every place), nothing is refused, nothing is left
// unsent, and the ECU holds what the screen shows. Every map on the axis holds what it
// held before at each new breakpoint: the old map read between the old breakpoints
// (bilinear), its edge beyond them. The maps start 12 x 9, so a count below, equal to
// and above it each meets the old points the ECU holds past it; a count of 1 is
// refused with a message and changes nothing. And a change of the layout shows its
// counts in the map's corner while the ECU takes it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "FrmCreateGrid.h"
#include "MapScreensOnSimulator.h"
#include "ModalRunner.h"

namespace new_grid_keys_sim_test {

using namespace mapsim;
using quillon::ecusim::Space;

struct TFormEntry
{
    const char *What;
    bool Columns;
    int ColumnCount;  // 0: as the form shows it
    int TopSpeed;     // 0: as the form shows it
    bool Rows;
    int RowCount;     // 0: as the form shows it
    bool Refused = false; // the map refuses the count: a message, nothing changes
};

const TFormEntry kEntries[] = {
    {"the form's columns as it shows them", true, 0, 0, false, 0},
    {"1 column", true, 1, 0, false, 0, true},
    {"2 columns", true, 2, 0, false, 0},
    {"11 columns to 7000 rpm", true, 11, 7000, false, 0},
    {"12 columns to 9000 rpm", true, 12, 9000, false, 0},
    {"every column the map has", true, 48, 0, false, 0},
    {"1 row", false, 0, 0, true, 1, true},
    {"2 rows", false, 0, 0, true, 2},
    {"11 rows", false, 0, 0, true, 11},
    {"every row the map has", false, 0, 0, true, 32},
    {"the form's columns and 20 rows", true, 0, 0, true, 20},
};

void PrintTo(const TFormEntry &Entry, std::ostream *Out) { *Out << Entry.What; }

class NewGridKeys : public MapScreensOnSimulator, public ::testing::WithParamInterface<std::tuple<On, TFormEntry>>
{
protected:
    // The ECU's axis of 16-bit points at Base, Places long (the map memory is high byte first).
    std::vector<int> EcuAxis(uint32_t Base, int Places)
    {
        std::vector<int> out;
        for (int e = 0; e < Places; ++e) out.push_back(sim.ReadWordBE(Space::OffChip, Base + 2 * uint32_t(e)));
        return out;
    }
    // An axis the ECU takes: Count points rising from 0, the last no higher than Top
    // (where given), then the end marker where the axis has room for it.
    // A map's cells as the ECU holds them, by its row and then its column.
    std::vector<std::vector<int>> EcuCells(const TVykGrid &G)
    {
        std::vector<std::vector<int>> out(32, std::vector<int>(48, -1));
        for (int er = 0; er < 32; ++er)
            for (int ec = 0; ec < 48; ++ec)
                if (const std::optional<uint32_t> at = G.OnCellLocation(uint8_t(ec), uint8_t(er)))
                    out[size_t(er)][size_t(ec)] = G.ECU_TuneMemType() == mtOffboard16
                                                      ? sim.ReadWordBE(Space::OffChip, *at)
                                                      : sim.ReadByte(Space::OffChip, *at);
        return out;
    }
    // The points of an axis before its end marker.
    static std::vector<int> Points(const std::vector<int> &Axis)
    {
        std::vector<int> out;
        for (int v : Axis) {
            if (v == 0xFFFF) break;
            out.push_back(v);
        }
        return out;
    }
    // Where At lies on an axis: the point below it, the point above it and the share of
    // the way between them; the end point beyond either end.
    static std::tuple<size_t, size_t, double> Between(const std::vector<int> &Axis, int At)
    {
        if (At <= Axis.front()) return {0, 0, 0.0};
        if (At >= Axis.back()) return {Axis.size() - 1, Axis.size() - 1, 0.0};
        size_t k = 0;
        while (Axis[k + 1] <= At) ++k;
        return {k, k + 1, double(At - Axis[k]) / double(Axis[k + 1] - Axis[k])};
    }
    // The old map read at a new speed and load, to a whole raw count.
    static int Read(const std::vector<std::vector<int>> &Cells, const std::vector<int> &Speeds,
                    const std::vector<int> &Loads, int Speed, int Load)
    {
        const auto [c0, c1, x] = Between(Speeds, Speed);
        const auto [r0, r1, y] = Between(Loads, Load);
        const double low = Cells[r0][c0] + x * (Cells[r0][c1] - Cells[r0][c0]);
        const double high = Cells[r1][c0] + x * (Cells[r1][c1] - Cells[r1][c0]);
        return int(std::lround(low + y * (high - low)));
    }
    static void ExpectRisingToEnd(const std::vector<int> &Axis, int Count, int Top)
    {
        ASSERT_LE(Count, int(Axis.size()));
        EXPECT_EQ(Axis[0], 0);
        for (int e = 1; e < Count; ++e) EXPECT_GT(Axis[size_t(e)], Axis[size_t(e - 1)]) << "point " << e;
        if (Top > 0) {
            EXPECT_LE(Axis[size_t(Count - 1)], Top);
        }
        if (Count < int(Axis.size())) {
            EXPECT_EQ(Axis[size_t(Count)], 0xFFFF) << "the end marker";
        }
    }
};

TEST_P(NewGridKeys, WhatTheFormTakesTheEcuTakes)
{
    const auto &[on, entry] = GetParam();
    const bool fuelScreen = on == On::Fuel;
    OpenGridOf({on, fuelScreen ? "LoadGrid" : "IgnitionGrid"}, true);
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    const std::vector<int> oldSpeeds = EcuAxis(fuelScreen ? 15424 : 15680, 48);
    const std::vector<int> oldLoads = EcuAxis(fuelScreen ? 15360 : 15616, 32);
    // Map 1 and map 2, which takes its axes from map 1, as the ECU holds them.
    TVykGrid *map2 = Grid(screen, fuelScreen ? "LoadGrid2" : "IgnitionGrid2");
    ASSERT_NE(map2, nullptr);
    const std::vector<std::vector<int>> oldMap1 = EcuCells(*grid), oldMap2 = EcuCells(*map2);
    const std::vector<uint8_t> oldMemory = sim.ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize);
    const int oldCols = grid->ColCount(), oldRows = grid->RowCount();
    Click(grid, 3, 2);
    grid->setFocus();

    int shown = 0, topSpeed = 0, columns = 0, rows = 0;
    const quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
        auto &form = dynamic_cast<TfrmCreateGrid &>(D);
        ++shown;
        form.show();
        const auto tick = [](QCheckBox *Box) { QTest::keyClick(Box, Qt::Key_Space); };
        QWidget *last = &form;
        const auto type = [&last](QAbstractSpinBox *Spin, int Value) {
            QTest::keyClick(Spin, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(Spin, QString::number(Value));
            last = Spin;
        };
        if (entry.Columns) {
            tick(form.CheckBox1);
            last = form.CheckBox1;
            if (entry.ColumnCount) type(form.RxSpinEdit1, entry.ColumnCount);
            if (entry.TopSpeed) type(form.RxSpinEdit2, entry.TopSpeed);
        }
        if (entry.Rows) {
            tick(form.CheckBox2);
            last = form.CheckBox2;
            if (entry.RowCount) type(form.RxSpinEdit3, entry.RowCount);
            // Up to 100 kPa: the form's lowest top load would space no rows.
            type(form.RxSpinEdit4, 100);
        }
        topSpeed = int(form.RxSpinEdit2->value());
        columns = form.RxSpinEdit1->value();
        rows = form.RxSpinEdit3->value();
        QTest::keyClick(last, Qt::Key_Return);
        form.hide();
    });
    QTest::keyClick(grid, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(shown, 1) << "Ctrl+Alt+T opens the form";

    if (entry.Refused) {
        const QString said = dialogs.Texts().join('|');
        EXPECT_TRUE(said.contains(entry.Columns ? QStringLiteral("The map takes 2 to 48 columns: nothing was changed")
                                                : QStringLiteral("The map takes 2 to 32 rows: nothing was changed")))
            << said.toStdString();
        EXPECT_EQ(grid->ColCount(), oldCols);
        EXPECT_EQ(grid->RowCount(), oldRows);
        EXPECT_TRUE(sim.ReadBytes(Space::OffChip, 0, quillon::ecusim::kOffChipSize) == oldMemory)
            << "the ECU's maps changed";
        return;
    }
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
    const std::vector<int> speeds = EcuAxis(fuelScreen ? 15424 : 15680, 48);
    const std::vector<int> loads = EcuAxis(fuelScreen ? 15360 : 15616, 32);
    if (entry.Columns) {
        EXPECT_EQ(grid->ColCount() - 1, columns);
        ExpectRisingToEnd(speeds, columns, topSpeed);
    } else {
        EXPECT_EQ(speeds, oldSpeeds);
    }
    if (entry.Rows) {
        EXPECT_EQ(grid->RowCount() - 1, rows);
        ExpectRisingToEnd(loads, rows, 0);
    } else {
        EXPECT_EQ(loads, oldLoads);
    }
    // Each map holds its old self at the new breakpoints, in the ECU.
    const std::vector<int> newSpeeds = Points(speeds), newLoads = Points(loads);
    const std::vector<int> wasSpeeds = Points(oldSpeeds), wasLoads = Points(oldLoads);
    for (const auto &[map, was] : {std::pair(grid, &oldMap1), std::pair(map2, &oldMap2)}) {
        const std::vector<std::vector<int>> now = EcuCells(*map);
        int wrong = 0;
        std::string first;
        for (size_t er = 0; er < newLoads.size(); ++er)
            for (size_t ec = 0; ec < newSpeeds.size(); ++ec) {
                const int expected = Read(*was, wasSpeeds, wasLoads, newSpeeds[ec], newLoads[er]);
                if (now[er][ec] == expected) continue;
                if (wrong++ == 0)
                    first = "at speed " + std::to_string(newSpeeds[ec]) + ", load " + std::to_string(newLoads[er]) +
                            ": " + std::to_string(now[er][ec]) + ", not " + std::to_string(expected);
            }
        EXPECT_EQ(wrong, 0) << map->objectName().toStdString() << " " << first;
    }
    // The ECU holds what every map shows, nothing waits to be sent.
    for (TVykGrid *g : GridsOf(screen))
        EXPECT_EQ(g->UnsentCells() + g->UnsentBreakpoints(), 0) << g->objectName().toStdString();
    EXPECT_TRUE(Mismatches().empty()) << (Mismatches().empty() ? std::string() : Mismatches().front());
}

INSTANTIATE_TEST_SUITE_P(Map1, NewGridKeys, ::testing::Combine(::testing::Values(On::Fuel, On::Ignition),
                                                              ::testing::ValuesIn(kEntries)),
                         [](const ::testing::TestParamInfo<NewGridKeys::ParamType> &Info) {
                             std::string name = std::get<0>(Info.param) == On::Fuel ? "Fuel_" : "Ignition_";
                             for (const char *c = std::get<1>(Info.param).What; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A column inserted (Ctrl+Right, the question answered Yes) with the ECU slow to answer:
// while the maps go to it, the corner of every map that took the column counts it.
class LayoutWhileWriting : public MapScreensOnSimulator
{
};

TEST_F(LayoutWhileWriting, TheCornerCountsTheNewColumnWhileTheEcuTakesIt)
{
    OpenGridOf({On::Fuel, "LoadGrid"}, true);
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    Click(grid, 3, 2);
    grid->setFocus();
    ASSERT_EQ(grid->Cells(0, 0), QStringLiteral("9/12"));
    quillon::ecusim::Faults slow;
    slow.DelayMs = 20;
    sim.SetFaults(slow);
    // What the corner shows each time the wait for the ECU lets a timer run.
    QStringList seen;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (grid->Writing()) seen << grid->Cells(0, 0);
    });
    watch.start();
    QTest::keyClick(grid, Qt::Key_Right, Qt::ControlModifier);
    watch.stop();
    sim.SetFaults({});
    ASSERT_FALSE(seen.isEmpty()) << "the write did not wait: " << dialogs.Texts().join('|').toStdString();
    seen.removeDuplicates();
    EXPECT_EQ(seen, QStringList{QStringLiteral("9/13")});
    EXPECT_EQ(grid->Cells(0, 0), QStringLiteral("9/13"));
    EXPECT_EQ(sim.ReadWordBE(Space::OffChip, 15424 + 2 * 13), 0xFFFF) << "the ECU took 13 speeds";
}

} // namespace new_grid_keys_sim_test
