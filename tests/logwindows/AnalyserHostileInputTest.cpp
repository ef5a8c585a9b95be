// The analyser against what it cannot trust: a chart settings file written by
// hand, logs and charts larger than the memory at hand (under an address-space
// limit, in a child process), gaps in a smoothed channel, axes far from the
// ordinary in "Set Display Options", and the session of a log opened from a card.
#include "AnalyserTestUtil.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPushButton>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <numeric>

#include "AnalyserLogic.h"
#include "ChartSettings.h"
#include "ChildProcess.h"
#include "ClientDataSet.h"
#include "GuiTestUtil.h"
#include "LogTableFields.h"

namespace analyser_hostile_input {

using namespace analysertest;
using quillon::bound::TScopedModalRunner;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Chosen first from GCC's predefined sanitizer macros, then from Clang's __has_feature; a compiler
// offering neither counts as unsanitized, so the memory test runs there.
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#else
constexpr bool kUnderSanitizer = false;
#endif

// One field of a hand-made settings file: its type and the value of each row.
struct AxtField
{
    const char *Name;
    TFieldType Type;
    // Global is the cell in the GLOBAL row and Rpm the cell in the RPM row; an invalid QVariant
    // leaves that row's cell null.
    QVariant Global, Rpm;
};

// "DefaultAxis.axt" in Folder with the global row and an RPM row (log column 1);
// the fields given replace those of the usual types.
void WriteAxt(const QString &Folder, const std::vector<AxtField> &Changed)
{
    // The global row carries the grid and colour settings and the RPM row the range, colour and
    // LeftGrid, so each field is filled in one row only. Increment holds a count of grid
    // divisions: with 0 .. 8000 and 4, ticks fall every 2000.
    std::vector<AxtField> fields = {
        {"ChannelName", ftString, "GLOBAL", "RPM"},
        {"LogIndex", ftInteger, 0, 1},
        {"Colour", ftLongWord, QVariant(), 0xFFFFu},
        {"Minimum", ftFloat, QVariant(), 0.0},
        {"Maximum", ftFloat, QVariant(), 8000.0},
        {"BottomGrid", ftBoolean, true, QVariant()},
        {"LeftGrid", ftBoolean, QVariant(), true},
        {"BackColour", ftLongWord, 0x800000u, QVariant()},
        {"GridColour", ftLongWord, 0xFFFFFFu, QVariant()},
        {"AxisColour", ftLongWord, 0xFFFFFFu, QVariant()},
        {"Increment", ftFloat, QVariant(), 4.0},
    };
    // A replacement matches by name and takes both rows and the type with it, so a field can be
    // given a type the reader does not expect. A name not in the list matches nothing and is
    // dropped.
    for (const AxtField &c : Changed)
        for (AxtField &f : fields)
            if (QString::fromLatin1(f.Name) == QString::fromLatin1(c.Name)) f = c;
    TClientDataSet t;
    // Only string fields get a size; 30 characters holds every string value used here.
    for (const AxtField &f : fields) t.FieldDefs().Add(QString::fromLatin1(f.Name), f.Type, f.Type == ftString ? 30 : 0);
    t.CreateDataSet();
    // The GLOBAL row is appended first, then the RPM row, so the file always has exactly two rows.
    for (const bool global : {true, false}) {
        t.Append();
        for (const AxtField &f : fields) {
            const QVariant v = global ? f.Global : f.Rpm;
            if (v.isValid()) t.FieldByName(QString::fromLatin1(f.Name))->SetValue(v);
        }
        t.Post();
    }
    // Each call overwrites the one file the analyser reads from the folder, so every case replaces
    // the previous case's settings.
    t.SaveToFile(QDir(Folder).filePath("DefaultAxis.axt"));
}

TEST_F(AnalyserWindow, AHandMadeChartSettingsFileNeverStopsTheAnalyser)
{
    struct Case
    {
        const char *What;
        std::vector<AxtField> Fields;
        // An empty Warning means no message at all may appear, not just no warning.
        QString Warning;        // part of the one warning, or none
        bool AtStart;           // told when the analyser is made, else when RPM is charted
        bool RpmRowApplies;     // the RPM axis takes 0 .. 8000 from the file
    };
    const Case cases[] = {
        {"as the analyser writes it", {}, QString(), false, true},
        {"BottomGrid an integer", {{"BottomGrid", ftInteger, 1, QVariant()}}, "Cannot access field 'BottomGrid'", true,
         true},
        {"BottomGrid a word", {{"BottomGrid", ftString, "maybe", QVariant()}}, "'maybe' is not a valid boolean", true,
         true},
        {"Minimum a word", {{"Minimum", ftString, QVariant(), "low"}}, "'low' is not a valid floating point", false,
         false},
        {"LeftGrid a word", {{"LeftGrid", ftString, QVariant(), "often"}}, "'often' is not a valid boolean", false,
         false},
        {"a billion grid divisions", {{"Maximum", ftFloat, QVariant(), 1e12}, {"Increment", ftFloat, QVariant(), 1e9}},
         "1e+09 grid divisions (at most 1000)", false, false},
        {"1001 grid divisions", {{"Increment", ftFloat, QVariant(), 1001.0}}, "1001 grid divisions", false, false},
        {"a range that is no number", {{"Maximum", ftFloat, QVariant(), qInf()}}, "is not a pair of numbers", false,
         false},
        {"a range wider than a double holds",
         {{"Minimum", ftFloat, QVariant(), -1e308}, {"Maximum", ftFloat, QVariant(), 1e308}}, "passes 1e+15", false,
         false},
        {"the minimum above the maximum", {{"Minimum", ftFloat, QVariant(), 9000.0}},
         "the minimum 9000 is not below the maximum 8000", false, false},
        {"a range nobody can read", {{"Maximum", ftFloat, QVariant(), 1e-300}},
         "the range 0 to 1e-300 is narrower than 5e-16", false, false},
        {"a negative increment", {{"Increment", ftFloat, QVariant(), -4.0}}, "a negative number of grid divisions (-4)", false,
         false},
    };
    // One 30-sample log serves every case; only the settings file changes between them.
    WriteRecorderLog(Path("a.QLG"), 30);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        WriteAxt(Dir.path(), c.Fields);
        // Cleared before Make so the count below sees only what construction reported.
        Dialogs.Messages.clear();
        Make();
        // Messages are not cleared again before charting, so an AtStart case still expects exactly
        // one message at the end: the start-up warning must not be repeated when RPM is charted.
        EXPECT_EQ(Dialogs.Messages.size(), c.AtStart ? 1u : 0u) << Dialogs.Texts().join('\n').toStdString();
        Open(Path("a.QLG"));
        ChartCell(1, Row("RPM"));
        QCPGraph *rpm = Form->SeriesOf(1, Row("RPM"));
        ASSERT_NE(rpm, nullptr);
        EXPECT_EQ(rpm->dataCount(), 30);
        Chart().replot();
        QCPAxis *y = Chart().ValueAxis(Form->AxisOf(Row("RPM")));
        if (c.RpmRowApplies) {
            EXPECT_EQ(y->range(), QCPRange(0, 8000));
            // With 0 .. 8000 split into 4 divisions the ticks are 0, 2000, 4000, 6000 and 8000:
            // five of them.
            EXPECT_EQ(y->tickVector().size(), 5);
        } else {
            // A rejected RPM row leaves the axis to fit the data, which this log keeps below 2000.
            EXPECT_LT(y->range().upper, 2000) << "the axis fits the values";
        }
        if (c.Warning.isEmpty()) {
            EXPECT_TRUE(Dialogs.Messages.empty()) << Dialogs.Texts().join('\n').toStdString();
        } else {
            // Told once, naming the file and the value.
            ASSERT_EQ(Dialogs.Messages.size(), 1u) << Dialogs.Texts().join('\n').toStdString();
            EXPECT_EQ(Dialogs.Messages[0].Kind, quillon::TMsgKind::Warning);
            EXPECT_TRUE(Dialogs.Messages[0].Text.contains(c.Warning)) << Dialogs.Messages[0].Text.toStdString();
            EXPECT_TRUE(Dialogs.Messages[0].Text.contains(Path("DefaultAxis.axt")));
        }
        // Dropping the form lets the next case's Make read the rewritten file afresh.
        Form.reset();
    }
}

