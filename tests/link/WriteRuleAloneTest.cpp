// The write rule on its own, with no link: it judges writes by a source of the test's
// own (images of zeros, a held copy the test fills, a model-161 ECU whose identity the
// test confirms or not), so that what the ECU is known to hold, and nothing else,
// decides. A one-byte setting held to 0..25 and the fuel load axis, whose points rise,
// carry every case.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "EcuSession.h"
#include "TuneParts.h"
#include "TuneWords.h"
#include "WriteRule.h"
#include "accessors/AccessorTable.h"

namespace write_rule_alone_test {

namespace qa = quillon::accessors;
namespace qt = quillon::tune;
using TWire = TWriteRule::TWire;

class TFakeSource final : public TWriteRule::TSource
{
public:
    TFakeSource()
    {
        for (const qt::TPartEntry &p : qt::kParts) Images[p.Id].assign(p.ImageBytes, 0);
    }
    std::span<const uint8_t> PartImage(qt::TPartId Part) const override { return Images.at(Part); }
    const TEcuSession &Session() const override { return Held; }
    uint16_t Model() const override { return 161; }
    uint16_t Firmware() const override { return 20; }
    bool ConfirmIdentity() override
    {
        ++Confirmations;
        return Confirms;
    }

    std::map<qt::TPartId, std::vector<uint8_t>> Images;
    TEcuSession Held;
    bool Confirms = true;
    int Confirmations = 0;
};

// IgnitionDelay: one byte on chip, 0 to 25.
const uint32_t kDelay = qt::OnChipAddress(qa::RowOf(qa::row_IgnitionDelay).Location);
TWire Delay(uint8_t Value) { return {true, kDelay, {Value}}; }

// The fuel load axis off chip: words, high byte first in the ECU; each point above the
// one before it, up to the end marker.
const uint32_t kLoad = qa::RowOf(qa::row_FuelLoad).Location;
TWire Points(int First, std::vector<uint16_t> Values)
{
    TWire w{false, kLoad + uint32_t(2 * First), {}};
    for (const uint16_t v : Values) w.Bytes.insert(w.Bytes.end(), {uint8_t(v >> 8), uint8_t(v)});
    return w;
}
// The ECU known to hold the axis 60, 100, ... 380 (points 0 to 8), then end markers.
void HoldAxis(TEcuSession &S)
{
    std::vector<uint16_t> axis;
    for (int r = 0; r < 32; ++r) axis.push_back(r < 9 ? uint16_t(60 + 40 * r) : 0xFFFF);
    S.NoteHolds(false, kLoad, Points(0, axis).Bytes);
}

struct Case
{
    const char *Name;
    bool HeldAxis;                    // the ECU known to hold the axis
    std::optional<uint8_t> HeldDelay; // the ECU known to hold IgnitionDelay at this
    bool Confirms;                    // the identity read again is the held copy's
    TWire Write;
    // What comes of it: refused or not; refused as checked with others not known; the
    // ECU's own bytes of the value not known; the identity read again.
    bool Refused, Unknown, EcuUnknown;
    int Confirmations;
};

TEST(WriteRuleAlone, AWriteIsJudgedByWhatTheEcuIsKnownToHold)
{
    const Case cases[] = {
        {"a value inside its record, nothing known", false, {}, true, Delay(20), false, false, false, 0},
        {"a value outside, over a known other value", false, 10, true, Delay(26), true, false, false, 0},
        {"a value outside, the ECU's byte not known", false, {}, true, Delay(26), true, false, true, 0},
        {"a value outside the ECU holds, identity confirmed", false, 26, true, Delay(26), false, false, false, 1},
        {"a value outside the ECU held, another identity now", false, 26, false, Delay(26), true, false, true, 1},
        // Only the copy knows the points around it: the identity is read again first.
        {"a point between its known neighbours", true, {}, true, Points(5, {270}), false, false, false, 1},
        {"a point below the known point before it", true, {}, true, Points(5, {210}), true, false, false, 0},
        {"a point whose neighbours are not known", false, {}, true, Points(5, {270}), true, true, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeSource source;
        source.Confirms = c.Confirms;
        if (c.HeldAxis) HoldAxis(source.Held);
        if (c.HeldDelay) source.Held.NoteHolds(true, kDelay, std::vector<uint8_t>{*c.HeldDelay});
        TWriteRule rule(source);

        EXPECT_EQ(rule.Refuses({c.Write}), c.Refused);
        EXPECT_EQ(source.Confirmations, c.Confirmations);
        const std::vector<TWriteRule::TBreach> &refused = rule.LastRefusal();
        ASSERT_EQ(refused.size(), c.Refused ? 1u : 0u);
        if (!c.Refused) continue;
        EXPECT_EQ(refused[0].Unknown, c.Unknown);
        EXPECT_EQ(refused[0].EcuUnknown, c.EcuUnknown);
        // The tuner is told to read the ECU exactly where its bytes are not known: in the
        // head for a value checked with others not known, on a line of its own for a
        // value outside its record.
        const QString text = TWriteRule::RefusalText(refused);
        EXPECT_TRUE(text.startsWith(QLatin1String("Nothing was sent to the ECU: "))) << text.toStdString();
        EXPECT_EQ(text.contains(QLatin1String("read the ECU first")), c.EcuUnknown) << text.toStdString();
        EXPECT_EQ(TWriteRule::RefusalHead(refused).contains(QLatin1String("checked with others not known")), c.Unknown);
        EXPECT_EQ(text.endsWith(TWriteRule::ReadEcuFirstText()), c.EcuUnknown && !c.Unknown) << text.toStdString();
    }
}

// Points 5 and 6 lowered together (260, 300 -> 230, 240) keep the axis rising; point 6
// alone at 240, under point 5's 260, would not. The ECU between the blocks of one write
// is not what the write was judged for.
TEST(WriteRuleAlone, ABlockOfAWriteJudgedWholePassesUntilTheWholeWriteEnds)
{
    TFakeSource source;
    HoldAxis(source.Held);
    TWriteRule rule(source);
    const TWire whole = Points(5, {230, 240}), block = Points(6, {240}), otherBytes = Points(6, {250});
    ASSERT_TRUE(rule.Breaches({whole}).empty());
    ASSERT_FALSE(rule.Breaches({block}).empty());

    rule.OpenWhole();
    EXPECT_TRUE(rule.Refuses({block})) << "passed before the write it belongs to was judged";
    EXPECT_FALSE(rule.Refuses({whole}));
    EXPECT_FALSE(rule.Refuses({block}));
    EXPECT_TRUE(rule.Refuses({otherBytes})) << "other bytes at the same place are judged";
    {
        const TWriteRule::TWhole inner(rule);
        EXPECT_FALSE(rule.Refuses({block}));
        EXPECT_TRUE(rule.LastRefusal().empty());
    }
    EXPECT_FALSE(rule.Refuses({block})) << "the outer write is still open";
    rule.CloseWhole();
    EXPECT_TRUE(rule.Refuses({block}));

    // The next whole write starts with nothing judged.
    const TWriteRule::TWhole next(rule);
    EXPECT_TRUE(rule.Refuses({block}));
}

// Bytes 14-15 and 23-24 of an aux output's record are a word or two bytes as its mode
// says: where the ECU's mode byte is not known, neither is what those bytes hold, so a
// threshold written there asks for the ECU to be read first, on every output.
TEST(WriteRuleAlone, AnAuxOutputsModeFollowingBytesAreNotKnownWhereItsModeIsNot)
{
    const qt::TPartEntry &block = qt::PartOf(qt::TPartId::Parameter);
    const std::vector<uint8_t> zeros(block.Bytes, 0);
    const std::span<const uint8_t> held(zeros);
    for (size_t n = 0; n < 8; ++n) {
        const size_t mode = qt::AuxOutRecordOffset(n);
        ASSERT_LT(mode + 25, block.Bytes);
        const TWire threshold{true, block.Address + uint32_t(mode + 14), {5}};
        for (const bool modeKnown : {true, false}) {
            SCOPED_TRACE("aux output " + std::to_string(n + 1) + (modeKnown ? ", its mode known" : ", its mode not known"));
            TFakeSource source;
            source.Held.NoteHolds(true, block.Address, held.first(mode));
            if (modeKnown) source.Held.NoteHolds(true, block.Address + uint32_t(mode), held.subspan(mode, 1));
            source.Held.NoteHolds(true, block.Address + uint32_t(mode + 1), held.subspan(mode + 1));
            TWriteRule rule(source);
            const bool refused = rule.Refuses({threshold});
            EXPECT_EQ(refused && TWriteRule::RefusalText(rule.LastRefusal()).contains(QLatin1String("read the ECU first")),
                      !modeKnown);
        }
    }
}

} // namespace write_rule_alone_test
