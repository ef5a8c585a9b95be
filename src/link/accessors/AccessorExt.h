#pragma once
// Table accessors (maps, axes, curves, cam tables, duty cells, knock thresholds, the
// lambda transfer curve) and the single-value rows of the aux output records and of
// on-chip blocks 2 and 3, on the engine of AccessorEngine.h.
//
// ROW FILES
// ---------
// AccessorTableMaps.def, AccessorTableAux.def and AccessorTableBlocks.def use the
// single-value row macros of AccessorTable.def (QA_PAIR, QA_PAIR2, QA_RULED) plus:
//
//   QA_CELL(Id, SetName, GetName, Base, Step1, Count1, Step2, Count2, Kind, CellRules)
//       SetName(uint8_t A, uint8_t B, uint16_t Value, bool UpdateECU) and
//       GetName(uint8_t A, uint8_t B, uint16_t &DataValue). A is the column (engine
//       speed R of a map, C of a curve), B the row (load L of a map, R of a curve).
//       The cell lives at Base + Step1 x A + Step2 x B; A must be below Count1 and,
//       when Count2 is not 0, B below Count2 (Count2 0: B is not looked at).
//   QA_POINT(Id, SetName, GetName, Base, Step1, Count1, Kind, CellRules)
//       SetName(uint8_t Index, uint16_t Value, bool UpdateECU) and
//       GetName(uint8_t Index, uint16_t &DataValue): axis points at Base + Step1 x Index.
//   QA_TRANS(Id, SetName, GetName, Base, Count)
//       the lambda transfer curve: SetName(C, R, Index, float Value, UpdateECU) and
//       GetName(C, R, Index, float &DataValue), one byte per point at Base + C.
//
// A cell outside its table changes nothing and reports failure (WriteError or
// ReadError True, no transfer, no event): the images are fixed-size arrays that a
// stray index must never reach.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "AccessorEngine.h"

