// The translation text edit, activate check box and points spin edit without widgets,
// bound to a link with no ECU attached or to recording events.
#include <gtest/gtest.h>

#include "ScriptedDialogs.h"
#include "TranslationBinding.h"
#include "TranslationTestUtil.h"

using namespace transtest;

// ------------------------------------------------------------------ check box

namespace {
struct ActivateBox : ::testing::Test
{
    TVykComPort port;
    FakeLogCheckBox box;
    std::vector<std::pair<int, bool>> writes;
    bool failWrite = false;
    int before = 0;

    void SetUp() override
    {
        // A table the record may be switched on with (3 rising points).
        Record(port, 4)[tr::OffColumnCount] = 3;
        for (size_t q = 0; q < 3; ++q) quillon::SetU16LE(Record(port, 4), tr::OffDigitalValue + 2 * q, uint16_t(100 * (q + 1)));
        BindTranslationActive(box, port);
        box.SetChannelNumber(4);
        const auto write = box.OnWritetoECU;
        box.OnWritetoECU = [this, write](uint8_t I, bool V, bool U) {
            EXPECT_TRUE(U);
            writes.emplace_back(I, V);
            write(I, V, U);
            port.WriteError = failWrite;
        };
        box.OnBeforeWritetoECU = [this] { ++before; };
    }
};
} // namespace

TEST_F(ActivateBox, AReadShowsTheECUsFlagWithoutWritingItBack)
{
    for (bool stored : {true, false, true}) {
        Record(port, 4)[tr::OffActive] = stored ? 1 : 0;
        EXPECT_TRUE(box.ReadFromECU());
        EXPECT_EQ(box.Checked(), stored);
        EXPECT_FALSE(box.NotRealClick());
    }
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(before, 0);
    // The user's click writes at once, for the box's channel.
    box.UserClick();
    EXPECT_EQ(writes, (std::vector<std::pair<int, bool>>{{4, false}}));
    EXPECT_EQ(before, 1);
    EXPECT_EQ(Record(port, 4)[tr::OffActive], 0);
    EXPECT_EQ(box.Color(), quillon::clBtnFace);
}

TEST_F(ActivateBox, AFailedWriteShowsRed)
{
    failWrite = true;
    box.UserClick();
    EXPECT_EQ(box.Color(), quillon::clRed);
    failWrite = false;
    EXPECT_TRUE(box.WriteToECU());
    EXPECT_EQ(box.Color(), quillon::clBtnFace);
    // A box without the write event writes nothing and keeps its colour.
    box.OnWritetoECU = nullptr;
    EXPECT_FALSE(box.WriteToECU());
}

TEST_F(ActivateBox, SpaceGroupAndDataSize)
{
    // The space bar writes the present state (the widget's toggle then writes the new one).
    box.KeyDown(kKeySpace);
    box.KeyDown('A');
    EXPECT_EQ(writes, (std::vector<std::pair<int, bool>>{{4, false}}));
    // The group box takes the same state after a click.
    FakeLogCheckBox group;
    box.SetGroupCheckBox(&group);
    box.UserClick();
    EXPECT_TRUE(group.Checked());
    box.SetChannelDataSize(2);
    EXPECT_EQ(box.GetDataSize(), 2);
    EXPECT_EQ(box.CheckValue(), 1);
    box.SetCheckValue(0);
    EXPECT_EQ(box.GetDataSize(), 0);
    box.SetCheckValue(7);
    EXPECT_TRUE(box.Checked());
}

// ------------------------------------------------------------------ text edit

TEST(LogEdit, NameReadAndWrittenThroughTheLink)
{
    TVykComPort port;
    FakeLogEdit name, unit;
    BindTranslationName(name, port);
    BindTranslationUOM(unit, port);
    name.SetChannel(6);
    unit.SetChannel(6);
    int afterRead = 0;
    name.OnAfterReadField = [&](int32_t) { ++afterRead; };

    name.Type(QStringLiteral("Oil Pressure"));
    EXPECT_TRUE(name.KeyDown('O'));
    EXPECT_EQ(name.Color(), quillon::clRed);  // typing shows an unsent text
    EXPECT_TRUE(name.KeyDown(kKeyEnter));
    EXPECT_EQ(name.Color(), quillon::clWhite);
    unit.Type(QStringLiteral("PSI"));
    EXPECT_TRUE(unit.WriteToECU());

    FakeLogEdit again;
    BindTranslationName(again, port);
    again.SetChannel(6);
    EXPECT_TRUE(again.ReadFromECU());
    EXPECT_EQ(again.Text(), QStringLiteral("Oil Pressure"));
    FakeLogEdit againUnit;
    BindTranslationUOM(againUnit, port);
    againUnit.SetChannel(6);
    againUnit.ReadFromECU();
    EXPECT_EQ(againUnit.Text(), QStringLiteral("PSI"));
    EXPECT_TRUE(name.ReadFromECU());
    EXPECT_EQ(afterRead, 1);
}

