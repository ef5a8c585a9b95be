// The range rule on every path to an accessor: typed or pasted values outside the
// destination's range are refused with a message naming it and nothing is written;
// computed values (grid operations, fills, conversions) are clamped. 8-bit and 16-bit
// destinations, with and without the control's or grid's own limits.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "AccessorBinding.h"
#include "BoundTestUtil.h"
#include "GridTestUtil.h"
#include "ScriptedDialogs.h"
#include "ValueRange.h"
#include "platform/NumberFormat.h"

using namespace boundtest;
using gridtest::MapAccessor;
using gridtest::TestGrid;

namespace {

// The first single-value accessor of the registry of the given kind whose record
// takes the kind's whole range.
const TAccessorPair *FirstValueAccessor(quillon::accessors::Kind Kind)
{
    // Only pairs with both a setter and a getter and a non-empty set name qualify, and only if the
    // record's bounds equal the kind's. The returned accessor's range is therefore exactly the
    // byte or word range. It is nullptr when nothing matches, which every caller asserts against.
    const TValueRange kind = KindRange(Kind);
    for (const TAccessorPair &p : quillon::accessors::AccessorPairs())
        if (p.AccessKind == Kind && p.Set && p.Get && *p.SetName && p.RecordLow == kind.Min && p.RecordHigh == kind.Max)
            return &p;
    return nullptr;
}

} // namespace

TEST(ValueRange, KindsLimitsAndClamps)
{
    // Both 8-bit kinds map to the byte range and both 16-bit kinds to the word range.
    EXPECT_EQ(KindRange(quillon::accessors::Kind::ON8), kByteRange);
    EXPECT_EQ(KindRange(quillon::accessors::Kind::OFF8), kByteRange);
    EXPECT_EQ(KindRange(quillon::accessors::Kind::ON16), kWordRange);
    EXPECT_EQ(KindRange(quillon::accessors::Kind::OFF16), kWordRange);
    // An unknown accessor name gives an empty result rather than a range.
    EXPECT_FALSE(AccessorRange("NoSuchAccessor"));
    const TAccessorPair *byte = FirstValueAccessor(quillon::accessors::Kind::ON8);
    ASSERT_NE(byte, nullptr);
    // The set and get names of one pair resolve to the same range.
    EXPECT_EQ(AccessorRange(byte->SetName), kByteRange);
    EXPECT_EQ(AccessorRange(byte->GetName), kByteRange);
    // The clock's year is given whole and kept as years after 2000.
    EXPECT_EQ(AccessorRange("SetRTCYear"), (TValueRange{2000, 2255}));
    // A parameter whose record is narrower than its kind: the record's range.
    EXPECT_EQ(AccessorRange("SetIgnitionDelay"), (TValueRange{0, 25}));
    // Get names resolve as set names do, here to the record's 0 to 300.
    EXPECT_EQ(AccessorRange("GetDigInGearCutMs"), (TValueRange{0, 300}));
    // Limits of 0 and 0 mean the control has none of its own, so the fallback range is used. Any
    // other pair replaces it, even one like 1000 that passes the byte range.
    EXPECT_EQ(LimitsOr(0, 0, kByteRange), kByteRange);
    EXPECT_EQ(LimitsOr(10, 1000, kByteRange), (TValueRange{10, 1000}));

    // Values outside a range go to its nearest end, and fractions are cut toward zero (255.9 gives
    // 255, -0.5 gives 0). NaN goes to the low end, 10 here.
    const struct { double in; TValueRange range; uint16_t out; } clamps[] = {
        {280, kByteRange, 255},      {-1, kByteRange, 0},         {255.9, kByteRange, 255},
        {-0.5, kWordRange, 0},       {70000, kWordRange, 65535},  {65535, kWordRange, 65535},
        {228, {0, 200}, 200},        {5, {10, 1000}, 10},         {NAN, {10, 1000}, 10},
    };
    for (const auto &c : clamps) EXPECT_EQ(c.range.ClampRaw(c.in), c.out) << c.in;
}

