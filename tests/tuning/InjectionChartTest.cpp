// The injection-cycle chart repaints only the sectors where the ends of the rings'
// open parts moved, yet shows what a full paint shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>

#include "GuiTestUtil.h"
#include "InjectionChart.h"
#include "WaitFor.h"

using quillon::tuning::TCycleChart;
using quillon::tuning::TCycleRing;

TEST(InjectionChart, MovedRingsRepaintOnlyWhereTheyMovedYetShowAFullPaint)
{
    TInjectionChart w;
    w.resize(420, 420);
    w.show();
    ASSERT_TRUE(quillon::test::WaitFor([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }));
    TCycleChart c;
    c.Inlet = {-11, 470, 250};
    c.Injector = {300, 540, 180};
    c.Exhaust = {-22, 475, 245};
    w.SetChart(c);
    EXPECT_EQ(quillon::test::OnScreen(&w), quillon::test::GrabRgb(&w));
    // Small live steps, a step across three o'clock (angle 0), a ring closing and
    // opening again, a ring open all round, a big jump.
    const auto step = [&](TCycleRing &Ring, double Rotation, double Open) {
        Ring.Rotation = Rotation;
        Ring.Open = Open;
        Ring.Closed = 720 - Open;
    };
    for (int i = 1; i < 12; ++i) {
        step(c.Injector, 300 + 7 * i, 180 - 5 * i);
        step(c.Inlet, -11 + 3 * i, 250);
        if (i == 4) step(c.Exhaust, -22, 0);
        if (i == 5) step(c.Exhaust, -22, 245);
        if (i == 7) step(c.Exhaust, 0, 720);
        if (i == 9) step(c.Exhaust, 200, 100);
        if (i == 10) step(c.Inlet, -90 + 3 * i, 250);  // ends cross angle 0
        EXPECT_TRUE(w.SetChart(c));
        EXPECT_EQ(quillon::test::OnScreen(&w), quillon::test::GrabRgb(&w)) << i;
    }
    EXPECT_FALSE(w.SetChart(c));
}
