// The fuel screen built offscreen from its table, off line: its pages and parts by
// name, its creation defaults, the model and version set-up, the axes and units on
// the grids, the refresh and save walks, the current grid and chart page of each
// page, the grids' menus, the per-datagram marks, the injector-scale events and the
// staged-injection calculator.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <memory>
#include <set>

#include "FuelScreenTable.h"
#include "FuelTestUtil.h"
#include "ScreenBuilder.h"
#include "ScreenCommands.h"
#include "ScreenTableCheck.h"
#include "ScreenTestUtil.h"
#include "ScriptedDialogs.h"
#include "VYKCheckBox.h"
#include "VYKEdit.h"
#include "VYKRadioGroup.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"

using namespace fueltest;
using namespace quillon::tuning;

namespace {

class FuelScreen : public ::testing::Test
{
protected:
    // A screen over an image with fuel map 1's axes (firmware 16, fuel load type 1).
    void Make()
    {
        Param(port, LocFuelLoadType) = 1;
        FillMap1(port, 20, 16);
        screen = std::make_unique<TfrmFuelTune>(&port, host.Host());
    }
    TfrmFuelTune &S() { return *screen; }
    template <class T> T *As(const char *Name) { return S().Components.As<T>(QLatin1String(Name)); }
    QWidget *W(const char *Name) { return S().Components.Widget(QLatin1String(Name)); }
    QLabel *CaptionOf(const char *Name) { return S().Components.CaptionLabel(QLatin1String(Name)); }
    static int TabOf(QWidget *Page, QTabWidget *&Tabs)
    {
        Tabs = qobject_cast<QTabWidget *>(Page->parentWidget()->parentWidget());
        return Tabs ? Tabs->indexOf(Page) : -1;
    }
    bool TabVisible(const char *Page)
    {
        QTabWidget *tabs = nullptr;
        const int i = TabOf(W(Page), tabs);
        return tabs->isTabVisible(i);
    }
    bool TabEnabled(const char *Page)
    {
        QTabWidget *tabs = nullptr;
        const int i = TabOf(W(Page), tabs);
        return tabs->isTabEnabled(i);
    }
    void ShowPage(const char *Page)
    {
        QTabWidget *tabs = nullptr;
        const int i = TabOf(W(Page), tabs);
        tabs->setCurrentIndex(i);
    }
    // The user types Text into a cell of a grid and enters it.
    static void Enter(TVykGrid *G, int ACol, int ARow, const QString &Text)
    {
        G->SetCells(ACol, ARow, Text);
        G->SetECUValue(ACol, ARow, true);
    }

    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    HostState host;
    std::unique_ptr<TfrmFuelTune> screen;
};

QStringList TabTexts(const QTabWidget *Tabs)
{
    QStringList t;
    for (int i = 0; i < Tabs->count(); ++i) t << Tabs->tabText(i);
    return t;
}

QStringList PageNames(const QTabWidget *Tabs)
{
    QStringList t;
    for (int i = 0; i < Tabs->count(); ++i) t << Tabs->widget(i)->objectName();
    return t;
}

} // namespace

