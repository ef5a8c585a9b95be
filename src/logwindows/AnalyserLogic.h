#pragma once
// The log analyser's rules that need no window: smoothing a charted channel, the
// bands of stacked axes, the grid increment, the log columns' frame colours,
// trimming the start of a log, the row nearest a cursor position, and the
// channel visibility row of a log.

#include "MemTable.h"
#include "TColor.h"

#include <QByteArray>
#include <QString>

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

} // namespace quillon::logwindows
