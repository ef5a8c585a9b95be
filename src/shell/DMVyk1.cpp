#include "DMVyk1.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "DelphiNumbers.h"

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

TDMVyk1::TDMVyk1(QObject *AOwner, const QString &BaseFolder) : QObject(AOwner)
{
    ComPort1 = new TVykComPort(this);

    const QDir base(BaseFolder.isEmpty() ? DefaultBaseFolder() : BaseFolder);
    SettingsFileName = base.filePath(QStringLiteral("JOTXXX.INI"));
    DefaultTemplateFileName = base.filePath(QStringLiteral("DEFAULTS.SRN"));
    TunesFolder = base.filePath(QStringLiteral("PELLAM Tunes"));
    CalibrationFolder = base.filePath(QStringLiteral("Calibration Files"));
    LogsFolder = base.filePath(QStringLiteral("VYK Logs"));

    // The images start cleared; the default template's layouts then fill the
    // configuration image, and an empty tune dataset is ready for saving.
    ComPort1->ClearECUBuffer(true);
    OldTable = std::make_unique<TkbmMemTable>();
    AutoTuneTable = std::make_unique<TClientDataSet>();
    DefineTuneFields(AutoTuneTable->FieldDefs(), false);
    LoadDefaultTemplate();
    DataTable = std::make_unique<TClientDataSet>();
    DefineTuneFields(DataTable->FieldDefs(), true);
    DataTable->CreateDataSet();

    BuildDisplayFormats();
    ReadSettings();
    CreateFolders();
}

TDMVyk1::~TDMVyk1() = default;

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
    StartSettings = SettingsFile().ReadStartSettings();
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
    for (const QString &f : {TunesFolder, LogsFolder, CalibrationFolder})
        QDir().mkpath(f);
}

std::span<uint8_t> TDMVyk1::TranslationData() { return ComPort1->TranslationData; }
std::span<uint8_t> TDMVyk1::TranslationDataOld() { return ComPort1->TranslationDataOld; }
std::span<uint8_t> TDMVyk1::AuxNotesImage() { return seam::AuxNotesImage(*ComPort1, FLinkFallback); }
std::span<uint8_t> TDMVyk1::AutoTuneImage() { return seam::AutoTuneImage(*ComPort1, FLinkFallback); }
std::span<uint8_t> TDMVyk1::CalibrationWorkTable() { return seam::CalibrationWorkTable(*ComPort1, FLinkFallback); }
uint8_t TDMVyk1::RestrictionLevel() const { return ComPort1->ECUPELLAM(); }
