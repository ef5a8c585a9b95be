// The aux outputs screen's electronic throttle page: the calibration commands, the
// sensor position buttons and the re-read after an auto span.
#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>

#include <algorithm>

#include "AuxOutTable.h"
#include "AuxOutLogic.h"
#include "AuxOutputs.h"
#include "DialogService.h"
#include "VYKCheckBox.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"
#include "VykCombo.h"

using namespace quillon::config;

namespace {

// The message of a sensor button pressed without live data.
const char *const AuxOutNoLiveDataText =
    "No live data has come from the ECU in the last second, so the sensor position was not read.";

} // namespace

// Wraps the port's command-word calls as the sequencer's link. It routes motor A's status to
// Label222 and motor B's to Label220, toggles CommandButtons while polling, and sends failures to
// a warning dialog. FClock must already exist, because the sequencer keeps a reference to it.
void TfrmAuxOutputs::MakeThrottleSequencer()
{
    TVykComPort *port = ComPort1();
    TThrottleLink link;
    link.WriteCommand = [port](uint32_t Value, bool NewCommand, int &WaitMs) {
        using W = TVykComPort::TCommandWrite;
        // The value is narrowed to a byte. The command values go up to 64, and the clear is 0.
        switch (port->WriteCommandWord(ThrottleCommandAddress, uint8_t(Value), NewCommand, &WaitMs)) {
        case W::Echoed: return TCommandEcho::Echoed;
        case W::EchoNotProof: return TCommandEcho::NotProof;
        case W::NoWayYet: return TCommandEcho::NotYet;
        // A NoReply result falls out of the switch to the NoReply return below.
        case W::NoReply: break;
        }
        return TCommandEcho::NoReply;
    };
    link.ReadCommand = [port](uint32_t &Value) { return port->ReadCommandWord(ThrottleCommandAddress, Value); };
    link.Busy = [port] { return port->Bussy(); };
    FThrottle = std::make_unique<TThrottleSequencer>(std::move(link), *FClock);
    FThrottle->OnStatus = [this](TMotor Motor, const QString &Text) {
        (Motor == TMotor::A ? Label222 : Label220)->setText(Text);
    };
    FThrottle->OnPolling = [this](bool Polling) {
        for (QAbstractButton *b : CommandButtons) b->setEnabled(!Polling);
    };
    FThrottle->OnReRead = [this] { ReReadCalibration(); };
    FThrottle->OnFailure = [](const QString &Text) { quillon::Dialogs().Warning(Text); };
}

void TfrmAuxOutputs::SetThrottleClock(std::unique_ptr<TSequencerClock> Clock)
{
    // The old sequencer goes first: its destructor cancels handles on the clock it references,
    // which must still exist at that point.
    FThrottle.reset();
    FClock = std::move(Clock);
    MakeThrottleSequencer();
}

void TfrmAuxOutputs::WireThrottle()
{
    // The Qt clock is created before the sequencer that references it.
    FClock = std::make_unique<TQtSequencerClock>(this);
    MakeThrottleSequencer();
    const std::pair<const char *, void (TfrmAuxOutputs::*)()> commands[] = {
        {"OpenthrottleA", &TfrmAuxOutputs::OpenthrottleAClick}, {"CloseThrottleA", &TfrmAuxOutputs::CloseThrottleAClick},
        {"AutoSpanA", &TfrmAuxOutputs::AutoSpanAClick},         {"OPenThrottleB", &TfrmAuxOutputs::OPenThrottleBClick},
        {"CloseThrottleB", &TfrmAuxOutputs::CloseThrottleBClick}, {"AutoSpanB", &TfrmAuxOutputs::AutoSpanBClick}};
    for (const auto &[name, handler] : commands) {
        auto *b = Components.As<QAbstractButton>(QLatin1String(name));
        // CommandButtons is filled here, and the OnPolling callback enables and disables exactly
        // these buttons.
        CommandButtons.push_back(b);
        connect(b, &QAbstractButton::clicked, this, [this, h = handler] { (this->*h)(); });
    }
    const std::span<const TThrottleSensor> sensors = ThrottleSensors();
    // Each sensor gets a closed and an open button, and both go to ReadSensorPosition with the
    // sensor's index and which end they read.
    for (int s = 0; s < int(sensors.size()); ++s) {
        for (const bool open : {false, true}) {
            auto *b = Components.As<QAbstractButton>(QLatin1String(open ? sensors[size_t(s)].OpenButton
                                                                        : sensors[size_t(s)].ClosedButton));
            connect(b, &QAbstractButton::clicked, this, [this, s, open] { ReadSensorPosition(s, open); });
        }
    }
    // The throttle position edits that hold the main throttle's closed position across their
    // writes.
    KeepTPSClosed("TPSASensorEnd1");
    KeepTPSClosed("TPSBSensorStart1");
    // Showing the page reads the controller mode again.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int Index) {
        // The mode is re-read only when the throttle tab itself becomes current.
        if (PageControl1->widget(Index) == Components.Widget(QLatin1String(ThrottleTabName)))
            Components.As<TVykCombo>(QStringLiteral("MotorMode"))->ReadFromECU();
    });
}

