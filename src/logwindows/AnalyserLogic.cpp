/*
 * Holds the log analyser's logic apart from its widgets: value smoothing, band layout and axis
 * arithmetic, trimming and searching a log's visible rows, a memory estimate, the channel
 * visibility row and TAnalyserPlan. The visibility helpers keep one byte per field position as
 * Latin-1 text in the Weather field of the row whose RecordType is ChannelVisibilityRow;
 * ReadOrAddVisibility must run before WriteVisibility, which edits whatever record is current.
 * TAnalyserPlan keeps the loaded logs by column and the chart bands by row, each band holding at
 * most one series per log. Logs, bands and series all draw their ids from the single counter
 * m_nextId.
 */
#include "AnalyserLogic.h"

#include "DataStore.h"
#include "LogTables.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

namespace quillon::logwindows {

void SmoothenValues(std::vector<double> &Y, int FilterLevel)
{
    // k is the weight each value keeps: FilterLevel 10 leaves values unchanged, and 0 replaces
    // them wholly by their neighbour's.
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
        // A run of a single value is left as it is.
        if (end - first >= 2) {
            // The first value blends with its successor, each later one with the already smoothed
            // value before it, and a run's last value is never changed. Example, FilterLevel 5 on
            // [0, 10, 20]: Y0 = 0.5·0 + 0.5·10 = 5, Y1 = 0.5·10 + 0.5·5 = 7.5, Y2 stays 20.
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
    // A Count of 0 or below still gives one full band. Each band after the first starts 2 above
    // its share to leave a gap: Count 3 gives 0–33.3, 35.3–66.7 and 68.7–100.
    const int n = std::max(Count, 1);
    const double share = 100.0 / n;
    std::vector<TBand> bands;
    for (int k = 0; k < n; ++k) bands.push_back({k == 0 ? 0.0 : k * share + 2, (k + 1) * share});
    return bands;
}

// AxisIncrement and GridDivisions undo each other: 0 to 100 in 4 divisions gives 25, and an
// increment of 25 gives back 4; a divisor of zero or less gives 0.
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
    // Colours repeat every eight columns, so column 9 gets clBlue, and a negative column takes the
    // first.
    return colours[size_t(std::max(Col, 0)) % 8];
}

int TrimLogStart(TkbmMemTable &Table, int From, int To, const std::function<void()> &Step)
{
    if (To <= From || !Table.Active()) return 0;
    // In bulk: a long log re-sorts once, not once per row.
    const int count = Table.DeleteVisibleRows(0, To - From + 1);
    // Step may be empty; otherwise it is called once per deleted row and, when ReadingID exists,
    // once more per remaining record after NumberVisibleRows renumbers that column with a start of
    // 0.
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
    // The result is a position in VisibleRows, not a table row number; it is -1 when the table is
    // inactive, the field is missing or no row is visible.
    const std::vector<uint32_t> &rows = Table.VisibleRows();
    if (rows.empty()) return -1;
    const Column &c = Table.ColumnOf(f->Index());
    // Null keys compare as minus infinity, so the lower_bound search needs the visible rows
    // ordered by this key with nulls first.
    const auto value = [&c](uint32_t r) { return c.IsNull(r) ? -INFINITY : c.GetDouble(r); };
    const auto it = std::lower_bound(rows.begin(), rows.end(), Key, [&](uint32_t r, double k) { return value(r) < k; });
    // A Key above every value gives the last position.
    if (it == rows.end()) return int(rows.size()) - 1;
    const int i = int(it - rows.begin());
    // Ties go to the earlier row. Keys 1, 3, 6 with Key 4.5: lower_bound stops at 6, and 3 is as
    // close (1.5 each), so position 1; Key 5 gives position 2.
    if (i > 0 && std::abs(value(rows[size_t(i) - 1]) - Key) <= std::abs(value(*it) - Key)) return i - 1;
    return i;
}

std::optional<double> AvailableMemory()
{
    std::optional<double> available;
    {
        // MemAvailable is read in kB from /proc/meminfo; a missing file or line leaves the figure
        // unset.
        std::ifstream f("/proc/meminfo");
        std::string key;
        double kb = 0;
        std::string unit;
        while (f >> key >> kb >> unit)
            if (key == "MemAvailable:") {
                available = kb * 1024.0;
                break;
            }
    }
    rlimit limit{};
    // With an address-space limit set, the room left under it also caps the result: the limit
    // minus the process size, taken in pages from the first field of /proc/self/statm. Example: a
    // 4 GiB limit with 262144 pages of 4096 bytes in use leaves 3 GiB.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        std::ifstream statm("/proc/self/statm");
        double pages = 0;
        if (statm >> pages) {
            const double left = std::max(0.0, double(limit.rlim_cur) - pages * double(sysconf(_SC_PAGESIZE)));
            available = available ? std::min(*available, left) : left;
        }
    }
    // Empty when neither source gave a figure.
    return available;
}

