// Extracting a 200 MB log from a card image: opening the card, walking its log
// chain and streaming the log's data sectors, as a ratio to a raw sequential read
// of the same bytes from the same file (target within 1.5x). Both are timed warm
// (the image in the page cache) and cold (its cached pages dropped first), best
// of three runs each. Both touch one byte per sector, so neither is optimised
// away. The image lives in a temporary folder and is removed at the end; with
// too little free space there the benchmark says so and stops.
//
// Then the SD Card Manager's extraction into a log file: every record decoded
// into the card-log table and the table saved, as a ratio to a raw read of the
// log's bytes plus a plain write (and sync) of as many bytes as the saved file
// has (target within 2x), warm, best of three; and the extraction's peak memory
// as a ratio to the saved file's size (target within 1.5x). For comparison on a
// shared machine, the same extraction with every record posted through the
// table's fields and its G-forces cut on their text runs in the same process.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ByteCodec.h"
#include "LogFile.h"
#include "LogTables.h"
#include "SDCard.h"
#include "SDCardLayout.h"
#include "SDCardLogTable.h"
#include "Translations.h"

namespace bench_sdcard {

namespace {

constexpr uint32_t kLogSectors = 200u * 1024 * 1024 / 512;
constexpr uint32_t kHeader = CardLayout::LogAreaStart;
constexpr uint32_t kDataStart = kHeader + 1;
constexpr uint32_t kDataEnd = kDataStart + kLogSectors - 1;
constexpr uint32_t kCardSectors = kDataEnd + 64;
constexpr size_t kRun = 1 << 20;
constexpr int kRepeats = 3;

double Seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

bool MakeImage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(qint64(kCardSectors) * 512)) return false;

    TMasterHeader m;
    m.DiskSignature = {'V', 'Y', 'K'};
    m.TypeVersion = m.MajorRev = m.MinorRev = 1;
    m.CardType = CardLayout::CardTypeECULogger;
    m.LogAreaStart = CardLayout::LogAreaStart;
    m.LogAreaEnd = m.LastSector = kCardSectors;
    m.SetCardName(QStringLiteral("Bench"));
    m.CurrentLog = 1;
    const auto master = m.ToCard();
    f.seek(0);
    f.write(reinterpret_cast<const char *>(master.data()), 512);

    TLogHeader h;
    h.Name = {'L', 'o', 'g'};
    h.Device = 161;
    h.DataStart = kDataStart;
    h.DataEnd = kDataEnd;
    auto header = h.ToCard();
    TLogHeader::StoreChecksum(header);
    f.seek(qint64(kHeader) * 512);
    f.write(reinterpret_cast<const char *>(header.data()), 512);

    // Log sectors as a logger writes them: payload, log number, sequence, check word.
    std::vector<uint8_t> run(kRun);
    for (uint32_t s = 0; s < kLogSectors;) {
        const uint32_t n = std::min<uint32_t>(uint32_t(kRun / 512), kLogSectors - s);
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t *p = run.data() + size_t(i) * 512;
            for (size_t k = 0; k < 495; ++k) p[k] = uint8_t((s + i) * 31 + k);
            const quillon::Bytes sec(p, 512);
            quillon::SetU32BE(sec, 495, 1);
            quillon::SetU32BE(sec, 506, s + i);
            quillon::SetU16BE(sec, 510, checksum16(p, 512, 510));
        }
        if (f.write(reinterpret_cast<const char *>(run.data()), qint64(n) * 512) != qint64(n) * 512) return false;
        s += n;
    }
    return f.flush() && ::fsync(f.handle()) == 0;
}

// Drops the image's pages from the page cache (they are clean after the fsync).
void DropCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double RawRead(const QString &path, uint64_t &sink)
{
    QElapsedTimer t;
    t.start();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return 0;
    std::vector<uint8_t> buf(kRun);
    off_t off = off_t(kDataStart) * 512;
    const off_t end = (off_t(kDataEnd) + 1) * 512;
    while (off < end) {
        const size_t want = size_t(std::min<off_t>(off_t(kRun), end - off));
        const ssize_t got = ::pread(fd, buf.data(), want, off);
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; i += 512) sink += buf[size_t(i)];
        off += got;
    }
    ::close(fd);
    return Seconds(t);
}