TEST_F(FuelScreen, ItsTableResolvesAndTheScreenIsWhole)
{
    Param(port, LocInjectorScale1) = 125;
    Make();
    screentest::ExpectTableResolves(FuelScreenTable(), S().FrameContainers());
    screentest::ExpectBuiltWhole(S().Problems);
    EXPECT_EQ(S().FormNumber(), 3);
    EXPECT_EQ(S().objectName(), "frmFuelTune");
    EXPECT_EQ(host.ChangeFeatures, 1);

    EXPECT_EQ(PageNames(S().PageControl2),
              (QStringList{"TabSheet5", "TabSheet1", "TabSheet9", "TabSheet33", "TabSheet12", "TabSheet7", "TabSheet6",
                           "TabSheet4", "TabSheet8", "TabSheet15", "TabSheet2", "InjBatComp", "TabSheet16"}));
    EXPECT_EQ(TabTexts(S().PageControl2),
              (QStringList{"&Fuel Map", "Fuel &Trims", "&Injection Timing", "Cam Control", "&Post Start",
                           "&Eng Temp Comp", "&Air Temp Comp", "&Baro Comp", "Fuel Temp &Comp",
                           "&Throttle Transient Adjustment", "Tune Anal&yser", "Batt. &Volt Comp.",
                           "Sta&ged Injection"}));
    EXPECT_EQ(PageNames(S().PageControl4),
              (QStringList{"TabSheet17", "TabSheet18", "TabSheet3", "TabSheet10", "TabSheet23"}));
    EXPECT_EQ(TabTexts(S().PageControl4), (QStringList{"Fuel Map &1", "Fuel Map &2", "Fuel  MAP &Override",
                                                       "Target AF &Ratio", "Ethanol % Compensation"}));
    EXPECT_EQ(TabTexts(S().PageControl3), (QStringList{"Setup &1", "Setup &2"}));
    EXPECT_EQ(TabTexts(S().PageControl7),
              (QStringList{"CAM 1/2", "CAM 3/4", "CAM 1/2 Temp Compensation", "CAM 3/4 Temp Compensation",
                           "Cam Control Settings", "Cam Position settings"}));
    EXPECT_EQ(TabTexts(S().PageControl5), (QStringList{"Main Fuel Compensation", "Ethanol Fuel Compensation"}));
    EXPECT_EQ(TabTexts(S().PageControl1), (QStringList{"Actual AF Ratio"}));

    // The chart pages, chosen by code, and the panel the log analyser docks into.
    EXPECT_EQ(TabTexts(S().GraphPage),
              (QStringList{"Fuel", "Seq. inj.", "Air Temp", "Baro", "FuelTemp", "BatVolts", "EthPerc", "override"}));
    EXPECT_TRUE(S().GraphPage->tabBar()->isHidden());
    for (const char *chart : {"TPSChart", "chtSequential", "Chart_AIR", "Chart_Baro", "Chart_FuelTmp", "Chart_BatComp",
                              "Chart_Eth", "Chart_Ovr"})
        EXPECT_NE(S().GraphPage->findChild<QWidget *>(QLatin1String(chart)), nullptr) << chart;
    EXPECT_EQ(S().findChild<QWidget *>("GraphPage"), S().GraphPage);
    EXPECT_EQ(S().findChild<QWidget *>("AnalyserPanel"), S().AnalyserPanel);
    EXPECT_EQ(S().AnalyserPanel->parentWidget(), S().Panel2);
    EXPECT_TRUE(S().AnalyserPanel->isHidden());
    EXPECT_EQ(S().Panel1->parentWidget(), S().GaugePanel);
    EXPECT_EQ(S().Label68->parentWidget(), S().Panel1);

    // The grids' chain and parents.
    const std::pair<TVykGrid *, TVykGrid *> links[] = {
        {S().LoadGrid, S().LoadGrid2},     {S().LoadGrid2, S().AutoTuneGrid}, {S().AutoTuneGrid, S().SeqInjGrid},
        {S().SeqInjGrid, S().ThrottleGrid}, {S().ThrottleGrid, S().ActualGrid}, {S().ActualGrid, S().MainETC},
        {S().MainETC, S().EthanolETC},     {S().EthanolETC, S().ICamGrid},    {S().ICamGrid, S().ECamGrid},
        {S().ECamGrid, S().tunedcells}};
    for (const auto &[grid, next] : links) EXPECT_EQ(grid->LinkGrid(), next) << grid->objectName().toStdString();
    EXPECT_EQ(S().LoadGrid2->ParentGrid(), S().LoadGrid);
    EXPECT_EQ(S().AutoTuneGrid->ParentGrid(), S().LoadGrid2);
    EXPECT_EQ(S().ActualGrid->ParentGrid(), S().ThrottleGrid);
    EXPECT_EQ(S().tunedcells->ParentGrid(), S().LoadGrid);
    EXPECT_TRUE(S().tunedcells->isHidden());
    EXPECT_TRUE(S().LoadGrid->Allowinsert());
    EXPECT_FALSE(S().LoadGrid2->Allowinsert());
    EXPECT_EQ(S().LoadGrid->ECU_RecordType(), "LOADPOINTS");
    EXPECT_EQ(S().ActualGrid->ECU_RecordType(), "ACTUALAFR");

    // Creation: the defaults until the ECU is read, map 1 current, the first page.
    EXPECT_EQ(S().CurrentGrid(), S().LoadGrid);
    EXPECT_EQ(S().PageControl2->currentIndex(), 0);
    EXPECT_EQ(S().PageControl2->minimumHeight(), 270);
    EXPECT_EQ(As<TVykCombo>("FuelTrim")->ItemIndex(), 100);
    EXPECT_EQ(As<TVykCombo>("fueltrim2")->currentText(), "0%");
    EXPECT_EQ(As<TVykCombo>("Cylinder8")->currentText(), "0");
    // The scales start at 10 and the layout's restore reads them (tenths on firmware 16).
    EXPECT_EQ(S().InjectScale->Value(), 12.5);
    EXPECT_EQ(S().PreviousInjectScale1, 125);
    EXPECT_EQ(S().injectscale2->Value(), 0);
    for (int c = 1; c <= 8; ++c) EXPECT_EQ(S().BaroCompGrid->GetBaseValue(c, 1), 100) << c;
    EXPECT_EQ(S().BaroCompGrid->Cells(1, 0), "400 Hpa") << "firmware 16's headings once the layout is restored";
    EXPECT_EQ(As<QLineEdit>("edOpenAng")->text(), "023");
    for (const char *name : {"Panel5", "Panel31"}) EXPECT_TRUE(W(name)->isHidden()) << name;
    // Without the throttle sensor the transient choices are off and on their first item.
    for (const char *name : {"Aspiration", "SChargerBoost", "Sensitivity"}) {
        EXPECT_FALSE(W(name)->isEnabled()) << name;
        EXPECT_EQ(As<TVykCombo>(name)->ItemIndex(), 0) << name;
    }
    EXPECT_EQ(As<TVykCombo>("SChargerBoost")->count(), 78);
}

TEST_F(FuelScreen, CreationFollowsTheTuneMethodAndTheThrottleSensor)
{
    struct Case { int32_t units; const char *label; bool scale, ve; };
    const Case cases[] = {{0, "", true, false}, {1, "Milliseconds", true, false}, {2, "VE Tuning", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.units);
        host.MAPUnits = c.units;
        Param(port, row_TPSUsed) = uint8_t(c.units); // the throttle sensor, used from the second case on
        Make();
        EXPECT_EQ(S().Label18->text(), QLatin1String(c.label));
        EXPECT_EQ(W("InjectScale")->isEnabled(), c.scale);
        EXPECT_EQ(CaptionOf("InjectScale")->isEnabled(), c.scale);
        EXPECT_EQ(W("EngCapacity")->isEnabled(), c.ve);
        EXPECT_EQ(W("InjCCPerMin")->isEnabled(), c.ve);
        EXPECT_EQ(S().LoadGrid->Milliseconds(), c.units > 0);
        for (const char *name : {"Aspiration", "SChargerBoost", "Sensitivity"})
            EXPECT_EQ(W(name)->isEnabled(), c.units != 0) << name;
    }
}

