/*
 * Reads and writes a data logger's SD card, or a card image, through a block device provider.
 * FindSDCards probes the provider's candidates into DiskList, and OpenSDCard opens one of them as
 * Drive. The card is recognised by the master header signature in sector 0, which also loads the
 * settings sectors; ReadLoggerHeader then follows the chain of log headers from the log area to
 * fill LogList and the grid, mending logs that were never closed. The same chain walk marks logs
 * deleted, and firmware is copied into the firmware area and only marked loadable after
 * VerifyFirmware matches it. Drive, dg (which CardSectorCount reads, so QueryGeometry must run
 * first), SDCardheader, m_searched, LastError and pos are shared by all of these.
 */
#include "SDCard.h"

#include "DialogService.h"
#include "FileAccess.h"
#include "NumberFormat.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <bit>
#include <cmath>

using namespace quillon;

namespace {

using Sector = std::array<uint8_t, 512>;

// FillListGrid shows only logs whose Device value is in this list; other logs stay in LogList and
// count in LogCount but get no grid row.
constexpr uint8_t kShownDevices[] = {81, 161};

// Pads to at least two digits with leading zeros, e.g. 7 gives "07".
QString TwoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// Builds "day month year hour minute" with the default date and time separators between the parts;
// the year is padded to four digits.
QString StampText(const QDate &d, int hour, int minute)
{
    const FormatSettings &fs = DefaultFormatSettings();
    return TwoDigits(d.day()) + fs.DateSeparator + TwoDigits(d.month()) + fs.DateSeparator
         + QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + QLatin1Char(' ') + TwoDigits(hour)
         + fs.TimeSeparator + TwoDigits(minute);
}

// Opens a file for the firmware copy (its size is checked against the firmware area
// by the caller). One that cannot be read is refused with a message naming it and
// the reason; the error code, or 0 when it is open.
uint32_t OpenFirmwareFile(QFile &f, const QString &Name)
{
    QString why;
    // `why` receives the reason OpenRegularFile gives, and it is quoted in the message.
    if (OpenRegularFile(f, Name, &why)) return DeviceError::Success;
    Dialogs().Error(QStringLiteral("The firmware file %1 cannot be read: %2. Nothing was written to the card.")
                        .arg(QFileInfo(Name).fileName(), why));
    // A name that exists, or is a symlink even when dangling, is reported as InvalidData; only a
    // name with nothing behind it gives FileNotFound.
    return QFileInfo::exists(Name) || QFileInfo(Name).isSymLink() ? DeviceError::InvalidData : DeviceError::FileNotFound;
}

// An empty file is no firmware: copying it would leave only the closing zero
// sector, and checking it would mark that loadable. Refused with a message before
// anything is written; the error code, or 0 for a file with data.
uint32_t RefuseEmptyFirmware(const QString &Name, qint64 Size)
{
    // Any positive size passes; a negative size from a failed size query is refused like an empty
    // file.
    if (Size > 0) return DeviceError::Success;
    Dialogs().Error(QStringLiteral("The firmware file %1 is empty. Nothing was written to the card.")
                        .arg(QFileInfo(Name).fileName()));
    return DeviceError::InvalidData;
}

} // namespace

// LogList is sized to MaxLogListEntries up front, so ReadLoggerHeader can index it directly while
// LogCount stays below that bound.
TSDCard::TSDCard(QObject *parent)
    : QObject(parent), LogList(size_t(MaxLogListEntries)), m_provider(std::make_shared<TBlockDeviceProvider>())
{
}

TSDCard::~TSDCard() = default;

void TSDCard::SetDeviceProvider(std::shared_ptr<TBlockDeviceProvider> provider)
{
    // A null provider falls back to a default one. Clearing m_searched makes the next OpenDrive
    // fetch the new provider's candidates, so drive numbers taken from the old list now index the
    // new one.
    m_provider = provider ? std::move(provider) : std::make_shared<TBlockDeviceProvider>();
    m_searched.clear();
}

// ---------------------------------------------------------------------------
// Device access

std::unique_ptr<TBlockDevice> TSDCard::OpenDrive(int driveNo, bool writable, bool readOnlyFallback,
                                                 uint32_t &error, QString &refusal)
{
    // Opens the driveNo-th candidate. It returns the device and fills error and refusal from the
    // provider's result, or returns null with a non-zero error.
    refusal.clear();
    // The candidate list is fetched lazily, only when it is still empty, so indexes stay stable
    // between calls.
    if (m_searched.empty()) m_searched = m_provider->Candidates();
    if (driveNo < 0 || size_t(driveNo) >= m_searched.size()) {
        error = DeviceError::FileNotFound;
        return nullptr;
    }
    const TBlockDeviceInfo &info = m_searched[size_t(driveNo)];
    TDeviceOpenResult r;
    std::unique_ptr<TBlockDevice> dev = m_provider->Open(info, writable, r);
    // The read-only retry happens only when the caller allows it, the provider gave no policy
    // refusal, and the failure was write protection or denied access. Any other failure is
    // returned as it is.
    if (!dev && writable && readOnlyFallback && r.Refusal.isEmpty()
        && (r.Error == DeviceError::WriteProtected || r.Error == DeviceError::AccessDenied)) {
        // A locked card (or an image without write permission) can still be read.
        TDeviceOpenResult ro;
        if (auto readOnly = m_provider->Open(info, false, ro)) {
            dev = std::move(readOnly);
            // The read-only result replaces the writable one, so a successful fallback reports its
            // own error and refusal rather than the write-protection error.
            r = ro;
        }
    }
    error = r.Error;
    refusal = r.Refusal;
    // A device with another sector size, e.g. 4096 bytes, is closed again with its own refusal
    // message, because every card offset here is counted in 512-byte sectors.
    if (dev && dev->SectorSize() != CardLayout::SectorSize) {
        refusal = QStringLiteral("%1 uses %2-byte sectors; logger cards use 512-byte sectors.")
                      .arg(info.Label())
                      .arg(dev->SectorSize());
        error = DeviceError::InvalidParameter;
        dev.reset();
    }
    // The provider may fail without setting an error; this keeps "no device" from ever returning
    // Success.
    if (!dev && error == DeviceError::Success) error = DeviceError::GeneralFailure;
    return dev;
}

