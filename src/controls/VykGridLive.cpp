// The map grid's live point: where the engine's operating point lies on the map, for
// the cursor (CellPosition) and the cross-hairs.
//
// Cells count as centred on their breakpoints: a live point moves to the next column
// (row) once it passes the value half-way between two breakpoints, and past the last
// breakpoint the boundary lies half-way to the axis maximum. Both axes are placed the
// same way in value order; on a descending row axis (row 1 holds the highest
// breakpoint) the pixels are mirrored. A point below the lowest breakpoint sits on the
// lowest cell, one past the last boundary on the last cell.
#include <algorithm>
#include <exception>

#include "VykComPort.h"
#include "VykGridLogic.h"
#include "platform/NumberFormat.h"

namespace quillon::bound {

namespace {

// A point on one axis: the cell (in value order, from 1) and its pixel counted from
// the low-value edge of the axis.
struct TAxisPlace
{
    int Cell = 1;
    int Pos = 0;
};

// Breakpoint k (1..Count) of an axis in value order.
using TBreakpoint = std::function<double(int k)>;

// The highest cell whose breakpoint lies below Value + 1; 0 when none does.
int FoundCell(int Count, const TBreakpoint &Bp, double Value)
{
    for (int k = Count; k >= 1; --k)
        if (Bp(k) < Value + 1) return k;
    return 0;
}

// The cursor's and the cross-hair's placement, cells centred on their breakpoints.
TAxisPlace PlaceCentred(int Count, const TBreakpoint &Bp, double Value, double Max, int Size)
{
    int i = FoundCell(Count, Bp, Value);
    const int half = Size / 2;
    int pos = 0;
    if (i == 0 || Value < Bp(i)) {
        // Below the cell's own breakpoint (below every breakpoint: the lowest cell).
        i = std::max(i, 1);
        pos = (i - 1) * Size + half;
    } else {
        const double next = i < Count ? Bp(i + 1) : Max;
        const double boundary = Bp(i) + double(quillon::Round((next - Bp(i)) / 2.0));
        const double span = boundary - Bp(i);
        const double f = span < 1 ? 1.0 : (span - double(quillon::Trunc(boundary - Value))) / span;
        pos = (i - 1) * Size + half + int(quillon::Round(f * half));
    }
    pos = std::clamp(pos, 0, Count * Size - 1);
    return {pos / Size + 1, pos};
}

// The absolute cross-hair: inside the cell of the breakpoint below the point, at the
// point's share of the step to the next breakpoint (the axis maximum past the last).
TAxisPlace PlaceAbsolute(int Count, const TBreakpoint &Bp, double Value, double Max, int Size)
{
    const int i = std::max(FoundCell(Count, Bp, Value), 1);
    const double next = i < Count ? Bp(i + 1) : Max;
    const double step = next - Bp(i);
    const double f = step > 0 ? std::clamp((Value - Bp(i)) / step, 0.0, 1.0) : 0.0;
    const int left = (i - 1) * Size;
    return {i, std::clamp(left + int(quillon::Round(Size * f)), left, left + Size - 1)};
}

} // namespace

TLivePoint TVykGridLogic::LocateLivePoint(double ColVal, double RowVal, bool Absolute) const
{
    TLivePoint p;
    const int cols = ColCount() - 1, rows = RowCount() - 1;
    if (cols < 1 || rows < 1) return p;
    const int width = DefaultColWidth(), height = DefaultRowHeight();
    const auto place = Absolute ? PlaceAbsolute : PlaceCentred;

    const TAxisPlace x = place(cols, [this](int k) { return double(GetColumnRange(k)); }, ColVal, FECU_ColMaxValue, width);
    p.Col = x.Cell;
    p.X = x.Pos;

    // Rows in value order: on a descending axis the lowest breakpoint is the last row.
    const bool down = FECU_DescendingRows;
    const TAxisPlace y = place(
        rows, [this, rows, down](int k) { return double(GetRowRange(down ? rows + 1 - k : k)); }, RowVal,
        FECU_RowMaxValue, height);
    p.Row = down ? rows + 1 - y.Cell : y.Cell;
    p.Y = down ? rows * height - 1 - y.Pos : y.Pos;
    p.Absolute = Absolute;
    return p;
}

void TVykGridLogic::CellPosition(double ColVal, double RowVal)
{
    if (ColCount() > 1 && RowCount() > 1) {
        const TLivePoint p = LocateLivePoint(ColVal, RowVal, false);
        Grid().SetCurrent(p.Col, p.Row);
        SetTraceValue(Col(), Row(), uint16_t(GetTraceValue(Col(), Row()) + 1));
    }
    if (FLinkGrid) FLinkGrid->CellPosition(ColVal, RowVal);
}

void TVykGridLogic::DropLivePoint()
{
    FLivePoint = {};
    FLiveDropped = true;
}

bool TVykGridLogic::UpdateLivePoint()
{
    TLivePoint p;
    // After the ECU was lost nothing shows until the link has one again.
    if (FLiveDropped && FECU_ComPort && FECU_ComPort->UnitAttached()) FLiveDropped = false;
    if (FLiveDropped) {
        const bool moved = !(p == FLivePoint);
        FLivePoint = p;
        return moved;
    }
    // While auto-tuning the centre flags are needed whether cross-hairs show or not.
    if (FECU_ComPort && (FchHorizontal || FchVertical || FAutoTuning) && ColCount() > 1 && RowCount() > 1) {
        try {
            const double speed = FECU_ComPort->ReadGaugeData(FRpmGaugeIndex);
            double colRaw = 0;
            if (OnGetRawColumnValue) OnGetRawColumnValue(speed, colRaw);
            else colRaw = FECU_ComPort->UnCalcRPM(speed, FLoadSource);
            const double load = FECU_ComPort->ReadGaugeData(FLoadGaugeIndex);
            double rowRaw = 0;
            if (OnGetRawRowValue) OnGetRawRowValue(load, rowRaw);
            else rowRaw = FECU_ComPort->UnCalcLoad(load, FLoadSource);
            p = LocateLivePoint(colRaw, rowRaw, FchAbsolute);
        } catch (const std::exception &) {
            return false;  // the marks stay where they were
        }
        p.Shown = FchHorizontal || FchVertical;
        p.Horizontal = FchHorizontal;
        p.Vertical = FchVertical;
        p.Framed = FAutoTuning;
        if (FAutoTuning) {
            const int width = DefaultColWidth(), height = DefaultRowHeight();
            const int inX = p.X - (p.Col - 1) * width, inY = p.Y - (p.Row - 1) * height;
            FColumnCenter = inX >= width / 4 && inX <= width - width / 4;
            FRowCenter = inY >= height / 4 && inY <= height - height / 4;
        }
    }
    const bool moved = !(p == FLivePoint);
    FLivePoint = p;
    return moved;
}

} // namespace quillon::bound
