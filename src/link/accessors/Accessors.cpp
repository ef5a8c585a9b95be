// The generated accessor members of TVykComPort and the name registry. The whole
// table is expanded in this one translation unit.

#include "VykComPort.h"

#include <unordered_map>

#include "AccessorEngine.h"
#include "AccessorRegistry.h"
#include "AccessorRecord.h"

namespace qa = quillon::accessors;

// Stops the build here if TVykComPort does not meet qa::AccessorPort, before any of the generated
// members below pass *this to the qa:: engine.
static_assert(qa::AccessorPort<TVykComPort>);

// ---------------------------------------------------------------- table members
#define QA_ROW(Id) qa::kRows[qa::row_##Id]
// Each row becomes one setter and one getter member that forward to the engine with kRows[row_Id].
// The index is right only because the RowId enumerators and the kRows entries are expanded from
// the same AccessorRows.inc in the same order.
#define QA_VALUE(Id, SetN, GetN, Loc, K, Rl) \
    void TVykComPort::SetN(uint16_t Value) { qa::Set(*this, QA_ROW(Id), Value); } \
    void TVykComPort::GetN(uint16_t &DataValue) { qa::Get(*this, QA_ROW(Id), DataValue); }
// A setter-only row gets no getter member here; its registry pair below gets a null getter.
#define QA_SETTER(Id, SetN, Loc, K, Rl) \
    void TVykComPort::SetN(uint16_t Value) { qa::Set(*this, QA_ROW(Id), Value); }
// A getter-only row gets no setter member; its registry pair below gets a null setter.
#define QA_GETTER(Id, GetN) \
    void TVykComPort::GetN(uint16_t &DataValue) { qa::Get(*this, QA_ROW(Id), DataValue); }
// Cell rows take a column and a row index, and pass UpdateECU through to SetAt unchanged.
#define QA_CELL(Id, SetN, GetN, Base, S1, N1, S2, N2, K, Rl) \
    void TVykComPort::SetN(uint8_t Col, uint8_t RowIndex, uint16_t Value, bool UpdateECU) \
    { qa::SetAt(*this, QA_ROW(Id), Col, RowIndex, Value, UpdateECU); } \
    void TVykComPort::GetN(uint8_t Col, uint8_t RowIndex, uint16_t &DataValue) \
    { qa::GetAt(*this, QA_ROW(Id), Col, RowIndex, DataValue); }
// Point rows are single-index cells: the second index is always passed as 0.
#define QA_POINT(Id, SetN, GetN, Base, S1, N1, K, Rl) \
    void TVykComPort::SetN(uint8_t Index, uint16_t Value, bool UpdateECU) \
    { qa::SetAt(*this, QA_ROW(Id), Index, 0, Value, UpdateECU); } \
    void TVykComPort::GetN(uint8_t Index, uint16_t &DataValue) { qa::GetAt(*this, QA_ROW(Id), Index, 0, DataValue); }
// Only C picks the entry; the two middle uint8_t parameters and the trailing bool are accepted and
// ignored.
#define QA_TRANS(Id, SetN, GetN, Base, N1, Rl) \
    void TVykComPort::SetN(uint8_t C, uint8_t, uint8_t, float Value, bool) { qa::SetTrans(*this, QA_ROW(Id), C, Value); } \
    void TVykComPort::GetN(uint8_t C, uint8_t, uint8_t, float &DataValue) { qa::GetTrans(*this, QA_ROW(Id), C, DataValue); }
#include "AccessorRows.inc"
#undef QA_ROW

// ---------------------------------------------------------------- cylinder set-up
// Refused, like the setters that run them, while an input lies outside its record.
void TVykComPort::SetCylindersInitialisation()
{
    // A refusal here sets WriteError; the two ignition-cut writers below return silently instead.
    if (qa::DerivedRefused(*this, qa::Action::CylindersInitialisation, QString())) {
        WriteError = true;
        return;
    }
    qa::CylindersInitialisation(*this);
}
void TVykComPort::Writeignitioncuttable(int32_t Datavalue)
{
    if (qa::DerivedRefused(*this, qa::Action::IgnitionCutTable, QString())) return;
    // Negative values are clamped to 0 before widening to uint32_t. For example, -5 writes 0
    // rather than wrapping to 4294967291.
    qa::WriteIgnitionCutTable(*this, uint32_t(Datavalue < 0 ? 0 : Datavalue));
}
void TVykComPort::Setignitioncuttable(uint16_t Datavalue)
{
    if (qa::DerivedRefused(*this, qa::Action::IgnitionCutTable, QString())) return;
    qa::WriteIgnitionCutTable(*this, Datavalue);
}
uint8_t TVykComPort::IntToBCD(uint16_t Value) { return qa::IntToBCD(Value); }

