#pragma once
// TfrmDisplayGauges: the "Telemetry" screen, a free-standing window on which the user
// places up to nine gauges showing live channels. It is screen 1 of the configuration
// image: its window layout and its nine gauge slots live there, and its screen
// template files (".SRT") carry them.
//
// The shell makes it once with the data module's link, gives it OnOpenScreensChanged
// (the main window's open-screen count), keeps it by TScreenProtocol and shows or
// hides it; the data module calls ReadChannelData for every live-data packet while
// it shows.

#include "GaugeForm.h"
#include "ScreenProtocol.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>
#include <span>

class QAction;
class QLabel;
class QMenu;
class TVykComPort;

class TfrmDisplayGauges : public QMainWindow, public TScreenProtocol
{
    Q_OBJECT
public:
    explicit TfrmDisplayGauges(TVykComPort *ComPort1, QWidget *AOwner = nullptr);
    ~TfrmDisplayGauges() override;

    // ---- screen protocol ----
    int32_t FormNumber() const override { return FFormNumber; }
    // Window bounds from the screen's layout record, then the gauges.
    void InitializeScreen() override;
    // The window's bounds into the layout record; ShowForm cleared.
    void SavetoTemplate() override;
    // Every slot holding a gauge refreshes it.
    void ReadChannelData() override;
    void WMSizeForm(const TMainWindowGeometry &Main) override;

    // Shows the gauges of all nine slots.
    void DisplayGauges();
    // A gauge window's OnRemoveGauge: the slot becomes free.
    void RemoveGauge(int GIndex);
    // The "Add" entries of the pop-up menu: a new gauge of the type in the first
    // free slot, its top left corner where the menu was opened. Nothing when all
    // nine slots are in use.
    void AddGauge(int GaugeType);
    // "Templates": "Save Template" and "Open Template".
    void SaveTemplate1Click();
    void OpenTemplate1Click();
    // The pop-up menu opened at Pos (client coordinates of the gauge area).
    void GaugeMenuPopup(QPoint Pos);
    // The window this one is a tool window of (the main window): shown, it stays
    // above that one and goes with it, and any other window may come in front of it.
    // The owner's life is its own: it does not delete this window.
    void SetOwnerWindow(QWidget *Owner);

    // The screen's layout record and gauge slot g in the link's configuration image.
    std::span<uint8_t> FormParameters() const;
    quillon::gauges::TGaugeRecordView GaugeSlot(int g) const;
    int32_t SlotGaugeType(int g) const;

    // Raised with +1 when the screen is shown and -1 when it is hidden.
    std::function<void(int Delta)> OnOpenScreensChanged;
    // Where the template file dialogs start (the program's folder).
    QString TemplateFolder;

    std::array<TGaugeForm *, 9> GaugeForms{};
    QPoint MousePos;
    QWidget *GaugeArea = nullptr; // the client area holding the gauges
    // Says how to add a gauge while no slot holds one.
    QLabel *EmptyHint = nullptr;
    static QString EmptyHintText();
    // True when some slot holds a gauge (a type from 1 to 7).
    bool HoldsGauges() const;
    QMenu *GaugeMenu = nullptr;
    QAction *AddDialGauge1 = nullptr;
    QAction *AddIndicatorGauge1 = nullptr;
    QAction *AddScopeGauge1 = nullptr;
    QAction *AddNumberGauge1 = nullptr;
    QAction *AddTextGauge1 = nullptr;
    QAction *Add2DGauge1 = nullptr;
    QAction *CopyGauges1 = nullptr;
    QAction *PasteGauges1 = nullptr;
    QAction *OpenTemplate1 = nullptr;
    QAction *SaveTemplate1 = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void moveEvent(QMoveEvent *Event) override;

private:
    void BindGauge(int g);
    void ApplyLayout();
    void ShowEmptyHint();
    // Keeps where the frame lies while the window shows (a hidden window's frame may
    // be unknown to the window system).
    void NoteFrame();

    TVykComPort *FComPort;
    int32_t FFormNumber = 1;
    TMainWindowGeometry FMain;
    bool FHaveMain = false;
    bool FLayingOut = false;
    std::optional<QPoint> FLastFrame;
    QPointer<QWidget> FOwner;
};
