/*
 * Reaches logger cards on Linux, either as whole removable disks or as image files. Errno values
 * become DeviceError codes with readable texts. TFileBlockDevice reads and writes whole sectors,
 * and on device nodes it goes through an aligned bounce buffer with O_DIRECT. TBlockDeviceProvider
 * lists sd* and mmcblk* disks from sysfs and marks each one that is removable, holds the system,
 * is mounted or is held, so that Open can refuse it. Open reads the device's state again just
 * before opening, and a process-wide switch can forbid opening any real device.
 */
#include "BlockDevice.h"

#include "FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quillon {

namespace {

// When false, TFileBlockDevice::Open refuses every block or character node, both before and after
// the open, while regular files still open.
std::atomic<bool> g_realDevicesAllowed{true};

constexpr size_t kBounceSize = size_t(1) << 20; // 1 MiB per O_DIRECT transfer
// O_DIRECT needs the user buffer aligned, so the bounce buffer is allocated on this boundary.
constexpr size_t kDirectAlign = 4096;

QString ReadSysText(const QString &path)
{
    // A system attribute is a few bytes: a longer read is no attribute.
    QFile f;
    // Anything OpenRegularFile declines gives empty text, which callers read as an absent
    // attribute.
    if (!OpenRegularFile(f, path, nullptr)) return {};
    // Trimming makes a "1\n" attribute compare equal to "1".
    return QString::fromUtf8(f.read(4096)).trimmed();
}

// For example, major 179 and minor 0 give "179:0", the same form as a sysfs dev attribute.
QString DevNumberText(dev_t d) { return QStringLiteral("%1:%2").arg(major(d)).arg(minor(d)); }

// Mount sources use octal escapes for blanks and the like ("\040").
QString UnescapeMountField(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // The check i + 3 < size guarantees three characters after the backslash. "\040" parses in
        // base 8 to 32, a blank. A backslash not followed by octal digits is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int v = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

struct MountEntry
{
    QString SourceName;   // base name of the source device (after resolving links)
    QString SourceNumber; // "major:minor" when the source is a block device here
    QString Target;
};

// Each line's first field is the source and its second the target. Sources that are not absolute
// paths, such as proc or tmpfs, are skipped.
std::vector<MountEntry> ReadMounts(const QString &file)
{
    std::vector<MountEntry> out;
    // The system's mount table (its reported size is 0, so no size limit applies).
    QFile f;
    if (!OpenRegularFile(f, file, nullptr)) return out;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2) continue;
        const QString source = UnescapeMountField(fields[0]);
        if (!source.startsWith(QLatin1Char('/'))) continue;
        MountEntry m;
        m.Target = UnescapeMountField(fields[1]);
        QString resolved = source;
        const QFileInfo fi(source);
        // A link such as a by-uuid name is resolved to the real node, so its base name matches a
        // sysfs block name.
        if (fi.isSymLink()) {
            const QString c = fi.canonicalFilePath();
            if (!c.isEmpty()) resolved = c;
        }
        m.SourceName = QFileInfo(resolved).fileName();
        struct stat st{};
        // SourceNumber is set only for a real block node, and it lets a mount match by number when
        // the names differ.
        if (::stat(resolved.toLocal8Bit().constData(), &st) == 0 && S_ISBLK(st.st_mode))
            m.SourceNumber = DevNumberText(st.st_rdev);
        out.push_back(m);
    }
    return out;
}

bool IsCandidateName(const QString &name)
{
    // The pattern is anchored, so whole disks like sda, sdab or mmcblk0 pass and partitions like
    // sda1 or mmcblk0p1 do not.
    static const QRegularExpression re(QStringLiteral("^(sd[a-z]+|mmcblk[0-9]+)$"));
    return re.match(name).hasMatch();
}

} // namespace

