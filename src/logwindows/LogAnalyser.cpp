#include "LogAnalyser.h"

#include "AnalyserDialogs.h"
#include "AnalyserLogic.h"
#include "DataContainer.h"
#include "DataStore.h"
#include "DialogService.h"
#include "HelpHook.h"
#include "LogChart.h"
#include "LogTables.h"
#include "MemTableLogRow.h"
#include "ModalRunner.h"
#include "VykComPort.h"

#include <algorithm>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QButtonGroup>
#include <QHideEvent>
#include <QIdentityProxyModel>
#include <QShowEvent>
#include <QTextCursor>

#include <fstream>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>
#include <new>

namespace quillon::logwindows {

using namespace quillon::logger;

namespace {

constexpr int DefaultColWidth = 100;
constexpr int DefaultRowHeight = 20;
const QString AnalysisHelp = QStringLiteral("ANALYSIS");

// The hourglass while a long operation runs.
struct TWaitCursor
{
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Series colours in the order graphs are added, bright on the black chart.
const QColor SeriesPalette[] = {QColor(0xFF, 0x40, 0x40), QColor(0x40, 0xFF, 0x40), QColor(0xFF, 0xFF, 0x40),
                                QColor(0x40, 0xA0, 0xFF), QColor(0xFF, 0x80, 0x00), QColor(0xFF, 0x40, 0xFF),
                                QColor(0x40, 0xFF, 0xFF), QColor(0xFF, 0xFF, 0xFF)};

// Bytes of memory this program can still take: what the system can still give
// (/proc/meminfo), and no more than the address space left under the process's
// limit; none when neither is known.
std::optional<double> AvailableMemory()
{
    std::optional<double> available;
    {
        std::ifstream f("/proc/meminfo");
        std::string key;
        double kb = 0;
        std::string unit;
        while (f >> key >> kb >> unit)
            if (key == "MemAvailable:") {
                available = kb * 1024.0;
                break;
            }
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        std::ifstream statm("/proc/self/statm");
        double pages = 0;
        if (statm >> pages) {
            const double left = std::max(0.0, double(limit.rlim_cur) - pages * double(sysconf(_SC_PAGESIZE)));
            available = available ? std::min(*available, left) : left;
        }
    }
    return available;
}

// Bytes a log file takes once open: its values (a number's cell, or what its
// texts take in the file when that is more), the calculated time column and the
// row order beside them.
double OpenLogBytes(const ContainerShape &Shape)
{
    const double rows = double(Shape.rows);
    return std::max(rows * double(Shape.fields) * 8.0, double(Shape.rowBytes)) + rows * 16.0;
}

QString MegaBytes(double Bytes) { return QString::number(qRound64(Bytes / 1048576.0)); }

// Ticks every Step along an axis, but never more than the grid allows: a range
// far wider than the step (a zoomed-out axis, a hand-made settings file) takes a
// multiple of the step instead of millions of ticks.
QSharedPointer<QCPAxisTickerFixed> BoundedFixedTicker(double Step)
{
    auto t = QSharedPointer<QCPAxisTickerFixed>::create();
    t->setTickStep(Step);
    t->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    t->setTickCount(int(MaxGridDivisions));
    return t;
}

} // namespace

// The progress bar as the log data component drives it.
class TProgressAdapter final : public TCardProgress
{
public:
    explicit TProgressAdapter(QProgressBar *Bar) : m_bar(Bar) {}
    void SetMin(int v) override { m_bar->setMinimum(v); }
    void SetMax(int v) override { m_bar->setMaximum(std::max(v, m_bar->minimum())); }
    void SetPosition(int v) override { m_bar->setValue(std::clamp(v, m_bar->minimum(), m_bar->maximum())); }
    int Position() const override { return m_bar->value(); }

private:
    QProgressBar *m_bar;
};

// The fixed cells of the value grid: the channel names (the X field's row grey)
// and the log names, each framed in its column's colour, the selected log's lit.
void PaintFixedCell(const TMainForm &Form, QPainter *p, const QRect &rect, int c, int r, const QString &text)
{
    const QColor face = ColorToQColor(clBtnFace);
    if (c == 0 && r >= 1) {
        QLinearGradient g(rect.topLeft(), rect.bottomLeft());
        g.setColorAt(0, face.lighter(110));
        g.setColorAt(1, face);
        p->fillRect(rect, g);
        if (text == Form.XLabels && !text.isEmpty()) p->fillRect(rect, QColor(0x80, 0x80, 0x80));
    } else {
        p->fillRect(rect, c >= 1 && c == Form.SelectedLog ? ColorToQColor(clHotLight) : face);
        if (c >= 1) {
            p->setPen(QPen(ColorToQColor(LogColumnColour(c)), 2));
            p->drawRect(rect.adjusted(1, 1, -1, -1));
        }
    }
    p->setPen(c >= 1 && c == Form.SelectedLog && r == 0 ? Qt::white : Qt::black);
    p->drawText(rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop, text);
}

// The grid's first row and column as the view's headers, so the log and channel
// names stay in sight while the values scroll.
class TValueGridHeaders final : public QIdentityProxyModel
{
public:
    explicit TValueGridHeaders(TLogValueGrid &Grid, QObject *Parent) : QIdentityProxyModel(Parent), m_grid(&Grid)
    {
        setSourceModel(&Grid);
        connect(&Grid, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &a, const QModelIndex &b) {
            if (a.row() == 0) emit headerDataChanged(Qt::Horizontal, a.column(), b.column());
            if (a.column() == 0) emit headerDataChanged(Qt::Vertical, a.row(), b.row());
        });
    }
    QVariant headerData(int Section, Qt::Orientation O, int Role) const override
    {
        if (Role != Qt::DisplayRole || !m_grid) return {};
        return O == Qt::Horizontal ? m_grid->Cells(Section, 0) : m_grid->Cells(0, Section);
    }

private:
    QPointer<TLogValueGrid> m_grid;
};

class TValueGridHeader final : public QHeaderView
{
public:
    TValueGridHeader(Qt::Orientation O, const TMainForm &Form, QWidget *Parent) : QHeaderView(O, Parent), m_form(Form)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
    }

protected:
    void paintSection(QPainter *p, const QRect &rect, int Section) const override
    {
        const bool across = orientation() == Qt::Horizontal;
        const int c = across ? Section : 0, r = across ? 0 : Section;
        p->save();
        PaintFixedCell(m_form, p, rect, c, r, m_form.Grid.Cells(c, r));
        p->restore();
    }

private:
    const TMainForm &m_form;
};

