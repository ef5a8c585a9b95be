#pragma once
// A simulated ECU of a given model, attached through the version probe, and the
// comparisons of the link's images with the ECU's memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "LinkFixture.h"
#include "RecordImage.h"

// A simulated ECU of a given model, attached through the version probe.
class EcuImages : public LinkFixture
{
protected:
    using Space = quillon::ecusim::Space;
    void Prepare(uint8_t model, uint8_t level, uint8_t updateFlag)
    {
        SetVersionBlock(sim, model, 20, 3, 7);
        SetCalibration(sim, level, updateFlag);
        port.Attach(false);
        // The probe is one request with one receive; as the reconnect timer would,
        // probe again when a loaded machine kept the answer away.
        const bool valid = model == 81 || model == 161;
        for (int probe = 0; probe < 5 && !port.UnitAttached(); ++probe) {
            port.GetJOTVersion();
            if (!valid) break;
        }
        ASSERT_EQ(port.UnitAttached(), valid);
        port.GetCalMem();
        sim.ClearLog();
    }

    // The sim's memory in the PC's order, for comparison with the images.
    std::vector<uint8_t> OnChipPC(int blk, uint32_t base, size_t n)
    {
        auto v = sim.ReadBytes(Space::OnChip, base, n);
        TVykComPort::SwapOnChipBlock(blk, v);
        return v;
    }
    std::vector<uint8_t> MapPC()
    {
        auto v = sim.ReadBytes(Space::OffChip, 0, 64000);
        TVykComPort::SwapOffChipArea1(std::span<uint8_t>(v).first(16384));
        return v;
    }
    void ExpectImagesEqualSim()
    {
        auto param = OnChipPC(1, 0x13FC00, 1024);
        for (size_t i = 0; i < 960; ++i) {
            ASSERT_EQ(param[i], port.ParameterImage[i]) << "parameter location " << 3072 + i;
        }
        auto b2 = OnChipPC(2, 0x13F800, 1078);
        EXPECT_TRUE(std::equal(b2.begin(), b2.begin() + 1024, port.OnChipBlock2Image.begin()));
        auto b3 = OnChipPC(3, 0x13F400, 1024);
        EXPECT_TRUE(std::equal(b3.begin(), b3.end(), port.OnChipBlock3Image.begin()));
        auto map = MapPC();
        EXPECT_TRUE(std::equal(map.begin(), map.end(), port.MapImage.begin()));
        auto tr = sim.ReadBytes(Space::OffChip, 71680, 4096);
        EXPECT_TRUE(std::equal(tr.begin(), tr.end(), port.TranslationData.begin()));
    }
    // Random memory holds values outside their records, which no write may send anew
    // (a map command that moves one is refused): tests of what the tuner's commands
    // send first bring the ECU's settings, maps and axes inside their records. The
    // translation records are left as they are.
    void KeepEcuToRecords()
    {
        ASSERT_TRUE(port.GetECUMem(false));
        const auto copy = [](const auto &Image) { return std::vector<uint8_t>(Image.begin(), Image.end()); };
        const std::vector<uint8_t> param = copy(port.ParameterImage), b2 = copy(port.OnChipBlock2Image),
                                   b3 = copy(port.OnChipBlock3Image), map = copy(port.MapImage),
                                   translations = copy(port.TranslationData);
        quillon::test::KeepToRecords(port);
        std::copy(translations.begin(), translations.end(), port.TranslationData.begin());
        // Only the bytes the records changed are written, in the ECU's byte order.
        const auto put = [&](Space S, uint32_t Address, std::vector<uint8_t> Before, std::vector<uint8_t> After,
                             const auto &Turn) {
            Turn(Before);
            Turn(After);
            for (size_t i = 0; i < After.size(); ++i)
                if (Before[i] != After[i]) sim.WriteByte(S, Address + uint32_t(i), After[i]);
            // What the read made known follows: the link knows what the ECU holds now.
            port.NoteEcuHolds(S == Space::OnChip, Address, After);
        };
        const auto onChip = [](int Blk) { return [Blk](std::vector<uint8_t> &V) { TVykComPort::SwapOnChipBlock(Blk, V); }; };
        put(Space::OnChip, 0x13FC00, param, copy(port.ParameterImage), onChip(1));
        put(Space::OnChip, 0x13F800, b2, copy(port.OnChipBlock2Image), onChip(2));
        put(Space::OnChip, 0x13F400, b3, copy(port.OnChipBlock3Image), onChip(3));
        put(Space::OffChip, 0, map, copy(port.MapImage),
            [](std::vector<uint8_t> &V) { TVykComPort::SwapOffChipArea1(std::span<uint8_t>(V).first(16384)); });
    }

