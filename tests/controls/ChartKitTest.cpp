// The chart kit on the offscreen platform: a grid's row through the display-chart
// hook (map grid and translation grid, following the user's keys), one drawing per
// refresh however many points, the live marker redrawn on its own layer, a series
// on a layer of its own redrawn alone while the axes stay, labels that
// never overlap, the value axis, the log views' refresh, a chart that goes before its
// grid, and snapshots of both grids with their charts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

#include <qcustomplot.h>

#include <cmath>
#include <functional>
#include <memory>

#include "ChartKit.h"
#include "GridTestUtil.h"
#include "GuiTestUtil.h"
#include "LogTranslationGrid.h"
#include "VykGrid.h"
#include "WaitFor.h"
#include "platform/NumberFormat.h"

using quillon::chart::AttachChart;
using quillon::chart::TChartKit;
using quillon::chart::TChartStyle;

namespace {

void Settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

void Key(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void Click(quillon::bound::TStringGridView &g, int ACol, int ARow)
{
    const QPoint at = g.CellRect(ACol, ARow).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, g.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, g.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &release);
}

// The lambda table of the translation screen: 11 points from 0 to 5000 mV.
void LambdaTable(TLogTranslationGrid &afr)
{
    afr.SetFixedRows(1);
    afr.SetChannel(-1);
    afr.SetFixedHeadings(true);
    afr.SetLOG_LowerLimit(8.0);
    afr.SetLOG_UpperLimit(25.5);
    afr.SetLOG_CellInc(0.1);
    afr.SetColCount(12);
    const double ratios[] = {10.5, 11.0, 11.8, 12.5, 13.2, 13.8, 14.2, 14.7, 15.3, 16.0, 17.2};
    for (int i = 1; i <= 11; ++i) {
        afr.SetCells(i, 0, quillon::FormatFloat(QStringLiteral("####0"), 500 * i - 500));
        afr.SetCells(i, 1, quillon::FormatFloat(QStringLiteral("####0.00"), ratios[i - 1]));
    }
    afr.SetCells(0, 0, QStringLiteral("mV"));
    afr.SetCells(0, 1, QStringLiteral("Translation"));
}

// A one-row map grid (a compensation table): Cols temperatures, a falling curve.
void CompensationTable(TVykGrid &g, int Cols)
{
    gridtest::Shape(g, Cols, 1);
    g.SetECU_CellInc(1);
    g.SetECU_ColMaxValue(200);
    for (int c = 1; c <= Cols; ++c) g.SetColumnRange(c, uint16_t(10 * c));
    for (int c = 1; c <= Cols; ++c) g.SetBaseValue(c, 1, uint16_t(160 - 3 * c));
    g.SetRowRange(1, 1);
}

bool Blank(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first) return false;
    return true;
}

} // namespace

TEST(ChartKit, TheTranslationGridsCurveFollowsTheUsersKeys)
{
    TLogTranslationGrid afr;
    LambdaTable(afr);
    TChartKit chart;
    AttachChart(afr, chart);
    ASSERT_EQ(chart.PointCount(), 11);
    EXPECT_EQ(chart.PointLabel(0), QStringLiteral("0"));
    EXPECT_EQ(chart.PointLabel(10), QStringLiteral("5000"));
    EXPECT_DOUBLE_EQ(chart.PointValue(7), 14.7);
    EXPECT_TRUE(std::isnan(chart.PointValue(11)));

    afr.resize(860, afr.sizeHint().height());
    afr.show();
    Click(afr, 8, 1);
    Key(&afr, Qt::Key_PageUp);
    EXPECT_EQ(afr.Cells(8, 1), QStringLiteral("14.80"));
    EXPECT_DOUBLE_EQ(chart.PointValue(7), 14.8);
    EXPECT_EQ(chart.PointCount(), 11);
}

TEST(ChartKit, AMapGridsRowThroughTheChartHook)
{
    TVykGrid g;
    CompensationTable(g, 16);
    TChartKit chart;
    AttachChart(g, chart);
    ASSERT_EQ(chart.PointCount(), 16);
    for (int c = 1; c <= 16; ++c) {
        EXPECT_DOUBLE_EQ(chart.PointValue(c - 1), 160 - 3 * c) << c;
        EXPECT_EQ(chart.PointLabel(c - 1), g.Cells(c, 0)) << c;
        EXPECT_DOUBLE_EQ(chart.PointX(c - 1), c - 1);
    }
}

