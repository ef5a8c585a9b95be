// The update-date fields of on-chip block 2 (year word, then month, day, hour and
// minute bytes). Ordinary single-value setters: image first, then the ECU when one
// is attached.

#include "VykComPort.h"

#include "ByteCodec.h"

namespace {
// Each address is offset by Block2Base into OnChipBlock2Image. The year word takes two bytes, so
// the month follows two after it.
constexpr uint32_t kUpdateYr = 0x13F8E0;
constexpr uint32_t kUpdateMth = 0x13F8E2;
constexpr uint32_t kUpdateDay = 0x13F8E3;
constexpr uint32_t kUpdateHr = 0x13F8E4;
constexpr uint32_t kUpdateMin = 0x13F8E5;
} // namespace

void TVykComPort::SetUpdateYr(uint16_t Value)
{
    // Cleared first, so the event reports success when no ECU is attached and only the image
    // changes.
    WriteError = false;
    quillon::SetU16LE(OnChipBlock2Image, kUpdateYr - Block2Base, Value);
    if (FUnitAttached) {
        uint32_t v = Value;
        WriteError = !WriteMem(kUpdateYr, 2, QStringLiteral("ON16"), v);
    }
    if (OnAfterWriteToMem) OnAfterWriteToMem(kUpdateYr, Value, !WriteError);
}

// Keeps only the low byte of Value, and the image, the write and the event all use that byte, so
// 300 stores 44.
static void SetBlock2Byte(TVykComPort &port, uint32_t location, uint16_t Value)
{
    port.WriteError = false;
    quillon::SetU8(port.OnChipBlock2Image, location - TVykComPort::Block2Base, uint8_t(Value));
    const uint32_t stored = uint8_t(Value);
    if (port.UnitAttached()) {
        uint32_t v = stored;
        port.WriteError = !port.WriteMem(location, 2, QStringLiteral("ON8"), v);
    }
    if (port.OnAfterWriteToMem) port.OnAfterWriteToMem(location, stored, !port.WriteError);
}

void TVykComPort::SetUpdateMth(uint16_t Value) { SetBlock2Byte(*this, kUpdateMth, Value); }
void TVykComPort::SetUpdateDay(uint16_t Value) { SetBlock2Byte(*this, kUpdateDay, Value); }
void TVykComPort::SetUpdateHr(uint16_t Value) { SetBlock2Byte(*this, kUpdateHr, Value); }
void TVykComPort::SetUpdateMin(uint16_t Value) { SetBlock2Byte(*this, kUpdateMin, Value); }
