#pragma once
// The line chart of a one-row table on a tuning screen's chart page: a chart-kit chart
// that takes the place a screen keeps for it (its object name and its place in the
// layout) and becomes the table's display chart, so every refresh of the table's
// row redraws it.

#include <QString>

#include "ChartKit.h"

class QWidget;
class TVykGrid;

namespace quillon::screens {

// Puts Widget where Placeholder is (same parent, same layout slot, same object name)
// and deletes the placeholder. Widget is returned.
QWidget *ReplacePlaceholder(QWidget *Placeholder, QWidget *Widget);

// A line chart of Grid's row 1 in the place of Placeholder, with its axis titles.
quillon::chart::TChartKit *PlaceTableChart(QWidget *Placeholder, TVykGrid &Grid, const QString &XTitle,
                                           const QString &YTitle);

} // namespace quillon::screens
