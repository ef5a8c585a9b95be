// The log analyser with a one-hour log: a PC-side recording at 50 Hz for an hour
// (180,000 samples) of 130 channels, written by the log writer. Prints, each as a
// ratio to its target:
// - opening it in the analyser window against a raw read of the file's bytes
//   (target within 2x), best of three;
// - charting eight channels: adding them and the chart's first full draw (target
//   under 100 ms);
// - a cursor move with a second log open and both replayed into the link's live
//   channels, cursor line included (median target under 16 ms);
// - the memory the open adds at its peak against the raw column data (target
//   within 1.5x).
// Each open runs in a fresh process (quillon_bench analyser --open) that measures its
// own peak from the system's high-water mark.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QStorageInfo>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DataStore.h"
#include "LogAnalyser.h"
#include "LogChart.h"
#include "LogTableFields.h"
#include "VykComPort.h"

#include "FileTiming.h"

namespace bench_analyser {

using benchutil::RawRead;
using benchutil::Seconds;
using namespace quillon::logwindows;

namespace {

constexpr int kSamples = 50 * 3600;
constexpr int kChannels = 130;
constexpr int kRepeats = 3;
constexpr int kMoves = 200;

double StatusBytes(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
    const QByteArray k = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(k)) return line.mid(k.size()).trimmed().split(' ').value(0).toDouble() * 1024.0;
    return 0;
}

// The recorder's fields for a model-161 ECU, then further channels up to 130.
TFieldDefs LogFields()
{
    TFieldDefs defs;
    for (const auto &f : quillon::shell::LogHeaderFields()) defs.Add(f.Name, f.Type, f.Size);
    int channels = 0;
    for (const auto &f : quillon::shell::LogChannelFields(161)) {
        defs.Add(f.Name, f.Type);
        ++channels;
    }
    for (int i = 1; channels < kChannels; ++i, ++channels) defs.Add(QStringLiteral("Aux_%1").arg(i), ftFloat);
    return defs;
}

double RawColumnBytes(const TFieldDefs &defs)
{
    double perRow = 0;
    for (const TFieldDef &d : defs.Items())
        if (!quillon::IsTextType(d.DataType) && !quillon::IsBinaryType(d.DataType)) perRow += quillon::FieldWidth(d.DataType);
    return perRow * (kSamples + 1);
}

void WriteLog(const QString &path)
{
    TkbmMemTable t;
    t.IndexDefs().Add(QStringLiteral("ReadingID"), QStringLiteral("RecordType;ReadingID"), ixPrimary);
    t.SetIndexName(QStringLiteral("ReadingID"));
    t.FieldDefs() = LogFields();
    t.CreateTable();
    t.Append();
    t.FieldByName("RecordType")->SetAsInteger(2);
    t.FieldByName("ReadingID")->SetAsInteger(0);
    t.Post();
    std::vector<TField *> channels;
    for (int i = 12; i < t.FieldCount(); ++i) channels.push_back(t.Fields(i));
    TField *type = t.FieldByName("RecordType"), *id = t.FieldByName("ReadingID");
    for (int r = 1; r <= kSamples; ++r) {
        t.Append();
        type->SetAsInteger(1);
        id->SetAsInteger(r);
        for (size_t k = 0; k < channels.size(); ++k) {
            if (channels[k]->DataType() == ftInteger) channels[k]->SetAsInteger(int((r + k) % 7));
            else channels[k]->SetAsFloat(std::sin(r * 0.001 + double(k)) * 100 + double(k));
        }
        t.Post();
    }
    t.SaveToFile(path);
}

// The child: the analyser window opens the log, charts eight channels, opens it a
// second time and scrubs the cursor with replay. Prints
// "open <s> <added peak bytes> <rows> <chart s> <first draw s> <median move s> <worst move s>".
int RunAnalyser(const QString &path)
{
    const double base = StatusBytes("VmRSS");
    TkbmMemTable ex;
    ex.IndexDefs().Add(QStringLiteral("ReadingID"), QStringLiteral("RecordType;ReadingID"), ixPrimary);
    ex.SetIndexName(QStringLiteral("ReadingID"));
    TVykComPort link;
    link.OnReadStream = [](const TIdBytes &) {};
    TAnalyserHost host;
    host.Link = &link;
    host.ExLogData = [&ex] { return &ex; };
    host.ProgramFolder = QFileInfo(path).absolutePath();
    TMainForm form(host);
    form.resize(1352, 709);
    form.show();
    QCoreApplication::processEvents();

    QElapsedTimer t;
    t.start();
    if (!form.OpenLogFile(path)) return 1;
    const double openS = Seconds(t);
    const double peak = StatusBytes("VmHWM");
    const int rows = form.LogAt(1)->LogData.RecordCount();

    // Eight channels charted, then the chart drawn once in full.
    t.restart();
    for (const char *name : {"RPM", "TPS", "AFR1", "BattVolts", "EngTemp", "AirTemp", "Ign_Timing", "Inj_Ms"}) {
        form.SelectCell(1, form.Grid.ChannelRow(QString::fromLatin1(name)));
        form.AddtoChart1Click();
    }
    const double chartS = Seconds(t);
    t.restart();
    form.LogChart->replot();
    const double drawS = Seconds(t);

    // A second log, both replayed at every move while docked.
    if (!form.OpenLogFile(path)) return 1;
    form.SetTuneAnalyserMode(true);
    link.SetAnaliserMode(true);
    TLogChart &chart = *form.LogChart;
    chart.replot();
    const QRect r = chart.Base()->rect();
    std::vector<double> moves;
    for (int i = 0; i < kMoves; ++i) {
        const QPointF at(r.left() + 1 + (i * 37) % (r.width() - 2), r.center().y());
        QMouseEvent move(QEvent::MouseMove, at, chart.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        t.restart();
        QApplication::sendEvent(&chart, &move);
        QCoreApplication::processEvents(); // the cursor layer's repaint
        moves.push_back(Seconds(t));
    }
    std::sort(moves.begin(), moves.end());
    std::printf("open %.6f %.0f %d %.6f %.6f %.6f %.6f\n", openS, peak - base, rows, chartS, drawS,
                moves[moves.size() / 2], moves.back());
    return 0;
}

struct Result
{
    bool Ok = false;
    double Open = 0, Added = 0, Chart = 0, Draw = 0, Move = 0, WorstMove = 0;
};

Result RunChild(const QString &program, const QString &path)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, {QStringLiteral("analyser"), QStringLiteral("--open"), path});
    Result r;
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return r;
    const QList<QByteArray> w = p.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (w.size() < 8 || w[0] != "open") return r;
    r.Open = w[1].toDouble();
    r.Added = w[2].toDouble();
    r.Ok = w[3].toInt() == kSamples;
    r.Chart = w[4].toDouble();
    r.Draw = w[5].toDouble();
    r.Move = w[6].toDouble();
    r.WorstMove = w[7].toDouble();
    return r;
}

} // namespace

