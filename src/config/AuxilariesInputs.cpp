// The auxiliaries screen's analogue inputs: each input's page made from the input
// table, the translation grids' conversions, "Create Table", the table files and
// "Interpolate Row"; and the lambda page's air/fuel translation grid.
#include <QCheckBox>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "AccessorBinding.h"
#include "AuxInLogic.h"
#include "AuxInTable.h"
#include "Auxilaries.h"
#include "ChartKit.h"
#include "DialogService.h"
#include "HelpHook.h"
#include "LOGCheckBox.h"
#include "LOGEdit.h"
#include "LogSpinEdit.h"
#include "LogTranslationGrid.h"
#include "NumberFormat.h"
#include "TranslationBinding.h"
#include "TranslationRecord.h"
#include "TranslationTableRows.h"
#include "VykComPort.h"
#include "VykCombo.h"
#include "platform/ClientDataSet.h"

using namespace quillon::screens;
using namespace quillon::config;

namespace {

// Record type given to every grid here and to the loaded file in LoadTable, so the input grids,
// the lambda grid and the table files all use the same records of the one shared TrnTable.
const QString kAnlInput = QStringLiteral("ANLINPUT");
// The save dialog uses this filter with the ".Trn" extension; the open dialog uses kTrnOpenFilter
// and checks the extension itself.
const QString kTrnFilter = QStringLiteral("VYK Translation Tables|*.Trn");
const QString kTrnOpenFilter = QStringLiteral("VYK Translations Tables|*.trn");

// A creation-box number field showing Value through the "0.0" pattern (500 shows as "500.0"). The
// validator is parented to the edit, so it is freed with it. A QLineEdit still keeps unfinished
// text such as "-" while editing, so AuxFieldValue parses the text again when it is used.
QLineEdit *AuxNumberField(QWidget *Parent, const char *Name, double Value)
{
    auto *e = new QLineEdit(quillon::FormatFloat(QStringLiteral("0.0"), Value), Parent);
    e->setObjectName(QLatin1String(Name));
    e->setValidator(new QDoubleValidator(e));
    e->setMaximumWidth(90);
    return e;
}

// A number field's value; nothing (after a message naming the field) for a text that
// is not a number.
std::optional<double> AuxFieldValue(const QLineEdit *Field, const QString &Caption)
{
    // The text is trimmed before parsing. On failure the message names the caption and the raw
    // text, for example Min Units: "abc" is not a number.
    if (const std::optional<double> v = quillon::StrToFloat(Field->text().trimmed())) return v;
    quillon::Dialogs().Error(QStringLiteral("%1: \"%2\" is not a number.").arg(Caption, Field->text()));
    return std::nullopt;
}

} // namespace

// ---------------------------------------------------------------- the grids

void TfrmAuxilaries::SetupTranslationGrid(TLogTranslationGrid &Grid, const QString &HelpTopic)
{
    // Every grid shares the one TrnTable as its memory table. HelpTopic defaults to the analogue
    // input topic; the lambda grid passes "Air Fuel Control".
    Grid.SetLOG_MemTable(TrnTable.get());
    Grid.SetLOG_RecordType(kAnlInput);
    quillon::help::AttachHelp(&Grid, QLatin1String(AuxInHelpScreen), HelpTopic, false);
}

void TfrmAuxilaries::BuildInputPages()
{
    // Pages are built in input order with n = i + 1, so tab index and array index are both n - 1.
    // Input(n), ShownSetting and GoToSetting rely on this. Count ranges are applied after every
    // grid exists.
    for (size_t i = 0; i < FInputs.size(); ++i) BuildInputPage(FInputs[i], int(i + 1));
    ApplyCountRanges();
}

