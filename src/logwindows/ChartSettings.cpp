/*
 * Reads, checks and writes the chart settings table: one global row keyed by
 * logger::GlobalHeaderRow with column 0, and one row per channel name and log column. Load fills
 * AxisTemplate from the file, widening an older file through AddMissingFields; when the file
 * cannot be read, Load rebuilds the table empty with the known fields. Global and Channel locate
 * their row and turn any EDatabaseError into a single warning through BadRow, then return none so
 * the chart uses its defaults. Store edits or appends both rows and writes the whole table to the
 * file name that Load remembered.
 */
#include "ChartSettings.h"

#include "DialogService.h"
#include "LogTables.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace quillon::logwindows {

namespace {

// The same layout serves a new table, a table rebuilt after a failed load, and the reference list
// AddMissingFields compares an old file against.
void DefineFields(TFieldDefs &d)
{
    d.Clear();
    d.Add(QStringLiteral("ChannelName"), ftString, 30);
    d.Add(QStringLiteral("LogIndex"), ftInteger);
    d.Add(QStringLiteral("Colour"), ftLongWord);
    d.Add(QStringLiteral("Minimum"), ftFloat);
    d.Add(QStringLiteral("Maximum"), ftFloat);
    d.Add(QStringLiteral("BottomGrid"), ftBoolean);
    d.Add(QStringLiteral("LeftGrid"), ftBoolean);
    d.Add(QStringLiteral("BackColour"), ftLongWord);
    d.Add(QStringLiteral("GridColour"), ftLongWord);
    d.Add(QStringLiteral("AxisColour"), ftLongWord);
    d.Add(QStringLiteral("SplitColour"), ftLongWord);
    d.Add(QStringLiteral("LineWidth"), ftInteger);
    d.Add(QStringLiteral("HideChannel"), ftBoolean);
    d.Add(QStringLiteral("FileVersion"), ftInteger);
    d.Add(QStringLiteral("Increment"), ftFloat);
}

// Colours are kept as the unsigned form of their value (system colours included).
TColor ColourOf(const TField *f) { return f && !f->IsNull() ? TColor(f->Value().toUInt()) : clWhite; }
// Writes the unsigned form that ColourOf reads back; f must not be null.
void SetColour(TField *f, TColor c) { f->SetValue(QVariant(uint32_t(c))); }

} // namespace

// The negated comparison also catches NaN on either side. For example, 0 to 1e-300 passes the
// first test and fails the span test.
QString AxisRangeProblem(double Minimum, double Maximum)
{
    if (!(Minimum < Maximum))
        return QStringLiteral("the minimum %1 is not below the maximum %2").arg(Minimum).arg(Maximum);
    if (Maximum - Minimum < LeastAxisSpan)
        return QStringLiteral("the range %1 to %2 is narrower than %3").arg(Minimum).arg(Maximum).arg(LeastAxisSpan);
    return {};
}

// The table starts defined and open, so LocateRow and Store work even when Load finds no file.
TChartSettings::TChartSettings()
{
    DefineFields(AxisTemplate.FieldDefs());
    AxisTemplate.CreateDataSet();
}

QString TChartSettings::Load(const QString &Folder)
{
    // The name is kept even when no file exists, so a later Store creates it in Folder. Clearing
    // m_warned lets the rows of a reloaded file warn again.
    m_fileName = QDir(Folder).filePath(ChartSettingsFileName);
    m_warned.clear();
    if (!QFileInfo::exists(m_fileName)) return {};
    try {
        AxisTemplate.LoadFromFile(m_fileName);
        // Without both key fields no row can be located, so such a file is handled like an
        // unreadable one.
        if (!AxisTemplate.FindField(QStringLiteral("ChannelName")) || !AxisTemplate.FindField(QStringLiteral("LogIndex")))
            throw EDatabaseError(QStringLiteral("File \"%1\" is not a chart settings file").arg(m_fileName));
        AddMissingFields();
    } catch (const EDatabaseError &e) {
        // Rebuilding leaves an empty table that still has every field Store writes.
        AxisTemplate.Close();
        DefineFields(AxisTemplate.FieldDefs());
        AxisTemplate.CreateDataSet();
        return e.Message;
    }
    return {};
}

