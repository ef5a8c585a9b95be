// Area operations against the simulator: without an ECU, one translation record,
// the configuration area, give-up counts, clearing the images, the firmware-6
// injection-mode repair, the model-dependent skips of a whole write and the
// analogue scale of the identity read.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "ByteCodec.h"
#include "EcuImagesFixture.h"
#include "ParamImage.h"

using namespace quillon::ecusim;

namespace {

using enum quillon::accessors::RowId;
using quillon::accessors::RowId;
using quillon::test::EcuAddress;
using quillon::test::Param;

// Every image the area operations touch, and the calibration block, as bytes.
std::vector<uint8_t> AllImages(const TVykComPort &p)
{
    std::vector<uint8_t> out;
    auto add = [&](auto &a) { out.insert(out.end(), a.begin(), a.end()); };
    add(p.ParameterImage);
    add(p.OnChipBlock2Image);
    add(p.OnChipBlock3Image);
    add(p.MapImage);
    add(p.ConfigImage);
    add(p.TranslationData);
    add(p.TranslationDataOld);
    add(p.VersionBlockImage);
    const auto cal = p.CalBlock.ToBytes();
    add(cal);
    return out;
}

} // namespace

class AreaOps : public FilledEcu
{
protected:
    // Block writes answered at once instead of after the protocol's pause.
    void NoWritePause()
    {
        auto cfg = port.LinkConfig();
        cfg.WritePauseMs = 0;
        port.SetLinkConfig(cfg);
    }
};

// With no ECU attached an area operation sends nothing, changes no image and
// reports success (the edit reaches the ECU with the next whole write).
TEST_F(AreaOps, WithoutAnEcuNothingIsSentAndNothingChanges)
{
    port.Attach(false);
    for (size_t i = 0; i < port.ParameterImage.size(); ++i) port.ParameterImage[i] = uint8_t(i * 5 + 1);
    Param(port, row_NumberOfCylinders) = 4; // four cylinders: the cylinder set-up would clear outputs 5 to 8
    for (size_t i = 0; i < port.TranslationData.size(); ++i) port.TranslationData[i] = uint8_t(i * 3 + 2);
    port.MapImage.fill(0x31);
    port.ConfigImage.fill(0x32);
    port.CalBlock.UpdateFlag = 7;
    const std::pair<const char *, std::function<void()>> ops[] = {
        {"GetOnChipMem", [&] { port.GetOnChipMem(); }},       {"SetOnChipMem", [&] { port.SetOnChipMem(); }},
        {"GetOnChipBlk2", [&] { port.GetOnChipBlk2(); }},     {"SetOnChipBlk2", [&] { port.SetOnChipBlk2(); }},
        {"GetOnChipBlk3", [&] { port.GetOnChipBlk3(); }},     {"SetOnChipBlk3", [&] { port.SetOnChipBlk3(); }},
        {"GetOffChipMem", [&] { port.GetOffChipMem(); }},     {"SetOffChipMem", [&] { port.SetOffChipMem(); }},
        {"GetOffMemBlk2", [&] { port.GetOffMemBlk2(); }},     {"SetOffMemBlk4", [&] { port.SetOffMemBlk4(); }},
        {"GetTransMem", [&] { port.GetTransMem(); }},         {"SetTransMem", [&] { port.SetTransMem(); }},
        {"SetTranslationCh", [&] { port.SetTranslationCh(3, {{0, 256}}); }},
        {"GetConfigMem", [&] { port.GetConfigMem(); }},       {"SetConfigMem", [&] { port.SetConfigMem(); }},
        {"SetOnChipMemBlock", [&] { port.SetOnChipMemBlock(100, 3072); }},
        {"SetOffChipMemBlock", [&] { port.SetOffChipMemBlock(2, 0); }},
    };
    for (const auto &[name, run] : ops) {
        SCOPED_TRACE(name);
        sim.ClearLog();
        const auto before = AllImages(port);
        port.ReadError = true;
        run();
        EXPECT_FALSE(port.ReadError);
        EXPECT_TRUE(sim.RequestLog().empty());
        EXPECT_TRUE(AllImages(port) == before);
    }
    EXPECT_EQ(sim.ResetCount(), 0); // no restart either
}