void TfrmAuxilaries::BuildInputPage(TInputPage &P, int n)
{
    // n must be 1 to 13: it indexes the names table and FInputs without a check.
    const TAuxInputNames &names = AuxInputNames()[size_t(n - 1)];
    TVykComPort &port = *ComPort1();
    const QString help = QStringLiteral("Analogue Input Translation");
    P.Input = n;
    P.Page = new QWidget;
    P.Page->setObjectName(QStringLiteral("AnlIn%1").arg(n));
    // Tabs are appended, so input n ends up at tab index n - 1.
    PageControl3->addTab(P.Page, QStringLiteral("ANL In %1").arg(n));
    Components.Add(P.Page);
    quillon::help::AttachHelp(P.Page, QLatin1String(AuxInHelpScreen), help, false);
    auto *page = new QVBoxLayout(P.Page);

    // The table: row 0 each point's count shown in millivolts, row 1 its value.
    P.Grid = new TLogTranslationGrid(P.Page);
    P.Grid->setObjectName(QLatin1String(names.Grid));
    // The grid's channel is zero-based (input 3 uses channel 2). The same n - 1 channel is given
    // to the name, unit and activate controls below.
    P.Grid->SetChannel(n - 1);
    quillon::bound::BindTranslationGrid(*P.Grid, port);
    // Input 1 gets 11 columns with LOG_MaxColumns 11; every other input gets 71 columns with
    // LOG_MaxColumns 70. LoadTable takes LOG_MaxColumns as the most points a file may hold for
    // that grid.
    P.Grid->SetColCount(n == 1 ? 11 : 71);
    P.Grid->SetLOG_MaxColumns(n == 1 ? 11 : 70);
    P.Grid->SetLOG_CellInc(4.8875);
    // A typed value is held to what a translation record takes.
    P.Grid->SetLOG_LowerLimit(-quillon::translation::ValueLimit);
    P.Grid->SetLOG_UpperLimit(quillon::translation::ValueLimit);
    // Row 0 headings hold ECU counts but show millivolts through the port's MilliVoltCalc; other
    // rows show the stored base unchanged. The lambda captures this, not the scale, so a changed
    // MilliVoltCalc applies at the next paint.
    P.Grid->OnCalcHeadingValue = [this](uint16_t, uint16_t ARow, uint16_t ColBase, uint16_t, double &ColValue, double &) {
        ColValue = ARow == 0 ? AuxCountToMilliVolts(ColBase, ComPort1()->MilliVoltCalc) : ColBase;
    };
    // The inverse of the heading conversion: millivolts typed in row 0 are turned back into a
    // count, other rows are stored as typed. Text that does not parse becomes 0.
    P.Grid->OnUnCalcCellValue = [this](int, int ARow, const QString &Text, double &CalcValue) {
        const double x = quillon::StrToFloat(Text.trimmed()).value_or(0.0);
        CalcValue = ARow == 0 ? double(AuxMilliVoltsToCount(x, ComPort1()->MilliVoltCalc)) : x;
    };
    // A record the ECU cannot hold is shown red until a table replaces it.
    P.Grid->OnDrawCell = [&P](int, int, QPainter &Canvas, const QRect &Rect, bool) {
        if (P.Oversized) Canvas.fillRect(Rect, QColor(255, 0, 0, 90));
    };
    // The conversion handlers are set before the grid is attached to TrnTable and its help.
    SetupTranslationGrid(*P.Grid);
    P.Grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    page->addWidget(P.Grid);
    Components.Add(P.Grid);

    auto *lower = new QHBoxLayout;
    // Stretch 1 gives the chart row all height the fixed-height grid leaves.
    page->addLayout(lower, 1);
    P.Chart = new quillon::chart::TChartKit(P.Page);
    P.Chart->setObjectName(QLatin1String(names.Chart));
    P.Chart->SetAxisTitles(QStringLiteral("mV"), QStringLiteral("Translation"));
    lower->addWidget(P.Chart, 1);
    Components.Add(P.Chart);

    auto *side = new QVBoxLayout;
    lower->addLayout(side);
    auto *group = new QGroupBox(QStringLiteral("Create Translation Table"), P.Page);
    group->setObjectName(QStringLiteral("TranslationGroup%1").arg(n));
    auto *form = new QFormLayout(group);
    P.NameEdit = new TLOGEdit(group);
    P.NameEdit->setObjectName(QLatin1String(names.NameEdit));
    P.NameEdit->SetChannel(uint8_t(n - 1));
    // The name is capped at AuxNameLength characters and the unit, below, at 6.
    P.NameEdit->setMaxLength(AuxNameLength);
    quillon::bound::BindTranslationName(*P.NameEdit, port);
    form->addRow(QStringLiteral("Translation Name"), P.NameEdit);
    Components.Add(P.NameEdit);
    P.UnitEdit = new TLOGEdit(group);
    P.UnitEdit->setObjectName(QLatin1String(names.UnitEdit));
    P.UnitEdit->SetChannel(uint8_t(n - 1));
    P.UnitEdit->setMaxLength(6);
    P.UnitEdit->setMaximumWidth(90);
    quillon::bound::BindTranslationUOM(*P.UnitEdit, port);
    form->addRow(QStringLiteral("Unit of measure"), P.UnitEdit);
    Components.Add(P.UnitEdit);
    P.Activate = new TLOGCheckBox(group);
    P.Activate->setObjectName(QLatin1String(names.Activate));
    P.Activate->setText(QStringLiteral("Translation Activate"));
    P.Activate->SetChannelNumber(uint16_t(n - 1));
    quillon::bound::BindTranslationActive(*P.Activate, port);
    form->addRow(P.Activate);
    Components.Add(P.Activate);
    // Only inputs whose names entry has a pull-up get the combo; for the others P.Pullup stays
    // null. A failed binding still shows the combo but records the accessor name in Problems.
    if (names.Pullup) {
        P.Pullup = new TVykCombo(group);
        P.Pullup->setObjectName(QLatin1String(names.Pullup));
        P.Pullup->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
        if (!quillon::bound::BindAccessor(*P.Pullup, port, QStringLiteral("GetAuxPullup%1").arg(n).toStdString()))
            Problems.push_back({P.Pullup->objectName(), QStringLiteral("unknown accessor GetAuxPullup%1").arg(n)});
        form->addRow(QStringLiteral("Internal Pull up Resistor "), P.Pullup);
        Components.Add(P.Pullup);
    }
    // The live labels keep one size and paint only themselves: a new count every
    // datagram never lays the screen out again nor repaints the group beneath.
    const QString widest = QStringLiteral("-000000");
    P.RawAD = new quillon::config::TAuxLiveLabel(QStringLiteral("0"), widest, group);
    P.RawAD->setObjectName(QStringLiteral("RawAD%1").arg(n));
    form->addRow(QStringLiteral("Raw A to D value"), P.RawAD);
    auto *mvRow = new QHBoxLayout;
    P.MVolts = new quillon::config::TAuxLiveLabel(QStringLiteral("0"), widest, group);
    P.MVolts->setObjectName(QStringLiteral("MVolts%1").arg(n));
    mvRow->addWidget(P.MVolts);
    mvRow->addWidget(new QLabel(QStringLiteral("mV"), group));
    mvRow->addStretch(1);
    // The empty label puts the millivolt reading in the field column under the raw count.
    form->addRow(QString(), mvRow);
    auto *buttons = new QHBoxLayout;
    // Each button is parented to the group, appended to the one button row and registered in
    // Components.
    const auto button = [this, group, buttons](const char *Name, const char *Caption) {
        auto *b = new QPushButton(QLatin1String(Caption), group);
        b->setObjectName(QLatin1String(Name));
        buttons->addWidget(b);
        Components.Add(b);
        return b;
    };
    P.Toggle = button(names.Toggle, "Create Translation");
    P.Save = button(names.Save, "Save Translation");
    P.Load = button(names.Load, "Load Translation");
    form->addRow(buttons);
    side->addWidget(group);
    // Attached once the group is filled: its fields, labels and buttons show its help.
    quillon::help::AttachHelp(group, QLatin1String(AuxInHelpScreen), help, false);

    // The creation box is a sibling of the translation group, not inside it. It starts hidden
    // (below) and ToggleCreateBox shows it.
    P.CreateBox = new QGroupBox(QStringLiteral("Automatic Table Creation"), P.Page);
    P.CreateBox->setObjectName(QStringLiteral("CreateBox%1").arg(n));
    auto *box = new QFormLayout(P.CreateBox);
    P.Points = new TLogSpinEdit(P.CreateBox);
    P.Points->setObjectName(QLatin1String(names.Points));
    // Points is held between AuxMinPoints and AuxMaxPoints and starts at 11. LoadInput later sets
    // it from the loaded grid's column count.
    P.Points->SetMinValue(AuxMinPoints);
    P.Points->SetMaxValue(AuxMaxPoints);
    P.Points->SetLog_FieldName(QStringLiteral("ColumnCount"));
    P.Points->SetValue(11);
    P.Points->setMaximumWidth(70);
    box->addRow(QStringLiteral("Translation points"), P.Points);
    Components.Add(P.Points);
    auto *volts = new QLabel(QStringLiteral("Sensor Voltage Range"), P.CreateBox);
    volts->setStyleSheet(QStringLiteral("font-weight: bold"));
    box->addRow(volts);
    // Defaults map a 500 to 4500 mV sensor onto 0 to 100 units until the tuner changes them.
    P.MinMv = AuxNumberField(P.CreateBox, names.MinMv, 500);
    P.MaxMv = AuxNumberField(P.CreateBox, names.MaxMv, 4500);
    box->addRow(QStringLiteral("Min Millivolts"), P.MinMv);
    box->addRow(QStringLiteral("Max Millivolts"), P.MaxMv);
    auto *units = new QLabel(QStringLiteral("Sensor Measure Range"), P.CreateBox);
    units->setStyleSheet(QStringLiteral("font-weight: bold"));
    box->addRow(units);
    P.MinUnits = AuxNumberField(P.CreateBox, names.MinUnits, 0);
    P.MaxUnits = AuxNumberField(P.CreateBox, names.MaxUnits, 100);
    box->addRow(QStringLiteral("Min Units"), P.MinUnits);
    box->addRow(QStringLiteral("Max Units"), P.MaxUnits);
    P.Create = new QPushButton(QStringLiteral("Create Table"), P.CreateBox);
    P.Create->setObjectName(QLatin1String(names.Create));
    box->addRow(P.Create);
    // Points was registered when created; these are registered here together.
    for (QWidget *w : std::initializer_list<QWidget *>{P.CreateBox, P.MinMv, P.MaxMv, P.MinUnits, P.MaxUnits, P.Create, P.RawAD, P.MVolts})
        Components.Add(w);
    P.CreateBox->hide();
    side->addWidget(P.CreateBox);
    side->addStretch(1);

    quillon::chart::AttachChart(*P.Grid, *P.Chart);
    // Each handler captures only n, so the page is looked up in FInputs when the button is
    // clicked.
    connect(P.Create, &QPushButton::clicked, this, [this, n] { CreateTable(n); });
    connect(P.Toggle, &QPushButton::clicked, this, [this, n] { ToggleCreateBox(n); });
    connect(P.Save, &QPushButton::clicked, this, [this, n] { SaveInput(n); });
    connect(P.Load, &QPushButton::clicked, this, [this, n] { LoadInput(n); });
}