// Rounded to whole MiB: 1572864 bytes is 1.5 and shows as 2.
QString MegaBytes(double Bytes) { return QString::number(qRound64(Bytes / 1048576.0)); }

QByteArray ReadOrAddVisibility(TkbmMemTable &Table)
{
    using namespace quillon::logger;
    // The filter stays on after this returns, keeping the table on the visibility row for
    // WriteVisibility.
    Table.SetFilter(QStringLiteral("RecordType = %1").arg(ChannelVisibilityRow));
    Table.SetFiltered(true);
    Table.First();
    TField *weather = Table.FieldByName(QStringLiteral("Weather"));
    if (!Table.IsEmpty()) {
        QByteArray flags = weather->AsString().toLatin1();
        // A stored row shorter than VisibilityFlags is padded with 0, so the missing positions
        // read as hidden; a longer one is cut.
        flags.resize(VisibilityFlags, '\0');
        return flags;
    }
    // A log with no visibility row gets one with every flag 1, all fields visible.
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
    // Only the first VisibilityFlags bytes are stored.
    Table.FieldByName(QStringLiteral("Weather"))->SetAsString(QString::fromLatin1(Flags.left(VisibilityFlags)));
    Table.Post();
}

// ---------------------------------------------------------------- the chart plan

QColor DefaultSeriesColour(int SeriesCount)
{
    static const QColor palette[] = {QColor(0xFF, 0x40, 0x40), QColor(0x40, 0xFF, 0x40), QColor(0xFF, 0xFF, 0x40),
                                     QColor(0x40, 0xA0, 0xFF), QColor(0xFF, 0x80, 0x00), QColor(0xFF, 0x40, 0xFF),
                                     QColor(0x40, 0xFF, 0xFF), QColor(0xFF, 0xFF, 0xFF)};
    // The colour follows the number of series already in the plan, cycling through eight.
    return palette[size_t(std::max(SeriesCount, 0)) % std::size(palette)];
}

int TAnalyserPlan::AddLog(int Column, const QString &Name)
{
    const int id = m_nextId++;
    m_logs.push_back({id, Column, Name});
    return id;
}

bool TAnalyserPlan::RemoveLog(int Column)
{
    // Only the first log found at Column is removed.
    const auto log = std::find_if(m_logs.begin(), m_logs.end(), [Column](const TPlanLog &l) { return l.Column == Column; });
    if (log == m_logs.end()) return false;
    m_logs.erase(log);
    // Rows are gathered first because ClearBand erases from m_bands, which would break a loop
    // running over it.
    std::vector<int> rows;
    for (const TPlanBand &b : m_bands)
        if (Series(Column, b.Row)) rows.push_back(b.Row);
    for (const int r : rows) {
        // ClearBand removes a band whose only series is this log's, and RemoveSeries then finds no
        // band; a band with more series stays and loses just this log's series.
        ClearBand(r);
        RemoveSeries(Column, r);
    }
    // Columns after the removed one move down by one, and the series' Log values follow, since a
    // series names its log by column.
    for (TPlanLog &l : m_logs)
        if (l.Column > Column) --l.Column;
    for (TPlanBand &b : m_bands)
        for (TPlanSeries &s : b.Series)
            if (s.Log > Column) --s.Log;
    return true;
}

void TAnalyserPlan::ClearLogs()
{
    m_logs.clear();
    m_bands.clear();
}

int TAnalyserPlan::LogIdAt(int Column) const
{
    for (const TPlanLog &l : m_logs)
        if (l.Column == Column) return l.Id;
    // 0 when no log is at Column.
    return 0;
}

