/*
 * Brings the rev-limit words of a parameter image within what an ECU's restriction level allows.
 * It rewrites each word that the level's rule changes, and returns a line naming the setting with
 * its old and its new value.
 */
#include "RevLimits.h"

#include "ByteCodec.h"
#include "accessors/AccessorTable.h"

namespace quillon::revlimits {

namespace {

namespace qa = quillon::accessors;
constexpr uint32_t kParameterFirst = 3072;

constexpr TSetting kSettings[] = {
    {qa::RowOf(qa::row_SoftRevlimit).Location, "Engine Warm Rev Limit", false},
    {qa::RowOf(qa::row_SoftRevlimitA).Location, "Engine Cold Rev Limit", false},
    {qa::RowOf(qa::row_TCRevLimit).Location, "Rev Limit (Traction Control Set Up)", true},
};

} // namespace

std::span<const TSetting> Settings() { return kSettings; }

QStringList CapImage(std::span<uint8_t> Parameter, uint8_t Level, std::vector<TSetting> *Changed)
{
    QStringList changed;
    for (const TSetting &s : kSettings) {
        // The image starts at parameter location 3072, so a location minus 3072 is its byte offset
        // in the image.
        const size_t at = s.Location - kParameterFirst;
        const uint16_t was = GetU16LE(Parameter, at);
        // At level 220, a warm limit of 6800 or a blank 0 both become 5800; the traction-control
        // limit becomes 0 at every level.
        const uint16_t now = s.Cleared ? 0 : HeldSoft(was, Level);
        if (now == was) continue;
        SetU16LE(Parameter, at, now);
        if (Changed) Changed->push_back(s);
        changed << QStringLiteral("%1: %2 to %3").arg(QLatin1String(s.Label)).arg(was).arg(now);
    }
    return changed;
}

} // namespace quillon::revlimits
