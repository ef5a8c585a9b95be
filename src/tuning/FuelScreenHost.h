#pragma once
// What the fuel screen asks of the program's data module: its settings and state
// (tune methods, the active map, flex fuel, the Auto Trace flag) and its efficiency
// and injector maths. The program fills it when it creates the screen; a part left
// empty answers as a data module with default settings would (methods 0, map 1
// active, no flex fuel, maths 0, analyser off, no log, files not saved or read).

#include <cstdint>
#include <functional>
#include <span>

#include <QString>

class TkbmMemTable;

namespace quillon::tuning {

struct TFuelScreenHost
{
    std::function<int32_t()> MAPUnits;   // tune method of map 1: 0 raw, 1 milliseconds, 2 VE
    std::function<int32_t()> MAPUnits2;  // map 2: 0 raw, 1 milliseconds
    std::function<uint32_t()> Activemap; // 0: map 1 active, 1: map 2
    std::function<bool()> FlexFuel;
    std::function<bool()> AutoTraceActive;
    std::function<void(bool)> SetAutoTraceActive;
    std::function<double(double InjSize, double Capacity, double Cylinders, uint16_t ECUInj, uint16_t Load,
                         uint16_t DesiredAFR)>
        Calc_To_Efficiency;
    std::function<uint16_t(double InjSize, double Capacity, double Cylinders, double Efficiency, uint16_t Load,
                           uint16_t DesiredAFR)>
        Calc_From_Efficiency;
    std::function<double(double InjSize, double Capacity, double Cylinders, uint16_t DesiredAFR, uint16_t FuelType)>
        Calc_InjScale;
    // The data module's refill of the feature-dependent lists.
    std::function<void()> ChangeFeatures;
    // The tune analyser: the option of the "Auto Tune" window (0 off, 1 A/F 1, 2 A/F 2,
    // 3 both), that window shown or hidden, the log the log analyser handed over (or
    // none), the target air/fuel file's save and read (an empty text, or what went
    // wrong) and the folder the file dialogs open in.
    std::function<int32_t()> AnalyserOption;
    std::function<void()> ToggleAutoTuneWindow;
    std::function<TkbmMemTable *()> AutoTuneLogData;
    std::function<QString(const QString &)> SaveAutoTuneToFile;
    // The read hands Check the file's measured and target maps (3072 bytes) before
    // anything changes; a text from Check refuses the file with it.
    using TAutoTuneCheck = std::function<QString(std::span<const uint8_t> AutoTune)>;
    std::function<QString(const QString &, const TAutoTuneCheck &Check)> ReadAutoTuneFromFile;
    std::function<QString()> ProgramFolder;
};

} // namespace quillon::tuning