// Zero means success, and any errno not listed becomes GeneralFailure.
uint32_t DeviceErrorFromErrno(int err)
{
    switch (err) {
    case 0: return DeviceError::Success;
    case ENOENT: return DeviceError::FileNotFound;
    case EACCES:
    case EPERM: return DeviceError::AccessDenied;
    case EROFS: return DeviceError::WriteProtected;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV: return DeviceError::NotReady;
    case EIO:
    case EILSEQ: return DeviceError::DataError;
    case EBUSY:
    case ETXTBSY: return DeviceError::SharingViolation;
    case EINVAL: return DeviceError::InvalidParameter;
    case ENOSPC: return DeviceError::DiskFull;
    case EFBIG: return DeviceError::FileTooLarge;
    default: return DeviceError::GeneralFailure;
    }
}

QString DeviceErrorText(uint32_t code)
{
    switch (code) {
    case DeviceError::Success: return QStringLiteral("no error");
    case DeviceError::FileNotFound: return QStringLiteral("the device or file was not found");
    case DeviceError::AccessDenied:
        return QStringLiteral("access denied: no permission to use the device or file");
    case DeviceError::InvalidData: return QStringLiteral("the file holds no usable data");
    case DeviceError::WriteProtected: return QStringLiteral("the card is write-protected");
    case DeviceError::NotReady: return QStringLiteral("the device is not ready (is a card in the reader?)");
    case DeviceError::DataError: return QStringLiteral("the card reported a read or write error");
    case DeviceError::SectorNotFound: return QStringLiteral("the sector lies beyond the end of the card");
    case DeviceError::GeneralFailure: return QStringLiteral("the device failed");
    case DeviceError::SharingViolation: return QStringLiteral("the device is in use by the system");
    case DeviceError::InvalidParameter: return QStringLiteral("the request was not valid for this device");
    case DeviceError::DiskFull: return QStringLiteral("no space left on the device");
    case DeviceError::FileTooLarge: return QStringLiteral("the file is larger than the area on the card");
    default: return QStringLiteral("unknown error");
    }
}

// For example, the result reads "Card I/O error: <code> (the card is write-protected)".
QString CardIoErrorText(uint32_t code)
{
    return QStringLiteral("Card I/O error: %1 (%2)").arg(code).arg(DeviceErrorText(code));
}

void SetRealDevicesAllowed(bool allowed) { g_realDevicesAllowed = allowed; }
bool RealDevicesAllowed() { return g_realDevicesAllowed; }

// ---------------------------------------------------------------------------
// TFileBlockDevice

