// The translation grid without a widget, bound to a link with no ECU attached (the
// link's translation image): building a table from volt and unit limits, showing a
// channel's record, sending single points, and the editing keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EcuRecords.h"
#include "ScriptedDialogs.h"
#include "TranslationBinding.h"
#include "TranslationTestUtil.h"

// The cases and helpers of this file in a namespace of their own: files of a folder are
// compiled together, and the files beside this one have helpers of the same names.
namespace translation_grid_test_cases {

using namespace transtest;

namespace {

// A channel grid as the auxiliary inputs screen sets it up, with its events bound to
// the link and logs of what the grid asked of them.
struct ChannelGrid : ::testing::Test
{
    struct PointWrite
    {
        int C, R, Index;
        double Value;
        bool Update;
        bool operator==(const PointWrite &) const = default;
    };

    TVykComPort port;  // never opened: the accessors change the image only
    TLogTranslationGridLogic g;
    RecordingChart chart;
    std::vector<PointWrite> digital, analogue;
    std::vector<std::pair<int, int>> colCounts;  // (index, count)
    std::vector<QString> names, units;

    void SetUp() override
    {
        BindTranslationGrid(g, port);
        ScreenConversions(g, port);
        g.SetChannel(2);
        g.SetLOG_MaxColumns(70);
        g.SetLOG_CellInc(4.8875);
        g.SetDisplayChart(&chart);
        // Log every write on its way to the link.
        const auto toDigital = g.OnWriteDigitaltoECU;
        g.OnWriteDigitaltoECU = [this, toDigital](uint8_t C, uint8_t R, uint8_t I, uint16_t V, bool U) {
            digital.push_back({C, R, I, double(V), U});
            toDigital(C, R, I, V, U);
        };
        const auto toAnalogue = g.OnWriteAnaloguetoECU;
        g.OnWriteAnaloguetoECU = [this, toAnalogue](uint8_t C, uint8_t R, uint8_t I, float V, bool U) {
            analogue.push_back({C, R, I, double(V), U});
            toAnalogue(C, R, I, V, U);
        };
        const auto toCount = g.OnWriteColCountToECU;
        g.OnWriteColCountToECU = [this, toCount](uint8_t I, uint16_t V, bool U) {
            colCounts.emplace_back(I, V);
            toCount(I, V, U);
        };
        g.OnWriteNameToECU = [this](uint8_t I, const QString &V, bool U) {
            names.push_back(V);
            port.SetTranslationName(I, V, U);
        };
        g.OnWriteUOMToECU = [this](uint8_t I, const QString &V, bool U) {
            units.push_back(V);
            port.SetTranslationUOM(I, V, U);
        };
    }

