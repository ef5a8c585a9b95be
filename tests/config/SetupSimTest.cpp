// The ECU Setup screen against the ECU simulator, by its request log: a refresh
// writes nothing; a magnetic crank sensor gets its edge before its pull-up; a fire
// edge the user declines writes nothing; "Set Default Frames" writes five
// locations; the clock goes as one version-block write; in VE tuning a cylinder
// write writes the injector scale once and a refresh with the same scale writes
// nothing; on a model with the six-cylinder guards a refused count writes nothing
// and "2 Group 360" goes to the ECU as "2 Group 720"; a write the ECU refuses is
// followed by nothing that depends on it; an index tooth the link replaces shows as
// stored.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <vector>

#include "BoundWidgetUtil.h"
#include "EcuImagesFixture.h"
#include "ScriptedDialogs.h"
#include "SetupLogic.h"
#include "SetupTestUtil.h"
#include "VykCombo.h"

using namespace setuptest;
namespace qsetup = quillon::config::setup;
using quillon::ecusim::Space;

namespace {

// A plausible set-up over the ECU's random memory: four cylinders, "2 Group 720",
// two igniters, Hall sensors, rising fire edge, an injector flow and capacity.
void SeedSetup(quillon::ecusim::EcuSim &Sim, uint8_t InjectMode, uint8_t Cylinders)
{
    for (auto [loc, v] : std::initializer_list<std::pair<quillon::accessors::RowId, uint8_t>>{
             {row_NumberOfCylinders, Cylinders}, {row_InjectMode, InjectMode}, {row_NumberOfIgniters, 2},
             {row_LoadSource1, 0}, {row_LoadSource2, 0}, {row_TriggerSensor, 1}, {row_SyncSensor, 1},
             {row_SyncSensor3, 1}, {row_TriggerEdge, 0}, {row_TriggerPullup, 1}, {row_IgnitionFireEdge, 0},
             {row_InjectorScale, 100}, {row_UseFlexFuel, 0}})
        Sim.WriteByte(Space::OnChip, EcuAddress(loc), v);
    Sim.WriteWordBE(Space::OnChip, EcuAddress(row_InjCCPerMin), 550);
    Sim.WriteWordBE(Space::OnChip, EcuAddress(row_EngCapacity), 2000);
}

// The requests the simulator received with one of the commands, in order. A request
// sent again because its reply came late (a loaded machine) is the same datagram
// right after the first: it counts once.
std::vector<quillon::ecusim::Request> SetupRequests(const quillon::ecusim::EcuSim &Sim, std::initializer_list<uint8_t> Commands)
{
    std::vector<quillon::ecusim::Request> out;
    for (const auto &e : Sim.RequestLog()) {
        if (std::find(Commands.begin(), Commands.end(), e.Req.Command) == Commands.end()) continue;
        if (!out.empty() && out.back().Raw == e.Req.Raw) continue;
        out.push_back(e.Req);
    }
    return out;
}
// The single-value writes, by address.
std::vector<uint32_t> SetupValueWrites(const quillon::ecusim::EcuSim &Sim)
{
    std::vector<uint32_t> out;
    for (const auto &r : SetupRequests(Sim, {5, 6, 7, 8})) out.push_back(r.Address);
    return out;
}
int SetupBlockWrites(const quillon::ecusim::EcuSim &Sim) { return int(SetupRequests(Sim, {20, 22}).size()); }

// The ECU answers every on-chip byte write but those to Address, which it ignores.
void RefuseWritesTo(quillon::ecusim::EcuSim &Sim, uint32_t Address)
{
    Sim.SetHandler(5, [Address](quillon::ecusim::EcuSim &S, const quillon::ecusim::Request &R) -> std::optional<QByteArray> {
        if (R.Raw.size() < 9 || R.Address == Address) return std::nullopt;
        S.WriteByte(Space::OnChip, R.Address, uint8_t(R.Value));
        return R.Raw.left(9);
    });
}

class SetupOnSimulator : public FilledEcu
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        SeedSetup(sim, 2, 4);
    }
    // The screen over a whole read of the ECU, the log cleared.
    void Open()
    {
        screen = std::make_unique<TfrmSetup>(&port, host.Host());
        screen->ChangeFeatures();
        screen->InitializeForm(port.ECUModel(), uint8_t(port.ECUVersion()));
        ASSERT_TRUE(port.GetECUMem(false));
        screen->ReadECUBuffer();
        sim.ClearLog();
    }
    static void Choose(TVykCombo *Combo, int Item)
    {
        Combo->SetItemIndex(Item);
        boundtest::PressEnter(Combo);
    }

    quillon::test::ScriptedDialogs dialogs;
    SetupHostState host;
    std::unique_ptr<TfrmSetup> screen;
};

} // namespace

