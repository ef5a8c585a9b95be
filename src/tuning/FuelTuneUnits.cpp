#include "FuelTuneUnits.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "NumberFormat.h"
#include "VykGrid.h"

namespace quillon::tuning {

namespace {
// A raw value the grid's limits then hold, kept inside an int.
int ToCell(int64_t Raw)
{
    return int(std::clamp<int64_t>(Raw, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2));
}
} // namespace

std::function<std::optional<int64_t>(int, const QString &)> Number(std::function<int64_t(double)> Raw)
{
    return OptionalNumber([Raw](double v) { return std::optional<int64_t>(Raw(v)); });
}

std::function<std::optional<int64_t>(int, const QString &)>
    OptionalNumber(std::function<std::optional<int64_t>(double)> Raw)
{
    return [Raw](int, const QString &Text) -> std::optional<int64_t> {
        const std::optional<double> v = quillon::StrToFloat(Text.trimmed());
        if (!v) return std::nullopt;
        return Raw(*v);
    };
}

void SetUnits(TVykGrid *G, const TCellUnits &U)
{
    G->SetMilliseconds(true);
    G->SetShownRange(U.Range);
    G->SetECU_CellDisplay(U.Format);
    G->OnCalcCellValue = [Shown = U.Shown](int, int ARow, int Base, double &Value) {
        Value = Shown(ARow, uint16_t(Base));
    };
    G->OnUnCalcCellValue = [U](int, int ARow, const QString &Text, int &Value) {
        if (const std::optional<int64_t> raw = U.Raw(ARow, Text)) {
            Value = ToCell(*raw);
            return;
        }
        if (U.Range && quillon::StrToFloat(Text.trimmed()))
            throw bound::ERangeError(
                bound::RangeErrorText(quillon::FloatToStr(U.Range->Min), quillon::FloatToStr(U.Range->Max)));
        // No value of the table (a fraction in a table of whole counts): the grid says so
        // and writes nothing.
        throw std::invalid_argument("not a value of the table");
    };
}

} // namespace quillon::tuning
