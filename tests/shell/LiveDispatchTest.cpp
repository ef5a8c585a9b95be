// Live data through the data module: the showing screens are served per datagram,
// and the PC-side recorder starts at LogStart, adds one row per datagram with the
// model's fields and stops below LogStop.

#include "ShellWindowsFixture.h"

#include "LogTableFields.h"
#include "StreamGenerator.h"
#include "UdpFlood.h"

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>

using namespace shelltest;

namespace {

QStringList FieldNames(const TkbmMemTable &t)
{
    QStringList out;
    for (const TFieldDef &d : t.FieldDefs().Items()) out << d.Name;
    return out;
}

} // namespace

class LiveDispatchTest : public ShellFixture
{
protected:
    // Feeds one datagram's worth of channels straight to the handler.
    void Packet(double Rpm, double Throttle = 0)
    {
        port().FGaugesArray[38] = Rpm;
        port().FGaugesArray[40] = Throttle;
        port().OnReadStream(TIdBytes());
    }
    int SampleRows()
    {
        TkbmMemTable &t = dm->ExLogData();
        if (!t.Active()) return -1;
        int n = 0;
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName("RecordType")->AsInteger() == 1) ++n;
        return n;
    }
};

TEST_F(LiveDispatchTest, AStreamedRunIsRecordedBetweenStartAndStop)
{
    MakeSim("127.0.7.2");
    StartDM();
    main().show();
    CountConnections();
    StreamIdle(1400);
    dialogs.Answers.push_back(quillon::TMsgResult::No);
    ASSERT_TRUE(Connect());
    // Every accepted datagram ends in the handler; count them and the rows they add.
    int datagrams = 0;
    int rowsWhileRecording = 0;
    int datagramsWhileRecording = 0;
    auto handler = port().OnReadStream;
    port().OnReadStream = [&](const TIdBytes &d) {
        const bool was = dm->LogStarted;
        handler(d);
        ++datagrams;
        if (was && dm->LogStarted) {
            ++datagramsWhileRecording;
            rowsWhileRecording = SampleRows();
        }
    };
    main().Button1->setChecked(true);
    main().Button1Click();
    ASSERT_TRUE(dm->LoggingActive);
    EXPECT_TRUE(main().Label8->isVisible());
    EXPECT_EQ(main().Button1->text(), "Deactivate Data Acqu (CTRL+D)");

    // 1400 rpm: armed, nothing recorded.
    ASSERT_TRUE(WaitFor([&] { return datagrams >= 5; }));
    EXPECT_FALSE(dm->LogStarted);
    // 1600 rpm: recording.
    quillon::ecusim::StreamValues v;
    const quint32 a = sim->Address().toIPv4Address();
    v.Address = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
    v.RPM = 1600;
    v.AFR1 = 13.2;
    stream->SetValues(v, 161);
    ASSERT_TRUE(WaitFor([&] { return datagramsWhileRecording >= 20; }));
    EXPECT_TRUE(main().Label9->isVisible());
    // 1200 rpm: the recording ends and acquisition switches itself off.
    v.RPM = 1200;
    stream->SetValues(v, 161);
    ASSERT_TRUE(WaitFor([&] { return !dm->LogStarted; }));
    EXPECT_FALSE(dm->LoggingActive);
    EXPECT_FALSE(main().Label9->isVisible());
    EXPECT_FALSE(main().Label8->isVisible());
    EXPECT_EQ(main().Button1->text(), "Activate Data Acqu (CTRL+D)");

    // One row per datagram between the one that started and the one that ended it.
    TkbmMemTable &t = dm->ExLogData();
    ASSERT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), rowsWhileRecording + 1);
    EXPECT_EQ(rowsWhileRecording, datagramsWhileRecording);
    t.First();
    EXPECT_EQ(t.FieldByName("RecordType")->AsInteger(), 2);
    EXPECT_EQ(t.FieldByName("ReadingID")->AsInteger(), 0);
    int id = 0;
    for (t.Next(); !t.Eof(); t.Next()) {
        EXPECT_EQ(t.FieldByName("RecordType")->AsInteger(), 1);
        EXPECT_EQ(t.FieldByName("ReadingID")->AsInteger(), ++id);
        EXPECT_DOUBLE_EQ(t.FieldByName("RPM")->AsFloat(), 1600);
        EXPECT_DOUBLE_EQ(t.FieldByName("AFR1")->AsFloat(), port().ReadGaugeData(1)); // the streamed mixture
    }
    // The model's fields: model 161 has the cam, speed and distance fields.
    EXPECT_EQ(FieldNames(t).mid(12, 2), (QStringList{"BattVolts", "AFR1"}));
    EXPECT_TRUE(FieldNames(t).contains("CAM_4"));
    EXPECT_TRUE(FieldNames(t).contains("Differnece"));
}

