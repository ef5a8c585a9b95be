#pragma once
// Raw sector access to logger SD cards: the removable devices of the system, read
// from sysfs, and image files (a plain file of 512-byte sectors) for tests and for
// users without a card reader.
//
// Safety: a card is a user's data and a wrong device is a user's disk.
//  - Only removable devices are listed: sd* with the sysfs removable flag, and
//    mmcblk* that are SD cards (the mmc layer leaves the removable flag clear on
//    SD cards, so their device/type "SD" counts) or carry the flag.
//  - A listed device is still refused when it, or one of its partitions, is
//    mounted, holds the running system's root file system, or is held by another
//    kernel driver (LVM, RAID, encryption: sysfs holders). Refusals carry a clear
//    message for the user.
//  - Devices are opened read-only unless the caller asks for writing; writing
//    opens with O_EXCL, so the kernel also refuses a device something has claimed.
//  - Device nodes are opened with O_DIRECT where the file system allows it, so
//    card reads and writes bypass the page cache; Flush() runs fsync.
//  - An image path must name a regular file: a device node given as an image is
//    refused, so the image route cannot bypass the checks above.
//  - SetRealDevicesAllowed(false) (the test suite's setting) refuses every block
//    or character device before it is opened.
// sysfs, the device folder, the mounts file and the root device are injectable,
// so the listing and refusal rules are tested on a fake tree.
//
// Error codes keep the numbers the card code and its callers test: 0 success,
// 21 device not ready, 87 invalid parameter, 5 access denied and so on.

#include "ByteCodec.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon {

namespace DeviceError {
inline constexpr uint32_t Success = 0;
inline constexpr uint32_t FileNotFound = 2;
inline constexpr uint32_t AccessDenied = 5;
inline constexpr uint32_t InvalidData = 13;
inline constexpr uint32_t WriteProtected = 19;
inline constexpr uint32_t NotReady = 21;
inline constexpr uint32_t DataError = 23;
inline constexpr uint32_t SectorNotFound = 27;
inline constexpr uint32_t GeneralFailure = 31;
inline constexpr uint32_t SharingViolation = 32;
inline constexpr uint32_t InvalidParameter = 87;
inline constexpr uint32_t DiskFull = 112;
inline constexpr uint32_t FileTooLarge = 223;
} // namespace DeviceError

uint32_t DeviceErrorFromErrno(int err);
// A short description of a code, e.g. "the card is write-protected".
QString DeviceErrorText(uint32_t code);
// "Card I/O error: 19 (the card is write-protected)": the code in decimal, then its text.
QString CardIoErrorText(uint32_t code);

// Process-wide guard: when false, no block or character device is ever opened.
void SetRealDevicesAllowed(bool allowed);
bool RealDevicesAllowed();

// An open device or image: whole sectors addressed by number.
class TBlockDevice
{
public:
    virtual ~TBlockDevice() = default;

    virtual QString Path() const = 0;
    virtual uint32_t SectorSize() const = 0;
    virtual uint64_t SectorCount() const = 0;
    virtual bool Writable() const = 0;

    // Each returns 0 or a DeviceError code. `out` / `data` must hold count sectors;
    // a range past the last sector fails with SectorNotFound and transfers nothing.
    virtual uint32_t Read(uint64_t first, uint32_t count, Bytes out) = 0;
    virtual uint32_t Write(uint64_t first, uint32_t count, CBytes data) = 0;
    // A read that bypasses the page cache (what a verification needs).
    virtual uint32_t ReadUncached(uint64_t first, uint32_t count, Bytes out) = 0;
    // Makes every write so far durable (fsync).
    virtual uint32_t Flush() = 0;
};

// A device node or image file accessed with pread/pwrite.
class TFileBlockDevice final : public TBlockDevice
{
public:
    enum class Kind { Image, DeviceNode };

