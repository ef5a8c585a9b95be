#pragma once
// TfrmTempCal: the sensor calibration screen. Where the tuner calibrates the ECU's
// sensors: the water and air temperature curves and the external MAP or barometer
// curve (from live A-to-D readings, or from calibration files), the throttle span,
// the G-force sensor's bias, sensitivity and orientation, and the knock chip with
// its per-cylinder settings and threshold curve; the knock signal can be listened
// to with a spectrum and waterfall. It owns slot 5 of the screen template, hosts no
// gauges and stands on the screen frame.
//
// Its controls are the rows of TempCalTable; what the rows cannot say is wired here.
// The decisions live in TempCalLogic.h; the knock listening chain in Knock*.h.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "ScreenFrame.h"
#include "TempCalHost.h"
#include "TempCalLogic.h"

class QAbstractButton;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QTableWidget;
class QTabWidget;
class TVYKCheckBox;
class TVYKSpinEdit;
class TVykCombo;
class TVykGrid;

namespace quillon::chart {
class TChartKit;
}
namespace quillon::tuning {
class TKnockPanel;
class TKnockSource;
class TKnockOutput;
}

class TfrmTempCal : public quillon::screens::TScreenFrame
{
    Q_OBJECT
public:
    explicit TfrmTempCal(TVykComPort *ComPort1, quillon::tuning::TTempCalHost Host = {}, QWidget *AOwner = nullptr);
    ~TfrmTempCal() override;

    // What the build of the table could not honour (empty for a whole screen).
    std::vector<quillon::screens::TTableProblem> Problems;

    // ---- screen operations ----
    // Model 70 disables the G-sensor and knock pages, models from 80 enable them.
    void InitializeForm(uint16_t UnitType, uint8_t ECUVersion) override;
    // Every bound control, then the curves and the knock threshold, from the image.
    bool ReadECUBuffer() override;
    // The load curve's headings for the firmware, the fuel load source and the
    // pressure unit; the ECU Setup screen calls it when the load source changes.
    void SetGridDisplay() override;
    // The three sensor curves from the ECU, and to it.
    void ReadFromECU();
    void SaveToECU();
    // The knock threshold's columns: the ignition map's engine speeds.
    void SetKnockHeadings();

    // ---- sensor curve pages (water, air, load) ----
    TVykGrid *CurveOf(int Page) const;
    void ReadAtoDClick(int Page);
    void AcceptReadingClick(int Page);
    void WriteCurveClick(int Page);
    void ReadCurveClick(int Page);
    // The page shown decides which curve goes to or comes from the file.
    void SaveFileClick();
    void OpenFileClick();
    // The last reading of a page, and whether the last read of it failed.
    std::optional<uint16_t> Reading(int Page) const { return FReadings[size_t(Page)]; }

    // ---- throttle ----
    void ReadThrottle80(bool Open);
    void ReadThrottle100(bool Open);
    void SetUpThrottlePage();

    // ---- G-sensor ----
    void CalMode1Click(bool Checked);
    void CalModeClick();
    void DefaultBiasClick();
    void StartDataLogClick();
    void ReadStationaryClick();
    void LogRowClick(int Row);
    void SetOrientationClick();
    bool LogData() const { return FLogData; }
    const quillon::tuning::TOrientationState &Orientation() const { return FOrientation; }

    // ---- knock listening ----
    // The sample source and loudspeaker the spectrometer uses from the next "Start"
    // (the program's default devices unless replaced; tests give a tone).
    void SetKnockDevices(std::unique_ptr<quillon::tuning::TKnockSource> Source,
                         std::unique_ptr<quillon::tuning::TKnockOutput> Output);
    quillon::tuning::TKnockPanel *Spectrometer = nullptr;

    // ---- parts ----
    QTabWidget *PageControl12 = nullptr;
    QTabWidget *PageControl3 = nullptr;
    QTabWidget *PageControl4 = nullptr;
    TVykGrid *WaterCalGrid = nullptr;
    TVykGrid *AirCalGrid = nullptr;
    TVykGrid *LoadCalGrid = nullptr;
    TVykGrid *KnockThres = nullptr;
    quillon::chart::TChartKit *LoadChart = nullptr;
    QLabel *WaterAtoD = nullptr;
    QLabel *AirAtoD = nullptr;
    QLabel *AtoD9 = nullptr;
    TVYKSpinEdit *ClosedPos = nullptr;
    TVYKSpinEdit *OpenPos = nullptr;
    TVYKSpinEdit *TPSASensorStart1 = nullptr;
    TVYKSpinEdit *TPSASensorEnd1 = nullptr;
    TVYKCheckBox *TPSASensorEnable1 = nullptr;
    QAbstractButton *ReadClosed80 = nullptr;
    QAbstractButton *ReadOpen80 = nullptr;
    TVYKSpinEdit *GForceFilter = nullptr;
    std::array<TVYKSpinEdit *, 3> Bias{};        // X, Y, Z
    std::array<TVYKSpinEdit *, 3> Sensitivity{}; // X, Y, Z
    QCheckBox *CalMode1 = nullptr;
    TVYKCheckBox *CalMode = nullptr;
    QLabel *XAxisLable = nullptr;
    QLabel *YAxisLable = nullptr;
    QLabel *ZAxisLable = nullptr;
    QDoubleSpinBox *StX = nullptr;
    QDoubleSpinBox *STY = nullptr;
    QDoubleSpinBox *STZ = nullptr;
    QDoubleSpinBox *FMX = nullptr;
    QDoubleSpinBox *FMY = nullptr;
    QDoubleSpinBox *FMZ = nullptr;
    QTableWidget *StringGrid1 = nullptr;
    QAbstractButton *SetOrientation = nullptr;
    QAbstractButton *StartDataLog = nullptr;
    QAbstractButton *ReadStationary = nullptr;
    TVykCombo *D1 = nullptr;
    TVykCombo *D2 = nullptr;
    TVykCombo *D3 = nullptr;

protected:
    void AfterShow() override;
    void BeforeHide() override;
    void LiveRefresh() override;

private:
    void FindParts();
    void FitColumns(TVykGrid *Grid);
    void BuildReadings();
    void BuildLogGrid();
    void WireButtons();
    void WireGSensor();
    void FormCreate();
    QLabel *AtoDLabel(int Page) const;
    // A curve's accessor names (its own pair) by page.
    const char *CurveAccessor(int Page) const;
    // Writes one spin edit's value now; false when the write failed.
    bool SetAndWrite(TVYKSpinEdit *Edit, double Value);
    void AppendLogRow();

    quillon::tuning::TTempCalHost FHost;
    quillon::screens::TControlTable FTable;
    std::array<std::optional<uint16_t>, 3> FReadings{};
    std::array<bool, 3> FReadFailed{};
    // A live datagram arrived since the screen showed: the load page's reading is its
    // input (before one, there is nothing to read).
    bool FLiveSeen = false;
    bool FLogData = false;
    quillon::tuning::TOrientationState FOrientation;
};
