/*
 * Converts IPv4 addresses between dotted text and TIPV4, tests and draws addresses on the PC's
 * subnet, and picks an adapter by type. Subnet width comes from the mask's third octet alone: two
 * shared octets when it is 0, three otherwise.
 */
#include "LinkAddress.h"

#include <QRandomGenerator>
#include <QStringList>

namespace quillon {

TIPV4 StrToIPv4(const QString &S)
{
    TIPV4 r;
    const QStringList fields = S.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < fields.size(); ++i) {
        bool ok = false;
        const uint v = fields[i].toUInt(&ok, 10);
        // Each field keeps its low byte ("300" gives 44); an unparsed, absent or over-65535 field
        // leaves 0.
        r.IPAddr[size_t(i)] = (ok && v <= 65535) ? uint8_t(v & 0xFF) : 0;
    }
    return r;
}

QString IPToString(TIPV4 Address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(Address.IPAddr[0])
        .arg(Address.IPAddr[1])
        .arg(Address.IPAddr[2])
        .arg(Address.IPAddr[3]);
}

bool AllOctetsNonZero(TIPV4 Address)
{
    for (uint8_t o : Address.IPAddr)
        if (o == 0) return false;
    return true;
}

bool OnPCSubnet(TIPV4 Address, TIPV4 PC, TIPV4 Mask)
{
    const int octets = Mask.IPAddr[2] == 0 ? 2 : 3;
    for (int i = 0; i < octets; ++i)
        if (Address.IPAddr[size_t(i)] != PC.IPAddr[size_t(i)]) return false;
    return true;
}

std::optional<TIPV4> DrawAddressOnSubnet(TIPV4 PC, TIPV4 Mask, const std::function<uint32_t(uint32_t)> &Generator,
                                         int MaxDraws)
{
    auto Random = [&Generator](uint32_t bound) {
        // A given generator is reduced modulo bound, so Random(254) yields 0 to 253.
        return Generator ? Generator(bound) % bound : QRandomGenerator::global()->bounded(bound);
    };
    TIPV4 fresh;
    fresh.IPAddr[0] = PC.IPAddr[0];
    fresh.IPAddr[1] = PC.IPAddr[1];
    for (int draw = 0; draw < MaxDraws; ++draw) {
        fresh.IPAddr[2] = Mask.IPAddr[2] != 0 ? PC.IPAddr[2] : uint8_t(Random(128));
        fresh.IPAddr[3] = uint8_t(Random(254));
        // Redraws only on a clash with the PC's address; after MaxDraws tries there is none.
        if (!(fresh == PC)) return fresh;
    }
    return std::nullopt;
}

QString GateWayText(TIPV4 PC)
{
    return QStringLiteral("%1.%2.%3.252").arg(PC.IPAddr[0]).arg(PC.IPAddr[1]).arg(PC.IPAddr[2]);
}

std::optional<AdapterInfo> FindAdapter(const std::vector<AdapterInfo> &Adapters, int Type, QString &PassedOver)
{
    for (const AdapterInfo &a : Adapters) {
        if (Type >= 0 && a.Type == Type && StrToIPv4(a.Address).Value() != 0) return a;
        // Each nonzero type skipped before the match, even the wanted type with a zero address,
        // goes into PassedOver.
        if (a.Type != 0) PassedOver += QLatin1Char(' ') + QString::number(a.Type);
    }
    return std::nullopt;
}

} // namespace quillon