TEST_F(AnalyserWindow, AChannelRowIsTakenExactlyWithinItsLimits)
{
    // The limits of a channel row, at and one step past each end.
    const double top = MaxAxisMagnitude, past = std::nextafter(MaxAxisMagnitude, qInf());
    struct Case
    {
        double Minimum, Maximum, Increment;
        bool Taken;
    };
    // An increment of 0 means automatic grid divisions and is taken, while even the smallest
    // negative one is refused. A minimum equal to the maximum is refused, but one a single step
    // below 8000 is taken. The last case is refused although its span is non-zero, because it is
    // narrower than LeastAxisSpan.
    const Case cases[] = {
        {-top, top, 0, true},
        {-past, top, 0, false},
        {-top, past, 0, false},
        {0, 8000, MaxGridDivisions, true},
        {0, 8000, std::nextafter(MaxGridDivisions, qInf()), false},
        {0, 8000, 0, true},
        {0, 8000, -std::numeric_limits<double>::denorm_min(), false},
        {8000, 8000, 4, false},
        {std::nextafter(8000.0, 0.0), 8000, 4, true},
        // The least range, near zero where a double could hold a narrower one.
        {0, LeastAxisSpan, 0, true},
        {-LeastAxisSpan, 0, 0, true},
        {-std::nextafter(LeastAxisSpan, 0.0), 0, 0, false},
        {0, std::nextafter(LeastAxisSpan, 0.0), 0, false},
        {0, 1e-300, 0, false},
        {1e-300, 2e-300, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Minimum << " .. " << c.Maximum << " / " << c.Increment);
        WriteAxt(Dir.path(), {{"Minimum", ftFloat, QVariant(), c.Minimum},
                              {"Maximum", ftFloat, QVariant(), c.Maximum},
                              {"Increment", ftFloat, QVariant(), c.Increment}});
        Dialogs.Messages.clear();
        TChartSettings s;
        // Load reports only whether the file could be read; a refused row is reported when it is
        // looked up, through one message each.
        ASSERT_TRUE(s.Load(Dir.path()).isEmpty());
        EXPECT_EQ(s.Channel("RPM", 1).has_value(), c.Taken);
        EXPECT_EQ(Dialogs.Messages.size(), c.Taken ? 0u : 1u);
    }
}

