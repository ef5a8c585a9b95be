#pragma once
// TfrmCalibration: the factory bench screen. It trims the ECU's analogue inputs
// against reference values (one trim byte per input beside the input's live value),
// sets the identity bytes and the serial number and shows the lock code. The program
// creates it at start-up; nothing in the program shows it.
//
// Every trim and identity edit works in direct mode on its own ECU location. A trim
// written with Enter re-reads its live label from the label's own location, so the
// effect of the trim shows at once; "Calibrate" steps the battery, vacuum and A/F
// trims towards their reference readings in 41 passes, each a step on the screen's
// sequencer clock, so the window stays live during the run.

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "FactoryCalRules.h"
#include "SequencerClock.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class TVYKEdit;
class TVYKLabel;
class TVYKSpinEdit;
class TVykComPort;

class TfrmCalibration : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmCalibration(TVykComPort *Port, QWidget *AOwner = nullptr);
    ~TfrmCalibration() override;

    // The bound controls by their number: VYKEdit(1) ... VYKEdit(20) and VYKEdit(25),
    // VYKLabel(1) ... VYKLabel(20), VYKSpinEdit(1) ... VYKSpinEdit(4); nullptr for a
    // number the screen has not.
    TVYKEdit *VYKEdit(int N) const;
    TVYKLabel *VYKLabel(int N) const;
    TVYKSpinEdit *VYKSpinEdit(int N) const;
    TVYKEdit *PELLAMType = nullptr;
    QSpinBox *SerialYear = nullptr;
    QSpinBox *SerialNumber = nullptr;
    QLabel *LockCodeLabel = nullptr;
    QLabel *VersionLabel = nullptr;
    QPushButton *Button1 = nullptr;  // "Read ECU"
    QPushButton *Button2 = nullptr;  // "Set Serial Number"
    QPushButton *BitBtn2 = nullptr;  // "Default Setup"
    QPushButton *BitBtn1 = nullptr;  // "Calibrate"
    QTimer *Timer1 = nullptr;        // live refresh, 100 ms

    // The last readings the label handlers kept.
    double volts = 0, map = 0, afr = 0, water = 0, air = 0;

    // The clock of the "Calibrate" run; the screen's own runs on QTimer, tests put in
    // one they advance by hand. A run under way ends when the clock is replaced.
    void SetCalClock(std::unique_ptr<quillon::config::TSequencerClock> Clock);

    // ---- the screen's operations ----
    void FormShow();
    void FormClose();
    void Timer1Timer() { ReadChannelData(); }
    // The live labels read their channels (battery first, A/F 1 and air last).
    void ReadChannelData();
    void Button1Click();
    void Button2Click();
    void BitBtn2Click();
    void BitBtn1Click();
    // Starts the trims' calibration run: its passes follow as scheduled steps. The run
    // ends early when the window hides or a trim is no number.
    void AutoCal();
    bool Calibrating() const { return FCalibrating; }
    // The digit filter of every edit: false when the character is swallowed.
    static bool VYKEdit1KeyPress(QChar Key);

    static QString SerialZeroText();
    static QString SerialFailedText();

protected:
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildControls();
    void BindLabelHandlers();
    // Reads a control in direct mode; a failed read turns it red.
    void ReadShowing(TVYKEdit *Edit);
    // Writes Value into a trim and shows the outcome's colour.
    void WriteTrim(TVYKEdit *Edit, int Value);
    // One step of a trim: true when the run may go on (it does not after a trim that is
    // no number, reported). Stepped gets the new value when a write happened.
    bool StepTrim(TVYKEdit *Edit, int Direction, std::optional<int> *Stepped = nullptr);
    // The run's steps: the battery and vacuum trims, then the A/F trims and the pause
    // after the pass. Each answers false when the run must end.
    bool CalBatteryAndVacuum();
    bool CalAirFuel();
    // Schedules Step after Ms; a step that fails or throws ends the run, and so does
    // a null Step when it comes due.
    void ScheduleCal(int Ms, bool (TfrmCalibration::*Step)());
    // Ends the run: the pending step goes, the buttons and the live refresh come back.
    void EndCal();

    TVykComPort *FPort;
    std::array<TVYKEdit *, 26> FEdits{};
    std::array<TVYKLabel *, 21> FLabels{};
    std::array<TVYKSpinEdit *, 5> FSpins{};
    std::unique_ptr<quillon::config::TSequencerClock> FCalClock;
    bool FCalibrating = false;
    int FCalStep = 0;  // the pending step's handle
    int FCalPass = 0;
    bool FVacuumDone = false;
};
