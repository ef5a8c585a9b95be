// The auxiliaries screen built offscreen from its table, off line: its pages and
// parts, the analogue inputs' table creation, files and live labels, the digital
// circuits' mode pages, anti-lag, protection and the refresh of lists and pages.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <map>
#include <tuple>
#include <memory>

#include "BoundColour.h"
#include "AuxInLogic.h"
#include "AuxInTable.h"
#include "BoundWidgetUtil.h"
#include "Auxilaries.h"
#include "ByteCodec.h"
#include "ChartKit.h"
#include "GuiTestUtil.h"
#include "LOGCheckBox.h"
#include "LOGEdit.h"
#include "LogSpinEdit.h"
#include "LogTranslationGrid.h"
#include "ParamImage.h"
#include "ScreenCommands.h"
#include "ScreenTableCheck.h"
#include "RoundTrip.h"
#include "ScreenTestUtil.h"
#include "ScriptedDialogs.h"
#include "ShortString.h"
#include "ValueRange.h"
#include "TranslationRecord.h"
#include "TranslationTestUtil.h"
#include "VYKEdit.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"
#include "VykCombo.h"
#include "WaitFor.h"

using namespace quillon::config;
using namespace boundtest;
namespace tr = quillon::translation;

namespace {

using enum quillon::accessors::RowId;
using quillon::test::Loc;
using quillon::test::Param;
using quillon::test::ParamWord;
using quillon::test::SetParamWord;

// Gives a writable view of one input's record inside the port's translation image. Writes through
// the span change TranslationData itself, and the screen reads them on its next ReadECUBuffer.
// Channel is zero-based, so input 1 is channel 0.
std::span<uint8_t> AuxRecord(TVykComPort &Port, int Channel)
{
    // Each record is RecordSize bytes, and records sit end to end: channel 2, which is input 3,
    // starts at byte 2 * RecordSize.
    return std::span<uint8_t>(Port.TranslationData).subspan(size_t(Channel) * tr::RecordSize, tr::RecordSize);
}

// A straight-line table in input Channel + 1's record: counts 406 + 328 i and values
// First + Step i for 11 points, active and named (an empty name: none).
void AuxTable(TVykComPort &Port, int Channel, double First, double Step, const QString &Name)
{
    const std::span<uint8_t> rec = AuxRecord(Port, Channel);
    // Zeroes the whole record first, so nothing from an earlier table stays behind: no points past
    // the eleventh and no tail of a longer name.
    std::fill(rec.begin(), rec.end(), uint8_t(0));
    rec[tr::OffActive] = 1;
    quillon::WriteShortString(rec, tr::OffName, tr::NameCapacity, Name);
    rec[tr::OffColumnCount] = 11;
    for (size_t i = 0; i < 11; ++i) {
        // The counts run from 406 to 406 + 328 * 10 = 3686. The same counts appear in the
        // create-table and threshold tests below, so their worked numbers rest on this spacing.
        quillon::SetU16LE(rec, tr::OffDigitalValue + 2 * i, uint16_t(406 + 328 * i));
        // With First 0 and Step 10, the values run 0, 10, ... 100. With First -100 and Step 12.5,
        // they run from -100 to 25.
        quillon::SetF32LE(rec, tr::OffTranslationValue + 4 * i, float(First + Step * double(i)));
    }
    rec[tr::OffResolution] = 4;
}

// Each test calls Make before it touches S(), because screen stays null until then. Members are
// destroyed in reverse order, so screen goes before port and the temporary folder. This matters
// because the screen keeps a pointer to port.
class AuxScreen : public ::testing::Test
{
protected:
    // Calling Make again, as the looped tests do, builds a new screen over the same port. The
    // records written for the old screen stay in place.
    void Make(uint16_t Model = 180)
    {
        port.SetUnitType(Model);
        // The figures in these tests match millivolts = count / MilliVoltCalc. On a model 180,
        // count 921 gives 921 / 0.8192 ≈ 1124 mV. On a model 80, the same count gives 921 / 0.2048
        // ≈ 4497 mV.
        port.MilliVoltCalc = Model >= 100 ? 0.8192f : 0.2048f;
        TAuxilariesHost host;
        // File dialogs start in the test's temporary folder, and the round-trip test checks this
        // through FileRequests. The lambda captures this, so it is only valid while the fixture
        // lives.
        host.CalibrationFolder = [this] { return folder.path(); };
        screen = std::make_unique<TfrmAuxilaries>(&port, host);
    }
    TfrmAuxilaries &S() { return *screen; }
    template <class T> T *As(const char *Name) { return S().Components.As<T>(QLatin1String(Name)); }
    QWidget *W(const char *Name) { return S().Components.Widget(QLatin1String(Name)); }
    // Presses a named button as a user would. It first asserts that the button exists and is
    // enabled, because a mouse click on a disabled button does nothing and would leave the test
    // quietly checking the old state. A failed ASSERT here only returns from Click, and the test
    // goes on.
    void Click(const char *Name)
    {
        auto *b = qobject_cast<QAbstractButton *>(W(Name));
        ASSERT_NE(b, nullptr) << Name;
        ASSERT_TRUE(b->isEnabled()) << Name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Reads one grid row from column 1 onward. Column 0 holds the row captions ("mV" and
    // "Translation"), so a grid of ColCount 12 gives the 11 point headings.
    static QStringList Headings(const TLogTranslationGrid &G, int Row)
    {
        QStringList out;
        for (int c = 1; c < G.ColCount(); ++c) out << G.Cells(c, Row);
        return out;
    }
    // Enabled by its own flag (the protection groups grey their rows while protection is off).
    bool OwnEnabled(const char *Name) { return !W(Name)->testAttribute(Qt::WA_ForceDisabled); }
    // Looks the page up by its component name and asks whether its tab is shown, not whether the
    // page widget itself is visible.
    bool TabVisible(QTabWidget *Tabs, const char *Page) { return Tabs->isTabVisible(Tabs->indexOf(W(Page))); }
    // Shows the screen with the page of PageControl1 and the page of a page control.
    void ShowPage(int Page)
    {
        S().show();
        S().PageControl1->setCurrentIndex(Page);
        QApplication::processEvents();
    }

    // Stands in for the screen's message boxes and file dialogs. Tests queue file names in Files
    // before a load or save, and read what the screen reported from Messages.
    quillon::test::ScriptedDialogs dialogs;
    // Used as the calibration folder and for the .TRN files the tests write. It is removed when
    // the fixture ends.
    QTemporaryDir folder;
    TVykComPort port;
    std::unique_ptr<TfrmAuxilaries> screen;
};

TEST_F(AuxScreen, TableResolvesAndTheScreenIsWhole)
{
    Make();
    // Every name in the auxiliaries table has to resolve to a widget in the built frames, and
    // ExpectBuiltWhole fails on any problem recorded while building.
    screentest::ExpectTableResolves(AuxilariesTable(&port), S().FrameContainers());
    screentest::ExpectBuiltWhole(S().Problems);
    EXPECT_EQ(S().windowTitle(), "Auxiliaries");
    EXPECT_EQ(S().FormNumber(), 0);
    const QStringList pages = {"&Analog Input Circuits", "&Digital Input Circuits", "&Turbo Antilag Control",
                               "Engine &Protection", "Lambda Input"};
    ASSERT_EQ(S().PageControl1->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i) EXPECT_EQ(S().PageControl1->tabText(i), pages[i]);
    // There are thirteen analogue inputs. Each tab n is headed "ANL In n" and its grid reads
    // channel n - 1.
    ASSERT_EQ(S().PageControl3->count(), 13);
    for (int n = 1; n <= 13; ++n) {
        const auto &in = S().Input(n);
        EXPECT_EQ(S().PageControl3->tabText(n - 1), QStringLiteral("ANL In %1").arg(n));
        ASSERT_NE(in.Grid, nullptr);
        EXPECT_EQ(in.Grid->Channel(), n - 1);
        // On a fresh screen, input 1's grid has 11 columns and the other inputs' grids have 71.
        EXPECT_EQ(in.Grid->ColCount(), n == 1 ? 11 : 71) << n;
        EXPECT_EQ(in.Grid->Cells(0, 0), "mV");
        EXPECT_EQ(in.Grid->Cells(0, 1), "Translation");
        EXPECT_EQ(in.Grid->DisplayChart(), in.Chart) << n;
        // Only inputs 1 to 9 have a pull-up control.
        EXPECT_EQ(in.Pullup != nullptr, n <= 9) << n;
        // Each create-table box stays hidden until its input's create button is pressed.
        EXPECT_FALSE(in.CreateBox->isVisibleTo(in.Page)) << n;
        EXPECT_EQ(in.Points->Value(), 11);
    }
    EXPECT_EQ(S().PageControl4->tabText(S().PageControl4->indexOf(W("TractionPage"))), "Traction Control Set Up");
    EXPECT_FALSE(TabVisible(S().PageControl4, "TractionPage"));
    ASSERT_NE(S().TransAFR, nullptr);
    // The lambda table has 12 columns, which is 11 ratio points after the caption column, headed 0
    // to 5000.
    EXPECT_EQ(S().TransAFR->ColCount(), 12);
    EXPECT_EQ(Headings(*S().TransAFR, 0).first(), "0");
    EXPECT_EQ(Headings(*S().TransAFR, 0).last(), "5000");
    // Every command does something or says why not.
    EXPECT_TRUE(quillon::screens::DeadCommands(S()).empty())
        << quillon::screens::DescribeDeadCommands(quillon::screens::DeadCommands(S())).toStdString();
}

// Button58 opens input 1's create box and Button2 builds from the box's default fields.
TEST_F(AuxScreen, CreateTableOnModel100)
{
    Make(100);
    ShowPage(0);
    Click("Button58");
    EXPECT_TRUE(S().Input(1).CreateBox->isVisible());
    Click("Button2");
    const auto &in = S().Input(1);
    // These headings are stored counts converted back to millivolts, not typed values. Count 406
    // shows as 406 / 0.8192 ≈ 496, count 734 as 896, and count 3686 as 4500.
    EXPECT_EQ(Headings(*in.Grid, 0),
              (QStringList{"496", "896", "1296", "1697", "2097", "2498", "2898", "3298", "3699", "4099", "4500"}));
    EXPECT_EQ(Headings(*in.Grid, 1).first(), "0.00");
    EXPECT_EQ(Headings(*in.Grid, 1).last(), "100.00");
    const auto record = AuxRecord(port, 0);
    // The table is stored as raw counts, 406 to 3686 in steps of 328, which AuxTable also uses.
    EXPECT_EQ(quillon::GetU16LE(record, tr::OffDigitalValue), 406);
    EXPECT_EQ(quillon::GetU16LE(record, tr::OffDigitalValue + 2 * 10), 3686);
    EXPECT_EQ(record[tr::OffColumnCount], 11);
    EXPECT_EQ(record[tr::OffActive], 1);
    EXPECT_TRUE(in.Activate->isChecked());
    // Input 1 closes its box once the table is made.
    EXPECT_FALSE(in.CreateBox->isVisible());
    EXPECT_EQ(in.Chart->PointCount(), 11);
}

// Model 80 is below 100 and so uses MilliVoltCalc 0.2048. The same millivolt range then becomes
// counts 101 to 921.
TEST_F(AuxScreen, CreateTableOnModel80UsesTenBitCounts)
{
    Make(80);
    ShowPage(0);
    // Page index 2 is input 3, whose create button is Button60 and whose build button is Button10.
    S().PageControl3->setCurrentIndex(2);
    Click("Button60");
    const auto &in = S().Input(3);
    in.MinUnits->setText(QStringLiteral("-40"));
    in.MaxUnits->setText(QStringLiteral("160"));
    // A snapshot of every record, so that the loop below can prove the build touched input 3's
    // record alone.
    const std::vector<uint8_t> before(port.TranslationData.begin(), port.TranslationData.end());
    Click("Button10");
    const QStringList shown = Headings(*in.Grid, 0);
    // The ends come back from the counts: 101 / 0.2048 ≈ 493 mV and 921 / 0.2048 ≈ 4497 mV.
    EXPECT_EQ(shown.first(), "493");
    EXPECT_EQ(shown.last(), "4497");
    EXPECT_EQ(Headings(*in.Grid, 1).first(), "-40.00");
    const auto record = AuxRecord(port, 2);
    EXPECT_EQ(quillon::GetU16LE(record, tr::OffDigitalValue), 101);
    EXPECT_EQ(quillon::GetU16LE(record, tr::OffDigitalValue + 2 * 10), 921);
    EXPECT_EQ(record[0], 2);
    // Only input 3's record changed, and its box stays open.
    for (size_t i = 0; i < before.size(); ++i) {
        // i / RecordSize is the record number of byte i, and record 2 is input 3's.
        if (i / tr::RecordSize != 2) {
            ASSERT_EQ(port.TranslationData[i], before[i]) << i;
        }
    }
    EXPECT_TRUE(in.CreateBox->isVisible());
}

TEST_F(AuxScreen, CreateTableRefusesABoxThatMakesNoTable)
{
    Make();
    ShowPage(0);
    Click("Button58");
    const auto &in = S().Input(1);
    const std::vector<uint8_t> before(port.TranslationData.begin(), port.TranslationData.end());
    // A minimum above the maximum is refused, and the message names the Min Millivolts field.
    in.MinMv->setText(QStringLiteral("4500"));
    in.MaxMv->setText(QStringLiteral("500"));
    Click("Button2");
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Messages[0].Text.contains("Min Millivolts")) << dialogs.Messages[0].Text.toStdString();
    in.MinMv->setText(QStringLiteral("500"));
    // A maximum of 6000 mV is also refused with a message. The record image is left as it was and
    // Activate stays off.
    in.MaxMv->setText(QStringLiteral("6000"));
    Click("Button2");
    EXPECT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), port.TranslationData.begin()));
    EXPECT_FALSE(in.Activate->isChecked());
    // The points spin holds what a record keeps.
    in.Points->setFocus();
    // Fifteen steps up from 11 stop at 20, the most points a record keeps.
    for (int i = 0; i < 15; ++i) in.Points->stepBy(1);
    EXPECT_EQ(in.Points->Value(), 20);
}

