// The accessor engine against a recording port: the getter's sources, failures,
// word placement, the value, edge, model, RAM and load-source variants, the clock
// bytes and image-only cell writes. (Every single value is walked against the
// checked-in list in AccessorWalkTest.cpp; chains through the link's own members in
// AccessorLinkTest.cpp.)

#include <gtest/gtest.h>

#include <string>

#include "AccessorFakePort.h"

using namespace accessortest;

TEST(AccessorEngine, GetterServesImageAfterWholeRead)
{
    AccessorFakePort p;
    p.attached = true;
    p.AlreadyReadFromECU = true;
    p.SetP16(3428, 7000);
    p.ReadError = true;
    EXPECT_EQ(GetBy(p, "GetHardRevlimit"), 7000);
    EXPECT_FALSE(p.ReadError);
    EXPECT_EQ(p.reads, 0);
    EXPECT_EQ(p.log, Log{"e 3428 7000 ok"});
}

TEST(AccessorEngine, FailedTransfersKeepImageAndReport)
{
    AccessorFakePort p;
    p.attached = true;
    p.SetP8(3479, 9);
    p.failReads.insert(3479);
    EXPECT_EQ(GetBy(p, "GetDecellCut"), 9);  // the cached value, not the caller's
    EXPECT_TRUE(p.ReadError);
    EXPECT_EQ(p.P8(3479), 9);
    EXPECT_EQ(p.log.back(), "e 3479 9 fail");

    p.failWrites.insert(3479);
    SetBy(p, "SetDecellCut", 12);
    EXPECT_TRUE(p.WriteError);
    EXPECT_EQ(p.P8(3479), 12);  // image and ECU now disagree
    EXPECT_EQ(p.log.back(), "E 3479 12 fail");
}

TEST(AccessorEngine, WordsAtOddLocationsAreLittleEndian)
{
    // A synthetic row at an odd location in each image.
    AccessorFakePort p;
    const Row param{.SetName = "SetX", .GetName = "GetX", .kind = Kind::ON16, .Location = 3555};
    const Row blk3{.SetName = "SetY", .GetName = "GetY", .kind = Kind::ON16, .Location = 0x13F419};
    const Row blk2{.SetName = "SetZ", .GetName = "GetZ", .kind = Kind::ON16, .Location = 0x13F8E1};
    const Row ram{.SetName = "SetW", .GetName = "GetW", .kind = Kind::ON16, .Location = 9000};
    Set(p, param, 850);
    EXPECT_EQ(p.ParameterImage[3555 - 3072], 82);
    EXPECT_EQ(p.ParameterImage[3556 - 3072], 3);
    Set(p, blk3, 0x1234);
    EXPECT_EQ(p.OnChipBlock3Image[0x19], 0x34);
    EXPECT_EQ(p.OnChipBlock3Image[0x1A], 0x12);
    Set(p, blk2, 0xABCD);
    EXPECT_EQ(p.OnChipBlock2Image[0xE1], 0xCD);
    EXPECT_EQ(p.OnChipBlock2Image[0xE2], 0xAB);
    const auto snapshot = p.ParameterImage;
    Set(p, ram, 5);  // RAM has no image
    EXPECT_EQ(p.ParameterImage, snapshot);
    uint16_t v = 0;
    Get(p, blk3, v);
    EXPECT_EQ(v, 0x1234);
    // A word on the last byte of the block does not spill past the image.
    const Row last{.SetName = "SetL", .GetName = "GetL", .kind = Kind::ON16, .Location = 4095};
    Set(p, last, 0x7777);
    EXPECT_EQ(p.ParameterImage[1023], 0);
}

TEST(AccessorEngine, ValueRulesBothSides)
{
    struct Case { const char *name; uint16_t in; uint16_t stored; };
    for (const Case &c : {Case{"SetStaticTooth", 0, 1}, Case{"SetStaticTooth", 61, 1}, Case{"SetStaticTooth", 60, 60},
                          Case{"SetEngCapacity", 20001, 2000}, Case{"SetEngCapacity", 20000, 20000},
                          Case{"SetInjCCPerMin", 20001, 400}, Case{"SetInjCCPerMin", 65535, 400}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.in));
        AccessorFakePort p;
        p.attached = true;
        SetBy(p, c.name, c.in);
        EXPECT_EQ(ImageValue(ImageOf(p, RowNamed(c.name).Location, RowNamed(c.name).kind), RowNamed(c.name).kind), c.stored);
        EXPECT_EQ(p.ecu[RowNamed(c.name).Location], c.stored);
    }
    // A getter finding an out-of-range value replaces it without touching the image.
    AccessorFakePort p;
    p.SetP16(3940, 30000);
    EXPECT_EQ(GetBy(p, "GetEngCapacity"), 2000);
    EXPECT_EQ(p.P16(3940), 30000);
    p.attached = true;
    p.ecu[3940] = 25000;
    EXPECT_EQ(GetBy(p, "GetEngCapacity"), 2000);
    EXPECT_EQ(p.P16(3940), 2000);  // replaced before caching
}