// The value grid's cells: the selected cell and log, charted cells framed in their
// series' colour, the X field's row grey, the log columns framed in their colour.
class TValueGridDelegate final : public QStyledItemDelegate
{
public:
    explicit TValueGridDelegate(TMainForm &Form) : QStyledItemDelegate(&Form), m_form(Form) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int c = index.column(), r = index.row();
        const QRect rect = option.rect;
        const QColor hot = ColorToQColor(clHotLight);
        const QString text = index.data().toString();
        p->save();
        QColor textColour = Qt::black;
        if (c >= 1 && r >= 1) {
            const bool selected = c == m_form.SelectedLog && r == m_form.SelectedChannel;
            p->fillRect(rect, selected ? hot : QColor(Qt::white));
            if (QCPGraph *g = m_form.SeriesOf(c, r)) {
                p->setPen(QPen(g->pen().color(), 3));
                p->drawRect(rect.adjusted(1, 1, -2, -2));
            }
            if (selected) textColour = Qt::white;
        } else {
            PaintFixedCell(m_form, p, rect, c, r, text);
        }
        p->setPen(textColour);
        p->drawText(rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop, text);
        p->restore();
    }

private:
    TMainForm &m_form;
};

// ---------------------------------------------------------------- creation

TMainForm::TMainForm(TAnalyserHost Host, QWidget *Parent) : QWidget(Parent), m_host(std::move(Host))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("VYK Data Analyzer"));
    resize(1352, 709);
    BuildLayout();
    BuildMenus();
    m_progress = std::make_unique<TProgressAdapter>(ProgressBar1);
    const QString data = QDir(m_host.ProgramFolder).filePath(QStringLiteral("Data"));
    m_openFolder = m_saveFolder = data;
    // The chart settings: a file that cannot be read leaves the defaults.
    if (!m_host.ProgramFolder.isEmpty()) {
        const QString error = ChartSettings.Load(m_host.ProgramFolder);
        if (!error.isEmpty()) Dialogs().Warning(error);
    }
    ApplyChartGlobal();
    frmSetChart = new TfrmSetChart(this);
    frmFieldSelect = new TfrmFieldSelect(this);
    SetCellItemsEnabled(false);
    RepaintGrid();
}

TMainForm::~TMainForm()
{
    // The logs first (their lap pages leave the lap page control), then the views
    // before the models they show, which are members of this window.
    {
        const auto logs = std::move(m_logs);
        for (const auto &l : logs) ForgetLog(l.get());
    }
    delete PageControl1;
    PageControl1 = nullptr;
    StringGrid1 = nullptr;
    TreeView1 = nullptr;
}