// Another sender floods the live-data port from the ECU's own address during a
// recording. The windows go on repainting while the flood lasts (a widget asked to
// repaint on every turn of the event loop is painted again and again; the flood ends
// once it has been painted often enough, well before its bound), and the recording
// takes rows at the link's bounded decoding rate, not one per datagram: with the
// link's clock held, one per interval the link's timer closes (never sooner than an
// interval apart), so no more than the rate over the flood's time.
TEST_F(LiveDispatchTest, AFloodDuringARecordingLeavesTheWindowsPaintingAndTheRowsBounded)
{
    MakeSim("127.0.7.5");
    StartDM();
    main().show();
    CountConnections();
    StreamIdle(1600);
    dialogs.Answers.push_back(quillon::TMsgResult::No);
    ASSERT_TRUE(Connect());
    main().Button1->setChecked(true);
    main().Button1Click();
    ASSERT_TRUE(WaitFor([&] { return dm->LogStarted && SampleRows() > 0; }));
    const auto held = std::chrono::steady_clock::now();
    port().SetStreamClock([held] { return held; });
    const int rowsBefore = SampleRows();
    QElapsedTimer flooding; // rows from here on: the flood's and the ECU's own
    flooding.start();

    struct PaintCounter : QWidget
    {
        int paints = 0;
        void paintEvent(QPaintEvent *) override { ++paints; }
    } canvas;
    canvas.resize(200, 100);
    canvas.show();
    ASSERT_TRUE(WaitFor([&] { return canvas.paints > 0; }));

    quillon::test::UdpFlood flood(sim->Address());
    ASSERT_TRUE(flood.IsBound());
    quillon::ecusim::StreamValues v;
    const quint32 a = sim->Address().toIPv4Address();
    v.Address = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
    v.RPM = 1600;
    // Far more than the paints wanted take, even on a loaded machine under the sanitizers.
    constexpr int Bound = 2'000'000;
    constexpr int PaintsWanted = 20;
    int paintsDuringFlood = 0;
    int paintsSeen = canvas.paints;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        // Counted once the flood is well under way: more has been sent than the
        // socket holds, so the link has been busy with it since.
        if (flood.Running() && flood.Sent() >= 2000 && canvas.paints > paintsSeen &&
            ++paintsDuringFlood >= PaintsWanted)
            flood.Stop();
        paintsSeen = canvas.paints;
        canvas.update();
    });
    turn.start();
    flood.Start(quillon::ecusim::EncodeStream(v, 161), QHostAddress(QHostAddress::LocalHost),
                port().StreamLocalPort(), Bound);
    ASSERT_TRUE(WaitFor([&] { return !flood.Running(); }, 60000));
    flood.Stop();
    turn.stop();
    EXPECT_EQ(paintsDuringFlood, PaintsWanted) << "no repaint while " << flood.Sent() << " datagrams came";
    EXPECT_LT(flood.Sent(), Bound);
    EXPECT_TRUE(dm->LogStarted);
    const int added = SampleRows() - rowsBefore;
    EXPECT_GT(added, 0);
    EXPECT_LE(added, 2 + flooding.elapsed() * TVykComPort::StreamDecodeRate / 1000) << flood.Sent() << " datagrams sent";
    port().SetStreamClock({});
}

