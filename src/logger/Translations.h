#pragma once
// TTranslations: the logger's channel translations. For each channel a curve of up
// to 20 points maps a raw reading to an engineering value, with the channel's
// name and unit. It holds TranslationData (the 16 translations of an ECU-type log,
// which the card log reader fills) and TranslationTablesV3 (the 120 race-dash
// translations, two per card sector in sectors 11 to 70, stored exactly as held in
// memory: little-endian, no byte-order change). It loads, creates, refreshes and
// saves the race-dash tables, translates raw readings through them both ways,
// converts raw values of fixed meaning to engineering units and back, and decodes
// one record of the older logger generation into 131 engineering values.
//
// Every table index is bounded: a translation number outside its table gives 0
// (or changes nothing), a point number outside 0 to 19 likewise, and a point
// count above 20 counts as 20.

#include "EcuRecords.h"
#include "LoggerRecords.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <span>

class TSDCard;

class TTranslations : public QObject
{
    Q_OBJECT
public:
    static constexpr int RaceDashTranslations = 120;
    static constexpr int MaxPoints = TECUTranslation::MaxPoints;
    static constexpr int ChannelResCount = 126;
    static constexpr int LogValuesV1 = 131;
    using TLogValues = std::array<double, LogValuesV1>;

    explicit TTranslations(QObject *parent = nullptr) : QObject(parent) {}

    // Properties.
    TSDCard *SDCard() const { return FSDCard; }
    void SetSDCard(TSDCard *card) { FSDCard = card; }
    QString TranslationFileName() const { return FTranslationFileName; }
    void SetTranslationFileName(const QString &Name) { FTranslationFileName = Name; }
    std::function<void()> OnloadTable;
    std::function<void()> BeforeSaveTable; // never raised
    std::function<void(std::span<const double> Data)> OnReadLogData;

    // ----- the race-dash tables on the card -----
    // Reads the 120 translations from the open card when FromSDCard (a sector that
    // cannot be read leaves its two entries as they were); marks the tables loaded.
    void LoadTranslationTables(bool FromSDCard);
    // Only with a card open and the tables loaded or created: writes the 60 sectors
    // and, when every one was written, flags the translations for reloading in the
    // master header. True when all of it was written.
    bool SaveTranslationTables();
    // Initialises all 120 entries and writes them to the open card.
    bool CreateTranslationTables();
    // Renews every entry's name and unit from the channel lists and writes the
    // entries to the open card.
    bool RefreshTranslationTables();
    void CloseTranslationTables();
    // Initialises entry ChannelNumber (0 to 119); nothing is written to the card.
    void AddTranslationTable(int ChannelNumber);
    // Shift whole entries 0 to 40 to open or close a gap (only while loaded).
    void MoveDownOne(int Start);
    void MoveUpOne(int Start);

    // ----- points (Index 0 to 119, C 0 to 19; R and UpdateECU are not used) -----
    void SetTranslationDigital(uint8_t C, uint8_t R, uint8_t Index, uint16_t Value, bool UpdateECU);
    void GetTranslationDigital(uint8_t C, uint8_t R, uint8_t Index, uint16_t &DataValue) const;
    void SetTranslationAnalogue(uint8_t C, uint8_t R, uint8_t Index, float Value, bool UpdateECU);
    void GetTranslationAnalogue(uint8_t C, uint8_t R, uint8_t Index, float &DataValue) const;
    // Whether entry Channel's curve falls at its end.
    bool IsNegCoefficient(uint8_t Channel) const;

    // ----- translating -----
    // Raw to engineering through TranslationData entry Translation (0 to 15).
    double TranslateToAnalogue(int Mode, int Translation, uint16_t Value) const;
    // Raw to engineering through race-dash entry Translation (0 to 119).
    double TranslateToAnalogueV3(int Mode, int Translation, int16_t Value) const;
    // Engineering to raw through race-dash entry Translation.
    uint16_t TranslateToDigitalV3(int Mode, int Translation, double Value) const;
    // Raw to engineering through race-dash entry Channel, second form.
    double TranslateToValue(uint8_t Channel, uint16_t AtoDValue) const;

    // ----- fixed-meaning conversions (unit modes below) -----
    double Convert_To_Temperature(uint16_t Value) const;
    uint16_t Convert_From_Temperature(double Value) const;
    double Convert_To_FuelTemperature(uint16_t Value) const;
    double Convert_To_Pressure(uint16_t Value) const;
    uint16_t Convert_From_Pressure(double Value) const;
    double Convert_To_AFR(uint16_t Value) const;
    uint16_t Convert_From_AFR(double Value) const;
    static double Convert_To_MS(uint16_t Value);
    static uint16_t Convert_From_MS(double Value);
    static double Convert_To_TPS(uint16_t Value);
    static uint16_t Convert_From_TPS(double Value);
    // Cuts a value after two decimals of its 15-digit text (0.127 gives 0.12,
    // -0.127 gives -0.12, 0.1299999999999999 gives 0.13); mostly by arithmetic.
    static double TruncWithStr(double X);
    // The same cut made on the text itself: the reference the arithmetic must match.
    static double TruncWithStrText(double X);
    static uint8_t GetBit(uint8_t BitNumber, uint8_t Data);

    // ----- records of the older logger generation -----
    // The 131 engineering values of one record (device: the card's CurrentDevice).
    TLogValues DecodeRecordV1(const TlogRecordV1 &LogData) const;
    // Decodes one record and raises OnReadLogData with its values.
    void TranslateStream(const TlogRecordV1 &LogData);

    // ----- fields -----
    TTranslationMemory TranslationData;
    std::array<TECUTranslation, RaceDashTranslations> TranslationTablesV3{};
    // Unit modes of the conversions: nothing in the program sets them, so they are 0.
    int32_t FAFRConversion = 0;
    int32_t FPressConversion = 0;
    int32_t FTempConversion = 0;
    int32_t RecordCount = 0;
    bool ChangedValue = false;
    bool FActive = false;
    uint16_t ItemIndex = 0;
    // Channel names, units and resolutions, index = channel; the logger settings build them.
    QStringList ChannelNames;
    QStringList ChannelUOM;
    std::array<uint16_t, ChannelResCount> ChannelRes{};

private:
    bool WriteAllSectors();
    // Renews every entry, writes the tables to the card and marks them loaded.
    bool Rewrite(void (TTranslations::*Renew)(int Entry));
    void SetNameAndUnit(int Entry);
    uint8_t CurrentDevice() const;

    TSDCard *FSDCard = nullptr;
    QString FTranslationFileName;
};
