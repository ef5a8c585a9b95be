// The ignition screen built offscreen from its table, off line: its pages and parts
// by name, its creation defaults, the model set-up, the axes after a read, the
// current grid and chart page of each page, the menus and their guards, the trim
// folding, static timing, the dialogs of new grids and headings, the copies and the
// live columns of the temperature tables.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "BoundWidgetUtil.h"
#include "FrmCreateGrid.h"
#include "FrmHeadings.h"
#include "FuelTestUtil.h"
#include "GuiTestUtil.h"
#include "IgnitionScreenTable.h"
#include "IgnitionTune.h"
#include "MapSurface.h"
#include "TableChart.h"
#include "ModalRunner.h"
#include "RoundTrip.h"
#include "ScreenTableCheck.h"
#include "ScriptedDialogs.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"
#include "VykGrid.h"

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace ignition_screen_test_cases {

using namespace fueltest;
using namespace quillon::tuning;

namespace {

// Ignition map 1's axes: Cols speeds from 500 in steps of 500, Rows loads from Load0
// in steps of LoadStep (ECU row 0 the lowest), the end marker after each; cells
// 40 + c + 2r; map 2 and the anti-lag map below and above them.
void FillIgnition(TVykComPort &Port, int Cols, int Rows, uint16_t Load0 = 200, uint16_t LoadStep = 40)
{
    constexpr uint32_t rpm = 15680, load = 15616;
    for (int c = 0; c < 48; ++c) quillon::SetU16LE(Port.MapImage, rpm + 2 * c, c < Cols ? uint16_t(500 + 500 * c) : 0xFFFF);
    for (int r = 0; r < 32; ++r)
        quillon::SetU16LE(Port.MapImage, load + 2 * r, r < Rows ? uint16_t(Load0 + LoadStep * r) : 0xFFFF);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 48; ++c) {
            const auto at = size_t(48 * r + c);
            Port.MapImage[12288 + at] = uint8_t(40 + c + 2 * r);
            Port.MapImage[13824 + at] = uint8_t(30 + c + r);
            Port.MapImage[36352 + at] = uint8_t(120 + c);
        }
}

class IgnitionScreen : public ::testing::Test
{
protected:
    // A screen over an image with the maps' axes (firmware 16, ignition load type 1).
    void Make()
    {
        port.SetECUVersion(16);
        Param(port, LocIgnLoadType) = 1;
        FillIgnition(port, 20, 16);
        screen = std::make_unique<TfrmIgnitionTune>(&port, Host());
    }
    TIgnitionScreenHost Host()
    {
        TIgnitionScreenHost h;
        h.AutoTraceActive = [this] { return autoTrace; };
        h.SetAutoTraceActive = [this](bool On) { autoTrace = On; };
        h.ChangeFeatures = [this] { ++changeFeatures; };
        return h;
    }
    TfrmIgnitionTune &S() { return *screen; }
    template <class T> T *As(const char *Name) { return S().Components.As<T>(QLatin1String(Name)); }
    QWidget *W(const char *Name) { return S().Components.Widget(QLatin1String(Name)); }
    static int TabOf(QWidget *Page, QTabWidget *&Tabs)
    {
        Tabs = qobject_cast<QTabWidget *>(Page->parentWidget()->parentWidget());
        return Tabs ? Tabs->indexOf(Page) : -1;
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
    static QAction *Item(QMenu *Menu, const char *Text)
    {
        for (QAction *a : Menu->actions())
            if (a->text() == QLatin1String(Text)) return a;
        return nullptr;
    }
    static QStringList Texts(QMenu *Menu)
    {
        QStringList t;
        for (QAction *a : Menu->actions())
            if (!a->isSeparator()) t << a->text();
        return t;
    }
    // The map image byte of map 1's cell.
    uint8_t Map1Byte(int ACol, int ARow)
    {
        TVykGrid *g = S().IgnitionGrid;
        return port.MapImage[12288 + size_t(48 * g->EcuRow(ARow) + g->EcuColumn(ACol))];
    }

    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    bool autoTrace = false;
    int changeFeatures = 0;
    std::unique_ptr<TfrmIgnitionTune> screen;
};

QStringList TabTexts(const QTabWidget *Tabs)
{
    QStringList t;
    for (int i = 0; i < Tabs->count(); ++i) t << Tabs->tabText(i);
    return t;
}

} // namespace

TEST_F(IgnitionScreen, ItsTableResolvesAndTheScreenIsWhole)
{
    Make();
    screentest::ExpectTableResolves(IgnitionScreenTable(), S().FrameContainers());
    screentest::ExpectBuiltWhole(S().Problems);
    EXPECT_EQ(S().FormNumber(), 2);
    EXPECT_EQ(changeFeatures, 1);

    EXPECT_EQ(TabTexts(S().PageControl2),
              (QStringList{"&Ign Maps", "&Setup", "&Eng Temp Comp", "&Air Temp Comp", "&Turbo Anti Lag"}));
    EXPECT_EQ(TabTexts(S().PageControl5), (QStringList{"Ignition Map &1", "Ignition Map &2", "&Ignition MAP Override",
                                                       "Ethanol % Compensation"}));
    EXPECT_EQ(TabTexts(S().PageControl6), (QStringList{"Setup 1", "Setup 2", "Trigger Positions"}));
    EXPECT_EQ(TabTexts(S().GraphPage), (QStringList{"Tuning Graph", "EngTemp", "AirTemp", "EthPerc", "Override"}));
    EXPECT_TRUE(S().GraphPage->tabBar()->isHidden());
    for (const char *chart : {"TPSChart", "Chart_EngTmp", "Chart_AIR", "Chart_Eth", "Chart_Ovr"})
        EXPECT_NE(S().GraphPage->findChild<QWidget *>(QLatin1String(chart)), nullptr) << chart;
    EXPECT_EQ(S().AnalyserPanel->parentWidget(), S().Panel2);
    EXPECT_TRUE(S().AnalyserPanel->isHidden());
    EXPECT_EQ(S().Label68->text(), "Map 1 is Active");

    // The maps' chain, parents, designs.
    EXPECT_EQ(S().IgnitionGrid->LinkGrid(), S().IgnitionGrid2);
    EXPECT_EQ(S().IgnitionGrid2->LinkGrid(), S().AntiLagGrid);
    EXPECT_EQ(S().IgnitionGrid2->ParentGrid(), S().IgnitionGrid);
    EXPECT_EQ(S().AntiLagGrid->ParentGrid(), S().IgnitionGrid);
    EXPECT_EQ(S().IgnitionGrid->ECU_RecordType(), "IGNPOINTS");
    EXPECT_EQ(S().IgnitionGrid2->ECU_RecordType(), "IGNPOINTS2");
    EXPECT_TRUE(S().IgnitionGrid->Allowinsert());
    EXPECT_EQ(S().IgnitionGrid->ECU_ColMaxValue(), 16000);
    EXPECT_EQ(S().IgnitionGrid->Blocks(), 6);
    EXPECT_EQ(S().AntiLagGrid->ECU_LowerLimit(), 2);
    EXPECT_EQ(S().AntiLagGrid->ECU_UpperLimit(), 190);
    for (TVykGrid *g : {S().IgnitionGrid, S().IgnitionGrid2, S().AntiLagGrid}) {
        EXPECT_EQ(g->LoadSource(), 1) << "the ignition load";
        EXPECT_EQ(g->RpmGaugeIndex(), 38);
        EXPECT_EQ(g->LoadGaugeIndex(), 39);
        EXPECT_TRUE(g->chHorizontal() && g->chVertical());
    }

    // Creation: map 1 current, no trim, the buttons waiting, the fixed headings.
    EXPECT_EQ(S().CurrentGrid(), S().IgnitionGrid);
    EXPECT_EQ(S().PageControl2->currentIndex(), 0);
    EXPECT_EQ(S().IgnTrim->currentText(), "0%");
    EXPECT_EQ(S().igntrim2->ItemIndex(), 100);
    EXPECT_FALSE(S().SpeedButton8->isEnabled());
    EXPECT_FALSE(S().SpeedButton9->isEnabled());
    EXPECT_EQ(As<TVykCombo>("IgnCyl1")->count(), 101);
    EXPECT_EQ(S().EthanolComp->Cells(0, 1), "Comp Deg");
    EXPECT_EQ(S().EthanolComp->Cells(11, 0), "100 %");
    EXPECT_EQ(S().IgnAirTempGrid->Cells(0, 1), "Comp %");
    EXPECT_EQ(S().IgnWaterTempGrid->Cells(1, 0), "-20 Deg C");
    EXPECT_EQ(S().IgnWaterTempGrid->GetColumnRange(18), 170);
    EXPECT_EQ(S().IgnOveride->Cells(0, 1), "Override %");
    EXPECT_EQ(S().IgnOveride->Cells(24, 0), "400.0 Kpa");
}

TEST_F(IgnitionScreen, TheModelShowsTrimsAndPages)
{
    Make();
    struct Case { uint16_t unit, version; bool upper, ethanol, antiLag; };
    const Case cases[] = {{70, 8, false, false, false}, {80, 9, false, true, true}, {161, 3, true, true, true},
                          {70, 12, false, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        port.SetECUVersion(c.version);
        S().InitializeForm(c.unit, uint8_t(c.version));
        for (const char *n : {"IgnCyl5", "IgnCyl8", "Ign2Cyl5", "Ign2Cyl8"}) {
            EXPECT_EQ(!W(n)->isHidden(), c.upper) << n;
            EXPECT_EQ(!S().Components.CaptionLabel(QLatin1String(n))->isHidden(), c.upper) << n;
        }
        EXPECT_FALSE(W("IgnCyl4")->isHidden());
        EXPECT_EQ(TabEnabled("TabSheet8"), c.ethanol);
        EXPECT_EQ(TabEnabled("TabSheet12"), c.antiLag);
    }
}

TEST_F(IgnitionScreen, ARefreshRebuildsTheAxesForTheTuneRead)
{
    Make();
    S().ReadECUBuffer();
    TVykGrid *map1 = S().IgnitionGrid;
    EXPECT_EQ(map1->ColCount(), 21);
    EXPECT_EQ(map1->RowCount(), 17);
    EXPECT_EQ(map1->Cells(0, 16), "0.00 Kpa");
    EXPECT_EQ(map1->Cells(0, 1), "300.00 Kpa");
    EXPECT_EQ(map1->Cells(1, 0), "500");
    EXPECT_EQ(S().AntiLagGrid->Cells(0, 1), "300.00 Kpa");
    // Cells in degrees: raw 40 + c + 2r.
    EXPECT_EQ(map1->Cells(1, 16), "4.25");
    EXPECT_EQ(S().AntiLagGrid->Cells(1, 16), "-3.50");

    // A tune with a throttle load type: the next refresh shows percent, and a typed
    // heading is stored in tenths.
    Param(port, LocIgnLoadType) = 4;
    S().ReadECUBuffer();
    EXPECT_EQ(S().GridDisplay().RowStep, 0.1);
    EXPECT_EQ(map1->Cells(0, 1), "80.00 %");
    EXPECT_EQ(S().IgnitionGrid2->Cells(0, 1), "80.00 %");
    EXPECT_EQ(map1->LoadGaugeIndex(), 40);
    map1->Grid().SetCurrent(1, 16);
    EXPECT_TRUE(map1->SetHeadings(500, 15));
    EXPECT_EQ(quillon::GetU16LE(port.MapImage, 15616), 150);
    // And map 2 follows the flex-fuel switch at once.
    Param(port, LocFlexFuel) = 1;
    S().ReadECUBuffer();
    EXPECT_EQ(S().IgnitionGrid2->Cells(1, 16), "7.50") << "raw 30 from 0, not from 23";
}

TEST_F(IgnitionScreen, EachPageChoosesTheCurrentGridAndTheChartPage)
{
    Make();
    S().ReadECUBuffer();
    struct Case { const char *page; const char *grid; int chart; };
    const Case cases[] = {{"TabSheet6", "IgnitionGrid2", 0}, {"TabSheet7", "IgnitionGrid", 4},
                          {"TabSheet8", "IgnitionGrid", 3},  {"TabSheet3", "IgnitionGrid", 1},
                          {"TabSheet4", "IgnitionGrid", 2},  {"TabSheet12", "AntiLagGrid", 0},
                          {"TabSheet2", "AntiLagGrid", 0},   {"TabSheet5", "IgnitionGrid", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        QWidget *page = W(c.page);
        for (QWidget *w = page; w && w != S().PageControl2; w = w->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                if (tabs->indexOf(w) >= 0) tabs->setCurrentWidget(w);
        EXPECT_EQ(S().CurrentGrid()->objectName(), QLatin1String(c.grid));
        EXPECT_EQ(S().GraphPage->currentIndex(), c.chart);
    }
    // The tables' charts draw their rows over the headings, in shown units.
    EXPECT_EQ(S().Chart_EngTmp->PointCount(), 18);
    EXPECT_EQ(S().Chart_EngTmp->PointLabel(0), "-20 Deg C");
    EXPECT_DOUBLE_EQ(S().Chart_EngTmp->PointValue(3), S().IgnWaterTempGrid->GetBaseValue(4, 1) - 100.0);
    EXPECT_EQ(S().Chart_Eth->PointCount(), 11);
    EXPECT_EQ(S().Chart_Ovr->PointCount(), 24);
    EXPECT_EQ(S().IgnOveride->DisplayChart(), S().Chart_Ovr);
    // The maps page runs its inner page's handler again.
    ShowPage("TabSheet6");
    ShowPage("TabSheet12");
    ShowPage("TabSheet1");
    EXPECT_EQ(S().CurrentGrid(), S().IgnitionGrid2);
    // The surface follows the current map: its palette, cells and value axis.
    const TMapSurface &surface = *S().TPSChart;
    EXPECT_EQ(surface.Options().StartColour, QColor(255, 255, 0));
    EXPECT_EQ(surface.Grid().XCount, 16);
    EXPECT_EQ(surface.Grid().ZCount, 20);
    EXPECT_DOUBLE_EQ(surface.Grid().Value(0, 0), S().IgnitionGrid2->Cells(1, 1).toDouble());
    EXPECT_DOUBLE_EQ(surface.Options().Min, -5.75);
    EXPECT_DOUBLE_EQ(surface.Options().Max, 58);
    EXPECT_EQ(surface.Grid().ZLabels[0], "500");
    EXPECT_EQ(surface.Grid().ZLabels[1], "");
    EXPECT_EQ(surface.Grid().XLabels[0], "300.00");
    ShowPage("TabSheet12");
    EXPECT_EQ(surface.Options().EndColour, QColor(0, 255, 0));
    EXPECT_DOUBLE_EQ(surface.Options().Min, -63.5);
    // The dot follows the cursor cell: point (x, z) is cell (z + 1, x + 1).
    S().AntiLagGrid->Grid().SetCurrent(4, 2);
    EXPECT_EQ(surface.Marks().Dot, QPoint(1, 3));
    EXPECT_EQ(surface.Marks().DotZText, "2000");
}

TEST_F(IgnitionScreen, MenusActOnTheirOwnGrids)
{
    Make();
    S().ReadECUBuffer();
    EXPECT_EQ(Texts(S().PopupMenu1),
              (QStringList{"Interpolate selected area by row", "Interpolate selected area by column", "Clear Trace",
                           "Auto Trace", "Show Crosshairs", "Create New Tuning Grid", "Change Headings",
                           "Delete Column", "Delete Row", "Insert Column", "Insert Row", "Copy to Map 2"}));
    EXPECT_EQ(Texts(S().IgnMap2Popup).last(), "Copy to Map 1");
    EXPECT_FALSE(Texts(S().AntiLagPopup).contains("Copy to Map 1"));
    EXPECT_EQ(Texts(S().AntiLagPopup).size(), 5);
    QStringList menus;
    for (const auto &[grid, menu] : S().GridMenus) menus << menu->objectName() + "@" + grid->objectName();
    EXPECT_EQ(menus, (QStringList{"PopupMenu1@IgnitionGrid", "IgnMap2Popup@IgnitionGrid2", "AntiLagPopup@AntiLagGrid",
                                  "IgnOverridePopup@IgnOveride", "IgnWaterTempPopup@IgnWaterTempGrid",
                                  "IgnAirTempPopup@IgnAirTempGrid", "EthanolCompPopup@EthanolComp"}));
    // Every item with a shortcut is reachable from its grid.
    for (const auto &[grid, menu] : S().GridMenus)
        for (QAction *a : menu->actions())
            if (!a->shortcut().isEmpty()) {
                EXPECT_TRUE(grid->actions().contains(a)) << a->text().toStdString();
            }
    EXPECT_EQ(Item(S().PopupMenu1, "Change Headings")->shortcut(), QKeySequence("Ctrl+Alt+H"));

    // Crosshairs: map 1's and the anti-lag's items toggle their own grid.
    QAction *cross1 = Item(S().PopupMenu1, "Show Crosshairs");
    cross1->trigger();
    EXPECT_FALSE(S().IgnitionGrid->chHorizontal() || S().IgnitionGrid->chVertical());
    EXPECT_FALSE(cross1->isChecked());
    cross1->trigger();
    EXPECT_TRUE(S().IgnitionGrid->chHorizontal() && cross1->isChecked());
    Item(S().AntiLagPopup, "Show Crosshairs")->trigger();
    EXPECT_FALSE(S().AntiLagGrid->chVertical());
    EXPECT_TRUE(S().IgnitionGrid2->chVertical());

    // Auto Trace is the data module's flag, ticked on every menu.
    Item(S().AntiLagPopup, "Auto Trace")->trigger();
    EXPECT_TRUE(autoTrace);
    EXPECT_TRUE(Item(S().PopupMenu1, "Auto Trace")->isChecked());
    Item(S().PopupMenu1, "Auto Trace")->trigger();
    EXPECT_FALSE(autoTrace);

    // Clear Trace of map 2's menu clears map 2.
    S().IgnitionGrid2->SetTraceValue(2, 2, 5);
    Item(S().IgnMap2Popup, "Clear Trace")->trigger();
    EXPECT_EQ(S().IgnitionGrid2->GetTraceValue(2, 2), 0);

    // The heading editor is only map 1's.
    ShowPage("TabSheet6");
    EXPECT_FALSE(Item(S().PopupMenu1, "Change Headings")->isEnabled());
    ShowPage("TabSheet5");
    EXPECT_TRUE(Item(S().PopupMenu1, "Change Headings")->isEnabled());
}

TEST_F(IgnitionScreen, InsertAndDeleteAreGuarded)
{
    Make();
    S().ReadECUBuffer();
    TVykGrid *g = S().IgnitionGrid;
    QAction *delCol = Item(S().PopupMenu1, "Delete Column");
    QAction *insCol = Item(S().PopupMenu1, "Insert Column");
    QAction *delRow = Item(S().PopupMenu1, "Delete Row");
    QAction *insRow = Item(S().PopupMenu1, "Insert Row");

    // Column 1 goes nowhere: deleting it (event column 2 names column 1) asks, a
    // left neighbour of breakpoint 0 cannot go; inserting before the first refuses.
    g->SetColumnRange(1, 0);
    g->Grid().SetCurrent(1, 3);
    delCol->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList{"This column can not be removed"});
    EXPECT_EQ(g->ColCount(), 21);
    insCol->trigger();
    EXPECT_EQ(dialogs.Texts().last(), "Can not insert before the first column");
    g->SetColumnRange(1, 500);

    // Asked; No leaves the grid; Yes removes it.
    dialogs.Messages.clear();
    g->Grid().SetCurrent(3, 3);
    delCol->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList{"Do you want to remove the 1500 Column "});
    EXPECT_EQ(g->ColCount(), 21);
    dialogs.Answers = {quillon::TMsgResult::Yes};
    delCol->trigger();
    EXPECT_EQ(g->ColCount(), 20);
    EXPECT_EQ(S().IgnitionGrid2->ColCount(), 20);
    EXPECT_EQ(S().TPSChart->Grid().ZCount, 19) << "the chart is rebuilt";
    dialogs.Messages.clear();
    insCol->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList{"Do you want to insert a new column between 1000 and 2000"});

    // Rows likewise.
    dialogs.Messages.clear();
    g->Grid().SetCurrent(3, 2);
    delRow->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList{"Do you want to remove the 280.00 Kpa Row "});
    dialogs.Messages.clear();
    g->Grid().SetCurrent(3, 1);
    insRow->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList{"Can not insert before the first row"});
    dialogs.Messages.clear();
    g->SetRowRange(1, 0);
    g->Grid().SetCurrent(3, 1);
    delRow->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList{"This row can not be removed"});
    EXPECT_EQ(g->RowCount(), 17);
}

