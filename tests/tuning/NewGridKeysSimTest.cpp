// Create New Tuning Grid as a tuner runs it: Ctrl+Alt+T on a cell of map 1 (fuel and
// ignition screens), the form's boxes ticked and its counts typed with keys, Return.
// Whatever the form takes reaches the ECU at once: each new axis rises from 0 to its
// end marker (none where it fills every place), nothing is refused, nothing is left
// unsent, and the ECU holds what the screen shows. The maps start 12 x 9, so a count
// below, equal to and above it each meets the old points the ECU holds past it. And a
// change of the layout shows its counts in the map's corner while the ECU takes it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cctype>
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
};

const TFormEntry kEntries[] = {
    {"the form's columns as it shows them", true, 0, 0, false, 0},
    {"2 columns", true, 2, 0, false, 0},
    {"11 columns to 7000 rpm", true, 11, 7000, false, 0},
    {"12 columns to 9000 rpm", true, 12, 9000, false, 0},
    {"every column the map has", true, 48, 0, false, 0},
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
