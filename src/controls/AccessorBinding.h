#pragma once
// Binding a control to one of the link's named accessors: the getter goes on the
// control's OnReadFromECU, the setter on its OnWritetoECU, and the control gets the
// link. Screens and their description tables bind every single-value control this
// way, by the accessor's name.

#include <optional>
#include <string_view>

#include "BoundControl.h"

class TVykComPort;

namespace quillon::bound {

// The read and write events of the pair that Name (the setter's or the getter's name)
// finds in the link's accessor registry; an accessor that has only one side leaves
// the other event empty. Nothing when the registry knows no such name or the pair
// has no single-value setter or getter (the map, curve and point forms).
struct TAccessorEvents
{
    TOnReadFromECU Read;
    TOnWriteToECU Write;
};
std::optional<TAccessorEvents> AccessorEvents(TVykComPort &Port, std::string_view Name);

// Binds Control (a bound edit, spin edit, combo, check box or radio group) to the
// accessor pair named Name and sets its link. An unknown name is refused: the control
// is left as it was and the result is False.
template <class TControl>
[[nodiscard]] bool BindAccessor(TControl &Control, TVykComPort &Port, std::string_view Name)
{
    std::optional<TAccessorEvents> events = AccessorEvents(Port, Name);
    if (!events) return false;
    Control.OnReadFromECU = std::move(events->Read);
    Control.OnWritetoECU = std::move(events->Write);
    Control.SetECU_ComPort(&Port);
    return true;
}

} // namespace quillon::bound
