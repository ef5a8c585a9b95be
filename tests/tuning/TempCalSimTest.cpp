// The calibration screen against the ECU simulator: an A-to-D read then "Accept
// Reading" writes exactly one word at the curve's cell; an opened file reaches the
// ECU only with "Write to ECU"; the 100-series throttle read and the orientation
// write their words in order.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <QTest>

#include "EcuImagesFixture.h"
#include "ParamImage.h"
#include "ScriptedDialogs.h"
#include "TempCal.h"
#include "VYKCheckBox.h"
#include "VykGrid.h"

using namespace quillon::tuning;
using quillon::ecusim::Space;

namespace {

using enum quillon::accessors::RowId;
using quillon::test::EcuAddress;
using quillon::test::Loc;

// The single-value writes the simulator saw, in order: (address, value).
std::vector<std::pair<uint32_t, uint32_t>> CalWrites(const quillon::ecusim::EcuSim &Sim)
{
    // Each logged request is kept only when its command is 5 to 8 inclusive, so reads and other
    // traffic drop out and the writes keep the order the simulator saw them in.
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto &e : Sim.RequestLog())
        if (e.Req.Command >= 5 && e.Req.Command <= 8) out.emplace_back(e.Req.Address, e.Req.Value);
    return out;
}

// Every test seeds the simulator first and only then calls Make, because the screen reads what it
// shows when it is built.
class TempCalOnSimulator : public FilledEcu
{
protected:
    void Make()
    {
        TTempCalHost h;
        // The loader ignores the path and the check and fills 21 words with 300 to 320, so column
        // c of a curve should show 299 + c once opened.
        h.ReadCalibrationFromFile = [this](const QString &, const TCalibrationCheck &) {
            for (size_t i = 0; i < 21; ++i) port.CalibrationWorkTable[i] = uint16_t(300 + i);
            return TCalibrationLoad{QString(), 21};
        };
        // The save always returns a message text. The failed-save test expects exactly one dialog
        // from it, so a non-empty return counts as a failure.
        h.SaveCalibrationToFile = [](const QString &) { return QStringLiteral("the disk is full"); };
        screen = std::make_unique<TfrmTempCal>(&port, h);
        screen->show();
        // The log is cleared after show, so writes made while the screen is built and shown never
        // reach CalWrites.
        sim.ClearLog();
    }
    void Click(const char *Name) { QTest::mouseClick(screen->Components.As<QAbstractButton>(QLatin1String(Name)), Qt::LeftButton); }
    quillon::test::ScriptedDialogs dialogs;
    std::unique_ptr<TfrmTempCal> screen;
};

} // namespace

TEST_F(TempCalOnSimulator, AcceptedReadingWritesOneWordAtTheCell)
{
    // 456 is put in the water A-to-D word before Make, so the read button can show it.
    sim.WriteWordBE(Space::OnChip, EcuAddress(LocWaterAtoD), 456);
    Make();
    screen->PageControl12->setCurrentIndex(cpWater);
    // Column 5 lands at word offset 2 * 4, one below the column number. Accepting must therefore
    // write only that word.
    screen->WaterCalGrid->Grid().SetCurrent(5, 1);
    Click("ReadAtoDWater");
    EXPECT_EQ(screen->WaterAtoD->text(), QStringLiteral("456"));
    // The read's own traffic is cleared, so the single write counted belongs to Accept alone.
    sim.ClearLog();
    Click("AcceptWater");
    const auto writes = CalWrites(sim);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].first, EcuAddress(Loc(row_EngTempCalibration) + 2 * 4));
    EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(Loc(row_EngTempCalibration) + 2 * 4)), 456);
}

TEST_F(TempCalOnSimulator, OpenedFileReachesTheEcuOnlyWithWrite)
{
    Make();
    screen->PageControl12->setCurrentIndex(cpAir);
    dialogs.Files.push_back(QStringLiteral("/x/air.JCL"));
    Click("OpenAir");
    // Column 18 holds work-table entry 17, that is 300 + 17 = 317, which shows the same
    // column-to-index shift.
    EXPECT_EQ(screen->AirCalGrid->GetBaseValue(18, 1), 317);
    EXPECT_TRUE(CalWrites(sim).empty());
    Click("WriteAir");
    const auto writes = CalWrites(sim);
    // The loader reported 21 words, but only 18 are written: the air curve takes 18 cells.
    ASSERT_EQ(writes.size(), 18u);
    for (uint32_t c = 0; c < 18; ++c) EXPECT_EQ(sim.ReadWordBE(Space::OnChip, EcuAddress(Loc(row_AirTempCalibration) + 2 * c)), 300 + c);
}

