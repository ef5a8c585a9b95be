#include "MapScreenFrame.h"

#include <QAction>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "DialogService.h"
#include "MapSurface.h"
#include "NumberFormat.h"
#include "ScreenWalks.h"
#include "VykComPort.h"
#include "VykGrid.h"

namespace quillon::screens {

namespace {

// The table pages' least height, and their share of the screen height at creation.
constexpr int TablePagesMinimumHeight = 270;
constexpr double TablePagesScreenShare = 0.4;
// The rows of a typical map, the table pages make room for.
constexpr int TypicalMapRows = 18;
// What the chart and gauge panels above the table pages keep at least.
constexpr int ChartLeastHeight = 160;

} // namespace

TMapScreenFrame::TMapScreenFrame(const TScreenKind &Kind, TVykComPort *ComPort1, TControlTable Table, QWidget *AOwner)
    : TScreenFrame(Kind, ComPort1, AOwner), FTable(std::move(Table))
{
}

TMapScreenFrame::~TMapScreenFrame() = default;

// ---------------------------------------------------------------- model, save

void TMapScreenFrame::InitializeForm(uint16_t UnitType, uint8_t ECUVersion)
{
    (void)ECUVersion; // the link's version counts
    FApplyingView = true;
    ApplyUnitView(FTable, UnitType);
    FApplyingView = false;
    // The headings and axes follow the firmware and load bytes of the new unit.
    SetupEditFields();
    SetGridDisplay();
    Walk(Components, RadioGroupClasses(), TWalkOp::Initialise);
}

bool TMapScreenFrame::SaveToECU()
{
    for (QObject *o : Components.Items()) {
        auto *grid = dynamic_cast<TVykGrid *>(o);
        if (!grid || grid->CheckGridheadings() <= 0) continue;
        quillon::Dialogs().Warning(QStringLiteral("A Column or Row Heading is out of sequence in grid ") + grid->objectName());
        return false;
    }
    SaveToECUWalk(Components);
    return true;
}

// ---------------------------------------------------------------- parts

void TMapScreenFrame::BuildChartArea(std::span<const TChartPageName> Pages,
                                     const std::function<QWidget *(int Index, QWidget *Page)> &MakeChart)
{
    auto *layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(0, 0, 0, 0);
    GraphPage = new QTabWidget(Panel2);
    GraphPage->setObjectName(QStringLiteral("GraphPage"));
    // The page is chosen by code: no tabs.
    GraphPage->tabBar()->hide();
    // The least height is the charts' own, not the tallest page's: the table pages
    // below may take the room the chart shown does not need.
    GraphPage->setMinimumHeight(ChartLeastHeight);
    for (const TChartPageName &p : Pages) {
        auto *page = new QWidget;
        auto *fill = new QVBoxLayout(page);
        fill->setContentsMargins(0, 0, 0, 0);
        QWidget *chart = MakeChart(GraphPage->count(), page);
        chart->setObjectName(QLatin1String(p.Name));
        fill->addWidget(chart);
        GraphPage->addTab(page, QLatin1String(p.Caption));
        Components.Add(chart);
    }
    layout->addWidget(GraphPage, 1);
    Components.Add(GraphPage);

    // Where the shell docks its log analyser.
    AnalyserPanel = new QFrame(Panel2);
    AnalyserPanel->setObjectName(QStringLiteral("AnalyserPanel"));
    auto *dock = new QVBoxLayout(AnalyserPanel);
    dock->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(AnalyserPanel, 1);
    AnalyserPanel->hide();
    Components.Add(AnalyserPanel);
}

QHBoxLayout *TMapScreenFrame::BuildGaugePanelStrip(const QString &ActiveText)
{
    auto *layout = new QVBoxLayout(GaugePanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    Panel1 = new QFrame(GaugePanel);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto *strip = new QHBoxLayout(Panel1);
    strip->setContentsMargins(6, 2, 6, 2);
    Label68 = new QLabel(ActiveText, Panel1);
    Label68->setObjectName(QStringLiteral("Label68"));
    strip->addWidget(Label68);
    strip->addStretch(1);
    layout->addWidget(Panel1);
    Components.Add(Panel1);
    Components.Add(Label68);
    return strip;
}

void TMapScreenFrame::SizeParts(TVykGrid *TypicalMap)
{
    FTypicalMap = TypicalMap;
    // The table pages take 40 % of the screen's height, at least 270 pixels.
    const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = scr ? scr->availableGeometry() : QRect(0, 0, 1024, 768);
    const int screenHeight = scr ? scr->geometry().height() : 768;
    resize(std::min(area.width(), 1100), std::min(area.height(), 760));
    PageControl2->setMinimumHeight(TablePagesMinimumHeight);
    const int tables = std::max(TablePagesMinimumHeight, int(quillon::Trunc(TablePagesScreenShare * screenHeight)));
    if (QLayout *l = layout()) l->activate();
    FrameSplitter->setSizes({std::max(1, FrameSplitter->height() - tables), tables});
    Panel13->setSizes({Panel13->width() * 3 / 5, Panel13->width() * 2 / 5});
}

std::vector<TVykGrid *> TMapScreenFrame::MapGrids() const
{
    std::vector<TVykGrid *> maps;
    for (TVykGrid *g : findChildren<TVykGrid *>())
        if (!g->FixedHeadings() && g->chHorizontal()) maps.push_back(g);
    return maps;
}

void TMapScreenFrame::FitMapColumns()
{
    for (TVykGrid *g : MapGrids()) {
        // The headings of the current cell are drawn bold: the widths hold bold texts.
        QFont bold = g->font();
        bold.setBold(true);
        const QFontMetrics m(bold);
        // Five characters (a speed heading, a cell of four digits or a decimal), with
        // the cell's margins.
        constexpr int Margins = 8;
        g->SetDefaultColWidth(m.horizontalAdvance(QStringLiteral("00000")) + Margins);
        // The longest load heading: a pressure in inches of mercury.
        g->SetFixedColWidth(m.horizontalAdvance(QStringLiteral("000.00 inHg")) + Margins);
        // A map sits in tab pages within tab pages: each page's frame already sets it
        // apart, and the style's margins inside every frame would cost it a column.
        constexpr int PageMargin = 2;
        for (QWidget *w = g->parentWidget(); w && w != this; w = w->parentWidget()) {
            const auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
            if (stack && qobject_cast<QTabWidget *>(stack->parentWidget()) && w->layout())
                w->layout()->setContentsMargins(PageMargin, PageMargin, PageMargin, PageMargin);
        }
    }
}

void TMapScreenFrame::DefaultSplit()
{
    if (!FTypicalMap || !FTypicalMap->isVisible()) return;
    // Everything between the window and the map laid out now, from the top down, so
    // the pages' tab bars and margins are measured as they are drawn.
    std::vector<QWidget *> chain;
    for (QWidget *w = FTypicalMap->parentWidget(); w && w != this; w = w->parentWidget()) chain.push_back(w);
    if (QLayout *l = layout()) l->activate();
    for (auto w = chain.rbegin(); w != chain.rend(); ++w)
        if (QLayout *l = (*w)->layout()) l->activate();
    // What the pages take around the map, and what the map needs for its rows.
    const int around = PageControl2->height() - FTypicalMap->height();
    const int map = FTypicalMap->height() - FTypicalMap->viewport()->height()
                    + TypicalMapRows * FTypicalMap->DefaultRowHeight()
                    + (FTypicalMap->horizontalScrollBar()->isVisible()
                           ? 0
                           : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FTypicalMap));
    const int total = FrameSplitter->height() - FrameSplitter->handleWidth();
    const int tables = std::clamp(around + map, TablePagesMinimumHeight, std::max(TablePagesMinimumHeight, total - ChartLeastHeight));
    FrameSplitter->setSizes({std::max(1, total - tables), tables});
}

// ---------------------------------------------------------------- the current grid and the pages

void TMapScreenFrame::SetCurrentGrid(TVykGrid *Grid)
{
    FCurrentGrid = Grid;
    CurrentGridChanged();
}

void TMapScreenFrame::ShowGrid(TVykGrid *Grid, std::optional<int> ChartPage, TGridFocus Focus, bool Chart)
{
    SetCurrentGrid(Grid);
    if (ChartPage) GraphPage->setCurrentIndex(*ChartPage);
    const bool focus = Focus == TGridFocus::IfEnabled   ? Grid->isEnabled()
                       : Focus == TGridFocus::IfShowing ? Grid->isEnabled() && Grid->isVisible()
                                                        : false;
    if (focus) Grid->setFocus();
    if (Chart) {
        RefreshChart();
        PositionDot();
    }
}

void TMapScreenFrame::WatchPages(std::initializer_list<QTabWidget *> Pages)
{
    for (QTabWidget *tabs : Pages)
        connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int) {
            if (!FApplyingView) PageShown(tabs->currentWidget());
        });
}

