// The aux outputs screen in the program, the ECU read: an output's mode chosen on its
// combo with Enter, on line and while the ECU is away (sent with the ECU-back offer's
// "Yes: send the changes"). The new mode reads the record's bytes otherwise (idle
// control keeps a word at bytes 14 and 15, a duty table single bytes at 23 and 24) and
// holds the idle fields to their records: the ECU ends holding the new mode with those
// fields inside their records, and the screen shows what the ECU holds, on both models
// the program takes on line.
#include <QTest>

#include <array>

#include "AuxOutTable.h"
#include "AuxOutputs.h"
#include "BoundWidgetUtil.h"
#include "ConfigProgramFixture.h"
#include "GuiTestUtil.h"
#include "ParamImage.h"
#include "VYKSpinEdit.h"
#include "VykCombo.h"
#include "VykGrid.h"

using namespace shelltest;

namespace aux_out_mode_program_test {

using quillon::TMsgResult;
using quillon::ecusim::Space;
using quillon::config::AuxOutputNames;

constexpr uint32_t RecordAddress(int Output)
{
    return quillon::test::EcuAddress(quillon::test::Loc(quillon::accessors::row_AuxOut1Mode) + 48u * uint32_t(Output - 1));
}

struct TModel
{
    const char *Address;
    uint8_t Model;
    uint8_t Version;
};

// One output: its mode and idle bytes in the ECU (its order), the mode chosen, and what
// the ECU and the screen hold afterwards.
struct TChange
{
    const char *What;
    int Output;
    uint8_t From, To;
    std::array<uint8_t, 2> Bytes14;  // cold idle speed in idle control, two thresholds else
    uint8_t Stepper, Motor;          // bytes 6 and 22
    std::array<uint8_t, 2> Bytes23;  // idle vacuum, or duty cells 1 and 2
    std::array<uint8_t, 2> Ecu14;    // bytes 14 and 15 afterwards
    uint8_t EcuStepper, EcuMotor;
    const char *ColdIdle;            // shown in idle control
};

const TChange kChanges[] = {
    // Two thresholds that read 2760 rpm, a stepper speed and a control motor no list
    // has: the idle fields start at their records' lowest values.
    {"relay PWM to idle control", 1, 9, 12, {10, 200}, 100, 128, {1, 44}, {0, 0}, 6, 0, "0"},
    // Bytes inside the idle records: kept as the ECU holds them (800 rpm).
    {"RPM relay to idle control", 2, 1, 12, {3, 32}, 12, 1, {1, 44}, {3, 32}, 12, 1, "800"},
    // Idle control to a duty table: the word at 14 becomes two thresholds, the one at
    // 23 two duty cells, each as the ECU holds it.
    {"idle control to relay PWM", 3, 12, 9, {3, 32}, 12, 1, {1, 44}, {3, 32}, 12, 1, nullptr},
};

class AuxOutModeProgram : public configtest::ConfigProgramFixture<TfrmAuxOutputs>,
                          public ::testing::WithParamInterface<TModel>
{
protected:
    AuxOutModeProgram() : ConfigProgramFixture("TfrmAuxOutputs") {}
    void SetUp() override
    {
        const TModel &m = GetParam();
        MakeSim(m.Address, m.Model, m.Version);
        sim->WriteByte(Space::OnChip, quillon::test::EcuAddress(quillon::accessors::row_NumberOfCylinders), 4);
        for (const TChange &c : kChanges) {
            const uint32_t r = RecordAddress(c.Output);
            sim->WriteByte(Space::OnChip, r, c.From);
            sim->WriteByte(Space::OnChip, r + 6, c.Stepper);
            sim->WriteBytes(Space::OnChip, r + 14, c.Bytes14);
            sim->WriteByte(Space::OnChip, r + 22, c.Motor);
            sim->WriteBytes(Space::OnChip, r + 23, c.Bytes23);
        }
        ASSERT_NO_FATAL_FAILURE(StartOnLine({.WatchDogMs = 40}, GetParam().Model));
    }
    // The item of the output's mode combo whose value is Mode, as the tuner picks it, and Enter.
    bool Choose(int Output, int Mode)
    {
        TVykCombo *combo = Screen().ModeCombos[size_t(Output - 1)];
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->Values().value(i).toInt() != Mode) continue;
            Reveal(combo);
            boundtest::ChooseAndEnter(combo, i);
            return true;
        }
        return false;
    }
    static constexpr uint32_t kForeignAt = 40;
    // The ECU lost with a mode chosen on output 8 (far from outputs 2 and 3, so the
    // offer's own reads do not bring their records), another tool's byte put in the
    // records of outputs 2 and 3 meanwhile, then back, its offer answered with Cancel:
    // the link knows none of the ECU's bytes there.
    void BackAfterCancel(uint8_t &Mode8)
    {
        EcuGoesSilent();
        Mode8 = sim->ReadByte(Space::OnChip, RecordAddress(8)) == 1 ? 9 : 1;
        ASSERT_TRUE(Choose(8, Mode8));
        for (const TChange *c : {&kChanges[1], &kChanges[2]}) {
            sim->WriteByte(Space::OnChip, RecordAddress(c->Output) + kForeignAt, uint8_t(77 + c->Output));
            ecuCheck.AllowEcuDifference(Space::OnChip, RecordAddress(c->Output) + kForeignAt, 1,
                                        "another tool wrote it while the ECU was away: the image keeps what was read");
        }
        dialogs.Answers = {TMsgResult::Cancel};
        sim->ClearFaults();
        StreamAs(GetParam().Model);
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(dialogs.Texts().join('|').contains(QStringLiteral("Cancel: leave the ECU as it is")))
            << dialogs.Texts().join('|').toStdString();
        ASSERT_GT(port().UnsentBytes(), 0u);
        dialogs.Messages.clear();
    }
    TVYKSpinEdit *ColdIdle(int Output)
    {
        return Screen().Components.As<TVYKSpinEdit>(AuxOutputNames(Output).ColdIdle);
    }
    // What the ECU and the screen hold for the change once it went.
    void ExpectWent(const TChange &c)
    {
        SCOPED_TRACE(c.What);
        const uint32_t r = RecordAddress(c.Output);
        EXPECT_EQ(sim->ReadByte(Space::OnChip, r), c.To);
        EXPECT_EQ(sim->ReadBytes(Space::OnChip, r + 14, 2), std::vector<uint8_t>(c.Ecu14.begin(), c.Ecu14.end()));
        EXPECT_EQ(sim->ReadByte(Space::OnChip, r + 6), c.EcuStepper);
        EXPECT_EQ(sim->ReadByte(Space::OnChip, r + 22), c.EcuMotor);
        EXPECT_EQ(sim->ReadBytes(Space::OnChip, r + 23, 2), std::vector<uint8_t>(c.Bytes23.begin(), c.Bytes23.end()));
        if (c.ColdIdle) {
            EXPECT_EQ(ColdIdle(c.Output)->text(), QLatin1String(c.ColdIdle));
            EXPECT_FALSE(ColdIdle(c.Output)->ShowsUnsent());
        } else {
            // Duty cells 1 and 2 (grid columns 2 and 3) as the ECU holds them.
            TVykGrid *grid = Screen().PWMGrids[size_t(c.Output - 1)];
            EXPECT_EQ(grid->GetBaseValue(2, 1), c.Bytes23[0]);
            EXPECT_EQ(grid->GetBaseValue(3, 1), c.Bytes23[1]);
        }
    }
};

