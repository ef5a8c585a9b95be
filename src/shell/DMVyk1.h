#pragma once
// TDMVyk1: the program's data module. It is made before any window, owns the ECU
// link ComPort1, the settings, the working folders and the tune, template, target
// air/fuel and calibration files, and shares the efficiency and injector maths of
// the fuel and set-up screens. It needs no display.

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

#include "AppSettings.h"
#include "ClientDataSet.h"
#include "MemTable.h"
#include "DMLinkSeams.h"
#include "VykComPort.h"

class TDMVyk1 : public QObject
{
    Q_OBJECT
public:
    // BaseFolder holds the settings file, the default screen template and the working
    // folders. Empty: the program's folder when it is writable, else the user's data
    // folder (DefaultBaseFolder).
    explicit TDMVyk1(QObject *AOwner = nullptr, const QString &BaseFolder = QString());
    ~TDMVyk1() override;

    static QString DefaultBaseFolder();

    // ---- the ECU link ----
    TVykComPort *ComPort1 = nullptr;

    // ---- public fields ----
    int32_t StartRPM = 1500;
    int32_t StopRPM = 1300;
    bool GotGaugeData = false;
    bool manager = false;
    bool InitialConnectionMade = false;
    bool FlexFuel = false;
    bool LoggingActive = false;
    bool AnalyserShowing = false;
    bool LogStarted = false;
    uint32_t Activemap = 0;
    uint32_t RecordKey = 0;
    QString Password;
    uint32_t CurrentIPAddr = 0;
    // Injector-scale bytes of the tune last loaded or read (compared on connection).
    uint8_t LoadedInjectScale1 = 0;
    uint8_t LoadedInjectScale2 = 0;

    // ---- state the screens read ----
    QString SettingsFileName;        // <base>/JOTXXX.INI
    QString DefaultTemplateFileName; // <base>/DEFAULTS.SRN
    QString TunesFolder;             // <base>/PELLAM Tunes
    QString CalibrationFolder;       // <base>/Calibration Files
    QString LogsFolder;              // <base>/VYK Logs
    QString SettingsHelpFile;
    QString StyleName;
    int32_t MAPUnits = 0;
    int32_t MAPUnits2 = 0;
    bool AutoTraceActive = false;
    // The settings as read at start; the link's unit, address and connection settings
    // are taken from here when the link is set up.
    quillon::shell::TAppSettings StartSettings;

    // Display formats, with the locale's decimal separator.
    QString FmtOneDecimal;
    QString FmtTwoDecimals;
    QString FmtThreeDecimals;
    QString FmtFixedTwo;
    QString FmtShortTwo;
    QString FmtFourDecimals;
    QString FmtWideTwo;
    QString FmtWideOne;

    // ---- settings file ----
    quillon::shell::TAppSettingsFile SettingsFile() const
    {
        return quillon::shell::TAppSettingsFile(SettingsFileName);
    }
    // Reads section APPLICATION and FILES/HELP into the fields above.
    void ReadSettings();
    void BuildDisplayFormats();
    // Creates the working folders that are missing; a folder that cannot be made is
    // not reported (the file dialogs then start elsewhere).
    void CreateFolders();

    // ---- efficiency and injector maths ----
    double Calc_To_Efficiency(double InjSize, double Capacity, double Cylinders, uint16_t ECUInj,
                              uint16_t Load, uint16_t DesiredAFR);
    uint16_t Calc_From_Efficiency(double InjSize, double Capacity, double Cylinders, double Efficiency,
                                  uint16_t Load, uint16_t DesiredAFR);
    double Calc_InjScale(double InjSize, double Capacity, double Cylinders, uint16_t DesiredAFR,
                         uint16_t FuelType);

    // ---- datasets ----
    // Every file kind holds one record per memory block, found by ("RecordType", "RecID").
    std::unique_ptr<TClientDataSet> TemplateData;  // screen template
    std::unique_ptr<TkbmMemTable> OldTable;        // reads files of the older table format
    std::unique_ptr<TClientDataSet> DataTable;     // tune
    std::unique_ptr<TClientDataSet> AutoTuneTable; // target air/fuel and calibration files

