// The ECU Setup screen in the program, its ECU read, then gone: a cylinder count
// chosen while the ECU is away carries the settings worked out from it (the ignition
// outputs the count frees, the injection and trigger sequencing bytes). They are held
// and counted with it, and reach the ECU with it at the next value the ECU takes (read
// from the simulator's memory): never the new count over the old count's sequencing.
#include <QLabel>
#include <QTest>

#include "BoundWidgetUtil.h"
#include "ConfigProgramFixture.h"
#include "ParamImage.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"

using namespace shelltest;

namespace setup_derived_program_test {

using quillon::TMsgResult;
using quillon::ecusim::Space;
using quillon::test::EcuAddress;
using enum quillon::accessors::RowId;

class SetupDerivedProgram : public configtest::ConfigProgramFixture<TfrmSetup>
{
protected:
    SetupDerivedProgram() : ConfigProgramFixture("TfrmSetup") {}
    void SetUp() override
    {
        MakeSim("127.0.7.91");
        SeedEcuInsideRecords();
        // Four cylinders, sequential injection, two igniters, 60 teeth a cycle; the
        // sequencing the ECU worked out for them.
        sim->WriteByte(Space::OnChip, EcuAddress(row_NumberOfCylinders), 4);
        sim->WriteByte(Space::OnChip, EcuAddress(row_InjectMode), 3);
        sim->WriteByte(Space::OnChip, EcuAddress(row_InjectionMode), 3);
        sim->WriteByte(Space::OnChip, EcuAddress(row_NumberOfIgniters), 2);
        sim->WriteWordBE(Space::OnChip, EcuAddress(row_TriggerTeeth), 60);
        const std::pair<uint32_t, uint8_t> fourCylinders[] = {{3499, 15}, {3500, 4}, {3501, 0}, {3502, 150}, {3503, 36}};
        for (const auto &[loc, v] : fourCylinders) sim->WriteByte(Space::OnChip, EcuAddress(loc), v);
        const quillon::accessors::RowId outputs[] = {row_IgnOuput1cyl, row_IgnOuput2cyl, row_IgnOuput3cyl,
                                                     row_IgnOuput4cyl, row_IgnOuput5cyl, row_IgnOuput6cyl,
                                                     row_IgnOuput7cyl, row_IgnOuput8cyl};
        for (size_t k = 0; k < 8; ++k) sim->WriteByte(Space::OnChip, EcuAddress(outputs[k]), uint8_t(k < 4 ? k + 1 : 0));
        // Hall cam sensors, falling edges, the pull-up on.
        sim->WriteByte(Space::OnChip, EcuAddress(row_SyncSensor), 1);
        sim->WriteByte(Space::OnChip, EcuAddress(row_SyncEdge), 0);
        sim->WriteByte(Space::OnChip, EcuAddress(row_SyncEdge2), 0);
        sim->WriteByte(Space::OnChip, EcuAddress(row_SyncPullup), 1);
        ASSERT_NO_FATAL_FAILURE(StartOnLine({.WatchDogMs = 40, .QuickRestart = true}));
    }
    static void Settle() { QCoreApplication::processEvents(); }
    uint8_t Ecu(uint32_t Loc) const { return sim->ReadByte(Space::OnChip, EcuAddress(Loc)); }
    static bool Choose(TVykCombo *Combo, const QString &Text)
    {
        const int i = Combo->findText(Text);
        if (i < 0) return false;
        Combo->setFocus();
        Combo->setCurrentIndex(i);
        boundtest::PressEnter(Combo);
        return true;
    }
};

TEST_F(SetupDerivedProgram, ACylinderCountChosenWhileTheEcuIsAwayGoesWithItsSequencing)
{
    TfrmSetup &setup = Screen();
    ASSERT_EQ(setup.NoCylinders->currentText(), QStringLiteral("4 Cylinders"));
    EcuGoesSilent();
    ASSERT_TRUE(Choose(setup.NoCylinders, QStringLiteral("6 Cylinders")));
    Settle();
    EXPECT_EQ(Ecu(3480), 4) << "away: nothing sent";
    // Worked out now, held and counted with the count.
    for (const uint32_t loc : {3480u, 3499u, 3502u, 3503u, 3500u})
        EXPECT_TRUE(port().LocationUnsent(loc, true, false)) << loc;
    EXPECT_EQ(quillon::test::Param(port(), 3502u), 100);
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();

    // Back, the offer left; the next value the ECU takes carries everything it missed.
    dialogs.Answers = {TMsgResult::Cancel};
    EcuAnswersAgain();
    Settle();
    EXPECT_EQ(Ecu(3480), 4);
    const int resets = sim->ResetCount();
    setup.MissCount->clear();
    boundtest::TypeText(setup.MissCount, QStringLiteral("3"));
    boundtest::PressEnter(setup.MissCount);
    Settle();
    EXPECT_EQ(sim->ResetCount(), resets + 1) << "restarted once the new set-up landed, as when made on line";
    EXPECT_EQ(Ecu(3984), 3);
    EXPECT_EQ(port().UnsentBytes(), 0u);
    EXPECT_EQ(Ecu(3480), 6);
    // Six cylinders, sequential: 6 injection events, 60 / 6 teeth each, the table's
    // entry for six; outputs 7 and 8 serve no cylinder.
    const std::pair<uint32_t, uint8_t> sixCylinders[] = {{3500, 6}, {3499, 10}, {3501, 0}, {3502, 100},
                                                         {3503, 54}, {3950, 0},  {3951, 0}};
    for (const auto &[loc, v] : sixCylinders) EXPECT_EQ(Ecu(loc), v) << loc;
    // (The fixture's end compares the whole image, these bytes included, with the ECU.)
}

// The cam sensors made magnetic while the ECU is away take the edges and pull-up a
// magnetic sensor needs, held with the type and sent with it; nothing is said to have
// been refused.
TEST_F(SetupDerivedProgram, AMagneticCamSensorChosenWhileTheEcuIsAwayGoesWithItsEdges)
{
    TfrmSetup &setup = Screen();
    Reveal(setup.SyncSensor);
    ASSERT_EQ(setup.SyncSensor->ItemIndex(), 1);
    EcuGoesSilent();
    setup.SyncSensor->setFocus();
    setup.SyncSensor->setCurrentIndex(0); // "Mag"
    boundtest::PressEnter(setup.SyncSensor);
    Settle();
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(setup.SyncSensor->ItemIndex(), 0);
    EXPECT_EQ(setup.SyncEdge->ItemIndex(), 1);
    EXPECT_EQ(setup.SyncEdge2->ItemIndex(), 1);
    EXPECT_EQ(setup.SyncPullup->ItemIndex(), 0);
    EXPECT_FALSE(setup.SyncEdge->isEnabled());
    EXPECT_EQ(Ecu(quillon::test::Loc(row_SyncSensor)), 1) << "away: nothing sent";

    dialogs.Answers = {TMsgResult::Cancel};
    EcuAnswersAgain();
    Settle();
    setup.MissCount->clear();
    boundtest::TypeText(setup.MissCount, QStringLiteral("2"));
    boundtest::PressEnter(setup.MissCount);
    Settle();
    EXPECT_EQ(port().UnsentBytes(), 0u);
    EXPECT_EQ(Ecu(quillon::test::Loc(row_SyncSensor)), 0);
    EXPECT_EQ(Ecu(quillon::test::Loc(row_SyncEdge)), 1);
    EXPECT_EQ(Ecu(quillon::test::Loc(row_SyncEdge2)), 1);
    EXPECT_EQ(Ecu(quillon::test::Loc(row_SyncPullup)), 0);
}

} // namespace setup_derived_program_test
