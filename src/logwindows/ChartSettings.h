#pragma once
// The analyser's chart settings file "DefaultAxis.axt": the global row ("GLOBAL",
// 0) with the chart's background, grid and axis colours and whether the bottom
// axis shows, and one row per (channel name, log column) with the axis limits,
// grid divisions, grid lines and series colour. Read when the analyser is made;
// rows stored by "Save Permanently " stay in memory and in the file.

#include "ClientDataSet.h"
#include "TColor.h"

#include <QSet>
#include <QString>

#include <optional>

namespace quillon::logwindows {

inline const QString ChartSettingsFileName = QStringLiteral("DefaultAxis.axt");
// Grid divisions a channel's axis may be given: more would only blacken it.
inline constexpr double MaxGridDivisions = 1000;
// Largest axis limit, either side of 0: past it a double no longer holds the
// dialog's decimals, and the range's width may pass what a double holds.
inline constexpr double MaxAxisMagnitude = 1e15;
// The least range an axis may be given: the settings dialog shows and takes values
// to at most 15 decimals, so a range narrower than its finest step (less the
// rounding of the two ends) cannot be shown, read back or told apart on the axis.
inline constexpr double LeastAxisSpan = 5e-16;
// Why Minimum to Maximum is no range an axis can be given ("the minimum 5 is not
// below the maximum 2", "the range 0 to 1e-300 is narrower than 5e-16"); empty
// when it is one.
QString AxisRangeProblem(double Minimum, double Maximum);

struct TChartGlobal
{
    bool BottomGrid = true;
    TColor BackColour = clBlack;
    TColor GridColour = clWhite;
    TColor AxisColour = clWhite;
};

struct TChartChannel
{
    double Minimum = 0;
    double Maximum = 0;
    TColor Colour = clWhite;
    double Increment = 0; // grid divisions between Minimum and Maximum; 0 or less: automatic
    bool LeftGrid = false;
};

class TChartSettings
{
public:
    TChartSettings();

    // Reads Folder/DefaultAxis.axt when it exists, else starts empty. A file that
    // cannot be read leaves the settings empty and returns its error.
    QString Load(const QString &Folder);
    QString FileName() const { return m_fileName; }

    // The global row and a channel's row; none when the file has no such row or
    // the row holds a value that is no value of its kind (then a warning names the
    // file, the row and the value, once per row).
    std::optional<TChartGlobal> Global();
    std::optional<TChartChannel> Channel(const QString &Name, int LogColumn);

    // Stores the global row and the channel row (edited or inserted) and saves the
    // file. Raises EDatabaseError when the file cannot be written; the rows stay.
    void Store(const TChartGlobal &Global, const QString &Name, int LogColumn, const TChartChannel &Channel);

    TClientDataSet AxisTemplate;

private:
    void AddMissingFields();
    bool LocateRow(const QString &Name, int LogColumn);
    void EditOrInsert(const QString &Name, int LogColumn);
    void BadRow(const QString &Name, int LogColumn, const QString &Problem);
    QString m_fileName;
    QSet<QString> m_warned;
};

} // namespace quillon::logwindows
