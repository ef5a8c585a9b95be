#include "FuelAdjust.h"

#include <algorithm>

#include "NumberFormat.h"

namespace quillon::tuning {

double RescaleFactor(uint16_t PreviousScale, uint16_t NewScale)
{
    return NewScale == 0 ? 0.0 : double(PreviousScale) / NewScale;
}

QString SaturationText(int Cells)
{
    return QStringLiteral("Can not change. This will cause %1 load points to saturate").arg(Cells);
}

double TrimFactor(int ItemIndex) { return ItemIndex / 100.0; }

TFuelHeadingLimits HeadingLimits(const THeadingAxes &A, int ACol, int ARow)
{
    TFuelHeadingLimits l;
    const int lastCol = A.ColCount - 1, lastRow = A.RowCount - 1;
    // The first speed lies between 0 and the second (the column maximum when alone):
    // the form shows it as it shows every other.
    l.ColMin = ACol >= 2 ? A.ColShown(ACol - 1) : 0;
    l.ColMax = ACol < lastCol ? A.ColShown(ACol + 1) : A.ColMaxShown;
    l.ColValue = A.ColShown(ACol);
    if (ARow < lastRow) {
        l.RowMin = A.RowShown(ARow + 1);
        l.RowMax = ARow < 2 ? A.RowMaxShown : A.RowShown(ARow - 1);
    } else {
        // The lowest load: from raw 0 up to the row above (the top one alone: the maximum).
        l.RowMin = A.RowZeroShown;
        l.RowMax = ARow >= 2 ? A.RowShown(ARow - 1) : A.RowMaxShown;
    }
    l.RowValue = A.RowShown(ARow);
    return l;
}

TLoadRange NewGridLoadRange(uint16_t Version, uint8_t LoadType, int32_t LoadSource, int PressUnit, double RowHeadInc)
{
    // kPa, psi, bar, inHg.
    const TLoadRange low[] = {{-100, 400}, {-14.5038, 58.0152}, {-1, 4}, {-29.53, 118.12}};
    const TLoadRange high[] = {{-100, 900}, {-14.5038, 130.5342}, {-1, 9}, {-29.53, 265.77}};
    const int u = PressUnit >= 0 && PressUnit <= 3 ? PressUnit : 0;
    if (Version >= 15) {
        if (LoadType <= 1) return low[u];
        if (LoadType == 2) return high[u];
        return {0, RowHeadInc * 1000};
    }
    if (LoadSource == 0) return low[0];
    if (LoadSource >= 1 && LoadSource <= 9) return {0, 1024};
    return {0, RowHeadInc * 1000};
}

std::optional<TFuelNewGridEnds> NewGridEnds(double HighestSpeed, uint16_t ColMax, double HighestLoad, const TLoadAxis &Axis,
                                        int Cols, int Rows, bool CreateCols, bool CreateRows)
{
    TFuelNewGridEnds e;
    e.Speed = uint16_t(std::clamp<int64_t>(quillon::Trunc(HighestSpeed), 0, ColMax > 0 ? ColMax : 0xFFFE));
    e.Load = LoadHeadingRaw(Axis, HighestLoad);
    // A count below 2 is the map's to refuse (it says how many it takes).
    if (CreateCols && Cols >= 2 && e.Speed / (Cols - 1) == 0) return std::nullopt;
    if (CreateRows && Rows >= 2 && e.Load / (Rows - 1) == 0) return std::nullopt;
    return e;
}

} // namespace quillon::tuning
