// The tune's words and their turning (see TuneWords.h).

#include "TuneWords.h"

#include <algorithm>
#include <vector>

#include "ByteCodec.h"
#include "TuneParts.h"
#include "accessors/AccessorRules.h"
#include "accessors/AccessorTable.h"

namespace quillon::tune {

namespace {

// Swaps `words` consecutive 16-bit words, the first at byte offset `first` and each following one
// two bytes further on.
void TurnRun(std::span<uint8_t> b, size_t first, int words)
{
    for (int i = 0; i < words; ++i) quillon::SwapWord(b, first + 2 * size_t(i));
}

// Byte offsets into the map image's area 1: {0x3C40, 48}, for example, turns the 96 bytes 0x3C40
// to 0x3C9F.
constexpr TWordRun kArea1WordRuns[] = {{0x3C40, 48}, {0x3D40, 48}, {0x3C00, 32}, {0x3D00, 32}, {0x3F9C, 24}, {0x3FCC, 24}};

} // namespace

uint32_t OnChipAddress(uint32_t Location)
{
    // For example, location 3072 becomes 0x13FC00, the parameter part's Address in kParts.
    if (Location >= 3072 && Location <= 4095) return Location + 0x13F000;
    if (Location >= 8192 && Location <= 16383) return Location + 0xFC000;
    return Location;
}

size_t AuxOutRecordOffset(size_t N)
{
    namespace qa = quillon::accessors;
    // The mode row's location is taken relative to the parameter part's own location, so record 0
    // starts where that row lies and each later record starts 48 bytes on; N itself is not
    // checked.
    return qa::RowOf(qa::row_AuxOut1Mode).Location - PartOf(TPartId::Parameter).Location + 48 * N;
}

std::span<const TWordRun> Area1WordRuns() { return kArea1WordRuns; }

void TurnArea1Words(std::span<uint8_t> Area1)
{
    for (const TWordRun &run : kArea1WordRuns) TurnRun(Area1, run.First, run.Words);
}

void TurnOnChipWords(int Blk, std::span<uint8_t> Image)
{
    if (Blk == 1) {
        // With `first` at 3072, at(3072) is offset 0 of the parameter image.
        constexpr uint32_t first = PartOf(TPartId::Parameter).Location;
        auto at = [](uint32_t loc) { return size_t(loc - first); };
        TurnRun(Image, at(3072), 18);
        TurnRun(Image, at(3108), 18);
        TurnRun(Image, at(3312), 21);
        TurnRun(Image, at(3246), 11);
        for (uint32_t loc : {3278u, 3280u, 3284u, 3294u, 3300u, 3372u, 3420u, 3426u, 3428u, 3432u, 3434u, 3436u,
                             3438u, 3444u, 3446u, 3448u, 3450u, 3454u, 3520u, 3940u, 3942u, 3998u, 4008u})
            quillon::SwapWord(Image, at(loc));
        // Aux output records: which words are 16-bit depends on the record's mode.
        for (size_t n = 0; n < 8; ++n) {
            // Only the mode byte is read, never turned, so it gives the same value in either byte
            // order.
            const size_t b = AuxOutRecordOffset(n);
            const uint8_t mode = quillon::GetU8(Image, b);
            for (const uint32_t w : quillon::accessors::kAuxRecordWords)
                if (quillon::accessors::AuxRecordWordAt(mode, w)) quillon::SwapWord(Image, b + w);
        }
    } else if (Blk == 2) {
        // Block 2 and block 3 name their words by ECU address and take them relative to the part's
        // Address.
        auto at = [](uint32_t a) { return size_t(a - 0x13F800); };
        TurnRun(Image, at(0x13F802), 15);
        quillon::SwapWord(Image, at(0x13F826));
        TurnRun(Image, at(0x13F830), 8);
        TurnRun(Image, at(0x13F850), 48);
        quillon::SwapWord(Image, at(0x13F8E0));
    } else if (Blk == 3) {
        auto at = [](uint32_t a) { return size_t(a - 0x13F400); };
        TurnRun(Image, at(0x13F400), 18);
        quillon::SwapWord(Image, at(0x13F428));
        TurnRun(Image, at(0x13F61A), 4);
    }
}

void TurnWords(int Blk, std::span<uint8_t> Bytes)
{
    // For the maps, only area 1 is turned, and Bytes must hold at least 16384 bytes for first() to
    // be valid.
    if (Blk >= 1 && Blk <= 3) TurnOnChipWords(Blk, Bytes);
    else if (Blk == 4) TurnArea1Words(Bytes.first(16384));
}

void TurnMarksAs(int Blk, std::span<const uint8_t> Wire, std::span<uint8_t> Marks)
{
    // Only the parameter block has words that depend on a mode; the other images turn by position
    // alone.
    if (Blk != 1) return TurnWords(Blk, Marks);
    std::vector<uint8_t> probe(Marks.begin(), Marks.end());
    // Wire's mode bytes go into the probe so that the words turn by the ECU's modes, not by
    // whatever the marks hold there.
    for (size_t n = 0; n < 8; ++n) probe[AuxOutRecordOffset(n)] = Wire[AuxOutRecordOffset(n)];
    TurnWords(Blk, probe);
    // The marks' own mode-byte values are put back before the turned probe replaces the marks.
    for (size_t n = 0; n < 8; ++n) probe[AuxOutRecordOffset(n)] = Marks[AuxOutRecordOffset(n)];
    std::copy(probe.begin(), probe.end(), Marks.begin());
}

} // namespace quillon::tune