TEST_F(FuelScreen, InitializeFormShowsWhatTheModelHas)
{
    Make();
    const char *upperTrims[] = {"Cylinder5", "Cylinder8", "Cyl5Trim2", "Cyl8Trim2"};
    const char *camTabs[] = {"TabSheet33", "ICamPage", "ECamPage", "ICamTempPage", "ECamTempPage", "CamSettingsPage"};
    struct Case { uint16_t unit, version; bool trims, cams, ethanol; };
    const Case cases[] = {
        {70, 8, false, false, false},
        {70, 9, false, false, true},
        {80, 8, true, false, false},
        {100, 8, true, true, false}, // neither trims nor the ethanol page change above model 80
        {70, 9, false, false, true},
        {81, 8, false, false, true}, // model 81 changes none of them
        {161, 20, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.unit).arg(c.version).toStdString());
        port.SetECUVersion(c.version);
        QTabWidget *tabs = nullptr;
        const int analyser = TabOf(W("TabSheet2"), tabs);
        tabs->setTabEnabled(analyser, false);
        S().InitializeForm(c.unit, 0);
        for (const char *name : upperTrims) {
            EXPECT_EQ(!W(name)->isHidden(), c.trims) << name;
            EXPECT_EQ(!CaptionOf(name)->isHidden(), c.trims) << name;
        }
        EXPECT_FALSE(W("Cylinder4")->isHidden());
        for (const char *page : camTabs) EXPECT_EQ(TabVisible(page), c.cams) << page;
        EXPECT_TRUE(TabVisible("CamPositionPage")) << "the cam position page is not one of them";
        EXPECT_EQ(TabEnabled("TabSheet23"), c.ethanol);
        EXPECT_TRUE(TabEnabled("TabSheet2")) << "the analyser page is always enabled";
    }

    // The axes and headings follow the image's load type and the link's firmware.
    port.SetECUVersion(15);
    Param(port, LocFuelLoadType) = 4;
    S().InitializeForm(161, 0);
    EXPECT_EQ(S().LoadGrid->ECU_RowlHeadingDisplay(), "##0.00 %");
    EXPECT_EQ(S().LoadGrid->LoadGaugeIndex(), 40);
    EXPECT_EQ(S().BaroCompGrid->Cells(8, 0), "1100 Hpa");
    port.SetECUVersion(14);
    S().InitializeForm(161, 0);
    EXPECT_EQ(S().BaroCompGrid->Cells(8, 0), "1050 Hpa");
}

TEST_F(FuelScreen, SetGridDisplayOnTheGrids)
{
    port.SetPressConversion(1);
    Make();
    // Firmware 16, load type 1: pressure axes in psi, the manifold load channel.
    EXPECT_EQ(S().LoadGrid->ECU_RowlHeadingDisplay(), "##0.00 Psi");
    EXPECT_DOUBLE_EQ(S().SeqInjGrid->ECU_RowHeadInc(), 0.072519);
    EXPECT_EQ(S().LoadGrid2->ECU_RowMaxValue(), 1023);
    EXPECT_EQ(S().AutoTuneGrid->ECU_RowMaxValue(), 1023);
    // Channels: engine speed and load on the maps and along their chain; the maps
    // over engine temperature take it across; the cam maps engine speed again.
    for (TVykGrid *g : {S().LoadGrid, S().LoadGrid2, S().SeqInjGrid, S().AutoTuneGrid, S().ThrottleGrid,
                        S().ActualGrid, S().ICamGrid, S().ECamGrid}) {
        EXPECT_EQ(g->RpmGaugeIndex(), 38) << g->objectName().toStdString();
        EXPECT_EQ(g->LoadGaugeIndex(), 112) << g->objectName().toStdString();
    }
    for (TVykGrid *g : {S().MainETC, S().EthanolETC}) {
        EXPECT_EQ(g->RpmGaugeIndex(), 4);
        EXPECT_EQ(g->LoadGaugeIndex(), 112);
    }
    // Injector scales in tenths on firmware 16.
    EXPECT_EQ(S().InjectScale->MaxValue(), 25);
    EXPECT_DOUBLE_EQ(S().InjectScale->Increment(), 0.1);
    EXPECT_EQ(S().InjectScale->ValueType(), quillon::bound::vtFloat);

    // Firmware 14 with an analogue load input: the translation table gives map 1's
    // and the injection map's rows; format and step change, channels do not.
    port.SetECUVersion(14);
    Param(port, LocFuelLoadType) = 2;
    S().SetGridDisplay();
    EXPECT_TRUE(S().LoadGrid->UseTransaltionTable());
    EXPECT_TRUE(S().SeqInjGrid->UseTransaltionTable());
    EXPECT_EQ(S().LoadGrid->ECU_RowlHeadingDisplay(), "##0");
    EXPECT_DOUBLE_EQ(S().LoadGrid->ECU_RowHeadInc(), 1);
    EXPECT_EQ(S().LoadGrid->LoadGaugeIndex(), 112);
    // Load type 7 on firmware 14: nothing of the axis changes, and the translation goes.
    Param(port, LocFuelLoadType) = 7;
    S().SetGridDisplay();
    EXPECT_FALSE(S().LoadGrid->UseTransaltionTable());
    EXPECT_EQ(S().LoadGrid->ECU_RowlHeadingDisplay(), "##0");
    EXPECT_EQ(S().LoadGrid->LoadGaugeIndex(), 112);
    EXPECT_EQ(S().InjectScale->MaxValue(), 25);
    port.SetECUVersion(6);
    S().SetGridDisplay();
    EXPECT_EQ(S().InjectScale->MaxValue(), 25) << "model 180 counts in tenths";
    port.SetUnitType(80);
    S().SetGridDisplay();
    EXPECT_EQ(S().InjectScale->MaxValue(), 80);
    EXPECT_EQ(S().InjectScale->ValueType(), quillon::bound::vtInteger);
}