TEST_F(IgnitionScreen, ReadjustFoldsTheTrimIntoItsMap)
{
    Param(port, row_IgnTrim) = 100;
    Param(port, row_IgnTrim2) = 100;
    Make();
    S().ReadECUBuffer();
    TVykGrid *map1 = S().IgnitionGrid;
    const uint8_t before = Map1Byte(5, 5); // 40 + 4 + 2 x 11 = 66: 10.75 degrees
    S().IgnTrim->SetItemIndex(105);
    EXPECT_TRUE(S().SpeedButton8->isEnabled());
    EXPECT_FALSE(S().SpeedButton9->isEnabled());
    ShowPage("TabSheet6");
    S().SpeedButton8->click();
    // 10.75 x 1.05 = 11.2875 degrees: raw 68.
    EXPECT_EQ(before, 66);
    EXPECT_EQ(map1->GetBaseValue(5, 5), 68);
    EXPECT_EQ(Map1Byte(5, 5), 68);
    EXPECT_EQ(S().IgnTrim->ItemIndex(), 100);
    EXPECT_EQ(Param(port, row_IgnTrim), 100);
    EXPECT_FALSE(S().SpeedButton8->isEnabled());
    EXPECT_EQ(S().CurrentGrid(), map1);
    EXPECT_EQ(S().TPSChart->Options().StartColour, QColor(255, 0, 0));

    // A fold past the byte is refused whole; the trim is read back from the image.
    map1->SetBaseValue(2, 2, 250);
    S().igntrim2->SetItemIndex(200);
    S().IgnitionGrid2->SetBaseValue(2, 2, 250);
    S().SpeedButton9->click();
    EXPECT_TRUE(dialogs.Shown("You have reached the upper timing limit"));
    EXPECT_EQ(S().IgnitionGrid2->GetBaseValue(2, 2), 250);
    EXPECT_EQ(S().igntrim2->ItemIndex(), 100);
    EXPECT_FALSE(S().SpeedButton9->isEnabled());
}

