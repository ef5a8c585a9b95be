#include "DisplayGauges.h"

#include "ByteCodec.h"
#include "DialogService.h"
#include "GaugeScreenFile.h"
#include "VykComPort.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>

using namespace quillon;
using namespace quillon::gauges;

namespace {
const size_t GaugeTypeOffset = TGaugeProperties::OffsetOf("GaugeType");
}

TfrmDisplayGauges::TfrmDisplayGauges(TVykComPort *ComPort1, QWidget *AOwner)
    : QMainWindow(AOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                              Qt::WindowCloseButtonHint),
      FComPort(ComPort1)
{
    setObjectName(QStringLiteral("frmDisplayGauges"));
    setWindowTitle(QStringLiteral("Telemetry"));
    // A tool window of the window that owns it (SetOwnerWindow), kept above no other:
    // the screen the tuner works in comes in front of it rather than lying under the
    // gauges. It keeps the buttons of a window of its own (minimise, maximise).
    setMinimumSize(400, 300);
    TemplateFolder = QCoreApplication::applicationDirPath();

    GaugeArea = new QWidget(this);
    GaugeArea->setObjectName(QStringLiteral("GaugeArea"));
    GaugeArea->installEventFilter(this);
    setCentralWidget(GaugeArea);
    // Beneath the gauge windows (made after it), centred in the area: a new data
    // folder opens this window with no gauges, and nothing else would tell how to add one.
    EmptyHint = new QLabel(EmptyHintText(), GaugeArea);
    EmptyHint->setObjectName(QStringLiteral("EmptyHint"));
    EmptyHint->setAlignment(Qt::AlignCenter);
    EmptyHint->setWordWrap(true);
    EmptyHint->setContextMenuPolicy(Qt::NoContextMenu);
    EmptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *hintLayout = new QVBoxLayout(GaugeArea);
    hintLayout->addWidget(EmptyHint);

    GaugeMenu = new QMenu(this);
    AddDialGauge1 = GaugeMenu->addAction(QStringLiteral("Add Dial Gauge"));
    AddIndicatorGauge1 = GaugeMenu->addAction(QStringLiteral("Add Indicator Gauge"));
    AddScopeGauge1 = GaugeMenu->addAction(QStringLiteral("Add Scope Gauge"));
    AddNumberGauge1 = GaugeMenu->addAction(QStringLiteral("Add Number Gauge"));
    AddTextGauge1 = GaugeMenu->addAction(QStringLiteral("Add Text Gauge"));
    Add2DGauge1 = GaugeMenu->addAction(QStringLiteral("Add 2D Scatter Chart"));
    GaugeMenu->addSeparator();
    CopyGauges1 = GaugeMenu->addAction(QStringLiteral("Copy Gauges"));
    PasteGauges1 = GaugeMenu->addAction(QStringLiteral("Paste Gauges"));
    PasteGauges1->setEnabled(false);
    const std::pair<QAction *, int> adds[] = {{AddDialGauge1, 2}, {AddIndicatorGauge1, 1}, {AddScopeGauge1, 3},
                                              {AddNumberGauge1, 4}, {AddTextGauge1, 5}, {Add2DGauge1, 6}};
    for (const auto &[action, type] : adds) {
        const int t = type;
        connect(action, &QAction::triggered, this, [this, t] { AddGauge(t); });
    }

    QMenu *templates = menuBar()->addMenu(QStringLiteral("Templates"));
    OpenTemplate1 = templates->addAction(QStringLiteral("Open Template"));
    SaveTemplate1 = templates->addAction(QStringLiteral("Save Template"));
    connect(OpenTemplate1, &QAction::triggered, this, [this] { OpenTemplate1Click(); });
    connect(SaveTemplate1, &QAction::triggered, this, [this] { SaveTemplate1Click(); });

    for (size_t g = 0; g < GaugeForms.size(); ++g) {
        GaugeForms[g] = new TGaugeForm(GaugeArea);
        GaugeForms[g]->hide();
    }
    FFormNumber = FormNumberGaugeDisplay;
    InitializeScreen();
}

TfrmDisplayGauges::~TfrmDisplayGauges() = default;

std::span<uint8_t> TfrmDisplayGauges::FormParameters() const
{
    return std::span<uint8_t>(FComPort->ConfigImage).subspan(FormParametersOffset(size_t(FFormNumber)),
                                                             TFormParameters::Size);
}

TGaugeRecordView TfrmDisplayGauges::GaugeSlot(int g) const
{
    return quillon::gauges::GaugeSlot(FComPort->ConfigImage, FFormNumber, g);
}

