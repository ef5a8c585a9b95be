/*
 * Runs one screen window: it builds the splitter parts (a content area, or chart panels with table
 * pages) and the gauge panel with its menu and gauge forms, then listens to the port for unsent
 * work and cells taken from the ECU. The window's bounds, its panel bounds and its gauge slots
 * live in this form's record inside the port's ConfigImage. InitializeScreen restores the bounds
 * from that record, and FormHide writes them back through SavetoTemplate. Control tables are built
 * through TScreenBuilder into Components, which the read walk and the view-state calls then use.
 * Show and hide also check for dead commands and ask about choices not yet sent.
 */
#include "ScreenFrame.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QFrame>
#include <QLayout>
#include <QMenu>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "ByteCodec.h"
#include "HelpHook.h"
#include "LOGCheckBox.h"
#include "LOGEdit.h"
#include "LogTranslationGrid.h"
#include "ScreenWalks.h"
#include "VykComPort.h"
#include "VykCombo.h"
#include "VykGrid.h"
#include "platform/DialogService.h"

namespace quillon::screens {

// A function-local static, made on first use, so every screen frame shares the same clipboard.
TGaugeClipboard &GaugeClipboard()
{
    static TGaugeClipboard clipboard;
    return clipboard;
}

namespace {

// The gauge-type field's offset within a gauge record, looked up once. Writing zero there empties
// the slot, as RemoveGauge and the Drop decision do.
const size_t GaugeTypeOffset = TGaugeProperties::OffsetOf("GaugeType");

// The record stores Left, Top, Height, Width, but QRect takes Left, Top, Width, Height, so the
// last two arguments swap places here.
QRect GroupBounds(int32_t Left, int32_t Top, int32_t Height, int32_t Width) { return QRect(Left, Top, Width, Height); }

// A group of the window record that was never stored (all four zero, as in an empty
// template) leaves the part as it was made.
bool Stored(const QRect &R) { return R.width() > 0 || R.height() > 0; }

// The size of a part along its splitter: the splitter's other parts take the rest, as
// the client-aligned part of a window takes what the edge-aligned ones leave.
void SetSplitExtent(QWidget *Part, int Extent)
{
    // Only a part sitting directly in a QSplitter can be sized this way; any other part is left
    // alone.
    auto *split = qobject_cast<QSplitter *>(Part ? Part->parentWidget() : nullptr);
    if (!split) return;
    const int i = split->indexOf(Part);
    if (i < 0) return;
    QList<int> sizes = split->sizes();
    const bool vertical = split->orientation() == Qt::Vertical;
    // Handles are taken out of the total. Example: a vertical splitter whose contents are 600
    // high, with 2 parts and a 5-pixel handle, gives a total of 595; an Extent of 200 then leaves
    // 395 for the other part.
    int total = vertical ? split->contentsRect().height() : split->contentsRect().width();
    total -= split->handleWidth() * (split->count() - 1);
    // A negative total counts as 0, so the clamp's range is never reversed.
    Extent = std::clamp(Extent, 0, std::max(0, total));
    int rest = total - Extent;
    // The first part other than Part takes the whole rest, and any later part gets 0. Example: 3
    // parts, Part at index 0, total 500, Extent 100 gives sizes 100, 400, 0.
    for (int k = 0; k < sizes.size(); ++k) {
        if (k == i) sizes[k] = Extent;
        else {
            sizes[k] = rest;
            rest = 0;
        }
    }
    split->setSizes(sizes);
}

} // namespace

TScreenFrame::TScreenFrame(const TScreenKind &Kind, TVykComPort *ComPort1, QWidget *AOwner)
    : QWidget(AOwner, Qt::Window), FKind(Kind), FComPort(ComPort1)
{
    // The object name is the kind's class name without its first character.
    setObjectName(QLatin1String(Kind.ClassName).mid(1)); // "frmFuelTune"
    BuildParts();
    // One hidden gauge form per GaugeForms entry, already parented to the gauge panel. BindGauge
    // and DisplayGauges only fill in and show these; they never create forms.
    if (FKind.HostsGauges) {
        BuildGaugeMenu();
        for (size_t g = 0; g < GaugeForms.size(); ++g) {
            GaugeForms[g] = new TGaugeForm(GaugePanel);
            GaugeForms[g]->hide();
        }
    }
    if (FComPort) {
        // The destructor removes the listeners only while FComPortAlive still holds the port.
        FComPortAlive = FComPort;
        // Coalesces notifications: any number of them before the event loop runs lead to a single
        // FollowUnsentWork. The queued call has this frame as its context, so Qt drops it if the
        // frame is deleted first.
        FUnsentListener = FComPort->AddUnsentListener([this] {
            if (FUnsentFollowDue) return;
            FUnsentFollowDue = true;
            QTimer::singleShot(0, this, [this] { FollowUnsentWork(); });
        });
        FTakenListener = FComPort->AddTakenListener([this] { ShowTakenFromEcu(); });
    }
}

TScreenFrame::~TScreenFrame()
{
    if (FComPortAlive && FUnsentListener) FComPort->RemoveUnsentListener(FUnsentListener);
    if (FComPortAlive && FTakenListener) FComPort->RemoveTakenListener(FTakenListener);
}

void TScreenFrame::ShowTakenFromEcu()
{
    // Only the addresses that are not on chip are kept. Sorting them lets each grid test a cell by
    // binary search; with none taken, the grids are not touched.
    std::vector<uint32_t> taken;
    for (const auto &[onChip, address] : FComPort->TakenFromEcu())
        if (!onChip) taken.push_back(address);
    if (taken.empty()) return;
    std::sort(taken.begin(), taken.end());
    const auto isTaken = [&taken](uint32_t Location) { return std::binary_search(taken.begin(), taken.end(), Location); };
    for (TVykGrid *grid : findChildren<TVykGrid *>()) grid->ShowTakenCells(isTaken);
}

// ---------------------------------------------------------------- work the ECU does not hold

namespace {
// The text the tuner reads beside a control: its own (check boxes, radio groups), the
// label just left of it on its row, else its name.
QString ControlLabel(const QWidget *Control)
{
    // The order is the control's own button text, then a group box title, then the nearest label
    // to its left; ampersands (mnemonic marks) are removed.
    if (const auto *button = qobject_cast<const QAbstractButton *>(Control); button && !button->text().isEmpty())
        return button->text().remove(QLatin1Char('&'));
    if (const auto *group = qobject_cast<const QGroupBox *>(Control); group && !group->title().isEmpty())
        return group->title().remove(QLatin1Char('&'));
    if (const QWidget *parent = Control->parentWidget()) {
        const QRect at = Control->geometry();
        const QLabel *best = nullptr;
        for (const QLabel *label : parent->findChildren<const QLabel *>(Qt::FindDirectChildrenOnly)) {
            const QRect l = label->geometry();
            // A label is skipped when its right edge passes the control's left edge or when the
            // two do not overlap vertically. Among the labels left, the one with the greatest
            // right edge, the nearest on the left, wins.
            if (label->text().isEmpty() || l.right() > at.left() || l.bottom() < at.top() || l.top() > at.bottom()) continue;
            if (!best || l.right() > best->geometry().right()) best = label;
        }
        if (best) return best->text().remove(QLatin1Char('&')).trimmed();
    }
    return Control->objectName();
}
// The page a map sits on, as its tab names it; else the map's name.
QString MapLabel(const QWidget *Map, const QWidget *Screen)
{
    // A QTabWidget keeps its pages in an inner stack widget, so a page's tab widget is its
    // parent's parent. The walk stops at the screen, and the first ancestor that is a page gives
    // the tab text.
    for (const QWidget *w = Map; w && w != Screen; w = w->parentWidget()) {
        const QWidget *stack = w->parentWidget();
        const auto *tabs = stack ? qobject_cast<const QTabWidget *>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(const_cast<QWidget *>(w)) >= 0)
            return tabs->tabText(tabs->indexOf(const_cast<QWidget *>(w))).remove(QLatin1Char('&'));
    }
    return Map->objectName();
}
} // namespace

