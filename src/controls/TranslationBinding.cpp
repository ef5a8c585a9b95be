#include "TranslationBinding.h"

#include "LogCheckBoxLogic.h"
#include "LogEditLogic.h"
#include "LogTranslationGridLogic.h"
#include "VykComPort.h"

namespace quillon::bound {

void BindTranslationGrid(TLogTranslationGridLogic &Grid, TVykComPort &Port)
{
    TVykComPort *p = &Port;
    Grid.SetECU_ComPort(p);
    Grid.OnReadDigitalFromECU = [p](uint8_t C, uint8_t R, uint8_t Index, uint16_t &V) { p->GetTranslationDigital(C, R, Index, V); };
    Grid.OnWriteDigitaltoECU = [p](uint8_t C, uint8_t R, uint8_t Index, uint16_t V, bool U) {
        p->SetTranslationDigital(C, R, Index, V, U);
    };
    Grid.OnReadAnalogueFromECU = [p](uint8_t C, uint8_t R, uint8_t Index, float &V) { p->GetTranslationAnalogue(C, R, Index, V); };
    Grid.OnWriteAnaloguetoECU = [p](uint8_t C, uint8_t R, uint8_t Index, float V, bool U) {
        p->SetTranslationAnalogue(C, R, Index, V, U);
    };
    Grid.OnReadColCountFromECU = [p](uint8_t Index, uint16_t &V) { p->GetTranslationColCount(Index, V); };
    Grid.OnWriteColCountToECU = [p](uint8_t Index, uint16_t V, bool U) { p->SetTranslationColCount(Index, V, U); };
}

void BindTranslationName(TLogEditLogic &Edit, TVykComPort &Port)
{
    TVykComPort *p = &Port;
    Edit.SetECU_ComPort(p);
    Edit.OnReadTextFromECU = [p](uint8_t Index, QString &V) { p->GetTranslationName(Index, V); };
    Edit.OnWriteTextToECU = [p](uint8_t Index, const QString &V, bool U) { p->SetTranslationName(Index, V, U); };
}

void BindTranslationUOM(TLogEditLogic &Edit, TVykComPort &Port)
{
    TVykComPort *p = &Port;
    Edit.SetECU_ComPort(p);
    Edit.OnReadTextFromECU = [p](uint8_t Index, QString &V) { p->GetTranslationUOM(Index, V); };
    Edit.OnWriteTextToECU = [p](uint8_t Index, const QString &V, bool U) { p->SetTranslationUOM(Index, V, U); };
}

void BindTranslationActive(TLogCheckBoxLogic &Box, TVykComPort &Port)
{
    TVykComPort *p = &Port;
    Box.SetECU_ComPort(p);
    Box.OnReadFromECU = [p](uint8_t Index, bool &V) { p->GetTranslationActive(Index, V); };
    Box.OnWritetoECU = [p](uint8_t Index, bool V, bool U) { p->SetTranslationActive(Index, V, U); };
}

} // namespace quillon::bound