    // Writes the record of a channel into the image: Count points from Counts/Values.
    void StoreRecord(int channel, int count, const std::vector<uint16_t> &counts, const std::vector<float> &values)
    {
        auto rec = Record(port, channel);
        rec[tr::OffColumnCount] = uint8_t(count);
        for (size_t i = 0; i < counts.size(); ++i) quillon::SetU16LE(rec, tr::OffDigitalValue + 2 * i, counts[i]);
        for (size_t i = 0; i < values.size(); ++i) quillon::SetF32LE(rec, tr::OffTranslationValue + 4 * i, values[i]);
    }
};

} // namespace

// ------------------------------------------------------------------ CreateTable

TEST_F(ChannelGrid, CreateTableSpacesPointsFromTheVoltAndUnitLimits)
{
    struct Case
    {
        uint16_t Resolution;
        int Count;
        std::vector<uint16_t> Counts;   // from the left
        QStringList Values;
        QStringList Millivolts;         // the headings as the screen shows them
    };
    const Case cases[] = {
        {1024, 5, {101, 306, 511, 716, 921}, {"0.00", "25.00", "50.00", "75.00", "100.00"},
         {"124", "374", "624", "875", "1125"}},
        {4096, 11, {406, 734, 1062, 1390, 1718, 2046, 2374, 2702, 3030, 3358, 3686},
         {"0.00", "10.00", "20.00", "30.00", "40.00", "50.00", "60.00", "70.00", "80.00", "90.00", "100.00"},
         {"496", "896", "1297", "1697", "2098", "2498", "2898", "3299", "3699", "4100", "4500"}},
        {1024, 11, {101, 183, 265, 347, 429, 511, 593, 675, 757, 839, 921},
         {"0.00", "10.00", "20.00", "30.00", "40.00", "50.00", "60.00", "70.00", "80.00", "90.00", "100.00"},
         {"124", "224", "324", "424", "524", "624", "724", "824", "925", "1025", "1125"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Resolution << " counts, " << c.Count << " points");
        port.TranslationData.fill(0xAA);  // every field the table sets is set, whatever was there
        colCounts.clear();
        g.CreateTable(4500, 500, 100, 0, uint8_t(c.Count), QStringLiteral("Oil Press"), QStringLiteral("KPA"),
                      c.Resolution);

        EXPECT_EQ(g.ColCount(), c.Count + 1);
        EXPECT_EQ(RowTexts(g, 1), c.Values);
        EXPECT_EQ(RowTexts(g, 0), c.Millivolts);
        for (int q = 1; q <= c.Count; ++q) EXPECT_EQ(g.GetColumnRange(q), c.Counts[size_t(q - 1)]);

        const TECUTranslation rec = TECUTranslation::Read(Record(port, 2));
        EXPECT_EQ(rec.ChannelNumber, 2);
        EXPECT_TRUE(rec.Active);
        EXPECT_EQ(rec.Active.Raw, 1);
        EXPECT_EQ(rec.TranslationMode, 0);
        EXPECT_EQ(rec.ColumnCount, c.Count);
        EXPECT_EQ(rec.Resolution, 4);
        EXPECT_EQ(rec.BeaconInput + rec.Condition_AB + rec.Condition_CD + rec.CalcChannel_A + rec.CalcChannel_B, 0);
        EXPECT_EQ(rec.Value_A, 0.0f);
        EXPECT_EQ(rec.Value_B, 0.0f);
        EXPECT_EQ((std::vector<int>{rec.Filler[0], rec.Filler[1], rec.Filler[2], rec.Filler[3]}),
                  (std::vector<int>{255, 0, 0, 255}));
        EXPECT_EQ(rec.Filler[4], 0xAA);  // the rest of the filler is not the table's
        EXPECT_EQ(rec.Name, "Oil Press");
        EXPECT_EQ(rec.UOM, "KPA");
        for (int i = 0; i < c.Count; ++i) {
            EXPECT_EQ(rec.DigitalValue[size_t(i)], c.Counts[size_t(i)]);
            EXPECT_FLOAT_EQ(rec.TranslationValue[size_t(i)], float(100.0 * i / (c.Count - 1)));
        }
        EXPECT_EQ(colCounts, (std::vector<std::pair<int, int>>{{2, c.Count}}));
        // The chart follows the values, labelled with the headings.
        EXPECT_EQ(chart.Values.size(), size_t(c.Count));
        EXPECT_EQ(chart.Labels, c.Millivolts);
    }
    EXPECT_EQ(names, (std::vector<QString>{"Oil Press", "Oil Press", "Oil Press"}));
}

TEST_F(ChannelGrid, CreateTableKeepsEveryPointInTheGridAndTwentyInTheRecord)
{
    g.CreateTable(4500, 500, 250, 0, 25, QStringLiteral("Boost"), QStringLiteral("KPA"), 4096);
    EXPECT_EQ(g.ColCount(), 26);
    EXPECT_EQ(g.Cells(25, 1), QStringLiteral("250.00"));
    EXPECT_EQ(g.GetColumnRange(25), 3686);
    const TECUTranslation rec = TECUTranslation::Read(Record(port, 2));
    EXPECT_EQ(rec.ColumnCount, 20);
    EXPECT_EQ(colCounts, (std::vector<std::pair<int, int>>{{2, 20}}));
    // The record holds the first 20 points as the grid shows them.
    for (int q = 1; q <= 20; ++q) {
        EXPECT_EQ(rec.DigitalValue[size_t(q - 1)], g.GetColumnRange(q));
        EXPECT_EQ(quillon::FormatFloat(QStringLiteral("##0.00"), rec.TranslationValue[size_t(q - 1)]), g.Cells(q, 1));
    }
    // A record read back shows those 20 points, not a 25-point table it cannot hold.
    TLogTranslationGridLogic again;
    BindTranslationGrid(again, port);
    again.SetChannel(2);
    EXPECT_TRUE(again.ReadFromECU());
    EXPECT_EQ(again.ColCount(), 21);
}

TEST_F(ChannelGrid, CreateTableRefusesACountOutsideTwoToAHundred)
{
    g.CreateTable(4500, 500, 100, 0, 5, {}, {}, 1024);
    const auto image = port.TranslationData;
    const QStringList before = RowTexts(g, 1);
    colCounts.clear();
    for (int count : {0, 1, 101, 255}) {
        SCOPED_TRACE(count);
        g.CreateTable(4500, 500, 100, 0, uint8_t(count), QStringLiteral("X"), QStringLiteral("Y"), 1024);
        EXPECT_EQ(g.ColCount(), 6);
        EXPECT_EQ(RowTexts(g, 1), before);
        EXPECT_EQ(port.TranslationData, image);
        EXPECT_TRUE(colCounts.empty());
    }
    g.CreateTable(4500, 500, 100, 0, 100, {}, {}, 1024);
    EXPECT_EQ(g.ColCount(), 101);
}

TEST_F(ChannelGrid, WithoutAChannelTheGridNeverTouchesARecord)
{
    const auto image = port.TranslationData;
    g.SetChannel(-1);
    g.CreateTable(4500, 500, 100, 0, 5, QStringLiteral("Lambda"), QStringLiteral("AFR"), 1024);
    EXPECT_EQ(RowTexts(g, 1), (QStringList{"0.00", "25.00", "50.00", "75.00", "100.00"}));
    EXPECT_EQ(port.TranslationData, image);
    EXPECT_TRUE(colCounts.empty());
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(units.empty());
}

// ------------------------------------------------------------------ ReadFromECU

TEST_F(ChannelGrid, ReadFromECUTakesItsWidthFromTheRecord)
{
    struct Case
    {
        int StoredCount;
        bool Result;
        int Columns;  // after a read into a grid of 8 columns
    };
    const Case cases[] = {{0, true, 2}, {1, true, 2}, {5, true, 6}, {20, true, 21}, {21, false, 8}, {25, false, 8}};
    std::vector<uint16_t> counts;
    std::vector<float> values;
    for (int i = 0; i < 20; ++i) {
        counts.push_back(uint16_t(100 + 40 * i));
        values.push_back(float(i) * 2.5f);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.StoredCount);
        g.SetColCount(8);
        for (int col = 1; col < 8; ++col) {
            g.SetCells(col, 0, QStringLiteral("old"));
            g.SetCells(col, 1, QStringLiteral("old"));
        }
        g.SetCells(0, 0, QString());
        StoreRecord(2, c.StoredCount, counts, values);
        EXPECT_EQ(g.ReadFromECU(), c.Result);
        EXPECT_EQ(g.ColCount(), c.Columns);
        EXPECT_EQ(g.Cells(0, 0), QStringLiteral("mV"));
        EXPECT_EQ(g.Cells(0, 1), QStringLiteral("Translation"));
        if (!c.Result) {
            // Only the captions: the cells stay as they were.
            EXPECT_EQ(RowTexts(g, 0), QStringList(7, QStringLiteral("old")));
            EXPECT_EQ(RowTexts(g, 1), QStringList(7, QStringLiteral("old")));
            continue;
        }
        for (int col = 1; col < c.Columns; ++col) {
            EXPECT_EQ(g.GetColumnRange(col), counts[size_t(col - 1)]);
            // The count in whole millivolts, as a text that enters as that count again.
            const double mv = quillon::StrToFloat(g.Cells(col, 0)).value_or(-1);
            EXPECT_NEAR(mv, counts[size_t(col - 1)] / 0.8192, 1.0);
            EXPECT_EQ(port.VoltsToDigital(mv), counts[size_t(col - 1)]);
            EXPECT_EQ(g.Cells(col, 1), quillon::FormatFloat(QStringLiteral("####0.00"), values[size_t(col - 1)]));
        }
    }
}

TEST_F(ChannelGrid, ReadFromECUShowsValuesThroughTheScreensConversion)
{
    StoreRecord(2, 3, {100, 200, 300}, {14.7f, std::numeric_limits<float>::quiet_NaN(), 7.25f});
    // The link's image keeps what the ECU held; a NaN shows as 0.0.
    g.OnCalcCellValue = [](int, int, float Base, float &Calc) { Calc = Base * 10; };
    g.SetAtoDValues(true);  // raw counts in row 0
    EXPECT_TRUE(g.ReadFromECU());
    EXPECT_EQ(g.Cells(0, 0), QStringLiteral("Digital"));
    EXPECT_EQ(RowTexts(g, 0), (QStringList{"100", "200", "300"}));
    EXPECT_EQ(RowTexts(g, 1), (QStringList{"147.00", "0.0", "72.50"}));
}

// ------------------------------------------------------------------ single points

TEST_F(ChannelGrid, SetCellValueSendsOnePointThroughTheScreensConversion)
{
    g.SetColCount(26);
    g.SetCells(3, 0, QStringLiteral("1000"));  // millivolts
    g.SetCellValue(3, 0, 1000);
    g.SetCells(3, 1, QStringLiteral("42.5"));
    g.SetCellValue(3, 1, 42.5f);
    // Point 21 and beyond live in the grid only; column 0 holds no point.
    g.SetCells(21, 0, QStringLiteral("4000"));
    g.SetCellValue(21, 0, 4000);
    g.SetCellValue(21, 1, 5);
    g.SetCellValue(0, 1, 5);
    EXPECT_EQ(digital, (std::vector<PointWrite>{{2, 0, 2, 819, true}}));  // Trunc(1000 x 0.8192)
    EXPECT_EQ(analogue, (std::vector<PointWrite>{{2, 1, 2, 42.5, true}}));
    EXPECT_EQ(g.GetColumnRange(3), 819);
    EXPECT_EQ(g.GetColumnRange(21), 3276);
    EXPECT_FLOAT_EQ(RecordValue(port, 2, 2), 42.5f);
}

// ------------------------------------------------------------------ keys

namespace {
struct StepCase
{
    const char *Name;
    QChar Key;
    int Row;
    QString Before;
    QString After;
    double Written;  // the value sent (a count on row 0)
};
} // namespace

TEST_F(ChannelGrid, KeyStepsWriteTheSelectedCellWithinTheLimits)
{
    const StepCase cases[] = {
        // The value sent is the screen's conversion of the text the cell shows.
        {"plus", u'+', 1, "10.00", "14.89", 14.89},
        {"minus", u'-', 1, "10.00", "5.11", 5.11},
        {"entered", u'R', 1, "33.3", "33.30", 33.3},
        {"empty cell counts from 0", u'+', 1, "", "4.89", 4.89},
        // Row 0 is in millivolts: the count sent is the screen's conversion of the text.
        {"millivolts", u'R', 0, "1000", "1000", 819},
        {"millivolts up", u'+', 0, "1000", "1005", 823},
    };
    for (const StepCase &c : cases) {
        SCOPED_TRACE(c.Name);
        digital.clear();
        analogue.clear();
        g.SetColCount(6);
        // The neighbours' counts lie either side of a typed breakpoint.
        g.SetColumnRange(1, 400);
        g.SetColumnRange(3, 2000);
        g.SetCells(2, c.Row, c.Before);
        g.SetCol(2);
        g.SetRow(c.Row);
        std::vector<std::pair<double, double>> pressed;
        g.OnSGkeyPressed = [&](QChar, int, int, double Old, double New) { pressed.emplace_back(Old, New); };
        g.SGKeyPress(c.Key);
        EXPECT_EQ(g.Cells(2, c.Row), c.After);
        const auto &writes = c.Row == 0 ? digital : analogue;
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].C, 1);
        EXPECT_NEAR(writes[0].Value, c.Written, 1e-4);
        ASSERT_EQ(pressed.size(), 1u);
        EXPECT_NEAR(pressed[0].first, quillon::StrToFloat(c.Before).value_or(0), 1e-9);
    }
}

