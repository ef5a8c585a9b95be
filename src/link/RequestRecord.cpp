/*
 * Keeps, per command socket, an append-only file of fixed-size entries, each holding a send time,
 * the run that sent it and the first bytes of its request. Note opens the file on first use and
 * appends one entry per request; after CompactAfter entries it rewrites the file, keeping only
 * entries inside the horizon. Earlier and Compact both read files through ReadFile, which takes
 * whole entries only. Earlier gathers every file of the port, leaves out this run's own entries
 * and those outside the window, and orders the rest by time.
 */
#include "RequestRecord.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

#include "ByteCodec.h"
#include "FileAccess.h"

namespace quillon {

namespace {

// An entry on file: the time, the run, the head's size, the head.
constexpr size_t kEntryBytes = 8 + 8 + 1 + RequestRecord::HeadBytes;
// No file is read beyond its last this many bytes (a writer keeps its own far shorter).
constexpr qint64 kMostBytes = qint64(kEntryBytes) * 1024 * 1024;

// Every address's file on a port starts with this prefix, so Earlier can find them all with one
// wildcard.
QString FilePrefix(uint16_t Port) { return QStringLiteral("quillon-requests-%1-").arg(Port); }

QString FileFor(const QString &Folder, const QString &Address, uint16_t Port)
{
    QString address = Address;
    // Any character other than a letter, a digit or a dot becomes '_', so "::1" gives the file
    // name piece "__1".
    for (QChar &c : address)
        if (!c.isLetterOrNumber() && c != QLatin1Char('.')) c = QLatin1Char('_');
    return QDir(Folder).filePath(FilePrefix(Port) + address);
}

// Layout of one 26-byte entry: bytes 0–7 hold the time and 8–15 the run, each as a low word then a
// high word, little-endian; byte 16 holds the head's size and bytes 17 onwards the head.
void PutEntry(std::array<uint8_t, kEntryBytes> &Out, const RequestRecord::TEntry &E, uint64_t RunId)
{
    // A negative time goes through the unsigned cast as its two's-complement bits, and ReadFile's
    // cast back restores it.
    SetU32LE(Out, 0, uint32_t(uint64_t(E.SentMs)));
    SetU32LE(Out, 4, uint32_t(uint64_t(E.SentMs) >> 32));
    SetU32LE(Out, 8, uint32_t(RunId));
    SetU32LE(Out, 12, uint32_t(RunId >> 32));
    Out[16] = E.Size;
    std::copy(E.Head.begin(), E.Head.end(), Out.begin() + 17);
}

} // namespace

RequestRecord::RequestRecord(QString Folder, QString Address, uint16_t Port, uint64_t RunId)
    : m_folder(std::move(Folder)), m_file(FileFor(m_folder, Address, Port)), m_port(Port), m_runId(RunId)
{
}

RequestRecord::~RequestRecord() = default;

std::vector<RequestRecord::TRaw> RequestRecord::ReadFile(const QString &Name)
{
    std::vector<TRaw> out;
    QFile file;
    if (!OpenRegularFile(file, Name, nullptr)) return out;
    const qint64 size = file.size();
    // Whole entries only: a run that ended in the middle of one left a part of it.
    qint64 from = 0;
    // A file longer than kMostBytes is read only from that many bytes before its end.
    if (size > kMostBytes) from = size - (kMostBytes / qint64(kEntryBytes)) * qint64(kEntryBytes);
    if (!file.seek(from)) return out;
    const QByteArray bytes = file.read(size - from);
    // The division drops a trailing part-entry: a 60-byte file gives two 26-byte entries, and its
    // last 8 bytes are ignored.
    const size_t n = size_t(bytes.size()) / kEntryBytes;
    out.reserve(n);
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData());
    for (size_t i = 0; i < n; ++i) {
        const std::span<const uint8_t> e(p + i * kEntryBytes, kEntryBytes);
        TRaw r;
        r.Entry.SentMs = int64_t(uint64_t(GetU32LE(e, 0)) | uint64_t(GetU32LE(e, 4)) << 32);
        r.RunId = uint64_t(GetU32LE(e, 8)) | uint64_t(GetU32LE(e, 12)) << 32;
        // The size is clamped, so a damaged size byte can never claim more bytes than Head has.
        r.Entry.Size = std::min<uint8_t>(e[16], uint8_t(HeadBytes));
        std::copy_n(e.begin() + 17, HeadBytes, r.Entry.Head.begin());
        out.push_back(r);
    }
    return out;
}

std::vector<RequestRecord::TEntry> RequestRecord::Earlier(int64_t NowMs, int HorizonMs) const
{
    std::vector<TEntry> out;
    const QDir folder(m_folder);
    const QStringList names = folder.entryList({FilePrefix(m_port) + QLatin1Char('*')}, QDir::Files);
    for (const QString &name : names)
        for (const TRaw &r : ReadFile(folder.filePath(name)))
            if (r.RunId != m_runId && r.Entry.SentMs >= NowMs - HorizonMs && r.Entry.SentMs <= NowMs)
                out.push_back(r.Entry);
    // A stable sort keeps the file order among entries with equal times.
    std::stable_sort(out.begin(), out.end(), [](const TEntry &a, const TEntry &b) { return a.SentMs < b.SentMs; });
    return out;
}

bool RequestRecord::Note(int64_t NowMs, std::span<const uint8_t> Request, int HorizonMs)
{
    // A failed open leaves m_out empty, so the next Note tries again to open the file.
    if (!m_out) {
        if (!QDir().mkpath(m_folder)) return false;
        m_out = std::make_unique<QFile>(m_file);
        // Unbuffered: a run that ends at once has still left every request it sent.
        if (!m_out->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            m_out.reset();
            return false;
        }
    }
    TEntry e;
    e.SentMs = NowMs;
    // A request shorter than HeadBytes keeps its own length, and the rest of Head stays zero.
    e.Size = uint8_t(std::min(Request.size(), HeadBytes));
    std::copy_n(Request.begin(), e.Size, e.Head.begin());
    std::array<uint8_t, kEntryBytes> bytes{};
    PutEntry(bytes, e, m_runId);
    if (m_out->write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        return false;
    // Compact sets the count back to zero even when it fails, so a failing compaction is retried
    // only after another CompactAfter entries.
    if (++m_written >= CompactAfter) return Compact(NowMs, HorizonMs);
    return true;
}

bool RequestRecord::Compact(int64_t NowMs, int HorizonMs)
{
    m_written = 0;
    // The append handle is closed before the file is replaced; the next Note opens the new file
    // again.
    m_out.reset();
    QSaveFile save(m_file);
    if (!OpenSaveFile(save)) return false;
    for (const TRaw &r : ReadFile(m_file)) {
        // Entries from other runs stay in the file, each written back with its own run id.
        if (r.Entry.SentMs < NowMs - HorizonMs || r.Entry.SentMs > NowMs) continue;
        std::array<uint8_t, kEntryBytes> bytes{};
        PutEntry(bytes, r.Entry, r.RunId);
        save.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
    }
    // The old file is replaced only if the commit succeeds; otherwise it stays as it was.
    return CommitSaveFile(save, nullptr);
}

QString DefaultRequestRecordFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Empty when the platform has no runtime location.
    return runtime.isEmpty() ? QString() : QDir(runtime).filePath(QStringLiteral("quillon"));
}

} // namespace quillon
