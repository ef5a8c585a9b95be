#pragma once
// The log analyser's two dialogs: the chart settings of the charted channel under
// the value grid's cursor (TfrmSetChart), and the channel selection of a log
// (TfrmFieldSelect), which keeps its ticks in the log's channel visibility row.

#include "MemTable.h"
#include "TColor.h"

#include <QByteArray>
#include <QComboBox>
#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace quillon::logwindows {

// A colour box: the standard and extended colours by name, a default entry and a
// custom colour.
class TColourBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TColourBox(QWidget *Parent = nullptr);
    QColor Colour() const;
    void SetColour(const QColor &C);

private:
    void AddEntry(const QString &Name, const QColor &C);
    int m_last = 0;
};

// What the chart settings dialog shows and returns.
struct TChartSpan
{
    double Min = 0;
    double Max = 0;
    double GridInc = 0; // grid divisions between Min and Max; 0: automatic
    QColor Colour = Qt::white;
    QColor BackColour = Qt::black;
    QColor AxisColour = Qt::white;
    QColor GridColour = Qt::white;
    bool Vgrid = false; // the channel axis's grid lines
    bool HGrid = true;  // the chart's bottom axis shows
};

class TfrmSetChart : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSetChart(QWidget *Parent = nullptr);

    static constexpr int DefaultDecimals = 3;
    static constexpr int MaxDecimals = 15;
    static constexpr double DefaultBound = 1e9;

    // Shows the dialog modally with Values. Accept tells whether the dialog was
    // confirmed, SaveIt whether "Save Permanently " was pressed; Values changes
    // only when the minimum lies below the maximum (else the user is told).
    void ShowForm(TChartSpan &Values, bool &Accept, bool &SaveIt, const QString &Name);

    bool AcceptResult = false;
    bool SavePerm = false;
    QLabel *NameLabel = nullptr;
    QDoubleSpinBox *MinimumValue = nullptr, *MaximumValue = nullptr, *GridIncrement = nullptr;
    TColourBox *PlotColour = nullptr, *AxisLableColour = nullptr, *BackgroundColour = nullptr, *GridColour = nullptr;
    QCheckBox *HorizontalGrid = nullptr, *VerticalGrid = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr;

private:
    // Decimals, range and step of the minimum and maximum edits for an axis
    // spanning Min to Max.
    void FitToSpan(double Min, double Max);
};

class TfrmFieldSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFieldSelect(QWidget *Parent = nullptr);

    // The log whose working table the dialog edits; set before it shows.
    TkbmMemTable *PCurrentLog = nullptr;
    QByteArray VisibleFields;

    // Fills the list from the log (adding the visibility row when it has none).
    void FormShow();
    void Button6Click(); // "Done ->"
    void Button2Click(); // "Select All"
    void Button3Click(); // "Deselect All"

    QListWidget *AvailableChannels = nullptr;
    QLabel *NotOffered = nullptr;
    QPushButton *Button6 = nullptr, *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;

private:
    int m_lastOffered = -1;
};

} // namespace quillon::logwindows
