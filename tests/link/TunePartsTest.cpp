// The tune's parts, listed once: the table walked (each part once, no two overlapping,
// all inside the memory the held copy and the ledger keep, that memory without a gap),
// and what a whole write sends for each model, as the table says it and as it reaches
// the simulated ECU, against the places and sizes written out here by hand; and the
// pending changes sent only into the parts the ECU's model takes.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "EcuImagesFixture.h"
#include "TuneParts.h"
#include "PendingChanges.h"

namespace tune_parts_test {

namespace qt = quillon::tune;
using qt::TPartId;
using quillon::ecusim::Space;

TEST(TuneParts, EachPartOnceInsideTheHeldMemoryWithoutOverlapOrGap)
{
    std::set<TPartId> seen;
    for (const qt::TPartEntry &p : qt::kParts) {
        SCOPED_TRACE(p.Name);
        EXPECT_TRUE(seen.insert(p.Id).second) << "listed twice";
        EXPECT_EQ(&qt::PartOf(p.Id), &p);
        EXPECT_LE(p.Bytes, p.ImageBytes);
        EXPECT_EQ(p.Address % p.BlockSize, 0u) << "a part starts at a block";
        EXPECT_EQ(p.Bytes % p.BlockSize, 0u) << "a part is whole blocks";
        EXPECT_GE(p.Address, qt::HeldFirst(p.OnChip));
        EXPECT_LE(p.Address + p.ImageBytes, qt::HeldEnd(p.OnChip));
        for (const qt::TPartEntry &o : qt::kParts)
            if (&o != &p && o.OnChip == p.OnChip) {
                EXPECT_TRUE(p.Address + p.Bytes <= o.Address || o.Address + o.Bytes <= p.Address) << "overlaps " << o.Name;
            }
    }
    EXPECT_EQ(seen.size(), 5u);
    // Every byte of the held memory is some part's image.
    for (const bool on : {true, false})
        for (uint32_t a = qt::HeldFirst(on); a < qt::HeldEnd(on); ++a) {
            bool covered = false;
            for (const qt::TPartEntry &p : qt::kParts) covered = covered || (p.OnChip == on && a >= p.Address && a < p.Address + p.ImageBytes);
            ASSERT_TRUE(covered) << (on ? "on chip " : "off chip ") << a;
        }
}

// The places as the ECU's memory has them.
TEST(TuneParts, PlacesInTheEcusMemory)
{
    EXPECT_EQ(qt::HeldFirst(true), 0x13F400u);
    EXPECT_EQ(qt::HeldEnd(true), 0x140000u);
    EXPECT_EQ(qt::HeldFirst(false), 0u);
    EXPECT_EQ(qt::HeldEnd(false), 71680u + 4096);
    EXPECT_EQ(qt::HeldIndex(true, 0x13F400), 0u);
    EXPECT_EQ(qt::HeldIndex(true, 0x13F3FF), std::nullopt);
    EXPECT_EQ(qt::HeldIndex(true, 0x140000), std::nullopt);
    EXPECT_EQ(qt::HeldIndex(false, 75775), 75775u);
    EXPECT_EQ(qt::HeldIndex(false, 75776), std::nullopt);

    struct TAt
    {
        bool OnChip;
        uint32_t Address;
        std::optional<TPartId> Part; // none: no part of the tune
    };
    const TAt cases[] = {
        {true, 0x13F3FF, std::nullopt},          {true, 0x13F400, TPartId::Block3},
        {true, 0x13F7FF, TPartId::Block3},       {true, 0x13F800, TPartId::Block2},
        {true, 0x13FBFF, TPartId::Block2},       {true, 0x13FC00, TPartId::Parameter},
        {true, 0x13FFBF, TPartId::Parameter},    {true, 0x13FFC0, std::nullopt}, // the calibration block
        {false, 0, TPartId::Map},                {false, 71679, TPartId::Map},
        {false, 71680, TPartId::Translations},   {false, 75775, TPartId::Translations},
        {false, 75776, std::nullopt},            {true, 0x100, std::nullopt},
    };
    for (const TAt &c : cases) {
        const qt::TPartEntry *p = qt::PartAt(c.OnChip, c.Address);
        EXPECT_EQ(p ? std::optional(p->Id) : std::nullopt, c.Part) << (c.OnChip ? "on chip " : "off chip ") << c.Address;
    }

    // Block requests name the parameter block by locations from 3072; the rest by address.
    struct TLoc
    {
        uint32_t Location;
        std::optional<TPartId> Part;
        uint32_t Address;
    };
    const TLoc locations[] = {
        {3071, std::nullopt, 0},           {3072, TPartId::Parameter, 0x13FC00}, {4095, TPartId::Parameter, 0x13FFFF},
        {4096, std::nullopt, 0},           {0x13F400, TPartId::Block3, 0x13F400}, {0x13F800, TPartId::Block2, 0x13F800},
        {0x13FC35, TPartId::Block2, 0x13FC35}, {0x13FC36, std::nullopt, 0},
    };
    for (const TLoc &c : locations) {
        const qt::TPartEntry *p = qt::PartAtLocation(true, c.Location);
        ASSERT_EQ(p ? std::optional(p->Id) : std::nullopt, c.Part) << "location " << c.Location;
        if (p) {
            EXPECT_EQ(p->Address + (c.Location - p->Location), c.Address) << "location " << c.Location;
        }
    }

    // A refusal lists the parameter block's values first, then the rest as memory lies.
    std::vector<TPartId> listed;
    for (const qt::TPartEntry *p : qt::PartsListed()) listed.push_back(p->Id);
    EXPECT_EQ(listed, (std::vector<TPartId>{TPartId::Parameter, TPartId::Block3, TPartId::Block2, TPartId::Map,
                                            TPartId::Translations}));
}

// What a whole write sends into an ECU, part by part in the order they go: the bytes
// from the part's first address (0: the part is left alone).
struct WholeWriteCase
{
    const char *Name;
    uint16_t Ecu, File;
    uint8_t Image;
    std::array<size_t, 5> Sent; // the parameter block, block 2, block 3, the maps, the translation records
};
void PrintTo(const WholeWriteCase &c, std::ostream *os) { *os << c.Name; }

const WholeWriteCase kWholeWrites[] = {
    {"model80", 80, 80, 80, {960, 1024, 0, 64000, 1536}},
    {"model81", 81, 81, 81, {960, 1024, 0, 64000, 1536}},
    {"model100", 100, 100, 100, {960, 1024, 1024, 64000, 4096}},
    {"model140", 140, 140, 140, {960, 1024, 1024, 64000, 4096}},
    {"model160", 160, 160, 160, {960, 1024, 1024, 64000, 4096}},
    {"model161", 161, 161, 161, {960, 1024, 1024, 64000, 4096}},
    {"model180", 180, 180, 180, {960, 1024, 1024, 64000, 4096}},
    // A model-100 ECU keeps its parameter block under a tune of another model; the
    // records follow the model the image names.
    {"model100TuneOf81", 100, 81, 81, {0, 1024, 1024, 64000, 1536}},
    {"model81TuneOf161", 81, 161, 161, {960, 1024, 0, 64000, 4096}},
};

const TPartId kWriteOrder[] = {TPartId::Parameter, TPartId::Block2, TPartId::Block3, TPartId::Map, TPartId::Translations};
const char *const kNames[] = {"the parameter block", "on-chip block 2", "on-chip block 3", "the maps",
                              "the translation records"};

class WholeWriteParts : public FilledEcu, public ::testing::WithParamInterface<WholeWriteCase>
{
};

TEST_P(WholeWriteParts, TheTableSaysWhatEachModelTakes)
{
    const WholeWriteCase &c = GetParam();
    ASSERT_EQ(std::size(qt::kParts), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const qt::TPartEntry &p = qt::kParts[i];
        EXPECT_EQ(p.Id, kWriteOrder[i]);
        EXPECT_STREQ(p.Name, kNames[i]);
        EXPECT_EQ(p.WholeWrite({c.Ecu, c.File, c.Image}), c.Sent[i]) << p.Name;
    }
}

// Through Write To ECU's whole write into the simulated ECU: each part sent reaches the
// ECU from its first address, as far as the case says and no further; the memory of a
// part not sent, and past what is sent, keeps the ECU's own bytes; the parts named as
// written are those sent, in order.
TEST_P(WholeWriteParts, WhatReachesTheEcu)
{
    const WholeWriteCase &c = GetParam();
    ExpectEcuDiffers("the parts a model does not take keep the ECU's bytes, not the image's");
    auto cfg = port.LinkConfig();
    cfg.WritePauseMs = 0;
    port.SetLinkConfig(cfg);
    port.SetUnitType(c.Ecu);
    port.SetFileECUModel(c.File);
    port.VersionBlockImage[0] = c.Image;
    port.CalBlock.UpdateFlag = 2;
    // The images hold bytes the ECU does not (the records at resolution 4, as the link keeps them).
    port.ParameterImage.fill(0x5A);
    port.OnChipBlock2Image.fill(0x5A);
    port.OnChipBlock3Image.fill(0x5A);
    port.MapImage.fill(0x5A);
    port.TranslationData.fill(0x5A);
    for (size_t r = 0; r < 16; ++r) port.TranslationData[r * 256 + 178] = 4;
    const std::vector<uint8_t> onBefore = sim.ReadBytes(Space::OnChip, 0x13F400, 0xC00);
    const std::vector<uint8_t> offBefore = sim.ReadBytes(Space::OffChip, 0, 75776);

    ASSERT_TRUE(port.SetECUMem(false));

    std::vector<std::string> named;
    for (const auto &p : port.LastTuneWriteParts()) {
        EXPECT_TRUE(p.Sent) << p.Name.toStdString();
        named.push_back(p.Name.toStdString());
    }
    std::vector<std::string> expectNamed;
    // Where each part lies in the ECU, the image the link keeps of it (it holds what
    // went: the rev limits capped, the cylinder set-up's bytes), and its words' turn.
    struct TWhere
    {
        Space S;
        uint32_t Address;
        size_t Bytes; // the part proper
        std::span<const uint8_t> Image;
        int Blk;
    };
    const TWhere where[] = {
        {Space::OnChip, 0x13FC00, 960, port.ParameterImage, 1},  {Space::OnChip, 0x13F800, 1024, port.OnChipBlock2Image, 2},
        {Space::OnChip, 0x13F400, 1024, port.OnChipBlock3Image, 3}, {Space::OffChip, 0, 71680, port.MapImage, 4},
        {Space::OffChip, 71680, 4096, port.TranslationData, 0},
    };
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(kNames[i]);
        if (c.Sent[i]) expectNamed.push_back(kNames[i]);
        const TWhere &w = where[i];
        std::vector<uint8_t> image(w.Image.begin(), w.Image.end());
        TVykComPort::SwapImage(w.Blk, image);
        const std::vector<uint8_t> now = sim.ReadBytes(w.S, w.Address, w.Bytes);
        const std::vector<uint8_t> &before = w.S == Space::OnChip ? onBefore : offBefore;
        const uint32_t beforeFirst = w.S == Space::OnChip ? 0x13F400 : 0;
        size_t wrong = 0, first = SIZE_MAX;
        for (size_t k = 0; k < w.Bytes; ++k) {
            // Sent: the image's byte. Not sent: the ECU's own, which the image does not hold.
            const uint8_t expect = k < c.Sent[i] ? image[k] : before[w.Address - beforeFirst + k];
            if (now[k] != expect && ++wrong && first == SIZE_MAX) first = k;
        }
        EXPECT_EQ(wrong, 0u) << "bytes other than expected, the first at offset " << first;
    }
    EXPECT_EQ(named, expectNamed);
}