TEST_F(AreaOps, OneTranslationRecordGoesAsOneBlockAtResolutionFour)
{
    for (size_t i = 0; i < 256; ++i) port.TranslationData[5 * 256 + i] = uint8_t(i ^ 0x6C);
    port.TranslationData[5 * 256 + 178] = 1;
    port.SetTranslationCh(5, {{0, 256}});
    EXPECT_FALSE(port.ReadError);
    EXPECT_EQ(port.TranslationData[5 * 256 + 178], 4);
    const auto req = Requests(22);
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].Address, 71680u + 5 * 256);
    EXPECT_EQ(req[0].Length, 256);
    const auto stored = sim.ReadBytes(Space::OffChip, 71680 + 5 * 256, 256);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), port.TranslationData.begin() + 5 * 256));

    // An unanswered write shows in ReadError; a channel outside 0..15 does nothing.
    Faults silent;
    silent.Silent = true;
    sim.SetFaults(silent);
    SetReceiveTimeout(5);
    port.SetTranslationCh(5, {{0, 256}});
    EXPECT_TRUE(port.ReadError);
    sim.ClearFaults();
    sim.ClearLog();
    for (int ch : {-1, 16}) port.SetTranslationCh(ch, {{0, 256}});
    EXPECT_TRUE(sim.RequestLog().empty());
}

TEST_F(AreaOps, ConfigurationAreaReadAndWrite)
{
    ExpectEcuDiffers("the configuration area shares the ECU's memory with translation records 12 to 15 and has an image of its own");
    NoWritePause();
    sim.FillRandom(Space::OffChip, 74752, 56320, 21);
    ASSERT_TRUE(port.GetConfigMem());
    auto ecu = sim.ReadBytes(Space::OffChip, 74752, 56320);
    EXPECT_TRUE(std::equal(ecu.begin(), ecu.end(), port.ConfigImage.begin()));
    std::set<uint32_t> asked;
    for (const auto &r : Requests(21)) asked.insert(r.Address);
    EXPECT_EQ(asked.size(), 220u);
    EXPECT_EQ(*asked.begin(), 74752u);
    EXPECT_EQ(*asked.rbegin(), 74752u + 219 * 256);

    for (size_t i = 0; i < port.ConfigImage.size(); ++i) port.ConfigImage[i] = uint8_t(i / 256 + i);
    sim.ClearLog();
    ASSERT_TRUE(port.SetConfigMem());
    EXPECT_FALSE(port.ReadError);
    ecu = sim.ReadBytes(Space::OffChip, 74752, 56320);
    EXPECT_TRUE(std::equal(ecu.begin(), ecu.end(), port.ConfigImage.begin()));
    const auto req = Requests(22);
    ASSERT_EQ(req.size(), 220u);
    for (size_t k = 0; k < req.size(); ++k) EXPECT_EQ(req[k].Address, 74752u + 256 * k);
    // One try per block: the first unanswered block ends the write.
    Faults f;
    f.OnlyCommand = 22;
    f.DropFirst = 1;
    sim.SetFaults(f);
    sim.ClearLog();
    EXPECT_FALSE(port.SetConfigMem());
    EXPECT_TRUE(port.ReadError);
    EXPECT_EQ(Requests(22).size(), 1u);
}

// A failed block is asked for again until the area's count of failures is reached,
// each time with a request never sent before that covers it (a block read starting
// earlier; at the start of its memory, where none can, ten tries of a word read and
// ten of a byte read, and then nothing is left to ask). The ECU is silent here, so every wait may be as
// short as can be.
TEST_F(AreaOps, GiveUpCounts)
{
    auto cfg = port.LinkConfig();
    cfg.ReceiveTimeoutMs = 0;
    cfg.DrainTimeoutMs = 0;
    cfg.RetryPauseMs = 0;
    cfg.OnBlockReadPauseMs = 0;
    port.SetLinkConfig(cfg);
    Faults silent;
    silent.Silent = true;
    sim.SetFaults(silent);
    struct Case
    {
        const char *name;
        std::function<bool()> run;
        std::vector<std::pair<uint32_t, int>> requests; // first byte of the failing block, how many, in order
    };
    const Case cases[] = {
        {"parameter block", [&] { return port.GetOnChipMem(); }, {{0x13FC00, 15}}},
        {"block 2", [&] { return port.GetOnChipBlk2(); }, {{0x13F800, 16}}},
        {"block 3", [&] { return port.GetOnChipBlk3(); }, {{0x13F400, 21}}},
        {"off-chip areas 1 to 4", [&] { return port.GetOffChipMem(); },
         {{0, 21}, {0x4000, 78}, {0x8E00, 54}, {0xC400, 54}}},
        {"configuration area", [&] { return port.GetConfigMem(); }, {{74752, 219}}},
        {"translation tables", [&] { return port.GetTransMem(); }, {{71680, 15}}},
        {"old translation layout", [&] {
             port.CalBlock.UpdateFlag = 255;
             const bool ok = port.GetTransMem();
             port.CalBlock.UpdateFlag = 2;
             return ok;
         }, {{71680, 11}}},
    };
    // Every read request of each run covers the block that fails.
    auto covers = [](const Request &r, uint32_t at) {
        const uint32_t size = r.Command == 19 ? 64 : r.Command == 21 ? 256 : (r.Command == 3 || r.Command == 4) ? 2 : 1;
        return r.Address <= at && at - r.Address < size;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearLog();
        EXPECT_FALSE(c.run());
        EXPECT_TRUE(port.ReadError);
        std::vector<Request> reads;
        for (const auto &e : sim.RequestLog())
            if (e.Req.Command <= 4 || e.Req.Command == 19 || e.Req.Command == 21) reads.push_back(e.Req);
        size_t next = 0;
        for (const auto &[at, count] : c.requests) {
            int n = 0;
            while (next < reads.size() && covers(reads[next], at)) ++n, ++next;
            EXPECT_EQ(n, count) << at;
        }
        EXPECT_EQ(next, reads.size());
    }
}

