// Feeds arbitrary bytes to the client dataset reader. With an odd first byte the
// rest is sealed with a valid trailer first, so the parser itself is explored and
// not only the checksum check.
#include <QBuffer>

#include "ByteCodec.h"
#include "ClientDataSet.h"
#include "DataContainer.h"
#include "MemTable.h"

#ifndef QUILLON_FUZZ_DATASET
#define QUILLON_FUZZ_DATASET TClientDataSet
#endif

static QByteArray Seal(const uint8_t *data, size_t size)
{
    QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    quillon::Checksum sum;
    sum.Update(data, size);
    uint8_t tr[28];
    quillon::SetU64LE(tr, 0, uint64_t(size));
    quillon::SetU64LE(tr, 8, sum.Final().first);
    quillon::SetU64LE(tr, 16, sum.Final().second);
    std::memcpy(tr + 24, "QEND", 4);
    return body + QByteArray(reinterpret_cast<const char *>(tr), 28);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    QByteArray bytes = (data[0] & 1) ? Seal(data + 1, size - 1)
                                     : QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    QUILLON_FUZZ_DATASET ds;
    try {
        ds.LoadFromStream(buf);
    } catch (const EDatabaseError &) {
        return 0;
    }
    // A loaded dataset must be fully usable.
    for (ds.First(); !ds.Eof(); ds.Next())
        for (int i = 0; i < ds.FieldCount(); ++i) (void)ds.Fields(i)->Value();
    for (const TIndexDef &d : ds.IndexDefs().Items()) {
        try {
            ds.SetIndexName(d.Name);
        } catch (const EDatabaseError &) {
        }
    }
    return 0;
}
