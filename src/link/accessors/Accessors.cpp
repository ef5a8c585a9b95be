// The generated accessor members of TVykComPort and the name registry. The whole
// table is expanded in this one translation unit.

#include "VykComPort.h"

#include <unordered_map>

#include "AccessorEngine.h"
#include "AccessorRegistry.h"

namespace qa = quillon::accessors;

static_assert(qa::AccessorPort<TVykComPort>);

// ---------------------------------------------------------------- table members
#define QA_ROW(Id) qa::kRows[qa::row_##Id]
#define QA_VALUE(Id, SetN, GetN, Loc, K, Rl) \
    void TVykComPort::SetN(uint16_t Value) { qa::Set(*this, QA_ROW(Id), Value); } \
    void TVykComPort::GetN(uint16_t &DataValue) { qa::Get(*this, QA_ROW(Id), DataValue); }
#define QA_SETTER(Id, SetN, Loc, K, Rl) \
    void TVykComPort::SetN(uint16_t Value) { qa::Set(*this, QA_ROW(Id), Value); }
#define QA_GETTER(Id, GetN) \
    void TVykComPort::GetN(uint16_t &DataValue) { qa::Get(*this, QA_ROW(Id), DataValue); }
#define QA_CELL(Id, SetN, GetN, Base, S1, N1, S2, N2, K, Rl) \
    void TVykComPort::SetN(uint8_t Col, uint8_t RowIndex, uint16_t Value, bool UpdateECU) \
    { qa::SetAt(*this, QA_ROW(Id), Col, RowIndex, Value, UpdateECU); } \
    void TVykComPort::GetN(uint8_t Col, uint8_t RowIndex, uint16_t &DataValue) \
    { qa::GetAt(*this, QA_ROW(Id), Col, RowIndex, DataValue); }
#define QA_POINT(Id, SetN, GetN, Base, S1, N1, K, Rl) \
    void TVykComPort::SetN(uint8_t Index, uint16_t Value, bool UpdateECU) \
    { qa::SetAt(*this, QA_ROW(Id), Index, 0, Value, UpdateECU); } \
    void TVykComPort::GetN(uint8_t Index, uint16_t &DataValue) { qa::GetAt(*this, QA_ROW(Id), Index, 0, DataValue); }
#define QA_TRANS(Id, SetN, GetN, Base, N1, Rl) \
    void TVykComPort::SetN(uint8_t C, uint8_t, uint8_t, float Value, bool) { qa::SetTrans(*this, QA_ROW(Id), C, Value); } \
    void TVykComPort::GetN(uint8_t C, uint8_t, uint8_t, float &DataValue) { qa::GetTrans(*this, QA_ROW(Id), C, DataValue); }
#include "AccessorRows.inc"
#undef QA_ROW

// ---------------------------------------------------------------- cylinder set-up
void TVykComPort::SetCylindersInitialisation() { qa::CylindersInitialisation(*this); }
void TVykComPort::Writeignitioncuttable(int32_t Datavalue) { qa::WriteIgnitionCutTable(*this, uint32_t(Datavalue < 0 ? 0 : Datavalue)); }
void TVykComPort::Setignitioncuttable(uint16_t Datavalue) { qa::WriteIgnitionCutTable(*this, Datavalue); }
uint8_t TVykComPort::IntToBCD(uint16_t Value) { return qa::IntToBCD(Value); }

// ---------------------------------------------------------------- registry
namespace {

using SetValueFn = void (TVykComPort::*)(uint16_t);
using GetValueFn = void (TVykComPort::*)(uint16_t &);
using SetCellFn = decltype(TAccessorPair::SetCell);
using GetCellFn = decltype(TAccessorPair::GetCell);
using SetPointFn = decltype(TAccessorPair::SetPoint);
using GetPointFn = decltype(TAccessorPair::GetPoint);
using SetTransFn = decltype(TAccessorPair::SetTrans);
using GetTransFn = decltype(TAccessorPair::GetTrans);

// Names, location, kind and shape of a pair, from its row.
constexpr TAccessorPair PairOf(qa::RowId id)
{
    const qa::Row &r = qa::kRows[id];
    TAccessorPair p{r.SetName, r.GetName, nullptr, nullptr};
    p.Location = (r.kind == qa::Kind::PC || r.kind == qa::Kind::NONE) ? 0 : r.Location;
    p.AccessKind = r.kind;
    p.Columns = uint16_t(r.shape.columns);
    p.Rows = uint16_t(r.shape.rows == 0 ? 1 : r.shape.rows);
    return p;
}
constexpr TAccessorPair Pair(qa::RowId id, SetValueFn s, GetValueFn g)
{
    TAccessorPair p = PairOf(id);
    p.Set = s;
    p.Get = g;
    return p;
}
constexpr TAccessorPair Pair(qa::RowId id, SetCellFn s, GetCellFn g)
{
    TAccessorPair p = PairOf(id);
    p.SetCell = s;
    p.GetCell = g;
    return p;
}
constexpr TAccessorPair Pair(qa::RowId id, SetPointFn s, GetPointFn g)
{
    TAccessorPair p = PairOf(id);
    p.SetPoint = s;
    p.GetPoint = g;
    return p;
}
constexpr TAccessorPair Pair(qa::RowId id, SetTransFn s, GetTransFn g)
{
    TAccessorPair p = PairOf(id);
    p.SetTrans = s;
    p.GetTrans = g;
    return p;
}

const TAccessorPair kPairs[] = {
#define QA_VALUE(Id, SetN, GetN, Loc, K, Rl) Pair(qa::row_##Id, &TVykComPort::SetN, &TVykComPort::GetN),
#define QA_SETTER(Id, SetN, Loc, K, Rl) Pair(qa::row_##Id, &TVykComPort::SetN, GetValueFn{}),
#define QA_GETTER(Id, GetN) Pair(qa::row_##Id, SetValueFn{}, &TVykComPort::GetN),
#define QA_CELL(Id, SetN, GetN, Base, S1, N1, S2, N2, K, Rl) Pair(qa::row_##Id, &TVykComPort::SetN, &TVykComPort::GetN),
#define QA_POINT(Id, SetN, GetN, Base, S1, N1, K, Rl) Pair(qa::row_##Id, &TVykComPort::SetN, &TVykComPort::GetN),
#define QA_TRANS(Id, SetN, GetN, Base, N1, Rl) Pair(qa::row_##Id, &TVykComPort::SetN, &TVykComPort::GetN),
#include "AccessorRows.inc"
};
// One pair per row, in row order: pair k is row k.
static_assert(std::size(kPairs) == size_t(qa::RowCount));

const std::unordered_map<std::string_view, const TAccessorPair *> &Index()
{
    static const auto index = [] {
        std::unordered_map<std::string_view, const TAccessorPair *> m;
        for (const TAccessorPair &p : kPairs) {
            if (*p.SetName) m.emplace(p.SetName, &p);
            if (*p.GetName) m.emplace(p.GetName, &p);
        }
        return m;
    }();
    return index;
}

} // namespace

namespace quillon::accessors {
std::span<const TAccessorPair> AccessorPairs() { return kPairs; }
const TAccessorPair *FindAccessor(std::string_view name)
{
    const auto &m = Index();
    const auto it = m.find(name);
    return it == m.end() ? nullptr : it->second;
}
} // namespace quillon::accessors
