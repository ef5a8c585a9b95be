// The bound edit's decisions, without a widget: conversions by translation mode and by
// the screen's events, clamps, colours, which events fire, and the key, character
// and text-change rules.
#include <gtest/gtest.h>

#include <stdexcept>

#include "BoundTestUtil.h"
#include "LinkTestUtil.h"
#include "ScriptedDialogs.h"
#include "TranslationRecord.h"
#include "platform/NumberFormat.h"
#include "platform/ShortString.h"

using namespace boundtest;
using quillon::clBtnFace;
using quillon::clRed;
using quillon::clWhite;
using quillon::clWindow;

namespace {

// The port is declared before acc so that it exists when acc is constructed from it.
struct EditFixture : ::testing::Test
{
    TVykComPort port;
    FakeEdit edit;
    Accessor acc{port};
    EditFixture() { acc.Bind(edit); }
};

} // namespace

TEST(BoundEdit, TranslationModesBothWays)
{
    // One port is shared by every case; it carries the link table that mode 1 reads through.
    TVykComPort port;
    port.SetUnitType(80);
    // The table maps raw 0 to 0 and raw 1000 to 100, so record 3 scales by a tenth: raw 500 shows
    // 50, and a typed 75 writes 750.
    linktest::SetTable(port, 2, {{0, 0.0f}, {1000, 100.0f}});  // sensor translation 3
    struct Case { int mode; int translation; uint16_t raw; const char *shown; const char *typed; uint16_t written; };
    // Each case reads a raw word into text, then types a text and writes it. For example, mode 4
    // shows raw 400 as (400 - 200) / 2 = 100, and mode 0 drops the fraction of 300.9 to write 300.
    const Case cases[] = {
        {0, -1, 300, "300", "300.9", 300},
        {0, -1, 0, "0", "65535.9", 65535},     // the top of the word, truncated
        {1, 3, 500, "50", "75", 750},          // through record 3 of the link
        {1, -1, 321, "321", "321.7", 321},     // no record named: the value is raw
        {1, 17, 321, "321", "321.7", 321},
        {2, -1, 147, "1", "1.1", 162},         // lambda
        {3, -1, 100, "80", "85", 105},         // degrees C + 20
        {4, -1, 400, "100", "50", 300},        // kPa x 2 + 200
        {5, -1, 456, "45.6", "45.5", 455},     // tenths of a percent
        {6, -1, 250, "1", "0.5", 125},         // 0.004 ms counts
        {7, -1, 100, "26.2", "26.2", 100},     // 262 us counts
        {9, -1, 77, "77", "77", 77},           // unknown mode: raw
    };
    for (const auto &c : cases) {
        // A fresh edit and accessor per case, so writes holds only this case's word and the size
        // check is exact.
        FakeEdit edit;
        Accessor acc{port};
        acc.Bind(edit);
        edit.SetTranslationMode(c.mode);
        edit.SetTranslation(c.translation);
        acc.value = c.raw;
        EXPECT_TRUE(edit.ReadFromECU());
        EXPECT_EQ(edit.Text(), QString::fromLatin1(c.shown)) << "mode " << c.mode;
        edit.Type(QString::fromLatin1(c.typed));
        EXPECT_TRUE(edit.WriteToECU());
        ASSERT_EQ(acc.writes.size(), 1u);
        EXPECT_EQ(acc.writes[0], c.written) << "mode " << c.mode;
    }
}

// Success and failure differ only in colour and result. Both fire before and after, and both
// attempt the same write of 42.
TEST_F(EditFixture, WriteOutcomeGivesColourResultAndEventsInOrder)
{
    struct Case { bool fail; quillon::TColor colour; bool result; };
    for (const Case c : {Case{false, clWhite, true}, Case{true, clRed, false}}) {
        std::vector<std::string> events;
        edit.OnBeforeWritetoECU = [&](bool accept) { events.push_back(accept ? "before" : "before-false"); };
        edit.OnAfterWritetoECU = [&](int32_t v) { events.push_back("after " + std::to_string(v)); };
        acc.writes.clear();
        acc.failWrite = c.fail;
        edit.Type(QStringLiteral("42"));
        EXPECT_EQ(edit.WriteToECU(), c.result);
        EXPECT_EQ(edit.Color(), c.colour);
        EXPECT_EQ(acc.writes, std::vector<uint16_t>{42});
        EXPECT_EQ(events, (std::vector<std::string>{"before", "after 42"}));
    }
}

