/*
 * Lists the PC's Ethernet and Wi-Fi adapters for the link. Adapters walks Qt's interface list,
 * drops loopback, and asks ClassifyInterface to sort each remaining name by its sysfs entry. It
 * then keeps the first IPv4 address and mask of each adapter it keeps.
 */
#include "AdapterProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>

namespace quillon {

int LinuxAdapterProvider::ClassifyInterface(const QString &sysNetRoot, const QString &name)
{
    const QString base = sysNetRoot + QLatin1Char('/') + name;
    const QFileInfo link(base);
    // A name with no entry under the sysfs root is left out.
    if (!link.exists()) return -1;
    if (name.startsWith(QLatin1String("veth"))) return -1;
    if (QFileInfo::exists(base + QLatin1String("/bridge"))) return -1;
    // Virtual devices (loopback, bridges, veth, tun, dummy ...) live under
    // /sys/devices/virtual; real adapters have a bus device behind them.
    const QString target = link.isSymLink() ? link.symLinkTarget() : link.canonicalFilePath();
    // For example, loopback's link target leads into /devices/virtual/net/lo and is dropped, while
    // a PCI or USB adapter's target does not.
    if (target.contains(QLatin1String("/devices/virtual/"))) return -1;
    // The wireless entries are checked first, and any other real device counts as Ethernet.
    if (QFileInfo::exists(base + QLatin1String("/wireless")) ||
        QFileInfo::exists(base + QLatin1String("/phy80211")))
        return AdapterWifi;
    return AdapterEthernet;
}

std::vector<AdapterInfo> LinuxAdapterProvider::Adapters() const
{
    std::vector<AdapterInfo> out;
    const auto ifaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &ni : ifaces) {
        if (ni.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
        int type = ClassifyInterface(m_sysNetRoot, ni.name());
        if (type < 0) continue;
        // Qt's own Wi-Fi type overrides the sysfs result, so an adapter with no wireless entry can
        // still be listed as Wi-Fi.
        if (ni.type() == QNetworkInterface::Wifi || ni.type() == QNetworkInterface::Ieee80211)
            type = AdapterWifi;
        AdapterInfo a;
        a.Type = type;
        a.Name = ni.name();
        for (const QNetworkAddressEntry &e : ni.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
            a.Address = e.ip().toString();
            a.Mask = e.netmask().toString();
            break;
        }
        out.push_back(a);
    }
    return out;
}

} // namespace quillon
