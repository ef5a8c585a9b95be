#pragma once
// The PC's network adapters as the link needs them: kind, first IPv4 address and
// its mask. The link asks a provider, so tests can describe any PC they like.

#include <QString>

#include <vector>

namespace quillon {

// Adapter kinds by the platform's adapter type numbers.
enum AdapterKind : int {
    AdapterOther = 1,
    AdapterEthernet = 6,
    AdapterWifi = 71,
};

struct AdapterInfo
{
    int Type = 0;                  // AdapterKind number; 0 for an unfilled record
    QString Address = "0.0.0.0";   // first IPv4 address, dotted
    QString Mask = "0.0.0.0";      // its mask, dotted
    QString Name;                  // interface name (informative only)
};

class AdapterProvider
{
public:
    virtual ~AdapterProvider() = default;
    // The adapters in the platform's order.
    virtual std::vector<AdapterInfo> Adapters() const = 0;
};

// A fixed list, for tests and for runs on a PC described by hand.
class FakeAdapterProvider : public AdapterProvider
{
public:
    FakeAdapterProvider() = default;
    explicit FakeAdapterProvider(std::vector<AdapterInfo> list) : List(std::move(list)) {}
    std::vector<AdapterInfo> Adapters() const override { return List; }
    std::vector<AdapterInfo> List;
};

// The real adapters of a Linux PC. Ethernet and Wi-Fi both look like Ethernet to the
// socket layer; the kernel's wireless flag (a "wireless" or "phy80211" entry under
// /sys/class/net/<name>) tells them apart. Loopback, bridges, veth pairs and every
// other virtual device are left out: none of them leads to an ECU.
class LinuxAdapterProvider : public AdapterProvider
{
public:
    explicit LinuxAdapterProvider(QString sysNetRoot = QStringLiteral("/sys/class/net"))
        : m_sysNetRoot(std::move(sysNetRoot))
    {
    }
    std::vector<AdapterInfo> Adapters() const override;

    // Kind of the interface `name` from the sysfs tree under `sysNetRoot`: 6 Ethernet,
    // 71 wireless, or -1 to leave it out (virtual devices, bridges, veth, missing).
    static int ClassifyInterface(const QString &sysNetRoot, const QString &name);

private:
    QString m_sysNetRoot;
};

} // namespace quillon