void TfrmAuxilaries::BuildLambdaTable()
{
    // The panel and its layout come from the screen template. If the layout is not a box layout,
    // the spacer loop starts at -1 and does nothing, and the inserts below are skipped.
    QWidget *panel = W("AfrTablePanel");
    auto *layout = qobject_cast<QBoxLayout *>(panel->layout());
    // The chart takes the panel's height: no spacer under it.
    for (int i = layout ? layout->count() - 1 : -1; i >= 0; --i)
        if (layout->itemAt(i)->spacerItem()) delete layout->takeAt(i);
    TransAFR = new TLogTranslationGrid(panel);
    TransAFR->setObjectName(QStringLiteral("TransAFR"));
    // Channel -1 marks the lambda grid: LoadTable tests Channel() < 0 to apply the lambda limits.
    TransAFR->SetChannel(-1);
    TransAFR->SetECU_ComPort(ComPort1());
    TVykComPort *port = ComPort1();
    // Reads and writes go straight through the port's AFR translation accessors rather than the
    // input binding used by the analogue grids.
    TransAFR->OnReadAnalogueFromECU = [port](uint8_t C, uint8_t R, uint8_t Index, float &V) { port->GetAFRTrans(C, R, Index, V); };
    TransAFR->OnWriteAnaloguetoECU = [port](uint8_t C, uint8_t R, uint8_t Index, float V, bool U) {
        port->SetAFRTrans(C, R, Index, V, U);
    };
    // There are 12 columns and at most 11 points, and LoadTable sets LambdaPoints to ColCount() -
    // 1 = 11. Row 0 is fixed with fixed headings.
    TransAFR->SetColCount(12);
    TransAFR->SetFixedRows(1);
    TransAFR->SetFixedHeadings(true);
    TransAFR->SetLOG_MaxColumns(11);
    // The limits and step are in shown ratio units, not in the stored tenths.
    TransAFR->SetLOG_LowerLimit(8.0);
    TransAFR->SetLOG_UpperLimit(25.5);
    TransAFR->SetLOG_CellInc(0.1);
    // Row 1 is stored in tenths of a ratio: a base of 147 shows 14.7. Other rows leave Calc as the
    // grid passed it.
    TransAFR->OnCalcCellValue = [](int, int ARow, float Base, float &Calc) {
        if (ARow == 1) Calc = Base / 10.0f;
    };
    TransAFR->OnUnCalcCellValue = [](int, int ARow, const QString &Text, double &Calc) {
        // Typing 14.7 in row 1 stores 147. Text that does not parse stores 0.
        if (ARow == 1) Calc = quillon::StrToFloat(Text.trimmed()).value_or(0.0) * 10.0;
    };
    SetupTranslationGrid(*TransAFR, QStringLiteral("Air Fuel Control"));
    TransAFR->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Grid and chart go above whatever the template layout still holds, and the chart takes the
    // spare height.
    if (layout) layout->insertWidget(0, TransAFR);
    Components.Add(TransAFR);
    Chart_AFR = new quillon::chart::TChartKit(panel);
    Chart_AFR->setObjectName(QStringLiteral("Chart_AFR"));
    Chart_AFR->SetAxisTitles(QStringLiteral("mV"), QStringLiteral("A/F Ratio"));
    if (layout) layout->insertWidget(1, Chart_AFR, 1);
    Components.Add(Chart_AFR);
    quillon::chart::AttachChart(*TransAFR, *Chart_AFR);
    // Button17 and Button18 are template buttons looked up by name; they save and load the lambda
    // table.
    connect(qobject_cast<QPushButton *>(W("Button17")), &QPushButton::clicked, this, [this] { SaveLambdaTable(); });
    connect(qobject_cast<QPushButton *>(W("Button18")), &QPushButton::clicked, this, [this] { LoadLambdaTable(); });
}

