// The log data component: opening a log into the analyser's value grid, the
// calculated time column, laps and lap filters, the timing tree, the header file,
// saving, and refusing damaged files without touching what is open.
#include "LogTestUtil.h"

#include "DataStore.h"
#include "LogTables.h"
#include "NumberFormat.h"

#include <QDir>
#include <QFileInfo>

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace log_data_test_cases {

using namespace logtest;
using namespace quillon::logger;

namespace {

// Reads a whole file for byte-for-byte comparisons. A file that cannot be opened gives an empty
// array rather than an error.
QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A header file: the global row with ZeroPoint (unless zeroPoint is NaN) and
// channel rows with HideChannel set for the names given.
void WriteHeader(const QString &path, double zeroPoint, const QStringList &hidden)
{
    // The dataset takes its layout from DefineLogHeaderFields, so the file written here has the
    // same fields the log code reads back.
    TClientDataSet h;
    DefineLogHeaderFields(h.FieldDefs());
    h.CreateDataSet();
    // NaN marks a case with no global row. When a global row is written, it is keyed by
    // GlobalHeaderRow with LogIndex 0 and carries the ZeroPoint offset.
    if (!std::isnan(zeroPoint)) {
        h.Append();
        h.FieldByName("ChannelName")->SetAsString(GlobalHeaderRow);
        h.FieldByName("LogIndex")->SetAsInteger(0);
        h.FieldByName("ZeroPoint")->SetAsFloat(zeroPoint);
        h.Post();
    }
    // Each hidden name gets a channel row of its own, written exactly as given. The header case
    // passes lowercase "rpm", and the grid then loses "RPM", so hiding matches names without
    // regard to case.
    for (const QString &n : hidden) {
        h.Append();
        h.FieldByName("ChannelName")->SetAsString(n);
        h.FieldByName("LogIndex")->SetAsInteger(0);
        h.FieldByName("HideChannel")->SetAsBoolean(true);
        h.Post();
    }
    h.SaveToFile(path);
}

// Eight sample rows, four per lap. The rows flagged in the fourth position become the four
// lap-table rows. The timing tree reads back their times: 12.5, 19.25 and 31.75 for lap 1 and 30
// for lap 2, plus the differences -0.25 and 1.5.
std::vector<LapRow> TwoLaps()
{
    return {
        {1, 0, 1, 0},
        {1, 0, 1, 1, 0, 12.5, 0, -0.25},     // end of sector 1
        {1, 0, 2, 0},
        {1, 1, 2, 1, 31.75, 19.25, 1.5, 0},  // end of lap 1
        {2, 0, 1, 0},
        {2, 0, 1, 1, 0, 11.5, 0, -1},
        {2, 1, 2, 1, 30, 18.5, -1.75, 0},    // end of lap 2
        {2, 0, 1, 0},
    };
}

} // namespace

// Open, Grid, Pages, Tree, Ex, Chart and Progress all come from AnalyserFixture, which this
// fixture only renames.
class LogDataTest : public AnalyserFixture
{
};

TEST_F(LogDataTest, APcLogOpensWithRunTimeItsChannelsAndNoLaps)
{
    WritePcLog(Path("run.QLG"), 50);
    auto log = Open(Path("run.QLG"));
    // Cell (0,0) follows the latest log number, 1 here and 2 once a second log opens. Row 0 of a
    // log's column holds its file name.
    EXPECT_EQ(log->LogNumber, 1);
    EXPECT_EQ(Grid.Cells(0, 0), "1");
    EXPECT_EQ(Grid.Cells(1, 0), "run.QLG");
    // Column 0 always starts with Run Time and ReadingID and ends with an empty row. DataFieldList
    // holds only the channel names, without those two.
    EXPECT_EQ(Column0(), (QStringList{"Run Time", "ReadingID", "BattVolts", "AFR1", "RPM", "TPS", "Digital_1", ""}));
    EXPECT_EQ(log->DataFieldList, (QStringList{"BattVolts", "AFR1", "RPM", "TPS", "Digital_1"}));

    // The working table: "Run Time" in front, the file's fields after it, sample rows only.
    TkbmMemTable &t = log->LogData;
    // Run Time sits at index 0 and ReadingID at 12, so eleven of the file's own fields come before
    // ReadingID.
    EXPECT_EQ(t.Fields(0)->FieldName(), "Run Time");
    EXPECT_EQ(t.Fields(12)->FieldName(), "ReadingID");
    EXPECT_EQ(t.Fields(13)->FieldName(), "BattVolts");
    // 50 rows for 50 written samples, so the file's non-sample row is filtered out. The cursor
    // starts on the first record.
    EXPECT_EQ(t.RecordCount(), 50);
    EXPECT_EQ(t.RecNo(), 1);
    // Whole columns read in place: "Run Time" is the reading number, in order.
    const auto &rows = t.VisibleRows();
    // The columns are read through the table's visible-row indices rather than by moving the
    // cursor. With no header offset, Run Time runs 1, 2, ... 50.
    const quillon::Column &runTime = t.ColumnOf(0), &rpm = t.ColumnOf(t.FieldByName("RPM")->Index());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(runTime.GetDouble(rows[i]), double(i + 1));
        EXPECT_EQ(rpm.GetDouble(rows[i]), Rpm(int(i) + 1));
    }
    // The first row is in the log's grid column.
    EXPECT_EQ(Grid.Cells(1, 1), "1");
    // Grid row r shows the name at Column0 position r-1, so row 1 is Run Time, row 4 is AFR1 and
    // row 5 is RPM for the first sample.
    EXPECT_EQ(Grid.Cells(1, 5), "1510");
    EXPECT_EQ(Grid.Cells(1, 4), "12.125");

    // A log with no lap markers adds no lap page and no tree entry, and LapList stays null.
    EXPECT_EQ(Pages.Count(), 0);
    EXPECT_EQ(Tree.rowCount(), 0);
    EXPECT_TRUE(log->LogLaps.isEmpty());
    EXPECT_EQ(log->LapList(), nullptr);
    // The rows moved out of the export table.
    EXPECT_FALSE(Ex.Active());
    // The progress bar counts one step per sample, so Max is 50 and Pos has reached it when
    // opening ends.
    EXPECT_EQ(Progress.Pos, Progress.Max);
    EXPECT_EQ(Progress.Max, 50);
}

