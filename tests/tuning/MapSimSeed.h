#pragma once
// The ECU the map-command tests on the simulator start from: load type 1 (kPa) on both
// maps, no flex fuel, four cylinders and igniters; the fuel and ignition maps of 12
// speeds and 9 loads, each axis closed by the end marker.

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "EcuSim.h"
#include "ParamImage.h"

namespace fueltest {

inline void SeedTwelveByNineMaps(quillon::ecusim::EcuSim &Sim)
{
    using quillon::ecusim::Space;
    using enum quillon::accessors::RowId;
    for (auto [row, v] : std::initializer_list<std::pair<quillon::accessors::RowId, uint8_t>>{
             {row_LoadSource1, 1}, {row_LoadSource2, 1}, {row_UseFlexFuel, 0}, {row_NumberOfCylinders, 4},
             {row_NumberOfIgniters, 4}, {row_SyncPulse, 0}})
        Sim.WriteByte(Space::OnChip, quillon::test::EcuAddress(row), v);
    for (uint32_t rpm : {15424u, 15680u})
        for (int c = 0; c < 48; ++c) Sim.WriteWordBE(Space::OffChip, rpm + 2 * c, c < 12 ? uint16_t(600 + 400 * c) : 0xFFFF);
    for (uint32_t load : {15360u, 15616u})
        for (int r = 0; r < 32; ++r) Sim.WriteWordBE(Space::OffChip, load + 2 * r, r < 9 ? uint16_t(60 + 40 * r) : 0xFFFF);
}

} // namespace fueltest
