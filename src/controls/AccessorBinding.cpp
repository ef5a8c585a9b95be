#include "AccessorBinding.h"

#include "VykComPort.h"
#include "accessors/AccessorRegistry.h"

namespace quillon::bound {

std::optional<TAccessorEvents> AccessorEvents(TVykComPort &Port, std::string_view Name)
{
    const TAccessorPair *pair = quillon::accessors::FindAccessor(Name);
    if (!pair || (!pair->Set && !pair->Get)) return std::nullopt;
    TAccessorEvents events;
    TVykComPort *port = &Port;
    if (const auto get = pair->Get) events.Read = [port, get](uint16_t &DataValue) { (port->*get)(DataValue); };
    if (const auto set = pair->Set) events.Write = [port, set](uint16_t DataValue) { (port->*set)(DataValue); };
    return events;
}

} // namespace quillon::bound
