#pragma once
// How the fuel screen's tables read and take cell values: the shown value of a raw
// cell (by grid row) and the raw value of a typed text, attached to a grid as its
// cell conversion pair.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "ValueRange.h"

class TVykGrid;

namespace quillon::tuning {

struct TCellUnits
{
    QString Format;
    std::function<double(int ARow, uint16_t Raw)> Shown;
    // Nothing: the text is no value the table can hold.
    std::function<std::optional<int64_t>(int ARow, const QString &Text)> Raw;
    // The shown values the table takes: a typed number its conversion cannot hold is
    // refused with this range (ERangeError, "Enter a value from A to B").
    std::optional<quillon::bound::TValueRange> Range{};
};

// A typed number through a conversion of real values.
std::function<std::optional<int64_t>(int ARow, const QString &Text)> Number(std::function<int64_t(double)> Raw);
std::function<std::optional<int64_t>(int ARow, const QString &Text)>
    OptionalNumber(std::function<std::optional<int64_t>(double)> Raw);

// The grid shows its cells through Units; a text it cannot take leaves the cell as it
// was (a number it refuses is refused with the table's range and nothing is written).
// The raw value of a typed text is then held to the grid's limits by the grid.
void SetUnits(TVykGrid *Grid, const TCellUnits &Units);

} // namespace quillon::tuning