void TfrmAuxOutputs::KeepTPSClosed(const char *Edit)
{
    // The link passes these two positions on to the main throttle's closed position
    // as they stand; the engine's calibration is not theirs to change.
    auto *e = Components.As<TVYKSpinEdit>(QLatin1String(Edit));
    TVykComPort *port = ComPort1();
    // Before each write the main closed position is read back, and only a read without error marks
    // it as saved.
    e->OnBeforeWritetoECU = [this, port](bool &) {
        uint16_t v = 0;
        port->GetTPSClosed(v);
        FHaveSavedTPSClosed = !port->ReadError;
        FSavedTPSClosed = v;
    };
    e->OnAfterWritetoECU = [this, port] {
        // The saved value is restored only if it was read without error. The flag is dropped after
        // every write, so a later write whose read failed restores nothing.
        if (FHaveSavedTPSClosed) port->SetTPSClosed(FSavedTPSClosed);
        FHaveSavedTPSClosed = false;
    };
}

void TfrmAuxOutputs::OpenthrottleAClick() { FThrottle->Open(TMotor::A); }
void TfrmAuxOutputs::CloseThrottleAClick() { FThrottle->Close(TMotor::A); }
void TfrmAuxOutputs::OPenThrottleBClick() { FThrottle->Open(TMotor::B); }
void TfrmAuxOutputs::CloseThrottleBClick() { FThrottle->Close(TMotor::B); }
void TfrmAuxOutputs::AutoSpanAClick() { FThrottle->AutoSpan(TMotor::A); }
void TfrmAuxOutputs::AutoSpanBClick() { FThrottle->AutoSpan(TMotor::B); }

void TfrmAuxOutputs::ReadSensorPosition(int Sensor, bool Open)
{
    const TThrottleSensor &s = ThrottleSensors()[size_t(Sensor)];
    TVykComPort *port = ComPort1();
    auto *edit = Components.As<TVYKSpinEdit>(QLatin1String(Open ? s.End : s.Start));
    // A non-negative index takes the count from the live stream. Otherwise the count is read from
    // the ECU's RAM word, with no need for fresh live data.
    if (s.AtoDIndex >= 0) {
        // Stale or zero counts would become a calibration.
        if (!LiveDataFresh()) {
            quillon::Dialogs().Warning(QLatin1String(AuxOutNoLiveDataText));
            return;
        }
        // The count is clamped into the 16-bit range the edit holds.
        const int count = std::clamp<int>(port->RawAtoD[size_t(s.AtoDIndex)], 0, 0xFFFF);
        edit->SetValue(count);
        edit->WriteToECU();
        return;
    }
    uint32_t value = 0;
    // On a failed RAM read the edit turns red and keeps its old value, and nothing is written.
    if (!port->ReadMem(ThrottleARamLocation, 2, QStringLiteral("ON16"), value)) {
        edit->SetColor(quillon::clRed);
        return;
    }
    value &= 0xFFFFu;
    edit->SetValue(value);
    // The main calibration is changed only if the edit's write succeeded. For example, a sensor
    // count of 2000 sets the main position to 500.
    if (!edit->WriteToECU()) return;
    // The engine's main throttle calibration counts in quarters of the sensor's.
    if (Open) port->SetTPSOpened(uint16_t(value >> 2));
    else port->SetTPSClosed(uint16_t(value >> 2));
}

// Called 4 s after a successful auto span. It reloads both throttles' eight position edits and
// their enable and direction boxes from ECU memory.
void TfrmAuxOutputs::ReReadCalibration()
{
    for (const char *name : {"TPSASensorStart1", "TPSASensorEnd1", "TPSASensorStart2", "TPSASensorEnd2",
                             "TPSBSensorStart1", "TPSBSensorEnd1", "TPSBSensorStart2", "TPSBSensorEnd2"})
        Components.As<TVYKSpinEdit>(QLatin1String(name))->ReadFromECUMemory();
    for (const char *name : {"TPSASensorEnable1", "TPSASensorEnable2", "TPSBSensorEnable1", "TPSBSensorEnable2",
                             "MotorADirection", "MotorBDirection"})
        Components.As<TVYKCheckBox>(QLatin1String(name))->ReadFromECUMemory();
}
