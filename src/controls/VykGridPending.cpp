// A change of a map's rows, columns or breakpoints as one unit until the ECU holds
// all of it. The writes of such a change go to the image first; what the ECU did not
// take stays noted on each map, and the grid owning the axis keeps the change pending.
// Every later commit of a map on the same link first sends what was missed, in the
// order that never lets the ECU run a map against an axis of another layout: the
// cells of every map sharing the axis, then the breakpoints, then the restart.
#include "VykGridLogic.h"

#include <algorithm>

#include "AccessorBinding.h"
#include "VykComPort.h"
#include "platform/DialogService.h"

namespace quillon::bound {

namespace {

// The owners of the changes the ECU does not hold all of yet.
std::vector<TVykGridLogic *> &PendingOwners()
{
    static std::vector<TVykGridLogic *> owners;
    return owners;
}

// The grids from First along LinkGrid, each once.
template <typename Grid> std::vector<Grid *> ChainFrom(Grid *First)
{
    std::vector<Grid *> chain;
    for (Grid *g = First; g; g = g->LinkGrid()) {
        if (std::find(chain.begin(), chain.end(), g) != chain.end()) break;
        chain.push_back(g);
    }
    return chain;
}

} // namespace

TVykGridLogic::~TVykGridLogic()
{
    // The first grid of a pending change to go takes the change with it: the others
    // of its chain are still there now, and may not be later.
    std::erase_if(PendingOwners(), [this](TVykGridLogic *Owner) {
        const std::vector<TVykGridLogic *> chain = ChainFrom(Owner);
        return std::find(chain.begin(), chain.end(), this) != chain.end();
    });
}

std::vector<TVykGridLogic *> TVykGridLogic::AxisChain() { return ChainFrom(AxisOwner()); }

bool TVykGridLogic::UnitOverwritten() const
{
    for (const TVykGridLogic *g : ChainFrom(this))
        if (g->FECU_ComPort && g->FECU_ComPort->WholeReads() != FUnitReads) return true;
    return false;
}

void TVykGridLogic::DropOverwrittenUnits()
{
    const std::vector<TVykGridLogic *> owners = PendingOwners();
    for (TVykGridLogic *owner : owners)
        if (owner->UnitOverwritten()) owner->DropUnit();
}

std::vector<TVykGridLogic *> TVykGridLogic::PendingChanges()
{
    std::vector<TVykGridLogic *> out;
    for (TVykGridLogic *owner : PendingOwners())
        if (!owner->UnitOverwritten()) out.push_back(owner);
    return out;
}

TVykGridLogic *TVykGridLogic::PendingUnitOf() const
{
    for (TVykGridLogic *owner : PendingOwners()) {
        // What a whole read replaced is no longer pending.
        if (owner->UnitOverwritten()) continue;
        const std::vector<TVykGridLogic *> chain = ChainFrom(owner);
        if (std::find(chain.begin(), chain.end(), this) != chain.end()) return owner;
    }
    return nullptr;
}

bool TVykGridLogic::ChangePending() const { return PendingUnitOf() != nullptr; }

bool TVykGridLogic::ChangeRefused() const
{
    const TVykGridLogic *owner = PendingUnitOf();
    return owner && owner->FUnitRefused;
}

void TVykGridLogic::MarkUnitPending()
{
    DropOverwrittenUnits();
    TVykGridLogic *owner = PendingUnitOf();
    if (!owner) owner = AxisOwner();
    owner->FUnitPending = true;
    if (std::find(PendingOwners().begin(), PendingOwners().end(), owner) == PendingOwners().end()) {
        owner->FUnitRefused = false;
        owner->FUnitReads = 0;
        for (const TVykGridLogic *g : ChainFrom(owner))
            if (g->FECU_ComPort) owner->FUnitReads = g->FECU_ComPort->WholeReads();
        PendingOwners().push_back(owner);
    }
}

void TVykGridLogic::SettleUnits(TVykComPort *Port)
{
    DropOverwrittenUnits();
    // Each pending change on this link, in the order they began.
    const std::vector<TVykGridLogic *> owners = PendingOwners();
    for (TVykGridLogic *owner : owners) {
        if (std::find(PendingOwners().begin(), PendingOwners().end(), owner) == PendingOwners().end()) continue;
        const std::vector<TVykGridLogic *> chain = ChainFrom(owner);
        if (std::any_of(chain.begin(), chain.end(), [Port](const TVykGridLogic *g) { return g->FECU_ComPort == Port; }))
            owner->CommitUnit();
    }
}

bool TVykGridLogic::SettleChangesOn(TVykComPort *Port)
{
    if (!Port) return true;
    SettleUnits(Port);
    for (TVykGridLogic *owner : PendingOwners())
        for (TVykGridLogic *g : ChainFrom(owner))
            if (g->FECU_ComPort == Port) return false;
    return true;
}

bool SendUnsentWork(TVykComPort &Port)
{
    if (Port.UnsentBytes() == 0) return true;
    // One at a time: the sending's own commits and writes do not start it again.
    static bool sending = false;
    if (sending) return false;
    sending = true;
    bool done = false;
    RunReportingErrors([&] {
        if (TVykGridLogic::SettleChangesOn(&Port)) {
            done = Port.SendUnsent();
            return;
        }
        // A change of rows or columns the ECU did not take (refused, or unanswered)
        // keeps every byte of its maps back with it; the other changes go.
        std::vector<uint32_t> off;
        std::vector<std::pair<uint32_t, uint32_t>> on;
        TVykGridLogic::PlacesOfPendingChanges(&Port, off, on);
        (void)Port.SendUnsentExcept(off, on);
    });
    sending = false;
    return done;
}

bool DropUnsentWork(TVykComPort &Port)
{
    bool done = false;
    RunReportingErrors([&] {
        // A pending change of rows or columns goes back whole (every map of its axis
        // read again) before the single values do.
        for (TVykGridLogic *owner : TVykGridLogic::PendingChanges()) {
            if (owner->ECU_ComPort() && owner->ECU_ComPort() != &Port) continue;
            if (!owner->DropPendingChange()) return;
        }
        done = Port.DropUnsent();
    });
    return done;
}

bool TVykGridLogic::SettlePending()
{
    if (PendingOwners().empty()) return true;
    if (FECU_ComPort) SettleUnits(FECU_ComPort);
    return !ChangePending();
}

void TVykGridLogic::DropUnit()
{
    for (TVykGridLogic *g : ChainFrom(this)) {
        g->FUncommittedCells.clear();
        g->FUncommittedHeadings.clear();
        g->FAxisBlockPending = false;
        if (g->FAffectedGrid) g->FAffectedGrid->FUncommittedCells.clear();
    }
    FUnitPending = FResetPending = FUnitRefused = FHeadingsTellPending = false;
    std::erase(PendingOwners(), this);
}

namespace {
QString NotAnsweredDropText()
{
    return QStringLiteral("The ECU did not answer: the maps still show the change it has not taken, kept to send or to "
                          "drop once it answers.");
}
} // namespace

std::function<void()> &TVykGridLogic::OnLayoutDropped()
{
    static std::function<void()> hook;
    return hook;
}

bool TVykGridLogic::DropPendingChange()
{
    TVykGridLogic *owner = PendingUnitOf();
    if (!owner) return true;
    const std::vector<TVykGridLogic *> chain = ChainFrom(owner);
    TVykComPort *port = nullptr;
    for (TVykGridLogic *g : chain)
        if (g->FECU_ComPort) port = g->FECU_ComPort;
    if (!port) {
        owner->DropUnit();
        return true;
    }
    // Only the ECU the change was made for holds the layout it replaces.
    if (!port->PendingWorkEcuConfirmed()) {
        quillon::Dialogs().Warning(port->OtherEcuAttached()
                                       ? QStringLiteral("Another ECU answers: the maps still show the change made for the "
                                                        "tune's own ECU, kept to send or to drop once it is back.")
                                       : NotAnsweredDropText());
        return false;
    }
    // Every block a map of the axis can have in the ECU's map memory: its cells (used
    // or not), its breakpoints and the axis block, and those of the maps written with
    // its cells.
    std::vector<uint32_t> blocks;
    owner->UnitPlaces(port, blocks, nullptr);
    std::vector<TVykGridLogic *> maps;
    for (TVykGridLogic *g : chain) {
        maps.push_back(g);
        if (g->FAffectedGrid) maps.push_back(g->FAffectedGrid);
    }
    bool read = false;
    RunReportingErrors([&] { read = port->PutBackMapBlocks(blocks); });
    if (!read) {
        quillon::Dialogs().Warning(NotAnsweredDropText());
        return false;
    }
    owner->DropUnit();
    for (TVykGridLogic *g : maps) {
        if (g->FECU_ComPort != port) continue;
        g->ReadGridFromECU();
        g->RefreshCountText();
        if (g->OnRefreshevent) g->OnRefreshevent();
    }
    if (OnLayoutDropped()) OnLayoutDropped()();
    return true;
}

void TVykGridLogic::UnitPlaces(TVykComPort *Port, std::vector<uint32_t> &OffBlocks,
                               std::vector<std::pair<uint32_t, uint32_t>> *OnRanges) const
{
    const auto add = [&](TECU_MemoryType Kind, const std::optional<uint32_t> &Location) {
        if (!Location) return;
        if (Kind == mtOffboard8 || Kind == mtOffboard16) {
            OffBlocks.push_back(*Location / 256 * 256);
            if (Kind == mtOffboard16) OffBlocks.push_back((*Location + 1) / 256 * 256);
        } else if (OnRanges && (Kind == mtOnboard8 || Kind == mtOnboard16)) {
            OnRanges->emplace_back(*Location, Kind == mtOnboard16 ? 2u : 1u);
        }
    };
    std::vector<const TVykGridLogic *> maps;
    for (const TVykGridLogic *g : ChainFrom(this)) {
        maps.push_back(g);
        if (g->FAffectedGrid) maps.push_back(g->FAffectedGrid);
    }
    for (const TVykGridLogic *g : maps) {
        if (g->FECU_ComPort != Port) continue;
        if (g->OnCellLocation)
            for (int ec = 0; ec < MaxColumns; ++ec)
                for (int er = 0; er < MaxRows; ++er) add(g->FECU_TuneMemType, g->OnCellLocation(uint8_t(ec), uint8_t(er)));
        if (g->OnRPMHeadingLocation)
            for (int i = 0; i < MaxColumns; ++i) add(g->FECU_HeadingMemType, g->OnRPMHeadingLocation(uint8_t(i)));
        if (g->OnLoadHeadingLocation)
            for (int i = 0; i < MaxRows; ++i) add(g->FECU_HeadingMemType, g->OnLoadHeadingLocation(uint8_t(i)));
        if (const std::optional<uint32_t> axes = g->AxisBlock()) OffBlocks.push_back(*axes / 256 * 256);
    }
    std::sort(OffBlocks.begin(), OffBlocks.end());
    OffBlocks.erase(std::unique(OffBlocks.begin(), OffBlocks.end()), OffBlocks.end());
}

void TVykGridLogic::PlacesOfPendingChanges(TVykComPort *Port, std::vector<uint32_t> &OffBlocks,
                                           std::vector<std::pair<uint32_t, uint32_t>> &OnRanges)
{
    for (const TVykGridLogic *owner : PendingChanges()) owner->UnitPlaces(Port, OffBlocks, &OnRanges);
}

bool TVykGridLogic::CommitUnit()
{
    std::vector<TVykGridLogic *> onLink;
    for (TVykGridLogic *g : ChainFrom(this))
        if (g->FECU_ComPort) onLink.push_back(g);
    if (onLink.empty()) {
        DropUnit();
        return true;
    }
    TVykComPort &port = *onLink.front()->FECU_ComPort;
    // The change goes only to the ECU it was made for: it waits while another answers.
    if (!port.PendingWorkEcuConfirmed()) {
        if (port.OtherEcuAttached()) port.TellOtherEcuKeepsChanges();
        return false;
    }
    // An image never read holds no map of this ECU: nothing of it is sent (the edit was
    // refused and said so), and there is nothing left to wait for.
    if (UnreadImageEditsRefused(port)) {
        (void)RefuseUnreadImageEdit(port);
        DropUnit();
        return false;
    }
    // Every write of the unit passes the write rule before the first goes: a refusal
    // half-way would leave the ECU running some maps shifted against the old axis.
    // Its blocks are not judged again against the ECU as it stands between them.
    const TVykComPort::TWholeWrite whole(port);
    {
        std::vector<uint32_t> blocks;
        std::vector<std::pair<uint32_t, uint16_t>> ranges;
        for (TVykGridLogic *g : onLink) {
            AddPendingWrites(blocks, ranges, g->FECU_TuneMemType, g->FUncommittedCells);
            if (g->FAffectedGrid)
                AddPendingWrites(blocks, ranges, g->FAffectedGrid->FECU_TuneMemType, g->FAffectedGrid->FUncommittedCells);
            AddPendingWrites(blocks, ranges, g->FECU_HeadingMemType, g->FUncommittedHeadings);
            if (const std::optional<uint32_t> axes = g->AxisBlock(); axes && g->FAxisBlockPending) blocks.push_back(*axes);
        }
        // Refused, it waits for the values named to be mended (or to be dropped).
        // The ECU not answering the read around the changes is no refusal.
        bool unread = false;
        FUnitRefused = RefusedAsOne(port, blocks, ranges, &unread) && !unread;
        if (FUnitRefused || unread) return false;
    }
    // One block the ECU does not take ends the commit: an ECU that answers neither is
    // most likely gone, and each further block would hold the program as long.
    bool ok = false;
    RunReportingErrors([&] {
        for (TVykGridLogic *g : onLink)
            if (!g->CommitPending(true, false) || (g->FAffectedGrid && !g->FAffectedGrid->CommitPending(true, false)))
                return;
        for (TVykGridLogic *g : onLink)
            if (!g->CommitPending(false, true)) return;
        for (TVykGridLogic *g : onLink) {
            TVykComPort &p = *g->FECU_ComPort;
            const std::optional<uint32_t> axes = g->AxisBlock();
            if (!axes) g->FAxisBlockPending = false;
            for (int t = 0; t < 2 && g->FAxisBlockPending; ++t) {
                p.SetOffChipMemBlock(1, *axes);
                g->FAxisBlockPending = p.ReadError;
            }
            if (g->FAxisBlockPending) return;
        }
        ok = true;
    });
    if (!ok) return false;
    // The ECU holds the breakpoints: it is told they changed, then restarts.
    if (FHeadingsTellPending && !port.TellHeadingsChanged()) return false;
    FHeadingsTellPending = false;
    if (FResetPending) port.ForceECUReset();
    FUnitPending = FResetPending = false;
    std::erase(PendingOwners(), this);
    return true;
}

bool TVykGridLogic::RefusedAsOne(TVykComPort &Port, const std::vector<uint32_t> &OffBlocks,
                                 const std::vector<std::pair<uint32_t, uint16_t>> &OnRanges, bool *Unread)
{
    if (Unread) *Unread = false;
    if (!Port.UnitAttached() || (OffBlocks.empty() && OnRanges.empty())) return false;
    // Each block once: the cells of a map name their blocks many times over, and every
    // naming would carry the same bytes.
    std::vector<uint32_t> blocks = OffBlocks;
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    std::vector<TVykComPort::TWire> wires;
    for (const uint32_t b : blocks)
        if (auto w = Port.OffChipBlocksWire(1, b)) wires.push_back(std::move(*w));
    for (const auto &[first, length] : OnRanges)
        if (auto w = Port.OnChipRangeWire(length, first)) wires.push_back(std::move(*w));
    // Judged as they will go: the changes over what the ECU holds, read first where
    // that is not known.
    if (!Port.ReadAroundChanges(wires)) {
        if (Unread) *Unread = true;
        return true;
    }
    wires.clear();
    for (const uint32_t b : blocks)
        if (auto w = Port.OffChipBlocksWire(1, b)) wires.push_back(std::move(*w));
    for (const auto &[first, length] : OnRanges)
        if (auto w = Port.OnChipRangeWire(length, first)) wires.push_back(std::move(*w));
    return Port.RefuseWrites(wires);
}

void TVykGridLogic::AddPendingWrites(std::vector<uint32_t> &OffBlocks, std::vector<std::pair<uint32_t, uint16_t>> &OnRanges,
                                     TECU_MemoryType Kind, const std::vector<uint32_t> &Locations)
{
    if (Locations.empty()) return;
    if (Kind == mtOffboard8 || Kind == mtOffboard16) {
        // Whole 256-byte blocks, a word's last byte perhaps in the next.
        for (const uint32_t loc : Locations) {
            OffBlocks.push_back(loc / 256 * 256);
            if (Kind == mtOffboard16) OffBlocks.push_back((loc + 1) / 256 * 256);
        }
    } else if (Kind == mtOnboard8) {
        const auto [low, high] = std::minmax_element(Locations.begin(), Locations.end());
        OnRanges.emplace_back(*low, uint16_t(*high - *low + 1));
    }
}

void TVykGridLogic::NoteAxesPending()
{
    if (FParentGrid || !FECU_ComPort) return;
    const size_t before = FUncommittedHeadings.size();
    const bool cols = OnWriteRPMHeading && !FFixedColumns;
    RunReportingErrors([&] {
        if (cols)
            for (int c = 1; c < ColCount(); ++c) WriteColumnHeading(c, false);
        if (OnWriteLoadHeading)
            for (int r = 1; r < RowCount(); ++r) WriteRowHeading(r, false);
    });
    // Breakpoints whose places the grid does not know go with the axis block.
    if (FUncommittedHeadings.size() == before && (cols || OnWriteLoadHeading) && AxisBlock()) FAxisBlockPending = true;
    MarkUnitPending();
}

uint16_t TVykGridLogic::FreedCellValue() const
{
    // What a fresh map holds there (0), brought inside the cells' record: the ECU is
    // never sent a value outside it, and a blank 0 counts as one.
    return uint16_t(ClampToLimits(0));
}

void TVykGridLogic::NoteBeforeUse(bool Columns)
{
    if (!FECU_ComPort || !OnReadFromECU) return;
    // The place the insertion brings into use is the ECU's index one past the last.
    const int index = Columns ? ColCount() - 1 : RowCount() - 1;
    const int across = Columns ? RowCount() - 1 : ColCount() - 1;
    RunReportingErrors([&] {
        for (int i = 0; i < across; ++i) {
            const int ec = Columns ? index : i, er = Columns ? i : index;
            if (ec >= MaxColumns || er >= MaxRows || FHeldBeforeUse.contains({ec, er})) continue;
            uint16_t held = 0;
            OnReadFromECU(uint8_t(ec), uint8_t(er), held);
            if (!LinkReadError()) FHeldBeforeUse[{ec, er}] = held;
        }
    });
}

void TVykGridLogic::ClearFreedCells(TFreed Freed)
{
    if (!FECU_ComPort || FReadOnly || !OnWritetoECU || Freed.EcuIndex < 0) return;
    const int across = Freed.Columns ? RowCount() - 1 : ColCount() - 1;
    RunReportingErrors([&] {
        for (int i = 0; i < across; ++i) {
            const int ec = Freed.Columns ? Freed.EcuIndex : i, er = Freed.Columns ? i : Freed.EcuIndex;
            if (ec >= MaxColumns || er >= MaxRows) continue;
            // What the place held before an insertion used it, else what a fresh map
            // holds there.
            uint16_t value = FreedCellValue();
            if (const auto held = FHeldBeforeUse.find({ec, er}); held != FHeldBeforeUse.end()) {
                if (CellRange().Contains(held->second)) value = held->second;
                FHeldBeforeUse.erase(held);
            }
            OnWritetoECU(uint8_t(ec), uint8_t(er), value, false);
            if (OnCellLocation) NoteUncommitted(FUncommittedCells, OnCellLocation(uint8_t(ec), uint8_t(er)));
        }
    });
}

} // namespace quillon::bound
