// The throttle and G-sensor pages of the calibration screen: the throttle span from
// the present A-to-D count, the G-sensor's calibration mode, defaults, log, readings
// and orientation.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>

#include "DialogService.h"
#include "NumberFormat.h"
#include "TempCal.h"
#include "VYKCheckBox.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"

using namespace quillon::tuning;

// Sets the edit first so that WriteToECU sends the new value. It returns whether the write
// succeeded, but every caller in this file ignores the result.
bool TfrmTempCal::SetAndWrite(TVYKSpinEdit *Edit, double Value)
{
    Edit->SetValue(Value);
    return Edit->WriteToECU();
}

// ---------------------------------------------------------------- throttle

void TfrmTempCal::SetUpThrottlePage()
{
    // Model 90 hides both groups. The three TPS edits are read from the ECU each time the page is
    // set up, whichever group is shown.
    const uint16_t model = ComPort1()->ECUModel();
    Components.Widget(QStringLiteral("GroupTPS80"))->setVisible(Show80SeriesThrottle(model));
    Components.Widget(QStringLiteral("GroupTPS100"))->setVisible(Show100SeriesThrottle(model));
    TPSASensorStart1->ReadFromECU();
    TPSASensorEnd1->ReadFromECU();
    TPSASensorEnable1->ReadFromECU();
}

void TfrmTempCal::ReadThrottle80(bool Open)
{
    // The same button shows the count on success and turns red on failure.
    QAbstractButton *button = Open ? ReadOpen80 : ReadClosed80;
    uint32_t count = 0;
    // On a failed read the button keeps its previous text and neither position edit is written.
    if (!ComPort1()->ReadMem(LocThrottleAtoD, 1, QStringLiteral("ON16"), count)) {
        button->setStyleSheet(QStringLiteral("color: red"));
        return;
    }
    // An empty style sheet clears the red left by an earlier failure.
    button->setStyleSheet(QString());
    button->setText(QString::number(uint16_t(count)));
    SetAndWrite(Open ? OpenPos : ClosedPos, uint16_t(count));
}

void TfrmTempCal::ReadThrottle100(bool Open)
{
    uint32_t count = 0;
    TVykComPort &port = *ComPort1();
    // A failed read returns with no sign on the page and writes nothing.
    if (!port.ReadMem(LocThrottleAtoD, 1, QStringLiteral("ON16"), count)) return;
    // The sensor is enabled, its end stored, and the span words take the count in
    // the older ten-bit scale.
    // Ticking the bound box writes it; an already ticked one is written as it is.
    if (TPSASensorEnable1->Checked()) TPSASensorEnable1->WriteToECU();
    else TPSASensorEnable1->SetChecked(true);
    SetAndWrite(Open ? TPSASensorEnd1 : TPSASensorStart1, uint16_t(count));
    // Example: a count of 1000 writes 1000 to the end edit and 250 (1000 >> 2) as the opened
    // position.
    if (Open) port.SetTPSOpened(uint16_t(uint16_t(count) >> 2));
    else port.SetTPSClosed(uint16_t(uint16_t(count) >> 2));
}

// ---------------------------------------------------------------- G-sensor

void TfrmTempCal::WireGSensor()
{
    // Each button is looked up by name in Components and connected to its handler.
    const auto click = [this](const char *Name, auto Handler) {
        connect(Components.As<QAbstractButton>(QLatin1String(Name)), &QAbstractButton::clicked, this, Handler);
    };
    click("ReadClosed80", [this] { ReadThrottle80(false); });
    click("ReadOpen80", [this] { ReadThrottle80(true); });
    click("ReadClosed100", [this] { ReadThrottle100(false); });
    click("ReadOpen100", [this] { ReadThrottle100(true); });
    click("DefaultBias", [this] { DefaultBiasClick(); });
    click("StartDataLog", [this] { StartDataLogClick(); });
    click("ReadStationary", [this] { ReadStationaryClick(); });
    click("SetOrientation", [this] { SetOrientationClick(); });
    // CalMode1 reports through its toggled signal, while the bound CalMode box reports through its
    // own OnClick handler.
    connect(CalMode1, &QCheckBox::toggled, this, [this](bool Checked) { CalMode1Click(Checked); });
    CalMode->OnClick = [this] { CalModeClick(); };

    // Calibration mode off at start: its commands and edits wait for it.
    SetOrientation->setEnabled(false);
    GForceFilter->setEnabled(false);
    // These stay disabled until CalMode1Click enables them.
    for (TVYKSpinEdit *e : Bias) e->setEnabled(false);
    for (TVYKSpinEdit *e : Sensitivity) e->setEnabled(false);
    StartDataLog->setEnabled(false);
    ReadStationary->setEnabled(false);
    const QString why = QStringLiteral("Tick \"G-Sensor Calibration Mode\" first");
    for (QWidget *w : std::initializer_list<QWidget *>{SetOrientation, StartDataLog, ReadStationary}) w->setToolTip(why);
}

void TfrmTempCal::CalMode1Click(bool Checked)
{
    SetOrientation->setEnabled(Checked);
    GForceFilter->setEnabled(Checked);
    // A change of the bound box writes it and runs its click handler.
    if (CalMode->isChecked() != Checked) CalMode->setChecked(Checked);
    // The bias and sensitivity edits are enabled whether the box was ticked or unticked.
    for (TVYKSpinEdit *e : Bias) e->setEnabled(true);
    for (TVYKSpinEdit *e : Sensitivity) e->setEnabled(true);
}

