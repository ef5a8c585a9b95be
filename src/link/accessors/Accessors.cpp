// The generated accessor members of TVykComPort and the name registry. The whole
// table is expanded in this one translation unit.

#include "VykComPort.h"

#include <unordered_map>

#include "AccessorEngine.h"
#include "AccessorRegistry.h"
#include "AccessorRules.h"

namespace qa = quillon::accessors;

// ---------------------------------------------------------------- table members
#define QA_PAIR(Name, Loc, K, Rl) \
    void TVykComPort::Set##Name(uint16_t Value) { qa::Set(*this, qa::RowOf(qa::row_##Name), Value); } \
    void TVykComPort::Get##Name(uint16_t &DataValue) { qa::Get(*this, qa::RowOf(qa::row_##Name), DataValue); }
#define QA_PAIR2(Id, SetN, GetN, Loc, K, Rl) \
    void TVykComPort::SetN(uint16_t Value) { qa::Set(*this, qa::RowOf(qa::row_##Id), Value); } \
    void TVykComPort::GetN(uint16_t &DataValue) { qa::Get(*this, qa::RowOf(qa::row_##Id), DataValue); }
#define QA_RULED(Name, Loc, K, Rl) \
    void TVykComPort::Get##Name(uint16_t &DataValue) { qa::Get(*this, qa::RowOf(qa::row_##Name), DataValue); }
#define QA_NOTHING_GETTER(Name) \
    void TVykComPort::Get##Name(uint16_t &) {}
#include "AccessorTable.def"

// ---------------------------------------------------------------- ruled setters
void TVykComPort::SetNumberOfCylinders(uint16_t Value) { qa::SetNumberOfCylinders(*this, Value); }
void TVykComPort::SetInjectMode(uint16_t Value) { qa::SetInjectMode(*this, Value); }
void TVykComPort::SetInjectionMode(uint16_t Value) { qa::SetInjectionMode(*this, Value); }
void TVykComPort::SetTriggerTeeth(uint16_t Value) { qa::SetTriggerTeeth(*this, Value); }
void TVykComPort::SetNumberOfIgniters(uint16_t Value) { qa::SetNumberOfIgniters(*this, Value); }
void TVykComPort::SetIgnitionType(uint16_t Value) { qa::SetIgnitionType(*this, Value); }
void TVykComPort::SetStaticTiming(uint16_t Value) { qa::SetStaticTiming(*this, Value); }
void TVykComPort::SetSoftRevlimit(uint16_t Value) { qa::SetRevLimit(*this, qa::kLocSoftRevlimit, Value); }
void TVykComPort::SetSoftRevlimitA(uint16_t Value) { qa::SetRevLimit(*this, qa::kLocSoftRevlimitA, Value); }
void TVykComPort::SetDigInGearCutMs(uint16_t Value) { qa::SetDigInGearCutMs(*this, Value); }

void TVykComPort::SetCylindersInitialisation() { qa::SetCylindersInitialisation(*this); }
void TVykComPort::Writeignitioncuttable(int32_t Datavalue) { qa::WriteIgnitionCutTable(*this, uint32_t(Datavalue < 0 ? 0 : Datavalue)); }
void TVykComPort::Setignitioncuttable(uint16_t Datavalue) { qa::WriteIgnitionCutTable(*this, Datavalue); }

// ---------------------------------------------------------------- clock
uint8_t TVykComPort::IntToBCD(uint16_t Value) { return qa::IntToBCD(Value); }
void TVykComPort::SetRTCYear(uint16_t Value) { qa::SetClockField(*this, qa::kClockYear, uint16_t(Value - 2000)); }
void TVykComPort::SetRTCMonth(uint16_t Value) { qa::SetClockField(*this, qa::kClockMonth, Value); }
void TVykComPort::SetRTCDay(uint16_t Value) { qa::SetClockField(*this, qa::kClockDay, Value); }
void TVykComPort::SetRTCHour(uint16_t Value) { qa::SetClockField(*this, qa::kClockHour, Value); }
void TVykComPort::SetRTCMin(uint16_t Value) { qa::SetClockField(*this, qa::kClockMin, Value); }

// ---------------------------------------------------------------- registry
namespace {
const TAccessorPair kPairs[] = {
#define QA_PAIR(Name, Loc, K, Rl) {"Set" #Name, "Get" #Name, &TVykComPort::Set##Name, &TVykComPort::Get##Name},
#define QA_PAIR2(Id, SetN, GetN, Loc, K, Rl) {#SetN, #GetN, &TVykComPort::SetN, &TVykComPort::GetN},
#define QA_RULED(Name, Loc, K, Rl) {"Set" #Name, "Get" #Name, &TVykComPort::Set##Name, &TVykComPort::Get##Name},
#define QA_NOTHING_GETTER(Name) {"", "Get" #Name, nullptr, &TVykComPort::Get##Name},
#include "AccessorTable.def"
#include "AccessorPairsExt.inc"
    {"SetRTCYear", "", &TVykComPort::SetRTCYear, nullptr},
    {"SetRTCMonth", "", &TVykComPort::SetRTCMonth, nullptr},
    {"SetRTCDay", "", &TVykComPort::SetRTCDay, nullptr},
    {"SetRTCHour", "", &TVykComPort::SetRTCHour, nullptr},
    {"SetRTCMin", "", &TVykComPort::SetRTCMin, nullptr},
};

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
