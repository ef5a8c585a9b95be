#pragma once
// Tells the SD Card Manager when a block device comes or goes, so its card list
// follows the card reader. The system's udev monitor (subsystem "block") is used
// where udev runs; elsewhere (containers) the removable-device list is polled
// every second. The notification source is an interface: tests emit the signals
// themselves.

#include <QObject>
#include <QString>

#include <map>
#include <memory>

class QSocketNotifier;
class QTimer;
struct udev;
struct udev_monitor;

namespace quillon {
class TBlockDeviceProvider;
}

namespace quillon::logwindows {

class TCardDeviceWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TCardDeviceWatch() override = default;

signals:
    // A device (or a medium in a reader) arrived; Path is its device node.
    void DeviceArrived(const QString &Path);
    // A device (or its medium) is gone.
    void DeviceRemoved(const QString &Path);
};

// udev's monitor on the "block" subsystem, read through a socket notifier.
class TUdevCardWatch final : public TCardDeviceWatch
{
    Q_OBJECT
public:
    // nullptr when no monitor can be made (no udev daemon, no netlink socket).
    static std::unique_ptr<TUdevCardWatch> Create(QObject *Parent = nullptr);
    ~TUdevCardWatch() override;

private:
    TUdevCardWatch(QObject *Parent, ::udev *Udev, ::udev_monitor *Monitor);
    void ReadEvents();

    ::udev *FUdev = nullptr;
    ::udev_monitor *FMonitor = nullptr;
    QSocketNotifier *FNotifier = nullptr;
};

// Compares the removable-device list (with each device's medium size) once a second.
class TPollingCardWatch final : public TCardDeviceWatch
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 1000;
    TPollingCardWatch(std::shared_ptr<quillon::TBlockDeviceProvider> Provider, QObject *Parent = nullptr);
    // One comparison now (the timer's step).
    void Poll();

private:
    std::map<QString, uint64_t> Snapshot() const;

    std::shared_ptr<quillon::TBlockDeviceProvider> FProvider;
    std::map<QString, uint64_t> FLast; // device path -> sector count (0: no medium)
    QTimer *FTimer = nullptr;
};

// The udev monitor where one can be made, else the polling watch.
std::unique_ptr<TCardDeviceWatch> MakeCardDeviceWatch(std::shared_ptr<quillon::TBlockDeviceProvider> Provider,
                                                      QObject *Parent = nullptr);

} // namespace quillon::logwindows
