// Snapshots of the auxiliaries screen: an analogue input with a table and live
// counts, a digital circuit in gear-cut and in pulse mode, anti-lag, protection and
// both lambda pages, over an image with plausible settings and two gauges.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTabWidget>

#include "Auxilaries.h"
#include "GaugeRecord.h"
#include "GuiTestUtil.h"
#include "LOGEdit.h"
#include "ParamImage.h"
#include "ScriptedDialogs.h"
#include "VykComPort.h"

namespace {

using enum quillon::accessors::RowId;
using quillon::test::Loc;
using quillon::test::Param;
using quillon::test::SetParamWord;

// Plausible settings: circuit 1 in gear-cut mode, anti-lag in drag mode, protection on
// with thresholds, lambda at 14.7; the window's layout and two gauges.
void FillAuxTune(TVykComPort &Port)
{
    Param(Port, row_DigIn1Mode) = 6;            // circuit 1: gear change ignition cut
    Param(Port, row_DigInTwoStepLimit) = 140;   // above 7000 rpm
    SetParamWord(Port, row_DigInGearCutMs, 80); // 80 ms
    Param(Port, row_DigInGearCutreset) = 4;
    Param(Port, row_DigIn2Mode) = 12; // circuit 2: pulse input
    Param(Port, row_AntiLagMode) = 2; // anti-lag: drag mode
    Param(Port, row_AntiLagOnAboveRPM) = 70;
    Param(Port, row_AntiLagOnAboveTPS) = 20;
    Param(Port, row_AntiLagOffAboveKPA) = 150;
    Param(Port, row_AntiLagFuelTrim) = 140;
    Param(Port, row_AntiLagMiss) = 2;
    Param(Port, row_AntiLagFire) = 3;
    Param(Port, row_EngineProtectActive) = 1; // protection on
    SetParamWord(Port, row_EngineProtectRPM, 6000);
    SetParamWord(Port, row_EngineProtectKPA, 400); // 100 kPa
    Param(Port, row_EngineProtectDelay) = 4;
    Param(Port, row_EngineProtectAFR1Thresh) = 160;
    Param(Port, row_EngineProtectEngTempThresh) = 130;
    Param(Port, row_TargetAFR) = 147; // target 14.7
    Param(Port, row_AFROperatingRange) = 40;
    Param(Port, row_AFRAllowedChange) = 10;
    for (uint32_t p = 0; p < 11; ++p) Port.OnChipBlock2Image[Loc(row_AFRTrans) - TVykComPort::Block2Base + p] = uint8_t(100 + 8 * p);

    TFormParameters layout;
    layout.Left = 260;
    layout.Top = 20;
    layout.Width = 1040;
    layout.Height = 760;
    layout.Panel1Height = 180;
    layout.Write(std::span<uint8_t>(Port.ConfigImage).subspan(0, 128));
    int left = 8;
    for (int g = 0; g < 2; ++g) {
        TGaugeProperties r;
        quillon::gauges::FillNewGaugeDefaults(r, g == 0 ? 2 : 4, left, 8);
        r.GaugeType = g == 0 ? 2 : 4;
        r.Left = left;
        r.Top = 8;
        r.ChannelNumber = g == 0 ? 38 : 51;
        left += r.Width + 12;
        quillon::gauges::StoreGauge(quillon::gauges::GaugeSlot(Port.ConfigImage, 0, g), r);
    }
}

} // namespace