TEST_F(ChannelGrid, LimitsHoldEnteredAndSteppedValues)
{
    // The lambda page's grid: ratios between 8.0 and 25.5, steps of 0.1.
    g.SetLOG_LowerLimit(8.0);
    g.SetLOG_UpperLimit(25.5);
    g.SetLOG_CellInc(0.1);
    g.SetColCount(4);
    const struct
    {
        QChar Key;
        QString Before, After;
        QString Message;  // a typed value outside the limits is refused with them
    } cases[] = {{u'+', "25.45", "25.50", ""},
                 {u'-', "8.05", "8.00", ""},
                 // A refused entry shows the stored point again: 8.00, from the step before.
                 {u'R', "30", "8.00", "Enter a value from 8.00 to 25.50"},
                 {u'R', "7", "8.00", "Enter a value from 8.00 to 25.50"},
                 {u'R', "25.5", "25.50", ""},
                 {u'+', "14.7", "14.80", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Before.toStdString());
        quillon::test::ScriptedDialogs dialogs;
        g.SetCells(1, 1, c.Before);
        g.Grid().SetCurrent(1, 1);
        g.SGKeyPress(c.Key);
        EXPECT_EQ(g.Cells(1, 1), c.After);
        EXPECT_EQ(dialogs.Texts(), c.Message.isEmpty() ? QStringList{} : QStringList{c.Message});
    }
    // Raw counts in row 0 stay within a 10-bit input's range.
    g.SetAtoDValues(true);
    g.SetAtoDInc(10);
    g.SetLOG_LowerLimit(0);
    g.SetLOG_UpperLimit(0);
    g.SetCells(1, 0, QStringLiteral("1020"));
    g.Grid().SetCurrent(1, 0);
    g.SGKeyPress(u'+');
    EXPECT_EQ(g.Cells(1, 0), QStringLiteral("1023"));
    EXPECT_EQ(g.GetColumnRange(1), 1023);  // the count itself, not read as millivolts
    g.SetCells(1, 0, QStringLiteral("5"));
    g.SGKeyPress(u'-');
    EXPECT_EQ(g.Cells(1, 0), QStringLiteral("0"));
    EXPECT_EQ(g.GetColumnRange(1), 0);
}