TEST_F(FuelScreen, MapCellsInTheirUnits)
{
    Make();
    TVykGrid *map1 = S().LoadGrid;
    S().ReadECUBuffer();
    // Raw: the grid's own four digits, typed whole numbers stored as they are.
    EXPECT_EQ(map1->Cells(1, 16), "0040");
    Enter(map1, 1, 16, "77");
    EXPECT_EQ(port.MapImage[0], 77);

    // Milliseconds: injector scale 100 (10.0 in tenths), no pressure compensation
    // (load type 1): raw 100 is 100 x 10 x 0.004 = 4 ms; 2 ms typed is raw 50. With
    // the time and the load swapped, 2 ms would be raw 5000 (held at the limit).
    host.MAPUnits = 1;
    Param(port, LocInjectorScale1) = 100;
    port.MapImage[48 * 0 + 1] = 100;
    S().ReadECUBuffer();
    EXPECT_EQ(map1->Cells(2, 16), "4.00");
    Enter(map1, 2, 16, "2");
    EXPECT_EQ(port.MapImage[1], 50);
    // With pressure compensation the row's load counts: a round trip keeps the raw value.
    Param(port, LocFuelLoadType) = 0;
    for (int i = 0; i < 24; ++i) quillon::SetU16LE(port.MapImage, 16284 + 2 * i, uint16_t(60 + 5 * i));
    port.MapImage[48 * 5 + 3] = 97;
    S().ReadECUBuffer();
    const QString shown = map1->Cells(4, 11);
    Enter(map1, 4, 11, shown);
    EXPECT_EQ(port.MapImage[48 * 5 + 3], 97) << shown.toStdString();
    // Text that is not a number changes nothing.
    Enter(map1, 4, 11, "1..2");
    EXPECT_EQ(port.MapImage[48 * 5 + 3], 97);
    Param(port, LocFuelLoadType) = 1;

    // Volumetric efficiency: the data module's maths with the injector flow, engine
    // capacity, cylinders, the cell, its row's load and the target of the same cell.
    host.MAPUnits = 2;
    SetParamWord(port, LocInjCCPerMin, 550);
    SetParamWord(port, LocEngCapacity, 1998);
    Param(port, LocCylinders) = 4;
    port.MapImage[25600 + 48 * 2 + 4] = 147;
    S().ReadECUBuffer();
    const uint16_t load = map1->GetRowRange(14);
    map1->SetCellValue(5, 14);
    EXPECT_EQ(map1->Cells(5, 14), "87.50");
    // (Reading the text back asks the neighbouring counts too: the cell's own call.)
    double shownValue = 0;
    map1->OnCalcCellValue(5, 14, map1->GetBaseValue(5, 14), shownValue);
    EXPECT_EQ(host.EfficiencyArgs, (std::vector<double>{550, 1998, 4, double(40 + 4 + 2 * 2), double(load), 147}));
    host.FromEfficiencyCalls.clear();
    Enter(map1, 5, 14, "90");
    EXPECT_EQ(port.MapImage[48 * 2 + 4], 123);
    // The typed value first (the cell's new text is then read back too).
    ASSERT_FALSE(host.FromEfficiencyCalls.empty());
    EXPECT_EQ(host.FromEfficiencyCalls.front(), (std::vector<double>{550, 1998, 4, 90, double(load), 147}));
    // Once live data marks the maps, the target map's cells write map 1's cell again
    // (its efficiency depends on them).
    S().InitialiseMaps();
    EXPECT_EQ(S().AutoTuneGrid->AffectedGrid(), map1);

    // Map 2 under flex fuel: half a unit a step, whatever its method.
    host.MAPUnits = 0;
    Param(port, LocFlexFuel) = 1;
    port.MapImage[1536 + 48 * 0 + 0] = 150;
    S().ReadECUBuffer();
    EXPECT_EQ(S().LoadGrid2->Cells(1, 16), "75.00");
    Enter(S().LoadGrid2, 1, 16, "80");
    EXPECT_EQ(port.MapImage[1536], 160);

    // Target and measured ratios in the user's mixture unit.
    port.SetAFRConversion(1);
    port.MapImage[25600 + 48 * 1 + 2] = 147;
    S().ReadECUBuffer();
    EXPECT_EQ(S().AutoTuneGrid->Cells(3, 15), "14.70");
    Enter(S().AutoTuneGrid, 3, 15, "13.2");
    EXPECT_EQ(port.MapImage[25600 + 48 * 1 + 2], port.Convert_From_AFR(13.2));
    uint16_t actual = 0;
    port.SetActualMap(0, 0, 140, false);
    S().ReadECUBuffer();
    EXPECT_EQ(S().ActualGrid->Cells(1, 16), "14.00");
    Enter(S().ActualGrid, 1, 16, "12.5");
    port.GetActualMap(0, 0, actual);
    EXPECT_EQ(actual, 125);
}

TEST_F(FuelScreen, LoadAndSpeedHeadingsOfTheMaps)
{
    Make();
    S().ReadECUBuffer();
    TVykGrid *map1 = S().LoadGrid;
    // Firmware 16, load type 1, kPa: raw 200 is 0 kPa; rows descend from raw 800.
    EXPECT_EQ(map1->Cells(0, 16), "0.00 Kpa");
    EXPECT_EQ(map1->Cells(0, 1), "300.00 Kpa");
    EXPECT_EQ(map1->Cells(1, 0), "500");
    // Every grid with map 1's axes shows its headings the same way.
    for (TVykGrid *g : {S().LoadGrid2, S().AutoTuneGrid, S().SeqInjGrid, S().ThrottleGrid, S().ActualGrid, S().ICamGrid})
        EXPECT_EQ(g->Cells(0, 1), "300.00 Kpa") << g->objectName().toStdString();
    EXPECT_EQ(S().ThrottleGrid->Cells(3, 0), "1500");

    // Headings typed in shown units are stored raw, held at the row maximum and 32000 rpm.
    const auto load = [this](int EcuRow) { return quillon::GetU16LE(port.MapImage, 15360 + 2 * EcuRow); };
    const auto rpm = [this](int EcuCol) { return quillon::GetU16LE(port.MapImage, 15424 + 2 * EcuCol); };
    map1->Grid().SetCurrent(20, 1);
    EXPECT_TRUE(map1->SetHeadings(40000, 600));
    EXPECT_EQ(load(15), 1023);
    EXPECT_EQ(rpm(19), 32000);
    EXPECT_EQ(map1->Cells(0, 1), "411.50 Kpa");
    EXPECT_DOUBLE_EQ(map1->RowHeadingValue(1), 411.5);
    // The lowest row: -50 kPa is raw 100; below the axis' offset, 0.
    map1->Grid().SetCurrent(20, 16);
    EXPECT_TRUE(map1->SetHeadings(32000, -50));
    EXPECT_EQ(load(0), 100);
    map1->Grid().SetCurrent(20, 16);
    EXPECT_TRUE(map1->SetHeadings(32000, -150));
    EXPECT_EQ(load(0), 0);
    EXPECT_EQ(map1->Cells(0, 16), "-100.00 Kpa");
    // A row typed out of order stays out of the ECU.
    map1->Grid().SetCurrent(20, 1);
    EXPECT_FALSE(map1->SetHeadings(32000, 100));
    EXPECT_EQ(load(15), 1023);
}

