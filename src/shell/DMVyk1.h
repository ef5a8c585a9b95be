#pragma once
// TDMVyk1: the program's data module. It is made before any window, owns the ECU
// link ComPort1, the settings, the working folders and the tune, template, target
// air/fuel and calibration files, and shares the efficiency and injector maths of
// the fuel and set-up screens. It needs no display: it sets no window's widgets.
// The main window and the message windows observe it through its signals, and the
// screens are served through their protocol objects (TScreenProtocol).

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "AdapterProvider.h"
#include "AppSettings.h"
#include "ClientDataSet.h"
#include "DialogService.h"
#include "MemTable.h"
#include "DMLinkSeams.h"
#include "ImageGate.h"
#include "VykComPort.h"
#include "ScreenProtocol.h"
#include "WindowRegistry.h"
#include "link/accessors/AccessorTable.h"

class TLogAnalyserProtocol;

// How the data module meets its host at start-up. The program fills it from its
// command line; tests point the link at loopback and describe the PC's adapters.
struct THostSetup
{
    // The command-line words after the program name (options already taken out).
    QStringList Arguments;
    // Endpoints and waits of the link, set before the link is first used.
    std::function<void(TVykComPort &)> PrepareLink;
    // The PC's adapters; null: the PC's own.
    std::shared_ptr<quillon::AdapterProvider> Adapters;
    // The only ECU the link talks to (empty: none named; the first heard is taken).
    QString EcuAddress;
};

class TDMVyk1 : public QObject
{
    Q_OBJECT
public:
    // BaseFolder holds the settings file, the default screen template and the working
    // folders. Empty: the program's folder when it is writable, else the user's data
    // folder (DefaultBaseFolder).
    // Without Host the data module does no host work: no address-cache flush, no
    // adapter lookup, the link stays closed and searches for nothing (tools and
    // tests that only need the images and files). With Host it runs the whole
    // start-up sequence (DMVyk1Create).
    explicit TDMVyk1(QObject *AOwner = nullptr, const QString &BaseFolder = QString(),
                     const THostSetup *Host = nullptr);
    ~TDMVyk1() override;

    static QString DefaultBaseFolder();
    // The folder of the settings file, the default template and the working folders
    // (the program's folder where it is writable).
    QString BaseFolder() const { return FBaseFolder; }

    // ---- the ECU link ----
    TVykComPort *ComPort1 = nullptr;

    // ---- the program's windows, by class name, in creation order ----
    TWindowRegistry Windows;
    // Messages and questions to the user.
    quillon::TDialogService &Dialogs() const { return quillon::Dialogs(); }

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
    // The most sample rows one recording holds: the table lives in memory, and a
    // flood of datagrams (another device streaming on the ECU's address) must not
    // fill it. Reaching it ends the recording, with a warning.
    static constexpr uint32_t DefaultMaxRecordingRows = 1'000'000;
    uint32_t MaxRecordingRows = DefaultMaxRecordingRows;
    QString Password;
    uint32_t CurrentIPAddr = 0;
    // The log the fuel screen's tune-from-log pass reads (set by the log analyser).
    TkbmMemTable *AutoTuneLogData = nullptr;
    // Injector-scale bytes of the tune last loaded or read (compared on connection).
    uint8_t LoadedInjectScale1 = 0;
    uint8_t LoadedInjectScale2 = 0;

    // ---- state the screens read ----
    QString SettingsFileName;        // <base>/JOTXXX.INI
    QString DefaultTemplateFileName; // <base>/DEFAULTS.SRN
    QString TunesFolder;             // <base>/PELLAM Tunes
    QString CalibrationFolder;       // <base>/Calibration Files
    QString LogsFolder;              // <base>/VYK Logs
    QString BaseMapsFolder;          // <base>/PELLAM Base Maps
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

    // ---- start-up and shut-down ----
    // The create sequence; the constructor runs it.
    void DMVyk1Create(const THostSetup *Host);
    // Marks the link closed (also done when the data module is destroyed).
    void DataModuleDestroy();
    // What went wrong during the create sequence, for the user once the main window
    // shows (no window exists while the data module is made).
    QStringList StartupWarnings;

