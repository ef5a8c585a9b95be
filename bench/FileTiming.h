#pragma once
// What the file benchmarks share: wall seconds of a timer, and the floor a load is
// compared with (the whole file read into one buffer).

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <malloc.h>

#include <memory>

namespace benchutil {

inline double Seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

// Hands freed memory back first, so each measurement starts from the same heap.
inline void ReleaseFreeMemory() { malloc_trim(0); }

// Seconds to read the whole file into one buffer (0 when it cannot be read); sink
// keeps the read from being optimised away.
inline double RawRead(const QString &path, char &sink)
{
    ReleaseFreeMemory();
    QElapsedTimer t;
    t.start();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const qint64 size = f.size();
    std::unique_ptr<char[]> buf(new char[size_t(size)]);
    if (f.read(buf.get(), size) != size) return 0;
    sink ^= buf[size_t(size) / 2];
    return Seconds(t);
}

} // namespace benchutil
