// "Calibrate": the trims stepped towards their reference readings against the ECU
// simulator, whose write observers answer each trim write the way the bench does (the
// battery and vacuum readings at the labels' own locations, the A/F reading in the
// live stream), and the ways a run ends.
#include "FactoryCalFixture.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include "BoundControl.h"

using namespace factorycaltest;
using namespace quillon::config;
using quillon::ecusim::Space;
using quillon::ecusim::StreamValues;

namespace {

constexpr uint32_t kCalBatteryTrim = 4095, kCalVacuumTrim = 4094, kCalAfr1Trim = 4089, kCalAfr2Trim = 4090;

class FactoryCalRun : public FactoryCalFixture
{
protected:
    // Every write request the run sent carries a byte.
    void ExpectOnlyBytesWritten()
    {
        for (const FactoryCalWrite &x : Writes()) EXPECT_LE(x.Value, 255u) << std::hex << x.Address;
    }
    bool AllButtonsEnabled() const
    {
        return w->Button1->isEnabled() && w->Button2->isEnabled() && w->BitBtn1->isEnabled() && w->BitBtn2->isEnabled();
    }
    bool AnyButtonEnabled() const
    {
        return w->Button1->isEnabled() || w->Button2->isEnabled() || w->BitBtn1->isEnabled() || w->BitBtn2->isEnabled();
    }
};

} // namespace

// The bench: the battery reads 13 at location 135 once its trim is 120, the vacuum 0
// at 562 once its trim is 100, and the A/F stream 10.8 once the A/F 1 trim is 133;
// each trim away from its point moves its reading one count per step.
TEST_F(FactoryCalRun, SettlesBatteryVacuumAndAirFuelOnTheBench)
{
    StreamValues base;
    base.BatteryVolts = 14.0;
    base.IgnMapLoadKpa = 20;
    base.AFR1 = 11.3;
    sim.AddWriteObserver([&, base](quillon::ecusim::EcuSim &s, Space sp, uint32_t address, size_t) {
        if (sp != Space::OnChip) return;
        if (address == FactoryCalWire(kCalBatteryTrim)) {
            const int trim = s.ReadByte(sp, address);
            s.WriteByte(sp, 135, uint8_t(std::clamp(13 + trim - 120, 0, 255)));
        } else if (address == FactoryCalWire(kCalVacuumTrim)) {
            const int trim = s.ReadByte(sp, address);
            s.WriteWordBE(sp, 562, uint16_t(std::max(0, trim - 100)));
        } else if (address == FactoryCalWire(kCalAfr1Trim)) {
            StreamValues v = base;
            v.AFR1 = 10.8 + (133 - s.ReadByte(sp, address)) * 0.1;
            stream.SetValues(v, 180);
        }
    });
    ShowScreen();
    QTest::mouseClick(w->BitBtn2, Qt::LeftButton);  // every trim 128
    Stream(base);
    ASSERT_TRUE(quillon::test::WaitFor([&] {
        return Label(1).text() == QStringLiteral("14.00 V") && Label(7).text() == QStringLiteral("20.0") &&
               Label(14).text() == QStringLiteral("11.30 A/F");
    }));
    sim.ClearLog();

    bool disabledThroughout = true, timerOffThroughout = true;
    OnPause = [&](int) {
        disabledThroughout = disabledThroughout && !AnyButtonEnabled();
        timerOffThroughout = timerOffThroughout && !w->Timer1->isActive();
        QTest::mouseClick(w->BitBtn1, Qt::LeftButton);  // disabled: no second run inside
    };
    ClickCalibrate();

    EXPECT_EQ(pauses, std::vector<int>(41, 500));
    EXPECT_TRUE(disabledThroughout);
    EXPECT_TRUE(timerOffThroughout);
    EXPECT_TRUE(AllButtonsEnabled());
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_FALSE(w->Calibrating());

    EXPECT_EQ(Edit(1).text(), QStringLiteral("120"));
    EXPECT_EQ(Edit(7).text(), QStringLiteral("100"));
    EXPECT_EQ(Edit(14).text(), QStringLiteral("133"));
    EXPECT_EQ(Edit(8).text(), QStringLiteral("133"));
    EXPECT_EQ(SimByte(kCalBatteryTrim), 120);
    EXPECT_EQ(SimByte(kCalVacuumTrim), 100);
    EXPECT_EQ(SimByte(kCalAfr1Trim), 133);
    EXPECT_EQ(SimByte(kCalAfr2Trim), 133);
    // One write per step, none once a reading settled.
    EXPECT_EQ(WritesTo(kCalBatteryTrim).size(), 8u);
    EXPECT_EQ(WritesTo(kCalVacuumTrim).size(), 28u);
    EXPECT_EQ(WritesTo(kCalAfr1Trim).size(), 5u);
    EXPECT_EQ(WritesTo(kCalAfr2Trim).size(), 5u);
    ExpectOnlyBytesWritten();
    EXPECT_EQ(w->volts, 13);
    EXPECT_EQ(w->map, 0);
}