TEST_F(LiveDispatchTest, FieldListsPerModel)
{
    using quillon::shell::LogChannelFields;
    auto names = [](uint16_t model) {
        QStringList out;
        for (const auto &f : LogChannelFields(model)) out << f.Name;
        return out;
    };
    struct Case { uint16_t model; int count; QStringList present; QStringList absent; };
    const Case cases[] = {
        {70, 41, {"BattVolts", "Inj_Ms_Cyl_4", "Digital_4", "Analogue_4"},
         {"AFR2", "Inj_Ms_Cyl_5", "Knock_Level_1", "Sync2", "Analogue_5", "Digital_5", "X_G_Force"}},
        {80, 71, {"Inj_Ms_Cyl_8", "Knock_Level_8", "Knock_Count_8", "Sync2", "Digital_6", "Z Acceleration"},
         {"AFR2", "CAM_1", "Ambient_Noise_Level", "Ign_Time_Cyl_5", "Analogue_6"}},
        {81, 71, {"Knock_Level_1"}, {"AFR2"}},
        {161, 98, {"AFR2", "CAM_1", "CAM_4", "Speed_2", "Distance_2", "Differnece", "Analogue_13", "PWM_Duty_8"}, {}},
        {100, 98, {"Ambient_Noise_Level"}, {}},
        {99, 0, {}, {"BattVolts"}},
        {71, 0, {}, {"RPM"}},
    };
    for (const Case &c : cases) {
        QStringList n = names(c.model);
        EXPECT_EQ(n.size(), c.count) << c.model;
        EXPECT_EQ(QStringList(n).removeDuplicates(), 0) << c.model;
        for (const QString &p : c.present) EXPECT_TRUE(n.contains(p)) << c.model << " " << p.toStdString();
        for (const QString &a : c.absent) EXPECT_FALSE(n.contains(a)) << c.model << " " << a.toStdString();
    }
    // The table's order: "Fuel_Map_Load" (channel 112) sits between the load and the throttle.
    const QStringList n = names(161);
    EXPECT_EQ(n.indexOf("Fuel_Map_Load"), n.indexOf("Ign_Map_Load") + 1);
    EXPECT_EQ(n.indexOf("TPS"), n.indexOf("Fuel_Map_Load") + 1);
}