double Extract(const std::shared_ptr<quillon::TBlockDeviceProvider> &provider, uint64_t &sink, bool &ok)
{
    QElapsedTimer t;
    t.start();
    TSDCard card;
    card.SetDeviceProvider(provider);
    card.FindSDCards();
    TLogFile log;
    log.SetSDCard(&card);
    log.LogNumber = 0;
    ok = card.OpenSDCard(QString(), 0) && card.LogCount == 1
      && log.ReadLogSectors([&sink](uint32_t, quillon::CBytes bytes) {
             for (size_t i = 0; i < bytes.size(); i += 512) sink += bytes[i];
             return true;
         });
    return Seconds(t);
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Starts the peak resident size again from the present one.
void ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

struct SaveRun
{
    double Seconds = 0;
    qint64 SavedBytes = 0;
    long PeakKb = 0;  // above the resident size at the start
    int Rows = 0;
    double SaveSeconds = 0; // of Seconds, saving the table
    double CpuSeconds = 0;
};

// CPU time of the process: less shaken than wall time by other work on the machine.
double CpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Fills a card-log table row by row: each decoded record posted through the
// fields (looked up once), its G-forces cut on their text.
struct TPostingFill
{
    struct Bound
    {
        TField *Field;
        size_t Element;
        bool Integer;
    };
    TkbmMemTable &Table;
    std::vector<Bound> Fields;
    TField *ReadingID = nullptr, *RecordType = nullptr;
    uint32_t Key = 0;

    explicit TPostingFill(TkbmMemTable &t, uint8_t device) : Table(t)
    {
        ReadingID = t.FieldByName(QStringLiteral("ReadingID"));
        RecordType = t.FieldByName(QStringLiteral("RecordType"));
        for (const auto &c : quillon::logwindows::CardLogChannels(device))
            if (c.Element >= 0) Fields.push_back({t.FieldByName(c.Field), size_t(c.Element), c.Integer});
    }
    void Post(std::span<const double> values)
    {
        std::array<double, TTranslations::LogValuesV1> v{};
        std::copy_n(values.begin(), std::min(values.size(), v.size()), v.begin());
        for (size_t k = 0; k <= 2; ++k) {
            v[120 + k] = TTranslations::TruncWithStrText(v[120 + k]);
            v[123 + k] = v[120 + k] * 9.81;
        }
        Table.Append();
        ReadingID->SetAsInteger(int(++Key));
        RecordType->SetAsInteger(quillon::logger::SampleRow);
        for (const Bound &b : Fields) {
            if (b.Integer) b.Field->SetAsInteger(int(std::trunc(v[b.Element])));
            else b.Field->SetAsFloat(v[b.Element]);
        }
        Table.Post();
    }
};

SaveRun ExtractToFile(const std::shared_ptr<quillon::TBlockDeviceProvider> &provider, const QString &file,
                      bool posting = false)
{
    ResetPeak();
    const long before = StatusKb("VmRSS");
    SaveRun run;
    QElapsedTimer t;
    t.start();
    const double cpu = CpuSeconds();
    {
        TSDCard card;
        card.SetDeviceProvider(provider);
        TTranslations translations;
        translations.SetSDCard(&card);
        TLogFile log;
        log.SetSDCard(&card);
        log.SetTranslation(&translations);
        TkbmMemTable table;
        table.IndexDefs().Add(QStringLiteral("ReadingID"), QStringLiteral("ReadingID"), ixPrimary);
        table.SetIndexName(QStringLiteral("ReadingID"));
        quillon::logwindows::TCardLogWriter writer(table);
        card.FindSDCards();
        if (!card.OpenSDCard(QString(), 0) || card.LogCount != 1) return run;
        log.LogNumber = 0;
        card.CurrentDevice = card.LogList[0].Device;
        log.Openlog();
        writer.Create(card.CurrentDevice);
        if (!posting) writer.Reserve(kLogSectors); // as the window does
        TPostingFill fill(table, card.CurrentDevice);
        if (posting)
            translations.OnReadLogData = [&fill](std::span<const double> v) { fill.Post(v); };
        else
            translations.OnReadLogData = [&writer](std::span<const double> v) { writer.Append(v); };
        if (!quillon::logwindows::ReadCardLogRecords(log, translations, 1 << 30, {}).Read) return run;
        writer.Finish();
        const double beforeSave = Seconds(t);
        table.SaveToFile(file);
        run.SaveSeconds = Seconds(t) - beforeSave;
        run.Rows = table.RecordCount();
    }
    run.Seconds = Seconds(t);
    run.CpuSeconds = CpuSeconds() - cpu;
    run.PeakKb = StatusKb("VmHWM") - before;
    run.SavedBytes = QFileInfo(file).size();
    return run;
}

bool SameBytes(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size()) return false;
    while (!fa.atEnd())
        if (fa.read(qint64(kRun)) != fb.read(qint64(kRun))) return false;
    return true;
}

// Writes and syncs `bytes` bytes, as saving a file of that size does.
double PlainWrite(const QString &file, qint64 bytes)
{
    QElapsedTimer t;
    t.start();
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    const QByteArray block(int(kRun), '\x5A');
    for (qint64 left = bytes; left > 0; left -= block.size())
        f.write(block.constData(), std::min<qint64>(left, block.size()));
    f.flush();
    ::fsync(f.handle());
    f.close();
    return Seconds(t);
}

} // namespace