TEST_F(LogDataTest, ASecondLogTakesTheNextColumnAndAddsOnlyNewNames)
{
    WritePcLog(Path("a.QLG"), 5);
    WritePcLog(Path("b.QLG"), 7, {"Oil_Temp"});
    auto a = Open(Path("a.QLG"));
    auto b = Open(Path("b.QLG"));
    // The second log gets number 2 and grid column 2. ColCount 3 is the caption column plus one
    // column per log.
    EXPECT_EQ(b->LogNumber, 2);
    EXPECT_EQ(Grid.ColCount(), 3);
    EXPECT_EQ(Grid.Cells(0, 0), "2");
    EXPECT_EQ(Grid.Cells(2, 0), "b.QLG");
    // Only the unseen name Oil_Temp is added, just before the empty last row. b's DataFieldList
    // lists only the name it added, though b carries the other fields too.
    EXPECT_EQ(Column0(), (QStringList{"Run Time", "ReadingID", "BattVolts", "AFR1", "RPM", "TPS", "Digital_1",
                                      "Oil_Temp", ""}));
    EXPECT_EQ(b->DataFieldList, QStringList{"Oil_Temp"});
    // Each log writes its own column.
    b->LogData.Last();
    // Moving b to its last record writes sample 7 into column 2 only: ReadingID 7 in row 2 and
    // Oil_Temp in row 8. Column 1 still shows a's first sample.
    EXPECT_EQ(Grid.Cells(2, 2), "7");
    EXPECT_EQ(Grid.Cells(1, 2), "1");
    EXPECT_EQ(Grid.Cells(2, 8), "14");
    a->LogData.Next();
    // Moving a writes its second sample into column 1. Its Oil_Temp row stays blank because a has
    // no such field.
    EXPECT_EQ(Grid.Cells(1, 2), "2");
    EXPECT_EQ(Grid.Cells(1, 8), "");
}