TEST_F(ChannelGrid, AStepRunsOverTheSelectionColumnByColumn)
{
    RecordingProgress bar;
    g.SetLOG_ProgressBar(&bar);
    g.SetColCount(6);
    for (int c = 1; c <= 5; ++c) g.SetCells(c, 1, QString::number(c * 10));
    g.SetSelection({2, 0, 4, 1});
    std::vector<std::pair<int, int>> order;
    g.OnSGkeyPressed = [&](QChar, int ACol, int ARow, double, double) { order.emplace_back(ACol, ARow); };
    g.SGKeyPress(u'-');
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {4, 1}}));
    EXPECT_EQ(RowTexts(g, 1), (QStringList{"10", "15.11", "25.11", "35.11", "50"}));
    EXPECT_EQ(bar.Maximum, 6);
    EXPECT_EQ(bar.Positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(analogue.size(), 3u);
}

TEST_F(ChannelGrid, ATextThatIsNoNumberIsReportedAndNotWritten)
{
    quillon::test::ScriptedDialogs dialogs;
    g.SetColCount(4);
    g.SetColumnRange(1, 819);
    g.SetCells(1, 0, QStringLiteral("1.2.3"));
    g.SetCells(1, 1, QStringLiteral("1.2.3"));
    g.SetSelection({1, 0, 1, 1});
    g.SGKeyPress(u'R');
    EXPECT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(digital.empty());
    EXPECT_TRUE(analogue.empty());
    EXPECT_EQ(g.Cells(1, 0), QStringLiteral("1000"));  // the stored count shown again
}

