// The auxiliaries screen: creation, the model set-up, the refresh from the image,
// the lists and pages of each refresh, and the live labels. The analogue inputs'
// pages and their table operations are in AuxilariesInputs.cpp; the page logic of the
// digital inputs, anti-lag and protection in AuxilariesPages.cpp.
#include "Auxilaries.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

#include "AuxInLogic.h"
#include "AuxInTable.h"
#include "ChartKit.h"
#include "LogTranslationGrid.h"
#include "NumberFormat.h"
#include "ScreenView.h"
#include "ScreenWalks.h"
#include "VykComPort.h"
#include "VykCombo.h"
#include "link/accessors/AccessorTable.h"
#include "platform/ClientDataSet.h"

using namespace quillon::screens;
using namespace quillon::config;

TfrmAuxilaries::TfrmAuxilaries(TVykComPort *ComPort1, TAuxilariesHost Host, QWidget *AOwner)
    : TScreenFrame(kAuxInputsScreen, ComPort1, AOwner), TrnTable(std::make_unique<TClientDataSet>()),
      FHost(std::move(Host)), FTable(AuxilariesTable(ComPort1))
{
    setWindowTitle(QStringLiteral("Auxiliaries"));
    FormCreate();
}

TfrmAuxilaries::~TfrmAuxilaries() = default;

QWidget *TfrmAuxilaries::W(const char *Name) const { return Components.Widget(QLatin1String(Name)); }

// ---------------------------------------------------------------- creation

void TfrmAuxilaries::FormCreate()
{
    Problems = BuildTable(FTable);
    PageControl1 = Components.As<QTabWidget>(QStringLiteral("PageControl1"));
    PageControl3 = Components.As<QTabWidget>(QStringLiteral("PageControl3"));
    PageControl4 = Components.As<QTabWidget>(QStringLiteral("PageControl4"));
    PageControl12 = Components.As<QTabWidget>(QStringLiteral("PageControl12"));
    if (auto *content = qobject_cast<QBoxLayout *>(Content->layout())) content->setContentsMargins(4, 4, 4, 4);
    // The page controls with flat buttons, and the circuits' option pages, which the
    // mode chooses (no tabs of their own).
    for (QTabWidget *tabs : {PageControl1, PageControl12}) tabs->setDocumentMode(true);
    for (const TAuxCircuitNames &c : AuxCircuitNames())
        if (auto *options = Components.As<QTabWidget>(QLatin1String(c.Options))) options->tabBar()->hide();

    BuildInputPages();
    BuildLambdaTable();
    AddUnitLabels();
    WireDigitalPage();
    WireAntiLagPage();
    WireProtectionPage();

    // The pop-up menu of every translation grid.
    AFRMenu = new QMenu(this);
    AFRMenu->setObjectName(QStringLiteral("AFRMenu"));
    ExtrapRows1 = AFRMenu->addAction(QStringLiteral("Interpolate Row"));
    ExtrapRows1->setObjectName(QStringLiteral("ExtrapRows1"));
    ExtrapRows1->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    ExtrapRows1->setShortcutContext(Qt::WidgetShortcut);
    connect(ExtrapRows1, &QAction::triggered, this, [this] { ExtrapRows1Click(); });
    std::vector<TLogTranslationGrid *> grids{TransAFR};
    for (const TInputPage &p : FInputs) grids.push_back(p.Grid);
    for (TLogTranslationGrid *g : grids) {
        g->addAction(ExtrapRows1);
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint &Pos) {
            FActiveGrid = g;
            AFRMenu->popup(g->viewport()->mapToGlobal(Pos));
        });
        g->installEventFilter(this);
    }

    // Entering an input's page or the lambda page makes its grid the one the menu acts on.
    connect(PageControl3, &QTabWidget::currentChanged, this, [this](int Index) {
        if (Index < 0 || Index >= int(FInputs.size())) return;
        FActiveGrid = FInputs[size_t(Index)].Grid;
        ShowLiveCounts(FInputs[size_t(Index)]);
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int Index) {
        if (Index == 0) FActiveGrid = FInputs[size_t(std::max(0, PageControl3->currentIndex()))].Grid;
        else if (PageControl1->widget(Index) == W("TabSheet5")) FActiveGrid = TransAFR;
    });

    // The traction control set-up is kept and refreshed but not offered.
    if (QWidget *tc = W("TractionPage")) PageControl4->setTabVisible(PageControl4->indexOf(tc), false);

    const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = scr ? scr->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(std::min(area.width(), 1040), std::min(area.height(), 740));
    PageControl1->setCurrentIndex(0);
    PageControl3->setCurrentIndex(0);
    InitializeScreen();
}

