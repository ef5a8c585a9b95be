// The aux outputs screen: creation, the model's view, the lists, the mode handlers,
// the refresh and save, the notes. The throttle page's commands and sensor buttons
// are in AuxOutThrottlePage.cpp.
#include "AuxOutputs.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

#include "AuxOutLogic.h"
#include "AuxOutTable.h"
#include "ChartKit.h"
#include "NumberFormat.h"
#include "ScreenView.h"
#include "ScreenWalks.h"
#include "VYKCheckBox.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"
#include "VykCombo.h"
#include "VykGrid.h"

using namespace quillon::screens;
using namespace quillon::config;

namespace quillon::config {

// A PWM grid's chart: the grid draws its duty row through it; percentages are
// labelled by their number.
class TPwmChart : public quillon::bound::TGridChart
{
public:
    explicit TPwmChart(quillon::chart::TChartKit &Chart) : FChart(Chart) {}
    void ClearSeries() override { FChart.ClearSeries(); }
    void AddPoint(double Value, const QString &Label) override
    {
        QString label = Label;
        if (label.endsWith(QLatin1String(" %"))) label.chop(2);
        FChart.AddPoint(Value, label);
    }

private:
    quillon::chart::TChartKit &FChart;
};

} // namespace quillon::config

namespace {

// The chart's value axis: a duty of 0 to 255 with room above.
constexpr double AuxOutPwmChartTop = 260;

} // namespace

TfrmAuxOutputs::TfrmAuxOutputs(TVykComPort *ComPort1, TAuxOutputsHost Host, QWidget *AOwner)
    : TScreenFrame(kAuxOutputsScreen, ComPort1, AOwner), FHost(std::move(Host)), FTable(AuxOutScreenTable())
{
    setWindowTitle(QStringLiteral("Aux Outputs"));
    FormCreate();
}

TfrmAuxOutputs::~TfrmAuxOutputs()
{
    // The grids go with the widgets; they must not draw into the adaptors first.
    for (TVykGrid *g : PWMGrids)
        if (g) g->SetDisplayChart(nullptr);
}

// ---------------------------------------------------------------- creation

void TfrmAuxOutputs::FindParts()
{
    PageControl1 = Components.As<QTabWidget>(QStringLiteral("PageControl1"));
    Aux9PageControl = Components.As<QTabWidget>(QStringLiteral("Aux9PageControl"));
    PWMBaseFrq = Components.As<TVykCombo>(QStringLiteral("PWMBaseFrq"));
    Label222 = Components.As<QLabel>(QStringLiteral("Label222"));
    Label220 = Components.As<QLabel>(QStringLiteral("Label220"));
    for (int n = 1; n <= AuxOutputCount; ++n) {
        const TAuxOutputNames &a = AuxOutputNames(n);
        ModeCombos[size_t(n - 1)] = Components.As<TVykCombo>(a.Mode);
        NotesEdits[size_t(n - 1)] = Components.As<QLineEdit>(a.Notes);
        // The option pages are chosen by the mode, not by the user.
        if (auto *pages = Components.As<QTabWidget>(a.Pages)) pages->tabBar()->hide();
        if (n <= PwmOutputCount) PWMGrids[size_t(n - 1)] = Components.As<TVykGrid>(a.Grid);
        // Room for the longest value text ("121.07 InHg") whatever list a combo holds.
        for (const QString &t : a.Thresholds) {
            auto *c = Components.As<TVykCombo>(t);
            c->SetWidthInCharacters(11);
        }
    }
    // The sensor rows' captions sit level with their edits.
    for (const TThrottleSensor &sensor : ThrottleSensors())
        for (const char *edit : {sensor.Start, sensor.End})
            if (QLabel *l = Components.CaptionLabel(QLatin1String(edit))) {
                l->setMinimumHeight(Components.Widget(QLatin1String(edit))->sizeHint().height());
                l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            }
    for (QLabel *status : {Label222, Label220}) {
        status->setAlignment(Qt::AlignCenter);
        status->setStyleSheet(QStringLiteral("color: red;"));
        status->setMinimumWidth(status->fontMetrics().horizontalAdvance(QLatin1String(ThrottleWaitMessage)) + 40);
    }
}

