#pragma once
// A recording stand-in for the link, with the surface the accessor engine uses (the
// AccessorPort concept): the images and PC-side tables, the flags, the events and
// the three transactions. Every transaction, restart and event lands in one ordered
// log, so tests compare whole sequences. Helpers run a row by its accessor's name.

#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LinkTypes.h"
#include "accessors/AccessorEngine.h"

struct AccessorFakePort {
    std::array<uint8_t, 1024> ParameterImage{};
    std::array<uint8_t, 1078> OnChipBlock2Image{};
    std::array<uint8_t, 1024> OnChipBlock3Image{};
    std::array<uint8_t, 71680> MapImage{};
    std::array<uint8_t, 18> VersionBlockImage{};
    std::array<uint8_t, 48 * 32> TargetMapTable{};
    std::array<uint8_t, 48 * 32> ActualMapTable{};
    std::array<uint16_t, 21> CalibrationWorkTable{};
    bool WriteError = false;
    bool ReadError = false;
    bool AlreadyReadFromECU = false;
    int loadSource = 0;
    uint8_t level = 0;  // restriction level
    TAfterWriteToMem OnAfterWriteToMem;
    TAfterReadFromMem OnAfterReadFromMem;
    std::function<void(const QString &)> OnDerivedRefused;

    bool attached = false;
    uint16_t model = 180;
    std::map<uint32_t, uint32_t> ecu;    // what the ECU answers to a read, by location
    std::set<uint32_t> failWrites;       // locations whose write is not confirmed
    std::set<uint32_t> failReads;        // locations whose read fails
    std::vector<std::string> log;
    std::vector<QString> refusals;       // what OnDerivedRefused was told
    int writes = 0, reads = 0, resets = 0;
    TChangeState Change;

    AccessorFakePort()
    {
        VersionBlockImage[0] = uint8_t(model);
        OnAfterWriteToMem = [this](uint32_t m, uint32_t v, bool ok) {
            log.push_back("E " + std::to_string(m) + " " + std::to_string(v) + (ok ? " ok" : " fail"));
        };
        OnDerivedRefused = [this](const QString &Text) { refusals.push_back(Text); };
        OnAfterReadFromMem = [this](uint32_t m, uint32_t v, bool ok) {
            log.push_back("e " + std::to_string(m) + " " + std::to_string(v) + (ok ? " ok" : " fail"));
        };
    }

    bool UnitAttached() const { return attached; }
    uint16_t ECUModel() const { return model; }
    uint8_t ECUPELLAM() const { return level; }
    void SetECULoadSource(int32_t v) { loadSource = v; }

    bool WriteMem(uint32_t loc, uint32_t, const QString &kind, uint32_t &v)
    {
        if (!attached) return false;
        ++writes;
        log.push_back("W " + std::to_string(loc) + " " + kind.toStdString() + " " + std::to_string(v));
        if (failWrites.count(loc)) return false;
        ecu[loc] = v;
        return true;
    }
    bool ReadMem(uint32_t loc, uint32_t, const QString &kind, uint32_t &v)
    {
        ++reads;
        log.push_back("R " + std::to_string(loc) + " " + kind.toStdString());
        if (!attached || failReads.count(loc)) return false;
        v = ecu.count(loc) ? ecu[loc] : 0;
        return true;
    }
    void ForceECUReset()
    {
        ++resets;
        log.push_back("RESET");
        uint32_t v = 255;
        WriteMem(8760, 4, QStringLiteral("ON8"), v);
    }

    // The model as both sources tell it: ECUModel and the version block's byte.
    void SetModel(uint16_t m)
    {
        model = m;
        VersionBlockImage[0] = uint8_t(m);
    }
    uint8_t P8(uint32_t loc) const { return ParameterImage[loc - 3072]; }
    uint16_t P16(uint32_t loc) const { return uint16_t(ParameterImage[loc - 3072] | ParameterImage[loc - 3071] << 8); }
    void SetP8(uint32_t loc, uint8_t v) { ParameterImage[loc - 3072] = v; }
    void SetP16(uint32_t loc, uint16_t v)
    {
        ParameterImage[loc - 3072] = uint8_t(v);
        ParameterImage[loc - 3071] = uint8_t(v >> 8);
    }
    uint8_t B2(uint32_t addr) const { return OnChipBlock2Image[addr - 0x13F800]; }
    uint8_t B3(uint32_t addr) const { return OnChipBlock3Image[addr - 0x13F400]; }
};

static_assert(quillon::accessors::AccessorPort<AccessorFakePort>);

namespace accessortest {

using Log = std::vector<std::string>;
using namespace quillon::accessors;

// The row of an accessor, by its setter's or its getter's name.
inline const Row &RowNamed(std::string_view name)
{
    for (const Row &r : kRows)
        if ((*r.SetName && name == r.SetName) || (*r.GetName && name == r.GetName)) return r;
    ADD_FAILURE() << "no row " << name;
    return kRows[0];
}

inline void SetBy(AccessorFakePort &p, std::string_view name, uint16_t v) { Set(p, RowNamed(name), v); }
inline uint16_t GetBy(AccessorFakePort &p, std::string_view name, uint16_t start = 0xBEEF)
{
    uint16_t v = start;
    Get(p, RowNamed(name), v);
    return v;
}
inline void SetCellBy(AccessorFakePort &p, std::string_view name, uint8_t a, uint8_t b, uint16_t v, bool update)
{
    SetAt(p, RowNamed(name), a, b, v, update);
}
inline uint16_t GetCellBy(AccessorFakePort &p, std::string_view name, uint8_t a, uint8_t b, uint16_t start = 0xBEEF)
{
    uint16_t v = start;
    GetAt(p, RowNamed(name), a, b, v);
    return v;
}

// Every image byte the accessors can reach, in one vector, to compare before/after.
inline std::vector<uint8_t> Snapshot(const AccessorFakePort &p)
{
    std::vector<uint8_t> s;
    s.insert(s.end(), p.ParameterImage.begin(), p.ParameterImage.end());
    s.insert(s.end(), p.OnChipBlock2Image.begin(), p.OnChipBlock2Image.end());
    s.insert(s.end(), p.OnChipBlock3Image.begin(), p.OnChipBlock3Image.end());
    s.insert(s.end(), p.MapImage.begin(), p.MapImage.end());
    return s;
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
inline const Log kReset{"RESET", "W 8760 ON8 255"};

} // namespace accessortest
