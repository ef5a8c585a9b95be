// Writes the seed corpora of the fuzz targets, fuzz/corpus/<target>/, with the
// program's own writers: a few small valid files of each kind. Run it again after
// a change to a file format (see fuzz/README.md):
//
//   make_fuzz_seeds <repository>/fuzz/corpus
//
// Container files go in both input forms of FuzzInput.h: "<name>" is the file as
// it stands (first byte 0), "<name>-sealed" the file without its trailer (first
// byte 1), which the harness seals again, so mutations get past the checksum.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include "AppSettings.h"
#include "ClientDataSet.h"
#include "DMVyk1.h"
#include "IniFile.h"
#include "MemTable.h"
#include "UdpEndpoint.h"

namespace {

// Set once in main from the command line before any Seed or Put; each seed goes to
// <root>/<target>/<name>.
QString g_root;
// The bytes left off the end of a container file in its "-sealed" form; a length other than the
// real trailer's would leave part of it in the seed or cut data bytes.
constexpr qsizetype kTrailer = 28;

// Any failure to open ends the program with status 1, so no seed is made from a file a writer did
// not produce.
QByteArray FileBytes(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
        std::exit(1);
    }
    return f.readAll();
}

// Truncate lets a rerun replace an older seed of the same name; a folder that cannot be made shows
// up as the open failing, which exits with status 1.
void Put(const QString &target, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(g_root + QLatin1Char('/') + target);
    QFile f(g_root + QLatin1Char('/') + target + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

// A container file, in both input forms, for each of the targets.
void Seed(const QStringList &targets, const QString &name, const QString &file)
{
    // For a 1000-byte file, "<name>" holds 1001 bytes with first byte 0, and "<name>-sealed" holds
    // 1 + 972 = 973 bytes with first byte 1.
    const QByteArray bytes = FileBytes(file);
    for (const QString &t : targets) {
        Put(t, name, QByteArray(1, '\0') + bytes);
        Put(t, name + QStringLiteral("-sealed"), QByteArray(1, '\1') + bytes.left(bytes.size() - kTrailer));
    }
}

// The record schema with one record per entry: type, software version, size, data.
// Blob data fields keep the exact length given, as a file written elsewhere may.
void SchemaFile(const QString &file, bool tune, const std::vector<std::tuple<QString, int, int, QByteArray>> &records)
{
    TClientDataSet ds;
    TDMVyk1::DefineTuneFields(ds.FieldDefs(), tune);
    // Every fixed-size bytes field becomes a blob of size 0, so Data keeps the exact length handed
    // to it.
    for (TFieldDef &d : ds.FieldDefs().Items())
        if (d.DataType == ftBytes) {
            d.DataType = ftBlob;
            d.Size = 0;
        }
    ds.CreateDataSet();
    // Only the type, the software version, the size and the data vary; the other columns stay
    // fixed. DataSize may differ from the data's length, as in the short records of main (1024
    // given, 40 bytes stored).
    for (const auto &[type, software, size, data] : records) {
        ds.Append();
        ds.FieldByName("RecordType")->SetAsString(type);
        ds.FieldByName("RecID")->SetAsInteger(1);
        ds.FieldByName("ECUModel")->SetAsInteger(80);
        ds.FieldByName("ECUVersion")->SetAsInteger(7);
        ds.FieldByName("SoftwareVersion")->SetAsInteger(software);
        ds.FieldByName("DataVersion")->SetAsInteger(1);
        ds.FieldByName("DataSize")->SetAsInteger(size);
        ds.FieldByName("Data")->SetAsBytes(data);
        ds.Post();
    }
    ds.SaveToFile(file);
}

QByteArray Ramp(int n, int step)
{
    // Byte i holds the low eight bits of i * step, so Ramp(4, 100) gives 0, 100, 200, 44.
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) b[i] = char(i * step);
    return b;
}

// Images with a little content at the start of every block, the rest zero (so the
// seeds stay small in the repository) and the repaired settings in range.
void FillImages(TDMVyk1 &dm)
{
    TVykComPort &p = *dm.ComPort1;
    // It fills at most the first 96 bytes, so a 40-byte span gets 40 and a 3072-byte span gets 96;
    // the product is kept to its low eight bits.
    const auto ramp = [](std::span<uint8_t> s, int step) {
        for (size_t i = 0; i < std::min<size_t>(s.size(), 96); ++i) s[i] = uint8_t(i * size_t(step));
    };
    ramp(p.ParameterImage, 3);
    ramp(p.OnChipBlock2Image, 5);
    ramp(p.OnChipBlock3Image, 7);
    // Four map blocks each get 96 bytes from their start; subspan needs every offset to lie within
    // MapImage.
    for (size_t a : {size_t(0), size_t(16384), size_t(36352), size_t(50176)}) ramp(std::span<uint8_t>(p.MapImage).subspan(a), 11);
    ramp(p.ConfigImage, 13);
    ramp(dm.TranslationData(), 17);
    ramp(dm.AuxNotesImage(), 19);
    // The arrays start as zeros and go in through the setters, so past the first 96 bytes these
    // images are zero.
    std::array<uint8_t, quillon::shell::AutoTuneImageSize> autoTune{};
    ramp(autoTune, 23);
    dm.SetAutoTuneImage(autoTune);
    std::array<uint8_t, quillon::shell::CalibrationWorkTableSize> calibration{};
    ramp(calibration, 29);
    dm.SetCalibrationWorkTable(calibration);
    // It turns an absolute parameter location into an index of ParameterImage, and returns a
    // reference so the writes below change the image in place.
    const auto at = [&p](uint32_t loc) -> uint8_t & { return p.ParameterImage[loc - TVykComPort::ParameterFirstLoc]; };
    // These three bytes replace ramp values so that the settings the data module repairs are in
    // range.
    at(TDMVyk1::LocStaticTooth) = 36;
    at(TDMVyk1::LocNumberOfIgniters) = 4;
    at(TDMVyk1::LocNumberOfCylinders) = 4;
}

// The data module's link stays on loopback (it sends nothing here anyway).
void Loopback(TDMVyk1 &dm)
{
    quillon::LinkConfig c = dm.ComPort1->LinkConfig();
    c.BindAddress = QHostAddress(QHostAddress::LocalHost);
    // Port 0 asks for no fixed port, so the two data modules made in main do not ask for the same
    // one.
    c.LocalCommandPort = 0;
    dm.ComPort1->SetLinkConfig(c);
}

void Check(bool ok, const char *what)
{
    // Any writer that reports failure ends the program with status 1 and a message naming it.
    if (ok) return;
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the first TDMVyk1 is made, so that no data module's endpoint is ever opened
    // beyond loopback.
    quillon::UdpEndpoint::SetLoopbackOnly(true);
    QLocale::setDefault(QLocale::c()); // the seeds do not depend on who makes them
    QCoreApplication app(argc, argv);
    // Status 2 is for wrong usage; read, write and writer failures exit with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    // Holds the intermediate files; only the bytes copied by Seed and Put reach the corpus.
    QTemporaryDir work;
    const auto file = [&work](const char *name) { return work.filePath(QString::fromLatin1(name)); };

    // Loopback comes before FillImages, so the link is moved to loopback before anything else uses
    // the module.
    TDMVyk1 dm(nullptr, work.filePath("base"));
    Loopback(dm);
    FillImages(dm);

    // ---- tunes, templates, target air/fuel and calibration files ----
    Check(dm.SaveTuneToFile(false, file("tune.JTN")), "tune");
    Seed({"shell_tune_fuzz"}, "tune", file("tune.JTN"));
    Check(dm.SaveTuneToFile(true, file("tune-layout.JTN")), "tune with layout");
    Seed({"shell_tune_fuzz"}, "tune-with-layout", file("tune-layout.JTN"));
    // Short records and the older translation layout.
    SchemaFile(file("short.JTN"), true,
               {{"ECUONCHIP", 2, 1024, Ramp(40, 3)}, {"ECUTRANS", 1, 3072, Ramp(600, 1)}, {"AUXNOTES", 2, 1040, Ramp(70, 1)}});
    Seed({"shell_tune_fuzz", "platform_dataset_fuzz"}, "short-records", file("short.JTN"));

    Check(dm.SaveTemplateToFile(file("layout.SRN")), "template");
    Seed({"shell_template_fuzz"}, "template", file("layout.SRN"));
    SchemaFile(file("short.SRN"), false, {{"ECUCONFIG", 2, 32768, Ramp(300, 5)}});
    Seed({"shell_template_fuzz"}, "short-template", file("short.SRN"));

    Check(dm.SaveAutoTuneToFile(file("target.JAF")), "target air/fuel");
    Seed({"shell_autotune_fuzz"}, "target", file("target.JAF"));
    // Saved from the module that has just saved a target file, and seeded for both the calibration
    // and target loaders.
    Check(dm.SaveCalibrationToFile(file("both.JCL")), "calibration after a target file");
    Seed({"shell_calibration_fuzz", "shell_autotune_fuzz"}, "target-and-calibration", file("both.JCL"));
    SchemaFile(file("short.JAF"), false, {{"ECUAUTOTUNE", 2, 3072, Ramp(200, 3)}});
    Seed({"shell_autotune_fuzz"}, "short-target", file("short.JAF"));
    SchemaFile(file("short.JCL"), false, {{"ECUCALIBRATE", 2, 42, Ramp(42, 5)}});
    Seed({"shell_calibration_fuzz"}, "short-calibration", file("short.JCL"));
    // A second module with its own base path, which has not saved a target file, for a calibration
    // file alone.
    TDMVyk1 fresh(nullptr, work.filePath("fresh"));
    Loopback(fresh);
    FillImages(fresh);
    Check(fresh.SaveCalibrationToFile(file("cal.JCL")), "calibration");
    Seed({"shell_calibration_fuzz"}, "calibration", file("cal.JCL"));

    // An older-format target air/fuel file: a memory table of the record schema.
    {
        // The fields stay fixed-size bytes here, unlike in SchemaFile, and the ECU model and
        // version columns stay unset; Data matches DataSize at 3072 bytes.
        TkbmMemTable old;
        TDMVyk1::DefineTuneFields(old.FieldDefs(), false);
        old.CreateTable();
        old.Append();
        old.FieldByName("RecordType")->SetAsString("ECUAUTOTUNE");
        old.FieldByName("RecID")->SetAsInteger(1);
        old.FieldByName("SoftwareVersion")->SetAsInteger(2);
        old.FieldByName("DataSize")->SetAsInteger(3072);
        old.FieldByName("Data")->SetAsBytes(Ramp(3072, 7));
        old.Post();
        old.SaveToFile(file("old.JAF"));
        Seed({"shell_autotune_fuzz", "platform_memtable_fuzz"}, "older-target", file("old.JAF"));
    }

    // ---- datasets of every field type, and a log ----
    {
        TClientDataSet ds;
        TFieldDefs &d = ds.FieldDefs();
        d.Add("RecordID", ftAutoInc);
        d.Add("Text", ftString, 10);
        d.Add("Small", ftSmallint);
        d.Add("Int", ftInteger);
        d.Add("W", ftWord);
        d.Add("LW", ftLongWord);
        d.Add("Flag", ftBoolean);
        d.Add("Real", ftFloat);
        d.Add("Day", ftDate);
        d.Add("Stamp", ftDateTime);
        d.Add("Raw", ftBytes, 6);
        d.Add("Blob", ftBlob);
        d.Add("HelpText", ftWideMemo);
        // One case-insensitive index on two fields and one unique primary index, so the reader
        // meets both kinds.
        ds.IndexDefs().Add("ByText", "Text;Int", ixCaseInsensitive);
        ds.IndexDefs().Add("Key", "RecordID", ixPrimary | ixUnique);
        ds.CreateDataSet();
        for (int i = 0; i < 3; ++i) {
            ds.Append();
            ds.FieldByName("Text")->SetAsString(QStringLiteral("row %1").arg(i));
            ds.FieldByName("Small")->SetAsInteger(-i);
            ds.FieldByName("Int")->SetAsInteger(100000 * i);
            ds.FieldByName("W")->SetAsInteger(65535 - i);
            // 4000000000 plus i is beyond the 32-bit signed range, so it goes in as a qint64
            // variant.
            ds.FieldByName("LW")->SetValue(QVariant::fromValue<qint64>(4000000000LL + i));
            ds.FieldByName("Flag")->SetAsBoolean(i % 2);
            ds.FieldByName("Real")->SetAsFloat(i * 0.25);
            // Day and Stamp are set as numbers, the stamp half a unit past the day.
            ds.FieldByName("Day")->SetAsFloat(45000 + i);
            ds.FieldByName("Stamp")->SetAsFloat(45000.5 + i);
            ds.FieldByName("Raw")->SetAsBytes(Ramp(i + 1, 9));
            // Row 0 leaves the blob empty, while rows 1 and 2 get 50 and 100 bytes.
            if (i) ds.FieldByName("Blob")->SetAsBytes(Ramp(50 * i, 1));
            ds.FieldByName("HelpText")->SetAsString(QStringLiteral("{\\rtf1 help %1}").arg(i));
            ds.Post();
        }
        // A fourth row with no field set by this code, giving the seed a row of empty fields.
        ds.Append(); // a row of empty fields
        ds.Post();
        ds.SaveToFile(file("all.cds"));
        Seed({"platform_dataset_fuzz"}, "every-field-type", file("all.cds"));
    }
    {
        TkbmMemTable log;
        TFieldDefs &d = log.FieldDefs();
        d.Add("RecordType", ftInteger);
        d.Add("ReadingID", ftInteger);
        d.Add("LapID", ftInteger);
        d.Add("Log_Time", ftFloat);
        d.Add("RPM", ftFloat);
        d.Add("Note", ftString, 30);
        // An internal calculated field that still gets a value on each row.
        d.Add("Sum", ftFloat).FieldKind = fkInternalCalc;
        log.IndexDefs().Add("Reading", "RecordType;ReadingID");
        log.CreateTable();
        for (int i = 0; i < 12; ++i) {
            log.Append();
            // Row 0 is a header row of type 2 with the note; rows 1 to 11 are type 1.
            log.FieldByName("RecordType")->SetAsInteger(i == 0 ? 2 : 1);
            log.FieldByName("ReadingID")->SetAsInteger(i);
            // Rows 0 to 4 are lap 0, rows 5 to 9 lap 1 and rows 10 and 11 lap 2; RPM runs from 900
            // to 3650.
            log.FieldByName("LapID")->SetAsInteger(i / 5);
            log.FieldByName("Log_Time")->SetAsFloat(i * 0.1);
            log.FieldByName("RPM")->SetAsFloat(900 + 250 * i);
            if (i == 0) log.FieldByName("Note")->SetAsString("header");
            log.FieldByName("Sum")->SetAsFloat(i);
            log.Post();
        }
        log.SaveToFile(file("log.QLG"));
        Seed({"platform_memtable_fuzz"}, "log", file("log.QLG"));
    }

    // ---- the settings file ----
    {
        quillon::shell::TAppSettingsFile settings(file("JOTXXX.INI"));
        quillon::shell::TAppSetupValues v;
        v.TunePassword = "4711";
        v.Press = 2;
        v.ECU_IP = "80.2";
        v.PC_IP = "169.254.80.10";
        Check(settings.SaveSetupValues(v), "settings");
        Check(settings.SaveHelpFile("ITA_HELP.JHF"), "help file setting");
        Check(settings.SaveUseLambda(3), "air/fuel input setting");
        // A second pass over the saved file adds text with a non-ASCII character, a value with
        // spaces at both ends and a negative float.
        quillon::TIniFile ini(file("JOTXXX.INI"));
        ini.WriteString("APPLICATION", "CON_NAME", QString::fromUtf8("LAN-Verbindung ü"));
        ini.WriteString("APPLICATION", "Style", " padded ");
        ini.WriteFloat("APPLICATION", "Gain", -0.125);
        Check(ini.UpdateFile(), "settings values");
        // Written with no form byte in front, since the settings target reads its input as the
        // file itself.
        Put("platform_ini_fuzz", "settings", FileBytes(file("JOTXXX.INI")));
    }
    std::printf("seeds written to %s\n", qPrintable(g_root));
    return 0;
}
