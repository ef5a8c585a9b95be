// The log analyser window's controls: the value grid with its fixed cells drawn
// as headers, the timing, lap and session pages, the tool bar, the chart and the
// menus.
#include "LogAnalyser.h"

#include "AnalyserDialogs.h"
#include "AnalyserLogic.h"
#include "LogAnalyserParts.h"
#include "LogChart.h"
#include "HelpHook.h"
#include "TColor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QFormLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace quillon::logwindows {

using namespace analyserparts;

namespace {

// A tool bar in the window's colours on a black panel: it takes the application's
// palette whole (the panel's black would reach it otherwise), and again whenever the
// visual style changes it.
class TAppColouredToolBar : public QToolBar
{
public:
    // Auto fill makes the bar paint its own Window colour over its whole area. Without it the
    // black set on the right panel would show between the buttons.
    explicit TAppColouredToolBar(QWidget *Parent) : QToolBar(Parent)
    {
        setAutoFillBackground(true);
        setPalette(QApplication::palette());
    }

protected:
    void changeEvent(QEvent *Event) override
    {
        // A palette set by hand no longer follows the application's, so both a style change and an
        // application palette change copy the current application palette onto the bar again.
        if (Event->type() == QEvent::StyleChange || Event->type() == QEvent::ApplicationPaletteChange)
            setPalette(QApplication::palette());
        // The base handler still runs for every event type, including the two handled above.
        QToolBar::changeEvent(Event);
    }
};

} // namespace

// The fixed cells of the value grid: the channel names (the X field's row grey)
// and the log names, each framed in its column's colour, the selected log's lit.
void PaintFixedCell(const TMainForm &Form, QPainter *p, const QRect &rect, int c, int r, const QString &text)
{
    // The button face colour is the base of every fixed cell. Only the highlight and the grey of
    // the X channel replace it.
    const QColor face = ColorToQColor(clBtnFace);
    // Channel-name cells are column 0 below the corner. They get a vertical gradient from the face
    // lightened by 10% at the top down to the plain face at the bottom.
    if (c == 0 && r >= 1) {
        QLinearGradient g(rect.topLeft(), rect.bottomLeft());
        g.setColorAt(0, face.lighter(110));
        g.setColorAt(1, face);
        p->fillRect(rect, g);
        // The channel whose name equals Form.XLabels is covered in solid grey. A cell with empty
        // text is never greyed, so empty rows stay plain.
        if (text == Form.XLabels && !text.isEmpty()) p->fillRect(rect, QColor(0x80, 0x80, 0x80));
    } else {
        // This branch takes the corner (0,0) and the log-name cells. Column 0 never counts as the
        // selected log here, so only a log column can take the highlight fill.
        p->fillRect(rect, c >= 1 && c == Form.SelectedLog ? ColorToQColor(clHotLight) : face);
        if (c >= 1) {
            // Each log column gets a 2-pixel frame in the colour LogColumnColour gives for its
            // column. The frame is inset by 1 pixel so the wide pen stays inside the cell.
            p->setPen(QPen(ColorToQColor(LogColumnColour(c)), 2));
            p->drawRect(rect.adjusted(1, 1, -1, -1));
        }
    }
    // White text appears only on the selected log's name in row 0, where the fill is the
    // highlight. Every other fixed cell, including the selected log's own value cells painted
    // here, uses black.
    p->setPen(c >= 1 && c == Form.SelectedLog && r == 0 ? Qt::white : Qt::black);
    p->drawText(rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop, text);
}

