#pragma once
// The tune's words: which bytes of the tune's images are 16-bit words, and how a word
// is turned between the program's order (the images) and the ECU's (high byte first).
// Layout only, no I/O: the link, the pending changes and the write rule turn with it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace quillon::tune {

// The ECU's on-chip address of a location as the setters name it (the parameter block
// 3072-4095, the version and clock block 8192-16383); any other location is its own.
uint32_t OnChipAddress(uint32_t Location);

// The parameter image's offset of aux output record N (0 to 7; 48 bytes each, the mode
// byte first).
size_t AuxOutRecordOffset(size_t N);

// A run of 16-bit words of the off-chip map memory's area 1 (locations 0 to 16383)
// from an even location; the rest of the map memory is bytes.
struct TWordRun
{
    uint32_t First;
    int Words;
};
std::span<const TWordRun> Area1WordRuns();

// Turns the words of off-chip area 1 (its first 16384 bytes) round, either way.
void TurnArea1Words(std::span<uint8_t> Area1);
// Turns the words of an on-chip image round, either way: Blk 1 the parameter block
// (an aux output's words as its record's mode byte says), 2 and 3 on-chip blocks 2
// and 3.
void TurnOnChipWords(int Blk, std::span<uint8_t> Image);
// Turns an image's words round, image to ECU order or back: Blk 1 to 3 as
// TurnOnChipWords, 4 the off-chip map memory; any other image has none.
void TurnWords(int Blk, std::span<uint8_t> Bytes);
// Turns marks laid over the bytes of Wire (image Blk in the ECU's order) as TurnWords
// turns Wire's own bytes: an aux output's words turn as the mode Wire holds says,
// whatever the marks hold there.
void TurnMarksAs(int Blk, std::span<const uint8_t> Wire, std::span<uint8_t> Marks);

} // namespace quillon::tune