    // ---- connection events (bound to the link's events) ----
    void ComPort1GotConnection();
    void ComPort1ChangeECU(uint16_t UnitType, uint8_t ECUVersion);
    void ComPort1ChangeFeatures(uint16_t UnitType, uint16_t Features);
    void ChangeFeatures();
    void ComPort1LostConnection();
    void ComPort1NoConnection(bool &AutoConnect);
    void ComPort1GotInvalidECU() {}
    // On line: the link opened and searching. Off line: the link closed, no
    // searching, the ECU commands disabled.
    void SetComStatus(bool ST_Online);

    // ---- load sources ----
    // The fuel and the ignition load source: the screens' grids follow them.
    static constexpr uint32_t LocLoadSource1 = quillon::accessors::RowOf(quillon::accessors::row_LoadSource1).Location;
    static constexpr uint32_t LocLoadSource2 = quillon::accessors::RowOf(quillon::accessors::row_LoadSource2).Location;
    // Announces each load source whose byte in the image is not the one last
    // announced. Runs after every write through the link's accessors, a read of the
    // whole tune from the ECU and an opened tune, so the screens hear of a change
    // however it came.
    void CheckLoadSources();
    // Tells every screen (LoadSourceChanged) that the load source at Location changed
    // or means something else now, changed or not.
    void AnnounceLoadSource(uint32_t Location);

    // ---- whole-tune transfers (the main window's "Read From ECU" and "Write To ECU") ----
    // Both cover the transfer with the please-wait window, keep the program
    // responsive meanwhile and refuse to start while another transfer runs. A
    // transfer that did not complete is reported and returns false: a failed read
    // does not count as read (writing is refused until a read succeeds or a tune is
    // opened), a failed write leaves the ECU-updated flag as it was.
    bool ReadTuneFromECU();
    // AskAboutUnsent False: the read answers a question that said it replaces the
    // changes the ECU does not hold (the offers when the ECU comes back).
    bool ReadTuneFromECU(bool AskAboutUnsent);
    bool WriteTuneToECU();
    // The message of a whole-tune write that stopped part-way: the part it stopped at
    // (refused when Refused values stopped it), the parts written and those not.
    static QString TuneWriteStoppedText(const std::vector<TVykComPort::TTunePart> &Parts, size_t Refused);
    bool TransferRunning() const { return FTransferRunning; }
    // The last whole-tune write failed part-way: the ECU may hold part of two tunes.
    // When that ECU comes back on line the user is offered to write again or read
    // (OfferToFinishWrite). A successful write or read clears it.
    bool WriteUnfinished = false;
    void OfferToFinishWrite();
    static QString UnfinishedWriteQuestion();
    // The tune was changed while the ECU was away (off line or lost): when that ECU
    // comes back on line the user is offered to send the changes, read the ECU's, or
    // leave it (OfferToSendChanges).
    bool TuneChangedWhileAway() const;
    // False where the tuner chose to stay off line.
    bool OfferToSendChanges();
    // The changes made while the ECU was away, as the answer to its return sends them:
    // the changes themselves, or the whole tune where a tune was opened meanwhile.
    void SendChangesMadeWhileAway();
    static QString ChangedWhileAwayQuestion();
    // The same ECU back holds other bytes around the changes than before it went (Parts:
    // the tables and settings where it does): read it, send the changes over it, or stay
    // off line.
    static QString OtherTuneInEcuQuestion(const QStringList &Parts);
    // Another ECU answers than the one the changes not in the ECU were made for (Attached
    // and Owner as the link names them: "serial 25.12345, firmware 22.0"): read it (the
    // changes dropped), write the whole tune into it, or stay off line.
    static QString OtherEcuQuestion(const QString &Attached, const QString &Owner, int Values);
    // A whole write into another ECU refused (Named: the values it names, as the screens
    // show them): what stopped it, and that nothing went; no advice to read that ECU,
    // which would drop the changes the write was asked to keep.
    static QString OtherEcuNotWrittenText(const QStringList &Named, size_t Count, const QString &Attached,
                                          const QString &Owner);
    // A value outside its record as the tuner finds it: its screen's label, cell and
    // units where a screen shows it ("Ignition > Anti-Lag [3, 6] holds -63.50, outside
    // -62.50 to 31.50"), else as the list names it.
    QString BreachNamed(const quillon::gate::TBreach &Breach) const;
    // A tune opened while the ECU was on line only loads: the ECU keeps its own values
    // until Write To ECU. True while the image's ECU part differs from what the ECU
    // held when the first such tune was opened; a whole write or read of the tune
    // ends it (EcuTuneDiffersChanged tells the windows).
    bool EcuHoldsOtherTune() const;
    static QString EcuHoldsOtherTuneText();
    // Choices made in the screens' bound lists that the ECU does not hold yet (red
    // until Enter or the screen writes them), over every screen; and settling them:
    // sent, or the ECU's values shown again.
    int UnsentChoices() const;
    void SettleUnsentChoices(bool Send);
    static QString UnsentChoicesQuestion();
    // What the screens show that the ECU does not hold yet (the link's ledger of unsent
    // work: values written while it was away, lost or refused), one line per map or
    // control named by screen and label, and how many values that is
    // (UnsentWorkChanged tells the windows).
    QStringList UnsentWork(int *Values = nullptr) const;
    static QString UnsentWorkText(int Values);
    // Sends it now (after the changes of rows and columns still pending); true when
    // the ECU holds all of it.
    bool SendUnsentWork();
    // The quit question's send: sends what can go, and where anything is left tells the
    // tuner what did not go and why in one message (the values the write rule refused
    // listed in the window of values outside their records). True when the ECU holds
    // all of it; false keeps the program open with what is left shown.
    bool SendUnsentWorkBeforeQuit();
    static QString NotSentBeforeQuitText(const QStringList &Items, int Values, int Went, bool Unanswered,
                                         const QString &Why);
    static QString NotAnsweredBeforeQuitText();
    static QString RefusedBeforeQuitText();
    // Drops what the ECU does not hold yet, asked first: the screens show what the ECU
    // holds again. True when nothing is left unsent.
    bool DropUnsentWork();
    static QString DropUnsentWorkQuestion(const QStringList &Items, int Values);
    static QString DropUnsentOffLineText();
    static QString DropUnsentOtherEcuText(const QString &Attached, const QString &Owner);
    static QString DropUnsentUnansweredText(int Values);
    // Asked before Open Tune or Read From ECU (What) replaces the image while work is
    // unsent: true to go on (nothing unsent, or the tuner agreed).
    bool AcceptReplacingUnsentWork(const QString &What);
    static QString ReplaceUnsentWorkQuestion(const QStringList &Items, int Values, const QString &What);
    // The quit question while work is unsent: with the ECU on line (CanSend) Yes sends
    // it, otherwise Yes quits.
    static QString UnsentWorkQuitQuestion(const QStringList &Items, int Values, bool CanSend);
    // The question quitting asks while the ECU holds other values: with the ECU on line
    // (CanWrite) Yes writes the tune, otherwise Yes quits.
    static QString EcuHoldsOtherTuneQuestion(bool CanWrite);
    // Anything that would replace the images (opening a tune or template, locking
    // the ECU, a tune from a log) asks this first: while a transfer runs the user is
    // told to wait and it returns false.
    bool RefuseWhileTransferring();
    static QString TransferRunningMessage();
    // The ECU commands ("Read From ECU", "Write To ECU") are usable: an unlocked ECU
    // is on line and no transfer runs.
    bool EcuCommandsEnabled() const;
    // An unlocked ECU became usable (true), or went away (false).
    void SetEcuReady(bool Ready);