TEST_F(AnalyserWindow, SavePermanentlyUpdatesAFileWrittenBeforeItsNewerFields)
{
    // A file of an earlier version: no FileVersion, no Increment, and a field
    // this program does not know.
    {
        TClientDataSet t;
        t.FieldDefs().Add("ChannelName", ftString, 30);
        t.FieldDefs().Add("LogIndex", ftInteger);
        t.FieldDefs().Add("Minimum", ftFloat);
        t.FieldDefs().Add("Maximum", ftFloat);
        t.FieldDefs().Add("BackColour", ftLongWord);
        t.FieldDefs().Add("Note", ftString, 20);
        t.CreateDataSet();
        t.Append();
        t.FieldByName("ChannelName")->SetAsString("GLOBAL");
        t.FieldByName("LogIndex")->SetAsInteger(0);
        t.FieldByName("BackColour")->SetValue(0x800000u);
        t.Post();
        t.Append();
        t.FieldByName("ChannelName")->SetAsString("TPS");
        t.FieldByName("LogIndex")->SetAsInteger(2);
        t.FieldByName("Minimum")->SetAsFloat(0);
        t.FieldByName("Maximum")->SetAsFloat(100);
        t.FieldByName("Note")->SetAsString("kept");
        t.Post();
        t.SaveToFile(Path("DefaultAxis.axt"));
    }
    TChartSettings s;
    ASSERT_TRUE(s.Load(Dir.path()).isEmpty());
    ASSERT_TRUE(s.Global());
    EXPECT_EQ(s.Global()->BackColour, quillon::TColor(0x800000));
    TChartChannel rpm;
    rpm.Minimum = 0;
    rpm.Maximum = 8000;
    rpm.Increment = 4;
    // Storing passes the loaded global settings back, so the GLOBAL row keeps its colour while the
    // file gains the newer fields.
    EXPECT_NO_THROW(s.Store(*s.Global(), "RPM", 1, rpm));
    EXPECT_TRUE(Dialogs.Messages.empty()) << Dialogs.Texts().join('\n').toStdString();

    TChartSettings back;
    ASSERT_TRUE(back.Load(Dir.path()).isEmpty());
    // Three rows: GLOBAL, the TPS row kept from the old file, and the new RPM row.
    EXPECT_EQ(back.AxisTemplate.RecordCount(), 3);
    ASSERT_TRUE(back.Channel("RPM", 1));
    EXPECT_EQ(back.Channel("RPM", 1)->Increment, 4);
    ASSERT_TRUE(back.Channel("TPS", 2));
    EXPECT_EQ(back.Channel("TPS", 2)->Maximum, 100);
    ASSERT_TRUE(back.AxisTemplate.Locate("ChannelName;LogIndex", QVariantList{"TPS", 2}));
    // The unknown field survives the rewrite with its value intact.
    EXPECT_EQ(back.AxisTemplate.FieldByName("Note")->AsString(), "kept");
    ASSERT_TRUE(back.AxisTemplate.Locate("ChannelName;LogIndex", QVariantList{"GLOBAL", 0}));
    // The save stamps FileVersion 1 onto the GLOBAL row, a field the old file lacked.
    EXPECT_EQ(back.AxisTemplate.FieldByName("FileVersion")->AsInteger(), 1);
    EXPECT_EQ(back.Global()->BackColour, quillon::TColor(0x800000));
}

