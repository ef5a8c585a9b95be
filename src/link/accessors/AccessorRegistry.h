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
};

namespace quillon::accessors {
std::span<const TAccessorPair> AccessorPairs();
const TAccessorPair *FindAccessor(std::string_view name);
} // namespace quillon::accessors
