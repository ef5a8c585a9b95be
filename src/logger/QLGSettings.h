#pragma once
// TQLGSettings: one copy of the logger's configuration (the settings block
// TQLGMemBlock1) and the ways it moves: card sectors 1 and 2 through the SD-card
// component, the logger's memory through the logger link (16 blocks of 64 bytes
// from BaseAddress, no byte-order change) and the field accessors that screens
// bind to. It also builds the logger's channel list (names, units, resolutions)
// into the translation component.
//
// The block is held as plain numbers. On the card the 16-bit fields marked
// "swapped" are big-endian, every other field little-endian as in memory; the
// 1,024th byte of the two sectors is carried along (Sector2Tail).
//
// TQLGMap (a file of 32-byte map records) and TQLGTrack (track records in card
// sectors 2 to 6) are the two small table components of the logger settings.

#include "CardViews.h"
#include "LoggerRecords.h"
#include "SDCardLayout.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TSDCard;
class TTranslations;
class TQLGComPort;

using TOnLoadTable = std::function<void()>;
using TBeforeSaveTable = std::function<void()>;
using TQLGAfterWriteToMem = std::function<void(uint32_t Memory, uint32_t WriteValue, bool SuccessfullWrite)>;
using TQLGAfterReadFromMem = std::function<void(uint32_t Memory, uint32_t ReadValue, bool SuccessfullRead)>;

// The field accessor pairs: name of the setter's and getter's stem, each once.
// Sent accessors write to and read from the logger; image-only ones stay in the block.
#define QLG_SETTINGS_ACCESSORS(X) \
    X(LogHertz, LogHertz) \
    X(TimerStartCh, TimerStartCh) \
    X(TimerResetCh, TimerResetCh) \
    X(LogStartMethod, LogStartMethod) \
    X(TimerResetVal, TimerResetVal) \
    X(TimerStartVal, TimerStartVal) \
    X(StartValue, StartValue) \
    X(StopValue, StopValue) \
    X(StartChan, StartChan) \
    X(StartTrigger, StartTrigger) \
    X(ScreenDelay, ScreenDelay) \
    X(TimerResolution, TimerResolution) \
    X(TimerStartMode, TimerStartMode) \
    X(TimerResetMode, TimerResetMode) \
    X(StartDelay, StartDelay) \
    X(GPSActive, GPSActive) \
    X(MinLapTime, MinLapTime) \
    X(LEDActivationVal, LEDActivationVal) \
    X(LEDAction, LEDAction) \
    X(LEDAux, LEDAux) \
    X(LEDActivationCh, LEDActivationCh) \
    X(LEDActivationComp, LEDActivationComp) \
    X(TriggChannel, TriggChannel) \
    X(TriggValue, TriggValue) \
    X(ActivationTrigg, ActivationTrigg) \
    X(PWMChaseChannel, PWMChaseChannel) \
    X(PWMLookUpChannel, PWMLookupChannel) \
    X(PWMOpMode, PWMOpMode) \
    X(PWMMonitorChannel, PWMMonitorChannel) \
    X(PWMVGain, PWMVGain) \
    X(PWMSetPoint, PWMSetPoint) \
    X(PWMFrequency1, PWMFrequency1) \
    X(PWMFrequency3, PWMFrequency3) \
    X(PWMPGain, PWMPGain) \
    X(PWMPeriod, PWMPeriod) \
    X(PWMAction1, PWMAction1) \
    X(PWMAction2, PWMAction2) \
    X(PWMAction3, PWMAction3) \
    X(PWMAction4, PWMAction4) \
    X(DIGInputMode, DIGInputMode) \
    X(DIGPulseCount, DIGPulseCount) \
    X(DIGParam1, DIGParam1) \
    X(DIGParam2, DIGParam2)

// One accessor pair as data: its names, logger location (from BaseAddress) and
// kind, whether it is sent, and the field it reaches for a group and element
// (null when the group or element lies outside the field's table).
struct TQLGAccessor
{
    const char *SetName;
    const char *GetName;
    uint32_t Location;
    const char *Kind;
    bool Sent;
    struct Field
    {
        uint8_t *Byte = nullptr;
        uint16_t *Word = nullptr;
        int16_t *SignedWord = nullptr;
        explicit operator bool() const { return Byte || Word || SignedWord; }
    };
    Field (*Reach)(TQLGMemBlock1 &Block, int Group, int Element);
};