    // Firmware this software was written for.
    struct TSupportedFirmware
    {
        uint8_t Version;
        uint8_t Release;
    };
    static constexpr TSupportedFirmware SupportedOlderModels{15, 8};  // models 70, 80, 81
    static constexpr TSupportedFirmware SupportedNewerModels{22, 0};  // models 100, 140, 160, 180, 161
    static QString NewerFirmwareMessage();
    static QString UpgradeFirmwareMessage();

    // ---- live data and the PC-side log ----
    // One decoded datagram (or replayed log row): announced once (DatagramDecoded),
    // then each screen's per-datagram steps run once through its protocol object;
    // while a whole-tune transfer replaces the images no screen is served.
    void ComPort1ReadStream(const TIdBytes &DataStream);
    bool StartLogging(bool Start);
    void CreateDataTable();
    void RecordLog();
    void SaveLogData();
    // A PC-side recording lives in memory until the user saves it from the log
    // analyser. RecordingUnsaved: one is running, waits in the log table or is held
    // by the analyser unsaved. SaveRecordings ends a running one, hands it to the
    // analyser and has every unsaved one saved (the user names the files); false
    // when one was not saved.
    bool RecordingUnsaved();
    bool SaveRecordings();
    // A recording that waits in the log table goes to the analyser (kept there as a
    // log, shown when it opens).
    void HandRecordingToAnalyser();
    TLogAnalyserProtocol *LogAnalyser() const;
    // The PC-side log table (the logger data module's ExLogData once it is plugged
    // in with SetLogTable; until then a table of the data module's own).
    TkbmMemTable &ExLogData() { return FLogTable ? *FLogTable : FOwnLogTable; }
    void SetLogTable(TkbmMemTable *Table) { FLogTable = Table; }
    // Parameter location of the throttle-position sensor switch.
    static constexpr uint32_t LocTPSUsed = quillon::accessors::RowOf(quillon::accessors::row_TPSUsed).Location;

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
    // The tune LoadTuneFile replaced and the name of the file it loaded, until
    // ReadTuneFromFile has taken that file or refused it.
    std::unique_ptr<TClientDataSet> PreviousDataTable;
    QString LoadedTuneFileName;

