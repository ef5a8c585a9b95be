// The fuel screen's 3-D chart, live read-outs and tune analyser, off line, through
// its real buttons: the surface of each current grid, its dot and read-outs, the cam
// read-outs, "Run Analyser" without an ECU and over a log, "Auto Tune", "Apply
// changes", "Clear Actual", the exclusions, the map panels' read-outs and the cell
// marks, and the target air/fuel file's refusals.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QKeyEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTabWidget>
#include <QToolButton>

#include <limits>
#include <memory>
#include <vector>

#include "FuelTestUtil.h"
#include "GuiTestUtil.h"
#include "MapSurface.h"
#include "MemTable.h"
#include "ScriptedDialogs.h"

using namespace fueltest;
using namespace quillon::tuning;

namespace {

class FuelAnalyser : public ::testing::Test
{
protected:
    // A screen over map 1 with 20 speeds and 16 loads (firmware 16, fuel load type 1),
    // read from the image, with the analyser option and log of the stand-in host.
    void Make()
    {
        Param(port, LocFuelLoadType) = 1;
        FillMap1(port, 20, 16);
        port.SetAFRConversion(1); // ratios of petrol
        TFuelScreenHost h = host.Host();
        h.AnalyserOption = [this] { return option; };
        h.AutoTuneLogData = [this] { return log.get(); };
        h.ToggleAutoTuneWindow = [this] { ++toggles; };
        screen = std::make_unique<TfrmFuelTune>(&port, h);
        S().ReadECUBuffer();
    }
    TfrmFuelTune &S() { return *screen; }
    template <class T> T *As(const char *Name) { return S().Components.As<T>(QLatin1String(Name)); }
    QString Text(const char *Name) { return As<QLineEdit>(Name)->text(); }
    void Click(const char *Name) { As<QAbstractButton>(Name)->click(); }
    // A log table with the analyser's fields, one row per (rpm, kPa, AFR1, AFR2).
    void MakeLog(const std::vector<std::array<double, 4>> &Rows, bool WithAfr1 = true)
    {
        log = std::make_unique<TkbmMemTable>();
        for (const char *f : {"Manifold_Press", "TPS", "RPM", "AFR1", "AFR2"})
            if (WithAfr1 || QLatin1String(f) != QLatin1String("AFR1"))
                log->FieldDefs().Add(QLatin1String(f), ftFloat);
        log->CreateTable();
        for (const auto &r : Rows) {
            log->Append();
            log->FieldByName("RPM")->SetAsFloat(r[0]);
            log->FieldByName("Manifold_Press")->SetAsFloat(r[1]);
            log->FieldByName("TPS")->SetAsFloat(0);
            if (WithAfr1) log->FieldByName("AFR1")->SetAsFloat(r[2]);
            log->FieldByName("AFR2")->SetAsFloat(r[3]);
            log->Post();
        }
    }

    class TLivePort : public TVykComPort
    {
    public:
        void Attach(bool On) { FUnitAttached = On; }
    };

    quillon::test::ScriptedDialogs dialogs;
    TLivePort port;
    HostState host;
    int32_t option = aoOff;
    int toggles = 0;
    std::unique_ptr<TkbmMemTable> log;
    std::unique_ptr<TfrmFuelTune> screen;
};

} // namespace