// Gives one line per grid, translation table or bound control that holds unsent values, as
// "screen, place: what". Values, when given, receives the total count. Example: a grid with 3
// unsent cells and 1 breakpoint adds "Fuel, Main: 3 cells, 1 breakpoint" and counts 4.
QStringList TScreenFrame::UnsentWork(int *Values) const
{
    QStringList out;
    int values = 0;
    // The window title names the screen; without one, the object name does.
    const QString screen = windowTitle().isEmpty() ? objectName() : windowTitle();
    const auto counted = [](int N, const char *One, const char *Many) {
        return QStringLiteral("%1 %2").arg(N).arg(QLatin1String(N == 1 ? One : Many));
    };
    // One walk of the screen's widgets (a screen holds hundreds: the walk is most of the
    // cost), reported grids first, then the translation tables, then the other controls.
    std::vector<const TVykGrid *> grids;
    std::vector<const TLogTranslationGrid *> tables;
    std::vector<std::pair<const QWidget *, const quillon::bound::TBoundControl *>> controls;
    for (const QWidget *w : findChildren<const QWidget *>()) {
        if (const auto *grid = qobject_cast<const TVykGrid *>(w)) grids.push_back(grid);
        if (const auto *table = qobject_cast<const TLogTranslationGrid *>(w)) tables.push_back(table);
        if (const auto *bound = dynamic_cast<const quillon::bound::TBoundControl *>(w)) controls.emplace_back(w, bound);
    }
    for (const TVykGrid *grid : grids) {
        const int cells = grid->UnsentCells(), points = grid->UnsentBreakpoints();
        if (cells + points == 0) continue;
        values += cells + points;
        QStringList what;
        if (cells) what << counted(cells, "cell", "cells");
        if (points) what << counted(points, "breakpoint", "breakpoints");
        out << QStringLiteral("%1, %2: %3").arg(screen, MapLabel(grid, this), what.join(QStringLiteral(", ")));
    }
    // A translation table: its points, its point count, the rest of its record.
    for (const TLogTranslationGrid *grid : tables) {
        const int points = grid->UnsentPoints();
        const bool count = grid->ColCountUnsent(), settings = grid->TableSettingsUnsent();
        if (points == 0 && !count && !settings) continue;
        // The point count and the table settings each count as one value.
        values += points + int(count) + int(settings);
        QStringList what;
        if (points) what << counted(points, "point", "points");
        if (count) what << QStringLiteral("point count");
        if (settings) what << QStringLiteral("table settings");
        out << QStringLiteral("%1, %2: %3").arg(screen, MapLabel(grid, this), what.join(QStringLiteral(", ")));
    }
    for (const auto &[w, bound] : controls) {
        if (!bound->ShowsUnsent()) continue;
        ++values;
        // A caption label made by the builder is preferred; only without one (or when it is empty)
        // is the label searched for by position.
        const QLabel *caption = Components.CaptionLabel(w->objectName());
        QString label = caption && !caption->text().isEmpty() ? caption->text().remove(QLatin1Char('&')).trimmed()
                                                               : ControlLabel(w);
        // A translation's name, unit and flag carry the same labels on every input's page.
        if (qobject_cast<const TLOGEdit *>(w) || qobject_cast<const TLOGCheckBox *>(w))
            label = QStringLiteral("%1, %2").arg(MapLabel(w, this), label);
        out << QStringLiteral("%1, %2").arg(screen, label);
    }
    if (Values) *Values = values;
    return out;
}

