// Snapshots of the calibration screen: every page and sub-page over an image with
// plausible sensor curves, knock settings and a G-force log.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QTabWidget>
#include <QTest>
#include <QTableWidget>

#include "FuelTestUtil.h"
#include "GuiTestUtil.h"
#include "ScriptedDialogs.h"
#include "TempCal.h"
#include "VYKCheckBox.h"

#include <string>

using namespace fueltest;
using namespace quillon::tuning;

TEST(TempCalSnapshot, EveryPage)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    // Every value is seeded into the port's images before the screen is built, because
    // ReadECUBuffer copies them into the controls.
    port.SetUnitType(180);
    for (int c = 0; c < 48; ++c)
        quillon::SetU16LE(port.MapImage, 15680 + 2 * c, c < 16 ? uint16_t(1000 + 500 * c) : 0xFFFF);
    for (uint32_t i = 0; i < 18; ++i) {
        // The curves fall with the index: water from 960 to 76, air from 940 to 90.
        SetParamWord(port, Loc(row_EngTempCalibration) + 2 * i, uint16_t(960 - 52 * i));
        SetParamWord(port, Loc(row_AirTempCalibration) + 2 * i, uint16_t(940 - 50 * i));
    }
    for (uint32_t i = 0; i < 21; ++i) SetParamWord(port, Loc(row_LoadCalibration) + 2 * i, uint16_t(40 + 45 * i));
    for (int c = 0; c < 16; ++c) quillon::SetU16LE(port.OnChipBlock2Image, 0x50 + 2 * c, uint16_t(800 + 60 * c));
    for (int n = 0; n < 8; ++n) port.OnChipBlock2Image[0x28 + n] = uint8_t(120 + n);
    port.OnChipBlock2Image[0x22] = 38;
    port.OnChipBlock2Image[0x21] = 14;
    TfrmTempCal screen(&port);
    screen.ReadECUBuffer();
    // Gauges 120 to 122 are set after the read; the G-sensor page takes its readings from them.
    port.FGaugesArray[120] = 0.02;
    port.FGaugesArray[121] = -0.01;
    port.FGaugesArray[122] = 0.98;
    // A fixed size keeps each snapshot's layout the same from run to run.
    screen.resize(1100, 700);
    screen.show();
    // Every group box shown is as wide as its title (a cut title reads as another word).
    const auto titlesFit = [&screen] {
        for (QGroupBox *box : screen.findChildren<QGroupBox *>()) {
            if (!box->isVisible()) continue;
            const int title = box->fontMetrics().horizontalAdvance(box->title());
            if (box->width() < title) return box->title().toStdString() + " is cut";
        }
        return std::string();
    };
    const char *const names[] = {"Water", "Air", "Load", "Throttle", "GSensor", "Knock"};
    for (int p = 0; p < 6; ++p) {
        screen.PageControl12->setCurrentIndex(p);
        // The G-sensor page is saved twice: first the bias sub-page, then the orientation sub-page
        // after calibration mode and a data log are started.
        if (p == cpGSensor) {
            screen.PageControl3->setCurrentIndex(0);
            EXPECT_TRUE(quillon::test::HasContent(quillon::test::Grab(&screen)));
            quillon::test::SaveSnapshot(&screen, QStringLiteral("TempCal_GSensorBias"));
            screen.PageControl3->setCurrentIndex(1);
            screen.CalMode->setChecked(true);
            screen.StartDataLogClick();
            for (int i = 0; i < 5; ++i) {
                // Channel 120 rises 0.02, 0.12, … 0.42 over five reads, so the log has points to
                // draw.
                port.FGaugesArray[120] = 0.02 + 0.1 * i;
                screen.ReadChannelData();
            }
            quillon::test::SaveSnapshot(&screen, QStringLiteral("TempCal_GSensorOrientation"));
            continue;
        }
        if (p == cpKnock) {
            screen.PageControl4->setCurrentIndex(0);
            QTRY_COMPARE(titlesFit(), std::string());
            quillon::test::SaveSnapshot(&screen, QStringLiteral("TempCal_KnockSensors"));
            continue;
        }
        EXPECT_TRUE(quillon::test::HasContent(quillon::test::Grab(&screen)));
        QTRY_COMPARE(titlesFit(), std::string());
        quillon::test::SaveSnapshot(&screen, QStringLiteral("TempCal_%1").arg(QLatin1String(names[p])));
    }
}