bool TMapScreenFrame::PageEnabled(QWidget *Page)
{
    auto *stack = Page ? qobject_cast<QStackedWidget *>(Page->parentWidget()) : nullptr;
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->isTabEnabled(tabs->indexOf(Page));
}

void TMapScreenFrame::FollowLive()
{
    if (!FCurrentGrid) return;
    FCurrentGrid->Refresh();
    if (ComPort1()->AnaliserMode()) FCurrentGrid->KeyPress(u' ');
}

// ---------------------------------------------------------------- chart

void TMapScreenFrame::QueueChartRefresh()
{
    if (FChartRefreshQueued) return;
    FChartRefreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        FChartRefreshQueued = false;
        RefreshChart();
    });
}

void TMapScreenFrame::ConvertHeadings(TVykGrid *Grid, const THeadingAxis &Across, const THeadingAxis &Down)
{
    Grid->OnCalcHeadingValue = [Across, Down](uint16_t, uint16_t ARow, uint16_t ColBase, uint16_t RowBase,
                                              double &ColValue, double &RowValue) {
        ColValue = Across.Shown(ColBase);
        RowValue = ARow == 0 ? Across.Shown(RowBase) : Down.Shown(RowBase);
    };
    Grid->OnUnCalcHeadingValue = [Across, Down](int, int, double ColValue, double RowValue, uint16_t &ColBase,
                                                uint16_t &RowBase) {
        ColBase = Across.Raw(ColValue);
        RowBase = Down.Raw(RowValue);
    };
}