class TQLGSettings : public QObject
{
    Q_OBJECT
public:
    static constexpr uint32_t SettingsSectors = 2;
    static constexpr int ImageSize = 1024;
    static constexpr int TransferBlocks = ImageSize / 64;
    // Location the image-only accessors report.
    static constexpr uint32_t ImageOnlyLocation = 59;
    // Logger location of the minimum lap time (the block's MinTime, offset 21).
    static constexpr uint32_t MinLapTimeLocation = 53;

    explicit TQLGSettings(QObject *parent = nullptr);

    // ----- properties -----
    QString SettingsFileName() const { return FSettingsFileName; }
    void SetSettingsFileName(const QString &Name) { FSettingsFileName = Name; }
    TOnLoadTable OnloadTable;
    TBeforeSaveTable BeforeSaveTable;
    TDashModels DashModel() const { return TDashModels(QLGMemBlock1.Settings.Dashmodel); }
    void SetModel(TDashModels Value);
    uint8_t Feature() const { return Settings.Dashfeature; }
    void SetFeature(uint8_t Value) { Settings.Dashfeature = Value; }
    uint8_t ECUMake() const { return Settings.ecumake; }
    void SetECUMake(uint8_t Value) { Settings.ecumake = Value; }
    uint8_t ECUModel() const { return Settings.ecumodel; }
    void SetECUModel(uint8_t Value);
    uint8_t ECUFeature() const { return Settings.ecufeature; }
    void SetECUFeature(uint8_t Value) { Settings.ecufeature = Value; }
    TSDCard *SDCard() const { return FSDCard; }
    void SetSDCard(TSDCard *Card) { FSDCard = Card; }
    TTranslations *Translation() const { return FTranslation; }
    void SetTranslation(TTranslations *T) { FTranslation = T; }
    uint32_t BaseAddress() const { return FBaseAddress; }
    void SetBaseAddress(uint32_t Value) { FBaseAddress = Value; }
    TCardProgress *ProgressBar() const { return FProgressBar; }
    void SetProgressBar(TCardProgress *Bar) { FProgressBar = Bar; }
    TQLGComPort *Port() const { return FPort; }
    void SetPort(TQLGComPort *P) { FPort = P; }
    TQLGAfterWriteToMem OnAfterWriteToMem;
    TQLGAfterReadFromMem OnAfterReadFromMem;

    // ----- the block -----
    // Fills the block with its defaults and writes it to the open card.
    void CreateSettingsTable(uint8_t ECUModel, uint8_t DashModel);
    // From the open card when FromSDCard (nothing without an open card), or only
    // rebuilds the channel lists.
    void LoadSettingsTable(bool FromSDCard);
    // Only while active: writes the block to the card and, when both sectors were
    // written, flags the dictionary and settings for reloading. True when all of
    // it was written.
    bool SaveSettingsTable();
    void CloseSettingsTable() { FActive = false; }
    // From and to the logger through Port.
    void GetOnChipMem();
    void SetOnChipMem();
    void ClearOnChipMem();
    // Reverses the bytes of every "swapped" 16-bit field (PC to card order and back).
    void EndianSettings();
    // The two card sectors as they lie on the card, and the block read from them.
    std::array<uint8_t, ImageSize> CardImage() const;
    void SetFromCardImage(const std::array<uint8_t, ImageSize> &Image);
    // The 1,024 bytes as the logger's memory holds them.
    std::array<uint8_t, ImageSize> MemoryImage() const;
    void SetFromMemoryImage(const std::array<uint8_t, ImageSize> &Image);

    // ----- channels -----
    void InitChannelNames();
    void ECUInitialise();
    void SetChannels(uint8_t Model, uint8_t Feature, uint8_t ECUMake, uint8_t ECUModel, uint8_t ECUFeature);
    bool ChannelExists(uint8_t Channel) const;
    bool DisplayExists(uint8_t Channel) const;
    void RemoveChannel(uint8_t Channel);

    // ----- PWM tables (Channel 0 to 3, C 0 to 10, R 0 or 1; Error is not used) -----
    void SetPWMTable(uint8_t Channel, uint8_t C, uint8_t R, uint16_t Value, bool &Error);
    void GetPWMTable(uint8_t Channel, uint8_t C, uint8_t R, uint16_t &DataValue, bool Error);

    // ----- field accessors (Error is not used) -----
#define QLG_DECLARE_ACCESSOR(SetStem, GetStem) \
    void Set##SetStem(uint16_t Value, bool Error = false, int TranslationGroup = 0, int GroupElement = 0); \
    void Get##GetStem(uint16_t &DataValue, bool Error = false, int TranslationGroup = 0, int GroupElement = 0);
    QLG_SETTINGS_ACCESSORS(QLG_DECLARE_ACCESSOR)
#undef QLG_DECLARE_ACCESSOR

