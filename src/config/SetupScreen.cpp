// The ECU Setup screen: creation, the model lists, the refresh and the save, the
// limits, the follow-ups, the guards, the hand-offs and the commands.
#include "SetupScreen.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

#include "DialogService.h"
#include "RevLimits.h"
#include "ScreenView.h"
#include "ScreenWalks.h"
#include "SetupLogic.h"
#include "SetupTable.h"
#include "VEInjectorScale.h"
#include "VYKCheckBox.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"
#include "VykCombo.h"

using namespace quillon::screens;
namespace qsetup = quillon::config::setup;

namespace {

const QString SetupFireEdgeWarning = QStringLiteral(
    "Changing this to an incorrect value will PERMANENTLY DAMAGE the igniters and coils\n\r   DO YOU WANT TO CONTINUE ?  ");

// Replaces a combo's items (no change event; nothing selected after).
void SetupApplyList(TVykCombo &Combo, const TItems &List)
{
    Combo.clear();
    Combo.addItems(List.Texts);
    Combo.SetValues(List.Values);
    Combo.SetUseValues(!List.Values.isEmpty());
}

void SetupApplyTexts(TVykCombo &Combo, const QStringList &Texts) { SetupApplyList(Combo, TItems{Texts, {}}); }

// Puts a unit label beside its control in a group's caption/control rows.
void SetupPlaceBeside(QWidget *Control, QWidget *Unit)
{
    auto *form = Control && Unit ? qobject_cast<QFormLayout *>(Control->parentWidget()->layout()) : nullptr;
    if (!form) return;
    int row = -1, unitRow = -1;
    QFormLayout::ItemRole role{};
    form->getWidgetPosition(Control, &row, &role);
    form->getWidgetPosition(Unit, &unitRow, &role);
    if (row < 0 || unitRow <= row) return;
    const QFormLayout::TakeRowResult unit = form->takeRow(unitRow);
    delete unit.labelItem;
    delete unit.fieldItem;
    const QFormLayout::TakeRowResult taken = form->takeRow(row);
    QWidget *caption = taken.labelItem ? taken.labelItem->widget() : nullptr;
    delete taken.labelItem;
    delete taken.fieldItem;
    auto *box = new QWidget(Control->parentWidget());
    // The pointer between the control and its unit passes on to the group's help.
    box->setMouseTracking(true);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(Control);
    line->addWidget(Unit);
    line->addStretch(1);
    if (caption) form->insertRow(row, caption, box);
    else form->insertRow(row, box);
}

} // namespace

