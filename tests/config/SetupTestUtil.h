#pragma once
// Shared pieces of the ECU Setup screen tests: stand-ins for the screens whose grids
// follow the load sources (recording each SetGridDisplay) and for the fuel screen's
// injector-scale edit, the host it is reached through, and the parameter image.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <span>

#include <gtest/gtest.h>
#include <memory>

#include "ByteCodec.h"
#include "ParamImage.h"
#include "ScreenFrame.h"
#include "SetupScreen.h"
#include "SetupScreenHost.h"
#include "VEInjectorScale.h"
#include "VYKSpinEdit.h"
#include "VykComPort.h"

namespace setuptest {

using enum quillon::accessors::RowId;
using quillon::test::EcuAddress;
using quillon::test::Loc;
using quillon::test::Param;
using quillon::test::ParamWord;
using quillon::test::SetParamWord;

// The clock of the version block as binary-coded decimal (bytes 12 to 17): year - 2000,
// month, day, hour, minute, as the test clock gives them (2026-12-13 09:41).
inline void ExpectTestClock(std::span<const uint8_t> Block)
{
    ASSERT_GE(Block.size(), 18u);
    const std::pair<size_t, uint8_t> bytes[] = {{17, 0x26}, {16, 0x12}, {14, 0x13}, {13, 0x09}, {12, 0x41}};
    for (const auto &[at, bcd] : bytes) EXPECT_EQ(Block[at], bcd) << "byte " << at;
}

// A screen of the given kind holding the fuel screen's injector-scale edit: it notes
// each rebuild of its grids.
class RecordingScreen : public quillon::screens::TScreenFrame, public quillon::screens::TVEInjectorScaleHolder
{
public:
    RecordingScreen(QString Name, TVykComPort *Port, QStringList *Log,
                    const quillon::screens::TScreenKind &Kind = quillon::screens::kCalibrationScreen)
        : TScreenFrame(Kind, Port), FName(std::move(Name)), FLog(Log)
    {
        // The fuel screen's map 1 scale: tenths of a unit, one byte.
        quillon::screens::TControlRow row{.Name = "InjectScale", .Class = "TVYKSpinEdit", .Accessor = "InjectorScale",
                                          .Conversion = quillon::screens::conversions::Linear(0.1, 10, 0, "#0.0"),
                                          .Decimals = 1};
        BuildTable({row});
        InjectScale = Components.As<TVYKSpinEdit>(QStringLiteral("InjectScale"));
        InjectScale->OnAfterWritetoECU = [this] { ++ScaleWrites; };
    }
    void SetGridDisplay() override { FLog->append(FName + QStringLiteral(".SetGridDisplay")); }
    TVYKSpinEdit *VEInjectorScaleEdit() const override { return InjectScale; }

    TVYKSpinEdit *InjectScale = nullptr;
    int ScaleWrites = 0;

private:
    QString FName;
    QStringList *FLog;
};

// The program around the screen: the display setting, the maths, the fuel screen's
// scale edit (while a stand-in fuel screen exists) and a fixed clock.
struct SetupHostState
{
    int32_t MAPUnits = 0;
    double InjScale = 11.63;
    int CalcCalls = 0;
    QDateTime Now = QDateTime(QDate(2026, 12, 13), QTime(9, 41));
    QStringList Calls;
    std::map<QString, std::unique_ptr<RecordingScreen>> Screens;

    RecordingScreen &MakeScreen(const QString &ClassName, TVykComPort &Port)
    {
        auto &s = Screens[ClassName];
        s = std::make_unique<RecordingScreen>(ClassName, &Port, &Calls);
        return *s;
    }

    quillon::config::TSetupScreenHost Host()
    {
        quillon::config::TSetupScreenHost h;
        h.MAPUnits = [this] { return MAPUnits; };
        h.Calc_InjScale = [this](double, double, double, uint16_t, uint16_t) {
            ++CalcCalls;
            return InjScale;
        };
        h.FuelInjectScale = [this]() -> TVYKSpinEdit * {
            const auto it = Screens.find(QStringLiteral("TfrmFuelTune"));
            return it == Screens.end() ? nullptr : it->second->InjectScale;
        };
        h.Now = [this] { return Now; };
        return h;
    }
};

} // namespace setuptest