void TSDCard::QueryGeometry(TBlockDevice *dev)
{
    // The geometry is reset first, so a null device leaves zero sectors and CardSectorCount
    // returns 0.
    dg = TDisk_Geometry{};
    if (!dev) return;
    // With one track per cylinder and one sector per track, Cylinders holds the device's sector
    // count; the value is clamped so it still fits the signed field.
    dg.Cylinders = int64_t(std::min<uint64_t>(dev->SectorCount(), uint64_t(INT64_MAX)));
    dg.TracksPerCylinder = 1;
    dg.SectorsPerTrack = 1;
    dg.BytesPerSector = dev->SectorSize();
    dg.MediaType = CardLayout::RemovableMedia; // only removable drives and images are opened
}

uint32_t TSDCard::CardSectorCount() const
{
    // Zero or negative geometry, as after a reset, gives an empty card.
    if (dg.Cylinders <= 0) return 0;
    // The product is formed in 64 bits, e.g. 62333952 × 1 × 1, before it is clamped to 32 bits.
    const uint64_t n = uint64_t(dg.Cylinders) * dg.TracksPerCylinder * dg.SectorsPerTrack;
    return uint32_t(std::min<uint64_t>(n, UINT32_MAX)); // larger cards are used up to the last 32-bit sector
}

void TSDCard::CloseDrive()
{
    // Releasing the unique_ptr closes the device; FCardOpen follows it, so later checks of either
    // agree.
    Drive.reset();
    FCardOpen = false;
}

uint32_t TSDCard::ReadOn(TBlockDevice *dev, uint64_t sector, uint32_t count, Bytes out, bool uncached)
{
    if (!dev) return DeviceError::NotReady;
    // pos tracks byte positions only on the open Drive; reads on probe devices opened by
    // FindSDCards leave it unchanged.
    if (dev == Drive.get()) pos = int64_t(sector * dev->SectorSize());
    return uncached ? dev->ReadUncached(sector, count, out) : dev->Read(sector, count, out);
}

// Writes exactly one sector without flushing; callers flush once after a run of writes.
uint32_t TSDCard::WriteSector(uint64_t sector, const Sector &data)
{
    if (!Drive) return DeviceError::NotReady;
    pos = int64_t(sector * Drive->SectorSize());
    return Drive->Write(sector, 1, data);
}

uint32_t TSDCard::WriteMasterHeader()
{
    if (!Drive) return DeviceError::NotReady;
    // The in-memory header goes to sector 0; a flush follows only when the write succeeded, and
    // the first error is returned.
    uint32_t e = WriteSector(0, SDCardheader.ToCard());
    if (!e) e = Drive->Flush();
    return e;
}

// The result is true on failure. The drive-number argument is ignored.
bool TSDCard::ReadSDCardSectors(int, int64_t Sector, Bytes DataBuffer)
{
    FsectorData.fill(0);
    // A missing drive, a negative sector or a buffer shorter than one sector counts as a failure,
    // and nothing is read.
    if (!Drive || Sector < 0 || DataBuffer.size() < CardLayout::SectorSize) return true;
    return ReadOn(Drive.get(), uint64_t(Sector), 1, DataBuffer) != DeviceError::Success;
}

bool TSDCard::ReadSDCardSectorBlock(int64_t Sector, uint32_t Count, Bytes DataBuffer)
{
    // The buffer check is done in 64 bits, so a large Count cannot wrap the product.
    if (!Drive || Sector < 0 || DataBuffer.size() < uint64_t(Count) * CardLayout::SectorSize) return true;
    return ReadOn(Drive.get(), uint64_t(Sector), Count, DataBuffer) != DeviceError::Success;
}

bool TSDCard::WriteSDCardSectors(int, int64_t Sector, CBytes DataBuffer)
{
    // Writing needs a recognised card, not just an open drive; LastError then tells an
    // unrecognised card (AccessDenied) from no drive (NotReady).
    if (!RecognisedCardOpen()) {
        LastError = Drive ? DeviceError::AccessDenied : DeviceError::NotReady;
        return true;
    }
    if (Sector < 0 || DataBuffer.size() < CardLayout::SectorSize) {
        LastError = DeviceError::InvalidParameter;
        return true;
    }
    pos = Sector * int64_t(CardLayout::SectorSize);
    // Only the first 512 bytes of a longer buffer are written, and each call flushes.
    uint32_t e = Drive->Write(uint64_t(Sector), 1, DataBuffer.first(CardLayout::SectorSize));
    if (!e) e = Drive->Flush();
    if (e) LastError = e;
    return e != DeviceError::Success;
}

// ---------------------------------------------------------------------------
// Card list and opening

bool TSDCard::FindSDCards()
{
    // The counts are reset and the drive is closed first, so the list never refers to a device
    // opened earlier.
    LogCount = 0;
    DiskCount = 0;
    CloseDrive();
    m_searched = m_provider->Candidates();
    // At most SearchedDrives candidates are probed, and listing stops once MaxDiskListEntries
    // entries are filled.
    const size_t probes = std::min(m_searched.size(), size_t(SearchedDrives));
    for (size_t i = 0; i < probes && DiskCount < MaxDiskListEntries; ++i) {
        const TBlockDeviceInfo &info = m_searched[i];
        TDeviceOpenResult r;
        // Probes are read-only, so listing never needs or asks for write access.
        std::unique_ptr<TBlockDevice> probe = m_provider->Open(info, false, r);
        // A drive the safety rules refuse is still listed, so choosing it tells the
        // user why it cannot be used; a drive that cannot be opened is not.
        if (!probe && r.Refusal.isEmpty()) continue;
        uint8_t type = CardLayout::CardTypeNone;
        if (probe) {
            // dg and SDCardheader are overwritten by each probe; OpenSDCard queries both again for
            // the drive it opens.
            QueryGeometry(probe.get());
            // IsVYKCard also reloads SDCardheader, which is why the card type and name are read
            // from it just below.
            if (probe->SectorSize() == CardLayout::SectorSize) type = IsVYKCard(probe.get());
        }
        TDiskListEntry &e = DiskList[DiskCount];
        e = TDiskListEntry{};
        e.MediaType = CardLayout::RemovableMedia;
        // DriveNumber is the index into m_searched, the same index OpenDrive and CardOnDrive take.
        e.DriveNumber = int32_t(i);
        e.Device = info.Path;
        e.CardType = type ? SDCardheader.CardType : 0;
        // A recognised card is listed as the prefix plus its name, cut to 20 characters in total.
        e.Name = type ? (QStringLiteral("VYK ECU: ") + SDCardheader.CardNameText()).left(20)
                      : QStringLiteral("Not Recognised");
        ++DiskCount;
    }
    return true;
}

