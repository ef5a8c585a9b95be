#pragma once
// The requests a link sent lately, kept in a file beside its run. A reply repeats its
// request's head, and a late reply or a copy of one may still arrive after the run
// that asked has ended: on the same command port, the next run cannot tell it from
// the reply to its own identical request. So each run notes every request before it
// sends it, and a run that starts takes the requests earlier runs sent on its port
// within the reply horizon as if it had sent them itself.
//
// One file per command socket (bind address and port) in a folder of the user's:
// only the run that holds that socket writes it. A run reads the files of every
// address bound to its port (a wildcard bind hears them all). Times are on the steady
// clock, which every process of one boot shares; a time ahead of the clock is from an
// earlier boot and is passed over.

#include <QFile>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quillon {

class RequestRecord
{
public:
    struct TEntry
    {
        int64_t SentMs = 0;            // on the steady clock, in milliseconds
        uint8_t Size = 0;              // bytes of Head in use
        std::array<uint8_t, 9> Head{}; // the request's first bytes
    };
    // Up to this many bytes of a request are kept: a whole single-value request, the
    // command, address and length of a block's.
    static constexpr size_t HeadBytes = 9;

    // The record of the command socket bound to Address (as text) and Port, for the
    // run RunId, in Folder.
    RequestRecord(QString Folder, QString Address, uint16_t Port, uint64_t RunId);
    ~RequestRecord();
    RequestRecord(const RequestRecord &) = delete;
    RequestRecord &operator=(const RequestRecord &) = delete;

    // The requests other runs sent on this port from NowMs - HorizonMs to NowMs, oldest first.
    std::vector<TEntry> Earlier(int64_t NowMs, int HorizonMs) const;
    // Notes a request about to be sent (its first HeadBytes bytes). False when the
    // record could not be written.
    bool Note(int64_t NowMs, std::span<const uint8_t> Request, int HorizonMs);
    // The file this run writes.
    QString FileName() const { return m_file; }
    // Entries written before the file is cut back to those within the horizon.
    static constexpr int CompactAfter = 4096;

private:
    struct TRaw
    {
        TEntry Entry;
        uint64_t RunId = 0;
    };
    static std::vector<TRaw> ReadFile(const QString &Name);
    bool Compact(int64_t NowMs, int HorizonMs);

    QString m_folder;
    QString m_file;
    uint16_t m_port = 0;
    uint64_t m_runId = 0;
    std::unique_ptr<QFile> m_out;
    int m_written = 0;
};

// The folder the link keeps its records in by default: the user's runtime folder
// (empty when there is none).
QString DefaultRequestRecordFolder();

} // namespace quillon