// Failures count over the whole area, not per block: with the first request of each
// block after the first lost, each of them fails once, and the read gives up at the
// fifteenth.
TEST_F(AreaOps, FailuresCountOverTheWholeArea)
{
    SetReceiveTimeout(5);
    const ImageSet before = FillImagesWithStrangers();
    auto inner = sim.HandlerOf(21);
    auto seen = std::make_shared<std::set<uint32_t>>();
    auto lost = std::make_shared<std::atomic<int>>(0);
    sim.SetHandler(21, [inner, seen, lost](EcuSim &s, const Request &r) -> std::optional<QByteArray> {
        if (r.Address > 71680 && (r.Address - 71680) % 256 == 0 && seen->insert(r.Address).second) {
            ++*lost;
            return std::nullopt;
        }
        return inner(s, r);
    });
    EXPECT_FALSE(port.GetTransMem());
    RegisterBlockCommands(sim);
    const ImageSet now = Images(), ecu = EcuImagesPC();
    const BlockCount c = CompareBlocks("translations", now.trans, ecu.trans, before.trans, 256);
    EXPECT_TRUE(c.wrong.empty());
    // The fifteenth failure ended the read with the block it hit untouched.
    EXPECT_EQ(*lost, 15);
    EXPECT_EQ(c.received, 15);
    EXPECT_EQ(c.pattern.find('u'), size_t(c.received)) << c.pattern;
}

TEST_F(AreaOps, ClearingTheImages)
{
    for (bool clearConfig : {false, true}) {
        SCOPED_TRACE(clearConfig);
        port.ParameterImage.fill(1);
        port.OnChipBlock2Image.fill(2);
        port.OnChipBlock3Image.fill(3);
        port.MapImage.fill(4);
        port.ConfigImage.fill(5);
        port.TranslationData.fill(6);
        port.CalBlock.Serial = 1234;
        port.ClearECUBuffer(clearConfig);
        EXPECT_EQ(std::count(port.ParameterImage.begin(), port.ParameterImage.end(), 0), 1024);
        EXPECT_EQ(std::count(port.MapImage.begin(), port.MapImage.begin() + 50176, 0), 50176);
        EXPECT_EQ(std::count(port.MapImage.begin() + 50176, port.MapImage.end(), 4), 71680 - 50176);
        EXPECT_EQ(std::count(port.ConfigImage.begin(), port.ConfigImage.end(), clearConfig ? 0 : 5), 56320);
        EXPECT_EQ(std::count(port.OnChipBlock2Image.begin(), port.OnChipBlock2Image.end(), 2), 1078);
        EXPECT_EQ(std::count(port.OnChipBlock3Image.begin(), port.OnChipBlock3Image.end(), 3), 1024);
        EXPECT_EQ(std::count(port.TranslationData.begin(), port.TranslationData.end(), 6), 4096);
        EXPECT_EQ(port.CalBlock.Serial, 1234);
    }
    EXPECT_TRUE(sim.RequestLog().empty());
}

// Firmware 6 kept the injection mode in two places (3196 and 3468); a whole read
// brings them into step and clears the sync pulse (3197).
struct Fw6Case
{
    const char *name;
    uint8_t version, injectMode, injectionMode;
    bool repaired;
};
void PrintTo(const Fw6Case &c, std::ostream *os) { *os << c.name; }

class FirmwareSixRepair : public AreaOps, public ::testing::WithParamInterface<Fw6Case>
{
};