TEST_F(SetupOnSimulator, ARefreshShowsTheEcuAndWritesNothing)
{
    Open();
    screen->ReadECUBuffer();
    EXPECT_TRUE(SetupValueWrites(sim).empty());
    EXPECT_EQ(SetupBlockWrites(sim), 0);
    EXPECT_EQ(screen->NoCylinders->currentText(), "4 Cylinders");
    EXPECT_EQ(screen->MPorTB->currentText(), "2 Group 720");
    EXPECT_EQ(screen->Igniters->currentText(), "2 Igniters");
    EXPECT_EQ(screen->TrigSensor->currentText(), "Hall");
    EXPECT_TRUE(screen->TrigEdge->isEnabled());
}

TEST_F(SetupOnSimulator, AMagneticCrankSensorGetsItsEdgeBeforeItsPullUp)
{
    Open();
    Choose(screen->TrigSensor, 0);
    std::vector<uint32_t> ours;
    for (uint32_t a : SetupValueWrites(sim))
        if (a == EcuAddress(row_TriggerSensor) || a == EcuAddress(row_TriggerEdge) || a == EcuAddress(row_TriggerPullup)) ours.push_back(a);
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(ours.front(), EcuAddress(row_TriggerSensor));
    EXPECT_EQ(ours.back(), EcuAddress(row_TriggerPullup)) << "the pull-up last";
    EXPECT_EQ(std::count(ours.begin(), ours.end(), EcuAddress(row_TriggerPullup)), 1);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_TriggerSensor)), 0);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_TriggerEdge)), 1);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_TriggerPullup)), 0);

    // Declining the fire-edge warning sends nothing.
    sim.ClearLog();
    Choose(screen->IgnEdge, 1);
    EXPECT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(SetupValueWrites(sim).empty());
    EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_IgnitionFireEdge)), 0);
}

TEST_F(SetupOnSimulator, DefaultFramesWriteFiveLocations)
{
    Open();
    QTest::mouseClick(screen->Button3, Qt::LeftButton);
    EXPECT_EQ(SetupValueWrites(sim),
              (std::vector<uint32_t>{EcuAddress(row_CanBaud), EcuAddress(row_CanFrame11), EcuAddress(row_CanFrame21),
                                     EcuAddress(row_CanFrame22), EcuAddress(row_CanFrame23)}));
    EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_CanBaud)), 1);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_CanFrame11)), 1);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_CanFrame23)), 4);
}

TEST_F(SetupOnSimulator, TheClockIsOneVersionBlockWrite)
{
    Open();
    screen->PageControl1->setCurrentIndex(4);
    QTest::mouseClick(screen->Button1, Qt::LeftButton);
    EXPECT_TRUE(SetupValueWrites(sim).empty());
    const auto blocks = SetupRequests(sim, {20, 22});
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].Length, 18);
    EXPECT_TRUE(dialogs.Messages.empty());
    ExpectTestClock(sim.ReadBytes(Space::OnChip, 10242 + 0xFC000, 18));
}

