// Aux output records 1 to 8 and 9 to 16: overlaid fields, duty cells by mode, the
// cylinder rule of models 80/81 and the model gates. (The control-motor chain runs
// through the link's members in AccessorLinkTest.cpp.)

#include <gtest/gtest.h>

#include <array>

#include "AccessorFakePort.h"

using namespace accessortest;

TEST(AccessorAux, OverlaidFieldsShareTheirBytes)
{
    AccessorFakePort p;
    p.attached = true;
    SetBy(p, "SetAuxOut1TargetIdle", 850);  // a word at an odd location
    EXPECT_EQ(p.P8(3555), 82);
    EXPECT_EQ(p.P8(3556), 3);
    EXPECT_EQ(p.log.front(), W(3555, "ON16", 850));

    SetBy(p, "SetColdIdleSpeed1", 1000);
    EXPECT_EQ(p.P8(3566), 232);
    EXPECT_EQ(p.P8(3567), 3);
    p.AlreadyReadFromECU = true;
    EXPECT_EQ(GetBy(p, "GetAuxOut1OnBelowA"), 232);
    EXPECT_EQ(GetBy(p, "GetAuxOut1OffAboveA"), 3);

    // The start-up sustain is the condition A off-below byte; the control motor and
    // idle vacuum are duty cells 0 to 2.
    SetBy(p, "SetExtraStart4", 0x155);
    EXPECT_EQ(GetBy(p, "GetAuxOut4OffBelowA"), 0x55);
    SetBy(p, "SetAuxOut6IdleVac", 0x0102);
    EXPECT_EQ(GetCellBy(p, "GetAuxOut6PWM", 1, 0), 0x02);
    EXPECT_EQ(GetCellBy(p, "GetAuxOut6PWM", 2, 0), 0x01);
    SetCellBy(p, "SetAuxOut6PWM", 0, 0, 1, true);
    EXPECT_EQ(GetBy(p, "GetAuxOut6ContMotor"), 1);
}

TEST(AccessorAux, DutyCellsByMode)
{
    // Duty-table modes write cells; closed-loop idle control (12) blocks them.
    for (uint8_t mode : {9, 10, 11, 16, 24, 0, 12}) {
        SCOPED_TRACE(int(mode));
        AccessorFakePort p;
        p.attached = true;
        p.SetP8(3696, mode);  // output 4
        p.SetP8(3718, 1);     // cell 0 (= the control motor byte)
        p.WriteError = true;
        SetCellBy(p, "SetAuxOut4PWM", 0, 0, 100, true);
        if (mode == 12) {
            EXPECT_EQ(p.P8(3718), 1);
            EXPECT_TRUE(p.WriteError);  // nothing at all: the flag keeps its value
            EXPECT_TRUE(p.log.empty());
        } else {
            EXPECT_EQ(p.P8(3718), 100);
            EXPECT_EQ(p.log, (Log{W(3718, "ON8", 100), E(3718, 100)}));
        }
        // Outputs 2 to 8 read their cells in every mode.
        p.log.clear();
        p.AlreadyReadFromECU = true;
        EXPECT_EQ(GetCellBy(p, "GetAuxOut4PWM", 0, 0), mode == 12 ? 1 : 100);
    }
    // Output 1's getter, alone, does nothing in mode 12.
    AccessorFakePort p;
    p.SetP8(3552, 12);
    p.SetP8(3574, 5);
    p.ReadError = true;
    EXPECT_EQ(GetCellBy(p, "GetAuxOut1PWM", 0, 0), 0xBEEF);
    EXPECT_TRUE(p.ReadError);
    EXPECT_TRUE(p.log.empty());
    p.SetP8(3552, 9);
    EXPECT_EQ(GetCellBy(p, "GetAuxOut1PWM", 0, 0), 5);
    // A cell read from the ECU goes into the image and to the caller.
    p.attached = true;
    p.ecu[3575 + 24] = 200;
    EXPECT_EQ(GetCellBy(p, "GetAuxOut1PWM", 25, 7), 200);
    EXPECT_EQ(p.P8(3599), 200);
    // Cell 26 would be the next record's mode byte: refused.
    const auto before = Snapshot(p);
    SetCellBy(p, "SetAuxOut1PWM", 26, 0, 3, true);
    EXPECT_TRUE(p.WriteError);
    EXPECT_EQ(Snapshot(p), before);
}

