#pragma once
// A data module started the way the program starts it, but on a private folder, with
// the PC's adapters described by hand and the link on loopback pointed at an
// in-process ECU simulator; the shell's windows are created, and stand-in screens
// record every call the data module makes of them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

#include "AdapterProvider.h"
#include "DMVyk1.h"
#include "EcuImageCheck.h"
#include "EcuStepCheck.h"
#include "EcuSim.h"
#include "FrmMain.h"
#include "FrmWarning.h"
#include "LiveStream.h"
#include "Program.h"
#include "RecordImage.h"
#include "ScreenProtocol.h"
#include "ScriptedDialogs.h"
#include "UdpEndpoint.h"

namespace shelltest {

// Runs the event loop until Cond holds or TimeoutMs passes. Once it holds, the
// fixture's checker (if any) compares the ECU with the tune.
inline bool WaitFor(const std::function<bool()> &Cond, int TimeoutMs = 10000,
                    quillon::test::TStepAt At = QUILLON_STEP_AT)
{
    QElapsedTimer t;
    t.start();
    while (!Cond()) {
        if (t.elapsed() > TimeoutMs) return false;
        quillon::UdpEndpoint::WaitMs(5);
    }
    quillon::test::CheckEcuStep(quillon::test::StepName("wait", At));
    return true;
}

// A screen that records what is asked of it.
class TFakeScreen : public QWidget, public TScreenProtocol
{
public:
    TFakeScreen(const QString &Name, int32_t Form, QStringList &Log) : m_name(Name), m_form(Form), m_log(Log)
    {
        setObjectName(Name);
        setWindowTitle(Name);
        resize(320, 200);
    }
    int32_t FormNumber() const override { return m_form; }
    void InitializeForm(uint16_t UnitType, uint8_t ECUVersion) override
    {
        m_log << QStringLiteral("%1.InitializeForm(%2,%3)").arg(m_name).arg(UnitType).arg(ECUVersion);
    }
    bool ReadECUBuffer() override
    {
        m_log << m_name + QStringLiteral(".ReadECUBuffer");
        return true;
    }
    void InitializeScreen() override { m_log << m_name + QStringLiteral(".InitializeScreen"); }
    void SavetoTemplate() override { m_log << m_name + QStringLiteral(".SavetoTemplate"); }
    void ReadChannelData() override
    {
        ++ChannelReads;
        if (LogChannelReads) m_log << m_name + QStringLiteral(".ReadChannelData");
    }
    void WMSizeForm(const TMainWindowGeometry &) override { ++LayoutMessages; }
    void ChangeFeatures() override { m_log << m_name + QStringLiteral(".ChangeFeatures"); }
    void CalcInjectStart() override { ++InjectStarts; }
    void InitialiseMaps() override { ++MapMarks; }
    void ReadInjectorScales() override { m_log << m_name + QStringLiteral(".ReadInjectorScales"); }
    void LoadSourceChanged(uint32_t Location) override
    {
        m_log << QStringLiteral("%1.LoadSourceChanged(%2)").arg(m_name).arg(Location);
    }
    void AutoTraceKeyPress() override { ++AutoTraceKeys; }

