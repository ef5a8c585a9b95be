// The log analyser's charting: every command changes the plan, then the chart is
// drawn from it and the series it added are filled from their logs; ordering,
// smoothing and trimming the logs, the cursor, and the display options dialog.
#include "LogAnalyser.h"

#include "AnalyserDialogs.h"
#include "AnalyserLogic.h"
#include "LogAnalyserParts.h"
#include "LogChart.h"

#include "DataStore.h"
#include "DialogService.h"
#include "LogTables.h"
#include "MemTableLogRow.h"
#include "TColor.h"
#include "VykComPort.h"

#include <QProgressBar>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <new>
#include <optional>

namespace quillon::logwindows {

using namespace quillon::logger;
using namespace analyserparts;

// ---------------------------------------------------------------- charting

void TMainForm::ApplyChartGlobal()
{
    const std::optional<TChartGlobal> g = ChartSettings.Global();
    TPlanLook look = m_plan.Look();
    look.BottomAxis = g ? g->BottomGrid : true;
    look.BackColour = g ? ColorToQColor(g->BackColour) : QColor(Qt::black);
    look.BottomGridColour = g ? ColorToQColor(g->GridColour) : QColor(Qt::white);
    m_plan.SetLook(look);
    LogChart->Draw(m_plan);
}

// A stored entry for the channel fixes the band only when its maximum exceeds its minimum. For
// example, 0 to 100 gives a fixed band, while 0 to 0 leaves the band following its values, though
// Min and Max are still copied. With no global settings, both colours fall back to white.
TPlanScale TMainForm::ScaleFromSettings(const QString &Name, int Col)
{
    const std::optional<TChartGlobal> g = ChartSettings.Global();
    TPlanScale s;
    s.AxisColour = g ? ColorToQColor(g->AxisColour) : QColor(Qt::white);
    s.GridColour = g ? ColorToQColor(g->GridColour) : QColor(Qt::white);
    if (const std::optional<TChartChannel> c = ChartSettings.Channel(Name, Col)) {
        s.Fixed = c->Maximum > c->Minimum;
        s.Min = c->Minimum;
        s.Max = c->Maximum;
        s.Divisions = c->Increment;
        s.Grid = c->LeftGrid;
    }
    return s;
}

// Works on the grid's current cell. Column 0 holds the channel names, so log columns start at 1
// and ActiveLog is the column less one. Row 0 is the header. Nothing is added when the log lacks
// the row's channel or the row already has a band.
void TMainForm::AddAxis()
{
    const QModelIndex cur = StringGrid1->currentIndex();
    const int c = cur.column(), r = cur.row();
    ActiveLog = c - 1;
    TQLGData *log = LogAt(c);
    if (!log || r < 1) return;
    const QString name = Grid.Cells(0, r);
    if (!log->LogData.FindField(name) || m_plan.Band(r)) return;
    m_plan.AddBand(r, name, ChartOverlay, ScaleFromSettings(name, c));
    // The bottom axis's labels take the axis colour of the settings.
    TPlanLook look = m_plan.Look();
    look.BottomLabelColour = m_plan.Band(r)->Scale.AxisColour;
    // The look is set again only when the label colour actually changes.
    if (look.BottomLabelColour != m_plan.Look().BottomLabelColour) m_plan.SetLook(look);
    LogChart->Draw(m_plan);
}

// A missing field or an inactive table leaves the series empty and still counts as success, so
// callers keep the series.
bool TMainForm::FillSeries(QCPGraph *Series, TQLGData &Log, const QString &Field)
{
    TkbmMemTable &t = Log.LogData;
    const TField *y = t.FindField(Field);
    if (!y || !t.Active()) {
        Series->data()->clear();
        return true;
    }
    // The points take memory of their own; a chart the memory cannot hold is
    // refused before it is built, and an allocation that fails all the same too.
    const auto refuse = [&](double Bytes, std::optional<double> Available) {
        Series->data()->clear();
        // FillSeriesPoints sets DisableComponents before it allocates, and a bad_alloc skips its
        // reset, so the flag is cleared here.
        Log.DisableComponents = false;
        ProgressBar1->setValue(0);
        Dialogs().Error(QStringLiteral("The channel \"%1\" cannot be charted: its %2 points need %3 MB of memory%4.")
                            .arg(Field)
                            .arg(t.VisibleRows().size())
                            .arg(MegaBytes(Bytes),
                                 Available ? QStringLiteral(" and only %1 MB are free").arg(MegaBytes(*Available))
                                           : QString()));
        return false;
    };
    // The estimate is twice the bytes of one QCPGraphData per visible row. For example, 180,000
    // rows of 16-byte points (two doubles) come to about 5.8 MB.
    const double bytes = double(t.VisibleRows().size()) * double(sizeof(QCPGraphData)) * 2.0;
    // When AvailableMemory gives nothing, there is no check ahead of time, and only a failed
    // allocation refuses the chart.
    if (const std::optional<double> available = AvailableMemory(); available && bytes >= *available)
        return refuse(bytes, available);
    try {
        FillSeriesPoints(Series, Log, y);
    } catch (const std::bad_alloc &) {
        return refuse(bytes, std::nullopt);
    }
    return true;
}

// Each visible row becomes one point. Its key is the XLabels column's value when that column
// exists and is not IsVar; otherwise the key is the row's position. A null or IsVar value column
// gives NaN, which QCustomPlot leaves as a gap in a line.
void TMainForm::FillSeriesPoints(QCPGraph *Series, TQLGData &Log, const TField *y)
{
    TkbmMemTable &t = Log.LogData;
    // Whole columns in the table's order, read in place.
    Log.DisableComponents = true;
    const std::vector<uint32_t> &rows = t.VisibleRows();
    const Column &yc = t.ColumnOf(y->Index());
    const TField *x = t.FindField(XLabels);
    const Column *xc = x ? &t.ColumnOf(x->Index()) : nullptr;
    const bool xNumbers = xc && !xc->IsVar();
    QVector<QCPGraphData> data(qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const uint32_t r = rows[i];
        // For example, with XLabels "ReadingID" numeric and row 3 holding 42, the key is 42. If
        // XLabels names an IsVar column or no field, the key is 3. A null key is NaN.
        const double key = !xNumbers ? double(i) : xc->IsNull(r) ? qQNaN() : xc->GetDouble(r);
        const double value = yc.IsVar() || yc.IsNull(r) ? qQNaN() : yc.GetDouble(r);
        data[qsizetype(i)] = QCPGraphData(key, value);
    }
    Log.DisableComponents = false;
    // Keys that already rise (row numbers, or a log in time order) are not sorted again:
    // the check is one pass, a sort of a long log's 180,000 points many.
    const bool sorted = !xNumbers || std::is_sorted(data.cbegin(), data.cend(), [](const QCPGraphData &a, const QCPGraphData &b) {
                            return a.key < b.key;
                        });
    // Passing sorted as true lets QCustomPlot skip its own sort of the points.
    Series->data()->set(data, sorted);
    ProgressBar1->setValue(0);
}

// Needs a band already on the row, which AddAxis makes, and no series yet for this cell. The plan
// is drawn before filling so that SeriesOf finds the chart's view of the new series.
void TMainForm::AddSeries()
{
    const QModelIndex cur = StringGrid1->currentIndex();
    const int c = cur.column(), r = cur.row();
    TQLGData *log = LogAt(c);
    const TPlanBand *band = m_plan.Band(r);
    if (!log || !band || m_plan.Series(c, r)) return;
    const QString name = Grid.Cells(0, r);
    if (!log->LogData.FindField(name)) return;
    // The first series in the plan sets the key range. Later series keep the range the user may
    // have zoomed to.
    const bool first = m_plan.SeriesCount() == 0;
    std::optional<QColor> colour;
    if (const std::optional<TChartChannel> s = ChartSettings.Channel(name, c)) colour = ColorToQColor(s->Colour);
    m_plan.AddSeries(c, r, colour, ScatterButton->isChecked());
    LogChart->Draw(m_plan);
    // The range is at least 1, because a 0..0 range would turn the bar into a busy indicator for
    // an empty log.
    ProgressBar1->setRange(0, std::max(log->LogData.RecordCount(), 1));
    if (!FillSeries(SeriesOf(c, r), *log, name)) {
        m_plan.RemoveSeries(c, r);
        // A band made for this series alone goes with it.
        if (m_plan.Band(r)->Series.empty()) {
            m_plan.ClearBand(r);
            // Restack runs only when other bands remain.
            if (!m_plan.Bands().empty()) m_plan.Restack();
        }
        LogChart->Draw(m_plan);
        return;
    }
    if (first) LogChart->RescaleKeys();
    // A band with a fixed scale keeps its range; any other band rescales to the new values.
    if (!m_plan.Band(r)->Scale.Fixed) LogChart->RescaleValues(AxisOf(r));
}

void TMainForm::AddtoChart1Click()
{
    const QModelIndex cur = StringGrid1->currentIndex();
    // Besides a log cell below the header, a log must exist at SelectedLog.
    if (!cur.isValid() || cur.column() == 0 || cur.row() < 1 || !LogAt(SelectedLog)) return;
    TWaitCursor wait;
    AddAxis();
    AddSeries();
    // Drawn once when the event loop next turns, however many were added.
    LogChart->replot(QCustomPlot::rpQueuedReplot);
    RepaintGrid();
    ProgressBar1->setValue(0);
}

void TMainForm::ClearSeries(int ACol, int ARow)
{
    // Unlike RemoveSeries, this does not Restack.
    m_plan.RemoveSeries(ACol, ARow);
    LogChart->Draw(m_plan);
}

void TMainForm::ClearAxis(int ARow)
{
    m_plan.ClearBand(ARow);
    LogChart->Draw(m_plan);
}

void TMainForm::RemoveSeries()
{
    const QModelIndex cur = StringGrid1->currentIndex();
    m_plan.RemoveSeries(cur.column(), cur.row());
    // Restack closes the gap left by the removed series before the chart is redrawn.
    m_plan.Restack();
    LogChart->Draw(m_plan);
}

void TMainForm::RemoveAxis()
{
    m_plan.ClearBand(StringGrid1->currentIndex().row());
    m_plan.Restack();
    LogChart->Draw(m_plan);
    LogChart->replot();
}

void TMainForm::RemovefromChart1Click()
{
    const QModelIndex cur = StringGrid1->currentIndex();
    if (cur.row() < 1) return;
    // The series is checked after the band is cleared, so RemoveSeries runs only if the series is
    // still in the plan.
    if (m_plan.Band(cur.row())) RemoveAxis();
    if (m_plan.Series(cur.column(), cur.row())) RemoveSeries();
    LogChart->replot();
    RepaintGrid();
}

// Refills every charted series whose log column maps to Log, for any band. This is used after the
// log's rows were reordered or trimmed.
void TMainForm::RefillSeriesOf(TQLGData &Log)
{
    for (const TPlanBand &b : m_plan.Bands())
        for (const TPlanSeries &s : b.Series)
            if (LogAt(s.Log) == &Log) FillSeries(LogChart->SeriesView(s.Id), Log, b.Channel);
}

// ---------------------------------------------------------------- ordering

void TMainForm::SortonthisChannel1Click()
{
    // The header row and rows without a channel name leave the order unchanged.
    const int r = StringGrid1->currentIndex().row();
    if (r < 1 || Grid.Cells(0, r).isEmpty()) return;
    XLabels = Grid.Cells(0, r);
    SortLogs();
}

void TMainForm::SortonLapID()
{
    XLabels = QStringLiteral("LapID");
    SortLogs();
}

void TMainForm::UnSortData1Click()
{
    XLabels = DefaultSort;
    SortLogs();
}

// Each active log is sorted on XLabels, or on ReadingID when it lacks that field, or is left in
// its order. The log's own XLabels is updated either way. The log then moves to its first record,
// and its series are refilled because the keys changed order. Keys are rescaled only when graphs
// exist.
void TMainForm::SortLogs()
{
    TWaitCursor wait;
    for (const auto &[id, l] : m_logs) {
        TkbmMemTable &t = l->LogData;
        if (!t.Active()) continue;
        l->DisableComponents = true;
        l->XLabels = XLabels;
        if (t.FindField(XLabels)) t.SortOn(XLabels);
        else if (t.FindField(DefaultSort)) t.SortOn(DefaultSort);
        l->DisableComponents = false;
        t.First();
        RefillSeriesOf(*l);
    }
    if (LogChart->graphCount() > 0) LogChart->RescaleKeys();
    LogChart->replot();
    RepaintGrid();
}

// ---------------------------------------------------------------- smoothing and trimming

void TMainForm::SmoothenSeries(QCPGraph *Series, int FilterLevel)
{
    // Smooths only the chart's points, not the log table. Values are copied out, smoothed by
    // SmoothenValues and written back in the same order, with keys unchanged. Fewer than two
    // points are left as they are.
    if (!Series) return;
    QSharedPointer<QCPGraphDataContainer> d = Series->data();
    std::vector<double> y;
    y.reserve(size_t(d->size()));
    for (auto it = d->constBegin(); it != d->constEnd(); ++it) y.push_back(it->value);
    if (y.size() < 2) return;
    SmoothenValues(y, FilterLevel);
    size_t i = 0;
    for (auto it = d->begin(); it != d->end(); ++it) it->value = y[i++];
    LogChart->replot();
}

// Trimming takes two shift-clicks. The first records the start index and shows a cross cursor; the
// second trims the log from there to the clicked index. A StartValueIndex of 0 means no start, so
// a first click on point 0 does not arm the trim.
void TMainForm::SeriesClick(QCPGraph *Series, int ValueIndex, Qt::KeyboardModifiers Shift)
{
    if (!(Shift & Qt::ShiftModifier) || !Series) return;
    if (StartValueIndex == 0) {
        StartValueIndex = ValueIndex;
        if (StartValueIndex != 0) LogChart->setCursor(Qt::CrossCursor);
        return;
    }
    const int from = StartValueIndex;
    StartValueIndex = 0;
    LogChart->unsetCursor();
    // A second click at or before the start cancels the trim.
    if (ValueIndex <= from) return;
    const TPlanSeries *clicked = m_plan.SeriesById(LogChart->SeriesIdOf(Series));
    TQLGData *log = clicked ? LogAt(clicked->Log) : nullptr;
    if (!log || Series->dataCount() < 2) return;
    TWaitCursor wait;
    TkbmMemTable &t = log->LogData;
    // The range covers the records, the points between the two clicks and the graphs, so the
    // callback can step the bar once per unit.
    ProgressBar1->setRange(0, t.RecordCount() + (ValueIndex - from) + LogChart->graphCount());
    ProgressBar1->setValue(0);
    log->DisableComponents = true;
    t.DisableControls();
    TrimLogStart(t, from, ValueIndex, [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); });
    t.EnableControls();
    log->DisableComponents = false;
    const int col = log->LogNumber;
    const QString header = Grid.Cells(col, 0);
    // The star marks the log's column header as changed. It is added only once, however many trims
    // follow.
    if (!header.startsWith(QLatin1Char('*'))) Grid.SetCells(col, 0, QStringLiteral("*") + header);
    RefillSeriesOf(*log);
    t.First();
    ProgressBar1->setValue(0);
    LogChart->replot();
    RepaintGrid();
}

