/*
 * Moves the spin edit's whole number between the view's text, one 4-byte ECU location and a field
 * of row 0 of a table record type. ECU transfers go through TransferPort, which needs a link, a
 * non-zero location and an attached unit; while the link is busy, LinkFree puts the transfer off
 * and CheckPending retries it from the event loop. Enter, the arrows and focus loss clamp the
 * value and then write it. FHeldText keeps the last good text for a refused entry, and the colour
 * marks state: red while typing or after a failed or waiting transfer.
 */
#include "LogSpinEditLogic.h"

#include <QTimer>

#include "EditLogic.h"
#include "TranslationTableRows.h"
#include "VykComPort.h"
#include "platform/DataSet.h"
#include "platform/NumberFormat.h"

namespace quillon::bound {

namespace {
constexpr int kCheckIntervalMs = 1;
} // namespace

// The put-off checks' single-shot timers use FWaitContext as their context, so destroying the
// control drops any still queued.
TLogSpinEditLogic::TLogSpinEditLogic() : TBoundControl(quillon::clWindow), FWaitContext(std::make_unique<QObject>()) {}

TLogSpinEditLogic::~TLogSpinEditLogic() = default;

// " 12 " gives 12; a text that is no whole number gives 0.
int32_t TLogSpinEditLogic::Value() const { return quillon::StrToInt(ViewText().trimmed()).value_or(0); }

void TLogSpinEditLogic::SetValue(int32_t Value)
{
    SetViewText(QString::number(Value));
    FHeldText = ViewText();
}

uint32_t TLogSpinEditLogic::RawValue() const
{
    // An empty text counts as "0"; any other text reaches the conversion untrimmed.
    const QString text = ViewText().trimmed().isEmpty() ? QStringLiteral("0") : ViewText();
    if (OnCalcValueBase) {
        uint32_t raw = 0;
        OnCalcValueBase(raw, text);
        return raw;
    }
    return uint32_t(quillon::StrToInt(text.trimmed()).value_or(0));
}

void TLogSpinEditLogic::ShowRaw(uint32_t Raw)
{
    QString text = QString::number(Raw);
    if (OnCalcBaseValue) OnCalcBaseValue(Raw, text);
    SetViewText(text);
    FHeldText = text;
}

// ---------------------------------------------------------------- waiting for the link

bool TLogSpinEditLogic::LinkFree(TPending Transfer)
{
    if (!Log_ComPort()->Bussy()) return true;
    // The link's transaction waits further down this call stack: it can only end once
    // this handler has returned, so the transfer is checked again from the event loop.
    if (FPending == TPending::None) {
        // Only the first put-off starts the count at 1 and a timer; later calls while one waits
        // reuse that chain.
        FChecks = 1;
        QTimer::singleShot(kCheckIntervalMs, FWaitContext.get(), [this] { CheckPending(); });
    }
    // A write waiting takes the place of a read.
    if (FPending != TPending::Write) FPending = Transfer;
    return false;
}

void TLogSpinEditLogic::CheckPending()
{
    const TPending transfer = FPending;
    TVykComPort *port = Log_ComPort();
    if (transfer == TPending::None || !port) {
        FPending = TPending::None;
        return;
    }
    if (port->Bussy()) {
        // FChecks starts at 1, so the transfer is given up on the 5000th busy check and shows red.
        if (++FChecks >= BusyChecks) {
            FPending = TPending::None;
            SetColor(quillon::clRed);
            return;
        }
        QTimer::singleShot(kCheckIntervalMs, FWaitContext.get(), [this] { CheckPending(); });
        return;
    }
    // Cleared first, so the retried transfer's own LinkFree can start a new wait if the link is
    // busy again.
    FPending = TPending::None;
    // The retry runs the whole operation again, so a write sends the text as it reads now.
    if (transfer == TPending::Write) WriteToECU();
    else ReadFromECU();
}

// ---------------------------------------------------------------- transfers

TVykComPort *TLogSpinEditLogic::TransferPort() const
{
    TVykComPort *port = Log_ComPort();
    return port && FLog_MemLocation != 0 && port->UnitAttached() ? port : nullptr;
}

bool TLogSpinEditLogic::WriteToECU()
{
    // Nothing to write to counts as done: window colour and True.
    if (!Log_ComPort() || ViewReadOnly()) {
        SetColor(quillon::clWindow);
        return true;
    }
    uint32_t raw = 0;
    bool ok = true, waiting = false;
    const bool ran = RunReportingErrors([&] {
        // Computed before the port check, so OnAfterWritetoECU still gets the value when no ECU is
        // attached.
        raw = RawValue();
        TVykComPort *port = TransferPort();
        if (!port) return;
        if (!LinkFree(TPending::Write)) {
            waiting = true;
            return;
        }
        uint32_t value = raw;
        ok = port->WriteMem(FLog_MemLocation + FLog_MemOffset, 4, MemoryKind(FLog_MemType), value);
    });
    // CheckPending retries the write; until then it stays red.
    if (waiting) {
        SetColor(quillon::clRed);
        return false;
    }
    ok = ok && ran;
    SetColor(ok ? quillon::clWindow : quillon::clRed);
    // Fires after a failed write too, as long as nothing threw.
    if (ran && OnAfterWritetoECU) OnAfterWritetoECU(int32_t(raw));
    return ok;
}

bool TLogSpinEditLogic::ReadFromECU()
{
    TVykComPort *port = TransferPort();
    // No port: False with the colour left as it was.
    if (!port) return false;
    uint32_t value = 0;
    bool ok = false, waiting = false;
    const bool ran = RunReportingErrors([&] {
        if (!LinkFree(TPending::Read)) {
            waiting = true;
            return;
        }
        ok = port->ReadMem(FLog_MemLocation + FLog_MemOffset, 4, MemoryKind(FLog_MemType), value);
        // Shown only on success; ShowRaw also updates the held text.
        if (ok) ShowRaw(value);
    });
    if (waiting) return false;
    ok = ok && ran;
    SetColor(ok ? quillon::clWindow : quillon::clRed);
    // A failed read passes 0.
    if (ran && OnAfterReadFromECU) OnAfterReadFromECU(int32_t(value));
    return ok;
}

// ---------------------------------------------------------------- table

bool TLogSpinEditLogic::WriteToTable()
{
    if (!FLog_MemTable || FLog_RecordType.trimmed().isEmpty() || ViewReadOnly()) return false;
    return RunReportingErrors([&] {
        TDataSet &table = *FLog_MemTable;
        const TRecordTypeScope scope(table, FLog_RecordType);
        EditRow(table, FLog_RecordType, 0);
        try {
            TField *field = table.FieldByName(FLog_FieldName);
            // A text field takes the text, a number field the whole number.
            if (HoldsText(*field)) field->SetAsString(ViewText());
            else if (HoldsNumber(*field)) field->SetAsInteger(Value());
            else throw EDatabaseError(NotStringFieldText());
            table.Post();
        } catch (...) {
            table.Cancel();
            throw;
        }
    });
}

bool TLogSpinEditLogic::ReadFromTable()
{
    if (!FLog_MemTable || FLog_RecordType.trimmed().isEmpty()) return false;
    bool found = false;
    RunReportingErrors([&] {
        TDataSet &table = *FLog_MemTable;
        const TRecordTypeScope scope(table, FLog_RecordType);
        if (!FindRow(table, 0)) return;
        const TField *field = table.FieldByName(FLog_FieldName);
        if (!HoldsText(*field) && !HoldsNumber(*field)) throw EDatabaseError(NotStringFieldText());
        const QString text = field->AsString();
        std::optional<int32_t> value;
        // A null field shows 0; a number field gives its integer, a text field its parsed text.
        if (!field->IsNull()) value = HoldsNumber(*field) ? field->AsInteger() : quillon::StrToInt(text.trimmed());
        // A field that holds no whole number shows 0.
        SetValue(value.value_or(0));
        // Gets the field's own text, so "abc" shows 0 but passes "abc".
        if (OnAfterReadFromTable) OnAfterReadFromTable(text);
        found = true;
    });
    return found;
}

// ---------------------------------------------------------------- keys and buttons

void TLogSpinEditLogic::KeepWithinBothBounds()
{
    // Bounds apply only when both are non-zero.
    if (FMinValue == 0 || FMaxValue == 0) return;
    const int32_t value = Value();
    const auto kept = int32_t(ClampBothBounds(value, FMinValue, FMaxValue));
    if (kept != value) SetValue(kept);
}

bool TLogSpinEditLogic::KeyDown(int Key, const std::function<void()> &BaseHandling)
{
    // A key arriving while an earlier key is still being handled is swallowed.
    if (FBussy) return false;
    const TBusyScope busy(FBussy);
    if (Key == kKeyEnter && !ViewReadOnly()) {
        std::optional<QString> clamped;
        if (ClampEnteredText(ViewText(), FMinValue, FMaxValue, clamped)) {
            if (clamped) SetViewText(*clamped);
            // Updated before the write, so a later refused entry restores this text.
            FHeldText = ViewText();
            if (OnBeforeWritetoECU) OnBeforeWritetoECU();
            // White once written; a failed or waiting write stays red.
            if (WriteToECU()) SetColor(quillon::clWhite);
        } else {
            // Refused and told: the value it held before shows again.
            SetViewText(FHeldText);
        }
    } else if (Key > 31 && Log_ComPort() && Log_ComPort()->UnitAttached()) {
        // A printable key (code above 31) marks the value unsent, only when an ECU is attached.
        SetColor(quillon::clRed);
    }
    // The widget's own handling runs for every key that gets past the guard, Enter included.
    if (BaseHandling) BaseHandling();
    return true;
}

bool TLogSpinEditLogic::KeyPress(QChar Char) const
{
    if (!FNumericOnly) return true;
    const char16_t c = Char.unicode();
    // 8 is backspace.
    if (c == 8 || (c >= u'0' && c <= u'9')) return true;
    // "." and "-" only when a screen conversion can read them; the plain whole-number parse never
    // sees them.
    return (c == u'.' || c == u'-') && bool(OnCalcValueBase);
}

void TLogSpinEditLogic::Step(int Direction)
{
    // 4 with Direction -1 shows 3, is kept within both bounds, then written.
    SetValue(Value() + Direction);
    KeepWithinBothBounds();
    WriteToECU();
}

void TLogSpinEditLogic::Entered()
{
    if (FNumericOnly) SelectViewText();
}

void TLogSpinEditLogic::Exited()
{
    KeepWithinBothBounds();
    WriteToECU();
}

} // namespace quillon::bound
