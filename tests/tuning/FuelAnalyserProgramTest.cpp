// The tune analyser in the program: its option comes from the "Auto Tune" window,
// its log from the data module, and the target air/fuel file goes through the data
// module's store: the averages and the target map survive saving, clearing and
// loading, and a file without a target map leaves the target map alone.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QToolButton>

#include <tuple>

#include "FrmAutoTune.h"
#include "FuelTestUtil.h"
#include "MemTable.h"
#include "NumberFormat.h"
#include "ShellWindowsFixture.h"
#include "TuningWindows.h"
#include "VykGrid.h"
#include "WaitFor.h"

using namespace shelltest;

namespace {

class FuelAnalyserInTheProgram : public ShellFixture
{
protected:
    // Without a simulator the link stays closed (no adapter).
    void Start()
    {
        WithoutScreens = {"TfrmFuelTune"};
        if (sim) StartDM();
        else StartDM({});
        quillon::shell::RegisterTuningWindows(*dm);
        dm->Windows.CreateAll();
        fueltest::Param(port(), quillon::tuning::LocFuelLoadType) = 1;
        fueltest::FillMap1(port(), 20, 16);
        port().SetAFRConversion(1);
        Fuel().ReadECUBuffer();
    }
    TfrmFuelTune &Fuel() { return *dm->Windows.As<TfrmFuelTune>("TfrmFuelTune"); }
    void Click(const char *Name) { Fuel().Components.As<QAbstractButton>(QLatin1String(Name))->click(); }
    quillon::test::ScriptedDialogs dialogs;
};

} // namespace

TEST_F(FuelAnalyserInTheProgram, TheTargetFileKeepsAveragesAndTarget)
{
    Start();
    TfrmFuelTune &f = Fuel();
    // The options window's choice; a log handed over by the log analyser.
    dm->Windows.As<TfrmAutoTune>("TfrmAutoTune")->SetItemIndex(1);
    TkbmMemTable log;
    for (const char *name : {"Manifold_Press", "TPS", "RPM", "AFR1"}) log.FieldDefs().Add(QLatin1String(name), ftFloat);
    log.CreateTable();
    for (double afr : {13.0, 14.0}) {
        log.Append();
        log.FieldByName("RPM")->SetAsFloat(2500);
        log.FieldByName("Manifold_Press")->SetAsFloat(0);
        log.FieldByName("TPS")->SetAsFloat(0);
        log.FieldByName("AFR1")->SetAsFloat(afr);
        log.Post();
    }
    dm->AutoTuneLogData = &log;
    port().SetAnaliserMode(true);
    f.SpeedButton6->click();
    port().SetAnaliserMode(false);
    const uint16_t average = port().Convert_From_AFR(13.5);
    ASSERT_EQ(f.ActualGrid->GetBaseValue(5, 16), average);

    // Save: the averages and the target map the ECU holds (cell (5, 16) typed as raw
    // 150) into tune.JAF.
    f.AutoTuneGrid->SetBaseValue(5, 16, 150);
    f.AutoTuneGrid->WriteToECU(5, 16, false);
    const QString name = QDir(dir.path()).filePath("tune.abc");
    dialogs.Files.push_back(name);
    Click("Button1");
    const QString file = QDir(dir.path()).filePath("tune.JAF");
    ASSERT_TRUE(QFile::exists(file)) << dialogs.Texts().join("\n").toStdString();
    EXPECT_EQ(dialogs.FileRequests.back().Folder, dm->BaseFolder());

    // Clear, then load: both come back; the target map is written to the ECU's image.
    dialogs.Answers.push_back(quillon::TMsgResult::Yes);
    Click("SpeedButton4");
    f.AutoTuneGrid->SetBaseValue(5, 16, 0);
    ASSERT_EQ(f.ActualGrid->GetBaseValue(5, 16), 0);
    dialogs.Files.push_back(file);
    Click("Button2");
    EXPECT_EQ(f.ActualGrid->GetBaseValue(5, 16), average);
    EXPECT_EQ(f.AutoTuneGrid->GetBaseValue(5, 16), 150);
    EXPECT_EQ(port().MapImage[25600 + 4], 150);
    // The loaded name is what the save dialog proposes next (cancelled here).
    Click("Button1");
    EXPECT_EQ(dialogs.FileRequests.back().FileName, file);

    // A file without a target map (all zeros) leaves the target map as the ECU has it.
    port().TargetMapTable.fill(0);
    ASSERT_TRUE(dm->SaveAutoTuneToFile(file));
    port().MapImage[25600 + 4] = 140;
    f.AutoTuneGrid->SetBaseValue(5, 16, 99);
    dialogs.Files.push_back(file);
    Click("Button2");
    EXPECT_EQ(f.AutoTuneGrid->GetBaseValue(5, 16), 140);
    EXPECT_EQ(port().MapImage[25600 + 4], 140);
    dm->AutoTuneLogData = nullptr;
}