TEST_F(LogDataTest, TheHeaderFileGivesTheTimeOffsetAndHidesChannels)
{
    struct Case
    {
        const char *Name;
        double ZeroPoint;      // NaN: no global row in the file
        bool HeaderFile;       // else Default.dflt
        bool OpenLog;          // OpenLog rather than OpenLogTable
        float ZeroTime;
        QStringList Grid;
        bool GlobalRow;        // the header dataset then has the global row
    };
    const QStringList all{"Run Time", "ReadingID", "BattVolts", "AFR1", "RPM", "TPS", "Digital_1", ""};
    const QStringList noRpm{"Run Time", "ReadingID", "BattVolts", "AFR1", "TPS", "Digital_1", ""};
    // Traced cases: a log header with ZeroPoint 5 gives ZeroTime 5. A header without a global row
    // gains one in memory only. The default header hides RPM but its ZeroPoint is not used.
    // OpenLog hides channels from the log header but adds no global row, and it ignores the
    // default header entirely.
    const Case cases[] = {
        {"header with offset", 5, true, false, 5, noRpm, true},
        {"header without global row gains one", NAN, true, false, 0, noRpm, true},
        {"default header", 5, false, false, 0, noRpm, true},
        {"OpenLog skips the global row", NAN, true, true, 0, noRpm, false},
        {"OpenLog reads no default header", 5, false, true, 0, all, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The grid is cut back to one empty log column before each case, so every case opens as
        // log 1 and Column0 reflects that case alone.
        Grid.SetColCount(2);
        Grid.SetRowCount(2);
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 2; ++col) Grid.SetCells(col, r, QString());
        const QString log = Path("h.QLG");
        WritePcLog(log, 10);
        const QString header = c.HeaderFile ? LogHeaderFileName(log) : DefaultHeaderFileName(Dir.path());
        // Both header files are removed first, so only the header this case writes can be found.
        QFile::remove(LogHeaderFileName(log));
        QFile::remove(DefaultHeaderFileName(Dir.path()));
        QDir(Dir.path()).mkpath("Config Files");
        WriteHeader(header, c.ZeroPoint, {"rpm"});
        // The bytes are taken before opening, to show the header is only read, even when a global
        // row is added to the dataset in memory.
        const QByteArray before = Bytes(header);

        // The log is opened by hand rather than through the fixture's Open, so each case can
        // choose OpenLog or OpenLogTable. Ex has to be loaded and handed over first.
        auto d = MakeLog();
        Ex.LoadFromFile(log);
        d->SetExLogData(&Ex);
        d->LogFileName = log;
        ASSERT_EQ(c.OpenLog ? d->OpenLog(log) : d->OpenLogTable(log), 1);
        EXPECT_EQ(d->ZeroTime, c.ZeroTime);
        EXPECT_EQ(Column0(), c.Grid);
        // A hidden channel is still one of the log's fields.
        EXPECT_TRUE(d->DataFieldList.contains("RPM"));
        d->LogData.First();
        // Run Time is the reading number less ZeroTime: with an offset of 5, the first row reads 1
        // - 5 = -4.
        EXPECT_DOUBLE_EQ(d->LogData.FieldByName("Run Time")->AsFloat(), 1 - c.ZeroTime);
        const bool global = d->LogHeader.Locate("ChannelName;LogIndex", QVariantList{"GLOBAL", 0});
        EXPECT_EQ(global, c.GlobalRow);
        EXPECT_EQ(Bytes(header), before); // read, never written
    }
}