bool TfrmAuxilaries::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::FocusIn)
        if (auto *g = dynamic_cast<TLogTranslationGrid *>(Watched)) FActiveGrid = g;
    return TScreenFrame::eventFilter(Watched, Event);
}

// Puts Extras beside Field in Field's row of its form.
static void AuxJoinRow(QWidget *Field, const std::vector<QWidget *> &Extras)
{
    if (!Field || !Field->parentWidget()) return;
    auto *form = qobject_cast<QFormLayout *>(Field->parentWidget()->layout());
    if (!form) return;
    for (QWidget *e : Extras) {
        if (form->indexOf(e) < 0) continue;
        const QFormLayout::TakeRowResult r = form->takeRow(e);
        if (r.labelItem && r.labelItem->widget()) r.labelItem->widget()->hide();
        delete r.labelItem;
        delete r.fieldItem;
    }
    int row = -1;
    QFormLayout::ItemRole role{};
    form->getWidgetPosition(Field, &row, &role);
    if (row < 0) return;
    const QFormLayout::TakeRowResult r = form->takeRow(row);
    QWidget *label = r.labelItem ? r.labelItem->widget() : nullptr;
    delete r.labelItem;
    delete r.fieldItem;
    auto *box = new QWidget(Field->parentWidget());
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(Field);
    for (QWidget *e : Extras) h->addWidget(e);
    h->addStretch(1);
    if (label) form->insertRow(row, label, box);
    else form->insertRow(row, box);
}

void TfrmAuxilaries::AddUnitLabels()
{
    const auto unit = [this](const char *Field, const char *Text) {
        QWidget *f = W(Field);
        if (!f) return;
        auto *l = new QLabel(QLatin1String(Text), f->parentWidget());
        AuxJoinRow(f, {l});
    };
    unit("OnRpm", "RPM");
    unit("OnTPS", "TPS");
    unit("OffKPA", "Man. Pressure");
    unit("VYKEdit11", "RPM");
    unit("VYKEdit13", "%");
    unit("VYKEdit14", "seconds");
    for (const TAuxCircuitNames &c : AuxCircuitNames()) AuxJoinRow(W(c.IgnitionCut), {W(c.MsLabel)});
    for (int n = 1; n <= 8; ++n)
        AuxJoinRow(W(n <= 6 ? qPrintable(QStringLiteral("VykCombo%1").arg(9 + n)) : (n == 7 ? "VykCombo23" : "VykCombo24")),
                   {Components.Widget(QStringLiteral("VYKEdit%1").arg(14 + n)),
                    Components.Widget(QStringLiteral("CheckBox%1").arg(3 + n))});
    AuxJoinRow(W("VYKEdit23"), {W("CheckBox1")});
    AuxJoinRow(W("VYKEdit24"), {W("CheckBox2")});
    AuxJoinRow(W("VYKEdit25"), {W("CheckBox3")});
}

// ---------------------------------------------------------------- set-up and refresh

void TfrmAuxilaries::InitializeForm(uint16_t UnitType, uint8_t ECUVersion)
{
    (void)ECUVersion;
    ApplyViewState(AuxModelView(UnitType, ComPort1()->ECUModel()), Components);
    // The O2 sensor list of the firmware version; the next read chooses its item.
    if (auto *lamda = Components.As<TVykCombo>(QStringLiteral("Lamda"))) {
        const int index = lamda->ItemIndex();
        const QStringList items = AuxO2SensorList(ComPort1()->UnitVersion());
        lamda->clear();
        lamda->addItems(items);
        if (index < int(items.size())) lamda->SetItemIndex(index);
    }
    ApplyTabSheetColours();
}

