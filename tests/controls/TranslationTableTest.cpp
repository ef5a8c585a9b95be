// A channel's table saved to and loaded from rows of the translation-table dataset and
// file: the current layout with its point count, the older layout without one, the
// lambda page's single row, and the points spin edit's count field.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

#include "EcuRecords.h"
#include "ScriptedDialogs.h"
#include "TranslationBinding.h"
#include "TranslationTestUtil.h"

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace translation_table_test_cases {

using namespace transtest;

namespace {

const QString kType = QStringLiteral("ANLINPUT");

// The auxiliary inputs screen's grid of one channel and its points spin edit, pointed
// at a table as the screen's save and load do.
struct ChannelTable : ::testing::Test
{
    TVykComPort port;  // no ECU attached: the record changes in the link's image only
    TLogTranslationGridLogic grid;
    FakeLogSpin spin;
    TClientDataSet table;
    std::vector<std::pair<int, int>> colCounts;
    quillon::test::ScriptedDialogs dialogs;

    void SetUp() override
    {
        Channel(grid, 2);
        spin.SetLog_FieldName(QStringLiteral("ColumnCount"));
        spin.SetNumericOnly(true);
        CreateTrnTable(table);
        PointAt(table);
    }

    void Channel(TLogTranslationGridLogic &g, int channel)
    {
        BindTranslationGrid(g, port);
        ScreenConversions(g, port);
        g.SetChannel(channel);
        const auto toCount = g.OnWriteColCountToECU;
        g.OnWriteColCountToECU = [this, toCount](uint8_t I, uint16_t V, bool U) {
            colCounts.emplace_back(I, V);
            toCount(I, V, U);
        };
    }

    void PointAt(TDataSet &t)
    {
        grid.SetLOG_MemTable(&t);
        grid.SetLOG_RecordType(kType);
        spin.SetLog_MemTable(&t);
        spin.SetLog_RecordType(kType);
    }

    // Saves the grid and the spin edit to a file and loads it into a new dataset.
    void SaveAndLoad(TClientDataSet &loaded)
    {
        ASSERT_TRUE(grid.WriteToTable());
        ASSERT_TRUE(spin.WriteToTable());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("OILPRESS.TRN"));
        table.SaveToFile(file);
        loaded.LoadFromFile(file);
    }
};

} // namespace

