// The auxiliaries screen's page logic: what each digital circuit shows for its mode,
// the pulse inputs, turbo anti-lag, and engine protection's activation, "Ignore"
// boxes and alarm code.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

#include <memory>
#include <optional>
#include <stdexcept>

#include "AccessorBinding.h"
#include "AuxInLogic.h"
#include "AuxInTable.h"
#include "Auxilaries.h"
#include "VYKCheckBox.h"
#include "VYKEdit.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"
#include "VykCombo.h"

using namespace quillon::screens;
using namespace quillon::config;

namespace {

// The raw value of the combo's chosen item (0 when none is chosen).
int AuxModeValue(const TVykCombo &Combo)
{
    // A negative ItemIndex means nothing is chosen and gives 0. Without UseValues the index itself
    // is the value. With them, the item's entry in Values goes through toInt, and an index past
    // the end of Values gives 0. For example, index 2 with Values {"0","3","7"} gives 7.
    const int i = Combo.ItemIndex();
    if (i < 0) return 0;
    if (!Combo.UseValues()) return i;
    return i < Combo.Values().size() ? Combo.Values().at(i).toInt() : 0;
}

// After a write the edit shows the value as stored; a failed write stays red with
// what was typed.
void AuxShowStored(TVYKEdit &Edit, int32_t Raw)
{
    // Red is the only sign of a failed write, so this check has to come before SetBaseValue. The
    // raw value is cut to 16 bits, so 70000 would show as 4464.
    if (Edit.Color() == quillon::clRed) return;
    Edit.SetBaseValue(uint16_t(Raw));
    Edit.SetColor(quillon::clWhite);
}

} // namespace

// ---------------------------------------------------------------- digital inputs

void TfrmAuxilaries::WireDigitalPage()
{
    // A circuit whose mode combo is not found is skipped entirely: it gets no handlers and no
    // initial page.
    for (const TAuxCircuitNames &c : AuxCircuitNames()) {
        auto *mode = Components.As<TVykCombo>(QLatin1String(c.Mode));
        if (!mode) continue;
        const int circuit = c.Circuit;
        // Every change of the mode (the user's and a read's) sets the circuit's page; a
        // value the list does not hold reads as 0.
        mode->OnChange = [this, circuit, mode] { SetAuxInputMode(circuit, AuxModeValue(*mode)); };
        // A read passes the raw value itself, while OnChange goes through AuxModeValue, so both
        // paths reach SetAuxInputMode with a mode number and not an item index.
        mode->OnAfterReadFromECU = [this, circuit](int32_t Value) { SetAuxInputMode(circuit, Value); };
        // Each circuit starts on the mode-0 view until its first read or change.
        SetAuxInputMode(circuit, 0);
    }
    // Pulse inputs 1 and 2 use rows 0 and 1 of AuxPulseNames. The initial PulseInputModeChange
    // still runs when the combo is missing, and it returns at once in that case.
    for (int p = 1; p <= 2; ++p) {
        auto *mode = Components.As<TVykCombo>(QLatin1String(AuxPulseNames()[size_t(p - 1)].Mode));
        if (mode) mode->OnChange = [this, p] { PulseInputModeChange(p); };
        PulseInputModeChange(p);
    }
}

