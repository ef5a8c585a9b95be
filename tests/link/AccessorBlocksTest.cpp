// On-chip blocks 2 and 3: neighbouring bytes, knock thresholds, the lambda transfer
// curve, the pulse-input restarts. (The closed-throttle chains run through the
// link's members in AccessorLinkTest.cpp.)

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AccessorFakePort.h"

using namespace accessortest;

TEST(AccessorBlocks, ByteFieldsLeaveTheirNeighbours)
{
    AccessorFakePort p;
    p.OnChipBlock2Image[0x21] = 11;
    p.OnChipBlock2Image[0x23] = 33;
    SetBy(p, "SetNK2", 40);
    EXPECT_EQ(GetBy(p, "GetNK2"), 40);
    EXPECT_EQ(GetBy(p, "GetNK1"), 11);
    EXPECT_EQ(GetBy(p, "GetNK3"), 33);
    // The month is its own byte after the year word.
    p.OnChipBlock2Image[0xE0] = 0xE9;
    p.OnChipBlock2Image[0xE1] = 0x07;
    p.OnChipBlock2Image[0xE2] = 6;
    EXPECT_EQ(GetBy(p, "GetUpdateYr"), 2025);
    EXPECT_EQ(GetBy(p, "GetUpdateMth"), 6);
}

TEST(AccessorBlocks, KnockThresholdsIgnoreRowAndUpdateFlag)
{
    AccessorFakePort p;
    p.attached = true;
    SetCellBy(p, "SetKnockThres", 5, 3, 900, false);
    EXPECT_EQ(p.log, (Log{W(0x13F85A, "ON16", 900), E(0x13F85A, 900)}));
    EXPECT_EQ(p.OnChipBlock2Image[0x5A], 900 & 0xFF);
    EXPECT_EQ(p.OnChipBlock2Image[0x5B], 900 >> 8);
    // Column 48 would be the lambda transfer curve.
    SetCellBy(p, "SetKnockThres", 48, 0, 1, false);
    EXPECT_TRUE(p.WriteError);
    EXPECT_EQ(p.OnChipBlock2Image[0xB0], 0);
}

TEST(AccessorBlocks, LambdaTransferTruncatesAndMasks)
{
    const Row &t = RowOf(row_AFRTrans);
    struct Case { float in; uint8_t stored; };
    for (const Case &c : {Case{147.9f, 147}, Case{14.99f, 14}, Case{300.0f, 44}, Case{-1.5f, 255}, Case{0.0f, 0},
                          Case{std::numeric_limits<float>::infinity(), 0}, Case{std::nanf(""), 0}, Case{1e30f, 0}}) {
        SCOPED_TRACE(c.in);
        AccessorFakePort p;
        p.attached = true;
        SetTrans(p, t, 3, c.in);
        EXPECT_EQ(p.B2(0x13F8B3), c.stored);
        EXPECT_EQ(p.log, (Log{W(0x13F8B3, "ON8", c.stored), E(0x13F8B3, c.stored)}));
    }
    AccessorFakePort p;
    SetTrans(p, t, 3, 147.9f);
    float v = 0;
    GetTrans(p, t, 3, v);
    EXPECT_EQ(v, 147.0f);
    EXPECT_EQ(p.log.back(), e(0x13F8B3, 147));

    // From the ECU the answer is masked to the point's byte.
    p.attached = true;
    p.ecu[0x13F8B4] = 0x1A0;
    GetTrans(p, t, 4, v);
    EXPECT_EQ(v, 160.0f);
    EXPECT_EQ(p.B2(0x13F8B4), 0xA0);
    EXPECT_EQ(p.log.back(), e(0x13F8B4, 0xA0));
    // A failed read keeps the image and yields the cached point.
    p.failReads.insert(0x13F8B3);
    GetTrans(p, t, 3, v);
    EXPECT_TRUE(p.ReadError);
    EXPECT_EQ(v, 147.0f);
    // Point 11 would be the CAN bit rate.
    const auto before = Snapshot(p);
    SetTrans(p, t, 11, 80.0f);
    EXPECT_TRUE(p.WriteError);
    EXPECT_EQ(Snapshot(p), before);
    v = -1;
    GetTrans(p, t, 11, v);
    EXPECT_EQ(v, -1.0f);
    EXPECT_TRUE(p.ReadError);
}

TEST(AccessorBlocks, PulseInputModesRestartTheEcu)
{
    AccessorFakePort p;
    p.attached = true;
    SetBy(p, "SetPulseInput2mode", 2);
    EXPECT_EQ(p.log, (Log{W(0x13F617, "ON8", 2), "RESET", "W 8760 ON8 255", E(0x13F617, 2)}));
    AccessorFakePort off;
    SetBy(off, "SetPulseInput2mode", 2);
    EXPECT_EQ(off.log, Log{E(0x13F617, 2)});
    EXPECT_EQ(off.B3(0x13F617), 2);
}

TEST(AccessorBlocks, WordAndIrregularNames)
{
    AccessorFakePort p;
    p.attached = true;
    p.ecu[0x13F428] = 900;
    EXPECT_EQ(GetBy(p, "GetIdleSetPoint"), 900);
    EXPECT_EQ(p.log.front(), Rd(0x13F428, "ON16"));
    AccessorFakePort off;
    SetBy(off, "SetICamStop", 50);
    EXPECT_EQ(GetBy(off, "GetICamstop"), 50);
    SetBy(off, "SetECamStop", 60);
    EXPECT_EQ(GetBy(off, "GetECamstop"), 60);
}
