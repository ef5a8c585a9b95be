#pragma once
// The parameter accessor engine.
//
// Every named accessor of TVykComPort (SetDecellCut, GetFuelMap1, SetTPS_A_End1, ...)
// is a row of the accessor table (AccessorTable.h, rows in AccessorRows.inc); its
// generated members hand their row and their indices to the one setter SetAt and the
// one getter GetAt below. Behaviour lives here once; the settings, their rules and
// their chained writes are data.
//
// The engine is written against the small surface of the link it needs, spelt out
// by the AccessorPort concept, so that tests can run every rule against a recording
// double as well as against TVykComPort and the simulator. A port that lacks or
// misspells a member does not compile.

#include <QString>
#include <QStringList>

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "AccessorRecord.h"
#include "AccessorRules.h"
#include "AccessorTable.h"
#include "LinkTypes.h"
#include "RevLimits.h"
#include "link/ImageGate.h"
#include "platform/ByteCodec.h"

namespace quillon::accessors {

// ---------------------------------------------------------------- the port

template <class P>
concept AccessorPort = requires(P &p, uint32_t loc, uint32_t &data, const QString &kind, bool ok) {
    // The memory images and the PC-side tables.
    std::span<uint8_t>(p.ParameterImage);
    std::span<uint8_t>(p.OnChipBlock2Image);
    std::span<uint8_t>(p.OnChipBlock3Image);
    std::span<uint8_t>(p.MapImage);
    std::span<uint8_t>(p.VersionBlockImage);
    std::span<uint8_t>(p.TargetMapTable);
    std::span<uint8_t>(p.ActualMapTable);
    std::span<uint16_t>(p.CalibrationWorkTable);
    // The outcome flags and the whole-read flag.
    requires std::same_as<decltype(p.WriteError), bool>;
    requires std::same_as<decltype(p.ReadError), bool>;
    requires std::same_as<decltype(p.AlreadyReadFromECU), bool>;
    // The link's state that rules look at, and the load source they keep in step.
    { std::as_const(p).UnitAttached() } -> std::same_as<bool>;
    { std::as_const(p).ECUModel() } -> std::convertible_to<int>;
    { std::as_const(p).ECUPELLAM() } -> std::same_as<uint8_t>;
    p.SetECULoadSource(int32_t{});
    // The transactions, the restart and the change under way.
    { p.WriteMem(loc, loc, kind, data) } -> std::same_as<bool>;
    { p.ReadMem(loc, loc, kind, data) } -> std::same_as<bool>;
    p.ForceECUReset();
    requires std::same_as<decltype(p.Change), TChangeState>;
    // The events.
    requires std::same_as<std::remove_cvref_t<decltype(p.OnAfterWriteToMem)>, TAfterWriteToMem>;
    requires std::same_as<std::remove_cvref_t<decltype(p.OnAfterReadFromMem)>, TAfterReadFromMem>;
};

inline QString KindText(Kind k)
{
    switch (k) {
    case Kind::ON8: return QStringLiteral("ON8");
    case Kind::ON16: return QStringLiteral("ON16");
    case Kind::OFF8: return QStringLiteral("OFF8");
    case Kind::OFF16: return QStringLiteral("OFF16");
    default: return QString::fromLatin1(KindName(k));
    }
}

// ---------------------------------------------------------------- images

// Where a location lives in the port's images: the image and the byte offset of the
// location in it. An empty span means "no image" (RAM, unknown areas).
struct ImageRef {
    std::span<uint8_t> image;
    size_t offset = 0;
    explicit operator bool() const { return !image.empty(); }
};

template <AccessorPort P>
ImageRef ImageOf(P &p, uint32_t loc, Kind k)
{
    if (!IsOnChip(k)) {
        if (loc < p.MapImage.size()) return {std::span<uint8_t>(p.MapImage), loc};
        return {};
    }
    if (loc >= kParamFirst && loc <= kParamLast) return {std::span<uint8_t>(p.ParameterImage), loc - kParamFirst};
    if (loc >= kBlock3First && loc < kBlock3First + p.OnChipBlock3Image.size())
        return {std::span<uint8_t>(p.OnChipBlock3Image), loc - kBlock3First};
    if (loc >= kBlock2First && loc < kBlock2First + p.OnChipBlock2Image.size())
        return {std::span<uint8_t>(p.OnChipBlock2Image), loc - kBlock2First};
    return {};
}

inline uint16_t ImageValue(const ImageRef &ref, Kind k)
{
    return IsWord(k) ? GetU16LE(ref.image, ref.offset) : GetU8(ref.image, ref.offset);
}

// Stores the low byte (byte kinds) or the word, little-endian at any alignment.
inline void StoreImage(const ImageRef &ref, Kind k, uint32_t v)
{
    if (!ref) return;
    if (IsWord(k)) SetU16LE(ref.image, ref.offset, uint16_t(v));
    else SetU8(ref.image, ref.offset, uint8_t(v));
}

template <AccessorPort P>
uint8_t ParamByte(P &p, uint32_t loc)
{
    return GetU8(p.ParameterImage, loc - kParamFirst);
}
template <AccessorPort P>
uint16_t ParamWord(P &p, uint32_t loc)
{
    return GetU16LE(p.ParameterImage, loc - kParamFirst);
}

// ---------------------------------------------------------------- shapes and gates

// The offset of cell (a, b) from the table's first cell, or nothing outside the table.
constexpr std::optional<uint32_t> CellOffset(const Shape &s, uint32_t a, uint32_t b)
{
    if (a >= s.columns || (s.rows != 0 && b >= s.rows)) return std::nullopt;
    return s.step1 * a + (s.rows != 0 ? s.step2 * b : 0);
}

// The ECU location of cell (a, b) of an ECU row, or nothing outside the table.
constexpr std::optional<uint32_t> CellLocation(const Row &row, uint32_t a, uint32_t b)
{
    const auto offset = CellOffset(row.shape, a, b);
    if (!offset) return std::nullopt;
    return row.Location + *offset;
}

template <AccessorPort P>
bool GateOpen(P &p, const Gate &g)
{
    if (g.kind == GateKind::Open) return true;
    const int model = g.source == ModelSource::VersionBlock ? int(p.VersionBlockImage[0]) : int(p.ECUModel());
    switch (g.kind) {
    case GateKind::AtLeast: return model >= g.model;
    case GateKind::Below: return model < g.model;
    case GateKind::Except: return model != g.model;
    case GateKind::Open: break;
    }
    return true;
}

// Duty cells of an aux output in closed-loop idle control are its idle fields.
template <AccessorPort P>
bool ModeBlocked(P &p, const Rules &r)
{
    return r.modeLoc != 0 && ParamByte(p, r.modeLoc) == kIdleControlMode;
}

// ---------------------------------------------------------------- value rules

template <AccessorPort P>
uint32_t SetterValue(P &p, const ValueRule &rule, uint32_t v)
{
    const int model = int(p.ECUModel());
    switch (rule.kind) {
    case ValueRuleKind::None: return v;
    case ValueRuleKind::Replace: return (v < rule.a || v > rule.b) ? rule.c : v;
    case ValueRuleKind::Fixed: return rule.a;
    case ValueRuleKind::Swap: return v == rule.a ? rule.b : v;
    case ValueRuleKind::Minus: return uint16_t(v - rule.a);
    case ValueRuleKind::CylOutput:
        return ((model == 80 || model == 81) && ParamByte(p, kLocCylinders) >= rule.a) ? 0 : v;
    case ValueRuleKind::TimingCap:
        return StaticTimingCap(v, ParamByte(p, kLocSyncPulse), ParamByte(p, kLocCylinders), ParamByte(p, kLocIgniters));
    case ValueRuleKind::RestrictionCap:
        return quillon::revlimits::HeldSoft(uint16_t(v > 0xFFFF ? 0xFFFF : v), p.ECUPELLAM());
    case ValueRuleKind::Igniters: return IgnitersFor(v, model, ParamByte(p, kLocCylinders));
    }
    return v;
}

// Only the replacement rule applies to the getter too.
constexpr uint32_t GetterValue(const ValueRule &rule, uint32_t v)
{
    return (rule.kind == ValueRuleKind::Replace && (v < rule.a || v > rule.b)) ? rule.c : v;
}

// ---------------------------------------------------------------- one change, one restart

// A setter with the settings it chains, a cylinder set-up: one change. A restart any
// of its settings asks for waits for the change's end and is made there once, after
// every byte it writes (while an ECU is attached). The restart leaves the outcome flags
// as the change's writes set them (its own write may stamp the update date through
// setters of its own).
template <AccessorPort P>
class ChangeScope
{
public:
    explicit ChangeScope(P &p) : FPort(p) { ++p.Change.Depth; }
    ~ChangeScope()
    {
        if (--FPort.Change.Depth == 0) RestartNow();
    }
    // Every write of the change is made: the outermost scope restarts the ECU now,
    // before its setter reports the outcome (the setting's event after the restart).
    void Written()
    {
        if (FPort.Change.Depth != 1) return;
        FPort.Change.Depth = 0;
        RestartNow();
        FPort.Change.Depth = 1;
    }
    ChangeScope(const ChangeScope &) = delete;
    ChangeScope &operator=(const ChangeScope &) = delete;

private:
    void RestartNow()
    {
        TChangeState &c = FPort.Change;
        if (!c.RestartOwed) return;
        c.RestartOwed = false;
        if (!FPort.UnitAttached()) return;
        const bool writeError = FPort.WriteError, readError = FPort.ReadError;
        FPort.ForceECUReset();
        FPort.WriteError = writeError;
        FPort.ReadError = readError;
    }
    P &FPort;
};

// Asks for the restart a setting needs: owed to the end of the change under way.
template <AccessorPort P>
void AskRestart(P &p)
{
    if (p.Change.Depth > 0) p.Change.RestartOwed = true;
    else if (p.UnitAttached()) p.ForceECUReset();
}

// ---------------------------------------------------------------- small helpers

template <AccessorPort P>
void FireWrite(P &p, uint32_t loc, uint32_t v)
{
    if (p.OnAfterWriteToMem) p.OnAfterWriteToMem(loc, v, !p.WriteError);
}

template <AccessorPort P>
void FireRead(P &p, uint32_t loc, uint32_t v, bool ok)
{
    if (p.OnAfterReadFromMem) p.OnAfterReadFromMem(loc, v, ok);
}

// A setter's outcome: failed when any of the writes it made failed.
struct Outcome {
    bool failed = false;
    void Note(bool ok) { failed = failed || !ok; }
};

// A value derived from a setting: held in the parameter image and, where it changes
// there, in the ledger of unsent work, as the setting it follows is, so that it goes
// to the ECU with that setting also when it was worked out while the ECU was away.
// Sent at once while an ECU is attached; false when that write failed (the byte then
// stays unsent). Without an ECU nothing is sent and nothing failed: it waits.
template <AccessorPort P>
bool SendDerived(P &p, uint32_t loc, uint32_t v)
{
    const uint8_t b = uint8_t(v);
    const bool changed = ParamByte(p, loc) != b;
    SetU8(p.ParameterImage, loc - kParamFirst, b);
    if constexpr (requires { p.NoteStored(loc, true, true, uint16_t{}); })
        if (changed) p.NoteStored(loc, true, false, b);
    if (!p.UnitAttached()) return true;
    uint32_t data = v;
    return p.WriteMem(loc, 4, QStringLiteral("ON8"), data);
}

// ---------------------------------------------------------------- derived settings

// The settings the derived computations read. The cylinder set-up: the cylinder count,
// the injection mode and arrangement, the igniters, the trigger teeth, and the
// gear-change cut time while a digital input is in gear-cut mode (the inputs' modes
// are only compared with that mode); the ignition-cut table: the cylinder count.
inline constexpr RowId kCylinderSetUpInputs[] = {row_NumberOfCylinders, row_InjectionMode, row_InjectMode,
                                                 row_NumberOfIgniters, row_TriggerTeeth};
inline constexpr RowId kCylinderSetUpWithGearCut[] = {row_NumberOfCylinders, row_InjectionMode, row_InjectMode,
                                                      row_NumberOfIgniters, row_TriggerTeeth, row_DigInGearCutMs};
inline constexpr RowId kIgnitionCutInputs[] = {row_NumberOfCylinders};

template <AccessorPort P>
std::span<const RowId> DerivedInputs(P &p, Action a)
{
    switch (a) {
    case Action::CylindersInitialisation:
        for (const uint32_t loc : kDigInModeLocs)
            if (ParamByte(p, loc) == kGearCutMode) return kCylinderSetUpWithGearCut;
        return kCylinderSetUpInputs;
    case Action::IgnitionCutTable: return kIgnitionCutInputs;
    case Action::SetRow: break;
    }
    return {};
}

constexpr const char *DerivedName(Action a)
{
    switch (a) {
    case Action::CylindersInitialisation: return "the cylinder sequencing";
    case Action::IgnitionCutTable: return "the gear-change ignition-cut table";
    case Action::SetRow: break;
    }
    return "the output's mode";
}

// The port's on-chip images as the gate reads them, for the port's model and firmware.
// A blank counts as a value like any other: it is no count of cylinders or teeth to
// work from, and a write may not leave one in the ECU.
template <AccessorPort P>
quillon::gate::TImageParts OnChipPartsOf(P &p)
{
    quillon::gate::TImageParts parts;
    parts.Parameter = p.ParameterImage;
    parts.Block2 = p.OnChipBlock2Image;
    parts.Block3 = p.OnChipBlock3Image;
    parts.Model = uint16_t(p.ECUModel());
    if constexpr (requires { p.ECUVersion(); }) parts.Version = uint16_t(p.ECUVersion());
    else parts.Version = 0xFFFF;
    parts.BlankIsValue = true;
    return parts;
}

// The inputs (but Own) that lie outside their records in the port's image, one
// "NumberOfCylinders holds 5, outside ..." each.
template <AccessorPort P>
QStringList InputsOutsideRecords(P &p, std::span<const RowId> Inputs, const Row *Own = nullptr)
{
    const quillon::gate::TImageParts parts = OnChipPartsOf(p);
    QStringList out;
    for (const RowId id : Inputs) {
        const Row &r = RowOf(id);
        if (&r == Own) continue;
        for (const quillon::gate::TBreach &b : quillon::gate::CheckRow(parts, r)) out << b.Text();
    }
    return out;
}

// A derived computation worked out from a value outside its record would send the ECU
// settings no entry gives: it is refused, and the port's OnDerivedRefused (where it
// has one) is told which inputs stopped it.
template <AccessorPort P>
bool DerivedRefused(P &p, Action a, const QString &Setting, const Row *Own = nullptr)
{
    const QStringList outside = InputsOutsideRecords(p, DerivedInputs(p, a), Own);
    if (outside.isEmpty()) return false;
    if constexpr (requires { p.OnDerivedRefused; }) {
        if (p.OnDerivedRefused) {
            const QString derived = QLatin1String(DerivedName(a));
            const QString head = Setting.isEmpty()
                                     ? QStringLiteral("%1%2 was not worked out: it would start from settings outside "
                                                      "their records.")
                                           .arg(derived.left(1).toUpper(), derived.mid(1))
                                     : QStringLiteral("%1 was not changed: %2 that follows it would be worked out from "
                                                      "settings outside their records.")
                                           .arg(Setting, derived);
            p.OnDerivedRefused(head + QStringLiteral(" Correct them first.\n") + outside.join(QLatin1Char('\n')));
        }
    }
    return true;
}

// An aux output whose pin also drives an injector takes its mode from the cylinder
// count (models 80 and 81): a count outside its record refuses the mode, named.
template <AccessorPort P>
bool CylinderOutputRefused(P &p, const Row &row)
{
    if (row.rules.value.kind != ValueRuleKind::CylOutput || (p.ECUModel() != 80 && p.ECUModel() != 81)) return false;
    const QStringList outside = InputsOutsideRecords(p, kIgnitionCutInputs);
    if (outside.isEmpty()) return false;
    if constexpr (requires { p.OnDerivedRefused; }) {
        if (p.OnDerivedRefused)
            p.OnDerivedRefused(QStringLiteral("%1 was not changed: whether its output drives an injector is worked out "
                                              "from settings outside their records. Correct them first.\n")
                                   .arg(QString::fromLatin1(RowName(row).data(), qsizetype(RowName(row).size()))) +
                               outside.join(QLatin1Char('\n')));
    }
    return true;
}

// The derived computations a setter's chain runs, and whether one of them would start
// from an input (other than the setter's own value) outside its record.
template <AccessorPort P>
bool ChainDerivedRefused(P &p, const Row &row)
{
    for (const Step &s : row.rules.chain) {
        if (s.action == Action::SetRow) continue;
        return DerivedRefused(p, s.action, QString::fromLatin1(RowName(row).data(), qsizetype(RowName(row).size())), &row);
    }
    return false;
}

// ---------------------------------------------------------------- an aux output's mode

// A new mode of an aux output reads the bytes of its record otherwise: bytes that were
// two settings become one word (kept high byte first by the ECU, low byte first in the
// image), or the other way round. The ECU's bytes stay where they are; the image's
// turn where the two modes read them differently, so that it says what the ECU holds
// under the new mode, and a pending change sends what the tuner saw.
template <AccessorPort P>
void TurnRecordForMode(P &p, uint32_t ModeLoc, unsigned From, unsigned To)
{
    for (const uint32_t w : kAuxRecordWords)
        if (AuxRecordWordAt(From, w) != AuxRecordWordAt(To, w)) {
            const size_t at = ModeLoc + w - kParamFirst;
            std::swap(p.ParameterImage[at], p.ParameterImage[at + 1]);
        }
}

// The lowest raw value a record takes (a list's lowest item; never the blank 0, which
// a write may not leave in the ECU).
inline uint16_t LowestTaken(const Row &r, uint16_t Model, uint16_t Version)
{
    Row strict = r;
    strict.rules.limit.blank = false;
    const RawRange range = RangeOn(strict, Version);
    for (uint32_t v = range.low; v <= range.high; ++v)
        if (Allows(strict, Model, Version, v)) return uint16_t(v);
    return uint16_t(range.low);
}

// A field the output's mode now holds to its record, outside it, and the value it starts at.
struct TFieldStart {
    const Row *row;
    uint16_t value;
};

// The fields of the record whose mode byte is at ModeLoc that the mode in the image
// holds to their records (the idle-control fields in idle control) and that lie
// outside them as the image reads them. Their bytes meant something else under the
// mode before (a threshold, a duty cell) or nothing: each starts at its record's
// lowest value (0 rpm, the PWM motor, the fastest stepper). A field inside its record
// keeps what the ECU holds.
template <AccessorPort P>
std::vector<TFieldStart> FieldsOutsideRecord(P &p, uint32_t ModeLoc)
{
    const quillon::gate::TImageParts parts = OnChipPartsOf(p);
    std::vector<TFieldStart> out;
    for (const Row &r : kRows)
        if (r.rules.idleRecordLoc == ModeLoc && !quillon::gate::CheckRow(parts, r).empty())
            out.push_back({&r, LowestTaken(r, parts.Model, parts.Version)});
    return out;
}

// ---------------------------------------------------------------- the engine

template <AccessorPort P>
void SetAt(P &p, const Row &row, uint32_t a, uint32_t b, uint16_t Value, bool UpdateECU);

template <AccessorPort P>
void Set(P &p, const Row &row, uint16_t Value)
{
    SetAt(p, row, 0, 0, Value, true);
}

// Number of cylinder events in the cut time at each engine speed of the gear-change
// ignition-cut table, written to the ECU; true when every write made succeeded.
template <AccessorPort P>
bool WriteIgnitionCutTable(P &p, uint32_t t)
{
    const uint32_t n = ParamByte(p, kLocCylinders);
    bool ok = true;
    for (size_t k = 0; k < kIgnitionCutRPM.size(); ++k)
        ok = SendDerived(p, kIgnitionCutFirstLoc + uint32_t(k), IgnitionCutEntry(t, kIgnitionCutRPM[k], n)) && ok;
    return ok;
}

// The ignition output sequencing and the bytes the ECU derives its injection and
// trigger sequencing from, for the cylinder count, injection mode and igniters in the
// image; then a restart, at the end of the change it belongs to. WriteError := any of
// its writes failed; true when none did.
template <AccessorPort P>
bool CylindersInitialisation(P &p)
{
    ChangeScope change(p);
    Outcome out;
    const uint32_t n = ParamByte(p, kLocCylinders);
    const uint32_t m = ParamByte(p, kLocInjectionMode);
    const uint32_t i = ParamByte(p, kLocIgniters);
    const RowId outputs[8] = {row_IgnOuput1cyl, row_IgnOuput2cyl, row_IgnOuput3cyl, row_IgnOuput4cyl,
                              row_IgnOuput5cyl, row_IgnOuput6cyl, row_IgnOuput7cyl, row_IgnOuput8cyl};
    // 1-2. Ignition output sequencing.
    if (i == n / 2)
        for (uint16_t k = 1; k <= 8; ++k) {
            Set(p, RowOf(outputs[k - 1]), k);
            out.Note(!p.WriteError);
        }
    for (uint32_t k = 1; k <= 8; ++k)
        if (n < k) {
            Set(p, RowOf(outputs[k - 1]), 0);
            out.Note(!p.WriteError);
        }
    // 3. Injection sequencing byte.
    int inj = -1;
    switch (m) {
    case 0:
        if (n == 1 || n == 2 || n == 4 || n == 6) inj = 1;
        else if (n == 8) inj = 2;
        break;
    case 1: inj = 1; break;
    case 2:
        if (n == 1 || n == 2) inj = 1;
        else if (n == 4) inj = 2;
        else if (n == 6) inj = 3;
        else if (n == 8) inj = 4;
        break;
    case 3: inj = int(n); break;
    case 4: {
        const uint8_t injectMode = ParamByte(p, kLocInjectMode);
        if (injectMode == 4) inj = int(n);
        else if (injectMode == 5) inj = int(n / 2);
        break;
    }
    default: break;
    }
    if (inj >= 0) out.Note(SendDerived(p, 3500, uint32_t(inj)));
    // 4. Teeth per cylinder event.
    const uint32_t teeth = ParamWord(p, kLocTriggerTeeth);
    out.Note(SendDerived(p, 3499, teeth == 0 ? 0 : (n == 0 ? 1 : teeth / n)));
    // 5. Cylinder event table; counts beyond the table get its empty entry.
    const uint32_t idx = n < 17 ? n : 0;
    for (uint32_t row = 0; row < 3; ++row) out.Note(SendDerived(p, 3501 + row, kCylinderEventTable[row][idx]));
    // 6. Gear-change ignition cut of every digital input that uses it.
    for (uint32_t loc : kDigInModeLocs)
        if (ParamByte(p, loc) == kGearCutMode) out.Note(WriteIgnitionCutTable(p, ParamWord(p, kLocGearCutMs)));
    // 7. The restart, once the change this set-up belongs to is written.
    AskRestart(p);
    change.Written();
    p.WriteError = out.failed;
    return !out.failed;
}

template <AccessorPort P>
bool Holds(P &p, const When &w, uint32_t v, bool ownOk)
{
    if (v < w.lo || v > w.hi) return false;
    if (w.model1 != 0 && int(p.ECUModel()) != w.model1 && int(p.ECUModel()) != w.model2) return false;
    if (w.paramLoc != 0 && ParamByte(p, w.paramLoc) != w.paramValue) return false;
    if (w.attached && !p.UnitAttached()) return false;
    return !w.ownWriteOk || ownOk;
}

// Runs the steps of a chain of one phase (before or after the own write) whose
// conditions hold, noting each one's outcome.
template <AccessorPort P>
void RunChain(P &p, const Row &row, bool first, uint32_t v, bool ownOk, Outcome &out)
{
    for (const Step &s : row.rules.chain) {
        if (s.first != first || !Holds(p, s.when, v, ownOk)) continue;
        const uint16_t arg = s.ownValue ? uint16_t(v) : s.value;
        switch (s.action) {
        case Action::SetRow:
            Set(p, kRows[s.target], arg);
            out.Note(!p.WriteError);
            break;
        case Action::CylindersInitialisation:
        case Action::IgnitionCutTable:
            // The steps run before may have changed an input; the setter's own value is
            // held to its record where it is typed and sent, not here.
            if (DerivedRefused(p, s.action, QString(), &row)) {
                out.Note(false);
                break;
            }
            out.Note(s.action == Action::CylindersInitialisation ? CylindersInitialisation(p)
                                                                  : WriteIgnitionCutTable(p, arg));
            break;
        }
    }
}

template <AccessorPort P>
void SetPcCell(P &p, PcTable table, uint32_t index, uint16_t Value)
{
    if (table == PcCalibration) {
        p.CalibrationWorkTable[index] = Value;
        return;
    }
    p.WriteError = false;
    (table == PcTargetMap ? p.TargetMapTable : p.ActualMapTable)[index] = uint8_t(Value);
    FireWrite(p, 0, 0);
}

template <AccessorPort P>
void GetPcCell(P &p, PcTable table, uint32_t index, uint16_t &DataValue)
{
    if (table == PcCalibration) {
        DataValue = p.CalibrationWorkTable[index];
        return;
    }
    p.ReadError = false;
    DataValue = (table == PcTargetMap ? p.TargetMapTable : p.ActualMapTable)[index];
}

// The setter of every row: cell (a, b) of a table, (0, 0) for a single value. Closed
// gates do nothing; a cell outside the table reports failure and changes nothing.
// Otherwise: WriteError := False, the value rule, the image, the chained writes that
// come first, the own write (when attached, and asked for where the row says so), the
// chained writes that follow, then, where the setting or one it chains restarts the
// ECU, one restart, and the event. WriteError and the event report failure when any
// write failed.
template <AccessorPort P>
void SetAt(P &p, const Row &row, uint32_t a, uint32_t b, uint16_t Value, bool UpdateECU)
{
    ChangeScope change(p);
    const Rules &r = row.rules;
    if (row.kind == Kind::NONE) return;
    if (!GateOpen(p, r.setGate)) {
        if (r.setGate.clearFirst) p.WriteError = false;
        return;
    }
    if (ModeBlocked(p, r)) return;
    const auto offset = CellOffset(row.shape, a, b);
    if (!offset) {
        p.WriteError = true;
        return;
    }
    if (row.kind == Kind::PC) return SetPcCell(p, PcTable(row.Location), *offset, Value);

    p.WriteError = false;
    const uint32_t v = SetterValue(p, r.value, Value);
    if (row.kind == Kind::VERSION) {
        SetU8(p.VersionBlockImage, row.Location, IntToBCD(uint16_t(v)));
        return;
    }
    const uint32_t loc = row.Location + *offset;
    // A setting whose change the ECU's derived settings follow is refused whole while
    // another input of theirs lies outside its record: nothing is stored or sent.
    if (ChainDerivedRefused(p, row)) {
        p.WriteError = true;
        FireWrite(p, loc, v);
        return;
    }
    // The value as given: the one the rule would put in its place comes from the count refused.
    if (CylinderOutputRefused(p, row)) {
        p.WriteError = true;
        FireWrite(p, loc, Value);
        return;
    }
    std::vector<TFieldStart> fields;
    if (!r.Has(fLiveRam | fNoImage)) {
        const ImageRef img = ImageOf(p, loc, row.kind);
        // A value stored as the image held it puts nothing new behind the ECU (a form
        // that stores every breakpoint when one changed, a value entered again).
        const bool changed = img && ImageValue(img, row.kind) != (IsWord(row.kind) ? uint16_t(v) : uint8_t(v));
        const bool newMode = changed && r.Has(fAuxRecordMode);
        if (newMode) TurnRecordForMode(p, loc, ImageValue(img, row.kind), v);
        StoreImage(img, row.kind, v);
        // Into the ledger of unsent work until the ECU confirms it.
        if constexpr (requires { p.NoteStored(loc, true, true, uint16_t{}); })
            if (changed) p.NoteStored(loc, IsOnChip(row.kind), IsWord(row.kind), uint16_t(v));
        // A mode written now is judged with its record as the ECU holds it, and the fields
        // it holds are set from it: bytes of the record the link does not know (since the
        // ECU came back, say) are read first, in this command. A read that fails sends
        // nothing: the mode stays pending and shown as not in the ECU.
        if constexpr (requires { p.ReadRecordOfMode(loc); })
            if (newMode && (UpdateECU || !r.Has(fWhenAsked)) && p.UnitAttached() && !p.ReadRecordOfMode(loc)) {
                p.WriteError = true;
                FireWrite(p, loc, v);
                return;
            }
        if (newMode) fields = FieldsOutsideRecord(p, loc);
    }

    Outcome out;
    // The fields the new mode holds go inside their records before the mode that reads
    // them: the ECU never runs the mode on bytes that meant something else. A field
    // that does not go keeps the mode from going too: both stay pending.
    for (const TFieldStart &f : fields) {
        SetAt(p, *f.row, 0, 0, f.value, UpdateECU);
        out.Note(!p.WriteError);
    }
    const bool fieldsWent = !out.failed;
    RunChain(p, row, true, v, true, out);
    uint32_t sent = v;
    bool ownOk = true;
    if ((UpdateECU || !r.Has(fWhenAsked)) && p.UnitAttached() && !fieldsWent) {
        ownOk = false;
    } else if ((UpdateECU || !r.Has(fWhenAsked)) && p.UnitAttached()) {
        if (r.edgeSensor != 0 && ParamByte(p, r.edgeSensor) == 0) sent = 1;
        uint32_t data = sent;
        ownOk = p.WriteMem(loc, 2, KindText(row.kind), data);
        out.Note(ownOk);
        if (r.Has(fReset)) AskRestart(p);
    }
    RunChain(p, row, false, v, ownOk, out);
    if (r.Has(fResetLast) && p.UnitAttached()) AskRestart(p);
    change.Written();
    if (r.Has(fLoadSource)) p.SetECULoadSource(int32_t(v));
    p.WriteError = out.failed;
    FireWrite(p, loc, sent);
}

// The getter of every row. Closed gates do nothing; a cell outside the table reports
// failure. RAM switches always ask the ECU; image-less settings ask it while attached;
// the rest answer from the image while AlreadyReadFromECU is True or no ECU is
// attached, else read, keep the answer in the image and report it. True when
// DataValue was given a value.
template <AccessorPort P>
bool GetAt(P &p, const Row &row, uint32_t a, uint32_t b, uint16_t &DataValue)
{
    const Rules &r = row.rules;
    if (row.kind == Kind::NONE || row.kind == Kind::VERSION) return false;
    if (!GateOpen(p, r.getGate)) return false;
    if (r.Has(fModeGateGet) && ModeBlocked(p, r)) return false;
    const auto offset = CellOffset(row.shape, a, b);
    if (!offset) {
        p.ReadError = true;
        return false;
    }
    if (row.kind == Kind::PC) {
        GetPcCell(p, PcTable(row.Location), *offset, DataValue);
        return true;
    }
    const uint32_t loc = row.Location + *offset;
    const Kind k = row.kind;

    if (r.Has(fLiveRam | fNoImage)) {
        bool ok = true;
        uint32_t data = 0;
        if (r.Has(fLiveRam) || p.UnitAttached()) ok = p.ReadMem(loc, 2, KindText(k), data);
        p.ReadError = !ok;
        DataValue = ok ? uint16_t(data) : 0;
        FireRead(p, loc, DataValue, ok);
        return true;
    }

    const ImageRef img = ImageOf(p, loc, k);
    uint32_t value = ImageValue(img, k);
    bool fresh = false;
    if (p.AlreadyReadFromECU || !p.UnitAttached()) {
        p.ReadError = false;
    } else {
        uint32_t data = 0;
        const bool ok = p.ReadMem(loc, 2, KindText(k), data);
        p.ReadError = !ok;
        // After a failure the transaction's value is undefined: the cached one stands.
        // A transfer-curve point is one byte; whatever else the answer carries is not
        // part of it.
        if (ok) {
            value = row.form == Form::Trans ? (data & 0xFF) : data;
            fresh = true;
        }
    }
    value = GetterValue(r.value, value);
    DataValue = uint16_t(value);
    if (fresh) {
        // A mode read anew lays the record's bytes in the image as the ECU reads them.
        if (r.Has(fAuxRecordMode) && ImageValue(img, k) != value) TurnRecordForMode(p, loc, ImageValue(img, k), value);
        StoreImage(img, k, value);
        if (r.Has(fLoadSource)) p.SetECULoadSource(int32_t(DataValue));
    }
    FireRead(p, loc, DataValue, !p.ReadError);
    return true;
}

template <AccessorPort P>
void Get(P &p, const Row &row, uint16_t &DataValue)
{
    GetAt(p, row, 0, 0, DataValue);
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

template <AccessorPort P>
void SetTrans(P &p, const Row &row, uint8_t C, float Value)
{
    SetAt(p, row, C, 0, TruncToByte(Value), true);
}

template <AccessorPort P>
void GetTrans(P &p, const Row &row, uint8_t C, float &DataValue)
{
    uint16_t v = 0;
    if (GetAt(p, row, C, 0, v)) DataValue = float(v);
}

} // namespace quillon::accessors
