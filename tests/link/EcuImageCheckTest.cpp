// The kit's end-of-test rule (EcuImageCheck.h) itself: it fails a test whose ECU ends
// holding other values than the image, where the rule says it compares, and only there.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "EcuImagesFixture.h"
#include "PendingChanges.h"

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

} // namespace ecu_image_check_test_cases