void TChartSettings::AddMissingFields()
{
    // A file written before a field existed (FileVersion, Increment) gets it, empty
    // in every row, so "Save Permanently " can fill it. The file's own fields,
    // known or not, and every row stay as they were.
    TClientDataSet full;
    DefineFields(full.FieldDefs());
    std::vector<TFieldDef> missing;
    for (const TFieldDef &d : full.FieldDefs().Items())
        if (!AxisTemplate.FindField(d.Name)) missing.push_back(d);
    if (missing.empty()) return;
    std::vector<TFieldDef> defs = AxisTemplate.FieldDefs().Items();
    // CreateDataSet discards the data, so each row is first copied as variants in the file's own
    // field order.
    std::vector<QVariantList> rows;
    AxisTemplate.First();
    while (!AxisTemplate.Eof()) {
        QVariantList row;
        for (int i = 0; i < AxisTemplate.FieldCount(); ++i) row << AxisTemplate.Fields(i)->Value();
        rows.push_back(row);
        AxisTemplate.Next();
    }
    AxisTemplate.Close();
    AxisTemplate.FieldDefs().Clear();
    // The file's fields keep their positions so that index i of each saved row still matches. The
    // missing fields follow at the end; a file lacking only FileVersion and Increment gets them as
    // its last two fields.
    for (const TFieldDef &d : defs) AxisTemplate.FieldDefs().Items().push_back(d);
    for (const TFieldDef &d : missing) AxisTemplate.FieldDefs().Items().push_back(d);
    AxisTemplate.CreateDataSet();
    for (const QVariantList &row : rows) {
        AxisTemplate.Append();
        for (int i = 0; i < int(row.size()); ++i)
            if (row[i].isValid()) AxisTemplate.Fields(i)->SetValue(row[i]);
        AxisTemplate.Post();
    }
}

bool TChartSettings::LocateRow(const QString &Name, int LogColumn)
{
    // Locate is attempted only on an open table, and matches both key fields at once.
    return AxisTemplate.Active()
        && AxisTemplate.Locate(QStringLiteral("ChannelName;LogIndex"), QVariantList{Name, LogColumn});
}

void TChartSettings::BadRow(const QString &Name, int LogColumn, const QString &Problem)
{
    // Told once per row: the chart asks for a row each time it draws the channel.
    const QString key = Name + QLatin1Char('\n') + QString::number(LogColumn);
    // The key joins name and column with a newline, so row ("A", 12) and row ("A1", 2) get
    // different keys.
    if (m_warned.contains(key)) return;
    m_warned.insert(key);
    Dialogs().Warning(QStringLiteral("The chart settings file \"%1\" has a bad value in the row \"%2\": %3. The "
                                     "defaults are used for it.")
                          .arg(m_fileName, Name, Problem));
}

std::optional<TChartGlobal> TChartSettings::Global()
{
    // A file written by hand or by another program may hold anything: a row it
    // cannot read gives the defaults, never an error that stops the analyser.
    try {
        // A file without a global row gives none rather than the defaults.
        if (!LocateRow(logger::GlobalHeaderRow, 0)) return std::nullopt;
        const auto field = [this](const char *n) { return AxisTemplate.FindField(QString::fromLatin1(n)); };
        TChartGlobal g;
        // A field the table lacks leaves the TChartGlobal default in place.
        if (const TField *f = field("BottomGrid")) g.BottomGrid = f->AsBoolean();
        g.BackColour = ColourOf(field("BackColour"));
        g.GridColour = ColourOf(field("GridColour"));
        g.AxisColour = ColourOf(field("AxisColour"));
        return g;
    } catch (const EDatabaseError &e) {
        BadRow(logger::GlobalHeaderRow, 0, e.Message);
    }
    return std::nullopt;
}