TEST(ChartKit, AChartThatGoesFirstLeavesTheGridWithoutOne)
{
    TVykGrid g;
    CompensationTable(g, 4);
    auto chart = std::make_unique<TChartKit>();
    AttachChart(g, *chart);
    EXPECT_EQ(g.DisplayChart(), chart.get());
    chart.reset();
    EXPECT_EQ(g.DisplayChart(), nullptr);
    g.RefreshChart();  // must not reach the chart that went
}

TEST(ChartKit, ARefreshOfManyPointsDrawsOnce)
{
    TChartKit chart;
    chart.resize(400, 260);
    chart.show();
    Settle();
    const int before = chart.FullReplots();
    chart.ClearSeries();
    for (int i = 0; i < 48; ++i) chart.AddPoint(i * 2.0, QString::number(500 + 250 * i));
    EXPECT_EQ(chart.FullReplots(), before);  // nothing drawn while the points arrive
    Settle();
    EXPECT_EQ(chart.FullReplots(), before + 1);
}

TEST(ChartKit, TheMarkerRedrawsItsLayerAlone)
{
    TChartKit chart;
    chart.resize(400, 260);
    for (int i = 0; i < 10; ++i) chart.AddPoint(i, QString::number(i));
    chart.show();
    chart.Replot();
    const int full = chart.FullReplots();
    EXPECT_FALSE(chart.MarkerVisible());
    for (int i = 0; i < 20; ++i) chart.SetMarker(i % 10, i % 10);
    EXPECT_TRUE(chart.MarkerVisible());
    EXPECT_DOUBLE_EQ(chart.MarkerX(), 9);
    EXPECT_EQ(chart.FullReplots(), full);
    EXPECT_EQ(chart.MarkerReplots(), 20);
    // The marker's own layer, above the series.
    EXPECT_EQ(chart.MarkerLayer()->mode(), QCPLayer::lmBuffered);
    EXPECT_GT(chart.MarkerLayer()->index(), chart.Series()->layer()->index());
    chart.HideMarker();
    EXPECT_FALSE(chart.MarkerVisible());
    chart.HideMarker();  // already hidden: nothing to draw
    EXPECT_EQ(chart.MarkerReplots(), 21);
    EXPECT_EQ(chart.FullReplots(), full);
}

