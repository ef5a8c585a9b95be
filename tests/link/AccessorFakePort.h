#pragma once
// A recording stand-in for the link, with the surface the accessor engine uses (the
// AccessorPort concept): the images and PC-side tables, the flags, the events and
// the three transactions. Every transaction, restart and event lands in one ordered
// log, so tests compare whole sequences.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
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
    int ECULoadSource = 0;
    uint8_t FECUPELLAM = 0;
    TAfterWriteToMem OnAfterWriteToMem;
    TAfterReadFromMem OnAfterReadFromMem;

    bool attached = false;
    uint16_t model = 180;
    std::map<uint32_t, uint32_t> ecu;    // what the ECU answers to a read, by location
    std::set<uint32_t> failWrites;       // locations whose write is not confirmed
    std::set<uint32_t> failReads;        // locations whose read fails
    std::vector<std::string> log;
    int writes = 0, reads = 0, resets = 0;

    AccessorFakePort()
    {
        OnAfterWriteToMem = [this](uint32_t m, uint32_t v, bool ok) {
            log.push_back("E " + std::to_string(m) + " " + std::to_string(v) + (ok ? " ok" : " fail"));
        };
        OnAfterReadFromMem = [this](uint32_t m, uint32_t v, bool ok) {
            log.push_back("e " + std::to_string(m) + " " + std::to_string(v) + (ok ? " ok" : " fail"));
        };
    }

    bool UnitAttached() const { return attached; }
    uint16_t ECUModel() const { return model; }
    uint8_t ECUPELLAM() const { return FECUPELLAM; }
    void SetECULoadSource(int32_t v) { ECULoadSource = v; }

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

    uint8_t P8(uint32_t loc) const { return ParameterImage[loc - 3072]; }
    uint16_t P16(uint32_t loc) const { return uint16_t(ParameterImage[loc - 3072] | ParameterImage[loc - 3071] << 8); }
    void SetP8(uint32_t loc, uint8_t v) { ParameterImage[loc - 3072] = v; }
    void SetP16(uint32_t loc, uint16_t v)
    {
        ParameterImage[loc - 3072] = uint8_t(v);
        ParameterImage[loc - 3071] = uint8_t(v >> 8);
    }
};

static_assert(quillon::accessors::AccessorPort<AccessorFakePort>);
