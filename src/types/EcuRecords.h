#pragma once
// Records the ECU link keeps and exchanges with the ECU: feature bytes, IPv4
// addresses, the calibration and identity block, and the sensor translation tables
// in their current and older layouts. All are little-endian as held in PC memory;
// the link moves them to and from the ECU as whole blocks.

#include "RecordCodec.h"

#include <array>
#include <cstdint>

// The ECU's two feature bytes; FeatureWord is the overlay of both as one word.
struct TECUFeatures
{
#define TECUFeatures_FIELDS(X, A) \
    X(0, 1, uint8_t, FeatureByte1) \
    X(1, 1, uint8_t, FeatureByte2)
    QUILLON_RECORD(TECUFeatures, 2, ::quillon::ByteOrder::Little, TECUFeatures_FIELDS)

    uint16_t FeatureWord() const { return uint16_t(FeatureByte1 | (FeatureByte2 << 8)); }
    void SetFeatureWord(uint16_t w)
    {
        FeatureByte1 = uint8_t(w);
        FeatureByte2 = uint8_t(w >> 8);
    }
};
QUILLON_CHECK_RECORD(TECUFeatures);

using TIPv4ByteArray = std::array<uint8_t, 4>;

// An IPv4 address: byte 0 is the first number of the dotted text. D, C, B, A name
// bytes 0 to 3; Value reads the four bytes as one little-endian number, so a.b.c.d
// is a + b*256 + c*65536 + d*16777216 (0 = no address).
struct TIPV4
{
#define TIPV4_FIELDS(X, A) \
    X(0, 4, TIPv4ByteArray, IPAddr)
    QUILLON_RECORD(TIPV4, 4, ::quillon::ByteOrder::Little, TIPV4_FIELDS)

    uint8_t &D() { return IPAddr[0]; }
    uint8_t &C() { return IPAddr[1]; }
    uint8_t &B() { return IPAddr[2]; }
    uint8_t &A() { return IPAddr[3]; }
    uint8_t D() const { return IPAddr[0]; }
    uint8_t C() const { return IPAddr[1]; }
    uint8_t B() const { return IPAddr[2]; }
    uint8_t A() const { return IPAddr[3]; }
    uint32_t Value() const { return quillon::GetU32LE(IPAddr, 0); }
    void SetValue(uint32_t v) { quillon::SetU32LE(IPAddr, 0, v); }
    // The address as a host number with the first octet most significant, the form
    // socket layers use.
    uint32_t HostOrder() const { return quillon::GetU32BE(IPAddr, 0); }
    static TIPV4 FromHostOrder(uint32_t h)
    {
        TIPV4 r;
        quillon::SetU32BE(r.IPAddr, 0, h);
        return r;
    }
    friend bool operator==(const TIPV4 &, const TIPV4 &) = default;
};
QUILLON_CHECK_RECORD(TIPV4);

// The ECU's calibration and identity block (on-chip locations 4032 to 4079).
struct TCalMemory
{
#define TCalMemory_FIELDS(X, A) \
    X(0, 1, uint8_t, CalECUType) \
    X(1, 1, uint8_t, CalECUFeatures) \
    X(2, 1, uint8_t, CalECUFixes) \
    X(3, 1, uint8_t, CalECUBoard) \
    X(4, 1, uint8_t, PELLAMRestriction) \
    X(5, 1, uint8_t, OEMRestriction) \
    X(6, 4, TIPV4, IPAddr) \
    X(10, 4, TIPV4, SubNet) \
    A(14, 6, uint8_t, 6, MACAddr) \
    X(20, 1, uint8_t, SerialYear) \
    X(21, 2, uint16_t, Serial) \
    A(23, 4, uint8_t, 4, TuneLock) \
    X(27, 1, uint8_t, UpdateFlag) \
    A(28, 20, uint8_t, 20, Name)
    QUILLON_RECORD(TCalMemory, 48, ::quillon::ByteOrder::Little, TCalMemory_FIELDS)
};
QUILLON_CHECK_RECORD(TCalMemory);

// UpdateFlag values: the layout of the translation tables stored in the ECU.
inline constexpr uint8_t CalUpdateFlagCurrentLayout = 2;
inline constexpr uint8_t CalUpdateFlagOldLayout = 255;