bool TSDCard::OpenSDCard(const QString &DriveL, int DriveNo)
{
    // The list of the previous card must not stay on show for this one.
    ClearLogList();
    CloseDrive();
    // DriveLetter is the given text with a colon appended.
    DriveLetter = DriveL + QLatin1Char(':');
    uint32_t error = DeviceError::Success;
    QString refusal;
    // Opened writable, falling back to read-only for a locked card; a read-only card still lists
    // its logs, but writes then fail at the device.
    Drive = OpenDrive(DriveNo, true, true, error, refusal);
    LastError = error;
    FCardOpen = Drive != nullptr;
    // A refusal is shown as given. InvalidParameter and NotReady get no generic message; a
    // sector-size refusal carries its own text anyway.
    if (!refusal.isEmpty())
        Dialogs().Error(refusal);
    else if (error != DeviceError::Success && error != DeviceError::InvalidParameter && error != DeviceError::NotReady)
        Dialogs().Error(QStringLiteral("Error. ") + CardIoErrorText(error));
    // On failure the drive number, recognition flag and geometry are cleared, so nothing refers to
    // the failed drive.
    if (!Drive) {
        DriveNumber = -1;
        FVYKCard = false;
        dg = TDisk_Geometry{};
        return false;
    }
    QueryGeometry(Drive.get());
    if (dg.MediaType != CardLayout::RemovableMedia) {
        CloseDrive();
        DriveNumber = -1;
        return false;
    }
    DriveNumber = DriveNo;
    // Only a recognised card with a non-zero type has its logs read. An unrecognised card stays
    // open and the call still returns true.
    if (IsVYKCard(Drive.get()) != 0) {
        ReadLoggerHeader();
        if (OnOpenSDCard) OnOpenSDCard();
    }
    return FCardOpen;
}

bool TSDCard::CloseSDCard()
{
    // Always returns true; closing when nothing is open does nothing.
    if (FCardOpen || Drive) {
        FVYKCard = false;
        CloseDrive();
    }
    return true;
}

uint8_t TSDCard::IsVYKCard(TBlockDevice *DriveHandle)
{
    // The header and flag are reset before reading, so a failed read or a missing signature never
    // leaves the previous card's header in place.
    pos = 0;
    SDCardheader = TMasterHeader{};
    FVYKCard = false;
    Sector sector{};
    if (ReadOn(DriveHandle, 0, 1, sector) != DeviceError::Success) return 0;
    SDCardheader = TMasterHeader::Read(sector);
    // FVYKCard becomes true on the signature alone; a signed card whose CardType is 0 sets the
    // flag but still returns 0.
    if (!SDCardheader.HasSignature()) return 0;
    FVYKCard = true;
    // The type is taken before EndianHeader runs and is the value returned.
    const uint8_t type = SDCardheader.CardType;
    EndianHeader();
    // Settings are read from the same device that was checked, which may be a probe rather than
    // Drive.
    LoadSettingsFrom(DriveHandle);
    return type;
}

void TSDCard::LoadSettingsTable() { LoadSettingsFrom(Drive.get()); }

void TSDCard::LoadSettingsFrom(TBlockDevice *dev)
{
    // bytes must hold SettingsSectors full sectors, since each sector read is copied in whole.
    std::array<uint8_t, TSettings::Size> bytes{};
    for (uint32_t i = 0; i < CardLayout::SettingsSectors; ++i) {
        Sector s{};
        // A sector that cannot be read leaves its part of the buffer zero, and the rest is still
        // read.
        if (ReadOn(dev, CardLayout::SettingsSector + i, 1, s) == DeviceError::Success)
            std::copy(s.begin(), s.end(), bytes.begin() + i * CardLayout::SectorSize);
    }
    // The settings lie on the card as the logger's memory holds them, except the
    // 16-bit fields EndianSettings turns round.
    Settings = TSettings::Read(bytes, ByteOrder::Little);
    EndianSettings();
}

void TSDCard::EndianSettings()
{
    // Each listed 16-bit field has its two bytes exchanged, e.g. 0x0102 becomes 0x0201; all other
    // fields keep the little-endian reading.
    for (uint16_t *w : {&Settings.LastLapNumber, &Settings.Brightness, &Settings.ChannelCount, &Settings.Beacons,
                        &Settings.LogSpeed, &Settings.LastLog, &Settings.DataDict.LogRecordLength,
                        &Settings.DataDict.LastLap})
        *w = EndSwapWord(*w);
}

TCardIdentity TSDCard::CardOnDrive(int DiskIndex)
{
    // Reports a listed card without touching Drive, SDCardheader or pos; it opens its own
    // read-only device and reads it directly, not through ReadOn.
    TCardIdentity id;
    if (DiskIndex < 0 || DiskIndex >= DiskCount) return id;
    const int32_t driveNo = DiskList[size_t(DiskIndex)].DriveNumber;
    // The list entry's drive number must still index m_searched, which a later SetDeviceProvider
    // or FindSDCards may have changed.
    if (driveNo < 0 || size_t(driveNo) >= m_searched.size()) return id;
    const TBlockDeviceInfo &info = m_searched[size_t(driveNo)];
    id.Device = info.Path;
    TDeviceOpenResult r;
    std::unique_ptr<TBlockDevice> dev = m_provider->Open(info, false, r);
    if (!dev || dev->SectorSize() != CardLayout::SectorSize) return id;
    Sector first{};
    if (dev->Read(0, 1, first) != DeviceError::Success) return id;
    // Present means sector 0 could be read, even when the card is not a logger card.
    id.Present = true;
    id.Sectors = dev->SectorCount();
    const TMasterHeader h = TMasterHeader::FromCard(first);
    // A logger needs both the signature and a type other than CardTypeNone; the name is taken
    // whenever the signature is present.
    id.Logger = h.HasSignature() && h.CardType != CardLayout::CardTypeNone;
    if (h.HasSignature()) id.Name = h.CardNameText();
    return id;
}