void TMainForm::BuildLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    MainMenu = new QMenuBar(this);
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
    split->setStretchFactor(1, 1);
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
    StringGrid1->setHorizontalHeader(new TValueGridHeader(Qt::Horizontal, *this, StringGrid1));
    StringGrid1->setVerticalHeader(new TValueGridHeader(Qt::Vertical, *this, StringGrid1));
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
    StringGrid1->horizontalHeader()->setDefaultSectionSize(DefaultColWidth);
    StringGrid1->verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setItemDelegate(new TValueGridDelegate(*this));
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &i) {
                if (i.isValid()) StringGrid1SelectCell(i.column(), i.row());
            });
    connect(StringGrid1, &QTableView::doubleClicked, this, [this] { AddtoChart1Click(); });
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(p)); });
    help::AttachHelp(StringGrid1, AnalysisHelp, QStringLiteral("Viewing Log Files"));
    PageControl1->addTab(StringGrid1, QStringLiteral("Channel Data"));

    TreeView1 = new QTreeView(PageControl1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setModel(&TimeTree);
    PageControl1->addTab(TreeView1, QStringLiteral("Timing Data"));

    auto *laps = new QWidget(PageControl1);
    auto *lv = new QVBoxLayout(laps);
    LapPageControl = new QTabWidget(laps);
    LapPageControl->setObjectName(QStringLiteral("LapPageControl"));
    LapPageControl->setTabPosition(QTabWidget::West);
    lv->addWidget(LapPageControl, 1);
    ApplySelection = new QPushButton(QStringLiteral("Apply Selection"), laps);
    ApplySelection->setEnabled(false);
    ApplySelection->setToolTip(QStringLiteral("Laps are chosen with the lap lists' ticks"));
    lv->addWidget(ApplySelection);
    PageControl1->addTab(laps, QStringLiteral("Lap Selection"));
    connect(&LapPages, &TLapPages::PageAdded, this, [this](int i) {
        auto *view = new QListView(LapPageControl);
        view->setModel(LapPages.At(i).List);
        LapPageControl->insertTab(i, view, LapPages.At(i).Caption);
    });
    connect(&LapPages, &TLapPages::PageRemoved, this, [this](int i) {
        if (QWidget *w = LapPageControl->widget(i)) {
            LapPageControl->removeTab(i);
            w->deleteLater();
        }
    });

    PageControl1->addTab(BuildSessionPage(), QStringLiteral("Session Info"));
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 3) TabSheet3Enter();
    });
    // The pages beyond the first are filled but not offered, and claim no room: docked
    // in the fuel screen the window is as high as the chart's place, not the session
    // page's memos.
    for (int i = 1; i < 4; ++i) {
        PageControl1->setTabVisible(i, false);
        PageControl1->widget(i)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    }
    v->addWidget(PageControl1, 1);

    auto *bottom = new QWidget(Panel);
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    auto *bv = new QVBoxLayout(bottom);
    bv->setContentsMargins(2, 2, 2, 2);
    LockLabel = new QLabel(bottom);
    LockLabel->setObjectName(QStringLiteral("LockLabel"));
    LockLabel->setAlignment(Qt::AlignCenter);
    QFont f = LockLabel->font();
    f.setPixelSize(19);
    LockLabel->setFont(f);
    LockLabel->setMinimumHeight(24);
    bv->addWidget(LockLabel);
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
    connect(LockUnlock, &QPushButton::clicked, this, [this] { LogChartDblClick(); });
    connect(OpenLogFileButton, &QPushButton::clicked, this, [this] { OpenLogFile1Click(); });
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
    const auto memo = [](QWidget *parent) {
        auto *m = new QPlainTextEdit(parent);
        // Memos keep at most 255 characters, as the log's session fields do.
        QObject::connect(m, &QPlainTextEdit::textChanged, m, [m] {
            const QString t = m->toPlainText();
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
    connect(SaveSession, &QPushButton::clicked, this, [this] { Button1Click(); });
    v->addWidget(SaveSession);
    return page;
}

void TMainForm::BuildRightPanel(QWidget *Panel)
{
    Panel->setAutoFillBackground(true);
    QPalette pal = Panel->palette();
    pal.setColor(QPalette::Window, Qt::black);
    Panel->setPalette(pal);
    auto *v = new QVBoxLayout(Panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *bar = new QToolBar(Panel);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    // The tool bar keeps the window's colours on the black panel.
    bar->setAutoFillBackground(true);
    bar->setPalette(QApplication::palette());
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
    auto *mode = new QButtonGroup(this);
    mode->addButton(Separated);
    mode->addButton(Overlayed);
    auto *kind = new QButtonGroup(this);
    for (QToolButton *b : {LineButton, ScatterButton, BarButton, StackedBarButton}) kind->addButton(b);
    Separated->setChecked(true);
    LineButton->setChecked(true);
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
    connect(Separated, &QToolButton::toggled, this, [this] { ChartOverlay = Overlayed->isChecked(); });
    connect(Overlayed, &QToolButton::toggled, this, [this] { ChartOverlay = Overlayed->isChecked(); });
    v->addWidget(bar);

    LogChart = new TLogChart(Panel);
    LogChart->OnCursorMove = [this](double key) { CursorToolChange(key); };
    LogChart->OnSeriesClick = [this](QCPGraph *g, int point, Qt::KeyboardModifiers m) { SeriesClick(g, point, m); };
    LogChart->OnDoubleClick = [this] { LogChartDblClick(); };
    help::AttachHelp(LogChart, AnalysisHelp, QStringLiteral("Special Chart Functions"));
    v->addWidget(LogChart, 1);
    ProgressBar1 = new QProgressBar(Panel);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumHeight(14);
    ProgressBar1->setValue(0);
    v->addWidget(ProgressBar1);
}

void TMainForm::BuildMenus()
{
    QMenu *file = MainMenu->addMenu(QStringLiteral("File"));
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
        file->setToolTipsVisible(true);
        OpenSDCardButton->setEnabled(false);
        OpenSDCardButton->setToolTip(tip);
    }

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto item = [this](const QString &caption, std::function<void()> f) {
        return PopupMenu1->addAction(caption, this, std::move(f));
    };
    RemoveLog1 = item(QStringLiteral("Remove Log"), [this] { RemoveLog1Click(); });
    RemoveLog1->setVisible(false);
    UnSortData1 = item(QStringLiteral("Un-Sort Data"), [this] { UnSortData1Click(); });
    AddtoChart1 = item(QStringLiteral("Add to Chart"), [this] { AddtoChart1Click(); });
    RemovefromChart1 = item(QStringLiteral("Remove from Chart"), [this] { RemovefromChart1Click(); });
    // Level 1 is the strongest filter the dialog offers: filter level 3.
    SmoothenData1 = item(QStringLiteral("Smoothen Channel - Level 1 "), [this] {
        if (QCPGraph *g = SeriesOf(StringGrid1->currentIndex().column(), StringGrid1->currentIndex().row()))
            SmoothenSeries(g, 3);
    });
    SmoothenData2 = item(QStringLiteral("Smoothen Channel - Level 2"), [this] {
        if (QCPGraph *g = SeriesOf(StringGrid1->currentIndex().column(), StringGrid1->currentIndex().row()))
            SmoothenSeries(g, 2);
    });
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
    SaveLogfile2 = item(QStringLiteral("Save Log file"), [this] { SaveLogFile1Click(); });
    for (QAction *a : {AddRaceLine1, RemoveRaceLine1, ImportInside1, ImportOutside1}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
}

// ---------------------------------------------------------------- the program around it

void TMainForm::SetAnalyseMode(bool On)
{
    if (m_host.Link) m_host.Link->SetAnaliserMode(On);
}

void TMainForm::SetTuneAnalyserMode(bool On)
{
    TuneAnalyserMode = On;
    if (isVisible()) SetAnalyseMode(On);
}

void TMainForm::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    if (Event->spontaneous()) return;
    if (!TuneAnalyserMode && !m_countedOpen && m_host.OpenScreensChanged) {
        m_host.OpenScreensChanged(+1);
        m_countedOpen = true;
    }
    if (m_host.SetAnalyserShowing) m_host.SetAnalyserShowing(true);
    SetAnalyseMode(TuneAnalyserMode);
    // A recording that ended while the analyser was hidden waits in the export table.
    TkbmMemTable *ex = m_host.ExLogData ? m_host.ExLogData() : nullptr;
    if (ex && ex->Active() && !(m_host.LogStarted && m_host.LogStarted())) LoadLogFile();
}

void TMainForm::hideEvent(QHideEvent *Event)
{
    QWidget::hideEvent(Event);
    if (Event->spontaneous()) return;
    if (m_countedOpen && m_host.OpenScreensChanged) {
        m_host.OpenScreensChanged(-1);
        m_countedOpen = false;
    }
    if (m_host.SetAnalyserShowing) m_host.SetAnalyserShowing(false);
    SetAnalyseMode(false);
    // Docked and hidden only with the fuel screen, it stays its tune analyser.
    if (isHidden() || !parentWidget()) TuneAnalyserMode = false;
}

void TMainForm::WMSizeForm(const TMainWindowGeometry &Main)
{
    // Docked, the fuel screen's panel decides.
    if (TuneAnalyserMode || parentWidget()) return;
    // The rule places the frame: the title bar stays on the screen.
    const QRect now = FrameRectOf(*this, Main.FrameMargins);
    const TScreenPlacement p = LayOutBesideMain(now, Main);
    if (p.Geometry != now) PlaceFrame(*this, p.Geometry, Main.FrameMargins, Main.WorkArea);
}

void TMainForm::Relayout()
{
    if (m_host.MainWindowGeometry)
        if (const auto g = m_host.MainWindowGeometry()) WMSizeForm(*g);
}

// ---------------------------------------------------------------- the logs

TQLGData *TMainForm::LogAt(int Col) const
{
    if (Col < 1 || Col >= Grid.ColCount()) return nullptr;
    return qobject_cast<TQLGData *>(Grid.Objects(Col, 0));
}

QCPAxisRect *TMainForm::AxisOf(int Row) const
{
    if (Row < 1 || Row >= Grid.RowCount()) return nullptr;
    return qobject_cast<QCPAxisRect *>(Grid.Objects(0, Row));
}

QCPGraph *TMainForm::SeriesOf(int Col, int Row) const
{
    if (Col < 1 || Row < 1) return nullptr;
    return qobject_cast<QCPGraph *>(Grid.Objects(Col, Row));
}

void TMainForm::WireLog(TQLGData &Log, bool LapEvent)
{
    if (LapEvent) {
        Log.OnLapSelected = [this](int lap) { OnLapSelected(lap); };
        Log.XLabels = XLabels;
    }
    Log.SetPageControl(&LapPages);
    Log.SetStringGrid(&Grid);
    Log.SetTimeDataView(&TimeTree);
    Log.SetLogChart(LogChart);
    Log.SetLogProgress(m_progress.get());
    Log.ProgramFolder = m_host.ProgramFolder;
    Log.LogsFolder = m_host.LogsFolder;
}

void TMainForm::OnLapSelected(int LapNumber)
{
    if (LapNumber >= 0) SortonLapID();
}

bool TMainForm::CheckFits(double Bytes, const QString &Name)
{
    const std::optional<double> available = AvailableMemory();
    if (!available || Bytes < *available) return true;
    Dialogs().Error(QStringLiteral("The log \"%1\" needs %2 MB of memory to open and only %3 MB are free.")
                        .arg(Name, MegaBytes(Bytes), MegaBytes(*available)));
    return false;
}

bool TMainForm::OpenFromExport(const QString &LogFile, const QString &LogName, bool HandOver)
{
    TkbmMemTable *ex = m_host.ExLogData ? m_host.ExLogData() : nullptr;
    if (!ex) return false;
    auto log = std::make_unique<TQLGData>();
    WireLog(*log, true);
    ProgressBar1->setValue(0);
    try {
        if (!LogFile.isEmpty()) {
            // Told by the file's own header before a byte of it is loaded: a log
            // the memory cannot hold is refused instead of exhausting it.
            if (const std::optional<ContainerShape> shape = PeekContainerShape(LogFile, kMemTableMagic))
                if (!CheckFits(OpenLogBytes(*shape), LogName)) return false;
            ex->LoadFromFile(LogFile);
        } else if (!CheckFits(double(ex->RecordCount()) * 16.0, LogName)) {
            // The recording's rows move over as they are; the time column is new.
            return false;
        }
        log->DisableComponents = true;
        log->SetExLogData(ex);
        log->DisableComponents = false;
        log->LogFileName = LogName;
        log->OpenLogTable(LogName);
    } catch (const EDatabaseError &e) {
        if (!LogFile.isEmpty()) ex->Close();
        ProgressBar1->setValue(0);
        Dialogs().Error(e.Message);
        return false;
    } catch (const std::bad_alloc &) {
        if (!LogFile.isEmpty()) ex->Close();
        ProgressBar1->setValue(0);
        Dialogs().Error(QStringLiteral("There is not enough memory to open the log \"%1\".").arg(LogName));
        return false;
    }
    TQLGData *opened = log.get();
    m_logs.push_back(std::move(log));
    SortLogs();
    ex->Close();
    AfterOpen();
    if (HandOver && m_host.SetAutoTuneLogData) m_host.SetAutoTuneLogData(&opened->LogData);
    return true;
}

void TMainForm::AfterOpen()
{
    ProgressBar1->setValue(0);
    const int width = DefaultColWidth * Grid.ColCount() + 25;
    if (auto *split = qobject_cast<QSplitter *>(LeftPanel->parentWidget())) {
        const int total = std::max(split->width(), width + 200);
        split->setSizes({width, total - width});
    }
    LeftPanel->resize(width, LeftPanel->height());
    SetAnalyseMode(TuneAnalyserMode && isVisible());
    RepaintGrid();
}

void TMainForm::OpenLogFile1Click()
{
    const QString logs = QDir(m_host.LogsFolder).filePath(QStringLiteral("Quillon Data Logs"));
    m_openFolder = m_saveFolder = logs;
    TkbmMemTable *ex = m_host.ExLogData ? m_host.ExLogData() : nullptr;
    // The export table is the recording's while one runs.
    if (!ex || ex->Active()) return;
    TFileDialogOptions o;
    o.Folder = m_openFolder;
    o.Filter = QStringLiteral("VYK Data Log|*.qlg");
    const std::optional<QString> file = Dialogs().OpenFile(o);
    if (!file || file->isEmpty()) return;
    m_openFolder = m_saveFolder = QFileInfo(*file).absolutePath();
    StartValueIndex = 0;
    LapMode = false;
    TWaitCursor wait;
    PageControl1->setCurrentIndex(0);
    OpenFromExport(*file, *file, true);
}

bool TMainForm::OpenLogFile(const QString &LogFileName)
{
    TkbmMemTable *ex = m_host.ExLogData ? m_host.ExLogData() : nullptr;
    if (!ex || ex->Active()) return false;
    LapMode = false;
    TWaitCursor wait;
    PageControl1->setCurrentIndex(0);
    // The log keeps the file it was opened from: its session is saved there.
    return OpenFromExport(LogFileName, LogFileName, true);
}

void TMainForm::OpenLogAsLapsClick()
{
    if (!m_host.ExtractCardLog) return;
    const std::optional<QString> file = m_host.ExtractCardLog();
    if (!file || file->isEmpty()) return;
    if (TuneAnalyserMode) ClearLogs();
    OpenLogFile(*file);
}

void TMainForm::LoadLogFile()
{
    TkbmMemTable *ex = m_host.ExLogData ? m_host.ExLogData() : nullptr;
    if (!ex || !ex->Active()) return;
    StartValueIndex = 0;
    LapMode = false;
    TWaitCursor wait;
    PageControl1->setCurrentIndex(0);
    // The recording's rows move into the analyser; the export table is left closed.
    if (!OpenFromExport(QString(), QStringLiteral("Laptop"), false)) {
        ex->Close();
        return;
    }
    // Until it is saved the recording is only here.
    m_unsavedRecordings.push_back(m_logs.back().get());
}

bool TMainForm::HoldsUnsavedRecording() const { return !m_unsavedRecordings.empty(); }

bool TMainForm::SaveRecordings()
{
    const std::vector<TQLGData *> unsaved = m_unsavedRecordings;
    for (TQLGData *log : unsaved)
        if (!SaveLog(*log)) return false;
    return true;
}

void TMainForm::ForgetLog(TQLGData *Log)
{
    if (!Log) return;
    if (m_host.AutoTuneLogData && m_host.SetAutoTuneLogData && m_host.AutoTuneLogData() == &Log->LogData)
        m_host.SetAutoTuneLogData(nullptr);
    std::erase(m_unsavedRecordings, Log);
    std::erase_if(m_logs, [Log](const std::unique_ptr<TQLGData> &l) { return l.get() == Log; });
}

void TMainForm::ClearLogs()
{
    for (int c = Grid.ColCount() - 1; c >= 1; --c) {
        for (int r = 1; r < Grid.RowCount(); ++r) {
            if (SeriesOf(c, r)) {
                ClearAxis(r);
                ClearSeries(c, r);
            }
            Grid.SetCells(c, r, QString());
        }
        if (Grid.ColCount() >= 3) Grid.DeleteColumn(c);
        else Grid.SetCells(c, 0, QString());
    }
    Grid.SetCells(0, 0, QStringLiteral("0"));
    Grid.SetColCount(2);
    Grid.SetRowCount(2);
    Grid.SetCells(0, 1, QString());
    Grid.SetObjects(1, 0, nullptr);
    // The logs go with their columns: nothing refers to them any more.
    const auto logs = std::move(m_logs);
    for (const auto &l : logs) ForgetLog(l.get());
    TimeTree.Clear();
    SelectedLog = 0;
    SelectedChannel = 0;
    StartValueIndex = 0;
    LogChart->unsetCursor();
    SetCellItemsEnabled(false);
    LogChart->replot();
    RepaintGrid();
}

void TMainForm::RemoveLog1Click()
{
    const int c = StringGrid1->currentIndex().column();
    TQLGData *log = LogAt(c);
    if (!log) return;
    for (int r = 1; r < Grid.RowCount(); ++r) {
        if (SeriesOf(c, r)) {
            ClearAxis(r);
            ClearSeries(c, r);
        }
        Grid.SetCells(c, r, QString());
    }
    if (Grid.ColCount() >= 3) Grid.DeleteColumn(c);
    else Grid.SetCells(c, 0, QString());
    // The logs to the right moved one column left.
    for (const auto &l : m_logs)
        if (l->LogNumber > c) --l->LogNumber;
    Grid.SetCells(0, 0, QString::number(int(m_logs.size()) - 1));
    if (SelectedLog == c) {
        SelectedLog = 0;
        SelectedChannel = 0;
    }
    ForgetLog(log);
    LogChart->replot();
    RepaintGrid();
}

// ---------------------------------------------------------------- selecting

void TMainForm::SetCellItemsEnabled(bool On)
{
    for (QAction *a : {AddtoChart1, RemovefromChart1, SortonthisChannel1, AddRaceLine1, RemoveRaceLine1, SmoothenData1,
                       SmoothenData2, SmoothenData3})
        a->setEnabled(On);
}

void TMainForm::SelectCell(int ACol, int ARow)
{
    StringGrid1->setCurrentIndex(StringGrid1->model()->index(ARow, ACol));
}

void TMainForm::StringGrid1SelectCell(int ACol, int ARow)
{
    if (TQLGData *log = LogAt(ACol); log && ARow >= 1) {
        SetCellItemsEnabled(true);
        SelectedLog = ACol;
        SelectedChannel = ARow;
        FillSession(*log);
        if (m_host.SetAutoTuneLogData) m_host.SetAutoTuneLogData(&log->LogData);
    }
    RepaintGrid();
}

void TMainForm::FillSession(const TQLGData &Log)
{
    DriverEdit->setText(Log.Driver);
    TrackEdit->setText(Log.Track);
    EventEdit->setText(Log.Event);
    DateEdit->setDate(Log.LogDate.date());
    TrackConditionMemo->setPlainText(Log.TrackCondition);
    DescriptionMemo->setPlainText(Log.Vehicle);
    EngineMemo->setPlainText(Log.Engine);
    WeatherMemo->setPlainText(Log.Weather);
    CommentsMemo->setPlainText(Log.MemoStr);
}

void TMainForm::RepaintGrid()
{
    // Saving needs a log: its cell chosen in the grid.
    const TQLGData *selected = LogAt(SelectedLog);
    const bool canSave = SelectedLog > 0 && selected && selected->LogData.Active();
    for (QAction *a : {SaveLogFile1, SaveLogfile2})
        if (a) a->setEnabled(canSave);
    if (SaveLogFileButton) {
        SaveLogFileButton->setEnabled(canSave);
        SaveLogFileButton->setToolTip(canSave ? QString() : QStringLiteral("Select a cell of a log in the grid first."));
    }
    StringGrid1->viewport()->update();
    StringGrid1->horizontalHeader()->viewport()->update();
    StringGrid1->verticalHeader()->viewport()->update();
}

// ---------------------------------------------------------------- charting

void TMainForm::ApplyChartGlobal()
{
    const std::optional<TChartGlobal> g = ChartSettings.Global();
    LogChart->BottomAxis()->setVisible(g ? g->BottomGrid : true);
    LogChart->SetBackColour(g ? ColorToQColor(g->BackColour) : QColor(Qt::black));
    LogChart->SetBottomGridColour(g ? ColorToQColor(g->GridColour) : QColor(Qt::white));
}

void TMainForm::ApplyAxisSettings(QCPAxisRect *Band, const QString &Name, int Col)
{
    QCPAxis *y = LogChart->ValueAxis(Band);
    const std::optional<TChartGlobal> g = ChartSettings.Global();
    const QColor axis = g ? ColorToQColor(g->AxisColour) : QColor(Qt::white);
    const QColor grid = g ? ColorToQColor(g->GridColour) : QColor(Qt::white);
    const bool overlay = y->property("quillonOverlay").toBool();
    y->setTickLabelColor(axis);
    if (!overlay) {
        y->setLabelColor(axis);
        y->setBasePen(QPen(axis));
    }
    y->setTickPen(QPen(grid));
    y->setSubTickPen(QPen(grid));
    y->grid()->setPen(QPen(grid, 0, Qt::DotLine));
    LogChart->SetBottomLabelColour(axis);
    if (const std::optional<TChartChannel> c = ChartSettings.Channel(Name, Col)) {
        y->setRange(c->Minimum, c->Maximum);
        y->setProperty("quillonFixed", c->Maximum > c->Minimum);
        y->grid()->setVisible(c->LeftGrid);
        const double inc = AxisIncrement(c->Minimum, c->Maximum, c->Increment);
        if (inc > 0) {
            y->setTicker(BoundedFixedTicker(inc));
        } else {
            y->setTicker(QSharedPointer<QCPAxisTicker>::create());
        }
    }
}

void TMainForm::AddAxis()
{
    const QModelIndex cur = StringGrid1->currentIndex();
    const int c = cur.column(), r = cur.row();
    ActiveLog = c - 1;
    TQLGData *log = LogAt(c);
    if (!log || r < 1) return;
    const QString name = Grid.Cells(0, r);
    if (!log->LogData.FindField(name) || AxisOf(r)) return;
    QCPAxisRect *band = LogChart->AddBand(name, ChartOverlay);
    ApplyAxisSettings(band, name, c);
    Grid.SetObjects(0, r, band);
    if (!ChartOverlay) LogChart->Restack(true);
}

QColor TMainForm::DefaultSeriesColour() const
{
    return SeriesPalette[size_t(LogChart->graphCount()) % std::size(SeriesPalette)];
}

bool TMainForm::FillSeries(QCPGraph *Series, TQLGData &Log, const QString &Field)
{
    TkbmMemTable &t = Log.LogData;
    const TField *y = t.FindField(Field);
    if (!y || !t.Active()) {
        Series->data()->clear();
        return true;
    }
    // The points take memory of their own; a chart the memory cannot hold is
    // refused before it is built, and an allocation that fails all the same too.
    const auto refuse = [&](double Bytes, std::optional<double> Available) {
        Series->data()->clear();
        Log.DisableComponents = false;
        ProgressBar1->setValue(0);
        Dialogs().Error(QStringLiteral("The channel \"%1\" cannot be charted: its %2 points need %3 MB of memory%4.")
                            .arg(Field)
                            .arg(t.VisibleRows().size())
                            .arg(MegaBytes(Bytes),
                                 Available ? QStringLiteral(" and only %1 MB are free").arg(MegaBytes(*Available))
                                           : QString()));
        return false;
    };
    const double bytes = double(t.VisibleRows().size()) * double(sizeof(QCPGraphData)) * 2.0;
    if (const std::optional<double> available = AvailableMemory(); available && bytes >= *available)
        return refuse(bytes, available);
    try {
        FillSeriesPoints(Series, Log, y);
    } catch (const std::bad_alloc &) {
        return refuse(bytes, std::nullopt);
    }
    return true;
}

void TMainForm::FillSeriesPoints(QCPGraph *Series, TQLGData &Log, const TField *y)
{
    TkbmMemTable &t = Log.LogData;
    // Whole columns in the table's order, read in place.
    Log.DisableComponents = true;
    const std::vector<uint32_t> &rows = t.VisibleRows();
    const Column &yc = t.ColumnOf(y->Index());
    const TField *x = t.FindField(XLabels);
    const Column *xc = x ? &t.ColumnOf(x->Index()) : nullptr;
    const bool xNumbers = xc && !xc->IsVar();
    QVector<QCPGraphData> data(qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const uint32_t r = rows[i];
        const double key = !xNumbers ? double(i) : xc->IsNull(r) ? qQNaN() : xc->GetDouble(r);
        const double value = yc.IsVar() || yc.IsNull(r) ? qQNaN() : yc.GetDouble(r);
        data[qsizetype(i)] = QCPGraphData(key, value);
    }
    Log.DisableComponents = false;
    // Keys that already rise (row numbers, or a log in time order) are not sorted again:
    // the check is one pass, a sort of a long log's 180,000 points many.
    const bool sorted = !xNumbers || std::is_sorted(data.cbegin(), data.cend(), [](const QCPGraphData &a, const QCPGraphData &b) {
                            return a.key < b.key;
                        });
    Series->data()->set(data, sorted);
    ProgressBar1->setValue(0);
}

void TMainForm::AddSeries()
{
    const QModelIndex cur = StringGrid1->currentIndex();
    const int c = cur.column(), r = cur.row();
    TQLGData *log = LogAt(c);
    QCPAxisRect *band = AxisOf(r);
    if (!log || !band || SeriesOf(c, r)) return;
    const QString name = Grid.Cells(0, r);
    if (!log->LogData.FindField(name)) return;
    const bool first = LogChart->graphCount() == 0;
    QCPGraph *g = LogChart->AddSeries(band);
    QColor colour = DefaultSeriesColour();
    if (const std::optional<TChartChannel> s = ChartSettings.Channel(name, c)) colour = ColorToQColor(s->Colour);
    if (ScatterButton->isChecked()) {
        g->setLineStyle(QCPGraph::lsNone);
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, 4));
        g->setPen(QPen(colour, 1));
    } else {
        g->setLineStyle(QCPGraph::lsLine);
        g->setPen(QPen(colour, 2));
    }
    g->setProperty("quillonField", name);
    g->setProperty("quillonLog", c);
    g->setProperty("quillonTag", ActiveLog);
    ProgressBar1->setRange(0, std::max(log->LogData.RecordCount(), 1));
    if (!FillSeries(g, *log, name)) {
        LogChart->RemoveSeries(g);
        // A band made for this series alone goes with it.
        if (band->graphs().isEmpty()) {
            ClearAxis(r);
            if (!LogChart->Bands().empty()) LogChart->Restack(false);
        }
        return;
    }
    Grid.SetObjects(c, r, g);
    if (first) LogChart->RescaleKeys();
    LogChart->RescaleValues(band);
}

