// The bound spin edit's decisions, without a widget: value types, conversions, the
// colour held across an edit, clamps, steps and the key and character rules.
#include <gtest/gtest.h>

#include "BoundTestUtil.h"
#include "ScriptedDialogs.h"
#include "platform/NumberFormat.h"

using namespace boundtest;
using quillon::clRed;
using quillon::clWhite;
using quillon::clWindow;

namespace {

struct SpinFixture : ::testing::Test
{
    TVykComPort port;
    FakeSpin spin;
    Accessor acc{port};
    SpinFixture() { acc.Bind(spin); }
};

// The screen conversion of a logger delay: hundredths shown as "0#.00".
void Hundredths(FakeSpin &s)
{
    s.OnCalcBaseValue = [](uint16_t raw, QString &text) { text = quillon::FormatFloat(QStringLiteral("0#.00"), raw / 100.0); };
    s.OnCalcValueBase = [](uint16_t &raw, const QString &text) {
        raw = uint16_t(quillon::Trunc(quillon::StrToFloat(text).value_or(0) * 100));
    };
}

} // namespace

TEST(BoundSpinEdit, ReadShowsTheValueByItsType)
{
    TVykComPort port;
    struct Case { TValueType type; int mode; uint16_t raw; bool hundredths; const char *shown; };
    const Case cases[] = {
        {vtInteger, 3, 300, false, "300"},   // an integer spin edit shows the raw value whatever its mode
        {vtInteger, 0, 65535, false, "65535"},
        {vtFloat, 3, 100, false, "80"},
        {vtFloat, 2, 147, false, "1"},
        {vtFloat, 6, 250, false, "1"},
        {vtFloat, 7, 100, false, "100"},     // mode 7 converts as mode 0 here
        {vtHex, 0, 255, false, "FF"},        // hex text reads back as the same value
        {vtFloat, 0, 255, true, "02.55"},    // the screen's conversion, in its own format
        {vtFloat, 0, 5, true, "00.05"},
    };
    for (const auto &c : cases) {
        FakeSpin spin;
        Accessor acc{port};
        acc.Bind(spin);
        spin.SetValueType(c.type);
        spin.SetTranslationMode(c.mode);
        if (c.hundredths) Hundredths(spin);
        acc.value = c.raw;
        EXPECT_TRUE(spin.ReadFromECU());
        EXPECT_EQ(spin.text, QString::fromLatin1(c.shown)) << c.raw << " mode " << c.mode;
        // Written back unchanged, the ECU gets the value it holds.
        if (!c.hundredths && (c.mode == 0 || c.type == vtFloat)) {
            EXPECT_TRUE(spin.WriteToECU());
            ASSERT_EQ(acc.writes.size(), 1u);
            EXPECT_EQ(acc.writes[0], c.raw) << c.shown;
        }
    }
}

TEST(BoundSpinEdit, TypedTextToRaw)
{
    TVykComPort port;
    struct Case { TValueType type; int mode; bool hundredths; const char *typed; uint16_t raw; const char *after; };
    const Case cases[] = {
        {vtInteger, 0, false, "300", 300, "300"},
        {vtInteger, 0, false, "12.7", 13, "13"},     // the value an integer spin edit holds is whole
        {vtFloat, 3, false, "85", 105, "85.00"},
        {vtFloat, 7, false, "26.2", 26, "26.20"},    // mode 7 converts as mode 0
        {vtHex, 0, false, "1F", 31, "1F"},
        {vtFloat, 0, true, "2.55", 254, "02.54"},    // the screen's conversion; the text follows the raw value
        {vtFloat, 0, true, "0.29", 28, "00.28"},
    };
    for (const auto &c : cases) {
        FakeSpin spin;
        Accessor acc{port};
        acc.Bind(spin);
        spin.SetValueType(c.type);
        spin.SetTranslationMode(c.mode);
        if (c.hundredths) Hundredths(spin);
        spin.Type(QString::fromLatin1(c.typed));
        EXPECT_TRUE(spin.WriteToECU());
        EXPECT_EQ(acc.writes, std::vector<uint16_t>{c.raw}) << c.typed;
        EXPECT_EQ(spin.text, QString::fromLatin1(c.after)) << c.typed;
    }
}

