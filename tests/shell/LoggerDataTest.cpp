// The logger data module in the running program: made at start-up in its place,
// its export table takes the PC-side recording, and a recording streamed from the
// simulator goes into the analyser's log, out to a log file and back unchanged.
#include "ShellWindowsFixture.h"

#include "LogData.h"
#include "LoggerDataModule.h"

#include <QDir>
#include <QFileInfo>

using namespace shelltest;

namespace {

// Every row of a table, as (field name, value) in the table's current order.
std::vector<std::vector<std::pair<QString, QVariant>>> Rows(TkbmMemTable &t)
{
    std::vector<std::vector<std::pair<QString, QVariant>>> out;
    for (t.First(); !t.Eof(); t.Next()) {
        std::vector<std::pair<QString, QVariant>> row;
        for (int i = 0; i < t.FieldCount(); ++i)
            if (t.Fields(i)->FieldKind() == fkData) row.emplace_back(t.Fields(i)->FieldName(), t.Fields(i)->Value());
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace

TEST(LoggerDataStartup, TheModuleIsMadeInItsPlaceAndLendsItsExportTable)
{
    QTemporaryDir dir;
    quillon::test::ScriptedDialogs dialogs;
    TDMVyk1 dm(nullptr, dir.path());
    quillon::shell::RegisterShellWindows(dm);
    quillon::shell::RegisterLoggerData(dm);
    dm.Windows.CreateAll();
    // The logger data module comes after the help window and before its dialog.
    const QStringList names = dm.Windows.Names();
    EXPECT_EQ(names.indexOf("TQLG_Data"), names.indexOf("TfrmHelp") + 1) << names.join(' ').toStdString();
    EXPECT_EQ(names.indexOf("TQLG_Data") + 1, names.indexOf("TfrmHelpContext")) << names.join(' ').toStdString();
    auto *qlg = dm.Windows.As<TQLG_Data>("TQLG_Data");
    ASSERT_NE(qlg, nullptr);
    EXPECT_EQ(&dm.ExLogData(), &qlg->ExLogData);
    EXPECT_EQ(qlg->ConfigImage.data(), dm.ComPort1->ConfigImage.data());
    EXPECT_EQ(qlg->ConfigImage.size(), dm.ComPort1->ConfigImage.size());
    // Gone with the windows, the data module records into a table of its own again.
    dm.Windows.DestroyAll();
    dm.CreateDataTable();
    EXPECT_TRUE(dm.ExLogData().Active());
    EXPECT_EQ(dm.ExLogData().RecordCount(), 1);
}

class LoggerDataTest : public ShellFixture
{
};

TEST_F(LoggerDataTest, AStreamedRecordingRoundTripsThroughTheAnalyserAndALogFile)
{
    MakeSim("127.0.7.26");
    StartDM();
    quillon::shell::RegisterLoggerData(*dm);
    dm->Windows.CreateAll();
    TQLG_Data &qlg = *dm->Windows.As<TQLG_Data>("TQLG_Data");
    CountConnections();
    StreamIdle(1400);
    dialogs.Answers.push_back(quillon::TMsgResult::No);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(dm->StartLogging(true));

    // A run above the start speed whose mixture changes half way, then the stop.
    quillon::ecusim::StreamValues v;
    const quint32 a = sim->Address().toIPv4Address();
    v.Address = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
    v.RPM = 2400;
    v.AFR1 = 12.5;
    stream->SetValues(v, 161);
    const auto samples = [&] { return qlg.ExLogData.Active() ? qlg.ExLogData.RecordCount() - 1 : 0; };
    ASSERT_TRUE(WaitFor([&] { return samples() >= 10; }));
    v.AFR1 = 14.5;
    v.RPM = 3100;
    stream->SetValues(v, 161);
    ASSERT_TRUE(WaitFor([&] { return dm->LogStarted && samples() >= 25; }));
    v.RPM = 900;
    stream->SetValues(v, 161);
    ASSERT_TRUE(WaitFor([&] { return !dm->LogStarted; }));
    stream->Stop();

    TkbmMemTable &ex = qlg.ExLogData;
    ASSERT_TRUE(ex.Active());
    const int recorded = samples();
    const auto before = Rows(ex);

    // The analyser takes the recording over as the log "Laptop".
    const QString logs = QDir(dm->LogsFolder).filePath("Quillon Data Logs");
    TLogValueGrid grid;
    TQLGData laptop;
    laptop.SetStringGrid(&grid);
    laptop.LogsFolder = logs;
    laptop.SetExLogData(&ex);
    laptop.LogFileName = "Laptop";
    ASSERT_EQ(laptop.OpenLogTable("Laptop"), 1);
    EXPECT_FALSE(ex.Active());
    EXPECT_EQ(grid.Cells(1, 0), "Laptop");
    ASSERT_EQ(laptop.LogData.RecordCount(), recorded);
    QSet<double> mixtures;
    for (laptop.LogData.First(); !laptop.LogData.Eof(); laptop.LogData.Next()) {
        EXPECT_EQ(laptop.LogData.FieldByName("Run Time")->AsFloat(), laptop.LogData.FieldByName("ReadingID")->AsFloat());
        mixtures.insert(laptop.LogData.FieldByName("AFR1")->AsFloat());
    }
    EXPECT_GE(mixtures.size(), 2);

    // Saved from the analyser into the logs folder, and back.
    laptop.Driver = "Ana";
    laptop.SaveLogFile();
    const QString file = QDir(logs).filePath("Laptop.QLG");
    ASSERT_TRUE(QFileInfo::exists(file));
    ex.LoadFromFile(file);
    auto after = Rows(ex);
    ASSERT_EQ(after.size(), before.size());
    for (size_t r = 0; r < before.size(); ++r) {
        ASSERT_EQ(after[r].size(), before[r].size());
        const bool header = after[r][0].second.toInt() == 2;
        for (size_t f = 0; f < before[r].size(); ++f) {
            EXPECT_EQ(after[r][f].first, before[r][f].first);
            if (header && after[r][f].first == "Driver") {
                EXPECT_EQ(after[r][f].second.toString(), "Ana");
            } else if (header && after[r][f].first != "Date") { // texts the save wrote, empty ones included
                EXPECT_EQ(after[r][f].second.toString(), before[r][f].second.toString());
            } else if (!header) {
                EXPECT_EQ(after[r][f].second, before[r][f].second) << r << " " << f;
            }
        }
    }
    ex.Close();
}