TEST_F(FuelScreen, TheRefreshReadsEveryControlOnceRadioGroupsSingleValuesThenGrids)
{
    Make();
    std::vector<QString> reads;
    const auto note = [&reads](const QString &Name) {
        if (reads.empty() || reads.back() != Name) reads.push_back(Name);
    };
    std::vector<QString> singles, grids;
    for (QObject *o : S().Components.Items()) {
        const QString n = o->objectName();
        auto wrap = [&note, n](auto &Event) {
            auto inner = Event;
            Event = [inner, &note, n](uint16_t &v) {
                note(n);
                if (inner) inner(v);
            };
        };
        if (auto *c = dynamic_cast<TVykCombo *>(o); c && c->OnReadFromECU) wrap(c->OnReadFromECU), singles.push_back(n);
        else if (auto *c = dynamic_cast<TVYKSpinEdit *>(o); c && c->OnReadFromECU) wrap(c->OnReadFromECU), singles.push_back(n);
        else if (auto *c = dynamic_cast<TVYKEdit *>(o); c && c->OnReadFromECU) wrap(c->OnReadFromECU), singles.push_back(n);
        else if (auto *c = dynamic_cast<TVYKCheckBox *>(o); c && c->OnReadFromECU) wrap(c->OnReadFromECU), singles.push_back(n);
        else if (auto *g = dynamic_cast<TVykGrid *>(o); g && g->OnReadFromECU) {
            auto inner = g->OnReadFromECU;
            g->OnReadFromECU = [inner, &note, n](uint8_t c, uint8_t r, uint16_t &v) {
                note(n);
                inner(c, r, v);
            };
            grids.push_back(n);
        }
    }
    EXPECT_EQ(singles.size(), 53u);
    EXPECT_EQ(grids.size(), 22u) << "every grid but the analyser's own";
    S().ReadECUBuffer();
    std::vector<QString> expected = singles;
    expected.insert(expected.end(), grids.begin(), grids.end());
    // SetGridDisplay reads the injector scales again in their units.
    expected.push_back("InjectScale");
    expected.push_back("injectscale2");
    EXPECT_EQ(reads, expected);
}

TEST_F(FuelScreen, SaveToECUWritesEverythingOrNothing)
{
    Make();
    S().ReadECUBuffer();
    int writes = 0;
    for (QObject *o : S().Components.Items()) {
        auto count = [&writes](auto &Event) {
            auto inner = Event;
            Event = [inner, &writes](auto... Args) {
                ++writes;
                if (inner) inner(Args...);
            };
        };
        if (auto *c = dynamic_cast<TVykCombo *>(o)) count(c->OnWritetoECU);
        else if (auto *c = dynamic_cast<TVYKSpinEdit *>(o)) count(c->OnWritetoECU);
        else if (auto *c = dynamic_cast<TVYKCheckBox *>(o)) count(c->OnWritetoECU);
        else if (auto *g = dynamic_cast<TVykGrid *>(o)) count(g->OnWritetoECU), count(g->OnWriteLoadHeading);
    }
    EXPECT_TRUE(S().SaveToECU());
    EXPECT_GT(writes, 1000);
    EXPECT_TRUE(dialogs.Messages.empty());

    // Map 1's second row above its first: nothing is written, the grid is named.
    writes = 0;
    S().LoadGrid->SetRowRange(2, S().LoadGrid->GetRowRange(1) + 10);
    EXPECT_FALSE(S().SaveToECU());
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(dialogs.Shown("A Column or Row Heading is out of sequence in grid LoadGrid"));
}