TPlanBand *TAnalyserPlan::FindBand(int Row)
{
    for (TPlanBand &b : m_bands)
        if (b.Row == Row) return &b;
    return nullptr;
}

const TPlanBand *TAnalyserPlan::Band(int Row) const { return const_cast<TAnalyserPlan *>(this)->FindBand(Row); }

bool TAnalyserPlan::AddBand(int Row, const QString &Channel, bool Overlay, const TPlanScale &Scale)
{
    if (FindBand(Row)) return false;
    TPlanBand b;
    b.Id = m_nextId++;
    b.Row = Row;
    b.Channel = Channel;
    b.Overlay = Overlay;
    b.Scale = Scale;
    m_bands.push_back(std::move(b));
    // Only non-overlay bands restack, yet Restack shares the height among all bands, overlays
    // included, in the order they were added.
    if (!Overlay) Restack();
    return true;
}

bool TAnalyserPlan::ClearBand(int Row)
{
    const TPlanBand *b = FindBand(Row);
    // A band with two or more series is kept; removing a band does not restack the rest.
    if (!b || b->Series.size() > 1) return false;
    std::erase_if(m_bands, [Row](const TPlanBand &x) { return x.Row == Row; });
    return true;
}

void TAnalyserPlan::Restack()
{
    const std::vector<TBand> shares = StackBands(int(m_bands.size()));
    for (size_t k = 0; k < m_bands.size(); ++k) {
        m_bands[k].Start = shares[k].Start;
        m_bands[k].End = shares[k].End;
    }
}

void TAnalyserPlan::SetScale(int Row, const TPlanScale &Scale)
{
    if (TPlanBand *b = FindBand(Row)) {
        b->Scale = Scale;
        // Revision counts this band's scale changes.
        ++b->Revision;
    }
}

TPlanSeries *TAnalyserPlan::FindSeries(int Log, int Row)
{
    TPlanBand *b = FindBand(Row);
    if (!b) return nullptr;
    for (TPlanSeries &s : b->Series)
        if (s.Log == Log) return &s;
    return nullptr;
}

const TPlanSeries *TAnalyserPlan::Series(int Log, int Row) const
{
    return const_cast<TAnalyserPlan *>(this)->FindSeries(Log, Row);
}

const TPlanSeries *TAnalyserPlan::SeriesById(int Id, int *Row) const
{
    for (const TPlanBand &b : m_bands)
        for (const TPlanSeries &s : b.Series)
            if (s.Id == Id) {
                if (Row) *Row = b.Row;
                return &s;
            }
    return nullptr;
}

int TAnalyserPlan::SeriesCount() const
{
    int n = 0;
    for (const TPlanBand &b : m_bands) n += int(b.Series.size());
    return n;
}

bool TAnalyserPlan::AddSeries(int Log, int Row, const std::optional<QColor> &Colour, bool Scatter)
{
    TPlanBand *b = FindBand(Row);
    if (!b || FindSeries(Log, Row)) return false;
    // The default colour is chosen before the new series is counted, so the plan's first series
    // gets the first palette colour.
    const QColor colour = Colour ? *Colour : DefaultSeriesColour(SeriesCount());
    // A band takes one series per log; each starts at revision 0.
    b->Series.push_back({m_nextId++, Log, colour, Scatter, 0});
    return true;
}

bool TAnalyserPlan::RemoveSeries(int Log, int Row)
{
    TPlanBand *b = FindBand(Row);
    if (!b) return false;
    // True only when a series was erased.
    return std::erase_if(b->Series, [Log](const TPlanSeries &s) { return s.Log == Log; }) > 0;
}

void TAnalyserPlan::SetSeriesColour(int Log, int Row, const QColor &Colour)
{
    if (TPlanSeries *s = FindSeries(Log, Row)) {
        s->Colour = Colour;
        ++s->Revision;
    }
}

void TAnalyserPlan::SetLook(const TPlanLook &Look)
{
    // The plan's own revision keeps rising; the Revision carried in Look is ignored.
    const int revision = m_look.Revision + 1;
    m_look = Look;
    m_look.Revision = revision;
}

} // namespace quillon::logwindows