TEST_F(TempCalOnSimulator, AfterAFailedSaveTheNextEditReachesTheEcu)
{
    Make();
    screen->PageControl12->setCurrentIndex(cpWater);
    dialogs.Files.push_back(QStringLiteral("/x/water.JCL"));
    Click("SaveWater");
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(CalWrites(sim).empty());
    // Column 3 maps to word index 2, byte offset 4, hence the expected address Loc + 4 with the
    // value 777.
    screen->WaterCalGrid->SetBaseValue(3, 1, 777);
    screen->WaterCalGrid->WriteToECU(3, 1, true);
    const auto writes = CalWrites(sim);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], std::pair(EcuAddress(Loc(row_EngTempCalibration) + 4), 777u));
}

TEST_F(TempCalOnSimulator, ThrottleReadOf100SeriesWritesEnableEndAndSpan)
{
    sim.WriteWordBE(Space::OnChip, EcuAddress(LocThrottleAtoD), 3000);
    Make();
    screen->PageControl12->setCurrentIndex(cpThrottle);
    sim.ClearLog();
    Click("ReadClosed100");
    const auto writes = CalWrites(sim);
    // The three writes come in order: the enable flag, the raw count as the sensor's end, and the
    // count shifted right by two (3000 >> 2 = 750) as the span.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0], std::pair(EcuAddress(row_TPSA1Enable), 1u));
    EXPECT_EQ(writes[1], std::pair(EcuAddress(row_TPS_A_Start1), 3000u));
    EXPECT_EQ(writes[2], std::pair(EcuAddress(row_TPSClosed), 750u));
}

TEST_F(TempCalOnSimulator, ThrottleOpenReadOf100SeriesStoresTheSpanInTheTenBitScale)
{
    // The span word takes the count shifted right by two: never rounded up.
    const std::pair<uint16_t, uint16_t> counts[] = {{3003, 750}, {3000, 750}, {4095, 1023}, {3, 0}};
    for (const auto &[count, span] : counts) {
        SCOPED_TRACE(count);
        sim.WriteWordBE(Space::OnChip, EcuAddress(LocThrottleAtoD), count);
        // The screen is rebuilt for each count so that it reads the newly seeded A-to-D word.
        Make();
        screen->PageControl12->setCurrentIndex(cpThrottle);
        sim.ClearLog();
        Click("ReadOpen100");
        const auto writes = CalWrites(sim);
        // Only the last two writes are checked: the raw count first, then the span. For example,
        // 3003 >> 2 = 750, 4095 >> 2 = 1023, and 3 >> 2 = 0.
        ASSERT_GE(writes.size(), 2u);
        EXPECT_EQ(writes[writes.size() - 2].second, count) << "the sensor's end";
        EXPECT_EQ(writes.back(), std::pair(EcuAddress(row_TPSOpened), uint32_t(span)));
    }
}

TEST_F(TempCalOnSimulator, OrientationWritesNineWordsInOrderThenModeOffTwice)
{
    Make();
    screen->PageControl12->setCurrentIndex(cpGSensor);
    screen->PageControl3->setCurrentIndex(1);
    QTest::mouseClick(screen->CalMode, Qt::LeftButton);
    screen->STY->setValue(-1);
    screen->FMX->setValue(2);
    screen->FMY->setValue(-1);
    sim.ClearLog();
    Click("SetOrientation");
    const auto writes = CalWrites(sim);
    // Eleven writes are expected: nine matrix words, then calibration mode set to 0 twice.
    ASSERT_EQ(writes.size(), 11u);
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(writes[i].first, EcuAddress(row_XX) + 2 * i) << i;
    // Z = (0, -1, 0), X = (1, 0, 0), Y = Z x X = (0, 0, 1).
    const int16_t words[] = {100, 0, 0, 0, 0, 100, 0, -100, 0};
    // The nine words are the X, Y and Z rows in that order, each scaled by 100, so Z = (0, -1, 0)
    // becomes 0, -100, 0.
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(int16_t(writes[i].second), words[i]) << i;
    EXPECT_EQ(writes[9], std::pair(EcuAddress(row_CalibrationMode), 0u));
    EXPECT_EQ(writes[10], std::pair(EcuAddress(row_CalibrationMode), 0u));
}
