#pragma once
// TScreenFrame: what the six ECU screens (fuel, ignition, sensor calibration, ECU
// Setup, aux outputs, auxiliaries) have in common. Each is a top-level window made
// once at start-up and shown or hidden for the whole run. The frame gives it:
// - its slot of the configuration image (FormNumber): the window record with the
//   window's and panels' bounds, and nine gauge records;
// - InitializeScreen and SavetoTemplate, which restore and store that layout;
// - the lay-out beside the main window (WMSizeForm, and every resize);
// - the gauge panel with its pop-up menu, ten gauge windows, adding, removing,
//   showing and refreshing gauges, and the copy and paste items;
// - the help hover of the gauge panel, and the open-screen count (OnOpenScreensChanged);
// - the screen's component list and description-table builder (ScreenBuilder.h).
// How the six differ is data (TScreenKind, FrameRules.h); what each adds is in the
// virtual steps below.
//
// A screen derives from the frame, builds its contents (BuildTable, and by hand
// what is not a row), and calls InitializeScreen last in its constructor, as its
// creation handler does.
//
// Window structure: screens with chart panels (fuel, ignition) are split top and
// bottom into Panel13 (GaugePanel left, Panel2 right) and PageControl2; the others
// into Content (the screen's own area) and GaugePanel below it. The splitters keep
// the stored sizes of the bottom and right-hand parts when the window is resized,
// as panels aligned to those edges do.

#include <QPointer>
#include <QWidget>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "FrameRules.h"
#include "GaugeForm.h"
#include "ScreenBuilder.h"
#include "ScreenCommands.h"
#include "ScreenProtocol.h"
#include "ScreenView.h"

class QAction;
class QMenu;
class QSplitter;
class QTabWidget;
class TVykComPort;

namespace quillon::screens {

// The aux screens' gauge clipboard: one for the program, empty at start.
struct TGaugeClipboard
{
    std::array<uint8_t, GaugeClipboardSize> Data{};
    bool Copied = false;
};
TGaugeClipboard &GaugeClipboard();

class TScreenFrame : public QWidget, public TScreenProtocol
{
    Q_OBJECT
public:
    TScreenFrame(const TScreenKind &Kind, TVykComPort *ComPort1, QWidget *AOwner = nullptr);
    ~TScreenFrame() override;

    const TScreenKind &Kind() const { return FKind; }
    TVykComPort *ComPort1() const { return FComPort; }
    // The byte and the word at a parameter location of the link's image (ParameterByte).
    uint8_t Param(uint32_t Location) const;
    uint16_t ParamWord(uint32_t Location) const;

    // ---- screen protocol ----
    int32_t FormNumber() const override { return FKind.FormNumber; }
    // Restores the window and panel bounds from the slot and shows its gauges (see
    // the kind for the fuel load-source check and the screens that restore once).
    void InitializeScreen() override;
    // Stores the window's and panels' bounds in the slot and sets ShowForm.
    void SavetoTemplate() override;
    // Refreshes every gauge in use, then the screen's own live display.
    void ReadChannelData() override;
    // Every bound control and grid from the memory image (ReadECUBufferWalk).
    bool ReadECUBuffer() override;
    void WMSizeForm(const TMainWindowGeometry &Main) override;
    void WMinitForm() { InitializeScreen(); }
    // The lay-out rule beside the main window, run for the lay-out message and for
    // every resize.
    void FormResize();

    // ---- gauges ----
    // Binds and shows the gauges of the slot (the panel-bounds rule of the kind).
    void DisplayGauges();
    // A gauge window's OnRemoveGauge: the slot becomes free.
    void RemoveGauge(int GIndex);
    // "Paste Gauges" runs it first; nothing on every screen.
    virtual void ClearGauges() {}
    // The "Add" items: a new gauge of the type in the first free slot at MousePos;
    // nothing when all nine slots are in use.
    void AddGauge(int GaugeType);
    // The gauge menu opened at Pos (GaugePanel coordinates).
    void GaugeMenuPopup(QPoint Pos);
    void CopyGauges1Click();
    void PasteGauges1Click();

    // ---- the slot ----
    std::span<uint8_t> FormParameters() const;
    quillon::gauges::TGaugeRecordView GaugeSlot(int g) const;
    int32_t GaugeType(int g) const;

    // ---- the description table ----
    // Builds rows into Content and the containers the rows or the frame make.
    std::vector<TTableProblem> BuildTable(const TControlTable &Table);
    // The containers rows may name that the frame makes (for CheckTable).
    std::vector<TExistingContainer> FrameContainers() const;
    // The rows' model and version rules for UnitType, with the screen's own Extra
    // entries on top, written to the widgets.
    void ApplyUnitView(const TControlTable &Table, uint16_t UnitType, const TViewState &Extra = {});

    // ---- hooks the shell sets ----
    // +1 when the screen shows, -1 when it hides (the main window's OpenScreens).
    std::function<void(int Delta)> OnOpenScreensChanged;
    // The main window's geometry now; unset, or nothing while there is no main
    // window: the last lay-out message's (none yet: the window stays where it is).
    std::function<std::optional<TMainWindowGeometry>()> MainWindowGeometry;