TEST_F(AuxScreen, TranslationFileRoundTripAndRefusedFiles)
{
    Make(100);
    ShowPage(0);
    // Builds input 1's default table, so there is something to save with Button5.
    Click("Button58");
    Click("Button2");
    // A count of 1 survives the file (it shows as 1 mV).
    auto *grid = S().Input(1).Grid;
    const QString file = folder.filePath(QStringLiteral("sensor.Trn"));
    dialogs.Files.push_back(file);
    Click("Button5");
    ASSERT_TRUE(QFile::exists(file));
    // The save dialog was opened in the calibration folder that Make gave the host.
    EXPECT_EQ(dialogs.FileRequests.back().Folder, folder.path());
    // Nothing of saving reaches the ECU's record.
    std::fill(port.TranslationData.begin(), port.TranslationData.begin() + 256, uint8_t(0));
    // Page index 1 is input 2, and Button6 loads the file into it.
    S().PageControl3->setCurrentIndex(1);
    dialogs.Files.push_back(file);
    Click("Button6");
    const auto &two = S().Input(2);
    EXPECT_EQ(Headings(*two.Grid, 0), Headings(*grid, 0));
    EXPECT_EQ(Headings(*two.Grid, 1), Headings(*grid, 1));
    // Offset + 4 is point 3, whose count is 406 + 2 * 328 = 1062, the same count input 1 was built
    // with.
    EXPECT_EQ(quillon::GetU16LE(AuxRecord(port, 1), tr::OffDigitalValue + 4), 1062);
    EXPECT_EQ(AuxRecord(port, 1)[tr::OffColumnCount], 11);
    EXPECT_TRUE(two.Activate->isChecked());
    EXPECT_EQ(two.Points->Value(), 11);
    // Loading into input 2 wrote only input 2's record. Input 1's record keeps the zero point
    // count the fill left.
    EXPECT_EQ(AuxRecord(port, 0)[tr::OffColumnCount], 0);

    // A file of another kind, and a lambda table's file into an input, are refused.
    const auto before = port.TranslationData;
    const QString other = folder.filePath(QStringLiteral("sensor.txt"));
    // The same content under a .txt name is refused only because of its extension.
    QFile::copy(file, other);
    dialogs.Files.push_back(other);
    Click("Button6");
    ASSERT_FALSE(dialogs.Messages.empty());
    EXPECT_TRUE(dialogs.Messages.back().Text.contains(".TRN"));
    // The lambda table is on page 4. The file is saved with a lower-case .trn name, and that save
    // succeeds.
    S().PageControl1->setCurrentIndex(4);
    const QString lambda = folder.filePath(QStringLiteral("lambda.trn"));
    dialogs.Files.push_back(lambda);
    QApplication::processEvents();
    S().SaveLambdaTable();
    ASSERT_TRUE(QFile::exists(lambda));
    dialogs.Files.push_back(lambda);
    const size_t messages = dialogs.Messages.size();
    S().LoadInput(2);
    // Exactly one message, and no record changed, when a lambda file is loaded into an input.
    EXPECT_EQ(dialogs.Messages.size(), messages + 1);
    EXPECT_EQ(port.TranslationData, before);
    // An input table loaded as lambda table would make ratios of counts: refused.
    dialogs.Files.push_back(file);
    S().LoadLambdaTable();
    EXPECT_EQ(dialogs.Messages.size(), messages + 2);
    EXPECT_TRUE(dialogs.Messages.back().Text.contains("air/fuel")) << dialogs.Messages.back().Text.toStdString();
}

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A point count left empty.
constexpr int kNoCount = std::numeric_limits<int>::min();