void TMainForm::AddtoChart1Click()
{
    const QModelIndex cur = StringGrid1->currentIndex();
    if (!cur.isValid() || cur.column() == 0 || cur.row() < 1 || !LogAt(SelectedLog)) return;
    TWaitCursor wait;
    AddAxis();
    AddSeries();
    // Drawn once when the event loop next turns, however many were added.
    LogChart->replot(QCustomPlot::rpQueuedReplot);
    RepaintGrid();
    ProgressBar1->setValue(0);
}

void TMainForm::ClearSeries(int ACol, int ARow)
{
    if (QCPGraph *g = SeriesOf(ACol, ARow)) LogChart->RemoveSeries(g);
    Grid.SetObjects(ACol, ARow, nullptr);
}

void TMainForm::ClearAxis(int ARow)
{
    QCPAxisRect *band = AxisOf(ARow);
    if (!band || band->graphs().size() > 1) return;
    LogChart->RemoveBand(band);
    Grid.SetObjects(0, ARow, nullptr);
}

void TMainForm::RemoveSeries()
{
    const QModelIndex cur = StringGrid1->currentIndex();
    ClearSeries(cur.column(), cur.row());
    LogChart->Restack(true);
}

void TMainForm::RemoveAxis()
{
    const int r = StringGrid1->currentIndex().row();
    ClearAxis(r);
    if (!LogChart->Bands().empty()) LogChart->Restack(false);
    LogChart->replot();
}

