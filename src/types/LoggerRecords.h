#pragma once
// Records of the data logger: its settings of both generations, data
// dictionaries, dash screens, card log sectors and records, and the PC-side log
// record, with the enumerations and SD-card constants of the logger side.
//
// On the SD card the logger stores multi-byte numbers big-endian, so the card
// records default to ByteOrder::Big; the decoded sample (TlogDataV3), the PC-side
// log record and the data dictionary at the head of a PC-side log file are
// little-endian. Every codec takes the order as a parameter for the other case
// (the data dictionary also sits big-endian inside the card's TSettings).
// Text fields are fixed-width byte areas; their use belongs to the logger screens.

#include "EcuRecords.h"
#include "RecordCodec.h"
#include "ShellRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Kind of ECU whose data the logger records.
enum TECUModels : uint8_t {
    UnSelected = 0,
    NoECU = 1,
    Kestrel = 2,
    Osprey = 3,
    JOT70 = 4,
    JOT80 = 5,
    JOT140 = 6,
    JOT160 = 7,
    JOT180 = 8,
    HTCANV2 = 9,
    OBDIICAN = 10,
};

// Dash fitted with the logger.
enum TDashModels : uint8_t {
    NoDash = 0,
    Tessera = 1,
    Bracken = 2,
    Vantor = 3,
    Brisk = 4,
    Lumo = 5,
};

// Unit constants of the logger side. QLGChannelNameCount is replaced by the number
// of channel names each time the logger settings rebuild the channel list.
inline int QLGChannelNameCount = 48;
inline constexpr int QLGChannelNameCountInitial = 48;
inline constexpr int QLGChannelSlots = 40;
inline constexpr uint32_t QLGSettingsSector = 1;
inline constexpr uint32_t QLGTranslationSector = 11;
inline constexpr uint32_t QLGScreenSector = 71;
inline constexpr uint32_t QLGMathsSector = 179;
inline constexpr uint32_t QLGFirmwareSector = 1001;
inline constexpr uint32_t QLGLogAreaSector = 25001;

inline constexpr size_t SDSectorSize = 512;

using TChannelNameText = std::array<uint8_t, 32>;

// Data dictionary of a log (older generation; also the head of a PC-side log file).
struct TDataDictionary
{
#define TDataDictionary_FIELDS(X, A) \
    X(0, 1, uint8_t, NumberOfChannels) \
    X(1, 2, uint16_t, LogRecordLength) \
    X(3, 1, uint8_t, LogsPerSector) \
    X(4, 1, uint8_t, SelectedCount) \
    A(5, 2, uint8_t, 2, Spare1) \
    X(7, 2, uint16_t, LastLap) \
    X(9, 1, ::quillon::ByteBool, CompletedLog) \
    X(10, 1, uint8_t, TrackSectors) \
    A(11, 48, uint8_t, 48, TrackName) \
    A(59, 48, uint8_t, 48, Vehicle) \
    A(107, 48, uint8_t, 48, DriverName) \
    A(155, 256, uint8_t, 256, TrackConditiion) \
    A(411, 256, uint8_t, 256, WeatherCondition) \
    X(667, 8, double, Date) \
    A(675, 1536, TChannelNameText, 48, ChannelNames) \
    A(2211, 48, uint8_t, 48, DataSize) \
    A(2259, 48, uint8_t, 48, LogChannels)
    QUILLON_RECORD(TDataDictionary, 2307, ::quillon::ByteOrder::Little, TDataDictionary_FIELDS)
};
QUILLON_CHECK_RECORD(TDataDictionary);

// Data dictionary of the current logger generation (inside TQLGMemBlock1).
struct TDataDictionaryV3
{
#define TDataDictionaryV3_FIELDS(X, A) \
    X(0, 1, uint8_t, NumberOfChannels) \
    X(1, 1, uint8_t, LogsPerSector) \
    X(2, 1, uint8_t, LogCount) \
    X(3, 1, uint8_t, DashCount) \
    A(4, 40, uint8_t, 40, DispayChannels) \
    A(44, 40, uint8_t, 40, LogChannels) \
    A(84, 40, uint8_t, 40, Logfrequency) \
    A(124, 4, uint8_t, 4, Spare)
    QUILLON_RECORD(TDataDictionaryV3, 128, ::quillon::ByteOrder::Big, TDataDictionaryV3_FIELDS)
    static constexpr uint8_t EmptySlot = 255;
};
QUILLON_CHECK_RECORD(TDataDictionaryV3);