// ---------------------------------------------------------------- commands

void TfrmAuxilaries::CreateTable(int n)
{
    // Each field is parsed in turn. Out is written only on success, and || stops at the first bad
    // field, so the tuner sees one message. CheckCreateTable then judges the parsed values
    // together; a non-empty text refuses the table and changes nothing.
    TInputPage &p = FInputs[size_t(n - 1)];
    TCreateTableInput in;
    const auto field = [](const QLineEdit *F, const char *Caption, double &Out) {
        const std::optional<double> v = AuxFieldValue(F, QLatin1String(Caption));
        if (v) Out = *v;
        return v.has_value();
    };
    if (!field(p.MinMv, "Min Millivolts", in.MinMilliVolts) || !field(p.MaxMv, "Max Millivolts", in.MaxMilliVolts) ||
        !field(p.MinUnits, "Min Units", in.MinUnits) || !field(p.MaxUnits, "Max Units", in.MaxUnits))
        return;
    in.Points = p.Points->Value();
    if (const QString problem = CheckCreateTable(in); !problem.isEmpty()) {
        quillon::Dialogs().Error(problem);
        return;
    }
    // The grid takes maxima before minima, millivolts before units, plus the point count and the
    // resolution of the link's ECU model.
    p.Grid->CreateTable(float(in.MaxMilliVolts), float(in.MinMilliVolts), float(in.MaxUnits), float(in.MinUnits),
                        uint8_t(in.Points), p.NameEdit->text(), p.UnitEdit->text(),
                        AuxResolution(ComPort1()->ECUModel()));
    // A created table replaces any oversized record, so the red is cleared and repainted. The
    // input is then switched on in the ECU. Only input 1 hides its creation box afterwards.
    p.Oversized = false;
    p.Grid->InvalidateGrid();
    p.Activate->SetChecked(true);
    p.Activate->WriteToECU();
    if (n == 1) p.CreateBox->hide();
}