void TScreenFrame::FollowUnsentWork()
{
    // Cleared first, so a notification arriving during the walk queues another pass instead of
    // being lost.
    FUnsentFollowDue = false;
    // A mark changes with no cell's text changing: the grids draw again the cells and
    // headings whose mark changed. One walk of the screen's widgets: it runs after every
    // change the link notes.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (auto *grid = qobject_cast<TVykGrid *>(w)) grid->RefreshUnsentMarks();
        if (auto *table = qobject_cast<TLogTranslationGrid *>(w)) table->RefreshUnsentMarks();
        if (auto *bound = dynamic_cast<quillon::bound::TBoundControl *>(w)) bound->RefreshUnsentMark();
    }
}

uint8_t TScreenFrame::Param(uint32_t Location) const { return ParameterByte(FComPort->ParameterImage, Location); }
uint16_t TScreenFrame::ParamWord(uint32_t Location) const { return ParameterWord(FComPort->ParameterImage, Location); }

void TScreenFrame::BuildParts()
{
    // With chart panels, the vertical FrameSplitter holds Panel13 (gauge panel beside Panel2)
    // above PageControl2. Otherwise it holds Content above the gauge panel. In both cases stretch
    // factor 1 on the first part lets it take the growth.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FrameSplitter = new QSplitter(Qt::Vertical, this);
    FrameSplitter->setObjectName(QStringLiteral("FrameSplitter"));
    FrameSplitter->setChildrenCollapsible(false);
    layout->addWidget(FrameSplitter);

    auto *panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    GaugePanel = panel;
    GaugePanel->setObjectName(QStringLiteral("GaugePanel"));
    GaugePanel->setMinimumSize(40, 40);
    // The filter catches the panel's context-menu events, which open the gauge menu (eventFilter).
    GaugePanel->installEventFilter(this);
    if (FKind.GaugePanelHelp)
        quillon::help::AttachHelp(GaugePanel, QStringLiteral("GLOBAL"), QStringLiteral("User Defined Gauges"),
                                  FKind.GaugePanelHelpLock);

    if (FKind.ChartPanels) {
        // These parts are made without a parent; adding them to the splitters parents them.
        Panel13 = new QSplitter(Qt::Horizontal);
        Panel13->setObjectName(QStringLiteral("Panel13"));
        Panel13->setChildrenCollapsible(false);
        Panel2 = new QWidget;
        Panel2->setObjectName(QStringLiteral("Panel2"));
        PageControl2 = new QTabWidget;
        PageControl2->setObjectName(QStringLiteral("PageControl2"));
        Panel13->addWidget(GaugePanel);
        Panel13->addWidget(Panel2);
        Panel13->setStretchFactor(0, 1);
        Panel13->setStretchFactor(1, 0);
        FrameSplitter->addWidget(Panel13);
        FrameSplitter->addWidget(PageControl2);
        FrameSplitter->setStretchFactor(0, 1);
        FrameSplitter->setStretchFactor(1, 0);
        // Components lists in creation order, so each branch adds the gauge panel and its
        // containers in the order they stand on screen. The containers are listed so that rows may
        // name them as parents.
        Components.Add(GaugePanel);
        Components.AddContainer(Panel2);
        Components.AddContainer(PageControl2);
    } else {
        Content = new QWidget;
        Content->setObjectName(QStringLiteral("Content"));
        FrameSplitter->addWidget(Content);
        FrameSplitter->addWidget(GaugePanel);
        FrameSplitter->setStretchFactor(0, 1);
        FrameSplitter->setStretchFactor(1, 0);
        Components.AddContainer(Content);
        Components.Add(GaugePanel);
    }
}

