// The demo ECU's base tune as the fuel screen shows it after a whole read: rising
// axes, maps shaped like a running engine's, neutral trims; and the demo engine's
// operating point stays inside those axes, so the live cursor moves over the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "BoundColour.h"
#include "DemoEngine.h"
#include "EcuImagesFixture.h"
#include "FuelTestUtil.h"
#include "ScriptedDialogs.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"

using namespace fueltest;
namespace demotune = quillon::ecusim::demotune;

namespace {

class DemoBaseTune : public EcuImages
{
protected:
    void SetUp() override
    {
        EcuImages::SetUp();
        quillon::ecusim::LoadDemoBaseTune(sim);
        Prepare(161, 230, 2);
    }
    quillon::test::ScriptedDialogs dialogs;
    HostState host;
};

} // namespace

// The demo's tune, read whole, may be written whole into any ECU: no value of it lies
// outside its record, a cell past a map's axes included (a blank there is no value a
// tuner could give).
TEST_F(DemoBaseTune, AWholeReadGivesATuneTheWriteRuleTakesWhole)
{
    ASSERT_TRUE(port.GetECUMem(false));
    const std::vector<quillon::gate::TBreach> refused = port.TuneWriteRefusals();
    EXPECT_TRUE(refused.empty()) << quillon::gate::BreachList(refused).toStdString();
}

TEST_F(DemoBaseTune, AWholeReadShowsRisingAxesShapedMapsAndNeutralTrims)
{
    TfrmFuelTune screen(&port, host.Host());
    ASSERT_TRUE(port.GetECUMem(false));
    ASSERT_TRUE(screen.ReadECUBuffer());

    // Axes: engine speed rises to the right, load rises up the grid (rows descend).
    TVykGrid *map1 = screen.LoadGrid;
    ASSERT_EQ(map1->ColCount(), int(demotune::RpmAxis.size()) + 1);
    ASSERT_EQ(map1->RowCount(), int(demotune::LoadAxisKpa.size()) + 1);
    for (int c = 2; c < map1->ColCount(); ++c) EXPECT_GT(map1->GetColumnRange(c), map1->GetColumnRange(c - 1)) << c;
    for (int r = 2; r < map1->RowCount(); ++r) EXPECT_LT(map1->GetRowRange(r), map1->GetRowRange(r - 1)) << r;
    EXPECT_EQ(map1->Cells(1, 0), QStringLiteral("500"));
    EXPECT_EQ(map1->Cells(0, 1), QStringLiteral("100.00 Kpa"));
    EXPECT_EQ(map1->Cells(0, map1->RowCount() - 1), QStringLiteral("-90.00 Kpa"));

    // Every cell of the maps and tables a tuner starts from holds a value; the fuel
    // maps give more fuel with more load at every speed, and the target runs from
    // lean cruise to rich boost.
    for (TVykGrid *g : {screen.LoadGrid, screen.LoadGrid2, screen.AutoTuneGrid, screen.SeqInjGrid, screen.ThrottleGrid,
                        screen.MainETC, screen.EthanolETC, screen.FuelAirTempGrid, screen.BaroCompGrid,
                        screen.FuelFuelTempGrid, screen.PoststartGrid, screen.BatVoltComp, screen.EthanolComp}) {
        SCOPED_TRACE(g->objectName().toStdString());
        int zero = 0;
        for (int r = 1; r < g->RowCount(); ++r)
            for (int c = 1; c < g->ColCount(); ++c) zero += g->GetBaseValue(c, r) == 0;
        EXPECT_EQ(zero, 0);
    }
    for (TVykGrid *g : {screen.LoadGrid, screen.LoadGrid2})
        for (int c = 1; c < g->ColCount(); ++c)
            for (int r = 1; r < g->RowCount(); ++r) {
                const uint16_t cell = g->GetBaseValue(c, r);
                EXPECT_TRUE(cell >= 60 && cell <= 250) << c << "," << r << ": " << cell;
                if (r > 1) {
                    EXPECT_GE(g->GetBaseValue(c, r - 1), cell) << "load at " << c << "," << r;
                }
            }
    // Target codes are ratio x 10 (the screen shows them in the user's mixture unit).
    uint16_t leanest = 0, richest = 255;
    for (int c = 1; c < screen.AutoTuneGrid->ColCount(); ++c)
        for (int r = 1; r < screen.AutoTuneGrid->RowCount(); ++r) {
            leanest = std::max(leanest, screen.AutoTuneGrid->GetBaseValue(c, r));
            richest = std::min(richest, screen.AutoTuneGrid->GetBaseValue(c, r));
        }
    EXPECT_EQ(leanest, 147);
    EXPECT_GE(richest, 110);
    EXPECT_LE(richest, 120);

    // Trims on their zero items, none red; the engine's data as entered.
    std::vector<TVykCombo *> trims{screen.Components.As<TVykCombo>("FuelTrim"),
                                   screen.Components.As<TVykCombo>("fueltrim2")};
    for (int n = 1; n <= 8; ++n) {
        trims.push_back(screen.Components.As<TVykCombo>(QStringLiteral("Cylinder%1").arg(n)));
        trims.push_back(screen.Components.As<TVykCombo>(QStringLiteral("Cyl%1Trim2").arg(n)));
    }
    for (TVykCombo *t : trims) {
        ASSERT_NE(t, nullptr);
        SCOPED_TRACE(t->objectName().toStdString());
        EXPECT_TRUE(t->currentText() == QLatin1String("0%") || t->currentText() == QLatin1String("0"));
        EXPECT_EQ(t->Color(), quillon::clWhite);
    }
    EXPECT_DOUBLE_EQ(screen.InjectScale->Value(), 9.0);
    EXPECT_DOUBLE_EQ(screen.injectscale2->Value(), 9.0);
    EXPECT_DOUBLE_EQ(screen.Components.As<TVYKSpinEdit>("EngCapacity")->Value(), 1998.0);
    EXPECT_DOUBLE_EQ(screen.Components.As<TVYKSpinEdit>("InjCCPerMin")->Value(), 440.0);

    // The analogue inputs' translations arrive named, with rising counts.
    for (uint8_t n = 0; n < 13; ++n) {
        SCOPED_TRACE(int(n));
        QString name;
        port.GetTranslationName(n, name);
        EXPECT_FALSE(name.isEmpty());
        uint16_t colCount = 0;
        port.GetTranslationColCount(n, colCount);
        EXPECT_EQ(colCount, 11);
        uint16_t low = 0, high = 0;
        port.GetTranslationDigital(0, 0, n, low);
        port.GetTranslationDigital(10, 0, n, high);
        EXPECT_LT(low, high);
    }
    QString first;
    port.GetTranslationName(0, first);
    EXPECT_EQ(first, QStringLiteral("Oil Pressure"));
}