// The grid's first row and column as the view's headers, so the log and channel
// names stay in sight while the values scroll.
class TValueGridHeaders final : public QIdentityProxyModel
{
public:
    // The grid is held through a QPointer, so headerData returns nothing once the grid object has
    // been destroyed.
    explicit TValueGridHeaders(TLogValueGrid &Grid, QObject *Parent) : QIdentityProxyModel(Parent), m_grid(&Grid)
    {
        setSourceModel(&Grid);
        // Only the top-left index of each changed range is tested. A change starting in row 0 is
        // forwarded as a horizontal header change over its columns, and one starting in column 0
        // as a vertical change over its rows. The corner triggers both, and the header views
        // repaint as a result.
        connect(&Grid, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &a, const QModelIndex &b) {
            if (a.row() == 0) emit headerDataChanged(Qt::Horizontal, a.column(), b.column());
            if (a.column() == 0) emit headerDataChanged(Qt::Vertical, a.row(), b.row());
        });
    }
    QVariant headerData(int Section, Qt::Orientation O, int Role) const override
    {
        // Other roles, and any role once the grid is gone, get an empty QVariant, so the header
        // view uses its defaults for fonts, alignment and sizes.
        if (Role != Qt::DisplayRole || !m_grid) return {};
        // Cells takes the column first. Horizontal section 3 reads Cells(3, 0), the log name, and
        // vertical section 5 reads Cells(0, 5), the channel name.
        return O == Qt::Horizontal ? m_grid->Cells(Section, 0) : m_grid->Cells(0, Section);
    }

private:
    QPointer<TLogValueGrid> m_grid;
};

// A header view that hands the painting of every section to PaintFixedCell. Header cells therefore
// look the same as the fixed cells painted by the delegate.
class TValueGridHeader final : public QHeaderView
{
public:
    TValueGridHeader(Qt::Orientation O, const TMainForm &Form, QWidget *Parent) : QHeaderView(O, Parent), m_form(Form)
    {
        // The headers are only labels. They are not clickable, so a click selects no whole row or
        // column. Their sections are not shaded to follow the current cell.
        setSectionsClickable(false);
        setHighlightSections(false);
    }

protected:
    void paintSection(QPainter *p, const QRect &rect, int Section) const override
    {
        const bool across = orientation() == Qt::Horizontal;
        // A section maps onto grid coordinates. Horizontal section 2 becomes cell (2, 0), and
        // vertical section 5 becomes cell (0, 5).
        const int c = across ? Section : 0, r = across ? 0 : Section;
        // Saving and restoring the painter keeps the pens and fills set by PaintFixedCell from
        // leaking into the header's other sections.
        p->save();
        // The text is read straight from the form's grid, not through the proxy's headerData.
        PaintFixedCell(m_form, p, rect, c, r, m_form.Grid.Cells(c, r));
        p->restore();
    }

private:
    // The form is held by reference. The header is a child of StringGrid1 inside the form, so the
    // form outlives it.
    const TMainForm &m_form;
};

// The value grid's cells: the selected cell and log, charted cells framed in their
// series' colour, the X field's row grey, the log columns framed in their colour.
class TValueGridDelegate final : public QStyledItemDelegate
{
public:
    // The form is the delegate's QObject parent, so the delegate lives as long as the form does.
    explicit TValueGridDelegate(TMainForm &Form) : QStyledItemDelegate(&Form), m_form(Form) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int c = index.column(), r = index.row();
        const QRect rect = option.rect;
        const QColor hot = ColorToQColor(clHotLight);
        const QString text = index.data().toString();
        p->save();
        QColor textColour = Qt::black;
        // Value cells are those with both log column and channel row at 1 or above. The base
        // delegate's paint is never called, so the view's own selection look never shows.
        if (c >= 1 && r >= 1) {
            // Selection is taken from the form's SelectedLog and SelectedChannel, not from the
            // view's selection model. Only the cell those two fields name is highlighted.
            const bool selected = c == m_form.SelectedLog && r == m_form.SelectedChannel;
            p->fillRect(rect, selected ? hot : QColor(Qt::white));
            // The plan gives the series charting this log's channel, or null when the cell is not
            // charted. A charted cell gets a 3-pixel frame in the series colour, inset 1 pixel at
            // the top left and 2 at the bottom right.
            if (const TPlanSeries *s = m_form.Plan().Series(c, r)) {
                p->setPen(QPen(s->Colour, 3));
                p->drawRect(rect.adjusted(1, 1, -2, -2));
            }
            if (selected) textColour = Qt::white;
        } else {
            // The hidden fixed row and column still reach the delegate through the model. They are
            // painted the same way as the headers.
            PaintFixedCell(m_form, p, rect, c, r, text);
        }
        // The text goes on last so it sits above the fill and the series frame.
        p->setPen(textColour);
        p->drawText(rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop, text);
        p->restore();
    }

