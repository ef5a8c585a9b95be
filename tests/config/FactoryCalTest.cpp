// The factory calibration screen against the ECU simulator: what showing it reads,
// the live labels, the trims' writes and their follow-up reads, "Default Setup",
// "Set Serial Number", the digit filter, and the window itself.
#include "FactoryCalFixture.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "BoundWidgetUtil.h"
#include "ConfigWindows.h"
#include "GuiTestUtil.h"
#include "ScreenCommands.h"
#include "ShellWindowsFixture.h"
#include "VYKSpinEdit.h"
#include "platform/ByteCodec.h"

using namespace factorycaltest;
using namespace quillon::config;
using quillon::ecusim::Space;

namespace {

// The trim locations by edit number, then the identity bytes, the word spin edits
// and the ECU-type byte: the order "Read ECU" reads them in.
std::vector<std::pair<uint8_t, uint32_t>> FactoryCalReadEcuOrder()
{
    std::vector<std::pair<uint8_t, uint32_t>> out;
    const uint32_t editLocations[21] = {0,    4095, 4080, 4081, 4082,  4083,  4084,  4094,  4090, 4086, 4087,
                                        4088, 4091, 4092, 4089, 4093, 4085, 10243, 10242, 10244, 4035};
    for (int n = 1; n <= 20; ++n) out.push_back({kCalReadOn8, FactoryCalWire(editLocations[n])});
    out.push_back({kCalReadOn8, FactoryCalWire(4036)});
    for (uint32_t loc : {4072u, 4074u, 4076u, 4078u}) out.push_back({kCalReadOn16, FactoryCalWire(loc)});
    out.push_back({kCalReadOn8, FactoryCalWire(4032)});
    for (uint32_t loc = 4055; loc <= 4058; ++loc) out.push_back({kCalReadOn8, FactoryCalWire(loc)});
    return out;
}

} // namespace

TEST_F(FactoryCalFixture, ShowingReadsEveryControlInOrderThenTheLockCodeAndStartsTheTimer)
{
    for (const TCalChannelRow &row : kCalChannelRows)
        sim.WriteByte(Space::OnChip, FactoryCalWire(row.TrimLocation), uint8_t(100 + row.Edit));
    sim.WriteByte(Space::OnChip, FactoryCalWire(4036), 221);
    sim.WriteWordBE(Space::OnChip, FactoryCalWire(4074), 1234);
    sim.WriteByte(Space::OnChip, FactoryCalWire(10243), 7);
    sim.ClearLog();

    w->show();
    EXPECT_EQ(Reads(), FactoryCalReadEcuOrder());
    for (const TCalChannelRow &row : kCalChannelRows)
        EXPECT_EQ(Edit(row.Edit).text(), QString::number(100 + row.Edit)) << row.Caption;
    EXPECT_EQ(w->PELLAMType->text(), QStringLiteral("221"));
    EXPECT_EQ(w->VYKSpinEdit(2)->Value(), 1234);
    EXPECT_EQ(Edit(17).text(), QStringLiteral("7"));
    EXPECT_TRUE(Edit(17).isReadOnly());
    EXPECT_EQ(w->LockCodeLabel->text(), QStringLiteral("4071"));
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->interval(), 100);

    // "Read ECU" again after the ECU went silent: the lock code is empty and the
    // controls that could not be read turn red.
    sim.SetFaults({.Silent = true});
    SetReceiveTimeout(5);
    QTest::mouseClick(w->Button1, Qt::LeftButton);
    EXPECT_EQ(w->LockCodeLabel->text(), QString());
    EXPECT_EQ(Edit(1).Color(), quillon::clRed);
    EXPECT_EQ(Edit(1).text(), QStringLiteral("101"));  // the text stays

    w->close();
    EXPECT_FALSE(w->Timer1->isActive());
}