TEST_F(FuelScreen, EachPageChoosesTheCurrentGridAndTheChartPage)
{
    host.FlexFuel = true;
    Make();
    struct Case { const char *page; const char *grid; int chart; };
    const Case cases[] = {
        {"TabSheet18", "LoadGrid2", 0},   {"TabSheet10", "AutoTuneGrid", 0}, {"TabSheet3", "AutoTuneGrid", 7},
        {"TabSheet23", "AutoTuneGrid", 6}, {"TabSheet17", "LoadGrid", 0},     {"TabSheet14", "LoadGrid2", 0},
        {"TabSheet13", "LoadGrid", 0},    {"TabSheet9", "SeqInjGrid", 1},    {"TabSheet15", "ThrottleGrid", 0},
        {"TabSheet7", "MainETC", 0},      {"ETCEthanolPage", "EthanolETC", 0},   {"ETCMainPage", "MainETC", 0},
        {"TabSheet6", "MainETC", 2},      {"TabSheet4", "MainETC", 3},       {"TabSheet8", "MainETC", 4},
        {"InjBatComp", "MainETC", 5},     {"TabSheet12", "MainETC", 5},      {"TabSheet33", "MainETC", 1},
        {"ECamPage", "ECamGrid", 1},    {"ICamPage", "ICamGrid", 1},     {"TabSheet2", "ActualGrid", 0},
        {"TabSheet16", "ActualGrid", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        // A sub-page shows with its page.
        QWidget *page = W(c.page);
        for (QWidget *w = page; w && w != S().PageControl2; w = w->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                if (tabs->indexOf(w) >= 0) tabs->setCurrentWidget(w);
        EXPECT_EQ(S().CurrentGrid()->objectName(), QLatin1String(c.grid));
        EXPECT_EQ(S().GraphPage->currentIndex(), c.chart);
    }
    // Flex fuel names the maps on the gauge panel's strip.
    ShowPage("TabSheet5");
    ShowPage("TabSheet18");
    EXPECT_EQ(S().Label68->text(), "Map 2 ethanol content compensation");
    ShowPage("TabSheet17");
    EXPECT_EQ(S().Label68->text(), "Map 1 for normal fuel");
    // Showing the fuel-map page again runs its map page's handler.
    ShowPage("TabSheet18");
    ShowPage("TabSheet1");
    ShowPage("TabSheet9");
    ShowPage("TabSheet5");
    EXPECT_EQ(S().CurrentGrid(), S().LoadGrid2);
    EXPECT_EQ(S().GraphPage->currentIndex(), 0);
    // Entering a cam temperature table makes it current.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(S().ECam2Grid, &in);
    EXPECT_EQ(S().CurrentGrid(), S().ECam2Grid);
}

TEST_F(FuelScreen, TheGridMenus)
{
    Make();
    S().ReadECUBuffer();
    QStringList texts;
    for (QAction *a : S().PopupMenu1->actions())
        if (!a->isSeparator()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Interpolate selected area by row", "Interpolate selected area by column",
                                  "Clear Trace", "Show Crosshairs", "Create New Tuning Grid", "Change Headings",
                                  "Delete Column", "Delete Row", "Insert Column", "Insert Row", "Copy to Map 2",
                                  "Auto Trace", "Show Tune Analyser"}));
    QStringList menus;
    for (const auto &[grid, menu] : S().GridMenus) menus << menu->objectName() + "@" + grid->objectName();
    EXPECT_EQ(menus, (QStringList{"PopupMenu1@LoadGrid", "LoadGrid2PopUp@LoadGrid2", "AutoTuneGridPopup@AutoTuneGrid",
                                  "SequGridPopup@SeqInjGrid", "ThrottleGridPopup@ThrottleGrid", "MainECTPopup@MainETC",
                                  "EthanolETCPopup@EthanolETC", "InletCamPopup@ICamGrid", "ExhaustCamPopup@ECamGrid",
                                  "ICam1Menu@ICam1Grid", "ICam2Menu@ICam2Grid", "FuelOverridePopup@FuelOveride",
                                  "EthanolCompPopup@EthanolComp", "FuelAirTempGridPopup@FuelAirTempGrid",
                                  "BaroCompGridPopup@BaroCompGrid", "FuelFuelTempGridPopUp@FuelFuelTempGrid",
                                  "ActualGridPopup@ActualGrid"}));
    const auto action = [](QMenu *Menu, const char *Text) -> QAction * {
        for (QAction *a : Menu->actions())
            if (a->text() == QLatin1String(Text)) return a;
        return nullptr;
    };

    // Map 1's menu interpolates and clears the trace of the current grid: map 2 here.
    ShowPage("TabSheet18");
    TVykGrid *map2 = S().LoadGrid2;
    map2->SetTraceValue(2, 2, 5);
    S().LoadGrid->SetTraceValue(2, 2, 5);
    action(S().PopupMenu1, "Clear Trace")->trigger();
    EXPECT_EQ(map2->GetTraceValue(2, 2), 0);
    EXPECT_EQ(S().LoadGrid->GetTraceValue(2, 2), 5);
    map2->SetSelection({1, 16, 3, 16});
    map2->SetBaseValue(1, 16, 10);
    map2->SetBaseValue(3, 16, 30);
    action(S().PopupMenu1, "Interpolate selected area by row")->trigger();
    EXPECT_EQ(map2->GetBaseValue(2, 16), 20);
    EXPECT_EQ(port.MapImage[1536 + 1], 20);
    // Its cross-hairs item is map 1's own.
    ASSERT_TRUE(S().LoadGrid->chHorizontal() && S().LoadGrid->chVertical());
    action(S().PopupMenu1, "Show Crosshairs")->trigger();
    EXPECT_FALSE(S().LoadGrid->chHorizontal() || S().LoadGrid->chVertical());
    EXPECT_FALSE(S().ShowCrosshairs1->isChecked());
    EXPECT_TRUE(map2->chHorizontal());
    // Auto Trace: a tick that is the data module's flag.
    S().AutoTrace1->trigger();
    EXPECT_TRUE(host.AutoTraceActive);
    EXPECT_TRUE(S().AutoTrace1->isChecked());
    S().AutoTrace1->trigger();
    EXPECT_FALSE(host.AutoTraceActive);
    host.AutoTraceActive = true;
    emit S().PopupMenu1->aboutToShow();
    EXPECT_TRUE(S().AutoTrace1->isChecked());

    // The measured map's menu interpolates the measured map.
    QMenu *actual = S().GridMenus.back().second;
    TVykGrid *measured = S().ActualGrid;
    measured->SetSelection({1, 16, 1, 14});
    measured->SetBaseValue(1, 16, 100);
    measured->SetBaseValue(1, 14, 140);
    action(actual, "Interpolate selected area by column")->trigger();
    EXPECT_EQ(measured->GetBaseValue(1, 15), 120);
}

TEST_F(FuelScreen, EveryDatagramMarksTheActiveMap)
{
    host.MAPUnits2 = 1;
    Make();
    EXPECT_TRUE(S().LoadGrid2->Milliseconds());
    const auto base = [](TVykGrid *g) { return g->palette().color(QPalette::Base); };
    host.Activemap = 1;
    S().InitialiseMaps();
    EXPECT_EQ(base(S().LoadGrid), QColor(192, 192, 192));
    EXPECT_EQ(base(S().LoadGrid2), QColor(255, 255, 255));
    host.Activemap = 0;
    S().InitialiseMaps();
    EXPECT_EQ(base(S().LoadGrid), QColor(255, 255, 255));
    EXPECT_EQ(base(S().LoadGrid2), QColor(192, 192, 192));
    // Map 2 stays in milliseconds; its limit is 255 without flex fuel.
    EXPECT_TRUE(S().LoadGrid2->Milliseconds());
    EXPECT_EQ(S().LoadGrid2->ECU_UpperLimit(), 255);
    EXPECT_EQ(S().AutoTuneGrid->AffectedGrid(), nullptr);
    host.MAPUnits = 2;
    S().InitialiseMaps();
    EXPECT_EQ(S().AutoTuneGrid->AffectedGrid(), S().LoadGrid);
    host.FlexFuel = true;
    S().InitialiseMaps();
    EXPECT_EQ(S().LoadGrid2->ECU_UpperLimit(), 200);
    EXPECT_TRUE(S().LoadGrid2->Milliseconds());
}

