#include "CheckBoxLogic.h"

#include "VykComPort.h"

namespace quillon::bound {

bool TCheckBoxLogic::WriteToECU()
{
    TVykComPort *port = ECU_ComPort();
    if (!port) return false;
    BeforeWrite();
    const uint16_t value = Checked() ? 1 : 0;
    if (!OnWritetoECU) return false;
    OnWritetoECU(value);
    if (port->WriteError) {
        SetColor(quillon::clRed);
        return false;
    }
    SetColor(quillon::clBtnFace);
    return true;
}

bool TCheckBoxLogic::ReadFromECU()
{
    TVykComPort *port = ECU_ComPort();
    if (!port || !OnReadFromECU) return false;
    TBusyScope reading(FReadingECU);
    uint16_t value = 0;
    OnReadFromECU(value);
    if (port->ReadError) {
        SetColor(quillon::clRed);
        return false;
    }
    SetChecked(value != 0);
    SetColor(quillon::clBtnFace);
    return true;
}

bool TCheckBoxLogic::ReadFromECUMemory()
{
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