TEST_F(FactoryCalFixture, LiveLabelsShowTheirChannelsInTheirFormatsAndKeepTheReadings)
{
    ShowScreen();
    // Each channel its own value; the axis rows must not show 117 to 119 or 56 to 58.
    for (int ch = 0; ch <= 130; ++ch) port.SetGaugeData(ch, 1000 + ch);
    port.SetGaugeData(0, 13);    // battery
    port.SetGaugeData(39, -3);   // vacuum
    port.SetGaugeData(1, 11);    // A/F 1
    port.SetGaugeData(2, 9);     // A/F 2
    port.SetGaugeData(4, 85);    // water
    port.SetGaugeData(3, 31);    // air
    struct Case
    {
        int label;
        QString text;
    };
    const Case cases[] = {
        {1, QStringLiteral("13.00 V")},  {2, QStringLiteral("1051")},  {3, QStringLiteral("1052")},
        {4, QStringLiteral("1053")},     {5, QStringLiteral("1054")},  {6, QStringLiteral("1055")},
        {7, QStringLiteral("-3.0")},     {8, QStringLiteral(" 9.00 A/F")}, {9, QStringLiteral("1120")},
        {10, QStringLiteral("1121")},    {11, QStringLiteral("1122")}, {12, QStringLiteral("1040")},
        {13, QStringLiteral("85")},      {14, QStringLiteral("11.00 A/F")}, {15, QStringLiteral("31")},
    };
    ASSERT_TRUE(quillon::test::WaitFor([&] { return Label(15).text() == QStringLiteral("31"); }));
    for (const Case &c : cases) EXPECT_EQ(Label(c.label).text(), c.text) << "VYKLabel" << c.label;
    EXPECT_EQ(Label(16).text(), QStringLiteral("0")) << "the knock label is not refreshed by the timer";
    EXPECT_EQ(w->volts, 13);
    EXPECT_EQ(w->map, -3);
    EXPECT_EQ(w->afr, 11);
    EXPECT_EQ(w->water, 85);
    EXPECT_EQ(w->air, 31);
    EXPECT_TRUE(Reads().empty()) << "the live refresh sends nothing";
}

// A trim written with Enter re-reads its label from the label's own location (a byte
// or a word); the two A/F trims re-read nothing.
TEST_F(FactoryCalFixture, TrimWriteReadsItsLabelsOwnLocationOnlyWhileAttached)
{
    ShowScreen();
    w->Timer1->stop();  // the live refresh would replace the readings kept below
    for (const TCalChannelRow &row : kCalChannelRows) {
        SCOPED_TRACE(row.Caption);
        if (row.LabelWord) sim.WriteWordBE(Space::OnChip, row.LabelLocation, 600);
        else sim.WriteByte(Space::OnChip, row.LabelLocation, 12);
        sim.ClearLog();
        Edit(row.Edit).setFocus();
        Edit(row.Edit).clear();
        boundtest::TypeText(&Edit(row.Edit), QStringLiteral("77"));
        boundtest::PressEnter(&Edit(row.Edit));
        EXPECT_EQ(Writes(), (std::vector<FactoryCalWrite>{{FactoryCalWire(row.TrimLocation), 77}}));
        EXPECT_EQ(SimByte(row.TrimLocation), 77);
        EXPECT_EQ(Edit(row.Edit).Color(), quillon::clWhite);
        if (row.LabelLocation == 0) {
            EXPECT_TRUE(Reads().empty());
            continue;
        }
        const std::vector<std::pair<uint8_t, uint32_t>> read{{row.LabelWord ? kCalReadOn16 : kCalReadOn8, row.LabelLocation}};
        EXPECT_EQ(Reads(), read);
        EXPECT_EQ(Label(row.Label).text(), FormatCalValue(row.Format, row.LabelWord ? 600 : 12));
    }
    EXPECT_EQ(w->volts, 12);
    EXPECT_EQ(w->map, 600);
    EXPECT_EQ(w->water, 12);
    EXPECT_EQ(w->air, 12);

    // Without an ECU nothing is sent, and no label reads.
    port.Attach(false);
    sim.ClearLog();
    Edit(1).clear();
    boundtest::TypeText(&Edit(1), QStringLiteral("5"));
    boundtest::PressEnter(&Edit(1));
    EXPECT_TRUE(sim.RequestLog().empty());
}