void TfrmAuxilaries::BuildValueLists()
{
    RpmValueList = AuxRpmValueList();
    TpsValueList = AuxTpsValueList();
    LoadValueList = AuxLoadValueList(ComPort1()->pressConversion());
    ValueListsBuilt = true;
    if (const std::optional<QStringList> range = AuxOperatingRange(Param(quillon::accessors::RowOf(quillon::accessors::row_LoadSource1).Location)))
        for (const char *name : {"OpRange", "OpRange100"})
            if (auto *combo = Components.As<TVykCombo>(QLatin1String(name))) combo->addItems(*range);
    // The lambda table's fixed headings: 0 to 5500 mV.
    if (TransAFR)
        for (int i = 1; i < TransAFR->ColCount(); ++i)
            TransAFR->SetCells(i, 0, quillon::FormatFloat(QStringLiteral("####0"), 500.0 * i - 500.0));
}

namespace {

// New items for a combo, keeping the chosen item where the new list has it.
void AuxRefill(TVykCombo *Combo, const QStringList &Items)
{
    if (!Combo) return;
    const int index = Combo->ItemIndex();
    Combo->clear();
    Combo->addItems(Items);
    if (index >= 0 && index < int(Items.size())) Combo->SetItemIndex(index);
}

} // namespace

void TfrmAuxilaries::ResetScreen()
{
    LoadValueList = AuxLoadValueList(ComPort1()->pressConversion());
    AuxRefill(Components.As<TVykCombo>(QStringLiteral("OffKPA")), LoadValueList);
    if (const std::optional<QStringList> range = AuxOperatingRange(Param(quillon::accessors::RowOf(quillon::accessors::row_LoadSource1).Location)))
        for (const char *name : {"OpRange", "OpRange100"}) AuxRefill(Components.As<TVykCombo>(QLatin1String(name)), *range);
    ApplyViewState(AuxResetView(ComPort1()->ECUModel(), Param(quillon::accessors::RowOf(quillon::accessors::row_LoadSource1).Location),
                                 Param(quillon::accessors::RowOf(quillon::accessors::row_LoadSource2).Location)), Components);
    ApplyTabSheetColours();
}

void TfrmAuxilaries::AfterShow() { ResetScreen(); }

// The tabs of the first pages of inputs and circuits grey when disabled.
void TfrmAuxilaries::ApplyTabSheetColours()
{
    for (QTabWidget *tabs : {PageControl3, PageControl4}) {
        const int pages = std::min(tabs->count(), 5);
        for (int i = 0; i < pages; ++i)
            tabs->tabBar()->setTabTextColor(i, tabs->isTabEnabled(i) ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
    }
}

bool TfrmAuxilaries::ReadECUBuffer()
{
    InitializeScreen();
    ReadECUBufferWalk(Components);
    ApplyCountRanges();
    MarkOversizedRecords();
    EnableIgnitionCuts();
    DisplayGauges();
    return true;
}

void TfrmAuxilaries::LiveRefresh()
{
    // Only an input page that shows has labels to see; another page's labels are
    // brought up to date when it is shown.
    if (PageControl1->currentIndex() != 0) return;
    const int page = PageControl3->currentIndex();
    if (page >= 0 && page < int(FInputs.size())) ShowLiveCounts(FInputs[size_t(page)]);
}

void TfrmAuxilaries::ShowLiveCounts(TInputPage &P)
{
    const TVykComPort &port = *ComPort1();
    const int raw = port.RawAtoD[size_t(50 + P.Input)];
    // The same count at the same scale shows the same texts: a steady input costs
    // nothing per datagram.
    const std::pair<int, float> shown{raw, port.MilliVoltCalc};
    if (P.Shown == shown) return;
    P.Shown = shown;
    P.RawAD->setText(QString::number(raw));
    P.MVolts->setText(quillon::FormatFloat(QStringLiteral("####0"), AuxCountToMilliVolts(raw, port.MilliVoltCalc)));
}

#include "moc_Auxilaries.cpp"