TEST_F(SpinFixture, WriteOutcomeAndEvents)
{
    int after = 0, before = 0;
    spin.OnAfterWritetoECU = [&] { ++after; };
    spin.OnBeforeWritetoECU = [&](bool &accept) {
        ++before;
        accept = false;  // a notification only
    };
    spin.HoldColour = clWhite;
    spin.SetColor(clRed);
    spin.Type(QStringLiteral("5"));
    EXPECT_TRUE(spin.WriteToECU());
    EXPECT_EQ(spin.Color(), clWhite);
    EXPECT_EQ(after, 1);
    acc.failWrite = true;
    EXPECT_FALSE(spin.WriteToECU());
    EXPECT_EQ(spin.Color(), clRed);
    EXPECT_EQ(after, 1);  // only a successful event-mode write reports
    EXPECT_EQ(before, 2);
    EXPECT_EQ(acc.writes, (std::vector<uint16_t>{5, 5}));
}

TEST_F(SpinFixture, TextThatIsNoNumberIsReportedAndNotWritten)
{
    quillon::test::ScriptedDialogs dialogs;
    spin.Type(QStringLiteral("x1"));
    EXPECT_FALSE(spin.WriteToECU());
    EXPECT_TRUE(acc.writes.empty());
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("'x1' is not a valid number")});
}

TEST_F(SpinFixture, ASuccessfulEditOrReadReturnsToTheColourFromBeforeTheEdit)
{
    spin.SetColor(clWhite);
    // Typing: every key holds the present colour and turns red.
    spin.KeyDown('3');
    EXPECT_EQ(spin.Color(), clRed);
    spin.KeyDown('0');
    spin.Type(QStringLiteral("30"));
    spin.KeyDown(13);
    EXPECT_EQ(acc.writes, std::vector<uint16_t>{30});
    EXPECT_EQ(spin.Color(), clWhite);
    // A failed write stays red; the next successful one returns to white.
    acc.failWrite = true;
    spin.KeyDown(13);
    EXPECT_EQ(spin.Color(), clRed);
    acc.failWrite = false;
    spin.KeyDown(13);
    EXPECT_EQ(spin.Color(), clWhite);
    // A failed read is red; a good read afterwards returns to the held colour.
    acc.failRead = true;
    EXPECT_FALSE(spin.ReadFromECU());
    EXPECT_EQ(spin.Color(), clRed);
    acc.failRead = false;
    EXPECT_TRUE(spin.ReadFromECU());
    EXPECT_EQ(spin.Color(), clWhite);
    // A fresh spin edit keeps clWindow through a read.
    FakeSpin fresh;
    acc.Bind(fresh);
    EXPECT_TRUE(fresh.ReadFromECU());
    EXPECT_EQ(fresh.Color(), clWindow);
}

TEST_F(SpinFixture, EnterClampsOnlyByNonZeroBoundsThenWrites)
{
    struct Case { int min, max; const char *typed; const char *after; size_t writes; };
    const Case cases[] = {
        {0, 255, "300", "255", 1},
        {10, 0, "5", "10", 1},
        {10, 0, "5000", "5000", 1},   // a zero bound does not apply
        {0, 0, "-3", "5000", 0},      // below the word: refused, nothing written, the image's value shown
    };
    quillon::test::ScriptedDialogs dialogs;
    for (const auto &c : cases) {
        acc.writes.clear();
        spin.SetMinValue(c.min);
        spin.SetMaxValue(c.max);
        spin.Type(QString::fromLatin1(c.typed));
        EXPECT_TRUE(spin.KeyDown(13));
        EXPECT_EQ(spin.text, QString::fromLatin1(c.after)) << c.typed;
        EXPECT_EQ(acc.writes.size(), c.writes) << c.typed;
    }
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Enter a value from 0 to 65535")});
    acc.writes.clear();
    spin.readOnly = true;
    spin.KeyDown(13);
    EXPECT_TRUE(acc.writes.empty());
}