    int ChannelReads = 0;
    int InjectStarts = 0;
    int MapMarks = 0;
    int AutoTraceKeys = 0;
    int LayoutMessages = 0;
    bool LogChannelReads = false;

private:
    QString m_name;
    int32_t m_form;
    QStringList &m_log;
};

// The log analyser as the recorder sees it: loading closes the log table.
class TFakeAnalyser : public QWidget, public TLogAnalyserProtocol
{
public:
    TFakeAnalyser(TDMVyk1 &DM, QStringList &Log) : m_dm(DM), m_log(Log) { resize(300, 200); }
    void SetTuneAnalyserMode(bool On) override { TuneAnalyserMode = On; }
    bool TuneAnalyserMode = false;
    void ClearLogs() override { m_log << QStringLiteral("TMainForm.ClearLogs"); }
    void LoadLogFile() override
    {
        LoadedRows = m_dm.ExLogData().RecordCount();
        m_log << QStringLiteral("TMainForm.LoadLogFile");
        m_dm.ExLogData().Close();
    }
    int LoadedRows = -1;

private:
    TDMVyk1 &m_dm;
    QStringList &m_log;
};

inline const std::vector<std::pair<const char *, int>> &ScreenNames()
{
    static const std::vector<std::pair<const char *, int>> names = {
        {"TfrmAuxilaries", 0}, {"TfrmDisplayGauges", 1}, {"TfrmIgnitionTune", 2}, {"TfrmFuelTune", 3},
        {"TfrmSetup", 4},      {"TfrmTempCal", 5},       {"TfrmAuxOutputs", 6}};
    return names;
}

// The link without pauses, and a receive wait for a loaded machine (as the link's own
// tests have).
inline quillon::LinkConfig FastLink(quint16 EcuPort)
{
    quillon::LinkConfig c = quillon::LinkConfig().WithoutPauses();
    c.ReceiveTimeoutMs = 40;
    c.BindAddress = QHostAddress(QHostAddress::LocalHost);
    c.LocalCommandPort = 0;
    c.EcuCommandPort = EcuPort;
    c.BroadcastTarget = QHostAddress(QStringLiteral("127.255.255.255"));
    return c;
}

// What a test makes quicker beyond the link's waits (ShellFixture::MakeLinkQuick): with
// WatchDogMs the watch for a lost ECU ticks that often, with QuickRestart the restart
// byte goes after 1 ms.
struct TQuickLink
{
    int WatchDogMs = 0;
    bool QuickRestart = false;
};

class ShellFixture : public ::testing::Test
{
protected:
    // Every step of the test is checked from the fixture's start (CheckStep).
    ShellFixture()
    {
        stepScope = std::make_unique<quillon::test::TEcuStepScope>([this](const std::string &Step) { CheckStep(Step); });
    }
    // The simulator on SimAddress with the identity of a supported, unlocked ECU, on
    // CommandPort (0: a free one).
    void MakeSim(const char *SimAddress = "127.0.0.2", uint8_t Model = 161, uint8_t Version = 22, uint8_t Release = 0,
                 quint16 CommandPort = 0)
    {
        sim = std::make_unique<quillon::ecusim::EcuSim>(
            quillon::ecusim::SimConfig{QHostAddress(QString::fromLatin1(SimAddress)), CommandPort, {}});
        ecuCheck = quillon::test::TEcuImageCheck();
        verified = false;
        ecuCheck.Watch(*sim);
        ASSERT_TRUE(sim->Start()) << sim->LastError().toStdString();
        quillon::ecusim::SetVersionBlock(*sim, Model, Version, Release, 1);
        quillon::ecusim::SetCalibration(*sim, 230, 2);
        quillon::ecusim::SetLockDigits(*sim, 9, 1, 7, 3);
        // The ECU keeps its own address in its calibration block.
        const quint32 a = sim->Address().toIPv4Address();
        const uint8_t ip[4] = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
        sim->WriteBytes(quillon::ecusim::Space::OnChip, quillon::ecusim::kCalBlockAddress + 6, ip);
        stream = std::make_unique<quillon::ecusim::LiveStream>(*sim);
        if (dm && port().StreamLocalPort())
            stream->SetTarget(QHostAddress(QHostAddress::LocalHost), port().StreamLocalPort());
    }