TEST(RangeRule, TypedIntoBoundEditsAndSpinEdits)
{
    // Both come from FirstValueAccessor, so their ranges are exactly 0 to 255 and 0 to 65535.
    const TAccessorPair *byte = FirstValueAccessor(quillon::accessors::Kind::ON8);
    const TAccessorPair *word = FirstValueAccessor(quillon::accessors::Kind::ON16);
    ASSERT_TRUE(byte && word);
    struct Case
    {
        const char *accessor;  // bound by name; nullptr: events only (a word)
        // The translation mode set on the control. Mode 0 cases refuse with the raw range, and
        // modes 3 and 4 use the converted units of the comment below.
        int mode;
        const char *typed;
        std::optional<uint16_t> written;
        const char *message;
    };
    // Unbound, the word range applies, and "-0.5" is cut to 0 and so taken. Mode 4 shows raw 0 as
    // (0 - 200) / 2 = -100 and raw 65535 as (65535 - 200) / 2 = 32667.5. Mode 3 shows a byte as 0
    // - 20 = -20 up to 255 - 20 = 235, so typing -20 writes raw 0.
    const Case cases[] = {
        {nullptr, 0, "70000", std::nullopt, "Enter a value from 0 to 65535"},
        {nullptr, 0, "-1", std::nullopt, "Enter a value from 0 to 65535"},
        {nullptr, 0, "65535", 65535, nullptr},
        {nullptr, 0, "-0.5", 0, nullptr},  // truncated toward zero, inside
        {byte->SetName, 0, "300", std::nullopt, "Enter a value from 0 to 255"},
        {byte->SetName, 0, "256", std::nullopt, "Enter a value from 0 to 255"},
        {byte->SetName, 0, "255", 255, nullptr},
        {word->SetName, 0, "300", 300, nullptr},
        {word->SetName, 0, "65536", std::nullopt, "Enter a value from 0 to 65535"},
        // Converted units: the range as shown (kPa x 2 + 200 raw; degrees + 20 raw).
        {nullptr, 4, "-150", std::nullopt, "Enter a value from -100 to 32667.5"},
        {byte->SetName, 3, "-30", std::nullopt, "Enter a value from -20 to 235"},
        {byte->SetName, 3, "240", std::nullopt, "Enter a value from -20 to 235"},
        {byte->SetName, 3, "-20", 0, nullptr},
    };
    for (const Case &c : cases) {
        // Every case runs once on a plain edit and once on a spin edit, and both must behave the
        // same.
        for (bool spin : {false, true}) {
            SCOPED_TRACE(std::string(c.typed) + (spin ? " spin" : " edit") + " mode " + std::to_string(c.mode));
            // A fresh dialog script, port and pair of controls for every run, so messages and
            // writes never carry over between runs.
            quillon::test::ScriptedDialogs dialogs;
            TVykComPort port;
            FakeEdit edit;
            FakeSpin spinEdit;
            // Shared setup goes through the common base; typing and writing need the concrete
            // type, hence the branches below.
            TNumberControl &control = spin ? static_cast<TNumberControl &>(spinEdit) : edit;
            std::vector<uint16_t> writes;
            // Binding by name gives the control the accessor's range. Unbound, only the port is
            // set, and writes are seen through the event alone.
            if (c.accessor) {
                ASSERT_TRUE(spin ? BindAccessor(spinEdit, port, c.accessor) : BindAccessor(edit, port, c.accessor));
            } else {
                control.SetECU_ComPort(&port);
            }
            control.OnWritetoECU = [&](uint16_t v) { writes.push_back(v); };
            control.SetTranslationMode(c.mode);
            bool ok = false;
            if (spin) {
                spinEdit.Type(QString::fromLatin1(c.typed));
                ok = spinEdit.WriteToECU();
            } else {
                edit.Type(QString::fromLatin1(c.typed));
                ok = edit.WriteToECU();
            }
            // An accepted value is written once with no dialog. A refused one makes WriteToECU
            // return false, writes nothing and shows exactly the one expected message.
            if (c.written) {
                EXPECT_TRUE(ok);
                EXPECT_EQ(writes, std::vector<uint16_t>{*c.written});
                EXPECT_TRUE(dialogs.Messages.empty());
            } else {
                EXPECT_FALSE(ok);
                EXPECT_TRUE(writes.empty());
                EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromLatin1(c.message)});
            }
        }
    }
}

TEST(RangeRule, AScreenConversionRefusesWhatWouldWrap)
{
    // Shown = raw - 20: "-30" would be raw -10.
    const TAccessorPair *byte = FirstValueAccessor(quillon::accessors::Kind::ON8);
    ASSERT_NE(byte, nullptr);
    // bound: the edit is tied to the byte accessor, whose range then applies on top of the
    // conversion's own check.
    struct Case { bool bound; const char *typed; std::optional<uint16_t> written; const char *message; };
    // "-30" gives raw -10 and "65516" gives 65536, so both are refused with the conversion's own
    // message. Bound, "300" converts to 320, which fits a word, yet is refused with the byte range
    // shown through the conversion (0 - 20 to 255 - 20). "235" writes 255.
    const Case cases[] = {
        {false, "-30", std::nullopt, "Enter a value from -20 to 65515"},
        {false, "65516", std::nullopt, "Enter a value from -20 to 65515"},
        {false, "-20", 0, nullptr},
        {true, "300", std::nullopt, "Enter a value from -20 to 235"},  // the byte accessor's range, as shown
        {true, "235", 255, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        quillon::test::ScriptedDialogs dialogs;
        TVykComPort port;
        FakeEdit edit;
        if (c.bound) {
            ASSERT_TRUE(BindAccessor(edit, port, byte->SetName));
        } else {
            edit.SetECU_ComPort(&port);
        }
        std::vector<uint16_t> writes;
        edit.OnWritetoECU = [&](uint16_t v) { writes.push_back(v); };
        // Shown text is raw minus 20. The reverse adds 20 and throws ERangeError with its own
        // message when the result leaves the word range, or invalid_argument when no number is
        // read.
        edit.OnCalcBaseValue = [](uint16_t raw, QString &text) { text = QString::number(int(raw) - 20); };
        edit.OnCalcValueBase = [](uint16_t &raw, const QString &text) {
            const std::optional<double> v = quillon::StrToFloat(text);
            if (!v) throw std::invalid_argument("no number");
            const double r = *v + 20;
            if (!kWordRange.Contains(r)) throw ERangeError(RangeErrorText(QStringLiteral("-20"), QStringLiteral("65515")));
            raw = uint16_t(r);
        };
        edit.Type(QString::fromLatin1(c.typed));
        // WriteToECU's result alone tells whether a value was taken.
        EXPECT_EQ(edit.WriteToECU(), c.written.has_value());
        if (c.written) {
            EXPECT_EQ(writes, std::vector<uint16_t>{*c.written});
        } else {
            EXPECT_TRUE(writes.empty());
        }
        if (c.message) {
            EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromLatin1(c.message)});
        }
    }
}

