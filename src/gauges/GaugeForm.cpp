/*
 * Shows one gauge in its own window, driven by a gauge record in GaugeParameters. CreateGauge
 * reads that record with defaults applied and builds one of four visuals (LED bar, dial, number
 * label or seven-segment display) through TakeVisual. It then lays out the title and value strip
 * and places the window at the record's bounds. It keeps the record in FRecord and the type in
 * GaugeType, and ReadChannel uses both to fetch each live value from ECU_ComPort and refresh the
 * visual. The pop-up menu opens the settings dialog, removes the gauge or toggles a move/resize
 * mode. In that mode the window draws its own frame and caption, dragging moves or resizes it, and
 * ExitSizeMove writes the new bounds back into the record.
 */
#include "GaugeForm.h"

#include "GaugeSettingsDialogs.h"
#include "LedBar.h"
#include "MotoMetr.h"
#include "NumberFormat.h"
#include "ScreenProtocol.h"
#include "SegmentDisplay.h"
#include "VykComPort.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

using namespace quillon;
using namespace quillon::gauges;

namespace {

// Fixed pixel height of the title and value strip, Panel3.
constexpr int StripHeight = 21;
// Floors for the size taken from the record, applied in CreateGauge, so a zero or tiny stored size
// still gives a usable window.
constexpr int MinimumWidth = 64;
constexpr int MinimumHeight = 32;

// Clamps Trunc's 64-bit result into int range, so a record value such as 3e10 becomes 2147483647
// instead of overflowing.
int ToInt(double v)
{
    return int(std::clamp<int64_t>(Trunc(v), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

TGaugeForm::TGaugeForm(QWidget *AOwner) : QWidget(AOwner)
{
    // Without an owner the gauge is a frameless top-level window; with one it is a child placed in
    // the owner's coordinates.
    if (!AOwner) setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    // A size the record cannot hold is never written back into it.
    setMaximumSize(GaugeMaxSize, GaugeMaxSize);
    // SetSizeMoveBorder widens these outer margins to make room for the painted frame and caption.
    // Dial and LED bar visuals go into Panel1 above Panel2, number and segment visuals go into
    // Panel2, and Panel3 holds the strip.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel1->setLineWidth(1);
    Panel1->setAutoFillBackground(true);
    outer->addWidget(Panel1);
    auto *body = new QVBoxLayout(Panel1);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *p2 = new QVBoxLayout(Panel2);
    p2->setContentsMargins(0, 0, 0, 0);
    // The filter makes a resize of Panel2 refit the number font and a resize of Panel3 re-place
    // the strip texts.
    Panel2->installEventFilter(this);
    body->addWidget(Panel2, 1);

    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(StripHeight);
    Panel3->installEventFilter(this);
    DescriptionText = new QLabel(Panel3);
    DescriptionText->setObjectName(QStringLiteral("DescriptionText"));
    ValueText = new QLabel(Panel3);
    ValueText->setObjectName(QStringLiteral("ValueText"));
    body->addWidget(Panel3);

    PopupMenu1 = new QMenu(this);
    GaugeProperties1 = PopupMenu1->addAction(QStringLiteral("Gauge Properties"));
    RemoveGauge1 = PopupMenu1->addAction(QStringLiteral("Remove Gauge"));
    ShowLegend1 = PopupMenu1->addAction(QStringLiteral("Show Legend"));
    ShowLegend1->setEnabled(false);
    ShowLegend1->setToolTip(QStringLiteral("None of these gauge types has a legend."));
    MoveResizeLock1 = PopupMenu1->addAction(QStringLiteral("Move/Resize/Lock"));
    MoveResizeLock1->setCheckable(true);
    connect(GaugeProperties1, &QAction::triggered, this, [this] { GaugeProperties1Click(); });
    connect(RemoveGauge1, &QAction::triggered, this, [this] { RemoveGauge(); });
    connect(MoveResizeLock1, &QAction::toggled, this, [this](bool on) { SetSizeMoveBorder(on); });
    // Tracking sends moves without a pressed button to mouseMoveEvent, which sets the resize
    // cursors over the border.
    setMouseTracking(true);
}

TGaugeForm::~TGaugeForm() = default;

// Role arrives as an int and is cast to a palette role; only that one role of the widget's palette
// changes.
void TGaugeForm::SetColour(QWidget *W, int Role, TColor Colour)
{
    QPalette pal = W->palette();
    pal.setColor(QPalette::ColorRole(Role), ColorToQColor(Colour));
    W->setPalette(pal);
}

// The record is stored only when FillNewGaugeDefaults returns true, and CreateGauge then builds
// from it. The return value is false in every case.
bool TGaugeForm::CreateNewGauge(int GIndex, int AGaugeType, int MouseX, int MouseY)
{
    TGaugeProperties r = LoadGauge(GaugeParameters);
    if (FillNewGaugeDefaults(r, AGaugeType, MouseX, MouseY)) StoreGauge(GaugeParameters, r);
    CreateGauge(GIndex, AGaugeType);
    return false;
}

// Whichever typed pointer refers to Visual is cleared before the delete, so no member is left
// pointing at the freed widget; a null Visual does nothing.
void TGaugeForm::FreeVisual(QWidget *Visual)
{
    if (!Visual) return;
    if (Visual == DialGauge) DialGauge = nullptr;
    if (Visual == Indicator) Indicator = nullptr;
    if (Visual == NumberGauge) NumberGauge = nullptr;
    if (Visual == SegmentGauge) SegmentGauge = nullptr;
    delete Visual;
}

// The visual already in Ref is reused and renamed. Otherwise a new T is made, stretched, in
// Panel2's layout for labels and segment displays, or at the top of Panel1's layout for the other
// types.
template <class T>
T *TGaugeForm::TakeVisual(T *&Ref, const QString &Name)
{
    if (!Ref) {
        // Another kind's visual under this name goes first.
        FreeVisual(findChild<QWidget *>(Name));
        const bool inPanel2 = std::is_same_v<T, QLabel> || std::is_same_v<T, TSegmentDisplay>;
        QWidget *host = inPanel2 ? Panel2 : static_cast<QWidget *>(Panel1);
        Ref = new T(host);
        auto *layout = static_cast<QVBoxLayout *>(host->layout());
        if (inPanel2) layout->addWidget(Ref, 1);
        else layout->insertWidget(0, Ref, 1);
    }
    Ref->setObjectName(Name);
    return Ref;
}

bool TGaugeForm::CreateGauge(int GIndex, int AGaugeType)
{
    // Files are checked against the schema when read, but the image also comes from
    // the ECU: what the window builds keeps to the schema's ranges whatever it holds.
    TGaugeProperties r = WithGaugeDefaults(LoadGauge(GaugeParameters));

    // Common first steps.
    SetColour(Panel1, QPalette::Window, r.BackColor);
    GaugeType = AGaugeType;
    // The strip shows when either text is wanted, but BuildDial hides it again because the dial
    // draws its own title and value.
    Panel3->setVisible(r.ShowTextValue || r.ShowTitle);
    DescriptionText->setVisible(r.ShowTitle);
    // Cleared here and set again only by the number and segment builders, whose title then takes
    // the whole strip.
    FDescriptionFills = false;
    // Every existing visual and Panel2 are hidden first; each Build function shows only what its
    // type uses.
    for (QWidget *w : {static_cast<QWidget *>(DialGauge), static_cast<QWidget *>(Indicator),
                       static_cast<QWidget *>(NumberGauge), static_cast<QWidget *>(SegmentGauge)})
        if (w) w->hide();
    Panel2->hide();
    GaugeIndex = GIndex;
    // The slot index is the name suffix, so TakeVisual finds the visual belonging to this slot.
    const QString slot = QString::number(GIndex);

    switch (AGaugeType) {
    case GaugeTypeLEDBar:
        TakeVisual(Indicator, QStringLiteral("Gauge_") + slot);
        BuildLEDBar(r);
        break;
    case GaugeTypeDial:
        TakeVisual(DialGauge, QStringLiteral("Gauge_") + slot);
        BuildDial(r);
        break;
    case GaugeTypeNumber:
        TakeVisual(NumberGauge, QStringLiteral("Number_") + slot);
        BuildNumber(r);
        break;
    case GaugeTypeSevenSegment:
        TakeVisual(SegmentGauge, QStringLiteral("Gauge_") + slot);
        BuildSegment(r);
        break;
    default:
        break; // no visual: the window shows empty
    }
    if (AGaugeType == GaugeTypeLEDBar || AGaugeType == GaugeTypeDial) {
        // A digit count of 0 stands for the type's own.
        if (r.NumberOfDigits == 0) {
            // An LED bar gets 1 and a dial gets 4, and the new count is stored so later loads see
            // it.
            r.NumberOfDigits = AGaugeType == GaugeTypeLEDBar ? 1 : 4;
            // Only the digit count: the rest of the record stays as it came.
            TGaugeProperties stored = LoadGauge(GaugeParameters);
            stored.NumberOfDigits = r.NumberOfDigits;
            StoreGauge(GaugeParameters, stored);
        }
    }

    // Common last steps.
    FNumberFormat = RecordText(r.NumberFormat);
    // Only the LED bar and the dial put the value in the strip; the number and segment visuals
    // show the value themselves.
    const bool valueShown = (AGaugeType == GaugeTypeLEDBar || AGaugeType == GaugeTypeDial) && r.ShowTextValue;
    ValueText->setVisible(valueShown);
    if (valueShown) {
        ValueText->setText(FormatFloat(FNumberFormat, 0));
        SetColour(ValueText, QPalette::WindowText, r.TextColor);
    }
    // A stored size of 0 by 0 gives 64 by 32; the upper bound is the maximum size set in the
    // constructor.
    setGeometry(r.Left, r.Top, std::max(r.Width, MinimumWidth), std::max(r.Height, MinimumHeight));
    SetColour(this, QPalette::Window, r.BackColor);
    const QString description = RecordText(r.Description);
    setWindowTitle(description);
    DescriptionText->setText(description);
    SetColour(DescriptionText, QPalette::WindowText, r.TextColor);
    // ReadChannel reads this copy, defaults and digit count included, instead of loading the
    // record for every packet.
    FRecord = r;
    // Runs after the visibility changes above because LayoutTexts decides from isVisibleTo.
    LayoutTexts();
    show();
    return false;
}

// Record fields map onto the bar: NumberofTicks gives the LED count, and Percent1 and Percent2
// give the section starts, truncated to int, with zone colours 1 to 3.
void TGaugeForm::BuildLEDBar(const TGaugeProperties &r)
{
    Panel1->setFrameStyle(r.DrawBorder ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
    Panel1->setLineWidth(1);
    TLEDBarProps p;
    p.Vertical = r.Vertical;
    p.LEDCount = r.NumberofTicks;
    p.Minimum = ToInt(r.Min);
    p.Maximum = ToInt(r.Max);
    p.Section2Start = ToInt(r.Percent1);
    p.Section3Start = ToInt(r.Percent2);
    p.Section1Colour = r.ColorZone1;
    p.Section2Colour = r.ColorZone2;
    p.Section3Colour = r.ColorZone3;
    p.Contrast = r.LEDContrast;
    p.SingleLed = r.SingleLedMode;
    p.BorderColour = r.BackColor;
    Indicator->SetProps(p);
    Indicator->show();
}

// Starts from the dial's current props, so every field not set here keeps its value. The record's
// range is taken only when Min is below Max. For example, a record of 100 to 100 keeps the dial's
// previous range, and a previous range of 0 to 0 then becomes 0 to 10.
void TGaugeForm::BuildDial(const TGaugeProperties &r)
{
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel1->setLineWidth(1);
    Panel3->hide();
    TMotoMetrProps p = DialGauge->Props();
    const int lo = ToInt(r.Min), hi = ToInt(r.Max);
    if (lo < hi) {
        p.MinValue = lo;
        p.MaxValue = hi;
    }
    if (p.MinValue >= p.MaxValue) p.MaxValue = p.MinValue + 10;
    p.Marks = r.NumberofLables;
    // The tick count is per label: 5 labels with 4 ticks each give 20 ticks.
    p.Ticks = r.NumberofTicks * p.Marks;
    // Labels are divided by a whole divider of 1 or more (an older record may hold less).
    p.Divider = std::max<int64_t>(1, Trunc(r.Divider));
    p.Title = RecordText(r.Description);
    p.FaceColor = p.ColorBack = p.CenterColor = r.BackColor;
    p.ColorFont = p.TitleColor = p.ValueColor = p.TickColor = p.LongTickColor = r.TextColor;
    p.ColorDangerZ = r.ColorZone1;
    p.ColorNeedle = r.ColorZone4;
    p.DangerZoneMin = r.Percent1;
    p.DangerZoneMax = r.Percent2;
    p.DangerZone = r.DangerZone;
    p.ColorBorder = r.BorderColor;
    p.ShowTextValue = r.ShowTextValue;
    p.ShowTitle = r.ShowTitle;
    p.ValueFormat = RecordText(r.NumberFormat);
    p.Units.clear();
    p.TitlePosition = -0.3;
    p.ValuePosition = 0.85;
    p.UnitsPosition = 0.8;
    p.MarkFontPoints = 12;
    p.TextFontPoints = 12;
    p.SecondRim = false;
    p.CenterBorderWidth = 1;
    p.SlideNeedle = false;
    p.PointerNeedle = true;
    p.FlipGauge = false;
    p.AngleOffset = 135;
    p.GaugeSpanAngle = 270;
    p.DangerFactor = 0.08f;
    p.TextFactor = 0.28f;
    DialGauge->SetProps(p);
    DialGauge->SetPosition(0);
    DialGauge->show();
}

// The text starts in ColorZone1, and FNumberColour remembers that colour so ReadChannel repaints
// only when the colour changes.
void TGaugeForm::BuildNumber(const TGaugeProperties &r)
{
    Panel1->setFrameStyle(r.DrawBorder ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
    Panel1->setLineWidth(1);
    Panel2->show();
    FDescriptionFills = true;
    NumberGauge->setAutoFillBackground(true);
    NumberGauge->setAlignment(Qt::AlignCenter);
    SetColour(NumberGauge, QPalette::Window, r.BackColor);
    SetColour(NumberGauge, QPalette::WindowText, r.ColorZone1);
    FNumberColour = r.ColorZone1;
    NumberGauge->setText(QStringLiteral("0"));
    NumberGauge->show();
    LabelResize();
}

// SingleLedMode is read here as the leading-zeros switch; the colours set here are the in-range
// set that ReadChannel swaps.
void TGaugeForm::BuildSegment(const TGaugeProperties &r)
{
    Panel1->setFrameStyle(r.DrawBorder ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
    Panel1->setLineWidth(1);
    Panel2->show();
    FDescriptionFills = true;
    TSegmentProps p;
    p.Digits = r.NumberOfDigits;
    p.Decimals = r.NumberOfDecimals;
    p.OnColour = r.ColorZone1;
    p.OffColour = r.ColorZone1_Off;
    p.OutlineColour = r.ColorZone3;
    p.BackColour = r.BackColor;
    p.LeadingZeros = r.SingleLedMode;
    SegmentGauge->SetValue(0);
    SegmentGauge->SetProps(p);
    SegmentGauge->show();
}

void TGaugeForm::LabelResize()
{
    if (!NumberGauge) return;
    // The number's font as high as the panel, and no wider than it for the text
    // shown (a wide value would be cut at both ends): a font's line height and
    // advance scale with its pixel size, so both are measured at a reference size.
    const int h = Panel2->height();
    const int w = std::max(1, Panel2->width() - 4);
    QFont f = NumberGauge->font();
    f.setPixelSize(100);
    const QFontMetrics fm(f);
    const int line = fm.height();
    const int advance = fm.horizontalAdvance(NumberGauge->text());
    // For example, a panel 60 high with a line height of 115 at 100 px gives 52 px. A text advance
    // of 300 at 100 px on a panel 100 wide (96 usable) gives 32 px, and the smaller size wins.
    int pixels = line > 0 ? h * 100 / line : h;
    if (advance > 0) pixels = std::min(pixels, w * 100 / advance);
    f.setPixelSize(std::max(1, pixels));
    NumberGauge->setFont(f);
    // ReadChannel refits only when a new text's length differs from this one.
    FNumberFittedLength = int(NumberGauge->text().size());
}

// The title fills the strip, centred, for number and segment gauges or when the title is shown
// alone; otherwise it takes the left half. The value fills the strip when shown alone, else the
// right half.
void TGaugeForm::LayoutTexts()
{
    const int w = Panel3->width(), h = Panel3->height(), half = w / 2;
    const bool value = ValueText->isVisibleTo(Panel3), title = DescriptionText->isVisibleTo(Panel3);
    if (FDescriptionFills || (title && !value)) {
        DescriptionText->setGeometry(0, 0, w, h);
        DescriptionText->setAlignment(Qt::AlignCenter);
    } else {
        DescriptionText->setGeometry(0, 0, half, h);
        DescriptionText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (value && !title) {
        ValueText->setGeometry(0, 0, w, h);
        ValueText->setAlignment(Qt::AlignCenter);
    } else {
        ValueText->setGeometry(w - half, 0, half, h);
        ValueText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

bool TGaugeForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::Resize) {
        if (Watched == Panel2) LabelResize();
        else if (Watched == Panel3) LayoutTexts();
    }
    // The event is always passed on, so the panels still handle their own resizes.
    return QWidget::eventFilter(Watched, Event);
}

// Does nothing without a port. The value is read by the record's channel and sent to the visual of
// the type CreateGauge last built.
void TGaugeForm::ReadChannel()
{
    if (!ECU_ComPort) return;
    const double v = ECU_ComPort->ReadGaugeData(FRecord.ChannelNumber);
    switch (GaugeType) {
    case GaugeTypeLEDBar:
        if (Indicator) Indicator->SetPosition(ToInt(v));
        break;
    case GaugeTypeDial:
        if (DialGauge) DialGauge->SetPosition(v);
        break;
    case GaugeTypeNumber:
        if (NumberGauge) {
            NumberGauge->setText(FormatFloat(FNumberFormat, v));
            // A text of another length may no longer fit the font.
            if (int(NumberGauge->text().size()) != FNumberFittedLength) LabelResize();
            // Min and Max count as in range: only a value beyond them shows ColorZone1, and any
            // other value shows ColorZone2.
            const TColor c = (v > FRecord.Max || v < FRecord.Min) ? FRecord.ColorZone1 : FRecord.ColorZone2;
            if (c != FNumberColour) {
                FNumberColour = c;
                SetColour(NumberGauge, QPalette::WindowText, c);
            }
        }
        break;
    case GaugeTypeSevenSegment:
        if (SegmentGauge) {
            SegmentGauge->SetValue(v);
            // Only a value strictly between Min and Max gets the zone 1 colours; a value at either
            // bound or beyond gets the zone 2 set.
            if (FRecord.Min < v && v < FRecord.Max)
                SegmentGauge->SetColours(FRecord.ColorZone1, FRecord.ColorZone1_Off, FRecord.ColorZone3);
            else
                SegmentGauge->SetColours(FRecord.ColorZone2, FRecord.ColorZone2_Off, FRecord.ColorZone3_Off);
        }
        break;
    default:
        // Returns before the strip update, so a window without a visual never touches ValueText.
        return; // no visual, nothing to refresh
    }
    // The value strip is rewritten on every sixth reading only.
    if (ReadNumber > 0) {
        --ReadNumber;
    } else {
        ValueText->setText(FormatFloat(FNumberFormat, v));
        ReadNumber = 5;
    }
}

// Frees the visual and then reports the slot through OnRemoveGauge so the owner can free it. The
// window is only hidden, not deleted, here.
void TGaugeForm::RemoveGauge()
{
    switch (GaugeType) {
    case GaugeTypeLEDBar: FreeVisual(Indicator); break;
    case GaugeTypeDial: FreeVisual(DialGauge); break;
    case GaugeTypeNumber: FreeVisual(NumberGauge); break;
    case GaugeTypeSevenSegment: FreeVisual(SegmentGauge); break;
    default: break;
    }
    if (OnRemoveGauge) OnRemoveGauge(GaugeIndex);
    hide();
}

// The type comes from the stored record, not from GaugeType, and the dialog edits GaugeParameters
// in place. The gauge is rebuilt whether or not a dialog exists for the type, then OnChangeGauge
// passes on ApplyToAll, the type and the slot.
void TGaugeForm::GaugeProperties1Click()
{
    ApplyAll = false;
    const int32_t type = LoadGauge(GaugeParameters).GaugeType;
    if (TGaugeSettingsDialog *dlg = CreateGaugeSettingsDialog(type, this)) {
        dlg->GaugeParameters = GaugeParameters;
        PlaceNear(*dlg, *this);
        RunModal(*dlg);
        ApplyAll = dlg->ApplyToAll;
        delete dlg;
    }
    CreateGauge(GaugeIndex, type);
    if (OnChangeGauge) OnChangeGauge(ApplyAll, uint8_t(GaugeType), uint8_t(GaugeIndex));
}

void TGaugeForm::SetSizeMoveBorder(bool On)
{
    FSizeMoveBorder = On;
    // Compared first, so a call coming from the toggled signal does not set the check again.
    if (MoveResizeLock1->isChecked() != On) MoveResizeLock1->setChecked(On);
    const int b = On ? quillon::gauges::SizeMoveBorder : 0;
    // The margins leave a border on all sides plus a caption on top, and paintEvent draws the
    // frame and caption in them.
    layout()->setContentsMargins(b, On ? b + SizeMoveCaption : 0, b, b);
    update();
}

// Writes the window's current bounds into the stored record and FRecord. It restores the
// description as the title, replacing the size text shown while resizing.
void TGaugeForm::ExitSizeMove()
{
    TGaugeProperties r = LoadGauge(GaugeParameters);
    r.Left = x();
    r.Top = y();
    r.Width = width();
    r.Height = height();
    StoreGauge(GaugeParameters, r);
    FRecord.Left = r.Left;
    FRecord.Top = r.Top;
    FRecord.Width = r.Width;
    FRecord.Height = r.Height;
    setWindowTitle(RecordText(r.Description));
    update();
}

bool TGaugeForm::event(QEvent *Event)
{
    // Activating the window cancels any pending apply-to-all.
    if (Event->type() == QEvent::WindowActivate) ApplyAll = false;
    return QWidget::event(Event);
}

void TGaugeForm::contextMenuEvent(QContextMenuEvent *Event)
{
    PopupMenu1->popup(Event->globalPos());
}

void TGaugeForm::mousePressEvent(QMouseEvent *Event)
{
    ApplyAll = false; // a click activates the window
    // A drag starts only with the left button while the border mode is on; any other press goes to
    // the default handling.
    if (!FSizeMoveBorder || Event->button() != Qt::LeftButton) return QWidget::mousePressEvent(Event);
    FDrag = SizeMoveHitTest(Event->position().toPoint(), size());
    if (FDrag == TSizeMoveHit::None) return;
    // The start bounds and the global press point are kept so each move computes from the total
    // offset, not from step deltas.
    FDragStart = geometry();
    FDragOrigin = Event->globalPosition().toPoint();
    raise();
}

void TGaugeForm::mouseMoveEvent(QMouseEvent *Event)
{
    // Without a drag, the cursor only shows which edge or corner lies under the pointer.
    if (FDrag == TSizeMoveHit::None) {
        if (!FSizeMoveBorder) return;
        switch (SizeMoveHitTest(Event->position().toPoint(), size())) {
        case TSizeMoveHit::Left:
        case TSizeMoveHit::Right: setCursor(Qt::SizeHorCursor); break;
        case TSizeMoveHit::Top:
        case TSizeMoveHit::Bottom: setCursor(Qt::SizeVerCursor); break;
        case TSizeMoveHit::TopLeft:
        case TSizeMoveHit::BottomRight: setCursor(Qt::SizeFDiagCursor); break;
        case TSizeMoveHit::TopRight:
        case TSizeMoveHit::BottomLeft: setCursor(Qt::SizeBDiagCursor); break;
        default: unsetCursor(); break;
        }
        return;
    }
    QRect r = SizeMoveBounds(FDrag, FDragStart, Event->globalPosition().toPoint() - FDragOrigin);
    // Only a move snaps to the parent's edges, and only when the gauge is a child window.
    if (FDrag == TSizeMoveHit::Move && parentWidget()) r = SnapToEdges(r, parentWidget()->rect());
    setGeometry(r);
    if (FDrag != TSizeMoveHit::Move) {
        // While resizing, the caption shows the current size; ExitSizeMove restores the
        // description on release.
        setWindowTitle(QStringLiteral(" Height: %1 Width: %2").arg(r.height()).arg(r.width()));
        update();
    }
}

void TGaugeForm::mouseReleaseEvent(QMouseEvent *Event)
{
    // Saves the bounds only when a drag with the left button ends.
    if (FDrag == TSizeMoveHit::None || Event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(Event);
    FDrag = TSizeMoveHit::None;
    ExitSizeMove();
}

void TGaugeForm::paintEvent(QPaintEvent *)
{
    // In border mode the whole window is filled grey; the children cover the interior, so the grey
    // shows only in the margins, and the caption carries the elided title.
    if (!FSizeMoveBorder) return;
    QPainter p(this);
    const QColor frame(96, 96, 96);
    p.fillRect(rect(), frame);
    const int border = quillon::gauges::SizeMoveBorder;
    const QRect caption(border, border, width() - 2 * border, SizeMoveCaption);
    p.fillRect(caption, QColor(153, 180, 209));
    QFont f = font();
    f.setPixelSize(SizeMoveCaption - 3);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(caption.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(f).elidedText(windowTitle(), Qt::ElideRight, caption.width() - 6));
}

#include "moc_GaugeForm.cpp"
