/*
 * Builds the hosts of the tuning screens and registers their factories. Each host is a set of
 * lambdas capturing DM by reference. Values such as the MAP units, the active map and the
 * auto-trace state are read at each call, and both the fuel and ignition hosts write the
 * auto-trace flag back into the same data-module field. File operations go through FileError, so a
 * screen gets an empty text on success and a message otherwise. The fuel host can also create the
 * auto-tune options window on demand, toggle it and centre it over the fuel screen.
 */
#include "TuningWindows.h"

#include <QWidget>

#include <utility>

#include "DMVyk1.h"
#include "Navigation.h"
#include "FrmAutoTune.h"
#include "FuelTune.h"
#include "IgnitionTune.h"
#include "InjectorCalc.h"
#include "RootServices.h"
#include "ScreenProtocol.h"
#include "TempCal.h"

namespace quillon::shell {

quillon::tuning::TFuelScreenHost FuelScreenHostOf(TDMVyk1 &DM)
{
    quillon::tuning::TFuelScreenHost h;
    h.MAPUnits = [&DM] { return DM.MAPUnits; };
    h.MAPUnits2 = [&DM] { return DM.MAPUnits2; };
    h.Activemap = [&DM] { return DM.Activemap; };
    h.FlexFuel = [&DM] { return DM.FlexFuel; };
    h.AutoTraceActive = [&DM] { return DM.AutoTraceActive; };
    // The ignition host writes the same field, so the two screens share one flag.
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
        // The first TfrmAutoTune in creation order; before one exists, the stored setting is read
        // each time.
        if (const auto *w = DM.Windows.First<TfrmAutoTune>()) return w->ItemIndex();
        return DM.SettingsFile().ReadUseLambda();
    };
    h.ToggleAutoTuneWindow = [&DM] {
        // Made on the first toggle. Nothing happens when nothing is registered under the name or
        // the object is not a widget.
        auto *w = dynamic_cast<QWidget *>(DM.Windows.Create(QLatin1String(nav::AutoTuneWindow)));
        if (!w) return;
        // A second call hides a window that is showing, so the entry works as a toggle.
        if (w->isVisible()) {
            w->hide();
            return;
        }
        // The options open over the middle of the fuel screen they belong to.
        if (QWidget *fuel = DM.Windows.Window(QLatin1String(nav::FuelScreen)); fuel && fuel->isVisible()) {
            // The fuel screen's frame margins are used for the options window as well.
            const QMargins margins = FrameMarginsOf(*fuel, QMargins());
            // Sizes the window to its contents before its first show, so the frame is computed
            // from its real size.
            w->adjustSize();
            // For example, a 300x200 window with margins of 4, 30, 4 and 4 gives a frame of
            // 308x234, whose centre is then put on the fuel frame's centre.
            QRect frame(QPoint(), w->size().grownBy(margins));
            frame.moveCenter(FrameRectOf(*fuel, QMargins()).center());
            PlaceFrame(*w, frame, margins);
        }
        w->show();
    };
    h.AutoTuneLogData = [&DM] { return DM.AutoTuneLogData; };
    // The files' errors as the data module words them.
    h.SaveAutoTuneToFile = [&DM](const QString &Name) {
        // The inner lambda captures Name by reference, which holds because FileError runs it
        // before returning.
        return FileError(DM, [&] { return DM.SaveAutoTuneToFile(Name); });
    };
    h.ReadAutoTuneFromFile = [&DM](const QString &Name, const quillon::tuning::TFuelScreenHost::TAutoTuneCheck &Check) {
        return FileError(DM, [&] { return DM.ReadAutoTuneFromFile(Name, Check); });
    };
    h.ProgramFolder = [&DM] { return DM.BaseFolder(); };
    return h;
}

quillon::tuning::TIgnitionScreenHost IgnitionScreenHostOf(TDMVyk1 &DM)
{
    quillon::tuning::TIgnitionScreenHost h;
    h.AutoTraceActive = [&DM] { return DM.AutoTraceActive; };
    h.SetAutoTraceActive = [&DM](bool On) { DM.AutoTraceActive = On; };
    h.ChangeFeatures = [&DM] { DM.ChangeFeatures(); };
    return h;
}

quillon::tuning::TTempCalHost TempCalHostOf(TDMVyk1 &DM)
{
    quillon::tuning::TTempCalHost h;
    h.CalibrationFolder = [&DM] { return DM.CalibrationFolder; };
    h.SaveCalibrationToFile = [&DM](const QString &Name) {
        return FileError(DM, [&] { return DM.SaveCalibrationToFile(Name); });
    };
    h.ReadCalibrationFromFile = [&DM](const QString &Name, const quillon::tuning::TCalibrationCheck &Check) {
        // Words is filled only by the check below, so it keeps its default if the check never
        // runs.
        quillon::tuning::TCalibrationLoad load;
        // A file without a calibration record must not pass for a calibration; one
        // with a short record or words the curve cannot hold is the screen's to refuse.
        const auto check = [&](std::span<const uint8_t> Bytes) {
            const std::optional<int> words = DM.LoadedCalibrationWords();
            // A text is a refusal; the word count is recorded before the screen's own Check is
            // asked.
            if (!words) return QStringLiteral("it holds no calibration");
            load.Words = *words;
            return Check ? Check(*words, Bytes) : QString();
        };
        // The fallback text is used when the data module leaves no message of its own.
        load.Error = FileError(DM, [&] { return DM.ReadCalibrationFromFile(Name, check); },
                               QStringLiteral("the file could not be loaded"));
        return load;
    };
    return h;
}

void RegisterTuningWindows(TDMVyk1 &DM)
{
    // The analyser options keep their choice in the settings file.
    DM.Windows.Register(QLatin1String(nav::AutoTuneWindow), [&DM] {
        TAutoTuneSettings settings;
        // Both lambdas go to the settings file on each call, so the window never holds a stale
        // copy.
        settings.Read = [&DM] { return DM.SettingsFile().ReadUseLambda(); };
        settings.Save = [&DM](int32_t Value) { return DM.SettingsFile().SaveUseLambda(Value); };
        return new TfrmAutoTune(std::move(settings));
    });
    DM.Windows.Register(QLatin1String(nav::FuelScreen), [&DM] {
        return BesideMainWindow(DM, new TfrmFuelTune(DM.ComPort1, FuelScreenHostOf(DM)));
    });
    DM.Windows.Register(QLatin1String(nav::IgnitionScreen), [&DM] {
        return BesideMainWindow(DM, new TfrmIgnitionTune(DM.ComPort1, IgnitionScreenHostOf(DM)));
    });
    DM.Windows.Register(QLatin1String(nav::CalibrationScreen), [&DM] {
        return BesideMainWindow(DM, new TfrmTempCal(DM.ComPort1, TempCalHostOf(DM)));
    });
    DM.Windows.Register(QLatin1String(nav::InjectorCalcWindow), [&DM] {
        // The injector calculator is given only the scale maths, not a whole host.
        return new TfrmInjectorCalc([&DM](double InjSize, double Capacity, double Cylinders, uint16_t DesiredAFR,
                                          uint16_t FuelType) {
            return DM.Calc_InjScale(InjSize, Capacity, Cylinders, DesiredAFR, FuelType);
        });
    });
}

} // namespace quillon::shell
