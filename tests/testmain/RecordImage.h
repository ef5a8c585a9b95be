#pragma once
// Tests that fill a link's images with random bytes bring them inside the parameter
// records before they save, open or write them as a tune: the image gate refuses
// anything else. Values outside a row's range go to its nearer end (or the nearest
// value of its list), an axis is made to rise up to its end marker, and the
// translation records are emptied and switched off.

#include <algorithm>
#include <cstdint>
#include <span>

#include "ByteCodec.h"
#include "TranslationRecord.h"
#include "VykComPort.h"
#include "link/accessors/AccessorRecord.h"

namespace quillon::test {

// The image bytes of one value of a row (ON and OFF kinds), or an empty span.
inline std::span<uint8_t> RecordBytes(TVykComPort &Port, const quillon::accessors::Row &R, uint32_t Location)
{
    namespace qa = quillon::accessors;
    const size_t n = qa::IsWord(R.kind) ? 2 : 1;
    auto at = [&](std::span<uint8_t> Image, size_t Offset) {
        return Offset + n <= Image.size() ? Image.subspan(Offset, n) : std::span<uint8_t>();
    };
    switch (R.kind) {
    case qa::Kind::ON8:
    case qa::Kind::ON16:
        if (Location >= qa::kBlock2First) return at(Port.OnChipBlock2Image, Location - qa::kBlock2First);
        if (Location >= qa::kBlock3First) return at(Port.OnChipBlock3Image, Location - qa::kBlock3First);
        if (Location >= qa::kParamFirst && Location <= qa::kParamLast) return at(Port.ParameterImage, Location - qa::kParamFirst);
        return {};
    case qa::Kind::OFF8:
    case qa::Kind::OFF16: return at(Port.MapImage, Location);
    default: return {};
    }
}

// The locations of a row's values, in order.
template <class F> void ForEachLocation(const quillon::accessors::Row &R, F &&Each)
{
    namespace qa = quillon::accessors;
    const uint32_t columns = R.form == qa::Form::Value ? 1 : R.shape.columns;
    const uint32_t rows = R.form == qa::Form::Cell && R.shape.rows > 0 ? R.shape.rows : 1;
    for (uint32_t b = 0; b < rows; ++b)
        for (uint32_t a = 0; a < columns; ++a) Each(R.Location + R.shape.step1 * a + R.shape.step2 * b);
}

inline uint32_t ReadRecordValue(std::span<const uint8_t> B) { return B.size() == 2 ? quillon::GetU16LE(B, 0) : B[0]; }
inline void WriteRecordValue(std::span<uint8_t> B, uint32_t V)
{
    if (B.size() == 2) quillon::SetU16LE(B, 0, uint16_t(V));
    else if (B.size() == 1) B[0] = uint8_t(V);
}

inline void KeepToRecords(TVykComPort &Port)
{
    namespace qa = quillon::accessors;
    for (const qa::Row &r : qa::kRows) {
        if (!qa::HasImage(r)) continue;
        // The narrowest range of any firmware version, so the image holds on every one.
        const qa::RawRange range = qa::RangeOn(r, 0);
        const bool axis = r.rules.order == qa::Order::RisingToEnd;
        uint32_t before = 0;
        bool ended = false;
        ForEachLocation(r, [&](uint32_t Loc) {
            const std::span<uint8_t> b = RecordBytes(Port, r, Loc);
            if (b.empty() || ended) return;
            uint32_t v = ReadRecordValue(b);
            if (axis && v == qa::kAxisEnd) {
                ended = true;
                return;
            }
            v = std::clamp(v, range.low, range.high);
            if (axis) v = std::max(v, before);
            // A list: the nearest of its values on every model (the lists below model
            // 100 lie within those from it), so a later change of model keeps it inside.
            const std::span<const uint16_t> list = r.rules.list.lower;
            if (!r.rules.list.empty() && !list.empty() && !(qa::Allows(r, 0, 0, v) && qa::Allows(r, 0xFFFF, 0, v))) {
                uint32_t best = list.front();
                for (const uint16_t x : list)
                    if ((x > v ? x - v : v - x) < (best > v ? best - v : v - best)) best = x;
                v = best;
            }
            WriteRecordValue(b, v);
            before = v;
        });
    }
    namespace tr = quillon::translation;
    // Each record empty and off: nothing of it is then outside its rules.
    std::fill_n(Port.TranslationData.begin(), tr::RecordCount * tr::RecordSize, uint8_t(0));
}

} // namespace quillon::test