void TMainForm::RemovefromChart1Click()
{
    const QModelIndex cur = StringGrid1->currentIndex();
    if (cur.row() < 1) return;
    if (AxisOf(cur.row())) RemoveAxis();
    if (SeriesOf(cur.column(), cur.row())) RemoveSeries();
    LogChart->replot();
    RepaintGrid();
}

void TMainForm::RefillSeriesOf(TQLGData &Log)
{
    for (int r = 1; r < Grid.RowCount(); ++r)
        for (int c = 1; c < Grid.ColCount(); ++c)
            if (QCPGraph *g = SeriesOf(c, r); g && LogAt(c) == &Log) FillSeries(g, Log, Grid.Cells(0, r));
}

// ---------------------------------------------------------------- ordering

void TMainForm::SortonthisChannel1Click()
{
    const int r = StringGrid1->currentIndex().row();
    if (r < 1 || Grid.Cells(0, r).isEmpty()) return;
    XLabels = Grid.Cells(0, r);
    SortLogs();
}

void TMainForm::SortonLapID()
{
    XLabels = QStringLiteral("LapID");
    SortLogs();
}

void TMainForm::UnSortData1Click()
{
    XLabels = DefaultSort;
    SortLogs();
}

void TMainForm::SortLogs()
{
    TWaitCursor wait;
    for (const auto &l : m_logs) {
        TkbmMemTable &t = l->LogData;
        if (!t.Active()) continue;
        l->DisableComponents = true;
        l->XLabels = XLabels;
        if (t.FindField(XLabels)) t.SortOn(XLabels);
        else if (t.FindField(DefaultSort)) t.SortOn(DefaultSort);
        l->DisableComponents = false;
        t.First();
        RefillSeriesOf(*l);
    }
    if (LogChart->graphCount() > 0) LogChart->RescaleKeys();
    LogChart->replot();
    RepaintGrid();
}