private:
    TMainForm &m_form;
};

// Builds the window's layout: the menu bar on top, then a horizontal splitter with the grid side
// on the left and the chart side on the right. BuildMenus must run afterwards, because it fills
// MainMenu, disables OpenSDCardButton and its items read StringGrid1.
void TMainForm::BuildLayout()
{
    // The outer layout has no margins or spacing, so the splitter reaches the window's edges.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    MainMenu = new QMenuBar(this);
    // setMenuBar places the menu bar above everything else in the layout, outside the splitter.
    outer->setMenuBar(MainMenu);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    LeftPanel = new QWidget(split);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    BuildLeftPanel(LeftPanel);
    auto *right = new QWidget(split);
    right->setObjectName(QStringLiteral("RightPanel"));
    BuildRightPanel(right);
    split->addWidget(LeftPanel);
    split->addWidget(right);
    // With a stretch factor on the right pane only, extra width from resizing goes to the chart
    // while the left pane keeps its width.
    split->setStretchFactor(1, 1);
    // The starting widths are 225 pixels for the left pane and 1127 for the right pane.
    split->setSizes({225, 1127});
    outer->addWidget(split, 1);
}

void TMainForm::BuildLeftPanel(QWidget *Panel)
{
    auto *v = new QVBoxLayout(Panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    PageControl1 = new QTabWidget(Panel);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);

    StringGrid1 = new QTableView(PageControl1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    // Both custom headers are installed before the model, so they are the ones the model's header
    // data reaches.
    StringGrid1->setHorizontalHeader(new TValueGridHeader(Qt::Horizontal, *this, StringGrid1));
    StringGrid1->setVerticalHeader(new TValueGridHeader(Qt::Vertical, *this, StringGrid1));
    // The proxy is parented to the view, so it is destroyed with the view while the grid itself
    // stays with the form.
    auto *headers = new TValueGridHeaders(Grid, StringGrid1);
    StringGrid1->setModel(headers);
    StringGrid1->setCornerButtonEnabled(false);
    // The first row and column show as the headers.
    const auto hideFixed = [this] {
        StringGrid1->setRowHidden(0, true);
        StringGrid1->setColumnHidden(0, true);
        StringGrid1->verticalHeader()->setFixedWidth(DefaultColWidth);
    };
    hideFixed();
    // After the view has taken a reset in (it shows every section again).
    connect(headers, &QAbstractItemModel::modelReset, this, hideFixed);
    // Columns default to 100 pixels wide and rows to 20 pixels high. Row heights are fixed, and
    // column widths can be dragged.
    StringGrid1->horizontalHeader()->setDefaultSectionSize(DefaultColWidth);
    StringGrid1->verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // No trigger opens an editor, so the cells are read-only in the view.
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setItemDelegate(new TValueGridDelegate(*this));
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Every change of current cell, by mouse or keyboard, is passed on column first to
    // StringGrid1SelectCell. The invalid index that comes with clearing or a reset is ignored.
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &i) {
                if (i.isValid()) StringGrid1SelectCell(i.column(), i.row());
            });
    // A double-click on a cell does the same as the popup's Add to Chart.
    connect(StringGrid1, &QTableView::doubleClicked, this, [this] { AddtoChart1Click(); });
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(p)); });
    help::AttachHelp(StringGrid1, AnalysisHelp, QStringLiteral("Viewing Log Files"));
    PageControl1->addTab(StringGrid1, QStringLiteral("Channel Data"));

    TreeView1 = new QTreeView(PageControl1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // The timing page is a header-less tree over the form's TimeTree model.
    TreeView1->setModel(&TimeTree);
    PageControl1->addTab(TreeView1, QStringLiteral("Timing Data"));

    auto *laps = new QWidget(PageControl1);
    auto *lv = new QVBoxLayout(laps);
    LapPageControl = new QTabWidget(laps);
    LapPageControl->setObjectName(QStringLiteral("LapPageControl"));
    // Lap lists are stacked as tabs along the left edge of the lap page.
    LapPageControl->setTabPosition(QTabWidget::West);
    lv->addWidget(LapPageControl, 1);
    ApplySelection = new QPushButton(QStringLiteral("Apply Selection"), laps);
    // Apply Selection starts disabled.
    ApplySelection->setEnabled(false);
    ApplySelection->setToolTip(QStringLiteral("Laps are chosen with the lap lists' ticks"));
    lv->addWidget(ApplySelection);
    PageControl1->addTab(laps, QStringLiteral("Lap Selection"));
    // Each lap page added gets a list view over that page's List model. The view is inserted at
    // the same index, so tab i always matches LapPages.At(i).
    connect(&LapPages, &TLapPages::PageAdded, this, [this](int i) {
        auto *view = new QListView(LapPageControl);
        view->setModel(LapPages.At(i).List);
        LapPageControl->insertTab(i, view, LapPages.At(i).Caption);
    });
    connect(&LapPages, &TLapPages::PageRemoved, this, [this](int i) {
        // removeTab does not delete the page widget, so the view is scheduled for deletion here.
        // An index with no tab does nothing.
        if (QWidget *w = LapPageControl->widget(i)) {
            LapPageControl->removeTab(i);
            w->deleteLater();
        }
    });

    // The session page is tab 3, after Channel Data at 0, Timing Data at 1 and Lap Selection at 2.
    PageControl1->addTab(BuildSessionPage(), QStringLiteral("Session Info"));
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        // Entering the Session Info tab, index 3, runs TabSheet3Enter. No other tab has a handler.
        if (i == 3) TabSheet3Enter();
    });
    // The pages beyond the first are filled but not offered, and claim no room: docked
    // in the fuel screen the window is as high as the chart's place, not the session
    // page's memos.
    for (int i = 1; i < 4; ++i) {
        // The loop covers tabs 1 to 3, every page except Channel Data. The pages' widgets stay
        // alive and connected.
        PageControl1->setTabVisible(i, false);
        PageControl1->widget(i)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    }
    // The tab widget takes all spare height, and the button panel below keeps its natural height.
    v->addWidget(PageControl1, 1);

    auto *bottom = new QWidget(Panel);
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel = bottom;
    auto *bv = new QVBoxLayout(bottom);
    bv->setContentsMargins(2, 2, 2, 2);
    LockLabel = new QLabel(bottom);
    LockLabel->setObjectName(QStringLiteral("LockLabel"));
    LockLabel->setAlignment(Qt::AlignCenter);
    // The lock label uses a 19-pixel font and is never shorter than 24 pixels.
    QFont f = LockLabel->font();
    f.setPixelSize(19);
    LockLabel->setFont(f);
    LockLabel->setMinimumHeight(24);
    bv->addWidget(LockLabel);
    // Each button is appended to the bottom panel's layout as it is made, so the calls below set
    // the order the buttons stack in.
    const auto button = [bottom, bv](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, bottom);
        b->setObjectName(QString::fromLatin1(name));
        bv->addWidget(b);
        return b;
    };
    ClearAllLogs = button(QStringLiteral("Clear All Logs"), "ClearAllLogs");
    LockUnlock = button(QStringLiteral("Lock/Unlock"), "LockUnlock");
    OpenLogFileButton = button(QStringLiteral("Open Log File"), "OpenLogFileButton");
    OpenSDCardButton = button(QStringLiteral("Open SD Card"), "OpenSDCardButton");
    SaveLogFileButton = button(QStringLiteral("Save Log File"), "SaveLogFileButton");
    connect(ClearAllLogs, &QPushButton::clicked, this, [this] { Clearalllogs1Click(); });
    // Lock/Unlock runs the same handler as a double-click on the chart.
    connect(LockUnlock, &QPushButton::clicked, this, [this] { LogChartDblClick(); });
    connect(OpenLogFileButton, &QPushButton::clicked, this, [this] { OpenLogFile1Click(); });
    // The SD card button runs OpenLogAsLapsClick, the same handler as the File menu's Open Log
    // From SD Card.
    connect(OpenSDCardButton, &QPushButton::clicked, this, [this] { OpenLogAsLapsClick(); });
    connect(SaveLogFileButton, &QPushButton::clicked, this, [this] { SaveLogFile1Click(); });
    v->addWidget(bottom);
    Panel->setMinimumWidth(120);
}

