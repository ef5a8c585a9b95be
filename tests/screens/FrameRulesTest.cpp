// The frame's rules as data: slots and their places in the configuration image, the
// panel groups and least gauge-panel height per screen, what showing a gauge does
// with it, and where a new gauge goes.
#include <gtest/gtest.h>

#include <array>

#include "ByteCodec.h"
#include "FrameRules.h"
#include "GaugeRecord.h"

using namespace quillon::screens;

TEST(FrameRules, EachScreenOwnsItsSlot)
{
    const std::pair<const char *, int> kindSlots[] = {{"TfrmAuxilaries", 0}, {"TfrmIgnitionTune", 2}, {"TfrmFuelTune", 3},
                                                  {"TfrmSetup", 4},      {"TfrmTempCal", 5},       {"TfrmAuxOutputs", 6}};
    for (const auto &[name, slot] : kindSlots) {
        const TScreenKind *k = FindScreenKind(name);
        ASSERT_NE(k, nullptr) << name;
        EXPECT_EQ(k->FormNumber, slot) << name;
    }
    // Slot 1 is the gauge display screen's and slot 7 nobody's.
    for (const TScreenKind *k : ScreenKinds()) {
        EXPECT_NE(k->FormNumber, 1);
        EXPECT_NE(k->FormNumber, 7);
    }
    EXPECT_EQ(FindScreenKind("TfrmDisplayGauges"), nullptr);
}

TEST(FrameRules, SlotRecordsLieWhereTheImageKeepsThem)
{
    struct Case { int slot, gauge; size_t window, record; };
    const Case cases[] = {{0, 0, 0, 1024},         {0, 8, 0, 1024 + 768 * 8},
                          {3, 0, 384, 1024 + 6912 * 3}, {3, 5, 384, 1024 + 6912 * 3 + 768 * 5},
                          {6, 8, 768, 1024 + 6912 * 6 + 768 * 8}};
    std::array<uint8_t, ConfigImageSize> image{};
    for (const Case &c : cases) {
        EXPECT_EQ(WindowRecordOffset(c.slot), c.window);
        EXPECT_EQ(GaugeRecordOffset(c.slot, c.gauge), c.record);
        // The readers take Left (offset 1), Top (5) and GaugeType (17) from there.
        quillon::SetI32LE(image, c.record + 1, 11 * c.slot + c.gauge);
        quillon::SetI32LE(image, c.record + 5, 7);
        quillon::SetI32LE(image, c.record + 17, 3);
        EXPECT_EQ(SlotGaugeLeft(image, c.slot, c.gauge), 11 * c.slot + c.gauge);
        EXPECT_EQ(SlotGaugeTop(image, c.slot, c.gauge), 7);
        EXPECT_EQ(SlotGaugeType(image, c.slot, c.gauge), 3);
        // The gauge window's view of the slot is the same bytes.
        EXPECT_EQ(quillon::gauges::GaugeSlot(image, c.slot, c.gauge).data(), image.data() + c.record);
    }
    // The last gauge of the last slot ends the image.
    EXPECT_EQ(GaugeRecordOffset(7, 8) + 768, ConfigImageSize);
}

TEST(FrameRules, PanelGroupsAndShowFormPerScreen)
{
    struct Case { const TScreenKind *kind; TPanelGroups groups; bool showForm; int from40; };
    const Case cases[] = {
        {&kFuelScreen, {true, true, true}, true, 40},        {&kIgnitionScreen, {true, true, true}, false, 40},
        {&kSetupScreen, {true, false, false}, false, 100},   {&kCalibrationScreen, {true, false, false}, false, 100},
        {&kAuxOutputsScreen, {true, false, false}, false, 100}, {&kAuxInputsScreen, {true, false, false}, false, 100},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PanelGroups(*c.kind), c.groups) << c.kind->ClassName;
        EXPECT_EQ(c.kind->ShowFormOnSave, c.showForm) << c.kind->ClassName;
        EXPECT_EQ(RestoredGaugePanelHeight(*c.kind, 40), c.from40) << c.kind->ClassName;
        // Heights of 100 and more stay as stored everywhere.
        EXPECT_EQ(RestoredGaugePanelHeight(*c.kind, 100), 100);
        EXPECT_EQ(RestoredGaugePanelHeight(*c.kind, 250), 250);
    }
    EXPECT_EQ(RestoredGaugePanelHeight(kSetupScreen, 99), 100);
}

TEST(FrameRules, ShowingAGaugeByTypeAndPlace)
{
    const QSize panel(300, 200);
    struct Case { int32_t type, left, top; TGaugeShow fuel, aux; };
    const Case cases[] = {
        {0, 10, 10, TGaugeShow::Hide, TGaugeShow::Hide},   // a free slot
        {8, 10, 10, TGaugeShow::Hide, TGaugeShow::Hide},   // beyond the known types
        {-1, 10, 10, TGaugeShow::Hide, TGaugeShow::Hide},
        {1, 10, 10, TGaugeShow::Show, TGaugeShow::Show},
        {3, 10, 10, TGaugeShow::Show, TGaugeShow::Show},   // no visual, still bound and built
        {5, 10, 10, TGaugeShow::Show, TGaugeShow::Show},
        {6, 10, 10, TGaugeShow::Show, TGaugeShow::Show},
        {7, 299, 199, TGaugeShow::Show, TGaugeShow::Show}, // the last pixel inside
        {2, 300, 10, TGaugeShow::Skip, TGaugeShow::Drop},  // Left at the panel's width
        {2, 10, 200, TGaugeShow::Skip, TGaugeShow::Drop},  // Top at the panel's height
        {4, 5000, -20, TGaugeShow::Skip, TGaugeShow::Drop},
        {8, 5000, 10, TGaugeShow::Hide, TGaugeShow::Hide}, // the type rule comes first
    };
    for (const Case &c : cases) {
        for (const TScreenKind *k : {&kFuelScreen, &kIgnitionScreen})
            EXPECT_EQ(GaugeShowDecision(*k, c.type, c.left, c.top, panel), c.fuel)
                << k->ClassName << " type " << c.type << " at " << c.left << "," << c.top;
        for (const TScreenKind *k : {&kAuxOutputsScreen, &kAuxInputsScreen})
            EXPECT_EQ(GaugeShowDecision(*k, c.type, c.left, c.top, panel), c.aux)
                << k->ClassName << " type " << c.type << " at " << c.left << "," << c.top;
    }
}

TEST(FrameRules, NewGaugesTakeTheFirstFreeSlotOfTheirScreen)
{
    std::array<uint8_t, ConfigImageSize> image{};
    auto setType = [&](int slot, int g, int32_t t) { quillon::SetI32LE(image, GaugeRecordOffset(slot, g) + 17, t); };
    EXPECT_EQ(FirstFreeGaugeSlot(image, 3), 0);
    setType(3, 0, 2);
    setType(3, 1, 8); // in use though never shown
    setType(3, 2, -5); // not above 0: free
    EXPECT_EQ(FirstFreeGaugeSlot(image, 3), 2);
    for (int g = 0; g < 9; ++g) setType(3, g, 1 + g % 7);
    EXPECT_EQ(FirstFreeGaugeSlot(image, 3), -1) << "nine gauges: no room";
    // Another screen's slots are its own.
    EXPECT_EQ(FirstFreeGaugeSlot(image, 2), 0);
    setType(4, 0, 2);
    EXPECT_EQ(FirstFreeGaugeSlot(image, 3), -1);
}
