// The map-screen frame the fuel and ignition screens stand on: the grids' pop-up menus
// and their options, the pages that choose the current grid, the queued chart refresh,
// and the speed-and-load heading conversions. The link is off line.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

#include <memory>

#include "MapScreenFrame.h"
#include "ScriptedDialogs.h"
#include "TestScreen.h"
#include "VykComPort.h"
#include "VykGrid.h"
#include "WaitFor.h"

namespace mapframetest {

using namespace quillon::screens;

// The test screen's table without its rows in the chart panel: the chart area fills
// that panel, as on the map screens.
TControlTable MapTestTable()
{
    // The table is copied, so the test screen's shared table is left unchanged.
    TControlTable t = screentest::TestScreenTable();
    std::erase_if(t, [](const TControlRow &Row) { return Row.Parent == QLatin1String("Panel2"); });
    return t;
}

// Two maps on the two pages of the test screen's table; the chart counts its refreshes.
class TfrmMapTestScreen : public TMapScreenFrame
{
public:
    // The table is built first because MakeMap parents each map to a page the table creates; the
    // chart area, strip and page watch come after, and Map1 is made current last.
    explicit TfrmMapTestScreen(TVykComPort &Port)
        : TMapScreenFrame(screentest::TfrmTestScreen::Kind(), &Port, MapTestTable())
    {
        Problems = BuildTable(Table());
        Map1 = MakeMap("Map1", "TabSheet1");
        Map2 = MakeMap("Map2", "TabSheet2");
        static constexpr TChartPageName charts[] = {{"Surface", "TPSChart"}, {"Table", "Chart_Table"}};
        // Each chart page holds a bare QFrame; a later test finds the Chart_Table frame on
        // GraphPage's second page.
        BuildChartArea(charts, [](int, QWidget *Page) { return new QFrame(Page); });
        BuildGaugePanelStrip(QStringLiteral("Map 1 is Active"));
        // Watching PageControl2 makes a change of page call PageShown.
        WatchPages({PageControl2});
        SetCurrentGrid(Map1);
    }
    void PageShown(QWidget *Page) override
    {
        Shown.push_back(Page ? Page->objectName() : QString());
        // Each page shows its own map with the matching chart page index, which makes that map the
        // current grid.
        if (Page && Page->objectName() == QLatin1String("TabSheet2")) ShowGrid(Map2, 1, TGridFocus::Keep, true);
        if (Page && Page->objectName() == QLatin1String("TabSheet1")) ShowGrid(Map1, 0, TGridFocus::Keep, true);
    }
    // These overrides only count or record their calls, so the tests can see when the frame
    // invokes them.
    void RefreshChart() override { ++Refreshes; }
    void PositionDot() override { ++Dots; }
    void AutoTraceClick(bool Checked) override { Clicks.push_back(Checked); }

    using TMapScreenFrame::AddGridMenu;
    using TMapScreenFrame::ConvertHeadings;
    using TMapScreenFrame::SetCurrentGrid;