void TScreenFrame::BuildGaugeMenu()
{
    // The actions are children of the menu, which is a child of the frame, so DeadCommands finds
    // them.
    GaugeMenu = new QMenu(this);
    GaugeMenu->setObjectName(QStringLiteral("GaugeMenu"));
    AddDialGauge1 = GaugeMenu->addAction(QStringLiteral("Add Dial Gauge"));
    AddIndicatorGauge1 = GaugeMenu->addAction(QStringLiteral("Add Indicator Gauge"));
    Add1 = GaugeMenu->addAction(QStringLiteral("Add Scope Gauge"));
    AddNumberGauge1 = GaugeMenu->addAction(QStringLiteral("Add Number Gauge"));
    AddTextGauge1 = GaugeMenu->addAction(QLatin1String(FKind.TextGaugeCaption));
    Add2DGauge1 = GaugeMenu->addAction(QStringLiteral("Add 2D Scatter Chart"));
    GaugeMenu->addSeparator();
    CopyGauges1 = GaugeMenu->addAction(QStringLiteral("Copy Gauges"));
    PasteGauges1 = GaugeMenu->addAction(QStringLiteral("Paste Gauges"));
    // Nothing enables the paste item.
    PasteGauges1->setEnabled(false);
    if (FKind.CopyPaste == TGaugeCopyPaste::Hidden) {
        CopyGauges1->setVisible(false);
        PasteGauges1->setVisible(false);
    }
    // Each add item passes its own gauge type number to AddGauge; the lambda captures a copy of
    // it.
    const std::pair<QAction *, int> adds[] = {{AddDialGauge1, 2},   {AddIndicatorGauge1, 1}, {Add1, 3},
                                              {AddNumberGauge1, 4}, {AddTextGauge1, 5},      {Add2DGauge1, 6}};
    for (const auto &[action, type] : adds) {
        const int t = type;
        connect(action, &QAction::triggered, this, [this, t] { AddGauge(t); });
    }
    connect(CopyGauges1, &QAction::triggered, this, [this] { CopyGauges1Click(); });
    connect(PasteGauges1, &QAction::triggered, this, [this] { PasteGauges1Click(); });
}