    enum class TFileKind { Tune, Template, AutoTune };
    // The record schema of each dataset (the tune's adds "Features1" and "Features2").
    static void DefineTuneFields(TFieldDefs &Defs, bool WithFeatures);

    // ---- tune, template, target air/fuel and calibration files ----
    // The message of the last file operation that failed (empty after a success).
    QString LastFileError;
    // What the last tune opened holds that no entry could give, to be told once it is
    // shown (empty when it holds nothing such, or was refused), and every such value.
    QString LastFileNotice;
    std::vector<quillon::gate::TBreach> LastFileBreaches;

    // ---- values outside their records ----
    // The list the program last told (reading the ECU, opening a tune, refusing a
    // write), every value of it, under the first line of its message: the list window
    // shows it (BreachesTold) beside the message, which names the first few.
    QString BreachTitle;
    std::vector<quillon::gate::TBreach> Breaches;
    void TellBreaches(const QString &Title, std::vector<quillon::gate::TBreach> List);
    // The refusal of a write whose change was dropped names values no screen holds now:
    // it is forgotten, and the list emptied.
    void ForgetWriteRefusals();
    // Where the program sets a parameter, by the name the list gives ("AntiLagMap [3,
    // 0]"): "screen > page"; empty where not known. The composition root gives it.
    std::function<QString(const QString &Name)> SettingPlace;
    // How the first screen that shows a breach's value shows it (nothing: none does).
    std::optional<TShownSetting> ShownSetting(const quillon::gate::TBreach &Breach) const;
    // The screen that shows it, its pages opened on the control and the control
    // selected (the caller shows the window); nothing when no screen shows it.
    QWidget *GoToSetting(const quillon::gate::TBreach &Breach);
    // The message of a list told: how many values, and where they are listed.
    static QString ListedText(size_t Count);
    // A write the link refused (OnWriteRefused): the values listed whole, and one
    // message per user action saying how many; refusals of the same action join the list.
    void WriteRefused(const std::vector<quillon::gate::TBreach> &Refused);

    // Loads a tune file into DataTable. A missing, foreign, truncated or corrupt file,
    // or one without the tune schema, is refused: DataTable stays as it was, and the
    // reason is in LastFileError. The tune it replaces is kept until ReadTuneFromFile
    // has taken the new one, so that a tune it refuses leaves the old one in place.
    bool LoadTuneFile(const QString &FileName);
    // Loads a screen template into TemplateData, with the same checks.
    bool LoadTemplateFile(const QString &FileName);
    // At start: the default template when there is one, else an empty template; then
    // its layouts into ConfigImage.
    void LoadDefaultTemplate();

