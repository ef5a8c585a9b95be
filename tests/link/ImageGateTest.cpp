// The image gate against the parameter records: a sweep generated from the records,
// one test per form of row, and the translation records' rules.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "ByteCodec.h"
#include "ImageGate.h"
#include "SweepWalks.h"
#include "TranslationRecord.h"
#include "link/accessors/AccessorRecord.h"
#include "link/accessors/AccessorRules.h"

namespace image_gate_test_cases {

namespace qa = quillon::accessors;
namespace tr = quillon::translation;
using quillon::gate::CheckImage;
using quillon::gate::TBreach;
using quillon::gate::TImageParts;

// An image of every part, all zero: inside every record (a record whose control starts
// above 0 takes the blank 0 as well).
struct Image
{
    std::vector<uint8_t> param = std::vector<uint8_t>(1024), block2 = std::vector<uint8_t>(1078),
                         block3 = std::vector<uint8_t>(1024), map = std::vector<uint8_t>(71680),
                         trans = std::vector<uint8_t>(4096);
    uint16_t model = 100;
    uint16_t version = 255; // the newest firmware: every record at its widest
    TImageParts Parts() const
    {
        TImageParts p;
        p.Parameter = param;
        p.Block2 = block2;
        p.Block3 = block3;
        p.Map = map;
        p.Translations = trans;
        p.Model = model;
        p.Version = version;
        return p;
    }

    // The bytes of one value of a row, or an empty span when no part holds it.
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
        const auto b = At(r, loc);
        ASSERT_FALSE(b.empty());
        if (b.size() == 2) quillon::SetU16LE(b, 0, uint16_t(v));
        else b[0] = uint8_t(v);
    }
};

// The last value of a row's table.
uint32_t LastLocation(const qa::Row &r)
{
    if (r.form == qa::Form::Value) return r.Location;
    const uint32_t rows = r.form == qa::Form::Cell && r.shape.rows > 0 ? r.shape.rows : 1;
    return r.Location + r.shape.step1 * (r.shape.columns - 1) + r.shape.step2 * (rows - 1);
}

std::string Name(const qa::Row &r) { return std::string(qa::RowName(r)); }

// Every row of the form whose record is narrower than its kind: its first and last
// value one past each end of the range are refused, by name and value, and so is 0
// where the record neither starts at it nor takes it as its blank; each end itself
// is taken.
// Each value checks a whole image, so under the sanitizers the rows are a sample
// (SweepWalks).
void SweepForm(qa::Form form)
{
    std::vector<const qa::Row *> rows;
    for (const qa::Row &r : qa::kRows) {
        if (r.form != form || !qa::HasImage(r) || r.kind == qa::Kind::PC) continue;
        if (qa::RangeOf(r) == qa::KindRange(r)) continue;
        rows.push_back(&r);
    }
    EXPECT_GT(rows.size(), 0u);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!quillon::test::SweepWalks(int(i), int(rows.size()))) continue;
        const qa::Row &r = *rows[i];
        const uint16_t model = qa::TakesValuesOn(r, 100) ? 100 : 80; // a model the row takes values on
        // A list's ends on the model; its values between them: RecordLimitsTest.
        const std::span<const uint16_t> list = qa::ListOn(r, model);
        const qa::RawRange range = r.rules.list.empty() ? qa::RangeOf(r) : qa::RawRange{list.front(), list.back()};
        const QString allowed = r.rules.list.empty() ? QStringLiteral("%1 to %2").arg(range.low).arg(range.high)
                                                     : QStringLiteral("one of %1").arg(range.low);
        for (const uint32_t loc : {r.Location, LastLocation(r)}) {
            std::vector<uint32_t> outside;
            if (range.high < qa::KindRange(r).high) outside.push_back(range.high + 1);
            // Below the first value, except the blank 0 a record may take.
            if (range.low > 0 && !(range.low == 1 && r.rules.limit.blank)) outside.push_back(range.low - 1);
            // 0 itself, where it is neither a value of the record nor its blank.
            if (range.low > 1 && !r.rules.limit.blank) outside.push_back(0);
            for (const uint32_t v : outside) {
                SCOPED_TRACE(Name(r) + " at " + std::to_string(loc) + " holding " + std::to_string(v));
                Image img;
                img.model = model;
                if (r.rules.idleRecordLoc) img.param[r.rules.idleRecordLoc - qa::kParamFirst] = qa::kIdleControlMode;
                img.Set(r, loc, v);
                const std::vector<TBreach> b = CheckImage(img.Parts());
                ASSERT_EQ(b.size(), 1u);
                EXPECT_TRUE(b[0].Name.startsWith(QString::fromStdString(Name(r)))) << b[0].Text().toStdString();
                EXPECT_EQ(b[0].Value, QString::number(v));
                EXPECT_TRUE(b[0].Text().contains(allowed)) << b[0].Text().toStdString();
            }
            for (const uint32_t v : {range.low, range.high}) {
                SCOPED_TRACE(Name(r) + " holding its end " + std::to_string(v));
                Image img;
                img.model = model;
                if (r.rules.idleRecordLoc) img.param[r.rules.idleRecordLoc - qa::kParamFirst] = qa::kIdleControlMode;
                img.Set(r, loc, v);
                EXPECT_TRUE(CheckImage(img.Parts()).empty());
            }
        }
    }
}

