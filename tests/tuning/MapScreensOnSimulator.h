#pragma once
// The one fixture of the map screens' tests against the ECU simulator: a model-161 ECU
// filled at random, its fuel and ignition maps of 12 speeds and 9 loads (MapSimSeed.h),
// every value inside its record and the whole tune read once, with the fuel and
// ignition screens a test asks for made, read and shown as the program shows them.
// What a test needs beyond that (a fault, another ECU) it does to the simulator itself.
// Teardown (LinkFixture) still checks that the ECU holds what the image holds.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "EcuImagesFixture.h"
#include "FuelTestUtil.h"
#include "IgnitionTune.h"
#include "MapSimSeed.h"
#include "ScriptedDialogs.h"
#include "VykGrid.h"

namespace mapsim {

enum class On { Fuel, Ignition };
struct MapGrid
{
    On Screen;
    const char *Name;
};
// Every map grid of both screens: fuel maps 1 and 2, target and measured, injection,
// throttle, cams and their temperature tables, the engine-temperature maps, the
// compensation tables; ignition maps 1 and 2, anti-lag and the ignition compensation
// tables.
inline constexpr MapGrid kMapGrids[] = {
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

// The commands that write the ECU's memory (single values and blocks, on and off chip).
inline constexpr uint8_t kWrites[] = {5, 6, 7, 8, 20, 22};

inline void PrintTo(const MapGrid &Grid, std::ostream *Out)
{
    *Out << (Grid.Screen == On::Fuel ? "fuel " : "ignition ") << Grid.Name;
}

inline std::string CaseName(const ::testing::TestParamInfo<MapGrid> &Info)
{
    return std::string(Info.param.Screen == On::Fuel ? "Fuel" : "Ignition") + Info.param.Name;
}

class MapScreensOnSimulator : public FilledEcu
{
protected:
    struct Start
    {
        bool Fuel = true;
        bool Ignition = true;
        // The maps 12 x 9 and every value inside its record (the commands move cells and
        // points, and each must stay inside its record); off: the random memory as it
        // is, read whole.
        bool Seeded = true;
        // Shown at 1280 x 800, as the program shows a screen.
        bool Shown = true;
        // Each write listens to the end of the ECU's reply horizon: every command writes
        // the maps' blocks again, most unchanged, so an echo of an earlier identical
        // write must not answer it.
        bool ReplyHorizon = true;
    };
    void SetUp() override { FilledEcu::SetUp(); }

    // The ECU as Start asks, the tune read once and the screens made from it; the
    // request log starts empty.
    void OpenScreens(const Start &S)
    {
        if (S.ReplyHorizon) SetReplyHorizon();
        if (S.Seeded) {
            fueltest::SeedTwelveByNineMaps(sim);
            KeepEcuToRecords(); // reads the whole tune
        } else {
            ASSERT_TRUE(port.GetECUMem(false));
        }
        dialogs.DefaultAnswer = quillon::TMsgResult::Yes;
        if (S.Fuel) fuel = std::make_unique<TfrmFuelTune>(&port, host.Host());
        if (S.Ignition) ignition = std::make_unique<TfrmIgnitionTune>(&port);
        for (QWidget *s : Screens()) {
            ReadScreen(s);
            if (S.Shown) {
                s->resize(1280, 800);
                s->show();
            }
        }
        sim.ClearLog();
    }
    void OpenScreens() { OpenScreens(Start{}); }
    // One screen, its grid Name current: the parameterised tests of every map grid.
    void OpenGridOf(const MapGrid &G, bool Shown = false)
    {
        Start s;
        s.Fuel = G.Screen == On::Fuel;
        s.Ignition = !s.Fuel;
        s.Shown = Shown;
        OpenScreens(s);
        screen = s.Fuel ? static_cast<QWidget *>(fuel.get()) : static_cast<QWidget *>(ignition.get());
        grid = Grid(screen, G.Name);
        ASSERT_NE(grid, nullptr) << G.Name;
    }

    // Read From ECU as the program runs it: the whole tune, then every screen.
    void ReadBoth()
    {
        ASSERT_TRUE(port.GetECUMem(false));
        for (QWidget *s : Screens()) ReadScreen(s);
    }

    std::vector<QWidget *> Screens() const
    {
        std::vector<QWidget *> out;
        if (fuel) out.push_back(fuel.get());
        if (ignition) out.push_back(ignition.get());
        return out;
    }

    static TVykGrid *Grid(QWidget *Screen, const char *Name) { return Screen->findChild<TVykGrid *>(QLatin1String(Name)); }
    static std::vector<TVykGrid *> GridsOf(QWidget *Screen)
    {
        const QList<TVykGrid *> all = Screen->findChildren<TVykGrid *>();
        return {all.begin(), all.end()};
    }
    // The screen's menu item (the grids' pop-up menus) by its text.
    static QAction *MenuItem(QWidget *Screen, const char *Text)
    {
        for (QMenu *m : Screen->findChildren<QMenu *>())
            for (QAction *a : m->actions())
                if (a->text() == QLatin1String(Text)) return a;
        return nullptr;
    }
    QAction *MenuItem(const char *Text) const { return MenuItem(screen, Text); }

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
        for (size_t i = 0; i < 960; ++i)
            if (param[i] != port.ParameterImage[i]) note("parameter location", 3072 + i);
        const std::vector<uint8_t> block3 = OnChipPC(3, 0x13F400, 1024);
        for (size_t i = 0; i < block3.size(); ++i)
            if (block3[i] != port.OnChipBlock3Image[i]) note("block 3 byte", i);
        return out;
    }

    // Write requests the simulator took since the log was last cleared.
    int Writes() const
    {
        int n = 0;
        for (const uint8_t c : kWrites) n += sim.CountRequests(c);
        return n;
    }

    static void Select(TVykGrid *G, const quillon::bound::TGridRect &S)
    {
        G->SetCol(S.Left);
        G->SetRow(S.Top);
        G->SetSelection(S);
    }
    // A block of up to 3 x 3 cells inside the grid (away from its first row and column
    // where there is room), made current and selected.
    static quillon::bound::TGridRect SelectBlock(TVykGrid *G)
    {
        const int cols = G->ColCount() - 1, rows = G->RowCount() - 1;
        const int left = cols >= 4 ? 2 : 1, top = rows >= 4 ? 2 : 1;
        const quillon::bound::TGridRect s{left, top, std::min(left + 2, cols), std::min(top + 2, rows)};
        Select(G, s);
        return s;
    }
    static void Click(TVykGrid *G, int ACol, int ARow, Qt::KeyboardModifiers Mods = Qt::NoModifier,
                      quillon::test::TStepAt At = QUILLON_STEP_AT)
    {
        const QPoint at = G->CellRect(ACol, ARow).center();
        QWidget *v = G->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, v->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Mods);
        QApplication::sendEvent(v, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, v->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Mods);
        QApplication::sendEvent(v, &release);
        quillon::test::CheckEcuStep(quillon::test::StepName("click", At));
    }
    // Whether the current grid keeps axes of its own (its headings are its speeds and loads).
    bool OwnAxes() const { return !grid->ParentGrid() && !grid->FixedHeadings() && grid->OnWriteRPMHeading; }
    bool Named(const char *Name) const { return grid->objectName() == QLatin1String(Name); }

    fueltest::HostState host;
    quillon::test::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmFuelTune> fuel;
    std::unique_ptr<TfrmIgnitionTune> ignition;
    // The parameterised tests' screen and grid (OpenGridOf).
    QWidget *screen = nullptr;
    TVykGrid *grid = nullptr;

private:
    void ReadScreen(QWidget *S)
    {
        if (S == fuel.get()) fuel->ReadECUBuffer();
        else if (S == ignition.get()) ignition->ReadECUBuffer();
    }
};

} // namespace mapsim