QWidget *TMainForm::BuildSessionPage()
{
    auto *page = new QWidget(PageControl1);
    auto *v = new QVBoxLayout(page);
    auto *tabs = new QTabWidget(page);
    // Every memo made through this helper carries its own length limit.
    const auto memo = [](QWidget *parent) {
        auto *m = new QPlainTextEdit(parent);
        // Memos keep at most 255 characters, as the log's session fields do.
        QObject::connect(m, &QPlainTextEdit::textChanged, m, [m] {
            const QString t = m->toPlainText();
            // For example, pasting 300 characters keeps the first 255. Setting the text raises
            // textChanged again, but at 255 characters nothing more happens. The cursor is moved
            // to the end because setPlainText leaves it at the start.
            if (t.size() > 255) {
                m->setPlainText(t.left(255));
                m->moveCursor(QTextCursor::End);
            }
        });
        return m;
    };
    auto *event = new QWidget(tabs);
    auto *ef = new QFormLayout(event);
    DriverEdit = new QLineEdit(event);
    TrackEdit = new QLineEdit(event);
    EventEdit = new QLineEdit(event);
    DateEdit = new QDateEdit(event);
    // The date is picked from a popup calendar rather than by stepping.
    DateEdit->setCalendarPopup(true);
    TrackConditionMemo = memo(event);
    ef->addRow(QStringLiteral("Driver"), DriverEdit);
    ef->addRow(QStringLiteral("Track"), TrackEdit);
    ef->addRow(QStringLiteral("Event"), EventEdit);
    ef->addRow(QStringLiteral("Date"), DateEdit);
    ef->addRow(QStringLiteral("Track Condition"), TrackConditionMemo);
    tabs->addTab(event, QStringLiteral("Event"));
    auto *vehicle = new QWidget(tabs);
    auto *vf = new QFormLayout(vehicle);
    DescriptionMemo = memo(vehicle);
    EngineMemo = memo(vehicle);
    vf->addRow(QStringLiteral("Description"), DescriptionMemo);
    vf->addRow(QStringLiteral("Engine"), EngineMemo);
    tabs->addTab(vehicle, QStringLiteral("Vehicle"));
    auto *weather = new QWidget(tabs);
    auto *wf = new QFormLayout(weather);
    WeatherMemo = memo(weather);
    wf->addRow(QStringLiteral("Weather Conditions"), WeatherMemo);
    tabs->addTab(weather, QStringLiteral("Weather"));
    auto *memoPage = new QWidget(tabs);
    auto *mf = new QFormLayout(memoPage);
    CommentsMemo = memo(memoPage);
    mf->addRow(QStringLiteral("General Commaents"), CommentsMemo);
    tabs->addTab(memoPage, QStringLiteral("Memo"));
    v->addWidget(tabs, 1);
    SaveSession = new QPushButton(QStringLiteral("Save"), page);
    // Save on the session page runs Button1Click.
    connect(SaveSession, &QPushButton::clicked, this, [this] { Button1Click(); });
    v->addWidget(SaveSession);
    return page;
}

