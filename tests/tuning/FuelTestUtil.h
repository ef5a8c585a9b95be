#pragma once
// Shared pieces of the fuel screen tests: a stand-in for the data module's part of
// the screen (its settings, flags and maths, recording what the screen asks), and
// reading and writing the parameter image.

#include <QAction>
#include <QMenu>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "ByteCodec.h"
#include "FuelScreenHost.h"
#include "FuelTune.h"
#include "ParamImage.h"
#include "VykComPort.h"
#include "VykGrid.h"

namespace fueltest {

// The item with this text of any menu a screen owns (its grids' menus included).
// The map-memory bytes of the cells of every map along First's chain (LinkGrid),
// inside their first Cols ECU columns (a map of fixed columns: all of its own) and Rows
// ECU rows: what a new grid of that size may change besides the axes.
inline std::set<size_t> ChainCellBytes(const quillon::bound::TVykGridLogic &First, int Cols, int Rows)
{
    std::set<size_t> out;
    std::vector<const quillon::bound::TVykGridLogic *> seen;
    for (const quillon::bound::TVykGridLogic *g = &First; g; g = g->LinkGrid()) {
        if (std::find(seen.begin(), seen.end(), g) != seen.end()) break;
        seen.push_back(g);
        if (!g->OnCellLocation) continue;
        const int cols = g->FixedColumns() ? g->ColCount() - 1 : Cols;
        for (int er = 0; er < Rows; ++er)
            for (int ec = 0; ec < cols; ++ec)
                if (const std::optional<uint32_t> at = g->OnCellLocation(uint8_t(ec), uint8_t(er))) {
                    out.insert(*at);
                    if (g->ECU_TuneMemType() == mtOffboard16) out.insert(*at + 1);
                }
    }
    return out;
}

inline QAction *ScreenMenuItem(QWidget *Screen, const char *Text)
{
    for (QMenu *m : Screen->findChildren<QMenu *>())
        for (QAction *a : m->actions())
            if (a->text() == QLatin1String(Text)) return a;
    return nullptr;
}

// The data module as the fuel screen sees it.
struct HostState
{
    int32_t MAPUnits = 0;
    int32_t MAPUnits2 = 0;
    uint32_t Activemap = 0;
    bool FlexFuel = false;
    bool AutoTraceActive = false;
    int ChangeFeatures = 0;
    // The arguments of the last call of each efficiency conversion, and what the
    // maths answer.
    std::vector<double> EfficiencyArgs, FromEfficiencyArgs;
    // Every call's arguments of the conversion back, in order.
    std::vector<std::vector<double>> FromEfficiencyCalls;
    double Efficiency = 87.5;
    uint16_t FromEfficiency = 123;
    double InjScale = 11.6;

    quillon::tuning::TFuelScreenHost Host()
    {
        quillon::tuning::TFuelScreenHost h;
        h.MAPUnits = [this] { return MAPUnits; };
        h.MAPUnits2 = [this] { return MAPUnits2; };
        h.Activemap = [this] { return Activemap; };
        h.FlexFuel = [this] { return FlexFuel; };
        h.AutoTraceActive = [this] { return AutoTraceActive; };
        h.SetAutoTraceActive = [this](bool On) { AutoTraceActive = On; };
        h.Calc_To_Efficiency = [this](double InjSize, double Capacity, double Cylinders, uint16_t ECUInj, uint16_t Load,
                                      uint16_t DesiredAFR) {
            EfficiencyArgs = {InjSize, Capacity, Cylinders, double(ECUInj), double(Load), double(DesiredAFR)};
            return Efficiency;
        };
        h.Calc_From_Efficiency = [this](double InjSize, double Capacity, double Cylinders, double Value, uint16_t Load,
                                        uint16_t DesiredAFR) {
            FromEfficiencyArgs = {InjSize, Capacity, Cylinders, Value, double(Load), double(DesiredAFR)};
            FromEfficiencyCalls.push_back(FromEfficiencyArgs);
            return FromEfficiency;
        };
        h.Calc_InjScale = [this](double, double, double, uint16_t, uint16_t) { return InjScale; };
        h.ChangeFeatures = [this] { ++ChangeFeatures; };
        return h;
    }
};

using enum quillon::accessors::RowId;
using quillon::test::EcuAddress;
using quillon::test::Loc;
using quillon::test::Param;
using quillon::test::ParamWord;
using quillon::test::SetParamWord;

// Fuel map 1's axes in the map image: Cols engine speeds from 500 in steps of 500,
// Rows loads (ECU row 0 the lowest) from Load0 in steps of LoadStep, the end marker
// after each; cells c + 2r.
inline void FillMap1(TVykComPort &Port, int Cols, int Rows, uint16_t Load0 = 200, uint16_t LoadStep = 40)
{
    constexpr uint32_t rpm = 15424, load = 15360;
    for (int c = 0; c < 48; ++c) quillon::SetU16LE(Port.MapImage, rpm + 2 * c, c < Cols ? uint16_t(500 + 500 * c) : 0xFFFF);
    for (int r = 0; r < 32; ++r)
        quillon::SetU16LE(Port.MapImage, load + 2 * r, r < Rows ? uint16_t(Load0 + LoadStep * r) : 0xFFFF);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 48; ++c) Port.MapImage[size_t(48 * r + c)] = uint8_t(40 + c + 2 * r);
}

// The maps beside the fuel maps with plausible values: injection start, throttle
// transients, inlet and exhaust cams (48 x 32) and the two engine-temperature maps.
inline void FillTimingAndTemperatureMaps(TVykComPort &Port)
{
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 48; ++c) {
            const auto at = size_t(48 * r + c);
            Port.MapImage[3072 + at] = uint8_t(60 + c);                 // injection start
            Port.MapImage[4608 + at] = uint8_t(100 + (r + c) % 20);     // throttle transients
            Port.MapImage[6144 + at] = uint8_t(2 * c + r);              // inlet cams
            Port.MapImage[7680 + at] = uint8_t(c + 2 * r);              // exhaust cams
        }
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 18; ++c) {
            Port.MapImage[62464 + size_t(18 * r + c)] = uint8_t(std::max(100, 160 - 6 * c));
            Port.MapImage[63232 + size_t(18 * r + c)] = uint8_t(std::max(100, 150 - 5 * c));
        }
}

} // namespace fueltest