namespace {

// A one-row grid of the given cells over columns 1.., limits Lower..Upper (Upper 0:
// none of its own).
struct RowGrid
{
    // port is declared before acc, which is built on it, so port is constructed first.
    TVykComPort port;
    TestGrid g;
    MapAccessor acc{port};
    // The grid gets one column per cell and one row. Cells fill columns from 1 on row 1, and the
    // selection covers all of them, so grid operations act on every cell.
    RowGrid(std::vector<int> Cells, uint16_t Lower, uint16_t Upper)
    {
        acc.Bind(g);
        gridtest::Shape(g, int(Cells.size()), 1);
        g.SetECU_LowerLimit(Lower);
        g.SetECU_UpperLimit(Upper);
        for (size_t i = 0; i < Cells.size(); ++i) g.SetBaseValue(int(i) + 1, 1, uint16_t(Cells[i]));
        g.SetSelection({1, 1, int(Cells.size()), 1});
    }
    std::vector<int> Row() const { return gridtest::RowValues(g, 1); }
};

} // namespace

TEST(RangeRule, GridOperationsClampToTheGridsOwnLimits)
{
    struct Case
    {
        const char *what;
        std::vector<int> cells;
        uint16_t lower, upper;
        std::function<void(TestGrid &)> op;
        std::vector<int> expected;
    };
    // 950 + 10 % = 1045 clamps to 1000, and 190 + 20 % = 228 clamps to 200. 12 - 50 % = 6 rises to
    // the floor of 10. 800 x 1.5 = 1200 clamps to 1000. Unlimited, 250 + 10 % = 275 stops at 255.
    const Case cases[] = {
        // The 16-bit override table, limit 1000: not a byte.
        {"+10 % on 1000", {600, 900, 950}, 0, 1000, [](TestGrid &g) { g.AdjustGrid(0.10); }, {660, 990, 1000}},
        {"= 600 on 1000", {1, 2, 3}, 0, 1000, [](TestGrid &g) { g.SetGrid(600); }, {600, 600, 600}},
        {"= 1200 on 1000", {1, 2, 3}, 0, 1000, [](TestGrid &g) { g.SetGrid(1200); }, {1000, 1000, 1000}},
        {"+20 % on 200", {190, 100, 0}, 0, 200, [](TestGrid &g) { g.AdjustGrid(0.20); }, {200, 120, 0}},
        {"-50 % above a floor", {100, 30, 12}, 10, 200, [](TestGrid &g) { g.AdjustGrid(-0.5); }, {50, 15, 10}},
        {"+ 20 on 200", {190, 100, 0}, 0, 200, [](TestGrid &g) { g.AdjustGridbyValue(20); }, {200, 120, 20}},
        {"+ -300 on 200", {190, 100, 0}, 0, 200, [](TestGrid &g) { g.AdjustGridbyValue(-300); }, {0, 0, 0}},
        {"trim x1.5 on 1000", {800, 100, 0}, 0, 1000, [](TestGrid &g) { g.TrimGrid(1.5); }, {1000, 150, 0}},
        // Without limits of its own the grid keeps its accessor kind's (a byte here).
        {"+10 % unlimited", {250, 100}, 0, 0, [](TestGrid &g) { g.AdjustGrid(0.10); }, {255, 110}},
        {"= 300 unlimited", {250, 100}, 0, 0, [](TestGrid &g) { g.SetGrid(300); }, {255, 255}},
        // A fill whose step would pass the limit stays within it.
        {"fill within", {900, 0, 0, 1000}, 0, 950, [](TestGrid &g) { g.ExtrapColumns(); }, {900, 933, 950, 1000}},
    };
    // In the fill case the end cells 900 and 1000 stay as they were, even above the limit. The
    // straight line between them gives 933 and 967, and 967 is held at 950.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RowGrid r(c.cells, c.lower, c.upper);
        c.op(r.g);
        EXPECT_EQ(r.Row(), c.expected);
        // Every value sent to the accessor must stay within the upper limit, or within the byte's
        // 255 when the grid has none of its own.
        for (const auto &w : r.acc.cellWrites) EXPECT_LE(w.Value, c.upper ? c.upper : 255);
    }
}