TEST(AuxilariesSnapshots, EveryPageWithATune)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    port.SetUnitType(180);
    FillAuxTune(port);
    TfrmAuxilaries screen(&port);
    ASSERT_TRUE(screen.Problems.empty());
    screen.InitializeForm(180, 16);
    screen.ReadECUBuffer();
    screen.show();
    QApplication::processEvents();

    // "ANL In 1" with a table made from its box, and live counts.
    screen.PageControl1->setCurrentIndex(0);
    QTest::mouseClick(screen.Input(1).Toggle, Qt::LeftButton);
    screen.Input(1).NameEdit->setText(QStringLiteral("Oil Press"));
    QTest::keyClick(screen.Input(1).NameEdit, Qt::Key_Return);
    screen.Input(1).MaxUnits->setText(QStringLiteral("5000"));
    screen.CreateTable(1);
    port.RawAtoD[51] = 1500;
    screen.ReadChannelData();
    QApplication::processEvents();
    EXPECT_TRUE(quillon::test::HasContent(quillon::test::Grab(&screen)));
    quillon::test::SaveSnapshot(&screen, QStringLiteral("Auxilaries_AnlIn1"));
    screen.PageControl3->setCurrentIndex(1);
    QTest::mouseClick(screen.Input(2).Toggle, Qt::LeftButton);
    quillon::test::SaveSnapshot(&screen, QStringLiteral("Auxilaries_AnlIn2_CreateBox"));

    // Input 2 a temperature with a negative start; the protection page shows both
    // inputs' thresholds in their units, on rows named after them.
    screen.Input(2).NameEdit->setText(QStringLiteral("Oil Temp"));
    QTest::keyClick(screen.Input(2).NameEdit, Qt::Key_Return);
    screen.Input(2).MinUnits->setText(QStringLiteral("-125"));
    screen.Input(2).MaxUnits->setText(QStringLiteral("150"));
    screen.CreateTable(2);
    SetParamWord(port, row_EngineProtectCh1Thresh, 2046);
    SetParamWord(port, row_EngineProtectCh2Thresh, 100);
    SetParamWord(port, row_EngineProtectCh3Thresh, 3000);
    screen.ReadECUBuffer();

    screen.PageControl1->setCurrentIndex(1);
    screen.PageControl4->setCurrentIndex(0);
    quillon::test::SaveSnapshot(&screen, QStringLiteral("Auxilaries_Circuit1_GearCut"));
    screen.PageControl4->setCurrentIndex(1);
    quillon::test::SaveSnapshot(&screen, QStringLiteral("Auxilaries_Circuit2_Pulse"));
    for (int p = 2; p <= 4; ++p) {
        screen.PageControl1->setCurrentIndex(p);
        quillon::test::SaveSnapshot(&screen, QStringLiteral("Auxilaries_Page%1").arg(p));
    }
    // The protection page: thresholds in their inputs' units, rows named after them,
    // and no field showing more than it has room for.
    screen.PageControl1->setCurrentIndex(3);
    QApplication::processEvents();
    const QStringList shown{"2500", "-150.7", "3000"};
    for (int n = 1; n <= 8; ++n) {
        auto *edit = screen.Components.As<QLineEdit>(QStringLiteral("VYKEdit%1").arg(14 + n));
        if (n <= 3) {
            EXPECT_EQ(edit->text(), shown[n - 1]) << n;
        }
        const int room = edit->contentsRect().width() - edit->textMargins().left() - edit->textMargins().right() - 4;
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), room) << n;
    }
    EXPECT_EQ(screen.Components.CaptionLabel(QStringLiteral("VykCombo10"))->text(), "Oil Press is");
    EXPECT_EQ(screen.Components.CaptionLabel(QStringLiteral("VykCombo11"))->text(), "Oil Temp is");
    EXPECT_EQ(screen.Components.CaptionLabel(QStringLiteral("VykCombo12"))->text(), "Analog 3 is");
    quillon::test::SaveSnapshot(&screen, QStringLiteral("Auxilaries_ProtectionNamedInputs"));
    // The first lambda page belongs to the older models.
    port.SetUnitType(80);
    screen.InitializeForm(80, 16);
    screen.ReadECUBuffer();
    screen.PageControl1->setCurrentIndex(4);
    QApplication::processEvents();
    quillon::test::SaveSnapshot(&screen, QStringLiteral("Auxilaries_Lambda80"));
    screen.hide();
}
