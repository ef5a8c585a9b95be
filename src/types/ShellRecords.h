#pragma once
// Records of the shell and the gauges, kept in the configuration image and in
// template and gauge screen files (little-endian): the window layout of a screen
// and the definition of one user-placed gauge.

#include "RecordCodec.h"

#include <cstddef>
#include <cstdint>

// Window layout of one screen. Colour fields elsewhere are TColor values (signed
// 32-bit, 0x00BBGGRR or a system colour with the top byte set) kept as int32_t.
struct TFormParameters
{
#define TFormParameters_FIELDS(X, A) \
    X(0, 4, int32_t, Left) \
    X(4, 4, int32_t, Top) \
    X(8, 4, int32_t, Height) \
    X(12, 4, int32_t, Width) \
    X(16, 4, int32_t, NumberOfGauges) \
    X(20, 21, ::quillon::RawShortString<20>, Description) \
    X(41, 4, int32_t, Panel1Left) \
    X(45, 4, int32_t, Panel1Top) \
    X(49, 4, int32_t, Panel1Height) \
    X(53, 4, int32_t, Panel1Width) \
    X(57, 4, int32_t, Panel2Left) \
    X(61, 4, int32_t, Panel2Top) \
    X(65, 4, int32_t, Panel2Height) \
    X(69, 4, int32_t, Panel2Width) \
    X(73, 4, int32_t, Panel3Left) \
    X(77, 4, int32_t, Panel3Top) \
    X(81, 4, int32_t, Panel3Height) \
    X(85, 4, int32_t, Panel3Width) \
    X(89, 4, int32_t, Panel4Left) \
    X(93, 4, int32_t, Panel4Top) \
    X(97, 4, int32_t, Panel4Height) \
    X(101, 4, int32_t, Panel4Width) \
    X(105, 1, ::quillon::ByteBool, ShowForm) \
    A(106, 22, uint8_t, 22, Spare)
    QUILLON_RECORD(TFormParameters, 128, ::quillon::ByteOrder::Little, TFormParameters_FIELDS)
};
QUILLON_CHECK_RECORD(TFormParameters);

