/*
 * Reads a bound label's value, shows it as the caption, then repeats the same read on each label
 * linked after it. ReadOwnLocation reads a 4-byte word from ECU memory. ReadOwnChannel reads a
 * live channel and refreshes the caption only on some calls. Chain returns only the first label's
 * result.
 */
#include "LabelLogic.h"

#include <algorithm>
#include <vector>

#include "VykComPort.h"
#include "platform/NumberFormat.h"

namespace quillon::bound {

template <class F>
double TLabelLogic::Chain(F Read)
{
    const double own = Read(*this);
    std::vector<const TLabelLogic *> seen{this};
    for (TLabelLogic *next = FLinkLabel; next; next = next->FLinkLabel) {
        // A chain looping back (A to B to A) reads A and B once, then stops.
        if (std::find(seen.begin(), seen.end(), next) != seen.end()) break;
        seen.push_back(next);
        Read(*next);
    }
    return own;
}

double TLabelLogic::ReadOwnLocation()
{
    EnableView();
    TVykComPort *port = ECU_ComPort();
    // Without a port or attached unit the caption is left as it was, though EnableView has already
    // run.
    if (!port || !port->UnitAttached()) return 0;
    try {
        uint32_t value = 0;
        if (!port->ReadMem(uint32_t(ECU_MemLocation()) + ECU_MemOffset(), 4, MemoryKind(ECU_MemType()), value)) return 0;
        QString text = QString::number(value);
        if (OnAfterReadFromECU) OnAfterReadFromECU(double(value), text);
        SetViewCaption(text);
        return double(value);
    } catch (...) {
        // A label never lets its own read fail the caller.
        return 0;
    }
}

double TLabelLogic::ReadOwnChannel(int Index)
{
    TVykComPort *port = ECU_ComPort();
    if (!port) return 0;
    if (FReadNumber <= 0) FReadNumber = 1;
    const double value = port->ReadGaugeData(Index);
    // With ReadDelta 2, calls 1 and 2 keep the caption, call 3 refreshes, then calls 5, 7 and so
    // on. With 0, every call refreshes.
    if (FReadDelta < FReadNumber) {
        FReadNumber = 1;
        QString text = quillon::FloatToStr(value);
        if (OnAfterReadFromECU) OnAfterReadFromECU(value, text);
        SetViewCaption(text);
    }
    ++FReadNumber;
    return value;
}

double TLabelLogic::ReadFromECU()
{
    return Chain([](TLabelLogic &l) { return l.ReadOwnLocation(); });
}

double TLabelLogic::ReadFromGaugeData(int Index)
{
    return Chain([Index](TLabelLogic &l) { return l.ReadOwnChannel(Index); });
}

} // namespace quillon::bound
