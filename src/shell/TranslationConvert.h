#pragma once
// Carries translation records of the older layout (six of 512 bytes) into the first
// six records of the current layout (256 bytes each), field by field; the other
// records and the bytes the conversion does not name keep their contents.

#include <cstdint>
#include <span>

namespace quillon::shell {

void ConvertOldTranslationBytes(std::span<const uint8_t> Old, std::span<uint8_t> Current);

} // namespace quillon::shell