TEST(RangeRule, AConvertedGridChangesInItsShownUnit)
{
    // Cells shown in tenths of a millisecond; the conversion back gives 0 at or below 0
    // and wraps below it, as the link's do.
    struct Case { int raw; double change; int expected; };
    // Raw 100 is 10.0; minus 0.5 is 9.5, or raw 95. Raw 3 is 0.3; minus 0.5 is -0.2, which the
    // conversion maps to 0. Raw 250 plus 1.0 is 26.0, or raw 260, clamped to 255.
    const Case cases[] = {{100, -0.5, 95}, {100, 0.5, 105}, {3, -0.5, 0}, {250, 1.0, 255}, {100, -20.0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        // Limits of 0 to 255, so the clamp applies to each converted result.
        RowGrid r({c.raw}, 0, 255);
        r.g.SetMilliseconds(true);
        r.g.OnCalcCellValue = [](int, int, int raw, double &v) { v = raw / 10.0; };
        r.g.OnUnCalcCellValue = [](int, int, const QString &text, int &raw) {
            const double v = quillon::StrToFloat(text).value_or(0);
            raw = v <= 0 ? 0 : int(std::lround(v * 10));
        };
        r.g.AdjustGridbyValue(c.change);
        EXPECT_EQ(r.Row(), std::vector<int>{c.expected});
    }
}

// "=" and "+" over a selection type a value or an amount: one that would take any
// selected cell out of its range is refused with the range's message and nothing
// changes; within it every cell takes it. Raw cells and cells shown in tenths of a
// millisecond (raw 0..255 shows 0.0..25.5).
TEST(RangeRule, TypedValueOrAmountOverASelection)
{
    struct Case
    {
        const char *what;
        bool converted;
        QChar key;
        double typed;
        std::vector<int> after;  // cells were 100, 250
        const char *message;
    };
    // For "+", the allowed amounts keep the lowest cell at or above 0 and the highest at or below
    // 255. 100 - 100 = 0 and 250 + 5 = 255 give -100 to 5, or -10.0 to 0.5 in tenths. For "=", the
    // range is the cells' own, 0 to 255 or 0.0 to 25.5.
    const Case cases[] = {
        {"= 99 ms", true, u'=', 99, {100, 250}, "Enter a value from 0.0 to 25.5"},
        {"= -5 ms", true, u'=', -5, {100, 250}, "Enter a value from 0.0 to 25.5"},
        {"= 25.5 ms", true, u'=', 25.5, {255, 255}, nullptr},
        {"= 0 ms", true, u'=', 0, {0, 0}, nullptr},
        {"= 256 raw", false, u'=', 256, {100, 250}, "Enter a value from 0 to 255"},
        {"= -1 raw", false, u'=', -1, {100, 250}, "Enter a value from 0 to 255"},
        {"= 255 raw", false, u'=', 255, {255, 255}, nullptr},
        {"+ 6 raw", false, u'+', 6, {100, 250}, "Enter a value from -100 to 5"},
        {"+ -101 raw", false, u'+', -101, {100, 250}, "Enter a value from -100 to 5"},
        {"+ 5 raw", false, u'+', 5, {105, 255}, nullptr},
        {"+ -100 raw", false, u'+', -100, {0, 150}, nullptr},
        {"+ 0.6 ms", true, u'+', 0.6, {100, 250}, "Enter a value from -10.0 to 0.5"},
        {"+ -10.1 ms", true, u'+', -10.1, {100, 250}, "Enter a value from -10.0 to 0.5"},
        {"+ 0.5 ms", true, u'+', 0.5, {105, 255}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        quillon::test::ScriptedDialogs dialogs;
        RowGrid r({100, 250}, 0, 255);
        if (c.converted) {
            r.g.SetMilliseconds(true);
            // The cell format gives the range messages one decimal.
            r.g.SetECU_CellDisplay(QStringLiteral("0.0"));
            r.g.OnCalcCellValue = [](int, int, int raw, double &v) { v = raw / 10.0; };
            // As the screens' conversions do: whatever is typed becomes a raw value.
            r.g.OnUnCalcCellValue = [](int, int, const QString &text, int &raw) {
                const double v = quillon::StrToFloat(text).value_or(0);
                raw = v <= 0 ? 0 : int(std::lround(v * 10));
            };
        }
        // The typed number is queued in Entries for the key press to take.
        r.g.Entries.push_back(c.typed);
        // Refused or not, the key is consumed. A refusal leaves the cells as they were and sends
        // no accessor write.
        EXPECT_EQ(r.g.KeyPress(c.key), TCharResult::Consumed);
        EXPECT_EQ(r.Row(), c.after);
        if (c.message) {
            EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromLatin1(c.message)});
            EXPECT_TRUE(r.acc.cellWrites.empty());
        } else {
            EXPECT_TRUE(dialogs.Messages.empty());
        }
    }
}

