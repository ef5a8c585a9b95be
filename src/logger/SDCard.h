#pragma once
// TSDCard: reads and writes logger SD cards sector by sector. It finds the
// removable drives, recognises a logger card by its master header, lists the logs
// of the chain in the log area, initialises a card, empties its log chain, copies
// an ECU firmware image into the firmware area and verifies it, and offers single
// sector reads and writes to the logger settings, translation, screen and maths
// components. The card layout is in SDCardLayout.h; device access and its safety
// rules in platform/BlockDevice.h.
//
// Writes go only to an open card: the header, firmware and sector writes need a
// card that carries the logger signature; initialising needs the drive chosen in
// the card list. Every write operation ends with a flush, and the firmware check
// reads past the page cache. Sector fields read from a card are checked against
// the card's size before they are followed, and the log chain must move forward.
//
// The `Cardinal` results of the operations carry a DeviceError code, 0 for success.

#include "BlockDevice.h"
#include "CardViews.h"
#include "LoggerRecords.h"
#include "SDCardLayout.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The sectors of a log: those up to End are its own, LastRecord is the last of
// them holding a record (below the first sector when none does).
struct TLogExtent
{
    uint32_t End = 0;
    uint32_t LastRecord = 0;
};

// What a drive holds, read afresh: tells whether the card in it is still the one
// a question was asked about.
struct TCardIdentity
{
    QString Device;        // the drive's path; empty: no such drive
    bool Present = false;  // the drive opened and its first sector was read
    bool Logger = false;   // it carries a logger card
    QString Name;          // the card's name
    uint64_t Sectors = 0;
    bool operator==(const TCardIdentity &) const = default;
};