// Circuit is 1-based and selects row Circuit - 1 of AuxCircuitNames. Only the visibilities the
// view sets are collected into one TViewState and applied in a single call.
void TfrmAuxilaries::SetAuxInputMode(int Circuit, int Mode)
{
    const TAuxCircuitNames &c = AuxCircuitNames()[size_t(Circuit - 1)];
    const TAuxInModeView v = AuxInputModeView(Mode);
    if (QWidget *note = W(c.RedNote)) note->setVisible(v.RedNote);
    TViewState s;
    // An empty optional leaves that control's visibility as it was, so a mode's view changes only
    // the controls it names.
    const auto show = [&s](const char *Name, const std::optional<bool> &On) {
        if (On) SetVisible(s, QLatin1String(Name), *On);
    };
    show(c.RevLimit, v.RevLimit);
    show(c.IdleUp, v.IdleUp);
    show(c.NosFuel, v.NosFuel);
    show(c.NosIgn, v.NosIgn);
    show(c.IgnitionCut, v.IgnitionCut);
    show(c.ResetWait, v.ResetWait);
    show(c.Inching, v.Inching);
    ApplyViewState(s, Components);
    // The duration and wait labels are found as child QLabels by name, while the ms label comes
    // through W; all three follow the same CutLabels flag.
    if (v.CutLabels) {
        for (const char *label : {c.DurationLabel, c.WaitLabel})
            if (auto *l = findChild<QLabel *>(QLatin1String(label))) l->setVisible(*v.CutLabels);
        if (QWidget *ms = W(c.MsLabel)) ms->setVisible(*v.CutLabels);
    }
    if (v.RevLimitCaption)
        if (QLabel *l = Components.CaptionLabel(QLatin1String(c.RevLimit))) l->setText(*v.RevLimitCaption);
    // The page is selected only when it lies within the tab count. A Page of 3 on a two-tab widget
    // leaves the current tab in place.
    if (auto *options = Components.As<QTabWidget>(QLatin1String(c.Options)))
        if (v.Page < options->count()) options->setCurrentIndex(v.Page);
    // When the view asks for it, both pulse inputs are redrawn from their own combos.
    if (v.PulseInputs) {
        PulseInputModeChange(1);
        PulseInputModeChange(2);
    }
    // A mode chosen by the user offers its ignition cut at once, not after the next read.
    EnableIgnitionCuts();
}

// Pulse is 1 or 2. The count field is enabled before the view is looked up, so it stays enabled
// even when AuxPulseView has no view for the index and the rest is left untouched.
void TfrmAuxilaries::PulseInputModeChange(int Pulse)
{
    const TAuxPulseNames &p = AuxPulseNames()[size_t(Pulse - 1)];
    auto *mode = Components.As<TVykCombo>(QLatin1String(p.Mode));
    if (!mode) return;
    if (QWidget *count = W(p.Count)) count->setEnabled(true);
    // The view is chosen by the combo's item index, not by its stored value.
    const std::optional<TPulseView> v = AuxPulseView(mode->ItemIndex());
    if (!v) return;
    if (QLabel *l = Components.CaptionLabel(QLatin1String(p.Count))) {
        l->setText(v->DividerCaption);
        l->show();
    }
    TViewState s;
    // The distance and measure fields share one flag.
    SetVisible(s, QLatin1String(p.Distance), v->Distance);
    SetVisible(s, QLatin1String(p.Measure), v->Distance);
    ApplyViewState(s, Components);
}

// The loop stops at the first entry whose Circuit is above 4, so entries listed after it are never
// visited. A cut is enabled only while its circuit's combo is on item index 6. If either the cut
// or the combo is missing, that circuit is left as it is.
void TfrmAuxilaries::EnableIgnitionCuts()
{
    for (const TAuxCircuitNames &c : AuxCircuitNames()) {
        if (c.Circuit > 4) break;
        const auto *mode = Components.As<TVykCombo>(QLatin1String(c.Mode));
        if (QWidget *cut = W(c.IgnitionCut); cut && mode) cut->setEnabled(mode->ItemIndex() == 6);
    }
}

// ---------------------------------------------------------------- anti-lag

void TfrmAuxilaries::WireAntiLagPage()
{
    // Without the Antilag combo nothing is wired, and SetAntiLag never runs from this screen's
    // handlers.
    auto *mode = Components.As<TVykCombo>(QStringLiteral("Antilag"));
    if (!mode) return;
    mode->OnChange = [this] { SetAntiLag(); };
    // The read value is ignored, because SetAntiLag takes the combo's index itself.
    mode->OnAfterReadFromECU = [this](int32_t) { SetAntiLag(); };
    // Label467 is the note that SetAntiLag shows or hides; word wrap is set only once, here.
    if (auto *note = qobject_cast<QLabel *>(W("Label467"))) note->setWordWrap(true);
}