// "+" over cells holding values outside their range (a tune opened as it was): the
// message tells the range as the cells show it, the cell that is outside ([row, column]
// as drawn) and the changes that would bring every selected cell into the range, or
// that none does; nothing changes. Cells shown in tenths (raw 20..200 shows 2.0..20.0)
// and raw ones.
TEST(RangeRule, AnAmountOverCellsOutsideTheirRangeTellsTheRangeAsShown)
{
    struct Case
    {
        const char *what;
        bool converted;
        std::vector<int> cells;
        double typed;
        std::vector<int> after;
        const char *message;
    };
    // With limits of 20 to 200, a cell of 250 is outside. An amount must be at most 200 - 250 =
    // -50 and at least 20 - 100 = -80, so -80 to -50, or -8.0 to -5.0 in tenths. For cells 10 and
    // 250, the first needs at least +10 and the second at most -50, so no amount works. With both
    // cells inside, 101 gets the usual range of -80 to 50.
    const Case cases[] = {
        {"+ 1.0 ms", true, {100, 250}, 1.0, {100, 250},
         "The selection holds values outside the range of its cells (2.0 to 20.0): cell [0, 1] holds 25.0.\n"
         "Change them by an amount from -8.0 to -5.0 to bring them into it, or set them with \"=\"."},
        {"+ -4.9 ms, one short", true, {100, 250}, -4.9, {100, 250},
         "The selection holds values outside the range of its cells (2.0 to 20.0): cell [0, 1] holds 25.0.\n"
         "Change them by an amount from -8.0 to -5.0 to bring them into it, or set them with \"=\"."},
        {"+ -5.0 ms brings both in", true, {100, 250}, -5.0, {50, 200}, nullptr},
        {"one below, one above", true, {10, 250}, -5.0, {10, 250},
         "The selection holds values outside the range of its cells (2.0 to 20.0): cell [0, 0] holds 1.0.\n"
         "No one change brings every selected cell into it: set them with \"=\"."},
        {"+ 1 raw", false, {100, 250}, 1, {100, 250},
         "The selection holds values outside the range of its cells (20 to 200): cell [0, 1] holds 250.\n"
         "Change them by an amount from -80 to -50 to bring them into it, or set them with \"=\"."},
        {"+ -50 raw brings both in", false, {100, 250}, -50, {50, 200}, nullptr},
        {"+ 101 raw, all inside", false, {100, 150}, 101, {100, 150}, "Enter a value from -80 to 50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        quillon::test::ScriptedDialogs dialogs;
        // Every case uses limits of 20 to 200; cells beyond them are placed as given.
        RowGrid r(c.cells, 20, 200);
        if (c.converted) {
            r.g.SetMilliseconds(true);
            r.g.SetECU_CellDisplay(QStringLiteral("0.0"));
            r.g.OnCalcCellValue = [](int, int, int raw, double &v) { v = raw / 10.0; };
            r.g.OnUnCalcCellValue = [](int, int, const QString &text, int &raw) {
                const double v = quillon::StrToFloat(text).value_or(0);
                raw = v <= 0 ? 0 : int(std::lround(v * 10));
            };
        }
        r.g.Entries.push_back(c.typed);
        EXPECT_EQ(r.g.KeyPress(u'+'), TCharResult::Consumed);
        EXPECT_EQ(r.Row(), c.after);
        if (c.message) {
            EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromLatin1(c.message)});
            EXPECT_TRUE(r.acc.cellWrites.empty());
        } else {
            EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
        }
    }
}

TEST(RangeRule, TypedIntoAGridCell)
{
    struct Case { const char *typed; uint16_t lower, upper; std::optional<int> written; const char *message; };
    // An upper limit of 0 falls back to the byte range. Hex forms are refused as numbers, and
    // surrounding spaces are trimmed.
    const Case cases[] = {
        {"300", 0, 255, std::nullopt, "Enter a value from 0 to 255"},
        {"201", 0, 200, std::nullopt, "Enter a value from 0 to 200"},
        {"5", 10, 200, std::nullopt, "Enter a value from 10 to 200"},
        {"-1", 0, 0, std::nullopt, "Enter a value from 0 to 255"},
        {"$FF", 0, 255, std::nullopt, "'$FF' is not a valid number"},  // decimal only
        {"0x10", 0, 255, std::nullopt, "'0x10' is not a valid number"},
        {"200", 0, 200, 200, nullptr},
        {" 42 ", 0, 200, 42, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        quillon::test::ScriptedDialogs dialogs;
        RowGrid r({77, 77}, c.lower, c.upper);
        r.g.SetSelection({1, 1, 1, 1});
        r.g.SetCells(1, 1, QString::fromLatin1(c.typed));
        // The key press takes the cell's typed text through the number and range checks.
        r.g.SGKeyPress(u'R');
        if (c.written) {
            EXPECT_EQ(r.Row()[0], *c.written);
            ASSERT_EQ(r.acc.cellWrites.size(), 1u);
            EXPECT_EQ(r.acc.cellWrites[0].Value, *c.written);
        } else {
            EXPECT_EQ(r.Row()[0], 77);
            EXPECT_TRUE(r.acc.cellWrites.empty());
            EXPECT_EQ(r.g.Cells(1, 1), QStringLiteral("0077"));  // shows its value again
            EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromLatin1(c.message)});
        }
    }
}