TEST_F(FactoryCalFixture, EditsTakeDigitsOnlyAndRefuseATrimAboveAByte)
{
    ShowScreen();
    TVYKEdit &trim = Edit(1);
    trim.clear();
    boundtest::TypeText(&trim, QStringLiteral("1a-.2 x"));
    EXPECT_EQ(trim.text(), QStringLiteral("12"));
    boundtest::PressKey(&trim, Qt::Key_Backspace);
    EXPECT_EQ(trim.text(), QStringLiteral("1"));
    boundtest::TypeText(&trim, QStringLiteral("2345"));
    EXPECT_EQ(trim.text(), QStringLiteral("123")) << "three digits";
    EXPECT_FALSE(TfrmCalibration::VYKEdit1KeyPress(QLatin1Char('+')));
    EXPECT_TRUE(TfrmCalibration::VYKEdit1KeyPress(QChar(8)));

    // 300 would store 44 in the byte: refused with the range, nothing written.
    trim.setText(QStringLiteral("300"));
    sim.ClearLog();
    boundtest::PressEnter(&trim);
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(dialogs.Shown(QStringLiteral("Enter a value from 0 to 255"))) << dialogs.Texts().join(u'|').toStdString();

    // The identity edits filter the same way.
    w->PELLAMType->clear();
    boundtest::TypeText(w->PELLAMType, QStringLiteral("2b20"));
    EXPECT_EQ(w->PELLAMType->text(), QStringLiteral("220"));
    boundtest::PressEnter(w->PELLAMType);
    EXPECT_EQ(SimByte(4036), 220);
}

TEST_F(FactoryCalFixture, DefaultSetupWritesSixteen128sThenKnockZeroThenReads)
{
    ShowScreen();
    QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
    std::vector<FactoryCalWrite> expected;
    for (int n = 1; n <= 16; ++n) expected.push_back({FactoryCalWire(CalRowOfEdit(n)->TrimLocation), 128});
    expected.push_back({FactoryCalWire(4085), 0});
    EXPECT_EQ(Writes(), expected);

    // After the last write: "Read ECU" in its order (the knock label's follow-up read
    // of 552 comes first). Showing the screen read these values moments ago.
    ExpectLastReadsCover(FactoryCalReadEcuOrder());
    const auto &log = sim.RequestLog();
    size_t lastWrite = 0, firstReadEcu = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].Req.Command == kCalWriteOn8) lastWrite = i;
        if (!firstReadEcu && Covers(log[i].Req, kCalReadOn8, FactoryCalWire(4095))) firstReadEcu = i;
    }
    EXPECT_LT(lastWrite, firstReadEcu);

    for (int n = 1; n <= 15; ++n) EXPECT_EQ(Edit(n).text(), QStringLiteral("128")) << n;
    EXPECT_EQ(Edit(16).text(), QStringLiteral("0"));
    EXPECT_EQ(SimByte(4085), 0);
}

TEST_F(FactoryCalFixture, SetSerialNumberWritesTheWordAndRefusesZeros)
{
    ShowScreen();
    struct Case
    {
        int year, number;
        bool written;
    };
    // 300 and 256 need the whole word (their low bytes are 44 and 0).
    const Case cases[] = {{26, 300, true}, {25, 256, true}, {0, 300, false}, {26, 0, false}, {255, 65535, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "/" << c.number);
        sim.WriteByte(Space::OnChip, quillon::ecusim::kCalBlockAddress + 20, 0);
        sim.WriteBytes(Space::OnChip, quillon::ecusim::kCalBlockAddress + 21, std::vector<uint8_t>{0, 0});
        dialogs.Messages.clear();
        w->SerialYear->setValue(c.year);
        w->SerialNumber->setValue(c.number);
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        const auto block = sim.ReadBytes(Space::OnChip, quillon::ecusim::kCalBlockAddress, 48);
        if (c.written) {
            EXPECT_TRUE(dialogs.Messages.empty());
            EXPECT_EQ(block[20], c.year);
            EXPECT_EQ(quillon::GetU16LE(block, 21), c.number);
            EXPECT_EQ(port.CalBlock.Serial, c.number);
        } else {
            EXPECT_EQ(dialogs.Texts(), QStringList{TfrmCalibration::SerialZeroText()});
            EXPECT_EQ(quillon::GetU16LE(block, 21), 0);
        }
    }
    // Without an ECU the write cannot happen, and the user is told.
    port.Attach(false);
    dialogs.Messages.clear();
    w->SerialYear->setValue(26);
    w->SerialNumber->setValue(300);
    QTest::mouseClick(w->Button2, Qt::LeftButton);
    EXPECT_EQ(dialogs.Texts(), QStringList{TfrmCalibration::SerialFailedText()});
}

