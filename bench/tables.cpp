// Memory table at log scale: 1,000,000 rows x 40 float fields. Prints the time of
// append, save, load, filter and nearest-key search, save and load as ratios to
// plain file I/O of the same number of bytes, and the peak memory as a ratio to
// the raw data size.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <random>
#include <vector>

#include "MemTable.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kFields = 40;
constexpr double kRawBytes = double(kRows) * kFields * sizeof(double);

double PeakRssBytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) * 1024.0;
}

double Seconds(QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

// Plain file I/O of kRawBytes in 1 MiB writes and reads: the reference for save and load.
std::pair<double, double> RawIo(const QString &path)
{
    std::vector<char> buf(1 << 20, 'x');
    const qint64 total = qint64(kRawBytes);
    QElapsedTimer t;
    t.start();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return {0, 0};
        for (qint64 done = 0; done < total; done += qint64(buf.size()))
            f.write(buf.data(), std::min<qint64>(qint64(buf.size()), total - done));
        f.flush();
    }
    const double w = Seconds(t);
    t.restart();
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {w, 0};
        while (f.read(buf.data(), qint64(buf.size())) > 0) {
        }
    }
    const double r = Seconds(t);
    QFile::remove(path);
    return {w, r};
}

void Define(TkbmMemTable &t)
{
    for (int i = 0; i < kFields; ++i) t.FieldDefs().Add(QString("F%1").arg(i), ftFloat);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + "/quillon-bench-XXXXXX");
    const QString file = dir.filePath("tables.QLG");

    const auto [rawWrite, rawRead] = RawIo(dir.filePath("raw.bin"));
    std::printf("raw file I/O of %.0f MB: write %.3f s, read %.3f s\n", kRawBytes / 1e6, rawWrite, rawRead);

    double appendS = 0, saveS = 0;
    {
        TkbmMemTable t;
        Define(t);
        t.CreateTable();
        std::vector<TField *> fields;
        for (int i = 0; i < kFields; ++i) fields.push_back(t.Fields(i));
        QElapsedTimer timer;
        timer.start();
        for (int r = 0; r < kRows; ++r) {
            t.Append();
            for (int i = 0; i < kFields; ++i) fields[size_t(i)]->SetAsFloat(r * 0.001 + i);
            t.Post();
        }
        appendS = Seconds(timer);
        timer.restart();
        t.SaveToFile(file);
        saveS = Seconds(timer);
    }
    const double peakBuild = PeakRssBytes();
    std::printf("append %d rows x %d floats: %.3f s (%.0f ns per row)\n", kRows, kFields, appendS, appendS * 1e9 / kRows);
    std::printf("save: %.3f s, %.2fx plain write (target within 2x); file %.0f MB\n", saveS, saveS / rawWrite,
                double(QFile(file).size()) / 1e6);

    TkbmMemTable t;
    QElapsedTimer timer;
    timer.start();
    t.LoadFromFile(file);
    const double loadS = Seconds(timer);
    std::printf("load: %.3f s, %.2fx plain read (target within 2x)\n", loadS, loadS / rawRead);

    timer.restart();
    t.SetFilter("F0 >= 500 and [F1] < 900");
    t.SetFiltered(true);
    const double filterS = Seconds(timer);
    std::printf("filter: %.3f s, %d rows visible\n", filterS, t.RecordCount());

    timer.restart();
    double sum = 0;
    for (t.First(); !t.Eof(); t.Next()) sum += t.Fields(5)->AsFloat();
    std::printf("scroll the visible rows reading one field: %.3f s (sum %.1f)\n", Seconds(timer), sum);
    t.SetFiltered(false);

    timer.restart();
    t.SortOn("F3");
    const double sortS = Seconds(timer);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(0, kRows * 0.001 + 3);
    constexpr int kSearches = 100000;
    timer.restart();
    for (int i = 0; i < kSearches; ++i) t.FindNearest({x(rng)});
    const double nearestS = Seconds(timer);
    std::printf("sort on one field: %.3f s; nearest-key search: %.2f us each\n", sortS, nearestS * 1e6 / kSearches);

    const double peak = std::max(peakBuild, PeakRssBytes());
    std::printf("peak memory: %.0f MB = %.2fx the raw data (target under 1.5x)\n", peak / 1e6, peak / kRawBytes);
    return 0;
}