TEST(RangeRule, EnterOnAnEmptiedCellWritesNothing)
{
    quillon::test::ScriptedDialogs dialogs;
    RowGrid r({77, 88}, 0, 255);
    r.g.SetSelection({1, 1, 1, 1});
    // An empty text counts as no entry: no write, no message, and the old value is shown again.
    r.g.SetCells(1, 1, QString());
    r.g.SGKeyPress(u'R');
    EXPECT_TRUE(r.acc.cellWrites.empty());
    EXPECT_EQ(r.g.Cells(1, 1), QStringLiteral("0077"));
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST(RangeRule, CreateMapKeepsTheGridsSize)
{
    struct Case { int maxCols, maxRows, cols, rows; bool made; };
    // With maxima of 18 by 12, a map must fit both ways, and a single column is refused too. With
    // maxima of 0, 48 columns are taken and 49 refused. ColCount is the map's columns plus one
    // when made, and stays 3 (two cells plus one) when refused.
    const Case cases[] = {
        {18, 12, 30, 10, false}, {18, 12, 18, 12, true}, {18, 12, 10, 13, false},
        {18, 12, 1, 10, false},  {0, 0, 48, 32, true},   {0, 0, 49, 32, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        RowGrid r({1, 2}, 0, 255);
        r.g.SetECU_MaxColumns(uint16_t(c.maxCols));
        r.g.SetECU_MaxRows(uint16_t(c.maxRows));
        EXPECT_EQ(r.g.CreateMAP(9000, 200, c.cols, c.rows, true, true, false), c.made);
        EXPECT_EQ(r.g.ColCount(), c.made ? c.cols + 1 : 3);
    }
}

TEST(RangeRule, TheAffectedGridsSkippedCellFailsTheWrite)
{
    RowGrid a({10, 20}, 0, 255), b({30, 40}, 0, 255);
    // a's writes carry over to b's cell at the same place, so the first write adds one write on b.
    a.g.SetAffectedGrid(&b.g);
    EXPECT_TRUE(a.g.WriteToECU(1, 1, true));
    EXPECT_EQ(b.acc.cellWrites.size(), 1u);
    b.g.SetCells(2, 1, QStringLiteral("abc"));  // no number to carry over
    // b's text "abc" cannot be carried over, so a's write reports false and b gets no further
    // write.
    EXPECT_FALSE(a.g.WriteToECU(2, 1, true));
    EXPECT_EQ(b.acc.cellWrites.size(), 1u);
}

TEST(RangeRule, RangeMessagesShowTheControlsDecimals)
{
    // Ends rounded toward the inside, so each end typed as shown is taken.
    const struct { double low, high; int decimals; bool trim; const char *text; } texts[] = {
        {-12.3780487804878, 100, 1, true, "Enter a value from -12.3 to 100"},
        {-12.3780487804878, 100, 2, false, "Enter a value from -12.37 to 100.00"},
        {100, -12.3780487804878, 2, false, "Enter a value from -12.37 to 100.00"},
        {0, 2.5499999999, 2, false, "Enter a value from 0.00 to 2.55"},
        {-0.0001, 51, 1, false, "Enter a value from 0.0 to 51.0"},
        {-100, 32667.5, 1, true, "Enter a value from -100 to 32667.5"},
        {0, 255, 0, false, "Enter a value from 0 to 255"},
    };
    // Low and high may come in either order. The low end rounds up: -12.378 becomes -12.3 or
    // -12.37, and -0.0001 becomes 0.0. trim drops trailing zeros, giving 100 rather than 100.0.
    for (const auto &t : texts) EXPECT_EQ(RangeErrorText(t.low, t.high, t.decimals, t.trim), t.text) << t.low;
    // StepDecimals gives the places a step needs: 0.5 and 0.1 need one, 0.0725 and 0.01 two, 0.005
    // three, and a zero step none.
    const struct { double step; int decimals; } steps[] = {{1, 0}, {0.5, 1}, {0.1, 1}, {0.0725, 2}, {0.01, 2}, {0.005, 3}, {0, 0}};
    for (const auto &s : steps) EXPECT_EQ(StepDecimals(s.step), s.decimals) << s.step;

    // A byte in psi: raw 0..255 is -14.5038..3.988545 psi, one raw step 0.0725 psi.
    const TAccessorPair *byte = FirstValueAccessor(quillon::accessors::Kind::ON8);
    ASSERT_NE(byte, nullptr);
    for (bool spin : {false, true}) {
        SCOPED_TRACE(spin ? "spin" : "edit");
        quillon::test::ScriptedDialogs dialogs;
        TVykComPort port;
        // Pressure conversion 1 with translation mode 4 shows the byte in psi, as in the comment
        // above.
        port.SetPressConversion(1);
        FakeEdit edit;
        FakeSpin spinEdit;
        spinEdit.SetValueType(vtFloat);
        spinEdit.SetDecimal(2);
        TNumberControl &control = spin ? static_cast<TNumberControl &>(spinEdit) : edit;
        ASSERT_TRUE(spin ? BindAccessor(spinEdit, port, byte->SetName) : BindAccessor(edit, port, byte->SetName));
        std::vector<uint16_t> writes;
        control.OnWritetoECU = [&](uint16_t v) { writes.push_back(v); };
        control.SetTranslationMode(4);
        if (spin) spinEdit.Type("5");
        else edit.Type("5");
        // "5" is above 3.98 psi, so it is refused. The spin edit's two decimals show -14.50, while
        // the edit trims this to -14.5. 3.988545 rounds down to 3.98 to stay inside the range.
        EXPECT_FALSE(spin ? spinEdit.WriteToECU() : edit.WriteToECU());
        EXPECT_TRUE(writes.empty());
        EXPECT_EQ(dialogs.Texts(), QStringList{spin ? "Enter a value from -14.50 to 3.98" : "Enter a value from -14.5 to 3.98"});
    }
}

TEST(RangeRule, TypedIntoAConvertedGridCell)
{
    // Cells in tenths; the screen's conversion either keeps the cell's value for text it
    // cannot read (as screens did), takes only whole tenths, or refuses with its range.
    enum Conversion { KeepsOld, WholeTenths, Ranged };
    struct Case { Conversion conversion; const char *typed; std::optional<int> written; const char *message; };
    // KeepsOld would keep the old raw for unreadable text, yet the grid still refuses "abc" and
    // "1e" as not numbers. WholeTenths throws invalid_argument on 12.55, reported as not a valid
    // number. Ranged throws ERangeError, whose message is shown as given. Under KeepsOld, "30"
    // converts to 300, above 255, so the grid's own range appears, shown as 0.0 to 25.5.
    const Case cases[] = {
        {KeepsOld, "abc", std::nullopt, "'abc' is not a valid number"},
        {KeepsOld, "1e", std::nullopt, "'1e' is not a valid number"},
        {KeepsOld, "12.5", 125, nullptr},
        {WholeTenths, "12.55", std::nullopt, "'12.55' is not a valid number"},
        {WholeTenths, "12.5", 125, nullptr},
        {Ranged, "30", std::nullopt, "Enter a value from 8.0 to 25.5"},
        {KeepsOld, "30", std::nullopt, "Enter a value from 0.0 to 25.5"},  // the grid's own range
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        quillon::test::ScriptedDialogs dialogs;
        RowGrid r({77, 77}, 0, 255);
        r.g.SetMilliseconds(true);
        r.g.SetECU_CellDisplay(QStringLiteral("#0.0"));
        r.g.OnCalcCellValue = [](int, int, int raw, double &v) { v = raw / 10.0; };
        auto *g = &r.g;
        r.g.OnUnCalcCellValue = [g, conversion = c.conversion](int ACol, int ARow, const QString &text, int &raw) {
            const std::optional<double> v = quillon::StrToFloat(text.trimmed());
            if (conversion == KeepsOld) {
                // Unreadable text keeps the cell's current raw value.
                raw = v ? int(std::lround(*v * 10)) : g->GetBaseValue(ACol, ARow);
                return;
            }
            if (conversion == Ranged && v && (*v < 8 || *v > 25.5))
                throw ERangeError(RangeErrorText(8, 25.5, 1));
            // A value that is not a whole number of tenths, within 1e-9, is refused.
            if (!v || std::abs(*v * 10 - std::round(*v * 10)) > 1e-9) throw std::invalid_argument("no tenths");
            raw = int(std::lround(*v * 10));
        };
        r.g.SetSelection({1, 1, 1, 1});
        r.g.SetCells(1, 1, QString::fromLatin1(c.typed));
        r.g.SGKeyPress(u'R');
        if (c.written) {
            EXPECT_EQ(r.Row()[0], *c.written);
            EXPECT_EQ(r.acc.cellWrites.size(), 1u);
            EXPECT_TRUE(dialogs.Messages.empty());
        } else {
            EXPECT_EQ(r.Row()[0], 77);
            EXPECT_TRUE(r.acc.cellWrites.empty());
            // Refused, the cell shows raw 77 again, as 7.7 through the "#0.0" format.
            EXPECT_EQ(r.g.Cells(1, 1), QStringLiteral("7.7"));
            EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromLatin1(c.message)});
        }
        // A computed value the conversion does not take as typed text goes to the raw
        // value shown nearest it.
        if (c.conversion == WholeTenths) {
            r.g.SetSelection({2, 1, 2, 1});
            // 3.04 is not a whole number of tenths, so its text is refused, and the cell takes raw
            // 30, shown as 3.0.
            r.g.SetGrid(3.04);
            EXPECT_EQ(r.Row()[1], 30);
        }
    }
}