void TMapScreenFrame::RefreshChartOnKeys(TVykGrid *Grid)
{
    Grid->OnSGkeyPressed = [this, Grid](QChar, int, int, int Old, int New) {
        if (Grid == FCurrentGrid && Old != New) QueueChartRefresh();
    };
}

// ---------------------------------------------------------------- menus

QAction *TGridMenu::Item(const QString &Text, const char *Keys) const
{
    QAction *a = Menu->addAction(Text);
    // A command ends the grid's copy mode before it runs: its dialog or menu takes the
    // release of the keys that started it.
    QObject::connect(a, &QAction::triggered, Grid, [g = Grid] { g->EndCopyMode(); });
    if (Keys) {
        a->setShortcut(QKeySequence(QLatin1String(Keys)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        Grid->addAction(a);
    }
    return a;
}

QAction *TMapScreenFrame::AddAutoTraceItem(const TGridMenu &Menu)
{
    QAction *a = Menu.Item(QStringLiteral("Auto Trace"), "Ctrl+A");
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this](bool Checked) { AutoTraceClick(Checked); });
    connect(Menu.Menu, &QMenu::aboutToShow, this, [this, a] { a->setChecked(AutoTraceActive()); });
    return a;
}

TGridMenu TMapScreenFrame::AddGridMenu(const char *Name, TVykGrid *Grid, const TMapMenuItems &Items)
{
    TGridMenu m;
    m.Menu = new QMenu(this);
    m.Menu->setObjectName(QLatin1String(Name));
    m.Grid = Grid;
    const auto target = [this, Grid, Items] { return Items.OnCurrent ? CurrentGrid() : Grid; };
    if (Items.ByRow)
        connect(m.Item(QStringLiteral("Interpolate selected area by row"), "Ctrl+Alt+R"), &QAction::triggered, this,
                [this, target, Items] {
                    target()->ExtrapColumns();
                    if (Items.Chart) RefreshChart();
                });
    if (Items.ByColumn)
        connect(m.Item(QStringLiteral("Interpolate selected area by column"), "Ctrl+Alt+C"), &QAction::triggered,
                this, [this, target, Items] {
                    target()->ExtrapRows();
                    if (Items.Chart) RefreshChart();
                });
    if (Items.ClearTrace)
        connect(m.Item(QStringLiteral("Clear Trace"), "Ctrl+T"), &QAction::triggered, this, [target, Items] {
            TVykGrid *g = target();
            g->ClearTrace();
            if (Items.RedrawAfterClear || Items.OnCurrent) g->RefreshGrid();
            if (Items.RedrawAfterClear) g->InvalidateGrid();
        });
    if (Items.AutoTrace) m.AutoTrace = AddAutoTraceItem(m);
    if (Items.Crosshairs) {
        QAction *show = m.Item(QStringLiteral("Show Crosshairs"), nullptr);
        show->setCheckable(true);
        show->setChecked(Grid->chHorizontal() || Grid->chVertical());
        connect(show, &QAction::triggered, this, [Grid, show, Items] {
            if (Items.CrosshairsTogether) {
                const bool on = !(Grid->chHorizontal() || Grid->chVertical());
                Grid->SetchHorizontal(on);
                Grid->SetchVertical(on);
            } else {
                Grid->SetchHorizontal(!Grid->chHorizontal());
                Grid->SetchVertical(!Grid->chVertical());
            }
            show->setChecked(Grid->chHorizontal() || Grid->chVertical());
            Grid->Refresh();
        });
        m.Crosshairs = show;
    }
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QMenu *menu = m.Menu;
    connect(Grid, &QWidget::customContextMenuRequested, menu,
            [menu, Grid](const QPoint &Pos) { menu->popup(Grid->viewport()->mapToGlobal(Pos)); });
    GridMenus.emplace_back(Grid, menu);
    GridMenuMade(m);
    return m;
}

TGridMenu TMapScreenFrame::AddMapOneMenu(TVykGrid *Grid, TMapMenuItems Items)
{
    Items.OnCurrent = true;
    const TGridMenu m = AddGridMenu("PopupMenu1", Grid, Items);
    PopupMenu1 = m.Menu;
    PopupMenu1->addSeparator();
    return m;
}

} // namespace quillon::screens

#include "moc_MapScreenFrame.cpp"