namespace quillon::accessors {

// ---------------------------------------------------------------- cell rules

// Which model number a model gate looks at.
enum class ModelSource : uint8_t {
    ECUModel,      // the ECUModel property
    VersionBlock,  // the model byte of the version block image (byte 0)
};

struct CellRules {
    bool honourUpdateECU = false;  // write only when UpdateECU is True (maps, axes, cam tables)
    uint16_t minModel = 0;         // the accessor does nothing at all below this model
    ModelSource setSource = ModelSource::ECUModel;
    uint32_t modeLoc = 0;          // duty cells: nothing while the record's mode byte is 12
    bool getterModeGate = false;   // the getter obeys the mode gate as well
};

namespace C {
// Curves: written whenever an ECU is attached.
inline constexpr CellRules Curve{};
// Maps, axes, cam tables: written only with UpdateECU True.
inline constexpr CellRules Map{true};
constexpr CellRules MapFrom(uint16_t model, ModelSource setSource) { return {true, model, setSource}; }
constexpr CellRules Duty(uint32_t modeLoc, bool getterModeGate) { return {false, 0, ModelSource::ECUModel, modeLoc, getterModeGate}; }
} // namespace C

struct CellRow {
    Row row;  // names, base location, kind; the engine runs it at each cell's location
    uint32_t step1, count1, step2, count2;
    CellRules cr;
};

struct TransRow {
    const char *SetName;
    const char *GetName;
    uint32_t Base;
    uint32_t Count;
};

// Mode of an aux output record that turns its duty table into idle-control fields.
constexpr uint8_t kIdleControlMode = 12;

// ---------------------------------------------------------------- the rows

enum ExtRowId : int {
#define QA_PAIR(Name, Loc, K, Rl) xrow_##Name,
#define QA_PAIR2(Id, SetN, GetN, Loc, K, Rl) xrow_##Id,
#define QA_RULED(Name, Loc, K, Rl) xrow_##Name,
#include "AccessorTableExt.inc"
    ExtRowCount
};

inline constexpr Row kExtRows[] = {
#define QA_PAIR(Name, Loc, K, Rl) {"Set" #Name, "Get" #Name, Loc, Kind::K, Rl},
#define QA_PAIR2(Id, SetN, GetN, Loc, K, Rl) {#SetN, #GetN, Loc, Kind::K, Rl},
#define QA_RULED(Name, Loc, K, Rl) {"Set" #Name, "Get" #Name, Loc, Kind::K, Rl | R::Ruled},
#include "AccessorTableExt.inc"
};
static_assert(sizeof(kExtRows) / sizeof(kExtRows[0]) == ExtRowCount);

constexpr const Row &ExtRowOf(ExtRowId id) { return kExtRows[id]; }

enum CellId : int {
#define QA_CELL(Id, SetN, GetN, Base, S1, N1, S2, N2, K, Cr) cell_##Id,
#define QA_POINT(Id, SetN, GetN, Base, S1, N1, K, Cr) cell_##Id,
#include "AccessorTableExt.inc"
    CellCount
};

inline constexpr CellRow kCellRows[] = {
#define QA_CELL(Id, SetN, GetN, Base, S1, N1, S2, N2, K, Cr) {{#SetN, #GetN, Base, Kind::K, R::None}, S1, N1, S2, N2, Cr},
#define QA_POINT(Id, SetN, GetN, Base, S1, N1, K, Cr) {{#SetN, #GetN, Base, Kind::K, R::None}, S1, N1, 0, 0, Cr},
#include "AccessorTableExt.inc"
};
static_assert(sizeof(kCellRows) / sizeof(kCellRows[0]) == CellCount);

constexpr const CellRow &CellOf(CellId id) { return kCellRows[id]; }

inline constexpr TransRow kTransRows[] = {
#define QA_TRANS(Id, SetN, GetN, Base, N1) {#SetN, #GetN, Base, N1},
#include "AccessorTableExt.inc"
};

// ---------------------------------------------------------------- gates

template <class P>
int ModelOf(const P &p, ModelSource s)
{
    if (s == ModelSource::VersionBlock) {
        if constexpr (requires { p.VersionBlockImage; }) return p.VersionBlockImage[0];
    }
    return p.ECUModel();
}

template <class P>
bool InIdleControl(const P &p, const CellRules &cr)
{
    return cr.modeLoc != 0 && GetU8(p.ParameterImage, cr.modeLoc - kParamFirst) == kIdleControlMode;
}

// The cell's location, or nothing when (a, b) lies outside the table.
constexpr std::optional<uint32_t> CellLocation(const CellRow &c, uint32_t a, uint32_t b)
{
    if (a >= c.count1 || (c.count2 != 0 && b >= c.count2)) return std::nullopt;
    return c.row.Location + c.step1 * a + (c.count2 != 0 ? c.step2 * b : 0);
}

// ---------------------------------------------------------------- cell accessors

template <class P>
void SetCell(P &p, const CellRow &c, uint8_t a, uint8_t b, uint16_t Value, bool UpdateECU)
{
    if (c.cr.minModel != 0 && ModelOf(p, c.cr.setSource) < c.cr.minModel) return;
    if (InIdleControl(p, c.cr)) return;
    const auto loc = CellLocation(c, a, b);
    if (!loc) {
        p.WriteError = true;
        return;
    }
    SetAt(p, c.row, *loc, Value, !c.cr.honourUpdateECU || UpdateECU);
}

template <class P>
void GetCell(P &p, const CellRow &c, uint8_t a, uint8_t b, uint16_t &DataValue)
{
    // Every getter gates on ECUModel, whichever model its setter looks at.
    if (c.cr.minModel != 0 && p.ECUModel() < c.cr.minModel) return;
    if (c.cr.getterModeGate && InIdleControl(p, c.cr)) return;
    const auto loc = CellLocation(c, a, b);
    if (!loc) {
        p.ReadError = true;
        return;
    }
    GetAt(p, c.row, *loc, DataValue);
}

// ---------------------------------------------------------------- lambda transfer

// Whole number of a floating-point value, truncated toward zero, as the low byte the
// ECU keeps. Values beyond any whole number (infinities, NaN) count as 0.
inline uint8_t TruncToByte(float Value)
{
    const double t = std::trunc(double(Value));
    if (!std::isfinite(t) || std::fabs(t) >= 9.0e15) return 0;
    return uint8_t(int64_t(t) & 0xFF);
}

template <class P>
void SetTrans(P &p, const TransRow &t, uint8_t C, float Value)
{
    if (C >= t.Count) {
        p.WriteError = true;
        return;
    }
    const uint32_t loc = t.Base + C;
    p.WriteError = false;
    const uint32_t v = TruncToByte(Value);
    StoreImage(ImageOf(p, loc, Kind::ON8), Kind::ON8, v);
    SendIfAttached(p, loc, Kind::ON8, v);
    FireWrite(p, loc, v);
}

template <class P>
void GetTrans(P &p, const TransRow &t, uint8_t C, float &DataValue)
{
    if (C >= t.Count) {
        p.ReadError = true;
        return;
    }
    const uint32_t loc = t.Base + C;
    const ImageRef img = ImageOf(p, loc, Kind::ON8);
    uint32_t reported = ImageValue(img, Kind::ON8);
    if (p.AlreadyReadFromECU || !p.UnitAttached()) {
        p.ReadError = false;
    } else {
        uint32_t data = 0;
        const bool ok = p.ReadMem(loc, 2, KindText(Kind::ON8), data);
        p.ReadError = !ok;
        if (ok) {
            // The point is one byte; whatever else the answer carries is not part of it.
            reported = data & 0xFF;
            StoreImage(img, Kind::ON8, reported);
        }
    }
    DataValue = float(reported);
    FireRead(p, loc, reported, !p.ReadError);
}

// ---------------------------------------------------------------- chained setters

// Stores and sends a row's own value, runs the chained setter, then fires the row's
// own event. The outcome is a failure when any of the writes failed.
template <class P, class Then>
void SetThen(P &p, const Row &own, uint16_t Value, Then then)
{
    p.WriteError = false;
    StoreImage(ImageOf(p, own), own.kind, Value);
    SendIfAttached(p, own.Location, own.kind, Value);
    const bool ownFailed = p.WriteError;
    then();
    p.WriteError = p.WriteError || ownFailed;
    FireWrite(p, own.Location, Value);
}

// Throttle sensor readings that also become the parameter block's closed-throttle value.
template <class P>
void SetWithTPSClosed(P &p, const Row &own, uint16_t Value)
{
    SetThen(p, own, Value, [&] { Set(p, RowOf(row_TPSClosed), Value); });
}

// Control motor of an aux output: a stepper motor (1) puts the throttle motor drivers
// in stepper mode (4).
template <class P>
void SetContMotor(P &p, const Row &own, uint16_t Value)
{
    SetThen(p, own, Value, [&] {
        if (Value == 1) Set(p, ExtRowOf(xrow_MotorMode), 4);
    });
}

// ---------------------------------------------------------------- PC-side tables

constexpr uint32_t kAutoTuneCols = 48, kAutoTuneRows = 32, kCalibrationPoints = 21;

template <class P, size_t N>
void SetAutoTuneCell(P &p, std::array<uint8_t, N> &table, uint8_t R, uint8_t L, uint16_t Value)
{
    static_assert(N == kAutoTuneCols * kAutoTuneRows);
    if (R >= kAutoTuneCols || L >= kAutoTuneRows) {
        p.WriteError = true;
        return;
    }
    p.WriteError = false;
    table[kAutoTuneCols * L + R] = uint8_t(Value);
    if (p.OnAfterWriteToMem) p.OnAfterWriteToMem(0, 0, true);
}

template <class P, size_t N>
void GetAutoTuneCell(P &p, const std::array<uint8_t, N> &table, uint8_t R, uint8_t L, uint16_t &DataValue)
{
    static_assert(N == kAutoTuneCols * kAutoTuneRows);
    if (R >= kAutoTuneCols || L >= kAutoTuneRows) {
        p.ReadError = true;
        return;
    }
    p.ReadError = false;
    DataValue = table[kAutoTuneCols * L + R];
}

// The calibration work table keeps no flags; only a point outside it is reported.
template <class P>
void SetCalibrationPoint(P &p, std::array<uint16_t, kCalibrationPoints> &table, uint8_t C, uint16_t Value)
{
    if (C >= table.size()) {
        p.WriteError = true;
        return;
    }
    table[C] = Value;
}

template <class P>
void GetCalibrationPoint(P &p, const std::array<uint16_t, kCalibrationPoints> &table, uint8_t C, uint16_t &DataValue)
{
    if (C >= table.size()) {
        p.ReadError = true;
        return;
    }
    DataValue = table[C];
}

} // namespace quillon::accessors
