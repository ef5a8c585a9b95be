#pragma once
// TfrmAuxilaries: the auxiliaries screen. Where the tuner says what the ECU's
// thirteen analogue inputs measure (a translation table per input, typed, built from a
// sensor's ranges or loaded from a table file), what its digital inputs do, and sets
// turbo anti-lag, engine protection and closed-loop lambda. It owns slot 0 of the
// screen template and stands on the screen frame (gauges, layout, lay-out beside the
// main window).
//
// Its bound controls are the rows of AuxInTable (bound to the link's accessors by
// name); the analogue inputs' pages are made here from the input table, each with
// its translation grid, chart, name, unit and activate controls. The decisions live
// in AuxInLogic.h.

#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "AuxLiveLabel.h"
#include "LogTranslationGrid.h"
#include "ScreenFrame.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class TClientDataSet;
class TLOGCheckBox;
class TLOGEdit;
class TLogSpinEdit;
class TVykCombo;

namespace quillon::chart {
class TChartKit;
}

namespace quillon::config {

// What the screen asks of the program.
struct TAuxilariesHost
{
    // The folder the translation tables are saved to and loaded from.
    std::function<QString()> CalibrationFolder;
};

} // namespace quillon::config

class TfrmAuxilaries : public quillon::screens::TScreenFrame
{
    Q_OBJECT
public:
    explicit TfrmAuxilaries(TVykComPort *ComPort1, quillon::config::TAuxilariesHost Host = {}, QWidget *AOwner = nullptr);
    ~TfrmAuxilaries() override;

    // What the build of the table could not honour (empty for a whole screen).
    std::vector<quillon::screens::TTableProblem> Problems;

    // ---- screen operations ----
    // The pages and protection rows of the model (UnitType; the link's model above
    // 99), then the O2 sensor list of the link's firmware version.
    void InitializeForm(uint16_t UnitType, uint8_t ECUVersion) override;
    // The lists and pages, then every bound control, translation control and grid
    // from the image, then the gauges. Always True.
    bool ReadECUBuffer() override;
    // The load list in the current pressure unit, the operating range of the load
    // source and the pages of the model.
    void ResetScreen() override;
    // A translation record's value is shown on its input's page (inputs 1 to 13); the
    // rest as every screen finds them.
    std::optional<TShownSetting> ShownSetting(const quillon::gate::TBreach &Breach) const override;
    bool GoToSetting(const quillon::gate::TBreach &Breach) override;

    // ---- one analogue input's page ----
    struct TInputPage
    {
        int Input = 0;
        QWidget *Page = nullptr;
        TLogTranslationGrid *Grid = nullptr;
        quillon::chart::TChartKit *Chart = nullptr;
        TLOGEdit *NameEdit = nullptr;
        TLOGEdit *UnitEdit = nullptr;
        TLOGCheckBox *Activate = nullptr;
        TVykCombo *Pullup = nullptr;
        quillon::config::TAuxLiveLabel *RawAD = nullptr;
        quillon::config::TAuxLiveLabel *MVolts = nullptr;
        QGroupBox *CreateBox = nullptr; // "Automatic Table Creation"
        QLineEdit *MinMv = nullptr, *MaxMv = nullptr, *MinUnits = nullptr, *MaxUnits = nullptr;
        TLogSpinEdit *Points = nullptr;
        QPushButton *Create = nullptr, *Toggle = nullptr, *Save = nullptr, *Load = nullptr;
        bool Oversized = false; // the record holds more points than the ECU keeps
        // The count and millivolt scale the live labels show (none before the first).
        std::optional<std::pair<int, float>> Shown;
    };
    const TInputPage &Input(int n) const { return FInputs[size_t(n - 1)]; }

    // "Create Table" of input n: a straight-line table from its creation box, sent
    // whole; refused with a message when the box's values cannot make one.
    void CreateTable(int n);
    // "Create Translation": shows or hides input n's creation box.
    void ToggleCreateBox(int n);
    // "Save Translation" / "Load Translation" of input n, and of the lambda table.
    void SaveInput(int n);
    void LoadInput(int n);
    void SaveLambdaTable();
    void LoadLambdaTable();
    // "Interpolate Row" on the grid that last had the focus or opened the menu.
    void ExtrapRows1Click();
    TLogTranslationGrid *ActiveGrid() const { return FActiveGrid; }

    // ---- the page logic of the other pages ----
    // Digital circuit c (1..6) for mode value Mode.
    void SetAuxInputMode(int Circuit, int Mode);
    // Pulse input p (1, 2) for its mode combo's item.
    void PulseInputModeChange(int Pulse);
    void SetAntiLag();
    // "Read alram" and "&Clear alarm".
    void ReadAlarm();
    void ClearAlarm();

    // ---- parts ----
    QTabWidget *PageControl1 = nullptr;
    QTabWidget *PageControl3 = nullptr; // the analogue inputs' pages
    QTabWidget *PageControl4 = nullptr; // the digital circuits' pages
    QTabWidget *PageControl12 = nullptr; // the lambda pages
    TLogTranslationGrid *TransAFR = nullptr;
    quillon::chart::TChartKit *Chart_AFR = nullptr;
    QMenu *AFRMenu = nullptr;
    QAction *ExtrapRows1 = nullptr;
    std::unique_ptr<TClientDataSet> TrnTable;
    // The screen's lists, built once (LoadValueList on every refresh).
    QStringList RpmValueList, LoadValueList, TpsValueList;
    bool ValueListsBuilt = false;

protected:
    void BuildValueLists() override;
    void AfterShow() override;
    void LiveRefresh() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FormCreate();
    void BuildInputPages();
    void BuildInputPage(TInputPage &P, int n);
    void BuildLambdaTable();
    void WireDigitalPage();
    void WireAntiLagPage();
    void WireProtectionPage();
    void AddUnitLabels();
    void ApplyTabSheetColours();
    // Input P's live count and millivolts from the link's latest datagram.
    void ShowLiveCounts(TInputPage &P);
    void SetupTranslationGrid(TLogTranslationGrid &Grid, const QString &HelpTopic = QStringLiteral("Analogue Input Translation"));
    // The grid's dataset as the file operations use it, empty.
    void PrepareTrnTable(TLogTranslationGrid &Grid);
    bool SaveTable(TLogTranslationGrid &Grid);
    // Reads a chosen table file; False (with the message said) when it does not fit the
    // grid: an input table needs rows 0 and 1, the lambda table ratios in range.
    bool LoadTable(TLogTranslationGrid &Grid);
    // After a read: a record the ECU cannot hold shows its grid empty and red.
    void MarkOversizedRecords();
    // The counts a typed heading may stand for follow the model.
    void ApplyCountRanges();
    // The ignition cut spin edits of circuits 1 to 4 are enabled in gear-cut mode only.
    void EnableIgnitionCuts();
    void ProtectionActiveChanged();
    // The analogue thresholds in their inputs' units, and their rows' captions.
    void WireThresholds();
    void ThresholdCaption(int Input);
    void ThresholdRead(int Box, int32_t Raw);
    void IgnoreClicked(int Box, bool Checked);
    QWidget *W(const char *Name) const;

    quillon::config::TAuxilariesHost FHost;
    quillon::screens::TControlTable FTable;
    std::array<TInputPage, 13> FInputs{};
    QPointer<TLogTranslationGrid> FActiveGrid;
};
