#include "RadioGroupLogic.h"

#include "VykComPort.h"

namespace quillon::bound {

bool TRadioGroupLogic::WriteToECU()
{
    if (!ECU_ComPort()) return false;
    const int index = ItemIndex();
    // With no button selected there is no value to write.
    if (index < 0) return false;
    const uint16_t value = uint16_t(index);
    bool accept = true;
    if (OnBeforeWritetoECU) OnBeforeWritetoECU(accept, value);
    if (!OnWritetoECU || !EventWrite(OnWritetoECU, value, quillon::clBtnFace)) return false;
    if (OnAfterWritetoECU) OnAfterWritetoECU(value);
    return true;
}

bool TRadioGroupLogic::ReadFromECU()
{
    TVykComPort *port = ECU_ComPort();
    if (!port || !OnReadFromECU) return false;
    TBusyScope creating(FCreating);
    uint16_t value = 0;
    OnReadFromECU(value);
    uint16_t newIndex = value;
    if (OnAfterReadFromECU) OnAfterReadFromECU(value, newIndex);
    if (port->ReadError) {
        SetColor(quillon::clRed);
        return false;
    }
    if (newIndex < ViewItemCount()) {
        SetItemIndex(newIndex);
        SetColor(quillon::clBtnFace);
    } else {
        // A value with no button: none is selected, and the group shows it is not in
        // step with the ECU.
        SetItemIndex(-1);
        SetColor(quillon::clRed);
    }
    return true;
}

void TRadioGroupLogic::InitialiseObject()
{
    if (OnInitialiseObject) OnInitialiseObject(Sender());
}

void TRadioGroupLogic::Click()
{
    if (ItemIndex() >= 0 && ViewEnabled() && !FCreating) WriteToECU();
    if (OnClick) OnClick();
}

} // namespace quillon::bound