int32_t TfrmDisplayGauges::SlotGaugeType(int g) const
{
    return GetI32LE(GaugeSlot(g), GaugeTypeOffset);
}

QString TfrmDisplayGauges::EmptyHintText()
{
    return QStringLiteral("No gauges yet.\nRight-click here and choose a gauge to add, or open a template "
                          "from the Templates menu.");
}

bool TfrmDisplayGauges::HoldsGauges() const
{
    for (int g = 0; g < int(GaugeForms.size()); ++g) {
        const int32_t type = SlotGaugeType(g);
        if (type >= 1 && type <= 7) return true;
    }
    return false;
}

void TfrmDisplayGauges::ShowEmptyHint()
{
    EmptyHint->setVisible(!HoldsGauges());
}

void TfrmDisplayGauges::InitializeScreen()
{
    const TFormParameters fp = TFormParameters::Read(FormParameters());
    const QMargins margins = FHaveMain ? FMain.FrameMargins : QMargins();
    const QRect area = FHaveMain ? FMain.WorkArea : QRect();
    if (fp.Width > 0 || fp.Height > 0) {
        // Onto the screen at a usable size, whatever the template or screen file holds.
        RestoreBounds(*this, fp.Left, fp.Top, fp.Width, fp.Height, margins, area);
    } else {
        // Never placed: at its least size in the work area's bottom right corner. The
        // screens keep their tab bars and commands along their tops and left sides, and
        // their maps, charts and panels in that corner, so the gauges, kept above the
        // screens, hide none of their tabs or buttons.
        const QRect work = area.isValid() ? area : screen() ? screen()->availableGeometry() : QRect();
        const QSize frame = minimumSize().grownBy(FrameMarginsOf(*this, margins));
        RestoreBounds(*this, qint64(work.right()) + 1 - frame.width(), qint64(work.bottom()) + 1 - frame.height(),
                      minimumWidth(), minimumHeight(), margins, area);
    }
    // The restored bounds keep to the lay-out rule beside the main window (a resize
    // to the same size brings no resize event to apply it).
    ApplyLayout();
    DisplayGauges();
}

void TfrmDisplayGauges::SavetoTemplate()
{
    TFormParameters fp = TFormParameters::Read(FormParameters());
    // Where the frame lies, as it is restored (the window system may not count the
    // frame in the window's own position); hidden, where it lay when last shown.
    const QPoint frame = isVisible() ? FrameRectOf(*this, FHaveMain ? FMain.FrameMargins : QMargins()).topLeft()
                         : FLastFrame ? *FLastFrame
                                      : pos();
    fp.Left = frame.x();
    fp.Top = frame.y();
    fp.Height = height();
    fp.Width = width();
    fp.ShowForm = false;
    fp.Write(FormParameters());
}

void TfrmDisplayGauges::BindGauge(int g)
{
    TGaugeForm *f = GaugeForms[size_t(g)];
    f->setEnabled(true);
    f->GaugeParameters = GaugeSlot(g);
    f->OnRemoveGauge = [this](int GIndex) { RemoveGauge(GIndex); };
    f->ECU_ComPort = FComPort;
}

void TfrmDisplayGauges::DisplayGauges()
{
    for (int g = 0; g < int(GaugeForms.size()); ++g) {
        const int32_t type = SlotGaugeType(g);
        if (type < 1 || type > 7) {
            GaugeForms[size_t(g)]->hide();
            continue;
        }
        BindGauge(g);
        GaugeForms[size_t(g)]->show();
        GaugeForms[size_t(g)]->CreateGauge(g, type);
    }
    ShowEmptyHint();
}

void TfrmDisplayGauges::RemoveGauge(int GIndex)
{
    if (GIndex < 0 || GIndex >= int(GaugeForms.size())) return;
    SetI32LE(GaugeSlot(GIndex), GaugeTypeOffset, 0);
    ShowEmptyHint();
}

void TfrmDisplayGauges::AddGauge(int GaugeType)
{
    for (int g = 0; g < int(GaugeForms.size()); ++g) {
        if (SlotGaugeType(g) > 0) continue;
        const TGaugeRecordView slot = GaugeSlot(g);
        std::fill(slot.begin(), slot.end(), uint8_t(0));
        BindGauge(g);
        GaugeForms[size_t(g)]->CreateNewGauge(g, GaugeType, MousePos.x(), MousePos.y());
        ShowEmptyHint();
        return;
    }
}

void TfrmDisplayGauges::ReadChannelData()
{
    for (int g = 0; g < int(GaugeForms.size()); ++g)
        if (SlotGaugeType(g) != 0) GaugeForms[size_t(g)]->ReadChannel();
}