TEST(ImageGate, SettingsOutsideTheirRecordsAreRefused) { SweepForm(qa::Form::Value); }
TEST(ImageGate, MapAndCurveCellsOutsideTheirRecordsAreRefused) { SweepForm(qa::Form::Cell); }

TEST(ImageGate, AnAllZeroImageIsInsideEveryRecord)
{
    Image img;
    EXPECT_TRUE(CheckImage(img.Parts()).empty());
    img.model = 80;
    EXPECT_TRUE(CheckImage(img.Parts()).empty());
}

// Every axis: a point below the one before it is refused; equal points, the end
// marker and whatever follows it are taken.
TEST(ImageGate, AxesRiseUpToTheirEndMarker)
{
    int axes = 0;
    for (const qa::Row &r : qa::kRows) {
        if (r.rules.order != qa::Order::RisingToEnd) continue;
        ++axes;
        SCOPED_TRACE(Name(r));
        const uint32_t step = r.shape.step1;
        Image img;
        for (uint32_t i = 0; i < r.shape.columns; ++i) img.Set(r, r.Location + step * i, 1000 + 10 * i);
        EXPECT_TRUE(CheckImage(img.Parts()).empty());
        img.Set(r, r.Location + step * 3, 1010); // below point 2 (1020)
        const auto b = CheckImage(img.Parts());
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].Name, QStringLiteral("%1 [3]").arg(QString::fromStdString(Name(r))));
        EXPECT_EQ(b[0].Value, QStringLiteral("1010"));
        img.Set(r, r.Location + step * 3, 1020); // equal to point 2
        EXPECT_TRUE(CheckImage(img.Parts()).empty());
        img.Set(r, r.Location + step * 5, qa::kAxisEnd);
        img.Set(r, r.Location + step * 6, 5); // after the end marker: not used
        EXPECT_TRUE(CheckImage(img.Parts()).empty());
    }
    EXPECT_EQ(axes, 4);
}

// A row whose model takes no values is not looked at: the cam maps from model 100.
TEST(ImageGate, RowsOfOtherModelsAreNotLookedAt)
{
    const qa::Row &cam = qa::RowOf(qa::row_ICamMap);
    Image img;
    img.Set(cam, cam.Location, 251);
    img.model = 80;
    EXPECT_TRUE(CheckImage(img.Parts()).empty());
    img.model = 100;
    EXPECT_EQ(CheckImage(img.Parts()).size(), 1u);
}