TEST_F(IgnitionScreen, StaticTimingAndLockingDegrees)
{
    Param(port, LocCylinders) = 4;
    Param(port, LocIgniters) = 4;
    Make();
    S().StaticTiming->SetValue(400);
    EXPECT_EQ(S().Label2->text(), "320.0 ATDC");
    S().StaticTiming->SetValue(0);
    EXPECT_DOUBLE_EQ(S().StaticTiming->Value(), 720);
    EXPECT_EQ(S().Label2->text(), "00.0 ATDC");
    Param(port, LocIgniters) = 1;
    S().StaticTiming->SetValue(45);
    EXPECT_DOUBLE_EQ(S().StaticTiming->Value(), 30);
    EXPECT_EQ(S().Label2->text(), "30.0 BTDC");

    S().LockDeg->SetValue(60);
    EXPECT_DOUBLE_EQ(S().LockDeg->Value(), 50);
    S().LockDeg->SetValue(-7);
    EXPECT_DOUBLE_EQ(S().LockDeg->Value(), -5);

    // Locking degrees show two places before the point; the text shown stores its raw
    // value again unchanged.
    const std::pair<uint8_t, const char *> shown[] = {{19, "-01.00"}, {23, "00.00"}, {63, "10.00"}, {3, "-05.00"}};
    for (const auto &[raw, text] : shown) {
        Param(port, row_LockTimingDeg) = raw;
        S().LockDeg->ReadFromECU();
        EXPECT_EQ(S().LockDeg->text(), QLatin1String(text));
        Param(port, row_LockTimingDeg) = 0;
        S().LockDeg->WriteToECU();
        EXPECT_EQ(Param(port, row_LockTimingDeg), raw) << text;
    }
}