// With both screen conversions set, mode 3 is not used: raw 299 shows as 300, a typed 601 writes
// 600, and GetBaseValue and SetBaseValue go through the same pair.
TEST_F(EditFixture, ScreenConversionsTakeOverFromTheTranslationMode)
{
    edit.SetTranslationMode(3);
    edit.OnCalcBaseValue = [](uint16_t raw, QString &text) { text = QString::number(raw + 1); };
    edit.OnCalcValueBase = [](uint16_t &raw, const QString &text) { raw = uint16_t(text.toInt() - 1); };
    acc.value = 299;
    ASSERT_TRUE(edit.ReadFromECU());
    EXPECT_EQ(edit.Text(), QStringLiteral("300"));
    edit.Type(QStringLiteral("601"));
    ASSERT_TRUE(edit.WriteToECU());
    EXPECT_EQ(acc.writes, std::vector<uint16_t>{600});
    // GetBaseValue converts the current text without any transfer.
    EXPECT_EQ(edit.GetBaseValue(), 600);
    edit.SetBaseValue(9);
    EXPECT_EQ(edit.Text(), QStringLiteral("10"));
}

// The after-read event reports the fetched value even when the read fails, so 99 is reported while
// the text keeps 12.
TEST_F(EditFixture, ReadReportsTheValueBeforeTheOutcomeAndAFailureKeepsTheText)
{
    std::vector<int32_t> reported;
    edit.OnAfterReadFromECU = [&](int32_t v) { reported.push_back(v); };
    acc.value = 12;
    ASSERT_TRUE(edit.ReadFromECU());
    EXPECT_EQ(edit.Text(), QStringLiteral("12"));
    EXPECT_EQ(edit.Color(), clWhite);
    acc.value = 99;
    acc.failRead = true;
    EXPECT_FALSE(edit.ReadFromECU());
    EXPECT_EQ(edit.Text(), QStringLiteral("12"));
    EXPECT_EQ(edit.Color(), clRed);
    EXPECT_EQ(reported, (std::vector<int32_t>{12, 99}));
}

// With no link, the write handler must never be called and the after-write event stays silent.
TEST(BoundEdit, WithoutALinkOrABindingNothingIsTransferred)
{
    FakeEdit edit;
    int after = 0;
    edit.OnAfterWritetoECU = [&](int32_t) { ++after; };
    edit.OnWritetoECU = [&](uint16_t) { ADD_FAILURE() << "no link: nothing may be written"; };
    edit.Type(QStringLiteral("5"));
    EXPECT_FALSE(edit.WriteToECU());
    EXPECT_FALSE(edit.ReadFromECU());
    EXPECT_EQ(after, 0);

    // A link, but neither an event nor a location: nothing written, the after-write
    // event still fires.
    TVykComPort port;
    edit.OnWritetoECU = nullptr;
    edit.SetECU_ComPort(&port);
    EXPECT_FALSE(edit.WriteToECU());
    EXPECT_FALSE(edit.ReadFromECU());
    EXPECT_EQ(after, 1);
    // The colour is left at its starting clWindow, since neither transfer took place.
    EXPECT_EQ(edit.Color(), clWindow);
}

// Unparsable text raises a dialog quoting it, writes nothing and skips the after-write event.
TEST_F(EditFixture, TextThatIsNoNumberIsReportedAndNotWritten)
{
    quillon::test::ScriptedDialogs dialogs;
    int after = 0;
    edit.OnAfterWritetoECU = [&](int32_t) { ++after; };
    edit.Type(QStringLiteral("12a"));
    EXPECT_FALSE(edit.WriteToECU());
    EXPECT_TRUE(acc.writes.empty());
    EXPECT_EQ(after, 0);
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("'12a' is not a valid number")});
    // The same on Enter with a clamp; the edit takes keys again afterwards.
    edit.SetMaxValue(255);
    // Enter still returns true and adds one more message; Busy is cleared afterwards, and the
    // unparsable text gives a base value of 0.
    EXPECT_TRUE(edit.KeyDown(13));
    EXPECT_TRUE(acc.writes.empty());
    EXPECT_EQ(dialogs.Messages.size(), 2u);
    EXPECT_FALSE(edit.Busy());
    EXPECT_EQ(edit.GetBaseValue(), 0);
}