TEST_F(AnalyserWindow, AFixedTickStepNeverMakesMoreTicksThanTheGridAllows)
{
    // 1000 divisions over 0 .. 100 give a step of 0.1: 1001 ticks from 0 to 100, or up to 1003
    // with the extra one beyond each end.
    WriteAxt(Dir.path(), {{"Maximum", ftFloat, QVariant(), 100.0}, {"Increment", ftFloat, QVariant(), 1000.0}});
    WriteRecorderLog(Path("a.QLG"), 30);
    Make();
    Open(Path("a.QLG"));
    ChartCell(1, Row("RPM"));
    QCPAxis *y = Chart().ValueAxis(Form->AxisOf(Row("RPM")));
    Chart().replot();
    // A thousand divisions, as asked (the ticker keeps one tick beyond each end).
    EXPECT_GE(y->tickVector().size(), 1001);
    EXPECT_LE(y->tickVector().size(), 1003);
    EXPECT_DOUBLE_EQ(y->tickVector()[1] - y->tickVector()[0], 0.1);
    // Zoomed far out, the step grows instead of the ticks.
    y->setRange(0, 1e12);
    Chart().replot();
    EXPECT_GT(y->tickVector().size(), 1);
    EXPECT_LE(y->tickVector().size(), 1003);
}

// ---------------------------------------------------------------- memory

// The address space the process holds now.
double AddressSpaceUsed()
{
    // The first number in statm is the process's total virtual size in pages; if the file cannot
    // be read, pages stays 0 and only the headroom counts.
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    statm >> pages;
    return pages * double(sysconf(_SC_PAGESIZE));
}

