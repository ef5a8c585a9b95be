#include "ComboLogic.h"

#include "BoundColour.h"

#include "VykComPort.h"
#include "platform/NumberFormat.h"

namespace quillon::bound {

std::optional<uint16_t> TComboLogic::ChosenRaw(int Index) const
{
    if (!FUseValues) return uint16_t(Index);
    const QString text = Index < FValues.size() ? FValues.at(Index) : QString();
    const QString trimmed = text.trimmed();
    bool decimal = !trimmed.isEmpty();
    for (int i = 0; decimal && i < trimmed.size(); ++i)
        decimal = trimmed.at(i).isDigit() || (i == 0 && (trimmed.at(i) == u'-' || trimmed.at(i) == u'+'));
    const std::optional<int32_t> value = decimal ? quillon::StrToInt(trimmed) : std::nullopt;
    if (!value) {
        ReportConversionError(text);
        return std::nullopt;
    }
    return uint16_t(uint32_t(*value) & 0xFFFFu);
}

bool TComboLogic::WriteToECU()
{
    TVykComPort *port = ECU_ComPort();
    if (!port) return false;
    bool accept = true;
    if (OnBeforeWritetoECU) OnBeforeWritetoECU(accept);
    if (!accept) {
        // The screen declined: the read only refreshes what the link holds.
        if (OnReadFromECU) {
            uint16_t discarded = 0;
            OnReadFromECU(discarded);
        }
        return false;
    }
    const int index = ItemIndex();
    if (index < 0) return false;
    const std::optional<uint16_t> chosen = ChosenRaw(index);
    if (!chosen) return false;
    uint16_t raw = *chosen;
    bool result = false;
    if (FBitwise) {
        bool haveByte = true;
        if (OnReadFromECU) {
            OnReadFromECU(raw);
            // Without the current byte the other seven bits are unknown: writing a
            // guess would overwrite them in the ECU.
            haveByte = !port->ReadError;
        }
        if (haveByte && OnWritetoECU) {
            result = EventWrite(OnWritetoECU, WithBit(raw, FBitposition, index == 0), quillon::clWhite);
        } else {
            // Without the byte or a write event nothing reached the ECU: a failure too.
            SetColor(quillon::clRed);
        }
    } else if (OnWritetoECU) {
        result = EventWrite(OnWritetoECU, raw, quillon::clWhite);
    } else if (DirectMode()) {
        // Direct mode sends the item number as one on-chip byte.
        result = DirectWrite(ECU_MemLocation(), 2, QStringLiteral("ON8"), uint32_t(index));
        SetColor(result ? quillon::clWhite : quillon::clRed);
    }
    if (result) {
        FSentIndex = index;
        FUnsent = false;
    }
    if (OnAfterWritetoECU) OnAfterWritetoECU();
    return result;
}

void TComboLogic::UserChose()
{
    if (!ECU_ComPort()) return;
    FUnsent = ItemIndex() != FSentIndex;
}

void TComboLogic::ReadFromECU()
{
    TVykComPort *port = ECU_ComPort();
    if (!port) return;
    int32_t reported = ItemIndex();
    const int count = ViewItemCount();
    if (FBitwise) {
        if (OnReadFromECU) {
            uint16_t value = 0;
            if (EventRead(OnReadFromECU, value)) {
                const int index = (value & BitMask(FBitposition)) ? 0 : 1;
                SetItemIndex(index);
                reported = ItemIndex();
            }
        }
    } else if (OnReadFromECU) {
        uint16_t value = 0;
        OnReadFromECU(value);
        int index = FirstItem();
        if (port->ReadError) {
            SetColor(quillon::clRed);
            reported = 0;
        } else {
            SetColor(quillon::clWhite);
            int match = -1;
            if (FUseValues) {
                const QString text = QString::number(value);
                for (int i = 0; i < count && i < FValues.size() && match < 0; ++i)
                    if (FValues.at(i) == text) match = i;
            } else if (int(value) <= count - 1) {
                match = value;
            }
            if (match >= 0) {
                index = match;
                reported = value;
                FUnlisted.clear();
            } else {
                // The value is shown as it is, never as a neighbouring item: no item
                // is chosen (so nothing is written back), and the combo shows the
                // outside-its-record look, not the red of a choice not sent.
                FUnlisted = QString::number(value);
                SetColor(clOutsideRecord);
                index = -1;
                reported = 0;
            }
            SetViewUnlisted(FUnlisted);
        }
        // One assignment, so the change event sees the selection before and after the
        // read and never a passing state.
        SetItemIndex(index);
    } else if (DirectMode()) {
        uint32_t value = 0;
        if (!DirectRead(ECU_MemLocation(), 2, QStringLiteral("ON8"), value)) {
            SetColor(quillon::clRed);
        } else if (int64_t(value) > count - 1) {
            SetColor(clOutsideRecord);
        } else {
            SetItemIndex(int(value));
            reported = int32_t(value);
        }
    }
    // What shows now is what the image holds: nothing chosen is pending.
    FSentIndex = ItemIndex();
    FUnsent = false;
    if (OnAfterReadFromECU) OnAfterReadFromECU(reported);
}

bool TComboLogic::KeyDown(int Key, const std::function<void()> &BaseHandling)
{
    if (FKeyBussy) return false;
    {
        TBusyScope busy(FKeyBussy);
        if (Key == kKeyEnter && ItemIndex() >= 0) {
            bool accept = true;
            if (OnBeforeAccept) OnBeforeAccept(accept);
            if (accept) WriteToECU();
        }
    }
    if (BaseHandling) BaseHandling();
    return true;
}

void TComboLogic::DroppedDown()
{
    TVykComPort *port = ECU_ComPort();
    if (port && port->UnitAttached()) SetColor(quillon::clRed);
}

void TComboLogic::SelectionChanged()
{
    const int now = ViewItemIndex();
    if (now == FLastIndex) return;
    FLastIndex = now;
    if (OnChange) OnChange();
}

} // namespace quillon::bound
