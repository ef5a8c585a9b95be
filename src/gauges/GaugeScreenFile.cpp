/*
 * Moves one screen's window layout and nine gauge records between the configuration image and the
 * flat layout of a gauge screen file, and reads and writes such files. Building copies the
 * screen's TFormParameters to the start and the nine records to GaugeScreenGaugesOffset, leaving
 * the rest zero; applying copies the same two blocks back. Reading keeps only the first
 * GaugeScreenFileSize bytes and rejects the file when any gauge record fails CheckGaugeSlots.
 * Writing goes through QSaveFile.
 */
#include "GaugeScreenFile.h"

#include "ByteCodec.h"
#include "FileAccess.h"
#include "GaugeRecord.h"
#include "ShellRecords.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace quillon::gauges {

namespace {
bool ScreenInImage(size_t ImageSize, int FormNumber)
{
    // A screen is addressable only when the form number is in range and the image is at least a
    // full configuration image, so the fixed offsets used below stay inside it.
    return FormNumber >= 0 && size_t(FormNumber) < ConfigFormCount && ImageSize >= ConfigImageSize;
}
} // namespace

QByteArray BuildGaugeScreenRecord(std::span<const uint8_t> Image, int FormNumber, const QRect &Bounds)
{
    QByteArray out(GaugeScreenFileSize, '\0');
    // A bad form number or a short image gives a full-size record of zeros rather than an error.
    if (!ScreenInImage(Image.size(), FormNumber)) return out;
    auto *d = reinterpret_cast<uint8_t *>(out.data());
    std::memcpy(d, Image.data() + FormParametersOffset(size_t(FormNumber)), TFormParameters::Size);
    const Bytes head(d, TFormParameters::Size);
    // The stored Left, Top, Height and Width are overwritten with Bounds as little-endian 32-bit
    // values, so the file holds where the window is now.
    SetI32LE(head, TFormParameters::OffsetOf("Left"), Bounds.x());
    SetI32LE(head, TFormParameters::OffsetOf("Top"), Bounds.y());
    SetI32LE(head, TFormParameters::OffsetOf("Height"), Bounds.height());
    SetI32LE(head, TFormParameters::OffsetOf("Width"), Bounds.width());
    // The nine records lie back to back from slot 0, ConfigScreenStride bytes in all.
    std::memcpy(d + GaugeScreenGaugesOffset, Image.data() + GaugePropertiesOffset(size_t(FormNumber), 0),
                ConfigScreenStride);
    return out;
}

bool ApplyGaugeScreenRecord(const QByteArray &Record, std::span<uint8_t> Image, int FormNumber)
{
    // Both checks run before any copy, so a failure leaves the image unchanged.
    if (Record.size() < GaugeScreenFileSize || !ScreenInImage(Image.size(), FormNumber)) return false;
    const auto *s = reinterpret_cast<const uint8_t *>(Record.constData());
    // The layout bytes, bounds included, are copied unchanged.
    std::memcpy(Image.data() + FormParametersOffset(size_t(FormNumber)), s, TFormParameters::Size);
    std::memcpy(Image.data() + GaugePropertiesOffset(size_t(FormNumber), 0), s + GaugeScreenGaugesOffset,
                ConfigScreenStride);
    return true;
}

std::optional<QByteArray> ReadGaugeScreenFile(const QString &FileName, QString &Error)
{
    // Only the first record is read, so the file's size needs no limit.
    QFile f;
    QString why;
    if (!OpenRegularFile(f, FileName, &why)) {
        Error = CannotOpenMessage(FileName, why);
        return std::nullopt;
    }
    // At most this many bytes are read, so a longer file's tail is never touched.
    QByteArray record = f.read(GaugeScreenFileSize);
    if (record.size() < GaugeScreenFileSize) {
        Error = QStringLiteral("\"%1\" is not a gauge screen file: Read beyond end of file (%2 of %3 bytes)")
                    .arg(FileName)
                    .arg(std::max<qsizetype>(record.size(), 0))
                    .arg(GaugeScreenFileSize);
        return std::nullopt;
    }
    // Only the gauge block is checked; the layout bytes and the reserved rest are not.
    const auto gauges = std::span(reinterpret_cast<const uint8_t *>(record.constData()), size_t(record.size()))
                            .subspan(size_t(GaugeScreenGaugesOffset), ConfigScreenStride);
    const std::vector<TGaugeFieldProblem> problems = CheckGaugeSlots(gauges);
    if (!problems.empty()) {
        // Only the first problem is reported, with its slot counted from 1.
        Error = QStringLiteral("\"%1\" is not a gauge screen file: %2").arg(FileName, problems.front().Text());
        return std::nullopt;
    }
    return record;
}

bool WriteGaugeScreenFile(const QString &FileName, const QByteArray &Record, QString &Error)
{
    QSaveFile f(FileName);
    // QSaveFile replaces the target only on commit, so a failed open, a short write or a failed
    // commit leaves any existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(Record) != Record.size() || !f.commit()) {
        Error = QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, f.errorString());
        return false;
    }
    return true;
}

} // namespace quillon::gauges