void TfrmAuxilaries::ToggleCreateBox(int n)
{
    QGroupBox *box = FInputs[size_t(n - 1)].CreateBox;
    box->setVisible(!box->isVisible());
}

void TfrmAuxilaries::ExtrapRows1Click()
{
    // FActiveGrid is a QPointer, so a deleted grid reads as null and the command does nothing;
    // with no grid remembered it also does nothing.
    if (FActiveGrid) FActiveGrid->ExtrapColumns();
}

// The host's folder, or an empty QString when no callback was given.
static QString CalibrationFolderOf(const TAuxilariesHost &Host) { return Host.CalibrationFolder ? Host.CalibrationFolder() : QString(); }

// Points the grid at TrnTable and rebuilds TrnTable empty with the translation field definitions.
// Rows left from an earlier load are gone before WriteToTable fills it.
void TfrmAuxilaries::PrepareTrnTable(TLogTranslationGrid &Grid)
{
    Grid.SetLOG_MemTable(TrnTable.get());
    Grid.SetLOG_RecordType(kAnlInput);
    TrnTable->Close();
    TrnTable->FieldDefs().Clear();
    quillon::bound::DefineTranslationTable(TrnTable->FieldDefs());
    TrnTable->CreateDataSet();
}

// A cancelled dialog or empty name returns False with no message, before TrnTable is touched.
// WriteToTable returning False stops before any file is written. Dataset errors are reported and
// return False.
bool TfrmAuxilaries::SaveTable(TLogTranslationGrid &Grid)
{
    quillon::TFileDialogOptions o;
    o.Title = QStringLiteral("Save Translation");
    o.Folder = CalibrationFolderOf(FHost);
    o.Filter = kTrnFilter;
    o.DefaultExt = QStringLiteral(".Trn");
    o.OverwritePrompt = true;
    const std::optional<QString> file = quillon::Dialogs().SaveFile(o);
    if (!file || file->isEmpty()) return false;
    try {
        PrepareTrnTable(Grid);
        if (!Grid.WriteToTable()) return false;
        TrnTable->SaveToFile(*file);
    } catch (const EDatabaseError &e) {
        quillon::Dialogs().Error(QStringLiteral("The translation table was not saved: %1").arg(e.Message));
        return false;
    }
    return true;
}