std::unique_ptr<TFileBlockDevice> TFileBlockDevice::Open(const QString &path, Kind kind, bool writable,
                                                         uint32_t sectorSizeHint, uint32_t &error)
{
    // The path is stat'ed before opening so the kind of node can be checked first.
    const QByteArray native = QFile::encodeName(path);
    struct stat st{};
    if (::stat(native.constData(), &st) != 0) {
        error = DeviceErrorFromErrno(errno);
        return nullptr;
    }
    const bool isDevice = S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode);
    // These are refused with AccessDenied: any device node while real devices are forbidden, an
    // Image that is not a regular file, and a DeviceNode that is neither a block device nor a
    // regular file, such as a character device.
    if ((isDevice && !RealDevicesAllowed()) || (kind == Kind::Image && !S_ISREG(st.st_mode))
        || (kind == Kind::DeviceNode && !S_ISBLK(st.st_mode) && !S_ISREG(st.st_mode))) {
        error = DeviceError::AccessDenied;
        return nullptr;
    }

    int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    bool direct = false;
    if (kind == Kind::DeviceNode) {
        flags |= O_DIRECT;
        direct = true;
        // On Linux, O_EXCL on a block device fails with EBUSY, which maps to SharingViolation,
        // while the device is mounted or held by the system.
        if (writable && S_ISBLK(st.st_mode)) flags |= O_EXCL;
    }
    int fd = ::open(native.constData(), flags);
    if (fd < 0 && errno == EINVAL && direct) {
        // The file system under a stand-in file may not offer direct I/O.
        flags &= ~O_DIRECT;
        direct = false;
        fd = ::open(native.constData(), flags);
    }
    if (fd < 0) {
        error = DeviceErrorFromErrno(errno);
        return nullptr;
    }

    // From here the device object owns fd, so each failure return below closes it through the
    // destructor.
    std::unique_ptr<TFileBlockDevice> dev(new TFileBlockDevice);
    dev->m_fd = fd;
    dev->m_path = path;
    dev->m_writable = writable;
    dev->m_direct = direct;

    struct stat fst{};
    if (::fstat(fd, &fst) != 0) {
        error = DeviceErrorFromErrno(errno);
        return nullptr;
    }
    // The node may have changed between stat and open.
    if (fst.st_mode != st.st_mode || ((S_ISBLK(fst.st_mode) || S_ISCHR(fst.st_mode)) && !RealDevicesAllowed())) {
        error = DeviceError::AccessDenied;
        return nullptr;
    }
    if (S_ISBLK(fst.st_mode)) {
        int ss = 0;
        uint64_t bytes = 0;
        // The kernel gives the logical sector size and the byte count. For example, 31914983424
        // bytes at 512 give 62333952 sectors. If ss comes back as 0 with no errno set, EIO is used
        // and reported as DataError.
        if (::ioctl(fd, BLKSSZGET, &ss) != 0 || ::ioctl(fd, BLKGETSIZE64, &bytes) != 0 || ss <= 0) {
            error = DeviceErrorFromErrno(errno ? errno : EIO);
            return nullptr;
        }
        dev->m_sectorSize = uint32_t(ss);
        dev->m_sectorCount = bytes / uint64_t(ss);
    } else {
        // An Image always uses 512-byte sectors, and other regular files use the hint or else 512.
        // A trailing partial sector is dropped, so a 1000-byte file has 1 sector.
        dev->m_sectorSize = kind == Kind::Image ? 512 : (sectorSizeHint ? sectorSizeHint : 512);
        dev->m_sectorCount = uint64_t(fst.st_size) / dev->m_sectorSize;
    }
    // Only direct handles get a bounce buffer. Without one, transfers use the caller's buffer
    // directly.
    if (direct) {
        void *p = nullptr;
        if (::posix_memalign(&p, kDirectAlign, kBounceSize) != 0) {
            error = DeviceError::GeneralFailure;
            return nullptr;
        }
        dev->m_bounce = static_cast<uint8_t *>(p);
    }
    error = DeviceError::Success;
    return dev;
}

TFileBlockDevice::~TFileBlockDevice()
{
    // m_uncachedFd holds -2 until ReadUncached tries its own handle and -1 after that attempt
    // failed, so only a real descriptor is closed.
    if (m_uncachedFd >= 0) ::close(m_uncachedFd);
    if (m_fd >= 0) ::close(m_fd);
    std::free(m_bounce);
}

uint32_t TFileBlockDevice::CheckRange(uint64_t first, uint32_t count, size_t bufferSize) const
{
    // The buffer must hold every sector asked for. The range test is written as count > total -
    // first so that first + count cannot overflow. With 100 sectors, first 98 and count 3 fail
    // because 3 > 2.
    if (uint64_t(bufferSize) < uint64_t(count) * m_sectorSize) return DeviceError::InvalidParameter;
    if (first > m_sectorCount || count > m_sectorCount - first) return DeviceError::SectorNotFound;
    return DeviceError::Success;
}

