#pragma once
// Turns fuzz input into container file bytes. With an odd first byte the rest is
// sealed with a valid trailer (length, checksum, end mark) first, so mutations get
// past the checksum and explore the parser itself; with an even first byte the
// rest is the file as it stands. The seed corpora hold both forms of every file.
#include <QByteArray>

#include <cstdint>
#include <cstring>

#include "ByteCodec.h"
#include "DataContainer.h"

inline QByteArray FuzzContainerBytes(const uint8_t *data, size_t size)
{
    if (size == 0) return {};
    QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (!(data[0] & 1)) return body;
    quillon::Checksum sum;
    sum.Update(data + 1, size - 1);
    uint8_t tr[28];
    quillon::SetU64LE(tr, 0, uint64_t(size - 1));
    quillon::SetU64LE(tr, 8, sum.Final().first);
    quillon::SetU64LE(tr, 16, sum.Final().second);
    std::memcpy(tr + 24, "QEND", 4);
    return body + QByteArray(reinterpret_cast<const char *>(tr), 28);
}