TEST_F(LogDataTest, ALapLogBuildsItsLapTableLapPageAndTimingTree)
{
    WriteLapLog(Path("laps.QLG"), TwoLaps());
    auto log = Open(Path("laps.QLG"));
    // One LogLaps entry per lap, in the form "Lap_Number : n".
    EXPECT_EQ(log->LogLaps, (QStringList{"Lap_Number : 1", "Lap_Number : 2"}));
    // One lap table row per marker row, in lap order.
    EXPECT_EQ(log->TimeData.RecordCount(), 4);
    log->TimeData.First();
    EXPECT_EQ(log->TimeData.FieldByName("ReadingID")->AsInteger(), 2);
    EXPECT_DOUBLE_EQ(log->TimeData.FieldByName("Sector_Time")->AsFloat(), 12.5);
    log->TimeData.Last();
    EXPECT_EQ(log->TimeData.FieldByName("Lap_Number")->AsInteger(), 2);
    EXPECT_EQ(log->TimeData.FieldByName("Lap_Marker")->AsInteger(), 1);

    // The single lap page is captioned with the file name, and its list model is the log's LapList
    // showing LogLaps.
    ASSERT_EQ(Pages.Count(), 1);
    EXPECT_EQ(Pages.At(0).Caption, "laps.QLG");
    EXPECT_EQ(Pages.At(0).List.data(), log->LapList());
    EXPECT_EQ(log->LapList()->Items(), log->LogLaps);

    // The grid lists the channels from GPSSpeed on.
    EXPECT_EQ(Column0(), (QStringList{"Run Time", "ReadingID", "GPSSpeed", "Oil_Press", ""}));

    // The tree runs file, then laps, then sectors, then a difference line. Times are padded to
    // three integer digits and two decimals, so 31.75 shows as "031.75" and -0.25 as "-000.25".
    // Sector 1 carries the Sector_Difference and the lap-ending sector carries the Lap_Difference
    // of 1.5.
    ASSERT_EQ(Tree.rowCount(), 1);
    const QModelIndex top = Tree.index(0, 0);
    EXPECT_EQ(Tree.Text(top), "laps.QLG");
    ASSERT_EQ(Tree.rowCount(top), 2);
    const QModelIndex lap1 = Tree.index(0, 0, top);
    EXPECT_EQ(Tree.Text(lap1), "Lap: 1 Time: 031.75");
    ASSERT_EQ(Tree.rowCount(lap1), 2);
    EXPECT_EQ(Tree.Text(Tree.index(0, 0, lap1)), "Sec: 1 Time: 012.50");
    EXPECT_EQ(Tree.Text(Tree.index(0, 0, Tree.index(0, 0, lap1))), "Sector_Difference: -000.25");
    EXPECT_EQ(Tree.Text(Tree.index(1, 0, lap1)), "Sec: 2 Time: 019.25");
    EXPECT_EQ(Tree.Text(Tree.index(0, 0, Tree.index(1, 0, lap1))), "Lap_Difference: 001.50");
    EXPECT_EQ(Tree.Text(Tree.index(1, 0, top)), "Lap: 2 Time: 030.00");

    // A second log of the same name adds no second tree.
    Ex.LoadFromFile(Path("laps.QLG"));
    auto again = MakeLog();
    again->SetExLogData(&Ex);
    again->OpenLogTable(Path("laps.QLG"));
    EXPECT_EQ(Tree.rowCount(), 1);
}

TEST_F(LogDataTest, CheckingALapFiltersToItAndUncheckingShowsEverySample)
{
    WriteLapLog(Path("laps.QLG"), TwoLaps());
    auto log = Open(Path("laps.QLG"));
    std::vector<int> selected;
    // The callback runs while DisableComponents is set, so grid writes are held back during the
    // refilter.
    log->OnLapSelected = [&](int lap) {
        selected.push_back(lap);
        EXPECT_TRUE(log->DisableComponents);
    };
    TLapListModel &list = *log->LapList();

    // Item index 1 is lap 2. The filter adds "[Lap_Number] =  2" (with two spaces) to "RecordType
    // = 1", and lap 2 has four sample rows.
    list.ClickCheck(1);
    EXPECT_EQ(selected, std::vector<int>{2});
    EXPECT_EQ(log->DataFilter, "RecordType = 1 and [Lap_Number] =  2");
    EXPECT_EQ(log->LogData.RecordCount(), 4);
    for (log->LogData.First(); !log->LogData.Eof(); log->LogData.Next())
        EXPECT_EQ(log->LogData.FieldByName("Lap_Number")->AsInteger(), 2);
    // The chart is refreshed once per lap change. Afterwards both DisableComponents and the
    // table's disabled controls are cleared.
    EXPECT_EQ(Chart.Refreshes, 1);
    EXPECT_FALSE(log->DisableComponents);
    EXPECT_FALSE(log->LogData.ControlsDisabled());

    // One lap at most: checking lap 1 unchecks lap 2.
    list.ClickCheck(0);
    EXPECT_TRUE(list.Checked(0));
    EXPECT_FALSE(list.Checked(1));
    // Lap 1 also has four sample rows, so the count stays at 4.
    EXPECT_EQ(log->LogData.RecordCount(), 4);
    // Unchecking it shows every sample row again, without rewriting the grid meanwhile.
    Grid.SetCells(1, 2, "untouched");
    list.setData(list.index(0), Qt::Unchecked, Qt::CheckStateRole);
    // Unchecking reports -1 for "no lap" after the 1 from the earlier click. The filter drops back
    // to sample rows only, which gives all eight.
    EXPECT_EQ(selected, (std::vector<int>{2, 1, -1}));
    EXPECT_EQ(log->DataFilter, "RecordType = 1");
    EXPECT_EQ(log->LogData.RecordCount(), 8);
    EXPECT_EQ(Grid.Cells(1, 2), "untouched");
}