TEST_F(SpinFixture, StepsMoveClampAndWrite)
{
    struct Case { int min, max; bool check; const char *start; int dir; double inc; const char *after; uint16_t written; };
    const Case cases[] = {
        {0, 255, false, "255", 1, 1, "255", 255},
        {0, 255, false, "254", 1, 1, "255", 255},
        {10, 20, false, "18", 1, 5, "20", 20},
        {10, 20, false, "12", -1, 5, "10", 10},
        {0, 255, false, "0", -1, 1, "0", 0},       // a zero bound does not apply, the word's range does...
        {0, 255, true, "0", -1, 1, "0", 0},        // ...the base's own check keeps 0 or above
    };
    for (const auto &c : cases) {
        acc.writes.clear();
        spin.SetMinValue(c.min);
        spin.SetMaxValue(c.max);
        spin.SetCheckMinValue(c.check);
        spin.SetIncrement(c.inc);
        spin.Type(QString::fromLatin1(c.start));
        spin.Step(c.dir);
        EXPECT_EQ(spin.text, QString::fromLatin1(c.after)) << c.start << " " << c.dir;
        EXPECT_EQ(acc.writes, std::vector<uint16_t>{c.written}) << c.start << " " << c.dir;
    }
    // An empty text does not step.
    acc.writes.clear();
    spin.Type(QStringLiteral(" "));
    spin.Step(1);
    EXPECT_TRUE(acc.writes.empty());
}

TEST_F(SpinFixture, StepsAndKeysDuringAKeyOrAWriteDoNothing)
{
    // The widget's own key handling runs inside the key's busy time: the arrow keys'
    // steps do nothing, they only turned the control red.
    spin.Type(QStringLiteral("5"));
    spin.SetColor(clWhite);
    bool ran = false;
    spin.KeyDown(38, [&] {
        ran = true;
        spin.Step(1);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(spin.text, QStringLiteral("5"));
    EXPECT_TRUE(acc.writes.empty());
    EXPECT_EQ(spin.Color(), clRed);
    // A step's write waiting for the ECU: a further step and Enter are swallowed.
    auto write = spin.OnWritetoECU;
    std::vector<bool> keys;
    spin.OnWritetoECU = [&](uint16_t v) {
        spin.Step(1);
        keys.push_back(spin.KeyDown(13));
        write(v);
    };
    spin.Step(1);
    EXPECT_EQ(acc.writes, std::vector<uint16_t>{6});
    EXPECT_EQ(keys, std::vector<bool>{false});
    EXPECT_FALSE(spin.Busy());
}

TEST(BoundSpinEdit, CharacterRule)
{
    struct Case { char16_t c; bool numericOnly; bool calc; bool passes; };
    const Case cases[] = {
        {u'7', true, false, true}, {u'-', true, false, true}, {8, true, false, true},
        {u'.', true, false, false}, {u'.', true, true, true},
        {u'a', true, true, false}, {u'+', true, false, false},
        {u'.', false, false, true}, {u'a', false, false, true},
    };
    TVykComPort port;
    for (const auto &c : cases) {
        FakeSpin spin;
        spin.SetECU_ComPort(&port);
        spin.SetNumericOnly(c.numericOnly);
        if (c.calc) spin.OnCalcValueBase = [](uint16_t &, const QString &) {};
        EXPECT_EQ(spin.KeyPress(QChar(c.c)), c.passes) << char(c.c);
        EXPECT_EQ(spin.Color(), clWindow);
    }
}

TEST_F(SpinFixture, ReadFromTheEcuItselfBypassesTheImage)
{
    std::vector<bool> flagDuringRead;
    auto read = spin.OnReadFromECU;
    spin.OnReadFromECU = [&](uint16_t &v) {
        flagDuringRead.push_back(port.AlreadyReadFromECU);
        read(v);
    };
    port.AlreadyReadFromECU = true;
    acc.value = 9;
    EXPECT_FALSE(spin.ReadFromECUMemory());
    EXPECT_EQ(spin.text, QStringLiteral("9"));
    EXPECT_TRUE(port.AlreadyReadFromECU);
    EXPECT_TRUE(spin.ReadFromECU());
    EXPECT_EQ(flagDuringRead, (std::vector<bool>{false, true}));
}

TEST_F(SpinFixture, ChangeAndInitialiseEvents)
{
    const int before = spin.changes;
    acc.value = 42;
    spin.ReadFromECU();
    EXPECT_GT(spin.changes, before);  // a read's new value is a change
    const int afterRead = spin.changes;
    spin.ReadFromECU();
    EXPECT_EQ(spin.changes, afterRead);  // the same value: no change
    int initialised = 0;
    spin.OnInitialiseObject = [&] { ++initialised; };
    spin.InitialiseObject();
    EXPECT_EQ(initialised, 1);
    // Without a link: no transfer at all.
    FakeSpin offline;
    EXPECT_FALSE(offline.ReadFromECU());
    EXPECT_FALSE(offline.WriteToECU());
}
