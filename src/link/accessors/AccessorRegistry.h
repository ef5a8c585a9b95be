#pragma once
// Name -> accessor pair, so screens can bind controls by name and tests can walk
// every accessor. Both the setter's and the getter's name find the pair.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class TVykComPort;

struct TAccessorPair {
    const char *SetName;  // "" when the pair has no setter
    const char *GetName;  // "" when the pair has no getter
    void (TVykComPort::*Set)(uint16_t Value);
    void (TVykComPort::*Get)(uint16_t &DataValue);
    // Table forms; a pair has the members of its one form and nullptr elsewhere.
    // Cells (column, row; maps: R, L; curves: C, R), axis points (index), and the
    // lambda transfer points (C, R, Index, floating-point value).
    void (TVykComPort::*SetCell)(uint8_t Col, uint8_t RowIndex, uint16_t Value, bool UpdateECU) = nullptr;
    void (TVykComPort::*GetCell)(uint8_t Col, uint8_t RowIndex, uint16_t &DataValue) = nullptr;
    void (TVykComPort::*SetPoint)(uint8_t Index, uint16_t Value, bool UpdateECU) = nullptr;
    void (TVykComPort::*GetPoint)(uint8_t Index, uint16_t &DataValue) = nullptr;
    void (TVykComPort::*SetTrans)(uint8_t C, uint8_t R, uint8_t Index, float Value, bool UpdateECU) = nullptr;
    void (TVykComPort::*GetTrans)(uint8_t C, uint8_t R, uint8_t Index, float &DataValue) = nullptr;
};

namespace quillon::accessors {
std::span<const TAccessorPair> AccessorPairs();
const TAccessorPair *FindAccessor(std::string_view name);
} // namespace quillon::accessors