TEST(AccessorEngine, TCRevLimitHeldAtZero)
{
    AccessorFakePort p;
    p.attached = true;
    p.SetP16(3420, 999);
    SetBy(p, "SetTCRevLimit", 6500);
    EXPECT_EQ(p.P16(3420), 0);
    EXPECT_EQ(p.log, (Log{"W 3420 ON16 0", "E 3420 0 ok"}));
    p.AlreadyReadFromECU = true;
    EXPECT_EQ(GetBy(p, "GetTCRevLimit"), 0);
}

TEST(AccessorEngine, EdgeRuleSendsOneWithoutSensorType)
{
    AccessorFakePort p;
    p.attached = true;
    SetBy(p, "SetTriggerEdge", 0);
    EXPECT_EQ(p.P8(3471), 0);
    EXPECT_EQ(p.log, (Log{"W 3471 ON8 1", "RESET", "W 8760 ON8 255", "E 3471 1 ok"}));

    p.log.clear();
    p.SetP8(3440, 1);  // exhaust cam sensor type set: the value goes as given
    SetBy(p, "SetSyncEdge4", 0);
    EXPECT_EQ(p.log, (Log{"W 3443 ON8 0", "RESET", "W 8760 ON8 255", "E 3443 0 ok"}));

    AccessorFakePort off;
    SetBy(off, "SetSyncEdge2", 0);
    EXPECT_EQ(off.log, Log{"E 3441 0 ok"});  // off line: the value itself, no restart
}

TEST(AccessorEngine, ResetSettingsRestartOnlyWhileAttached)
{
    AccessorFakePort p;
    p.attached = true;
    p.failWrites.insert(3422);
    SetBy(p, "SetAirPullup", 1);
    EXPECT_EQ(p.log, (Log{"W 3422 ON8 1", "RESET", "W 8760 ON8 255", "E 3422 1 fail"}));
    AccessorFakePort off;
    SetBy(off, "SetAirPullup", 1);
    EXPECT_EQ(off.resets, 0);
    EXPECT_EQ(off.P8(3422), 1);
}

TEST(AccessorEngine, LoadSourceFollowsSetterAndEcuRead)
{
    AccessorFakePort p;
    SetBy(p, "SetLoadSource1", 5);
    EXPECT_EQ(p.loadSource, 5);
    p.SetP8(3507, 2);
    GetBy(p, "GetLoadSource1");
    EXPECT_EQ(p.loadSource, 5);  // answered from the image
    p.attached = true;
    p.ecu[3507] = 10;
    EXPECT_EQ(GetBy(p, "GetLoadSource1"), 10);
    EXPECT_EQ(p.loadSource, 10);
    p.failReads.insert(3507);
    GetBy(p, "GetLoadSource1");
    EXPECT_EQ(p.loadSource, 10);
}

TEST(AccessorEngine, LiveRamSwitches)
{
    for (const char *name : {"LockTiming", "StagedON"}) {
        SCOPED_TRACE(name);
        const Row &row = RowNamed(std::string("Get") + name);
        AccessorFakePort p;
        const auto snapshot = p.ParameterImage;
        p.AlreadyReadFromECU = true;  // ignored: the switch is always asked
        EXPECT_EQ(GetBy(p, row.GetName), 0);
        EXPECT_TRUE(p.ReadError);
        EXPECT_EQ(p.log, (Log{"R " + std::to_string(row.Location) + " ON8", "e " + std::to_string(row.Location) + " 0 fail"}));
        p.attached = true;
        p.ecu[row.Location] = 1;
        EXPECT_EQ(GetBy(p, row.GetName), 1);
        EXPECT_FALSE(p.ReadError);
        p.log.clear();
        SetBy(p, row.SetName, 1);
        EXPECT_EQ(p.log, (Log{"W " + std::to_string(row.Location) + " ON8 1", "E " + std::to_string(row.Location) + " 1 ok"}));
        EXPECT_EQ(p.ParameterImage, snapshot);
    }
}

TEST(AccessorEngine, Aux5OffsetHasNoImage)
{
    AccessorFakePort p;
    p.AlreadyReadFromECU = true;
    p.ReadError = true;
    EXPECT_EQ(GetBy(p, "GetAux5Offset"), 0);
    EXPECT_FALSE(p.ReadError);
    EXPECT_EQ(p.reads, 0);
    SetBy(p, "SetAux5Offset", 7);
    EXPECT_EQ(p.P8(4084), 0);
    EXPECT_EQ(p.log.back(), "E 4084 7 ok");
    p.attached = true;
    p.ecu[4084] = 33;
    EXPECT_EQ(GetBy(p, "GetAux5Offset"), 33);  // asks the ECU despite the whole read
    EXPECT_EQ(p.P8(4084), 0);
}