// Sensor translation of one analogue input: up to 20 points from raw A/D value to
// engineering value. Name keeps at most 25 characters, UOM at most 13.
struct TECUTranslation
{
    static constexpr int MaxPoints = 20;
    static constexpr uint8_t CurrentResolution = 4;
#define TECUTranslation_FIELDS(X, A) \
    X(0, 1, uint8_t, ChannelNumber) \
    X(1, 1, ::quillon::ByteBool, Active) \
    X(2, 1, uint8_t, TranslationMode) \
    X(3, 26, ::quillon::RawShortString<25>, Name) \
    X(29, 14, ::quillon::RawShortString<13>, UOM) \
    X(43, 1, uint8_t, BeaconInput) \
    X(44, 1, uint8_t, CalcMode) \
    X(45, 1, uint8_t, ColumnCount) \
    X(46, 1, uint8_t, Condition_AB) \
    X(47, 1, uint8_t, Condition_CD) \
    X(48, 4, float, Value_A) \
    X(52, 4, float, Value_B) \
    X(56, 1, uint8_t, CalcChannel_A) \
    X(57, 1, uint8_t, CalcChannel_B) \
    A(58, 40, uint16_t, 20, DigitalValue) \
    A(98, 80, float, 20, TranslationValue) \
    X(178, 1, uint8_t, Resolution) \
    A(179, 77, uint8_t, 77, Filler)
    QUILLON_RECORD(TECUTranslation, 256, ::quillon::ByteOrder::Little, TECUTranslation_FIELDS)
};
QUILLON_CHECK_RECORD(TECUTranslation);

// The ECU's translation area: 16 translations, one every 256 bytes. The byte view
// (BufferArray) is ToBytes()/Read().
struct TTranslationMemory
{
    static constexpr int Count = 16;
#define TTranslationMemory_FIELDS(X, A) \
    A(0, 4096, TECUTranslation, 16, Translations)
    QUILLON_RECORD(TTranslationMemory, 4096, ::quillon::ByteOrder::Little, TTranslationMemory_FIELDS)
    std::array<uint8_t, Size> BufferArray() const { return ToBytes(); }
};
QUILLON_CHECK_RECORD(TTranslationMemory);

// One translation record of the older layout (512 bytes): longer name, shorter unit,
// 70 points. Bytes marked Unused are not carried into the current layout.
struct TECUTranslationOld
{
#define TECUTranslationOld_FIELDS(X, A) \
    X(0, 1, uint8_t, ChannelNumber) \
    X(1, 1, ::quillon::ByteBool, Active) \
    X(2, 1, uint8_t, TranslationMode) \
    X(3, 32, ::quillon::RawShortString<31>, Name) \
    X(35, 8, ::quillon::RawShortString<7>, UOM) \
    X(43, 1, uint8_t, BeaconInput) \
    X(44, 1, uint8_t, CalcMode) \
    X(45, 1, uint8_t, ColumnCount) \
    A(46, 140, uint16_t, 70, DigitalValue) \
    A(186, 280, float, 70, TranslationValue) \
    X(466, 1, uint8_t, Condition_AB) \
    X(467, 1, uint8_t, Condition_CD) \
    X(468, 4, float, Value_A) \
    X(472, 4, float, Value_B) \
    A(476, 8, uint8_t, 8, Unused1) \
    X(484, 1, uint8_t, CalcChannel_A) \
    X(485, 1, uint8_t, CalcChannel_B) \
    A(486, 26, uint8_t, 26, Unused2)
    QUILLON_RECORD(TECUTranslationOld, 512, ::quillon::ByteOrder::Little, TECUTranslationOld_FIELDS)
};
QUILLON_CHECK_RECORD(TECUTranslationOld);

// The older translation area: six 512-byte records (BufferArray is ToBytes()/Read()).
struct TTranslationMemoryOld
{
    static constexpr int Count = 6;
#define TTranslationMemoryOld_FIELDS(X, A) \
    A(0, 3072, TECUTranslationOld, 6, Translations)
    QUILLON_RECORD(TTranslationMemoryOld, 3072, ::quillon::ByteOrder::Little, TTranslationMemoryOld_FIELDS)
    std::array<uint8_t, Size> BufferArray() const { return ToBytes(); }
};
QUILLON_CHECK_RECORD(TTranslationMemoryOld);

// Carries one older record into a current one, field by field: the name cut to 25
// characters, the unit (at most 7 in the older record) kept, the first 20 points
// kept and points 21 to 70 dropped. Resolution and Filler of `dest` keep their
// contents, as do the name and unit bytes past their new lengths.
void ConvertOldTranslation(const TECUTranslationOld &src, TECUTranslation &dest);

// Converts the six older records into records 0 to 5 of `dest`; records 6 to 15
// keep their contents.
void ConvertOldTranslations(const TTranslationMemoryOld &src, TTranslationMemory &dest);