TEST_F(FuelAnalyserInTheProgram, AFileWithoutATargetMapIsRefusedAndTheLastOnesTargetNeverComesBack)
{
    Start();
    TfrmFuelTune &f = Fuel();
    // A whole file loaded first leaves its target map (150) in the data module's table.
    f.AutoTuneGrid->SetBaseValue(5, 16, 150);
    f.AutoTuneGrid->WriteToECU(5, 16, true);
    const QString whole = QDir(dir.path()).filePath("whole.JAF");
    dialogs.Files.push_back(whole);
    Click("Button1");
    dialogs.Files.push_back(whole);
    Click("Button2");
    ASSERT_EQ(port().MapImage[25600 + 4], 150);
    // The target map changes in the ECU; then files holding the measured map alone, or
    // only a calibration, are loaded.
    f.AutoTuneGrid->SetBaseValue(5, 16, 120);
    f.AutoTuneGrid->WriteToECU(5, 16, true);
    const auto actual = port().ActualMapTable;
    for (const auto &[name, type, size] : {std::tuple{"half.JAF", "ECUAUTOTUNE", 1536}, std::tuple{"cal.JAF", "ECUCALIBRATE", 42}}) {
        SCOPED_TRACE(name);
        TClientDataSet file;
        TDMVyk1::DefineTuneFields(file.FieldDefs(), false);
        file.CreateDataSet();
        file.Append();
        file.FieldByName("RecordType")->SetAsString(QLatin1String(type));
        file.FieldByName("RecID")->SetAsInteger(1);
        file.FieldByName("DataSize")->SetAsInteger(size);
        file.FieldByName("Data")->SetAsBytes(QByteArray(size, char(7)));
        file.Post();
        const QString path = QDir(dir.path()).filePath(QLatin1String(name));
        file.SaveToFile(path);
        const qsizetype messages = dialogs.Messages.size();
        dialogs.Files.push_back(path);
        Click("Button2");
        ASSERT_EQ(dialogs.Messages.size(), messages + 1);
        EXPECT_TRUE(dialogs.Messages.back().Text.contains(QLatin1String(name))) << dialogs.Messages.back().Text.toStdString();
        EXPECT_EQ(port().MapImage[25600 + 4], 120);
        EXPECT_EQ(f.AutoTuneGrid->GetBaseValue(5, 16), 120);
        EXPECT_TRUE(port().ActualMapTable == actual);
    }
}

TEST_F(FuelAnalyserInTheProgram, ARunOnTheSimulatorFillsTheLiveCellAndApplyWritesOnlyChangedCells)
{
    MakeSim("127.0.32.2");
    Start();
    main().show();
    CountConnections();
    // The engine holds 2500 rpm at 0 kPa (map 1's cell (5, 16)) at a ratio of 13.0 from
    // the first datagram on, so no datagram still in flight carries another ratio.
    quillon::ecusim::StreamValues v;
    const quint32 a = sim->Address().toIPv4Address();
    v.Address = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
    v.RPM = 2500;
    v.AFR1 = 13.0;
    v.FuelMapLoadKpa = 0;
    v.LoadPosKpa = 0;
    stream->SetValues(v, 161);
    stream->Start(10);
    dialogs.Answers.push_back(quillon::TMsgResult::No);
    ASSERT_TRUE(Connect());
    // The maps shown count as a tune opened from a file: edits may go to the ECU.
    port().AlreadyReadFromFile = true;
    TfrmFuelTune &f = Fuel();
    dm->Windows.As<TfrmAutoTune>("TfrmAutoTune")->SetItemIndex(1);
    f.Fastread->setChecked(true);
    f.SpeedButton6->click();
    ASSERT_TRUE(f.SpeedButton6->isChecked()) << dialogs.Texts().join("\n").toStdString();
    ASSERT_TRUE(WaitFor([&] { return f.AnalyserCells().Count(5, 16) >= 3; }, 15000));
    f.SpeedButton6->click();
    stream->Stop();
    EXPECT_EQ(f.ActualGrid->GetBaseValue(5, 16), port().Convert_From_AFR(13.0));
    EXPECT_EQ(f.LoadGrid->GetHoldValue(5, 16), f.LoadGrid->GetBaseValue(5, 16)) << "the run's end holds the map";

    // Target 14.7 in that cell only: "Apply changes" writes that one cell, leaner
    // mixture measured means less fuel.
    f.AutoTuneGrid->SetBaseValue(5, 16, 147);
    const int m = f.LoadGrid->GetBaseValue(5, 16);
    // The writes the command sends into the map memory (the data module's clock writes
    // to on-chip addresses may come in between).
    const size_t before = sim->RequestLog().size();
    dialogs.Answers.push_back(quillon::TMsgResult::Yes);
    Click("BitBtn2");
    const int expected = int(quillon::Trunc(m - (m - quillon::Trunc(double(m) * 130 / 147)) / 2.0));
    EXPECT_EQ(f.LoadGrid->GetBaseValue(5, 16), expected);
    const std::vector<quillon::ecusim::LogEntry> log = sim->RequestLog();
    QStringList writes;
    for (size_t i = before; i < log.size(); ++i)
        if (QList<int>{5, 6, 7, 8, 20, 22}.contains(log[i].Req.Command) && log[i].Req.Address < 71680)
            writes << QStringLiteral("%1@%2=%3").arg(log[i].Req.Command).arg(log[i].Req.Address).arg(log[i].Req.Value);
    EXPECT_EQ(writes.size(), 1) << writes.join(" ").toStdString();
    EXPECT_EQ(sim->ReadBytes(quillon::ecusim::Space::OffChip, 4, 1)[0], expected);
}