TEST_F(IgnitionScreen, ATypedCellRedrawsTheSurface)
{
    Make();
    S().ReadECUBuffer();
    S().resize(1000, 700);
    S().show();
    TVykGrid *map1 = S().IgnitionGrid;
    map1->Grid().SetCurrent(3, 2);
    map1->setFocus();
    map1->SetCells(3, 2, QStringLiteral("12.5"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(map1, &enter);
    ASSERT_EQ(map1->Cells(3, 2), "12.50");
    // Point (x, z) of the surface is cell (z + 1, x + 1).
    QTRY_COMPARE(S().TPSChart->Grid().Value(1, 2), 12.5);
    S().hide();
}

TEST_F(IgnitionScreen, NewGridsEndWhereAsked)
{
    port.SetECUVersion(16);
    Param(port, LocIgnLoadType) = 2;
    FillIgnition(port, 20, 16);
    screen = std::make_unique<TfrmIgnitionTune>(&port, Host());
    S().ReadECUBuffer();
    int maxRowTop = 0;
    double rowMax = 0;
    quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
        auto &d = dynamic_cast<TfrmCreateGrid &>(D);
        rowMax = d.RxSpinEdit4->maximum();
        maxRowTop = int(d.RxSpinEdit4->minimum());
        d.CheckBox1->setChecked(true);
        d.CheckBox2->setChecked(true);
        d.RxSpinEdit1->setValue(11);
        d.RxSpinEdit2->setValue(6000);
        d.RxSpinEdit3->setValue(11);
        d.RxSpinEdit4->setValue(900);
        d.accept();
    });
    Item(S().PopupMenu1, "Create New Tuning Grid")->trigger();
    EXPECT_EQ(rowMax, 900);
    EXPECT_EQ(maxRowTop, -100);
    TVykGrid *g = S().IgnitionGrid;
    EXPECT_EQ(g->ColCount(), 12);
    EXPECT_EQ(g->RowCount(), 12);
    // Raw 2000 over ten steps: the top row is 900 kPa.
    EXPECT_EQ(g->GetRowRange(1), 2000);
    EXPECT_EQ(g->Cells(0, 1), "900.00 Kpa");
    // 6000 rpm over ten steps: the last column is 6000 rpm, the others 600 apart.
    EXPECT_EQ(g->GetColumnRange(11), 6000);
    EXPECT_EQ(g->GetColumnRange(2), 600);
    EXPECT_EQ(S().TPSChart->Grid().XCount, 11);

    // Breakpoints 0 apart: nothing changes, the user is told.
    quillon::bound::TScopedModalRunner tiny([&](QDialog &D) {
        auto &d = dynamic_cast<TfrmCreateGrid &>(D);
        d.CheckBox1->setChecked(true);
        d.RxSpinEdit1->setValue(40);
        d.RxSpinEdit2->setValue(30);
        d.accept();
    });
    Item(S().PopupMenu1, "Create New Tuning Grid")->trigger();
    EXPECT_TRUE(dialogs.Shown(NewGridTooSmallText()));
    EXPECT_EQ(g->ColCount(), 12);
}

