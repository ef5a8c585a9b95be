#include "DMVyk1.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "ByteCodec.h"
#include "NumberFormat.h"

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
    // The user's decimal separator, once, before anything turns a number into text.
    quillon::ApplyLocaleNumberFormat();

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
