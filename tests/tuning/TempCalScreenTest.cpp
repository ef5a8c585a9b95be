// The sensor calibration screen built offscreen from its table, off line (the link
// answers from its images): its pages and parts, the model set-up, the refresh from
// the image, the headings, the curve pages' readings, writes and files, the throttle
// groups and the G-sensor's mode coupling, log and orientation.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <map>
#include <memory>

#include "ChartKit.h"
#include "FuelTestUtil.h"
#include "ScreenCommands.h"
#include "ScreenTableCheck.h"
#include "ScriptedDialogs.h"
#include "TempCal.h"
#include "TempCalTable.h"
#include "VYKCheckBox.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"
#include "VykGrid.h"

using namespace fueltest;
using namespace quillon::tuning;

namespace {

// A calibration store in memory: files by name, each the 21 words of the work table
// and the number of words its record holds.
struct CalFiles
{
    // Each entry pairs the 21 words copied from the port's work table with the number of words its
    // record holds. The count can be set below 21 to make a shorter record, as the 18-word file in
    // the open tests is.
    std::map<QString, std::pair<std::array<uint16_t, 21>, int>> Files;
    // While this is non-empty, every save returns it as the error and stores nothing. Empty means
    // saves succeed.
    QString SaveError;
    // The callbacks capture this store and Port by reference, so both must outlive the host they
    // go into. The fixture keeps that true by declaring screen after port and files, so the screen
    // is destroyed first.
    TTempCalHost Host(TVykComPort &Port)
    {
        TTempCalHost h;
        // The folder is fixed, and the save test checks that the file request starts in it.
        h.CalibrationFolder = [] { return QStringLiteral("/cal"); };
        // A save copies the whole work table, always as a 21-word record, whatever curve the
        // screen saved.
        h.SaveCalibrationToFile = [this, &Port](const QString &Name) {
            if (!SaveError.isEmpty()) return SaveError;
            Files[Name] = {Port.CalibrationWorkTable, 21};
            return QString();
        };
        // A missing name answers with an error and 0 words. Otherwise the words are laid out as 42
        // little-endian bytes, so the check sees the record as bytes: 500 = 0x01F4 becomes F4 then
        // 01.
        h.ReadCalibrationFromFile = [this, &Port](const QString &Name, const TCalibrationCheck &Check) {
            const auto it = Files.find(Name);
            if (it == Files.end()) return TCalibrationLoad{QStringLiteral("no such file"), 0};
            std::array<uint8_t, 42> bytes{};
            for (size_t i = 0; i < 21; ++i) quillon::SetU16LE(bytes, 2 * i, it->second.first[i]);
            // An empty check skips validation. A non-empty problem is returned before the work
            // table is touched, so a refused open leaves the work table as it was.
            if (Check)
                if (const QString problem = Check(it->second.second, bytes); !problem.isEmpty())
                    return TCalibrationLoad{problem, it->second.second};
            // Only a record that passed the check reaches the work table.
            Port.CalibrationWorkTable = it->second.first;
            return TCalibrationLoad{QString(), it->second.second};
        };
        return h;
    }
};

class TempCalScreen : public ::testing::Test
{
protected:
    // The map image must be filled before the screen is built, because the screen reads it while
    // it is constructed.
    void Make()
    {
        // The ignition map's first ten engine speeds, then its end marker.
        for (int c = 0; c < 48; ++c)
            quillon::SetU16LE(port.MapImage, 15680 + 2 * c, c < 10 ? uint16_t(1000 + 500 * c) : 0xFFFF);
        // Everything the screen reads, the port images and the host's callbacks, is in place
        // before this line.
        screen = std::make_unique<TfrmTempCal>(&port, files.Host(port));
    }
    TfrmTempCal &S() { return *screen; }
    // Finds a component by name in the screen's registry; returns null if the name is absent or
    // the type differs.
    template <class T> T *As(const char *Name) { return S().Components.As<T>(QLatin1String(Name)); }
    QAbstractButton *Button(const char *Name) { return As<QAbstractButton>(Name); }
    void Click(QAbstractButton *B) { QTest::mouseClick(B, Qt::LeftButton); }
    // The window is shown before the page is chosen, so that isVisible on a page's widgets
    // reflects the page.
    void ShowPage(int Page)
    {
        S().show();
        S().PageControl12->setCurrentIndex(Page);
    }