// ---------------------------------------------------------------- registry
namespace {

using SetValueFn = decltype(TAccessorPair::Set);
using GetValueFn = decltype(TAccessorPair::Get);

// The pair of a row: names, location, kind and shape from the row, and its two
// members in the fields of its form.
template <auto SetField, auto GetField, class S, class G>
constexpr TAccessorPair PairOf(qa::RowId id, S set, G get)
{
    // kRows is indexed by RowId, so this is the row the pair is built for.
    const qa::Row &r = qa::kRows[id];
    // Both member pointers start null, and only the fields chosen by SetField and GetField are
    // filled. A value row therefore leaves its Cell, Point and Trans members null.
    TAccessorPair p{r.SetName, r.GetName, nullptr, nullptr};
    p.*SetField = set;
    p.*GetField = get;
    // Rows of kind PC or NONE report location 0 whatever the row holds.
    p.Location = (r.kind == qa::Kind::PC || r.kind == qa::Kind::NONE) ? 0 : r.Location;
    p.AccessKind = r.kind;
    p.Columns = uint16_t(r.shape.columns);
    // A row count of 0 is reported as 1. A Point row, whose shape is {S1, N1, 0, 0}, therefore
    // shows N1 columns and 1 row.
    p.Rows = uint16_t(r.shape.rows == 0 ? 1 : r.shape.rows);
    // Only a Minus value rule sets SetOffset, from the rule's first operand; the offset is left at
    // its default for other rules.
    if (r.rules.value.kind == qa::ValueRuleKind::Minus) p.SetOffset = uint16_t(r.rules.value.a);
    // The record's raw range is narrowed to 16 bits for the pair.
    const qa::RawRange range = qa::RangeOf(r);
    p.RecordLow = uint16_t(range.low);
    p.RecordHigh = uint16_t(range.high);
    p.RecordTakesBlank = r.rules.limit.blank;
    p.RecordList = r.rules.list.lower;
    p.RecordListFrom = r.rules.list.from;
    p.RecordListUpper = r.rules.list.upper;
    return p;
}
// The Form token is pasted onto the member names. An empty token gives Set/Get, and Cell gives
// SetCell/GetCell.
#define QA_PAIR_OF(Form, Id, SetM, GetM) PairOf<&TAccessorPair::Set##Form, &TAccessorPair::Get##Form>(qa::row_##Id, SetM, GetM)

// Built in the same expansion order as kRows, which is what lets the lookups below turn a pair's
// address into its row.
const TAccessorPair kPairs[] = {
#define QA_VALUE(Id, SetN, GetN, Loc, K, Rl) QA_PAIR_OF(, Id, &TVykComPort::SetN, &TVykComPort::GetN),
#define QA_SETTER(Id, SetN, Loc, K, Rl) QA_PAIR_OF(, Id, &TVykComPort::SetN, GetValueFn{}),
#define QA_GETTER(Id, GetN) QA_PAIR_OF(, Id, SetValueFn{}, &TVykComPort::GetN),
#define QA_CELL(Id, SetN, GetN, Base, S1, N1, S2, N2, K, Rl) QA_PAIR_OF(Cell, Id, &TVykComPort::SetN, &TVykComPort::GetN),
#define QA_POINT(Id, SetN, GetN, Base, S1, N1, K, Rl) QA_PAIR_OF(Point, Id, &TVykComPort::SetN, &TVykComPort::GetN),
#define QA_TRANS(Id, SetN, GetN, Base, N1, Rl) QA_PAIR_OF(Trans, Id, &TVykComPort::SetN, &TVykComPort::GetN),
#include "AccessorRows.inc"
};
#undef QA_PAIR_OF
// One pair per row, in row order: pair k is row k.
static_assert(std::size(kPairs) == size_t(qa::RowCount));

// Built once, on the first call, by a function-local static. The keys are views of the rows' name
// literals, so they stay valid for the program's lifetime.
const std::unordered_map<std::string_view, const TAccessorPair *> &Index()
{
    static const auto index = [] {
        std::unordered_map<std::string_view, const TAccessorPair *> m;
        for (const TAccessorPair &p : kPairs) {
            // An empty name (first char '\0') is not indexed. For a name used twice, emplace keeps
            // the earlier pair.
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
    // Unknown names give nullptr, never a default pair.
    return it == m.end() ? nullptr : it->second;
}
std::optional<uint32_t> CommittedCellLocation(const TAccessorPair &pair, uint32_t a, uint32_t b)
{
    // Only a pair inside kPairs can be mapped back to its row, so a copy of a pair yields nullopt.
    if (&pair < std::begin(kPairs) || &pair >= std::end(kPairs)) return std::nullopt;
    const Row &row = kRows[size_t(&pair - std::begin(kPairs))];
    // Only Cell and Point rows of kind ON8, OFF8 or OFF16 are considered.
    if (row.form != Form::Cell && row.form != Form::Point) return std::nullopt;
    if (row.kind != Kind::ON8 && row.kind != Kind::OFF8 && row.kind != Kind::OFF16) return std::nullopt;
    // The row must carry fWhenAsked, and must not be matched by the fLiveRam | fNoImage test.
    if (!row.rules.Has(fWhenAsked) || row.rules.Has(fLiveRam | fNoImage)) return std::nullopt;
    return CellLocation(row, a, b);
}
std::optional<TImageSpot> ImageSpot(const TAccessorPair &pair, uint32_t a, uint32_t b)
{
    if (&pair < std::begin(kPairs) || &pair >= std::end(kPairs)) return std::nullopt;
    const Row &row = kRows[size_t(&pair - std::begin(kPairs))];
    // Unlike CommittedCellLocation, ON16 is accepted here and the form is not checked.
    if (row.kind != Kind::ON8 && row.kind != Kind::ON16 && row.kind != Kind::OFF8 && row.kind != Kind::OFF16)
        return std::nullopt;
    if (row.rules.Has(fLiveRam | fNoImage)) return std::nullopt;
    // A nullopt from CellLocation is passed straight on.
    const std::optional<uint32_t> loc = CellLocation(row, a, b);
    if (!loc) return std::nullopt;
    // Off chip the image holds the maps only (the translation records are kept apart).
    if (!IsOnChip(row.kind) && *loc >= TVykComPort::TranslationFirstLoc) return std::nullopt;
    // The spot carries the location plus two flags taken from the kind: on chip, and word sized.
    return TImageSpot{*loc, IsOnChip(row.kind), IsWord(row.kind)};
}
} // namespace quillon::accessors