TEST_F(ChannelGrid, AKeyArrivingWhileAStepWritesIsDropped)
{
    g.SetColCount(3);
    g.SetCells(1, 1, QStringLiteral("10"));
    g.Grid().SetCurrent(1, 1);
    int nested = 0;
    const auto write = g.OnWriteAnaloguetoECU;
    g.OnWriteAnaloguetoECU = [&](uint8_t C, uint8_t R, uint8_t I, float V, bool U) {
        // The link's wait lets the next key in.
        if (nested++ == 0) {
            EXPECT_TRUE(g.KeyDown(kKeyPageUp, 0));
        }
        write(C, R, I, V, U);
    };
    EXPECT_TRUE(g.KeyDown(kKeyPageUp, 0));
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("14.89"));
}

TEST_F(ChannelGrid, KeyDownTurnsEnterAndThePageKeysIntoSteps)
{
    g.SetColCount(3);
    const struct
    {
        int Key;
        QString After;
    } cases[] = {{kKeyPageUp, "14.89"}, {kKeyPageDown, "5.11"}, {kKeyEnter, "10.00"}};
    for (const auto &c : cases) {
        g.SetCells(1, 1, QStringLiteral("10"));
        g.Grid().SetCurrent(1, 1);
        EXPECT_TRUE(g.KeyDown(c.Key, 0));
        EXPECT_EQ(g.Cells(1, 1), c.After);
    }
    // Other keys go on to the widget; Ctrl with an arrow is taken (the structure stays).
    EXPECT_FALSE(g.KeyDown(kKeyRight, 0));
    g.SetAllowinsert(true);
    EXPECT_TRUE(g.KeyDown(kKeyRight, ssCtrl));
    EXPECT_EQ(g.ColCount(), 3);
}