    // Writers return false (reason in LastFileError) when the file could not be written.
    // A tune is saved with its rev limits as the ECU's restriction level allows; the
    // settings that changed ("Engine Warm Rev Limit: 7000 to 5600") are in
    // LastSaveCapped, to be told.
    bool SaveTuneToFile(bool SaveConfig, const QString &FileName);
    QStringList LastSaveCapped;
    // Fills the images from DataTable's records; true only when TuneOnly is false and
    // the on-chip record was found. A tune with a record of the wrong size, a model
    // or version that is no byte, a translation record outside its schema or a screen
    // layout outside the gauge record's (checked after the older tunes' repairs) is
    // refused: LastFileError names the file and the first faults, and the images, the
    // tune dataset and the screens stay as they were (false, LastFileError not empty).
    // Values outside their parameters' records (ranges, lists, axis order) open as
    // they are, as a read of the ECU does: LastFileNotice lists them, and Write To ECU
    // refuses the tune until they are mended.
    bool ReadTuneFromFile(bool ReadConfig, bool TuneOnly);
    // What is wrong with the sizes, model or version of a tune's records; empty when
    // nothing is.
    QString TuneRecordProblem(TDataSet &DataSet);
    // ReadTuneFromFile's copy of DataTable's records into the images, with the
    // repairs of older tunes; unchecked.
    bool CopyTuneIn(bool ReadConfig, bool TuneOnly);
    bool SaveTemplateToFile(const QString &FileName);
    void ReadConfigFromFile();
    bool SaveGaugeScreenToFile(const QString &FileName) { return SaveTemplateToFile(FileName); }
    void ReadGaugeScreenFromFile() { ReadConfigFromFile(); }
    bool SaveAutoTuneToFile(const QString &FileName);
    // A file that holds no whole measured and target map (3072 bytes of "ECUAUTOTUNE")
    // is refused, as is one Check finds a fault in (its text says which); a refused
    // file changes nothing.
    bool ReadAutoTuneFromFile(const QString &FileName,
                              const std::function<QString(std::span<const uint8_t>)> &Check = {});
    bool SaveCalibrationToFile(const QString &FileName);
    // Check sees the calibration words the file would give (the work table's bytes);
    // a file it finds a fault in is refused (its text in LastFileError) and changes
    // nothing: neither the work table nor the dataset the next save writes.
    bool ReadCalibrationFromFile(const QString &FileName,
                                 const std::function<QString(std::span<const uint8_t>)> &Check = {});
    // How many words the calibration record of the file ReadCalibrationFromFile loaded
    // holds (what its size field and its data both cover, at most the work table's);
    // nothing when it holds no calibration record.
    std::optional<int> LoadedCalibrationWords();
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
    static constexpr uint32_t LocInjectMode = quillon::accessors::RowOf(quillon::accessors::row_InjectMode).Location;
    static constexpr uint32_t LocStaticTooth = quillon::accessors::RowOf(quillon::accessors::row_StaticTooth).Location;
    static constexpr uint32_t LocTCRevLimit = quillon::accessors::RowOf(quillon::accessors::row_TCRevLimit).Location;
    static constexpr uint32_t LocSoftRevlimit = quillon::accessors::RowOf(quillon::accessors::row_SoftRevlimit).Location;
    static constexpr uint32_t LocNumberOfCylinders = quillon::accessors::RowOf(quillon::accessors::row_NumberOfCylinders).Location;
    static constexpr uint32_t LocNumberOfIgniters = quillon::accessors::RowOf(quillon::accessors::row_NumberOfIgniters).Location;
    static constexpr uint32_t LocInjectorScale = quillon::accessors::RowOf(quillon::accessors::row_InjectorScale).Location;
    static constexpr uint32_t LocStaticTiming = quillon::accessors::RowOf(quillon::accessors::row_StaticTiming).Location;
    static constexpr uint32_t LocInjectorScale2 = quillon::accessors::RowOf(quillon::accessors::row_InjScale2).Location;
    static constexpr uint32_t LocEngCapacity = quillon::accessors::RowOf(quillon::accessors::row_EngCapacity).Location;
    static constexpr uint32_t LocInjCCPerMin = quillon::accessors::RowOf(quillon::accessors::row_InjCCPerMin).Location;
    static constexpr uint32_t LocSoftRevlimitA = quillon::accessors::RowOf(quillon::accessors::row_SoftRevlimitA).Location;

signals:
    // ---- what the main window and the message windows show ----
    // The "On Line" item's check.
    void OnLineChecked(bool Checked);
    // The connection LED and the status word ("On Line", "Off Line").
    void ConnectionShown(bool Active, const QString &StatusText);
    // The ECU commands' availability (see EcuCommandsEnabled).
    void EcuCommandsChanged(bool Enabled);
    // The version box's text (the link writes it too).
    void VersionTextChanged(const QString &Text);
    // The tune-file caption ("No File" after a read from the ECU).
    void TuneFileCaptionChanged(const QString &Text);
    // The image now holds the tune read from the ECU (whole or in part), not a file's.
    void TuneReadFromEcu();
    // Whether the ECU on line holds other values than the tune shown (EcuHoldsOtherTune).
    void EcuTuneDiffersChanged(bool Differs);
    // How many values the screens show that the ECU does not hold yet changed.
    void UnsentWorkChanged(int Values);
    // The PC-side recording started (true) or ended.
    void RecordingChanged(bool Recording);
    // Data acquisition switched on or off.
    void AcquisitionChanged(bool Active);
    // An ECU answered: the main window picks the navigation tree of its model.
    void EcuAttached();
    // The please-wait window with its text (Show), or closed.
    void PleaseWaitChanged(bool Show, const QString &Message);
    // The communication warning with its text (Show), or hidden.
    void ComWarningChanged(bool Show, const QString &Text);
    // A list of values outside their records was told (Breaches).
    void BreachesTold();
    // The values the list told are gone (a refused change of the maps dropped): the list
    // shows none.
    void BreachesForgotten();
    // A datagram was decoded into the link's channels (once per datagram).
    void DatagramDecoded(const TIdBytes &Data);

protected:
    quillon::shell::TDMLinkFallback FLinkFallback;

private:
    void BindLinkEvents();
    // The refusals of the user action now running (WriteRefused), to be joined.
    bool FRefusalsOfAction = false;
    // While the quit question's send runs, its refusals are gathered here (listed, not
    // told one by one): the send says them all at its end.
    std::optional<std::vector<quillon::gate::TBreach>> FRefusalsGathered;
    // A whole-tune write is under way: a refusal stops it part-way, and the write
    // itself says what went (FTuneWriteRefused values were refused).
    bool FWritingTune = false;
    size_t FTuneWriteRefused = 0;
    bool FTuneWriteRefusedUnknown = false;
    // The six ECU screens' ReadECUBuffer after the image changed, in the handlers' order.
    void ReadAllScreenBuffers();
    // Shows the please-wait window with Message (when it exists).
    void ShowPleaseWait(const QString &Message);
    void ClosePleaseWait();
    void ShowComWarning(const QString &Text);
    void HideComWarning();
    // The version checks and injector-scale fix for a newly attached ECU.
    void CheckNewECUVersion();
    // The password prompt until four digits are entered; false when cancelled.
    bool AskPassword(QString &Entered);
    // Marks a transfer running and disables the ECU commands; false while one runs.
    bool BeginTransfer();
    // The commands as the link now stands, the please-wait window closed.
    void EndTransfer();
    // Reads the whole tune under the please-wait window; reports a failure.
    bool RunRead();
    void AnnounceEcuCommands();
    // The live-data steps of every screen (not during a transfer).
    void ServeScreens();
    // The ECU went away: keeps the tune it held then (as far as the program knows).
    void NoteEcuLeaving();
    bool FTransferRunning = false;
    bool FEcuReady = false;
    // The tune the ECU held when it last went away; none while it is on line.
    std::optional<TVykComPort::TTuneImage> FTuneWhenEcuLeft;
    // A tune was opened since then: the pending changes are not all that the ECU lacks
    // (the opened tune replaced them), so only the whole tune brings it up to date.
    bool FTuneOpenedWhileAway = false;
    // The ECU's part of the tune as the ECU held it when a tune was opened on line.
    std::optional<TVykComPort::TTuneImage> FTuneEcuHolds;
    // Drops FTuneEcuHolds (the ECU holds the tune shown, or it was read); then tells the windows.
    void EcuHoldsTuneShown();
    // Tells the windows when EcuHoldsOtherTune is no longer what they were told.
    void AnnounceEcuTuneDiffers();
    void AnnounceUnsentWork();
    bool FUnsentAnnounceDue = false;
    int FUnsentWorkShown = 0;
    bool FEcuTuneDiffersShown = false;
    // The link's count of lost tune writes when the ECU was last found: one lost since
    // may have left the ECU without a change the image holds.
    int FTuneWritesLostMark = 0;
    // The load sources' bytes as last announced (LoadSource1, LoadSource2).
    uint8_t FAnnouncedLoadSource1 = 0;
    uint8_t FAnnouncedLoadSource2 = 0;
    TkbmMemTable *FLogTable = nullptr;
    TkbmMemTable FOwnLogTable;
    QString FBaseFolder;

private:
    // Loads a file of the given kind into a fresh dataset and checks its schema;
    // nullptr (with LastFileError) when it is refused.
    std::unique_ptr<TClientDataSet> LoadChecked(const QString &FileName, TFileKind Kind);
    bool SaveDataSet(TClientDataSet &DataSet, const QString &FileName);
};