void TfrmAuxilaries::SaveInput(int n)
{
    // The grid saves its own point count; saving changes nothing in the ECU.
    SaveTable(*FInputs[size_t(n - 1)].Grid);
}

void TfrmAuxilaries::SaveLambdaTable() { SaveTable(*TransAFR); }

// The extension test ignores case: "map.trn" passes, "map.txt" is refused with a message before
// anything is read.
bool TfrmAuxilaries::LoadTable(TLogTranslationGrid &Grid)
{
    quillon::TFileDialogOptions o;
    o.Title = QStringLiteral("Load Translation");
    o.Folder = CalibrationFolderOf(FHost);
    o.FileName = QStringLiteral("*.Trn");
    o.Filter = kTrnOpenFilter;
    o.DefaultExt = QStringLiteral(".TRN");
    const std::optional<QString> file = quillon::Dialogs().OpenFile(o);
    if (!file || file->isEmpty()) return false;
    if (QLatin1Char('.') + QFileInfo(*file).suffix().toUpper() != QStringLiteral(".TRN")) {
        quillon::Dialogs().Error(QStringLiteral("%1 is not a translation table (.TRN) file.").arg(QFileInfo(*file).fileName()));
        return false;
    }
    // The file is checked in a table of its own: a file that does not fit leaves the
    // grid, the ECU and the working table as they were.
    TClientDataSet loaded;
    QString problem;
    int points = 0;
    try {
        loaded.LoadFromFile(*file);
        const quillon::bound::TRecordTypeScope scope(loaded, kAnlInput);
        TTranslationFileLimits limits;
        // TransAFR (channel -1) is checked as lambda with 11 points. Input grids allow up to
        // LOG_MaxColumns points (11 for input 1, 70 for the rest), keeping the default when that
        // is 0, and counts in the ECU model's range.
        limits.Lambda = Grid.Channel() < 0;
        limits.LambdaPoints = Grid.ColCount() - 1;
        limits.MostPoints = Grid.LOG_MaxColumns() > 0 ? Grid.LOG_MaxColumns() : limits.MostPoints;
        limits.Counts = AuxCountRange(ComPort1()->ECUModel());
        problem = TranslationFileProblem(loaded, limits);
        // The point count is read only for an input table that passed the checks and has row 0. A
        // missing or null ColumnCount leaves points at 0, so no warning follows.
        if (problem.isEmpty() && !limits.Lambda && quillon::bound::FindRow(loaded, 0))
            if (const TField *count = loaded.FindField(QStringLiteral("ColumnCount")); count && !count->IsNull())
                points = count->AsInteger();
    } catch (const EDatabaseError &e) {
        problem = e.Message;
    }
    if (!problem.isEmpty()) {
        quillon::Dialogs().Error(QStringLiteral("%1 was not loaded: %2.").arg(QFileInfo(*file).fileName(), problem));
        return false;
    }
    // Only a warning: the load goes on with a file holding more than AuxMaxPoints points.
    if (points > AuxMaxPoints)
        quillon::Dialogs().Warning(QStringLiteral("The table has %1 points; the ECU keeps the first %2 of them.")
                                       .arg(points)
                                       .arg(AuxMaxPoints));
    // The file has passed in its own dataset and is now read a second time into the shared working
    // table.
    try {
        TrnTable->Close();
        TrnTable->LoadFromFile(*file);
        TrnTable->Open();
    } catch (const EDatabaseError &e) {
        quillon::Dialogs().Error(QStringLiteral("%1 was not loaded: %2.").arg(QFileInfo(*file).fileName(), e.Message));
        return false;
    }
    // The grid is attached again before reading, and LoadTable returns ReadFromTable's result.
    Grid.SetLOG_MemTable(TrnTable.get());
    Grid.SetLOG_RecordType(kAnlInput);
    return Grid.ReadFromTable();
}

