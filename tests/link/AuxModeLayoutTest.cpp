// An aux output's mode decides which bytes of its 48-byte record make words (the cold
// idle speed at 14 only in idle control, the idle vacuum at 23 unless a duty table
// holds those bytes) and which fields are held to their records (the idle-control
// fields in idle control). A mode set on line, for every pair of modes each output
// offers on models 81 and 161: the ECU ends with the new mode and every field the new
// mode holds inside its record (a field whose bytes meant something else and read
// outside it starts at its record's lowest value; one inside keeps what the ECU holds);
// no other byte of the ECU moves; the image reads as the ECU holds; nothing is pending.

#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <string>
#include <vector>

#include "EcuImagesFixture.h"
#include "ImageGate.h"
#include "ParamImage.h"
#include "accessors/AccessorRecord.h"
#include "accessors/AccessorRegistry.h"

namespace aux_mode_layout_test {

namespace qa = quillon::accessors;
using quillon::ecusim::Space;
using quillon::test::EcuAddress;
using quillon::test::Loc;
using namespace quillon::accessors;

constexpr RowId kModeRows[8] = {row_AuxOut1Mode, row_AuxOut2Mode, row_AuxOut3Mode, row_AuxOut4Mode,
                                row_AuxOut5Mode, row_AuxOut6Mode, row_AuxOut7Mode, row_AuxOut8Mode};
constexpr size_t kRecordSize = 48;

// What the record holds in the ECU (its order) before the mode changes, but the mode.
// Two fillings: the idle fields' bytes as another mode left them (bytes 14 and 15 a
// threshold pair that reads 2760 rpm as one word, a stepper speed no list has, a duty
// cell where the control motor goes), or inside the idle records already.
std::array<uint8_t, kRecordSize> Filling(bool Foreign)
{
    std::array<uint8_t, kRecordSize> r{};
    for (size_t i = 0; i < kRecordSize; ++i) r[i] = uint8_t(7 * i + 30); // thresholds and duty cells
    r[1] = 0;                                                        // not reverse acting
    r[2] = 1;                                                        // manual idle control
    r[3] = 0x03, r[4] = 0x84;                                        // target idle 900 rpm
    r[7] = 0, r[8] = 200;                                            // 200 steps
    r[10] = 1;                                                       // TPS detects idle
    r[21] = uint8_t(qa::kChannelFrequencyDivisors[0]);
    r[6] = Foreign ? 100 : 12;
    r[14] = Foreign ? 10 : 3, r[15] = Foreign ? 200 : 32; // 2760 or 800 rpm as a word
    r[22] = Foreign ? 128 : 1;
    r[23] = 1, r[24] = 44;
    return r;
}

// What the ECU should hold after the change from mode From to To.
std::array<uint8_t, kRecordSize> Expected(std::array<uint8_t, kRecordSize> Ecu, uint8_t From, uint8_t To)
{
    Ecu[0] = To;
    if (To != 12 || From == 12) return Ecu;
    if ((Ecu[14] << 8 | Ecu[15]) > 1800) Ecu[14] = Ecu[15] = 0;
    if (Ecu[6] != 6 && Ecu[6] != 12 && Ecu[6] != 24) Ecu[6] = 6;
    if (Ecu[22] > 1) Ecu[22] = 0;
    return Ecu;
}

class AuxModeLayout : public EcuImages, public ::testing::WithParamInterface<uint8_t>
{
protected:
    void SetUp() override
    {
        EcuImages::SetUp();
        Prepare(GetParam(), 0, 2);
        port.SetWriteRuleForTransportTests(true);
        // The same writes again and again (a mode, a field at its lowest value) to a
        // simulator that forges no late reply: a short horizon keeps their read-backs
        // from waiting for a way of asking.
        SetReplyHorizon(100);
        // Four cylinders: on model 81 outputs 5 to 8 keep the modes they are given.
        sim.WriteByte(Space::OnChip, EcuAddress(row_NumberOfCylinders), 4);
        quillon::test::Param(port, row_NumberOfCylinders) = 4;
        const uint8_t four = 4;
        port.NoteEcuHolds(true, EcuAddress(row_NumberOfCylinders), std::span<const uint8_t>(&four, 1));
        port.OnWriteRefused = [this](const std::vector<quillon::gate::TBreach> &Refused) {
            refused += TVykComPort::RefusalText(Refused).toStdString();
        };
    }
    // The record as the ECU holds it, in the image (the PC's order) and known to the link.
    void Plant(int Output, const std::array<uint8_t, kRecordSize> &Record)
    {
        const uint32_t at = EcuAddress(kModeRows[Output - 1]);
        sim.WriteBytes(Space::OnChip, at, std::vector<uint8_t>(Record.begin(), Record.end()));
        port.NoteEcuHolds(true, at, Record);
        std::vector<uint8_t> block(port.ParameterImage.begin(), port.ParameterImage.end());
        TVykComPort::SwapOnChipBlock(1, block);
        const size_t off = Loc(kModeRows[Output - 1]) - TVykComPort::ParameterFirstLoc;
        std::copy(Record.begin(), Record.end(), block.begin() + std::ptrdiff_t(off));
        TVykComPort::SwapOnChipBlock(1, block);
        std::copy(block.begin(), block.end(), port.ParameterImage.begin());
    }
    std::array<uint8_t, kRecordSize> EcuRecord(int Output)
    {
        const std::vector<uint8_t> v = sim.ReadBytes(Space::OnChip, EcuAddress(kModeRows[Output - 1]), kRecordSize);
        std::array<uint8_t, kRecordSize> r{};
        std::copy(v.begin(), v.end(), r.begin());
        return r;
    }
    // The ECU's parameter block in the PC's order.
    std::vector<uint8_t> EcuParameters() { return OnChipPC(1, 0x13FC00, 1024); }
    // The rows of the output's record the ECU's memory holds outside their records, as
    // the write rule judges them (a blank counts as a value).
    std::vector<std::string> OutsideRecords(int Output)
    {
        const std::vector<uint8_t> ecu = EcuParameters();
        quillon::gate::TImageParts parts;
        parts.Parameter = ecu;
        parts.Model = GetParam();
        parts.Version = port.ECUVersion();
        parts.BlankIsValue = true;
        const uint32_t first = Loc(kModeRows[Output - 1]);
        std::vector<std::string> out;
        for (const qa::Row &r : qa::kRows) {
            const bool onChip = r.kind == qa::Kind::ON8 || r.kind == qa::Kind::ON16;
            if (!onChip || r.Location < first || r.Location >= first + kRecordSize) continue;
            for (const quillon::gate::TBreach &b : quillon::gate::CheckRow(parts, r)) out.push_back(b.Text().toStdString());
        }
        return out;
    }
    std::string refused;
};

TEST_P(AuxModeLayout, EveryModePairLeavesTheRecordInsideItsRecordsAndTheImageAsTheEcuHoldsIt)
{
    const uint8_t model = GetParam();
    int pairs = 0;
    for (int n = 1; n <= 8; ++n) {
        const qa::Row &modeRow = qa::RowOf(kModeRows[n - 1]);
        const std::span<const uint16_t> modes = qa::ListOn(modeRow, model);
        ASSERT_FALSE(modes.empty());
        const std::string setter = "SetAuxOut" + std::to_string(n) + "Mode";
        const TAccessorPair *pair = qa::FindAccessor(setter);
        ASSERT_NE(pair, nullptr) << setter;
        const size_t off = modeRow.Location - TVykComPort::ParameterFirstLoc;
        for (const uint16_t from : modes)
            for (const uint16_t to : modes) {
                if (from == to) continue;
                ++pairs;
                const bool foreign = (from + to + n) % 2 == 0;
                SCOPED_TRACE("output " + std::to_string(n) + ", mode " + std::to_string(from) + " to " + std::to_string(to) +
                             (foreign ? ", idle bytes as another mode left them" : ", idle bytes inside their records"));
                std::array<uint8_t, kRecordSize> before = Filling(foreign);
                before[0] = uint8_t(from);
                Plant(n, before);
                const std::vector<uint8_t> ecuBefore = sim.ReadBytes(Space::OnChip, 0x13FC00, 1024);
                refused.clear();
                (port.*(pair->Set))(to);
                EXPECT_FALSE(port.WriteError) << refused;
                const std::array<uint8_t, kRecordSize> want = Expected(before, uint8_t(from), uint8_t(to));
                ASSERT_EQ(EcuRecord(n), want) << refused;
                // No byte outside the record moved.
                std::vector<uint8_t> ecuAfter = sim.ReadBytes(Space::OnChip, 0x13FC00, 1024);
                std::copy(before.begin(), before.end(), ecuAfter.begin() + std::ptrdiff_t(off));
                EXPECT_EQ(ecuAfter, ecuBefore);
                EXPECT_EQ(OutsideRecords(n), std::vector<std::string>{});
                // The image reads the record as the ECU holds it, and nothing waits.
                const std::vector<uint8_t> ecu = EcuParameters();
                ASSERT_TRUE(std::equal(ecu.begin() + std::ptrdiff_t(off), ecu.begin() + std::ptrdiff_t(off + kRecordSize),
                                       port.ParameterImage.begin() + std::ptrdiff_t(off)));
                ASSERT_EQ(port.UnsentBytes(), 0u);
            }
    }
    EXPECT_GT(pairs, 0);
}

INSTANTIATE_TEST_SUITE_P(Models, AuxModeLayout, ::testing::Values(uint8_t(81), uint8_t(161)),
                         [](const auto &Info) { return "Model" + std::to_string(Info.param); });

} // namespace aux_mode_layout_test