TEST_F(ChannelGrid, TheFirstCharacterTypedIntoAFreshCellReplacesItsText)
{
    g.SetColCount(3);
    g.SetCells(1, 1, QStringLiteral("12.5"));
    g.SetCells(2, 1, QStringLiteral("7"));
    UserSelects(g, 1, 1);
    EXPECT_TRUE(g.CellSelect());
    EXPECT_EQ(g.KeyPress(u'5'), TCharResult::Pass);
    // The cell editor opens with the text selected, so the character replaces it; the
    // cell itself keeps its value until the typed one is entered.
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("12.5"));
    EXPECT_FALSE(g.CellSelect());
    EXPECT_TRUE(g.SaveChanges());
    // A sign goes only at the start: typed into the editor's "5" it is dropped.
    g.SetEditorText(QStringLiteral("5"));
    EXPECT_EQ(g.KeyPress(u'-'), TCharResult::Drop);
    EXPECT_EQ(g.KeyPress(u'0'), TCharResult::Pass);
    g.SetEditorText(std::nullopt);
    // Into a cell with text (not freshly selected) a sign does nothing.
    g.Grid().SetCurrent(2, 1);
    EXPECT_TRUE(g.CellSelect());  // a move by the program is a selection as well
    EXPECT_EQ(g.KeyPress(u'8'), TCharResult::Pass);
    g.SetCells(2, 1, QStringLiteral("8"));
    EXPECT_EQ(g.KeyPress(u'-'), TCharResult::Drop);
    EXPECT_EQ(g.Cells(2, 1), QStringLiteral("8"));
    // A freshly selected cell takes a sign as its first character.
    UserSelects(g, 1, 1);
    g.SetCells(1, 1, QStringLiteral("3"));
    EXPECT_EQ(g.KeyPress(u'-'), TCharResult::Pass);
    EXPECT_EQ(g.Cells(1, 1), QStringLiteral("3"));
    // Characters a value cannot hold close the editor; backspace passes.
    EXPECT_EQ(g.KeyPress(u'a'), TCharResult::DropAndClose);
    EXPECT_EQ(g.KeyPress(QChar(8)), TCharResult::Pass);
}

TEST_F(ChannelGrid, CopyModePastesTheHeldTextIntoTheNextCellTheUserSelects)
{
    g.SetColCount(5);
    g.SetCells(1, 1, QStringLiteral("33.25"));
    g.SetCells(3, 1, QStringLiteral("1"));
    g.Grid().SetCurrent(1, 1);
    EXPECT_TRUE(g.KeyDown(kKeyAlt, ssAlt));
    EXPECT_TRUE(g.CopyCell());
    EXPECT_EQ(g.HoldValue(), QStringLiteral("33.25"));
    g.Grid().SetCurrent(2, 1);  // the program's move does not paste
    EXPECT_TRUE(analogue.empty());
    UserSelects(g, 3, 1);
    EXPECT_EQ(g.Cells(3, 1), QStringLiteral("33.25"));
    EXPECT_EQ(analogue, (std::vector<PointWrite>{{2, 1, 2, 33.25, true}}));
    EXPECT_FALSE(g.CopyCell());
    // Alt going up without a selection ends copy mode too.
    g.KeyDown(kKeyAlt, ssAlt);
    g.KeyUp(kKeyAlt, 0);
    EXPECT_FALSE(g.CopyCell());
    UserSelects(g, 4, 1);
    EXPECT_EQ(analogue.size(), 1u);
}

TEST_F(ChannelGrid, ExtrapColumnsFillsBetweenTheSelectedEnds)
{
    int resolutions = 0;
    port.OnAfterWriteToMem = [&](uint32_t loc, uint32_t, bool) {
        if (loc == tr::FirstLocation + 2 * 256 + tr::OffResolution) ++resolutions;
    };
    g.SetColCount(7);
    for (int c = 1; c <= 6; ++c) g.SetCells(c, 1, QStringLiteral("0"));
    g.SetCells(1, 1, QStringLiteral("10"));
    g.SetCells(4, 1, QStringLiteral("20"));
    g.SetSelection({1, 1, 4, 1});
    g.ExtrapColumns();
    // Each step starts from the value as shown: 13.33 + 3.333 shows 16.66.
    EXPECT_EQ(RowTexts(g, 1), (QStringList{"10", "13.33", "16.66", "20", "0", "0"}));
    EXPECT_EQ(analogue.size(), 2u);
    EXPECT_NEAR(analogue[0].Value, 13.33, 1e-5);
    EXPECT_NEAR(analogue[1].Value, 16.66, 1e-5);
    EXPECT_EQ(resolutions, 1);
    EXPECT_EQ(chart.Values.size(), 6u);
    // Two selected columns have nothing between them.
    g.SetSelection({5, 1, 6, 1});
    g.ExtrapColumns();
    EXPECT_EQ(analogue.size(), 2u);
}

TEST_F(ChannelGrid, CtrlAndAltStepsRewriteTextsWithoutWriting)
{
    g.SetColCount(4);
    g.SetCells(1, 1, QStringLiteral("1"));
    g.SetCells(2, 1, QString());
    g.SetCells(3, 1, QStringLiteral("2.5"));
    g.Grid().SetCurrent(2, 1);
    g.SGCtrlPress(u'+');
    EXPECT_EQ(RowTexts(g, 1), (QStringList{"2.00", "1.00", "3.50"}));
    g.SetCells(2, 0, QStringLiteral("500"));
    g.SGAltPress(u'-');
    EXPECT_EQ(g.Cells(2, 0), QStringLiteral("499"));
    EXPECT_EQ(g.Cells(2, 1), QStringLiteral("0.00"));
    EXPECT_TRUE(digital.empty());
    EXPECT_TRUE(analogue.empty());
}