    // ---- fields and parts ----
    TScreenComponents Components;
    std::array<TGaugeForm *, GaugeWindows> GaugeForms{};
    QPoint MousePos;
    // The fuel load source the axes were last built for (fuel and ignition screens).
    uint8_t CurrentLoadSource = 255;

    QSplitter *FrameSplitter = nullptr;
    QWidget *Content = nullptr;          // screens without chart panels
    QSplitter *Panel13 = nullptr;        // screens with chart panels
    QWidget *Panel2 = nullptr;
    QTabWidget *PageControl2 = nullptr;
    QWidget *GaugePanel = nullptr;
    QMenu *GaugeMenu = nullptr;
    QAction *AddDialGauge1 = nullptr;
    QAction *AddIndicatorGauge1 = nullptr;
    QAction *Add1 = nullptr;             // "Add Scope Gauge"
    QAction *AddNumberGauge1 = nullptr;
    QAction *AddTextGauge1 = nullptr;
    QAction *Add2DGauge1 = nullptr;
    QAction *CopyGauges1 = nullptr;
    QAction *PasteGauges1 = nullptr;

    // Fuel, ignition and calibration: the axes and fixed headings for a changed load
    // source.
    void SetGridDisplay() override {}
    // The load source the kind's grids follow (GridLoadSource) changed: rebuild them.
    void LoadSourceChanged(uint32_t Location) override
    {
        if (FKind.GridLoadSource != 0 && Location == FKind.GridLoadSource) SetGridDisplay();
    }
    // The bound combos whose choice the ECU does not hold yet, anywhere on the screen.
    int UnsentChoices() const override;
    void SettleUnsentChoices(bool Send) override;
    // Leaving a page (Within) or the screen (the whole of it) with unsent choices asks
    // whether to send them or to show the ECU's values again. False when there were none.
    bool AskAboutUnsentChoices(QWidget *Within);
    static QString UnsentChoicesQuestion();
    // The maps and controls whose values the ECU does not hold yet, by the labels the
    // tuner sees; each is marked red and follows the link's ledger as it changes.
    QStringList UnsentWork(int *Values = nullptr) const override;

    // ---- values outside their records ----
    // The control a built row binds to the breach's parameter (its cells, or an axis
    // of its breakpoints), shown in this screen's units: its pages, label and cell.
    std::optional<TShownSetting> ShownSetting(const quillon::gate::TBreach &Breach) const override;
    // Selects the pages around that control and the control (a grid's cell).
    bool GoToSetting(const quillon::gate::TBreach &Breach) override;
    // The screen's title as the navigation names it ("Fuel Delivery (F3)").
    QString ScreenTitle() const;

protected:
    // ---- the screen's own steps of the frame's operations ----
    virtual void SetupEditFields() {}
    // After the layout and gauges are restored.
    virtual void AfterInitializeScreen() {}
    // Screens with chart panels whose slot holds no split of their own: the split
    // the screen starts with, once its parts are laid out.
    virtual void DefaultSplit() {}
    // Aux screens: the first InitializeScreen builds the value lists before it
    // restores; every later one only resets the screen.
    virtual void BuildValueLists() {}
    virtual void ResetScreen() {}
    // After the open-screen count went up / before the layout is stored on hiding.
    virtual void AfterShow() {}
    virtual void BeforeHide() {}
    // The live display that follows the gauges' refresh.
    virtual void LiveRefresh() {}

    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildParts();
    void BuildGaugeMenu();
    void BindGauge(int g);
    // Lays the window's contents out now, also while it is hidden, so panel sizes and
    // the gauge panel's bounds are those of the restored window.
    void LayOutNow();
    void FormShow();
    void FormHide();

    const TScreenKind FKind;
    TVykComPort *FComPort;
    // The link's ledger of unsent work changed: the marks follow once the change is done.
    void FollowUnsentWork();
    // The maps' cells whose ECU bytes another writer changed, shown as the image took them.
    void ShowTakenFromEcu();
    int FTakenListener = 0;
    int FUnsentListener = 0;
    bool FUnsentFollowDue = false;
    QPointer<QObject> FComPortAlive;
    TMainWindowGeometry FMain;
    bool FHaveMain = false;
    bool FLayingOut = false;
    bool FInitialized = false;
    bool FCommandsChecked = false;
    // Each page control's page shown last, so leaving it can be asked about.
    void WatchPagesLeft();
    std::vector<std::pair<QTabWidget *, QPointer<QWidget>>> FPagesShown;
    // The built rows that bind a parameter: what the breach lookups need of them.
    struct TSettingRow
    {
        QString Name;
        QStringList Parameters;   // the parameters its cells or value are
        QString Columns, Rows;    // a grid's axes
        QString Page;             // "Fuel Maps > Fuel Map 1"
        QString Label;
    };
    std::vector<TSettingRow> FSettingRows;
    void NoteSettingRows(const TControlTable &Table);
    // The row and widget that show a breach's parameter, and what of it: the cells (0),
    // the column axis (1) or the row axis (2).
    struct TSettingHit
    {
        const TSettingRow *Row = nullptr;
        QWidget *Widget = nullptr;
        int Part = 0;
    };
    std::optional<TSettingHit> FindSetting(const quillon::gate::TBreach &Breach) const;
};

} // namespace quillon::screens