uint32_t TFileBlockDevice::Transfer(int fd, bool direct, bool write, uint64_t first, uint32_t count, uint8_t *buf)
{
    uint64_t offset = first * m_sectorSize;
    size_t left = size_t(count) * m_sectorSize;
    // Direct transfers move in chunks rounded down to whole sectors, 1048576 bytes at 512 or 4096.
    // Buffered transfers move the whole length at once.
    const size_t step = direct ? kBounceSize - kBounceSize % m_sectorSize : left;
    while (left > 0) {
        const size_t n = left < step ? left : step;
        uint8_t *io = direct ? m_bounce : buf;
        if (direct && write) std::memcpy(io, buf, n);
        size_t done = 0;
        // pread and pwrite may move fewer bytes than asked, so the loop continues until the chunk
        // is done. EINTR is retried. A zero return means the end of the file or device was
        // reached.
        while (done < n) {
            const ssize_t r = write ? ::pwrite(fd, io + done, n - done, off_t(offset + done))
                                    : ::pread(fd, io + done, n - done, off_t(offset + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                return DeviceErrorFromErrno(errno);
            }
            if (r == 0) return DeviceError::SectorNotFound; // end of the file or device
            done += size_t(r);
        }
        // Reads fill the bounce buffer and copy out afterwards. Writes copy into it before the
        // loop.
        if (direct && !write) std::memcpy(buf, io, n);
        buf += n;
        offset += n;
        left -= n;
    }
    return DeviceError::Success;
}

uint32_t TFileBlockDevice::Read(uint64_t first, uint32_t count, Bytes out)
{
    if (const uint32_t e = CheckRange(first, count, out.size())) return e;
    return Transfer(m_fd, m_direct, false, first, count, out.data());
}

uint32_t TFileBlockDevice::Write(uint64_t first, uint32_t count, CBytes data)
{
    if (!m_writable) return DeviceError::WriteProtected; // opened for reading only
    if (const uint32_t e = CheckRange(first, count, data.size())) return e;
    // Transfer only reads from buf on a write, as a memcpy source or pwrite data, so casting away
    // const leaves the caller's bytes unchanged.
    return Transfer(m_fd, m_direct, true, first, count, const_cast<uint8_t *>(data.data()));
}

// Reads past the page cache. A direct handle already does this. Otherwise pending writes are
// synced first, then a separate O_DIRECT read-only handle is opened once and reused. If that
// fails, the range's cached pages are dropped and a plain read follows.
uint32_t TFileBlockDevice::ReadUncached(uint64_t first, uint32_t count, Bytes out)
{
    if (const uint32_t e = CheckRange(first, count, out.size())) return e;
    if (m_direct) return Transfer(m_fd, true, false, first, count, out.data());
    // Syncing first makes the storage hold what this handle wrote, so the direct or uncached read
    // sees it rather than older data.
    if (m_writable && ::fdatasync(m_fd) != 0) return DeviceErrorFromErrno(errno);
    if (m_uncachedFd == -2) {
        m_uncachedFd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECT | O_CLOEXEC);
        if (m_uncachedFd >= 0 && !m_bounce) {
            void *p = nullptr;
            if (::posix_memalign(&p, kDirectAlign, kBounceSize) != 0) {
                ::close(m_uncachedFd);
                m_uncachedFd = -1;
            } else {
                m_bounce = static_cast<uint8_t *>(p);
            }
        }
        // Any failure leaves -1, so the second handle is tried only once for each device.
        if (m_uncachedFd < 0) m_uncachedFd = -1;
    }
    if (m_uncachedFd >= 0) return Transfer(m_uncachedFd, true, false, first, count, out.data());
    // No direct I/O on this file system: drop the cached pages of the range, so the
    // read below comes from the storage.
    ::posix_fadvise(m_fd, off_t(first * m_sectorSize), off_t(uint64_t(count) * m_sectorSize), POSIX_FADV_DONTNEED);
    return Transfer(m_fd, false, false, first, count, out.data());
}

uint32_t TFileBlockDevice::Flush()
{
    if (::fsync(m_fd) != 0) return DeviceErrorFromErrno(errno);
    return DeviceError::Success;
}

// ---------------------------------------------------------------------------
// TBlockDeviceInfo

QString TBlockDeviceInfo::Label() const
{
    // This gives "<path> (<model>)", or just the path when sysfs gave no model.
    return Model.isEmpty() ? Path : QStringLiteral("%1 (%2)").arg(Path, Model);
}

// The checks run in order and the first reason found is returned. An empty result means the device
// may be used, and images are never refused.
QString TBlockDeviceInfo::RefusalReason() const
{
    if (IsImage) return {};
    if (!Removable)
        return QStringLiteral("%1 is not a removable device; only card readers and removable media "
                              "are used as logger cards.").arg(Label());
    if (SystemDisk)
        return QStringLiteral("%1 holds the running system and is never used as a logger card.").arg(Label());
    if (!Mounted.isEmpty())
        return QStringLiteral("%1 has a mounted file system (%2). Unmount it before using the device as a "
                              "logger card.").arg(Label(), Mounted.join(QStringLiteral(", ")));
    if (!Holders.isEmpty())
        return QStringLiteral("%1 is in use by the system (%2) and cannot be used as a logger card.")
            .arg(Label(), Holders.join(QStringLiteral(", ")));
    return {};
}