    TVykComPort port;
    CalFiles files;
    quillon::test::ScriptedDialogs dialogs;
    // As the last member, screen is destroyed first, while the port and store its callbacks point
    // at still exist.
    std::unique_ptr<TfrmTempCal> screen;
};

} // namespace

TEST_F(TempCalScreen, TableResolvesAndEveryCommandWorks)
{
    Make();
    screentest::ExpectBuiltWhole(S().Problems);
    screentest::ExpectTableResolves(TempCalTable(), S().FrameContainers());
    EXPECT_EQ(S().FormNumber(), 5);
    EXPECT_EQ(S().windowTitle(), QStringLiteral("Calibration"));
    const char *const pages[] = {"Water Temp Sensors",           "Air Temp Sensors",     "Extern MAP or Baro Sensor",
                                 "Throttle Position Calibration", "G-Sensor Calibration", "Knock Calibration"};
    ASSERT_EQ(S().PageControl12->count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(S().PageControl12->tabText(i), QLatin1String(pages[i]));
    EXPECT_EQ(S().PageControl3->tabText(0), QStringLiteral("Sensitivity and Bias"));
    EXPECT_EQ(S().PageControl4->tabText(1), QStringLiteral("Spectrometer"));
    // The curves' sizes, and the knock chip's design settings before a read.
    EXPECT_EQ(S().WaterCalGrid->ColCount(), 19);
    EXPECT_EQ(S().AirCalGrid->ColCount(), 19);
    // The load curve has 21 points plus a heading column; the temperature curves have 18 points
    // plus one.
    EXPECT_EQ(S().LoadCalGrid->ColCount(), 22);
    EXPECT_EQ(S().KnockThres->ColCount(), 11);
    EXPECT_EQ(S().KnockThres->Cells(1, 0), QStringLiteral("1000"));
    EXPECT_EQ(S().KnockThres->Cells(10, 0), QStringLiteral("5500"));
    // The three knock combos hold the same item counts as the chip's frequency, gain and
    // integrator lists.
    EXPECT_EQ(std::tuple(S().D1->count(), S().D2->count(), S().D3->count()), std::tuple(64, 64, 32));
    EXPECT_EQ(std::tuple(S().D1->currentIndex(), S().D2->currentIndex(), S().D3->currentIndex()), std::tuple(14, 38, 0));
    S().show();
    // An empty description means no command on the screen is left without an effect.
    EXPECT_EQ(quillon::screens::DescribeDeadCommands(quillon::screens::DeadCommands(S())).toStdString(), "");
}

TEST_F(TempCalScreen, ModelSetUpAndThrottleGroups)
{
    Make();
    // Code 70 disables both the G-sensor and knock pages; code 80 enables them again.
    S().InitializeForm(70, 0);
    EXPECT_FALSE(S().PageControl12->isTabEnabled(cpGSensor));
    EXPECT_FALSE(S().PageControl12->isTabEnabled(cpKnock));
    S().InitializeForm(75, 0);  // other codes leave the pages as they are
    EXPECT_FALSE(S().PageControl12->isTabEnabled(cpKnock));
    S().InitializeForm(80, 0);
    EXPECT_TRUE(S().PageControl12->isTabEnabled(cpGSensor));
    EXPECT_TRUE(S().PageControl12->isTabEnabled(cpKnock));

    const struct
    {
        uint16_t Model;
        bool Show80, Show100;
    } cases[] = {{80, true, false}, {90, false, false}, {100, false, true}, {180, false, true}};
    for (const auto &c : cases) {
        port.SetUnitType(c.Model);
        S().show();
        ShowPage(cpThrottle);
        EXPECT_EQ(As<QWidget>("GroupTPS80")->isVisible(), c.Show80) << c.Model;
        EXPECT_EQ(As<QWidget>("GroupTPS100")->isVisible(), c.Show100) << c.Model;
        // Hiding the window lets the next case's show() apply that model's groups.
        S().hide();
    }
}

TEST_F(TempCalScreen, RefreshShowsTheImageInEveryCurveAndControl)
{
    // These image words are set before Make so the first read from the buffer finds them.
    for (uint32_t i = 0; i < 18; ++i) {
        // Water words run 900, 860, …; i=17 gives 900-680=220, the value checked at column 18.
        SetParamWord(port, Loc(row_EngTempCalibration) + 2 * i, uint16_t(900 - 40 * i));
        // Air i=1 gives 800-30=770, the value seen at column 2.
        SetParamWord(port, Loc(row_AirTempCalibration) + 2 * i, uint16_t(800 - 30 * i));
    }
    // Load i=20 gives 100+800=900 at column 21, which is also the chart's last point.
    for (uint32_t i = 0; i < 21; ++i) SetParamWord(port, Loc(row_LoadCalibration) + 2 * i, uint16_t(100 + 40 * i));
    Param(port, row_WaterPullup) = 1; // water pull-up
    quillon::SetU16LE(port.OnChipBlock2Image, 0x50 + 2 * 3, 1234);  // knock threshold, column 4
    port.OnChipBlock2Image[0x22] = 45;                               // NK2
    port.OnChipBlock2Image[0x47] = 1;                                // cylinder 8 on sensor 2
    Make();
    EXPECT_TRUE(S().ReadECUBuffer());
    EXPECT_EQ(S().WaterCalGrid->GetBaseValue(1, 1), 900);
    EXPECT_EQ(S().WaterCalGrid->GetBaseValue(18, 1), 900 - 40 * 17);
    EXPECT_EQ(S().AirCalGrid->GetBaseValue(2, 1), 770);
    EXPECT_EQ(S().LoadCalGrid->GetBaseValue(21, 1), 900);
    EXPECT_EQ(S().KnockThres->GetBaseValue(4, 1), 1234);
    // The knock threshold cell shows its word with two decimals.
    EXPECT_EQ(S().KnockThres->Cells(4, 1), QStringLiteral("1234.00"));
    EXPECT_EQ(As<TVykCombo>("PullupWater")->currentIndex(), 1);
    EXPECT_EQ(S().D2->currentIndex(), 45);
    EXPECT_EQ(As<TVykCombo>("BankCyl8")->currentText(), QStringLiteral("2"));
    // The load curve's chart draws its row.
    EXPECT_EQ(S().LoadChart->PointCount(), 21);
    EXPECT_EQ(S().LoadChart->PointValue(20), 900);
}

TEST_F(TempCalScreen, HeadingsFollowTheUnitsVersionAndLoadSource)
{
    // Unit 1 is Fahrenheit and pressure unit 0 is Kpa, the same codes TempCalHeadings and
    // LoadCalHeadings take.
    port.SetTempConversion(1);
    port.SetPressConversion(0);
    Make();
    EXPECT_EQ(S().WaterCalGrid->Cells(1, 0), QStringLiteral("-4 Deg F"));
    EXPECT_EQ(S().AirCalGrid->Cells(18, 0), QStringLiteral("302 Deg F"));
    EXPECT_EQ(S().LoadCalGrid->Cells(1, 0), QStringLiteral("-100.0 Kpa"));
    // Firmware 15 with a barometric fuel load source: the ECU Setup screen calls
    // SetGridDisplay through the screen protocol.
    port.SetECUVersion(15);
    Param(port, row_LoadSource1) = 1;
    // SetGridDisplay is reached through the protocol interface, the way another screen would call
    // it.
    static_cast<TScreenProtocol &>(S()).SetGridDisplay();
    // Version 15 with load source 1 switches to Hpa from 100 to 1100, matching the logic test's
    // case.
    EXPECT_EQ(S().LoadCalGrid->Cells(1, 0), QStringLiteral("100 Hpa"));
    EXPECT_EQ(S().LoadCalGrid->Cells(21, 0), QStringLiteral("1100 Hpa"));
    // The temperature headings were set once, at creation.
    port.SetTempConversion(2);
    EXPECT_EQ(S().WaterCalGrid->Cells(1, 0), QStringLiteral("-4 Deg F"));
}

TEST_F(TempCalScreen, LoadReadingGoesIntoTheCurrentCellOnlyWhenAcceptable)
{
    Make();
    // Model 100 takes the load reading from input 59; the test below shows model 80 reading input
    // 55.
    port.SetUnitType(100);
    port.RawAtoD[59] = 612;
    port.RawAtoD[55] = 11;
    ShowPage(cpLoad);
    // Nothing read yet on this page.
    Click(Button("AcceptLoad"));
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    // No live datagram yet: no input to read, so no reading to accept; the -100 kPa
    // point keeps what it holds.
    S().LoadCalGrid->SetBaseValue(1, 1, 40);
    // The current cell decides which point an accepted reading goes into.
    S().LoadCalGrid->Grid().SetCurrent(1, 1);
    Click(Button("ReadAtoDLoad"));
    // Without a datagram the read shows "Error", and no reading is kept for the load page.
    EXPECT_EQ(S().AtoD9->text(), QStringLiteral("Error"));
    EXPECT_FALSE(S().Reading(cpLoad));
    Click(Button("AcceptLoad"));
    // The refusal adds a message and leaves the cell at 40.
    EXPECT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_EQ(S().LoadCalGrid->GetBaseValue(1, 1), 40);
    // This call counts as the datagram that makes the inputs readable.
    S().ReadChannelData();  // a datagram
    S().LoadCalGrid->Grid().SetCurrent(3, 1);
    Click(Button("ReadAtoDLoad"));
    EXPECT_EQ(S().AtoD9->text(), QStringLiteral("612"));
    Click(Button("AcceptLoad"));
    EXPECT_EQ(dialogs.Messages.size(), 2u);
    // Column 3 is the third word, at byte offset 4 of the load calibration. An accepted reading
    // updates both the grid and the image.
    EXPECT_EQ(S().LoadCalGrid->GetBaseValue(3, 1), 612);
    EXPECT_EQ(ParamWord(port, Loc(row_LoadCalibration) + 2 * 2), 612);
    // A reading outside the curve's counts is refused.
    port.RawAtoD[59] = 2000;
    Click(Button("ReadAtoDLoad"));
    Click(Button("AcceptLoad"));
    EXPECT_EQ(dialogs.Messages.size(), 3u);
    EXPECT_EQ(ParamWord(port, Loc(row_LoadCalibration) + 2 * 2), 612);
    // Models below 100 read input 55; a reading of the load page is not the water page's.
    port.SetUnitType(80);
    Click(Button("ReadAtoDLoad"));
    EXPECT_EQ(S().AtoD9->text(), QStringLiteral("11"));
    ShowPage(cpWater);
    S().WaterCalGrid->Grid().SetCurrent(1, 1);
    // The kept reading belongs to the load page, so accepting on the water page is refused as a
    // fourth message.
    Click(Button("AcceptWater"));
    EXPECT_EQ(dialogs.Messages.size(), 4u);
}

TEST_F(TempCalScreen, WriteRefusesAnEmptyCellAndSelectsItsColumn)
{
    Make();
    ShowPage(cpWater);
    // Columns 1 to 18 get 101 to 118.
    for (int c = 1; c <= 18; ++c) S().WaterCalGrid->SetBaseValue(c, 1, uint16_t(100 + c));
    S().WaterCalGrid->SetCells(7, 1, QString());
    Click(Button("WriteWater"));
    EXPECT_TRUE(dialogs.Shown(QStringLiteral("Invalid entry in column")));
    // The refused write selects the empty column. Word 0 of the image stays 0, showing that
    // nothing was written.
    EXPECT_EQ(S().WaterCalGrid->Col(), 7);
    EXPECT_EQ(ParamWord(port, Loc(row_EngTempCalibration)), 0);
    S().WaterCalGrid->SetBaseValue(7, 1, 107);
    Click(Button("WriteWater"));
    // Word c holds 101+c, since column c+1 was given 100+(c+1).
    for (uint32_t c = 0; c < 18; ++c) EXPECT_EQ(ParamWord(port, Loc(row_EngTempCalibration) + 2 * c), 101 + c);
}

TEST_F(TempCalScreen, SaveAndOpenGoThroughTheWorkTableAndRestoreTheBindings)
{
    Make();
    ShowPage(cpAir);
    for (int c = 1; c <= 18; ++c) S().AirCalGrid->SetBaseValue(c, 1, uint16_t(500 + c));
    // A .txt choice is saved as air.JCL under the save name rule.
    dialogs.Files.push_back(QStringLiteral("/cal/air.txt"));
    Click(Button("SaveAir"));
    ASSERT_EQ(files.Files.count(QStringLiteral("/cal/air.JCL")), 1u);
    // Index 17 is column 18, which holds 518.
    EXPECT_EQ(files.Files[QStringLiteral("/cal/air.JCL")].first[17], 518);
    ASSERT_EQ(dialogs.FileRequests.size(), 1u);
    EXPECT_EQ(dialogs.FileRequests[0].DefaultExt, QStringLiteral(".JCL"));
    EXPECT_EQ(dialogs.FileRequests[0].Filter, QStringLiteral("VYK Halcyon Calibration files|*.JCL"));
    EXPECT_EQ(dialogs.FileRequests[0].Folder, QStringLiteral("/cal"));
    // An edit after the save writes the air curve's own words, not the work table.
    port.CalibrationWorkTable.fill(0);
    S().AirCalGrid->SetBaseValue(2, 1, 333);
    S().AirCalGrid->WriteToECU(2, 1, true);
    EXPECT_EQ(ParamWord(port, Loc(row_AirTempCalibration) + 2), 333);
    EXPECT_EQ(port.CalibrationWorkTable[1], 0);

    // After a failed save the curve is bound to its own words too.
    files.SaveError = QStringLiteral("disk full");
    dialogs.Files.push_back(QStringLiteral("/cal/b.JCL"));
    Click(Button("SaveAir"));
    // The failed save shows one message with its error text.
    EXPECT_EQ(dialogs.Messages.size(), 1u);
    S().AirCalGrid->SetBaseValue(3, 1, 444);
    S().AirCalGrid->WriteToECU(3, 1, true);
    // Column 3 is at byte offset 4 of the air curve.
    EXPECT_EQ(ParamWord(port, Loc(row_AirTempCalibration) + 4), 444);

    // Opening shows the file's values; the image changes only with "Write to ECU".
    ShowPage(cpWater);
    const uint16_t before = ParamWord(port, Loc(row_EngTempCalibration));
    dialogs.Files.push_back(QStringLiteral("/cal/air.JCL"));
    Click(Button("OpenWater"));
    // Files are not tied to a curve: the air file's first word, 501, opens into the water curve.
    EXPECT_EQ(S().WaterCalGrid->GetBaseValue(1, 1), 501);
    EXPECT_EQ(S().WaterCalGrid->GetBaseValue(18, 1), 518);
    EXPECT_EQ(ParamWord(port, Loc(row_EngTempCalibration)), before);
    S().ReadFromECU();  // the curve reads its own words again
    EXPECT_EQ(S().WaterCalGrid->GetBaseValue(1, 1), before);
}

TEST_F(TempCalScreen, OpenRefusesWhatIsNoCalibrationForTheCurve)
{
    Make();
    ShowPage(cpLoad);
    for (int c = 1; c <= 21; ++c) S().LoadCalGrid->SetBaseValue(c, 1, 7);
    // An 18-word record of 99s is enough for a temperature curve but short of the load curve's 21
    // words.
    std::array<uint16_t, 21> words{};
    words.fill(99);
    files.Files[QStringLiteral("/cal/short.JCL")] = {words, 18};  // a temperature curve's worth
    const struct
    {
        const char *File;
        size_t Messages;
    } cases[] = {{"", 0},                   // cancelled
                 {"/cal/short.txt", 0},     // another extension is ignored
                 {"/cal/missing.JCL", 1},   // fails to load
                 {"/cal/short.JCL", 2}};    // shorter than the load curve
    for (const auto &c : cases) {
        dialogs.Files.push_back(QLatin1String(c.File));
        Click(Button("OpenLoad"));
        EXPECT_EQ(dialogs.Messages.size(), c.Messages) << c.File;
        // Column 5 keeps 7 in every case, whether the open was cancelled, ignored or refused.
        EXPECT_EQ(S().LoadCalGrid->GetBaseValue(5, 1), 7) << c.File;
    }
    // The same file fits a temperature curve.
    ShowPage(cpWater);
    dialogs.Files.push_back(QStringLiteral("/cal/short.JCL"));
    Click(Button("OpenWater"));
    // All 18 water points fit, so column 18 takes 99.
    EXPECT_EQ(S().WaterCalGrid->GetBaseValue(18, 1), 99);
}

TEST_F(TempCalScreen, OpenRefusesAFileWithAWordTheCurveCannotHold)
{
    Make();
    ShowPage(cpWater);
    for (int c = 1; c <= 18; ++c) S().WaterCalGrid->SetBaseValue(c, 1, uint16_t(100 + c));
    const quillon::bound::TValueRange range = S().WaterCalGrid->CellRange();
    // 1024 is the largest word a cell may hold, so 1025 and above are refused and 1024 and 0 load.
    ASSERT_EQ(range.Max, 1024);
    const uint16_t image = ParamWord(port, Loc(row_EngTempCalibration));
    const struct
    {
        const char *File;
        size_t Column;   // the curve's column holding Word (0: none)
        uint16_t Word;
        bool Loads;
    } cases[] = {
        {"/cal/wild.JCL", 3, 60000, false},
        {"/cal/above.JCL", 18, 1025, false},
        {"/cal/first.JCL", 1, 65535, false},
        {"/cal/top.JCL", 18, 1024, true},
        {"/cal/zero.JCL", 1, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        std::array<uint16_t, 21> words{};
        // Every other word is 500, inside the range, so only c.Word decides the outcome; column n
        // holds word n-1.
        words.fill(500);
        words[c.Column - 1] = c.Word;
        files.Files[QLatin1String(c.File)] = {words, 21};
        const size_t messages = dialogs.Messages.size();
        dialogs.Files.push_back(QLatin1String(c.File));
        Click(Button("OpenWater"));
        if (c.Loads) {
            EXPECT_EQ(dialogs.Messages.size(), messages);
            EXPECT_EQ(S().WaterCalGrid->GetBaseValue(int(c.Column), 1), c.Word);
            // The grid is reset to 101 to 118 so the next refused case can check that the grid did
            // not change.
            for (int col = 1; col <= 18; ++col) S().WaterCalGrid->SetBaseValue(col, 1, uint16_t(100 + col));
        } else {
            ASSERT_EQ(dialogs.Messages.size(), messages + 1);
            const QString text = dialogs.Messages.back().Text;
            // The refusal names both the file and the offending word.
            EXPECT_TRUE(text.contains(QLatin1String(c.File)) && text.contains(QString::number(c.Word))) << text.toStdString();
            for (int col = 1; col <= 18; ++col) EXPECT_EQ(S().WaterCalGrid->GetBaseValue(col, 1), 100 + col) << col;
        }
        // Opening, whether accepted or refused, never writes the image.
        EXPECT_EQ(ParamWord(port, Loc(row_EngTempCalibration)), image);
    }
}

TEST_F(TempCalScreen, CalibrationModeCouplesTheTwoBoxes)
{
    Make();
    // Model 180 is used here, and the default buttons below give it the 1350 and 180 settings.
    port.SetUnitType(180);
    ShowPage(cpGSensor);
    EXPECT_FALSE(S().SetOrientation->isEnabled());
    EXPECT_FALSE(S().Bias[0]->isEnabled());
    EXPECT_FALSE(S().StX->isEnabled());
    // Checking CalMode1 also checks CalMode and enables the calibration controls.
    Click(S().CalMode1);
    EXPECT_TRUE(S().CalMode->isChecked());
    EXPECT_TRUE(S().SetOrientation->isEnabled());
    EXPECT_TRUE(S().GForceFilter->isEnabled());
    EXPECT_TRUE(S().Sensitivity[2]->isEnabled());
    EXPECT_TRUE(S().StX->isEnabled());
    EXPECT_TRUE(S().StartDataLog->isEnabled());
    EXPECT_EQ(port.OnChipBlock2Image[0x20], 1);  // the bound box wrote its state
    S().PageControl3->setCurrentIndex(1);
    // Clearing CalMode on the other tab also clears CalMode1 and writes 0 to the same byte.
    Click(S().CalMode);
    EXPECT_FALSE(S().CalMode1->isChecked());
    EXPECT_FALSE(S().SetOrientation->isEnabled());
    EXPECT_FALSE(S().GForceFilter->isEnabled());
    EXPECT_TRUE(S().Bias[0]->isEnabled());  // stays enabled
    EXPECT_EQ(port.OnChipBlock2Image[0x20], 0);

    // Defaults by model, each written.
    Click(Button("DefaultBias"));
    EXPECT_EQ(quillon::GetU16LE(port.OnChipBlock2Image, 0x02), 1350);
    EXPECT_EQ(quillon::GetU16LE(port.OnChipBlock2Image, 0x0C), 180);
    EXPECT_EQ(port.OnChipBlock2Image[0x00], 10);
}

TEST_F(TempCalScreen, GForceLogRecordsLiveAxesAndARowClickCopiesAllOrNothing)
{
    Make();
    ShowPage(cpGSensor);
    S().PageControl3->setCurrentIndex(1);
    Click(S().CalMode);
    port.FGaugesArray[117] = 9;  // the channels the link leaves to log replay are not the axes
    // Channels 120 to 122 are the X, Y and Z axes.
    port.FGaugesArray[120] = 0.25;
    port.FGaugesArray[121] = -0.5;
    port.FGaugesArray[122] = 1;
    S().ReadChannelData();
    // The live label follows X even while nothing is being logged.
    EXPECT_EQ(S().XAxisLable->text(), QStringLiteral("0.25"));
    EXPECT_EQ(S().StringGrid1->rowCount(), 0);
    Click(S().StartDataLog);
    EXPECT_EQ(S().StartDataLog->text(), QStringLiteral("Stop Data Log"));
    // Each datagram while logging adds a row: 0.25 and then 0.75.
    S().ReadChannelData();
    port.FGaugesArray[120] = 0.75;
    S().ReadChannelData();
    Click(S().StartDataLog);
    // After logging stops, a datagram adds no row, so there are two rows.
    S().ReadChannelData();
    ASSERT_EQ(S().StringGrid1->rowCount(), 2);
    EXPECT_EQ(S().StringGrid1->item(1, 0)->text(), QStringLiteral("0.75"));
    EXPECT_EQ(S().StringGrid1->horizontalHeaderItem(2)->text(), QStringLiteral("Z Axis"));

    // Reading the stationary values copies the live axes, so Z becomes 1 from channel 122.
    Click(S().ReadStationary);
    EXPECT_DOUBLE_EQ(S().STZ->value(), 1);
    // The click lands on the centre of the row's first cell, through the viewport.
    const auto clickRow = [this](int Row) {
        const QRect r = S().StringGrid1->visualItemRect(S().StringGrid1->item(Row, 0));
        QTest::mouseClick(S().StringGrid1->viewport(), Qt::LeftButton, {}, r.center());
    };
    clickRow(1);
    EXPECT_DOUBLE_EQ(S().FMX->value(), 0.75);
    EXPECT_DOUBLE_EQ(S().FMY->value(), -0.5);
    // Because one cell of row 0 cannot be read as a number, the whole row is refused with a
    // message and FMX keeps 0.75.
    S().StringGrid1->item(0, 1)->setText(QStringLiteral("x"));
    clickRow(0);
    EXPECT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_DOUBLE_EQ(S().FMX->value(), 0.75);  // nothing copied

    // Showing the screen again switches logging off.
    Click(S().StartDataLog);
    S().hide();
    S().show();
    // LogData is false after the screen is shown again.
    EXPECT_FALSE(S().LogData());
}

TEST_F(TempCalScreen, SetOrientationWritesTheMatrixOrSaysWhyNotAndEndsCalibrationMode)
{
    Make();
    ShowPage(cpGSensor);
    S().PageControl3->setCurrentIndex(1);
    Click(S().CalMode);
    // Stationary (0,0,1) and forward (1,0,1) give the identity matrix, as in the orientation logic
    // test.
    S().STZ->setValue(1);
    S().FMX->setValue(1);
    S().FMZ->setValue(1);
    Click(S().SetOrientation);
    EXPECT_TRUE(dialogs.Messages.empty());
    const int16_t expected[] = {100, 0, 0, 0, 100, 0, 0, 0, 100};
    // The nine signed words start at byte 0x0E, two bytes each.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(int16_t(quillon::GetU16LE(port.OnChipBlock2Image, 0x0E + 2 * i)), expected[i]) << i;
    // A successful write also ends calibration mode and disables the button.
    EXPECT_FALSE(S().CalMode->isChecked());
    EXPECT_FALSE(S().SetOrientation->isEnabled());

    // Directional equal to stationary: nothing written, a message, mode off.
    port.OnChipBlock2Image.fill(0);
    Click(S().CalMode);
    S().FMX->setValue(0);
    // Forward (0,0,1) equals the stationary reading, so there is no forward direction.
    S().FMZ->setValue(1);
    Click(S().SetOrientation);
    EXPECT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(quillon::GetU16LE(port.OnChipBlock2Image, 0x0E), 0);
    EXPECT_FALSE(S().CalMode->isChecked());
}