TEST(AccessorAux, CylinderRuleOfModels80And81)
{
    // The mode of an output whose pin may drive an injector is worked out from the
    // cylinder count on models 80 and 81: from a count outside its record (3, 4, 6, 8;
    // a blank 0 included) it is refused and the count named, and nothing is stored or sent.
    constexpr uint16_t kRefused = 0xFFFF;
    struct Case { uint16_t model; uint8_t cylinders; const char *name; uint16_t value; uint16_t stored; };
    for (const Case &c : {Case{80, 6, "SetAuxOut5Mode", 3, 0}, Case{80, 6, "SetAuxOut6Mode", 1, 0},
                          Case{80, 6, "SetAuxOut7Mode", 2, 2}, Case{81, 8, "SetAuxOut8Mode", 7, 0},
                          Case{80, 8, "SetAuxOut5Mode", 7, 0}, Case{80, 4, "SetAuxOut5Mode", 7, 7},
                          Case{160, 8, "SetAuxOut8Mode", 7, 7}, Case{81, 7, "SetAuxOut8Mode", 13, kRefused},
                          Case{80, 0, "SetAuxOut5Mode", 3, kRefused}, Case{81, 0, "SetAuxOut8Mode", 13, kRefused},
                          Case{79, 0, "SetAuxOut5Mode", 3, 3}, Case{82, 0, "SetAuxOut5Mode", 3, 3},
                          Case{80, 3, "SetAuxOut5Mode", 3, 3}, Case{80, 9, "SetAuxOut5Mode", 3, kRefused}}) {
        SCOPED_TRACE(testing::Message() << c.model << " " << int(c.cylinders) << " " << c.name);
        AccessorFakePort p;
        p.attached = true;
        p.SetModel(c.model);
        p.SetP8(3480, c.cylinders);  // the count is taken from the image, never read
        const uint32_t loc = RowNamed(c.name).Location;
        p.SetP8(loc, 1);
        SetBy(p, c.name, c.value);
        if (c.stored == kRefused) {
            EXPECT_EQ(p.P8(loc), 1);
            EXPECT_TRUE(p.ecu.empty());
            EXPECT_TRUE(p.WriteError);
            EXPECT_EQ(p.log, (Log{"E " + std::to_string(loc) + " " + std::to_string(c.value) + " fail"}));
            ASSERT_EQ(p.refusals.size(), 1u);
            EXPECT_TRUE(p.refusals[0].contains(QStringLiteral("NumberOfCylinders holds %1").arg(c.cylinders)))
                << p.refusals[0].toStdString();
            continue;
        }
        EXPECT_EQ(p.P8(loc), c.stored);
        EXPECT_EQ(p.log, (Log{W(loc, "ON8", c.stored), E(loc, c.stored)}));
    }
}

TEST(AccessorAux, ModelGates)
{
    {   // Model 100: the mode setters do nothing at all; the other fields work.
        AccessorFakePort p;
        p.attached = true;
        p.SetModel(100);
        p.WriteError = true;
        SetBy(p, "SetAuxOut2Mode", 9);
        EXPECT_EQ(p.P8(3600), 0);
        EXPECT_TRUE(p.WriteError);
        EXPECT_TRUE(p.log.empty());
        SetBy(p, "SetAuxOut2Revers", 1);
        EXPECT_EQ(p.P8(3601), 1);
        EXPECT_FALSE(p.WriteError);
    }
    {   // Below model 100: PWM frequency and maximum steps clear WriteError and stop.
        AccessorFakePort p;
        p.attached = true;
        p.SetModel(81);
        for (const char *name : {"SetAuxOut3PWMFreq", "SetAuxOut7MaxSteps"}) {
            p.WriteError = true;
            SetBy(p, name, 50);
            EXPECT_FALSE(p.WriteError) << name;
        }
        p.SetP8(3669, 9);
        p.ReadError = true;
        EXPECT_EQ(GetBy(p, "GetAuxOut3PWMFreq"), 0xBEEF);
        EXPECT_EQ(GetBy(p, "GetAuxOut1StepperSpeed"), 0xBEEF);
        EXPECT_TRUE(p.ReadError);
        EXPECT_EQ(p.P8(3669), 9);
        EXPECT_TRUE(p.log.empty());
        // The stepper speed of outputs 2 to 8 and every stepper-speed setter work.
        p.ecu[3606] = 12;
        EXPECT_EQ(GetBy(p, "GetAuxOut2StepperSpeed"), 12);
        SetBy(p, "SetAuxOut1StepperSpeed", 24);
        EXPECT_EQ(p.P8(3558), 24);
    }
    {   // Model 140: the PWM frequency is stored and sent.
        AccessorFakePort p;
        p.attached = true;
        p.SetModel(140);
        SetBy(p, "SetAuxOut3PWMFreq", 50);
        EXPECT_EQ(p.P8(3669), 50);
        EXPECT_EQ(p.log, (Log{W(3669, "ON8", 50), E(3669, 50)}));
    }
}