    // The simulator's ECU with every setting, map and axis inside its record for Model
    // and Version (values outside it brought to its nearer end, the blank ECU's zeros
    // included; the translation records emptied), its identity blocks left as they
    // are. An ECU read once is not known to hold anything after it was lost or taken
    // off line: a tune written then may hold only values inside their records.
    void SeedEcuInsideRecords(uint16_t Model = 161, uint16_t Version = 22)
    {
        using quillon::ecusim::Space;
        TVykComPort scratch;
        scratch.SetUnitType(Model);
        scratch.SetECUVersion(Version);
        // Each area as the ECU holds it, in the image's order (Block: on-chip block,
        // 0 the maps, -1 no words to turn), and back.
        const auto take = [&](Space S, uint32_t Address, std::span<uint8_t> Image, int Block) {
            std::vector<uint8_t> bytes = sim->ReadBytes(S, Address, Image.size());
            if (Block > 0) TVykComPort::SwapOnChipBlock(Block, bytes);
            else if (Block == 0) TVykComPort::SwapOffChipArea1(std::span<uint8_t>(bytes).first(16384));
            std::copy(bytes.begin(), bytes.end(), Image.begin());
        };
        const auto put = [&](Space S, uint32_t Address, std::span<const uint8_t> Image, int Block) {
            std::vector<uint8_t> bytes(Image.begin(), Image.end());
            if (Block > 0) TVykComPort::SwapOnChipBlock(Block, bytes);
            else if (Block == 0) TVykComPort::SwapOffChipArea1(std::span<uint8_t>(bytes).first(16384));
            sim->WriteBytes(S, Address, bytes);
        };
        // The parameter block up to the calibration block, which keeps the ECU's identity.
        const std::span<uint8_t> param = std::span<uint8_t>(scratch.ParameterImage).first(960);
        const std::span<uint8_t> block2 = std::span<uint8_t>(scratch.OnChipBlock2Image).first(1024);
        take(Space::OnChip, 0x13FC00, param, 1);
        take(Space::OnChip, TVykComPort::Block2Base, block2, 2);
        take(Space::OnChip, TVykComPort::Block3Base, scratch.OnChipBlock3Image, 3);
        take(Space::OffChip, 0, scratch.MapImage, 0);
        quillon::test::KeepToRecords(scratch);
        put(Space::OnChip, 0x13FC00, param, 1);
        put(Space::OnChip, TVykComPort::Block2Base, block2, 2);
        put(Space::OnChip, TVykComPort::Block3Base, scratch.OnChipBlock3Image, 3);
        put(Space::OffChip, 0, scratch.MapImage, 0);
        put(Space::OffChip, TVykComPort::TranslationFirstLoc, scratch.TranslationData, -1);
    }

    // The data module started with the host described; with a simulator, the link
    // points at it and its timers are quick.
    void StartDM(std::vector<quillon::AdapterInfo> Adapters = {{6, "127.0.0.1", "255.0.0.0", "lo-fake"}},
                 QStringList Arguments = {})
    {
        ASSERT_TRUE(dir.isValid());
        THostSetup host;
        host.Arguments = Arguments;
        host.Adapters = std::make_shared<quillon::FakeAdapterProvider>(Adapters);
        host.PrepareLink = [this](TVykComPort &link) {
            quillon::LinkConfig c = FastLink(sim ? sim->CommandPort() : 9);
            if (AdjustLink) AdjustLink(c);
            link.SetLinkConfig(c);
            // A loaded machine may leave the simulator's thread behind: before a wait
            // runs out, the simulator serves what it was already sent.
            link.SetPeerSettle([this] {
                if (sim) sim->Settle();
            });
            link.SetStreamEndpoint(QStringLiteral("127.0.0.1"), 0);
            // No search until the test starts it.
            link.ReconnectTimer()->stop();
            link.ReconnectTimer()->setInterval(30);
        };
        if (!EcuAddressOption.isEmpty()) host.EcuAddress = EcuAddressOption;
        else if (sim) host.EcuAddress = sim->AddressText();
        dm = std::make_unique<TDMVyk1>(nullptr, dir.path(), &host);
        quillon::shell::RegisterShellWindows(*dm);
        for (const auto &[name, form] : ScreenNames()) {
            const QString n = QString::fromLatin1(name);
            if (WithoutScreens.contains(n)) continue;
            dm->Windows.Register(n, [this, n, form = form] { return new TFakeScreen(n, form, calls); });
        }
        dm->Windows.CreateAll();
        if (stream && port().StreamLocalPort())
            stream->SetTarget(QHostAddress(QHostAddress::LocalHost), port().StreamLocalPort());
    }