// ---------------------------------------------------------------- the slot

std::span<uint8_t> TScreenFrame::FormParameters() const
{
    // The form's window record in ConfigImage, TFormParameters::Size bytes long. The span is a
    // view, so a write through it changes the image itself.
    return std::span<uint8_t>(FComPort->ConfigImage).subspan(WindowRecordOffset(FKind.FormNumber), TFormParameters::Size);
}

quillon::gauges::TGaugeRecordView TScreenFrame::GaugeSlot(int g) const
{
    return quillon::gauges::GaugeSlot(FComPort->ConfigImage, FKind.FormNumber, g);
}

int32_t TScreenFrame::GaugeType(int g) const { return SlotGaugeType(FComPort->ConfigImage, FKind.FormNumber, g); }

// ---------------------------------------------------------------- layout

void TScreenFrame::LayOutNow()
{
    // Invalidating and then activating makes the layout compute its geometry now, not at the next
    // event.
    if (QLayout *l = layout()) {
        l->invalidate();
        l->activate();
    }
}

void TScreenFrame::InitializeScreen()
{
    // For kinds that initialize once, the value lists are built on the first call only. Later
    // calls just ResetScreen and return, skipping the bounds restore and the gauges.
    if (FKind.InitializeOnce) {
        if (FInitialized) {
            ResetScreen();
            return;
        }
        BuildValueLists();
    }
    FInitialized = true;

    if (FKind.TracksLoadSource) {
        // The parameter image is indexed by location minus ParameterFirstLoc. The grid display and
        // the edit fields are rebuilt only when the load source differs from the one last seen.
        const uint8_t source = FComPort->ParameterImage[FuelLoadSourceLocation - TVykComPort::ParameterFirstLoc];
        if (source != CurrentLoadSource) {
            SetGridDisplay();
            SetupEditFields();
            CurrentLoadSource = source;
        }
    }

    const TFormParameters fp = TFormParameters::Read(FormParameters());
    // A record with zero width or height leaves the window as it was built.
    if (fp.Width > 0 && fp.Height > 0) {
        // Onto the screen at a usable size, whatever the template holds.
        std::optional<TMainWindowGeometry> main;
        // The main window's geometry comes from the callback first, else from the last one
        // WMSizeForm gave.
        if (MainWindowGeometry) main = MainWindowGeometry();
        if (!main && FHaveMain) main = FMain;
        RestoreBounds(*this, fp.Left, fp.Top, fp.Width, fp.Height, main ? main->FrameMargins : QMargins(),
                      main ? main->WorkArea : QRect());
        // A hidden window gets its resize event only when shown; the lay-out rule
        // applies to the restored bounds now.
        FormResize();
    }
    LayOutNow();

    const QRect panel1 = GroupBounds(fp.Panel1Left, fp.Panel1Top, fp.Panel1Height, fp.Panel1Width);
    if (FKind.ChartPanels) {
        // The gauge panel fills what the chart area and the table pages leave.
        const QRect panel3 = GroupBounds(fp.Panel3Left, fp.Panel3Top, fp.Panel3Height, fp.Panel3Width);
        const QRect panel2 = GroupBounds(fp.Panel2Left, fp.Panel2Top, fp.Panel2Height, fp.Panel2Width);
        if (Stored(panel3)) SetSplitExtent(PageControl2, panel3.height());
        else {
            FrameSplitter->setSizes(FrameSplitter->sizes());
            DefaultSplit();
        }
        if (Stored(panel2)) SetSplitExtent(Panel2, panel2.width());
        else Panel13->setSizes(Panel13->sizes());
    } else if (Stored(panel1) || FKind.RaiseGaugePanel) {
        // Without a stored panel, a kind that raises the gauge panel passes the panel's present
        // height through RestoredGaugePanelHeight.
        const int stored = Stored(panel1) ? panel1.height() : GaugePanel->height();
        SetSplitExtent(GaugePanel, RestoredGaugePanelHeight(FKind, stored));
    }

    if (FKind.HostsGauges) DisplayGauges();
    AfterInitializeScreen();
}