// ---------------------------------------------------------------------------
// TBlockDeviceProvider

TBlockDeviceProvider::TBlockDeviceProvider() = default;
TBlockDeviceProvider::TBlockDeviceProvider(Roots roots) : m_roots(std::move(roots)) {}
TBlockDeviceProvider::~TBlockDeviceProvider() = default;

void TBlockDeviceProvider::AddImageFile(const QString &path)
{
    // Adding the same path twice keeps a single entry.
    if (!m_images.contains(path)) m_images << path;
}

void TBlockDeviceProvider::RemoveImageFile(const QString &path) { m_images.removeAll(path); }

bool TBlockDeviceProvider::ReadDevice(const QString &name, TBlockDeviceInfo &info) const
{
    // Returns false only when <Sys>/block/<name> is not a directory. Missing attributes inside it
    // just leave fields empty.
    const QString dir = m_roots.Sys + QStringLiteral("/block/") + name;
    if (!QFileInfo(dir).isDir()) return false;
    info = TBlockDeviceInfo{};
    info.Name = name;
    info.Path = m_roots.Dev + QLatin1Char('/') + name;
    info.DevNumber = ReadSysText(dir + QStringLiteral("/dev"));

    const bool flag = ReadSysText(dir + QStringLiteral("/removable")) == QLatin1String("1");
    // An mmcblk device also counts as removable when its device type reads "SD", even with a
    // removable flag of 0.
    if (name.startsWith(QLatin1String("mmcblk")))
        info.Removable = flag || ReadSysText(dir + QStringLiteral("/device/type")) == QLatin1String("SD");
    else
        info.Removable = flag;

    const QString vendor = ReadSysText(dir + QStringLiteral("/device/vendor"));
    QString model = ReadSysText(dir + QStringLiteral("/device/model"));
    if (model.isEmpty()) model = ReadSysText(dir + QStringLiteral("/device/name"));
    info.Model = (vendor.isEmpty() ? model : vendor + QLatin1Char(' ') + model).simplified();

    bool ok = false;
    const uint32_t lbs = ReadSysText(dir + QStringLiteral("/queue/logical_block_size")).toUInt(&ok);
    info.SectorSize = ok && lbs ? lbs : 512;
    const uint64_t size512 = ReadSysText(dir + QStringLiteral("/size")).toULongLong(&ok);
    // sysfs size is always in 512-byte units. For example, size 62333952 with 4096-byte logical
    // blocks gives 62333952*512/4096 = 7791744 sectors.
    info.SectorCount = ok ? size512 * 512 / info.SectorSize : 0;

    // The device and its partitions, by name and number.
    QStringList names{name};
    QStringList numbers;
    if (!info.DevNumber.isEmpty()) numbers << info.DevNumber;
    // Holders of the disk and of each partition are recorded as, for example, "sdb1 held by dm-0".
    auto addHolders = [&info](const QString &d, const QString &part) {
        const QStringList held = QDir(d + QStringLiteral("/holders")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (const QString &h : held) info.Holders << QStringLiteral("%1 held by %2").arg(part, h);
    };
    addHolders(dir, name);
    const QStringList subdirs = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &s : subdirs) {
        const QString p = dir + QLatin1Char('/') + s;
        // Only subdirectories with a partition attribute count as partitions, and their names and
        // numbers join the disk's own.
        if (!QFileInfo::exists(p + QStringLiteral("/partition"))) continue;
        names << s;
        const QString n = ReadSysText(p + QStringLiteral("/dev"));
        if (!n.isEmpty()) numbers << n;
        addHolders(p, s);
    }

    // The root device comes from the roots when given, else from stat of "/". If it equals the
    // number of the disk or any partition, the disk is marked as the system disk.
    QString rootNumber = m_roots.RootDevice;
    if (rootNumber.isEmpty()) {
        struct stat st{};
        if (::stat("/", &st) == 0) rootNumber = DevNumberText(st.st_dev);
    }
    if (!rootNumber.isEmpty() && numbers.contains(rootNumber)) info.SystemDisk = true;

    // A mount matches by base name or by device number. A match mounted on "/" also marks the
    // system disk.
    for (const MountEntry &m : ReadMounts(m_roots.Mounts)) {
        const qsizetype byName = names.indexOf(m.SourceName);
        const bool byNumber = !m.SourceNumber.isEmpty() && numbers.contains(m.SourceNumber);
        if (byName < 0 && !byNumber) continue;
        info.Mounted << QStringLiteral("%1 on %2").arg(byName >= 0 ? names[byName] : m.SourceName, m.Target);
        if (m.Target == QLatin1String("/")) info.SystemDisk = true;
    }
    return true;
}

