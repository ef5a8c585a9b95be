// The map grid's data, its transfers with the ECU, its cell and heading texts and its
// headings. The live point is in VykGridLive.cpp, the editing keys and operations in
// VykGridEditing.cpp.
#include "VykGridLogic.h"

#include <algorithm>

#include "AccessorBinding.h"
#include "VykComPort.h"
#include "platform/DialogService.h"
#include "platform/NumberFormat.h"

namespace quillon::bound {

TVykGridLogic::TVykGridLogic() = default;

bool TVykGridLogic::LinkWriteError() const { return FECU_ComPort && FECU_ComPort->WriteError; }
bool TVykGridLogic::LinkReadError() const { return FECU_ComPort && FECU_ComPort->ReadError; }

// ---------------------------------------------------------------- properties passed on

void TVykGridLogic::SetLoadGaugeIndex(int32_t Value)
{
    FLoadGaugeIndex = Value;
    if (FLinkGrid) FLinkGrid->SetLoadGaugeIndex(Value);
}

void TVykGridLogic::SetRpmGaugeIndex(int32_t Value)
{
    FRpmGaugeIndex = Value;
    if (FLinkGrid) FLinkGrid->SetRpmGaugeIndex(Value);
}

void TVykGridLogic::SetUseTransaltionTable(bool Value)
{
    FUseTransaltionTable = Value;
    if (FLinkGrid) FLinkGrid->SetUseTransaltionTable(Value);
}

void TVykGridLogic::SetTranslationRecordType(const QString &Value)
{
    FTranslationRecordType = Value;
    if (FLinkGrid) FLinkGrid->SetTranslationRecordType(Value);
}

// ---------------------------------------------------------------- element access

uint16_t TVykGridLogic::GetBaseValue(int ACol, int ARow) const
{
    return InStore(ACol, ARow) ? FECU_BaseArray[size_t(Slot(ACol, ARow))] : 0;
}

void TVykGridLogic::SetBaseValue(int ACol, int ARow, uint16_t Value)
{
    if (!InStore(ACol, ARow)) return;
    FECU_BaseArray[size_t(Slot(ACol, ARow))] = Value;
    SetCellValue(ACol, ARow);
}

uint16_t TVykGridLogic::GetHoldValue(int ACol, int ARow) const
{
    return InStore(ACol, ARow) ? FECU_HoldBaseArray[size_t(Slot(ACol, ARow))] : 0;
}

void TVykGridLogic::SetHoldValue(int ACol, int ARow, uint16_t Value)
{
    if (InStore(ACol, ARow)) FECU_HoldBaseArray[size_t(Slot(ACol, ARow))] = Value;
}

uint16_t TVykGridLogic::GetTraceValue(int ACol, int ARow) const
{
    return InStore(ACol, ARow) ? FECU_TraceArray[size_t(Slot(ACol, ARow))] : 0;
}

void TVykGridLogic::SetTraceValue(int ACol, int ARow, uint16_t Value)
{
    if (!InStore(ACol, ARow)) return;
    uint16_t &trace = FECU_TraceArray[size_t(Slot(ACol, ARow))];
    const bool visited = trace != 0;
    trace = Value;
    if (visited != (Value != 0)) CellLookChanged(ACol, ARow);
}

QPoint TVykGridLogic::GetCoordValue(int ACol, int ARow) const
{
    return InStore(ACol, ARow) ? FECU_TraceCoord[size_t(Slot(ACol, ARow))] : QPoint();
}

void TVykGridLogic::SetCoordValue(int ACol, int ARow, QPoint Value)
{
    if (InStore(ACol, ARow)) FECU_TraceCoord[size_t(Slot(ACol, ARow))] = Value;
}

double TVykGridLogic::GetMilliSecondValue(int ACol, int ARow) const
{
    return InStore(ACol, ARow) ? FECU_MilliSecondArray[size_t(Slot(ACol, ARow))] : 0.0;
}

void TVykGridLogic::SetMilliSecondValue(int ACol, int ARow, double Value)
{
    if (InStore(ACol, ARow)) FECU_MilliSecondArray[size_t(Slot(ACol, ARow))] = Value;
}

double TVykGridLogic::CellNumberValue(int ACol, int ARow) const
{
    return quillon::StrToFloat(Cells(ACol, ARow)).value_or(0.0);
}

uint16_t TVykGridLogic::GetColumnRange(int ACol) const
{
    return ACol >= 1 && ACol <= MaxColumns ? uint16_t(FECU_ColumnRange[size_t(ACol - 1)]) : 0;
}

void TVykGridLogic::SetColumnRange(int ACol, uint16_t Value)
{
    if (ACol < 1 || ACol > MaxColumns) return;
    FECU_ColumnRange[size_t(ACol - 1)] = Value;
    SetColHeading(ACol);
}

uint16_t TVykGridLogic::GetRowRange(int ARow) const
{
    return ARow >= 1 && ARow <= MaxRows ? uint16_t(FECU_RowRange[size_t(ARow - 1)]) : 0;
}

void TVykGridLogic::SetRowRange(int ARow, uint16_t Value)
{
    if (ARow < 1 || ARow > MaxRows) return;
    FECU_RowRange[size_t(ARow - 1)] = Value;
    SetRowHeading(ARow);
}

void TVykGridLogic::ClearTrace()
{
    FECU_TraceArray.fill(0);
    for (int r = 1; r < RowCount(); ++r)
        for (int c = 1; c < ColCount(); ++c) CellLookChanged(c, r);
}

void TVykGridLogic::SetLoadTranslation(const std::vector<int32_t> &Headings, const std::vector<double> &Values)
{
    const size_t n = std::min({Headings.size(), Values.size(), size_t(TranslationPoints)});
    FtranslationHeading.fill(0);
    FtranslationValue.fill(0.0);
    std::copy_n(Headings.begin(), n, FtranslationHeading.begin());
    std::copy_n(Values.begin(), n, FtranslationValue.begin());
    FLastHeading = int(n);
}

// ---------------------------------------------------------------- counts

int TVykGridLogic::CountBreakpoints(const TGridReadHeading &Read, int Last) const
{
    int seen = 0;
    for (int i = 0; i <= Last; ++i) {
        uint16_t value = 0;
        Read(uint8_t(i), value);
        if (FAllowinsert && value == EndMarker) break;
        ++seen;
    }
    return std::max(2, seen + 1);
}

uint16_t TVykGridLogic::ReadColumnCount()
{
    Grid().SetEnabled(true);
    if (FFixedColumns) return uint16_t(ColCount());
    if (FParentGrid) return uint16_t(FParentGrid->ColCount());
    if (!FECU_ComPort || !OnReadRPMHeading) return 2;
    return uint16_t(CountBreakpoints(OnReadRPMHeading, FAllowinsert ? MaxColumns - 1 : FECU_MaxColumns - 1));
}

uint16_t TVykGridLogic::ReadRowCount()
{
    Grid().SetEnabled(true);
    if (FParentGrid) return uint16_t(FParentGrid->RowCount());
    if (!FECU_ComPort || !OnReadLoadHeading) return 2;
    return uint16_t(CountBreakpoints(OnReadLoadHeading, FAllowinsert ? MaxRows - 1 : FECU_MaxRows - 1));
}

void TVykGridLogic::RefreshCountText()
{
    SetCells(0, 0, QStringLiteral("%1/%2").arg(RowCount() - 1).arg(ColCount() - 1));
}

void TVykGridLogic::SetProgress(int Position)
{
    FProgress = Position;
    if (FECU_ProgressBar) FECU_ProgressBar->SetPosition(Position);
}

// ---------------------------------------------------------------- whole grid

bool TVykGridLogic::ReadGridFromECU()
{
    Grid().SetEnabled(true);
    if (!FECU_ComPort) {
        if (FParentGrid) {
            SetRowCount(FParentGrid->RowCount());
            if (!FFixedColumns) SetColCount(FParentGrid->ColCount());
        }
        return false;
    }
    bool all = true;
    // The unused places hold what was read, not what they held before an insertion.
    FHeldBeforeUse.clear();
    FReadingWholeGrid = true;
    {
        const TStringGrid::TUpdateScope update(Grid());
        RunReportingErrors([&] {
            if (FFixedHeadings) return;
            SetRowCount(std::min<int>({ReadRowCount(), FECU_MaxRows + 1, MaxRows + 1}));
            SetColCount(std::min<int>({ReadColumnCount(), FECU_MaxColumns + 1, MaxColumns + 1}));
            RefreshCountText();
            if (FECU_ProgressBar) FECU_ProgressBar->SetMaximum(ColCount() * RowCount());
            SetProgress(0);
            for (int c = 1; c < ColCount(); ++c) {
                ReadColumnHeading(c);
                SetProgress(FProgress + 1);
            }
            for (int r = 1; r < RowCount(); ++r) {
                ReadRowHeading(r);
                SetProgress(FProgress + 1);
            }
        });
        RunReportingErrors([&] {
            if (FFixedHeadings && FECU_ProgressBar) FECU_ProgressBar->SetMaximum(ColCount() * RowCount());
            // In the ECU's order: its row 0 first, and within a row its column 0 first.
            for (int er = 0; er < RowCount() - 1; ++er) {
                const int r = FECU_DescendingRows ? RowCount() - 1 - er : er + 1;
                for (int ec = 0; ec < ColCount() - 1; ++ec) {
                    const int c = FECU_DescendingCols ? ColCount() - 1 - ec : ec + 1;
                    all = ReadFromECU(c, r) && all;
                    SetProgress(FProgress + 1);
                }
            }
        });
        FReadingWholeGrid = false;
        RefreshChart();
        SetProgress(0);
    }
    return all;
}

void TVykGridLogic::WriteGridtoECU()
{
    if (FECU_ComPort) {
        // While a change of this map's axis is pending, the whole map joins it.
        const bool joined = !SettlePending();
        RunReportingErrors([&] {
            if (FAllowinsert || FVariableHeadings) {
                for (int c = 1; c < ColCount(); ++c) WriteColumnHeading(c, false);
                for (int r = 1; r < RowCount(); ++r) WriteRowHeading(r, false);
            }
            // The axis block; breakpoints whose places are known go with the commit below.
            if (const std::optional<uint32_t> axes = AxisBlock(); axes && FUncommittedHeadings.empty()) {
                if (joined) FAxisBlockPending = true;
                else FECU_ComPort->SetOffChipMemBlock(1, *axes);
            }
            for (int c = 1; c < ColCount(); ++c)
                for (int r = 1; r < RowCount(); ++r) WriteToECU(c, r, false);
            SetECUBlock();
        });
        // A refused edit sent nothing: the ECU is not restarted for it.
        if (FAllowinsert && !UnreadImageEditsRefused(*FECU_ComPort)) {
            if (TVykGridLogic *owner = PendingUnitOf()) owner->FResetPending = true;
            else FECU_ComPort->ForceECUReset();
        }
    }
    RefreshCountText();
}

bool TVykGridLogic::SetECUBlock()
{
    // Cells of a change the ECU still misses wait with it.
    if (!SettlePending()) {
        if (OnWriteError) OnWriteError();
        return false;
    }
    bool refused = false;
    bool ok = CommitPending(true, true, &refused);
    // The affected grid's copy goes with a commit that went, and is refused with one refused.
    if (FAffectedGrid && (ok || refused) && !FAffectedGrid->SetECUBlock()) ok = false;
    if (!ok && OnWriteError) OnWriteError();
    // The ECU took this commit: what it missed of other maps and settings goes now.
    if (ok && FECU_ComPort && FECU_ComPort->UnsentBytes() != 0) {
        const bool read = FECU_ComPort->ReadError, write = FECU_ComPort->WriteError;
        SendUnsentWork(*FECU_ComPort);
        FECU_ComPort->ReadError = read;
        FECU_ComPort->WriteError = write;
    }
    return ok;
}

bool TVykGridLogic::CommitPending(bool Cells, bool Headings, bool *Refused)
{
    std::vector<uint32_t> none;
    std::vector<uint32_t> &cells = Cells ? FUncommittedCells : none;
    std::vector<uint32_t> &headings = Headings ? FUncommittedHeadings : none;
    // Whole blocks of an image that was never read would carry its blank cells to
    // the ECU beside the changed ones: refused like a cell written to it.
    const bool refused = FECU_ComPort && !(cells.empty() && headings.empty()) && RefuseUnreadImageEdit(*FECU_ComPort);
    if (Refused) *Refused = refused;
    if (refused || !FECU_ComPort) {
        cells.clear();
        headings.clear();
        return !refused;
    }
    // The commit's blocks pass the write rule together before the first goes: refused,
    // nothing is sent and every cell stays pending.
    {
        std::vector<uint32_t> blocks;
        std::vector<std::pair<uint32_t, uint16_t>> ranges;
        AddPendingWrites(blocks, ranges, FECU_TuneMemType, cells);
        AddPendingWrites(blocks, ranges, FECU_HeadingMemType, headings);
        if (Headings)
            for (TVykGridLogic *g = FLinkGrid; g && g != this; g = g->FLinkGrid)
                if (g->FECU_ComPort) AddPendingWrites(blocks, ranges, g->FECU_HeadingMemType, g->FUncommittedHeadings);
        if (RefusedAsOne(*FECU_ComPort, blocks, ranges)) return false;
    }
    // What did not reach the ECU stays noted, and the next commit sends it again;
    // after a block the ECU did not take, the rest waits for that commit too.
    bool ok = CommitLocations(FECU_TuneMemType, cells);
    ok = ok && CommitLocations(FECU_HeadingMemType, headings);
    // A row breakpoint written here is also written by the grids along LinkGrid
    // that keep axes of their own.
    if (Headings)
        for (TVykGridLogic *g = FLinkGrid; ok && g && g != this; g = g->FLinkGrid)
            if (g->FECU_ComPort) ok = g->CommitLocations(g->FECU_HeadingMemType, g->FUncommittedHeadings);
    return ok;
}

void TVykGridLogic::NoteUncommitted(std::vector<uint32_t> &Pending, const std::optional<uint32_t> &Location)
{
    if (Location) Pending.push_back(*Location);
}

bool TVykGridLogic::CommitLocations(TECU_MemoryType Kind, std::vector<uint32_t> &Locations)
{
    if (Locations.empty()) return true;
    std::sort(Locations.begin(), Locations.end());
    Locations.erase(std::unique(Locations.begin(), Locations.end()), Locations.end());
    TVykComPort &port = *FECU_ComPort;
    // A block the ECU did not take is sent again at once. One it still did not take
    // ends the commit: an ECU that answers neither is most likely gone, and each
    // further block would hold the program as long. That block and those after it keep
    // their locations for the next commit.
    constexpr int kSends = 2;
    if (Kind == mtOffboard8 || Kind == mtOffboard16) {
        // Whole 256-byte blocks. The last byte of a word may lie in the next block.
        const auto blocksOf = [Kind](uint32_t Loc) {
            return std::pair<uint32_t, uint32_t>{Loc / 256, Kind == mtOffboard16 ? (Loc + 1) / 256 : Loc / 256};
        };
        std::vector<uint32_t> blocks;
        for (uint32_t loc : Locations) {
            blocks.push_back(blocksOf(loc).first);
            blocks.push_back(blocksOf(loc).second);
        }
        blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
        for (uint32_t b : blocks) {
            bool sent = false;
            for (int t = 0; t < kSends && !sent; ++t) {
                port.SetOffChipMemBlock(1, b * 256);
                sent = !port.ReadError;
            }
            if (!sent) {
                // Every location with a byte in this block or a later one stays.
                std::erase_if(Locations, [&](uint32_t Loc) { return blocksOf(Loc).second < b; });
                return false;
            }
        }
        Locations.clear();
        return true;
    }
    if (Kind == mtOnboard8) {
        // The bytes from the first cell to the last: a table's cells lie side by side,
        // so no word of another setting (kept in the PC's byte order) goes with them.
        bool sent = false;
        for (int t = 0; t < kSends && !sent; ++t) {
            port.SetOnChipMemBlock(uint16_t(Locations.back() - Locations.front() + 1), Locations.front());
            sent = !port.ReadError;
        }
        if (!sent) return false;
    }
    Locations.clear();
    return true;
}

// ---------------------------------------------------------------- one cell

bool TVykGridLogic::ReadFromECU(int ACol, int ARow)
{
    Grid().SetEnabled(true);
    if (!FECU_ComPort || !IsDataCell(ACol, ARow) || !InStore(ACol, ARow)) return false;
    uint16_t raw = 0;
    bool ok = false;
    RunReportingErrors([&] {
        if (!OnReadFromECU) return;
        OnReadFromECU(uint8_t(EcuColumn(ACol)), uint8_t(EcuRow(ARow)), raw);
        ok = !LinkReadError();
    });
    const uint16_t value = ok ? raw : 0;  // a failed read shows 0
    FECU_HoldBaseArray[size_t(Slot(ACol, ARow))] = value;
    SetBaseValue(ACol, ARow, value);
    if (!FReadingWholeGrid) RefreshChart();
    return ok;
}

int TVykGridLogic::ShowTakenCells(const std::function<bool(uint32_t Location)> &Taken)
{
    if (!FECU_ComPort || !OnCellLocation || !OnReadFromECU) return 0;
    if (FECU_TuneMemType != mtOffboard8 && FECU_TuneMemType != mtOffboard16) return 0;
    int shown = 0;
    for (int r = 1; r < RowCount(); ++r)
        for (int c = 1; c < ColCount(); ++c) {
            if (!IsDataCell(c, r) || !InStore(c, r)) continue;
            const std::optional<uint32_t> at = OnCellLocation(uint8_t(EcuColumn(c)), uint8_t(EcuRow(r)));
            if (!at || !(Taken(*at) || (FECU_TuneMemType == mtOffboard16 && Taken(*at + 1)))) continue;
            if (ReadFromECU(c, r)) ++shown;
        }
    return shown;
}

uint16_t TVykGridLogic::ReadECUValue(int ACol, int ARow)
{
    if (!FECU_ComPort || !IsDataCell(ACol, ARow) || !OnReadFromECU) return 0;
    uint16_t raw = 0;
    bool ok = false;
    RunReportingErrors([&] {
        OnReadFromECU(uint8_t(EcuColumn(ACol)), uint8_t(EcuRow(ARow)), raw);
        ok = !LinkReadError();
    });
    return ok ? raw : 0;
}

bool TVykGridLogic::WriteToECU(int ACol, int ARow, bool UpdateECU)
{
    if (!FECU_ComPort || FReadOnly) return false;
    // A cell of a map whose change of rows or columns the ECU still misses belongs to
    // the new layout: it joins that change (where its place is known), which is then
    // sent with it (so a cell that mends a refused change sends it).
    bool joined = false;
    if (UpdateECU) {
        if (OnCellLocation && ChangePending()) {
            UpdateECU = false;
            joined = true;
        } else {
            (void)SettlePending();
        }
    }
    bool ok = false;
    RunReportingErrors([&] {
        if (IsDataCell(ACol, ARow) && Grid().Enabled() && OnWritetoECU) {
            OnWritetoECU(uint8_t(EcuColumn(ACol)), uint8_t(EcuRow(ARow)), GetBaseValue(ACol, ARow), UpdateECU);
            ok = !LinkWriteError();
            if (!UpdateECU && OnCellLocation)
                NoteUncommitted(FUncommittedCells, OnCellLocation(uint8_t(EcuColumn(ACol)), uint8_t(EcuRow(ARow))));
        }
        // The affected grid's copy counts: a skipped or failed cell there fails this write.
        if (FAffectedGrid && !FAffectedGrid->SetECUValue(ACol, ARow, UpdateECU)) ok = false;
    });
    if (joined && !SettlePending()) ok = false;
    if (!ok && OnWriteError) OnWriteError();
    return ok;
}

bool TVykGridLogic::SetECUValue(int ACol, int ARow, bool UpdateECU)
{
    if (!IsDataCell(ACol, ARow) || !InStore(ACol, ARow)) return false;
    const std::optional<int> raw = CellTextToRaw(ACol, ARow, Cells(ACol, ARow));
    if (!raw) return false;  // nothing to carry over from a text that is no number
    SetBaseValue(ACol, ARow, uint16_t(ClampToLimits(*raw)));
    return WriteToECU(ACol, ARow, UpdateECU);
}

TValueRange TVykGridLogic::CellRange() const
{
    if (FECU_UpperLimit > FECU_LowerLimit) return {double(FECU_LowerLimit), double(FECU_UpperLimit)};
    return FCellKindRange;
}

QString TVykGridLogic::CellOutsideTip(int ACol, int ARow) const
{
    if (!IsDataCell(ACol, ARow) || !InStore(ACol, ARow)) return {};
    const uint16_t raw = GetBaseValue(ACol, ARow);
    if (CellRange().Contains(raw) || (raw == 0 && FCellTakesBlank)) return {};
    const std::optional<QString> message = HeldMessage([&] { ReportOutOfRange(ACol, ARow); });
    return message ? OutsideRangeTip(*message) : QString();
}

bool TVykGridLogic::CellUnsent(int ACol, int ARow) const
{
    return OnCellUnsent && IsDataCell(ACol, ARow) && OnCellUnsent(uint8_t(EcuColumn(ACol)), uint8_t(EcuRow(ARow)));
}

int TVykGridLogic::UnsentCells() const
{
    if (!OnCellUnsent) return 0;
    int n = 0;
    for (int r = 1; r < RowCount(); ++r)
        for (int c = 1; c < ColCount(); ++c) n += CellUnsent(c, r) ? 1 : 0;
    return n;
}

bool TVykGridLogic::HeadingUnsent(int ACol, int ARow) const
{
    if (ARow == 0 && FixedRows() > 0 && ACol >= 1 && ACol < ColCount())
        return OnRPMHeadingUnsent && !FFixedColumns && OnRPMHeadingUnsent(uint8_t(ACol - 1), 0);
    if (ACol == 0 && ARow >= FixedRows() && ARow >= 1 && ARow < RowCount())
        return OnLoadHeadingUnsent && OnLoadHeadingUnsent(uint8_t(EcuRow(ARow)), 0);
    return false;
}

int TVykGridLogic::UnsentBreakpoints() const
{
    // A linked grid shows its owner's axes: they count once, with the owner.
    if (FParentGrid) return 0;
    int n = 0;
    for (int c = 1; c < ColCount(); ++c) n += HeadingUnsent(c, 0) ? 1 : 0;
    for (int r = 1; r < RowCount(); ++r) n += HeadingUnsent(0, r) ? 1 : 0;
    return n;
}

int TVykGridLogic::ClampToLimits(int Value) const { return CellRange().ClampRaw(Value); }

double TVykGridLogic::ShownValue(int ACol, int ARow, int Raw) const
{
    double value = Raw;
    if (OnCalcCellValue) OnCalcCellValue(ACol, ARow, Raw, value);
    return value;
}

void TVykGridLogic::ReportOutOfRange(int ACol, int ARow) const
{
    const TValueRange range = CellRange();
    if (!FMilliseconds) {
        quillon::Dialogs().Error(RangeErrorText(range));
        return;
    }
    const double a = ShownValue(ACol, ARow, int(range.Min)), b = ShownValue(ACol, ARow, int(range.Max));
    quillon::Dialogs().Error(RangeErrorText(quillon::FormatFloat(FECU_CellDisplay, std::min(a, b)).trimmed(),
                                            quillon::FormatFloat(FECU_CellDisplay, std::max(a, b)).trimmed()));
}

std::optional<int> TVykGridLogic::CellTextToRaw(int ACol, int ARow, const QString &Text) const
{
    if (FMilliseconds && OnUnCalcCellValue) {
        // Text that is no number, or one the screen's conversion cannot take as a value
        // of the cell, is no value: the caller reports it. A conversion that refuses a
        // number with its range (ERangeError) is passed on.
        if (!quillon::StrToFloat(Text.trimmed())) return std::nullopt;
        int value = 0;
        try {
            OnUnCalcCellValue(ACol, ARow, Text, value);
        } catch (const ERangeError &) {
            throw;
        } catch (const std::exception &) {
            return std::nullopt;
        }
        return value;
    }
    // Decimal digits only: "$FF" or "0x10" in a pasted text are not numbers here.
    const QString t = Text.trimmed();
    int digits = 0;
    for (int i = 0; i < t.size(); ++i) {
        if (i == 0 && (t[i] == u'+' || t[i] == u'-')) continue;
        if (t[i] < u'0' || t[i] > u'9') return std::nullopt;
        ++digits;
    }
    if (digits == 0 || digits > 9) return std::nullopt;
    return t.toInt();
}

// ---------------------------------------------------------------- breakpoints

uint16_t TVykGridLogic::ReadColumnHeading(int ACol)
{
    if (FFixedHeadings || ACol < 1 || ACol > MaxColumns) return EndMarker;
    uint16_t value = EndMarker;
    if (FParentGrid) {
        if (FFixedColumns) {
            int fixed = 0;
            if (OnGetColumnHeading) OnGetColumnHeading(ACol, fixed);
            value = uint16_t(fixed);
        } else {
            value = FParentGrid->GetColumnRange(ACol);
        }
        SetColumnRange(ACol, value);
    } else if (FECU_ComPort) {
        value = 0;
        if (OnReadRPMHeading) OnReadRPMHeading(uint8_t(ACol - 1), value);
        SetColumnRange(ACol, value);
    }
    if (FLinkGrid) FLinkGrid->ReadColumnHeading(ACol);
    return value;
}

uint16_t TVykGridLogic::ReadRowHeading(int ARow)
{
    if (FFixedHeadings || !FECU_ComPort || ARow < 1 || ARow > MaxRows) return EndMarker;
    uint16_t value = 0;
    if (FParentGrid) value = FParentGrid->GetRowRange(ARow);
    else if (OnReadLoadHeading) OnReadLoadHeading(uint8_t(EcuRow(ARow)), value);
    SetRowRange(ARow, value);
    if (FLinkGrid) FLinkGrid->ReadRowHeading(ARow);
    return value;
}

// The end marker goes just past the last breakpoint, so that a later count read of a
// variable axis stops there. It is written whenever that place exists on the ECU.
bool TVykGridLogic::WriteColumnHeading(int ACol, bool UpdateECU)
{
    if (FParentGrid || !FECU_ComPort || !Grid().Enabled() || !OnWriteRPMHeading) return false;
    if (ACol < 1 || ACol > MaxColumns) return false;
    const auto note = [&](int Index) {
        if (!UpdateECU && OnRPMHeadingLocation) NoteUncommitted(FUncommittedHeadings, OnRPMHeadingLocation(uint8_t(Index)));
    };
    OnWriteRPMHeading(uint8_t(ACol - 1), GetColumnRange(ACol), UpdateECU);
    bool ok = !LinkWriteError();
    note(ACol - 1);
    // Past a breakpoint the ECU did not take, the marker is not sent: the unit sends the
    // whole axis again. The breakpoint counts as written once the marker is too.
    const int count = ColCount() - 1;
    if ((ok || !UpdateECU) && count < FECU_MaxColumns && (FECU_DescendingCols || ACol == count)) {
        OnWriteRPMHeading(uint8_t(count), EndMarker, UpdateECU);
        ok = ok && !LinkWriteError();
        note(count);
    }
    return ok;
}

bool TVykGridLogic::WriteAxisEnd(bool Columns)
{
    if (FParentGrid || !FECU_ComPort) return false;
    const int count = Columns ? ColCount() - 1 : RowCount() - 1;
    // An axis that fills every place the ECU has needs no marker.
    if (count >= (Columns ? FECU_MaxColumns : FECU_MaxRows)) return true;
    if (Columns) {
        if (!OnWriteRPMHeading) return false;
        OnWriteRPMHeading(uint8_t(count), EndMarker, true);
    } else {
        if (!OnWriteLoadHeading) return false;
        OnWriteLoadHeading(uint8_t(count), EndMarker, true);
    }
    return !LinkWriteError();
}

bool TVykGridLogic::WriteRowHeading(int ARow, bool UpdateECU)
{
    if (FParentGrid) return false;
    Grid().SetEnabled(true);
    if (!FECU_ComPort || ARow < 1 || ARow > MaxRows) return false;
    bool ok = false;
    if (OnWriteLoadHeading) {
        const auto note = [&](int Index) {
            if (!UpdateECU && OnLoadHeadingLocation)
                NoteUncommitted(FUncommittedHeadings, OnLoadHeadingLocation(uint8_t(Index)));
        };
        OnWriteLoadHeading(uint8_t(EcuRow(ARow)), GetRowRange(ARow), UpdateECU);
        ok = !LinkWriteError();
        note(EcuRow(ARow));
        const int count = RowCount() - 1;
        if ((ok || !UpdateECU) && count < FECU_MaxRows && (FECU_DescendingRows || ARow == count)) {
            OnWriteLoadHeading(uint8_t(count), EndMarker, UpdateECU);
            ok = ok && !LinkWriteError();
            note(count);
        }
    }
    if (FLinkGrid) FLinkGrid->WriteRowHeading(ARow, UpdateECU);
    return ok;
}

// ---------------------------------------------------------------- texts

QString TVykGridLogic::ZeroCellText() const
{
    return FMilliseconds ? quillon::FormatFloat(FECU_CellDisplay, 0.0) : QStringLiteral("0000");
}

void TVykGridLogic::SetCellValue(int ACol, int ARow)
{
    if (!IsDataCell(ACol, ARow) || !InStore(ACol, ARow)) return;
    const uint16_t raw = FECU_BaseArray[size_t(Slot(ACol, ARow))];
    FECU_MilliSecondArray[size_t(Slot(ACol, ARow))] = ShownValue(ACol, ARow, raw);
    SetCells(ACol, ARow, CellTextOf(ACol, ARow, raw));
}

QString TVykGridLogic::CellTextOf(int ACol, int ARow, int Raw) const
{
    const double value = ShownValue(ACol, ARow, Raw);
    if (!FMilliseconds) return quillon::FormatFloat(QStringLiteral("0000"), Raw);
    if (!OnUnCalcCellValue) return quillon::FormatFloat(FECU_CellDisplay, value);
    // Entered again unchanged, the text stores the same raw value: where the format's
    // text would read back as another one, the cell shows the nearest text that does.
    const auto back = [this, ACol, ARow](const QString &Text) -> std::optional<int64_t> {
        try {
            if (const std::optional<int> typed = CellTextToRaw(ACol, ARow, Text)) return *typed;
        } catch (const std::exception &) {
        }
        return std::nullopt;
    };
    return ReadingBackText(value, FECU_CellDisplay, Raw, back);
}

QString TVykGridLogic::ValueTextOf(int ACol, int ARow, int Raw) const
{
    // A raw cell's text pads its digits; told in a sentence, the number alone.
    return FMilliseconds ? CellTextOf(ACol, ARow, Raw).trimmed() : QString::number(Raw);
}

QString TVykGridLogic::CellRangeTextOf(int ACol, int ARow, int Low, int High) const
{
    QString low = ValueTextOf(ACol, ARow, Low), high = ValueTextOf(ACol, ARow, High);
    // A conversion that runs the other way shows the high raw end as the low value.
    if (ShownValue(ACol, ARow, Low) > ShownValue(ACol, ARow, High)) std::swap(low, high);
    return QStringLiteral("%1 to %2").arg(low, high);
}

QString TVykGridLogic::ColHeadingTextOf(int ACol, uint16_t Raw) const
{
    double colValue = 0, rowValue = Raw;
    if (OnCalcHeadingValue) OnCalcHeadingValue(uint16_t(ACol), 0, 0, Raw, colValue, rowValue);
    QString text = quillon::FormatFloat(QStringLiteral("###0"), rowValue);
    if (OnFormatColHeading) OnFormatColHeading(ACol, Raw, rowValue, text);
    return text;
}

QString TVykGridLogic::RowHeadingTextOf(int ARow, uint16_t Raw) const
{
    if (FUseTransaltionTable) return quillon::FloatToStr(TranslateLoad(Raw));
    double colValue = 0, rowValue = Raw;
    if (OnCalcHeadingValue) OnCalcHeadingValue(0, uint16_t(ARow), 0, Raw, colValue, rowValue);
    QString text = quillon::FormatFloat(FECU_RowlHeadingDisplay, rowValue);
    if (OnFormatRowHeading) OnFormatRowHeading(ARow, Raw, rowValue, text);
    return text;
}

int TVykGridLogic::GridColumnOf(int EcuColumn) const
{
    const int c = FECU_DescendingCols ? ColCount() - 1 - EcuColumn : EcuColumn + 1;
    return c >= 1 && c < ColCount() ? c : -1;
}

int TVykGridLogic::GridRowOf(int EcuRow) const
{
    const int r = FECU_DescendingRows ? RowCount() - 1 - EcuRow : EcuRow + 1;
    return r >= 1 && r < RowCount() ? r : -1;
}

void TVykGridLogic::SetColHeading(int ACol)
{
    if (ACol < 1 || ACol >= ColCount() || ACol > MaxColumns) return;
    const uint16_t bp = GetColumnRange(ACol);
    if (bp == EndMarker) return;
    double colValue = 0, rowValue = bp;
    if (OnCalcHeadingValue) OnCalcHeadingValue(uint16_t(ACol), 0, 0, bp, colValue, rowValue);
    QString text = quillon::FormatFloat(QStringLiteral("###0"), rowValue);
    if (OnFormatColHeading) OnFormatColHeading(ACol, bp, rowValue, text);
    SetCells(ACol, 0, text);
    if (FLinkGrid && !FChainQuiet) FLinkGrid->SetColHeading(ACol);
}

void TVykGridLogic::SetColHeading_A(int ACol)
{
    if (FFixedHeadings || ACol < 1 || ACol > MaxColumns) return;
    if (ColCount() <= ACol) SetColCount(ACol + 1);
    const uint16_t bp = GetColumnRange(ACol);
    double colValue = 0, rowValue = bp;
    if (OnCalcHeadingValue) OnCalcHeadingValue(uint16_t(ACol), 0, 0, bp, colValue, rowValue);
    QString text = quillon::FormatFloat(QStringLiteral("###0"), rowValue);
    if (OnFormatColHeading) OnFormatColHeading(ACol, bp, rowValue, text);
    SetCells(ACol, 0, QString::number(bp));
}

void TVykGridLogic::SetRowHeading(int ARow)
{
    if (ARow < 1 || ARow > MaxRows) return;
    if (RowCount() <= ARow) SetRowCount(ARow + 1);
    const uint16_t bp = GetRowRange(ARow);
    if (bp == EndMarker) return;
    QString text;
    if (FUseTransaltionTable) {
        text = quillon::FloatToStr(TranslateLoad(bp));
    } else {
        double colValue = 0, rowValue = bp;
        if (OnCalcHeadingValue) OnCalcHeadingValue(0, uint16_t(ARow), 0, bp, colValue, rowValue);
        text = quillon::FormatFloat(FECU_RowlHeadingDisplay, rowValue);
        if (OnFormatRowHeading) OnFormatRowHeading(ARow, bp, rowValue, text);
    }
    SetCells(0, ARow, text);
    if (FLinkGrid && !FChainQuiet) FLinkGrid->SetRowHeading(ARow);
}

void TVykGridLogic::RefreshGrid()
{
    {
        const TStringGrid::TUpdateScope update(Grid());
        for (int r = 1; r < RowCount(); ++r)
            for (int c = 1; c < ColCount(); ++c) SetCellValue(c, r);
        for (int c = 1; c < ColCount(); ++c) SetColHeading(c);
        for (int r = 1; r < RowCount(); ++r) SetRowHeading(r);
    }
    if (FLinkGrid) FLinkGrid->RefreshGrid();
}

void TVykGridLogic::RefreshChart()
{
    if (FDisplayChart) FillChart(*FDisplayChart);
}

double TVykGridLogic::ColHeadingValue(int ACol) const
{
    double colValue = GetColumnRange(ACol), rowValue = GetRowRange(Row());
    if (OnCalcHeadingValue)
        OnCalcHeadingValue(uint16_t(ACol), uint16_t(Row()), GetColumnRange(ACol), GetRowRange(Row()), colValue, rowValue);
    return colValue;
}

double TVykGridLogic::RowHeadingValue(int ARow) const
{
    double colValue = GetColumnRange(Col()), rowValue = GetRowRange(ARow);
    if (OnCalcHeadingValue)
        OnCalcHeadingValue(uint16_t(Col()), uint16_t(ARow), GetColumnRange(Col()), GetRowRange(ARow), colValue, rowValue);
    return rowValue;
}

double TVykGridLogic::TranslateLoad(uint16_t ECULoad) const
{
    const int load = std::min<int>(ECULoad, 1023);
    if (FLastHeading == 0) return load;
    int i = FLastHeading - 1;
    while (i > 0 && FtranslationHeading[size_t(i)] > load) --i;
    // Below the first heading, at the last one, or on a step of no width: the value of
    // that heading (the last heading has no step after it).
    if (FtranslationHeading[size_t(i)] > load || i == FLastHeading - 1) return FtranslationValue[size_t(i)];
    const int width = FtranslationHeading[size_t(i + 1)] - FtranslationHeading[size_t(i)];
    if (width <= 0) return FtranslationValue[size_t(i)];
    const double step = FtranslationValue[size_t(i + 1)] - FtranslationValue[size_t(i)];
    return FtranslationValue[size_t(i)] + double(quillon::Round(double(load - FtranslationHeading[size_t(i)]) * step / width));
}

// ---------------------------------------------------------------- headings

bool TVykGridLogic::HeadingFits(const uint32_t *Range, int Index, int Count, uint16_t Value, bool Descending)
{
    // Index is 1-based; Range[0] is breakpoint 1.
    const auto inOrder = [Descending](uint32_t Lower, uint32_t Upper) {
        return Descending ? Upper <= Lower : Upper >= Lower;
    };
    if (Index > 1 && !inOrder(Range[Index - 2], Value)) return false;
    if (Index < Count && !inOrder(Value, Range[Index])) return false;
    return true;
}

std::pair<uint16_t, uint16_t> TVykGridLogic::HeadingBases(int ACol, int ARow, double ColValue, double RowValue) const
{
    uint16_t colBase = uint16_t(std::clamp<int64_t>(quillon::Round(ColValue), 0, 0xFFFF));
    uint16_t rowBase = uint16_t(std::clamp<int64_t>(quillon::Round(RowValue), 0, 0xFFFF));
    if (OnUnCalcHeadingValue) OnUnCalcHeadingValue(ACol, ARow, ColValue, RowValue, colBase, rowBase);
    return {colBase, rowBase};
}

bool TVykGridLogic::SetHeadings(double ColValue, double RowValue)
{
    return SetHeadings(std::optional<double>(ColValue), std::optional<double>(RowValue));
}

bool TVykGridLogic::SetHeadings(std::optional<double> ColValue, std::optional<double> RowValue)
{
    // Nothing changed: nothing is written, not even the breakpoint as it reads back.
    if (!ColValue && !RowValue) return true;
    const int c = Col(), r = Row();
    // A breakpoint not given is not converted back: its shown value may read back as
    // another raw value, and it keeps the one it has.
    const double colShown = ColValue.value_or(ColHeadingValue(c)), rowShown = RowValue.value_or(RowHeadingValue(r));
    auto [colBase, rowBase] = HeadingBases(c, r, colShown, rowShown);
    if (!ColValue) colBase = GetColumnRange(c);
    if (!RowValue) rowBase = GetRowRange(r);
    // Checked before anything reaches the ECU: a variable axis out of order is never written.
    if (FAllowinsert &&
        ((ColValue && !HeadingFits(FECU_ColumnRange.data(), c, ColCount() - 1, colBase, FECU_DescendingCols)) ||
         (RowValue && !HeadingFits(FECU_RowRange.data(), r, RowCount() - 1, rowBase, FECU_DescendingRows)))) {
        quillon::Dialogs().Warning(OutOfSequenceText());
        return false;
    }
    if (ColValue) SetColumnRange(c, colBase);
    if (RowValue) SetRowRange(r, rowBase);
    // While a change of this axis is pending, the new breakpoints go with it;
    // otherwise at once. A breakpoint refused or not taken by the ECU is reported to
    // the grid as a cell's is, and one not taken is kept pending and sent again.
    const bool joined = !SettlePending();
    const bool rowOk = !RowValue || (!joined && WriteRowHeading(r, true));
    const bool colOk = !ColValue || (!joined && WriteColumnHeading(c, true));
    if (FECU_ComPort && !FParentGrid && ((OnWriteLoadHeading && !rowOk) || (OnWriteRPMHeading && !colOk))) {
        if (!UnreadImageEditsRefused(*FECU_ComPort)) NoteAxesPending();
        if (OnWriteError) OnWriteError();
    }
    for (TVykGridLogic *g = FLinkGrid; g; g = g->FLinkGrid) {
        // A grid that takes its axes from a parent shows the very breakpoints the ECU
        // now holds (its own conversion may read the values otherwise); columns of its
        // own (temperatures) keep theirs.
        const auto [linkCol, linkRow] =
            g->FParentGrid ? std::pair(colBase, rowBase) : g->HeadingBases(c, r, colShown, rowShown);
        if (ColValue && !g->FFixedColumns) g->SetColumnRange(c, linkCol);
        if (RowValue) g->SetRowRange(r, linkRow);
    }
    return true;
}

int TVykGridLogic::CheckGridheadings()
{
    if (!FAllowinsert) return 0;
    for (int c = 2; c < ColCount() && c <= MaxColumns; ++c) {
        const uint16_t left = GetColumnRange(c - 1), here = GetColumnRange(c);
        if (FECU_DescendingCols ? here > left : here < left) {
            SetCol(c);
            return 1;
        }
    }
    for (int r = 2; r < RowCount() && r <= MaxRows; ++r) {
        const uint16_t upper = GetRowRange(r - 1), here = GetRowRange(r);
        if (FECU_DescendingRows ? here > upper : here < upper) {
            SetRow(r);
            return 2;
        }
    }
    return 0;
}

void TVykGridLogic::TellHeadingsChanged()
{
    if (!FECU_ComPort) return;
    // Breakpoints that wait with a pending change of the axis (the ECU away, another
    // ECU answering, a refusal to mend) are told of when that change lands.
    if (TVykGridLogic *owner = PendingUnitOf()) {
        owner->FHeadingsTellPending = true;
        return;
    }
    // Refused for an image never read: nothing went, and there is nothing to tell.
    if (UnreadImageEditsRefused(*FECU_ComPort)) return;
    if (FECU_ComPort->TellHeadingsChanged()) return;
    // The ECU took the breakpoints but not the word of them (gone meanwhile): owed as
    // a change of the axis, told at its next commit.
    MarkUnitPending();
    if (TVykGridLogic *owner = PendingUnitOf()) owner->FHeadingsTellPending = true;
}

} // namespace quillon::bound
