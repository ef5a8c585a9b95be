#pragma once
// IPv4 address helpers shared by the ECU link and the logger link: the dotted-text
// rule both links use, the PC-subnet test that decides whether a device must be
// given a new address, the drawing of that address, and the choice of the PC's
// adapter.

#include "AdapterProvider.h"
#include "EcuRecords.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quillon {

// Splits the text at dots into four parts; a part that reads as a whole number
// from 0 to 65535 gives its low 8 bits, any other part (or a missing one) 0. The
// first part is byte 0.
TIPV4 StrToIPv4(const QString &S);
// The four bytes as decimal numbers joined by dots, byte 0 first.
QString IPToString(TIPV4 Address);
bool AllOctetsNonZero(TIPV4 Address);

// True when Address shares the PC's network part as the links judge it: the first
// two octets when the mask's third octet is 0, otherwise the first three.
bool OnPCSubnet(TIPV4 Address, TIPV4 PC, TIPV4 Mask);

// A new address for a device off the PC's subnet: the PC's first two octets, as
// third octet a random 0 to 127 when the mask's third octet is 0 (else the PC's
// third), as fourth a random 0 to 253; never the PC's own address. Random(bound)
// returns a number from 0 to bound - 1; without one the system's generator draws.
// A generator that keeps drawing the PC's own address gets MaxDraws tries; then
// there is no address (the next datagram brings another chance).
std::optional<TIPV4> DrawAddressOnSubnet(TIPV4 PC, TIPV4 Mask, const std::function<uint32_t(uint32_t)> &Random,
                                         int MaxDraws = 16);

// The gateway the links name for the PC: its first three octets and 252.
QString GateWayText(TIPV4 PC);

// The first adapter of Type whose first address reads as a non-zero address.
// PassedOver receives a blank and the type number of every adapter with a non-zero
// type that was looked at and not taken.
std::optional<AdapterInfo> FindAdapter(const std::vector<AdapterInfo> &Adapters, int Type, QString &PassedOver);

} // namespace quillon
