// Feeds arbitrary bytes to the client dataset reader (FuzzInput.h for the input's
// two forms).
#include <QBuffer>

#include "ClientDataSet.h"
#include "FuzzInput.h"
#include "MemTable.h"

#ifndef QUILLON_FUZZ_DATASET
#define QUILLON_FUZZ_DATASET TClientDataSet
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    QByteArray bytes = FuzzContainerBytes(data, size);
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