TEST_F(FuelScreen, InjectorScaleUnitsAndEvents)
{
    Make();
    // Raw 105: 10.5 on firmware 7, 105 on firmware 6 of a model below 100.
    Param(port, LocInjectorScale1) = 105;
    Param(port, LocInjectorScale2) = 90;
    port.SetECUVersion(7);
    S().SetGridDisplay();
    EXPECT_EQ(S().InjectScale->Value(), 10.5);
    EXPECT_EQ(S().PreviousInjectScale1, 105);
    EXPECT_EQ(S().PreviousInjectScale2, 90);
    port.SetECUVersion(6);
    port.SetUnitType(80);
    S().SetGridDisplay();
    EXPECT_EQ(S().InjectScale->Value(), 105);
    port.SetECUVersion(16);
    S().ReadInjectorScales();
    EXPECT_EQ(S().injectscale2->Value(), 9);
    S().SetGridDisplay();

    // A new scale enables its re-adjust button; the same scale does not.
    QWidget *readjust2 = W("SpeedButton10");
    S().injectscale2->SetValue(9);
    S().injectscale2->WriteToECU();
    EXPECT_FALSE(readjust2->isEnabled());
    S().injectscale2->SetValue(12.5);
    S().injectscale2->WriteToECU();
    EXPECT_EQ(Param(port, LocInjectorScale2), 125);
    EXPECT_TRUE(readjust2->isEnabled());
    S().InjectScale->SetValue(11);
    S().InjectScale->WriteToECU();
    EXPECT_TRUE(W("SpeedButton1")->isEnabled());
    EXPECT_TRUE(W("SpeedButton1")->isHidden());

    // In VE tuning a new injector flow sets map 1's scale for 100 % efficiency, as
    // the edit shows it (11.6 in tenths), never rounded to whole units first.
    SetParamWord(port, LocEngCapacity, 2000);
    Param(port, LocCylinders) = 4;
    auto *flow = As<TVYKSpinEdit>("InjCCPerMin");
    flow->SetValue(550);
    flow->WriteToECU();
    EXPECT_EQ(Param(port, LocInjectorScale1), 110) << "not in VE tuning: unchanged";
    host.MAPUnits = 2;
    flow->WriteToECU();
    EXPECT_EQ(Param(port, LocInjectorScale1), 116);
    // Without an engine capacity there is no scale: nothing is written, never a 0.
    SetParamWord(port, LocEngCapacity, 0);
    Param(port, LocInjectorScale1) = 110;
    flow->WriteToECU();
    EXPECT_EQ(Param(port, LocInjectorScale1), 110);
}

TEST_F(FuelScreen, TheStagedInjectionCalculator)
{
    Make();
    auto *stage1 = As<TVYKSpinEdit>("stage1");
    As<QLineEdit>("primesize")->setText("440");
    As<QLineEdit>("stg1size")->setText("550");
    S().Button3Click();
    EXPECT_EQ(stage1->Value(), 125);
    EXPECT_EQ(ParamWord(port, row_StagedAmount), 125);
    As<QLineEdit>("primesize")->setText("0");
    As<QLineEdit>("stg1size")->setText("880");
    S().Button3Click();
    EXPECT_EQ(stage1->Value(), 125);
    EXPECT_EQ(ParamWord(port, row_StagedAmount), 125);
}

TEST_F(FuelScreen, ShowingAndLiveData)
{
    Make();
    S().ReadECUBuffer();
    S().PageControl2->setCurrentIndex(3);
    S().PageControl4->setCurrentIndex(2);
    // Showing: the first pages, and map 1's cursor on the live cell.
    port.RawRPMValue = 2600;
    port.FuelLoad = 200;
    S().show();
    EXPECT_EQ(S().PageControl2->currentIndex(), 0);
    EXPECT_EQ(S().PageControl4->currentIndex(), 0);
    EXPECT_EQ(S().LoadGrid->Col(), 5) << "2600 rpm is nearest 2500";
    EXPECT_EQ(S().LoadGrid->Row(), 16) << "raw load 200 is the lowest row";
    // Live data: the current grid's cross-hairs follow; a replayed log moves the cursor.
    port.SetGaugeData(38, 6000);
    port.RawRPMValue = 6000;
    S().ReadChannelData();
    const quillon::bound::TLivePoint p = S().LoadGrid->LivePoint();
    EXPECT_TRUE(p.Shown);
    EXPECT_EQ(p.Col, 12);
    EXPECT_EQ(S().LoadGrid->Col(), 5);
    port.SetAnaliserMode(true);
    S().ReadChannelData();
    EXPECT_EQ(S().LoadGrid->Col(), 12);
    EXPECT_EQ(S().LoadGrid->GetTraceValue(12, S().LoadGrid->Row()), 1);
    port.SetAnaliserMode(false);
    S().hide();
}

TEST_F(FuelScreen, HelpContextsAndLocks)
{
    Make();
    screentest::RecordedHelp help;
    S().show();
    struct Case { const char *control; const char *context; };
    const Case cases[] = {
        {"LoadGrid", "Fuel MAP 1"},          {"LoadGrid2", "Fuel MAP 2"},        {"AutoTuneGrid", "Target AFR"},
        {"ActualGrid", "AutoTune Actual AFR"}, {"FuelTrim", "Fuel Trim"},         {"fueltrim2", "Fuel Trim"},
        {"InjectScale", "Injector Scale"},   {"injectscale2", "Injector Scale"}, {"InjTrimBox", "Cylinder Trims"},
        {"GroupBox3", "Cylinder Trims"},     {"GroupBox2", "Throttle Transient"}, {"TabSheet16", "Staged Injection"},
        {"SeqInjGrid", "Sequential Injection MAP"}, {"ThrottleGrid", "Throttle Transients"},
        {"MainETC", "Engine Temp Compensation"},    {"ECamGrid", "Sequential Injection MAP"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.control);
        QWidget *w = W(c.control);
        // Scrolling views answer over their viewport, spin edits over their line edit.
        if (auto *grid = dynamic_cast<TVykGrid *>(w)) w = grid->viewport();
        else if (auto *spin = dynamic_cast<TVYKSpinEdit *>(w)) w = spin->findChild<QLineEdit *>();
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::RightButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(w, &up);
        ++n;
        ASSERT_EQ(help.Texts.size(), size_t(n));
        EXPECT_EQ(help.Texts.back(), (std::pair<QString, QString>{"FUEL", QLatin1String(c.context)}));
        EXPECT_EQ(help.Locks, n);
    }
    S().hide();
}