// ---------------------------------------------------------------- smoothing and trimming

void TMainForm::SmoothenSeries(QCPGraph *Series, int FilterLevel)
{
    if (!Series) return;
    QSharedPointer<QCPGraphDataContainer> d = Series->data();
    std::vector<double> y;
    y.reserve(size_t(d->size()));
    for (auto it = d->constBegin(); it != d->constEnd(); ++it) y.push_back(it->value);
    if (y.size() < 2) return;
    SmoothenValues(y, FilterLevel);
    size_t i = 0;
    for (auto it = d->begin(); it != d->end(); ++it) it->value = y[i++];
    LogChart->replot();
}

void TMainForm::SeriesClick(QCPGraph *Series, int ValueIndex, Qt::KeyboardModifiers Shift)
{
    if (!(Shift & Qt::ShiftModifier) || !Series) return;
    if (StartValueIndex == 0) {
        StartValueIndex = ValueIndex;
        if (StartValueIndex != 0) LogChart->setCursor(Qt::CrossCursor);
        return;
    }
    const int from = StartValueIndex;
    StartValueIndex = 0;
    LogChart->unsetCursor();
    if (ValueIndex <= from) return;
    TQLGData *log = LogAt(Series->property("quillonLog").toInt());
    if (!log || Series->dataCount() < 2) return;
    TWaitCursor wait;
    TkbmMemTable &t = log->LogData;
    ProgressBar1->setRange(0, t.RecordCount() + (ValueIndex - from) + LogChart->graphCount());
    ProgressBar1->setValue(0);
    log->DisableComponents = true;
    t.DisableControls();
    TrimLogStart(t, from, ValueIndex, [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); });
    t.EnableControls();
    log->DisableComponents = false;
    const int col = log->LogNumber;
    const QString header = Grid.Cells(col, 0);
    if (!header.startsWith(QLatin1Char('*'))) Grid.SetCells(col, 0, QStringLiteral("*") + header);
    RefillSeriesOf(*log);
    t.First();
    ProgressBar1->setValue(0);
    LogChart->replot();
    RepaintGrid();
}