TEST_F(SetupOnSimulator, VeTuningWritesTheScaleOnceForACylinderWrite)
{
    RecordingScreen &fuel = host.MakeScreen(QStringLiteral("TfrmFuelTune"), port);
    Open();
    host.MAPUnits = 2;
    const auto scaleWrites = [this] {
        const std::vector<uint32_t> w = SetupValueWrites(sim);
        return std::count(w.begin(), w.end(), EcuAddress(row_InjectorScale));
    };
    Choose(screen->NoCylinders, 2);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_NumberOfCylinders)), 6);
    EXPECT_EQ(scaleWrites(), 1);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_InjectorScale)), 116);
    EXPECT_EQ(fuel.ScaleWrites, 1);
    sim.ClearLog();
    screen->ReadECUBuffer();
    EXPECT_EQ(scaleWrites(), 0);
    EXPECT_TRUE(SetupValueWrites(sim).empty());
}

namespace {

// A model-81 ECU (it has the six-cylinder guards), attached.
class SetupOnGuardedEcu : public EcuImages
{
protected:
    void SetUp() override
    {
        EcuImages::SetUp();
        SetVersionBlock(sim, 81, 20, 3, 7);
        FillEcu();
        Prepare(81, 0, 2);
    }
    void Open(uint8_t InjectMode, uint8_t Cylinders)
    {
        SeedSetup(sim, InjectMode, Cylinders);
        screen = std::make_unique<TfrmSetup>(&port, host.Host());
        screen->ChangeFeatures();
        screen->InitializeForm(81, uint8_t(port.ECUVersion()));
        ASSERT_TRUE(port.GetECUMem(false));
        screen->ReadECUBuffer();
        sim.ClearLog();
    }
    quillon::test::ScriptedDialogs dialogs;
    SetupHostState host;
    std::unique_ptr<TfrmSetup> screen;
};

} // namespace

TEST_F(SetupOnGuardedEcu, SixCylindersAndTwoGroup360)
{
    Open(0, 4);
    ASSERT_EQ(screen->MPorTB->currentText(), "2 Group 360");
    screen->NoCylinders->SetItemIndex(2);
    boundtest::PressEnter(screen->NoCylinders);
    EXPECT_EQ(dialogs.Texts(), QStringList{qsetup::CylinderGuardMessage});
    EXPECT_TRUE(SetupValueWrites(sim).empty());
    EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_NumberOfCylinders)), 4);
    EXPECT_EQ(screen->NoCylinders->currentText(), "4 Cylinders");

    Open(2, 6);
    dialogs.Messages.clear();
    screen->MPorTB->SetItemIndex(0);
    boundtest::PressEnter(screen->MPorTB);
    EXPECT_EQ(dialogs.Texts(), QStringList{qsetup::ArrangementGuardMessage});
    const std::vector<uint32_t> writes = SetupValueWrites(sim);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), EcuAddress(row_InjectMode)), 1);
    EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_InjectMode)), 2);
}

TEST_F(SetupOnSimulator, ARefusedSensorTypeIsFollowedByNothing)
{
    struct Case
    {
        const char *Sensor;
        quillon::accessors::RowId Row;
        std::vector<const char *> Dependants;
        std::vector<quillon::accessors::RowId> DependantRows;
        const char *Caption;
    };
    const Case cases[] = {
        {"TrigSensor", row_TriggerSensor, {"TrigEdge", "TriggPullup"}, {row_TriggerEdge, row_TriggerPullup},
         "Crank Sensor"},
        {"SyncSensor", row_SyncSensor, {"SyncEdge", "SyncEdge2", "SyncPullup"},
         {row_SyncEdge, row_SyncEdge2, row_SyncPullup}, "CAM 1 and 2 Sensor Type"},
        {"SyncSensor3", row_SyncSensor3, {"SyncEdge3", "SyncEdge4", "SyncPullup3"},
         {row_SyncEdge3, row_SyncEdge4, row_SyncPullup3}, "CAM 3 and 4 Sensor Type"},
    };
    Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Sensor);
        RefuseWritesTo(sim, EcuAddress(c.Row));
        std::vector<uint8_t> before;
        for (quillon::accessors::RowId row : c.DependantRows) before.push_back(sim.ReadByte(Space::OnChip, EcuAddress(row)));
        const int resets = sim.ResetCount();
        sim.ClearLog();
        dialogs.Messages.clear();
        auto *sensor = screen->Components.As<TVykCombo>(QLatin1String(c.Sensor));
        ASSERT_EQ(sensor->currentText(), "Hall");
        Choose(sensor, 0);
        // Only the refused write went out: no edge, no pull-up, no restart.
        const std::vector<uint32_t> writes = SetupValueWrites(sim);
        EXPECT_EQ(writes, std::vector<uint32_t>{EcuAddress(c.Row)});
        EXPECT_EQ(sim.ResetCount(), resets);
        for (size_t i = 0; i < c.DependantRows.size(); ++i)
            EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(c.DependantRows[i])), before[i]);
        // The screen shows what the ECU kept, and says why.
        EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(c.Row)), 1);
        EXPECT_EQ(sensor->currentText(), "Hall");
        EXPECT_EQ(Param(port, c.Row), 1);
        for (const char *d : c.Dependants) EXPECT_TRUE(screen->Components.Widget(QLatin1String(d))->isEnabled()) << d;
        EXPECT_EQ(dialogs.Texts(), QStringList{QLatin1String(qsetup::FollowUpRefusedMessage).arg(QLatin1String(c.Caption))});
    }
}