    std::vector<TTableProblem> Problems;
    TVykGrid *Map1 = nullptr;
    TVykGrid *Map2 = nullptr;
    int Refreshes = 0, Dots = 0;
    bool Active = false;
    std::vector<bool> Clicks;
    QStringList Shown;

protected:
    // Returns the flag that the tests set directly.
    bool AutoTraceActive() const override { return Active; }

private:
    // Each map is a 4 x 4 grid placed on the named page taken from the built table.
    TVykGrid *MakeMap(const char *Name, const char *Page)
    {
        auto *g = new TVykGrid(Components.Widget(QLatin1String(Page)));
        g->setObjectName(QLatin1String(Name));
        g->SetColCount(4);
        g->SetRowCount(4);
        return g;
    }
};

class MapFrame : public ::testing::Test
{
protected:
    // Returns the first action whose text matches exactly, or null if there is none.
    static QAction *Item(QMenu *Menu, const char *Text)
    {
        for (QAction *a : Menu->actions())
            if (a->text() == QLatin1String(Text)) return a;
        return nullptr;
    }
    // Separators are skipped so the list holds only the item texts.
    static QStringList Texts(QMenu *Menu)
    {
        QStringList texts;
        for (QAction *a : Menu->actions())
            if (!a->isSeparator()) texts << a->text();
        return texts;
    }

    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    // The screen is declared after the port, so it is built after the port it refers to.
    std::unique_ptr<TfrmMapTestScreen> screen = std::make_unique<TfrmMapTestScreen>(port);
};

TEST_F(MapFrame, TheMenuOptionsChooseItsItems)
{
    // By default every item is on except AutoTrace, as the Plain case shows.
    TMapMenuItems all;
    all.AutoTrace = true;
    TMapMenuItems byRow;
    byRow.ByColumn = byRow.ClearTrace = byRow.Crosshairs = false;
    TMapMenuItems noRow;
    noRow.ByRow = false;
    const struct
    {
        const char *Name;
        TMapMenuItems Items;
        QStringList Texts;
    } cases[] = {
        {"All", all,
         {"Interpolate selected area by row", "Interpolate selected area by column", "Clear Trace", "Auto Trace",
          "Show Crosshairs"}},
        {"Plain", {}, {"Interpolate selected area by row", "Interpolate selected area by column", "Clear Trace", "Show Crosshairs"}},
        {"ByRow", byRow, {"Interpolate selected area by row"}},
        {"NoRow", noRow, {"Interpolate selected area by column", "Clear Trace", "Show Crosshairs"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TGridMenu m = screen->AddGridMenu(c.Name, screen->Map1, c.Items);
        EXPECT_EQ(Texts(m.Menu), c.Texts);
        EXPECT_EQ(m.AutoTrace != nullptr, c.Items.AutoTrace);
        EXPECT_EQ(m.Crosshairs != nullptr, c.Items.Crosshairs);
        // Each new menu is recorded in GridMenus together with its grid.
        EXPECT_EQ(screen->GridMenus.back(), std::make_pair(screen->Map1, m.Menu));
        // The short-cuts work on the grid the menu is attached to.
        if (c.Items.ByRow) {
            // The row item's action is added to the grid itself, so its short-cut works there.
            EXPECT_TRUE(screen->Map1->actions().contains(Item(m.Menu, "Interpolate selected area by row")));
        }
    }
}

TEST_F(MapFrame, ShowCrosshairsInvertsEachDirectionOrBothTogether)
{
    // Starting with only the horizontal line: each direction inverted on its own
    // swaps them; together, both go off (and come on together next time).
    const struct
    {
        bool Together;
        bool Horizontal, Vertical;
        bool WantHorizontal, WantVertical;
    } cases[] = {
        {false, true, false, false, true}, {false, true, true, false, false}, {false, false, false, true, true},
        {true, true, false, false, false},  {true, false, true, false, false},  {true, false, false, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Together << c.Horizontal << c.Vertical);
        TMapMenuItems items;
        items.CrosshairsTogether = c.Together;
        screen->Map2->SetchHorizontal(c.Horizontal);
        screen->Map2->SetchVertical(c.Vertical);
        const TGridMenu m = screen->AddGridMenu("Menu", screen->Map2, items);
        // The item is checked when either crosshair line is on.
        EXPECT_EQ(m.Crosshairs->isChecked(), c.Horizontal || c.Vertical);
        m.Crosshairs->trigger();
        EXPECT_EQ(screen->Map2->chHorizontal(), c.WantHorizontal);
        EXPECT_EQ(screen->Map2->chVertical(), c.WantVertical);
        EXPECT_EQ(m.Crosshairs->isChecked(), c.WantHorizontal || c.WantVertical);
    }
}

TEST_F(MapFrame, MapOneMenuActsOnTheCurrentGridTheOthersOnTheirOwn)
{
    TMapMenuItems items;
    items.Chart = false;
    const TGridMenu own = screen->AddGridMenu("Own", screen->Map1, items);
    // With OnCurrent set, the menu acts on whichever grid is current rather than on the grid it is
    // attached to.
    items.OnCurrent = true;
    const TGridMenu current = screen->AddGridMenu("Current", screen->Map1, items);
    const auto trace = [](TVykGrid *G) { return G->GetTraceValue(1, 1); };
    for (TVykGrid *g : {screen->Map1, screen->Map2}) g->SetTraceValue(1, 1, 5);

    screen->SetCurrentGrid(screen->Map2);
    Item(current.Menu, "Clear Trace")->trigger();
    EXPECT_EQ(trace(screen->Map2), 0);
    EXPECT_EQ(trace(screen->Map1), 5);
    Item(own.Menu, "Clear Trace")->trigger();
    EXPECT_EQ(trace(screen->Map1), 0);
    // Without the chart option an interpolation leaves the chart alone.
    Item(own.Menu, "Interpolate selected area by row")->trigger();
    EXPECT_EQ(screen->Refreshes, 0);
    TMapMenuItems charted;
    Item(screen->AddGridMenu("Charted", screen->Map1, charted).Menu, "Interpolate selected area by column")->trigger();
    EXPECT_EQ(screen->Refreshes, 1);
}

TEST_F(MapFrame, AutoTraceIsTickedAsTheFlagIsAndHandsTheTickOn)
{
    TMapMenuItems items;
    items.AutoTrace = true;
    const TGridMenu m = screen->AddGridMenu("Menu", screen->Map1, items);
    screen->Active = true;
    // aboutToShow copies AutoTraceActive into the tick; each trigger then passes the toggled tick
    // on, false and then true.
    emit m.Menu->aboutToShow();
    EXPECT_TRUE(m.AutoTrace->isChecked());
    m.AutoTrace->trigger();
    screen->Active = false;
    emit m.Menu->aboutToShow();
    EXPECT_FALSE(m.AutoTrace->isChecked());
    m.AutoTrace->trigger();
    EXPECT_EQ(screen->Clicks, (std::vector<bool>{false, true}));
}

TEST_F(MapFrame, AShownPageChoosesTheCurrentGridAndTheChartPage)
{
    auto *pages = screen->PageControl2;
    pages->setCurrentIndex(1);
    EXPECT_EQ(screen->CurrentGrid(), screen->Map2);
    EXPECT_EQ(screen->GraphPage->currentIndex(), 1);
    // The page change alone refreshes the chart once and places the dot once.
    EXPECT_EQ(screen->Refreshes, 1);
    EXPECT_EQ(screen->Dots, 1);
    pages->setCurrentIndex(0);
    EXPECT_EQ(screen->CurrentGrid(), screen->Map1);
    EXPECT_EQ(screen->GraphPage->currentIndex(), 0);
    EXPECT_EQ(screen->Shown, (QStringList{"TabSheet2", "TabSheet1"}));
    // The charts and the analyser's dock are parts of the screen; the tabs are not shown.
    EXPECT_FALSE(screen->GraphPage->tabBar()->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->Components.Widget(QStringLiteral("Chart_Table")), screen->GraphPage->widget(1)->findChild<QFrame *>());
    EXPECT_EQ(screen->Components.Widget(QStringLiteral("AnalyserPanel")), screen->AnalyserPanel);
    EXPECT_EQ(screen->Label68->text(), QStringLiteral("Map 1 is Active"));
}

TEST_F(MapFrame, QueuedChartRefreshesOfOneKeyDrawTheChartOnce)
{
    screen->QueueChartRefresh();
    screen->QueueChartRefresh();
    // Two queued requests made before the event loop runs produce a single draw.
    ASSERT_TRUE(quillon::test::WaitFor([this] { return screen->Refreshes == 1; }));
    // An extra event pass shows that no second draw was left pending.
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->Refreshes, 1);
    // A later key draws it again.
    screen->QueueChartRefresh();
    EXPECT_TRUE(quillon::test::WaitFor([this] { return screen->Refreshes == 2; }));
}

TEST_F(MapFrame, AColumnHeadingTakesTheAcrossConversionForItsBreakpoint)
{
    // The across conversion multiplies by 10 (and divides back); the down conversion halves (and
    // doubles back).
    const THeadingAxis across{[](uint16_t Raw) { return Raw * 10.0; }, [](double v) { return uint16_t(v / 10); }};
    const THeadingAxis down{[](uint16_t Raw) { return Raw / 2.0; }, [](double v) { return uint16_t(v * 2); }};
    TVykGrid *g = screen->Map1;
    TfrmMapTestScreen::ConvertHeadings(g, across, down);
    double col = 0, row = 0;
    // Row 0 is a column heading, so both values go through across: 7 becomes 70 and 30 becomes
    // 300.
    g->OnCalcHeadingValue(2, 0, 7, 30, col, row); // a column heading: its breakpoint in RowBase
    EXPECT_EQ(col, 70);
    EXPECT_EQ(row, 300);
    // In a data row the row value uses down instead: 30 becomes 15.
    g->OnCalcHeadingValue(2, 3, 7, 30, col, row);
    EXPECT_EQ(col, 70);
    EXPECT_EQ(row, 15);
    uint16_t colBase = 0, rowBase = 0;
    // Reversing the conversion returns the raw values: 70 / 10 = 7 and 15 * 2 = 30.
    g->OnUnCalcHeadingValue(2, 3, 70, 15, colBase, rowBase);
    EXPECT_EQ(colBase, 7);
    EXPECT_EQ(rowBase, 30);
}

} // namespace mapframetest
