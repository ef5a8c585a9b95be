/*
 * Turns a name in the link's accessor registry into read and write callbacks for single-value
 * controls, map cells and axis points, and binds them onto controls and map grids. Every write
 * callback first asks RefuseUnreadImageEdit, then calls the link's setter through a
 * member-function pointer. For writes that reach the ECU at once, it then checks the link's ledger
 * of unsent work for that value and sends whatever else is pending. The callbacks capture a raw
 * pointer to the link and pointers into the registry, so the link must outlive every control and
 * grid bound through them.
 */
#include "AccessorBinding.h"

#include <QTimer>

#include "DialogService.h"
#include "VykComPort.h"
#include "accessors/AccessorRegistry.h"

namespace quillon::bound {

QString UnreadImageEditMessage()
{
    return QStringLiteral("Nothing was written: the ECU has not been read and no tune file is open, so the values "
                          "shown are not the ECU's.\nRead From ECU (Ctrl+R) or open a tune file first, then make "
                          "the change.");
}

// All four conditions must hold, so with no unit attached, edits are never refused here.
bool UnreadImageEditsRefused(const TVykComPort &Port)
{
    // An attached ECU whose tune was never read (or whose read failed) would get a
    // value edited on a blank or half-read image: another cell than the one shown.
    return Port.RefuseEditsUntilRead && Port.UnitAttached() && !Port.AlreadyReadFromECU && !Port.AlreadyReadFromFile;
}

bool RefuseUnreadImageEdit(TVykComPort &Port)
{
    if (!UnreadImageEditsRefused(Port)) return false;
    // Set on every refused write, not only the first, so each control that one action touched
    // shows its value as not written.
    Port.WriteError = true;
    // One message per user action, however many cells a paste or fill touches.
    static bool told = false;
    if (!told) {
        told = true;
        // singleShot with a delay of 0 runs the reset once control returns to the event loop. The
        // flag therefore covers exactly the refusals raised while the current event is handled.
        QTimer::singleShot(0, [] { told = false; });
        quillon::Dialogs().Warning(UnreadImageEditMessage());
    }
    return true;
}

namespace {
using quillon::accessors::TImageSpot;

bool SpotUnsent(const TVykComPort &Port, const std::optional<TImageSpot> &Spot)
{
    // A pair with no image spot has no location to check and counts as sent.
    return Spot && Port.LocationUnsent(Spot->Location, Spot->OnChip, Spot->Word);
}

// After a write that was to reach the ECU at once: a value the ECU did not take (no ECU
// attached, the write lost or refused) counts as not written, whatever the setter said;
// one it took means the ECU answers, and whatever it lacks goes now.
void AfterWriteAtOnce(TVykComPort &Port, const std::optional<TImageSpot> &Spot, bool SendTheRest = true)
{
    // An error set by the setter stands as it is, and nothing more is sent.
    if (Port.WriteError) return;
    if (SpotUnsent(Port, Spot)) {
        Port.WriteError = true;
        return;
    }
    // With SendTheRest false, or nothing left in the ledger, the write ends here.
    if (!SendTheRest || Port.UnsentBytes() == 0) return;
    // Errors from sending other values must not touch this one. WriteError is cleared and
    // ReadError is restored afterwards, so a failed flush still leaves this value shown as
    // written.
    const bool read = Port.ReadError;
    SendUnsentWork(Port);
    Port.WriteError = false;
    Port.ReadError = read;
}
} // namespace

std::function<bool()> UnsentCheck(TVykComPort &Port, std::string_view Name)
{
    const TAccessorPair *pair = quillon::accessors::FindAccessor(Name);
    if (!pair) return {};
    // A single value is located as cell (0, 0); a pair without an image spot gets no check.
    const std::optional<TImageSpot> spot = quillon::accessors::ImageSpot(*pair, 0, 0);
    if (!spot) return {};
    TVykComPort *port = &Port;
    return [port, spot] { return SpotUnsent(*port, spot); };
}

std::function<std::span<const uint16_t>()> RecordListOf(TVykComPort &Port, std::string_view Name)
{
    const TAccessorPair *pair = quillon::accessors::FindAccessor(Name);
    if (!pair || (pair->RecordList.empty() && pair->RecordListUpper.empty())) return {};
    TVykComPort *port = &Port;
    return [port, pair] {
        // A RecordListFrom of 0 always selects RecordList; otherwise the model is read on each
        // call. For example, with RecordListFrom 5, model 5 or above takes RecordListUpper and
        // model 4 takes RecordList.
        const bool upper = pair->RecordListFrom != 0 && port->ECUModel() >= pair->RecordListFrom;
        return upper ? pair->RecordListUpper : pair->RecordList;
    };
}

std::function<bool(uint8_t, uint8_t)> CellUnsentCheck(TVykComPort &Port, std::string_view Name)
{
    const TAccessorPair *pair = quillon::accessors::FindAccessor(Name);
    if (!pair) return {};
    TVykComPort *port = &Port;
    // The spot is worked out on every call from the two indices, since each cell or point sits at
    // its own location.
    return [port, pair](uint8_t A, uint8_t B) { return SpotUnsent(*port, quillon::accessors::ImageSpot(*pair, A, B)); };
}

std::optional<TAccessorEvents> AccessorEvents(TVykComPort &Port, std::string_view Name)
{
    const TAccessorPair *pair = quillon::accessors::FindAccessor(Name);
    if (!pair || (!pair->Set && !pair->Get)) return std::nullopt;
    TAccessorEvents events;
    TVykComPort *port = &Port;
    if (const auto get = pair->Get) events.Read = [port, get](uint16_t &DataValue) { (port->*get)(DataValue); };
    if (const auto set = pair->Set) {
        // Worked out once, at bind time, because a single value has one location.
        const std::optional<TImageSpot> spot = quillon::accessors::ImageSpot(*pair, 0, 0);
        events.Write = [port, set, spot](uint16_t DataValue) {
            // Checked before the setter, so a refused write leaves the image untouched.
            if (RefuseUnreadImageEdit(*port)) return;
            (port->*set)(DataValue);
            AfterWriteAtOnce(*port, spot);
        };
    }
    return events;
}

std::optional<TCellAccessorEvents> CellAccessorEvents(TVykComPort &Port, std::string_view Name)
{
    const TAccessorPair *pair = quillon::accessors::FindAccessor(Name);
    if (!pair || (!pair->SetCell && !pair->GetCell)) return std::nullopt;
    TCellAccessorEvents events;
    TVykComPort *port = &Port;
    if (const auto get = pair->GetCell)
        events.Read = [port, get](uint8_t RPM, uint8_t Load, uint16_t &DataValue) { (port->*get)(RPM, Load, DataValue); };
    if (const auto set = pair->SetCell)
        events.Write = [port, set, pair](uint8_t RPM, uint8_t Load, uint16_t DataValue, bool UpdateECU) {
            // Only writes meant for the ECU are refused; an image-only write, with UpdateECU
            // false, always reaches the setter and skips the ledger check.
            if (UpdateECU && RefuseUnreadImageEdit(*port)) return;
            (port->*set)(RPM, Load, DataValue, UpdateECU);
            // The written cell's spot is looked up after the setter, for this cell only.
            if (UpdateECU) AfterWriteAtOnce(*port, quillon::accessors::ImageSpot(*pair, RPM, Load));
        };
    return events;
}

std::optional<TPointAccessorEvents> PointAccessorEvents(TVykComPort &Port, std::string_view Name)
{
    const TAccessorPair *pair = quillon::accessors::FindAccessor(Name);
    if (!pair || (!pair->SetPoint && !pair->GetPoint)) return std::nullopt;
    TPointAccessorEvents events;
    TVykComPort *port = &Port;
    if (const auto get = pair->GetPoint)
        events.Read = [port, get](uint8_t Index, uint16_t &DataValue) { (port->*get)(Index, DataValue); };
    if (const auto set = pair->SetPoint)
        events.Write = [port, set, pair](uint8_t Index, uint16_t DataValue, bool UpdateECU) {
            if (UpdateECU && RefuseUnreadImageEdit(*port)) return;
            (port->*set)(Index, DataValue, UpdateECU);
            // A breakpoint is one write of several that make an axis: the rest of the
            // ledger goes with the next commit, not between them.
            if (UpdateECU) AfterWriteAtOnce(*port, quillon::accessors::ImageSpot(*pair, Index, 0), false);
        };
    return events;
}

namespace {
TECU_MemoryType MemoryTypeOf(quillon::accessors::Kind K)
{
    using quillon::accessors::Kind;
    // Every kind not listed, onboard 8 included, maps to mtOnboard8.
    switch (K) {
    case Kind::OFF8: return mtOffboard8;
    case Kind::OFF16: return mtOffboard16;
    case Kind::ON16: return mtOnboard16;
    default: return mtOnboard8;
    }
}
} // namespace

void BindGridLocations(TVykGridLogic &Grid, std::string_view Cells, std::string_view Columns, std::string_view Rows)
{
    using quillon::accessors::CommittedCellLocation;
    using quillon::accessors::FindAccessor;
    // Only a cell pair that has a cell setter sets the table's memory kind, first location and
    // cell location callback; otherwise the grid keeps what it had.
    if (const TAccessorPair *p = Cells.empty() ? nullptr : FindAccessor(Cells); p && p->SetCell) {
        Grid.SetECU_TuneMemType(MemoryTypeOf(p->AccessKind));
        Grid.SetECU_MemStart(p->Location);
        Grid.OnCellLocation = [p](uint8_t RPM, uint8_t Load) { return CommittedCellLocation(*p, RPM, Load); };
    }
    const auto heading = [](std::string_view Name) -> TGridHeadingLocation {
        const TAccessorPair *p = Name.empty() ? nullptr : FindAccessor(Name);
        // An axis name that is empty, unknown or without a point setter yields an empty callback,
        // which clears the grid's heading callback below.
        if (!p || !p->SetPoint) return nullptr;
        return [p](uint8_t Index) { return CommittedCellLocation(*p, Index, 0); };
    };
    if (const TAccessorPair *p = Columns.empty() ? nullptr : FindAccessor(Columns); p && p->SetPoint)
        Grid.SetECU_HeadingMemType(MemoryTypeOf(p->AccessKind));
    Grid.OnRPMHeadingLocation = heading(Columns);
    Grid.OnLoadHeadingLocation = heading(Rows);
    // The axis block: the block of map memory that holds the loads (and the speeds
    // beside them), the map's own and no other map's.
    for (const std::string_view axis : {Rows, Columns}) {
        // Rows is tried before Columns, and the first axis with a point setter decides. The loop
        // stops there even when that axis is onboard, and then no row start is set.
        const TAccessorPair *p = axis.empty() ? nullptr : FindAccessor(axis);
        if (!p || !p->SetPoint) continue;
        const TECU_MemoryType kind = MemoryTypeOf(p->AccessKind);
        // Rounded down to a multiple of 256: a location of 1000 gives 3 × 256 = 768.
        if (kind == mtOffboard8 || kind == mtOffboard16) Grid.SetECU_RowStart(p->Location / 256 * 256);
        break;
    }
}

bool BindGridAccessors(TVykGridLogic &Grid, TVykComPort &Port, std::string_view Cells, std::string_view Columns,
                       std::string_view Rows)
{
    // All three pairs are resolved before the grid is touched, so a refusal leaves the grid
    // unchanged. An empty axis name means no axis and is not a refusal, but a given name that does
    // not resolve is.
    std::optional<TCellAccessorEvents> cells = CellAccessorEvents(Port, Cells);
    std::optional<TPointAccessorEvents> columns, rows;
    if (!Columns.empty()) columns = PointAccessorEvents(Port, Columns);
    if (!Rows.empty()) rows = PointAccessorEvents(Port, Rows);
    if (!cells || (!Columns.empty() && !columns) || (!Rows.empty() && !rows)) return false;
    Grid.OnReadFromECU = std::move(cells->Read);
    Grid.OnWritetoECU = std::move(cells->Write);
    // The value range and the blank rule both come from the cell pair.
    if (const std::optional<TValueRange> range = AccessorRange(Cells)) Grid.SetCellKindRange(*range);
    if (const TAccessorPair *pair = quillon::accessors::FindAccessor(Cells)) Grid.SetCellTakesBlank(pair->RecordTakesBlank);
    if (columns) {
        Grid.OnReadRPMHeading = std::move(columns->Read);
        Grid.OnWriteRPMHeading = std::move(columns->Write);
    }
    if (rows) {
        Grid.OnReadLoadHeading = std::move(rows->Read);
        Grid.OnWriteLoadHeading = std::move(rows->Write);
    }
    // BindGridLocations reassigns both heading location callbacks, leaving them empty for any axis
    // not given.
    BindGridLocations(Grid, Cells, Columns, Rows);
    Grid.OnCellUnsent = CellUnsentCheck(Port, Cells);
    Grid.OnRPMHeadingUnsent = columns ? CellUnsentCheck(Port, Columns) : std::function<bool(uint8_t, uint8_t)>();
    Grid.OnLoadHeadingUnsent = rows ? CellUnsentCheck(Port, Rows) : std::function<bool(uint8_t, uint8_t)>();
    // The link is set last, once every callback is in place.
    Grid.SetECU_ComPort(&Port);
    return true;
}

} // namespace quillon::bound
