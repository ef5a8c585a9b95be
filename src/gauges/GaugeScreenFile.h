#pragma once
// The gauge screen file: one 32,768-byte record holding a screen's window layout
// (TFormParameters, 128 bytes), its nine gauge records (6,912 bytes) and a reserved
// rest written as zeros.

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace quillon::gauges {

inline constexpr qsizetype GaugeScreenFileSize = 32768;
inline constexpr qsizetype GaugeScreenGaugesOffset = 128;
inline constexpr qsizetype GaugeScreenUsedSize = 7040;

// The record for screen FormNumber of the image, with the window's bounds in place of
// the stored ones.
QByteArray BuildGaugeScreenRecord(std::span<const uint8_t> ConfigImage, int FormNumber, const QRect &Bounds);
// Copies a record's layout and gauges into screen FormNumber of the image. False,
// changing nothing, when the record is shorter than a whole file.
bool ApplyGaugeScreenRecord(const QByteArray &Record, std::span<uint8_t> ConfigImage, int FormNumber);

// Reads a whole gauge screen file. Nothing, with the reason in Error, when it cannot
// be read or is shorter than a record; a longer file gives its first record.
std::optional<QByteArray> ReadGaugeScreenFile(const QString &FileName, QString &Error);
// Writes the record to a new or replaced file (atomically); false with the reason.
bool WriteGaugeScreenFile(const QString &FileName, const QByteArray &Record, QString &Error);

} // namespace quillon::gauges