TEST(RangeRule, AConvertedCellShowsATextThatReadsBackAsItsRawValue)
{
    using Back = std::function<std::optional<int64_t>(double)>;
    // trunc(Step) divides by the step and cuts toward zero. lambda scales by 147 and rounds.
    // quarters divides by 0.25 and adds 23 before cutting. wraps casts through uint16_t, so
    // negative results become large ones.
    const auto trunc = [](double Step) { return Back([=](double v) { return int64_t(std::trunc(v / Step)); }); };
    const Back lambda = [](double v) { return int64_t(std::lround(v * 147)); };
    const Back quarters = [](double v) { return int64_t(std::trunc(v / 0.25 + 23)); };
    const Back wraps = [](double v) { return int64_t(uint16_t(std::lround(v / 0.435 * 10))); };
    const Back constant = [](double) { return int64_t(123); };
    struct Case { double value; const char *format; int64_t raw; Back back; const char *shown; };
    // 0.13 / 0.044 = 2.95 cuts to 2, so raw 3 is shown as 0.14 (3.18). 1.01 x 147 = 148.47 gives
    // 148, so raw 149 needs 1.011 (148.62). -0.3 / 0.25 + 23 = 21.8 cuts to 21, while -0.2 gives
    // 22.2, so raw 22 is shown as -0.2.
    const Case cases[] = {
        {0.088, "#0.00", 2, trunc(0.044), "0.09"},      // reads back: as the format shows it
        {0.132, "#0.00", 3, trunc(0.044), "0.14"},      // "0.13" would store 2: away from zero
        {0.0125, "#0.00", 5, trunc(0.0025), "0.013"},   // steps finer than the format: a place more
        {1.01, "#0.00", 148, lambda, "1.01"},
        {1.01, "#0.00", 149, lambda, "1.011"},           // a value rounded before it was shown
        {-0.25, "#0.0", 22, quarters, "-0.2"},          // below zero: "-0.3" would store 21
        {0.0, "#0.00", 1, wraps, "0.03"},               // texts of the other sign wrap: not tried
        {0.5, "#0.00", 7, constant, "0.50"},            // nothing reads back: the format's text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.raw) + " " + c.shown);
        // Text that does not read as a number gives no raw value.
        const auto back = [&c](const QString &Text) -> std::optional<int64_t> {
            const std::optional<double> v = quillon::StrToFloat(Text);
            return v ? std::optional<int64_t>(c.back(*v)) : std::nullopt;
        };
        EXPECT_EQ(ReadingBackText(c.value, QLatin1String(c.format), c.raw, back), QLatin1String(c.shown));
    }

    // A grid shows such texts, and Enter on each stores what it held.
    quillon::test::ScriptedDialogs dialogs;
    RowGrid r({3, 149, 7}, 0, 255);
    r.g.SetMilliseconds(true);
    r.g.SetECU_CellDisplay(QStringLiteral("#0.00"));
    // Raw 149 / 1.47 = 101.36 rounds to 1.01, which reads back as 148, so the grid shows 1.011.
    // 0.02 and 0.05 read back as 3 and 7.
    r.g.OnCalcCellValue = [](int, int, int raw, double &v) { v = std::round(raw / 1.47) / 100; };
    r.g.OnUnCalcCellValue = [](int, int, const QString &text, int &raw) {
        raw = int(std::lround(quillon::StrToFloat(text.trimmed()).value_or(0) * 147));
    };
    r.g.RefreshGrid();
    EXPECT_EQ(r.g.Cells(2, 1), QStringLiteral("1.011"));
    r.g.SetSelection({1, 1, 3, 1});
    // The key press over all three cells converts each shown text back; each gives the raw value
    // it came from, so nothing changes and no message appears.
    r.g.SGKeyPress(u'R');
    EXPECT_EQ(r.Row()[0], 3);
    EXPECT_EQ(r.Row()[1], 149);
    EXPECT_EQ(r.Row()[2], 7);
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST(RangeRule, ASpinEditsShownSpanRefusesTypedValuesAndHoldsSteps)
{
    // Hundredths of a gain, 0.00 to 2.55, as the spin edit shows them.
    struct Case { const char *typed; std::optional<uint16_t> written; const char *message; };
    // The shown span is checked on the typed value: "2.56" is refused even though raw 256 would
    // fit a word.
    const Case cases[] = {
        {"3", std::nullopt, "Enter a value from 0.00 to 2.55"},
        {"-0.01", std::nullopt, "Enter a value from 0.00 to 2.55"},
        {"2.56", std::nullopt, "Enter a value from 0.00 to 2.55"},
        {"abc", std::nullopt, "'abc' is not a valid number"},
        {"2.55", 255, nullptr},
        {"0", 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        quillon::test::ScriptedDialogs dialogs;
        TVykComPort port;
        FakeSpin spin;
        spin.SetECU_ComPort(&port);
        spin.SetValueType(vtFloat);
        spin.SetDecimal(2);
        spin.SetIncrement(0.1);
        spin.SetShownRange(TValueRange{0, 2.55});
        std::vector<uint16_t> writes;
        spin.OnWritetoECU = [&](uint16_t v) { writes.push_back(v); };
        spin.OnCalcBaseValue = [](uint16_t raw, QString &text) { text = quillon::FloatToStr(raw / 100.0); };
        spin.OnCalcValueBase = [](uint16_t &raw, const QString &text) {
            const std::optional<double> v = quillon::StrToFloat(text.trimmed());
            if (!v) throw std::invalid_argument("no number");
            raw = uint16_t(std::lround(*v * 100));
        };
        spin.Type(QString::fromLatin1(c.typed));
        // Enter takes the typed text through the span check and writes it.
        spin.KeyDown(kKeyEnter);
        if (c.written) {
            EXPECT_EQ(writes, std::vector<uint16_t>{*c.written});
            EXPECT_TRUE(dialogs.Messages.empty());
        } else {
            EXPECT_TRUE(writes.empty());
            EXPECT_EQ(dialogs.Texts(), QStringList{QString::fromLatin1(c.message)});
        }
    }
    // Steps are computed: they stop at the span's ends and are written there.
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    FakeSpin spin;
    spin.SetECU_ComPort(&port);
    spin.SetValueType(vtFloat);
    spin.SetDecimal(2);
    spin.SetIncrement(0.1);
    spin.SetShownRange(TValueRange{0, 2.55});
    std::vector<uint16_t> writes;
    spin.OnWritetoECU = [&](uint16_t v) { writes.push_back(v); };
    spin.OnCalcValueBase = [](uint16_t &raw, const QString &text) {
        raw = uint16_t(std::lround(quillon::StrToFloat(text.trimmed()).value_or(0) * 100));
    };
    spin.Type("2.50");
    // 2.50 + 0.1 = 2.60 stops at 2.55, written as 255. Then 0.05 - 0.1 = -0.05 stops at 0, written
    // as 0.
    spin.Step(1);
    spin.Type("0.05");
    spin.Step(-1);
    EXPECT_EQ(writes, (std::vector<uint16_t>{255, 0}));
    EXPECT_TRUE(dialogs.Messages.empty());
}