// ------------------------------------------------------------------ the range rule

TEST_F(ChannelGrid, CreateTableTruncatesTheBottomCountAndRoundsEachStepDown)
{
    // The bottom count only sets the step: 522 mV at 1024 counts is 106.9, taken as
    // 106 (a rounded 107 makes the second point 718).
    const struct
    {
        float MinVolts;
        std::vector<uint16_t> Counts;
    } cases[] = {{522, {105, 309, 513, 717, 921}}, {0, {1, 231, 461, 691, 921}}, {500, {101, 306, 511, 716, 921}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.MinVolts);
        g.CreateTable(4500, c.MinVolts, 100, 0, 5, {}, {}, 1024);
        for (int q = 1; q <= 5; ++q) EXPECT_EQ(RecordCount(port, 2, q - 1), c.Counts[size_t(q - 1)]) << q;
    }
}

TEST_F(ChannelGrid, AnEnteredPointIsSentUpToTheTwentiethAndKeptInTheGridBeyond)
{
    g.SetColCount(23);
    const struct
    {
        int Col;
        bool Sent;
    } cases[] = {{1, true}, {19, true}, {20, true}, {21, false}, {22, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Col);
        analogue.clear();
        g.SetCells(c.Col, 1, QStringLiteral("3.5"));
        g.Grid().SetCurrent(c.Col, 1);
        g.SGKeyPress(u'R');
        EXPECT_EQ(g.Cells(c.Col, 1), QStringLiteral("3.50"));
        if (c.Sent) {
            ASSERT_EQ(analogue.size(), 1u);
            EXPECT_EQ(analogue[0].C, c.Col - 1);
            EXPECT_FLOAT_EQ(RecordValue(port, 2, c.Col - 1), 3.5f);
        } else {
            EXPECT_TRUE(analogue.empty());
        }
    }
}

namespace {
// A key that enters a cell: what the cell held, what was typed or pasted into it.
struct EntryCase
{
    const char *Name;
    int Col, Row;
    QString Text;          // the cell's text when the key comes
    QString Shown;         // the cell afterwards
    uint16_t Count;        // the point's count afterwards (row 0), or
    float Value;           // its value (row 1)
    const char *Message;   // "" none, "range", "sequence", "number"
};
} // namespace

TEST_F(ChannelGrid, EnteredTextsAreHeldToTheInputsCountsAndOrderOrLeaveThePointAsStored)
{
    // Counts 101, 306, 511, 716, 921 shown as 123, 374, 624, 874, 1124 mV; values 0 to
    // 100 in steps of 25. A 10-bit input: counts 0 to 1023, shown 0 to 1249 mV.
    g.SetCountRange({0, 1023});
    const EntryCase cases[] = {
        {"heading within its neighbours", 2, 0, "500", "500", 409, 0, ""},
        {"heading above the input", 2, 0, "6000", "374", 306, 0, "range"},
        {"heading beyond a word", 2, 0, "99999", "374", 306, 0, "range"},
        {"negative heading", 2, 0, "-100", "374", 306, 0, "range"},
        {"heading below the one before", 3, 0, "300", "624", 511, 0, "sequence"},
        {"heading equal to the one after", 2, 0, "624", "374", 306, 0, "sequence"},
        {"last heading within the input", 5, 0, "1249", "1249", 1023, 0, ""},
        {"first heading at zero", 1, 0, "0", "0", 0, 0, ""},
        {"blank heading", 2, 0, "", "374", 306, 0, ""},
        {"blank value", 3, 1, " ", "50.00", 0, 50, ""},
        {"no number", 3, 1, "1.2.3", "50.00", 0, 50, "number"},
        {"value", 3, 1, "62.5", "62.50", 0, 62.5f, ""},
    };
    for (const EntryCase &c : cases) {
        SCOPED_TRACE(c.Name);
        quillon::test::ScriptedDialogs dialogs;
        g.CreateTable(4500, 500, 100, 0, 5, {}, {}, 1024);
        digital.clear();
        analogue.clear();
        g.SetCells(c.Col, c.Row, c.Text);
        g.Grid().SetCurrent(c.Col, c.Row);
        g.SGKeyPress(u'R');
        EXPECT_EQ(g.Cells(c.Col, c.Row), c.Shown);
        if (c.Row == 0) {
            EXPECT_EQ(g.GetColumnRange(c.Col), c.Count);
            EXPECT_EQ(RecordCount(port, 2, c.Col - 1), c.Count);
        } else {
            EXPECT_FLOAT_EQ(RecordValue(port, 2, c.Col - 1), c.Value);
        }
        const QString message = QLatin1String(c.Message);
        EXPECT_EQ(digital.size() + analogue.size(), message.isEmpty() && !c.Text.trimmed().isEmpty() ? 1u : 0u);
        ASSERT_EQ(dialogs.Messages.size(), message.isEmpty() ? 0u : 1u);
        if (message == "range") {
            EXPECT_EQ(dialogs.Messages[0].Text, RangeErrorText(QStringLiteral("0"), QStringLiteral("1249")));
        } else if (message == "sequence") {
            EXPECT_EQ(dialogs.Messages[0].Text, QStringLiteral("A Row or Column Heading is out of sequence"));
        }
    }
}