// ---------------------------------------------------------------------------
// Log list

QString TSDCard::LogTimeStampText(const TLogHeader &header)
{
    if (header.Device == CardLayout::RaceDashDevice) {
        // Days since 30 December 1899 plus the time word in 1E-4 days.
        const double days = double(header.DeviceLogDate()) + double(header.DeviceLogTime()) / 1e4;
        // The day count becomes milliseconds, rounded to the nearest. For example, a time word of
        // 2500 adds 0.25 day, which becomes 6 hours and shows as 06:00.
        const int64_t ms = int64_t(std::llround(days * 86400000.0));
        const QDate d = QDate(1899, 12, 30).addDays(ms / 86400000);
        const int64_t inDay = ms % 86400000;
        // The hour is the whole hours of the day's remainder, and the minute is the whole minutes
        // within that hour.
        return StampText(d, int(inDay / 3600000), int(inDay / 60000 % 60));
    }
    const TDateData &t = header.LogTime;
    // Each field is BCD, e.g. Hours 0x13 gives 13; the year is counted from 2000.
    const int year = 2000 + BCDToInt(t.Years);
    const int month = BCDToInt(t.Months);
    const int day = BCDToInt(t.Days);
    const int hour = BCDToInt(t.Hours);
    const int minute = BCDToInt(t.Minutes);
    // An impossible date, hour or minute shows a fixed fallback stamp at 00:00 instead of failing.
    if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59) return StampText(QDate(2014, 1, 1), 0, 0);
    return StampText(QDate(year, month, day), hour, minute);
}

void TSDCard::ClearLogList()
{
    LogCount = 0;
    // LogCount is cleared even without a grid; with one, the grid keeps its header row and one
    // blank row.
    if (!FListGrid) return;
    FListGrid->SetRowCount(2);
    for (int c = 1; c <= 4; ++c) FListGrid->SetCell(c, 1, QString());
}

uint32_t TSDCard::Recovery(uint32_t lower, uint32_t upper)
{
    // Finds the last sector of the log whose data starts at lower, scanning no further than upper
    // or the card's end. No drive, or a start on or beyond that limit, gives 0.
    const uint32_t count = std::min(upper, CardSectorCount());
    if (!Drive || lower >= count) return 0;
    Sector first{};
    // If the first sector is unreadable, is a log header, or fails the checksum at byte 510, the
    // log holds nothing and its end is reported as lower itself.
    if (ReadOn(Drive.get(), lower, 1, first) != DeviceError::Success || TLogHeader::IsLogHeader(first)
        || !ChecksumMatches(first, 510))
        return lower; // nothing of the log was written
    // The big-endian word at byte 495 of the first record is the id that every later record of the
    // same log must repeat.
    const uint32_t logId = GetU32BE(first, 495);
    auto belongs = [logId](CBytes s) {
        return !TLogHeader::IsLogHeader(s) && ChecksumMatches(s, 510) && GetU32BE(s, 495) == logId;
    };
    constexpr uint32_t kChunk = 128;
    // Sectors are read 128 at a time, in a 64 KiB buffer, to keep the scan of a long log quick.
    std::vector<uint8_t> buf(size_t(kChunk) * CardLayout::SectorSize);
    uint32_t s = lower + 1;
    while (s < count) {
        const uint32_t n = uint32_t(std::min<uint64_t>(kChunk, count - s));
        const bool chunkRead = ReadOn(Drive.get(), s, n, buf) == DeviceError::Success;
        for (uint32_t i = 0; i < n; ++i) {
            CBytes sec(buf.data() + size_t(i) * CardLayout::SectorSize, CardLayout::SectorSize);
            // When a chunk read fails, its sectors are read again one at a time; the single read
            // is copied into buf, which `sec` views, so the check sees it.
            if (!chunkRead) {
                Sector one{};
                if (ReadOn(Drive.get(), s + i, 1, one) != DeviceError::Success) return s + i - 1;
                std::copy(one.begin(), one.end(), buf.begin() + ptrdiff_t(i) * CardLayout::SectorSize);
            }
            // The first sector that is not a record of this log ends the scan. For example,
            // records from 1000 to 1041 followed by a header at 1042 give 1041.
            if (!belongs(sec)) return s + i - 1;
        }
        s += n;
    }
    // A log running to the scan limit ends at its last sector.
    return count - 1;
}

uint32_t TSDCard::RepairDatalog(uint16_t LogNumber)
{
    // An index outside the current list gives 0 and reads nothing.
    if (LogNumber >= LogCount) return 0;
    return Recovery(LogList[LogNumber].DataStart, CardSectorCount());
}