TEST_F(LiveDispatchTest, StartAndStopThresholdsAndValueConversion)
{
    StartDM({});
    dm->StartRPM = 1500;
    dm->StopRPM = 1300;
    dm->StartLogging(true);
    Packet(1499);
    EXPECT_FALSE(dm->LogStarted);
    Packet(1500); // starts; adds no row
    EXPECT_TRUE(dm->LogStarted);
    EXPECT_EQ(SampleRows(), 0);
    port().FGaugesArray[65] = 1.9;   // a digital input: truncated
    port().FGaugesArray[66] = -1.9;
    port().FGaugesArray[111] = 2.5;  // ambient noise: rounded half to even
    port().FGaugesArray[1] = 0.987;
    Packet(1300);                     // at the stop speed: still recording
    EXPECT_EQ(SampleRows(), 1);
    TkbmMemTable &t = dm->ExLogData();
    t.Last();
    EXPECT_EQ(t.FieldByName("Digital_1")->AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("Digital_2")->AsInteger(), -1);
    EXPECT_EQ(t.FieldByName("Ambient_Noise_Level")->AsInteger(), 2);
    EXPECT_DOUBLE_EQ(t.FieldByName("AFR1")->AsFloat(), 0.987);
    port().FGaugesArray[111] = 3.5;
    Packet(1400);
    t.Last();
    EXPECT_EQ(t.FieldByName("Ambient_Noise_Level")->AsInteger(), 4);
    Packet(1299.9);                   // below: ends, adds no row, acquisition off
    EXPECT_FALSE(dm->LogStarted);
    EXPECT_FALSE(dm->LoggingActive);
    EXPECT_EQ(SampleRows(), 2);
    // The per-datagram values the fuel screen reads.
    EXPECT_DOUBLE_EQ(port().MSPerRev, 1.0 / (1299.9 / 60.0));
    Packet(0);
    EXPECT_EQ(port().MSPerRev, 0.0);
    EXPECT_TRUE(dm->GotGaugeData);

    // A stop speed above the start speed ends a recording on the next datagram.
    dm->StartRPM = 1000;
    dm->StopRPM = 2000;
    dm->StartLogging(true);
    Packet(1500);
    EXPECT_TRUE(dm->LogStarted);
    Packet(1500);
    EXPECT_FALSE(dm->LogStarted);
    EXPECT_EQ(SampleRows(), 0);

    // Switching acquisition off ends a recording at the next datagram.
    dm->StartLogging(true);
    Packet(2500);
    Packet(2500);
    dm->StartLogging(false);
    EXPECT_TRUE(dm->LogStarted);
    Packet(2500);
    EXPECT_FALSE(dm->LogStarted);
    EXPECT_EQ(SampleRows(), 1);

    // A model outside the table records only the header fields.
    port().SetUnitType(71);
    dm->CreateDataTable();
    EXPECT_EQ(FieldNames(t).size(), 12);
}

TEST_F(LiveDispatchTest, TheAnalyserTakesTheRecordingAndReplayBlocksIt)
{
    StartDM({});
    auto *analyser = new TFakeAnalyser(*dm, calls);
    dm->Windows.Add("TMainForm", analyser);
    dm->AnalyserShowing = true;
    dm->StartLogging(true);
    Packet(2000);
    Packet(2000);
    Packet(2000);
    Packet(100);
    EXPECT_EQ(calls, (QStringList{"TMainForm.ClearLogs", "TMainForm.LoadLogFile"}));
    EXPECT_EQ(analyser->LoadedRows, 3); // the header and two samples
    // The analyser closed the table: a late packet adds nothing and breaks nothing.
    EXPECT_FALSE(dm->ExLogData().Active());
    dm->LogStarted = true;
    dm->LoggingActive = true;
    Packet(2000);
    EXPECT_FALSE(dm->ExLogData().Active());
    EXPECT_TRUE(dm->LogStarted);

    // While a log is replayed, acquisition cannot be switched on.
    dm->LogStarted = false;
    port().SetAnaliserMode(true);
    EXPECT_FALSE(dm->StartLogging(true));
    EXPECT_FALSE(main().Label8->isVisible());
    EXPECT_EQ(main().Button1->isChecked(), false);
    port().SetAnaliserMode(false);
    EXPECT_TRUE(dm->StartLogging(true));
    EXPECT_TRUE(main().Button1->isChecked());
}