// A translation-table file of one table: row 0 the counts with the point count, row 1
// the values; either row left out when RowMissing names it.
QString WriteTrnFile(const QString &Name, const std::vector<double> &Counts, const std::vector<double> &Values,
                     int ColumnCount, int RowMissing = -1)
{
    // The counts row comes first. The point count is written by editing the current record, which
    // at that moment is the counts row just added. RowMissing 0 leaves out both the counts and the
    // point count.
    TClientDataSet file;
    transtest::CreateTrnTable(file);
    if (RowMissing != 0) {
        transtest::AddRow(file, "ANLINPUT", 0, Counts);
        if (ColumnCount != kNoCount) {
            file.Edit();
            file.FieldByName(QStringLiteral("ColumnCount"))->SetAsInteger(ColumnCount);
            file.Post();
        }
    }
    // RowMissing 1 leaves out the values row, which gives the "no translated values" case.
    if (RowMissing != 1) transtest::AddRow(file, "ANLINPUT", 1, Values);
    file.SaveToFile(Name);
    return Name;
}

// A file whose fields are all text: a point count or a point that is no number.
QString WriteTextTrnFile(const QString &Name, const QString &ColumnCount, const QString &SecondCount)
{
    // Every column here is text, including the point count, so the loader meets text where it
    // expects a number. The file has five points, with values 0, 10, 20, 30 and 40.
    TClientDataSet file;
    file.FieldDefs().Add(QStringLiteral("RecordType"), ftString, 20);
    file.FieldDefs().Add(QStringLiteral("RowNumber"), ftInteger);
    file.FieldDefs().Add(QStringLiteral("ColumnCount"), ftString, 10);
    for (int k = 0; k < 5; ++k) file.FieldDefs().Add(QStringLiteral("Col_%1").arg(k), ftString, 10);
    file.CreateDataSet();
    // Only the second count is taken from SecondCount, so a bad entry shows up as point 2.
    const QStringList counts{"500", SecondCount, "1500", "2000", "2500"};
    for (int row : {0, 1}) {
        file.Append();
        file.FieldByName(QStringLiteral("RecordType"))->SetAsString(QStringLiteral("ANLINPUT"));
        file.FieldByName(QStringLiteral("RowNumber"))->SetAsInteger(row);
        if (row == 0) file.FieldByName(QStringLiteral("ColumnCount"))->SetAsString(ColumnCount);
        for (int k = 0; k < 5; ++k)
            file.FieldByName(QStringLiteral("Col_%1").arg(k))->SetAsString(row == 0 ? counts[k] : QString::number(10 * k));
        file.Post();
    }
    file.SaveToFile(Name);
    return Name;
}

// Rising(5, 0, 10) gives 0, 10, 20, 30, 40.
std::vector<double> Rising(int Count, double From, double Step)
{
    std::vector<double> out;
    for (int k = 0; k < Count; ++k) out.push_back(From + Step * k);
    return out;
}

} // namespace