// ---------------------------------------------------------------- cursor

void TMainForm::CursorToolChange(double Key)
{
    // Nothing moves while a mouse button is held or the cursor is locked. Each active log finds
    // its nearest row on its index fields, or on XLabels when it has none.
    if (LogChart->ButtonDown() || LockedCursor) return;
    for (const auto &[id, l] : m_logs) {
        TkbmMemTable &t = l->LogData;
        if (!t.Active()) continue;
        const int row = NearestRow(t, t.IndexFieldNames().isEmpty() ? XLabels : t.IndexFieldNames(), Key);
        if (row < 0) continue;
        // RecNo counts from 1, so nearest row 0 is RecNo 1. The record is set only when it
        // differs.
        if (t.RecNo() != row + 1) t.SetRecNo(row + 1);
        // The row is replayed into the link only while it is in analyse mode.
        if (!m_host.Link || !m_host.Link->AnaliserMode()) continue;
        try {
            m_host.Link->TranslateDataLog(MemTableLogRow(t));
        } catch (const ELogFieldMissing &) {
            // A log without the live channels moves in the grid only.
        }
    }
}

void TMainForm::LogChartDblClick()
{
    // A double click toggles the lock that CursorToolChange obeys.
    LockedCursor = !LockedCursor;
    LockLabel->setText(LockedCursor ? QStringLiteral("Cursor locked") : QString());
}