// Sets only the soft address-space limit, to the current size plus Headroom, and leaves the hard
// limit alone. The soft limit can therefore be raised again later, up to the hard limit, as the
// memory test does. Returns false when setrlimit refuses, for example when the sum passes the hard
// limit.
bool LimitAddressSpace(double Headroom)
{
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = rlim_t(AddressSpaceUsed() + Headroom);
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// A log of Rows samples of the header fields and RPM, written in bulk.
void WriteLongLog(const QString &File, uint32_t Rows)
{
    TkbmMemTable t;
    for (const auto &f : quillon::shell::LogHeaderFields()) t.FieldDefs().Add(f.Name, f.Type, f.Size);
    t.FieldDefs().Add("RPM", ftFloat);
    t.CreateTable();
    // Rows are appended in one block, and whole columns are then written from the index of the
    // first new row.
    t.BeginAppendRows();
    const uint32_t first = t.AppendRows(Rows);
    // Every row is a sample row; ReadingID runs 1 .. Rows from iota.
    std::vector<int64_t> type(Rows, quillon::logger::SampleRow), id(Rows);
    std::iota(id.begin(), id.end(), 1);
    std::vector<double> rpm(Rows);
    // RPM cycles from 1000 to 5999: row 5001 gets 1000 + 1 = 1001.
    for (uint32_t i = 0; i < Rows; ++i) rpm[i] = 1000 + i % 5000;
    t.SetRowsInteger(t.FieldByName("RecordType")->Index(), first, type);
    t.SetRowsInteger(t.FieldByName("ReadingID")->Index(), first, id);
    t.SetRowsFloat(t.FieldByName("RPM")->Index(), first, rpm);
    t.EndAppendRows();
    t.SaveToFile(File);
}

TEST_F(AnalyserWindow, MemoryTooSmallRefusesTheLogBeforeLoadingAndTheChartInsteadOfCrashing)
{
    if (kUnderSanitizer) GTEST_SKIP() << "an address-space limit does not mix with a sanitizer's shadow memory";
    constexpr uint32_t rows = 400000; // about 50 MB open, 13 MB of chart points
    WriteLongLog(Path("long.QLG"), rows);
    Make();
    // The limits apply only inside the child, so the test process keeps its memory; the lambda's
    // return value becomes the child's exit code. Codes 10 to 12 mean a limit could not be set,
    // and 1 to 6 name the check that failed.
    const auto result = quillon::test::RunInChild([&] {
        constexpr double MB = 1048576.0;
        // The child paints nothing: the painter's helper threads did not come along.
        Form->hide();
        const auto open = [&] {
            Dialogs.Files.push_back(Path("long.QLG"));
            Form->OpenLogFile1Click();
        };
        // Far too little: refused from the file's header, before anything is read.
        if (!LimitAddressSpace(16 * MB)) return 10;
        open();
        if (Form->LogCount() != 0) return 1;
        if (Dialogs.Messages.size() != 1
            || !Dialogs.Messages[0].Text.startsWith("The log \"" + Path("long.QLG") + "\" needs "))
            return 2;
        if (Ex.Active()) return 3;
        // Enough for the log: it opens.
        Dialogs.Messages.clear();
        if (!LimitAddressSpace(200 * MB)) return 11;
        open();
        if (Form->LogCount() != 1 || !Dialogs.Messages.empty()) return 4;
        // Too little left for the chart's points: refused, nothing charted, no crash.
        if (!LimitAddressSpace(4 * MB)) return 12;
        const int row = Form->Grid.ChannelRow("RPM");
        // Selecting the cell and then choosing Add to Chart follows the steps a user would take.
        Form->SelectCell(1, row);
        Form->StringGrid1SelectCell(1, row);
        Form->AddtoChart1Click();
        // A refused chart must leave no series, no axis and no graph behind.
        if (Form->SeriesOf(1, row) || Form->AxisOf(row) || Chart().graphCount() != 0) return 5;
        if (Dialogs.Messages.size() != 1 || !Dialogs.Messages[0].Text.startsWith("The channel \"RPM\" cannot be charted"))
            return 6;
        return 0;
    });
    EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
}

// ---------------------------------------------------------------- smoothing

TEST(AnalyserSmoothing, AGapStaysAGapAndTheFilterStartsAgainAfterIt)
{
    // NaN marks an empty cell. Each Run is a half-open index range [from, to) of finite values.
    const double gap = qQNaN();
    struct Case
    {
        const char *What;
        std::vector<double> Y;
        std::vector<std::pair<size_t, size_t>> Runs; // the runs of values, each filtered alone
    };
    const Case cases[] = {
        {"one gap inside", {10, 20, 40, gap, 80, 160, 320, 640}, {{0, 3}, {4, 8}}},
        {"gaps at both ends and two together", {gap, 5, 7, gap, gap, 1, 2, 4, gap}, {{1, 3}, {5, 8}}},
        {"a value alone between gaps", {1, 2, gap, 9, gap, 3, 4}, {{0, 2}, {3, 4}, {5, 7}}},
        {"an infinite cell is a gap too", {1, 2, qInf(), 9, 10}, {{0, 2}, {3, 5}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        for (const int level : {3, 1}) {
            std::vector<double> y = c.Y;
            SmoothenValues(y, level);
            std::vector<double> expected = c.Y;
            // The expected result smooths each run as a separate vector and pastes it back, so a
            // run ends at a gap just as it ends at the end of the data. In the first case 40 is
            // the last value of its run and stays 40. Cells outside the runs keep their input.
            for (const auto &[from, to] : c.Runs) {
                std::vector<double> run(c.Y.begin() + ptrdiff_t(from), c.Y.begin() + ptrdiff_t(to));
                SmoothenValues(run, level);
                std::copy(run.begin(), run.end(), expected.begin() + ptrdiff_t(from));
            }
            ASSERT_EQ(y.size(), expected.size());
            for (size_t i = 0; i < y.size(); ++i) {
                // Gaps cannot be compared with equality, since NaN never equals NaN, so only their
                // staying non-finite is checked.
                if (std::isfinite(c.Y[i])) EXPECT_DOUBLE_EQ(y[i], expected[i]) << i;
                else EXPECT_FALSE(std::isfinite(y[i])) << i;
            }
        }
    }
}

TEST_F(AnalyserWindow, SmoothingAChartedChannelKeepsItsGapsOnly)
{
    // 500 samples with one empty RPM cell: after level 3 only that point is empty.
    TkbmMemTable t;
    SetUpExport(t);
    FillRecording(t, 500);
    t.First();
    // First and then 21 steps leave the cursor on the 22nd row, index 21, whose RPM is cleared to
    // make the gap.
    for (int i = 0; i < 21; ++i) t.Next();
    t.Edit();
    t.FieldByName("RPM")->Clear();
    t.Post();
    t.SaveToFile(Path("gap.QLG"));
    Make();
    Open(Path("gap.QLG"));
    ChartCell(1, Row("RPM"));
    QCPGraph *g = Form->SeriesOf(1, Row("RPM"));
    ASSERT_NE(g, nullptr);
    ClickCell(1, Row("RPM"));
    Form->SmoothenData3->trigger();
    int empty = 0;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) empty += std::isnan(it->value);
    // 500 points with one NaN: the gap is kept as a point, neither dropped nor filled by
    // smoothing.
    EXPECT_EQ(g->dataCount(), 500);
    EXPECT_EQ(empty, 1);
}

// ---------------------------------------------------------------- display options

TEST_F(AnalyserWindow, DisplayOptionsShowTheChannelsRangeAsItIsAndTakeItBackUnchanged)
{
    struct Case
    {
        const char *What;
        double Min, Max;
        // Fewer decimals would round the shown value; a QDoubleSpinBox with two decimals would
        // show 0.0001 as 0.00.
        int Decimals; // at least
    };
    const Case cases[] = {
        {"ten-thousandths", 0.0001, 0.0004, 7},
        {"billions", 2e9, 3e9, 3},
        {"an ordinary channel", 0, 8000, 3},
        {"a narrow span far from zero", 1.00001, 1.00002, 8},
        {"negative tens of billions", -4e10, -1e10, 3},
    };
    WriteRecorderLog(Path("a.QLG"), 10);
    Make();
    Open(Path("a.QLG"));
    ChartCell(1, Row("RPM"));
    QCPAxis *y = Chart().ValueAxis(Form->AxisOf(Row("RPM")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        y->setRange(c.Min, c.Max);
        double shownMin = 0, shownMax = 0;
        int decimals = 0;
        // The runner answers the modal dialog when it opens: it records what the spin boxes show,
        // then clicks BitBtn1 to confirm without editing.
        TScopedModalRunner runner([&](QDialog &d) {
            auto &f = static_cast<TfrmSetChart &>(d);
            shownMin = f.MinimumValue->value();
            shownMax = f.MaximumValue->value();
            decimals = f.MinimumValue->decimals();
            // Snapshots are taken for the first and last cases only; the pointer difference gives
            // the case's index for the file name.
            if (&c == &cases[0] || &c == &cases[4])
                quillon::test::SaveSnapshot(&f, QString("analyser-display-options-%1").arg(&c - cases));
            QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        });
        Dialogs.Messages.clear();
        ClickCell(1, Row("RPM"));
        Form->SetChartSpan1->trigger();
        EXPECT_TRUE(Dialogs.Messages.empty()) << Dialogs.Texts().join('\n').toStdString();
        EXPECT_GE(decimals, c.Decimals);
        EXPECT_DOUBLE_EQ(shownMin, c.Min);
        EXPECT_DOUBLE_EQ(shownMax, c.Max);
        // Confirmed unchanged, the axis keeps its range.
        EXPECT_DOUBLE_EQ(y->range().lower, c.Min);
        EXPECT_DOUBLE_EQ(y->range().upper, c.Max);
    }
}

// ---------------------------------------------------------------- session

TEST_F(AnalyserWindow, TheSessionOfALogFromACardIsSavedIntoTheFileItCameFrom)
{
    // The card's folder name contains a space, and a log of the same name sits one level up.
    QDir(Dir.path()).mkpath("logs/Track Day");
    const QString fromCard = Dir.filePath("logs/Track Day/run.QLG");
    const QString unrelated = Dir.filePath("logs/run.QLG");
    WriteRecorderLog(fromCard, 6);
    WriteRecorderLog(unrelated, 4);
    QFile u(unrelated);
    ASSERT_TRUE(u.open(QIODevice::ReadOnly));
    // The unrelated log's bytes are kept so the end of the test can prove it untouched.
    const QByteArray unrelatedBytes = u.readAll();
    u.close();
    Make();
    ASSERT_TRUE(Form->OpenLogFile(fromCard));
    ClickCell(1, Row("RPM"));
    Form->DriverEdit->setText("Cleo");
    QTest::mouseClick(Form->SaveSession, Qt::LeftButton);
    EXPECT_TRUE(Dialogs.Messages.empty()) << Dialogs.Texts().join('\n').toStdString();
    TkbmMemTable saved;
    saved.LoadFromFile(fromCard);
    // RecordType 2 is the session row that carries the driver.
    ASSERT_TRUE(saved.Locate("RecordType", 2));
    EXPECT_EQ(saved.FieldByName("Driver")->AsString(), "Cleo");
    // With six samples written, seven rows leave room for one session row only, so a save that
    // appended a second one would fail here.
    EXPECT_EQ(saved.RecordCount(), 7);
    ASSERT_TRUE(u.open(QIODevice::ReadOnly));
    // The same name in the parent folder must not receive the save.
    EXPECT_TRUE(u.readAll() == unrelatedBytes) << "an unrelated log was overwritten";
}

TEST_F(AnalyserWindow, OpenLogFileOnANameThatIsNoLogSaysSoByName)
{
    // Missing, a folder, a pipe: each named *.qlg and chosen through the window's
    // button, in a limited child so that a crash or a wait fails its row.
    const QString pipe = Path("pipe.qlg");
    // Opening a named pipe for reading blocks until a writer appears, so this case could hang
    // without the time limit.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder.qlg"));
    struct Case
    {
        QString file;
        const char *reason;
    };
    // Each reason is matched word for word; the missing file's reason is the standard system error
    // text.
    const Case cases[] = {
        {Path("missing.qlg"), "No such file or directory"},
        {Path("folder.qlg"), "not a regular file (a folder)"},
        {pipe, "not a regular file (a named pipe)"},
    };
    Make();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Each case runs in a limited child with 20 seconds, so a crash or a blocked open fails
        // that row alone.
        const auto result = quillon::test::RunLimited(
            [&] {
                Form->hide();
                Dialogs.Messages.clear();
                Dialogs.Files.push_back(c.file);
                Form->OpenLogFile1Click();
                if (Form->LogCount() != 0 || Ex.Active()) return 1;
                if (Dialogs.Messages.size() != 1) return 2;
                // The whole message is compared, so both the quoted name and the reason must match
                // exactly; any difference returns 3.
                return Dialogs.Messages[0].Text == QStringLiteral("Cannot open file \"%1\": %2").arg(c.file, QLatin1String(c.reason))
                           ? 0
                           : 3;
            },
            {std::chrono::seconds(20)});
        EXPECT_TRUE(result.ExitedWith(0)) << result.Describe();
    }
}

} // namespace analyser_hostile_input