void TfrmAuxOutputs::BuildCharts()
{
    for (int n = 1; n <= PwmOutputCount; ++n) {
        const TAuxOutputNames &a = AuxOutputNames(n);
        QWidget *panel = Components.Widget(a.ChartPanel);
        auto *chart = new quillon::chart::TChartKit(panel);
        chart->setObjectName(a.Series);
        chart->SetStyle(quillon::chart::TChartStyle::LineAndPoints);
        chart->SetAxisTitles(QString(), QStringLiteral("Duty"));
        chart->SetValueRange(0, AuxOutPwmChartTop);
        chart->setMinimumHeight(160);
        if (QLayout *l = panel->layout()) {
            // The panel's packing spacer gives way to the chart.
            while (l->count() > 0) delete l->takeAt(0);
            l->addWidget(chart);
        }
        Components.Add(chart);
        PWMCharts[size_t(n - 1)] = chart;
        FChartAdaptors.push_back(std::make_unique<TPwmChart>(*chart));
        PWMGrids[size_t(n - 1)]->SetDisplayChart(FChartAdaptors.back().get());
    }
}

void TfrmAuxOutputs::ScrollContent()
{
    // The widest pages need more than lies beside the menu window on a laptop's
    // screen: they scroll there instead of pushing the window over the menu window.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ContentScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Sideways only: the pages keep their height, as they had without the scrolling.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sideways bar goes above the pages, under the screen's title bar: the gauges
    // window keeps the bottom right corner of the display, where a bar at the foot of
    // the pages would lie under it on a laptop's screen. It shows only while the pages
    // are wider than the window.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *bar = new QScrollBar(Qt::Horizontal);
    bar->setObjectName(QStringLiteral("ContentScrollBar"));
    bar->hide();
    QScrollBar *inner = scroll->horizontalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, bar, [bar, inner](int Min, int Max) {
        bar->setRange(Min, Max);
        bar->setPageStep(inner->pageStep());
        bar->setSingleStep(inner->singleStep());
        bar->setVisible(Max > Min);
    });
    connect(inner, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    connect(bar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    auto *pages = new QWidget;
    pages->setObjectName(QStringLiteral("ContentPages"));
    auto *column = new QVBoxLayout(pages);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(scroll, 1);
    const int at = FrameSplitter->indexOf(Content);
    FrameSplitter->insertWidget(at, pages);
    scroll->setWidget(Content);
    FrameSplitter->setStretchFactor(at, 1);
}

void TfrmAuxOutputs::FormCreate()
{
    // The pages go into their scroll area while still empty: a widget moved under
    // another parent takes the style again with every widget beneath it, and for the
    // built pages that took most of the window's construction.
    ScrollContent();
    Problems = BuildTable(FTable);
    FindParts();
    BuildCharts();
    WireModes();
    WirePwmGrids();
    WireIdleEdits();
    WireNotes();
    WireThrottle();
    // Entering an output's tab makes its PWM grid and chart the current ones.
    connect(Aux9PageControl, &QTabWidget::currentChanged, this, [this](int Index) {
        for (int n = 1; n <= PwmOutputCount; ++n)
            if (Aux9PageControl->widget(Index) == Components.Widget(AuxTabName(n))) {
                CurrentPWMGrid = PWMGrids[size_t(n - 1)];
                CurrentPWMSeries = PWMCharts[size_t(n - 1)];
            }
    });
    // Sixteen outputs' tabs do not fit one row beside the menu window on a laptop.
    FOutputTabs = new quillon::screens::TWrapTabs(*Aux9PageControl);
    // The pages keep their height: they scroll sideways only.
    if (QLayout *l = Content->layout()) l->activate();
    if (auto *scroll = findChild<QScrollArea *>(QStringLiteral("ContentScroll")))
        scroll->setMinimumHeight(Content->minimumSizeHint().height());
    // As wide as the pages where the display has the room (the lay-out beside the menu
    // window narrows it where it has not, and the pages scroll there).
    if (QLayout *l = Content->layout()) l->activate();
    resize(std::max(980, Content->sizeHint().width()), 720);
    PageControl1->setCurrentIndex(0);
    Aux9PageControl->setCurrentIndex(0);
    InitializeScreen();
}

// ---------------------------------------------------------------- lists

void TfrmAuxOutputs::BuildValueLists()
{
    const TVykComPort &port = *ComPort1();
    RpmValueList = quillon::config::RpmValueList();
    TpsValueList = quillon::config::TpsValueList();
    TempValueList = quillon::config::TempValueList(port.TempConversion());
    LoadValueList = quillon::config::LoadValueList(port.pressConversion());
    ++FListGeneration;
    ValueListsBuilt = true;
}

void TfrmAuxOutputs::RebuildUnitLists()
{
    const TVykComPort &port = *ComPort1();
    TempValueList = quillon::config::TempValueList(port.TempConversion());
    LoadValueList = quillon::config::LoadValueList(port.pressConversion());
    // The combos holding the old texts take the new ones at their next showing.
    ++FListGeneration;
}

void TfrmAuxOutputs::ResetScreen()
{
    TVykComPort &port = *ComPort1();
    RebuildUnitLists();
    TViewState s;
    SetVisible(s, QLatin1String(ThrottleTabName), ThrottlePageShown(port.ECUModel()));
    ApplyView(s);
    if (const std::optional<QStringList> motors = ControlMotorItems(port.ECUModel()))
        for (int n = 1; n <= 4; ++n) {
            auto *c = Components.As<TVykCombo>(AuxOutputNames(n).ContMotor);
            c->clear();
            c->addItems(*motors);
        }
    for (TVykCombo *c : ModeCombos) c->InitialiseObject();
}

// ---------------------------------------------------------------- model and version

void TfrmAuxOutputs::ApplyView(const TViewState &State)
{
    ApplyViewState(State, Components);
    GreyTabs();
    if (FOutputTabs) FOutputTabs->Sync();
}

void TfrmAuxOutputs::GreyTabs()
{
    QTabBar *bar = Aux9PageControl->tabBar();
    for (int n = 5; n <= 8; ++n) {
        const int i = Aux9PageControl->indexOf(Components.Widget(AuxTabName(n)));
        if (i < 0) continue;
        bar->setTabTextColor(i, Aux9PageControl->isTabEnabled(i) ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
    }
}

void TfrmAuxOutputs::InitializeForm(uint16_t UnitType, uint8_t ECUVersion)
{
    (void)ECUVersion; // the link's version counts
    ApplyView(AuxModelView(AuxUnitOf(TUnitInfo::Of(*ComPort1(), UnitType))));
    for (int n = 5; n <= AuxOutputCount; ++n) ModeCombos[size_t(n - 1)]->InitialiseObject();
}

void TfrmAuxOutputs::FormActivate()
{
    for (const char *name : {"TPSASensorStart1", "TPSASensorEnd1"})
        if (auto *e = Components.As<TVYKSpinEdit>(QLatin1String(name))) e->ReadFromECU();
    ApplyView(AuxActivateView(AuxUnitOf(TUnitInfo::Of(*ComPort1(), ComPort1()->ECUModel()))));
}

void TfrmAuxOutputs::AfterShow() { FormActivate(); }

void TfrmAuxOutputs::changeEvent(QEvent *Event)
{
    TScreenFrame::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmAuxOutputs::ChangeFeatures()
{
    for (TVykCombo *c : ModeCombos) c->InitialiseObject();
}

// ---------------------------------------------------------------- showing a mode

int TfrmAuxOutputs::ModeOf(int Output) const
{
    const TVykCombo *c = ModeCombos[size_t(Output - 1)];
    const int i = c->ItemIndex();
    if (i < 0) return 0;
    return i < c->Values().size() ? c->Values().at(i).toInt() : i;
}

void TfrmAuxOutputs::WireModes()
{
    for (int n = 1; n <= AuxOutputCount; ++n) {
        TVykCombo *c = ModeCombos[size_t(n - 1)];
        c->OnInitialiseObject = [this, c, n] {
            const TItems items = AuxModeItems(n, ComPort1()->ECUModel(), ComPort1()->ECUVersion());
            c->clear();
            c->addItems(items.Texts);
            c->SetValues(items.Values);
            c->SetUseValues(true);
        };
        c->OnAfterReadFromECU = [this, n](int32_t) { SetAuxOutputs(n); };
        c->OnAfterWritetoECU = [this, c, n] {
            SetAuxOutputs(n);
            // The new mode reads the output's record otherwise, and may have brought
            // fields inside their records: every control of the output shows it anew.
            ReadWithinWalk(Components, Components.Widget(AuxOutputNames(n).Tab), c);
        };
        c->OnChange = [this, n] {
            SetAuxOutputs(n);
            if (n <= 4) ModeChanged(n);
        };
    }
}

void TfrmAuxOutputs::ModeChanged(int Output)
{
    // In idle control the PWM table is the ECU's; the idle edits are the user's.
    const TAuxOutputNames &a = AuxOutputNames(Output);
    const bool idle = ModeOf(Output) == IdleControlMode;
    PWMGrids[size_t(Output - 1)]->SetReadOnly(idle);
    for (const QString &name : {a.IdleVac, a.TargetIdle, a.FreqEdit}) {
        // Output 4's idle vacuum keeps its state.
        if (Output == 4 && name == a.IdleVac) continue;
        if (auto *e = Components.As<TVYKSpinEdit>(name)) e->setReadOnly(!idle);
    }
}

void TfrmAuxOutputs::AssignList(int Output, int Group, const QStringList *List, bool OffOnly)
{
    const TAuxOutputNames &a = AuxOutputNames(Output);
    auto &held = FGroupList[size_t(Output - 1)][size_t(Group)];
    auto &generation = FGroupGeneration[size_t(Output - 1)][size_t(Group)];
    const bool same = OffOnly ? held == nullptr && generation == -1 : held == List && generation == FListGeneration;
    if (same) return;
    held = OffOnly ? nullptr : List;
    generation = OffOnly ? -1 : FListGeneration;
    static const QStringList off{QStringLiteral("Off")};
    for (int k = 0; k < 4; ++k) {
        auto *c = Components.As<TVykCombo>(a.Thresholds[size_t(4 * Group + k)]);
        c->clear();
        c->addItems(OffOnly ? off : *List);
        // A new list leaves no row selected; the bytes in the image still hold.
        c->ReadFromECU();
    }
}

void TfrmAuxOutputs::SetAuxOutputs(int Output)
{
    const TVykComPort &port = *ComPort1();
    const TAuxOutputNames &a = AuxOutputNames(Output);
    const bool lower = Output <= PwmOutputCount;
    if (lower) {
        CurrentPWMGrid = PWMGrids[size_t(Output - 1)];
        CurrentPWMSeries = PWMCharts[size_t(Output - 1)];
    }
    if (QWidget *panel = Components.Widget(QLatin1String(BasePwmPanelName))) panel->setVisible(port.ECUModel() < 100);
    if (lower) {
        const bool shown = port.ECUModel() > 81;
        Components.Widget(a.Freq)->setVisible(shown);
        if (QLabel *l = Components.CaptionLabel(a.Freq)) l->setVisible(shown);
    }

    TVykCombo *selector = ModeCombos[size_t(Output - 1)];
    const int mode = ModeOf(Output);
    if (selector->ItemIndex() >= 0)
        if (auto *heading = Components.As<QLabel>(a.Heading)) heading->setText(selector->currentText());

    const TAuxModeView v = AuxModeView(mode, port.pressConversion());
    const int previous = FShownMode[size_t(Output - 1)];
    FShownMode[size_t(Output - 1)] = mode;
    // The duty cells read signed in idle control: a mode change shows them anew.
    if (lower && previous != mode && (previous == IdleControlMode || mode == IdleControlMode)) {
        TVykGrid *grid = PWMGrids[size_t(Output - 1)];
        for (int c = 1; c < grid->ColCount(); ++c) grid->SetCellValue(c, 1);
        grid->RefreshChart();
    }
    if (!v.Changes) return;

    if (v.Page) {
        auto *pages = Components.As<QTabWidget>(a.Pages);
        // Outputs 9 to 16 have the conditions page and an empty one.
        pages->setCurrentIndex(lower ? *v.Page : (*v.Page == 0 ? 0 : 1));
    }
    const auto list = [this](TThresholdList L) -> const QStringList * {
        switch (L) {
        case TThresholdList::Rpm: return &RpmValueList;
        case TThresholdList::Load: return &LoadValueList;
        case TThresholdList::Tps: return &TpsValueList;
        case TThresholdList::Temp: return &TempValueList;
        default: return nullptr;
        }
    };
    const std::pair<TThresholdList, const std::optional<QStringList> *> groups[2] = {{v.ListA, &v.CaptionsA},
                                                                                      {v.ListB, &v.CaptionsB}};
    const std::optional<bool> enabled[2] = {v.EnabledA, v.EnabledB};
    for (int g = 0; g < 2; ++g) {
        if (groups[g].first != TThresholdList::Keep)
            AssignList(Output, g, list(groups[g].first), groups[g].first == TThresholdList::OffOnly);
        for (int k = 0; k < 4; ++k) {
            const QString &name = a.Thresholds[size_t(4 * g + k)];
            QLabel *label = Components.CaptionLabel(name);
            if (*groups[g].second && label) label->setText((**groups[g].second)[k]);
            if (enabled[g]) {
                Components.Widget(name)->setEnabled(*enabled[g]);
                if (label) label->setEnabled(*enabled[g]);
            }
        }
    }
    if (!lower) return;
    TVykGrid *grid = PWMGrids[size_t(Output - 1)];
    if (v.Pwm) SetupPwm(Output, mode);
    if (v.Idle) {
        grid->setEnabled(false);
        for (const QString &name : {a.TargetIdle, a.FreqEdit})
            if (auto *e = Components.As<TVYKSpinEdit>(name)) e->setReadOnly(false);
    }
}

void TfrmAuxOutputs::SetupPwm(int Output, int Mode)
{
    const TVykComPort &port = *ComPort1();
    const TAuxOutputNames &a = AuxOutputNames(Output);
    TVykGrid *grid = PWMGrids[size_t(Output - 1)];
    const TPwmLayout p = PwmLayout(Mode, port.pressConversion(), port.SpeedConversion());
    const int before = grid->ColCount();
    grid->SetColCount(p.Columns);
    grid->setEnabled(true);
    PWMCharts[size_t(Output - 1)]->SetValueRange(0, AuxOutPwmChartTop);
    for (int c = 0; c < grid->ColCount(); ++c) grid->SetCells(c, 0, QString());
    grid->SetCells(0, 0, p.Title);
    grid->SetCells(0, 1, QStringLiteral("Duty"));
    for (int c = 1; c < p.Columns; ++c) grid->SetCells(c, 0, p.Headings[c - 1]);
    // Columns as wide as the widest heading, so that most of the table shows at once.
    int widest = grid->fontMetrics().horizontalAdvance(QStringLiteral("Duty"));
    for (const QString &h : p.Headings + QStringList{p.Title, QStringLiteral("-000")})
        widest = std::max(widest, grid->fontMetrics().horizontalAdvance(h));
    grid->SetDefaultColWidth(widest + 14);
    // Columns the narrower table did not read are read now.
    if (p.Columns > before) grid->ReadGridFromECU();
    else for (int c = 1; c < grid->ColCount(); ++c) grid->SetCellValue(c, 1);
    grid->RefreshChart();
    for (const QString &name : {a.TargetIdle, a.FreqEdit})
        if (auto *e = Components.As<TVYKSpinEdit>(name)) e->setReadOnly(true);
}

// ---------------------------------------------------------------- PWM grids

void TfrmAuxOutputs::WirePwmGrids()
{
    for (int n = 1; n <= PwmOutputCount; ++n) {
        TVykGrid *g = PWMGrids[size_t(n - 1)];
        g->OnCalcCellValue = [this, n](int, int, int BaseValue, double &CalcValue) {
            CalcValue = PwmShown(uint16_t(BaseValue), ModeOf(n));
        };
        g->OnUnCalcCellValue = [this, g, n](int ACol, int ARow, const QString &CellValue, int &CalcValue) {
            const std::optional<double> v = quillon::StrToFloat(CellValue.trimmed());
            CalcValue = v ? int(std::clamp<int64_t>(PwmRaw(*v, ModeOf(n)), -1, 0x10000)) : g->GetBaseValue(ACol, ARow);
        };
        g->SetCells(0, 1, QStringLiteral("Duty"));
    }
}

// ---------------------------------------------------------------- idle edits

void TfrmAuxOutputs::WireIdleEdits()
{
    TVykComPort *port = ComPort1();
    for (int n = 1; n <= PwmOutputCount; ++n) {
        const TAuxOutputNames &a = AuxOutputNames(n);
        auto *vac = Components.As<TVYKSpinEdit>(a.IdleVac);
        // Shown with the decimals of the unit of the moment, so the text reads back as
        // the raw value it shows.
        vac->SetValueType(quillon::bound::vtFloat);
        vac->SetDecimal(IdleVacDecimals(port->pressConversion()));
        vac->OnCalcBaseValue = [port, vac](uint16_t Raw, QString &Text) {
            vac->SetDecimal(IdleVacDecimals(port->pressConversion()));
            Text = IdleVacShown(Raw, port->pressConversion());
        };
        vac->OnCalcValueBase = [port](uint16_t &Raw, const QString &Text) {
            const std::optional<double> v = quillon::StrToFloat(Text.trimmed());
            if (!v) throw std::invalid_argument("not a number");
            Raw = IdleVacTypedRaw(*v, port->pressConversion());
        };
        // A value at or above the edit's maximum is held there.
        for (const QString &name : {a.FreqEdit, a.MaxSteps}) {
            auto *e = Components.As<TVYKSpinEdit>(name);
            e->OnChange = [e] {
                if (e->MaxValue() != 0 && e->Value() >= e->MaxValue() && e->Value() != e->MaxValue())
                    e->SetValue(e->MaxValue());
            };
        }
    }
}

// ---------------------------------------------------------------- notes

std::span<uint8_t> TfrmAuxOutputs::Notes()
{
    if (FHost.AuxNotesImage) return FHost.AuxNotesImage();
    return FOwnNotes;
}

void TfrmAuxOutputs::WireNotes()
{
    for (int n = 1; n <= AuxOutputCount; ++n) {
        QLineEdit *e = NotesEdits[size_t(n - 1)];
        e->setMaxLength(AuxNoteEditChars);
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(AuxNoteEditChars, QChar(u'n'))) / 2);
        // Every change is stored at once, so a tune saved with the cursor still in the
        // note keeps it.
        connect(e, &QLineEdit::textEdited, this, [this, n](const QString &Text) { WriteAuxNote(Notes(), n, Text); });
    }
}

// ---------------------------------------------------------------- refresh and save

bool TfrmAuxOutputs::ReadECUBuffer()
{
    InitializeScreen();
    ReadECUBufferWalk(Components);
    const std::span<const uint8_t> notes = Notes();
    for (int n = 1; n <= AuxOutputCount; ++n) NotesEdits[size_t(n - 1)]->setText(ReadAuxNote(notes, n));
    return true;
}

void TfrmAuxOutputs::SaveToECU() { SaveToECUWalk(Components); }

void TfrmAuxOutputs::ReadFromECU() { ReadECUBufferWalk(Components); }

void TfrmAuxOutputs::Writeignitioncuttable(int32_t Datavalue) { ComPort1()->Writeignitioncuttable(Datavalue); }

// ---------------------------------------------------------------- live data

void TfrmAuxOutputs::LiveRefresh()
{
    // A replayed log is not the ECU: its counts calibrate nothing.
    if (!ComPort1()->AnaliserMode()) FLastDatagram = std::chrono::steady_clock::now();
}

bool TfrmAuxOutputs::LiveDataFresh() const
{
    if (!FLastDatagram) return false;
    return std::chrono::steady_clock::now() - *FLastDatagram <= std::chrono::milliseconds(LiveDataFreshMs);
}

#include "moc_AuxOutputs.cpp"