TEST_F(SetupOnSimulator, ARefusedCylinderCountOrArrangementLeavesTheInjectorScale)
{
    ExpectEcuDiffers("the ECU refuses the writes of the count and the arrangement: the image keeps the choice the screen shows as not written");
    RecordingScreen &fuel = host.MakeScreen(QStringLiteral("TfrmFuelTune"), port);
    Open();
    host.MAPUnits = 2;
    const uint8_t scale = sim.ReadByte(Space::OnChip, EcuAddress(row_InjectorScale));
    struct Case
    {
        TVykCombo *Combo;
        quillon::accessors::RowId Row;
        int Item;
        const char *Caption;
    };
    const Case cases[] = {{screen->NoCylinders, row_NumberOfCylinders, 3, "Num of Cylinders"},
                          {screen->MPorTB, row_InjectMode, 3, "Injection arrangement"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Caption);
        RefuseWritesTo(sim, EcuAddress(c.Row));
        sim.ClearLog();
        dialogs.Messages.clear();
        const uint8_t held = sim.ReadByte(Space::OnChip, EcuAddress(c.Row));
        Choose(c.Combo, c.Item);
        EXPECT_EQ(SetupValueWrites(sim), std::vector<uint32_t>{EcuAddress(c.Row)});
        EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(c.Row)), held);
        EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_InjectorScale)), scale);
        EXPECT_EQ(fuel.ScaleWrites, 0);
        EXPECT_EQ(dialogs.Texts(), QStringList{QLatin1String(qsetup::FollowUpRefusedMessage).arg(QLatin1String(c.Caption))});
    }
}

TEST_F(SetupOnSimulator, AnIndexToothTheLinkReplacesShowsAsStored)
{
    Open();
    struct Case
    {
        int Item;
        uint8_t Stored;
        bool Told;
    };
    // "None", the first and last kept, the first and last replaced.
    const Case cases[] = {{0, 1, true}, {1, 1, false}, {60, 60, false}, {61, 1, true}, {100, 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Item);
        dialogs.Messages.clear();
        const QString chosen = screen->aftermissing->itemText(c.Item);
        Choose(screen->aftermissing, c.Item);
        EXPECT_EQ(sim.ReadByte(Space::OnChip, EcuAddress(row_StaticTooth)), c.Stored);
        EXPECT_EQ(screen->aftermissing->ItemIndex(), c.Stored);
        EXPECT_EQ(screen->aftermissing->Color(), quillon::clWhite);
        const QStringList told{QLatin1String(qsetup::IndexToothReplacedMessage).arg(chosen, screen->aftermissing->itemText(c.Stored))};
        EXPECT_EQ(dialogs.Texts(), c.Told ? told : QStringList{});
    }
}