TEST_F(FuelAnalyser, TheSurfaceFollowsTheCurrentGrid)
{
    Make();
    TMapSurface *chart = S().TPSChart;
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(S().findChild<QWidget *>("TPSChart"), chart);
    TVykGrid *map1 = S().LoadGrid;
    // Map 1 raw: its cell texts, point (x, z) being cell (z + 1, x + 1); 0..255, blue to white.
    const quillon::screens::TSurfaceGrid &g = chart->Grid();
    ASSERT_EQ(g.XCount, 16);
    ASSERT_EQ(g.ZCount, 20);
    for (const auto &[x, z] : {std::pair{0, 0}, {15, 19}, {3, 7}})
        EXPECT_EQ(g.Value(x, z), map1->CellNumberValue(z + 1, x + 1)) << x << "," << z;
    EXPECT_EQ(chart->Options().Min, 0);
    EXPECT_EQ(chart->Options().Max, 255);
    EXPECT_EQ(chart->Options().StartColour, QColor(0, 0, 255));
    // The speed labels in map 1's column format: column 1, 3, 5 ..
    EXPECT_EQ(g.ZLabels[0], "500");
    EXPECT_EQ(g.ZLabels[2], "1500");
    EXPECT_TRUE(g.ZLabels[1].isEmpty());

    // Milliseconds with an injector scale of 100: the value axis runs to 40.
    host.MAPUnits = 1;
    Param(port, LocInjectorScale1) = 100;
    S().ReadECUBuffer();
    EXPECT_EQ(chart->Options().Max, 40);
    Param(port, LocInjectorScale1) = 0;
    S().RefreshChart();
    EXPECT_EQ(chart->Options().Max, 10);

    // The dot and the two read-outs follow the cursor.
    map1->Grid().SetCurrent(4, 3);
    ASSERT_TRUE(chart->Marks().Dot);
    EXPECT_EQ(*chart->Marks().Dot, QPoint(2, 3));
    EXPECT_EQ(S().Label4->text(), "LOAD POINT: " + map1->Cells(4, 3));
    EXPECT_EQ(S().Label24->text(), "TRGT AFR: " + S().AutoTuneGrid->Cells(4, 3));

    // The measured map: ratios negated between the richest and leanest codes, green to lime.
    port.SetActualMap(0, 0, 147, false);
    S().ReadECUBuffer();
    S().PageControl2->setCurrentWidget(S().Components.Widget("TabSheet2"));
    EXPECT_EQ(S().CurrentGrid(), S().ActualGrid);
    EXPECT_DOUBLE_EQ(chart->Options().Min, -port.Convert_To_AFR(250));
    EXPECT_DOUBLE_EQ(chart->Options().Max, -port.Convert_To_AFR(80));
    EXPECT_EQ(chart->Options().EndColour, QColor(0, 255, 0));
    EXPECT_DOUBLE_EQ(chart->Grid().Value(15, 0), -14.7);
    // Map 2: fuchsia to maroon.
    S().PageControl2->setCurrentIndex(0);
    S().PageControl4->setCurrentWidget(S().Components.Widget("TabSheet18"));
    EXPECT_EQ(chart->Options().StartColour, QColor(255, 0, 255));
}