    enum class TFileKind { Tune, Template, AutoTune };
    // The record schema of each dataset (the tune's adds "Features1" and "Features2").
    static void DefineTuneFields(TFieldDefs &Defs, bool WithFeatures);

    // ---- tune, template, target air/fuel and calibration files ----
    // The message of the last file operation that failed (empty after a success).
    QString LastFileError;

    // Loads a tune file into DataTable. A missing, foreign, truncated or corrupt file,
    // or one without the tune schema, is refused: DataTable stays as it was, and the
    // reason is in LastFileError.
    bool LoadTuneFile(const QString &FileName);
    // Loads a screen template into TemplateData, with the same checks.
    bool LoadTemplateFile(const QString &FileName);
    // At start: the default template when there is one, else an empty template; then
    // its layouts into ConfigImage.
    void LoadDefaultTemplate();

    // Writers return false (reason in LastFileError) when the file could not be written.
    bool SaveTuneToFile(bool SaveConfig, const QString &FileName);
    // Fills the images from DataTable's records; true only when TuneOnly is false and
    // the on-chip record was found.
    bool ReadTuneFromFile(bool ReadConfig, bool TuneOnly);
    bool SaveTemplateToFile(const QString &FileName);
    void ReadConfigFromFile();
    bool SaveGaugeScreenToFile(const QString &FileName) { return SaveTemplateToFile(FileName); }
    void ReadGaugeScreenFromFile() { ReadConfigFromFile(); }
    bool SaveAutoTuneToFile(const QString &FileName);
    bool ReadAutoTuneFromFile(const QString &FileName);
    bool SaveCalibrationToFile(const QString &FileName);
    bool ReadCalibrationFromFile(const QString &FileName);
    // True when the file already was a client-dataset file; false after it was
    // converted from the older table format, or when it is neither or its converted
    // copy lacks the record schema of Kind (LastFileError then says so and the file
    // is left alone, byte for byte).
    bool ConvertFile(const QString &FileName, TClientDataSet &NewTable, TFileKind Kind = TFileKind::AutoTune);
    void FixInjectorScaleTo70();
    void FixInjectorScaleFrom70();

    // ---- images shared with the link (the link's members where it has them) ----
    std::span<uint8_t> TranslationData();
    std::span<uint8_t> TranslationDataOld();
    std::span<uint8_t> AuxNotesImage();
    // The tune analyser's measured map followed by its target map (48 x 32 bytes
    // each), and the sensor calibration work table as 21 little-endian words: the
    // byte forms the files store.
    std::array<uint8_t, quillon::shell::AutoTuneImageSize> AutoTuneImage() const;
    void SetAutoTuneImage(std::span<const uint8_t> Bytes);
    std::array<uint8_t, quillon::shell::CalibrationWorkTableSize> CalibrationWorkTable() const;
    void SetCalibrationWorkTable(std::span<const uint8_t> Bytes);
    uint8_t RestrictionLevel() const;

    // Parameter locations the data module reads or repairs.
    static constexpr uint32_t LocInjectMode = 3196;
    static constexpr uint32_t LocStaticTooth = 3220;
    static constexpr uint32_t LocTCRevLimit = 3420;
    static constexpr uint32_t LocSoftRevlimit = 3426;
    static constexpr uint32_t LocNumberOfCylinders = 3480;
    static constexpr uint32_t LocNumberOfIgniters = 3483;
    static constexpr uint32_t LocInjectorScale = 3506;
    static constexpr uint32_t LocStaticTiming = 3520;
    static constexpr uint32_t LocInjectorScale2 = 3936;
    static constexpr uint32_t LocEngCapacity = 3940;
    static constexpr uint32_t LocInjCCPerMin = 3942;
    static constexpr uint32_t LocSoftRevlimitA = 4008;

protected:
    quillon::shell::TDMLinkFallback FLinkFallback;

private:
    // Loads a file of the given kind into a fresh dataset and checks its schema;
    // nullptr (with LastFileError) when it is refused.
    std::unique_ptr<TClientDataSet> LoadChecked(const QString &FileName, TFileKind Kind);
    bool SaveDataSet(TClientDataSet &DataSet, const QString &FileName);
};