// Track information, one card sector (Sect1 is ToBytes()).
struct TTrackInfoV3
{
#define TTrackInfoV3_FIELDS(X, A) \
    A(0, 48, uint8_t, 48, TrackName) \
    A(48, 48, uint8_t, 48, Vehicle) \
    A(96, 48, uint8_t, 48, DriverName) \
    A(144, 80, uint8_t, 80, TrackConditiion) \
    A(224, 80, uint8_t, 80, WeatherCondition) \
    A(304, 208, uint8_t, 208, Date)
    QUILLON_RECORD(TTrackInfoV3, 512, ::quillon::ByteOrder::Big, TTrackInfoV3_FIELDS)
};
QUILLON_CHECK_RECORD(TTrackInfoV3);

// Settings of the older logger generation: six card sectors (Sect1 to Sect6 are
// the 512-byte slices of ToBytes()).
struct TSettings
{
#define TSettings_FIELDS(X, A) \
    A(0, 32, uint8_t, 32, Name) \
    A(32, 32, uint8_t, 32, Practice) \
    A(64, 32, uint8_t, 32, TrackMessage) \
    A(96, 32, uint8_t, 32, trackmap) \
    A(128, 132, uint8_t, 132, Folder) \
    X(260, 1, uint8_t, SpeedUOM) \
    X(261, 1, ::quillon::ByteBool, DoubleSample) \
    X(262, 1, uint8_t, DoTrackMessages) \
    X(263, 1, uint8_t, GPSUpdateRate) \
    X(264, 1, uint8_t, GPSBaudRate) \
    X(265, 2, uint16_t, LastLapNumber) \
    X(267, 1, uint8_t, ContiguousLogMode) \
    X(268, 1, uint8_t, BaudRate) \
    X(269, 1, uint8_t, Logmemory) \
    X(270, 2, uint16_t, Brightness) \
    X(272, 1, uint8_t, TimerMode) \
    X(273, 2, uint16_t, ChannelCount) \
    X(275, 1, uint8_t, ModelIndex) \
    X(276, 1, TECUModels, ECUIndex) \
    X(277, 2, uint16_t, Beacons) \
    X(279, 1, uint8_t, LogStartMethod) \
    X(280, 1, uint8_t, ScreenDelay) \
    X(281, 1, TDashModels, Dashmodel) \
    X(282, 1, uint8_t, Dashversion) \
    X(283, 1, uint8_t, Dashfeature) \
    X(284, 1, uint8_t, Dashboard) \
    X(285, 1, uint8_t, ecumake) \
    X(286, 1, uint8_t, ecumodel) \
    X(287, 1, uint8_t, ecufeature) \
    X(288, 2, uint16_t, LogSpeed) \
    X(290, 4, float, StartValue) \
    X(294, 1, uint8_t, StartChan) \
    X(295, 1, uint8_t, StartMode) \
    X(296, 4, float, Start) \
    X(300, 4, float, StopValue) \
    X(304, 4, float, Stop) \
    X(308, 1, uint8_t, StopChan) \
    X(309, 1, uint8_t, StopMode) \
    X(310, 1, uint8_t, LapTimer) \
    X(311, 2, uint16_t, LastLog) \
    X(313, 1, ::quillon::ByteBool, SaveLog) \
    X(314, 1, uint8_t, StartECUData) \
    X(315, 4, float, MinTime) \
    X(319, 1, uint8_t, Display) \
    A(320, 48, uint8_t, 48, MapFileName) \
    A(368, 48, uint8_t, 48, DeviceChannels) \
    X(416, 2307, TDataDictionary, DataDict) \
    A(2723, 349, uint8_t, 349, Reserved)
    QUILLON_RECORD(TSettings, 3072, ::quillon::ByteOrder::Big, TSettings_FIELDS)
};
QUILLON_CHECK_RECORD(TSettings);