// Enter clamps the number to the bounds, shows the clamped text, then writes it as a word.
TEST_F(EditFixture, EnterClampsThenWrites)
{
    struct Case { int min, max; const char *typed; const char *after; uint16_t written; };
    // Worked case: -150 clamps to -100, which is written as the 16-bit word 65536 - 100 = 65436.
    const Case cases[] = {
        {0, 255, "300", "255", 255},
        {0, 255, "12.5", "12.5", 12},      // within the bounds: the text stays as typed
        {-100, 400, "-150", "-100", 65436},
        {10, 0, "5", "0", 0},             // either bound non-zero: both apply, lower first
        {0, 0, "5000", "5000", 5000},     // no bounds
    };
    for (const auto &c : cases) {
        acc.writes.clear();
        edit.SetMinValue(c.min);
        edit.SetMaxValue(c.max);
        edit.Type(QString::fromLatin1(c.typed));
        EXPECT_TRUE(edit.KeyDown(13));
        EXPECT_EQ(edit.Text(), QString::fromLatin1(c.after)) << c.typed;
        EXPECT_EQ(acc.writes, std::vector<uint16_t>{c.written}) << c.typed;
        EXPECT_EQ(edit.Color(), clWhite);
    }
    // A failed write leaves the edit red; a read-only edit writes nothing on Enter.
    acc.failWrite = true;
    edit.KeyDown(13);
    EXPECT_EQ(edit.Color(), clRed);
    acc.writes.clear();
    // A read-only edit does not write on Enter.
    edit.readOnly = true;
    edit.KeyDown(13);
    EXPECT_TRUE(acc.writes.empty());
}

// Enter fires the before-write notice itself, and the write fires it again, hence a count of two.
TEST_F(EditFixture, EnterFiresTheBeforeWriteNoticeForTheKeyAndForTheWrite)
{
    int before = 0;
    edit.OnBeforeWritetoECU = [&](bool) { ++before; };
    edit.Type(QStringLiteral("1"));
    edit.KeyDown(13);
    EXPECT_EQ(before, 2);
    // Without a link Enter only notifies and shows the value as accepted.
    FakeEdit offline;
    offline.OnBeforeWritetoECU = [&](bool) { ++before; };
    offline.SetColor(clRed);
    offline.KeyDown(13);
    EXPECT_EQ(before, 3);
    EXPECT_EQ(offline.Color(), clWhite);
}

TEST_F(EditFixture, KeysArrivingDuringAWriteAreSwallowed)
{
    // The link lets the message loop run while it waits for the ECU, so a second Enter
    // can arrive in the middle of the first one's write.
    std::vector<bool> nested;
    acc.Bind(edit);
    // Keeps the accessor's write so that the wrapper still forwards the value to it.
    auto write = edit.OnWritetoECU;
    edit.OnWritetoECU = [&](uint16_t v) {
        nested.push_back(edit.KeyDown(13));
        nested.push_back(edit.KeyDown('7'));
        write(v);
    };
    edit.Type(QStringLiteral("8"));
    EXPECT_TRUE(edit.KeyDown(13));
    // Both the nested Enter and the nested '7' return false, the outer write happens once, and
    // Busy is cleared afterwards.
    EXPECT_EQ(nested, (std::vector<bool>{false, false}));
    EXPECT_EQ(acc.writes, std::vector<uint16_t>{8});
    EXPECT_FALSE(edit.Busy());
    // Characters are not blocked by the busy flag.
    EXPECT_TRUE(edit.KeyPress(QLatin1Char('7')));
}

TEST(BoundEdit, KeysAboveTheControlRangeTurnRedOnlyWhileTheEcuIsAttached)
{
    // A local port that the test can mark as attached through FUnitAttached.
    class AttachablePort : public TVykComPort
    {
    public:
        void Attach(bool on) { FUnitAttached = on; }
    } port;
    FakeEdit edit;
    edit.SetECU_ComPort(&port);
    // Not attached yet: a key at or above 32 leaves the colour alone.
    edit.KeyDown(65);
    EXPECT_EQ(edit.Color(), clWindow);
    port.Attach(true);
    edit.KeyDown(16);  // Shift: below 32
    EXPECT_EQ(edit.Color(), clWindow);
    edit.KeyDown(37);  // an arrow key
    EXPECT_EQ(edit.Color(), clRed);
    edit.SetColor(clWindow);
    // A read-only edit stays uncoloured even while the unit is attached.
    edit.readOnly = true;
    edit.KeyDown(65);
    EXPECT_EQ(edit.Color(), clWindow);
}