TEST_P(FirmwareSixRepair, InjectionModesAreBroughtIntoStep)
{
    const Fw6Case c = GetParam();
    NoWritePause();
    SetVersionBlock(sim, 161, c.version, 3, 7);
    sim.WriteByte(Space::OnChip, EcuAddress(row_InjectMode), c.injectMode);
    sim.WriteByte(Space::OnChip, EcuAddress(row_SyncPulse), 9);
    sim.WriteByte(Space::OnChip, EcuAddress(row_InjectionMode), c.injectionMode);
    ASSERT_TRUE(port.GetECUMem(false));
    EXPECT_EQ(port.ECUVersion(), c.version);
    const auto at = [&](RowId row) { return Param(port, row); };
    const auto ecu = [&](RowId row) { return sim.ReadByte(Space::OnChip, EcuAddress(row)); };
    EXPECT_EQ(at(row_InjectMode), c.repaired ? c.injectionMode : c.injectMode);
    EXPECT_EQ(at(row_SyncPulse), c.repaired ? 0 : 9);
    EXPECT_EQ(at(row_InjectionMode), c.injectionMode);
    EXPECT_EQ(ecu(row_InjectMode), at(row_InjectMode));
    EXPECT_EQ(ecu(row_SyncPulse), at(row_SyncPulse));
    EXPECT_EQ(sim.CountRequests(5) > 0, c.repaired);
}

INSTANTIATE_TEST_SUITE_P(Link, FirmwareSixRepair,
                         ::testing::Values(Fw6Case{"above5", 6, 6, 2, true}, Fw6Case{"below5AndDifferent", 6, 3, 2, true},
                                           Fw6Case{"below5AndEqual", 6, 3, 3, false},
                                           Fw6Case{"five", 6, 5, 2, false}, Fw6Case{"version20", 20, 6, 2, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A whole write skips the parameter block for a model-100 ECU unless the tune was
// made for model 100, and block 3 for models below 100.
struct SkipCase
{
    const char *name;
    uint16_t ecuModel, fileModel;
    bool parameterBlock, block3;
};
void PrintTo(const SkipCase &c, std::ostream *os) { *os << c.name; }

class WholeWriteSkips : public AreaOps, public ::testing::WithParamInterface<SkipCase>
{
};

TEST_P(WholeWriteSkips, BlocksWrittenByModel)
{
    const SkipCase c = GetParam();
    NoWritePause();
    port.SetUnitType(c.ecuModel);
    port.SetFileECUModel(c.fileModel);
    port.CalBlock.UpdateFlag = 2;
    ASSERT_TRUE(port.SetECUMem(false));
    int parameter = 0, block2 = 0, block3 = 0;
    for (const auto &r : Requests(20)) {
        if (r.Address >= 0x13FC00 && r.Address < 0x13FFC0) ++parameter;
        else if (r.Address >= 0x13F800 && r.Address < 0x13FC00) ++block2;
        else if (r.Address >= 0x13F400 && r.Address < 0x13F800) ++block3;
    }
    EXPECT_EQ(parameter, c.parameterBlock ? 15 : 0);
    EXPECT_EQ(block2, 16);
    EXPECT_EQ(block3, c.block3 ? 16 : 0);
    EXPECT_EQ(Requests(22).size(), 64u + 78 + 54 + 54 + 16); // areas 1 to 4, translation tables
}

INSTANTIATE_TEST_SUITE_P(Link, WholeWriteSkips,
                         ::testing::Values(SkipCase{"model100ForeignTune", 100, 81, false, true},
                                           SkipCase{"model100OwnTune", 100, 100, true, true},
                                           SkipCase{"model81", 81, 0, true, false},
                                           SkipCase{"model161", 161, 0, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The identity read sets the analogue scale by model, and the load source for the
// models it knows. (Off line it works from the images, as after opening a tune.)
TEST_F(AreaOps, AnalogueScaleAndLoadSourceByModel)
{
    struct Case
    {
        uint8_t model;
        float milliVolt;
        int32_t loadSource;
    };
    const Case cases[] = {{70, 0.2048f, 5}, {80, 0.2048f, 5}, {81, 0.2048f, 5},   {90, 0.5f, -1},
                          {100, 0.8192f, 5}, {161, 0.8192f, 5}, {180, 0.8192f, 5}};
    port.Attach(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.model));
        port.VersionBlockImage[0] = c.model;
        Param(port, row_LoadSource1) = 4;
        port.MilliVoltCalc = 0.5f;
        port.SetECULoadSource(-1);
        port.InitUnitVersion();
        EXPECT_EQ(port.ECUModel(), c.model);
        EXPECT_FLOAT_EQ(port.MilliVoltCalc, c.milliVolt);
        EXPECT_EQ(port.ECULoadSource(), c.loadSource);
    }
}