// General settings of the current logger generation (start of TQLGMemBlock1).
struct TQLGV3Settings
{
#define TQLGV3Settings_FIELDS(X, A) \
    X(0, 2, uint16_t, StopValue) \
    X(2, 1, uint8_t, TimerMode) \
    X(3, 1, uint8_t, ChannelCount) \
    X(4, 1, uint8_t, TimerStartCh) \
    X(5, 1, uint8_t, TimerResetCh) \
    X(6, 1, uint8_t, Beacons) \
    X(7, 1, uint8_t, LogStartMethod) \
    X(8, 1, uint8_t, Dashmodel) \
    X(9, 1, uint8_t, Dashversion) \
    X(10, 2, uint16_t, TimerResetVal) \
    X(12, 1, uint8_t, ecumodel) \
    X(13, 2, uint16_t, TimerStartVal) \
    X(15, 1, uint8_t, LogHertz) \
    X(16, 2, uint16_t, StartValue) \
    X(18, 1, uint8_t, StartChan) \
    X(19, 1, uint8_t, StartTrigger) \
    X(20, 1, uint8_t, LapTimer) \
    X(21, 2, uint16_t, MinTime) \
    X(23, 1, uint8_t, ScreenDelay) \
    X(24, 1, uint8_t, TimerResolution) \
    X(25, 1, uint8_t, TimerStartMode) \
    X(26, 1, uint8_t, TimerResetMode) \
    X(27, 1, uint8_t, StartDelay) \
    X(28, 1, uint8_t, Spare) \
    X(29, 1, uint8_t, GPS) \
    X(30, 1, uint8_t, CanBaudRate) \
    X(31, 1, uint8_t, CanStandard) \
    X(32, 1, uint8_t, CanTransmit) \
    A(33, 80, uint32_t, 20, CanID) \
    A(113, 12, uint16_t, 6, LEDCompareValue)
    QUILLON_RECORD(TQLGV3Settings, 125, ::quillon::ByteOrder::Big, TQLGV3Settings_FIELDS)
};
QUILLON_CHECK_RECORD(TQLGV3Settings);

// Functions of the logger's six digital inputs.
struct TDIGFunctions
{
#define TDIGFunctions_FIELDS(X, A) \
    A(0, 6, uint8_t, 6, InputMode) \
    A(6, 6, uint8_t, 6, PulseCount) \
    A(12, 6, uint8_t, 6, OutputAction) \
    A(18, 6, uint8_t, 6, AuxOut) \
    A(24, 12, uint16_t, 6, Param1) \
    A(36, 12, uint16_t, 6, Param2)
    QUILLON_RECORD(TDIGFunctions, 48, ::quillon::ByteOrder::Big, TDIGFunctions_FIELDS)
};
QUILLON_CHECK_RECORD(TDIGFunctions);

// One of the five LED groups of TLEDs: 8 trigger channels, 8 trigger values, then
// three 8-byte rows of per-LED settings.
struct TLEDGroupSettings
{
#define TLEDGroupSettings_FIELDS(X, A) \
    A(0, 8, uint8_t, 8, TriggerChannel) \
    A(8, 16, int16_t, 8, TriggerValue) \
    A(24, 8, uint8_t, 8, LEDRow1) \
    A(32, 8, uint8_t, 8, LEDRow2) \
    A(40, 8, uint8_t, 8, LEDRow3)
    QUILLON_RECORD(TLEDGroupSettings, 48, ::quillon::ByteOrder::Big, TLEDGroupSettings_FIELDS)
};
QUILLON_CHECK_RECORD(TLEDGroupSettings);