TEST(BoundEdit, CharacterRule)
{
    struct Case { char16_t c; bool numericOnly; bool passes; };
    // With NumericOnly set, only digits, '-', '.' and backspace (8) pass; with it off, any
    // character passes.
    const Case cases[] = {
        {u'5', true, true}, {u'-', true, true}, {u'.', true, true}, {8, true, true},
        {u'a', true, false}, {u'+', true, false}, {u' ', true, false}, {u'e', true, false},
        {u'a', false, true}, {u' ', false, true},
    };
    TVykComPort port;
    for (const auto &c : cases) {
        FakeEdit edit;
        edit.SetNumericOnly(c.numericOnly);
        EXPECT_EQ(edit.KeyPress(QChar(c.c)), c.passes) << char(c.c) << " numeric " << c.numericOnly;
        EXPECT_EQ(edit.Color(), clWindow);  // no link: no colour
        // Linking the port is enough for the red; this port is never attached.
        edit.SetECU_ComPort(&port);
        edit.KeyPress(QChar(c.c));
        EXPECT_EQ(edit.Color(), clRed);     // every character, passed or dropped
    }
}

// With NumericOnly set, each text change is clamped to the bounds. An empty text is replaced by
// the lower bound and selected, so the next keystroke replaces it.
TEST(BoundEdit, NumericTextChangeRule)
{
    struct Case { int min, max; const char *typed; const char *shown; bool selected; };
    const Case cases[] = {
        {-100, 400, "-", "-", false},        // left for the user to finish
        {-100, 400, "-1", "-1", false},
        {-100, 400, "-150", "-100", false},
        {-100, 400, "500", "400", false},
        {-100, 400, "1-", "1-", false},       // a "-" further in is left alone
        {-100, 400, "", "-100", true},
        {0, 0, "", "0", true},
        {0, 0, "99999", "99999", false},      // no bounds
        {10, 0, "5000", "0", false},          // both bounds once either is set
        {0, 255, ".", ".", false},            // not a number yet
    };
    for (const auto &c : cases) {
        FakeEdit edit;
        edit.SetMinValue(c.min);
        edit.SetMaxValue(c.max);
        edit.SetNumericOnly(true);
        // Starts from a text of 7, so typing an empty text really empties a non-empty box.
        edit.text = QStringLiteral("7");
        edit.Type(QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.Text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(edit.selectedAll, c.selected) << c.typed;
    }
    // Without NumericOnly the text is never touched.
    FakeEdit plain;
    plain.SetMaxValue(10);
    plain.Type(QStringLiteral("500"));
    EXPECT_EQ(plain.Text(), QStringLiteral("500"));
}

TEST_F(EditFixture, BaseValueWithoutTransfer)
{
    struct Case { const char *text; uint16_t raw; };
    // GetBaseValue parses the text: blanks and unparsable text give 0, 12.9 truncates to 12, and
    // -1 gives 0.
    for (const Case c : {Case{"", 0}, Case{"  ", 0}, Case{"12.9", 12}, Case{"-1", 0}, Case{"x", 0}}) {
        edit.text = QString::fromLatin1(c.text);
        EXPECT_EQ(edit.GetBaseValue(), c.raw) << c.text;
    }
    std::vector<int32_t> reported;
    edit.OnAfterReadFromECU = [&](int32_t v) { reported.push_back(v); };
    // SetBaseValue shows the value, resets red to clWindow and reports it through the after-read
    // event, all without reading or writing.
    edit.SetColor(clRed);
    edit.SetBaseValue(77);
    EXPECT_EQ(edit.Text(), QStringLiteral("77"));
    EXPECT_EQ(edit.Color(), clWindow);
    EXPECT_EQ(reported, std::vector<int32_t>{77});
    EXPECT_EQ(acc.reads, 0);
    EXPECT_TRUE(acc.writes.empty());
    EXPECT_FALSE(edit.ReadFromTable());
}

TEST(BoundEdit, CaptionLabelNamesTheTranslation)
{
    namespace tr = quillon::translation;
    // Slices the link's translation bytes: record n, counted from 1, starts at (n - 1) *
    // RecordSize.
    auto record = [](TVykComPort &p, int translation) {
        return std::span<uint8_t>(p.TranslationData).subspan(size_t(translation - 1) * tr::RecordSize, tr::RecordSize);
    };
    // lengthByte, when not -1, overwrites the name's length byte after the name is written; a 31
    // still yields the name, while 32 yields "Not Set".
    struct Case { int translation; uint8_t active; const char *name; int lengthByte; const char *label; };
    const Case cases[] = {
        {3, 0, "Boost", -1, "Analog 3 is"},
        {3, 1, "Boost", -1, "Boost is"},
        {16, 1, "", -1, "Name Not Set"},
        {1, 1, "ABCDEFGHIJKLMNOPQRSTUVWXY", -1, "ABCDEFGHIJKLMNOPQRSTUVWXY is"},   // 28 in all
        {1, 1, "ABCDEFGHIJKLMNOPQRSTUVWXY", 31, "ABCDEFGHIJKLMNOPQRSTUVWXY is"},
        {1, 1, "Oil", 32, "Not Set"},      // a damaged length byte
        {2, 2, "Oil", -1, "Analog 2 is"},  // only 1 counts as active
        {-1, 1, "Oil", -1, "untouched"},   // no record named: the label is left alone
        {0, 1, "Oil", -1, "untouched"},
        {17, 1, "Oil", -1, "untouched"},
    };
    for (const auto &c : cases) {
        TVykComPort port;
        // Only records 1 to 16 have bytes to fill; for other numbers the label must stay
        // untouched.
        if (c.translation >= 1 && c.translation <= 16) {
            auto rec = record(port, c.translation);
            rec[tr::OffActive] = c.active;
            quillon::WriteShortString(rec, tr::OffName, tr::NameCapacity, QString::fromLatin1(c.name));
            if (c.lengthByte >= 0) rec[tr::OffName] = uint8_t(c.lengthByte);
        }
        FakeEdit edit;
        Accessor acc{port};
        acc.Bind(edit);
        edit.hasLabel = true;
        edit.label = QStringLiteral("untouched");
        edit.SetTranslation(c.translation);  // the label follows it whatever the mode
        acc.value = 55;
        EXPECT_TRUE(edit.ReadFromECU());
        EXPECT_EQ(edit.label, QString::fromLatin1(c.label)) << c.translation << " " << c.name;
        EXPECT_EQ(edit.Text(), QStringLiteral("55"));
    }
}

// A screen conversion that throws on text it cannot parse must stop the write, for the edit and
// the spin box alike.
TEST(BoundConversionRefusal, AScreenConversionThatCannotReadTheTextWritesNothing)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    // Throws when StrToFloat finds no number; a number it does find is truncated into the word.
    const TCalcValueBase strict = [](uint16_t &raw, const QString &text) {
        const std::optional<double> v = quillon::StrToFloat(text);
        if (!v) throw std::invalid_argument("not a number");
        raw = uint16_t(*v);
    };
    FakeEdit edit;
    Accessor editAcc{port};
    editAcc.Bind(edit);
    edit.OnCalcValueBase = strict;
    edit.Type(QStringLiteral("12a"));
    EXPECT_FALSE(edit.WriteToECU());
    EXPECT_TRUE(editAcc.writes.empty());
    FakeSpin spin;
    Accessor spinAcc{port};
    spinAcc.Bind(spin);
    spin.OnCalcValueBase = strict;
    spin.Type(QStringLiteral("x"));
    EXPECT_FALSE(spin.WriteToECU());
    EXPECT_TRUE(spinAcc.writes.empty());
    // Each refusal is told to the user; a readable text is written as before.
    EXPECT_EQ(dialogs.Messages.size(), 2u);
    spin.Type(QStringLiteral("7"));
    EXPECT_TRUE(spin.WriteToECU());
    EXPECT_EQ(spinAcc.writes, std::vector<uint16_t>{7});
}