    void FillEcu()
    {
        sim.FillRandom(Space::OnChip, 0x13F400, 0xBC0, 11); // blocks 3, 2 and the parameter block
        sim.FillRandom(Space::OffChip, 0, 71680, 12);
        // Translation records already at resolution 4, so the read leaves them alone.
        sim.FillRandom(Space::OffChip, 71680, 4096, 13);
        for (uint32_t r = 0; r < 16; ++r) sim.WriteByte(Space::OffChip, 71680 + 256 * r + 178, 4);
        // Keep the identity blocks valid (the random fill covered the calibration block).
        SetCalibration(sim, 221, 2);
    }

    // How the blocks of an image compare with the ECU's memory and with the image
    // before a transfer: each block is either the ECU's or untouched, never anything else.
    struct BlockCount
    {
        int received = 0, unchanged = 0;
        std::vector<std::string> wrong; // area and block number
        std::string pattern;            // one letter a block: r received, u unchanged, x wrong
        void Add(const BlockCount &o)
        {
            received += o.received;
            unchanged += o.unchanged;
            wrong.insert(wrong.end(), o.wrong.begin(), o.wrong.end());
            pattern += o.pattern;
        }
    };
    static BlockCount CompareBlocks(const char *area, std::span<const uint8_t> image, std::span<const uint8_t> ecu,
                                    std::span<const uint8_t> before, size_t blockSize)
    {
        BlockCount c;
        for (size_t b = 0; b * blockSize < image.size(); ++b) {
            const size_t n = std::min(blockSize, image.size() - b * blockSize);
            auto block = [&](std::span<const uint8_t> v) { return v.subspan(b * blockSize, n); };
            auto same = [](std::span<const uint8_t> x, std::span<const uint8_t> y) {
                return std::equal(x.begin(), x.end(), y.begin(), y.end());
            };
            if (same(block(image), block(ecu))) {
                ++c.received;
                c.pattern += 'r';
            } else if (same(block(image), block(before))) {
                ++c.unchanged;
                c.pattern += 'u';
            } else {
                c.wrong.push_back(std::string(area) + " block " + std::to_string(b));
                c.pattern += 'x';
            }
        }
        return c;
    }

    // The images a whole read fills, as they are now.
    struct ImageSet
    {
        std::vector<uint8_t> param, b2, b3, map, trans;
    };
    ImageSet Images() const
    {
        return {std::vector<uint8_t>(port.ParameterImage.begin(), port.ParameterImage.begin() + 960),
                std::vector<uint8_t>(port.OnChipBlock2Image.begin(), port.OnChipBlock2Image.begin() + 1024),
                std::vector<uint8_t>(port.OnChipBlock3Image.begin(), port.OnChipBlock3Image.end()),
                std::vector<uint8_t>(port.MapImage.begin(), port.MapImage.begin() + 64000),
                std::vector<uint8_t>(port.TranslationData.begin(), port.TranslationData.end())};
    }
    // The ECU's memory behind those images, in the PC's order.
    ImageSet EcuImagesPC()
    {
        auto param = OnChipPC(1, 0x13FC00, 1024);
        param.resize(960);
        auto b2 = OnChipPC(2, 0x13F800, 1078);
        b2.resize(1024);
        return {param, b2, OnChipPC(3, 0x13F400, 1024), MapPC(),
                sim.ReadBytes(Space::OffChip, 71680, 4096)};
    }
    // Block by block after a whole read, against the images before it.
    BlockCount CompareWholeRead(const ImageSet &before)
    {
        const ImageSet now = Images(), ecu = EcuImagesPC();
        BlockCount c;
        c.Add(CompareBlocks("parameter", now.param, ecu.param, before.param, 64));
        c.Add(CompareBlocks("block 2", now.b2, ecu.b2, before.b2, 64));
        c.Add(CompareBlocks("block 3", now.b3, ecu.b3, before.b3, 64));
        c.Add(CompareBlocks("maps", now.map, ecu.map, before.map, 256));
        c.Add(CompareBlocks("translations", now.trans, ecu.trans, before.trans, 256));
        return c;
    }
    // Fills the images with bytes the ECU does not hold, so a block left untouched
    // tells itself apart from one received (translation records keep resolution 4).
    // Returns the images so filled.
    ImageSet FillImagesWithStrangers()
    {
        port.ParameterImage.fill(0xEE);
        port.OnChipBlock2Image.fill(0xEE);
        port.OnChipBlock3Image.fill(0xEE);
        port.MapImage.fill(0xEE);
        port.TranslationData.fill(0xEE);
        for (size_t r = 0; r < 16; ++r) port.TranslationData[r * 256 + 178] = 4;
        return Images();
    }
};

// A model-161 ECU whose memory is filled with random bytes, attached.
class FilledEcu : public EcuImages
{
protected:
    void SetUp() override
    {
        EcuImages::SetUp();
        SetVersionBlock(sim, 161, 20, 3, 7);
        FillEcu();
        Prepare(161, 0, 2);
    }
};
