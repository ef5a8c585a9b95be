/*
 * Moves the check box's state to and from the ECU through the screen's read and write events: a
 * state change by click or space bar is written unless a read is under way, and a read either sets
 * the state or marks a value that is not 0 or 1.
 */
#include "CheckBoxLogic.h"

#include "BoundColour.h"

#include "VykComPort.h"

namespace quillon::bound {

bool TCheckBoxLogic::WriteToECU()
{
    if (!ECU_ComPort()) return false;
    BeforeWrite();
    const uint16_t value = Checked() ? 1 : 0;
    return OnWritetoECU && EventWrite(OnWritetoECU, value, quillon::clBtnFace);
}

bool TCheckBoxLogic::ReadFromECU()
{
    if (!ECU_ComPort() || !OnReadFromECU) return false;
    // The flag stays set through SetChecked, so the Click it raises does not write the value just
    // read back to the ECU.
    TBusyScope reading(FReadingECU);
    uint16_t value = 0;
    if (!EventRead(OnReadFromECU, value)) return false;
    // Any value above 1, e.g. 2, shows neither state and leaves the checked state as it was.
    FUnlisted = value > 1;
    if (FUnlisted) {
        SetViewUnlisted(true);
        SetColor(clOutsideRecord);
        return true;
    }
    SetViewUnlisted(false);
    SetChecked(value != 0);
    SetColor(quillon::clBtnFace);
    return true;
}

bool TCheckBoxLogic::ReadFromECUMemory()
{
    // ReadFromECU runs with the memory image bypassed; the answer is always false, whatever the
    // read did.
    if (TVykComPort *port = ECU_ComPort()) ReadBypassingImage(*port, [this] { ReadFromECU(); });
    return false;
}

void TCheckBoxLogic::KeyDown(int Key, const std::function<void()> &BaseHandling)
{
    if (Key == kKeySpace && !FReadingECU) {
        BeforeWrite();
        WriteToECU();
    }
    if (BaseHandling) BaseHandling();
}

void TCheckBoxLogic::Click()
{
    if (OnClick) OnClick();
    if (!FReadingECU) {
        BeforeWrite();
        WriteToECU();
    }
    if (FGroupCheckBox) FGroupCheckBox->SetChecked(Checked());
}

} // namespace quillon::bound