void TSDCard::ReadLoggerHeader()
{
    LogCount = 0;
    const uint32_t count = CardSectorCount();
    // The chain starts at the fixed log area start, and each header leads to the next one after
    // its own sectors.
    uint64_t next = CardLayout::LogAreaStart;
    // The visit bound ends the walk even if headers point into a loop; the list bound keeps writes
    // inside LogList.
    for (int visits = 0; visits < MaxChainHeaders && LogCount < MaxLogListEntries; ++visits) {
        if (!FCardOpen || !Drive || next >= count) break;
        const uint32_t at = uint32_t(next);
        Sector sector{};
        // The header is cleared first, so a failed read leaves no earlier header in LogHeader.
        LogHeader = TLogHeader{};
        if (ReadOn(Drive.get(), at, 1, sector) != DeviceError::Success) break;
        LogHeader = TLogHeader::Read(sector);
        if (!TLogHeader::IsLogHeader(sector)) break;
        // IsLogHeader checks the raw sector; FromCard then replaces the Read result with the
        // header as the card's byte order gives it.
        LogHeader = TLogHeader::FromCard(sector);
        if (LogHeader.DataStart >= count) break;
        // A log's data follows its own header; data that starts at or before the
        // header lies in the previous log or in the card's reserved and firmware
        // areas, and extracting it would hand those out as log data.
        if (LogHeader.DataStart <= at) break;
        if (LogHeader.DataEnd == 0) {
            // A log the logger never closed: find its end and mend the header in
            // place, so the logs after it stay reachable.
            LogHeader.DataEnd = Recovery(LogHeader.DataStart, count);
            // Flags are cleared in the mended header along with setting its recovered end.
            LogHeader.Flags = 0;
            Sector mended = LogHeader.ToCard();
            TLogHeader::StoreChecksum(mended);
            // A failed write only leaves the card unmended; the walk goes on with the recovered
            // end held in memory.
            if (WriteSector(at, mended) == DeviceError::Success) Drive->Flush();
        }
        // A header whose end lies before its start or behind the header itself
        // cannot be followed.
        if (LogHeader.DataEnd < LogHeader.DataStart || LogHeader.DataEnd < at) break;
        // Where the log's own sectors end: a header whose end lies off the card or
        // inside the next log claims sectors that are not this log's.
        const TLogExtent own = OwnLogExtent(LogHeader.DataStart, LogHeader.DataEnd);
        // A log with no record sector, where LastRecord lies before DataStart, is not listed, but
        // the walk still continues past its sectors.
        if (own.LastRecord + 1 > LogHeader.DataStart) {
            TLogListEntry &e = LogList[LogCount];
            e = TLogListEntry{};
            // The name uses the card name and its current log number, so every entry of one pass
            // shares it; the grid adds the list index.
            e.LogName = (SDCardheader.CardNameText() + QLatin1Char('_') + QString::number(SDCardheader.CurrentLog)).left(30);
            uint64_t records = uint64_t(own.LastRecord) - LogHeader.DataStart + 1;
            // On a RaceDash card each sector counts as four records, e.g. 10 record sectors show
            // 40.
            if (SDCardheader.CardType == CardLayout::CardTypeRaceDash) records *= 4;
            e.RecordCount = uint32_t(std::min<uint64_t>(records, UINT32_MAX));
            e.Device = LogHeader.Device;
            e.ConfigStart = LogHeader.ConfigStart;
            e.ConfigEnd = LogHeader.ConfigEnd;
            e.DataStart = LogHeader.DataStart;
            e.DataEnd = LogHeader.DataEnd;
            e.DriveNumber = int16_t(DriveNumber);
            e.TimeStamp = LogTimeStampText(LogHeader);
            ++LogCount;
        }
        // The next log follows this log's own sectors.
        next = uint64_t(own.End) + 1;
        if (OnLogHeaderRead) OnLogHeaderRead();
    }
    FillListGrid();
}

// Returns End, the last sector belonging to the log, and LastRecord, its last record sector.
// Without a drive, or for an impossible range, the header's DataEnd is used for both.
TLogExtent TSDCard::OwnLogExtent(uint32_t DataStart, uint32_t DataEnd)
{
    const uint32_t count = CardSectorCount();
    if (!Drive || DataStart >= count || DataEnd < DataStart) return {DataEnd, DataEnd};
    const bool offTheCard = DataEnd >= count;
    // An end beyond the card is cut to the card's last sector before it is read.
    const uint32_t last = offTheCard ? count - 1 : DataEnd;
    // A log on the card whose first and last sectors do not disagree is taken as
    // its header says; only a doubtful one is walked.
    Sector first{}, end{};
    // An unreadable first sector makes the log empty: both values fall just before DataStart.
    if (ReadOn(Drive.get(), DataStart, 1, first) != DeviceError::Success) return {DataStart - 1, DataStart - 1};
    const bool endRead = ReadOn(Drive.get(), last, 1, end) == DeviceError::Success;
    const auto record = [](CBytes s) { return !TLogHeader::IsLogHeader(s) && ChecksumMatches(s, 510); };
    // The header is doubted when its end runs off the card, its last sector is a header, or its
    // first and last records carry different ids at byte 495.
    const bool doubtful = offTheCard || (endRead && TLogHeader::IsLogHeader(end))
                       || (endRead && record(first) && record(end) && GetU32BE(first, 495) != GetU32BE(end, 495));
    if (!doubtful) {
        // A log of one sector holds a record only when that sector is one.
        const bool holds = DataEnd > DataStart || (endRead && record(end));
        // For example, DataStart = DataEnd = 500 with sector 500 not a record gives LastRecord
        // 499, so the log holds no records.
        return {DataEnd, holds ? DataEnd : DataStart - 1};
    }
    return LogSectorsExtent(DataStart, last);
}

// Walks from First to Last and returns the extent up to the first unreadable sector, header, or
// record with a different id. Sectors failing the checksum stay inside the extent but never become
// LastRecord.
TLogExtent TSDCard::LogSectorsExtent(uint32_t First, uint32_t Last)
{
    constexpr uint32_t kChunk = 128;
    std::vector<uint8_t> buf(size_t(kChunk) * CardLayout::SectorSize);
    bool known = false;
    uint32_t logId = 0;
    // When no record is found, LastRecord stays at First - 1, which marks the log as holding
    // nothing.
    TLogExtent x{Last, First - 1};
    // The counter is 64-bit, so a Last of UINT32_MAX cannot wrap and loop forever.
    for (uint64_t s = First; s <= Last;) {
        const uint32_t n = uint32_t(std::min<uint64_t>(kChunk, uint64_t(Last) - s + 1));
        const Bytes run(buf.data(), size_t(n) * CardLayout::SectorSize);
        uint32_t readable = n;
        if (ReadOn(Drive.get(), s, n, run) != DeviceError::Success) {
            // Sector by sector, to find the first that cannot be read.
            for (readable = 0; readable < n; ++readable)
                if (ReadOn(Drive.get(), s + readable, 1,
                           run.subspan(size_t(readable) * CardLayout::SectorSize, CardLayout::SectorSize))
                    != DeviceError::Success)
                    break;
        }
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t at = uint32_t(s + i);
            const CBytes sec = run.subspan(size_t(i) * CardLayout::SectorSize, CardLayout::SectorSize);
            // A sector that cannot be read, or another log's header, ends the log just before it.
            if (i >= readable || TLogHeader::IsLogHeader(sec)) {
                x.End = at - 1;
                return x;
            }
            if (!ChecksumMatches(sec, 510)) continue;
            const uint32_t id = GetU32BE(sec, 495);
            if (known && id != logId) {
                x.End = at - 1;
                return x;
            }
            // The first record with a good checksum fixes the id that the rest must share.
            known = true;
            logId = id;
            x.LastRecord = at;
        }
        s += n;
    }
    return x;
}