class TSDCard : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxLogListEntries = 3001;
    static constexpr int MaxDiskListEntries = 6;
    static constexpr int SearchedDrives = 5;
    // Log headers one chain walk visits at most (empty logs are not listed).
    static constexpr int MaxChainHeaders = 10 * MaxLogListEntries;
    static constexpr int FirmwareSectorPauseMs = 10;

    explicit TSDCard(QObject *parent = nullptr);
    ~TSDCard() override;

    // Where the drives come from; the system's removable devices by default.
    void SetDeviceProvider(std::shared_ptr<quillon::TBlockDeviceProvider> provider);
    quillon::TBlockDeviceProvider &DeviceProvider() const { return *m_provider; }

    // Properties.
    TCardProgress *ProgressBar() const { return FProgressbar; }
    void SetProgressBar(TCardProgress *bar) { FProgressbar = bar; }
    TCardListGrid *ListGrid() const { return FListGrid; }
    void SetListGrid(TCardListGrid *grid) { FListGrid = grid; }
    uint8_t DeviceType() const { return FDeviceType; }
    void SetDeviceType(uint8_t type) { FDeviceType = type; }
    const TDisk_Geometry &CardGeometry() const { return dg; }

    std::function<void()> OnOpenSDCard;
    // Raised after each log header of the chain is read while the log list is built:
    // a window that must stay live through a long list lets its events run here. The
    // card itself never runs the event loop.
    std::function<void()> OnLogHeaderRead;
    std::function<void(const TLogHeader &)> OnOpenLog;   // never raised by the component
    std::function<void(const TLogHeader &)> OnEndOfLog;  // never raised by the component

    // Card list and opening.
    bool FindSDCards();
    bool OpenSDCard(const QString &DriveL, int DriveNo);
    bool CloseSDCard();
    // Reads and tests the master header of `DriveHandle`; the card type, 0 when the
    // drive is not a logger card. A recognised card's settings are read as well.
    uint8_t IsVYKCard(quillon::TBlockDevice *DriveHandle);

    // The card in the drive of DiskList entry DiskIndex as it is now, read through
    // a handle of its own (the open card's state is left alone).
    TCardIdentity CardOnDrive(int DiskIndex);

    // Log list.
    void ReadLoggerHeader();
    void ClearLogList();
    // The last data sector of a log whose header records no end: the sectors from
    // `lower` on that carry a valid check word and the log number of the first one.
    uint32_t Recovery(uint32_t lower, uint32_t upper);
    uint32_t RepairDatalog(uint16_t LogNumber);
    // How far the log whose header gives its data as DataStart .. DataEnd really
    // reaches: DataEnd, unless that lies off the card or past the start of another
    // log, or the first and last sectors carry different log numbers; then the
    // sectors are walked (LogSectorsExtent).
    TLogExtent OwnLogExtent(uint32_t DataStart, uint32_t DataEnd);
    // The sectors First .. Last that belong to the log of the first of them passing
    // its check (each carries its log number at 495): a log header, a checked
    // sector of another log or an unreadable sector ends them; sectors failing
    // their check are passed over.
    TLogExtent LogSectorsExtent(uint32_t First, uint32_t Last);
    bool ClearLogs() { return false; }

    // Writing the card.
    bool DeleteLogs();
    void ResetHeaders();
    uint32_t FormatCard(int DriveNumber, const QString &Name, uint8_t CardType, uint8_t TypeVersion);
    uint32_t InitialiseCard(const QString &Name, uint8_t CardType, uint8_t TypeVersion);
    uint32_t InitializeHeader(const QString &Name, uint8_t CardType, uint8_t TypeVersion);
    void SaveHeader(bool ReloadScreens, bool ReLoadTranslations, bool ReLoadDictionary, bool ReLoadSettings);
    // SaveHeader, telling whether the header was written.
    bool SaveHeaderChecked(bool ReloadScreens, bool ReLoadTranslations, bool ReLoadDictionary, bool ReLoadSettings);
    void RenameHeader(const QString &Name);

    // Firmware.
    int LoadFirmware(const QString &FileName);
    uint32_t WriteFirmware(const QString &Name);
    uint32_t VerifyFirmware(const QString &Name);

    // Sector access to the open card; True on failure. DriveNo is not used.
    bool ReadSDCardSectors(int DriveNo, int64_t Sector, quillon::Bytes DataBuffer);
    bool WriteSDCardSectors(int DriveNo, int64_t Sector, quillon::CBytes DataBuffer);
    // `Count` consecutive sectors in one transfer (what reading a whole log needs).
    bool ReadSDCardSectorBlock(int64_t Sector, uint32_t Count, quillon::Bytes DataBuffer);

    // Settings and byte order.
    void LoadSettingsTable();
    void EndianSettings();
    void EndianHeader() { SDCardheader.SwapCardFields(); }

    // Helpers.
    static uint16_t checksum16(const uint8_t *Buffer, uint16_t len, uint16_t position)
    {
        return ::checksum16(Buffer, len, position);
    }
    static uint32_t EndSwapDWord(uint32_t Data) { return __builtin_bswap32(Data); }
    static uint16_t EndSwapWord(uint16_t Data) { return __builtin_bswap16(Data); }
    static float EndSwapSingle(float Data);
    static uint16_t BCDToInt(uint8_t BCDByte) { return uint16_t((BCDByte >> 4) * 10 + (BCDByte & 0x0F)); }
    static bool DateLessOrEqual(const TDateData &date1, const TDateData &date2);
    static bool CompareMacs(const TMACAddr &data1, const TMACAddr &data2) { return data1 == data2; }
    // "dd/mm/yyyy hh:mm" of a log header's start time.
    static QString LogTimeStampText(const TLogHeader &header);

    // The card's sector count from the geometry (32 bits, the card's own width).
    uint32_t CardSectorCount() const;

    // Fields.
    std::array<uint8_t, 512> FsectorData{};
    TMasterHeader SDCardheader;   // in PC byte order after a card test
    TLogHeader LogHeader;         // working log header
    std::array<TDiskListEntry, MaxDiskListEntries> DiskList{};
    uint16_t LogCount = 0;
    uint16_t DiskCount = 0;
    uint8_t CurrentDevice = 0;
    int32_t DriveNumber = -1;
    bool FCardOpen = false;
    bool FVYKCard = false;
    uint32_t LastError = 0;
    // The last WriteFirmware or VerifyFirmware refused its file and has said why
    // (the file cannot be read, is empty or too large): the caller adds nothing.
    bool FirmwareFileRefused = false;
    TSettings Settings;
    bool ErrorFound = false;
    std::vector<TLogListEntry> LogList; // MaxLogListEntries entries; LogCount in use
    int64_t pos = 0;
    TDisk_Geometry dg;
    std::unique_ptr<quillon::TBlockDevice> Drive;
    QString DriveLetter;

private:
    std::unique_ptr<quillon::TBlockDevice> OpenDrive(int driveNo, bool writable, bool readOnlyFallback,
                                                     uint32_t &error, QString &refusal);
    void QueryGeometry(quillon::TBlockDevice *dev);
    void CloseDrive();
    bool RecognisedCardOpen() const { return FCardOpen && FVYKCard && Drive; }
    uint32_t ReadOn(quillon::TBlockDevice *dev, uint64_t sector, uint32_t count, quillon::Bytes out,
                    bool uncached = false);
    uint32_t WriteSector(uint64_t sector, const std::array<uint8_t, 512> &data);
    uint32_t WriteMasterHeader();
    void LoadSettingsFrom(quillon::TBlockDevice *dev);
    uint32_t EmptyLogChain();
    uint32_t ResetHeadersResult();
    void FillListGrid();
    uint32_t FirmwareGuard() const;

    TCardProgress *FProgressbar = nullptr;
    TCardListGrid *FListGrid = nullptr;
    uint8_t FDeviceType = 0;
    std::shared_ptr<quillon::TBlockDeviceProvider> m_provider;
    std::vector<quillon::TBlockDeviceInfo> m_searched; // drives of the last search, by drive number
};
