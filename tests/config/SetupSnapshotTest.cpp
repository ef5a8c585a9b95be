// Snapshots of the ECU Setup screen: its six pages over a plausible set-up for a
// model 70 on old firmware and a model 180 on new firmware, and the engine page with
// pressures in psi.
#include <gtest/gtest.h>

#include <QTabWidget>

#include <memory>

#include "GuiTestUtil.h"
#include "ScriptedDialogs.h"
#include "SetupTestUtil.h"
#include "VykCombo.h"

using namespace setuptest;

namespace {

// Four cylinders fired 1-3-4-2 on two igniters, warm limit 7000 and cold 5500, hall
// crank sensor on the falling edge, a magnetic cam sensor, one-second logging delay
// from 1500 rpm, the default CAN frames.
void FillSetup(TVykComPort &Port)
{
    Param(Port, row_NumberOfCylinders) = 4;
    const std::pair<quillon::accessors::RowId, uint8_t> order[] = {
        {row_IgnOuput1cyl, 1}, {row_IgnOuput2cyl, 3}, {row_IgnOuput3cyl, 4}, {row_IgnOuput4cyl, 2}};
    for (const auto &[output, cylinder] : order) Param(Port, output) = cylinder;
    Param(Port, row_NumberOfIgniters) = 2;
    Param(Port, row_RevLimitTemp) = 80;
    SetParamWord(Port, row_SoftRevlimitA, 5500);
    SetParamWord(Port, row_SoftRevlimit, 7000);
    SetParamWord(Port, row_HardRevlimit, 7200);
    Param(Port, row_SoftMiss) = 2;
    Param(Port, row_SoftFire) = 3;
    SetParamWord(Port, row_BoostCut, 500);
    Param(Port, row_DecellCut) = 80;
    Param(Port, row_IgnitionDwell) = 48;
    Param(Port, row_IgnitionDelay) = 10;
    Param(Port, row_InjectMode) = 2;
    Param(Port, row_FlexFuelDefault) = 30;
    Param(Port, row_TriggerSensor) = 1;
    Param(Port, row_SyncSensor) = 0;
    SetParamWord(Port, row_TriggerTeeth, 36);
    Param(Port, row_StaticTooth) = 2;
    Param(Port, row_SyncSensorUsed) = 1;
    SetParamWord(Port, row_LogStartRPM, 1500);
    Param(Port, row_LogStartDelay) = 100;
    auto &b2 = Port.OnChipBlock2Image;
    b2[0xBB] = 1;
    b2[0xC7] = 1;
    b2[0xD1] = 2;
    b2[0xD2] = 3;
    b2[0xD3] = 4;
}

void SnapSetup(uint16_t Model, uint16_t Version, int PressUnit, const QString &Name, std::initializer_list<int> Pages)
{
    quillon::test::ScriptedDialogs dialogs;
    TVykComPort port;
    port.SetUnitType(Model);
    port.SetECUVersion(Version);
    port.SetPressConversion(PressUnit);
    FillSetup(port);
    SetupHostState host;
    TfrmSetup screen(&port, host.Host());
    screen.ChangeFeatures();
    screen.InitializeForm(Model, uint8_t(Version));
    screen.ReadECUBuffer();
    screen.show();
    for (int page : Pages) {
        screen.PageControl1->setCurrentIndex(page);
        const QString file = quillon::test::SaveSnapshot(&screen, QStringLiteral("%1-page%2").arg(Name).arg(page));
        EXPECT_TRUE(quillon::test::HasContent(quillon::test::Grab(&screen))) << page;
        (void)file;
    }
    EXPECT_TRUE(dialogs.Messages.empty());
}

} // namespace

TEST(SetupSnapshots, Model70OldFirmware) { SnapSetup(70, 14, 0, QStringLiteral("setup-70-v14"), {0, 1, 2, 3, 4, 5}); }

TEST(SetupSnapshots, Model180NewFirmware) { SnapSetup(180, 16, 0, QStringLiteral("setup-180-v16"), {0, 1, 2, 3, 4, 5}); }

TEST(SetupSnapshots, EnginePageInPsi) { SnapSetup(161, 16, 1, QStringLiteral("setup-161-psi"), {0}); }