void TSDCard::FillListGrid()
{
    if (!FListGrid) return;
    // Starts from the header row plus one blank row; each shown log fills the blank row and adds a
    // new one.
    FListGrid->SetRowCount(2);
    for (int c = 1; c <= 4; ++c) FListGrid->SetCell(c, 1, QString());
    for (int i = 0; i < LogCount; ++i) {
        const TLogListEntry &e = LogList[size_t(i)];
        if (std::find(std::begin(kShownDevices), std::end(kShownDevices), e.Device) == std::end(kShownDevices))
            continue;
        // The row written is always the trailing blank one.
        const int row = FListGrid->RowCount() - 1;
        FListGrid->SetCell(1, row, e.LogName + QLatin1Char('_') + QString::number(i));
        FListGrid->SetCell(2, row, e.TimeStamp);
        FListGrid->SetCell(3, row, QString::number(e.RecordCount));
        FListGrid->SetCell(4, row, QString::number(e.Device));
        FListGrid->SetRowCount(row + 2);
    }
    // The trailing blank row is removed when any logs exist. For example, two shown logs take the
    // grid from 2 rows to 4 and then to 3; if logs exist but none is shown, only the header row
    // remains.
    if (LogCount > 0) FListGrid->SetRowCount(FListGrid->RowCount() - 1);
}

// ---------------------------------------------------------------------------
// Writing the card

uint32_t TSDCard::EmptyLogChain()
{
    // Marks every header in the chain as deleted, following the same links as ReadLoggerHeader,
    // and flushes once at the end.
    if (!Drive) return DeviceError::NotReady;
    const uint32_t count = CardSectorCount();
    uint64_t next = CardLayout::LogAreaStart;
    for (int visits = 0; visits < MaxChainHeaders && next < count; ++visits) {
        const uint32_t at = uint32_t(next);
        Sector sector{};
        if (ReadOn(Drive.get(), at, 1, sector) != DeviceError::Success || !TLogHeader::IsLogHeader(sector)) break;
        LogHeader = TLogHeader::FromCard(sector);
        // The end is worked out before the header is cleared, since the cleared header no longer
        // says where the next log starts.
        uint32_t end = LogHeader.DataEnd;
        const bool dataAfterHeader = LogHeader.DataStart > at && LogHeader.DataStart < count;
        if (end == 0 && dataAfterHeader)
            end = Recovery(LogHeader.DataStart, count); // an unclosed log must not hide the ones after it
        else if (dataAfterHeader && end >= LogHeader.DataStart)
            end = OwnLogExtent(LogHeader.DataStart, end).End; // nor one whose header claims the next log
        // Only the data range, sequence and name are changed; the header's other fields are
        // written back as read.
        LogHeader.DataStart = 0;
        LogHeader.DataEnd = 0;
        LogHeader.LogSeq = CardLayout::DeletedLogSeq;
        LogHeader.Name.fill(0);
        // The first write error stops the walk and is returned without a flush.
        if (const uint32_t e = WriteSector(at, LogHeader.ToCard())) return e;
        // An end off the card or before the header gives no place for a next header, so the walk
        // stops.
        if (end >= count || end < at) break;
        next = uint64_t(end) + 1;
    }
    return Drive->Flush();
}

bool TSDCard::DeleteLogs()
{
    // Deleting needs an open, recognised card and a drive.
    if (!FCardOpen || !FVYKCard || !Drive) return false;
    QueryGeometry(Drive.get());
    // Sector 0 is read again, so CurrentLog is increased from what the card holds now, not from a
    // header loaded earlier.
    if (dg.MediaType != CardLayout::RemovableMedia || IsVYKCard(Drive.get()) == 0) return false;
    if (const uint32_t e = ResetHeadersResult()) {
        Dialogs().Error(QStringLiteral("Error. The logs were not deleted. ") + CardIoErrorText(e));
        return false;
    }
    return true;
}

void TSDCard::ResetHeaders() { ResetHeadersResult(); }

uint32_t TSDCard::ResetHeadersResult()
{
    // The log counter moves on, and a blank card name becomes "Datalog", before the header is
    // written back.
    SDCardheader.CurrentLog += 1;
    if (SDCardheader.CardNameText().trimmed().isEmpty()) SDCardheader.SetCardName(QStringLiteral("Datalog"));
    SDCardheader.LogAreaStart = CardLayout::LogAreaStart;
    // LastSector is set to the current geometry, so a card copied to a larger device records its
    // new size.
    SDCardheader.LastSector = CardSectorCount();
    // The master header is written before the chain is emptied; if it fails, no log header is
    // touched. Each error is also stored in LastError.
    if (const uint32_t e = WriteMasterHeader()) return LastError = e;
    if (const uint32_t e = EmptyLogChain()) return LastError = e;
    return DeviceError::Success;
}

uint32_t TSDCard::FormatCard(int DriveNumber_, const QString &Name, uint8_t CardType, uint8_t TypeVersion)
{
    // An index outside DiskList, or an entry that is not removable media, does nothing.
    if (DriveNumber_ < 0 || DriveNumber_ >= DiskCount
        || DiskList[size_t(DriveNumber_)].MediaType != CardLayout::RemovableMedia)
        return 0;
    // Initialise the drive the user chose in the list, not the one opened last.
    DriveNumber = DiskList[size_t(DriveNumber_)].DriveNumber;
    return InitialiseCard(Name, CardType, TypeVersion);
}

