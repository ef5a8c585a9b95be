#include "DMVyk1.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>

#include "ByteCodec.h"
#include "HostSettings.h"
#include "NumberFormat.h"
#include "UdpEndpoint.h"
#include "VykGridLogic.h"

using namespace quillon::shell;

namespace {

bool FolderIsWritable(const QString &folder)
{
    if (folder.isEmpty() || !QDir(folder).exists()) return false;
    // A real write test: permission bits alone do not tell about read-only mounts.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".quillon-write-XXXXXX")));
    return probe.open();
}

} // namespace

QString TDMVyk1::DefaultBaseFolder()
{
    const QString programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (FolderIsWritable(programFolder)) return programFolder;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

TDMVyk1::TDMVyk1(QObject *AOwner, const QString &BaseFolder, const THostSetup *Host) : QObject(AOwner)
{
    // The user's decimal separator, once, before anything turns a number into text.
    quillon::ApplyLocaleNumberFormat();

    ComPort1 = new TVykComPort(this);
    FBaseFolder = BaseFolder.isEmpty() ? DefaultBaseFolder() : BaseFolder;
    if (Host && Host->PrepareLink) Host->PrepareLink(*ComPort1);
    if (Host && Host->Adapters) ComPort1->SetAdapterProvider(Host->Adapters);
    BindLinkEvents();
    DMVyk1Create(Host);
    quillon::bound::TVykGridLogic::OnLayoutDropped() = [this] { ForgetWriteRefusals(); };
    // The count of unsent work follows the ledger once each command is done.
    ComPort1->AddUnsentListener([this] {
        if (FUnsentAnnounceDue) return;
        FUnsentAnnounceDue = true;
        QTimer::singleShot(0, this, [this] { AnnounceUnsentWork(); });
    });
}

TDMVyk1::~TDMVyk1()
{
    quillon::bound::TVykGridLogic::OnLayoutDropped() = nullptr;
    // Every window goes before the data module.
    Windows.DestroyAll();
    DataModuleDestroy();
}

void TDMVyk1::DataModuleDestroy() { ComPort1->SetComPortOpen(false); }

void TDMVyk1::BindLinkEvents()
{
    TVykComPort &p = *ComPort1;
    p.OnGotConnection = [this] { ComPort1GotConnection(); };
    p.OnChangeECU = [this](uint16_t m, uint8_t v) { ComPort1ChangeECU(m, v); };
    p.OnChangeFeatures = [this](uint16_t m, uint16_t f) { ComPort1ChangeFeatures(m, f); };
    p.OnLostConnection = [this] { ComPort1LostConnection(); };
    p.OnNoConnection = [this](bool &autoConnect) { ComPort1NoConnection(autoConnect); };
    p.OnGotInvalidECU = [this] { ComPort1GotInvalidECU(); };
    p.OnReadStream = [this](const TIdBytes &d) { ComPort1ReadStream(d); };
    p.OnAfterWriteToMem = [this](uint32_t Location, uint32_t, bool) {
        if (Location == LocLoadSource1 || Location == LocLoadSource2) CheckLoadSources();
    };
    p.OnDerivedRefused = [this](const QString &Text) { Dialogs().Warning(Text); };
    p.OnWriteRefused = [this](const std::vector<quillon::gate::TBreach> &Refused) { WriteRefused(Refused); };
    p.OnListBreaches = [this](const QString &Title, const std::vector<quillon::gate::TBreach> &List) {
        TellBreaches(Title, List);
        return ListedText(List.size());
    };
}

void TDMVyk1::DMVyk1Create(const THostSetup *Host)
{
    const QDir base(FBaseFolder);
    SettingsFileName = base.filePath(QStringLiteral("JOTXXX.INI"));
    const THostSettings host = THostSettings::Read(SettingsFileName);

    // 1. Nothing is run: the program leaves the PC's network as it is, its
    //    address-resolution cache included (entries age out by themselves).
    // 2.
    manager = false;
    LoggingActive = false;
    LogStarted = false;
    AnalyserShowing = false;
    CurrentIPAddr = 0;
    // 3., 4. The settings file (read below) and the default template beside it.
    DefaultTemplateFileName = base.filePath(QStringLiteral("DEFAULTS.SRN"));
    // 5. Help-editing mode from the first command-line word.
    manager = Host && HelpEditingRequested(Host->Arguments, host.HelpEditWord);
    // 6. The command socket may broadcast (the ECU's address write).
    ComPort1->ApdComPort()->SetBroadcastEnabled(true);
    // 7. - 9. The images cleared, the default template's layouts, an empty tune.
    ComPort1->ClearECUBuffer(true);
    OldTable = std::make_unique<TkbmMemTable>();
    AutoTuneTable = std::make_unique<TClientDataSet>();
    DefineTuneFields(AutoTuneTable->FieldDefs(), false);
    LastFileError.clear();
    LoadDefaultTemplate();
    // A default template that cannot be read is reported once the program shows;
    // the program starts with an empty one.
    if (!LastFileError.isEmpty())
        StartupWarnings << LastFileError + QStringLiteral("\nThe program starts with an empty screen template.");
    DataTable = std::make_unique<TClientDataSet>();
    DefineTuneFields(DataTable->FieldDefs(), true);
    DataTable->CreateDataSet();
    // 10.
    BuildDisplayFormats();
    // 11. - 13. The settings, the working folders' names, the link's units and network.
    ReadSettings();
    TunesFolder = base.filePath(QStringLiteral("PELLAM Tunes"));
    CalibrationFolder = base.filePath(QStringLiteral("Calibration Files"));
    LogsFolder = base.filePath(QStringLiteral("VYK Logs"));
    BaseMapsFolder = base.filePath(QStringLiteral("PELLAM Base Maps"));
    ComPort1->SetTempConversion(StartSettings.Temp);
    ComPort1->SetPressConversion(StartSettings.Press);
    ComPort1->SetSpeedConversion(StartSettings.Speed);
    ComPort1->SetAFRConversion(StartSettings.AFR);
    ComPort1->SetConnectionMethod(uint8_t(StartSettings.Connection));
    ComPort1->SetSubNet(StartSettings.PC_SNM);
    ComPort1->NetConnectionName = StartSettings.CON_NAME;
    // 14.
    CreateFolders();
    // 15.
    Activemap = 0;
    FlexFuel = false;
    GotGaugeData = false;
    InitialConnectionMade = false;
    AutoTraceActive = false;
    // 16. Model 161 until an ECU says otherwise; no feature event.
    ComPort1->SetUnitType(161);
    ComPort1->VersionBlockImage[0] = 161;
    ComPort1->VersionBlockImage[1] = 0;
    ComPort1->ECUFeatures = TECUFeatures{};
    // 17.
    ComPort1->SetDestIPAddress(QString());
    ComPort1->SetIPAddress(QString());
    ComPort1->SetComPortOpen(false);
    if (Host) {
        // Edits on a blank or half-read image never reach an attached ECU.
        ComPort1->RefuseEditsUntilRead = true;
        if (!Host->EcuAddress.isEmpty()) ComPort1->SetConfiguredECUAddress(Host->EcuAddress);
        // 18. Open the link only when an Ethernet adapter has an address.
        if (ComPort1->GetCurrentIP(quillon::AdapterEthernet)) ComPort1->SetComPortOpen(true);
        // 19.
        ComPort1->SetAutoConnect(true);
    }
    // 20.
    QDir().mkpath(QDir(LogsFolder).filePath(QStringLiteral("Quillon Data Logs")));
}


void TDMVyk1::BuildDisplayFormats()
{
    const QChar sep = quillon::DefaultFormatSettings().DecimalSeparator;
    auto fmt = [sep](const char *intPart, const char *decimals) {
        return QString::fromLatin1(intPart) + sep + QString::fromLatin1(decimals);
    };
    FmtOneDecimal = fmt("##0", "0");
    FmtTwoDecimals = fmt("##0", "00");
    FmtThreeDecimals = fmt("##0", "000");
    FmtFixedTwo = fmt("0", "00");
    FmtShortTwo = fmt("#0", "00");
    FmtFourDecimals = fmt("0", "0000");
    FmtWideTwo = fmt("###0", "00");
    FmtWideOne = fmt("###0", "0");
}

void TDMVyk1::ReadSettings()
{
    // A value that breaks its key's rule gives its default, and one warning once
    // the program shows; start-up goes on.
    QString warning;
    StartSettings = SettingsFile().ReadStartSettings(&warning);
    if (!warning.isEmpty()) StartupWarnings << warning;
    StartRPM = StartSettings.LogStart;
    StopRPM = StartSettings.LogStop;
    Password = StartSettings.TunePassword;
    MAPUnits = StartSettings.MAPUnits;
    MAPUnits2 = StartSettings.MAPUnits2;
    StyleName = StartSettings.Style;
    SettingsHelpFile = StartSettings.HELP;
}

void TDMVyk1::CreateFolders()
{
    // The base maps' folder too: "Open Base Maps Files" starts there.
    for (const QString &f : {TunesFolder, LogsFolder, CalibrationFolder, BaseMapsFolder})
        QDir().mkpath(f);
}

std::span<uint8_t> TDMVyk1::TranslationData() { return ComPort1->TranslationData; }
std::span<uint8_t> TDMVyk1::TranslationDataOld() { return ComPort1->TranslationDataOld; }
std::span<uint8_t> TDMVyk1::AuxNotesImage() { return seam::AuxNotesImage(*ComPort1, FLinkFallback); }

std::array<uint8_t, AutoTuneImageSize> TDMVyk1::AutoTuneImage() const
{
    std::array<uint8_t, AutoTuneImageSize> r{};
    const auto &actual = ComPort1->ActualMapTable;
    const auto &target = ComPort1->TargetMapTable;
    static_assert(sizeof(actual) + sizeof(target) == AutoTuneImageSize);
    std::copy(actual.begin(), actual.end(), r.begin());
    std::copy(target.begin(), target.end(), r.begin() + std::ptrdiff_t(actual.size()));
    return r;
}

void TDMVyk1::SetAutoTuneImage(std::span<const uint8_t> Bytes)
{
    auto &actual = ComPort1->ActualMapTable;
    auto &target = ComPort1->TargetMapTable;
    if (Bytes.size() < actual.size() + target.size()) return;
    std::copy_n(Bytes.begin(), actual.size(), actual.begin());
    std::copy_n(Bytes.begin() + std::ptrdiff_t(actual.size()), target.size(), target.begin());
}

std::array<uint8_t, CalibrationWorkTableSize> TDMVyk1::CalibrationWorkTable() const
{
    std::array<uint8_t, CalibrationWorkTableSize> r{};
    const auto &t = ComPort1->CalibrationWorkTable;
    static_assert(sizeof(t) == CalibrationWorkTableSize);
    for (size_t i = 0; i < t.size(); ++i) quillon::SetU16LE(r, 2 * i, t[i]);
    return r;
}

void TDMVyk1::SetCalibrationWorkTable(std::span<const uint8_t> Bytes)
{
    auto &t = ComPort1->CalibrationWorkTable;
    if (Bytes.size() < 2 * t.size()) return;
    for (size_t i = 0; i < t.size(); ++i) t[i] = quillon::GetU16LE(Bytes, 2 * i);
}
uint8_t TDMVyk1::RestrictionLevel() const { return ComPort1->ECUPELLAM(); }

#include "moc_DMVyk1.cpp"