TEST_F(IgnitionScreen, TheHeadingEditorKeepsRowsInTheirDirection)
{
    Make();
    S().ReadECUBuffer();
    TVykGrid *g = S().IgnitionGrid;
    double lower = 0, upper = 0, colLower = 0, colUpper = 0;
    double typed = 0;
    QString colText, rowText;
    quillon::bound::TScopedModalRunner runner([&](QDialog &D) {
        auto &d = dynamic_cast<TfrmHeadings &>(D);
        colText = d.RxSpinEdit1->text();
        rowText = d.RxSpinEdit2->text();
        colLower = d.RxSpinEdit1->minimum();
        colUpper = d.RxSpinEdit1->maximum();
        lower = d.RxSpinEdit2->minimum();
        upper = d.RxSpinEdit2->maximum();
        d.RxSpinEdit2->setValue(typed);
        d.accept();
    });
    // The lowest row (grid row 16, 0 kPa): from the axis' bottom to the row above.
    g->Grid().SetCurrent(3, 16);
    typed = -20;
    // The values as the grid's headings show them ("0.00 Kpa", "1500").
    const QString rowShown = g->Cells(0, 16).section(QLatin1Char(' '), 0, 0);
    const QString colShown = g->Cells(3, 0).section(QLatin1Char(' '), 0, 0);
    Item(S().PopupMenu1, "Change Headings")->trigger();
    EXPECT_EQ(rowText, rowShown);
    EXPECT_EQ(colText, colShown);
    EXPECT_DOUBLE_EQ(lower, -100);
    EXPECT_DOUBLE_EQ(upper, 20);
    EXPECT_DOUBLE_EQ(colLower, 1000);
    EXPECT_DOUBLE_EQ(colUpper, 2000);
    EXPECT_EQ(quillon::GetU16LE(port.MapImage, 15616), 160);
    // The top row: from the row below to the row maximum.
    g->Grid().SetCurrent(3, 1);
    typed = 400;
    Item(S().PopupMenu1, "Change Headings")->trigger();
    EXPECT_DOUBLE_EQ(lower, 280);
    EXPECT_DOUBLE_EQ(upper, 411.5);
    EXPECT_EQ(quillon::GetU16LE(port.MapImage, 15616 + 30), 1000);
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(IgnitionScreen, CopiesAskBeforeOverwriting)
{
    Make();
    S().ReadECUBuffer();
    QAction *toMap2 = Item(S().PopupMenu1, "Copy to Map 2");
    toMap2->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList{"This will overwrite map 2. Do you want to continue?"});
    EXPECT_EQ(dialogs.Messages[0].Kind, quillon::TMsgKind::Warning);
    EXPECT_NE(S().IgnitionGrid2->GetBaseValue(3, 3), S().IgnitionGrid->GetBaseValue(3, 3));
    dialogs.Answers = {quillon::TMsgResult::Yes};
    toMap2->trigger();
    for (int r = 1; r < 17; ++r)
        for (int c = 1; c < 21; ++c) ASSERT_EQ(S().IgnitionGrid2->GetBaseValue(c, r), S().IgnitionGrid->GetBaseValue(c, r));
    EXPECT_EQ(port.MapImage[13824 + 5], port.MapImage[12288 + 5]);

    S().IgnitionGrid2->SetBaseValue(4, 4, 99);
    dialogs.Answers = {quillon::TMsgResult::Yes};
    Item(S().IgnMap2Popup, "Copy to Map 1")->trigger();
    EXPECT_EQ(dialogs.Texts().last(), "This will overwrite map 1. Do you want to continue?");
    EXPECT_EQ(S().IgnitionGrid->GetBaseValue(4, 4), 99);
}

