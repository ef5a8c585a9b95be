// The limits of parameters whose controls take fewer values than their kind holds,
// written out here apart from the records they check: each value its control offers
// passes the image gate, the value next past each end is refused, and so is each value
// between a list's values. A record widened or narrowed by one fails here even though
// the generated sweeps, which read the records, would follow it.

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <vector>

#include "ByteCodec.h"
#include "ImageGate.h"
#include "link/accessors/AccessorRecord.h"

namespace record_limits_test {

namespace qa = quillon::accessors;
using quillon::gate::CheckImage;
using quillon::gate::TImageParts;

struct TLimitCase
{
    qa::RowId Row;
    uint32_t Low, High;                   // the control's range
    std::vector<uint32_t> List;           // or its list of values
    uint32_t Example;                     // a value a tune was found to carry in (refused,
                                          // except a 0 where the record takes the blank 0)
    std::vector<std::pair<uint32_t, uint8_t>> Before{}; // bytes the case needs set first
};

// Model 180: every row below takes values on it.
constexpr uint16_t kModel = 180;
constexpr uint32_t kAux1 = 3552; // aux output 1's record; mode 12 is idle control

const std::vector<TLimitCase> &Cases()
{
    static const std::vector<TLimitCase> cases{
        {qa::row_NumberOfCylinders, 3, 8, {3, 4, 6, 8}, 5},
        {qa::row_InjectMode, 0, 5, {}, 9},
        {qa::row_AntiLagMode, 0, 2, {}, 99},
        {qa::row_FuelTrim, 0, 200, {}, 255},
        {qa::row_TriggerSensor, 0, 1, {}, 200},
        {qa::row_TargetAFR, 115, 158, {}, 0},
        {qa::row_CanBaud, 1, 15, {1, 3, 7, 15}, 2},
        {qa::row_Inj1TrimOutput1, 70, 130, {}, 0},
        {qa::row_UseFlexFuel, 0, 1, {}, 200},
        {qa::row_CAMTiming1, 0, 7200, {}, 65535},
        {qa::row_IdleSetPoint, 0, 32000, {}, 65535},
        {qa::row_AuxOut1TargetIdle, 0, 1800, {}, 65535},
        {qa::row_AuxOut1PWMFreq, 15, 255, {}, 0},
        {qa::row_TCDuration, 1, 60000, {}, 0},
        {qa::row_AntiLagMap, 2, 190, {}, 0},
        {qa::row_BattVoltComp, 0, 79, {}, 200},
        {qa::row_FuelOverride, 0, 1000, {}, 65535},
        {qa::row_AuxOut1StepperSpeed, 6, 24, {6, 12, 24}, 0, {{kAux1, 12}}},
        {qa::row_ColdIdleSpeed1, 0, 1800, {}, 1801, {{kAux1, 12}}},
    };
    return cases;
}

// Every part of an image, each value at the lowest its record allows.
struct TImage
{
    std::vector<uint8_t> param = std::vector<uint8_t>(1024), block2 = std::vector<uint8_t>(1078),
                         block3 = std::vector<uint8_t>(1024), map = std::vector<uint8_t>(71680);