void TfrmDisplayGauges::GaugeMenuPopup(QPoint Pos)
{
    MousePos = Pos;
}

bool TfrmDisplayGauges::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == GaugeArea && Event->type() == QEvent::ContextMenu) {
        auto *e = static_cast<QContextMenuEvent *>(Event);
        GaugeMenuPopup(e->pos());
        GaugeMenu->popup(e->globalPos());
        return true;
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TfrmDisplayGauges::SaveTemplate1Click()
{
    TFileDialogOptions o;
    o.Folder = TemplateFolder;
    o.Filter = QStringLiteral("VYK Screen Tempates|*.SRT;*.SCT");
    o.DefaultExt = QStringLiteral(".SCT");
    o.OverwritePrompt = true;
    const std::optional<QString> file = Dialogs().SaveFile(o);
    if (!file) return;
    const QByteArray record =
        BuildGaugeScreenRecord(FComPort->ConfigImage, FFormNumber, QRect(x(), y(), width(), height()));
    QString error;
    if (!WriteGaugeScreenFile(*file, record, error)) Dialogs().Error(error);
}

void TfrmDisplayGauges::OpenTemplate1Click()
{
    TFileDialogOptions o;
    o.Folder = TemplateFolder;
    o.Filter = QStringLiteral("VYK Screen Template|*.SRT;*.SCT");
    o.DefaultExt = QStringLiteral(".SCT");
    const std::optional<QString> file = Dialogs().OpenFile(o);
    if (!file) return;
    // The whole file is read and checked before any gauge is touched.
    QString error;
    const std::optional<QByteArray> record = ReadGaugeScreenFile(*file, error);
    if (!record) {
        Dialogs().Error(error);
        return;
    }
    for (TGaugeForm *f : GaugeForms)
        if (f->GaugeIndex >= 0) f->RemoveGauge();
    ApplyGaugeScreenRecord(*record, FComPort->ConfigImage, FFormNumber);
    // The screen's show handling; the open-screen count moves only when it was hidden.
    if (isVisible()) InitializeScreen();
    else show();
}

void TfrmDisplayGauges::WMSizeForm(const TMainWindowGeometry &Main)
{
    FMain = Main;
    FHaveMain = true;
    ApplyLayout();
}

void TfrmDisplayGauges::ApplyLayout()
{
    if (!FHaveMain || FLayingOut) return;
    // Kept above the screens, the gauges never fill the screen: while the menu window
    // is hidden they keep their place and size (on the screen), and the screens
    // beneath take the room.
    if (!FMain.Visible) return;
    FLayingOut = true;
    // The rule places the frame, so the title bar and close box stay on the screen.
    const QRect now = FrameRectOf(*this, FMain.FrameMargins);
    const TScreenPlacement p = LayOutBesideMain(now, FMain);
    if (p.Geometry != now) PlaceFrame(*this, p.Geometry, FMain.FrameMargins, FMain.WorkArea);
    FLayingOut = false;
}

void TfrmDisplayGauges::resizeEvent(QResizeEvent *Event)
{
    QMainWindow::resizeEvent(Event);
    ApplyLayout();
    NoteFrame();
}

void TfrmDisplayGauges::moveEvent(QMoveEvent *Event)
{
    QMainWindow::moveEvent(Event);
    NoteFrame();
}

void TfrmDisplayGauges::NoteFrame()
{
    if (isVisible()) FLastFrame = FrameRectOf(*this, FHaveMain ? FMain.FrameMargins : QMargins()).topLeft();
}

void TfrmDisplayGauges::SetOwnerWindow(QWidget *Owner) { FOwner = Owner; }

void TfrmDisplayGauges::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    if (Event->spontaneous()) return;
    // Before the window system maps it, so the window manager knows its owner.
    if (FOwner && FOwner->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(FOwner->windowHandle());
    InitializeScreen();
    NoteFrame();
    if (OnOpenScreensChanged) OnOpenScreensChanged(+1);
}

void TfrmDisplayGauges::hideEvent(QHideEvent *Event)
{
    QMainWindow::hideEvent(Event);
    if (Event->spontaneous()) return;
    // Shown again (F8), it comes back where the tuner left it.
    SavetoTemplate();
    if (OnOpenScreensChanged) OnOpenScreensChanged(-1);
}

void TfrmDisplayGauges::closeEvent(QCloseEvent *Event)
{
    SavetoTemplate();
    QMainWindow::closeEvent(Event);
}

#include "moc_DisplayGauges.cpp"