void TMainForm::BuildRightPanel(QWidget *Panel)
{
    // The right pane is filled black behind the chart. The tool bar puts the application palette
    // back for itself.
    Panel->setAutoFillBackground(true);
    QPalette pal = Panel->palette();
    pal.setColor(QPalette::Window, Qt::black);
    Panel->setPalette(pal);
    auto *v = new QVBoxLayout(Panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *bar = new TAppColouredToolBar(Panel);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    // Every tool button starts checkable and flat until hovered. TelemetryGauges is made
    // non-checkable just after.
    const auto tool = [bar](const QString &caption, const char *name) {
        auto *b = new QToolButton(bar);
        b->setText(caption);
        b->setObjectName(QString::fromLatin1(name));
        b->setCheckable(true);
        b->setAutoRaise(true);
        return b;
    };
    Separated = tool(QStringLiteral("Separated"), "Separated");
    Overlayed = tool(QStringLiteral("Overlayed"), "Overlayed");
    LineButton = tool(QStringLiteral("Line"), "LineButton");
    ScatterButton = tool(QStringLiteral("Scatter"), "ScatterButton");
    BarButton = tool(QStringLiteral("Bar"), "BarButton");
    StackedBarButton = tool(QStringLiteral("Stacked Bar"), "StackedBarButton");
    TelemetryGauges = tool(QStringLiteral("Telemetry Gauges"), "TelemetryGauges");
    TelemetryGauges->setCheckable(false);
    // Both groups are exclusive, the Qt default. Exactly one of Separated and Overlayed is
    // checked, and one of the four chart kinds.
    auto *mode = new QButtonGroup(this);
    mode->addButton(Separated);
    mode->addButton(Overlayed);
    auto *kind = new QButtonGroup(this);
    for (QToolButton *b : {LineButton, ScatterButton, BarButton, StackedBarButton}) kind->addButton(b);
    // Separated and Line start checked.
    Separated->setChecked(true);
    LineButton->setChecked(true);
    // A widget placed in a tool bar can only be hidden through the QAction that addWidget returns,
    // so those actions are kept.
    QAction *barAction = nullptr, *stackedAction = nullptr, *gaugesAction = nullptr;
    bar->addWidget(Separated);
    bar->addWidget(Overlayed);
    bar->addSeparator();
    bar->addWidget(LineButton);
    bar->addWidget(ScatterButton);
    barAction = bar->addWidget(BarButton);
    stackedAction = bar->addWidget(StackedBarButton);
    bar->addSeparator();
    gaugesAction = bar->addWidget(TelemetryGauges);
    // Bars and the telemetry gauges are not offered.
    for (QAction *a : {barAction, stackedAction, gaugesAction}) a->setVisible(false);
    // A click in the exclusive group toggles both buttons. Each handler reads Overlayed, so
    // ChartOverlay ends the same whichever fires last.
    connect(Separated, &QToolButton::toggled, this, [this] { ChartOverlay = Overlayed->isChecked(); });
    connect(Overlayed, &QToolButton::toggled, this, [this] { ChartOverlay = Overlayed->isChecked(); });
    v->addWidget(bar);

    LogChart = new TLogChart(Panel);
    // The chart reports the key under a moving cursor, a click on a series with its data index and
    // modifiers, and double-clicks.
    LogChart->OnCursorMove = [this](double key) { CursorToolChange(key); };
    LogChart->OnSeriesClick = [this](QCPGraph *g, int point, Qt::KeyboardModifiers m) { SeriesClick(g, point, m); };
    LogChart->OnDoubleClick = [this] { LogChartDblClick(); };
    help::AttachHelp(LogChart, AnalysisHelp, QStringLiteral("Special Chart Functions"));
    v->addWidget(LogChart, 1);
    ProgressBar1 = new QProgressBar(Panel);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The progress bar shows no text, is at most 14 pixels high and starts at 0.
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumHeight(14);
    ProgressBar1->setValue(0);
    v->addWidget(ProgressBar1);
}

void TMainForm::BuildMenus()
{
    QMenu *file = MainMenu->addMenu(QStringLiteral("File"));
    // Each action is connected with the form as context, so its handler is dropped if the form is
    // destroyed.
    OpenLogFile1 = file->addAction(QStringLiteral("Open Log File"), this, [this] { OpenLogFile1Click(); });
    OpenLogFromSD1 = file->addAction(QStringLiteral("Open Log From SD Card"), this, [this] { OpenLogAsLapsClick(); });
    file->addSeparator();
    SaveLogFile1 = file->addAction(QStringLiteral("Save Log File"), this, [this] { SaveLogFile1Click(); });
    Clearalllogs1 = file->addAction(QStringLiteral("Clear all logs"), this, [this] { Clearalllogs1Click(); });
    // Card logs come through the SD Card Manager; without it the command waits.
    if (!m_host.ExtractCardLog) {
        const QString tip = QStringLiteral("Needs the SD Card Manager, which this version does not have yet");
        for (QAction *a : {OpenLogFromSD1}) {
            a->setEnabled(false);
            a->setToolTip(tip);
        }
        // Menus hide their actions' tool tips unless told to show them.
        file->setToolTipsVisible(true);
        OpenSDCardButton->setEnabled(false);
        OpenSDCardButton->setToolTip(tip);
    }

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each popup item runs its function with the form as context.
    const auto item = [this](const QString &caption, std::function<void()> f) {
        return PopupMenu1->addAction(caption, this, std::move(f));
    };
    RemoveLog1 = item(QStringLiteral("Remove Log"), [this] { RemoveLog1Click(); });
    // Remove Log exists but is hidden.
    RemoveLog1->setVisible(false);
    UnSortData1 = item(QStringLiteral("Un-Sort Data"), [this] { UnSortData1Click(); });
    AddtoChart1 = item(QStringLiteral("Add to Chart"), [this] { AddtoChart1Click(); });
    RemovefromChart1 = item(QStringLiteral("Remove from Chart"), [this] { RemovefromChart1Click(); });
    // Level 1 is the strongest filter the dialog offers: filter level 3.
    SmoothenData1 = item(QStringLiteral("Smoothen Channel - Level 1 "), [this] {
        // The current grid index gives the log column and channel row. SeriesOf returns null for a
        // cell that is not charted, and then the item does nothing.
        if (QCPGraph *g = SeriesOf(StringGrid1->currentIndex().column(), StringGrid1->currentIndex().row()))
            SmoothenSeries(g, 3);
    });
    SmoothenData2 = item(QStringLiteral("Smoothen Channel - Level 2"), [this] {
        if (QCPGraph *g = SeriesOf(StringGrid1->currentIndex().column(), StringGrid1->currentIndex().row()))
            SmoothenSeries(g, 2);
    });
    // Level 3 asks for filter level 1, the mildest of the three.
    SmoothenData3 = item(QStringLiteral("Smoothen Channel - Level 3"), [this] {
        if (QCPGraph *g = SeriesOf(StringGrid1->currentIndex().column(), StringGrid1->currentIndex().row()))
            SmoothenSeries(g, 1);
    });
    SortonthisChannel1 = item(QStringLiteral("Sort on selected Channel"), [this] { SortonthisChannel1Click(); });
    AddRaceLine1 = item(QStringLiteral("Add Race Line Data"), [] {});
    RemoveRaceLine1 = item(QStringLiteral("Remove Race Line"), [] {});
    SetChartSpan1 = item(QStringLiteral("Set Display Options"), [this] { SetChartSpan1Click(); });
    SelectChannels1 = item(QStringLiteral("Select Channels"), [this] { SelectChannels1Click(); });
    ImportInside1 = item(QStringLiteral("Import as Inside Track Map"), [] {});
    ImportOutside1 = item(QStringLiteral("Import as Outside Track Map"), [] {});
    // Save Log file in the popup runs the same handler as the File menu's save item.
    SaveLogfile2 = item(QStringLiteral("Save Log file"), [this] { SaveLogFile1Click(); });
    // These four items are neither shown nor triggerable. Their handlers are empty.
    for (QAction *a : {AddRaceLine1, RemoveRaceLine1, ImportInside1, ImportOutside1}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
}

} // namespace quillon::logwindows
