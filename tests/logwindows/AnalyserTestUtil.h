#pragma once
// The log analyser's tests: logs as the program's recorder lays them out (the
// header fields, then the live channels of a model-161 ECU) saved by the log
// writer, and a window fixture with the export table, folders and answers to
// its dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "AnalyserDialogs.h"
#include "LogAnalyser.h"
#include "LogChart.h"
#include "LogTableFields.h"
#include "LogTables.h"
#include "MemTable.h"
#include "ModalRunner.h"
#include "ScriptedDialogs.h"

namespace analysertest {

using namespace quillon::logwindows;

// Sample i's value of channel k (k counts the channel fields from 0); RPM is
// RpmBase + 10 i.
inline double Value(int i, int k) { return 10 + k + (i % 17) * 0.25; }

inline void DefineRecorderFields(TFieldDefs &d)
{
    for (const auto &f : quillon::shell::LogHeaderFields()) d.Add(f.Name, f.Type, f.Size);
    for (const auto &f : quillon::shell::LogChannelFields(161)) d.Add(f.Name, f.Type);
}

// The export table's order, as the logger data module keeps it.
inline void SetUpExport(TkbmMemTable &t)
{
    t.IndexDefs().Clear();
    t.IndexDefs().Add(QStringLiteral("ReadingID"), QStringLiteral("RecordType;ReadingID"), ixPrimary);
    t.SetIndexName(QStringLiteral("ReadingID"));
}

// Fills t (closed, set up as the export table) with a recording of Samples rows.
inline void FillRecording(TkbmMemTable &t, int Samples, double RpmBase = 1000)
{
    t.Close();
    t.FieldDefs().Clear();
    DefineRecorderFields(t.FieldDefs());
    t.CreateTable();
    t.Append();
    t.FieldByName("RecordType")->SetAsInteger(2);
    t.FieldByName("ReadingID")->SetAsInteger(0);
    t.FieldByName("Driver")->SetAsString("Ann");
    t.FieldByName("Track")->SetAsString("North loop");
    t.Post();
    std::vector<TField *> channels;
    for (int i = quillon::logger::PreambleFields; i < t.FieldCount(); ++i) channels.push_back(t.Fields(i));
    TField *rpm = t.FieldByName("RPM");
    for (int i = 1; i <= Samples; ++i) {
        t.Append();
        t.FieldByName("RecordType")->SetAsInteger(1);
        t.FieldByName("ReadingID")->SetAsInteger(i);
        for (size_t k = 0; k < channels.size(); ++k) {
            if (channels[k]->DataType() == ftInteger) channels[k]->SetAsInteger(int(Value(i, int(k))));
            else channels[k]->SetAsFloat(Value(i, int(k)));
        }
        rpm->SetAsFloat(RpmBase + 10 * i);
        t.Post();
    }
}

// A log file of Samples rows written by the log writer.
inline void WriteRecorderLog(const QString &Path, int Samples, double RpmBase = 1000)
{
    TkbmMemTable t;
    SetUpExport(t);
    FillRecording(t, Samples, RpmBase);
    t.SaveToFile(Path);
}

// The mouse moved over W to Pos with no button held.
inline void Hover(QWidget *W, const QPoint &Pos)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(Pos), QPointF(W->mapToGlobal(Pos)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(W, &move);
}

class AnalyserWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        QDir(Dir.path()).mkpath("Data");
        SetUpExport(Ex);
        Host.ExLogData = [this] { return &Ex; };
        Host.LogStarted = [this] { return LogStarted; };
        Host.SetAnalyserShowing = [this](bool On) { Showing = On; };
        Host.SetAutoTuneLogData = [this](TkbmMemTable *t) { AutoTune = t; };
        Host.AutoTuneLogData = [this] { return AutoTune; };
        Host.ProgramFolder = Dir.path();
        Host.LogsFolder = Dir.filePath("logs");
    }
    void Make()
    {
        Form = std::make_unique<TMainForm>(Host);
        Form->resize(1200, 700);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    QString Path(const QString &Name) const { return Dir.filePath(Name); }
    // "Open Log File" with the file chosen in the dialog.
    void Open(const QString &File)
    {
        Dialogs.Files.push_back(File);
        QTest::mouseClick(Form->OpenLogFileButton, Qt::LeftButton);
    }
    QTableView &GridView() { return *Form->StringGrid1; }
    QPoint CellPos(int Col, int Row)
    {
        const QModelIndex i = GridView().model()->index(Row, Col);
        GridView().scrollTo(i);
        return GridView().visualRect(i).center();
    }
    void ClickCell(int Col, int Row) { QTest::mouseClick(GridView().viewport(), Qt::LeftButton, {}, CellPos(Col, Row)); }
    // A double click charts the cell.
    void ChartCell(int Col, int Row)
    {
        ClickCell(Col, Row);
        QTest::mouseDClick(GridView().viewport(), Qt::LeftButton, {}, CellPos(Col, Row));
    }
    int Row(const QString &Name) const { return Form->Grid.ChannelRow(Name); }
    TLogChart &Chart() { return *Form->LogChart; }
    // The pixel of a graph's point.
    QPoint PointPos(QCPGraph *G, int Index)
    {
        const auto it = G->data()->at(Index);
        return QPoint(int(G->keyAxis()->coordToPixel(it->key)), int(G->valueAxis()->coordToPixel(it->value)));
    }

    QTemporaryDir Dir;
    quillon::test::ScriptedDialogs Dialogs;
    TkbmMemTable Ex;
    TAnalyserHost Host;
    bool LogStarted = false;
    bool Showing = false;
    TkbmMemTable *AutoTune = nullptr;
    std::unique_ptr<TMainForm> Form;
};

} // namespace analysertest