// The count and the parts: at most Most breaches; a part left out is not looked at;
// a map window leaves the rest of the map alone.
TEST(ImageGate, TheAnswerIsBoundedAndLooksOnlyAtTheGivenParts)
{
    const qa::Row &anti = qa::RowOf(qa::row_AntiLagMap);
    Image img;
    for (uint32_t c = 0; c < 10; ++c) img.Set(anti, anti.Location + c, 255);
    EXPECT_EQ(CheckImage(img.Parts()).size(), 10u);
    EXPECT_EQ(CheckImage(img.Parts(), 3).size(), 3u);
    TImageParts parts = img.Parts();
    parts.MapFirst = 0;
    parts.MapEnd = anti.Location;
    EXPECT_TRUE(CheckImage(parts).empty());
    parts.Map = {};
    parts.MapEnd = std::numeric_limits<size_t>::max();
    EXPECT_TRUE(CheckImage(parts).empty());
    // The list names every one: none is left as "and N more".
    const QString list = quillon::gate::BreachList(CheckImage(img.Parts()));
    EXPECT_EQ(list.count(QLatin1Char('\n')), 9);
    EXPECT_FALSE(list.contains(QStringLiteral("more")));
    EXPECT_TRUE(list.endsWith(QStringLiteral("AntiLagMap [9, 0] holds 255, outside 2 to 190 (or 0)"))) << list.toStdString();
    // Each breach knows its parameter, cell, raw value and the record's range.
    const auto breaches = CheckImage(img.Parts());
    EXPECT_EQ(breaches[9].Parameter, QStringLiteral("AntiLagMap"));
    EXPECT_EQ(breaches[9].Index1, 9);
    EXPECT_EQ(breaches[9].Index2, 0);
    EXPECT_EQ(breaches[9].Raw, 255u);
    EXPECT_EQ(breaches[9].Allowed, (std::pair<uint32_t, uint32_t>(2, 190)));
    EXPECT_TRUE(breaches[9].BlankAllowed);
}

// A record that follows the firmware version: aux outputs 9 to 16 take mode 7 from
// firmware 20 on, 0 to 6 below it, on every model that has them; an image checked
// with no version is held to the oldest firmware's record.
TEST(ImageGate, AuxOutputsNineToSixteenTakeModeSevenFromFirmwareTwentyOn)
{
    const qa::RowId modes[] = {qa::row_Aux9Mode,  qa::row_Aux10Mode, qa::row_Aux11Mode, qa::row_Aux12Mode,
                               qa::row_Aux13Mode, qa::row_Aux14Mode, qa::row_Aux15Mode, qa::row_Aux16Mode};
    struct Case { uint16_t model, version; uint8_t mode; const char *breach; };
    const Case cases[] = {
        {100, 19, 7, "holds 7, outside 0 to 6"},
        {100, 20, 7, nullptr},
        {100, 19, 6, nullptr},
        {100, 20, 8, "holds 8, outside 0 to 7"},
        {100, 0, 7, "holds 7, outside 0 to 6"},
        {180, 19, 7, "holds 7, outside 0 to 6"},
        {180, 20, 7, nullptr},
        {180, 21, 7, nullptr},
        {180, 255, 8, "holds 8, outside 0 to 7"},
    };
    for (const qa::RowId id : modes) {
        const qa::Row &r = qa::RowOf(id);
        for (const Case &c : cases) {
            SCOPED_TRACE(Name(r) + " model " + std::to_string(c.model) + " firmware " + std::to_string(c.version) +
                         " mode " + std::to_string(c.mode));
            Image img;
            img.model = c.model;
            img.version = c.version;
            img.Set(r, r.Location, c.mode);
            const std::vector<TBreach> b = CheckImage(img.Parts());
            if (!c.breach) {
                EXPECT_TRUE(b.empty()) << (b.empty() ? std::string() : b[0].Text().toStdString());
                continue;
            }
            ASSERT_EQ(b.size(), 1u);
            EXPECT_EQ(b[0].Text(), QString::fromStdString(Name(r)) + QStringLiteral(" ") + QLatin1String(c.breach));
        }
    }
    // The record's ranges written out: 0 to 6 below firmware 20, 0 to 7 from it.
    const qa::Row &nine = qa::RowOf(qa::row_Aux9Mode);
    EXPECT_EQ(qa::RangeOn(nine, 19), (qa::RawRange{0, 6}));
    EXPECT_EQ(qa::RangeOn(nine, 20), (qa::RawRange{0, 7}));
    EXPECT_EQ(qa::RangeOf(nine), (qa::RawRange{0, 7}));
}