void TScreenFrame::SavetoTemplate()
{
    // Read-modify-write: the record's other fields keep their values. Panel2 and Panel3 are
    // written only for chart-panel kinds.
    TFormParameters fp = TFormParameters::Read(FormParameters());
    fp.Left = x();
    fp.Top = y();
    fp.Height = height();
    fp.Width = width();
    const QRect g = GaugePanel->geometry();
    fp.Panel1Left = g.left();
    fp.Panel1Top = g.top();
    fp.Panel1Height = g.height();
    fp.Panel1Width = g.width();
    if (FKind.ChartPanels) {
        const QRect p2 = Panel2->geometry();
        fp.Panel2Left = p2.left();
        fp.Panel2Top = p2.top();
        fp.Panel2Height = p2.height();
        fp.Panel2Width = p2.width();
        const QRect p3 = PageControl2->geometry();
        fp.Panel3Left = p3.left();
        fp.Panel3Top = p3.top();
        fp.Panel3Height = p3.height();
        fp.Panel3Width = p3.width();
    }
    fp.ShowForm = FKind.ShowFormOnSave;
    fp.Write(FormParameters());
}

void TScreenFrame::WMSizeForm(const TMainWindowGeometry &Main)
{
    FMain = Main;
    FHaveMain = true;
    FormResize();
}

void TScreenFrame::FormResize()
{
    // Guards against re-entry: PlaceFrame moves and resizes the window, which raises resizeEvent
    // and so FormResize again.
    if (FLayingOut) return;
    std::optional<TMainWindowGeometry> main;
    if (MainWindowGeometry) main = MainWindowGeometry();
    if (!main && FHaveMain) main = FMain;
    // Without any main-window geometry there is nothing to lay out against.
    if (!main) return;
    FLayingOut = true;
    // The rule places the frame: a window whose client area filled the work area
    // would have its title bar and close box off the screen.
    const QRect now = FrameRectOf(*this, main->FrameMargins);
    const TScreenPlacement p = LayOutBesideMain(now, *main);
    // The window is moved only when the rule's place differs from where it already is.
    if (p.Geometry != now) PlaceFrame(*this, p.Geometry, main->FrameMargins, main->WorkArea);
    FLayingOut = false;
}

void TScreenFrame::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    FormResize();
}

// ---------------------------------------------------------------- gauges

void TScreenFrame::BindGauge(int g)
{
    // Binds the slot's form: reparents it to the panel, enables it, points it at its slot's
    // record, and routes its removal back to RemoveGauge.
    TGaugeForm *f = GaugeForms[size_t(g)];
    f->setParent(GaugePanel);
    f->setEnabled(true);
    f->GaugeParameters = GaugeSlot(g);
    f->OnRemoveGauge = [this](int GIndex) { RemoveGauge(GIndex); };
    f->ECU_ComPort = FComPort;
}

void TScreenFrame::DisplayGauges()
{
    if (!FKind.HostsGauges) return;
    const QSize panel = GaugePanel->size();
    // Each slot gets a decision from its stored type and position and the panel size. Drop zeroes
    // the type in ConfigImage, so the slot counts as free. Show binds the form before CreateGauge,
    // so the form already has its record.
    for (int g = 0; g < GaugeSlots; ++g) {
        const int32_t type = GaugeType(g);
        const auto cfg = std::span<const uint8_t>(FComPort->ConfigImage);
        switch (GaugeShowDecision(FKind, type, SlotGaugeLeft(cfg, FKind.FormNumber, g),
                                  SlotGaugeTop(cfg, FKind.FormNumber, g), panel)) {
        case TGaugeShow::Hide: GaugeForms[size_t(g)]->hide(); break;
        case TGaugeShow::Skip: break;
        case TGaugeShow::Drop: SetI32LE(GaugeSlot(g), GaugeTypeOffset, 0); break;
        case TGaugeShow::Show:
            BindGauge(g);
            GaugeForms[size_t(g)]->show();
            GaugeForms[size_t(g)]->CreateGauge(g, type);
            break;
        }
    }
}