TEST_F(AuxScreen, ATranslationFileWithABadValueIsRefusedAndChangesNothing)
{
    Make();
    ShowPage(0);
    const auto &in = S().Input(4);
    // What the screen shows before: a table of 5 points loaded from a good file.
    const std::vector<double> counts{500, 1000, 1500, 2000, 2500}, values{0, 10, 20, 30, 40};
    // A good five-point file is loaded first, so the test has a table on screen to compare against
    // after each refusal.
    dialogs.Files.push_back(WriteTrnFile(folder.filePath(QStringLiteral("good.TRN")), counts, values, 5));
    S().LoadInput(4);
    ASSERT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join("\n").toStdString();
    // Activate is turned off so that the test can see whether a refused load switches it on.
    in.Activate->SetChecked(false);
    const QStringList shownCounts = Headings(*in.Grid, 0), shownValues = Headings(*in.Grid, 1);
    const auto translations = port.TranslationData;
    const auto parameters = port.ParameterImage;
    const int points = in.Points->Value();

    // Copies the vector with one entry replaced, so that each case differs from the good file in
    // one place.
    const auto with = [](std::vector<double> V, size_t At, double Value) {
        V[At] = Value;
        return V;
    };
    const struct
    {
        const char *Name;
        std::vector<double> Counts, Values;
        int ColumnCount;
        int RowMissing;
        const char *Says;
    } cases[] = {
        {"point count 0", counts, values, 0, -1, "point count is 0"},
        {"point count -5", counts, values, -5, -1, "point count is -5"},
        {"point count empty", counts, values, kNoCount, -1, "point count is empty"},
        {"point count 1", counts, values, 1, -1, "point count is 1"},
        {"point count 2", counts, values, 2, -1, "point count is 2"},
        {"point count above the points held", counts, values, 8, -1, "point count is 8, but it holds 5"},
        {"point count above a grid's", Rising(71, 10, 50), Rising(71, 0, 1), 71, -1, "point count is 71"},
        {"count not a number", with(counts, 2, kNaN), values, 5, -1, "point 3 is nan"},
        {"count below zero", with(counts, 0, -50), values, 5, -1, "point 1 is -50"},
        {"count beyond a word", with(counts, 4, 70000), values, 5, -1, "point 5 is 70000"},
        {"count beyond the input", with(counts, 4, 6000), values, 5, -1, "point 5 is 6000"},
        {"counts falling", with(counts, 2, 900), values, 5, -1, "point 3 (900)"},
        {"counts equal", with(counts, 2, 1000), values, 5, -1, "point 3 (1000)"},
        {"value not a number", counts, with(values, 1, kNaN), 5, -1, "point 2 is nan"},
        {"value infinite", counts, with(values, 1, kInf), 5, -1, "point 2 is inf"},
        {"value beyond a Single", counts, with(values, 3, 1e300), 5, -1, "point 4 is 1e+300"},
        {"value beyond a record's, by a Single", counts, with(values, 3, 3e38), 5, -1, "point 4 is 3e+38"},
        {"value one past the top", counts, with(values, 3, 100000), 5, -1, "point 4 is 100000"},
        {"value one past the bottom", counts, with(values, 0, -100000), 5, -1, "point 1 is -100000"},
        {"value missing", counts, {0, 10, 20, 30}, 5, -1, "point 5 has no translated value"},
        {"no value row", counts, values, 5, 1, "no translated values"},
        {"no count row", counts, values, 5, 0, "no A/D counts"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The messages are cleared each time round, so the single-message check counts only this
        // case's message. Each case overwrites the same bad.TRN file.
        dialogs.Messages.clear();
        dialogs.Files.push_back(
            WriteTrnFile(folder.filePath(QStringLiteral("bad.TRN")), c.Counts, c.Values, c.ColumnCount, c.RowMissing));
        S().LoadInput(4);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        const QString text = dialogs.Messages[0].Text;
        EXPECT_TRUE(text.contains("bad.TRN") && text.contains(QLatin1String(c.Says))) << text.toStdString();
        EXPECT_EQ(Headings(*in.Grid, 0), shownCounts);
        EXPECT_EQ(Headings(*in.Grid, 1), shownValues);
        // Both the translation records and the parameter image must stay byte for byte as they
        // were.
        EXPECT_TRUE(port.TranslationData == translations);
        EXPECT_TRUE(port.ParameterImage == parameters);
        EXPECT_FALSE(in.Activate->isChecked());
        EXPECT_EQ(in.Points->Value(), points);
    }
    // Fields of the wrong type: a point count or a count that is no number.
    for (const auto &[count, second, says] : {std::tuple{"five", "1000", "five"}, std::tuple{"5", "abc", "abc"}}) {
        SCOPED_TRACE(says);
        dialogs.Messages.clear();
        dialogs.Files.push_back(WriteTextTrnFile(folder.filePath(QStringLiteral("text.TRN")), QLatin1String(count),
                                                 QLatin1String(second)));
        S().LoadInput(4);
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_TRUE(dialogs.Messages[0].Text.contains("text.TRN") && dialogs.Messages[0].Text.contains(QLatin1String(says)))
            << dialogs.Messages[0].Text.toStdString();
        EXPECT_TRUE(port.TranslationData == translations);
        EXPECT_EQ(Headings(*in.Grid, 0), shownCounts);
    }
}

TEST_F(AuxScreen, ALambdaFileWithARatioOutsideTheTableIsRefusedAndChangesNothing)
{
    Make();
    ShowPage(4);
    // The lambda table's bytes start at this offset inside OnChipBlock2Image, one byte per point.
    constexpr size_t afr = Loc(row_AFRTrans) - TVykComPort::Block2Base;
    const std::vector<double> ratios = Rising(11, 10.5, 0.6);
    const auto write = [&](const std::vector<double> &Values) {
        // A lambda file has only a values row. RowMissing 0 drops the counts row and leaves no
        // point count.
        return WriteTrnFile(folder.filePath(QStringLiteral("lambda.TRN")), {}, Values, kNoCount, 0);
    };
    // A good file: each ratio reaches the ECU as ten times itself.
    auto good = ratios;
    // Ratios run 10.5, 11.1, ... 16.5. Point 8 is set to 14.7 so that one stored byte, 147, can be
    // checked on its own.
    good[7] = 14.7;
    dialogs.Files.push_back(write(good));
    S().LoadLambdaTable();
    ASSERT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join("\n").toStdString();
    EXPECT_EQ(port.OnChipBlock2Image[afr + 7], 147);
    EXPECT_EQ(port.OnChipBlock2Image[afr + 0], 105);
    // Column 8 is point 8, which is index 7, because column 0 holds the row captions.
    EXPECT_EQ(S().TransAFR->Cells(8, 1), "14.70");
    // A snapshot of the image after the good load, compared against after each refused file.
    const auto block2 = port.OnChipBlock2Image;
    const QStringList shown = Headings(*S().TransAFR, 1);

    const auto with = [&](size_t At, double Value) {
        auto v = ratios;
        v[At] = Value;
        return v;
    };
    const struct
    {
        const char *Name;
        std::vector<double> Values;
        const char *Says;
    } cases[] = {
        {"one ratio not a number", with(3, kNaN), "point 4 holds nan"},
        {"every ratio not a number", std::vector<double>(11, kNaN), "point 1 holds nan"},
        {"infinite", with(10, kInf), "point 11 holds inf"},
        {"above the table", with(0, 25.6), "point 1 holds 25.6"},
        {"below the table", with(5, 7.9), "point 6 holds 7.9"},
        {"a ratio missing", Rising(10, 10.5, 0.6), "point 11 holds 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        dialogs.Messages.clear();
        dialogs.Files.push_back(write(c.Values));
        S().LoadLambdaTable();
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        const QString text = dialogs.Messages[0].Text;
        EXPECT_TRUE(text.contains("lambda.TRN") && text.contains(QLatin1String(c.Says)) && text.contains("air/fuel"))
            << text.toStdString();
        EXPECT_TRUE(port.OnChipBlock2Image == block2);
        EXPECT_EQ(Headings(*S().TransAFR, 1), shown);
    }

    // A ratio typed into the table is stored as ten times itself.
    S().TransAFR->SetCells(3, 1, QStringLiteral("12.3"));
    S().TransAFR->Grid().SetCurrent(3, 1);
    // The grid's key handler is called with 'R' on the current cell, and this stores the typed
    // 12.3 in the lambda table.
    S().TransAFR->SGKeyPress(u'R');
    // Column 3 is point 3, which is byte afr + 2, and 12.3 is stored as 123.
    EXPECT_EQ(port.OnChipBlock2Image[afr + 2], 123);
}

TEST_F(AuxScreen, EveryLambdaPointAndTranslationCountShownAndEnteredAgainKeepsItsRaw)
{
    // The lambda table's ratios (ten times the ratio, 8.0 to 25.5), and a translation
    // point's count between its neighbours shown in millivolts of a 10-bit and of a
    // 12-bit input, each entered again through the grid's Enter key.
    constexpr size_t afr = 0x13F8B0 - TVykComPort::Block2Base;
    struct Case
    {
        const char *name;
        uint16_t model;
        bool lambda;
    };
    const Case cases[] = {{"lambda ratio", 180, true}, {"count, 12-bit input", 180, false}, {"count, 10-bit input", 80, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The screen is rebuilt for each case's model over the same port, and AuxTable resets
        // record 0 each time.
        Make(c.model);
        AuxTable(port, 0, 0, 10, QStringLiteral("Oil Press"));
        // Counts spread over the input's range; point 4 walks between its neighbours.
        const std::span<uint8_t> rec = AuxRecord(port, 0);
        // A 12-bit input spaces its counts 328 apart and a 10-bit input 82 apart, so the eleven
        // counts run spacing to 11 * spacing.
        const int spacing = c.model >= 100 ? 328 : 82;
        for (size_t i = 0; i < 11; ++i)
            quillon::SetU16LE(rec, tr::OffDigitalValue + 2 * i, uint16_t(spacing + spacing * int(i)));
        // The lambda bytes run 100 to 200, which is ratios 10.0 to 20.0.
        for (size_t i = 0; i < 11; ++i) port.OnChipBlock2Image[afr + i] = uint8_t(100 + 10 * i);
        S().ReadECUBuffer();
        TLogTranslationGrid &g = c.lambda ? *S().TransAFR : *S().Input(1).Grid;
        const int col = 4, row = c.lambda ? 1 : 0;
        // Point 4 is index 3 and sits between counts 3 * spacing and 5 * spacing, so its count
        // walks every value strictly between them. A lambda byte walks the table's whole range, 80
        // to 255.
        const int first = c.lambda ? 80 : 3 * spacing + 1, last = c.lambda ? 255 : 5 * spacing - 1;
        const auto stored = [&]() -> int {
            return c.lambda ? port.OnChipBlock2Image[afr + 3] : quillon::GetU16LE(rec, tr::OffDigitalValue + 2 * 3);
        };
        // The cell and the chart's label keep the text shown before Enter.
        QString shown;
        std::string textFaults;
        int textFaultCount = 0;
        // Each raw value is written and read in, and the shown text is captured. Then Enter is
        // pressed and the raw value now stored is returned. An empty result means no raw value
        // changed on the way through.
        const std::string faults = screentest::SweepFaults(
            first, last, 1, 5,
            [&](int Raw) {
                if (c.lambda) port.OnChipBlock2Image[afr + 3] = uint8_t(Raw);
                else quillon::SetU16LE(rec, tr::OffDigitalValue + 2 * 3, uint16_t(Raw));
                S().ReadECUBuffer();
                g.Grid().SetCurrent(col, row);
                shown = g.Cells(col, row);
                return shown;
            },
            [&] {
                screentest::PressAndReleaseEnter(g);
                // The report stops at five differing texts, so that a broken conversion does not
                // flood the failure output.
                if (g.Cells(col, row) != shown && textFaultCount++ < 5)
                    textFaults += QStringLiteral("'%1' became '%2'; ").arg(shown, g.Cells(col, row)).toStdString();
                return stored();
            });
        EXPECT_EQ(faults, "");
        EXPECT_EQ(textFaults, "");
    }
}

// A whole number of millivolts typed into a heading is stored as the nearest count,
// so where a count shows that number the heading shows it as typed (a count is 1.22
// mV on a 12-bit input: the count below 1300 mV shows as 1299).
TEST_F(AuxScreen, MillivoltsTypedIntoAHeadingShowAsTyped)
{
    Make(180);
    AuxTable(port, 0, 0, 10, QStringLiteral("Oil Press"));
    const std::span<uint8_t> rec = AuxRecord(port, 0);
    // Counts 328, 656, ... 3608, so point 4 (column 4) holds 1312.
    for (size_t i = 0; i < 11; ++i) quillon::SetU16LE(rec, tr::OffDigitalValue + 2 * i, uint16_t(328 + 328 * int(i)));
    S().ReadECUBuffer();
    TLogTranslationGrid &g = *S().Input(1).Grid;
    // Point 4 lies between the counts 984 and 1640.
    const struct
    {
        const char *Typed;
        int Count;
    } cases[] = {{"1300", 1065}, {"1700", 1393}, {"2000", 1638}};
    for (const auto &c : cases) {
        g.Grid().SetCurrent(4, 0);
        g.SetCells(4, 0, QString::fromLatin1(c.Typed));
        screentest::PressAndReleaseEnter(g);
        EXPECT_EQ(quillon::GetU16LE(rec, tr::OffDigitalValue + 2 * 3), c.Count) << c.Typed;
        S().ReadECUBuffer();
        EXPECT_EQ(g.Cells(4, 0), QString::fromLatin1(c.Typed));
    }
    // No typed value in this range raised a message.
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join("\n").toStdString();
}

TEST_F(AuxScreen, CreateTableChecksEveryFieldBeforeBuilding)
{
    Make();
    ShowPage(0);
    Click("Button58");
    const auto &in = S().Input(1);
    const auto before = port.TranslationData;
    const struct
    {
        const char *MinMv, *MaxMv, *MinUnits, *MaxUnits;
        const char *Says;
    } cases[] = {
        {"500", "4500", "0", "1e39", "1e+39"},
        {"500", "4500", "-1e39", "100", "-1e+39"},
        {"500", "4500", "-3e38", "3e38", "-3e+38"},
        // One past the values a record holds at either end.
        {"500", "4500", "0", "100000", "100000"},
        {"500", "4500", "-100000", "0", "-100000"},
        {"500", "4500", "0", "nan", "Max Units"},
        {"nan", "4500", "0", "100", "illivolts"},
        {"500", "4500", "0", "abc", "abc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Says);
        dialogs.Messages.clear();
        in.MinMv->setText(QLatin1String(c.MinMv));
        in.MaxMv->setText(QLatin1String(c.MaxMv));
        in.MinUnits->setText(QLatin1String(c.MinUnits));
        in.MaxUnits->setText(QLatin1String(c.MaxUnits));
        Click("Button2");
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_TRUE(dialogs.Messages[0].Text.contains(QLatin1String(c.Says))) << dialogs.Messages[0].Text.toStdString();
        // A refused build leaves every record as it was and does not switch the input on.
        EXPECT_TRUE(port.TranslationData == before);
        EXPECT_FALSE(in.Activate->isChecked());
    }
    // The widest range a record holds builds.
    in.MinMv->setText(QStringLiteral("500"));
    in.MaxMv->setText(QStringLiteral("4500"));
    in.MinUnits->setText(QStringLiteral("-99999.99"));
    in.MaxUnits->setText(QStringLiteral("99999.99"));
    dialogs.Messages.clear();
    Click("Button2");
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
    // With the widest range, the last of the 11 points, index 10, holds the top value exactly as a
    // float.
    EXPECT_FLOAT_EQ(quillon::GetF32LE(AuxRecord(port, 0), tr::OffTranslationValue + 4 * 10), 99999.99f);
}

TEST_F(AuxScreen, DigitalCircuitPagesFollowTheirModes)
{
    Make();
    Param(port, row_DigIn1Mode) = 12; // circuit 1: pulse input
    Param(port, row_DigIn3Mode) = 7;  // circuit 3: trans-brake, not on its short list
    Param(port, row_DigIn2Mode) = 6;  // circuit 2: gear change ignition cut
    // A mode value the short list lacks is still read: the combo takes the outside-its-record
    // colour.
    EXPECT_TRUE(S().ReadECUBuffer());
    EXPECT_EQ(As<QTabWidget>("PageControl13")->currentIndex(), 5);
    EXPECT_EQ(As<QTabWidget>("PageControl15")->currentIndex(), 0);
    EXPECT_EQ(As<TVykCombo>("AuxInputMode3")->Color(), quillon::bound::clOutsideRecord);
    EXPECT_EQ(As<QTabWidget>("PageControl14")->currentIndex(), 3);
    EXPECT_EQ(S().Components.CaptionLabel("AuxRevLim2")->text(), "Gear cut above rev");
    EXPECT_FALSE(W("Label330")->isHidden());
    // Circuit 2's gear-cut mode enables its own cut control. The control named ignitioncut stays
    // disabled.
    EXPECT_TRUE(W("IgnitionCut2")->isEnabled());
    EXPECT_FALSE(W("ignitioncut")->isEnabled());
    // Circuit 1's own labels stayed as they were.
    EXPECT_EQ(S().Components.CaptionLabel("AuxRevLim")->text(), "2 Step Rev Limit");
    EXPECT_TRUE(W("Label329")->isHidden());

    // The speed pulse mode shows the distance controls.
    auto *pulse = As<TVykCombo>("PulseInput1Mode");
    // Item 2 of the pulse mode list relabels the count field and shows Param1_1. Item 0 restores
    // "Divider" and hides it.
    pulse->SetItemIndex(2);
    EXPECT_EQ(S().Components.CaptionLabel("PulseCount1")->text(), "Pulses per revolution");
    EXPECT_FALSE(W("Param1_1")->isHidden());
    pulse->SetItemIndex(0);
    EXPECT_EQ(S().Components.CaptionLabel("PulseCount1")->text(), "Divider");
    EXPECT_TRUE(W("Param1_1")->isHidden());
}

TEST_F(AuxScreen, ProtectionIgnoreAndAlarm)
{
    Make();
    Param(port, row_EngineProtectActive) = 1;
    Param(port, row_EngineProtectAFR2Thresh) = 100;
    Param(port, row_EngineProtectActivation) = 5;
    S().ReadECUBuffer();
    ShowPage(3);
    // Protection is active, so the threshold group is enabled.
    EXPECT_TRUE(W("ThresholdGroup")->isEnabled());
    auto *ignore = As<QCheckBox>("CheckBox2");
    EXPECT_TRUE(ignore->isEnabled());
    // The AFR 2 threshold is 100, which is non-zero, so its ignore box is enabled and unticked.
    EXPECT_FALSE(ignore->isChecked());
    // A zero threshold (read) is ignored: its box ticked and greyed.
    EXPECT_TRUE(As<QCheckBox>("CheckBox3")->isChecked());
    EXPECT_FALSE(As<QCheckBox>("CheckBox3")->isEnabled());
    // Clicking the box writes 0 to the threshold, which then reads as ignored: ticked and greyed,
    // like CheckBox3.
    QTest::mouseClick(ignore, Qt::LeftButton);
    EXPECT_EQ(Param(port, row_EngineProtectAFR2Thresh), 0);
    EXPECT_TRUE(ignore->isChecked());
    EXPECT_FALSE(ignore->isEnabled());

    auto *alarm = As<TVykCombo>("VykCombo38");
    // Activation 5 selects this item. The spelling is the list's own.
    EXPECT_EQ(alarm->currentText(), "Acivated on Analog 5");
    // Button1 writes 0 to the activation, and the combo follows with "Not Activated".
    Click("Button1");
    EXPECT_EQ(Param(port, row_EngineProtectActivation), 0);
    EXPECT_EQ(alarm->currentText(), "Not Activated");

    As<QCheckBox>("VYKCheckBox23")->setChecked(false);
    // Unticking VYKCheckBox23 greys both the threshold and the condition groups.
    EXPECT_FALSE(W("ThresholdGroup")->isEnabled());
    EXPECT_FALSE(W("ProtectConditions")->isEnabled());
}

TEST_F(AuxScreen, RefreshKeepsListsAndFollowsTheModel)
{
    Make(100);
    Param(port, row_LoadSource2) = 2;
    // Repeated show and hide must not refill the lists into longer ones: the counts below are
    // those of a single fill.
    for (int i = 0; i < 10; ++i) {
        S().show();
        S().hide();
    }
    EXPECT_EQ(As<TVykCombo>("OffKPA")->count(), 256);
    EXPECT_EQ(As<TVykCombo>("OpRange")->count(), 63);
    EXPECT_EQ(As<TVykCombo>("OpRange100")->count(), 63);
    // A model 100 hides input 9's tab and shows input 13's. Load source 2 shows the second lambda
    // page instead of the first.
    EXPECT_FALSE(TabVisible(S().PageControl3, "AnlIn9"));
    EXPECT_TRUE(TabVisible(S().PageControl3, "AnlIn13"));
    EXPECT_TRUE(TabVisible(S().PageControl12, "LambdaPage2"));
    EXPECT_FALSE(TabVisible(S().PageControl12, "LambdaPage1"));
    Param(port, row_LoadSource1) = 10;
    port.SetPressConversion(1);
    S().ReadECUBuffer();
    // After load source 10 and pressure conversion 1 are read, the operating range list has 81
    // items and the pressure list is in Psi.
    EXPECT_EQ(As<TVykCombo>("OpRange")->count(), 81);
    EXPECT_EQ(As<TVykCombo>("OffKPA")->itemText(1), "-14.21 Psi");

    port.SetUnitType(80);
    // Rebuilding for a model 80 hides input 5's tab, shows the first lambda page, and disables
    // VykCombo15 by its own flag.
    S().InitializeForm(80, 16);
    S().ReadECUBuffer();
    EXPECT_FALSE(TabVisible(S().PageControl3, "AnlIn5"));
    EXPECT_TRUE(TabVisible(S().PageControl12, "LambdaPage1"));
    EXPECT_FALSE(TabVisible(S().PageControl12, "LambdaPage2"));
    EXPECT_FALSE(OwnEnabled("VykCombo15"));
}

TEST_F(AuxScreen, LiveLabelsShowCountsAndMillivolts)
{
    for (uint16_t model : {80, 180}) {
        Make(model);
        // Raw slot 51 is what input 1's labels show and slot 63 is what input 13's show.
        port.RawAtoD[51] = 921;
        port.RawAtoD[63] = 3686;
        S().ReadChannelData();
        EXPECT_EQ(S().Input(1).RawAD->text(), "921");
        // 921 / 0.8192 ≈ 1124 mV on a model 180, and 921 / 0.2048 ≈ 4497 mV on a model 80.
        EXPECT_EQ(S().Input(1).MVolts->text(), model >= 100 ? "1124" : "4497") << model;
        // Another input's labels show its latest count once its page shows.
        S().PageControl3->setCurrentIndex(12);
        EXPECT_EQ(S().Input(13).RawAD->text(), "3686");
        EXPECT_EQ(S().Input(13).MVolts->text(), model >= 100 ? "4500" : "17998") << model;
        port.RawAtoD[63] = 10;
        S().ReadChannelData();
        EXPECT_EQ(S().Input(13).RawAD->text(), "10");
    }
}

TEST_F(AuxScreen, LiveLabelsLookLikePlainLabels)
{
    Make();
    ShowPage(0);
    const TfrmAuxilaries::TInputPage &in = S().Input(1);
    // A plain label of the same size and text beside it, as the page had them.
    QLabel plain(in.RawAD->parentWidget());
    plain.setFixedSize(in.RawAD->size());
    plain.setAutoFillBackground(true);
    plain.show();
    // The live count label is as tall as a plain label showing "0" would want to be.
    EXPECT_EQ(in.RawAD->height(), QLabel(QStringLiteral("0"), in.RawAD->parentWidget()).sizeHint().height());
    // A negative count (-1) and the 12-bit top (4095) are included, so that the longest texts are
    // compared too.
    for (int16_t raw : {0, -1, 7, 921, 4095}) {
        port.RawAtoD[51] = raw;
        S().ReadChannelData();
        for (auto *live : {in.RawAD, in.MVolts}) {
            SCOPED_TRACE(live->text().toStdString());
            plain.setText(live->text());
            // The live label must draw exactly what a plain QLabel with the same text draws.
            EXPECT_TRUE(live->grab().toImage() == plain.grab().toImage());
        }
    }
}

// Counts every widget's paint events and the layout requests of the application.
class PaintCounter : public QObject
{
public:
    // Installed on the application, so it sees every widget's events. It is removed in the
    // destructor so that no filter outlives the test.
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint) ++Paints[Watched];
        if (Event->type() == QEvent::LayoutRequest) ++LayoutRequests;
        // Returning false lets every event through, so counting never changes what the screen
        // does.
        return false;
    }
    void Clear()
    {
        Paints.clear();
        LayoutRequests = 0;
    }
    // Keyed by the object painted. operator[] on an object not yet present adds it with 0.
    std::map<QObject *, int> Paints;
    int LayoutRequests = 0;
};

TEST_F(AuxScreen, LiveLabelsRepaintOnlyWhenTheirTextChangesAndLeaveNothingBehind)
{
    Make();
    ShowPage(0);
    const TfrmAuxilaries::TInputPage &in = S().Input(1);
    QWidget *group = in.RawAD->parentWidget();
    PaintCounter counter;
    // Until the shown window has laid itself out and painted: the layouts of nested
    // page controls settle one posted request at a time.
    ASSERT_TRUE(quillon::test::WaitFor([&] {
        counter.Clear();
        QApplication::processEvents();
        return counter.Paints.empty() && counter.LayoutRequests == 0;
    }));
    // Long and short counts in turn: a shorter text must not keep the old one's digits.
    struct Case
    {
        int16_t Raw;
        bool Repaints;
    };
    // The same count twice in a row must not repaint. Each change must repaint only the two
    // labels, including the short 7 and -1 after longer texts.
    const Case cases[] = {{4095, true}, {4095, false}, {7, true}, {2000, true}, {2000, false}, {-1, true}, {0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Raw);
        counter.Clear();
        port.RawAtoD[51] = c.Raw;
        S().ReadChannelData();
        QApplication::processEvents();
        // Checks the map's size before the two operator[] lookups below add any missing entry,
        // which would change the size.
        EXPECT_EQ(counter.Paints.size(), c.Repaints ? 2u : 0u) << "a new count repainted more than its labels";
        EXPECT_EQ(counter.Paints[in.RawAD], c.Repaints ? 1 : 0);
        EXPECT_EQ(counter.Paints[in.MVolts], c.Repaints ? 1 : 0);
        EXPECT_EQ(counter.LayoutRequests, 0) << "a new count laid the window out";
    }
    // The cases end on 0, so both labels are left showing "0".
    EXPECT_EQ(in.RawAD->text(), "0");
    EXPECT_EQ(in.MVolts->text(), "0");

    // What the labels' own repaints left on screen is what a repaint of the whole
    // window draws.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Raw);
        port.RawAtoD[51] = c.Raw;
        S().ReadChannelData();
        // An image of the group as drawn after the labels' own repaints, compared with one taken
        // after the whole window is repainted. Leftover digits would make the two differ.
        const QImage shown = quillon::test::OnScreen(group);
        S().repaint();
        const QImage full = quillon::test::OnScreen(group);
        ASSERT_EQ(shown.size(), full.size());
        EXPECT_TRUE(shown == full);
    }
}

TEST_F(AuxScreen, InterpolateRowOnTheGridWithTheFocus)
{
    Make();
    ShowPage(0);
    auto *grid = S().Input(1).Grid;
    grid->setFocus();
    QApplication::processEvents();
    grid->SetCells(1, 1, QStringLiteral("10.00"));
    grid->SetCells(5, 1, QStringLiteral("50.00"));
    // Selects points 1 to 5 of the values row, with 10 and 50 at the ends.
    grid->Grid().SelectionModel()->select(QItemSelection(grid->Grid().CellIndex(1, 1), grid->Grid().CellIndex(5, 1)),
                                          QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(S().ActiveGrid(), grid);
    // Ctrl+Alt+R interpolates the selection on the grid that has focus. Point 3 lies halfway
    // between 10 and 50, so it gets 30, and the value is written to index 2 of the record.
    QTest::keyClick(grid, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(grid->Cells(3, 1), "30.00");
    EXPECT_NEAR(quillon::GetF32LE(AuxRecord(port, 0), tr::OffTranslationValue + 4 * 2), 30.0f, 1e-4);
}

TEST_F(AuxScreen, LongTablesReachTheEcuAsTwentyPointsAndOversizedRecordsShowRed)
{
    Make();
    // A file of 25 points: shown and kept in full, the ECU gets the first 20.
    TClientDataSet file;
    transtest::CreateTrnTable(file);
    std::vector<double> counts, values;
    for (int k = 0; k < 25; ++k) {
        counts.push_back(100 + 150 * k);
        values.push_back(2 * k);
    }
    // The counts row claims 25 points: counts 100 to 3700 in steps of 150 and values 0 to 48.
    transtest::AddRow(file, "ANLINPUT", 0, counts, 25);
    transtest::AddRow(file, "ANLINPUT", 1, values);
    const QString name = folder.filePath(QStringLiteral("long.TRN"));
    file.SaveToFile(name);
    dialogs.Files.push_back(name);
    S().LoadInput(4);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    // One message, which says that only the first 20 points reach the ECU.
    EXPECT_TRUE(dialogs.Messages[0].Text.contains("first 20")) << dialogs.Messages[0].Text.toStdString();
    const auto &in = S().Input(4);
    // The grid keeps all 25 points plus the caption column, while the record holds 20. Its last
    // count is 100 + 150 * 19 = 2950.
    EXPECT_EQ(in.Grid->ColCount(), 26);
    EXPECT_EQ(AuxRecord(port, 3)[tr::OffColumnCount], 20);
    EXPECT_EQ(quillon::GetU16LE(AuxRecord(port, 3), tr::OffDigitalValue + 2 * 19), 100 + 150 * 19);
    EXPECT_EQ(in.Points->Value(), 20);

    // A record that claims more points than it holds is no table to show.
    AuxRecord(port, 3)[tr::OffColumnCount] = 30;
    S().ReadECUBuffer();
    EXPECT_TRUE(in.Oversized);
    EXPECT_EQ(in.Grid->ColCount(), 2);
    // A claim of 5 shows again, as 5 points plus the caption column.
    AuxRecord(port, 3)[tr::OffColumnCount] = 5;
    S().ReadECUBuffer();
    EXPECT_FALSE(in.Oversized);
    EXPECT_EQ(in.Grid->ColCount(), 6);
}

// "Translation Activate" switches a record on only when an active record may hold
// what it holds (3 to 20 points, rising counts within the input's): otherwise Open
// Tune and Write To ECU would refuse the tune it is saved in.
TEST_F(AuxScreen, TranslationActivateRefusesARecordThatCannotBeOn)
{
    Make();
    ShowPage(0);
    const auto &in = S().Input(2);
    const struct
    {
        const char *what;
        int points;     // in the record
        bool takes;
        const char *says;
    } cases[] = {
        {"no points", 0, false, "points holds 0"},
        {"two points", 2, false, "points holds 2"},
        {"three points", 3, true, ""},
        {"twenty points", 20, true, ""},
        {"twenty-one points", 21, false, "points holds 21"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::span<uint8_t> rec = AuxRecord(port, 1);
        // The record is zeroed each time round, so its active byte starts at 0. The counts 100 to
        // 1050 are written for all 20 slots whatever the claimed count.
        std::fill(rec.begin(), rec.end(), uint8_t(0));
        rec[tr::OffColumnCount] = uint8_t(c.points);
        for (size_t i = 0; i < 20; ++i) quillon::SetU16LE(rec, tr::OffDigitalValue + 2 * i, uint16_t(100 + 50 * i));
        S().ReadECUBuffer();
        ASSERT_FALSE(in.Activate->isChecked());
        dialogs.Messages.clear();
        // The click lands 5 pixels from the left edge, on the box's indicator.
        QTest::mouseClick(in.Activate, Qt::LeftButton, {}, QPoint(5, in.Activate->height() / 2));
        // A refused click leaves the active byte 0 and the box unticked, with one message that
        // quotes the point count.
        EXPECT_EQ(rec[tr::OffActive], c.takes ? 1 : 0);
        EXPECT_EQ(in.Activate->isChecked(), c.takes);
        if (c.takes) {
            EXPECT_TRUE(dialogs.Messages.empty());
        } else {
            ASSERT_EQ(dialogs.Messages.size(), 1u);
            EXPECT_TRUE(dialogs.Messages[0].Text.contains(QLatin1String(c.says))) << dialogs.Messages[0].Text.toStdString();
        }
    }
}

// A value typed into an input's table is held to what a translation record takes:
// +-99999.99 (the grids' "####0.00" cells), one past either end refused with the
// range's message and nothing written.
TEST_F(AuxScreen, ATypedTranslationValueIsHeldToTheRecordsLimits)
{
    Make();
    // Input 3 gets a table of values 0 to 100, so point 4 starts at 30.
    AuxTable(port, 2, 0, 10, QStringLiteral("Oil Press"));
    S().ReadECUBuffer();
    TLogTranslationGrid &g = *S().Input(3).Grid;
    const struct
    {
        const char *typed;
        bool taken;
        float stored;
    } cases[] = {
        {"99999.99", true, 99999.99f},
        {"-99999.99", true, -99999.99f},
        {"100000", false, 0},
        {"-100000", false, 0},
        {"3e38", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const float before = quillon::GetF32LE(AuxRecord(port, 2), tr::OffTranslationValue + 4 * 3);
        dialogs.Messages.clear();
        // Column 4 of the values row is point 4, which is float index 3 of the record.
        g.SetCells(4, 1, QLatin1String(c.typed));
        g.Grid().SetCurrent(4, 1);
        g.SGKeyPress(u'R');
        const float now = quillon::GetF32LE(AuxRecord(port, 2), tr::OffTranslationValue + 4 * 3);
        if (c.taken) {
            EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
            EXPECT_FLOAT_EQ(now, c.stored);
        } else {
            ASSERT_EQ(dialogs.Messages.size(), 1u);
            EXPECT_TRUE(dialogs.Messages[0].Text.contains("-99999.99") && dialogs.Messages[0].Text.contains("99999.99"))
                << dialogs.Messages[0].Text.toStdString();
            // A refused value leaves the stored float as it was before the keypress.
            EXPECT_FLOAT_EQ(now, before);
        }
    }
}

TEST_F(AuxScreen, EveryModeValueOnALongAndAShortCircuit)
{
    Make();
    struct Circuit
    {
        quillon::accessors::RowId Row;
        const char *Mode, *Options;
        bool Long;
    };
    const Circuit circuits[] = {{row_DigIn1Mode, "AuxInputMode1", "PageControl13", true},
                                {row_DigIn3Mode, "AuxInputMode3", "PageControl15", false}};
    for (const Circuit &c : circuits) {
        // The long list belongs to circuit 1 and the short list to circuit 3. Every value from 0
        // to 13 is tried on both.
        const QStringList values = AuxInputModeItems(c.Long).Values;
        for (int v = 0; v <= 13; ++v) {
            SCOPED_TRACE(QStringLiteral("%1 = %2").arg(c.Mode).arg(v).toStdString());
            Param(port, c.Row) = uint8_t(v);
            S().ReadECUBuffer();
            const bool listed = values.contains(QString::number(v));
            // A value its list does not hold gives the combo the outside-its-record look
            // and shows the empty page.
            EXPECT_EQ(As<TVykCombo>(c.Mode)->Color() == quillon::bound::clOutsideRecord, !listed);
            // An unlisted value shows the page mode 0 would show.
            EXPECT_EQ(As<QTabWidget>(c.Options)->currentIndex(), AuxInputModeView(listed ? v : 0).Page);
        }
    }
}

TEST_F(AuxScreen, ComparisonBitsAreReadModifyWrite)
{
    Make();
    Param(port, row_EngineProtectActive) = 1;
    // 0xA5 is binary 10100101: bits 0, 2, 5 and 7 are set, one bit per analogue input.
    Param(port, row_EngineProtectChannels) = 0xA5; // analogue 1, 3, 6 and 8 "Greater than"
    S().ReadECUBuffer();
    ShowPage(3);
    auto *one = As<TVykCombo>("VykCombo10");
    auto *two = As<TVykCombo>("VykCombo11");
    EXPECT_EQ(one->currentText(), "Greater than");
    EXPECT_EQ(two->currentText(), "Less than");
    EXPECT_EQ(As<TVykCombo>("VykCombo24")->currentText(), "Greater than");
    // Item 0 is "Greater than", so input 2's bit is set: 0xA5 | 0x02 = 0xA7. The other bits are
    // kept as read.
    two->SetItemIndex(0);
    PressEnter(two);
    EXPECT_EQ(Param(port, row_EngineProtectChannels), 0xA7);
    // Item 1 is "Less than" and clears input 1's bit: 0xA7 & ~0x01 = 0xA6.
    one->SetItemIndex(1);
    PressEnter(one);
    EXPECT_EQ(Param(port, row_EngineProtectChannels), 0xA6);
}

TEST_F(AuxScreen, ProtectionEntriesStoreOrAreRefused)
{
    Make();
    Param(port, row_EngineProtectActive) = 1;
    Param(port, row_EngineProtectEngTempThresh) = 100;
    S().ReadECUBuffer();
    ShowPage(3);
    // Spin edits hold their text in a child QLineEdit, so the line edit is looked up below the
    // widget when the widget is not one itself. selectAll makes the typed text replace the old
    // value.
    const auto type = [this](const char *Name, const char *Text) {
        QWidget *w = W(Name);
        auto *line = qobject_cast<QLineEdit *>(w);
        if (!line) line = w->findChild<QLineEdit *>();
        w->setFocus();
        line->selectAll();
        TypeText(w, QLatin1String(Text));
        PressEnter(w);
    };
    type("VYKEdit13", "45.67");
    // The TPS threshold is stored in tenths with the rest dropped: 45.67 becomes 456, shown as
    // "45.6".
    EXPECT_EQ(ParamWord(port, row_EngineProtectTPS), 456);
    EXPECT_EQ(As<QLineEdit>("VYKEdit13")->text(), "45.6");
    type("VYKEdit14", "0.3");
    // The delay is stored as the typed value divided by 0.3: 0.3 becomes 1 and 6 becomes 20.
    EXPECT_EQ(Param(port, row_EngineProtectDelay), 1);
    type("VYKEdit14", "6");
    EXPECT_EQ(Param(port, row_EngineProtectDelay), 20);
    const size_t messages = dialogs.Messages.size();
    type("VYKEdit25", "300");
    // 300 is refused with one message, and the old threshold of 100 stays.
    EXPECT_EQ(Param(port, row_EngineProtectEngTempThresh), 100);
    EXPECT_EQ(dialogs.Messages.size(), messages + 1);
    port.SetPressConversion(1);
    SetParamWord(port, row_EngineProtectKPA, 300);
    type("VYKEdit12", "-100");
    // -100 in Psi units is refused as well, and the stored 300 stays.
    EXPECT_EQ(ParamWord(port, row_EngineProtectKPA), 300);
    EXPECT_EQ(dialogs.Messages.size(), messages + 2);
}

TEST_F(AuxScreen, ModelSetUpOf70And81AfterANewerUnit)
{
    Make(180);
    S().InitializeForm(180, 16);
    // A model 180 setup enables VykCombo24 by its own flag, and this is the state the model 81
    // setup has to undo.
    EXPECT_TRUE(OwnEnabled("VykCombo24"));
    port.SetUnitType(81);
    S().InitializeForm(81, 16);
    S().ReadECUBuffer();
    // Model 81 takes model 80's rows, not what the newer unit left.
    EXPECT_FALSE(OwnEnabled("VykCombo24"));
    EXPECT_FALSE(OwnEnabled("VYKEdit24"));
    EXPECT_TRUE(OwnEnabled("VykCombo37"));
    EXPECT_TRUE(S().PageControl3->isTabEnabled(S().PageControl3->indexOf(W("AnlIn5"))));
    EXPECT_TRUE(TabVisible(S().PageControl12, "LambdaPage1"));
    port.SetUnitType(70);
    S().InitializeForm(70, 16);
    S().ReadECUBuffer();
    // A model 70 disables input 5's and circuit 5's tabs and greys circuit 5's tab text to
    // 0x808080.
    EXPECT_FALSE(S().PageControl3->isTabEnabled(S().PageControl3->indexOf(W("AnlIn5"))));
    EXPECT_FALSE(S().PageControl4->isTabEnabled(S().PageControl4->indexOf(W("DigCircuit5"))));
    EXPECT_FALSE(OwnEnabled("VykCombo37"));
    EXPECT_EQ(S().PageControl4->tabBar()->tabTextColor(S().PageControl4->indexOf(W("DigCircuit5"))), QColor(0x80, 0x80, 0x80));
}

} // namespace

TEST_F(AuxScreen, ThresholdsShowTheirInputsUnitsAndKeepTheirCounts)
{
    Make();
    // Inputs 1, 2 and 4 get tables whose values need 0, 1 and 1 decimals. Input 3 has no table.
    AuxTable(port, 0, 0, 500, QStringLiteral("Oil Press"));  // 0 .. 5000, whole units
    AuxTable(port, 1, 0, 0.1, QString());                    // 0 .. 1, tenths
    AuxTable(port, 3, -100, 12.5, QStringLiteral("Fuel Temp")); // -100 .. 25, halves of a unit
    Param(port, row_EngineProtectActive) = 1;
    const quillon::accessors::RowId thresholds[] = {row_EngineProtectCh1Thresh, row_EngineProtectCh2Thresh,
                                                    row_EngineProtectCh3Thresh, row_EngineProtectCh4Thresh};
    const auto word = [&](int Input) { return ParamWord(port, thresholds[Input - 1]); };
    const auto setWord = [&](int Input, uint16_t V) { SetParamWord(port, thresholds[Input - 1], V); };
    // Count 2046 is point 6 of a table that counts from 406 in steps of 328, because (2046 - 406)
    // / 328 = 5.
    setWord(1, 2046);
    setWord(2, 2047);
    setWord(3, 777);
    setWord(4, 1000);
    S().ReadECUBuffer();
    ShowPage(3);
    // Inputs 1 to 4 are edited through VYKEdit15 to VYKEdit18.
    const auto edit = [this](int Input) { return As<QLineEdit>(QStringLiteral("VYKEdit%1").arg(14 + Input).toLatin1().constData()); };
    const auto caption = [this](int Input) {
        return S().Components.CaptionLabel(QLatin1String(ProtectCompareNames()[size_t(Input - 1)]))->text();
    };
    // In the input's units with the decimals its table's values are shown with; a
    // count where the input has no table.
    EXPECT_EQ(edit(1)->text(), "2500");
    EXPECT_EQ(edit(2)->text(), quillon::FormatFloat(QStringLiteral("0.0"), 0.5 + 0.1 / 328));
    EXPECT_EQ(edit(3)->text(), "777");
    // Count 1000 on input 4 is (1000 - 406) / 328 ≈ 1.81 points above -100, which is about -77.4.
    EXPECT_EQ(edit(4)->text(), quillon::FormatFloat(QStringLiteral("0.0"), -100 + 12.5 * (1000 - 406) / 328.0));
    // Each row is named after its input.
    EXPECT_EQ(caption(1), "Oil Press is");
    // Input 2's record has an empty name, so its row has no name to show.
    EXPECT_EQ(caption(2), "Name Not Set");
    EXPECT_EQ(caption(3), "Analog 3 is");
    EXPECT_EQ(caption(4), "Fuel Temp is");

    // A count shown and entered again unchanged stays the count, on every input and
    // across the range (below the table, on and between points, at its top).
    for (int n : {1, 2, 3, 4})
        for (uint16_t raw : {0, 1, 405, 406, 407, 1000, 2046, 2047, 2048, 3685, 3686, 4095}) {
            SCOPED_TRACE(testing::Message() << "input " << n << ", count " << raw);
            setWord(n, raw);
            S().ReadECUBuffer();
            const QString shown = edit(n)->text();
            edit(n)->setFocus();
            PressEnter(edit(n));
            EXPECT_EQ(word(n), raw);
            EXPECT_EQ(edit(n)->text(), shown);
            PressEnter(edit(n));
            EXPECT_EQ(word(n), raw);
            S().ReadECUBuffer();
            EXPECT_EQ(edit(n)->text(), shown);
        }
    EXPECT_TRUE(dialogs.Messages.empty());

    const auto type = [&](int Input, const char *Text) {
        QLineEdit *line = edit(Input);
        line->setFocus();
        line->selectAll();
        TypeText(line, QLatin1String(Text));
        PressEnter(line);
    };
    struct Typed
    {
        int Input;
        const char *Text;
        uint16_t Count;
        const char *Shown;
    };
    const Typed typed[] = {
        {1, "2500", 2046, "2500"}, {1, "2501", 2047, "2502"}, {1, "5000", 3686, "5000"}, {1, "0", 406, "0"},
        {2, "0.5", 2046, "0.5"},   {2, "0.55", 2210, "0.6"},  {3, "1234", 1234, "1234"}, {4, "-100", 406, "-100.0"},
        {4, "-37.5", 2046, "-37.5"},
    };
    for (const Typed &t : typed) {
        SCOPED_TRACE(testing::Message() << "input " << t.Input << " typed " << t.Text);
        type(t.Input, t.Text);
        EXPECT_EQ(word(t.Input), t.Count);
        EXPECT_EQ(edit(t.Input)->text(), QLatin1String(t.Shown));
        PressEnter(edit(t.Input));
        EXPECT_EQ(word(t.Input), t.Count);
    }
    EXPECT_TRUE(dialogs.Messages.empty());

    // Outside what the input's counts show: refused with the range, nothing written.
    setWord(1, 2046);
    S().ReadECUBuffer();
    type(1, "5001");
    EXPECT_EQ(word(1), 2046);
    ASSERT_EQ(dialogs.Texts().size(), 1);
    // The range runs from what count 0 shows, (0 - 406) / 328 * 500 ≈ -619, to the table's top
    // value of 5000, so 5001 is refused and nothing is written.
    EXPECT_EQ(dialogs.Texts()[0], quillon::bound::RangeErrorText(QStringLiteral("-619"), QStringLiteral("5000")));
}

TEST_F(AuxScreen, TranslationGridsCallTheHelpWithTheirTopics)
{
    Make();
    screentest::RecordedHelp help;
    S().show();
    const std::pair<QAbstractScrollArea *, const char *> grids[] = {
        {S().TransAFR, "Air Fuel Control"},
        {S().Input(1).Grid, "Analogue Input Translation"},
        {S().Input(13).Grid, "Analogue Input Translation"},
    };
    for (const auto &[grid, topic] : grids) {
        SCOPED_TRACE(topic);
        const size_t before = help.Texts.size();
        // A mouse move over a grid's viewport is enough to request help. Each move must add
        // exactly one entry, which pairs the screen's help name with the grid's topic.
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &move);
        ASSERT_EQ(help.Texts.size(), before + 1);
        EXPECT_EQ(help.Texts.back(), (std::pair<QString, QString>{QLatin1String(AuxInHelpScreen), QLatin1String(topic)}));
    }
    S().hide();
}