INSTANTIATE_TEST_SUITE_P(Link, WholeWriteParts, ::testing::ValuesIn(kWholeWrites),
                         [](const auto &info) { return std::string(info.param.Name); });


// The pending changes go only into the parts the ECU's model takes from a whole write:
// a change of a part it does not take stays pending and the ECU's bytes stay its own.
struct PendingPartCase
{
    const char *Name;
    uint16_t Ecu, File;
    TPartId Part;
    bool Sent;
};
void PrintTo(const PendingPartCase &c, std::ostream *os) { *os << c.Name; }

class PendingParts : public FilledEcu, public ::testing::WithParamInterface<PendingPartCase>
{
protected:
    void SetUp() override
    {
        FilledEcu::SetUp();
        ASSERT_TRUE(port.GetECUMem(false));
        ASSERT_EQ(port.UnsentBytes(), 0u);
        sim.ClearLog();
    }
};

TEST_P(PendingParts, OnlyThePartsTheModelTakes)
{
    const PendingPartCase &c = GetParam();
    port.SetUnitType(c.Ecu);
    port.SetFileECUModel(c.File);
    // Two bytes of a word's place: they reach the ECU as they are whichever way its
    // words turn.
    struct TPlace
    {
        TPartId Part;
        uint32_t Address;
        uint8_t *Image;
    };
    const TPlace places[] = {{TPartId::Parameter, 0x13FC00 + 100, &port.ParameterImage[100]},
                             {TPartId::Block2, 0x13F800 + 300, &port.OnChipBlock2Image[300]},
                             {TPartId::Block3, 0x13F400 + 200, &port.OnChipBlock3Image[200]}};
    const TPlace *place = nullptr;
    for (const TPlace &p : places)
        if (p.Part == c.Part) place = &p;
    ASSERT_NE(place, nullptr);
    const std::vector<uint8_t> before = sim.ReadBytes(Space::OnChip, place->Address, 2);
    const uint8_t value = uint8_t(before[0] ^ 0x5A);
    place->Image[0] = place->Image[1] = value;
    port.PendingChanges().NoteChange(true, place->Address, 2, true);
    if (!c.Sent) ExpectEcuDiffers("a change the ECU's model does not take stays in the image only");

    port.SendUnsent();

    const std::vector<uint8_t> sent{value, value};
    EXPECT_EQ(sim.ReadBytes(Space::OnChip, place->Address, 2), c.Sent ? sent : before);
    EXPECT_EQ(port.UnsentBytes(), c.Sent ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Link, PendingParts,
                         ::testing::Values(PendingPartCase{"block3OfModel81", 81, 81, TPartId::Block3, false},
                                           PendingPartCase{"block2OfModel81", 81, 81, TPartId::Block2, true},
                                           PendingPartCase{"block3OfModel161", 161, 161, TPartId::Block3, true},
                                           PendingPartCase{"parameterOfModel100UnderATuneOf81", 100, 81,
                                                           TPartId::Parameter, false},
                                           PendingPartCase{"parameterOfModel100UnderItsOwnTune", 100, 100,
                                                           TPartId::Parameter, true}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace tune_parts_test