    // The accessor table, one row per pair, and the generic setter and getter it
    // drives (what the named pairs call). An index or group outside its table
    // stores and sends nothing and sets the outcome flag.
    static const std::vector<TQLGAccessor> &Accessors();
    static const TQLGAccessor *FindAccessor(const QString &Stem);
    void SetField(const TQLGAccessor &A, uint16_t Value, int TranslationGroup, int GroupElement);
    void GetField(const TQLGAccessor &A, uint16_t &DataValue, int TranslationGroup, int GroupElement);

    // ----- state -----
    TSettings Settings;            // the older settings record; the property setters write into it
    TTrackInfoV3 TrackInfo;
    TMasterHeader SDHeader;        // the card's master header as last read (as stored)
    TQLGMemBlock1 QLGMemBlock1;
    uint8_t Sector2Tail = 0;       // the 1,024th byte of the two sectors
    bool FActive = false;
    bool WriteError = false;
    bool ReadError = false;
    bool AlreadyReadBlock1 = false;
    bool ChangedValue = false;
    bool AlreadyReadFromQLG = false;

private:
    bool WriteCardSectors();
    bool CardOpen() const;

    QString FSettingsFileName;
    TSDCard *FSDCard = nullptr;
    TTranslations *FTranslation = nullptr;
    uint32_t FBaseAddress = 0;
    TCardProgress *FProgressBar = nullptr;
    TQLGComPort *FPort = nullptr;
};

// A file of 32-byte map records. The first 32-bit little-endian value of record 0
// is the number of records in the file, record 0 included; its second is 0.
class TQLGMap : public QObject
{
    Q_OBJECT
public:
    static constexpr int RecordSize = 32;
    static constexpr int MaxRecords = 500001;
    using TMapRecord = std::array<uint8_t, RecordSize>;

    explicit TQLGMap(QObject *parent = nullptr) : QObject(parent) {}

    QString MapFileName() const { return FMapFileName; }
    void SetMapFileName(const QString &Name) { FMapFileName = Name; }
    TOnLoadTable OnloadTable;
    TBeforeSaveTable BeforeSaveTable;

    // Each False, with the reason in LastError() and nothing changed, when the file
    // cannot be written or read, or holds fewer records than it counts (or more
    // than the table can hold).
    bool CreateMapTable();
    bool LoadMapTable();
    bool SaveMapTable();
    void CloseMapTable() { FActive = false; }
    QString LastError() const { return FLastError; }

    int32_t RecordCount = 0;
    bool FActive = false;
    std::vector<TMapRecord> MapData; // record 0 first; RecordCount records in use

private:
    QString FMapFileName;
    QString FLastError;
};

// Track records: 105 bytes each, three to a card sector from sector 2 (records 0
// to 14 on the card). Sector 2 is also the second half of the settings block, so
// saving writes sectors 3 to 6 (records 3 to 14) and leaves sector 2 alone.
class TQLGTrack : public QObject
{
    Q_OBJECT
public:
    static constexpr int RecordSize = 105;
    static constexpr int TrackRecords = 256;
    static constexpr uint32_t FirstSector = 2;
    static constexpr uint32_t FirstSavedSector = 3;
    static constexpr uint32_t LastSector = 6;
    static constexpr int RecordsPerSector = 3;
    using TTrackRecord = std::array<uint8_t, RecordSize>;

    explicit TQLGTrack(QObject *parent = nullptr) : QObject(parent) {}

    QString TrackFileName() const { return FTrackFileName; }
    void SetTrackFileName(const QString &Name) { FTrackFileName = Name; }
    TOnLoadTable OnloadTable;
    TBeforeSaveTable BeforeSaveTable;
    TSDCard *SDCard() const { return FSDCard; }
    void SetSDCard(TSDCard *Card) { FSDCard = Card; }

    void LoadTrackTable();
    // True when every sector was written. Bytes 315 to 511 of each sector keep
    // what the card held.
    bool SaveTrackTable();
    bool CreateTrackTable();
    void CloseTrackTable() { FActive = false; }
    QString LastError() const { return FLastError; }

    int32_t RecordCount = 0;
    bool FActive = false;
    std::array<TTrackRecord, TrackRecords> TrackData{};
    uint8_t LastSectorRecord = 0, LogStartRecord = 0, LogStopRecord = 0;

private:
    QString FTrackFileName;
    TSDCard *FSDCard = nullptr;
    QString FLastError;
};