// Definition of one user-placed gauge. The chart fields (ShowLegend to
// ChannelAxisXMin) serve gauge kinds nothing creates; they are carried unchanged.
struct TGaugeProperties
{
#define TGaugeProperties_FIELDS(X, A) \
    X(0, 1, ::quillon::ByteBool, GaugeActive) \
    X(1, 4, int32_t, Left) \
    X(5, 4, int32_t, Top) \
    X(9, 4, int32_t, Height) \
    X(13, 4, int32_t, Width) \
    X(17, 4, int32_t, GaugeType) \
    X(21, 4, int32_t, ChannelNumber) \
    X(25, 4, float, Min) \
    X(29, 4, float, Max) \
    X(33, 1, uint8_t, NumberOfDigits) \
    X(34, 1, uint8_t, NumberOfDecimals) \
    X(35, 4, float, Percent1) \
    X(39, 4, float, Percent2) \
    X(43, 4, float, Divider) \
    X(47, 1, ::quillon::ByteBool, ShowTitle) \
    X(48, 1, ::quillon::ByteBool, ShowScale) \
    X(49, 4, int32_t, NumberofLables) \
    X(53, 4, int32_t, NumberofTicks) \
    X(57, 1, ::quillon::ByteBool, Zones) \
    X(58, 1, ::quillon::ByteBool, RetainMax) \
    X(59, 1, ::quillon::ByteBool, ShowTextValue) \
    X(60, 4, int32_t, ColorZone1) \
    X(64, 4, int32_t, ColorZone2) \
    X(68, 4, int32_t, ColorZone3) \
    X(72, 4, int32_t, ColorZone4) \
    X(76, 1, uint8_t, ValueAlign) \
    X(77, 1, uint8_t, TextAlign) \
    X(78, 1, ::quillon::ByteBool, DrawBorder) \
    X(79, 1, uint8_t, SpareBytes) \
    X(80, 1, ::quillon::ByteBool, Vertical) \
    X(81, 4, int32_t, Angle) \
    X(85, 4, int32_t, OffsetAngle) \
    X(89, 4, int32_t, LabelsOffset) \
    X(93, 1, ::quillon::ByteBool, LabelsInside) \
    X(94, 4, int32_t, BorderSpace) \
    X(98, 4, int32_t, TickColor) \
    X(102, 4, int32_t, BackColor) \
    X(106, 4, int32_t, TextColor) \
    X(110, 4, int32_t, ColorZone1_Off) \
    X(114, 4, int32_t, ColorZone2_Off) \
    X(118, 4, int32_t, ColorZone3_Off) \
    X(122, 4, int32_t, ColorZone4_Off) \
    X(126, 13, ::quillon::RawShortString<12>, NumberFormat) \
    X(139, 11, ::quillon::RawShortString<10>, UOM) \
    X(150, 21, ::quillon::RawShortString<20>, Description) \
    X(171, 1, ::quillon::ByteBool, ShowLegend) \
    X(172, 2, uint16_t, ChannelCount) \
    X(174, 2, uint16_t, TextHeight) \
    X(176, 2, uint16_t, LegendWidth) \
    X(178, 2, uint16_t, ScopeFrequency) \
    X(180, 2, uint16_t, ScopeInterval) \
    X(182, 2, uint16_t, DataBufferSize) \
    A(184, 10, uint8_t, 10, DataChannels) \
    A(194, 10, uint8_t, 10, XChannels) \
    A(204, 40, int32_t, 10, ChannelColours) \
    A(244, 210, ::quillon::RawShortString<20>, 10, ChannelNames) \
    A(454, 40, uint8_t, 40, ChannelSeries) \
    A(494, 40, uint8_t, 40, ChannelAxis) \
    A(534, 40, float, 10, ChannelAxisYMax) \
    A(574, 40, float, 10, ChannelAxisYMin) \
    A(614, 40, float, 10, ChannelAxisXMax) \
    A(654, 40, float, 10, ChannelAxisXMin) \
    X(694, 1, uint8_t, Layer) \
    X(695, 1, ::quillon::ByteBool, DangerZone) \
    X(696, 1, ::quillon::ByteBool, SingleLedMode) \
    X(697, 1, uint8_t, LEDContrast) \
    X(698, 4, int32_t, BorderColor) \
    A(702, 66, uint8_t, 66, Spare)
    QUILLON_RECORD(TGaugeProperties, 768, ::quillon::ByteOrder::Little, TGaugeProperties_FIELDS)
};
QUILLON_CHECK_RECORD(TGaugeProperties);

// Values of TGaugeProperties.GaugeType. A slot whose type is 0 or less is free.
inline constexpr int32_t GaugeTypeLEDBar = 1;
inline constexpr int32_t GaugeTypeDial = 2;
inline constexpr int32_t GaugeTypeNumber = 4;
inline constexpr int32_t GaugeTypeSevenSegment = 7;

// Screen numbers (FormNumber): the index of a screen's TFormParameters in the
// configuration image. Slot 7 stays empty.
inline constexpr int FormNumberAuxInputs = 0;
inline constexpr int FormNumberGaugeDisplay = 1;
inline constexpr int FormNumberIgnition = 2;
inline constexpr int FormNumberFuel = 3;
inline constexpr int FormNumberECUSetup = 4;
inline constexpr int FormNumberSensorCalibration = 5;
inline constexpr int FormNumberAuxOutputs = 6;

// Layout of the configuration image: eight TFormParameters, then nine
// TGaugeProperties per screen number.
inline constexpr size_t ConfigFormCount = 8;
inline constexpr size_t GaugeSlotsPerScreen = 9;
inline constexpr size_t ConfigGaugeBase = ConfigFormCount * TFormParameters::Size; // 1024
inline constexpr size_t ConfigScreenStride = GaugeSlotsPerScreen * TGaugeProperties::Size; // 6912
inline constexpr size_t ConfigImageSize = ConfigGaugeBase + ConfigFormCount * ConfigScreenStride; // 56320
static_assert(ConfigGaugeBase == 1024 && ConfigScreenStride == 6912 && ConfigImageSize == 56320);

constexpr size_t FormParametersOffset(size_t formNumber) { return formNumber * TFormParameters::Size; }
constexpr size_t GaugePropertiesOffset(size_t formNumber, size_t slot)
{
    return ConfigGaugeBase + formNumber * ConfigScreenStride + slot * TGaugeProperties::Size;
}