TEST_F(FactoryCalFixture, WindowShowsEveryRowAndEveryCommandWorks)
{
    for (const TCalChannelRow &row : kCalChannelRows)
        sim.WriteByte(Space::OnChip, FactoryCalWire(row.TrimLocation), 128);
    ShowScreen();
    for (int ch = 0; ch <= 130; ++ch) port.SetGaugeData(ch, 10 + ch % 7);
    ASSERT_TRUE(quillon::test::WaitFor([&] { return Label(1).text() == QStringLiteral("10.00 V"); }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("frmCalibration"));
    EXPECT_TRUE(quillon::screens::DeadCommands(*w).empty())
        << quillon::screens::DescribeDeadCommands(quillon::screens::DeadCommands(*w)).toStdString();
    const QStringList texts = {QStringLiteral("Read ECU"), QStringLiteral("Set Serial Number"),
                               QStringLiteral("Default Setup"), QStringLiteral("Calibrate")};
    EXPECT_EQ((QStringList{w->Button1->text(), w->Button2->text(), w->BitBtn2->text(), w->BitBtn1->text()}), texts);
    EXPECT_EQ(w->VersionLabel->text(), QStringLiteral("0.0.0.0"));
    // Every row's caption, trim and value fit inside the window.
    for (const TCalChannelRow &row : kCalChannelRows) {
        for (QWidget *c : {static_cast<QWidget *>(&Edit(row.Edit)), static_cast<QWidget *>(&Label(row.Label))}) {
            const QRect r(c->mapTo(w.get(), QPoint(0, 0)), c->size());
            EXPECT_TRUE(w->rect().contains(r)) << c->objectName().toStdString();
            EXPECT_GE(c->width(), c->fontMetrics().horizontalAdvance(QStringLiteral("128"))) << c->objectName().toStdString();
        }
    }
    const QImage shot = quillon::test::Grab(w.get());
    EXPECT_TRUE(quillon::test::HasContent(shot));
    quillon::test::SaveSnapshot(w.get(), QStringLiteral("FactoryCalibration"));
}

namespace {

class FactoryCalRegistration : public shelltest::ShellFixture
{
};

} // namespace

// The program makes the screen at start-up and leaves it hidden, its timer off.
TEST_F(FactoryCalRegistration, CreatedAtStartUpAndNeverShown)
{
    WithoutScreens = {QStringLiteral("TfrmSetup"), QStringLiteral("TfrmAuxOutputs"), QStringLiteral("TfrmAuxilaries")};
    StartDM();
    quillon::shell::RegisterConfigWindows(*dm);
    dm->Windows.CreateAll();
    auto *cal = dm->Windows.As<TfrmCalibration>(QStringLiteral("TfrmCalibration"));
    ASSERT_NE(cal, nullptr);
    EXPECT_TRUE(TWindowRegistry::CreationOrder().contains(QStringLiteral("TfrmCalibration")));
    EXPECT_FALSE(cal->isVisible());
    EXPECT_FALSE(cal->Timer1->isActive());
    EXPECT_EQ(cal->VYKEdit(1)->ECU_ComPort(), dm->ComPort1);
}