// Readings that never settle drive a trim to the end of its byte, where it stops.
TEST_F(FactoryCalRun, TrimsStopAtTheEndsOfTheirByte)
{
    ShowScreen();
    sim.WriteByte(Space::OnChip, 135, 5);  // the battery keeps reading low
    port.SetGaugeData(0, 5);
    port.SetGaugeData(39, 0);              // vacuum already in its band
    port.SetGaugeData(1, 9);               // A/F keeps reading rich
    ASSERT_TRUE(quillon::test::WaitFor([&] { return Label(14).text() == QStringLiteral(" 9.00 A/F"); }));
    Edit(1).setText(QStringLiteral("254"));
    Edit(7).setText(QStringLiteral("90"));
    Edit(14).setText(QStringLiteral("1"));
    Edit(8).setText(QStringLiteral("40"));
    sim.ClearLog();

    ClickCalibrate();

    EXPECT_EQ(pauses.size(), 41u);
    EXPECT_EQ(WritesTo(kCalBatteryTrim), (std::vector<FactoryCalWrite>{{FactoryCalWire(kCalBatteryTrim), 255}}));
    EXPECT_EQ(WritesTo(kCalAfr1Trim), (std::vector<FactoryCalWrite>{{FactoryCalWire(kCalAfr1Trim), 0}}));
    EXPECT_EQ(WritesTo(kCalAfr2Trim), (std::vector<FactoryCalWrite>{{FactoryCalWire(kCalAfr2Trim), 0}}));
    EXPECT_TRUE(WritesTo(kCalVacuumTrim).empty());
    EXPECT_EQ(Edit(1).text(), QStringLiteral("255"));
    EXPECT_EQ(Edit(14).text(), QStringLiteral("0"));
    EXPECT_EQ(Edit(8).text(), QStringLiteral("0"));
    ExpectOnlyBytesWritten();
}

// A battery of 12.9 V lies in its band: its trim never moves. A steady A/F of 11.0
// moves both A/F trims one step a pass, A/F 2 taking A/F 1's number each time.
TEST_F(FactoryCalRun, SteadyReadingsInsideAndOutsideTheirBands)
{
    ShowScreen();
    StreamValues v;
    v.BatteryVolts = 12.9;
    v.AFR1 = 11.0;
    v.IgnMapLoadKpa = 0;
    Stream(v);
    ASSERT_TRUE(quillon::test::WaitFor([&] { return Label(1).text() == QStringLiteral("12.90 V"); }));
    Edit(1).setText(QStringLiteral("128"));
    Edit(14).setText(QStringLiteral("100"));
    Edit(8).setText(QStringLiteral("50"));
    sim.ClearLog();

    ClickCalibrate();

    EXPECT_TRUE(WritesTo(kCalBatteryTrim).empty());
    EXPECT_EQ(Edit(1).text(), QStringLiteral("128"));
    const auto afr2 = WritesTo(kCalAfr2Trim);
    ASSERT_EQ(afr2.size(), 41u);
    for (size_t i = 0; i < afr2.size(); ++i) EXPECT_EQ(afr2[i].Value, 101 + i);
    EXPECT_EQ(Edit(14).text(), QStringLiteral("141"));
    EXPECT_EQ(Edit(8).text(), QStringLiteral("141"));
    EXPECT_EQ(SimByte(kCalAfr2Trim), 141);
}

TEST_F(FactoryCalRun, HidingTheWindowOrATrimThatIsNoNumberEndsTheRun)
{
    ShowScreen();
    port.SetGaugeData(0, 20);  // the battery trim steps every pass
    ASSERT_TRUE(quillon::test::WaitFor([&] { return Label(1).text() == QStringLiteral("20.00 V"); }));
    Edit(1).setText(QStringLiteral("200"));
    sim.WriteByte(Space::OnChip, 135, 20);

    // Hidden in the third pause: no fourth pass, the buttons come back, the timer
    // stays off while the window is hidden.
    OnPause = [&](int Pass) {
        if (Pass == 3) w->hide();
    };
    ClickCalibrate();
    EXPECT_EQ(pauses.size(), 3u);
    EXPECT_EQ(Edit(1).text(), QStringLiteral("197"));
    EXPECT_TRUE(AllButtonsEnabled());
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_FALSE(w->Calibrating());

    // Shown again, a trim that is no number ends the run at its first step.
    OnPause = nullptr;
    pauses.clear();
    w->show();
    Edit(1).setText(QString());
    sim.ClearLog();
    dialogs.Messages.clear();
    ClickCalibrate();
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(dialogs.Texts(), QStringList{quillon::bound::ConversionErrorText(QString())});
    EXPECT_TRUE(AllButtonsEnabled());
    EXPECT_TRUE(w->Timer1->isActive());
}

// The screen's own clock runs on the event loop, and hiding the window ends the run in
// its pause.
TEST_F(FactoryCalRun, HidingEndsTheScreensOwnPause)
{
    TfrmCalibration own(&port);
    own.show();
    port.SetGaugeData(0, 20);
    ASSERT_TRUE(quillon::test::WaitFor([&] { return own.VYKLabel(1)->text() == QStringLiteral("20.00 V"); }));
    own.VYKEdit(1)->setText(QStringLiteral("200"));
    sim.ClearLog();
    // Most often inside the first pause; on a slow machine in the messages before it.
    QTimer::singleShot(100, &own, [&] { own.hide(); });
    QTest::mouseClick(own.BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(quillon::test::WaitFor([&] { return !own.Calibrating(); }));
    EXPECT_TRUE(own.BitBtn1->isEnabled());
    EXPECT_LE(WritesTo(kCalBatteryTrim).size(), 1u);
}