TEST_F(LogDataTest, OneLapOpensOnItsOwnOrderedByLapID)
{
    WriteLapLog(Path("laps.QLG"), TwoLaps());
    Ex.LoadFromFile(Path("laps.QLG"));
    auto log = MakeLog();
    log->SetExLogData(&Ex);
    // OpenLogAsLaps takes a caption and a lap number. The caption becomes both the grid heading
    // and the tree's top entry.
    EXPECT_EQ(log->OpenLogAsLaps("laps - Lap: 2", 2), 1);
    EXPECT_EQ(Grid.Cells(1, 0), "laps - Lap: 2");
    // The lap view has no Run Time column and uses LapID on the x axis. The loop checks that every
    // row is in lap 2 and that LapID strictly increases.
    EXPECT_EQ(log->XLabels, "LapID");
    EXPECT_FALSE(log->LogData.FindField("Run Time"));
    ASSERT_EQ(log->LogData.RecordCount(), 4);
    int lapId = 0;
    for (log->LogData.First(); !log->LogData.Eof(); log->LogData.Next()) {
        EXPECT_EQ(log->LogData.FieldByName("Lap_Number")->AsInteger(), 2);
        EXPECT_GT(log->LogData.FieldByName("LapID")->AsInteger(), lapId);
        lapId = log->LogData.FieldByName("LapID")->AsInteger();
    }
    EXPECT_EQ(log->LogLaps, QStringList{"Lap_Number : 2"});
    // Only lap 2's two flagged rows reach TimeData.
    EXPECT_EQ(log->TimeData.RecordCount(), 2);
    const QModelIndex lap = Tree.index(0, 0, Tree.index(0, 0));
    EXPECT_EQ(Tree.Text(Tree.index(0, 0)), "laps - Lap: 2");
    EXPECT_EQ(Tree.Text(lap), "Lap: 2 Time: 030.00");
    // Under the lap entry, the second child shows the same lap text as the lap itself.
    EXPECT_EQ(Tree.Text(Tree.index(1, 0, lap)), "Lap: 2 Time: 030.00");
}

TEST_F(LogDataTest, ScrollingWritesTheGridUnlessComponentsAreDisabled)
{
    WritePcLog(Path("run.QLG"), 20);
    auto log = Open(Path("run.QLG"));
    // Setting record 10 writes that sample: ReadingID 10 in row 2, AFR1 in row 4 formatted to at
    // most three decimals, and Digital_1 in row 7 as 10 % 2 = 0.
    log->LogData.SetRecNo(10);
    EXPECT_EQ(Grid.Cells(1, 2), "10");
    EXPECT_EQ(Grid.Cells(1, 4), quillon::FormatFloat("#####0.###", Afr(10)));
    EXPECT_EQ(Grid.Cells(1, 7), "0");
    // With components disabled, scrolling still advances the progress bar by one but leaves the
    // grid showing sample 10.
    log->DisableComponents = true;
    const int before = Progress.Pos;
    log->LogData.Next();
    EXPECT_EQ(Grid.Cells(1, 2), "10");
    EXPECT_EQ(Progress.Pos, before + 1);
}