// ---------------------------------------------------------------- cursor

void TMainForm::CursorToolChange(double Key)
{
    if (LogChart->ButtonDown() || LockedCursor) return;
    for (const auto &l : m_logs) {
        TkbmMemTable &t = l->LogData;
        if (!t.Active()) continue;
        const int row = NearestRow(t, t.IndexFieldNames().isEmpty() ? XLabels : t.IndexFieldNames(), Key);
        if (row < 0) continue;
        if (t.RecNo() != row + 1) t.SetRecNo(row + 1);
        if (!m_host.Link || !m_host.Link->AnaliserMode()) continue;
        try {
            m_host.Link->TranslateDataLog(MemTableLogRow(t));
        } catch (const ELogFieldMissing &) {
            // A log without the live channels moves in the grid only.
        }
    }
}

void TMainForm::LogChartDblClick()
{
    LockedCursor = !LockedCursor;
    LockLabel->setText(LockedCursor ? QStringLiteral("Cursor locked") : QString());
}

// ---------------------------------------------------------------- saving

void TMainForm::SaveLogFile1Click()
{
    TQLGData *log = LogAt(SelectedLog);
    if (SelectedLog <= 0 || !log || !log->LogData.Active()) return;
    SaveLog(*log);
}

bool TMainForm::SaveLog(TQLGData &Log)
{
    TQLGData *log = &Log;
    if (!log->LogData.Active()) return false;
    TFileDialogOptions o;
    o.Folder = m_saveFolder;
    o.FileName = log->LogFileName;
    o.Filter = QStringLiteral("VYK Data Logs|*.QLG");
    const std::optional<QString> file = Dialogs().SaveFile(o);
    if (!file || file->isEmpty()) return false;
    const QString name = WithLogExtension(*file);
    try {
        // Every row of the log as it stands, once, straight from the working table:
        // the export table (perhaps a recording's) is not involved.
        log->SaveToLogFile(name);
    } catch (const EDatabaseError &e) {
        Dialogs().Error(e.Message);
        return false;
    }
    std::erase(m_unsavedRecordings, log);
    return true;
}