TEST_F(LiveDispatchTest, ShowingScreensAreServedInOrderAndTheThrottleWarning)
{
    StartDM({});
    for (const auto &[name, form] : ScreenNames()) screen(name).LogChannelReads = true;
    for (const char *name : {"TfrmAuxOutputs", "TfrmDisplayGauges", "TfrmFuelTune", "TfrmTempCal"}) screen(name).show();
    calls.clear();
    int announced = 0;
    QObject::connect(dm.get(), &TDMVyk1::DatagramDecoded, [&] { ++announced; });
    Packet(900);
    // Each showing screen once, in the creation order, through its protocol object.
    EXPECT_EQ(calls, (QStringList{"TfrmFuelTune.ReadChannelData", "TfrmDisplayGauges.ReadChannelData",
                                  "TfrmTempCal.ReadChannelData", "TfrmAuxOutputs.ReadChannelData"}));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(screen("TfrmFuelTune").InjectStarts, 1);
    // The fuel screen's injection start and the map marks run shown or not; Auto
    // Trace keys the ignition screen.
    screen("TfrmFuelTune").hide();
    const int starts = screen("TfrmFuelTune").InjectStarts;
    const int fuelMarks = screen("TfrmFuelTune").MapMarks, ignitionMarks = screen("TfrmIgnitionTune").MapMarks;
    dm->Activemap = 1;
    Packet(900);
    EXPECT_EQ(screen("TfrmFuelTune").InjectStarts, starts + 1);
    // Every datagram makes map 1 the active map, and both map screens mark it.
    EXPECT_EQ(dm->Activemap, 0u);
    EXPECT_EQ(screen("TfrmFuelTune").MapMarks, fuelMarks + 1);
    EXPECT_EQ(screen("TfrmIgnitionTune").MapMarks, ignitionMarks + 1);
    EXPECT_EQ(screen("TfrmIgnitionTune").AutoTraceKeys, 0);
    dm->AutoTraceActive = true;
    Packet(900);
    EXPECT_EQ(screen("TfrmIgnitionTune").AutoTraceKeys, 1);

    // The throttle warning, only when the throttle sensor is used.
    TfrmComWarn &warn = *ComWarnFormOf(*dm);
    Packet(0, 100);
    EXPECT_FALSE(warn.isVisible());
    port().ParameterImage[TDMVyk1::LocTPSUsed - TVykComPort::ParameterFirstLoc] = 1;
    Packet(0, 100);
    ASSERT_TRUE(warn.isVisible());
    EXPECT_EQ(warn.Label1->text(), "Injectors not activating because throttle position is at 100%");
    Packet(399, 99);
    EXPECT_TRUE(warn.isVisible());
    Packet(400, 100);
    EXPECT_FALSE(warn.isVisible());
}

TEST_F(LiveDispatchTest, AScreenRegisteredLaterIsServedAndNoScreenDuringATransfer)
{
    // A screen under a name the data module has never heard of is served all the same.
    WithoutScreens = {"TfrmAuxilaries"};
    MakeSim("127.0.7.3");
    StartDM();
    dm->Windows.Register("TfrmSomethingNew", [this] { return new TFakeScreen("TfrmSomethingNew", 0, calls); });
    dm->Windows.CreateAll();
    TFakeScreen &later = *dm->Windows.As<TFakeScreen>("TfrmSomethingNew");
    later.show();
    Packet(900);
    EXPECT_EQ(later.ChannelReads, 1);
    EXPECT_EQ(later.InjectStarts, 1);
    EXPECT_EQ(later.MapMarks, 1);

    // While a whole-tune read replaces the images, datagrams are decoded and announced
    // but no screen reads the images being replaced.
    int announced = 0;
    int readsDuring = -1;
    QObject::connect(dm.get(), &TDMVyk1::DatagramDecoded, [&] { ++announced; });
    port().OnProgress = [&](int, const QString &) {
        if (readsDuring >= 0) return;
        const int before = later.ChannelReads + later.InjectStarts + later.MapMarks;
        Packet(900);
        readsDuring = later.ChannelReads + later.InjectStarts + later.MapMarks - before;
    };
    ASSERT_TRUE(port().ApdComPort()->IsBound());
    dm->ReadTuneFromECU();
    port().OnProgress = nullptr;
    EXPECT_EQ(readsDuring, 0);
    EXPECT_EQ(announced, 1);
    Packet(900);
    EXPECT_EQ(later.ChannelReads, 2);
}

TEST_F(LiveDispatchTest, TheLoggerModulePlugsItsTableIn)
{
    StartDM({});
    TkbmMemTable loggerTable;
    dm->SetLogTable(&loggerTable);
    dm->StartLogging(true);
    Packet(2000);
    Packet(2000);
    EXPECT_TRUE(loggerTable.Active());
    EXPECT_EQ(loggerTable.RecordCount(), 2);
    dm->SetLogTable(nullptr);
}