void TfrmAuxilaries::LoadInput(int n)
{
    TInputPage &p = FInputs[size_t(n - 1)];
    if (!LoadTable(*p.Grid)) return;
    // Points follows the loaded grid: 12 columns set 11, clamped to the spin edit's range.
    p.Points->SetValue(std::clamp(p.Grid->ColCount() - 1, AuxMinPoints, AuxMaxPoints));
    p.Oversized = false;
    p.Grid->InvalidateGrid();
    // Unlike a lambda load, a loaded input table is switched on and written to the ECU.
    p.Activate->SetChecked(true);
    p.Activate->WriteToECU();
}

void TfrmAuxilaries::LoadLambdaTable() { LoadTable(*TransAFR); }

void TfrmAuxilaries::ApplyCountRanges()
{
    // The range follows ComPort1's ECU model at each call; pages not yet built (null Grid) are
    // skipped.
    for (TInputPage &p : FInputs)
        if (p.Grid) p.Grid->SetCountRange(AuxCountRange(ComPort1()->ECUModel()));
}

void TfrmAuxilaries::MarkOversizedRecords()
{
    namespace tr = quillon::translation;
    // Runs after BuildInputPages, since the offset uses p.Input. Input 3's count byte sits at 2 *
    // RecordSize + OffColumnCount in TranslationData.
    for (TInputPage &p : FInputs) {
        const size_t at = size_t(p.Input - 1) * tr::RecordSize + tr::OffColumnCount;
        const bool over = ComPort1()->TranslationData[at] > AuxMaxPoints;
        if (over) {
            // Not the last table shown: nothing of this record is a table to trust.
            p.Grid->SetColCount(2);
            p.Grid->SetCells(1, 0, QString());
            p.Grid->SetCells(1, 1, QString());
            p.Grid->RefreshChart();
        }
        // A repaint happens only when the flag changes; the draw handler paints the red.
        if (over != p.Oversized) {
            p.Oversized = over;
            p.Grid->InvalidateGrid();
        }
    }
}

