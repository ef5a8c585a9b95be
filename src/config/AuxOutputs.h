#pragma once
// TfrmAuxOutputs: the aux outputs screen. Where the tuner sets up the ECU's sixteen
// auxiliary outputs (relays switched by engine speed, load, throttle or temperature,
// PWM tables, closed-loop idle control, fuel pump, tacho, cams) with a reminder note
// each, and configures and calibrates the electronic throttle. It owns slot 6 of the
// screen template and stands on the screen frame (gauges, layout).
//
// Its controls are the rows of AuxOutScreenTable, bound to the link's accessors by
// name; what the rows cannot say is wired here from the outputs' descriptors: the
// mode handlers that show a mode's page, captions and lists, the PWM grids'
// conversions and charts, the idle and throttle conversions, the notes, the model's
// view and the throttle commands (AuxOutThrottle.h). The decisions live in
// AuxOutLogic.h.

#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "AuxOutThrottle.h"
#include "ScreenFrame.h"
#include "WrapTabs.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QTabWidget;
class TVykCombo;
class TVykGrid;
class TVYKSpinEdit;

namespace quillon::chart {
class TChartKit;
}

namespace quillon::config {

// What the screen asks of the program's data module: the reminder notes area, which
// tune files carry. Unset: the screen keeps the notes itself.
struct TAuxOutputsHost
{
    std::function<std::span<uint8_t>()> AuxNotesImage;
};

class TPwmChart;

} // namespace quillon::config

class TfrmAuxOutputs : public quillon::screens::TScreenFrame
{
    Q_OBJECT
public:
    explicit TfrmAuxOutputs(TVykComPort *ComPort1, quillon::config::TAuxOutputsHost Host = {},
                            QWidget *AOwner = nullptr);
    ~TfrmAuxOutputs() override;

    // What the build of the table could not honour (empty for a whole screen).
    std::vector<quillon::screens::TTableProblem> Problems;

    // ---- screen operations ----
    // The tabs, panels and frequency controls of the model, then the mode lists of
    // outputs 5 to 16.
    void InitializeForm(uint16_t UnitType, uint8_t ECUVersion) override;
    // The lists of the model and units, every control from the image, the notes.
    bool ReadECUBuffer() override;
    // The mode lists of all sixteen outputs again.
    void ChangeFeatures() override;
    // Every bound control and grid to the ECU.
    void SaveToECU();
    // Every bound control and grid from the image, without the notes.
    void ReadFromECU();
    // Tabs 9 to 16 by staged injection, model and version; the throttle A sensor 1
    // positions again. Runs on every activation.
    void FormActivate();
    // The gear-change ignition cut table, as the link writes it.
    void Writeignitioncuttable(int32_t Datavalue);

    // Shows output n's mode: heading, option page, threshold captions and lists, the
    // PWM table or the idle edits.
    void SetAuxOutputs(int Output);
    // The mode value output n's combo shows (0 without a selection).
    int ModeOf(int Output) const;

    // ---- the value lists (entry i is the text of raw byte i) ----
    bool ValueListsBuilt = false;
    QStringList RpmValueList, LoadValueList, TempValueList, TpsValueList;

    // ---- the output last shown ----
    TVykGrid *CurrentPWMGrid = nullptr;
    quillon::chart::TChartKit *CurrentPWMSeries = nullptr;

    // ---- the throttle page ----
    void OpenthrottleAClick();
    void CloseThrottleAClick();
    void OPenThrottleBClick();
    void CloseThrottleBClick();
    void AutoSpanAClick();
    void AutoSpanBClick();
    // "Read Closed Pos." / "Read Open Pos." of a sensor (index in ThrottleSensors()).
    void ReadSensorPosition(int Sensor, bool Open);
    // The re-read 4 s after a successful auto span.
    void ReReadCalibration();
    // Replaces the throttle commands' clock (tests drive a fake one).
    void SetThrottleClock(std::unique_ptr<quillon::config::TSequencerClock> Clock);
    quillon::config::TThrottleSequencer &Throttle() { return *FThrottle; }
    // How long a live datagram counts as fresh for the sensor buttons.
    static constexpr int LiveDataFreshMs = 1000;

    // ---- parts ----
    QTabWidget *PageControl1 = nullptr;
    QTabWidget *Aux9PageControl = nullptr;
    TVykCombo *PWMBaseFrq = nullptr;
    QLabel *Label222 = nullptr;
    QLabel *Label220 = nullptr;
    std::array<TVykCombo *, 16> ModeCombos{};
    std::array<QLineEdit *, 16> NotesEdits{};
    std::array<TVykGrid *, 8> PWMGrids{};
    std::array<quillon::chart::TChartKit *, 8> PWMCharts{};
    std::vector<QAbstractButton *> CommandButtons; // open, close and auto span of both motors

protected:
    void BuildValueLists() override;
    void ResetScreen() override;
    void AfterShow() override;
    void LiveRefresh() override;
    void changeEvent(QEvent *Event) override;

private:
    void FormCreate();
    // The outputs' tabs, wrapped into rows that fit the window.
    quillon::screens::TWrapTabs *FOutputTabs = nullptr;
    void ScrollContent();
    void FindParts();
    void BuildCharts();
    void WireModes();
    void WirePwmGrids();
    void WireIdleEdits();
    void WireNotes();
    void WireThrottle();
    void MakeThrottleSequencer();
    void RebuildUnitLists();
    void ApplyView(const quillon::screens::TViewState &State);
    // Tabs 5 to 8 grey while disabled.
    void GreyTabs();
    // The threshold combos of a group get a list (nothing when they hold it already)
    // and re-select their bytes from the image.
    void AssignList(int Output, int Group, const QStringList *List, bool OffOnly);
    void SetupPwm(int Output, int Mode);
    void ModeChanged(int Output);
    std::span<uint8_t> Notes();
    bool LiveDataFresh() const;
    // Location 3436 kept across a write the link chains into it.
    void KeepTPSClosed(const char *Edit);

    quillon::config::TAuxOutputsHost FHost;
    quillon::screens::TControlTable FTable;
    std::array<uint8_t, 16 * 65> FOwnNotes{};
    std::array<int, 16> FShownMode{};
    // Which list each threshold combo holds (by list; nullptr: "Off" only or none).
    std::array<std::array<const QStringList *, 2>, 16> FGroupList{};
    int FListGeneration = 0;
    std::array<std::array<int, 2>, 16> FGroupGeneration{};
    std::vector<std::unique_ptr<quillon::config::TPwmChart>> FChartAdaptors;
    std::unique_ptr<quillon::config::TSequencerClock> FClock;
    std::unique_ptr<quillon::config::TThrottleSequencer> FThrottle;
    std::optional<std::chrono::steady_clock::time_point> FLastDatagram;
    uint16_t FSavedTPSClosed = 0;
    bool FHaveSavedTPSClosed = false;
};