    // Opens `path`; nullptr with `error` set on failure. An image must be a regular
    // file with 512-byte sectors. A device node takes its sector size and count from
    // the kernel when it is a block device, else (a stand-in file) from
    // `sectorSizeHint` and the file's size.
    static std::unique_ptr<TFileBlockDevice> Open(const QString &path, Kind kind, bool writable,
                                                  uint32_t sectorSizeHint, uint32_t &error);
    ~TFileBlockDevice() override;

    QString Path() const override { return m_path; }
    uint32_t SectorSize() const override { return m_sectorSize; }
    uint64_t SectorCount() const override { return m_sectorCount; }
    bool Writable() const override { return m_writable; }
    uint32_t Read(uint64_t first, uint32_t count, Bytes out) override;
    uint32_t Write(uint64_t first, uint32_t count, CBytes data) override;
    uint32_t ReadUncached(uint64_t first, uint32_t count, Bytes out) override;
    uint32_t Flush() override;

    bool DirectIo() const { return m_direct; }

private:
    TFileBlockDevice() = default;
    uint32_t CheckRange(uint64_t first, uint32_t count, size_t bufferSize) const;
    uint32_t Transfer(int fd, bool direct, bool write, uint64_t first, uint32_t count, uint8_t *buf);

    QString m_path;
    int m_fd = -1;
    int m_uncachedFd = -2; // -2: not tried yet, -1: not available
    bool m_direct = false;
    bool m_writable = false;
    uint32_t m_sectorSize = 512;
    uint64_t m_sectorCount = 0;
    uint8_t *m_bounce = nullptr; // aligned buffer for O_DIRECT transfers
};

// What the system says about one candidate device (or an image file).
struct TBlockDeviceInfo
{
    QString Name;          // "sdb", "mmcblk0", or the image's file name
    QString Path;          // "/dev/sdb" or the image's path
    QString Model;         // vendor/model text from sysfs, when there is one
    QString DevNumber;     // "major:minor" from sysfs
    bool IsImage = false;
    bool Removable = false;
    bool SystemDisk = false;
    QStringList Mounted;   // "sdb1 on /media/card" for each mounted part
    QStringList Holders;   // kernel drivers holding the device or a partition
    uint32_t SectorSize = 512;
    uint64_t SectorCount = 0; // 0: no medium

    // Why the device must not be used, or empty when it may be.
    QString RefusalReason() const;
    // "/dev/sdb (Generic SD reader)" for messages.
    QString Label() const;
};

struct TDeviceOpenResult
{
    uint32_t Error = DeviceError::Success;
    QString Refusal; // set when the safety rules refused the device
};

// The candidates for a logger card: removable devices, then the image files the
// user added. Open() applies the safety rules again at the moment of opening.
class TBlockDeviceProvider
{
public:
    struct Roots
    {
        QString Sys = QStringLiteral("/sys");
        QString Dev = QStringLiteral("/dev");
        QString Mounts = QStringLiteral("/proc/self/mounts");
        QString RootDevice; // "major:minor" of the root file system; empty: from stat("/")
        bool ListDevices = true; // false: image files only
    };

    TBlockDeviceProvider();
    explicit TBlockDeviceProvider(Roots roots);
    virtual ~TBlockDeviceProvider();

    const Roots &GetRoots() const { return m_roots; }

    void AddImageFile(const QString &path);
    void RemoveImageFile(const QString &path);
    QStringList ImageFiles() const { return m_images; }

    // Removable devices sorted by name, then the image files in the order added.
    virtual std::vector<TBlockDeviceInfo> Candidates() const;
    // The removable devices alone (the sysfs part of Candidates()).
    std::vector<TBlockDeviceInfo> RemovableDevices() const;
    // Opens a candidate after re-reading its state; nullptr with the result filled
    // when it cannot be opened or is refused.
    virtual std::unique_ptr<TBlockDevice> Open(const TBlockDeviceInfo &info, bool writable,
                                               TDeviceOpenResult &result) const;

private:
    bool ReadDevice(const QString &name, TBlockDeviceInfo &info) const;
    TBlockDeviceInfo ImageInfo(const QString &path) const;

    Roots m_roots;
    QStringList m_images;
};

} // namespace quillon