TEST_P(AuxOutModeProgram, AModeChosenOnLineWritesTheRecordInTheNewModesMeaning)
{
    for (const TChange &c : kChanges) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(Choose(c.Output, c.To));
        ExpectWent(c);
    }
    EXPECT_EQ(port().UnsentBytes(), 0u);
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
    Reveal(ColdIdle(1));
    quillon::test::SaveSnapshot(&Screen(), QStringLiteral("AuxOutIdleModeChosen%1").arg(GetParam().Model));
}

TEST_P(AuxOutModeProgram, AModeChosenWhileTheEcuIsAwayGoesInTheNewModesMeaningWithTheOffersYes)
{
    EcuGoesSilent();
    for (const TChange &c : kChanges) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(Choose(c.Output, c.To));
        EXPECT_EQ(sim->ReadByte(Space::OnChip, RecordAddress(c.Output)), c.From);
    }
    // Not in the ECU yet: the screen shows what will go, red where it is not the ECU's.
    EXPECT_EQ(ColdIdle(1)->text(), QLatin1String(kChanges[0].ColdIdle));
    EXPECT_TRUE(ColdIdle(1)->ShowsUnsent());
    EXPECT_EQ(ColdIdle(2)->text(), QLatin1String(kChanges[1].ColdIdle));

    dialogs.Answers = {TMsgResult::Yes};
    sim->ClearFaults();
    StreamAs(GetParam().Model);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(WaitFor([&] { return port().UnsentBytes() == 0; })) << dialogs.Texts().join('|').toStdString();
    ASSERT_TRUE(dialogs.Texts().join('|').contains(QStringLiteral("Yes: send the changes")));
    for (const TChange &c : kChanges) ExpectWent(c);
}