void TfrmAuxilaries::SetAntiLag()
{
    const auto *mode = Components.As<TVykCombo>(QStringLiteral("Antilag"));
    // A missing combo passes -1. Because the ECU model and unit version also go in, the same index
    // can give different views.
    const std::optional<TAntiLagView> v =
        AuxAntiLagView(mode ? mode->ItemIndex() : -1, ComPort1()->ECUModel(), ComPort1()->UnitVersion());
    // With no view, every anti-lag control keeps its state.
    if (!v) return;
    TViewState s;
    SetEnabled(s, QStringLiteral("OnRpm"), v->Rpm);
    SetEnabled(s, QStringLiteral("OnTPS"), v->Tps);
    SetEnabled(s, QStringLiteral("OffKPA"), v->Pressure);
    SetEnabled(s, QStringLiteral("MissCount"), v->Counts);
    SetEnabled(s, QStringLiteral("FireCount"), v->Counts);
    SetEnabled(s, QStringLiteral("FTrim"), v->FuelTrim);
    SetEnabled(s, QStringLiteral("ITrim"), v->IgnTrim);
    SetVisible(s, QStringLiteral("Label467"), v->Note);
    ApplyViewState(s, Components);
    if (v->TpsCaption)
        if (QLabel *l = Components.CaptionLabel(QStringLiteral("OnTPS"))) l->setText(*v->TpsCaption);
}

// ---------------------------------------------------------------- engine protection

void TfrmAuxilaries::WireProtectionPage()
{
    // ProtectionActiveChanged is called once right away so the groups match the box before any
    // toggle.
    if (auto *active = Components.As<TVYKCheckBox>(QStringLiteral("VYKCheckBox23")))
        connect(active, &QCheckBox::toggled, this, [this] { ProtectionActiveChanged(); });
    ProtectionActiveChanged();
    for (size_t k = 0; k < AuxIgnoreNames().size(); ++k) {
        const TAuxIgnoreNames &n = AuxIgnoreNames()[k];
        // Box numbers are 1-based, the same as the numbering ThresholdRead and IgnoreClicked
        // expect.
        const int box = int(k + 1);
        if (auto *edit = Components.As<TVYKEdit>(QLatin1String(n.Edit))) {
            edit->OnAfterReadFromECU = [this, box](int32_t Raw) { ThresholdRead(box, Raw); };
            // After a write, the edit first shows the stored value, and then the Ignore box is set
            // from that same raw value, just as after a read.
            edit->OnAfterWritetoECU = [this, box, edit](int32_t Raw) {
                AuxShowStored(*edit, Raw);
                ThresholdRead(box, Raw);
            };
        }
        // The connection uses clicked and not toggled. The setChecked calls in ThresholdRead
        // therefore never reach IgnoreClicked, because Qt emits clicked only for user actions.
        if (auto *check = Components.As<QCheckBox>(QLatin1String(n.Box)))
            connect(check, &QCheckBox::clicked, this, [this, box](bool Checked) { IgnoreClicked(box, Checked); });
    }
    WireThresholds();
    // A converted entry shows what was stored (45.67 % is kept as 45.6 %).
    for (const char *name : {"VYKEdit12", "VYKEdit13"})
        if (auto *edit = Components.As<TVYKEdit>(QLatin1String(name)))
            edit->OnAfterWritetoECU = [edit](int32_t Raw) { AuxShowStored(*edit, Raw); };
    // The alarm code is shown, not chosen.
    if (auto *alarm = Components.As<TVykCombo>(QStringLiteral("VykCombo38"))) {
        // These three settings together make the combo display-only: no mouse input, no keyboard
        // focus and no drop-down arrow. It still changes through SetItemIndex and ReadFromECU.
        alarm->setAttribute(Qt::WA_TransparentForMouseEvents);
        alarm->setFocusPolicy(Qt::NoFocus);
        alarm->setStyleSheet(QStringLiteral("QComboBox::drop-down { width: 0px; border: none; }"));
    }
    if (auto *read = Components.As<QAbstractButton>(QStringLiteral("BitBtn31")))
        connect(read, &QAbstractButton::clicked, this, [this] { ReadAlarm(); });
    if (auto *clear = Components.As<QAbstractButton>(QStringLiteral("Button1")))
        connect(clear, &QAbstractButton::clicked, this, [this] { ClearAlarm(); });
}