int Main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--open") {
        QApplication app(argc, argv);
        return RunAnalyser(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + "/quillon-bench-XXXXXX");
    if (!dir.isValid()) {
        std::printf("analyser: no temporary folder; skipped\n");
        return 0;
    }
    const double raw = RawColumnBytes(LogFields());
    if (QStorageInfo(dir.path()).bytesAvailable() < qint64(raw * 2)) {
        std::printf("analyser: too little free space in %s; skipped\n", qPrintable(dir.path()));
        return 0;
    }
    const QString path = dir.filePath("hour.QLG");
    WriteLog(path);
    benchutil::ReleaseFreeMemory();

    char sink = 0;
    const QString self = QCoreApplication::applicationFilePath();
    double rawRead = 1e9;
    Result best;
    best.Open = 1e9;
    double added = 0;
    std::vector<double> moves;
    RawRead(path, sink);
    for (int k = 0; k < kRepeats; ++k) {
        rawRead = std::min(rawRead, RawRead(path, sink));
        const Result r = RunChild(self, path);
        if (!r.Ok) {
            std::printf("analyser: an open failed or lost rows\n");
            return 1;
        }
        added = std::max(added, r.Added);
        moves.push_back(r.Move);
        if (r.Open < best.Open) best = r;
    }
    std::sort(moves.begin(), moves.end());
    if (sink == 1) std::printf(" ");
    std::printf("log: %d samples x %d channels, file %.0f MB, raw column data %.0f MB\n", kSamples, kChannels,
                double(QFile(path).size()) / 1e6, raw / 1e6);
    std::printf("open in the analyser: %.3f s against a raw read of %.3f s = %.2fx (target within 2x)\n", best.Open,
                rawRead, best.Open / rawRead);
    std::printf("charting 8 channels: %.1f ms to add, first full draw %.1f ms = %.2fx the 100 ms target\n",
                best.Chart * 1e3, best.Draw * 1e3, best.Draw / 0.1);
    std::printf("cursor move replaying two logs: median %.2f ms (worst %.2f ms) = %.2fx the 16 ms target\n",
                moves[moves.size() / 2] * 1e3, best.WorstMove * 1e3, moves[moves.size() / 2] / 0.016);
    std::printf("memory the open adds at its peak: %.0f MB = %.2fx the raw column data (target within 1.5x)\n",
                added / 1e6, added / raw);
    return 0;
}

} // namespace bench_analyser