TEST_F(FuelAnalyser, ATypedCellRedrawsTheSurfaceAndItsReadOut)
{
    Make();
    S().resize(1000, 700);
    S().show();
    TVykGrid *map1 = S().LoadGrid;
    map1->Grid().SetCurrent(3, 2);
    map1->setFocus();
    map1->SetCells(3, 2, QStringLiteral("123"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(map1, &enter);
    ASSERT_EQ(map1->GetBaseValue(3, 2), 123);
    // Point (x, z) of the surface is cell (z + 1, x + 1).
    QTRY_COMPARE(S().TPSChart->Grid().Value(1, 2), 123.0);
    QTRY_COMPARE(S().Label4->text(), "LOAD POINT: " + map1->Cells(3, 2));
    // A step with Page Up too.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    QApplication::sendEvent(map1, &up);
    QTRY_COMPARE(S().TPSChart->Grid().Value(1, 2), 124.0);
    S().hide();
}

TEST_F(FuelAnalyser, TheDockedAnalyserTakesTheRoomTheGaugesLeave)
{
    Make();
    S().resize(1100, 760);
    S().show();
    auto *panel13 = S().findChild<QSplitter *>(QStringLiteral("Panel13"));
    ASSERT_NE(panel13, nullptr);
    const QList<int> before = panel13->sizes();
    QWidget *analyser = S().findChild<QWidget *>(QStringLiteral("AnalyserPanel"));
    ASSERT_NE(analyser, nullptr);
    // The shell docks its log analyser there (here a stand-in of the same room).
    S().GraphPage->hide();
    analyser->show();
    const QList<int> docked = panel13->sizes();
    ASSERT_EQ(docked.size(), 2);
    EXPECT_GT(docked[1], 3 * docked[0]) << "no gauges: the analyser takes nearly all";
    EXPECT_GE(docked[0], S().Panel1->minimumSizeHint().width());
    analyser->hide();
    S().GraphPage->show();
    EXPECT_EQ(panel13->sizes(), before) << "undocked, the chart area is as it was";
    S().hide();
}

TEST_F(FuelAnalyser, TheLiveDisplayShowsTheCamPositions)
{
    Make();
    for (int ch = 113; ch <= 116; ++ch) port.FGaugesArray[size_t(ch)] = ch - 100.5;
    S().ReadChannelData();
    EXPECT_EQ(As<QLabel>("ICam1Lable")->text(), "012.5");
    EXPECT_EQ(As<QLabel>("ECam2Lable")->text(), "015.5");
}

TEST_F(FuelAnalyser, RunAnalyserNeedsAnEcuAndSamplesALogOnePassPerPress)
{
    Make();
    QToolButton *run = S().SpeedButton6;
    // No channel chosen: refused as "Auto Tune" refuses, before anything else.
    run->click();
    EXPECT_EQ(dialogs.Texts(), QStringList{NoO2ChannelText()});
    EXPECT_FALSE(run->isChecked());
    port.SetAnaliserMode(true);
    MakeLog({{2500, 0, 14.0, 15.0}});
    run->click();
    EXPECT_EQ(dialogs.Texts().size(), 2);
    EXPECT_EQ(S().AnalyserCells().Count(5, 16), 0) << "a log pass without a channel counts nothing";
    port.SetAnaliserMode(false);
    option = aoAfr1;
    // No ECU: the message, the button up, nothing sampled.
    run->click();
    EXPECT_TRUE(dialogs.Shown("ECU not connected"));
    EXPECT_FALSE(run->isChecked());
    // With flex fuel the warning comes first and the run goes on.
    host.FlexFuel = true;
    run->click();
    EXPECT_TRUE(dialogs.Shown("Warning: Tune Analizer is not functional if flex fuel is active."));
    host.FlexFuel = false;

    // A replayed log: one pass per press, both sensors averaged.
    option = aoBoth;
    port.SetAnaliserMode(true);
    MakeLog({{2500, 0, 14.0, 15.0}, {2510, 0, 13.0, 14.0}, {6000, 50, 12.0, 12.0}});
    run->click();
    EXPECT_FALSE(run->isChecked()) << "the pass is over";
    TVykGrid *map1 = S().LoadGrid;
    // Raw pressure 200 (0 kPa) is the lowest row (16); 2500 rpm column 5, 6000 column 12.
    const TAnalyserCells &cells = S().AnalyserCells();
    EXPECT_EQ(cells.Count(5, 16), 2);
    EXPECT_DOUBLE_EQ(cells.Sum(5, 16), 14.5 + 13.5);
    EXPECT_EQ(S().ActualGrid->GetBaseValue(5, 16), port.Convert_From_AFR(14.0));
    uint16_t table = 0;
    port.GetActualMap(4, 0, table);
    EXPECT_EQ(table, port.Convert_From_AFR(14.0)) << "the averages reach the actual table";
    EXPECT_EQ(map1->GetTraceValue(5, 16), 2);
    EXPECT_EQ(map1->Col(), 12) << "the cursor ends on the last row's cell";
    EXPECT_EQ(S().ActualGrid->Col(), 12);
    EXPECT_EQ(log->RecNo(), 1) << "the log returns to its first row";
    EXPECT_FALSE(log->ControlsDisabled());
    run->click();
    EXPECT_EQ(cells.Count(5, 16), 4);

    // A log without a field the pass needs: the message names it, nothing counted.
    MakeLog({{2500, 0, 14.0, 15.0}}, false);
    run->click();
    EXPECT_TRUE(dialogs.Texts().last().contains("AFR1"));
    EXPECT_EQ(cells.Count(5, 16), 4);
    EXPECT_FALSE(log->ControlsDisabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    port.SetAnaliserMode(false);
}

TEST_F(FuelAnalyser, OnlyRealReadingsReachTheAveragesLiveAndFromALog)
{
    Make();
    option = aoAfr1;
    port.Attach(true);
    // The live cell: 2500 rpm (column 5) at raw load 200 (row 16).
    port.RawRPMValue = 2500;
    port.FuelLoad = 200;
    port.FGaugesArray[38] = 2500;
    S().Fastread->setChecked(true);
    S().SpeedButton6->click();
    ASSERT_TRUE(S().SpeedButton6->isChecked());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A cold sensor's zeros, a negative and a NaN reading, one leaner than the cells
    // hold, and three real readings.
    for (double afr : {0.0, 14.7, -14.7, 0.0, nan, 14.7, 30.0, 0.0, 14.7}) {
        port.FGaugesArray[1] = afr;
        S().InitialiseMaps();
    }
    const TAnalyserCells &cells = S().AnalyserCells();
    EXPECT_EQ(cells.Count(5, 16), 3);
    EXPECT_DOUBLE_EQ(cells.Sum(5, 16), 3 * 14.7);
    EXPECT_EQ(S().ActualGrid->GetBaseValue(5, 16), 147);
    // The option turned off during a run: the datagrams count nothing.
    option = aoOff;
    port.FGaugesArray[1] = 14.7;
    for (int i = 0; i < 3; ++i) S().InitialiseMaps();
    EXPECT_EQ(cells.Count(5, 16), 3);
    option = aoAfr1;
    S().SpeedButton6->click();
    port.Attach(false);

    // A log: rows whose speed is no speed, or whose reading is none, place nothing.
    port.SetAnaliserMode(true);
    MakeLog({{2500, 0, 14.0, 0}, {1e12, 0, 14.0, 0}, {nan, 0, 14.0, 0}, {-5, 0, 14.0, 0},
             {2500, nan, 14.0, 0}, {2500, 0, 0, 0}, {2500, 0, -3, 0}, {2500, 0, nan, 0}, {3000, 0, 13.0, 0}});
    const int firstColumn = cells.Count(1, 16);
    S().SpeedButton6->click();
    EXPECT_EQ(cells.Count(5, 16), 4);
    EXPECT_DOUBLE_EQ(cells.Sum(5, 16), 3 * 14.7 + 14.0);
    EXPECT_EQ(cells.Count(6, 16), 1);
    EXPECT_EQ(cells.Count(1, 16), firstColumn) << "no wild speed lands in the first column";
    port.SetAnaliserMode(false);
}

TEST_F(FuelAnalyser, TheLogPassPlacesRowsByTheLoadTypesAxis)
{
    // Types 0 to 2 place a row by its pressure, 3 to 5 by its throttle (tenths).
    struct Case
    {
        uint8_t type;
        bool throttle;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}, {5, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        Make();
        Param(port, LocFuelLoadType) = c.type;
        option = aoAfr1;
        port.SetAnaliserMode(true);
        // 50 kPa is raw 300; a throttle of 70.0 % is raw 700: rows apart on this axis.
        MakeLog({{2500, 50, 14.0, 0}});
        log->First();
        log->Edit();
        log->FieldByName("TPS")->SetAsFloat(70.0);
        log->Post();
        S().SpeedButton6->click();
        port.SetAnaliserMode(false);
        TVykGrid *map1 = S().LoadGrid;
        const int raw = c.throttle ? 700 : port.Convert_From_Pressure(50);
        const int row = map1->LocateLivePoint(2500, raw, false).Row;
        ASSERT_NE(row, map1->LocateLivePoint(2500, c.throttle ? port.Convert_From_Pressure(50) : 700, false).Row);
        EXPECT_EQ(S().AnalyserCells().Count(5, row), 1);
    }
}

TEST_F(FuelAnalyser, UseBothAveragesTheTwoChannelsLive)
{
    Make();
    option = aoBoth;
    port.Attach(true);
    port.RawRPMValue = 2500;
    port.FuelLoad = 200;
    port.FGaugesArray[38] = 2500;
    S().Fastread->setChecked(true);
    S().SpeedButton6->click();
    port.FGaugesArray[1] = 14.0;
    port.FGaugesArray[2] = 15.0;
    for (int i = 0; i < 2; ++i) S().InitialiseMaps();
    port.FGaugesArray[2] = 0;  // the second sensor not yet warm: no sample
    S().InitialiseMaps();
    EXPECT_EQ(S().AnalyserCells().Count(5, 16), 2);
    EXPECT_DOUBLE_EQ(S().AnalyserCells().Sum(5, 16), 29.0);
    EXPECT_EQ(S().ActualGrid->GetBaseValue(5, 16), 145);
    S().SpeedButton6->click();
}

TEST_F(FuelAnalyser, SaveTargetStoresTheTargetTheEcuHolds)
{
    std::vector<uint8_t> saved;
    Make();
    TFuelScreenHost h = host.Host();
    h.AnalyserOption = [this] { return option; };
    h.SaveAutoTuneToFile = [this, &saved](const QString &) {
        saved.assign(port.TargetMapTable.begin(), port.TargetMapTable.end());
        return QString();
    };
    screen = std::make_unique<TfrmFuelTune>(&port, h);
    for (int i = 0; i < 1536; ++i) port.MapImage[25600 + size_t(i)] = uint8_t(120 + i % 30);
    S().ReadECUBuffer();
    // Excluded from "Apply changes": the target cell shows empty, the ECU keeps it.
    S().LoadGrid->Grid().SetCurrent(5, 16);
    Click("BitBtn4");
    ASSERT_EQ(S().AutoTuneGrid->GetBaseValue(5, 16), 0);
    dialogs.Files.push_back("/tmp/target.JAF");
    Click("Button1");
    ASSERT_EQ(saved.size(), 1536u);
    const size_t at = 48 * size_t(S().AutoTuneGrid->EcuRow(16)) + size_t(S().AutoTuneGrid->EcuColumn(5));
    EXPECT_EQ(saved[at], port.MapImage[25600 + at]);
    EXPECT_NE(saved[at], 0);
    EXPECT_EQ(saved[1], port.MapImage[25600 + 1]);
}

TEST_F(FuelAnalyser, AutoTuneNeedsAChannelAndTheRunExcludesIt)
{
    Make();
    QToolButton *tune = S().SpeedButton14;
    tune->click();
    EXPECT_TRUE(dialogs.Shown("Goto the Tune Analyser, Press Analyser Settings and select an O2 Channel"));
    EXPECT_FALSE(tune->isChecked());
    EXPECT_FALSE(S().LoadGrid->AutoTuning());
    option = aoAfr1;
    tune->click();
    EXPECT_TRUE(tune->isChecked());
    EXPECT_TRUE(S().LoadGrid->AutoTuning());
    EXPECT_FALSE(S().LoadGrid2->AutoTuning());
    // "Run Analyser" releases "Auto Tune" (and its flag).
    S().SpeedButton6->click();
    EXPECT_FALSE(tune->isChecked());
    EXPECT_FALSE(S().LoadGrid->AutoTuning());
    // "Analyser Settings" shows or hides the options window.
    Click("BitBtn1");
    EXPECT_EQ(toggles, 1);
}

TEST_F(FuelAnalyser, AutoTuneCorrectsTheLiveCellFromItsCentre)
{
    Make();
    option = aoAfr1;
    S().SpeedButton14->click();
    TVykGrid *map1 = S().LoadGrid;
    // Cell (5, 16): map 100, target 147; two readings of 16.2 at 6001 rpm.
    map1->SetBaseValue(5, 16, 100);
    S().AutoTuneGrid->SetBaseValue(5, 16, 147);
    map1->Grid().SetCurrent(5, 16);
    port.FGaugesArray[38] = 6001;
    port.FGaugesArray[1] = 16.2;
    // Off the centre of a cell nothing is gathered.
    S().TuneCell();
    EXPECT_EQ(S().TuneCellState().samplecount, 0);
    // The grid's centre flags come from the live point even without cross-hairs.
    map1->SetchHorizontal(false);
    map1->SetchVertical(false);
    map1->SetRpmGaugeIndex(38);
    port.FGaugesArray[38] = 2500;
    port.FGaugesArray[112] = 0;
    map1->SetLoadGaugeIndex(112);
    map1->UpdateLivePoint();
    ASSERT_TRUE(map1->ColumnCenter() && map1->RowCenter());
    port.FGaugesArray[38] = 6001;
    S().TuneCell();
    S().TuneCell();
    EXPECT_EQ(S().ActualGrid->GetBaseValue(5, 16), 162);
    EXPECT_EQ(map1->GetBaseValue(5, 16), 105);
    EXPECT_EQ(port.MapImage[4], 105);
}

TEST_F(FuelAnalyser, ApplyChangesCorrectsTheActiveMapWithinItsLimits)
{
    Make();
    TVykGrid *map1 = S().LoadGrid, *target = S().AutoTuneGrid, *actual = S().ActualGrid;
    const auto set = [&](int C, int R, int M, int A, int T) {
        map1->SetBaseValue(C, R, uint16_t(M));
        actual->SetBaseValue(C, R, uint16_t(A));
        target->SetBaseValue(C, R, uint16_t(T));
    };
    set(1, 16, 100, 13, 11);  // 109
    set(2, 16, 100, 12, 11);  // within 1: skipped
    set(3, 16, 240, 160, 120); // 280: held at 255
    set(4, 16, 100, 162, 0);  // no target
    const std::vector<uint8_t> before(port.MapImage.begin(), port.MapImage.begin() + 48 * 32);
    // Answered No: nothing changes.
    Click("BitBtn2");
    EXPECT_EQ(dialogs.Messages.back().Text, "This will change the current fuel map. Click YES to apply the changes");
    EXPECT_EQ(map1->GetBaseValue(1, 16), 100);
    dialogs.Answers.push_back(quillon::TMsgResult::Yes);
    Click("BitBtn2");
    EXPECT_EQ(map1->GetBaseValue(1, 16), 109);
    EXPECT_EQ(map1->GetBaseValue(2, 16), 100);
    EXPECT_EQ(map1->GetBaseValue(3, 16), 255);
    EXPECT_EQ(map1->GetBaseValue(4, 16), 100);
    EXPECT_EQ(port.MapImage[0], 109);
    EXPECT_EQ(port.MapImage[2], 255);
    // Map 2 active: map 2 is corrected, map 1 stays.
    host.Activemap = 1;
    S().LoadGrid2->SetBaseValue(1, 16, 100);
    dialogs.Answers.push_back(quillon::TMsgResult::Yes);
    Click("BitBtn2");
    EXPECT_EQ(S().LoadGrid2->GetBaseValue(1, 16), 109);
    EXPECT_EQ(map1->GetBaseValue(1, 16), 109);
}

TEST_F(FuelAnalyser, ClearActualExclusionsReadOutsAndPanels)
{
    Make();
    option = aoAfr1;
    port.SetAnaliserMode(true);
    MakeLog({{2500, 0, 14.0, 0}, {2500, 0, 15.0, 0}, {3000, 0, 13.0, 0}});
    S().SpeedButton6->click();
    port.SetAnaliserMode(false);
    TVykGrid *map1 = S().LoadGrid;
    S().AutoTuneGrid->SetBaseValue(5, 16, 147);

    // Map 1's panel shows when its menu item is checked, and reads the selected cell.
    QAction *show = nullptr;
    for (QAction *a : S().PopupMenu1->actions())
        if (a->text() == "Show Tune Analyser") show = a;
    ASSERT_NE(show, nullptr);
    show->trigger();
    EXPECT_FALSE(S().Components.Widget("Panel5")->isHidden());
    map1->Grid().SetCurrent(5, 16);
    EXPECT_EQ(Text("lbRead"), "2");
    EXPECT_EQ(Text("lbAF"), S().ActualGrid->Cells(5, 16));
    EXPECT_EQ(Text("lbTarget"), S().AutoTuneGrid->Cells(5, 16));
    // Hold (the map when the run ended) 40 + 4 = 44: Trunc(44 x 145 / 147) - 44 = -1.
    EXPECT_EQ(Text("lbDelta"), "-1");
    map1->Grid().SetCurrent(7, 16);
    EXPECT_EQ(Text("lbDelta"), "No Values");
    // The analyser page's grids show the count and move map 1's cursor.
    S().ActualGrid->Grid().SetCurrent(5, 16);
    EXPECT_EQ(Text("lbReadCount"), "2");
    EXPECT_EQ(map1->Col(), 5);

    // Map 1's exclusion clears its cell's actual, target and count, in the display only
    // for the target.
    map1->Grid().SetCurrent(5, 16);
    const uint8_t ecuTarget = port.MapImage[25600 + 4];
    Click("BitBtn4");
    EXPECT_EQ(S().ActualGrid->GetBaseValue(5, 16), 0);
    EXPECT_EQ(S().AutoTuneGrid->GetBaseValue(5, 16), 0);
    EXPECT_EQ(port.MapImage[25600 + 4], ecuTarget);
    EXPECT_EQ(S().AnalyserCells().Count(5, 16), 0);
    uint16_t table = 1;
    port.GetActualMap(4, 0, table);
    EXPECT_EQ(table, 0);

    // "Clear Actual": No keeps everything; Yes clears counts, grid and table.
    Click("SpeedButton4");
    EXPECT_EQ(dialogs.Messages.back().Text, "Click YES to reset all actual A/F readings");
    EXPECT_EQ(S().AnalyserCells().Count(6, 16), 1);
    dialogs.Answers.push_back(quillon::TMsgResult::Yes);
    Click("SpeedButton4");
    EXPECT_EQ(S().AnalyserCells().Count(6, 16), 0);
    EXPECT_EQ(S().ActualGrid->GetBaseValue(6, 16), 0);
    port.GetActualMap(5, 0, table);
    EXPECT_EQ(table, 0);
}

TEST_F(FuelAnalyser, TargetFileRefusalsAndNames)
{
    Make();
    // Empty maps refuse both file commands.
    S().ActualGrid->SetColCount(2);
    Click("Button1");
    Click("Button2");
    EXPECT_EQ(dialogs.Texts(), (QStringList{"Can Not save file from an empty MAP", "Can Not load file into an empty MAP"}));
    EXPECT_TRUE(dialogs.FileRequests.empty());
    S().ReadECUBuffer();
    // A chosen name gets the extension; the store's error is shown.
    dialogs.Files.push_back("/tmp/x.dir/tune.abc");
    // (the stand-in host has no store)
    Click("Button1");
    ASSERT_EQ(dialogs.FileRequests.size(), 1u);
    EXPECT_EQ(dialogs.FileRequests[0].Filter, "VYK Target AF Files|*.JAF");
    EXPECT_EQ(dialogs.FileRequests[0].DefaultExt, ".JAF");
    EXPECT_TRUE(dialogs.FileRequests[0].OverwritePrompt);
    EXPECT_TRUE(dialogs.Texts().last().contains("/tmp/x.dir/tune.JAF"));
    // Loading a name that is not a target file does nothing and says nothing.
    const size_t shown = dialogs.Messages.size();
    dialogs.Files.push_back("/tmp/tune.jtn");
    Click("Button2");
    EXPECT_EQ(dialogs.Messages.size(), shown);
}

TEST_F(FuelAnalyser, ALiveSampleDrawsNoMapCellWhoseFrameHidesTheAverage)
{
    Make();
    option = aoAfr1;
    port.Attach(true);
    S().resize(1000, 700);
    S().show();
    TVykGrid *map1 = S().LoadGrid;
    // The live cell: 2500 rpm (column 5) at raw load 200 (row 16).
    port.RawRPMValue = 2500;
    port.FuelLoad = 200;
    port.FGaugesArray[38] = 2500;
    S().Fastread->setChecked(true);
    S().SpeedButton6->click();
    ASSERT_TRUE(S().SpeedButton6->isChecked());
    const auto datagrams = [&](double Afr, int Count) {
        port.FGaugesArray[1] = Afr;
        for (int i = 0; i < Count; ++i) S().InitialiseMaps();
        QApplication::processEvents();
    };
    datagrams(14.0, 3);
    ASSERT_EQ(map1->Col(), 5);
    ASSERT_EQ(map1->Row(), 16);
    ASSERT_NE(map1->GetTraceValue(5, 16), 0) << "visited: framed";
    const long drawn = map1->CellsDrawn();
    const int actual = S().ActualGrid->GetBaseValue(5, 16);
    datagrams(11.0, 3);
    EXPECT_NE(S().ActualGrid->GetBaseValue(5, 16), actual) << "the average moved";
    EXPECT_EQ(map1->CellsDrawn(), drawn);
    // What the map shows is what drawing it whole shows.
    const QImage shown = quillon::test::GrabRgb(map1->viewport());
    map1->InvalidateGrid();
    EXPECT_EQ(shown, quillon::test::GrabRgb(map1->viewport()));
    S().SpeedButton6->click();
}