void TfrmTempCal::CalModeClick()
{
    const bool on = CalMode->isChecked();
    SetOrientation->setEnabled(on);
    if (CalMode1->isChecked() != on) CalMode1->setChecked(on);
    // The stationary and forward edits are enabled in either state of the box.
    for (QDoubleSpinBox *e : {StX, STY, STZ, FMX, FMY, FMZ}) e->setEnabled(true);
    StartDataLog->setEnabled(true);
    ReadStationary->setEnabled(true);
}

void TfrmTempCal::DefaultBiasClick()
{
    // Example: model 120 writes a filter of 10, a bias of 1350 to every bias edit and a
    // sensitivity of 180 to every sensitivity edit.
    const TGSensorDefaults d = GSensorDefaults(ComPort1()->ECUModel());
    SetAndWrite(GForceFilter, d.Filter);
    for (TVYKSpinEdit *e : Bias) SetAndWrite(e, d.Bias);
    for (TVYKSpinEdit *e : Sensitivity) SetAndWrite(e, d.Sensitivity);
}

void TfrmTempCal::StartDataLogClick()
{
    // The same call starts and stops logging. Starting clears the earlier rows; stopping keeps
    // them for LogRowClick.
    FLogData = !FLogData;
    if (FLogData) {
        StringGrid1->setRowCount(0);
        StartDataLog->setText(QStringLiteral("Stop Data Log"));
    } else {
        StartDataLog->setText(QStringLiteral("Start Data Log"));
    }
}

void TfrmTempCal::AppendLogRow()
{
    // A log long enough for any calibration run; past it logging ends on its own.
    if (StringGrid1->rowCount() >= GForceLogMaxRows) {
        // Toggles logging. Called while logging, it turns logging off and keeps the rows already
        // logged.
        StartDataLogClick();
        return;
    }
    const int row = StringGrid1->rowCount();
    StringGrid1->insertRow(row);
    const std::array<QLabel *, 3> axes = {XAxisLable, YAxisLable, ZAxisLable};
    // The axis labels' text is copied as it stands; LogRowClick parses it back into numbers.
    for (int c = 0; c < 3; ++c) StringGrid1->setItem(row, c, new QTableWidgetItem(axes[size_t(c)]->text()));
}

void TfrmTempCal::ReadStationaryClick()
{
    const TVykComPort &port = *ComPort1();
    // Fills the stationary edits, which SetOrientationClick passes as the stationary reading.
    StX->setValue(port.ReadGaugeData(120));
    STY->setValue(port.ReadGaugeData(121));
    STZ->setValue(port.ReadGaugeData(122));
}

void TfrmTempCal::LogRowClick(int Row)
{
    // All three numbers or none.
    std::array<double, 3> v{};
    // A missing item reads as empty text, which fails to parse. The forward edits are set only
    // after all three numbers parse, so a bad row leaves them unchanged.
    for (int c = 0; c < 3; ++c) {
        const QTableWidgetItem *item = StringGrid1->item(Row, c);
        const QString text = item ? item->text() : QString();
        const std::optional<double> n = quillon::StrToFloat(text);
        if (!n) {
            quillon::Dialogs().Error(QStringLiteral("'%1' is not a valid floating point value").arg(text));
            return;
        }
        v[size_t(c)] = *n;
    }
    FMX->setValue(v[0]);
    FMY->setValue(v[1]);
    FMZ->setValue(v[2]);
}

void TfrmTempCal::SetOrientationClick()
{
    TVykComPort &port = *ComPort1();
    // FOrientation lives in the form, so a stationary reading of zero reuses the Z from an earlier
    // call.
    const TOrientationResult r =
        ComputeOrientation(FOrientation, {StX->value(), STY->value(), STZ->value()}, {FMX->value(), FMY->value(), FMZ->value()});
    if (r.Words) {
        // Plain function pointers: GCC's bounds sanitizer misreads an index into an array of
        // member-function pointers and reports every call as out of range.
        using TSetter = void (*)(TVykComPort &, uint16_t);
        const TSetter setters[] = {[](TVykComPort &p, uint16_t w) { p.SetXX(w); },
                                   [](TVykComPort &p, uint16_t w) { p.SetXY(w); },
                                   [](TVykComPort &p, uint16_t w) { p.SetXZ(w); },
                                   [](TVykComPort &p, uint16_t w) { p.SetYX(w); },
                                   [](TVykComPort &p, uint16_t w) { p.SetYY(w); },
                                   [](TVykComPort &p, uint16_t w) { p.SetYZ(w); },
                                   [](TVykComPort &p, uint16_t w) { p.SetZX(w); },
                                   [](TVykComPort &p, uint16_t w) { p.SetZY(w); },
                                   [](TVykComPort &p, uint16_t w) { p.SetZZ(w); }};
        const char *const names[] = {"XX", "XY", "XZ", "YX", "YY", "YZ", "ZX", "ZY", "ZZ"};
        for (size_t i = 0; i < 9; ++i) {
            // Cleared before each word so that only this word's failure stops the loop.
            port.WriteError = false;
            // The signed word is sent as its 16-bit two's complement, so -71 goes out as 65465.
            setters[i](port, uint16_t((*r.Words)[i]));
            if (!port.WriteError) continue;
            quillon::Dialogs().Error(QStringLiteral("The orientation word %1 could not be written to the ECU; the words "
                                                    "after it were not written.")
                                         .arg(QLatin1String(names[i])));
            break;
        }
    } else {
        quillon::Dialogs().Warning(r.Reason);
    }
    // Calibration mode ends: unticking writes it off, and it is written once more.
    CalMode->setChecked(false);
    CalMode->WriteToECU();
    SetOrientation->setEnabled(false);
}
