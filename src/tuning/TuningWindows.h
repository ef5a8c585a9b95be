#pragma once
// How the program registers the windows of the tuning screens with its data
// module: the tune analyser's options window, the fuel screen, the ignition screen,
// the sensor calibration screen and the injector size calculator, each made by the start-up in its place of the creation order. The data
// module is the program's TDMVyk1; these are templates so that this library needs
// nothing of the shell, which sits beside it: the program (and its tests)
// instantiate them.
//
// The main window counts the screens that show by watching them, so the map
// screens' own open-screen hooks stay unset; their lay-out beside the main window
// asks the main window for its geometry.

#include <QVariantList>

#include <algorithm>
#include <optional>
#include <utility>

#include "FrmAutoTune.h"
#include "FuelScreenHost.h"
#include "FuelTune.h"
#include "IgnitionScreenHost.h"
#include "IgnitionTune.h"
#include "InjectorCalc.h"
#include "ScreenProtocol.h"
#include "TempCal.h"
#include "TempCalHost.h"

namespace quillon::tuning {

// What the fuel screen asks of the data module.
template <class TDataModule>
TFuelScreenHost FuelScreenHostOf(TDataModule &DM)
{
    TFuelScreenHost h;
    h.MAPUnits = [&DM] { return DM.MAPUnits; };
    h.MAPUnits2 = [&DM] { return DM.MAPUnits2; };
    h.Activemap = [&DM] { return DM.Activemap; };
    h.FlexFuel = [&DM] { return DM.FlexFuel; };
    h.AutoTraceActive = [&DM] { return DM.AutoTraceActive; };
    h.SetAutoTraceActive = [&DM](bool On) { DM.AutoTraceActive = On; };
    h.Calc_To_Efficiency = [&DM](double InjSize, double Capacity, double Cylinders, uint16_t ECUInj, uint16_t Load,
                                 uint16_t DesiredAFR) {
        return DM.Calc_To_Efficiency(InjSize, Capacity, Cylinders, ECUInj, Load, DesiredAFR);
    };
    h.Calc_From_Efficiency = [&DM](double InjSize, double Capacity, double Cylinders, double Efficiency,
                                   uint16_t Load, uint16_t DesiredAFR) {
        return DM.Calc_From_Efficiency(InjSize, Capacity, Cylinders, Efficiency, Load, DesiredAFR);
    };
    h.Calc_InjScale = [&DM](double InjSize, double Capacity, double Cylinders, uint16_t DesiredAFR,
                            uint16_t FuelType) {
        return DM.Calc_InjScale(InjSize, Capacity, Cylinders, DesiredAFR, FuelType);
    };
    h.ChangeFeatures = [&DM] { DM.ChangeFeatures(); };
    // The analyser's option is the options window's choice once it exists, else the
    // stored one.
    h.AnalyserOption = [&DM]() -> int32_t {
        if (const auto *w = DM.Windows.template As<TfrmAutoTune>(QStringLiteral("TfrmAutoTune"))) return w->ItemIndex();
        return DM.SettingsFile().ReadUseLambda();
    };
    h.ToggleAutoTuneWindow = [&DM] {
        auto *w = dynamic_cast<QWidget *>(DM.Windows.Create(QStringLiteral("TfrmAutoTune")));
        if (w) w->setVisible(!w->isVisible());
    };
    h.AutoTuneLogData = [&DM] { return DM.AutoTuneLogData; };
    // The files' errors as the data module words them.
    h.SaveAutoTuneToFile = [&DM](const QString &Name) {
        DM.LastFileError.clear();
        return DM.SaveAutoTuneToFile(Name) ? QString() : DM.LastFileError;
    };
    h.ReadAutoTuneFromFile = [&DM](const QString &Name, const TFuelScreenHost::TAutoTuneCheck &Check) {
        DM.LastFileError.clear();
        return DM.ReadAutoTuneFromFile(Name, Check) ? QString() : DM.LastFileError;
    };
    h.ProgramFolder = [&DM] { return DM.BaseFolder(); };
    return h;
}

// What the ignition screen asks of the data module.
template <class TDataModule>
TIgnitionScreenHost IgnitionScreenHostOf(TDataModule &DM)
{
    TIgnitionScreenHost h;
    h.AutoTraceActive = [&DM] { return DM.AutoTraceActive; };
    h.SetAutoTraceActive = [&DM](bool On) { DM.AutoTraceActive = On; };
    h.ChangeFeatures = [&DM] { DM.ChangeFeatures(); };
    return h;
}

// What the sensor calibration screen asks of the data module: the calibration
// files, which pass through the link's calibration work table.
template <class TDataModule>
TTempCalHost TempCalHostOf(TDataModule &DM)
{
    TTempCalHost h;
    h.CalibrationFolder = [&DM] { return DM.CalibrationFolder; };
    h.SaveCalibrationToFile = [&DM](const QString &Name) {
        DM.LastFileError.clear();
        return DM.SaveCalibrationToFile(Name) ? QString() : DM.LastFileError;
    };
    h.ReadCalibrationFromFile = [&DM](const QString &Name) {
        TCalibrationLoad load;
        DM.LastFileError.clear();
        if (!DM.ReadCalibrationFromFile(Name)) {
            load.Error = DM.LastFileError.isEmpty() ? QStringLiteral("the file could not be loaded") : DM.LastFileError;
            return load;
        }
        // How many words the file's calibration record holds: a file without one, or
        // with a short one, must not pass for a calibration.
        auto &table = *DM.AutoTuneTable;
        if (!table.Active() || !table.Locate(QStringLiteral("RecordType;RecID"), QVariantList{QStringLiteral("ECUCALIBRATE"), 1})) {
            load.Error = QStringLiteral("it holds no calibration");
            return load;
        }
        const auto *size = table.FindField(QStringLiteral("DataSize"));
        const auto *data = table.FindField(QStringLiteral("Data"));
        const qint64 stored = size && !size->IsNull() ? size->Value().toLongLong() : 0;
        const qint64 bytes = data && !data->IsNull() ? qint64(data->AsBytes().size()) : 0;
        load.Words = int(std::clamp<qint64>(std::min(stored, bytes), 0, 42) / 2);
        return load;
    };
    return h;
}

template <class TDataModule>
void RegisterTuningWindows(TDataModule &DM)
{
    // The analyser options keep their choice in the settings file.
    DM.Windows.Register(QStringLiteral("TfrmAutoTune"), [&DM] {
        TAutoTuneSettings settings;
        settings.Read = [&DM] { return DM.SettingsFile().ReadUseLambda(); };
        settings.Save = [&DM](int32_t Value) { return DM.SettingsFile().SaveUseLambda(Value); };
        return new TfrmAutoTune(std::move(settings));
    });
    DM.Windows.Register(QStringLiteral("TfrmFuelTune"), [&DM] {
        auto *fuel = new TfrmFuelTune(DM.ComPort1, FuelScreenHostOf(DM));
        fuel->MainWindowGeometry = [&DM]() -> std::optional<TMainWindowGeometry> {
            if (const auto *main = MainFormOf(DM)) return main->Geometry();
            return std::nullopt;
        };
        return fuel;
    });
    DM.Windows.Register(QStringLiteral("TfrmIgnitionTune"), [&DM] {
        auto *ign = new TfrmIgnitionTune(DM.ComPort1, IgnitionScreenHostOf(DM));
        ign->MainWindowGeometry = [&DM]() -> std::optional<TMainWindowGeometry> {
            if (const auto *main = MainFormOf(DM)) return main->Geometry();
            return std::nullopt;
        };
        return ign;
    });
    DM.Windows.Register(QStringLiteral("TfrmTempCal"), [&DM] {
        auto *cal = new TfrmTempCal(DM.ComPort1, TempCalHostOf(DM));
        cal->MainWindowGeometry = [&DM]() -> std::optional<TMainWindowGeometry> {
            if (const auto *main = MainFormOf(DM)) return main->Geometry();
            return std::nullopt;
        };
        return cal;
    });
    DM.Windows.Register(QStringLiteral("TfrmInjectorCalc"), [&DM] {
        return new TfrmInjectorCalc([&DM](double InjSize, double Capacity, double Cylinders, uint16_t DesiredAFR,
                                          uint16_t FuelType) {
            return DM.Calc_InjScale(InjSize, Capacity, Cylinders, DesiredAFR, FuelType);
        });
    });
}

} // namespace quillon::tuning