TEST_F(LogDataTest, SavingWritesTheSessionAndTheRowsBack)
{
    WritePcLog(Path("run.QLG"), 30);
    // Ex is loaded once beforehand to capture the field and index definitions, because opening
    // leaves Ex inactive.
    Ex.LoadFromFile(Path("run.QLG"));
    const TFieldDefs original = Ex.FieldDefs();
    const TIndexDefs index = Ex.IndexDefs();
    auto log = Open(Path("run.QLG"));
    log->Driver = "Ana";
    log->Track = "Brands";
    log->Event = "Test day";
    log->Weather = "Dry";
    log->TrackCondition = "Green";
    log->Vehicle = "Coupe";
    log->Engine = "2.0 turbo";
    log->MemoStr = "Lean at the top";
    log->LogDate = QDateTime(QDate(2024, 6, 15), QTime(14, 30));
    log->LogData.SetRecNo(3);
    log->SaveLogFile();
    // Saving works on the unfiltered table, then sets the sample filter again, so afterwards the
    // count is 30 once more.
    EXPECT_EQ(log->LogData.RecordCount(), 30); // filtered again

    // The saved file is read back fresh. Its fields match the original by name, type and size, and
    // it keeps the RecordType;ReadingID index.
    TkbmMemTable back;
    back.LoadFromFile(Path("run.QLG"));
    ASSERT_EQ(back.FieldDefs().Count(), original.Count());
    for (int i = 0; i < original.Count(); ++i) {
        EXPECT_EQ(back.FieldDefs()[i].Name, original[i].Name);
        EXPECT_EQ(back.FieldDefs()[i].DataType, original[i].DataType);
        EXPECT_EQ(back.FieldDefs()[i].Size, original[i].Size);
    }
    ASSERT_EQ(back.IndexDefs().Count(), index.Count());
    EXPECT_EQ(back.IndexDefs()[0].Fields, "RecordType;ReadingID");
    // The RecordType 2 row carries the session texts in SessionTextFields order, plus the date.
    ASSERT_TRUE(back.Locate("RecordType", 2));
    const QStringList texts{"Ana", "Brands", "Test day", "Dry", "Green", "Coupe", "2.0 turbo", "Lean at the top"};
    for (int i = 0; i < texts.size(); ++i) EXPECT_EQ(back.FieldByName(SessionTextFields[i])->AsString(), texts[i]);
    EXPECT_EQ(back.FieldByName("Date")->AsDateTime(), log->LogDate);
    back.SetFilter("RecordType = 1");
    back.SetFiltered(true);
    ASSERT_EQ(back.RecordCount(), 30);
    // Sample rows are checked in ReadingID order: 30 rows, with RPM unchanged and Digital_1
    // alternating as i % 2.
    back.SetIndexFieldNames("ReadingID");
    back.First();
    for (int i = 1; !back.Eof(); back.Next(), ++i) {
        EXPECT_EQ(back.FieldByName("ReadingID")->AsInteger(), i);
        EXPECT_EQ(back.FieldByName("RPM")->AsFloat(), Rpm(i));
        EXPECT_EQ(back.FieldByName("Digital_1")->AsInteger(), i % 2);
    }
}

TEST_F(LogDataTest, WhereALogIsSavedAndWhenItIsNot)
{
    // A name without a folder goes into the logs folder as a log file.
    WritePcLog(Path("run.QLG"), 4);
    auto log = Open(Path("run.QLG"));
    QDir().mkpath(log->LogsFolder);
    // A bare name gets the log extension and is saved under LogsFolder, not in the current folder.
    // The header goes beside it with .QLGH.
    log->LogFileName = "Laptop";
    log->SaveLogFile();
    EXPECT_TRUE(QFileInfo::exists(QDir(log->LogsFolder).filePath("Laptop.QLG")));
    EXPECT_FALSE(QFileInfo::exists("Laptop"));
    log->SaveLogHeader();
    EXPECT_TRUE(QFileInfo::exists(QDir(log->LogsFolder).filePath("Laptop.QLGH")));
    // With no logs folder there is nowhere to put a bare name, so saving throws.
    log->LogsFolder.clear();
    EXPECT_THROW(log->SaveLogFile(), EDatabaseError);

    // A log without a session header row gains one.
    {
        // This table has the preamble fields and one sample row but no session row.
        TkbmMemTable t;
        AddPreamble(t.FieldDefs());
        t.FieldDefs().Add("RPM", ftFloat);
        t.CreateTable();
        t.Append();
        t.FieldByName("RecordType")->SetAsInteger(1);
        t.FieldByName("ReadingID")->SetAsInteger(1);
        t.Post();
        t.SaveToFile(Path("bare.QLG"));
    }
    auto bare = Open(Path("bare.QLG"));
    bare->Driver = "Ben";
    bare->SaveLogFile();
    TkbmMemTable back;
    back.LoadFromFile(Path("bare.QLG"));
    // Saving adds the session row with ReadingID 0, so the file holds two rows.
    EXPECT_EQ(back.RecordCount(), 2);
    ASSERT_TRUE(back.Locate("RecordType", 2));
    EXPECT_EQ(back.FieldByName("Driver")->AsString(), "Ben");
    EXPECT_EQ(back.FieldByName("ReadingID")->AsInteger(), 0);

    // A log without the session fields is refused and its file left alone.
    WriteLapLog(Path("laps.QLG"), TwoLaps());
    const QByteArray before = Bytes(Path("laps.QLG"));
    auto laps = Open(Path("laps.QLG"));
    // The lap log lacks the session fields, so saving throws before the file is written. Its bytes
    // and its eight rows stay as they were.
    EXPECT_THROW(laps->SaveLogFile(), EDatabaseError);
    EXPECT_EQ(Bytes(Path("laps.QLG")), before);
    EXPECT_EQ(laps->LogData.RecordCount(), 8);
}