// Shift-light and warning LED functions.
struct TLEDs
{
#define TLEDs_FIELDS(X, A) \
    X(0, 1, uint8_t, ActivationCh) \
    X(1, 1, uint8_t, ActivationComp) \
    A(2, 5, uint8_t, 5, Active) \
    A(7, 10, int16_t, 5, ActivationVal) \
    A(17, 240, TLEDGroupSettings, 5, LEDSettings)
    QUILLON_RECORD(TLEDs, 257, ::quillon::ByteOrder::Big, TLEDs_FIELDS)
};
QUILLON_CHECK_RECORD(TLEDs);

// The logger's network address.
struct TQLGIP
{
#define TQLGIP_FIELDS(X, A) \
    X(0, 4, TIPV4, IPAddr) \
    X(4, 4, TIPV4, SubNet)
    QUILLON_RECORD(TQLGIP, 8, ::quillon::ByteOrder::Little, TQLGIP_FIELDS)
};
QUILLON_CHECK_RECORD(TQLGIP);

// One PWM output's function (64 bytes of TQLGMemBlock1.PWMFunctions): chase and
// look-up channels, mode, frequency, monitor channel, gain or period, three more
// settings, two tables of 11 values, the set point and reserved bytes.
struct TPWMFunction
{
#define TPWMFunction_FIELDS(X, A) \
    X(0, 1, uint8_t, ChaseChannel) \
    X(1, 1, uint8_t, LookupChannel) \
    X(2, 1, uint8_t, OperatingMode) \
    X(3, 2, uint16_t, Frequency) \
    X(5, 1, uint8_t, MonitorChannel) \
    X(6, 1, uint8_t, Gain) \
    X(7, 1, uint8_t, Gain2) \
    X(8, 1, uint8_t, Setting8) \
    X(9, 1, uint8_t, Setting9) \
    X(10, 1, uint8_t, Setting10) \
    A(11, 22, int16_t, 11, Table1) \
    A(33, 22, int16_t, 11, Table2) \
    X(55, 2, uint16_t, SetPoint) \
    A(57, 7, uint8_t, 7, Spare)
    QUILLON_RECORD(TPWMFunction, 64, ::quillon::ByteOrder::Big, TPWMFunction_FIELDS)
};
QUILLON_CHECK_RECORD(TPWMFunction);

// Whole configuration of the current logger generation: two card sectors from
// QLGSettingsSector. RawData is ToBytes(); DataSect1 and DataSect2 are its slices
// [0, 512) and [512, 1023).
struct TQLGMemBlock1
{
#define TQLGMemBlock1_FIELDS(X, A) \
    X(0, 125, TQLGV3Settings, Settings) \
    A(125, 2, uint8_t, 2, SwitchFunct) \
    X(127, 128, TDataDictionaryV3, DataDict) \
    A(255, 256, TPWMFunction, 4, PWMFunctions) \
    A(511, 10, uint8_t, 10, Frames50HZ) \
    A(521, 10, uint8_t, 10, Frames20HZ) \
    A(531, 10, uint8_t, 10, Frames5HZ) \
    X(541, 48, TDIGFunctions, DIGFunctions) \
    X(589, 257, TLEDs, LEDFunctions) \
    A(846, 177, uint8_t, 177, Reserved)
    QUILLON_RECORD(TQLGMemBlock1, 1023, ::quillon::ByteOrder::Big, TQLGMemBlock1_FIELDS)
    static constexpr size_t DataSect1Offset = 0;
    static constexpr size_t DataSect1Size = 512;
    static constexpr size_t DataSect2Offset = 512;
    static constexpr size_t DataSect2Size = 511;
};
QUILLON_CHECK_RECORD(TQLGMemBlock1);

// A logger clock reading, each byte packed BCD (two decimal digits).
struct TDateData
{
#define TDateData_FIELDS(X, A) \
    X(0, 1, uint8_t, Seconds) \
    X(1, 1, uint8_t, Minutes) \
    X(2, 1, uint8_t, Hours) \
    X(3, 1, uint8_t, Days) \
    X(4, 1, uint8_t, Weekdays) \
    X(5, 1, uint8_t, Months) \
    X(6, 1, uint8_t, Years)
    QUILLON_RECORD(TDateData, 7, ::quillon::ByteOrder::Big, TDateData_FIELDS)
    std::array<uint8_t, Size> DataBytes() const { return ToBytes(); }
};
QUILLON_CHECK_RECORD(TDateData);

