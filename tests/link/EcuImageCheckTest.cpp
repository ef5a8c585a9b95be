// The kit's end-of-test rule (EcuImageCheck.h) itself: it fails a test whose ECU ends
// holding other values than the image, where the rule says it compares, and only there.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "EcuImagesFixture.h"
#include "PendingChanges.h"
#include "ScriptedDialogs.h"
#include "WaitFor.h"

namespace ecu_image_check_test_cases {

using quillon::ecusim::Space;

class EcuImageCheckRule : public FilledEcu
{
};

// After a whole read the image is the ECU's tune: a change to any part of it that was
// not sent fails the check, and so does a change of the ECU's the image did not take.
TEST_F(EcuImageCheckRule, OnceTheTuneIsReadEveryPartIsCompared)
{
    ASSERT_TRUE(port.GetECUMem(false));
    ecuCheck.Verify(sim, port);
    struct Part
    {
        const char *Name;
        uint8_t *Byte;
    };
    const Part parts[] = {{"parameter block", &port.ParameterImage[100]},
                          {"on-chip block 2", &port.OnChipBlock2Image[40]},
                          {"on-chip block 3", &port.OnChipBlock3Image[700]},
                          {"a map", &port.MapImage[3000]},
                          {"an axis", &port.MapImage[15424]},
                          {"a translation record", &port.TranslationData[58 + 256 * 3]}};
    for (const Part &p : parts) {
        SCOPED_TRACE(p.Name);
        *p.Byte ^= 0x10;
        EXPECT_NONFATAL_FAILURE(ecuCheck.Verify(sim, port), "1 byte(s)");
        *p.Byte ^= 0x10;
        ecuCheck.Verify(sim, port);
    }
    const uint8_t held = sim.ReadByte(Space::OffChip, 5000);
    sim.WriteByte(Space::OffChip, 5000, uint8_t(held + 1));
    EXPECT_NONFATAL_FAILURE(ecuCheck.Verify(sim, port), "map memory byte 5000");
    sim.WriteByte(Space::OffChip, 5000, held);
}

// Before any read only what commands wrote is compared: the test's own contents of the
// ECU are not, a block sent from the image is, and a single value sent beside the
// image is.
TEST_F(EcuImageCheckRule, BeforeAReadWhatCommandsWroteIsCompared)
{
    ASSERT_FALSE(port.AlreadyReadFromECU);
    ecuCheck.Verify(sim, port);  // the ECU's random memory against a blank image

    // The image's block as the tuner's change: a partial write carries only changes
    // (and what the ECU is known to hold).
    port.PendingChanges().NoteChange(false, 2048, 256, true);
    port.SetOffChipMemBlock(1, 2048);
    ASSERT_FALSE(port.ReadError);
    ecuCheck.Verify(sim, port);
    port.MapImage[2100] ^= 1;
    EXPECT_NONFATAL_FAILURE(ecuCheck.Verify(sim, port), "map memory byte 2100");
    port.MapImage[2100] ^= 1;

    uint32_t value = uint32_t(port.ParameterImage[200]) ^ 1;
    ASSERT_TRUE(port.WriteMem(3072 + 200, 2, QStringLiteral("ON8"), value));
    EXPECT_NONFATAL_FAILURE(ecuCheck.Verify(sim, port), "parameter block byte 200");
    // A difference declared for that byte alone is allowed; another is not.
    ecuCheck.AllowEcuDifference(Space::OnChip, 0x13FC00 + 200, 1, "the test's own write");
    ecuCheck.Verify(sim, port);
    port.MapImage[2100] ^= 1;
    EXPECT_NONFATAL_FAILURE(ecuCheck.Verify(sim, port), "map memory byte 2100");
    port.MapImage[2100] ^= 1;
    // A test that declares the ECU different is not compared at all.
    ExpectEcuDiffers("the rule's own test");
    port.MapImage[2100] ^= 1;
    ecuCheck.Verify(sim, port);
}

// At each step of a test (here the kit's wait, once its condition holds) the ECU is
// compared with the image, the tuner's changes left out: a byte nobody made a change
// that differs fails the test and the failure names the step; a change, pending or
// made before any ECU was seen, may differ.
TEST_F(EcuImageCheckRule, EachStepComparesTheBytesThatAreNoChange)
{
    ASSERT_TRUE(port.GetECUMem(false));
    const auto step = [] { return quillon::test::WaitFor([] { return true; }); };
    struct Case
    {
        const char *Name;
        bool EcuLoses;     // the ECU's byte moves behind the program's back
        bool ImageMoves;   // the image's byte moves (as a setter would store a value)
        int Noted;         // 0: no change noted, 1: a pending change, 2: an unshown one
        const char *Fails; // what the failure names (null: the step passes)
    };
    const Case cases[] = {
        {"the ECU lost a byte nobody changed", true, false, 0, "map memory byte 5000"},
        {"the image holds a value never noted", false, true, 0, "map memory byte 5000"},
        {"a pending change not yet sent", false, true, 1, nullptr},
        {"a change made before any ECU was seen", false, true, 2, nullptr},
        {"a change noted while the ECU moved", true, false, 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const uint8_t held = sim.ReadByte(Space::OffChip, 5000);
        if (c.EcuLoses) sim.WriteByte(Space::OffChip, 5000, uint8_t(held + 1));
        if (c.ImageMoves) port.MapImage[5000] ^= 0x20;
        if (c.Noted) port.PendingChanges().NoteChange(false, 5000, 1, c.Noted == 1);
        EXPECT_EQ(port.UnsentBytes(), c.Noted == 1 ? 1u : 0u);
        if (c.Fails) {
            EXPECT_NONFATAL_FAILURE(step(), c.Fails);
            EXPECT_NONFATAL_FAILURE(step(), "wait at EcuImageCheckTest.cpp");
        } else {
            step();
        }
        if (c.EcuLoses) sim.WriteByte(Space::OffChip, 5000, held);
        if (c.ImageMoves) port.MapImage[5000] ^= 0x20;
        port.PendingChanges().Clear(false, 5000, 1);
        step();
    }
}

// The ledger's count is what the program shows: a count of pending bytes that is not
// the ledger's fails the step.
TEST_F(EcuImageCheckRule, ACountOtherThanTheLedgersFailsTheStep)
{
    ASSERT_TRUE(port.GetECUMem(false));
    port.ParameterImage[100] ^= 1;
    port.PendingChanges().NoteChange(true, 0x13FC00 + 100, 1, true);
    ecuCheck.Step("one change", sim, port, 1);
    EXPECT_NONFATAL_FAILURE(ecuCheck.Step("the count shown", sim, port, 0),
                            "the step \"the count shown\" the program shows 0 byte(s) not in the ECU, but the ledger "
                            "marks 1 pending");
    port.ParameterImage[100] ^= 1;
    port.PendingChanges().Clear(true, 0x13FC00 + 100, 1);
}

// A difference the test declares lasts only as long as it says: a guard's byte passes
// the steps while the guard lives, and a byte changed behind the program's back passes
// them until the ECU and the image agree there once; after that a difference there
// fails the step again.
TEST_F(EcuImageCheckRule, ADeclaredDifferenceHoldsOnlyForItsSteps)
{
    ASSERT_TRUE(port.GetECUMem(false));
    const auto step = [] { return quillon::test::WaitFor([] { return true; }); };
    const uint8_t held = sim.ReadByte(Space::OffChip, 5000);
    {
        const auto poked = ecuCheck.AllowEcuDifferenceWhile(Space::OffChip, 5000, 1, "the test's own byte");
        sim.WriteByte(Space::OffChip, 5000, uint8_t(held + 1));
        step();
    }
    EXPECT_NONFATAL_FAILURE(step(), "map memory byte 5000");

    ecuCheck.EcuChangedBehindTheProgram(sim, port, "a re-flash");
    step();
    port.MapImage[5001] ^= 1; // not changed behind the program: still compared
    EXPECT_NONFATAL_FAILURE(step(), "map memory byte 5001");
    port.MapImage[5001] ^= 1;
    sim.WriteByte(Space::OffChip, 5000, held); // brought back, as a read or a write would
    step();
    sim.WriteByte(Space::OffChip, 5000, uint8_t(held + 1));
    EXPECT_NONFATAL_FAILURE(step(), "map memory byte 5000");
    sim.WriteByte(Space::OffChip, 5000, held);
}

// A message the program shows is a step: one that says nothing was sent fails when a
// command wrote to the ECU since the step before; any other message, or the same one
// after no write, passes.
TEST_F(EcuImageCheckRule, AMessageThatSaysNothingWentFailsWhenAWriteWent)
{
    ASSERT_TRUE(port.GetECUMem(false));
    quillon::test::ScriptedDialogs dialogs;
    struct Case
    {
        bool Written; // a command wrote to the ECU since the step before
        const char *Text;
        bool Fails;
    };
    const Case cases[] = {
        {true, "Nothing was sent to the ECU: the write would leave 1 value outside its record.", true},
        {true, "The tune was not written to the ECU: it holds values no entry could give.", true},
        {false, "Nothing was sent to the ECU: the write would leave 1 value outside its record.", false},
        {true, "The ECU's level caps its rev limits.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        quillon::test::WaitFor([] { return true; }); // the step before
        if (c.Written) {
            // The value the ECU holds, written again by a command.
            uint32_t value = port.ParameterImage[200];
            ASSERT_TRUE(port.WriteMem(3072 + 200, 2, QStringLiteral("ON8"), value));
        }
        const auto show = [&] { dialogs.Message(QString::fromLatin1(c.Text), quillon::TMsgKind::Warning, quillon::TMsgButtons::Ok); };
        if (c.Fails) EXPECT_NONFATAL_FAILURE(show(), "says nothing was sent, but 1 write(s) reached the ECU");
        else show();
    }
}

} // namespace ecu_image_check_test_cases