// ---------------------------------------------------------------- translations

struct TransCase
{
    const char *what;
    uint16_t model;
    int points;
    std::vector<uint16_t> counts; // the first counts; the rest rise by 10 from 100
    float value;                  // every point's value
    bool active;
    bool taken;
};

void WriteRecord(std::vector<uint8_t> &trans, size_t index, const TransCase &c)
{
    const std::span<uint8_t> rec = std::span<uint8_t>(trans).subspan(index * tr::RecordSize, tr::RecordSize);
    rec[tr::OffActive] = c.active ? 1 : 0;
    rec[tr::OffColumnCount] = uint8_t(c.points);
    for (int q = 0; q < int(tr::MaxPoints); ++q) {
        const uint16_t count = size_t(q) < c.counts.size() ? c.counts[size_t(q)] : uint16_t(100 + 10 * q);
        quillon::SetU16LE(rec, tr::OffDigitalValue + 2 * size_t(q), count);
        quillon::SetU32LE(rec, tr::OffTranslationValue + 4 * size_t(q), std::bit_cast<uint32_t>(c.value));
    }
}

TEST(ImageGate, TranslationRecordsHoldThreeToTwentyRisingCountsAndFiniteValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const TransCase cases[] = {
        {"three points", 80, 3, {}, 1.5f, true, true},
        {"twenty points", 80, 20, {}, 1.5f, true, true},
        {"two points", 80, 2, {}, 1.5f, true, false},
        {"twenty-one points", 80, 21, {}, 1.5f, true, false},
        {"falling counts", 80, 5, {500, 400}, 1.5f, true, false},
        {"equal counts", 80, 5, {500, 500}, 1.5f, true, false},
        {"10-bit top count", 80, 3, {1, 2, 1023}, 1.5f, true, true},
        {"past the 10-bit counts", 80, 3, {1, 2, 1024}, 1.5f, true, false},
        {"12-bit top count", 100, 3, {1, 2, 4095}, 1.5f, true, true},
        {"past the 12-bit counts", 100, 3, {1, 2, 4096}, 1.5f, true, false},
        {"not a number", 80, 4, {}, nan, true, false},
        {"infinite", 80, 4, {}, -inf, true, false},
        {"switched off", 80, 0, {9, 1}, nan, false, true},
    };
    for (const TransCase &c : cases) {
        SCOPED_TRACE(c.what);
        Image img;
        img.model = c.model;
        WriteRecord(img.trans, 15, c);
        const auto b = CheckImage(img.Parts());
        EXPECT_EQ(b.empty(), c.taken);
        if (!b.empty()) {
            EXPECT_TRUE(b[0].Name.startsWith(QStringLiteral("Translation 16"))) << b[0].Text().toStdString();
        }
    }
}