TEST_F(IgnitionScreen, TemperatureTablesShowTheLiveColumnInEveryUnit)
{
    Make();
    S().ReadECUBuffer();
    ShowPage("TabSheet4");
    for (int unit : {tuCelsius, tuFahrenheit, tuKelvin}) {
        SCOPED_TRACE(unit);
        port.SetTempConversion(unit);
        // 40 degrees C in the user's unit: column 7 (breakpoint 60) on every unit.
        const double live = unit == tuCelsius ? 40 : unit == tuFahrenheit ? 104 : 313;
        port.FGaugesArray[3] = live;
        port.FGaugesArray[4] = live;
        S().ReadChannelData();
        const auto p = S().IgnAirTempGrid->LivePoint();
        EXPECT_TRUE(p.Shown);
        EXPECT_TRUE(p.Vertical);
        EXPECT_FALSE(p.Horizontal);
        EXPECT_EQ(p.Col, 7);
    }
    // The air table's chart marks the live temperature on its curve: 40 degrees C is
    // its seventh point.
    EXPECT_TRUE(S().Chart_AIR->MarkerVisible());
    EXPECT_NEAR(S().Chart_AIR->MarkerX(), 6, 0.5);
    EXPECT_EQ(S().IgnAirTempGrid->RpmGaugeIndex(), 3);
    EXPECT_EQ(S().IgnWaterTempGrid->RpmGaugeIndex(), 4);
    // Kelvin headings.
    S().SetupEditFields();
    EXPECT_EQ(S().IgnAirTempGrid->Cells(1, 0), "253 K");
}