TEST_F(ChannelTable, ATableGoesThroughAFileAndBackIntoAnotherChannel)
{
    grid.CreateTable(4500, 500, 100, 0, 11, QStringLiteral("Oil"), QStringLiteral("BAR"), 4096);
    spin.SetValue(11);
    TClientDataSet loaded;
    SaveAndLoad(loaded);

    // Row 0: the counts as the headings show them (Trunc(mV x 0.8192)), the point
    // count, a 0 after the last point; the later fields stay empty.
    const std::vector<double> counts{406, 734, 1062, 1390, 1718, 2046, 2374, 2702, 3030, 3358, 3686};
    std::vector<double> row0 = RowFields(loaded, kType, 0, 13);
    ASSERT_EQ(row0.size(), 13u);
    EXPECT_EQ(std::vector<double>(row0.begin(), row0.begin() + 12),
              (std::vector<double>{406, 734, 1062, 1390, 1718, 2046, 2374, 2702, 3030, 3358, 3686, 0}));
    EXPECT_TRUE(std::isnan(row0[12]));
    std::vector<double> row1 = RowFields(loaded, kType, 1, 12);
    EXPECT_EQ(row1, (std::vector<double>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0}));
    {
        const TRecordTypeScope scope(loaded, kType);
        ASSERT_TRUE(FindRow(loaded, 0));
        EXPECT_EQ(loaded.FieldByName(QStringLiteral("ColumnCount"))->AsInteger(), 11);
        // Point 4 (k = 3) is in Col_4: the file has no Col_3.
        EXPECT_EQ(loaded.FindField(QStringLiteral("Col_3")), nullptr);
        EXPECT_EQ(loaded.FieldByName(QStringLiteral("Col_4"))->AsFloat(), 1390);
        ASSERT_TRUE(FindRow(loaded, 1));
        EXPECT_TRUE(loaded.FieldByName(QStringLiteral("ColumnCount"))->IsNull());
    }

    // Loaded into channel 5: the same table, the record's points, the point count sent.
    TLogTranslationGridLogic other;
    Channel(other, 5);
    other.SetLOG_MemTable(&loaded);
    other.SetLOG_RecordType(kType);
    FakeLogSpin otherSpin;
    otherSpin.SetLog_FieldName(QStringLiteral("ColumnCount"));
    otherSpin.SetLog_MemTable(&loaded);
    otherSpin.SetLog_RecordType(kType);
    colCounts.clear();
    EXPECT_TRUE(other.ReadFromTable());
    EXPECT_TRUE(otherSpin.ReadFromTable());
    EXPECT_EQ(otherSpin.Text(), QStringLiteral("11"));
    EXPECT_EQ(other.ColCount(), 12);
    EXPECT_EQ(RowTexts(other, 0), RowTexts(grid, 0));
    EXPECT_EQ(RowTexts(other, 1), (QStringList{"0.00", "10.00", "20.00", "30.00", "40.00", "50.00", "60.00", "70.00",
                                               "80.00", "90.00", "100.00"}));
    EXPECT_EQ(colCounts, (std::vector<std::pair<int, int>>{{5, 11}}));
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(RecordCount(port, 5, i), counts[size_t(i)]);
        EXPECT_EQ(RecordValue(port, 5, i), float(10 * i));
    }
    EXPECT_EQ(Record(port, 5)[tr::OffColumnCount], 11);
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(ChannelTable, BothRowsHoldTheSamePointFieldsWhateverTheirNumber)
{
    struct Case
    {
        int Points;
        int SpinValue;
        int LoadedPoints;  // the spin edit's count decides the loaded width
    };
    const Case cases[] = {{3, 3, 3}, {11, 15, 15}, {25, 25, 25}, {70, 70, 70}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Points);
        table.EmptyDataSet();
        grid.CreateTable(4500, 500, 100, 0, uint8_t(c.Points), {}, {}, 1024);
        spin.SetValue(c.SpinValue);
        ASSERT_TRUE(grid.WriteToTable());
        {
            const TRecordTypeScope scope(table, kType);
            ASSERT_TRUE(FindRow(table, 0));
            EXPECT_EQ(table.FieldByName(QStringLiteral("ColumnCount"))->AsInteger(), c.Points);
        }
        ASSERT_TRUE(spin.WriteToTable());
        const std::vector<double> row0 = RowFields(table, kType, 0, 99), row1 = RowFields(table, kType, 1, 99);
        for (int i = 0; i < 99; ++i) {
            // Every point and the field after the last hold a number; later fields are empty.
            const bool held = i <= c.Points;
            EXPECT_EQ(!std::isnan(row0[size_t(i)]), held) << i;
            EXPECT_EQ(!std::isnan(row1[size_t(i)]), held) << i;
        }
        TLogTranslationGridLogic loaded;
        Channel(loaded, 3);
        loaded.SetLOG_MemTable(&table);
        loaded.SetLOG_RecordType(kType);
        ASSERT_TRUE(loaded.ReadFromTable());
        ASSERT_EQ(loaded.ColCount(), c.LoadedPoints + 1);
        for (int q = 1; q <= c.Points; ++q) {
            EXPECT_EQ(loaded.GetColumnRange(q), grid.GetColumnRange(q));
            EXPECT_EQ(loaded.Cells(q, 1), quillon::FormatFloat(QStringLiteral("####0.00"), grid.CellNumberValue(q, 1)));
        }
        // Points the spin edit added beyond the saved ones: count 0, value 0.
        for (int q = c.Points + 1; q <= c.LoadedPoints; ++q) {
            EXPECT_EQ(loaded.GetColumnRange(q), 0);
            EXPECT_EQ(loaded.Cells(q, 1), q == c.Points + 1 ? QStringLiteral("0.00") : QStringLiteral("0.0"));
        }
        // The record takes 20 points at most; the point count sent is capped with it.
        EXPECT_EQ(Record(port, 3)[tr::OffColumnCount], std::min(c.LoadedPoints, 20));
    }
}

