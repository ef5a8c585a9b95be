#pragma once
// Binding a control to one of the link's named accessors: the getter goes on the
// control's OnReadFromECU, the setter on its OnWritetoECU, and the control gets the
// link. Screens and their description tables bind every single-value control this
// way, by the accessor's name.

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "BoundControl.h"
#include "ValueRange.h"
#include "VykGridLogic.h"

class TVykComPort;

namespace quillon::bound {

// With the link's RefuseEditsUntilRead on (the program's link), while an ECU is
// attached but its tune was neither read nor opened from a file, a
// write through a bound accessor is refused: the link's WriteError is set (the
// control shows the value as not written), the user is told what to do first (once
// per user action) and the result is true. Writes to the image alone are not asked.
bool RefuseUnreadImageEdit(TVykComPort &Port);
// Whether such a write would be refused now (nobody told, nothing set).
bool UnreadImageEditsRefused(const TVykComPort &Port);
QString UnreadImageEditMessage();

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

// Whether the ECU lacks the value of the single-value pair Name (the link's ledger of
// unsent work); empty for a name the registry does not know or a value no image holds.
std::function<bool()> UnsentCheck(TVykComPort &Port, std::string_view Name);

// The list of values the record of the single-value pair Name takes on the link's
// present model; empty for a name the registry does not know or a record without a
// list.
std::function<std::span<const uint16_t>()> RecordListOf(TVykComPort &Port, std::string_view Name);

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
    // A number control holds what the user types to the accessor kind's range.
    if constexpr (requires { Control.SetRawRange(TValueRange{}); })
        if (const std::optional<TValueRange> range = AccessorRange(Name)) Control.SetRawRange(*range);
    if constexpr (requires { Control.SetTakesBlank(true); })
        if (const TAccessorPair *pair = quillon::accessors::FindAccessor(Name)) Control.SetTakesBlank(pair->RecordTakesBlank);
    // A record that takes a list of values: the control takes those only.
    if constexpr (requires { Control.SetRecordList(std::function<std::span<const uint16_t>()>{}); })
        Control.SetRecordList(RecordListOf(Port, Name));
    // Red while the ECU does not hold the value shown.
    if constexpr (requires { Control.SetUnsentCheck(std::function<bool()>{}); })
        Control.SetUnsentCheck(UnsentCheck(Port, Name));
    return true;
}

// Whether the ECU lacks cell (ECU column, row) of the table pair Name, or point Index of
// the axis pair Name.
std::function<bool(uint8_t, uint8_t)> CellUnsentCheck(TVykComPort &Port, std::string_view Name);

// Sends what the ECU does not hold yet (the link's ledger of unsent work) now that it
// answers: first the changes of rows and columns still pending on the link's maps (so
// no map runs against an axis of another layout), then the rest, past the write rule.
// Nothing goes while such a change is still pending. True when nothing is left unsent.
bool SendUnsentWork(TVykComPort &Port);
// Drops what the ECU does not hold yet: a pending change of rows or columns (its maps
// read again), then every value (TVykComPort::DropUnsent). True when nothing is left.
bool DropUnsentWork(TVykComPort &Port);

// ---------------------------------------------------------------- map grids
// A map or curve (the cell form: column, row) and an axis (the point form: index).
// Nothing when the registry knows no such name or the pair has another form.
struct TCellAccessorEvents
{
    TGridReadFromECU Read;
    TGridWriteToECU Write;
};
std::optional<TCellAccessorEvents> CellAccessorEvents(TVykComPort &Port, std::string_view Name);
struct TPointAccessorEvents
{
    TGridReadHeading Read;
    TGridWriteHeading Write;
};
std::optional<TPointAccessorEvents> PointAccessorEvents(TVykComPort &Port, std::string_view Name);

// Binds a map grid's cell events to the cell accessor pair Cells and, when given, its
// column and row breakpoint events to the axis pairs Columns and Rows, and sets the
// grid's link. A name the registry does not know, or one of another form, refuses the
// whole binding: the grid is left as it was and the result is False.
// Tells a map grid where the cells and breakpoints of the named pairs live, for its
// block commit (their memory kinds and the table's first location), and binds
// nothing else.
void BindGridLocations(TVykGridLogic &Grid, std::string_view Cells, std::string_view Columns = {},
                       std::string_view Rows = {});

[[nodiscard]] bool BindGridAccessors(TVykGridLogic &Grid, TVykComPort &Port, std::string_view Cells,
                                     std::string_view Columns = {}, std::string_view Rows = {});

} // namespace quillon::bound