std::vector<TBlockDeviceInfo> TBlockDeviceProvider::RemovableDevices() const
{
    std::vector<TBlockDeviceInfo> out;
    // With ListDevices off, no real disks are listed and only image files remain in Candidates.
    if (!m_roots.ListDevices) return out;
    const QStringList names = QDir(m_roots.Sys + QStringLiteral("/block"))
                                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (!IsCandidateName(name)) continue;
        TBlockDeviceInfo info;
        if (ReadDevice(name, info) && info.Removable) out.push_back(info);
    }
    return out;
}

TBlockDeviceInfo TBlockDeviceProvider::ImageInfo(const QString &path) const
{
    TBlockDeviceInfo info;
    const QFileInfo fi(path);
    info.Name = fi.fileName();
    info.Path = path;
    info.IsImage = true;
    info.Removable = true;
    info.SectorSize = 512;
    // An image is always removable with 512-byte sectors. A missing file gets a sector count of 0.
    info.SectorCount = fi.isFile() ? uint64_t(fi.size()) / 512 : 0;
    return info;
}

std::vector<TBlockDeviceInfo> TBlockDeviceProvider::Candidates() const
{
    std::vector<TBlockDeviceInfo> out = RemovableDevices();
    // Real devices come first, then images in the order they were added.
    for (const QString &path : m_images) out.push_back(ImageInfo(path));
    return out;
}

std::unique_ptr<TBlockDevice> TBlockDeviceProvider::Open(const TBlockDeviceInfo &info, bool writable,
                                                        TDeviceOpenResult &result) const
{
    result = {};
    uint32_t error = DeviceError::Success;
    std::unique_ptr<TBlockDevice> dev;
    if (info.IsImage) {
        const QFileInfo fi(info.Path);
        // A path that exists but is not a regular file is refused here with a reason. A missing
        // file falls through to TFileBlockDevice::Open, whose stat reports FileNotFound.
        if (fi.exists() && !fi.isFile()) {
            result.Error = DeviceError::AccessDenied;
            result.Refusal = QStringLiteral("%1 is not an image file.").arg(info.Path);
            return nullptr;
        }
        dev = TFileBlockDevice::Open(info.Path, TFileBlockDevice::Kind::Image, writable, 512, error);
    } else {
        TBlockDeviceInfo now;
        // The device's state is read again by name. If the name has gone, or now carries a
        // different device number, another device took it, and FileNotFound is returned.
        if (!ReadDevice(info.Name, now) || (!info.DevNumber.isEmpty() && now.DevNumber != info.DevNumber)) {
            result.Error = DeviceError::FileNotFound;
            return nullptr;
        }
        // The refusal is judged on the current state, so a device mounted since the listing is
        // refused.
        result.Refusal = now.RefusalReason();
        if (!result.Refusal.isEmpty()) {
            result.Error = DeviceError::AccessDenied;
            return nullptr;
        }
        // Zero sectors gives NotReady, whose text asks whether a card is in the reader.
        if (now.SectorCount == 0) {
            result.Error = DeviceError::NotReady;
            return nullptr;
        }
        dev = TFileBlockDevice::Open(now.Path, TFileBlockDevice::Kind::DeviceNode, writable, now.SectorSize, error);
    }
    // TFileBlockDevice::Open's code is passed on, with a null device whenever it failed.
    result.Error = error;
    return dev;
}

} // namespace quillon