TEST_F(LogDataTest, ADamagedLogIsRefusedAndChangesNothingOpen)
{
    WritePcLog(Path("good.QLG"), 10);
    auto good = Open(Path("good.QLG"));
    const QStringList grid = Column0();

    // A file with one flipped byte: the export table and the open log stay as they were.
    WritePcLog(Path("bad.QLG"), 10);
    // Bit 0x10 of the middle byte is flipped, and loading must fail and leave Ex inactive.
    QByteArray bytes = Bytes(Path("bad.QLG"));
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
    {
        QFile f(Path("bad.QLG"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    EXPECT_THROW(Ex.LoadFromFile(Path("bad.QLG")), EDatabaseError);
    EXPECT_FALSE(Ex.Active());

    // A damaged header file, and a log whose fields clash with the time column:
    // refused before anything of the analyser changes; the export table keeps the log.
    WritePcLog(Path("h.QLG"), 3);
    {
        QFile f(LogHeaderFileName(Path("h.QLG")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("QCDS not really");
    }
    WritePcLog(Path("clash.QLG"), 3, {"run time"});
    for (const char *name : {"h.QLG", "clash.QLG"}) {
        SCOPED_TRACE(name);
        Ex.LoadFromFile(Path(name));
        auto d = MakeLog();
        d->SetExLogData(&Ex);
        EXPECT_THROW(d->OpenLogTable(Path(name)), EDatabaseError);
        // LogNumber stays -1, so the log was never numbered. Ex keeps its four rows, three samples
        // plus one more row, so the caller can still use them.
        EXPECT_EQ(d->LogNumber, -1);
        EXPECT_TRUE(Ex.Active());
        EXPECT_EQ(Ex.RecordCount(), 4);
        // The grid still has only the good log's column, with its number and names.
        EXPECT_EQ(Grid.ColCount(), 2);
        EXPECT_EQ(Grid.Cells(0, 0), "1");
        EXPECT_EQ(Column0(), grid);
        EXPECT_EQ(Pages.Count(), 0);
    }
    EXPECT_EQ(good->LogData.RecordCount(), 10);
}

TEST(LogTables, FileNamesForLogsAndCardFolders)
{
    // WithLogExtension: a missing extension gains .QLG. An existing .qlg is kept in its own case.
    // Any other extension is replaced, and only the last one, so "a.b.csv" becomes "a.b.QLG".
    const std::pair<QString, QString> logNames[] = {
        {"run", "run.QLG"}, {"run.qlg", "run.qlg"}, {"run.txt", "run.QLG"}, {"run.QLG", "run.QLG"},
        {"a.b.csv", "a.b.QLG"}, {"Laptop", "Laptop.QLG"},
    };
    for (const auto &[in, out] : logNames) EXPECT_EQ(WithLogExtension(in), out) << in.toStdString();
    // CardFolderName: slashes, backslashes and newlines become '_'. The first dot of each ".."
    // becomes '_', so "../../etc" becomes "_.__._etc". An empty name or a lone "." becomes "_".
    // The loop also checks that no separator or ".." is left.
    const std::pair<QString, QString> cards[] = {
        {"Track Day", "Track Day"}, {"..", "_."}, {"../../etc", "_.__._etc"}, {"a/b\\c", "a_b_c"},
        {"", "_"},                  {".", "_"},   {"x..y", "x_.y"},           {QString("t\nx"), "t_x"},
    };
    for (const auto &[in, out] : cards) {
        const QString folder = CardFolderName(in);
        EXPECT_FALSE(folder.contains('/') || folder.contains('\\') || folder.contains("..")) << in.toStdString();
        EXPECT_EQ(folder, out) << in.toStdString();
    }
}

} // namespace log_data_test_cases
