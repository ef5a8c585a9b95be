// Feeds arbitrary files to the data module's loaders (FuzzInput.h for the input's
// two forms). The kind is chosen at build time: tune (this target), screen
// template, target air/fuel or calibration (the targets that include this file).
//
// Beyond "no crash", two checks that no file is ever lost:
// - a file that loads can be saved again, and when that save reports success the
//   saved file loads back to the same images;
// - a target air/fuel file that is refused is left byte for byte as it was.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "DMVyk1.h"
#include "FuzzInput.h"
#include "UdpEndpoint.h"

#define QUILLON_FUZZ_TUNE 0
#define QUILLON_FUZZ_TEMPLATE 1
#define QUILLON_FUZZ_AUTOTUNE 2
#define QUILLON_FUZZ_CALIBRATION 3
#ifndef QUILLON_FUZZ_SHELL_KIND
#define QUILLON_FUZZ_SHELL_KIND QUILLON_FUZZ_TUNE
#endif

namespace {

TDMVyk1 *g_dm = nullptr;
QString g_input, g_output;

QByteArray FileBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

template <class C> std::vector<uint8_t> Copy(const C &c) { return std::vector<uint8_t>(c.begin(), c.end()); }

// What a load puts into memory, to compare a file with its saved copy.
std::vector<std::vector<uint8_t>> Images(TDMVyk1 &dm)
{
#if QUILLON_FUZZ_SHELL_KIND == QUILLON_FUZZ_TUNE
    const TVykComPort &p = *dm.ComPort1;
    return {Copy(p.ParameterImage), Copy(p.OnChipBlock2Image), Copy(p.OnChipBlock3Image),
            Copy(std::span<const uint8_t>(p.MapImage).first(64000)), Copy(p.ConfigImage), Copy(dm.TranslationData()),
            Copy(dm.AuxNotesImage()), Copy(dm.AutoTuneImage())};
#elif QUILLON_FUZZ_SHELL_KIND == QUILLON_FUZZ_TEMPLATE
    return {Copy(dm.ComPort1->ConfigImage)};
#elif QUILLON_FUZZ_SHELL_KIND == QUILLON_FUZZ_AUTOTUNE
    return {Copy(dm.AutoTuneImage())};
#else
    return {Copy(dm.CalibrationWorkTable())};
#endif
}

// Loads name into the data module and on into the images; false when refused.
bool Load(TDMVyk1 &dm, const QString &name)
{
#if QUILLON_FUZZ_SHELL_KIND == QUILLON_FUZZ_TUNE
    if (!dm.LoadTuneFile(name)) return false;
    dm.ReadTuneFromFile(false, true);
    dm.ReadTuneFromFile(true, false);
    return true;
#elif QUILLON_FUZZ_SHELL_KIND == QUILLON_FUZZ_TEMPLATE
    if (!dm.LoadTemplateFile(name)) return false;
    dm.ReadConfigFromFile();
    return true;
#elif QUILLON_FUZZ_SHELL_KIND == QUILLON_FUZZ_AUTOTUNE
    return dm.ReadAutoTuneFromFile(name);
#else
    return dm.ReadCalibrationFromFile(name);
#endif
}

bool Save(TDMVyk1 &dm, const QString &name)
{
#if QUILLON_FUZZ_SHELL_KIND == QUILLON_FUZZ_TUNE
    return dm.SaveTuneToFile(true, name);
#elif QUILLON_FUZZ_SHELL_KIND == QUILLON_FUZZ_TEMPLATE
    return dm.SaveTemplateToFile(name);
#elif QUILLON_FUZZ_SHELL_KIND == QUILLON_FUZZ_AUTOTUNE
    return dm.SaveAutoTuneToFile(name);
#else
    return dm.SaveCalibrationToFile(name);
#endif
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quillon::UdpEndpoint::SetLoopbackOnly(true); // nothing leaves the machine
    new QCoreApplication(*argc, *argv);
    const QString shm = QStringLiteral("/dev/shm");
    static QTemporaryDir dir((QDir(shm).exists() ? shm : QDir::tempPath()) + QStringLiteral("/quillon-fuzz-XXXXXX"));
    g_dm = new TDMVyk1(nullptr, dir.path());
    quillon::LinkConfig c = g_dm->ComPort1->LinkConfig();
    c.BindAddress = QHostAddress(QHostAddress::LocalHost);
    c.LocalCommandPort = 0;
    g_dm->ComPort1->SetLinkConfig(c);
    g_input = dir.filePath(QStringLiteral("input"));
    g_output = dir.filePath(QStringLiteral("output"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const QByteArray bytes = FuzzContainerBytes(data, size);
    {
        QFile f(g_input);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) __builtin_trap();
    }
    TDMVyk1 &dm = *g_dm;
    if (!Load(dm, g_input)) {
        if (FileBytes(g_input) != bytes) __builtin_trap(); // a refused file is never rewritten
        return 0;
    }
    if (!Save(dm, g_output)) return 0; // reported, and the previous file kept
    const auto saved = Images(dm);
    if (!Load(dm, g_output) || Images(dm) != saved) __builtin_trap();
    return 0;
}
