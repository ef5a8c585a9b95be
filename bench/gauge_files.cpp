// Opening gauge screen files on the "Telemetry" screen (offscreen): the largest file
// the gauge record's schema lets through (nine dials at the largest size with the
// most labels and ticks, the widest scale and the longest texts) beside a file of
// nine ordinary dials, read, checked, built and drawn once whole; wall time and the
// growth of the process's peak memory, as ratios to a goal of 1 s and 256 MB.
//   quillon_bench gauge_files
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

#include "DisplayGauges.h"
#include "GaugeRecord.h"
#include "GaugeScreenFile.h"
#include "VykComPort.h"

namespace bench_gauge_files {

using namespace quillon;
using namespace quillon::gauges;

namespace {

double PeakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

QByteArray NineDials(bool Largest)
{
    QByteArray bytes(GaugeScreenFileSize, '\0');
    for (int g = 0; g < 9; ++g) {
        TGaugeProperties r{};
        FillNewGaugeDefaults(r, GaugeTypeDial, 10 + (g % 3) * 160, 10 + (g / 3) * 160);
        if (Largest) {
            const auto set = [&](const char *Field, bool Top) {
                for (const TGaugeFieldRule &rule : GaugeRecordSchema())
                    if (QLatin1String(rule.Field) == QLatin1String(Field)) rule.Set(r, Top ? rule.Max : rule.Min);
            };
            for (const char *f : {"Width", "Height", "NumberofLables", "NumberofTicks", "Max"}) set(f, true);
            set("Min", false);
            r.ShowTitle = true;
            r.ShowTextValue = true;
            r.DangerZone = true;
            SetRecordText(r.Description, QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
            SetRecordText(r.NumberFormat, QStringLiteral("000000000.00"));
        }
        r.Write(std::span(reinterpret_cast<uint8_t *>(bytes.data()) + GaugeScreenGaugesOffset + g * TGaugeProperties::Size,
                          TGaugeProperties::Size));
    }
    return bytes;
}

struct TOpenCost
{
    double Seconds = 0;
    double Megabytes = 0;
};

TOpenCost Open(TfrmDisplayGauges &Screen, TVykComPort &Port, const QString &File)
{
    const double peak0 = PeakMegabytes();
    QElapsedTimer t;
    t.start();
    QString error;
    const std::optional<QByteArray> record = ReadGaugeScreenFile(File, error);
    if (!record) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return {};
    }
    for (TGaugeForm *f : Screen.GaugeForms)
        if (f->GaugeIndex >= 0) f->RemoveGauge();
    ApplyGaugeScreenRecord(*record, Port.ConfigImage, 1);
    Screen.InitializeScreen();
    Screen.show();
    QApplication::processEvents();
    for (TGaugeForm *f : Screen.GaugeForms)
        if (f->isVisible()) f->grab(); // every gauge drawn whole once
    return {double(t.nsecsElapsed()) / 1e9, PeakMegabytes() - peak0};
}

} // namespace

int Main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr double GoalSeconds = 1.0, GoalMegabytes = 256;
    QTemporaryDir dir;
    TVykComPort port;
    TfrmDisplayGauges screen(&port);
    for (const bool largest : {false, true}) {
        const QString name = dir.filePath(largest ? "largest.SRT" : "ordinary.SRT");
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly) || f.write(NineDials(largest)) != GaugeScreenFileSize) return 1;
        f.close();
        const TOpenCost c = Open(screen, port, name);
        std::printf("%-46s %6.3f s (%.2f of the 1 s goal), peak memory +%.0f MB (%.2f of the 256 MB goal)\n",
                    largest ? "largest allowed file (nine dials at their most):" : "nine ordinary dials:", c.Seconds,
                    c.Seconds / GoalSeconds, c.Megabytes, c.Megabytes / GoalMegabytes);
    }
    return 0;
}

} // namespace bench_gauge_files