uint32_t TSDCard::InitialiseCard(const QString &Name, uint8_t CardType, uint8_t TypeVersion)
{
    CloseDrive();
    uint32_t error = DeviceError::Success;
    QString refusal;
    // No read-only fallback: a card that cannot be written cannot be initialised.
    Drive = OpenDrive(DriveNumber, true, false, error, refusal);
    if (!Drive) {
        LastError = error;
        DriveNumber = -1;
        FVYKCard = false;
        if (!refusal.isEmpty()) Dialogs().Error(refusal);
        return error;
    }
    // CardSectorCount, which InitializeHeader uses, depends on this geometry.
    QueryGeometry(Drive.get());
    uint32_t result = 0;
    if (dg.MediaType == CardLayout::RemovableMedia) {
        result = InitializeHeader(Name, CardType, TypeVersion);
        // Logs of the card's previous life must not reappear under the new header.
        if (result == DeviceError::Success) result = EmptyLogChain();
    }
    // The drive is closed whatever the result, so the card must be opened again to use it after
    // initialising.
    CloseDrive();
    FVYKCard = false;
    return result;
}

uint32_t TSDCard::InitializeHeader(const QString &Name, uint8_t CardType, uint8_t TypeVersion)
{
    // The card's size fills both LogAreaEnd and LastSector; the area bounds are fixed by
    // CardLayout.
    const uint32_t count = CardSectorCount();
    SDCardheader = TMasterHeader{};
    SDCardheader.DiskSignature = {'V', 'Y', 'K'};
    SDCardheader.TypeVersion = TypeVersion;
    SDCardheader.MajorRev = 1;
    SDCardheader.MinorRev = 1;
    SDCardheader.CardType = CardType;
    SDCardheader.LoadFirmware = 0;
    SDCardheader.ReservedAreaStart = CardLayout::ReservedAreaStart;
    SDCardheader.ReservedAreaEnd = CardLayout::ReservedAreaEnd;
    SDCardheader.FirmwareAreaStart = CardLayout::FirmwareAreaStart;
    SDCardheader.FirmwareAreaEnd = CardLayout::FirmwareAreaEnd;
    SDCardheader.LogAreaStart = CardLayout::LogAreaStart;
    SDCardheader.LogAreaEnd = count;
    SDCardheader.LastSector = count;
    SDCardheader.LogSequence = 0;
    // A blank name becomes "Log"; any other name is cut to 30 characters without trimming.
    SDCardheader.SetCardName(Name.trimmed().isEmpty() ? QStringLiteral("Log") : Name.left(30));
    SDCardheader.CurrentLog = 1;
    SDCardheader.ReLoadScreens = 0;
    SDCardheader.ReLoadTranslations = 0;
    SDCardheader.ReLoadDictionary = 0;
    SDCardheader.ReloadSettings = 0;
    SDCardheader.firmwareblocks = 0;
    const uint32_t e = WriteMasterHeader();
    if (e) LastError = e;
    return e;
}

void TSDCard::SaveHeader(bool ReloadScreens, bool ReLoadTranslations, bool ReLoadDictionary, bool ReLoadSettings)
{
    // An unrecognised card or no drive leaves the header untouched; the only sign of failure is
    // LastError.
    if (!RecognisedCardOpen()) {
        LastError = Drive ? DeviceError::AccessDenied : DeviceError::NotReady;
        return;
    }
    // Only flags passed as true are set; false leaves a request already on the card in place.
    if (ReloadScreens) SDCardheader.ReLoadScreens = CardLayout::Requested;
    if (ReLoadTranslations) SDCardheader.ReLoadTranslations = CardLayout::Requested;
    if (ReLoadDictionary) SDCardheader.ReLoadDictionary = CardLayout::Requested;
    if (ReLoadSettings) SDCardheader.ReloadSettings = CardLayout::Requested;
    if (const uint32_t e = WriteMasterHeader()) LastError = e;
}

bool TSDCard::SaveHeaderChecked(bool ReloadScreens, bool ReLoadTranslations, bool ReLoadDictionary,
                                bool ReLoadSettings)
{
    // LastError is cleared first, so only an error from this save makes the result false.
    LastError = 0;
    SaveHeader(ReloadScreens, ReLoadTranslations, ReLoadDictionary, ReLoadSettings);
    return LastError == 0;
}

void TSDCard::RenameHeader(const QString &Name)
{
    if (!RecognisedCardOpen()) {
        LastError = Drive ? DeviceError::AccessDenied : DeviceError::NotReady;
        return;
    }
    // A blank name becomes "No Name"; any other is cut to 30 characters, and the header is written
    // at once.
    SDCardheader.SetCardName(Name.trimmed().isEmpty() ? QStringLiteral("No Name") : Name.left(30));
    if (const uint32_t e = WriteMasterHeader()) LastError = e;
}

// ---------------------------------------------------------------------------
// Firmware

uint32_t TSDCard::FirmwareGuard() const
{
    // NotReady is checked before AccessDenied, so a closed drive is never reported as an
    // unrecognised card.
    if (!FCardOpen || !Drive) return DeviceError::NotReady;
    if (!FVYKCard) return DeviceError::AccessDenied;
    return DeviceError::Success;
}

int TSDCard::LoadFirmware(const QString &FileName)
{
    FirmwareFileRefused = false;
    // The guard's error code is returned as an int. A non-removable medium returns 0 without
    // writing.
    if (const uint32_t e = FirmwareGuard()) return int(e);
    if (dg.MediaType != CardLayout::RemovableMedia) return 0;
    return int(WriteFirmware(FileName));
}

