#include "AnalyserLogic.h"

#include "DataStore.h"
#include "LogTables.h"

#include <algorithm>
#include <cmath>

namespace quillon::logwindows {

void SmoothenValues(std::vector<double> &Y, int FilterLevel)
{
    const double k = FilterLevel / 10.0;
    // Each run of values between gaps (empty cells) is filtered on its own: a gap
    // stays a gap and never carries into the values after it.
    for (size_t first = 0; first < Y.size();) {
        if (!std::isfinite(Y[first])) {
            ++first;
            continue;
        }
        size_t end = first + 1;
        while (end < Y.size() && std::isfinite(Y[end])) ++end;
        if (end - first >= 2) {
            double p = Y[first + 1];
            for (size_t i = first + 1; i < end; ++i) {
                Y[i - 1] = k * Y[i - 1] + (1 - k) * p;
                p = Y[i - 1];
            }
        }
        first = end;
    }
}

std::vector<TBand> StackBands(int Count)
{
    const int n = std::max(Count, 1);
    const double share = 100.0 / n;
    std::vector<TBand> bands;
    for (int k = 0; k < n; ++k) bands.push_back({k == 0 ? 0.0 : k * share + 2, (k + 1) * share});
    return bands;
}

double AxisIncrement(double Min, double Max, double Divisions)
{
    return Divisions > 0 ? (Max - Min) / Divisions : 0.0;
}

double GridDivisions(double Min, double Max, double Increment)
{
    return Increment > 0 ? (Max - Min) / Increment : 0.0;
}

TColor LogColumnColour(int Col)
{
    static constexpr TColor colours[] = {clGreen, clBlue, clTeal, clRed, clLime, clAqua, clFuchsia, clMaroon};
    return colours[size_t(std::max(Col, 0)) % 8];
}

int TrimLogStart(TkbmMemTable &Table, int From, int To, const std::function<void()> &Step)
{
    if (To <= From || !Table.Active()) return 0;
    // In bulk: a long log re-sorts once, not once per row.
    const int count = Table.DeleteVisibleRows(0, To - From + 1);
    if (Step)
        for (int i = 0; i < count; ++i) Step();
    if (const TField *id = Table.FindField(QStringLiteral("ReadingID"))) {
        Table.NumberVisibleRows(id->Index(), 0);
        if (Step)
            for (int i = 0; i < Table.RecordCount(); ++i) Step();
    }
    Table.First();
    return count;
}

int NearestRow(const TDataSet &Table, const QString &KeyField, double Key)
{
    if (!Table.Active()) return -1;
    const TField *f = Table.FindField(KeyField);
    if (!f) return -1;
    const std::vector<uint32_t> &rows = Table.VisibleRows();
    if (rows.empty()) return -1;
    const Column &c = Table.ColumnOf(f->Index());
    const auto value = [&c](uint32_t r) { return c.IsNull(r) ? -INFINITY : c.GetDouble(r); };
    const auto it = std::lower_bound(rows.begin(), rows.end(), Key, [&](uint32_t r, double k) { return value(r) < k; });
    if (it == rows.end()) return int(rows.size()) - 1;
    const int i = int(it - rows.begin());
    if (i > 0 && std::abs(value(rows[size_t(i) - 1]) - Key) <= std::abs(value(*it) - Key)) return i - 1;
    return i;
}

QByteArray ReadOrAddVisibility(TkbmMemTable &Table)
{
    using namespace quillon::logger;
    Table.SetFilter(QStringLiteral("RecordType = %1").arg(ChannelVisibilityRow));
    Table.SetFiltered(true);
    Table.First();
    TField *weather = Table.FieldByName(QStringLiteral("Weather"));
    if (!Table.IsEmpty()) {
        QByteArray flags = weather->AsString().toLatin1();
        flags.resize(VisibilityFlags, '\0');
        return flags;
    }
    const QByteArray flags(VisibilityFlags, '\1');
    Table.Append();
    Table.FieldByName(QStringLiteral("RecordType"))->SetAsInteger(ChannelVisibilityRow);
    weather->SetAsString(QString::fromLatin1(flags));
    Table.Post();
    return flags;
}

void WriteVisibility(TkbmMemTable &Table, const QByteArray &Flags)
{
    Table.Edit();
    Table.FieldByName(QStringLiteral("Weather"))->SetAsString(QString::fromLatin1(Flags.left(VisibilityFlags)));
    Table.Post();
}

} // namespace quillon::logwindows
