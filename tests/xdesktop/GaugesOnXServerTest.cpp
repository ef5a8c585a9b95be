// Display Gauges on a real X server with a window manager, the program's windows
// registered as the program does: the gauges are no window kept above every other, so
// the fuel screen opened after them (F8, then F3) shows its map whole where the
// gauges lie, as the server shows it; and the gauges still come to the front with F8.
#include <QApplication>
#include <QTest>
#include <QWindow>

#include <string>

#include "DisplayGauges.h"
#include "FrmMain.h"
#include "ProgramWindows.h"
#include "ProgramOnXDesktop.h"
#include "VykGrid.h"
#include "WaitFor.h"
#include "WindowKeeper.h"
#include "XDesktop.h"

namespace xdesktop_gauges {

using namespace shelltest;

class GaugesOnXServer : public xdesktoptest::ProgramOnXDesktop
{
protected:
    void SetUp() override { StartOnDesktop("127.0.80.7", false); }
    // The share of Rect (global coordinates) in which the server shows what Widget
    // paints there.
    static int ShownOf(QWidget &Widget, const QRect &Rect)
    {
        const QRect local(Widget.mapFromGlobal(Rect.topLeft()), Rect.size());
        return quillon::test::SharePercent(quillon::test::GrabFromXServer(Rect), Widget.grab(local).toImage());
    }
};

TEST_F(GaugesOnXServer, TheFuelScreenOpenedAfterThemShowsItsMapWhereTheyLie)
{
    QWidget *gauges = ShowScreen(Qt::Key_F8, "TfrmDisplayGauges");
    ASSERT_NE(gauges, nullptr);
    ASSERT_TRUE(gauges->isVisible());
    EXPECT_FALSE(gauges->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_NE(gauges->windowHandle(), nullptr);
    EXPECT_EQ(gauges->windowHandle()->transientParent(), main().windowHandle()) << "the main window's tool window";
    QWidget *fuel = ShowScreen(Qt::Key_F3, "TfrmFuelTune");
    ASSERT_NE(fuel, nullptr);
    TVykGrid *grid = ShownMap(*fuel);
    ASSERT_NE(grid, nullptr);
    // Where the program puts the gauges on a laptop's screen they lie over the map's
    // lower right; wherever they are, they are put over it here.
    const QRect map(grid->mapToGlobal(QPoint(0, 0)), grid->size());
    QRect lowerRight(map.center(), map.bottomRight());
    if (!FrameRectOf(*gauges, QMargins()).intersects(lowerRight)) {
        QRect over = FrameRectOf(*gauges, QMargins());
        over.moveTopLeft(lowerRight.topLeft());
        PlaceFrame(*gauges, over, QMargins());
    }
    // The part of the map's lower right the gauges' frame lies over: the server shows
    // the map there, not the gauges.
    int shown = 0;
    QRect under;
    const bool whole = quillon::test::WaitFor([&] {
        under = QRect(grid->mapToGlobal(grid->rect().center()), grid->mapToGlobal(grid->rect().bottomRight()))
                    .intersected(FrameRectOf(*gauges, QMargins()));
        if (under.isEmpty()) return false;
        shown = ShownOf(*grid, under);
        return shown >= 90;
    });
    EXPECT_TRUE(whole) << "the server shows " << shown << " % of what the map paints at " << under.x() << ","
                       << under.y() << " " << under.width() << "x" << under.height() << " under the gauges at "
                       << FrameRectOf(*gauges, QMargins()).x() << "," << FrameRectOf(*gauges, QMargins()).y();

    // F8 with the fuel screen over them brings them to the front: the server shows them.
    Key(Qt::Key_F8);
    ASSERT_TRUE(gauges->isVisible());
    QWidget *area = dm->Windows.As<TfrmDisplayGauges>(QStringLiteral("TfrmDisplayGauges"))->GaugeArea;
    const QRect inFront(area->mapToGlobal(QPoint(0, 0)), area->size());
    int seen = 0;
    EXPECT_TRUE(quillon::test::WaitFor([&] {
        seen = ShownOf(*area, QRect(area->mapToGlobal(QPoint(0, 0)), area->size()));
        return seen >= 90;
    })) << "the server shows " << seen << " % of the gauges at " << inFront.x() << "," << inFront.y();
}

} // namespace xdesktop_gauges