int Main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + "/quillon-bench-XXXXXX");
    if (!dir.isValid()) {
        std::printf("sdcard: no temporary folder; skipped\n");
        return 0;
    }
    const qint64 imageBytes = qint64(kCardSectors) * 512;
    const qint64 needed = imageBytes + 256ll * 1024 * 1024; // the image and room to spare
    const QStorageInfo disk(dir.path());
    if (disk.bytesAvailable() < needed) {
        std::printf("sdcard: %lld MB free in %s, %lld MB needed; skipped\n", disk.bytesAvailable() >> 20,
                    qPrintable(dir.path()), needed >> 20);
        return 0;
    }
    const QString image = dir.filePath("card.img");
    if (!MakeImage(image)) {
        std::printf("sdcard: could not write the card image; skipped\n");
        return 0;
    }
    quillon::TBlockDeviceProvider::Roots roots;
    roots.ListDevices = false;
    auto provider = std::make_shared<quillon::TBlockDeviceProvider>(roots);
    provider->AddImageFile(image);

    uint64_t rawSink = 0, extractSink = 0;
    bool ok = true;
    double warmRaw = 1e9, warmExtract = 1e9, coldRaw = 1e9, coldExtract = 1e9;
    uint64_t warmup = 0;
    RawRead(image, warmup); // fills the page cache for the warm runs
    for (int k = 0; k < kRepeats; ++k) {
        warmRaw = std::min(warmRaw, RawRead(image, rawSink));
        bool runOk = false;
        warmExtract = std::min(warmExtract, Extract(provider, extractSink, runOk));
        ok = ok && runOk;
    }
    for (int k = 0; k < kRepeats; ++k) {
        DropCache(image);
        coldRaw = std::min(coldRaw, RawRead(image, rawSink));
        DropCache(image);
        bool runOk = false;
        coldExtract = std::min(coldExtract, Extract(provider, extractSink, runOk));
        ok = ok && runOk;
    }
    if (!ok || rawSink != extractSink) {
        std::printf("sdcard: the extraction did not read the log's bytes (sums %llu and %llu)\n",
                    static_cast<unsigned long long>(rawSink), static_cast<unsigned long long>(extractSink));
        return 1;
    }
    const double mb = double(kLogSectors) * 512 / 1e6;
    std::printf("log of %.0f MB (%u sectors) on a %.0f MB card image\n", mb, kLogSectors, double(imageBytes) / 1e6);
    std::printf("warm: raw read %.3f s (%.0f MB/s), extract %.3f s, %.2fx raw (target within 1.5x)\n", warmRaw,
                mb / warmRaw, warmExtract, warmExtract / warmRaw);
    std::printf("cold: raw read %.3f s (%.0f MB/s), extract %.3f s, %.2fx raw (target within 1.5x)\n", coldRaw,
                mb / coldRaw, coldExtract, coldExtract / coldRaw);

    // The window's extraction into a log file, warm.
    const QString saved = dir.filePath("extracted.QLG");
    const QString plain = dir.filePath("plain.bin");
    // The reference, every record posted through the fields with its G-forces cut on
    // their text, runs in turn with the batched extraction, so both meet the same
    // state of the machine (page cache, other work).
    const QString savedPosted = dir.filePath("posted.QLG");
    SaveRun best, posted;
    best.Seconds = posted.Seconds = 1e9;
    double bestReference = 1e9;
    for (int k = 0; k < kRepeats; ++k) {
        QFile::remove(saved);
        const SaveRun run = ExtractToFile(provider, saved);
        if (run.Rows != int(kLogSectors) + 1) {
            std::printf("sdcard: the extraction saved %d rows, %u expected\n", run.Rows, kLogSectors + 1);
            return 1;
        }
        if (run.Seconds < best.Seconds) best = run;
        uint64_t sink = 0;
        const double reference = RawRead(image, sink) + PlainWrite(plain, run.SavedBytes);
        QFile::remove(plain);
        bestReference = std::min(bestReference, reference);

        QFile::remove(savedPosted);
        const SaveRun other = ExtractToFile(provider, savedPosted, true);
        if (other.Rows != run.Rows) {
            std::printf("sdcard: posting each record saved %d rows\n", other.Rows);
            return 1;
        }
        if (other.Seconds < posted.Seconds) posted = other;
    }
    const double savedMb = double(best.SavedBytes) / 1e6;
    std::printf("extract and save: %d rows, %.0f MB saved in %.3f s; raw read + plain write %.3f s; %.2fx (target "
                "within 2x)\n",
                best.Rows, savedMb, best.Seconds, bestReference, best.Seconds / bestReference);
    std::printf("extract and save: of it saving the table %.3f s; CPU time %.3f s\n", best.SaveSeconds,
                best.CpuSeconds);
    std::printf("extract and save: peak memory %.0f MB, %.2fx the saved file (target within 1.5x)\n",
                double(best.PeakKb) / 1024.0, double(best.PeakKb) * 1024.0 / double(best.SavedBytes));

    if (!SameBytes(saved, savedPosted)) {
        std::printf("sdcard: the batched extraction and posting each record saved different files\n");
        return 1;
    }
    std::printf("extract and save, each record posted: %.3f s (saving %.3f s), %.2fx raw read + plain write; "
                "the batched extraction takes %.2f of its time\n",
                posted.Seconds, posted.SaveSeconds, posted.Seconds / bestReference, best.Seconds / posted.Seconds);
    std::printf("extract and save, each record posted: CPU time %.3f s; the batched extraction takes %.2f of it\n",
                posted.CpuSeconds, best.CpuSeconds / posted.CpuSeconds);
    return 0;
}

} // namespace bench_sdcard