TfrmSetup::TfrmSetup(TVykComPort *ComPort1, quillon::config::TSetupScreenHost Host, QWidget *AOwner)
    : TScreenFrame(kSetupScreen, ComPort1, AOwner), FHost(std::move(Host)), FTable(qsetup::SetupScreenTable())
{
    setWindowTitle(QStringLiteral("Setup"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The heading above the pages.
    auto *heading = new QLabel(QStringLiteral("ECU Settings"), Content);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    heading->setFont(bold);
    auto *content = new QVBoxLayout(Content);
    content->addWidget(heading);
    Components.Add(heading);

    Problems = BuildTable(FTable);
    FindParts();
    ArrangeParts();
    WireLimits();
    WireSensors();
    WireCylinders();
    WireLoadSources();
    WireCommands();
    SetupEditFields();
    QApplication::restoreOverrideCursor();

    resize(760, 560);
    PageControl1->setCurrentIndex(0);
    InitializeScreen();
}

TfrmSetup::~TfrmSetup() = default;

void TfrmSetup::FollowUpRefused(const TVykCombo *Combo)
{
    const QLabel *caption = Components.CaptionLabel(Combo->objectName());
    QString name = caption ? caption->text() : Combo->objectName();
    name.remove(u'&');
    quillon::Dialogs().Warning(QLatin1String(qsetup::FollowUpRefusedMessage).arg(name));
}

bool TfrmSetup::HeldWhileAway(const TVykCombo *Combo) const
{
    // With the ECU away, or another ECU than the tune's on line, a stored value is not
    // sent: it waits in the ledger, with what follows from it, for the tune's ECU (the
    // link told the tuner why); it was not refused.
    const TVykComPort &port = *ComPort1();
    return (!port.UnitAttached() || port.OtherEcuAttached()) && Combo->ShowsUnsent();
}

int32_t TfrmSetup::MAPUnits() const { return FHost.MAPUnits ? FHost.MAPUnits() : 0; }

std::optional<int> TfrmSetup::SelectedValue(const TVykCombo *Combo)
{
    const int i = Combo->ItemIndex();
    if (i < 0) return std::nullopt;
    if (!Combo->UseValues()) return i;
    if (i >= Combo->Values().size()) return std::nullopt;
    bool ok = false;
    const int v = Combo->Values().at(i).toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// ---------------------------------------------------------------- creation

void TfrmSetup::FindParts()
{
    const auto combo = [this](const QString &Name) { return Components.As<TVykCombo>(Name); };
    const auto spin = [this](const char *Name) { return Components.As<TVYKSpinEdit>(QLatin1String(Name)); };
    PageControl1 = Components.As<QTabWidget>(QStringLiteral("PageControl1"));
    NoCylinders = combo(QStringLiteral("NoCylinders"));
    for (int k = 0; k < 8; ++k) IgnOutput[size_t(k)] = combo(QStringLiteral("IgnOutput%1").arg(k + 1));
    RevTempThreshold = spin("RevTempThreshold");
    SoftRevLimA = spin("SoftRevLimA");
    SoftRevLim = spin("SoftRevLim");
    HardRevLim = spin("HardRevLim");
    MissCount = spin("MissCount");
    FireCount = spin("FireCount");
    BoostCut = combo(QStringLiteral("BoostCut"));
    DecelCut = combo(QStringLiteral("DecelCut"));
    Igniters = combo(QStringLiteral("Igniters"));
    IgnEdge = combo(QStringLiteral("IgnEdge"));
    ignDelay = spin("ignDelay");
    Dwell = combo(QStringLiteral("Dwell"));
    LoadSource2 = combo(QStringLiteral("LoadSource2"));
    MPorTB = combo(QStringLiteral("MPorTB"));
    UseFlexSensor = Components.As<TVYKCheckBox>(QStringLiteral("UseFlexSensor"));
    FlexFailDefault = spin("FlexFailDefault");
    LoadSource1 = combo(QStringLiteral("LoadSource1"));
    TrigSensor = combo(QStringLiteral("TrigSensor"));
    TrigEdge = combo(QStringLiteral("TrigEdge"));
    TriggPullup = combo(QStringLiteral("TriggPullup"));
    IgnType = combo(QStringLiteral("IgnType"));
    TriggTeeth = combo(QStringLiteral("TriggTeeth"));
    aftermissing = combo(QStringLiteral("aftermissing"));
    syncused = combo(QStringLiteral("syncused"));
    SyncPulses = combo(QStringLiteral("SyncPulses"));
    SyncSensor = combo(QStringLiteral("SyncSensor"));
    SyncEdge = combo(QStringLiteral("SyncEdge"));
    SyncEdge2 = combo(QStringLiteral("SyncEdge2"));
    SyncPullup = combo(QStringLiteral("SyncPullup"));
    SyncSensor3 = combo(QStringLiteral("SyncSensor3"));
    SyncEdge3 = combo(QStringLiteral("SyncEdge3"));
    SyncEdge4 = combo(QStringLiteral("SyncEdge4"));
    SyncPullup3 = combo(QStringLiteral("SyncPullup3"));
    RTCYear = spin("RTCYear");
    RTCMonth = spin("RTCMonth");
    RTCDay = spin("RTCDay");
    RTCHour = spin("RTCHour");
    RTCMinute = spin("RTCMinute");
    LogStartRPM = spin("LogStartRPM");
    LogStartDelay = spin("LogStartDelay");
    VykCombo1 = combo(QStringLiteral("VykCombo1"));
    for (int f = 1; f <= qsetup::CanFrameCombos; ++f) CanFrames[size_t(f - 1)] = combo(qsetup::CanFrameComboName(f));
    CanPacketNote = Components.As<QLabel>(QStringLiteral("CanPacketNote"));
    Button1 = Components.As<QPushButton>(QStringLiteral("Button1"));
    Button3 = Components.As<QPushButton>(QStringLiteral("Button3"));
}

void TfrmSetup::ArrangeParts()
{
    // The columns of groups are plain.
    for (const char *name : {"Panel1", "Panel2", "Panel3", "Panel4", "Panel5", "Panel6", "FuelLoadColumn",
                             "CrankColumn", "CamSensorColumn", "CanBaudRow", "CanFramesRow"})
        if (auto *f = Components.As<QFrame>(QLatin1String(name))) {
            f->setFrameShape(QFrame::NoFrame);
            if (f->layout()) f->layout()->setContentsMargins(0, 0, 0, 0);
        }
    if (auto *note = Components.As<QLabel>(QStringLiteral("ColdLimitNote"))) {
        note->setWordWrap(true);
        note->setMaximumWidth(260);
    }
    // The lists the model rebuilds take the width of their new items.
    for (TVykCombo *c : {LoadSource1, LoadSource2, Igniters, IgnType, MPorTB, NoCylinders})
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (TVykCombo *c : IgnOutput) c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    CanPacketNote->setWordWrap(true);
    CanPacketNote->setMinimumHeight(2 * CanPacketNote->fontMetrics().height());
    SetupPlaceBeside(LogStartRPM, Components.Widget(QStringLiteral("LogStartRpmUnit")));
    SetupPlaceBeside(LogStartDelay, Components.Widget(QStringLiteral("LogStartDelayUnit")));
}

void TfrmSetup::SetupEditFields()
{
    SetupApplyTexts(*Dwell, qsetup::DwellItems());
    SetupApplyTexts(*TriggTeeth, qsetup::TriggerTeethItems());
    SetupApplyList(*BoostCut, qsetup::BoostCutItems(ComPort1()->pressConversion()));
    SetupApplyTexts(*aftermissing, qsetup::IndexToothItems());
    SetupApplyTexts(*DecelCut, qsetup::DecelCutItems(ComPort1()->pressConversion()));
    for (TVykCombo *c : {MPorTB, TrigSensor, SyncSensor, SyncSensor3, TrigEdge, SyncEdge, SyncEdge2, SyncEdge3,
                         SyncEdge4, IgnEdge, TriggPullup, SyncPullup, SyncPullup3, DecelCut, NoCylinders, IgnType,
                         TriggTeeth, Igniters, Dwell, BoostCut, LoadSource1, LoadSource2})
        c->SetItemIndex(c->count() > 0 ? 0 : -1);
}

// ---------------------------------------------------------------- limits

void TfrmSetup::WireLimits()
{
    // The shown value is held to its upper limit as the user changes it; the lower
    // limit holds when it is written. A value read from the image shows as the ECU
    // holds it, above the limit or not.
    const auto hold = [](TVYKSpinEdit *Spin, std::function<std::optional<double>()> Upper,
                         std::function<std::optional<double>()> Lower) {
        Spin->OnChange = [Spin, Upper] {
            if (Spin->ShowingRead()) return;
            const std::optional<double> u = Upper();
            if (u && Spin->Value() > *u) Spin->SetValue(*u);
        };
        Spin->OnBeforeWritetoECU = [Spin, Upper, Lower](bool &) {
            const std::optional<double> u = Upper(), l = Lower();
            if (u && Spin->Value() > *u) Spin->SetValue(*u);
            if (l && Spin->Value() < *l) Spin->SetValue(*l);
        };
    };
    for (const qsetup::TSetupLimit &limit : qsetup::SetupChangeLimits()) {
        auto *spin = Components.As<TVYKSpinEdit>(limit.Name);
        const double lower = limit.Lower, upper = limit.Upper;
        hold(spin, [upper] { return std::optional<double>(upper); }, [lower] { return std::optional<double>(lower); });
    }
    // The rev limits take what the ECU's restriction level allows, the same limits a
    // saved tune and a write to the ECU hold them to; a value outside is refused,
    // named by its label.
    struct TRevLimit
    {
        TVYKSpinEdit *Spin;
        quillon::revlimits::TLimits (*Of)(uint8_t Level);
    };
    for (const TRevLimit &l : {TRevLimit{SoftRevLimA, quillon::revlimits::SoftLimits},
                               TRevLimit{SoftRevLim, quillon::revlimits::SoftLimits},
                               TRevLimit{HardRevLim, quillon::revlimits::HardLimits}}) {
        if (QLabel *caption = Components.CaptionLabel(l.Spin->objectName())) l.Spin->RangeLabel = caption->text();
        l.Spin->RangeReason = QStringLiteral("what the ECU's restriction level allows");
        l.Spin->ShownRangeOf = [this, Of = l.Of]() -> std::optional<quillon::bound::TValueRange> {
            const quillon::revlimits::TLimits limits = Of(ComPort1()->ECUPELLAM());
            return quillon::bound::TValueRange{double(limits.Low), double(limits.High)};
        };
    }
}

// ---------------------------------------------------------------- sensor types and the fire edge

void TfrmSetup::WireSensors()
{
    struct TSensorGroup
    {
        TVykCombo *Sensor;
        std::vector<TVykCombo *> Edges;
        TVykCombo *Pullup;
    };
    const TSensorGroup groups[] = {{TrigSensor, {TrigEdge}, TriggPullup},
                                   {SyncSensor, {SyncEdge, SyncEdge2}, SyncPullup},
                                   {SyncSensor3, {SyncEdge3, SyncEdge4}, SyncPullup3}};
    for (const TSensorGroup &g : groups) {
        const auto enable = [this, g](bool On) {
            TViewState state;
            for (TVykCombo *e : g.Edges) SetEnabled(state, e->objectName(), On);
            SetEnabled(state, g.Pullup->objectName(), On);
            ApplyViewState(state, Components);
        };
        // A read only shows which settings apply: a magnetic sensor has no edge or
        // pull-up of its own.
        g.Sensor->OnAfterReadFromECU = [g, enable](int32_t) {
            if (g.Sensor->ItemIndex() >= 0) enable(g.Sensor->ItemIndex() == 1);
        };
        // Writing "Mag" also sets them as a magnetic sensor needs: rising edges first,
        // then the pull-up off. They depend on the sensor type, so they follow only a
        // type the ECU took; a refused one is read back from the ECU and nothing else
        // is written.
        g.Sensor->OnAfterWritetoECU = [this, g, enable] {
            TVykComPort &port = *ComPort1();
            if (port.WriteError && !HeldWhileAway(g.Sensor)) {
                FollowUpRefused(g.Sensor);
                quillon::bound::ReadBypassingImage(port, [g] { g.Sensor->ReadFromECU(); });
                return;
            }
            if (g.Sensor->ItemIndex() == 1) {
                enable(true);
            } else if (g.Sensor->ItemIndex() == 0) {
                for (TVykCombo *e : g.Edges) {
                    e->SetItemIndex(1);
                    // A refused edge stays open to be chosen again.
                    if (!e->WriteToECU() && !HeldWhileAway(e)) return FollowUpRefused(e);
                    e->setEnabled(false);
                }
                g.Pullup->SetItemIndex(0);
                if (g.Pullup->WriteToECU() || HeldWhileAway(g.Pullup)) enable(false);
            }
        };
    }

    // The link keeps an index tooth of 1 to 60 and stores 1 for any other choice: the
    // combo shows what was stored and the user hears why.
    aftermissing->OnAfterWritetoECU = [this] {
        const int chosen = aftermissing->ItemIndex();
        if (ComPort1()->WriteError || chosen < 0 || chosen == Param(qsetup::SetupLocIndexTooth)) return;
        const QString chosenText = aftermissing->currentText();
        aftermissing->ReadFromECU();
        quillon::Dialogs().Warning(
            QLatin1String(qsetup::IndexToothReplacedMessage).arg(chosenText, aftermissing->currentText()));
    };

    IgnEdge->OnBeforeAccept = [this](bool &Accept) {
        if (quillon::Dialogs().Message(SetupFireEdgeWarning, quillon::TMsgKind::Warning, quillon::TMsgButtons::YesNo)
            == quillon::TMsgResult::Yes)
            return;
        Accept = false;
        IgnEdge->ReadFromECU();
    };
}

// ---------------------------------------------------------------- cylinders, igniters and arrangement

void TfrmSetup::WireCylinders()
{
    NoCylinders->OnChange = [this] { NoCylindersChange(); };
    Igniters->OnChange = [this] { IgnitersChange(); };
    NoCylinders->OnAfterWritetoECU = [this] {
        // A count the ECU did not take changes nothing that follows from it. One stored
        // while the ECU is away is held with what follows from it, and both go when
        // the ECU is back: the screen shows them now.
        if (ComPort1()->WriteError && !HeldWhileAway(NoCylinders)) return FollowUpRefused(NoCylinders);
        NoCylindersAfterWritetoECU();
    };
    NoCylinders->OnAfterReadFromECU = [this](int32_t) { NoCylindersAfterWritetoECU(); };
    NoCylinders->OnBeforeWritetoECU = [this](bool &Accept) {
        if (!qsetup::RefuseCylinders(ComPort1()->ECUModel(), MPorTB->ItemIndex(), SelectedValue(NoCylinders))) return;
        quillon::Dialogs().ShowMessage(QLatin1String(qsetup::CylinderGuardMessage));
        Accept = false;
        // The combo shows what the ECU holds again.
        NoCylinders->ReadFromECU();
    };
    MPorTB->OnBeforeWritetoECU = [this](bool &) {
        if (!qsetup::ReplaceArrangement(ComPort1()->ECUModel(), MPorTB->ItemIndex(), SelectedValue(NoCylinders))) return;
        quillon::Dialogs().ShowMessage(QLatin1String(qsetup::ArrangementGuardMessage));
        MPorTB->SetItemIndex(qsetup::GroupGuardItem);
    };
    MPorTB->OnAfterWritetoECU = [this] {
        if (ComPort1()->WriteError) return FollowUpRefused(MPorTB);
        if (MAPUnits() == 2) RecalculateInjectorScale(true);
    };
    IgnType->OnInitialiseObject = [this] { IgnTypeInitialiseObject(); };
    MPorTB->OnInitialiseObject = [this] { MPorTBInitialiseObject(); };
    Igniters->OnInitialiseObject = [this] { IgnitersInitialiseObject(); };
    NoCylinders->OnInitialiseObject = [this] { NoCylindersInitialiseObject(); };
}

void TfrmSetup::NoCylindersChange()
{
    const qsetup::TIgniterList l = qsetup::IgniterItems(ComPort1()->ECUModel(), ComPort1()->UnitVersion(), SelectedValue(NoCylinders));
    SetupApplyList(*Igniters, l.Items);
    if (l.SelectFirst) Igniters->SetItemIndex(0);
    // Rebuilding the list fires no change: the sync choice follows it here.
    IgnitersChange();
}

void TfrmSetup::IgnitersChange()
{
    TViewState state;
    SetEnabled(state, syncused->objectName(), Igniters->ItemIndex() >= 0);
    ApplyViewState(state, Components);
}

void TfrmSetup::NoCylindersAfterWritetoECU()
{
    const auto enabling = qsetup::OutputEnabling(ComPort1()->ECUModel(), Param(qsetup::SetupLocCylinders));
    TViewState state;
    for (size_t k = 0; k < enabling.size(); ++k)
        if (enabling[k]) SetEnabled(state, IgnOutput[k]->objectName(), *enabling[k]);
    ApplyViewState(state, Components);
    for (TVykCombo *output : IgnOutput) output->ReadFromECU();
    if (MAPUnits() == 2) RecalculateInjectorScale();
}

void TfrmSetup::RecalculateInjectorScale(bool Tell)
{
    TVYKSpinEdit *scale = FHost.FuelInjectScale ? FHost.FuelInjectScale() : nullptr;
    if (scale) WriteVEInjectorScale(*scale, *ComPort1(), FHost.Calc_InjScale, Tell);
}

void TfrmSetup::IgnTypeInitialiseObject() { SetupApplyList(*IgnType, qsetup::TriggerTypeItems(ComPort1()->ECUModel())); }

void TfrmSetup::MPorTBInitialiseObject() { SetupApplyList(*MPorTB, qsetup::InjectionArrangementItems()); }

void TfrmSetup::IgnitersInitialiseObject()
{
    SetupApplyList(*Igniters, qsetup::IgniterInitialItems());
    IgnitersChange();
}

void TfrmSetup::NoCylindersInitialiseObject()
{
    SetupApplyList(*NoCylinders, qsetup::CylinderItems());
    TViewState state;
    SetEnabled(state, NoCylinders->objectName(), qsetup::CylindersEnabled(ComPort1()->ECUModel()));
    ApplyViewState(state, Components);
}

void TfrmSetup::ChangeFeatures()
{
    // The fuel load source has no initialiser.
    for (TVykCombo *c : {LoadSource1, IgnType, MPorTB, Igniters, NoCylinders}) c->InitialiseObject();
}

// ---------------------------------------------------------------- load sources

void TfrmSetup::WireLoadSources()
{
    // A load source written here reaches the screens that follow it through the data
    // module, which announces every change of the two bytes however it comes.
    // Volumetric-efficiency tuning needs a pressure load: a throttle axis is refused.
    LoadSource1->OnBeforeAccept = [this](bool &Accept) {
        const std::optional<int> v = SelectedValue(LoadSource1);
        if (MAPUnits() != 2 || !v || !qsetup::ThrottleLoadSource(ComPort1()->UnitVersion(), *v)) return;
        Accept = false;
        LoadSource1->ReadFromECU();
        quillon::Dialogs().Warning(QLatin1String(qsetup::TpsWithVeMessage));
    };
}

// ---------------------------------------------------------------- model and version

void TfrmSetup::InitializeForm(uint16_t UnitType, uint8_t ECUVersion)
{
    TViewState state;
    SetEnabled(state, QStringLiteral("FlexFuelBox"), true);
    if (const std::optional<TItems> seq = qsetup::SequencingItems(UnitType))
        for (TVykCombo *output : IgnOutput) SetupApplyList(*output, *seq);
    const auto upper = qsetup::UpperOutputsEnabled(UnitType, ECUVersion);
    for (size_t i = 0; i < upper.size(); ++i)
        if (upper[i]) SetEnabled(state, IgnOutput[4 + i]->objectName(), *upper[i]);
    if (const std::optional<qsetup::TLoadSourceLists> lists = qsetup::LoadSourceLists(UnitType, ECUVersion)) {
        SetupApplyList(*LoadSource1, lists->Fuel);
        SetupApplyList(*LoadSource2, lists->Ignition);
        if (lists->IgnitionEnabled) SetEnabled(state, LoadSource2->objectName(), *lists->IgnitionEnabled);
    }
    ApplyViewState(state, Components);
}

// ---------------------------------------------------------------- refresh and save

bool TfrmSetup::ReadECUBuffer()
{
    IgnTypeInitialiseObject();
    ReadECUBufferWalk(Components);
    return true;
}

bool TfrmSetup::SaveToECU()
{
    SaveToECUWalk(Components);
    return true;
}

// ---------------------------------------------------------------- commands

void TfrmSetup::WireCommands()
{
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        if (PageControl1->currentWidget() == Components.Widget(QStringLiteral("TabSheet5"))) FillClock();
    });
    for (TVykCombo *frame : CanFrames) frame->OnChange = [this, frame] { VykCombo2Change(frame); };
    // Entering a 50 Hz frame shows its packet too.
    for (int f = 0; f < 10; ++f) CanFrames[size_t(f)]->installEventFilter(this);
}

bool TfrmSetup::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::FocusIn)
        for (int f = 0; f < 10; ++f)
            if (Watched == CanFrames[size_t(f)]) VykCombo2Change(CanFrames[size_t(f)]);
    return TScreenFrame::eventFilter(Watched, Event);
}

