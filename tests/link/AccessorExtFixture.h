/*
 * Test helpers for the table accessors: ExtFakePort is AccessorFakePort with version-block byte 0
 * kept equal to the model. Helpers find a row by setter or getter name and run Set, Get, SetAt or
 * GetAt on it. Getters start from 0xBEEF, so a getter that writes nothing still shows that value.
 * Snapshot and Changed give the image positions an accessor touched. W, E, Rd and e build the
 * strings the fake port logs for a write, a write event, a read and a read event.
 */
#pragma once
// Helpers for the tests of the table accessors, aux output records and blocks 2 and 3:
// a recording port with the PC-side tables, row look-up by name and image snapshots.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "AccessorFakePort.h"
#include "accessors/AccessorEngine.h"

struct ExtFakePort : AccessorFakePort {
    ExtFakePort() { VersionBlockImage[0] = uint8_t(model); }
    // Keeps ECUModel and the version block in step; the block holds only the low byte, so 300
    // would be stored as 44.
    void SetModel(uint16_t m)
    {
        model = m;
        VersionBlockImage[0] = uint8_t(m);
    }
    // Indexes the block 2 image by on-chip address, e.g. 0x13F85A reads index 0x5A.
    uint8_t B2(uint32_t addr) const { return OnChipBlock2Image[addr - 0x13F800]; }
    uint8_t B3(uint32_t addr) const { return OnChipBlock3Image[addr - 0x13F400]; }
};

namespace exttest {

using Log = std::vector<std::string>;
using namespace quillon::accessors;

// Matches either name of a row; on no match it records a non-fatal failure and returns the first
// row, so the test runs on.
inline const Row &ExtRow(std::string_view name)
{
    for (const Row &r : kRows)
        if (name == r.SetName || name == r.GetName) return r;
    ADD_FAILURE() << "no row " << name;
    return kRows[0];
}

inline const Row &Cell(std::string_view name) { return ExtRow(name); }

inline void SetCell(AccessorFakePort &p, const Row &c, uint8_t a, uint8_t b, uint16_t v, bool update)
{
    SetAt(p, c, a, b, v, update);
}
inline void GetCell(AccessorFakePort &p, const Row &c, uint8_t a, uint8_t b, uint16_t &v) { GetAt(p, c, a, b, v); }

// Runs a single-value accessor by name: its row's chains included.
inline void SetBy(ExtFakePort &p, std::string_view name, uint16_t v) { Set(p, ExtRow(name), v); }
// The 0xBEEF start makes a getter that leaves its output untouched visible to the caller.
inline uint16_t GetBy(ExtFakePort &p, std::string_view name, uint16_t start = 0xBEEF)
{
    uint16_t v = start;
    Get(p, ExtRow(name), v);
    return v;
}
inline uint16_t GetCellBy(ExtFakePort &p, std::string_view name, uint8_t a, uint8_t b, uint16_t start = 0xBEEF)
{
    uint16_t v = start;
    GetCell(p, Cell(name), a, b, v);
    return v;
}

// Every image byte the accessors can reach, in one vector, to compare before/after.
inline std::vector<uint8_t> Snapshot(const ExtFakePort &p)
{
    // The order fixes the positions Changed reports: parameter bytes 0 to 1023, block 2 from 1024,
    // block 3 from 2102, the map image from 3126.
    std::vector<uint8_t> s;
    s.insert(s.end(), p.ParameterImage.begin(), p.ParameterImage.end());
    s.insert(s.end(), p.OnChipBlock2Image.begin(), p.OnChipBlock2Image.end());
    s.insert(s.end(), p.OnChipBlock3Image.begin(), p.OnChipBlock3Image.end());
    s.insert(s.end(), p.MapImage.begin(), p.MapImage.end());
    return s;
}

// Positions where two snapshots differ.
inline std::vector<size_t> Changed(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    std::vector<size_t> d;
    // Loops over a's length; both vectors come from Snapshot, so their lengths match.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) d.push_back(i);
    return d;
}

inline std::string W(uint32_t loc, const std::string &kind, uint32_t v)
{
    return "W " + std::to_string(loc) + " " + kind + " " + std::to_string(v);
}
inline std::string E(uint32_t loc, uint32_t v, bool ok = true)
{
    return "E " + std::to_string(loc) + " " + std::to_string(v) + (ok ? " ok" : " fail");
}
inline std::string Rd(uint32_t loc, const std::string &kind) { return "R " + std::to_string(loc) + " " + kind; }
inline std::string e(uint32_t loc, uint32_t v, bool ok = true)
{
    return "e " + std::to_string(loc) + " " + std::to_string(v) + (ok ? " ok" : " fail");
}
// The log a forced restart leaves: the RESET mark, then the write of 255 at 8760.
inline const std::vector<std::string> kReset{"RESET", "W 8760 ON8 255"};

} // namespace exttest
