#pragma once
// The fuel map adjustments' decisions, apart from the screen: the factor of a
// re-scale to a new injector scale, the refusal of a change that would saturate
// cells, the guards' texts for inserting and removing breakpoints, the limits of the
// heading editor, and the range and end breakpoints of a new tuning grid.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "FuelScreenLogic.h"

namespace quillon::tuning {

// Previous scale / new scale; 0 for a new scale of 0.
double RescaleFactor(uint16_t PreviousScale, uint16_t NewScale);
QString SaturationText(int Cells);
// A fuel-trim item as a factor: item 100 (0 %) is 1, item 0 (-100 %) is 0.
double TrimFactor(int ItemIndex);

// The heading editor's limits and proposal for cell (c, r) of a map whose columns
// ascend and rows descend (highest load on top), every value as shown.
struct TFuelHeadingLimits
{
    double ColMin = 0, ColMax = 0, ColValue = 0;
    double RowMin = 0, RowMax = 0, RowValue = 0;
};
struct THeadingAxes
{
    int ColCount = 0;  // grid counts, headings included
    int RowCount = 0;
    std::function<double(int)> ColShown; // speed heading of a column
    std::function<double(int)> RowShown; // load heading of a row
    double ColMaxShown = 0;              // the grid's column maximum as shown
    double RowMaxShown = 0;              // its row maximum as shown
    double RowZeroShown = 0;             // raw load 0 as shown
};
TFuelHeadingLimits HeadingLimits(const THeadingAxes &Axes, int ACol, int ARow);

// The range of the highest load the new-grid dialog offers.
struct TLoadRange
{
    double Min = 0;
    double Max = 0;
};
TLoadRange NewGridLoadRange(uint16_t Version, uint8_t LoadType, int32_t LoadSource, int PressUnit, double RowHeadInc);

// The raw end breakpoints of a new grid: the speed end is the highest speed itself
// (speed breakpoints count rpm; the dialog's speed step is only its click step),
// held at the column maximum; the load end through the screen's own load conversion
// (so the top row shows the load asked for). Nothing when an axis to create would have steps of 0 (an end below
// its count of steps).
struct TFuelNewGridEnds
{
    uint16_t Speed = 0;
    uint16_t Load = 0;
};
std::optional<TFuelNewGridEnds> NewGridEnds(double HighestSpeed, uint16_t ColMax, double HighestLoad, const TLoadAxis &Axis,
                                        int Cols, int Rows, bool CreateCols, bool CreateRows);

} // namespace quillon::tuning
