// The generated table accessors, aux output records and block 2 and 3 fields of
// TVykComPort (rows in AccessorTableExt.inc), their hand-written chained setters and
// the PC-side tables.

#include "VykComPort.h"

#include "AccessorExt.h"

namespace qa = quillon::accessors;

// ---------------------------------------------------------------- table members
#define QA_PAIR(Name, Loc, K, Rl) \
    void TVykComPort::Set##Name(uint16_t Value) { qa::Set(*this, qa::ExtRowOf(qa::xrow_##Name), Value); } \
    void TVykComPort::Get##Name(uint16_t &DataValue) { qa::Get(*this, qa::ExtRowOf(qa::xrow_##Name), DataValue); }
// Same as QA_PAIR, but the member names are given apart from the row id instead of being built
// from it.
#define QA_PAIR2(Id, SetN, GetN, Loc, K, Rl) \
    void TVykComPort::SetN(uint16_t Value) { qa::Set(*this, qa::ExtRowOf(qa::xrow_##Id), Value); } \
    void TVykComPort::GetN(uint16_t &DataValue) { qa::Get(*this, qa::ExtRowOf(qa::xrow_##Id), DataValue); }
// Only a getter is generated for these rows; no setter member comes from this macro.
#define QA_RULED(Name, Loc, K, Rl) \
    void TVykComPort::Get##Name(uint16_t &DataValue) { qa::Get(*this, qa::ExtRowOf(qa::xrow_##Name), DataValue); }
// Extension cells go through CellOf(cell_Id) and SetCell/GetCell, not a row of the extension table
// and SetAt. UpdateECU is passed through.
#define QA_CELL(Id, SetN, GetN, Base, S1, N1, S2, N2, K, Cr) \
    void TVykComPort::SetN(uint8_t Col, uint8_t RowIndex, uint16_t Value, bool UpdateECU) \
    { qa::SetCell(*this, qa::CellOf(qa::cell_##Id), Col, RowIndex, Value, UpdateECU); } \
    void TVykComPort::GetN(uint8_t Col, uint8_t RowIndex, uint16_t &DataValue) \
    { qa::GetCell(*this, qa::CellOf(qa::cell_##Id), Col, RowIndex, DataValue); }
// Points use the same cell path with the second index fixed at 0.
#define QA_POINT(Id, SetN, GetN, Base, S1, N1, K, Cr) \
    void TVykComPort::SetN(uint8_t Index, uint16_t Value, bool UpdateECU) \
    { qa::SetCell(*this, qa::CellOf(qa::cell_##Id), Index, 0, Value, UpdateECU); } \
    void TVykComPort::GetN(uint8_t Index, uint16_t &DataValue) \
    { qa::GetCell(*this, qa::CellOf(qa::cell_##Id), Index, 0, DataValue); }
#include "AccessorTableExt.inc"

// ---------------------------------------------------------------- lambda transfer
void TVykComPort::SetAFRTrans(uint8_t C, uint8_t, uint8_t, float Value, bool)
{
    // The lambda transfer uses entry 0 of kTransRows only. C picks the point; the two middle
    // indexes and the bool are ignored.
    qa::SetTrans(*this, qa::kTransRows[0], C, Value);
}
void TVykComPort::GetAFRTrans(uint8_t C, uint8_t, uint8_t, float &DataValue)
{
    qa::GetTrans(*this, qa::kTransRows[0], C, DataValue);
}

// ---------------------------------------------------------------- chained setters
void TVykComPort::SetTPS_B_Start1(uint16_t Value) { qa::SetWithTPSClosed(*this, qa::ExtRowOf(qa::xrow_TPS_B_Start1), Value); }
// These two rows are set through SetWithTPSClosed instead of qa::Set; their getters come from the
// table expansion above.
void TVykComPort::SetTPS_A_End1(uint16_t Value) { qa::SetWithTPSClosed(*this, qa::ExtRowOf(qa::xrow_TPS_A_End1), Value); }

// One setter per aux output. Each passes its own ContMotor row to SetContMotor.
#define QA_CONT_MOTOR(n) \
    void TVykComPort::SetAuxOut##n##ContMotor(uint16_t Value) \
    { qa::SetContMotor(*this, qa::ExtRowOf(qa::xrow_AuxOut##n##ContMotor), Value); }
// Expanded for outputs 1 to 8, so all eight setters exist.
QA_CONT_MOTOR(1)
QA_CONT_MOTOR(2)
QA_CONT_MOTOR(3)
QA_CONT_MOTOR(4)
QA_CONT_MOTOR(5)
QA_CONT_MOTOR(6)
QA_CONT_MOTOR(7)
QA_CONT_MOTOR(8)
#undef QA_CONT_MOTOR

// ---------------------------------------------------------------- PC-side tables
void TVykComPort::SetTargetMap(uint8_t R, uint8_t L, uint16_t Value, bool) { qa::SetAutoTuneCell(*this, TargetMapTable, R, L, Value); }
void TVykComPort::GetTargetMap(uint8_t R, uint8_t L, uint16_t &DataValue) { qa::GetAutoTuneCell(*this, TargetMapTable, R, L, DataValue); }
// The trailing bool of these PC-side setters is unnamed, so UpdateECU has no effect on them.
// Values go only to the given table through the AutoTune helpers.
void TVykComPort::SetActualMap(uint8_t R, uint8_t L, uint16_t Value, bool) { qa::SetAutoTuneCell(*this, ActualMapTable, R, L, Value); }
void TVykComPort::GetActualMap(uint8_t R, uint8_t L, uint16_t &DataValue) { qa::GetAutoTuneCell(*this, ActualMapTable, R, L, DataValue); }
// Calibration points use C only; the second index is ignored.
void TVykComPort::SetCalibration(uint8_t C, uint8_t, uint16_t Value, bool) { qa::SetCalibrationPoint(*this, CalibrationWorkTable, C, Value); }
void TVykComPort::GetCalibration(uint8_t C, uint8_t, uint16_t &DataValue) { qa::GetCalibrationPoint(*this, CalibrationWorkTable, C, DataValue); }