// The ECU back after a loss, its offer answered with Cancel: the link knows none of the
// ECU's bytes any more. A mode chosen then reads its record from the ECU before the mode
// is judged with it, and goes with the fields it holds; a byte another tool put in the
// record meanwhile stays the ECU's.
TEST_P(AuxOutModeProgram, AModeChosenAfterTheOffersCancelReadsItsRecordAndGoes)
{
    uint8_t mode8 = 0;
    ASSERT_NO_FATAL_FAILURE(BackAfterCancel(mode8));
    for (const TChange *c : {&kChanges[1], &kChanges[2]}) {
        SCOPED_TRACE(c->What);
        ASSERT_TRUE(Choose(c->Output, c->To));
        ExpectWent(*c);
        EXPECT_FALSE(Screen().ModeCombos[size_t(c->Output - 1)]->ShowsUnsent());
        EXPECT_EQ(sim->ReadByte(Space::OnChip, RecordAddress(c->Output) + kForeignAt), uint8_t(77 + c->Output));
    }
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().join('|').toStdString();
    // A value written at once that the ECU took is followed by the work pending.
    EXPECT_EQ(sim->ReadByte(Space::OnChip, RecordAddress(8)), mode8);
    EXPECT_EQ(port().UnsentBytes(), 0u);
}

// The record's read unanswered: nothing of the mode goes, the tuner is told why, and the
// mode stays pending and red.
TEST_P(AuxOutModeProgram, AModeWhoseRecordCannotBeReadStaysPendingAndSaysSo)
{
    uint8_t mode8 = 0;
    ASSERT_NO_FATAL_FAILURE(BackAfterCancel(mode8));
    const TChange &c = kChanges[1];
    const std::vector<uint8_t> before = sim->ReadBytes(Space::OnChip, RecordAddress(c.Output), 48);
    sim->SetFaults({.OnlyCommand = 19, .Silent = true});
    ASSERT_TRUE(Choose(c.Output, c.To));
    sim->ClearFaults();
    EXPECT_EQ(sim->ReadBytes(Space::OnChip, RecordAddress(c.Output), 48), before);
    EXPECT_TRUE(dialogs.Texts().join('|').contains(QStringLiteral("could not be read (the ECU did not answer)")))
        << dialogs.Texts().join('|').toStdString();
    // That one message: the mode is not judged without its record (which would add
    // a refusal asking to read the ECU the program just failed to read).
    EXPECT_EQ(dialogs.Texts().size(), 1) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(Screen().ModeCombos[size_t(c.Output - 1)]->ShowsUnsent());
    ExpectEcuDiffers("the record was not read: the mode chosen and the one chosen while away stay pending");
}

INSTANTIATE_TEST_SUITE_P(Models, AuxOutModeProgram,
                         ::testing::Values(TModel{"127.0.7.111", 81, 7}, TModel{"127.0.7.114", 161, 22}),
                         [](const auto &Info) { return "Model" + std::to_string(Info.param.Model); });

} // namespace aux_out_mode_program_test