TEST_F(IgnitionScreen, TextInAMapCellIsSaidSoAndWritesNothing)
{
    Make();
    S().ReadECUBuffer();
    TVykGrid *map1 = S().IgnitionGrid;
    map1->SetBaseValue(5, 5, 66);
    const QString shown = map1->Cells(5, 5);
    for (const char *typed : {"abc", "12,7", "1e"}) {
        SCOPED_TRACE(typed);
        dialogs.Messages.clear();
        map1->Grid().SetCurrent(5, 5);
        map1->SetCells(5, 5, QLatin1String(typed));
        boundtest::PressKey(map1, Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(map1->GetBaseValue(5, 5), 66);
        EXPECT_EQ(map1->Cells(5, 5), shown);
        EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("'%1' is not a valid number").arg(QLatin1String(typed))});
    }
}

TEST_F(IgnitionScreen, ConvertedSettingsShownAndEnteredAgainKeepTheirRaw)
{
    Make();
    S().ReadECUBuffer();
    // Static timing in tenths of a degree (0 itself is shown as a whole turn); locking
    // degrees in quarters from -5 to 50.
    EXPECT_EQ(screentest::RoundTripFaults(*S().Components.As<TVYKSpinEdit>("StaticTiming"), 1, 450), "");
    EXPECT_EQ(screentest::RoundTripFaults(*S().Components.As<TVYKSpinEdit>("LockDeg"), 3, 223), "");
}