    // Streams idle values at 100 Hz, laid out as StreamModel's ECU lays them out, so
    // the link stays attached.
    void StreamIdle(uint16_t Rpm = 900) { StreamIdleFrom(*sim, *stream, Rpm, StreamModel); }
    static void StreamIdleFrom(const quillon::ecusim::EcuSim &Sim, quillon::ecusim::LiveStream &Stream,
                               uint16_t Rpm = 900, uint8_t Model = 161)
    {
        quillon::ecusim::StreamValues v;
        const quint32 a = Sim.Address().toIPv4Address();
        v.Address = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)};
        v.RPM = Rpm;
        Stream.SetValues(v, Model);
        Stream.Start(10);
    }

    // Searches until the data module's connection handler has run.
    bool Connect()
    {
        const int before = connections;
        port().ReconnectTimer()->start();
        return WaitFor([&] { return connections > before; }, 15000);
    }

    // The ECU stops answering and streaming until the link lets it go (the messages of
    // the loss cleared); then it answers and streams again and the link finds it.
    void EcuGoesSilent()
    {
        stream->Stop();
        sim->SetFaults({.Silent = true});
        ASSERT_TRUE(WaitFor([&] { return !port().UnitAttached(); }));
        dialogs.Messages.clear();
    }
    void EcuAnswersAgain()
    {
        sim->ClearFaults();
        StreamIdle();
        ASSERT_TRUE(Connect());
    }

    TVykComPort &port() { return *dm->ComPort1; }
    TfrmMain &main() { return *MainFormOf(*dm); }
    // A key pressed and released on the main window, as a user's short-cut reaches it.
    void Key(Qt::Key K, quillon::test::TStepAt At = QUILLON_STEP_AT)
    {
        QKeyEvent down(QEvent::KeyPress, K, Qt::NoModifier);
        QApplication::sendEvent(&main(), &down);
        QKeyEvent up(QEvent::KeyRelease, K, Qt::NoModifier);
        QApplication::sendEvent(&main(), &up);
        quillon::test::CheckEcuStep(quillon::test::StepName("key", At));
    }
    // The main window's navigator node with this text.
    QTreeWidgetItem *Node(const char *Text) { return TfrmMain::FindTreeNode(main().ActiveTree, Text, false); }
    TFakeScreen &screen(const char *Name) { return *dm->Windows.As<TFakeScreen>(QString::fromLatin1(Name)); }
    // Counts the handler's runs by wrapping the link's event.
    void CountConnections()
    {
        auto original = port().OnGotConnection;
        port().OnGotConnection = [this, original] {
            original();
            ++connections;
        };
    }
    // The link's waits made short for a test against the simulator: the drain before
    // each request and the pause before each off-chip block write's reply (waits only:
    // whatever is queued is taken or drained at once, and a wait that runs out first
    // has the simulator serve what it was sent); see TQuickLink for the rest.
    void MakeLinkQuick(TQuickLink Quick = {})
    {
        quillon::LinkConfig c = port().LinkConfig();
        c.DrainTimeoutMs = 0;
        c.WritePauseMs = 1;
        if (Quick.QuickRestart) c.ResetDelayMs = 1;
        port().SetLinkConfig(c);
        if (Quick.WatchDogMs > 0) port().WatchDogTimer()->setInterval(Quick.WatchDogMs);
    }
    // The simulated ECU found and its tune read (Yes to the offer to read it), the
    // connections counted from here on.
    void ConnectAndRead()
    {
        CountConnections();
        StreamIdle();
        dialogs.Answers = {quillon::TMsgResult::Yes};
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(port().AlreadyReadFromECU);
    }
    // The program started, the simulated ECU found and its tune read, the main window
    // showing; no message or answer left over, the simulator's log empty. The drain
    // before each request and the pause before each off-chip block write's reply are
    // waits only: whatever is queued is taken or drained at once, and a wait that runs
    // out first has the simulator serve what it was sent.
    void StartReadingTheEcu()
    {
        dm.reset();
        StartDM();
        MakeLinkQuick();
        dialogs.Messages.clear();
        ASSERT_NO_FATAL_FAILURE(ConnectAndRead());
        ASSERT_TRUE(dm->EcuCommandsEnabled());
        main().show();
        dialogs.Messages.clear();
        dialogs.Answers.clear();
        sim->ClearLog();
    }
    // How long the link takes a reply to come late, changed on the running link. A case
    // whose simulator forges no late or copied reply (what it leaves unanswered it never
    // answers) shortens it: a read whose every way of asking was used within it waits
    // for one to leave it, and the ways still come round within a command.
    void SetReplyHorizon(int Ms = 1000)
    {
        quillon::LinkConfig c = port().LinkConfig();
        c.ReplyHorizonMs = Ms;
        port().SetLinkConfig(c);
    }
    // The longest wait for one datagram, changed on the running link; returns the one
    // it replaces. Requests lost on purpose cost ten receives each, and an answered one
    // is served before a receive gives up (the simulator is settled), however short.
    int SetReceiveTimeout(int Ms)
    {
        quillon::LinkConfig c = port().LinkConfig();
        const int was = c.ReceiveTimeoutMs;
        c.ReceiveTimeoutMs = Ms;
        port().SetLinkConfig(c);
        return was;
    }
    QStringList Calls(const QString &Suffix) const
    {
        QStringList out;
        for (const QString &c : calls)
            if (c.contains(Suffix)) out << c;
        return out;
    }

    void TearDown() override
    {
        if (stream) stream->Stop();
        VerifyEcuMatchesImage();
        dm.reset();
        stream.reset();
        sim.reset();
    }

    // The kit's rule: the ECU ends holding what the image holds (EcuImageCheck.h).
    void VerifyEcuMatchesImage()
    {
        if (HasFatalFailure() || verified || !sim || !dm) return;
        verified = true;
        ecuCheck.Verify(*sim, port());
    }
    // The test ends with the ECU holding something else than the image, for Reason.
    void ExpectEcuDiffers(const char *Reason) { ecuCheck.ExpectEcuDiffers(Reason); }
    // The step check off for this test, for Reason: only for tests whose steps are not
    // sorted yet (the comparison at the test's end still runs).
    void StepCheckOffFor(const char *Reason)
    {
        stepCheckOff = Reason;
        stepScope.reset();
    }
    // The test has just changed the simulator's ECU behind the program (EcuImageCheck.h):
    // the bytes it moved may differ until the program reads or writes them.
    void EcuChangedBehindTheProgram(const char *Reason)
    {
        if (sim && dm && dm->ComPort1) ecuCheck.EcuChangedBehindTheProgram(*sim, port(), Reason);
    }
    // The ECU about to answer holds a tune of its own the image never held nor wrote
    // into it (EcuImageCheck.h): where it differs now, the bytes are its own.
    void EcuHoldsItsOwnTune(const char *Reason)
    {
        if (sim && dm && dm->ComPort1) ecuCheck.EcuHoldsItsOwnTune(*sim, port(), Reason);
    }
    // The kit's check at a step of the test (EcuStepCheck.h): run by the kit's helpers,
    // only while the link is idle (no transaction nor whole read or write running) and
    // the ECU is meant to hold the tune shown (not an opened tune not yet written, nor
    // another ECU than the tune's, nor an ECU met before the tuner chose whose tune is
    // shown: its first question comes before the tune is read).
    void CheckStep(const std::string &Step)
    {
        if (verified || HasFatalFailure() || !sim || !dm || !dm->ComPort1) return ecuCheck.SkipStep();
        if (port().Bussy() || dm->TransferRunning() || !port().EcuOwnerKnown() || port().OtherEcuAttached() ||
            dm->EcuHoldsOtherTune())
            return ecuCheck.SkipStep();
        ecuCheck.Step(Step, *sim, port(), std::nullopt, quillon::test::CurrentStepMessage());
    }

    quillon::test::TEcuImageCheck ecuCheck;
    bool verified = false;
    QTemporaryDir dir;
    quillon::test::ScriptedDialogs dialogs;
    QStringList calls;
    // The ECU address the program was given (empty: the simulator's).
    QString EcuAddressOption;
    // Screens StartDM leaves out (windows a later part of the program builds).
    QStringList WithoutScreens;
    // What a case changes in the link's configuration beyond the fixture's, as the
    // program is started (a command port of its own, say).
    std::function<void(quillon::LinkConfig &)> AdjustLink;
    int connections = 0;
    // The model whose layout StreamIdle's values take.
    uint8_t StreamModel = 161;
    std::unique_ptr<quillon::ecusim::EcuSim> sim;
    std::unique_ptr<quillon::ecusim::LiveStream> stream;
    std::unique_ptr<TDMVyk1> dm;
    std::string stepCheckOff; // why the step check is off, when it is
    // Last: the step check ends before the program and the simulator go.
    std::unique_ptr<quillon::test::TEcuStepScope> stepScope;
};

} // namespace shelltest