TEST(LogEdit, AFailedWriteStaysRedAndANestedEnterIsDropped)
{
    TVykComPort port;
    FakeLogEdit edit;
    edit.SetECU_ComPort(&port);
    int writes = 0;
    edit.OnWriteTextToECU = [&](uint8_t, const QString &, bool) {
        // The link's byte-by-byte wait lets the next Enter in.
        if (writes++ == 0) {
            EXPECT_FALSE(edit.KeyDown(kKeyEnter));
        }
        port.WriteError = true;
    };
    edit.Type(QStringLiteral("Fuel"));
    edit.KeyDown(kKeyEnter);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(edit.Color(), quillon::clRed);
    EXPECT_FALSE(edit.Busy());
}

TEST(LogEdit, ANumericEditTakesNumbersAndWritesNothing)
{
    TVykComPort port;
    FakeLogEdit edit;
    edit.SetECU_ComPort(&port);
    int writes = 0;
    edit.OnWriteTextToECU = [&](uint8_t, const QString &, bool) { ++writes; };
    edit.SetNumericOnly(true);
    edit.SetMinValue(10);
    edit.SetMaxValue(500);
    EXPECT_FALSE(edit.KeyPress(u'x'));
    EXPECT_TRUE(edit.KeyPress(u'7'));
    edit.Type(QStringLiteral("250"));
    edit.Type(QString());
    EXPECT_EQ(edit.Text(), QStringLiteral("10"));  // an emptied edit shows the minimum, selected
    EXPECT_TRUE(edit.selectedAll);
    edit.Type(QStringLiteral("900"));
    EXPECT_EQ(edit.Text(), QStringLiteral("500"));
    EXPECT_TRUE(edit.WriteToECU());
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(edit.GetBaseValue(), 500);
    EXPECT_DOUBLE_EQ(edit.GetNumericValue(), 500.0);
    edit.SetBaseValue(42);
    EXPECT_EQ(edit.Text(), QStringLiteral("42"));
    // Read from the ECU, a numeric edit keeps its number.
    edit.OnReadTextFromECU = [](uint8_t, QString &t) { t = QStringLiteral("text"); };
    EXPECT_TRUE(edit.ReadFromECU());
    EXPECT_EQ(edit.Text(), QStringLiteral("42"));
}

// ------------------------------------------------------------------ spin edit

TEST(LogSpin, KeysClampAndColourWithoutAnECU)
{
    TVykComPort port;  // no ECU attached: nothing is written anywhere
    FakeLogSpin spin;
    spin.SetLog_ComPort(&port);
    spin.SetLog_MemLocation(3600);
    spin.SetMinValue(3);
    spin.SetMaxValue(70);
    spin.SetNumericOnly(true);
    std::vector<int> after;
    spin.OnAfterWritetoECU = [&](int32_t v) { after.push_back(v); };

    spin.Type(QStringLiteral("90"));
    EXPECT_TRUE(spin.KeyDown(kKeyEnter));
    EXPECT_EQ(spin.Text(), QStringLiteral("70"));
    EXPECT_EQ(spin.Color(), quillon::clWhite);
    spin.Type(QStringLiteral("1"));
    spin.Exited();
    EXPECT_EQ(spin.Text(), QStringLiteral("3"));
    EXPECT_EQ(spin.Color(), quillon::clWindow);
    spin.Step(-1);
    EXPECT_EQ(spin.Text(), QStringLiteral("3"));
    spin.Step(1);
    EXPECT_EQ(spin.Text(), QStringLiteral("4"));
    EXPECT_EQ(after, (std::vector<int>{70, 3, 3, 4}));
    // Typing shows red only while an ECU is attached.
    spin.KeyDown('5');
    EXPECT_EQ(spin.Color(), quillon::clWindow);
    // The character rule: digits and backspace; "." and "-" only with a conversion.
    EXPECT_TRUE(spin.KeyPress(u'9'));
    EXPECT_FALSE(spin.KeyPress(u'-'));
    EXPECT_FALSE(spin.KeyPress(u'.'));
    spin.OnCalcValueBase = [](uint32_t &b, const QString &t) { b = uint32_t(t.toDouble() * 10); };
    EXPECT_TRUE(spin.KeyPress(u'.'));
    spin.Entered();
    EXPECT_TRUE(spin.selectedAll);
}