TEST(ChartKit, ALayeredSeriesOnUnchangedAxesRedrawsItsLayerAlone)
{
    TChartKit chart;
    chart.resize(400, 260);
    chart.SetValueRange(0, 10);
    chart.SetSeriesLayered(true);
    // Its own layer sits between the grid and the axes, as the series did.
    QCustomPlot *plot = chart.Plot();
    EXPECT_EQ(chart.Series()->layer()->mode(), QCPLayer::lmBuffered);
    EXPECT_GT(chart.Series()->layer()->index(), plot->layer(QStringLiteral("grid"))->index());
    EXPECT_LT(chart.Series()->layer()->index(), plot->layer(QStringLiteral("axes"))->index());
    const QVector<double> keys{0, 1, 2, 3, 4};
    chart.SetPoints(keys, {1, 2, 3, 4, 5});
    chart.show();
    chart.Replot();
    const int full = chart.FullReplots();
    chart.SetPoints(keys, {5, 4, 9, 2, 1});
    EXPECT_EQ(chart.FullReplots(), full);
    EXPECT_EQ(chart.SeriesReplots(), 1);
    EXPECT_DOUBLE_EQ(chart.PointValue(2), 9);
    const QImage layered = plot->grab().toImage();
    chart.Replot();
    EXPECT_EQ(plot->grab().toImage(), layered);

    // Whatever would move the axes draws the whole chart.
    struct TCase
    {
        const char *Name;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"keys reach further", [&] { chart.SetPoints({0, 1, 2, 3, 5}, {1, 2, 3, 4, 5}); }},
        {"fewer points", [&] { chart.SetPoints({0, 1, 2, 3}, {1, 2, 3, 4}); }},
        {"value axis moved", [&] {
             chart.SetValueRange(0, 20);
             chart.SetPoints({0, 1, 2, 3}, {4, 3, 2, 1});
         }},
        {"value axis following the data", [&] {
             chart.SetValueRange(0, 0);
             Settle();
             chart.SetPoints({0, 1, 2, 3}, {8, 3, 2, 1});
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Settle();
        const int fullBefore = chart.FullReplots(), layerBefore = chart.SeriesReplots();
        c.Change();
        Settle();
        EXPECT_GT(chart.FullReplots(), fullBefore);
        EXPECT_EQ(chart.SeriesReplots(), layerBefore);
    }
    // Back on the shared layer, every change draws the whole chart.
    chart.SetSeriesLayered(false);
    EXPECT_EQ(chart.Series()->layer(), plot->layer(QStringLiteral("main")));
    EXPECT_EQ(plot->layer(QStringLiteral("series")), nullptr);
}

TEST(ChartKit, BottomLabelsAreThinnedOutNeverOverlapping)
{
    TChartKit chart;
    chart.resize(360, 240);
    chart.show();
    for (int i = 0; i < 48; ++i) chart.AddPoint(i, QString::number(500 + 250 * i));
    chart.Replot();
    auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(chart.Plot()->xAxis->ticker());
    ASSERT_TRUE(ticker);
    const QMap<double, QString> &ticks = ticker->ticks();
    ASSERT_GE(ticks.size(), 3);
    EXPECT_LT(ticks.size(), 48);
    EXPECT_EQ(ticks.first(), QStringLiteral("500"));
    const QFontMetrics metrics(chart.Plot()->xAxis->tickLabelFont());
    const double pixelsPerTick = chart.Plot()->xAxis->coordToPixel(std::next(ticks.begin()).key()) -
                                 chart.Plot()->xAxis->coordToPixel(ticks.firstKey());
    EXPECT_GT(pixelsPerTick, metrics.horizontalAdvance(QStringLiteral("12250")));
    // A few points show every label.
    chart.ClearSeries();
    for (int i = 0; i < 5; ++i) chart.AddPoint(i, QString::number(i));
    chart.Replot();
    EXPECT_EQ(ticker->ticks().size(), 5);
}

TEST(ChartKit, LabelsDrawnBeforeTheLayoutFollowItsFirstSize)
{
    // The compensation charts get their points while their page is built: the
    // first drawing has no room yet; the size the layout then gives them counts at
    // once, not only after a later resize.
    struct Case
    {
        int points;
        int minTicks;
    };
    const Case cases[] = {{18, 6}, {8, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.points);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *chart = new TChartKit(&window);
        layout->addWidget(chart);
        for (int i = 0; i < c.points; ++i) chart->AddPoint(i, QString::number(10 * i - 20) + QStringLiteral(" Deg C"));
        chart->Replot();  // before any layout: the widget's default size
        window.resize(900, 300);
        window.show();
        auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(chart->Plot()->xAxis->ticker());
        ASSERT_TRUE(ticker);
        EXPECT_TRUE(quillon::test::WaitFor([&] { return ticker->ticks().size() >= c.minTicks; }))
            << ticker->ticks().size() << " labels";
    }
}

TEST(ChartKit, TheValueAxisFollowsTheDataUnlessFixed)
{
    TChartKit chart;
    chart.resize(360, 240);
    const struct {
        std::vector<double> values;
        double fixedMin, fixedMax;
        double lower, upper;  // expected: lower <= low < high <= upper, within the margin
    } cases[] = {
        {{10, 20, 30}, 0, 0, 8, 32},
        {{50, 50}, 0, 0, 49, 51},  // a flat row still has a span
        {{-5, 5}, 0, 0, -6, 6},
        {{10, 20}, 0, 255, 0, 255},
    };
    for (const auto &c : cases) {
        chart.SetValueRange(c.fixedMin, c.fixedMax);
        chart.ClearSeries();
        for (double v : c.values) chart.AddPoint(v, QString());
        chart.Replot();
        const QCPRange r = chart.Plot()->yAxis->range();
        EXPECT_GE(r.lower, c.lower);
        EXPECT_LE(r.upper, c.upper);
        EXPECT_LT(r.lower, *std::min_element(c.values.begin(), c.values.end()) + 1e-9);
        EXPECT_GT(r.upper, *std::max_element(c.values.begin(), c.values.end()) - 1e-9);
        if (c.fixedMax > c.fixedMin) {
            EXPECT_EQ(r, QCPRange(c.fixedMin, c.fixedMax));
        }
    }
    // A numeric series sets the bottom axis to its keys.
    chart.SetValueRange(0, 0);
    chart.SetPoints({100, 200, 400}, {1, 2, 3});
    chart.Replot();
    EXPECT_EQ(chart.Plot()->xAxis->range(), QCPRange(100, 400));
    EXPECT_TRUE(chart.PointLabel(0).isEmpty());
    EXPECT_FALSE(qSharedPointerDynamicCast<QCPAxisTickerText>(chart.Plot()->xAxis->ticker()));
}

TEST(ChartKit, TheLogViewsRefreshRereadsTheSeries)
{
    TChartKit chart;
    TLogChartView &view = chart;
    int reads = 0;
    chart.OnRefreshData = [&reads](TChartKit &c) {
        ++reads;
        c.SetPoints({0, 1, 2}, {reads * 1.0, reads * 2.0, reads * 3.0});
    };
    const int before = chart.FullReplots();
    view.RefreshData();
    view.RefreshData();
    EXPECT_EQ(reads, 2);
    EXPECT_DOUBLE_EQ(chart.PointValue(2), 6.0);
    EXPECT_EQ(chart.FullReplots(), before + 2);  // drawn at once, not queued
    // Without a reader the refresh only draws.
    chart.OnRefreshData = nullptr;
    view.RefreshData();
    EXPECT_EQ(chart.PointCount(), 3);
}

TEST(ChartKit, SnapshotsOfBothGridsWithTheirCharts)
{
    // The translation screen's lambda table over its curve, the marker on point 8.
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *afr = new TLogTranslationGrid(&page);
    auto *curve = new TChartKit(&page);
    layout->addWidget(afr);
    layout->addWidget(curve, 1);
    LambdaTable(*afr);
    curve->SetAxisTitles(QStringLiteral("Input (mV)"), QStringLiteral("Air/fuel ratio"));
    AttachChart(*afr, *curve);
    curve->SetMarker(7, 14.7);
    page.resize(860, 420);
    page.show();
    Settle();
    curve->Replot();
    const QImage translation = curve->grab().toImage();
    EXPECT_EQ(translation.size(), curve->size() * translation.devicePixelRatio());
    EXPECT_FALSE(Blank(translation));
    // The series' colour is on the chart.
    const QPoint at = curve->Plot()->mapTo(curve, QPoint(int(curve->Plot()->xAxis->coordToPixel(3)),
                                                         int(curve->Plot()->yAxis->coordToPixel(12.5))));
    EXPECT_EQ(translation.pixelColor(at), QColor(0, 90, 200));
    quillon::test::SaveSnapshot(&page, QStringLiteral("ChartKit_TranslationGrid"));

    // A compensation table of the tuning screens, points only, in its own colours.
    QWidget mapPage;
    auto *mapLayout = new QHBoxLayout(&mapPage);
    auto *table = new TVykGrid(&mapPage);
    auto *chart = new TChartKit(&mapPage);
    mapLayout->addWidget(table, 1);
    mapLayout->addWidget(chart, 1);
    CompensationTable(*table, 16);
    table->SetDefaultColWidth(40);
    chart->SetStyle(TChartStyle::Points);
    chart->SetColours(QColor(0, 140, 60), QColor(200, 0, 200));
    chart->SetAxisTitles(QStringLiteral("Engine temperature"), QStringLiteral("Compensation"));
    chart->SetValueRange(0, 200);
    AttachChart(*table, *chart);
    chart->SetMarker(4, 145);
    mapPage.resize(1100, 300);
    mapPage.show();
    Settle();
    chart->Replot();
    const QImage map = chart->grab().toImage();
    EXPECT_FALSE(Blank(map));
    EXPECT_EQ(chart->Plot()->yAxis->range(), QCPRange(0, 200));
    quillon::test::SaveSnapshot(&mapPage, QStringLiteral("ChartKit_MapGridRow"));
}
