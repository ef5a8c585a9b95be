#pragma once
// Helpers shared by the link's stream and conversion tests.

#include "ParamImage.h"
#include "UdpEndpoint.h"
#include "WaitFor.h"
#include "VykComPort.h"
#include "platform/ByteCodec.h"

#include <QElapsedTimer>

#include <functional>
#include <initializer_list>
#include <utility>

namespace linktest {

// Fills translation record `n` with an active table of the given (count, value) points.
inline void SetTable(TVykComPort &p, int n, std::initializer_list<std::pair<uint16_t, float>> points, uint8_t active = 1)
{
    const quillon::Bytes rec = quillon::Bytes(p.TranslationData).subspan(size_t(n) * 256, 256);
    std::fill(rec.begin(), rec.end(), uint8_t(0));
    rec[1] = active;
    rec[45] = uint8_t(points.size());
    size_t i = 0;
    for (const auto &[digital, value] : points) {
        quillon::SetU16LE(rec, 58 + 2 * i, digital);
        quillon::SetF32LE(rec, 98 + 4 * i, value);
        ++i;
    }
}

using enum quillon::accessors::RowId;

// A one-byte setting of the parameter image.
inline void SetParam(TVykComPort &p, quillon::accessors::RowId row, uint8_t value) { quillon::test::Param(p, row) = value; }

using quillon::test::WaitFor;

} // namespace linktest
