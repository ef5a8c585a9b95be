#pragma once
// The log analyser's rules that need no window: smoothing a charted channel, the
// bands of stacked axes, the grid increment, the log columns' frame colours,
// trimming the start of a log, the row nearest a cursor position, the
// channel visibility row of a log, and the chart plan (what is charted).

#include "MemTable.h"
#include "TColor.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace quillon::logwindows {

// The chart points of a series smoothed in place with filter level 1..9 (k = level
// / 10): point 0 blends with point 1, each later point but the last with the
// point before it as already smoothed; the last point keeps its value. Fewer than
// two points are left alone.
void SmoothenValues(std::vector<double> &Y, int FilterLevel);

// The vertical extent of stacked axes, in percent of the chart's height from its
// top: n equal bands, every band after the first starting 2 % below the end of
// the one above it. n below 1 counts as 1.
struct TBand
{
    double Start = 0;
    double End = 100;
};
std::vector<TBand> StackBands(int Count);

// The axis increment for Divisions grid divisions between Min and Max; 0
// (automatic) when Divisions is not above 0.
double AxisIncrement(double Min, double Max, double Divisions);
// The number of divisions an axis increment makes between Min and Max (0 for an
// automatic increment).
double GridDivisions(double Min, double Max, double Increment);

// The frame colour of log column Col (1 = the first log). The eight colours repeat
// for columns 8 and above.
TColor LogColumnColour(int Col);

// Deletes the rows of a pending trim: From and To are chart point indexes (From
// set by the first Shift-click, To by the second). When To lies beyond From,
// To - From + 1 rows go from the first visible row on, the visible rows are
// renumbered (ReadingID from 0) and the count deleted is returned; otherwise
// nothing changes and 0 is returned. Step is called once per row deleted and
// once per row renumbered.
int TrimLogStart(TkbmMemTable &Table, int From, int To, const std::function<void()> &Step = {});

// The visible row (0-based position) whose value of the ordering field is nearest
// Key; -1 for an empty table or a missing field. The table must be ordered by
// that field (as the analyser keeps every log).
int NearestRow(const TDataSet &Table, const QString &KeyField, double Key);

// Bytes of memory this program can still take: what the system can still give,
// and no more than the address space left under the process's limit; none when
// neither is known.
std::optional<double> AvailableMemory();
// Bytes as whole megabytes, for messages.
QString MegaBytes(double Bytes);

// ---- the channel visibility row ----
inline constexpr int VisibilityFlags = 255;
// The first working-table position the channel selection offers.
inline constexpr int FirstSelectablePosition = 13;
// The flags of the log's visibility row (RecordType 3, its Weather field), or
// every flag 1 with a new row added when the log has none. The table's filter
// and position are changed; the caller restores its filter.
QByteArray ReadOrAddVisibility(TkbmMemTable &Table);
// Stores the flags in the (already located) visibility row.
void WriteVisibility(TkbmMemTable &Table, const QByteArray &Flags);

// ---- the chart plan ----
// What the analyser charts, as plain values: the logs open (each at its value grid
// column), the bands in the chart's order (one per channel row of the grid) with
// their extent and value scale, and in each band the series of the logs charting
// that channel with their colours. The window changes the plan first; the chart
// is drawn from it. Ids stay with a band or series for its whole life, so the
// drawing tells new ones from old ones; a revision counts the changes of a band's
// scale, a series' looks and the chart's looks, so each is applied once.

// A band's value axis.
struct TPlanScale
{
    // Min..Max holds; otherwise the axis follows the values charted.
    bool Fixed = false;
    double Min = 0;
    double Max = 0;
    // Grid divisions between Min and Max; 0 lets the axis choose its ticks.
    double Divisions = 0;
    // The band's grid lines across.
    bool Grid = false;
    QColor AxisColour = Qt::white;
    QColor GridColour = Qt::white;
};

struct TPlanSeries
{
    int Id = 0;
    // The log's value grid column (1 = the first log).
    int Log = 0;
    QColor Colour;
    // Points instead of a line.
    bool Scatter = false;
    int Revision = 0;
};

struct TPlanBand
{
    int Id = 0;
    // The channel's value grid row and name (the axis title).
    int Row = 0;
    QString Channel;
    // Laid over the whole height with only its values drawn.
    bool Overlay = false;
    // The vertical extent in percent of the chart's height from its top.
    double Start = 0;
    double End = 100;
    TPlanScale Scale;
    int Revision = 0;
    std::vector<TPlanSeries> Series;
};

// What the whole chart looks like.
struct TPlanLook
{
    bool BottomAxis = true;
    QColor BackColour = Qt::black;
    QColor BottomGridColour = Qt::white;
    // The bottom axis's labels; none keeps the chart's own.
    std::optional<QColor> BottomLabelColour;
    int Revision = 0;
};

struct TPlanLog
{
    int Id = 0;
    int Column = 0;
    QString Name;
};

// Series colours in the order series are added, bright on the black chart.
QColor DefaultSeriesColour(int SeriesCount);

class TAnalyserPlan
{
public:
    // ---- logs ----
    // A log now open at value grid column Column; its id.
    int AddLog(int Column, const QString &Name);
    // Removes the log at Column with its series; a band holding no other log's
    // series goes with it. The logs to its right move one column left, their
    // series with them. False when no log is at Column.
    bool RemoveLog(int Column);
    // No logs, bands or series any more.
    void ClearLogs();
    const std::vector<TPlanLog> &Logs() const { return m_logs; }
    // The id of the log at Column, or 0.
    int LogIdAt(int Column) const;

    // ---- bands ----
    // A band for the channel of grid row Row, last in the order; false when the row
    // already has one. A band that is not laid over the others stacks every band
    // again.
    bool AddBand(int Row, const QString &Channel, bool Overlay, const TPlanScale &Scale);
    // Removes the band of Row when it holds at most one series (which goes with it);
    // false when it stays or there is none.
    bool ClearBand(int Row);
    // Every band in equal shares of the height, in their order.
    void Restack();
    void SetScale(int Row, const TPlanScale &Scale);
    const std::vector<TPlanBand> &Bands() const { return m_bands; }
    const TPlanBand *Band(int Row) const;

    // ---- series ----
    // The series of log column Log in the band of Row, in Colour or else the next
    // default colour; false without a band or when the series exists.
    bool AddSeries(int Log, int Row, const std::optional<QColor> &Colour, bool Scatter);
    bool RemoveSeries(int Log, int Row);
    void SetSeriesColour(int Log, int Row, const QColor &Colour);
    const TPlanSeries *Series(int Log, int Row) const;
    // The series with this id and its band's row, or nullptr.
    const TPlanSeries *SeriesById(int Id, int *Row = nullptr) const;
    int SeriesCount() const;

    // ---- the chart's looks ----
    void SetLook(const TPlanLook &Look);
    const TPlanLook &Look() const { return m_look; }

private:
    TPlanBand *FindBand(int Row);
    TPlanSeries *FindSeries(int Log, int Row);

    std::vector<TPlanLog> m_logs;
    std::vector<TPlanBand> m_bands;
    TPlanLook m_look;
    int m_nextId = 1;
};

} // namespace quillon::logwindows