TEST(AccessorAux, ExtendedRecords)
{
    AccessorFakePort p;
    SetBy(p, "SetAux12OnBl2", 17);
    EXPECT_EQ(p.OnChipBlock3Image[0x247], 17);
    EXPECT_EQ(p.log, Log{E(0x13F647, 17)});

    p.attached = true;
    p.log.clear();
    SetBy(p, "SetAux9Mode", 300);
    EXPECT_EQ(p.B3(0x13F622), 44);
    EXPECT_EQ(p.log, (Log{W(0x13F622, "ON8", 300), E(0x13F622, 300)}));

    p.log.clear();
    p.AlreadyReadFromECU = true;
    p.OnChipBlock3Image[0x271] = 9;
    EXPECT_EQ(GetBy(p, "GetAux16OffBl2"), 9);
    EXPECT_EQ(p.reads, 0);
    // No accessor of these records looks at the model.
    p.SetModel(50);
    SetBy(p, "SetAux16Mode", 7);
    EXPECT_EQ(p.B3(0x13F668), 7);
}

// A mode reads its record's bytes otherwise than the one before: the image's words turn
// where the two modes read them differently, and the fields the new mode holds to their
// records (the idle fields in idle control) that read outside them are set first, at
// their records' lowest values; a field that is not taken keeps the mode from going.
TEST(AccessorAux, AModeLaysItsRecordAndSetsTheFieldsItHoldsFirst)
{
    const uint32_t mode = RowNamed("SetAuxOut1Mode").Location, stepper = RowNamed("SetAuxOut1StepperSpeed").Location,
                   motor = RowNamed("SetAuxOut1ContMotor").Location, cold = RowNamed("SetColdIdleSpeed1").Location,
                   vac = RowNamed("SetAuxOut1IdleVac").Location;
    struct Case
    {
        const char *What;
        uint8_t From, To;
        uint8_t Stepper, Motor;
        std::array<uint8_t, 2> Cold, Vac;       // image bytes at 14 and 23 before
        bool ColdFails;                         // the ECU does not take the cold idle speed
        std::array<uint8_t, 2> ColdAfter, VacAfter;
        Log Writes;                             // the writes, in order
        bool Failed;
    };
    const Case cases[] = {
        {"thresholds 10, 200 to idle control", 9, 12, 100, 128, {10, 200}, {1, 44}, false, {0, 0}, {44, 1},
         {W(stepper, "ON8", 6), W(motor, "ON8", 0), W(cold, "ON16", 0), W(mode, "ON8", 12)}, false},
        {"the cold idle speed not taken", 9, 12, 100, 128, {10, 200}, {1, 44}, true, {0, 0}, {44, 1},
         {W(stepper, "ON8", 6), W(motor, "ON8", 0), W(cold, "ON16", 0)}, true},
        {"thresholds 3, 32 to idle control", 1, 12, 12, 1, {3, 32}, {44, 1}, false, {32, 3}, {44, 1},
         {W(mode, "ON8", 12)}, false},
        {"idle control to a duty table", 12, 9, 100, 128, {232, 3}, {44, 1}, false, {3, 232}, {1, 44},
         {W(mode, "ON8", 9)}, false},
        {"a duty table to a relay", 10, 1, 100, 128, {10, 200}, {1, 44}, false, {10, 200}, {44, 1},
         {W(mode, "ON8", 1)}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        AccessorFakePort p;
        p.attached = true;
        p.SetP8(mode, c.From);
        p.SetP8(stepper, c.Stepper);
        p.SetP8(motor, c.Motor);
        p.SetP8(cold, c.Cold[0]);
        p.SetP8(cold + 1, c.Cold[1]);
        p.SetP8(vac, c.Vac[0]);
        p.SetP8(vac + 1, c.Vac[1]);
        if (c.ColdFails) p.failWrites.insert(cold);
        SetBy(p, "SetAuxOut1Mode", c.To);
        Log writes;
        for (const std::string &l : p.log)
            if (l.starts_with("W ")) writes.push_back(l);
        EXPECT_EQ(writes, c.Writes);
        EXPECT_EQ(p.WriteError, c.Failed);
        EXPECT_EQ(p.log.back(), E(mode, c.To, !c.Failed));
        EXPECT_EQ(p.P8(mode), c.To);
        EXPECT_EQ((std::array<uint8_t, 2>{p.P8(cold), p.P8(cold + 1)}), c.ColdAfter);
        EXPECT_EQ((std::array<uint8_t, 2>{p.P8(vac), p.P8(vac + 1)}), c.VacAfter);
    }
}