// ---------------------------------------------------------------- the dialogs

void TMainForm::SetChartSpan1Click()
{
    const QModelIndex cur = StringGrid1->currentIndex();
    const int c = cur.column(), r = cur.row();
    const TPlanBand *band = m_plan.Band(r);
    if (c == 0 || !band || !LogAt(c)) return;
    QCPAxis *y = LogChart->ValueAxis(AxisOf(r));
    // A row charted only for another log shows and sets that log's series.
    const TPlanSeries *series = m_plan.Series(c, r);
    for (const TPlanSeries &other : band->Series)
        if (!series || (series->Log != c && other.Log < series->Log)) series = &other;
    const TPlanLook &look = m_plan.Look();
    TChartSpan s;
    // The range as the axis shows it now (it follows the values unless fixed).
    s.Min = y->range().lower;
    s.Max = y->range().upper;
    // The increment is offered only when AxisIncrement gives a positive step for the stored scale;
    // otherwise it is 0.
    s.GridInc = AxisIncrement(band->Scale.Min, band->Scale.Max, band->Scale.Divisions) > 0 ? band->Scale.Divisions : 0;
    s.Colour = series ? series->Colour : QColor(Qt::white);
    s.Vgrid = band->Scale.Grid;
    s.HGrid = look.BottomAxis;
    s.BackColour = look.BackColour;
    s.AxisColour = band->Scale.AxisColour;
    s.GridColour = look.BottomGridColour;
    bool accept = false, save = false;
    frmSetChart->ShowForm(s, accept, save, Grid.Cells(0, r));
    if (!accept) return;
    // With no series there is no log to recolour, so 0 skips SetSeriesColour, as log columns start
    // at 1.
    const int seriesLog = series ? series->Log : 0;
    TPlanScale scale = band->Scale;
    // Accepting the dialog fixes the band to the dialog's range, even if it followed the values
    // before.
    scale.Fixed = true;
    scale.Min = s.Min;
    scale.Max = s.Max;
    scale.Divisions = s.GridInc;
    scale.Grid = s.Vgrid;
    scale.AxisColour = s.AxisColour;
    scale.GridColour = s.GridColour;
    m_plan.SetScale(r, scale);
    if (seriesLog > 0) m_plan.SetSeriesColour(seriesLog, r, s.Colour);
    TPlanLook changed = look;
    changed.BottomAxis = s.HGrid;
    changed.BackColour = s.BackColour;
    changed.BottomGridColour = s.GridColour;
    changed.BottomLabelColour = s.AxisColour;
    m_plan.SetLook(changed);
    LogChart->Draw(m_plan);
    LogChart->replot();
    RepaintGrid();
    // The saved channel settings are keyed by the row's channel name and the log column.
    if (!save) return;
    TChartGlobal g{s.HGrid, QColorToColor(s.BackColour), QColorToColor(s.GridColour), QColorToColor(s.AxisColour)};
    TChartChannel ch{s.Min, s.Max, QColorToColor(s.Colour), s.GridInc, s.Vgrid};
    try {
        ChartSettings.Store(g, Grid.Cells(0, r), c, ch);
    } catch (const EDatabaseError &e) {
        // What the chart shows stays; only keeping it failed.
        Dialogs().Error(QStringLiteral("The chart settings could not be saved: %1").arg(e.Message));
    }
}

} // namespace quillon::logwindows