// Over a whole cycle of the demo engine the live operating point lies inside the
// base tune's axes and covers a good part of them, and the mixture and timing it
// reports are the tune's own at that point.
TEST(DemoEngine, TheOperatingPointMovesInsideTheMap)
{
    std::set<int> rows, columns;
    const auto index = [](const auto &axis, double v) {
        return int(std::upper_bound(axis.begin(), axis.end(), v) - axis.begin());
    };
    for (double t = 0; t < quillon::ecusim::DemoCycleSeconds; t += 0.25) {
        SCOPED_TRACE(t);
        const quillon::ecusim::StreamValues v = quillon::ecusim::DemoEngineValues(t + 240, {127, 0, 0, 2});
        EXPECT_GE(v.RPM, demotune::RpmAxis.front());
        EXPECT_LE(v.RPM, demotune::RpmAxis.back());
        EXPECT_GE(v.FuelMapLoadKpa, demotune::LoadAxisKpa.front());
        EXPECT_LE(v.FuelMapLoadKpa, demotune::LoadAxisKpa.back());
        columns.insert(index(demotune::RpmAxis, v.RPM));
        rows.insert(index(demotune::LoadAxisKpa, v.FuelMapLoadKpa));
        EXPECT_NEAR(v.IgnTiming, demotune::IgnitionAdvance(v.RPM, v.FuelMapLoadKpa), 0.5);
        if (v.InjMs > 0) {
            EXPECT_NEAR(v.AFR1, demotune::TargetAfr(v.RPM, v.FuelMapLoadKpa), 0.2);
        }
    }
    EXPECT_GE(columns.size(), 6u);
    EXPECT_GE(rows.size(), 8u);
}