    TImage()
    {
        for (const qa::Row &r : qa::kRows) {
            if (!qa::HasImage(r) || r.kind == qa::Kind::PC || r.rules.order != qa::Order::None) continue;
            const std::span<const uint16_t> list = qa::ListOn(r, kModel);
            const uint32_t low = r.rules.list.empty() ? qa::RangeOf(r).low : list.front();
            ForEachCell(r, [&](uint32_t Loc) { Set(r, Loc, low); });
        }
    }
    TImageParts Parts() const
    {
        TImageParts p;
        p.Parameter = param;
        p.Block2 = block2;
        p.Block3 = block3;
        p.Map = map;
        p.Model = kModel;
        return p;
    }
    template <class F> static void ForEachCell(const qa::Row &r, F &&Each)
    {
        const uint32_t columns = r.form == qa::Form::Value ? 1 : r.shape.columns;
        const uint32_t rows = r.form == qa::Form::Cell && r.shape.rows > 0 ? r.shape.rows : 1;
        for (uint32_t b = 0; b < rows; ++b)
            for (uint32_t a = 0; a < columns; ++a) Each(r.Location + r.shape.step1 * a + r.shape.step2 * b);
    }
    std::span<uint8_t> At(const qa::Row &r, uint32_t loc)
    {
        const size_t n = qa::IsWord(r.kind) ? 2 : 1;
        auto in = [&](std::vector<uint8_t> &v, size_t off) {
            return off + n <= v.size() ? std::span<uint8_t>(v).subspan(off, n) : std::span<uint8_t>();
        };
        if (r.kind == qa::Kind::OFF8 || r.kind == qa::Kind::OFF16) return in(map, loc);
        if (loc >= qa::kBlock2First) return in(block2, loc - qa::kBlock2First);
        if (loc >= qa::kBlock3First) return in(block3, loc - qa::kBlock3First);
        return in(param, loc - qa::kParamFirst);
    }
    void Set(const qa::Row &r, uint32_t loc, uint32_t v)
    {
        const std::span<uint8_t> b = At(r, loc);
        if (b.size() == 2) quillon::SetU16LE(b, 0, uint16_t(v));
        else if (b.size() == 1) b[0] = uint8_t(v);
    }
};

// The names of the breaches the gate finds with one value of the case's row changed:
// its first cell, or (a table) its last.
std::vector<QString> BreachesWith(const TLimitCase &c, uint32_t Value, bool LastCell)
{
    // Each value starts from a copy of the one base image: making it walks every cell.
    static const TImage base;
    TImage image = base;
    for (const auto &[loc, byte] : c.Before) image.param[loc - qa::kParamFirst] = byte;
    const qa::Row &r = qa::RowOf(c.Row);
    uint32_t loc = r.Location;
    if (LastCell && r.form == qa::Form::Cell)
        loc += r.shape.step1 * (r.shape.columns - 1) + (r.shape.rows > 0 ? r.shape.step2 * (r.shape.rows - 1) : 0);
    image.Set(r, loc, Value);
    std::vector<QString> names;
    for (const quillon::gate::TBreach &b : CheckImage(image.Parts())) names.push_back(b.Name);
    return names;
}

TEST(RecordLimits, TheBaseImageIsInsideEveryRecord)
{
    TImage image;
    for (const quillon::gate::TBreach &b : CheckImage(image.Parts())) ADD_FAILURE() << b.Text().toStdString();
}

TEST(RecordLimits, EachControlsValuesPassAndTheNextPastEachEndIsRefused)
{
    for (const TLimitCase &c : Cases()) {
        const qa::Row &r = qa::RowOf(c.Row);
        const std::string name(qa::RowName(r));
        const uint32_t kindHigh = qa::IsWord(r.kind) ? 0xFFFF : 0xFF;
        std::vector<uint32_t> good = c.List.empty() ? std::vector<uint32_t>{c.Low, c.High} : c.List;
        // Where the control starts above 0, the record takes 0 as well (the blank value).
        const bool blank = c.Low > 0;
        std::vector<uint32_t> bad;
        if (c.Example != 0 || !blank) bad.push_back(c.Example);
        else good.push_back(0);
        if (c.Low > 1) bad.push_back(c.Low - 1);
        if (c.High < kindHigh) bad.push_back(c.High + 1);
        if (c.Low == 1) good.push_back(0);
        for (size_t i = 0; i + 1 < c.List.size(); ++i)
            for (uint32_t v = c.List[i] + 1; v < c.List[i + 1]; ++v) bad.push_back(v);
        for (const bool last : {false, true}) {
            for (const uint32_t v : good)
                EXPECT_TRUE(BreachesWith(c, v, last).empty()) << name << " holding " << v << " was refused";
            for (const uint32_t v : bad) {
                const std::vector<QString> found = BreachesWith(c, v, last);
                EXPECT_EQ(found.size(), 1u) << name << " holding " << v << " passed the gate";
                if (!found.empty()) {
                    EXPECT_TRUE(found.front().startsWith(QString::fromStdString(name))) << found.front().toStdString();
                }
            }
        }
    }
}

// An idle-control field means nothing while its output is in another mode: its bytes
// are the other mode's (here the on/off thresholds), which any value may fill.
TEST(RecordLimits, AnIdleFieldIsHeldOnlyInIdleMode)
{
    TLimitCase c{qa::row_ColdIdleSpeed1, 0, 1800, {}, 0xC8C8};
    EXPECT_TRUE(BreachesWith(c, 0xC8C8, false).empty());
    c.Before = {{kAux1, 12}};
    EXPECT_EQ(BreachesWith(c, 0xC8C8, false).size(), 1u);
}

// A breach names the list a value had to be one of.
TEST(RecordLimits, AListIsNamedInTheBreach)
{
    TImage image;
    image.Set(qa::RowOf(qa::row_NumberOfCylinders), qa::RowOf(qa::row_NumberOfCylinders).Location, 5);
    const std::vector<quillon::gate::TBreach> found = CheckImage(image.Parts());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().Text(), QStringLiteral("NumberOfCylinders holds 5, outside one of 3, 4, 6, 8 (or 0)"));
}

} // namespace record_limits_test