// Every field of a translation record against its limits, written here as numbers (not
// taken from the record's constants), one past each end, in each of the 16 slots.
TEST(ImageGate, EveryFieldOfEveryTranslationRecordIsHeldToItsLimits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // A sound active record: 5 points rising from 100, values 1.5.
    const auto sound = [](std::span<uint8_t> rec) {
        rec[1] = 1;
        rec[45] = 5;
        for (size_t q = 0; q < 20; ++q) {
            quillon::SetU16LE(rec, 58 + 2 * q, uint16_t(100 + 10 * q));
            quillon::SetU32LE(rec, 98 + 4 * q, std::bit_cast<uint32_t>(1.5f));
        }
    };
    const auto value = [](size_t q, float v) {
        return [q, v](std::span<uint8_t> rec) { quillon::SetU32LE(rec, 98 + 4 * q, std::bit_cast<uint32_t>(v)); };
    };
    const auto byteAt = [](size_t at, uint8_t v) { return [at, v](std::span<uint8_t> rec) { rec[at] = v; }; };
    const auto operand = [](size_t at, float v) {
        return [at, v](std::span<uint8_t> rec) { quillon::SetU32LE(rec, at, std::bit_cast<uint32_t>(v)); };
    };
    const struct
    {
        const char *what;
        std::function<void(std::span<uint8_t>)> change;
        const char *field; // the breach's name after "Translation n"; empty: taken
    } cases[] = {
        {"sound", [](std::span<uint8_t>) {}, ""},
        {"active 2", byteAt(1, 2), " active"},
        {"active 255", byteAt(1, 255), " active"},
        {"mode 2", byteAt(2, 2), ""},
        {"mode 3", byteAt(2, 3), " mode"},
        {"mode 99", byteAt(2, 99), " mode"},
        {"name of 25", byteAt(3, 25), ""},
        {"name of 26", byteAt(3, 26), " name length"},
        {"name of 255", byteAt(3, 255), " name length"},
        {"unit of 13", byteAt(29, 13), ""},
        {"unit of 14", byteAt(29, 14), " unit length"},
        {"operand A not a number", operand(48, nan), " Value_A"},
        {"operand B infinite", operand(52, inf), " Value_B"},
        {"value at the top", value(4, 99999.99f), ""},
        {"value at the bottom", value(0, -99999.99f), ""},
        {"value one past the top", value(4, 100000.0f), " point 5 value"},
        {"value one past the bottom", value(0, -100000.0f), " point 1 value"},
        {"value 3e38", value(2, 3e38f), " point 3 value"},
        {"value past the points in use", value(5, nan), ""},
        {"off, 20 points", [](std::span<uint8_t> rec) { rec[1] = 0; rec[45] = 20; }, ""},
        {"off, 21 points", [](std::span<uint8_t> rec) { rec[1] = 0; rec[45] = 21; }, " points"},
        {"off, 200 points", [](std::span<uint8_t> rec) { rec[1] = 0; rec[45] = 200; }, " points"},
        {"off, no points", [](std::span<uint8_t> rec) { rec[1] = 0; rec[45] = 0; }, ""},
        {"off, falling counts", [](std::span<uint8_t> rec) { rec[1] = 0; quillon::SetU16LE(rec, 60, 1); }, ""},
        {"off, a value not a number",
         [nan](std::span<uint8_t> rec) {
             rec[1] = 0;
             quillon::SetU32LE(rec, 98 + 4, std::bit_cast<uint32_t>(nan));
         },
         " point 2 value"},
        {"off, a value infinite",
         [inf](std::span<uint8_t> rec) {
             rec[1] = 0;
             quillon::SetU32LE(rec, 98 + 8, std::bit_cast<uint32_t>(-inf));
         },
         " point 3 value"},
        {"off, a value 3e38",
         [](std::span<uint8_t> rec) {
             rec[1] = 0;
             quillon::SetU32LE(rec, 98 + 8, std::bit_cast<uint32_t>(3e38f));
         },
         " point 3 value"},
    };
    for (const auto &c : cases) {
        for (size_t slot = 0; slot < 16; ++slot) {
            SCOPED_TRACE(testing::Message() << c.what << " in slot " << slot + 1);
            Image img;
            for (size_t i = 0; i < 16; ++i) sound(std::span<uint8_t>(img.trans).subspan(256 * i, 256));
            c.change(std::span<uint8_t>(img.trans).subspan(256 * slot, 256));
            const auto b = CheckImage(img.Parts());
            if (*c.field == 0) {
                EXPECT_TRUE(b.empty()) << (b.empty() ? std::string() : b[0].Text().toStdString());
                continue;
            }
            ASSERT_EQ(b.size(), 1u);
            EXPECT_EQ(b[0].Name, QStringLiteral("Translation %1%2").arg(slot + 1).arg(QLatin1String(c.field)));
        }
    }
}

} // namespace image_gate_test_cases