void TfrmAuxilaries::WireThresholds()
{
    TVykComPort *port = ComPort1();
    // Thresholds 1 to 8 are the edits VYKEdit15 to VYKEdit22, from 14 + n.
    for (int n = 1; n <= 8; ++n) {
        auto *edit = Components.As<TVYKEdit>(QStringLiteral("VYKEdit%1").arg(14 + n));
        if (!edit) continue;
        // The text last shown and the count behind it: Enter on that text unchanged
        // writes that count again, whatever the shown decimals round away.
        struct TShown
        {
            // Exactly the text ProtectThresholdText produced.
            QString Text;
            // Empty until the first conversion to text, so before that, typed text is always
            // parsed.
            std::optional<uint16_t> Raw;
        };
        // The shared pointer lets both handlers of this edit see the same record after this loop
        // pass ends.
        auto shown = std::make_shared<TShown>();
        edit->OnCalcBaseValue = [this, port, n, shown, edit](uint16_t Raw, QString &Text) {
            // Every conversion to text also refreshes the row's caption and records the text-count
            // pair.
            Text = ProtectThresholdText(*port, n, Raw);
            *shown = {Text, Raw};
            ThresholdCaption(n);
            // The field is never narrower than what it shows.
            const int needed = edit->fontMetrics().horizontalAdvance(Text + QStringLiteral("00")) + 8;
            if (edit->minimumWidth() < needed) edit->setMinimumWidth(needed);
        };
        edit->OnCalcValueBase = [port, n, shown](uint16_t &Raw, const QString &Text) {
            // The typed text is trimmed before the comparison, so added spaces still count as
            // unchanged. Parsing rounded text again could give a count different from the one that
            // was read.
            if (shown->Raw && Text.trimmed() == shown->Text) {
                Raw = *shown->Raw;
                return;
            }
            const std::optional<uint16_t> raw = ProtectThresholdRaw(*port, n, Text);
            // Text that ProtectThresholdRaw rejects throws std::invalid_argument, and Raw is left
            // unset.
            if (!raw) throw std::invalid_argument("not a number");
            Raw = *raw;
        };
    }
}

void TfrmAuxilaries::ThresholdCaption(int Input)
{
    // The row is named after its input, as the input's own captions are.
    QLabel *label = Components.CaptionLabel(QLatin1String(ProtectCompareNames()[size_t(Input - 1)]));
    // With no caption label, or no text from CaptionLabelText, the label keeps what it had.
    if (!label) return;
    if (const std::optional<QString> text = quillon::bound::TEditLogic::CaptionLabelText(*ComPort1(), Input))
        label->setText(*text);
}

void TfrmAuxilaries::ProtectionActiveChanged()
{
    const auto *active = Components.As<TVYKCheckBox>(QStringLiteral("VYKCheckBox23"));
    // A missing box counts as unchecked, so both groups are disabled.
    const bool on = active && active->isChecked();
    for (const char *name : {"ProtectConditions", "ThresholdGroup"})
        if (QWidget *w = W(name)) w->setEnabled(on);
}

void TfrmAuxilaries::ThresholdRead(int Box, int32_t Raw)
{
    auto *check = Components.As<QCheckBox>(QLatin1String(AuxIgnoreNames()[size_t(Box - 1)].Box));
    if (!check) return;
    // Raw 0 gives a checked, disabled box that cannot be unticked here. Any other value, such as
    // 25, gives an unchecked, enabled box that the user can tick.
    check->setChecked(Raw == 0);
    check->setEnabled(Raw != 0);
}

void TfrmAuxilaries::IgnoreClicked(int Box, bool Checked)
{
    // Unticking is ignored; only a tick writes anything.
    if (!Checked) return;
    const TAuxIgnoreNames &n = AuxIgnoreNames()[size_t(Box - 1)];
    // Zero is written through the setter's accessor, if one exists. The edit is then read again,
    // and its after-read handler from WireProtectionPage sets the box from the new value.
    if (auto events = quillon::bound::AccessorEvents(*ComPort1(), n.Setter)) events->Write(0);
    if (auto *edit = Components.As<TVYKEdit>(QLatin1String(n.Edit))) edit->ReadFromECU();
}

void TfrmAuxilaries::ReadAlarm()
{
    auto *alarm = Components.As<TVykCombo>(QStringLiteral("VykCombo38"));
    if (!alarm) return;
    // The alarm is the ECU's own state: asked of the ECU, not the image.
    quillon::bound::ReadBypassingImage(*ComPort1(), [alarm] { alarm->ReadFromECU(); });
}

void TfrmAuxilaries::ClearAlarm()
{
    auto *alarm = Components.As<TVykCombo>(QStringLiteral("VykCombo38"));
    if (!alarm) return;
    // Clearing means choosing item 0 and writing it. The result of WriteToECU is not looked at, so
    // the combo shows item 0 either way.
    alarm->SetItemIndex(0);
    alarm->WriteToECU();
}
