/*
 * Builds and runs the factory calibration window: per-channel trim edits with live-value labels,
 * four word spin edits, identity byte edits, a serial-number setter, and buttons to read, reset
 * trims and calibrate automatically. BuildControls creates the controls and stores them by number
 * in FEdits, FLabels and FSpins. BindLabelHandlers then adds formatting handlers that also keep
 * chosen readings in volts, map, afr, water and air. Timer1 runs at 100 ms only while the window
 * shows and no calibration is running. A calibration disables the buttons and runs timed steps
 * through FCalClock: battery and vacuum, then air-fuel, for kCalPasses passes with kCalPauseMs
 * between them. EndCal cancels any pending step and restores the buttons and the timer.
 */
#include "FactoryCal.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "BoundControl.h"
#include "VYKEdit.h"
#include "VYKLabel.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"
#include "link/accessors/AccessorRow.h"
#include "platform/DialogService.h"
#include "platform/NumberFormat.h"

using namespace quillon::config;
using quillon::bound::RunReportingErrors;

namespace {

// Identity bytes: number, caption, location, digits, read only.
struct TFactoryCalIdentity
{
    // 0 marks the PELLAMType edit, which is kept in its own member. Any other number indexes
    // FEdits and names the edit VYKEdit<n>.
    int Edit;  // 0: PELLAMType
    const char *Caption;
    // Read and written as one onboard byte.
    uint16_t Location;
    // Becomes the edit's maximum length.
    int Digits;
    // In the table only Feature Release is read-only.
    bool ReadOnly;
};

constexpr std::array<TFactoryCalIdentity, 6> kFactoryCalIdentity{{
    {25, "JOT100 Type", 4032, 3, false},
    {18, "JOT80 Type", 10242, 3, false},
    {17, "Feature Release", 10243, 2, true},
    {19, "bug fixes", 10244, 3, false},
    {20, "Board Release", 4035, 3, false},
    {0, "PELLAM Type", 4036, 3, false},
}};

// The four word spin edits and their captions.
constexpr std::array<const char *, 4> kFactoryCalSpinCaptions{"Vn 1", "Vn 2", "IP 1", "IP 2"};
// The four spins take consecutive words from this location, 2 bytes apart: L, L+2, L+4 and L+6.
constexpr uint16_t kFactoryCalFirstSpinLocation = uint16_t(quillon::accessors::kLocFactoryCalWords);

QLabel *FactoryCalCaption(const QString &Text, QWidget *Parent)
{
    auto *label = new QLabel(Text, Parent);
    // Plain text, so any markup-like characters in a caption show as typed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The controls must exist before BindLabelHandlers and before the button connections. By default
// FCalClock is the Qt clock; SetCalClock can replace it.
TfrmCalibration::TfrmCalibration(TVykComPort *Port, QWidget *AOwner) : QWidget(AOwner), FPort(Port)
{
    setObjectName(QStringLiteral("frmCalibration"));
    setWindowTitle(QStringLiteral("frmCalibration"));
    FCalClock = std::make_unique<TQtSequencerClock>(this);
    BuildControls();
    BindLabelHandlers();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TfrmCalibration::Timer1Timer);
    connect(Button1, &QPushButton::clicked, this, &TfrmCalibration::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmCalibration::Button2Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmCalibration::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmCalibration::BitBtn1Click);
}

// A pending step captures this, so it is cancelled before the window goes away.
TfrmCalibration::~TfrmCalibration()
{
    if (FCalStep) FCalClock->Cancel(FCalStep);
}

// A running calibration is ended first, so its pending step is cancelled on the clock that
// scheduled it.
void TfrmCalibration::SetCalClock(std::unique_ptr<TSequencerClock> Clock)
{
    if (FCalibrating) EndCal();
    FCalClock = std::move(Clock);
}

// Numbers out of range, negatives included, give nullptr instead of an out-of-bounds index.
TVYKEdit *TfrmCalibration::VYKEdit(int N) const { return N >= 0 && N < int(FEdits.size()) ? FEdits[size_t(N)] : nullptr; }
TVYKLabel *TfrmCalibration::VYKLabel(int N) const { return N >= 0 && N < int(FLabels.size()) ? FLabels[size_t(N)] : nullptr; }
TVYKSpinEdit *TfrmCalibration::VYKSpinEdit(int N) const
{
    return N >= 0 && N < int(FSpins.size()) ? FSpins[size_t(N)] : nullptr;
}

void TfrmCalibration::BuildControls()
{
    auto *outer = new QHBoxLayout(this);

    // ---- the channel rows: caption, trim, live value ----
    auto *inputs = new QGroupBox(this);
    auto *rows = new QGridLayout(inputs);
    rows->setColumnMinimumWidth(2, 110);
    int r = 0;
    for (const TCalChannelRow &row : kCalChannelRows) {
        auto *edit = new TVYKEdit(inputs);
        edit->setObjectName(QStringLiteral("VYKEdit%1").arg(row.Edit));
        edit->SetECU_ComPort(FPort);
        // Each trim is an onboard byte of at most 3 digits.
        edit->SetECU_MemLocation(row.TrimLocation);
        edit->SetECU_MemType(mtOnboard8);
        edit->setMaxLength(3);
        edit->setFixedWidth(56);
        // The filter routes key presses through eventFilter.
        edit->installEventFilter(this);
        FEdits[size_t(row.Edit)] = edit;
        auto *label = new TVYKLabel(inputs);
        label->setObjectName(QStringLiteral("VYKLabel%1").arg(row.Label));
        label->SetECU_ComPort(FPort);
        label->SetECU_MemLocation(row.LabelLocation);
        // LabelWord picks between a word read and a byte read.
        label->SetECU_MemType(row.LabelWord ? mtOnboard16 : mtOnboard8);
        label->setText(QStringLiteral("0"));
        FLabels[size_t(row.Label)] = label;
        // A trim written with Enter shows its effect: the label reads its own location.
        if (row.LabelLocation != 0)
            edit->OnAfterWritetoECU = [this, label](int32_t) {
                // Rows whose label location is 0 get no handler. The re-read happens only while a
                // unit is attached.
                if (FPort && FPort->UnitAttached()) label->ReadFromECU();
            };
        rows->addWidget(FactoryCalCaption(QString::fromLatin1(row.Caption), inputs), r, 0);
        rows->addWidget(edit, r, 1);
        rows->addWidget(label, r, 2);
        ++r;
    }
    rows->setRowStretch(r, 1);
    outer->addWidget(inputs);

    // ---- the word spin edits and the identity bytes ----
    auto *middle = new QVBoxLayout;
    auto *words = new QGroupBox(this);
    auto *wordRows = new QGridLayout(words);
    for (int i = 0; i < 4; ++i) {
        auto *label = new TVYKLabel(words);
        // Labels 17 to 20 only show captions: they get no location and take their text from
        // kFactoryCalSpinCaptions.
        label->setObjectName(QStringLiteral("VYKLabel%1").arg(17 + i));
        label->SetECU_ComPort(FPort);
        label->setText(QString::fromLatin1(kFactoryCalSpinCaptions[size_t(i)]));
        FLabels[size_t(17 + i)] = label;
        auto *spin = new TVYKSpinEdit(words);
        spin->setObjectName(QStringLiteral("VYKSpinEdit%1").arg(i + 1));
        spin->SetECU_ComPort(FPort);
        spin->SetECU_MemLocation(uint16_t(kFactoryCalFirstSpinLocation + 2 * i));
        spin->SetECU_MemType(mtOnboard16);
        spin->setFixedWidth(90);
        // Spins take slots 1 to 4; slot 0 is never filled here.
        FSpins[size_t(i + 1)] = spin;
        wordRows->addWidget(label, i, 0);
        wordRows->addWidget(spin, i, 1);
    }
    middle->addWidget(words);

    auto *identity = new QGroupBox(this);
    auto *idRows = new QGridLayout(identity);
    int k = 0;
    for (const TFactoryCalIdentity &id : kFactoryCalIdentity) {
        auto *edit = new TVYKEdit(identity);
        edit->setObjectName(id.Edit == 0 ? QStringLiteral("PELLAMType") : QStringLiteral("VYKEdit%1").arg(id.Edit));
        edit->SetECU_ComPort(FPort);
        edit->SetECU_MemLocation(id.Location);
        edit->SetECU_MemType(mtOnboard8);
        edit->setMaxLength(id.Digits);
        edit->setReadOnly(id.ReadOnly);
        edit->setFixedWidth(56);
        edit->installEventFilter(this);
        // PELLAMType never enters FEdits, so Button1Click reads it separately.
        if (id.Edit == 0) PELLAMType = edit;
        else FEdits[size_t(id.Edit)] = edit;
        idRows->addWidget(FactoryCalCaption(QString::fromLatin1(id.Caption), identity), k, 0);
        idRows->addWidget(edit, k, 1);
        ++k;
    }
    idRows->addWidget(FactoryCalCaption(QStringLiteral("PELLAM ECU:"), identity), k, 0);
    idRows->addWidget(FactoryCalCaption(QStringLiteral("JOT80 = 81, JOT160 = 161"), identity), k, 1, 1, 2);
    ++k;
    for (const char *level : {" Level 1:  Ford = 210,  Holden = 211", " Level 2:  Ford = 220,  Holden = 221",
                              " Level 3:  Ford = 230,  Holden = 231"})
        idRows->addWidget(FactoryCalCaption(QString::fromLatin1(level), identity), k++, 0, 1, 3);
    idRows->setColumnStretch(2, 1);
    middle->addWidget(identity);
    middle->addStretch();
    outer->addLayout(middle);

    // ---- serial number, lock code, version and the commands ----
    auto *right = new QVBoxLayout;
    auto *serial = new QGroupBox(this);
    auto *serialRows = new QGridLayout(serial);
    SerialYear = new QSpinBox(serial);
    SerialYear->setObjectName(QStringLiteral("SerialYear"));
    SerialYear->setRange(0, 255);  // the calibration block keeps the year in a byte
    SerialNumber = new QSpinBox(serial);
    SerialNumber->setObjectName(QStringLiteral("SerialNumber"));
    SerialNumber->setRange(0, 65535);  // and the number in a word
    serialRows->addWidget(FactoryCalCaption(QStringLiteral("Serial Year"), serial), 0, 0);
    serialRows->addWidget(SerialYear, 0, 1);
    serialRows->addWidget(FactoryCalCaption(QStringLiteral("Serial Number"), serial), 1, 0);
    serialRows->addWidget(SerialNumber, 1, 1);
    Button2 = new QPushButton(QStringLiteral("Set Serial Number"), serial);
    Button2->setObjectName(QStringLiteral("Button2"));
    serialRows->addWidget(Button2, 2, 0, 1, 2);
    right->addWidget(serial);

    auto *info = new QGroupBox(this);
    auto *infoRows = new QGridLayout(info);
    LockCodeLabel = new QLabel(info);
    LockCodeLabel->setObjectName(QStringLiteral("LockCodeLabel"));
    LockCodeLabel->setTextFormat(Qt::PlainText);
    infoRows->addWidget(FactoryCalCaption(QStringLiteral("Lock Code"), info), 0, 0);
    infoRows->addWidget(LockCodeLabel, 0, 1);
    VersionLabel = new QLabel(QStringLiteral("0.0.0.0"), info);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    infoRows->addWidget(FactoryCalCaption(QStringLiteral("Version"), info), 1, 0);
    infoRows->addWidget(VersionLabel, 1, 1);
    infoRows->addWidget(FactoryCalCaption(QStringLiteral("Version 4"), info), 2, 0, 1, 2);
    right->addWidget(info);

    Button1 = new QPushButton(QStringLiteral("Read ECU"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    BitBtn2 = new QPushButton(QStringLiteral("Default Setup"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1 = new QPushButton(QStringLiteral("Calibrate"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    right->addStretch();
    right->addWidget(Button1);
    right->addWidget(BitBtn2);
    right->addWidget(BitBtn1);
    outer->addLayout(right);
}

void TfrmCalibration::BindLabelHandlers()
{
    for (const TCalChannelRow &row : kCalChannelRows) {
        TVYKLabel *label = FLabels[size_t(row.Label)];
        const TCalLabelFormat format = row.Format;
        double *kept = nullptr;
        // The label number picks the member that keeps the reading for calibration: 1 volts, 7
        // map, 13 water, 14 afr and 15 air.
        switch (row.Label) {
        case 1: kept = &volts; break;
        case 7: kept = &map; break;
        case 14: kept = &afr; break;
        case 13: kept = &water; break;
        case 15: kept = &air; break;
        default: break;
        }
        // A General row that keeps nothing gets no handler.
        if (format == TCalLabelFormat::General && !kept) continue;
        label->OnAfterReadFromECU = [format, kept](double Value, QString &Caption) {
            Caption = FormatCalValue(format, Value);
            // The whole-number rows keep the truncated reading.
            if (kept) *kept = format == TCalLabelFormat::Whole ? double(quillon::Trunc(Value)) : Value;
        };
    }
    // The labels beside the word spin edits share the A/F handlers; they are never
    // read, so they keep their captions.
    for (int n : {17, 18, 19, 20}) {
        // Labels 17 and 19 write into afr as label 14 does; labels 18 and 20 only format.
        double *kept = (n == 17 || n == 19) ? &afr : nullptr;
        FLabels[size_t(n)]->OnAfterReadFromECU = [kept](double Value, QString &Caption) {
            Caption = FormatCalValue(TCalLabelFormat::AirFuel, Value);
            if (kept) *kept = Value;
        };
    }
}

bool TfrmCalibration::VYKEdit1KeyPress(QChar Key)
{
    // 8 is backspace. True means the edit may take the key.
    return Key.unicode() == 8 || (Key >= QLatin1Char('0') && Key <= QLatin1Char('9'));
}

bool TfrmCalibration::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress && qobject_cast<TVYKEdit *>(Watched)) {
        // KeyChar gives a null character for keys that type nothing, such as Enter or Tab.
        const QChar typed = quillon::bound::KeyChar(*static_cast<QKeyEvent *>(Event));
        // Only digits and backspace reach the edit; Enter, Tab and the keys that type
        // nothing pass on.
        if (!typed.isNull() && !VYKEdit1KeyPress(typed)) return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------- showing

void TfrmCalibration::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // Only shows and hides that the program itself causes run this logic. Spontaneous ones come
    // from the window system, such as restoring a minimised window, and they start nothing.
    if (!Event->spontaneous()) FormShow();
}

void TfrmCalibration::hideEvent(QHideEvent *Event)
{
    QWidget::hideEvent(Event);
    if (Event->spontaneous()) return;
    // A run goes on only while the window shows.
    if (FCalibrating) EndCal();
    // The timer stops even without a run, and FormShow restarts it.
    Timer1->stop();
}

void TfrmCalibration::closeEvent(QCloseEvent *Event)
{
    FormClose();
    QWidget::closeEvent(Event);
}

void TfrmCalibration::FormShow()
{
    Button1Click();
    // Visibility and the run flag are checked after the read, which happens first.
    if (isVisible() && !FCalibrating) Timer1->start();
}

void TfrmCalibration::FormClose() { Timer1->stop(); }

void TfrmCalibration::ReadChannelData()
{
    // Labels 1 to 15 in their number order: channels 0, 51 to 55, 39, 2, the axes, 40,
    // 4, 1 and 3.
    for (int n = 1; n <= 15; ++n) {
        // Each label number is searched for in kCalChannelRows. Numbers with no row, and rows with
        // a negative channel, are skipped.
        const auto *row = std::find_if(kCalChannelRows.begin(), kCalChannelRows.end(),
                                       [n](const TCalChannelRow &r) { return r.Label == n; });
        if (row != kCalChannelRows.end() && row->Channel >= 0) FLabels[size_t(n)]->ReadFromGaugeData(row->Channel);
    }
}

// ---------------------------------------------------------------- buttons

void TfrmCalibration::ReadShowing(TVYKEdit *Edit)
{
    // A failed read leaves the edit red so it stands out.
    if (!Edit->ReadFromECU()) Edit->SetColor(quillon::clRed);
}

void TfrmCalibration::Button1Click()
{
    if (!FPort) return;
    RunReportingErrors([this] {
        // Reads edits 1 to 20, then PELLAMType, spins 1 to 4, edit 25 and the lock code, in that
        // order.
        for (int n = 1; n <= 20; ++n) ReadShowing(FEdits[size_t(n)]);
        ReadShowing(PELLAMType);
        for (int n = 1; n <= 4; ++n) {
            TVYKSpinEdit *spin = FSpins[size_t(n)];
            if (!spin->ReadFromECU()) spin->SetColor(quillon::clRed);
        }
        ReadShowing(FEdits[25]);
        LockCodeLabel->setText(FPort->GetLockCode());
    });
}

QString TfrmCalibration::SerialZeroText()
{
    return QStringLiteral("Enter a serial year and a serial number other than 0.");
}

QString TfrmCalibration::SerialFailedText()
{
    return QStringLiteral("The serial number could not be written to the ECU.");
}

void TfrmCalibration::Button2Click()
{
    if (!FPort) return;
    const int year = SerialYear->value();
    const int serial = SerialNumber->value();
    // A zero in either field stops with a warning and writes nothing. The spin ranges keep the
    // year within a byte and the number within a word, so the casts lose nothing.
    if (year == 0 || serial == 0) {
        quillon::Dialogs().Warning(SerialZeroText());
        return;
    }
    RunReportingErrors([&] {
        if (!FPort->SetECUSerial(uint8_t(year), uint16_t(serial))) quillon::Dialogs().Error(SerialFailedText());
    });
}

void TfrmCalibration::WriteTrim(TVYKEdit *Edit, int Value)
{
    // The value goes in as text, so the edit's own conversion applies. The colour shows whether
    // the write succeeded.
    Edit->setText(QString::number(Value));
    Edit->SetColor(Edit->WriteToECU() ? quillon::clWhite : quillon::clRed);
}

void TfrmCalibration::BitBtn2Click()
{
    if (!FPort) return;
    RunReportingErrors([this] {
        // Edits 1 to 16 each get 128, and then edit 16 is written again with 0, so it ends at 0
        // while the others end at 128.
        for (int n = 1; n <= 16; ++n) WriteTrim(FEdits[size_t(n)], 128);
        WriteTrim(FEdits[16], 0);
    });
    // The re-read comes after the writes and outside the wrapper, so it shows what the ECU holds.
    Button1Click();
}

// ---------------------------------------------------------------- calibrate

void TfrmCalibration::BitBtn1Click()
{
    if (!FPort || FCalibrating) return;
    // The buttons and the poll timer stay off for the whole run, and EndCal turns them back on.
    for (QPushButton *b : {Button1, Button2, BitBtn2, BitBtn1}) b->setEnabled(false);
    Timer1->stop();
    FCalibrating = true;
    AutoCal();
}

void TfrmCalibration::EndCal()
{
    if (FCalStep) FCalClock->Cancel(FCalStep);
    FCalStep = 0;
    FCalibrating = false;
    for (QPushButton *b : {Button1, Button2, BitBtn2, BitBtn1}) b->setEnabled(true);
    // A hidden window gets no timer; the next FormShow starts it.
    if (isVisible()) Timer1->start();
}

void TfrmCalibration::ScheduleCal(int Ms, bool (TfrmCalibration::*Step)())
{
    // FCalStep holds the only pending step. It is cleared on entry so an EndCal inside the step
    // does not cancel a step that is already running.
    FCalStep = FCalClock->Schedule(Ms, [this, Step] {
        FCalStep = 0;
        QPointer<TfrmCalibration> self(this);
        bool goOn = false;
        // A null Step, or a step that never sets goOn to true, ends the run. Both a false return
        // and a failed conversion do this.
        if (Step) RunReportingErrors([&] { goOn = (this->*Step)(); });
        // A message shown by the step may have outlived the window.
        if (self && !goOn) EndCal();
    });
}

bool TfrmCalibration::StepTrim(TVYKEdit *Edit, int Direction, std::optional<int> *Stepped)
{
    // Cleared first, so the caller sees it empty whenever nothing was written.
    if (Stepped) Stepped->reset();
    const QString text = Edit->text();
    const std::optional<int32_t> current = quillon::StrToInt(text);
    // Text that is not an integer is reported and returns false, which ends the run.
    if (!current) {
        quillon::bound::ReportConversionError(text);
        return false;
    }
    const std::optional<int> next = SteppedTrim(*current, Direction);
    if (!next) return true;  // at the end it moves towards: nothing to write
    WriteTrim(Edit, *next);
    if (Stepped) *Stepped = next;
    return true;
}

void TfrmCalibration::AutoCal()
{
    // Every run starts at pass 0 with the vacuum not yet in band.
    FCalPass = 0;
    FVacuumDone = false;
    // The first pass waits for the events already pending, as every later one does.
    ScheduleCal(0, &TfrmCalibration::CalBatteryAndVacuum);
}

bool TfrmCalibration::CalBatteryAndVacuum()
{
    // A step of 0 means the battery reading is in band and nothing is written. A failed StepTrim
    // returns false and ends the run.
    if (const int step = BatteryTrimStep(volts); step != 0 && !StepTrim(FEdits[1], step)) return false;
    if (!FVacuumDone) {
        // Once the vacuum is in band it is never checked again in later passes of this run.
        if (VacuumInBand(map)) FVacuumDone = true;
        else if (!StepTrim(FEdits[7], VacuumTrimStep(map))) return false;
    }
    // The replies and stream data of these writes come in before the A/F step.
    ScheduleCal(0, &TfrmCalibration::CalAirFuel);
    return true;
}

bool TfrmCalibration::CalAirFuel()
{
    // A/F 1 is read live in every pass: neither A/F trim re-reads a location after
    // its write, so a reading kept from the start would drive both trims one way.
    FLabels[14]->ReadFromGaugeData(1);
    if (const int step = AirFuelTrimStep(afr); step != 0) {
        std::optional<int> stepped;
        if (!StepTrim(FEdits[14], step, &stepped)) return false;
        // The value stepped into edit 14 is copied into edit 8, so both A/F trims hold the same
        // value. Nothing is copied when edit 14 is already at its limit.
        if (stepped) WriteTrim(FEdits[8], *stepped);
    }
    // Every pass, the last too, ends with the pause; the run ends after the last one.
    ++FCalPass;
    // Once FCalPass reaches kCalPasses, a null step is scheduled after the pause. ScheduleCal's
    // handler then calls EndCal, so the buttons come back only after that final pause.
    if (FCalPass < kCalPasses) ScheduleCal(kCalPauseMs, &TfrmCalibration::CalBatteryAndVacuum);
    else ScheduleCal(kCalPauseMs, nullptr);
    return true;
}

#include "moc_FactoryCal.cpp"