// One sample of the older logger generation, kept as raw bytes.
struct TlogRecordV1
{
#define TlogRecordV1_FIELDS(X, A) \
    A(0, 197, uint8_t, 197, AData)
    QUILLON_RECORD(TlogRecordV1, 197, ::quillon::ByteOrder::Big, TlogRecordV1_FIELDS)
};
QUILLON_CHECK_RECORD(TlogRecordV1);

// One sample of the current logger generation as stored on the card.
struct TlogRecordV3
{
#define TlogRecordV3_FIELDS(X, A) \
    X(0, 4, uint32_t, RecordID) \
    X(4, 2, uint16_t, Log_Sec) \
    X(6, 2, uint16_t, Spare) \
    X(8, 2, uint16_t, LapNumber) \
    X(10, 1, uint8_t, LapMarker) \
    X(11, 1, uint8_t, SectorNumber) \
    X(12, 1, uint8_t, SectorMarker) \
    X(13, 4, uint32_t, TrackTime) \
    X(17, 4, uint32_t, LapTime) \
    X(21, 4, uint32_t, SectorTime) \
    X(25, 4, int32_t, GPSLat) \
    X(29, 4, int32_t, GPSLong) \
    X(33, 4, int32_t, GPSAlt) \
    X(37, 2, uint16_t, Speed) \
    X(39, 2, uint16_t, LapDistance) \
    X(41, 2, uint16_t, SectorDistance) \
    A(43, 80, uint16_t, 40, ChannelData)
    QUILLON_RECORD(TlogRecordV3, 123, ::quillon::ByteOrder::Big, TlogRecordV3_FIELDS)
};
QUILLON_CHECK_RECORD(TlogRecordV3);

// The decoded form of a TlogRecordV3 (little-endian, engineering channel values;
// slots whose LogChannels byte is 255 stay 0).
struct TlogDataV3
{
#define TlogDataV3_FIELDS(X, A) \
    X(0, 4, uint32_t, RecordID) \
    X(4, 4, uint32_t, LapID) \
    X(8, 2, uint16_t, LapNumber) \
    X(10, 1, uint8_t, LapMarker) \
    X(11, 1, uint8_t, SectorNumber) \
    X(12, 1, uint8_t, SectorMarker) \
    X(13, 4, uint32_t, TrackTime) \
    X(17, 4, uint32_t, LapTime) \
    X(21, 4, uint32_t, SectorTime) \
    X(25, 4, int32_t, GPSLat) \
    X(29, 4, int32_t, GPSLong) \
    X(33, 4, int32_t, GPSAlt) \
    X(37, 2, uint16_t, Speed) \
    X(39, 2, uint16_t, LapDistance) \
    X(41, 2, uint16_t, SectorDistance) \
    A(43, 160, float, 40, ChannelData)
    QUILLON_RECORD(TlogDataV3, 203, ::quillon::ByteOrder::Little, TlogDataV3_FIELDS)
};
QUILLON_CHECK_RECORD(TlogDataV3);

// The 17-byte trailer that ends every card log sector sits at these offsets:
// LogID 495, Timestamp 499, LogSeq 506, CheckSum 510.

// A card log sector of the older generation.
struct TLogSector
{
#define TLogSector_FIELDS(X, A) \
    X(0, 197, TlogRecordV1, logData) \
    A(197, 298, uint8_t, 298, Filler) \
    X(495, 4, uint32_t, LogID) \
    X(499, 7, TDateData, Timestamp) \
    X(506, 4, uint32_t, LogSeq) \
    X(510, 2, uint16_t, CheckSum)
    QUILLON_RECORD(TLogSector, 512, ::quillon::ByteOrder::Big, TLogSector_FIELDS)
};
QUILLON_CHECK_RECORD(TLogSector);