TEST_F(FuelScreen, LiveCursorsFollowEngineSpeedForEveryLoadType)
{
    // A screen made for a load type that picks no load channel: the cursors still
    // follow engine speed (and the temperature maps engine temperature), never channel 0.
    struct Case { int version; uint8_t loadType; };
    const Case cases[] = {{14, 2}, {14, 7}, {16, 6}, {16, 9}};
    for (const Case &c : cases) {
        port.SetECUVersion(uint8_t(c.version));
        Param(port, LocFuelLoadType) = c.loadType;
        FillMap1(port, 20, 16);
        screen = std::make_unique<TfrmFuelTune>(&port, host.Host());
        for (TVykGrid *g : {S().LoadGrid, S().LoadGrid2, S().SeqInjGrid, S().AutoTuneGrid, S().ICamGrid, S().ECamGrid})
            EXPECT_EQ(g->RpmGaugeIndex(), 38) << c.version << "/" << int(c.loadType) << " " << g->objectName().toStdString();
        for (TVykGrid *g : {S().MainETC, S().EthanolETC}) EXPECT_EQ(g->RpmGaugeIndex(), 4) << int(c.loadType);
    }
}

TEST_F(FuelScreen, EveryCommandWorksAndCalculateIsClicked)
{
    Make();
    // Every button, menu item and short-cut does something or says why not.
    EXPECT_EQ(quillon::screens::DescribeDeadCommands(quillon::screens::DeadCommands(S())).toStdString(), "");
    for (const auto &[grid, menu] : S().GridMenus)
        for (QAction *a : menu->actions())
            if (!a->isEnabled()) {
                EXPECT_FALSE(a->toolTip().isEmpty()) << a->text().toStdString();
            }

    // "Calculate", clicked as the user clicks it.
    S().show();
    ShowPage("TabSheet16");
    auto *stage1 = As<TVYKSpinEdit>("stage1");
    As<QLineEdit>("primesize")->setText("440");
    As<QLineEdit>("stg1size")->setText("550");
    auto *calculate = As<QPushButton>("Button3");
    ASSERT_TRUE(calculate->isVisible());
    QTest::mouseClick(calculate, Qt::LeftButton);
    EXPECT_EQ(stage1->Value(), 125);
    EXPECT_EQ(ParamWord(port, row_StagedAmount), 125);
    S().hide();
}

namespace fuel_outside_range {

// A spin edit shows a value its range does not hold as the image holds it, marked red
// with a tooltip that says so; one inside (its ends included) is unmarked; a value
// entered and written takes the mark away. CAMTiming1: record 0 to 7200 (0 to 720.0
// degrees shown).
TEST_F(FuelScreen, ASpinEditMarksAValueOutsideItsRangeAndShowsWhatTheImageHolds)
{
    Make();
    auto *cam = As<TVYKSpinEdit>("CAMTiming1");
    ASSERT_NE(cam, nullptr);
    const QString tip = QStringLiteral("Outside its range (0.0 to 720.0): the ECU image holds this value");
    struct Case { uint16_t raw; const char *shown; bool outside; };
    for (const Case &c : {Case{65535, "6553.5", true}, Case{7201, "720.1", true}, Case{7200, "720.0", false},
                          Case{0, "0.0", false}, Case{7201, "720.1", true}}) {
        SCOPED_TRACE(c.raw);
        SetParamWord(port, quillon::accessors::row_CAMTiming1, c.raw);
        S().ReadECUBuffer();
        EXPECT_EQ(cam->text(), QLatin1String(c.shown));
        EXPECT_EQ(cam->Color(), c.outside ? quillon::bound::clOutsideRecord : quillon::clWindow);
        EXPECT_EQ(cam->toolTip(), c.outside ? tip : QString());
        EXPECT_EQ(cam->OutsideTip(), c.outside ? tip : QString());
    }
    // Nothing was told while the screen only showed the values.
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
    // A value entered inside the range is written, and the mark goes.
    cam->SetValue(100.0);
    EXPECT_TRUE(cam->WriteToECU());
    EXPECT_EQ(ParamWord(port, quillon::accessors::row_CAMTiming1), 1000);
    EXPECT_NE(cam->Color(), quillon::clRed);
    EXPECT_TRUE(cam->toolTip().isEmpty());
}

// The injector scale for 100 % efficiency is never worked out from a cylinder count
// outside its record (3, 4, 6 or 8; a blank 0 included): nothing is written, and after the user's change
// of the injector flow a warning names the count.
TEST_F(FuelScreen, TheVeInjectorScaleIsNotWorkedOutFromACountOutsideItsRecord)
{
    Make();
    host.MAPUnits = 2;
    SetParamWord(port, LocEngCapacity, 2000);
    auto *flow = As<TVYKSpinEdit>("InjCCPerMin");
    struct Case { uint8_t cylinders; bool written; };
    // A blank count (0, a tune saved before any read) is named too.
    for (const Case c : {Case{5, false}, Case{7, false}, Case{9, false}, Case{0, false}, Case{8, true}, Case{3, true}}) {
        SCOPED_TRACE(int(c.cylinders));
        Param(port, LocCylinders) = c.cylinders;
        Param(port, LocInjectorScale1) = 1;
        dialogs.Messages.clear();
        flow->SetValue(550);
        flow->WriteToECU();
        EXPECT_EQ(Param(port, LocInjectorScale1) != 1, c.written);
        if (c.written) {
            EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
            continue;
        }
        ASSERT_EQ(dialogs.Messages.size(), 1u) << dialogs.Texts().join('|').toStdString();
        EXPECT_TRUE(dialogs.Messages[0].Text.contains(QStringLiteral("NumberOfCylinders holds %1").arg(c.cylinders)))
            << dialogs.Messages[0].Text.toStdString();
    }
}

} // namespace fuel_outside_range
