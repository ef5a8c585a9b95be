// Snapshots of every page of the fuel screen's table pages, off line and with the
// live cursor moving over fuel map 1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>

#include "FuelTestUtil.h"
#include "GaugeRecord.h"
#include "GuiTestUtil.h"
#include "ScriptedDialogs.h"

using namespace fueltest;

TEST(FuelSnapshots, EveryTablePage)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    HostState host;
    FillMap1(port, 20, 16);
    TfrmFuelTune screen(&port, host.Host());
    EXPECT_TRUE(screen.Problems.empty());
    screen.ReadECUBuffer();
    screen.show();
    for (int p = 0; p < screen.PageControl2->count(); ++p) {
        screen.PageControl2->setCurrentIndex(p);
        quillon::test::SaveSnapshot(&screen, QStringLiteral("FuelTune_Page%1").arg(p, 2, 10, QLatin1Char('0')));
    }
}
