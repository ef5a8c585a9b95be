// Opening a one-hour log: a PC-side recording at 50 Hz for an hour (180,000
// samples) of 130 channels, opened as the log analyser opens it: the log file into
// the logger data module's export table, then the log data component's
// OpenLogTable (working table, "Run Time", value grid). Prints the time as a ratio
// to a raw read of the same file into a fresh buffer (target within 2x), warm (the
// file in the page cache) and cold (its pages dropped first), best of three each,
// and the memory the open adds at its peak as a ratio to the raw column data, the
// values at their typed widths (target within 1.5x). Every open runs in a fresh
// process (quillon_bench logs --open), which measures its own peak
// from the system's high-water mark; the reference read and the log's generation
// never share a process with it.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "DataStore.h"
#include "LogData.h"
#include "LogTableFields.h"
#include "LoggerDataModule.h"

#include "FileTiming.h"

namespace bench_logs {

using benchutil::RawRead;
using benchutil::ReleaseFreeMemory;
using benchutil::Seconds;

namespace {

constexpr int kSamples = 50 * 3600;
constexpr int kChannels = 130;
constexpr int kRepeats = 3;

// A value of /proc/self/status in bytes ("VmRSS", "VmHWM").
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

// The values' bytes at their typed widths: what any typed store must hold.
double RawColumnBytes(const TFieldDefs &defs)
{
    double perRow = 0;
    for (const TFieldDef &d : defs.Items())
        if (!quillon::IsTextType(d.DataType) && !quillon::IsBinaryType(d.DataType)) perRow += quillon::FieldWidth(d.DataType);
    return perRow * (kSamples + 1);
}

bool WriteLog(const QString &path)
{
    TQLG_Data qlg;
    TkbmMemTable &t = qlg.ExLogData;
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
    return true;
}

void DropCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The child: one open, as the analyser does it. Prints
// "open <seconds> <file seconds> <added peak bytes> <rows> <column sum seconds>".
int OpenOnce(const QString &path)
{
    const double base = StatusBytes("VmRSS");
    QElapsedTimer t;
    t.start();
    TQLG_Data qlg;
    TLogValueGrid grid;
    TCardProgressData progress;
    TQLGData log;
    log.SetStringGrid(&grid);
    log.SetLogProgress(&progress);
    qlg.ExLogData.LoadFromFile(path);
    const double fileS = Seconds(t);
    log.DisableComponents = true;
    log.SetExLogData(&qlg.ExLogData);
    log.DisableComponents = false;
    log.LogFileName = path;
    log.OpenLogTable(path);
    const double openS = Seconds(t);
    const double peak = StatusBytes("VmHWM");

    // A chart's read of one channel over the visible rows, in place.
    QElapsedTimer c;
    c.start();
    const quillon::Column &rpm = log.LogData.ColumnOf(log.LogData.FieldByName("RPM")->Index());
    double sum = 0;
    for (uint32_t r : log.LogData.VisibleRows()) sum += rpm.GetDouble(r);
    const double columnS = Seconds(c);
    std::printf("open %.6f %.6f %.0f %d %.6f %.1f\n", openS, fileS, peak - base, log.LogData.RecordCount(), columnS,
                sum);
    return 0;
}

struct OpenResult
{
    bool Ok = false;
    double Seconds = 0, FileSeconds = 0, Added = 0, ColumnSeconds = 0;
    int Rows = 0;
};

OpenResult RunChild(const QString &program, const QString &path)
{
    QProcess p;
    p.start(program, {QStringLiteral("logs"), QStringLiteral("--open"), path});
    OpenResult r;
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return r;
    const QList<QByteArray> w = p.readAllStandardOutput().trimmed().split(' ');
    if (w.size() < 6 || w[0] != "open") return r;
    r.Seconds = w[1].toDouble();
    r.FileSeconds = w[2].toDouble();
    r.Added = w[3].toDouble();
    r.Rows = w[4].toInt();
    r.ColumnSeconds = w[5].toDouble();
    r.Ok = r.Rows == kSamples;
    return r;
}

} // namespace

int Main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--open")) return OpenOnce(args[2]);

    QTemporaryDir dir(QDir::tempPath() + "/quillon-bench-XXXXXX");
    if (!dir.isValid()) {
        std::printf("logs: no temporary folder; skipped\n");
        return 0;
    }
    const double raw = RawColumnBytes(LogFields());
    if (QStorageInfo(dir.path()).bytesAvailable() < qint64(raw * 2)) {
        std::printf("logs: too little free space in %s; skipped\n", qPrintable(dir.path()));
        return 0;
    }
    const QString path = dir.filePath("hour.QLG");
    QElapsedTimer gen;
    gen.start();
    if (!WriteLog(path)) {
        std::printf("logs: could not write the log; skipped\n");
        return 0;
    }
    const double genS = Seconds(gen);
    const double fileBytes = double(QFile(path).size());
    malloc_trim(0);

    char sink = 0;
    const QString self = QCoreApplication::applicationFilePath();
    double warmRaw = 1e9, coldRaw = 1e9;
    OpenResult warm, cold;
    warm.Seconds = cold.Seconds = 1e9;
    double added = 0;
    bool ok = true;
    RawRead(path, sink); // the page cache holds the file for the warm runs
    for (int k = 0; k < kRepeats; ++k) {
        warmRaw = std::min(warmRaw, RawRead(path, sink));
        const OpenResult r = RunChild(self, path);
        ok = ok && r.Ok;
        added = std::max(added, r.Added);
        if (r.Ok && r.Seconds < warm.Seconds) warm = r;
    }
    for (int k = 0; k < kRepeats; ++k) {
        DropCache(path);
        coldRaw = std::min(coldRaw, RawRead(path, sink));
        DropCache(path);
        const OpenResult r = RunChild(self, path);
        ok = ok && r.Ok;
        added = std::max(added, r.Added);
        if (r.Ok && r.Seconds < cold.Seconds) cold = r;
    }
    if (!ok) {
        std::printf("logs: an open failed or lost rows\n");
        return 1;
    }
    if (sink == 1) std::printf(" ");
    std::printf("log: %d samples x %d channels (+12 preamble fields), file %.0f MB, raw column data %.0f MB "
                "(written in %.1f s)\n", kSamples, kChannels, fileBytes / 1e6, raw / 1e6, genS);
    std::printf("warm: raw read %.3f s, open %.3f s (file %.3f s, working table %.3f s) = %.2fx raw (target within 2x)\n",
                warmRaw, warm.Seconds, warm.FileSeconds, warm.Seconds - warm.FileSeconds, warm.Seconds / warmRaw);
    std::printf("cold: raw read %.3f s, open %.3f s = %.2fx raw (target within 2x)\n", coldRaw, cold.Seconds,
                cold.Seconds / coldRaw);
    std::printf("memory the open adds at its peak: %.0f MB = %.2fx the raw column data (target within 1.5x)\n",
                added / 1e6, added / raw);
    std::printf("one channel read in place over every visible row: %.2f ms\n", warm.ColumnSeconds * 1e3);
    return 0;
}

} // namespace bench_logs