TEST(AccessorEngine, ModelGates)
{
    {   // Digital input 6 below model 100: nothing at all, WriteError kept.
        AccessorFakePort p;
        p.model = 80;
        p.attached = true;
        p.WriteError = true;
        p.ReadError = true;
        SetBy(p, "SetDigIn6Mode", 3);
        EXPECT_TRUE(p.WriteError);
        EXPECT_EQ(GetBy(p, "GetDigIn6ReversAct", 42), 42);
        EXPECT_TRUE(p.ReadError);
        EXPECT_TRUE(p.log.empty());
        EXPECT_EQ(p.P8(3240), 0);
    }
    {   // Pull-ups 6 to 9 below model 100: WriteError cleared, nothing else; getter works.
        AccessorFakePort p;
        p.model = 80;
        p.attached = true;
        p.WriteError = true;
        SetBy(p, "SetAuxPullup7", 1);
        EXPECT_FALSE(p.WriteError);
        EXPECT_TRUE(p.log.empty());
        p.ecu[3414] = 1;
        EXPECT_EQ(GetBy(p, "GetAuxPullup7"), 1);
    }
    {   // Base PWM: getter only below model 100; setter on every model.
        AccessorFakePort p;
        p.model = 140;
        p.ReadError = true;
        EXPECT_EQ(GetBy(p, "GetBasePWM", 42), 42);
        EXPECT_TRUE(p.ReadError);
        SetBy(p, "SetBasePWM", 3);
        EXPECT_EQ(p.P8(3524), 3);
        p.model = 80;
        EXPECT_EQ(GetBy(p, "GetBasePWM"), 3);
    }
    {   // Aux output modes on model 100; cylinders' outputs on models 80 and 81.
        AccessorFakePort p;
        p.model = 100;
        SetBy(p, "SetAuxOut2Mode", 9);
        EXPECT_TRUE(p.log.empty());
        p.model = 80;
        p.SetP8(3480, 6);
        SetBy(p, "SetAuxOut5Mode", 3);
        SetBy(p, "SetAuxOut6Mode", 1);
        SetBy(p, "SetAuxOut7Mode", 2);
        EXPECT_EQ(p.log, (Log{"E 3744 0 ok", "E 3792 0 ok", "E 3840 2 ok"}));
        p.model = 160;
        SetBy(p, "SetAuxOut5Mode", 3);
        EXPECT_EQ(p.P8(3744), 3);
    }
    {   // Digital inputs 7 and 8 have no location: nothing happens.
        AccessorFakePort p;
        p.ReadError = true;
        EXPECT_EQ(GetBy(p, "GetDigIn8Mode", 42), 42);
        EXPECT_TRUE(p.ReadError);
        EXPECT_TRUE(p.log.empty());
    }
}

TEST(AccessorEngine, ClockFields)
{
    EXPECT_EQ(IntToBCD(59), 0x59);
    EXPECT_EQ(IntToBCD(123), 0xC3);
    EXPECT_EQ(IntToBCD(65535), 0x95);
    AccessorFakePort p;
    p.WriteError = true;
    Set(p, RowOf(row_RTCYear), 2024);
    EXPECT_EQ(p.VersionBlockImage[17], 0x24);
    EXPECT_FALSE(p.WriteError);
    Set(p, RowOf(row_RTCYear), 1999);
    EXPECT_EQ(p.VersionBlockImage[17], 0x95);
    Set(p, RowOf(row_RTCMin), 59);
    EXPECT_EQ(p.VersionBlockImage[12], 0x59);
    EXPECT_TRUE(p.log.empty());
    EXPECT_EQ(p.VersionBlockImage[15], 0);
}

TEST(AccessorEngine, CellLocationsAndImageOnlyWrites)
{
    // A table row serves many cells: the caller passes each cell's location, and may
    // keep a write in the image only.
    AccessorFakePort p;
    p.attached = true;
    const Row map{.SetName = "SetM", .GetName = "GetM", .form = Form::Cell, .kind = Kind::OFF8, .Location = 0,
                  .shape = {1, 48, 48, 32}, .rules = R::WhenAsked};
    SetAt(p, map, 5, 2, 90, false);
    EXPECT_EQ(p.MapImage[101], 90);
    EXPECT_EQ(p.log, Log{"E 101 90 ok"});
    SetAt(p, map, 6, 2, 300, true);
    EXPECT_EQ(p.MapImage[102], 44);
    EXPECT_EQ(p.log.back(), "E 102 300 ok");
    EXPECT_EQ(p.ecu[102], 300u);
    p.AlreadyReadFromECU = true;
    uint16_t v = 0;
    GetAt(p, map, 5, 2, v);
    EXPECT_EQ(v, 90);
    const Row axis{.SetName = "SetA", .GetName = "GetA", .form = Form::Point, .kind = Kind::OFF16, .Location = 15360,
                   .shape = {2, 32, 0, 0}, .rules = R::WhenAsked};
    SetAt(p, axis, 1, 0, 0xFFFF, false);
    EXPECT_EQ(p.MapImage[15362], 0xFF);
    EXPECT_EQ(p.MapImage[15363], 0xFF);
}