TEST_F(ChannelGrid, APastedTextIsEnteredUnderTheSameChecks)
{
    g.SetCountRange({0, 1023});
    const struct
    {
        const char *Name;
        int FromCol, FromRow, ToCol, ToRow;
        QString Held;
        QString Shown;
        size_t Messages;
    } cases[] = {
        {"a value into a value", 1, 1, 4, 1, "12.5", "12.5", 0},
        {"a value into a heading below its neighbour", 3, 1, 4, 0, "50.00", "875", 1},
        {"a number beyond the input into a heading", 1, 1, 3, 0, "6000", "624", 1},
        {"a heading into its neighbour's place", 2, 0, 3, 0, "374", "624", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        quillon::test::ScriptedDialogs dialogs;
        g.CreateTable(4500, 500, 100, 0, 5, {}, {}, 1024);
        const auto before = std::vector<uint8_t>(Record(port, 2).begin(), Record(port, 2).end());
        g.SetCells(c.FromCol, c.FromRow, c.Held);
        g.Grid().SetCurrent(c.FromCol, c.FromRow);
        ASSERT_TRUE(g.KeyDown(kKeyAlt, ssAlt));
        UserSelects(g, c.ToCol, c.ToRow);
        EXPECT_EQ(g.Cells(c.ToCol, c.ToRow), c.Shown);
        EXPECT_EQ(dialogs.Messages.size(), c.Messages);
        if (c.Messages > 0) {
            EXPECT_TRUE(std::equal(before.begin(), before.end(), Record(port, 2).begin()));
        } else {
            EXPECT_FLOAT_EQ(RecordValue(port, 2, c.ToCol - 1), 12.5f);
        }
    }
}

TEST_F(ChannelGrid, ATypedTextThatWasNotEnteredGoesWhenItsEditorCloses)
{
    g.CreateTable(4500, 500, 100, 0, 5, {}, {}, 1024);
    UserSelects(g, 3, 1);
    EXPECT_EQ(g.KeyPress(u'7'), TCharResult::Pass);
    g.SetCells(3, 1, QStringLiteral("7"));  // the editor's text committed as it closes
    g.EditorClosed(3, 1);
    EXPECT_EQ(g.Cells(3, 1), QStringLiteral("50.00"));
    EXPECT_FALSE(g.SaveChanges());
    EXPECT_TRUE(analogue.empty());
    // Another cell's editor closing leaves a cell typed into alone.
    UserSelects(g, 4, 1);
    g.KeyPress(u'9');
    g.SetCells(4, 1, QStringLiteral("9"));
    g.EditorClosed(2, 1);
    EXPECT_EQ(g.Cells(4, 1), QStringLiteral("9"));
}

TEST_F(ChannelGrid, SavingTakesTheValuesTheImageHoldsNotUnenteredTexts)
{
    g.CreateTable(4500, 500, 250, 0, 22, {}, {}, 1024);
    // Texts no key entered: a point the record holds saves its stored value, a point
    // beyond the record the grid's text (the grid is its only store).
    g.SetCells(3, 1, QStringLiteral("7"));
    g.SetCells(22, 1, QStringLiteral("8"));
    TClientDataSet table;
    CreateTrnTable(table);
    g.SetLOG_MemTable(&table);
    g.SetLOG_RecordType(QStringLiteral("ANLINPUT"));
    ASSERT_TRUE(g.WriteToTable());
    const std::vector<double> values = RowFields(table, QStringLiteral("ANLINPUT"), 1, 22);
    ASSERT_EQ(values.size(), 22u);
    EXPECT_DOUBLE_EQ(values[2], double(RecordValue(port, 2, 2)));
    EXPECT_NEAR(values[2], 250.0 * 2 / 21, 1e-4);
    EXPECT_DOUBLE_EQ(values[21], 8);
}

} // namespace translation_grid_test_cases