void TMainForm::TabSheet3Enter()
{
    if (const TQLGData *log = LogAt(SelectedLog)) FillSession(*log);
}

void TMainForm::Button1Click()
{
    TQLGData *log = LogAt(SelectedLog);
    if (!log) return;
    log->Driver = DriverEdit->text();
    log->Track = TrackEdit->text();
    log->Event = EventEdit->text();
    log->LogDate = QDateTime(DateEdit->date(), QTime());
    log->TrackCondition = TrackConditionMemo->toPlainText();
    log->Vehicle = DescriptionMemo->toPlainText();
    log->Engine = EngineMemo->toPlainText();
    log->Weather = WeatherMemo->toPlainText();
    log->MemoStr = CommentsMemo->toPlainText();
    try {
        log->SaveLogFile();
    } catch (const EDatabaseError &e) {
        Dialogs().Error(e.Message);
    }
}

// ---------------------------------------------------------------- the dialogs

void TMainForm::SetChartSpan1Click()
{
    const QModelIndex cur = StringGrid1->currentIndex();
    const int c = cur.column(), r = cur.row();
    QCPAxisRect *band = AxisOf(r);
    if (c == 0 || !band || !LogAt(c)) return;
    QCPAxis *y = LogChart->ValueAxis(band);
    // A row charted only for another log shows and sets that log's series.
    QCPGraph *series = SeriesOf(c, r);
    for (int other = 1; !series && other < Grid.ColCount(); ++other) series = SeriesOf(other, r);
    TChartSpan s;
    s.Min = y->range().lower;
    s.Max = y->range().upper;
    const auto fixed = y->ticker().dynamicCast<QCPAxisTickerFixed>();
    s.GridInc = fixed ? GridDivisions(s.Min, s.Max, fixed->tickStep()) : 0;
    s.Colour = series ? series->pen().color() : QColor(Qt::white);
    s.Vgrid = y->grid()->visible();
    s.HGrid = LogChart->BottomAxis()->visible();
    s.BackColour = LogChart->BackColour();
    s.AxisColour = y->tickLabelColor();
    s.GridColour = LogChart->BottomGridColour();
    bool accept = false, save = false;
    frmSetChart->ShowForm(s, accept, save, Grid.Cells(0, r));
    if (!accept) return;
    y->setRange(s.Min, s.Max);
    y->setProperty("quillonFixed", true);
    if (series) {
        QPen pen = series->pen();
        pen.setColor(s.Colour);
        series->setPen(pen);
        QCPScatterStyle sc = series->scatterStyle();
        if (!sc.isNone()) {
            sc.setBrush(s.Colour);
            series->setScatterStyle(sc);
        }
    }
    y->grid()->setVisible(s.Vgrid);
    if (!y->property("quillonOverlay").toBool()) y->setBasePen(QPen(s.AxisColour));
    const double inc = AxisIncrement(s.Min, s.Max, s.GridInc);
    if (inc > 0) {
        y->setTicker(BoundedFixedTicker(inc));
    } else {
        y->setTicker(QSharedPointer<QCPAxisTicker>::create());
    }
    LogChart->BottomAxis()->setVisible(s.HGrid);
    LogChart->SetBackColour(s.BackColour);
    LogChart->SetBottomGridColour(s.GridColour);
    y->setTickLabelColor(s.AxisColour);
    if (!y->property("quillonOverlay").toBool()) y->setLabelColor(s.AxisColour);
    y->setTickPen(QPen(s.GridColour));
    y->setSubTickPen(QPen(s.GridColour));
    y->grid()->setPen(QPen(s.GridColour, 0, Qt::DotLine));
    LogChart->SetBottomLabelColour(s.AxisColour);
    LogChart->replot();
    RepaintGrid();
    if (!save) return;
    TChartGlobal g{s.HGrid, QColorToColor(s.BackColour), QColorToColor(s.GridColour), QColorToColor(s.AxisColour)};
    TChartChannel ch{s.Min, s.Max, QColorToColor(s.Colour), s.GridInc, s.Vgrid};
    try {
        ChartSettings.Store(g, Grid.Cells(0, r), c, ch);
    } catch (const EDatabaseError &e) {
        // What the chart shows stays; only keeping it failed.
        Dialogs().Error(QStringLiteral("The chart settings could not be saved: %1").arg(e.Message));
    }
}

void TMainForm::SelectChannels1Click()
{
    TQLGData *log = LogAt(SelectedLog);
    if (!log || !log->LogData.Active()) return;
    frmFieldSelect->PCurrentLog = &log->LogData;
    log->DisableComponents = true;
    try {
        frmFieldSelect->FormShow();
        bound::RunModal(*frmFieldSelect);
    } catch (const EDatabaseError &e) {
        Dialogs().Error(e.Message);
    }
    log->LogData.SetFilter(log->DataFilter);
    log->LogData.SetFiltered(true);
    log->DisableComponents = false;
    log->LogData.First();
}

} // namespace quillon::logwindows

#include "moc_LogAnalyser.cpp"