uint32_t TSDCard::WriteFirmware(const QString &Name)
{
    // FirmwareFileRefused marks a refusal caused by the file rather than by the card.
    FirmwareFileRefused = false;
    if (const uint32_t e = FirmwareGuard()) return LastError = e;
    QFile f;
    if (const uint32_t e = OpenFirmwareFile(f, Name)) {
        FirmwareFileRefused = true;
        return LastError = e;
    }
    const qint64 size = f.size();
    if (const uint32_t e = RefuseEmptyFirmware(Name, size)) {
        FirmwareFileRefused = true;
        return LastError = e;
    }
    // The image, its closing zero sector and nothing more must fit the firmware
    // area; a larger file is refused before anything is written.
    const uint64_t sectors = (uint64_t(size) + CardLayout::SectorSize - 1) / CardLayout::SectorSize + 1;
    if (sectors > CardLayout::FirmwareAreaSectors) {
        Dialogs().Error(QStringLiteral("The firmware file %1 (%2 bytes) is larger than the card's firmware area "
                                       "(%3 bytes). Nothing was written to the card.")
                            .arg(QFileInfo(Name).fileName())
                            .arg(size)
                            .arg(uint64_t(CardLayout::FirmwareAreaSectors - 1) * CardLayout::SectorSize));
        FirmwareFileRefused = true;
        return LastError = DeviceError::FileTooLarge;
    }
    // The card must not claim a loadable image while the area is being replaced:
    // only a verification marks the new one ready.
    if (SDCardheader.LoadFirmware != 0) {
        SDCardheader.LoadFirmware = 0;
        if (const uint32_t e = WriteMasterHeader()) return LastError = e;
    }
    if (FProgressbar) {
        FProgressbar->SetPosition(0);
        FProgressbar->SetMin(0);
        // The maximum is size/512 + 1, e.g. 2 for 1000 bytes, matching the number of data sectors
        // for a size that is not a multiple of 512.
        FProgressbar->SetMax(int(size / CardLayout::SectorSize + 1));
    }
    uint32_t next = CardLayout::FirmwareAreaStart;
    uint32_t error = DeviceError::Success;
    while (f.pos() < size) {
        Sector block{};
        // A short last read leaves the rest of the sector zero, since the block starts
        // zero-filled.
        const qint64 got = f.read(reinterpret_cast<char *>(block.data()), CardLayout::SectorSize);
        if (got <= 0) {
            error = DeviceError::DataError;
            break;
        }
        LastError = 0;
        error = WriteSector(next, block);
        // While copying, LastError holds the bytes of the sector left unwritten (512) on failure;
        // on the way out the error code replaces it.
        LastError = error ? CardLayout::SectorSize : 0; // bytes of the sector not written
        if (error) break;
        // Each sector is followed by a fixed pause of FirmwareSectorPauseMs.
        QThread::msleep(FirmwareSectorPauseMs);
        ++next;
        if (FProgressbar) FProgressbar->StepBy(1);
    }
    f.close();
    // The zero sector right after the image ends it in the firmware area.
    if (!error) error = WriteSector(next, Sector{});
    if (!error) error = Drive->Flush();
    if (!error) {
        // size/512 + 1 is recorded, e.g. 2 for 1000 bytes and 3 for 1024 bytes.
        SDCardheader.firmwareblocks = uint32_t(size / CardLayout::SectorSize + 1);
        SDCardheader.firmwareVersion = 1;
        error = WriteMasterHeader();
        if (FProgressbar) FProgressbar->SetPosition(0);
    }
    if (error) LastError = error;
    return error;
}

uint32_t TSDCard::VerifyFirmware(const QString &Name)
{
    // Unlike WriteFirmware, the refusals here are returned without being stored in LastError.
    FirmwareFileRefused = false;
    if (const uint32_t e = FirmwareGuard()) return e;
    QFile f;
    if (const uint32_t e = OpenFirmwareFile(f, Name)) {
        FirmwareFileRefused = true;
        return e;
    }
    const qint64 size = f.size();
    if (const uint32_t e = RefuseEmptyFirmware(Name, size)) {
        FirmwareFileRefused = true;
        return e;
    }
    uint32_t next = CardLayout::FirmwareAreaStart;
    ErrorFound = false;
    uint32_t result = 0;
    if (FProgressbar) FProgressbar->SetMax(int(size / CardLayout::SectorSize));
    // Only the file's own sectors are compared; the closing zero sector is not read back.
    while (f.pos() < size && !ErrorFound) {
        Sector file{};
        Sector card{};
        if (f.read(reinterpret_cast<char *>(file.data()), CardLayout::SectorSize) <= 0) {
            ErrorFound = true;
            result = DeviceError::DataError;
            break;
        }
        // Uncached reads are used here, compared against the file sector by sector.
        if (const uint32_t e = ReadOn(Drive.get(), next, 1, card, true)) {
            ErrorFound = true;
            result = e;
            break;
        }
        for (uint32_t i = 0; i < CardLayout::SectorSize; ++i) {
            if (file[i] != card[i]) {
                ErrorFound = true;
                // A mismatch returns the card byte offset of the first differing byte, e.g. sector
                // 100 byte 7 gives 51207.
                result = next * CardLayout::SectorSize + i;
                break;
            }
        }
        ++next;
        if (FProgressbar) FProgressbar->StepBy(1);
    }
    if (!ErrorFound) {
        // The ready mark is set in memory and written only when every sector matched.
        SDCardheader.LoadFirmware = CardLayout::FirmwareReady;
        // A card whose ready mark did not reach it is not ready.
        result = WriteMasterHeader();
        if (result) LastError = result;
    }
    f.close();
    if (FProgressbar) FProgressbar->SetPosition(0);
    return result;
}

// ---------------------------------------------------------------------------
// Helpers

float TSDCard::EndSwapSingle(float Data) { return std::bit_cast<float>(__builtin_bswap32(std::bit_cast<uint32_t>(Data))); }

// Compares year, month, day, hour, minute and second in that order, lexicographically. The BCD
// bytes sort as their numbers do, e.g. 0x09 < 0x10.
bool TSDCard::DateLessOrEqual(const TDateData &date1, const TDateData &date2)
{
    const std::array<uint8_t, 6> a{date1.Years, date1.Months, date1.Days, date1.Hours, date1.Minutes, date1.Seconds};
    const std::array<uint8_t, 6> b{date2.Years, date2.Months, date2.Days, date2.Hours, date2.Minutes, date2.Seconds};
    return a <= b;
}

#include "moc_SDCard.cpp"
