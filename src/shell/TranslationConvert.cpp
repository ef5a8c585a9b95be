/*
 * Converts older-layout translation records read from one buffer into the current layout, on top
 * of the other buffer's existing contents, then writes back only the converted records.
 */
#include "TranslationConvert.h"

#include <algorithm>

#include "EcuRecords.h"

namespace quillon::shell {

void ConvertOldTranslationBytes(std::span<const uint8_t> Old, std::span<uint8_t> Current)
{
    // Either buffer being too short leaves Current untouched.
    if (Old.size() < TTranslationMemoryOld::Size || Current.size() < TTranslationMemory::Size) return;
    const auto src = TTranslationMemoryOld::Read(Old);
    auto dest = TTranslationMemory::Read(Current);
    ConvertOldTranslations(src, dest);
    const auto bytes = dest.ToBytes();
    std::copy_n(bytes.begin(), TTranslationMemoryOld::Count * TECUTranslation::Size, Current.begin());
}

} // namespace quillon::shell