// A retard typed beyond the anti-lag map's limits is refused with the range, never
// held to the nearest limit; the limits themselves go in.
TEST_F(IgnitionScreen, AnAntiLagRetardOutsideItsLimitsIsRefused)
{
    Make();
    S().ReadECUBuffer();
    TVykGrid *map = S().AntiLagGrid;
    const auto imageByte = [&] { return port.MapImage[36352 + size_t(48 * map->EcuRow(2) + map->EcuColumn(3))]; };
    const QString range = quillon::bound::RangeErrorText(QStringLiteral("-62.50"), QStringLiteral("31.50"));
    const struct
    {
        const char *Typed;
        int Raw;  // -1: refused
    } cases[] = {{"40", -1}, {"1000", -1}, {"-1000", -1}, {"31.75", -1}, {"-63", -1},
                 {"31.5", 190}, {"-62.5", 2}, {"0", 127}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Typed);
        map->SetBaseValue(3, 2, 100);
        port.MapImage[36352 + size_t(48 * map->EcuRow(2) + map->EcuColumn(3))] = 100;
        const QString shown = map->Cells(3, 2);
        dialogs.Messages.clear();
        map->Grid().SetCurrent(3, 2);
        map->SetCells(3, 2, QLatin1String(c.Typed));
        boundtest::PressKey(map, Qt::Key_Return, QStringLiteral("\r"));
        if (c.Raw < 0) {
            EXPECT_EQ(map->GetBaseValue(3, 2), 100);
            EXPECT_EQ(map->Cells(3, 2), shown);
            EXPECT_EQ(imageByte(), 100);
            EXPECT_EQ(dialogs.Texts(), QStringList{range});
        } else {
            EXPECT_EQ(map->GetBaseValue(3, 2), c.Raw);
            EXPECT_EQ(imageByte(), c.Raw);
            EXPECT_TRUE(dialogs.Messages.empty());
        }
    }
}

} // namespace ignition_screen_test_cases

namespace ignition_screen_test_cases {

// A grid shows a cell whose value its range does not hold as the image holds it
// ("64.00" for raw 255 in the anti-lag grid, record 2 to 190 or the blank 0), drawn
// red with a tooltip that says so; cells inside, their ends and the blank 0 unmarked.
TEST_F(IgnitionScreen, AGridMarksACellOutsideItsRangeAndShowsWhatTheImageHolds)
{
    Make();
    const uint32_t at = quillon::accessors::RowOf(quillon::accessors::row_AntiLagMap).Location;
    struct Case { uint8_t raw; bool outside; };
    for (const Case c : {Case{255, true}, Case{191, true}, Case{190, false}, Case{2, false}, Case{1, true},
                         Case{0, false}, Case{255, true}}) {
        SCOPED_TRACE(int(c.raw));
        port.MapImage[at] = c.raw;
        S().ReadECUBuffer();
        TVykGrid &g = *S().AntiLagGrid;
        int marked = 0;
        QString tip, text;
        for (int r = 1; r < g.RowCount(); ++r)
            for (int col = 1; col < g.ColCount(); ++col)
                if (const QString t = g.CellOutsideTip(col, r); !t.isEmpty()) {
                    ++marked;
                    tip = t;
                    text = g.Cells(col, r);
                }
        EXPECT_EQ(marked, c.outside ? 1 : 0);
        if (!c.outside) continue;
        EXPECT_TRUE(tip.startsWith(QStringLiteral("Outside its range ("))) << tip.toStdString();
        EXPECT_TRUE(tip.endsWith(QStringLiteral("): the ECU image holds this value"))) << tip.toStdString();
        if (c.raw == 255) {
            EXPECT_EQ(text, QStringLiteral("64.00"));
        }
    }
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
    S().resize(1100, 700);
    S().show();
    S().PageControl2->setCurrentWidget(W("TabSheet12"));
    QApplication::processEvents();
    quillon::test::SaveSnapshot(&S(), QStringLiteral("Ignition_AntiLagOutsideRange"));
}

} // namespace ignition_screen_test_cases
