#include "LogCheckBoxLogic.h"

#include "VykComPort.h"

namespace quillon::bound {

bool TLogCheckBoxLogic::ReadFromECU()
{
    bool state = false;
    if (OnReadFromECU) OnReadFromECU(uint8_t(FChannelNumber), state);
    {
        const TBusyScope reading(FNotRealClick);
        SetChecked(state);
    }
    return !(OnReadFromECU && ECU_ComPort() && ECU_ComPort()->ReadError);
}

bool TLogCheckBoxLogic::WriteToECU()
{
    if (!OnWritetoECU) return false;
    OnWritetoECU(uint8_t(FChannelNumber), Checked(), true);
    // Without a link there is no outcome to look at: the event was the write.
    const bool ok = !(ECU_ComPort() && ECU_ComPort()->WriteError);
    // A flag the ECU lacks shows red until the ECU holds it; any other failure stays red.
    SetColor(ok || ShowsUnsent() ? quillon::clBtnFace : quillon::clRed);
    return ok;
}

void TLogCheckBoxLogic::Write()
{
    if (OnBeforeWritetoECU) OnBeforeWritetoECU();
    WriteToECU();
}

void TLogCheckBoxLogic::KeyDown(int Key)
{
    if (Key == kKeySpace && !FNotRealClick) Write();
}

void TLogCheckBoxLogic::Click()
{
    if (!FNotRealClick) Write();
    if (FGroupCheckBox) FGroupCheckBox->SetChecked(Checked());
    FNotRealClick = false;
}

} // namespace quillon::bound