// A card log sector of the current generation: four samples.
struct TLogSectorV3
{
#define TLogSectorV3_FIELDS(X, A) \
    A(0, 492, TlogRecordV3, 4, logRecord) \
    A(492, 3, uint8_t, 3, Filler) \
    X(495, 4, uint32_t, LogID) \
    X(499, 7, TDateData, Timestamp) \
    X(506, 4, uint32_t, LogSeq) \
    X(510, 2, uint16_t, CheckSum)
    QUILLON_RECORD(TLogSectorV3, 512, ::quillon::ByteOrder::Big, TLogSectorV3_FIELDS)
};
QUILLON_CHECK_RECORD(TLogSectorV3);
static_assert(TLogSector::OffsetOf("LogID") == TLogSectorV3::OffsetOf("LogID") &&
              TLogSector::OffsetOf("CheckSum") == TLogSectorV3::OffsetOf("CheckSum"));

// One row of a PC-side log file. A file holds a TDataDictionary and then records of
// TDataDictionary.LogRecordLength bytes, each read into the front of a TLogRecord.
// DataBlock1 to DataBlock3 are the telemetry parts [0,76), [76,168), [168,268).
struct TLogRecord
{
#define TLogRecord_FIELDS(X, A) \
    X(0, 4, uint32_t, RecordID) \
    X(4, 2, uint16_t, LapNumber) \
    X(6, 2, uint16_t, LapCounter) \
    X(8, 1, uint8_t, LapMarker) \
    X(9, 1, uint8_t, ChannelCount) \
    X(10, 2, uint16_t, Filler1) \
    X(12, 4, uint32_t, LapID) \
    X(16, 4, float, LapTime) \
    X(20, 4, float, LapRunningTime) \
    X(24, 4, float, LapDifference) \
    X(28, 1, uint8_t, SectorNumber) \
    X(29, 1, uint8_t, Filler2) \
    X(30, 2, uint16_t, Filler3) \
    X(32, 1, uint8_t, SectorMarker) \
    X(33, 1, uint8_t, Filler4) \
    X(34, 2, uint16_t, Filler5) \
    X(36, 4, float, SectorTime) \
    X(40, 4, float, SectorRunningTime) \
    X(44, 4, float, SectorDifference) \
    X(48, 4, float, TrackTime) \
    X(52, 4, int32_t, GPSLat) \
    X(56, 4, int32_t, GPSLong) \
    X(60, 4, int32_t, GPSAlt) \
    X(64, 4, float, GPSSpeed) \
    X(68, 4, float, LapDistance) \
    X(72, 4, float, SectorDistance) \
    A(76, 192, float, 48, ChannelData)
    QUILLON_RECORD(TLogRecord, 268, ::quillon::ByteOrder::Little, TLogRecord_FIELDS)
    static constexpr size_t DataBlock1Offset = 0, DataBlock1Size = 76;
    static constexpr size_t DataBlock2Offset = 76, DataBlock2Size = 92;
    static constexpr size_t DataBlock3Offset = 168, DataBlock3Size = 100;
    static_assert(DataBlock3Offset + DataBlock3Size == 268);
};
QUILLON_CHECK_RECORD(TLogRecord);

// The dash's screen definitions: eleven card sectors from QLGScreenSector. Forms
// (four 128-byte form records) fills the first sector; Scr1Gauges and Scr2Gauges
// are the gauge definitions of the dash's two screens, kept as bytes.
// Section1 to Section11 are the 512-byte slices of ToBytes().
struct TQLGScreens
{
#define TQLGScreens_FIELDS(X, A) \
    A(0, 512, TFormParameters, 4, Forms) \
    A(512, 2560, uint8_t, 2560, Scr1Gauges) \
    A(3072, 2560, uint8_t, 2560, Scr2Gauges)
    QUILLON_RECORD(TQLGScreens, 5632, ::quillon::ByteOrder::Big, TQLGScreens_FIELDS)
    static constexpr size_t SectionCount = 11;
};
QUILLON_CHECK_RECORD(TQLGScreens);