void TScreenFrame::RemoveGauge(int GIndex)
{
    // Indices outside the slots are ignored. Zeroing the type frees the slot in the record.
    if (GIndex < 0 || GIndex >= GaugeSlots) return;
    SetI32LE(GaugeSlot(GIndex), GaugeTypeOffset, 0);
}

void TScreenFrame::AddGauge(int GaugeTypeToAdd)
{
    if (!FKind.HostsGauges) return;
    // With no free slot, nothing is added. The chosen slot is zeroed, then the new gauge goes
    // where the context menu was opened (MousePos, set by eventFilter before the popup).
    const int g = FirstFreeGaugeSlot(FComPort->ConfigImage, FKind.FormNumber);
    if (g < 0) return;
    const quillon::gauges::TGaugeRecordView slot = GaugeSlot(g);
    std::fill(slot.begin(), slot.end(), uint8_t(0));
    BindGauge(g);
    GaugeForms[size_t(g)]->CreateNewGauge(g, GaugeTypeToAdd, MousePos.x(), MousePos.y());
}

void TScreenFrame::GaugeMenuPopup(QPoint Pos) { MousePos = Pos; }

void TScreenFrame::CopyGauges1Click()
{
    if (FKind.CopyPaste != TGaugeCopyPaste::Clipboard) return;
    TGaugeClipboard &c = GaugeClipboard();
    // The clipboard is zeroed, the whole ConfigImage is copied in, and Copied marks it as holding
    // data.
    c.Data.fill(0);
    std::copy(FComPort->ConfigImage.begin(), FComPort->ConfigImage.end(), c.Data.begin());
    c.Copied = true;
}

void TScreenFrame::PasteGauges1Click()
{
    if (FKind.CopyPaste != TGaugeCopyPaste::Clipboard) return;
    TGaugeClipboard &c = GaugeClipboard();
    if (!c.Copied) return;
    // The gauges are cleared, ConfigImage.size() bytes are copied back from the clipboard, and the
    // slots are shown again from the new record.
    ClearGauges();
    std::copy_n(c.Data.begin(), FComPort->ConfigImage.size(), FComPort->ConfigImage.begin());
    DisplayGauges();
}

void TScreenFrame::ReadChannelData()
{
    // Only slots with a nonzero type read their channel; LiveRefresh runs in every case.
    if (FKind.HostsGauges)
        for (int g = 0; g < GaugeSlots; ++g)
            if (GaugeType(g) != 0) GaugeForms[size_t(g)]->ReadChannel();
    LiveRefresh();
}

