// Memory table at log scale: 1,000,000 rows x 40 float fields. Prints the time of
// append, save, load, filter and nearest-key search, save and load as ratios to
// plain file I/O of the same number of bytes (best of three runs each), and the
// peak memory as a ratio to the raw data size.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "MemTable.h"

#include "FileTiming.h"

namespace bench_tables {

using benchutil::RawRead;
using benchutil::ReleaseFreeMemory;
using benchutil::Seconds;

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

// The reference for save and load: the same number of bytes through the same
// file API, ending where the table's bytes end. Writing goes from one buffer of
// kRawBytes through QSaveFile, whose commit syncs the file to disk and renames
// it, as SaveToFile does. Reading allocates a fresh buffer of the file's size (so
// its pages are faulted in, as a loaded table's are) and fills it with one read.
double RawWrite(const QString &path, const std::vector<char> &data)
{
    QElapsedTimer t;
    t.start();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data.data(), qint64(data.size())) != qint64(data.size()) || !f.commit())
        return 0;
    return Seconds(t);
}

// Hands freed memory back to the system, so every timed read or load starts
// from fresh pages, as in a program that just started: the page faults of
// filling memory count on both sides alike.

void Define(TkbmMemTable &t)
{
    for (int i = 0; i < kFields; ++i) t.FieldDefs().Add(QString("F%1").arg(i), ftFloat);
}

} // namespace

int Main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + "/quillon-bench-XXXXXX");
    const QString file = dir.filePath("tables.QLG");
    // Each timed file operation runs kRepeats times and the best time counts: the
    // machines these run on are shared, and the best run is the least disturbed.
    constexpr int kRepeats = 3;

    double appendS = 0, saveS = 1e9;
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
        for (int k = 0; k < kRepeats; ++k) {
            timer.restart();
            t.SaveToFile(file);
            saveS = std::min(saveS, Seconds(timer));
        }
    }
    const double peakBuild = PeakRssBytes();
    std::printf("append %d rows x %d floats: %.3f s (%.0f ns per row)\n", kRows, kFields, appendS, appendS * 1e9 / kRows);

    double loadS = 1e9;
    auto t = std::make_unique<TkbmMemTable>();
    for (int k = 0; k < kRepeats; ++k) {
        t = std::make_unique<TkbmMemTable>(); // one table at a time: the peak stays that of one load
        ReleaseFreeMemory();
        QElapsedTimer timer;
        timer.start();
        t->LoadFromFile(file);
        loadS = std::min(loadS, Seconds(timer));
    }

    QElapsedTimer timer;
    timer.start();
    t->SetFilter("F0 >= 500 and [F1] < 900");
    t->SetFiltered(true);
    const double filterS = Seconds(timer);

    timer.restart();
    double sum = 0;
    for (t->First(); !t->Eof(); t->Next()) sum += t->Fields(5)->AsFloat();
    const double scrollS = Seconds(timer);
    const int visible = t->RecordCount();
    t->SetFiltered(false);

    timer.restart();
    t->SortOn("F3");
    const double sortS = Seconds(timer);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(0, kRows * 0.001 + 3);
    constexpr int kSearches = 100000;
    timer.restart();
    for (int i = 0; i < kSearches; ++i) t->FindNearest({x(rng)});
    const double nearestS = Seconds(timer);
    const double peak = std::max(peakBuild, PeakRssBytes());
    const double fileBytes = double(QFile(file).size());
    t.reset();

    // The reference runs last, once the table is gone, and holds one buffer of the
    // file's size at a time, so it never raises the process's peak above the
    // table's: the peak printed is the table's own, and so is the one seen from
    // outside (e.g. /usr/bin/time).
    double rawWriteS = 1e9, rawReadS = 1e9;
    const QString raw = dir.filePath("raw.bin");
    {
        std::vector<char> data(static_cast<size_t>(fileBytes));
        for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 131 + (i >> 12));
        for (int k = 0; k < kRepeats; ++k) rawWriteS = std::min(rawWriteS, RawWrite(raw, data));
    }
    char sink = 0;
    for (int k = 0; k < kRepeats; ++k) rawReadS = std::min(rawReadS, RawRead(raw, sink));
    if (sink == 1) std::printf(" ");
    const double peakAll = PeakRssBytes();

    std::printf("plain file I/O of %.0f MB (QSaveFile write with commit; one read into a fresh buffer): "
                "write %.3f s, read %.3f s\n", fileBytes / 1e6, rawWriteS, rawReadS);
    std::printf("save: %.3f s, %.2fx plain write (target within 2x); file %.0f MB\n", saveS, saveS / rawWriteS,
                fileBytes / 1e6);
    std::printf("load: %.3f s, %.2fx plain read (target within 2x)\n", loadS, loadS / rawReadS);
    std::printf("filter: %.3f s, %d rows visible\n", filterS, visible);
    std::printf("scroll the visible rows reading one field: %.3f s (sum %.1f)\n", scrollS, sum);
    std::printf("sort on one field: %.3f s; nearest-key search: %.2f us each\n", sortS, nearestS * 1e6 / kSearches);
    std::printf("peak memory of the table: %.0f MB = %.2fx the raw data (target under 1.5x); whole run %.0f MB\n",
                peak / 1e6, peak / kRawBytes, peakAll / 1e6);
    return 0;
}

} // namespace bench_tables
