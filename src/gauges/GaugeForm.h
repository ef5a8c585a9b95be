#pragma once
// TGaugeForm: the small borderless window of one gauge slot. It builds its visual (LED
// bar, dial, number or seven-segment display) from the slot's record in the
// configuration image, refreshes it from the link's channels on every live-data
// packet, opens the settings dialog of its type, and writes its bounds back into the
// record when the user ends a move or resize.

#include "GaugeRecord.h"
#include "SizeMove.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class TLEDBar;
class TMotoMetr;
class TSegmentDisplay;
class TVykComPort;

using TOnRemoveGauge = std::function<void(int GaugeIndex)>;
using TOnChangeGauge = std::function<void(bool ApplyToAll, uint8_t GaugeType, uint8_t GIndex)>;

class TGaugeForm : public QWidget
{
    Q_OBJECT
public:
    explicit TGaugeForm(QWidget *AOwner = nullptr);
    ~TGaugeForm() override;

    // ---- fields ----
    int ReadNumber = 0; // readings until the value text is written again
    TOnRemoveGauge OnRemoveGauge;
    TOnChangeGauge OnChangeGauge;
    TMotoMetr *DialGauge = nullptr;
    TLEDBar *Indicator = nullptr;
    QLabel *NumberGauge = nullptr;
    TSegmentDisplay *SegmentGauge = nullptr;
    quillon::gauges::TGaugeRecordView GaugeParameters; // the slot's record; not owned
    int GaugeIndex = -1;
    int GaugeType = 0;
    TVykComPort *ECU_ComPort = nullptr;
    bool ApplyAll = false;

    // ---- controls ----
    QFrame *Panel1 = nullptr;
    QWidget *Panel2 = nullptr;   // holds the number and seven-segment visuals
    QWidget *Panel3 = nullptr;   // the strip with the two texts
    QLabel *DescriptionText = nullptr;
    QLabel *ValueText = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *GaugeProperties1 = nullptr;
    QAction *RemoveGauge1 = nullptr;
    QAction *ShowLegend1 = nullptr;
    QAction *MoveResizeLock1 = nullptr;

    // Fills the record with the defaults of a new gauge of the type at (MouseX,
    // MouseY) and builds it. Returns false.
    bool CreateNewGauge(int GIndex, int AGaugeType, int MouseX, int MouseY);
    // (Re)builds the visual of the type from the record and shows the window. Returns false.
    bool CreateGauge(int GIndex, int AGaugeType);
    // Refreshes the visual from the channel the record names.
    void ReadChannel();
    // Frees the visual, raises OnRemoveGauge and closes the window.
    void RemoveGauge();
    // "Gauge Properties": the settings dialog of the record's type, then a rebuild.
    void GaugeProperties1Click();
    // "Move/Resize/Lock": a sizeable tool-window border, or none.
    void SetSizeMoveBorder(bool On);
    bool SizeMoveBorder() const { return FSizeMoveBorder; }
    // The end of a move or resize: the window's bounds go into the record.
    void ExitSizeMove();

protected:
    bool event(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;

private:
    void LabelResize();
    void LayoutTexts();
    void FreeVisual(QWidget *Visual);
    template <class T> T *TakeVisual(T *&Ref, const QString &Name);
    void BuildLEDBar(const TGaugeProperties &R);
    void BuildDial(const TGaugeProperties &R);
    void BuildNumber(const TGaugeProperties &R);
    void BuildSegment(const TGaugeProperties &R);
    void SetColour(QWidget *W, int Role, quillon::TColor Colour);

    TGaugeProperties FRecord; // the record as the last build read it
    QString FNumberFormat;
    int FNumberFittedLength = -1; // the text length the number's font was fitted to
    quillon::TColor FNumberColour = 0;
    bool FDescriptionFills = false;
    bool FSizeMoveBorder = false;
    quillon::gauges::TSizeMoveHit FDrag = quillon::gauges::TSizeMoveHit::None;
    QRect FDragStart;
    QPoint FDragOrigin;
};