bool TScreenFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    // The position is in gauge-panel coordinates, which AddGauge uses to place a new gauge. The
    // event is consumed, so no other context menu opens.
    if (Watched == GaugePanel && GaugeMenu && Event->type() == QEvent::ContextMenu) {
        auto *e = static_cast<QContextMenuEvent *>(Event);
        GaugeMenuPopup(e->pos());
        GaugeMenu->popup(e->globalPos());
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------- rows

bool TScreenFrame::ReadECUBuffer()
{
    // Always answers true.
    ReadECUBufferWalk(Components);
    return true;
}

std::vector<TTableProblem> TScreenFrame::BuildTable(const TControlTable &Table)
{
    // The unit info comes from the port's current ECU model; the builder's problems are handed
    // back to the caller.
    NoteSettingRows(Table);
    TScreenBuilder builder(Components, Content, FComPort);
    return builder.Build(Table, TUnitInfo::Of(*FComPort, FComPort->ECUModel()));
}

std::vector<TExistingContainer> TScreenFrame::FrameContainers() const
{
    std::vector<TExistingContainer> out;
    // Only Content is marked as a content area, so on chart-panel screens every row must name a
    // parent.
    if (Content) out.push_back({Content->objectName(), false, true});
    if (Panel2) out.push_back({Panel2->objectName(), false});
    if (PageControl2) out.push_back({PageControl2->objectName(), true});
    return out;
}

void TScreenFrame::ApplyUnitView(const TControlTable &Table, uint16_t UnitType, const TViewState &Extra)
{
    // Only the fields that Extra sets replace the computed ones for that name.
    TViewState state = ComputeViewState(Table, TUnitInfo::Of(*FComPort, UnitType));
    for (const auto &[name, view] : Extra) {
        TControlView &v = state[name];
        if (view.Visible) v.Visible = view.Visible;
        if (view.Enabled) v.Enabled = view.Enabled;
    }
    ApplyViewState(state, Components);
}

// ---------------------------------------------------------------- showing and hiding

void TScreenFrame::FormShow()
{
    // Every command of the screen does something or says why it cannot yet: checked
    // once the screen is complete, the first time it shows.
    if (!FCommandsChecked) {
        // The flag is set first, so the check runs once per frame; dead commands are logged, not
        // refused.
        FCommandsChecked = true;
        const std::vector<TDeadCommand> dead = DeadCommands(*this);
        if (!dead.empty())
            qWarning("%s: commands that do nothing: %s", qPrintable(objectName()),
                     qPrintable(DescribeDeadCommands(dead)));
    }
    // Page watching starts on the first show, once the tab widgets exist.
    if (FPagesShown.empty()) WatchPagesLeft();
    if (FKind.ShowRunsInitializeScreen) InitializeScreen();
    // Counts +1 on show and -1 on hide.
    if (OnOpenScreensChanged) OnOpenScreensChanged(+1);
    AfterShow();
}

void TScreenFrame::FormHide()
{
    // Unsent choices are settled before BeforeHide and before the bounds are saved.
    AskAboutUnsentChoices(this);
    BeforeHide();
    SavetoTemplate();
    if (OnOpenScreensChanged) OnOpenScreensChanged(-1);
}

// ---------------------------------------------------------------- choices not sent

namespace {
std::vector<TVykCombo *> UnsentCombos(const QWidget &Within)
{
    std::vector<TVykCombo *> out;
    for (TVykCombo *c : Within.findChildren<TVykCombo *>())
        if (c->Unsent()) out.push_back(c);
    return out;
}
void Settle(const std::vector<TVykCombo *> &Combos, bool Send)
{
    for (TVykCombo *c : Combos) {
        if (Send) c->WriteToECU();
        else c->ReadFromECU();
    }
}
} // namespace

QString TScreenFrame::UnsentChoicesQuestion()
{
    return QStringLiteral("Choices shown in red have not been sent to the ECU: the ECU still holds its own values.\n\n"
                          "Do you want to send them to the ECU now ? (No shows the ECU's values again.)");
}

int TScreenFrame::UnsentChoices() const { return int(UnsentCombos(*this).size()); }

void TScreenFrame::SettleUnsentChoices(bool Send) { Settle(UnsentCombos(*this), Send); }

bool TScreenFrame::AskAboutUnsentChoices(QWidget *Within)
{
    // A static flag shared by all frames, so only one question is open at a time: a call made
    // while the dialog runs returns false.
    static bool asking = false;
    if (asking || !Within) return false;
    const std::vector<TVykCombo *> unsent = UnsentCombos(*Within);
    if (unsent.empty()) return false;
    asking = true;
    const bool send = quillon::Dialogs().YesNo(UnsentChoicesQuestion());
    asking = false;
    // The question ran an event loop: only the combos still unsent are settled.
    Settle(UnsentCombos(*Within), send);
    return true;
}

void TScreenFrame::WatchPagesLeft()
{
    for (QTabWidget *pages : findChildren<QTabWidget *>()) {
        // Remembers each tab widget's current page. On a change, the page just left is asked
        // about. The QPointer copy leaves out a page that has been deleted.
        FPagesShown.emplace_back(pages, pages->currentWidget());
        connect(pages, &QTabWidget::currentChanged, this, [this, pages] {
            for (auto &[watched, shown] : FPagesShown) {
                if (watched != pages) continue;
                const QPointer<QWidget> left = shown;
                shown = pages->currentWidget();
                if (left && left != shown) AskAboutUnsentChoices(left);
                return;
            }
        });
    }
}

void TScreenFrame::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // Spontaneous show and hide events come from the window system (minimizing, restoring); only
    // the program's own show and hide run FormShow and FormHide.
    if (!Event->spontaneous()) FormShow();
}

void TScreenFrame::hideEvent(QHideEvent *Event)
{
    QWidget::hideEvent(Event);
    if (!Event->spontaneous()) FormHide();
}

} // namespace quillon::screens

#include "moc_ScreenFrame.cpp"
