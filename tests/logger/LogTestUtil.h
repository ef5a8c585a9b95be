#pragma once
// Log tables and files for the log data tests: a PC-side log as the recorder
// writes one (the twelve preamble fields, then channels) and a lap log as a
// race-dash card table holds one, both saved as log files; and an analyser's
// views for a log data component.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "CardViews.h"
#include "LogData.h"
#include "LogViews.h"
#include "MemTable.h"
#include "ScriptedDialogs.h"

namespace logtest {

// The export table as the logger data module sets it up.
inline void SetUpExportTable(TkbmMemTable &t)
{
    t.IndexDefs().Add(QStringLiteral("ReadingID"), QStringLiteral("RecordType;ReadingID"), ixPrimary);
    t.SetIndexName(QStringLiteral("ReadingID"));
}

inline void AddPreamble(TFieldDefs &d)
{
    d.Add("RecordType", ftInteger);
    for (const char *n : {"Driver", "Track", "Event"}) d.Add(n, ftString, 50);
    for (const char *n : {"Weather", "Track Condition", "Vehicle", "Engine", "Memo", "Formulas"}) d.Add(n, ftString, 255);
    d.Add("Date", ftDateTime);
    d.Add("ReadingID", ftInteger);
}

// Sample i (from 1) of a PC-side log.
inline double Rpm(int i) { return 1500 + 10 * i; }
inline double Afr(int i) { return 12 + 0.125 * (i % 8); }

// A PC-side log of `samples` sample rows after its session header row, saved to
// path: channels BattVolts, AFR1, RPM, TPS, Digital_1 (integer) and the extra names.
inline void WritePcLog(const QString &path, int samples, const QStringList &extra = {})
{
    TkbmMemTable t;
    SetUpExportTable(t);
    AddPreamble(t.FieldDefs());
    for (const char *n : {"BattVolts", "AFR1", "RPM", "TPS"}) t.FieldDefs().Add(n, ftFloat);
    t.FieldDefs().Add("Digital_1", ftInteger);
    for (const QString &n : extra) t.FieldDefs().Add(n, ftFloat);
    t.CreateTable();
    t.Append();
    t.FieldByName("RecordType")->SetAsInteger(2);
    t.FieldByName("ReadingID")->SetAsInteger(0);
    t.Post();
    for (int i = 1; i <= samples; ++i) {
        t.Append();
        t.FieldByName("RecordType")->SetAsInteger(1);
        t.FieldByName("ReadingID")->SetAsInteger(i);
        t.FieldByName("BattVolts")->SetAsFloat(13.8);
        t.FieldByName("AFR1")->SetAsFloat(Afr(i));
        t.FieldByName("RPM")->SetAsFloat(Rpm(i));
        t.FieldByName("TPS")->SetAsFloat(i % 100);
        t.FieldByName("Digital_1")->SetAsInteger(i % 2);
        for (const QString &n : extra) t.FieldByName(n)->SetAsFloat(i * 2);
        t.Post();
    }
    t.SaveToFile(path);
}

// One row of a lap log.
struct LapRow
{
    int Lap;
    int LapMarker;
    int Sector;
    int SectorMarker;
    double LapTime = 0;
    double SectorTime = 0;
    double LapDiff = 0;
    double SectorDiff = 0;
};

// A lap log in the race-dash card table's layout (RecordType, ReadingID, lap and
// sector fields, LapID, GPSSpeed, then a channel), saved to path.
inline void WriteLapLog(const QString &path, const std::vector<LapRow> &rows)
{
    TkbmMemTable t;
    t.IndexDefs().Add(QStringLiteral("ReadingID"), QStringLiteral("ReadingID"), ixPrimary);
    t.SetIndexName(QStringLiteral("ReadingID"));
    TFieldDefs &d = t.FieldDefs();
    for (const char *n : {"RecordType", "ReadingID", "Lap_Number", "Lap_Marker"}) d.Add(n, ftInteger);
    for (const char *n : {"Lap_Time", "Lap_Difference", "Sector_Number", "Sector_Marker", "Sector_Time",
                          "Sector_Difference", "Log_Time"})
        d.Add(n, ftFloat);
    d.Add("LapID", ftInteger);
    d.Add("GPSSpeed", ftFloat);
    d.Add("Oil_Press", ftFloat);
    t.CreateTable();
    t.Append();
    t.FieldByName("RecordType")->SetAsInteger(2);
    t.FieldByName("ReadingID")->SetAsInteger(0);
    t.Post();
    int id = 0;
    for (const LapRow &r : rows) {
        ++id;
        t.Append();
        t.FieldByName("RecordType")->SetAsInteger(1);
        t.FieldByName("ReadingID")->SetAsInteger(id);
        t.FieldByName("Lap_Number")->SetAsInteger(r.Lap);
        t.FieldByName("Lap_Marker")->SetAsInteger(r.LapMarker);
        t.FieldByName("Sector_Number")->SetAsFloat(r.Sector);
        t.FieldByName("Sector_Marker")->SetAsFloat(r.SectorMarker);
        t.FieldByName("Lap_Time")->SetAsFloat(r.LapTime);
        t.FieldByName("Sector_Time")->SetAsFloat(r.SectorTime);
        t.FieldByName("Lap_Difference")->SetAsFloat(r.LapDiff);
        t.FieldByName("Sector_Difference")->SetAsFloat(r.SectorDiff);
        t.FieldByName("Log_Time")->SetAsFloat(id * 0.2);
        t.FieldByName("LapID")->SetAsInteger(id);
        t.FieldByName("GPSSpeed")->SetAsFloat(100 + id);
        t.FieldByName("Oil_Press")->SetAsFloat(3 + 0.01 * id);
        t.Post();
    }
    t.SaveToFile(path);
}

// A chart that counts its refreshes.
struct CountingChart : TLogChartView
{
    int Refreshes = 0;
    void RefreshData() override { ++Refreshes; }
};

// The analyser's side of opening logs: the views, the export table, the progress bar.
class AnalyserFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        SetUpExportTable(Ex);
    }
    QString Path(const QString &name) const { return Dir.filePath(name); }

    std::unique_ptr<TQLGData> MakeLog()
    {
        auto d = std::make_unique<TQLGData>();
        d->SetStringGrid(&Grid);
        d->SetTimeDataView(&Tree);
        d->SetPageControl(&Pages);
        d->SetLogChart(&Chart);
        d->SetLogProgress(&Progress);
        d->ProgramFolder = Dir.path();
        d->LogsFolder = Dir.filePath("logs");
        return d;
    }
    // The analyser's open: the file into the export table, then OpenLogTable.
    std::unique_ptr<TQLGData> Open(const QString &file)
    {
        auto d = MakeLog();
        Ex.LoadFromFile(file);
        d->DisableComponents = true;
        d->SetExLogData(&Ex);
        d->DisableComponents = false;
        d->LogFileName = file;
        EXPECT_GE(d->OpenLogTable(file), 1);
        return d;
    }
    QStringList Column0() const
    {
        QStringList out;
        for (int r = 1; r < Grid.RowCount(); ++r) out << Grid.Cells(0, r);
        return out;
    }

    QTemporaryDir Dir;
    quillon::test::ScriptedDialogs Dialogs;
    TkbmMemTable Ex;
    TLogValueGrid Grid;
    TLogTreeModel Tree;
    TLapPages Pages;
    CountingChart Chart;
    TCardProgressData Progress;
};

} // namespace logtest