void TfrmSetup::AfterShow()
{
    if (PageControl1->currentWidget() == Components.Widget(QStringLiteral("TabSheet5"))) FillClock();
}

void TfrmSetup::VykCombo2Change(const TVykCombo *Frame)
{
    CanPacketNote->setText(qsetup::CanPacketDescription(Frame->ItemIndex()));
}

void TfrmSetup::FillClock()
{
    const QDateTime now = FHost.Now ? FHost.Now() : QDateTime::currentDateTime();
    RTCYear->SetValue(now.date().year());
    RTCMonth->SetValue(now.date().month());
    RTCDay->SetValue(now.date().day());
    RTCHour->SetValue(now.time().hour());
    RTCMinute->SetValue(now.time().minute());
}

void TfrmSetup::Button1Click()
{
    // The fields as they will be written (held to their limits).
    const auto held = [](const TVYKSpinEdit *Spin) {
        for (const qsetup::TSetupLimit &l : qsetup::SetupChangeLimits())
            if (l.Name == Spin->objectName()) return int(std::clamp(Spin->Value(), l.Lower, l.Upper));
        return int(Spin->Value());
    };
    const QDate date(held(RTCYear), held(RTCMonth), held(RTCDay));
    if (!date.isValid()) {
        quillon::Dialogs().Error(QStringLiteral("%1/%2/%3 is not a date: the ECU clock was not set.")
                                     .arg(held(RTCDay))
                                     .arg(held(RTCMonth))
                                     .arg(held(RTCYear)));
        return;
    }
    for (TVYKSpinEdit *field : {RTCYear, RTCMonth, RTCDay, RTCHour, RTCMinute}) field->WriteToECU();
    TVykComPort &port = *ComPort1();
    port.SetJOTVersion();
    if (port.ReadError) quillon::Dialogs().Error(QStringLiteral("The ECU did not take the new time: its clock was not set."));
}

void TfrmSetup::Button3Click()
{
    // Baud rate 1 Mbps; 25 Hz frame 1 packet 0x500; 5 Hz frames 1 to 3 packets 0x501 to 0x503.
    const std::pair<TVykCombo *, int> defaults[] = {
        {VykCombo1, 0}, {CanFrames[10], 1}, {CanFrames[20], 2}, {CanFrames[21], 3}, {CanFrames[22], 4}};
    for (const auto &[combo, item] : defaults) {
        combo->SetItemIndex(item);
        combo->WriteToECU();
    }
}

void TfrmSetup::InitCanPackets()
{
    CanFrames[0]->clear();
    VykCombo1->setEnabled(true);
    const QStringList packets = qsetup::CanPacketItemTexts();
    for (TVykCombo *frame : CanFrames) SetupApplyTexts(*frame, packets);
}

#include "moc_SetupScreen.cpp"
