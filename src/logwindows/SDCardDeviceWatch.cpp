/*
 * Implements the two card-device watches and the factory that chooses between them. The udev watch
 * owns a udev context and a monitor on the block subsystem. A socket notifier on the monitor's
 * descriptor calls ReadEvents, which turns each queued event into DeviceArrived or DeviceRemoved.
 * The polling watch keeps the last snapshot of removable devices with their sector counts and
 * compares it with a fresh one on each timer tick. MakeCardDeviceWatch tries udev first and falls
 * back to polling when Create returns nullptr.
 */
#include "SDCardDeviceWatch.h"

#include "BlockDevice.h"

#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <libudev.h>

namespace quillon::logwindows {

// ---------------------------------------------------------------- udev

std::unique_ptr<TUdevCardWatch> TUdevCardWatch::Create(QObject *Parent)
{
    // Without the udev daemon a monitor can be made but never hears anything.
    if (!QFileInfo::exists(QStringLiteral("/run/udev/control"))) return nullptr;
    struct udev *u = udev_new();
    if (!u) return nullptr;
    struct udev_monitor *m = udev_monitor_new_from_netlink(u, "udev");
    // Any failing step releases what was already made, the monitor before the context it came
    // from, so a failed Create leaks nothing.
    if (!m || udev_monitor_filter_add_match_subsystem_devtype(m, "block", nullptr) < 0
        || udev_monitor_enable_receiving(m) < 0 || udev_monitor_get_fd(m) < 0) {
        if (m) udev_monitor_unref(m);
        udev_unref(u);
        return nullptr;
    }
    return std::unique_ptr<TUdevCardWatch>(new TUdevCardWatch(Parent, u, m));
}

TUdevCardWatch::TUdevCardWatch(QObject *Parent, struct udev *Udev, struct udev_monitor *Monitor)
    : TCardDeviceWatch(Parent), FUdev(Udev), FMonitor(Monitor)
{
    // The notifier fires whenever the monitor's descriptor becomes readable, and ReadEvents then
    // drains every queued event.
    FNotifier = new QSocketNotifier(udev_monitor_get_fd(FMonitor), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
}

TUdevCardWatch::~TUdevCardWatch()
{
    // The notifier goes before the monitor is unreffed, so it never watches a descriptor that has
    // been released.
    delete FNotifier;
    udev_monitor_unref(FMonitor);
    udev_unref(FUdev);
}

void TUdevCardWatch::ReadEvents()
{
    // The monitor's socket is non-blocking: read every event that is queued.
    while (struct udev_device *d = udev_monitor_receive_device(FMonitor)) {
        const QString action = QString::fromLatin1(udev_device_get_action(d));
        const char *node = udev_device_get_devnode(d);
        const QString path = node ? QString::fromLocal8Bit(node) : QString();
        const char *size = udev_device_get_sysattr_value(d, "size");
        // A size of "0" is a reader with no medium in it, and a missing size attribute counts as
        // no medium too.
        const bool medium = size && QByteArray(size).trimmed() != "0";
        udev_device_unref(d);
        // A "change" with a medium is a card put into a reader, and one without a medium is a card
        // taken out. Actions other than add, change and remove emit nothing.
        if (action == QLatin1String("add") || (action == QLatin1String("change") && medium))
            emit DeviceArrived(path);
        else if (action == QLatin1String("remove") || action == QLatin1String("change"))
            emit DeviceRemoved(path);
    }
}

// ---------------------------------------------------------------- polling

TPollingCardWatch::TPollingCardWatch(std::shared_ptr<TBlockDeviceProvider> Provider, QObject *Parent)
    : TCardDeviceWatch(Parent), FProvider(std::move(Provider))
{
    // The first snapshot is taken here, so devices already present at construction are never
    // reported as arrivals.
    FLast = Snapshot();
    FTimer = new QTimer(this);
    FTimer->setInterval(IntervalMs);
    connect(FTimer, &QTimer::timeout, this, [this] { Poll(); });
    FTimer->start();
}

std::map<QString, uint64_t> TPollingCardWatch::Snapshot() const
{
    std::map<QString, uint64_t> now;
    // Without a provider the snapshot is always empty, so such a watch never reports anything.
    if (!FProvider) return now;
    for (const TBlockDeviceInfo &info : FProvider->RemovableDevices()) now[info.Path] = info.SectorCount;
    return now;
}

// A device counts as present only with a non-zero sector count. A reader whose count goes from 0
// to 31116288 yields DeviceArrived, and back to 0 yields DeviceRemoved.
void TPollingCardWatch::Poll()
{
    const std::map<QString, uint64_t> now = Snapshot();
    for (const auto &[path, sectors] : FLast) {
        const auto it = now.find(path);
        if (sectors > 0 && (it == now.end() || it->second == 0)) emit DeviceRemoved(path);
    }
    for (const auto &[path, sectors] : now) {
        const auto it = FLast.find(path);
        if (sectors > 0 && (it == FLast.end() || it->second == 0)) emit DeviceArrived(path);
    }
    FLast = now;
}

std::unique_ptr<TCardDeviceWatch> MakeCardDeviceWatch(std::shared_ptr<TBlockDeviceProvider> Provider,
                                                      QObject *Parent)
{
    if (auto udevWatch = TUdevCardWatch::Create(Parent)) return udevWatch;
    return std::make_unique<TPollingCardWatch>(std::move(Provider), Parent);
}

} // namespace quillon::logwindows

#include "moc_SDCardDeviceWatch.cpp"