TEST_F(ChannelTable, ATableOfTheOlderLayoutEndsAtAnEndMarkOrAfterTwentyPoints)
{
    struct Case
    {
        const char *Name;
        std::vector<double> Counts;
        int Points;
    };
    std::vector<double> thirty;
    for (int i = 0; i < 30; ++i) thirty.push_back(100 + 30 * i);
    const Case cases[] = {
        {"end mark above 4096", {100, 200, 300, 65535, 400}, 3},
        {"4096 is still a count", {100, 4096, 5000}, 2},
        {"empty field", {100, 200, 300, 400}, 4},
        {"at most twenty", thirty, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TClientDataSet older;
        CreateOlderTable(older, 40);
        AddRow(older, kType, 0, c.Counts);
        std::vector<double> values;
        for (size_t i = 0; i < c.Counts.size(); ++i) values.push_back(1.5 * double(i));
        AddRow(older, kType, 1, values);
        AddRow(older, QStringLiteral("OTHER"), 0, {1, 2});  // another record type is not read
        grid.SetLOG_MemTable(&older);
        colCounts.clear();
        ASSERT_TRUE(grid.ReadFromTable());
        ASSERT_EQ(grid.ColCount(), c.Points + 1);
        for (int q = 1; q <= c.Points; ++q) {
            EXPECT_EQ(grid.GetColumnRange(q), c.Counts[size_t(q - 1)]);
            EXPECT_EQ(RecordCount(port, 2, q - 1), c.Counts[size_t(q - 1)]);
            EXPECT_EQ(RecordValue(port, 2, q - 1), float(1.5 * (q - 1)));
        }
        EXPECT_EQ(colCounts, (std::vector<std::pair<int, int>>{{2, c.Points}}));
        // Saved again, the table gets the current layout's point count.
        ASSERT_TRUE(grid.WriteToTable());
        const TRecordTypeScope scope(older, kType);
        ASSERT_TRUE(FindRow(older, 0));
        EXPECT_EQ(older.FieldByName(QStringLiteral("ColumnCount"))->AsInteger(), c.Points);
        EXPECT_EQ(older.RecordCount(), 2);  // the rows were kept when the field was added
    }
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(ChannelTable, APointCountReadFromAFileIsHeldToTheStorage)
{
    const struct
    {
        int Stored;
        int Points;
    } cases[] = {{500, 99}, {100, 99}, {99, 99}, {-4, 0}, {0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Stored);
        table.EmptyDataSet();
        AddRow(table, kType, 0, {100, 200, 300}, c.Stored);
        AddRow(table, kType, 1, {1, 2, 3});
        ASSERT_TRUE(grid.ReadFromTable());
        EXPECT_EQ(grid.ColCount(), c.Points + 1);
        EXPECT_EQ(Record(port, 2)[tr::OffColumnCount], std::min(c.Points, 20));
    }
}

TEST_F(ChannelTable, TheLambdaTableHoldsOnlyItsValueRow)
{
    // The lambda page's grid: a fixed row of millivolt headings, ratios shown as they
    // are and stored ten times over.
    TLogTranslationGridLogic afr;
    afr.SetFixedRows(1);
    afr.SetChannel(-1);
    afr.SetFixedHeadings(true);
    afr.SetColCount(12);
    for (int i = 1; i <= 11; ++i) {
        afr.SetCells(i, 0, quillon::FormatFloat(QStringLiteral("####0"), 500 * i - 500));
        afr.SetCells(i, 1, quillon::FormatFloat(QStringLiteral("####0.00"), 10 + 0.5 * i));
    }
    afr.SetECU_ComPort(&port);
    std::vector<std::pair<int, float>> stored;
    afr.OnWriteAnaloguetoECU = [&](uint8_t C, uint8_t, uint8_t, float V, bool) { stored.emplace_back(C, V); };
    afr.OnUnCalcCellValue = [](int, int ARow, const QString &Text, double &Calc) {
        if (ARow == 1) Calc = quillon::StrToFloat(Text).value_or(0) * 10;
    };
    afr.OnWriteColCountToECU = [&](uint8_t I, uint16_t V, bool) { colCounts.emplace_back(I, V); };
    afr.SetLOG_MemTable(&table);
    afr.SetLOG_RecordType(kType);
    const auto image = port.TranslationData;

    ASSERT_TRUE(afr.WriteToTable());
    {
        const TRecordTypeScope scope(table, kType);
        EXPECT_EQ(table.RecordCount(), 1);
        ASSERT_FALSE(FindRow(table, 0));
        ASSERT_TRUE(FindRow(table, 1));
        EXPECT_TRUE(table.FieldByName(QStringLiteral("ColumnCount"))->IsNull());
    }
    EXPECT_EQ(RowFields(table, kType, 1, 12),
              (std::vector<double>{10.5, 11, 11.5, 12, 12.5, 13, 13.5, 14, 14.5, 15, 15.5, 0}));

    for (int i = 1; i <= 11; ++i) afr.SetCells(i, 1, QString());
    ASSERT_TRUE(afr.ReadFromTable());
    EXPECT_EQ(afr.Cells(1, 1), QStringLiteral("10.50"));
    EXPECT_EQ(afr.Cells(0, 0), QStringLiteral("mV"));
    EXPECT_EQ(afr.Cells(11, 0), QStringLiteral("5000"));  // the headings stay
    // Each ratio is stored through the value event, last point first.
    ASSERT_EQ(stored.size(), 11u);
    EXPECT_EQ(stored.front(), (std::pair<int, float>{10, 155.0f}));
    EXPECT_EQ(stored.back(), (std::pair<int, float>{0, 105.0f}));
    EXPECT_EQ(afr.TranslationValue(0), 10.5f);
    EXPECT_EQ(afr.TranslationValue(10), 15.5f);
    // No channel: no record, no point count.
    EXPECT_EQ(port.TranslationData, image);
    EXPECT_TRUE(colCounts.empty());
}

TEST_F(ChannelTable, TableFaultsAreReportedAndChangeNothing)
{
    grid.CreateTable(4500, 500, 100, 0, 5, {}, {}, 1024);
    const QStringList shown = RowTexts(grid, 1);

    // No "Col_0": nothing is written, the user is told.
    TClientDataSet plain;
    plain.FieldDefs().Add(QStringLiteral("RecordType"), ftString, 20);
    plain.FieldDefs().Add(QStringLiteral("RowNumber"), ftInteger);
    plain.CreateDataSet();
    grid.SetLOG_MemTable(&plain);
    EXPECT_FALSE(grid.WriteToTable());
    EXPECT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(plain.RecordCount(), 0);

    // A grid with more points than the table has fields: refused before any row changes.
    TClientDataSet small;
    CreateOlderTable(small, 4);
    grid.SetLOG_MemTable(&small);
    EXPECT_FALSE(grid.WriteToTable());
    EXPECT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_EQ(small.RecordCount(), 0);

    // A blank record type does nothing at all; so does loading an empty table.
    grid.SetLOG_MemTable(&table);
    grid.SetLOG_RecordType(QStringLiteral("  "));
    EXPECT_FALSE(grid.WriteToTable());
    EXPECT_FALSE(grid.ReadFromTable());
    grid.SetLOG_RecordType(kType);
    EXPECT_FALSE(grid.ReadFromTable());
    EXPECT_EQ(RowTexts(grid, 1), shown);
    EXPECT_EQ(dialogs.Messages.size(), 2u);

    // The table's own filter comes back after each operation.
    table.SetFilter(QStringLiteral("RowNumber = 7"));
    table.SetFiltered(true);
    EXPECT_TRUE(grid.WriteToTable());
    EXPECT_EQ(table.Filter(), QStringLiteral("RowNumber = 7"));
    EXPECT_TRUE(table.Filtered());
}

TEST_F(ChannelTable, TheSpinEditStoresItsCountInRowZero)
{
    // Into a row that is not there yet: it is inserted.
    spin.SetValue(15);
    ASSERT_TRUE(spin.WriteToTable());
    {
        const TRecordTypeScope scope(table, kType);
        ASSERT_TRUE(FindRow(table, 0));
        EXPECT_EQ(table.FieldByName(QStringLiteral("ColumnCount"))->AsInteger(), 15);
    }
    // A text field takes the text; a field of another kind is refused with the message.
    TClientDataSet kinds;
    kinds.FieldDefs().Add(QStringLiteral("RecordType"), ftString, 20);
    kinds.FieldDefs().Add(QStringLiteral("RowNumber"), ftInteger);
    kinds.FieldDefs().Add(QStringLiteral("Text"), ftString, 20);
    kinds.FieldDefs().Add(QStringLiteral("Data"), ftBlob);
    kinds.CreateDataSet();
    spin.SetLog_MemTable(&kinds);
    spin.SetLog_FieldName(QStringLiteral("Text"));
    EXPECT_TRUE(spin.WriteToTable());
    spin.SetLog_FieldName(QStringLiteral("Data"));
    EXPECT_FALSE(spin.WriteToTable());
    EXPECT_EQ(dialogs.Texts(), (QStringList{QStringLiteral("Table Field is not a string type.")}));

    // Reading back: a text that is no whole number shows 0; the field text is reported.
    QStringList reported;
    spin.OnAfterReadFromTable = [&](const QString &t) { reported << t; };
    spin.SetLog_FieldName(QStringLiteral("Text"));
    spin.SetValue(3);
    EXPECT_TRUE(spin.ReadFromTable());
    EXPECT_EQ(spin.Text(), QStringLiteral("15"));
    {
        const TRecordTypeScope scope(kinds, kType);
        ASSERT_TRUE(FindRow(kinds, 0));
        kinds.Edit();
        kinds.FieldByName(QStringLiteral("Text"))->SetAsString(QStringLiteral("eleven"));
        kinds.Post();
    }
    EXPECT_TRUE(spin.ReadFromTable());
    EXPECT_EQ(spin.Text(), QStringLiteral("0"));
    EXPECT_EQ(reported, (QStringList{"15", "eleven"}));

    // A read-only spin edit is not written.
    spin.readOnly = true;
    spin.SetValue(40);
    EXPECT_FALSE(spin.WriteToTable());
    EXPECT_TRUE(spin.ReadFromTable());
    EXPECT_EQ(spin.Text(), QStringLiteral("0"));
}

TEST_F(ChannelTable, AHeadingThatShowsItsCountSavesItAndATypedOneIsConverted)
{
    grid.SetColCount(4);
    grid.SetColumnRange(1, 1);      // shows 1 mV
    grid.SetColumnRange(2, 1062);   // shows 1296 mV, which is 1061.68 counts
    grid.SetColumnRange(3, 500);
    grid.SetCells(3, 0, QStringLiteral("2000"));  // typed, not yet entered
    ASSERT_TRUE(grid.WriteToTable());
    EXPECT_EQ(RowFields(table, kType, 0, 4), (std::vector<double>{1, 1062, 1638, 0}));
}

TEST_F(ChannelTable, AFailedLoadHandsTheLinkItsWatchdogBack)
{
    // A point field holding "abc" fails the load half-way, after the watchdog stopped.
    TClientDataSet bad;
    bad.FieldDefs().Add(QStringLiteral("RecordType"), ftString, 20);
    bad.FieldDefs().Add(QStringLiteral("RowNumber"), ftInteger);
    for (int k = 0; k < 5; ++k) bad.FieldDefs().Add(QStringLiteral("Col_%1").arg(k), ftString, 10);
    bad.CreateDataSet();
    for (int row : {0, 1}) {
        bad.Append();
        bad.FieldByName(QStringLiteral("RecordType"))->SetAsString(kType);
        bad.FieldByName(QStringLiteral("RowNumber"))->SetAsInteger(row);
        bad.FieldByName(QStringLiteral("Col_0"))->SetAsString(QStringLiteral("100"));
        bad.FieldByName(QStringLiteral("Col_1"))->SetAsString(QStringLiteral("abc"));
        bad.Post();
    }
    grid.SetLOG_MemTable(&bad);
    port.StartWatchDog();
    EXPECT_FALSE(grid.ReadFromTable());
    EXPECT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(port.WatchDogTimer()->isActive());
}

} // namespace translation_table_test_cases