std::optional<TChartChannel> TChartSettings::Channel(const QString &Name, int LogColumn)
{
    try {
        if (!LocateRow(Name, LogColumn)) return std::nullopt;
        const auto field = [this](const char *n) { return AxisTemplate.FindField(QString::fromLatin1(n)); };
        TChartChannel c;
        if (const TField *f = field("Minimum")) c.Minimum = f->AsFloat();
        if (const TField *f = field("Maximum")) c.Maximum = f->AsFloat();
        if (const TField *f = field("Increment")) c.Increment = f->AsFloat();
        if (const TField *f = field("LeftGrid")) c.LeftGrid = f->AsBoolean();
        c.Colour = ColourOf(field("Colour"));
        // A field the table lacks counts as null, the same as an empty one.
        const auto null = [&](const char *n) { return !field(n) || field(n)->IsNull(); };
        // Checked before the null test, so a non-finite value is refused even on an axis without
        // limits.
        if (!std::isfinite(c.Minimum) || !std::isfinite(c.Maximum))
            throw EDatabaseError(QStringLiteral("the range %1 to %2 is not a pair of numbers")
                                     .arg(c.Minimum)
                                     .arg(c.Maximum));
        // A row without limits leaves the axis automatic; one with limits needs a
        // range the chart can draw, as the settings dialog would take it.
        if (!(null("Minimum") && null("Maximum"))) {
            // Reached only when at least one limit is set. Minimum 0 with Maximum 2e15 fails here,
            // before the width check.
            if (std::abs(c.Minimum) > MaxAxisMagnitude || std::abs(c.Maximum) > MaxAxisMagnitude)
                throw EDatabaseError(QStringLiteral("the range %1 to %2 passes %3")
                                         .arg(c.Minimum)
                                         .arg(c.Maximum)
                                         .arg(MaxAxisMagnitude));
            if (const QString why = AxisRangeProblem(c.Minimum, c.Maximum); !why.isEmpty()) throw EDatabaseError(why);
        }
        // 0 keeps the axis automatic. 1000 passes, and 1000.5 fails the next check.
        if (c.Increment < 0)
            throw EDatabaseError(QStringLiteral("a negative number of grid divisions (%1)").arg(c.Increment));
        // NaN is not below 0 and so passes the check above; isfinite catches it here.
        if (!std::isfinite(c.Increment) || c.Increment > MaxGridDivisions)
            throw EDatabaseError(QStringLiteral("%1 grid divisions (at most %2)").arg(c.Increment).arg(MaxGridDivisions));
        return c;
    } catch (const EDatabaseError &e) {
        BadRow(Name, LogColumn, e.Message);
    }
    return std::nullopt;
}

void TChartSettings::EditOrInsert(const QString &Name, int LogColumn)
{
    // A found row is put in edit mode. Otherwise a row is appended with its two key fields set,
    // and in both cases the caller's Post completes it.
    if (LocateRow(Name, LogColumn)) {
        AxisTemplate.Edit();
        return;
    }
    AxisTemplate.Append();
    AxisTemplate.FieldByName(QStringLiteral("ChannelName"))->SetAsString(Name);
    AxisTemplate.FieldByName(QStringLiteral("LogIndex"))->SetAsInteger(LogColumn);
}

void TChartSettings::Store(const TChartGlobal &Global, const QString &Name, int LogColumn, const TChartChannel &Channel)
{
    const auto field = [this](const char *n) { return AxisTemplate.FieldByName(QString::fromLatin1(n)); };
    // The global row is rewritten on every Store, so its colours always follow the latest save.
    EditOrInsert(logger::GlobalHeaderRow, 0);
    field("BottomGrid")->SetAsBoolean(Global.BottomGrid);
    SetColour(field("BackColour"), Global.BackColour);
    SetColour(field("AxisColour"), Global.AxisColour);
    SetColour(field("GridColour"), Global.GridColour);
    field("FileVersion")->SetAsInteger(1);
    AxisTemplate.Post();

    EditOrInsert(Name, LogColumn);
    field("Minimum")->SetAsFloat(Channel.Minimum);
    field("Maximum")->SetAsFloat(Channel.Maximum);
    SetColour(field("Colour"), Channel.Colour);
    field("Increment")->SetAsFloat(Channel.Increment);
    field("LeftGrid")->SetAsBoolean(Channel.LeftGrid);
    // LineWidth and FileVersion are written with fixed values, whatever the caller passed.
    field("LineWidth")->SetAsInteger(0);
    field("FileVersion")->SetAsInteger(1);
    AxisTemplate.Post();

    // Both rows are already posted, so a missing file name or a failed save leaves them in the
    // table in memory.
    if (m_fileName.isEmpty()) throw EDatabaseError(QStringLiteral("No folder to keep the chart settings in"));
    AxisTemplate.SaveToFile(m_fileName);
}

} // namespace quillon::logwindows