namespace {
// The input (1 to 13) whose translation record holds a value outside its record, and the
// control its field is set with; 0 for a value of no input's page.
struct TRecordHit
{
    // Input 0 with a null Control means the breach is not on an input page.
    int Input = 0;
    QWidget *Control = nullptr;
    QString Label;
};
} // namespace

static TRecordHit RecordHitOf(const std::array<TfrmAuxilaries::TInputPage, 13> &Inputs, const quillon::gate::TBreach &Breach)
{
    namespace tr = quillon::translation;
    TRecordHit hit;
    if (Breach.Part != quillon::gate::TPart::Translations) return hit;
    // The record index is Offset / RecordSize and the field is the remainder. Offset 2 *
    // RecordSize + OffActive gives input 3's activate box.
    const size_t n = Breach.Offset / tr::RecordSize, at = Breach.Offset % tr::RecordSize;
    // An offset past the 13 records, or on a page not yet built, gives no hit.
    if (n >= Inputs.size() || !Inputs[n].Page) return hit;
    const TfrmAuxilaries::TInputPage &p = Inputs[n];
    hit.Input = int(n) + 1;
    // Name bytes run from OffName up to OffUOM, unit bytes from OffUOM up to OffColumnCount. Every
    // other offset, the count and points included, goes to the grid.
    if (at == tr::OffActive) hit.Control = p.Activate, hit.Label = p.Activate->text();
    else if (at >= tr::OffName && at < tr::OffUOM) hit.Control = p.NameEdit, hit.Label = QStringLiteral("Translation Name");
    else if (at >= tr::OffUOM && at < tr::OffColumnCount) hit.Control = p.UnitEdit, hit.Label = QStringLiteral("Unit of measure");
    else hit.Control = p.Grid, hit.Label = QStringLiteral("Translation table");
    return hit;
}

std::optional<TShownSetting> TfrmAuxilaries::ShownSetting(const quillon::gate::TBreach &Breach) const
{
    const TRecordHit hit = RecordHitOf(FInputs, Breach);
    // With no hit, the frame's general lookup answers.
    if (!hit.Control) return TScreenFrame::ShownSetting(Breach);
    TShownSetting shown;
    shown.Screen = ScreenTitle();
    // The page is named from its tab with '&' removed, for example "ANL In 3".
    shown.Page = PageControl3->tabText(hit.Input - 1).remove(QLatin1Char('&'));
    shown.Label = hit.Label;
    shown.Value = Breach.Value;
    shown.Range = Breach.Range;
    return shown;
}

bool TfrmAuxilaries::GoToSetting(const quillon::gate::TBreach &Breach)
{
    const TRecordHit hit = RecordHitOf(FInputs, Breach);
    if (!hit.Control) return TScreenFrame::GoToSetting(Breach);
    // Walks up from the analogue tab widget to the screen. Each ancestor that is a tab of
    // PageControl1 is made current, so the outer page holding the inputs shows before the input
    // tab is chosen.
    for (QWidget *w = PageControl3; w && w != this; w = w->parentWidget())
        if (const int page = PageControl1->indexOf(w); page >= 0) PageControl1->setCurrentIndex(page);
    PageControl3->setCurrentIndex(hit.Input - 1);
    // Focus goes to the field's control, and the method always returns True once a hit was found.
    hit.Control->setFocus(Qt::OtherFocusReason);
    return true;
}
