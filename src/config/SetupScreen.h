#pragma once
// TfrmSetup: the ECU Setup screen. Where the tuner sets up the engine (cylinders,
// sequencing, rev limits, cuts), the ignition (igniters, fire edge, dwell, load
// source), the fuel system (injection arrangement, flex fuel, load source), the
// crank and cam triggering, the ECU logger's clock and start/stop, and the CAN
// broadcast. It owns slot 4 of the screen template and stands on the screen frame
// (layout, lay-out beside the main window); it hosts no gauges.
//
// Its controls are the rows of SetupScreenTable, bound to the link's accessors by
// name. What the rows cannot say is wired here: the lists that follow the model,
// the firmware version and the cylinder count, the generated lists, the limits,
// the sensor-type follow-ups, the fire-edge warning, the guards between cylinder
// count and injection arrangement, the hand-offs to the fuel, ignition and
// calibration screens, the clock and the CAN frames. The decisions live in
// SetupLogic.h.

#include <array>
#include <optional>
#include <vector>

#include "ScreenFrame.h"
#include "SetupScreenHost.h"

class QLabel;
class QPushButton;
class QTabWidget;
class TVYKCheckBox;
class TVYKSpinEdit;
class TVykCombo;

class TfrmSetup : public quillon::screens::TScreenFrame
{
    Q_OBJECT
public:
    explicit TfrmSetup(TVykComPort *ComPort1, quillon::config::TSetupScreenHost Host = {}, QWidget *AOwner = nullptr);
    ~TfrmSetup() override;

    // What the build of the table could not honour (empty for a whole screen).
    std::vector<quillon::screens::TTableProblem> Problems;

    // ---- screen operations ----
    // The sequencing lists, the upper outputs, the load-source lists for the model
    // and firmware version. The selections come with the next refresh.
    void InitializeForm(uint16_t UnitType, uint8_t ECUVersion) override;
    // The trigger types of the model, then every bound control from the image in
    // creation order. Always True.
    bool ReadECUBuffer() override;
    // The initialisers of the trigger-type, arrangement, igniter and cylinder lists.
    void ChangeFeatures() override;
    // Writes every bound control in creation order.
    bool SaveToECU();
    // Fills the thirty frame combos with the packet list again.
    void InitCanPackets();

    // ---- initialisers ----
    void IgnTypeInitialiseObject();
    void MPorTBInitialiseObject();
    void IgnitersInitialiseObject();
    void NoCylindersInitialiseObject();

    // ---- commands ----
    // "Update ECU Time Clock": the five clock fields into the version block, then the
    // block to the ECU.
    void Button1Click();
    // "Set Default Frames".
    void Button3Click();
    // The clock fields from the PC's clock (each time the logger page shows).
    void FillClock();

    // ---- parts ----
    QTabWidget *PageControl1 = nullptr;
    TVykCombo *NoCylinders = nullptr;
    std::array<TVykCombo *, 8> IgnOutput{};
    TVYKSpinEdit *RevTempThreshold = nullptr;
    TVYKSpinEdit *SoftRevLimA = nullptr;
    TVYKSpinEdit *SoftRevLim = nullptr;
    TVYKSpinEdit *HardRevLim = nullptr;
    TVYKSpinEdit *MissCount = nullptr;
    TVYKSpinEdit *FireCount = nullptr;
    TVykCombo *BoostCut = nullptr;
    TVykCombo *DecelCut = nullptr;
    TVykCombo *Igniters = nullptr;
    TVykCombo *IgnEdge = nullptr;
    TVYKSpinEdit *ignDelay = nullptr;
    TVykCombo *Dwell = nullptr;
    TVykCombo *LoadSource2 = nullptr;
    TVykCombo *MPorTB = nullptr;
    TVYKCheckBox *UseFlexSensor = nullptr;
    TVYKSpinEdit *FlexFailDefault = nullptr;
    TVykCombo *LoadSource1 = nullptr;
    TVykCombo *TrigSensor = nullptr;
    TVykCombo *TrigEdge = nullptr;
    TVykCombo *TriggPullup = nullptr;
    TVykCombo *IgnType = nullptr;
    TVykCombo *TriggTeeth = nullptr;
    TVykCombo *aftermissing = nullptr;
    TVykCombo *syncused = nullptr;
    TVykCombo *SyncPulses = nullptr;
    TVykCombo *SyncSensor = nullptr;
    TVykCombo *SyncEdge = nullptr;
    TVykCombo *SyncEdge2 = nullptr;
    TVykCombo *SyncPullup = nullptr;
    TVykCombo *SyncSensor3 = nullptr;
    TVykCombo *SyncEdge3 = nullptr;
    TVykCombo *SyncEdge4 = nullptr;
    TVykCombo *SyncPullup3 = nullptr;
    TVYKSpinEdit *RTCYear = nullptr;
    TVYKSpinEdit *RTCMonth = nullptr;
    TVYKSpinEdit *RTCDay = nullptr;
    TVYKSpinEdit *RTCHour = nullptr;
    TVYKSpinEdit *RTCMinute = nullptr;
    TVYKSpinEdit *LogStartRPM = nullptr;
    TVYKSpinEdit *LogStartDelay = nullptr;
    TVykCombo *VykCombo1 = nullptr;
    // VykCombo2 ... VykCombo31: 50 Hz frames 1 to 10, 25 Hz, 5 Hz.
    std::array<TVykCombo *, 30> CanFrames{};
    QLabel *CanPacketNote = nullptr; // the description of the packet last chosen
    QPushButton *Button1 = nullptr;
    QPushButton *Button3 = nullptr;

protected:
    // The generated lists, then the first item of the fixed lists (their change
    // handlers run).
    void SetupEditFields() override;
    void AfterShow() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FindParts();
    void ArrangeParts();
    void WireLimits();
    void WireSensors();
    void WireCylinders();
    void WireLoadSources();
    void WireCommands();

    // The igniter list for the cylinder selection.
    // Written while the ECU is away: held as a change not in the ECU, not refused.
    bool HeldWhileAway(const TVykCombo *Combo) const;
    void NoCylindersChange();
    void IgnitersChange();
    // Output enabling for the image's cylinder count, the eight outputs read again,
    // and the VE injector scale.
    void NoCylindersAfterWritetoECU();
    // Tell: the user changed an input, so a refusal is told.
    void RecalculateInjectorScale(bool Tell = false);
    void VykCombo2Change(const TVykCombo *Frame);
    // The value of a combo's selection (its values entry, else the item number).
    static std::optional<int> SelectedValue(const TVykCombo *Combo);
    int32_t MAPUnits() const;
    // Tells the user that the ECU did not take Combo's write and what follows from it
    // was not written.
    void FollowUpRefused(const TVykCombo *Combo);

    quillon::config::TSetupScreenHost FHost;
    quillon::screens::TControlTable FTable;
};
