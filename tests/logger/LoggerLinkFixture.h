#pragma once
// A logger link pointed at the logger simulator on loopback. Every test gets its
// own 127.25.x.y addresses and free ports, so tests running in parallel never meet.

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <memory>

#include "AdapterProvider.h"
#include "EcuStepCheck.h"
#include "LoggerImageCheck.h"
#include "LoggerSim.h"
#include "QLGComPort.h"
#include "UdpEndpoint.h"
#include "WaitFor.h"

namespace loggertest {

using quillon::test::WaitFor;

// The link with test access to what only the protocol changes.
class TestQLGPort : public TQLGComPort
{
public:
    using TQLGComPort::StreamDatagramArrived;
    void ForceAttached(bool On) { FUnitAttached = On; }
    void SetWatchDogCount(int N) { FWatchDog = N; }
};

// No pauses (the simulator answers at once); the receive waits longer than the protocol's 15 ms,
// because the simulator's thread shares a loaded machine with other tests (a
// receive ends as soon as the reply is there, so only unanswered requests wait).
inline QLGLinkConfig FastConfig()
{
    QLGLinkConfig c = QLGLinkConfig().WithoutPauses();
    c.ReceiveTimeoutMs = 40;
    return c;
}

// A datagram of the logger's live stream claiming `claimed` in bytes 0 to 3.
inline QByteArray LiveDatagram(const QString &claimed, const quillon::loggersim::StreamValues &v = {},
                               int length = quillon::loggersim::kStreamLength)
{
    QByteArray d = quillon::loggersim::EncodeStream(v, length);
    const quint32 a = QHostAddress(claimed).toIPv4Address();
    for (int i = 0; i < 4 && i < d.size(); ++i) d[i] = char(a >> (8 * (3 - i)));
    return d;
}

class LoggerLinkFixture : public ::testing::Test
{
protected:
    // `logger` is the simulator's address; the link binds `pc` (command and stream).
    void Open(const QString &logger, const QString &pc = QStringLiteral("127.25.0.1"), bool attach = true)
    {
        quillon::ecusim::SimConfig sc;
        sc.BindAddress = QHostAddress(logger);
        sc.RogueAddress = RogueAddress;
        sim = std::make_unique<quillon::loggersim::LoggerSim>(sc);
        imageCheck = TLoggerImageCheck();
        imageCheck.Watch(sim->Sim());
        ASSERT_TRUE(sim->Start()) << sim->Sim().LastError().toStdString();
        QLGLinkConfig cfg = FastConfig();
        cfg.BindAddress = QHostAddress(pc);
        cfg.LocalCommandPort = 0;
        cfg.EcuCommandPort = sim->Sim().CommandPort();
        cfg.BroadcastTarget = QHostAddress(logger); // on loopback the broadcast goes to the logger itself
        port.SetLinkConfig(cfg);
        port.SetStreamEndpoint(pc, 0);
        port.ReconnectTimer()->stop();
        port.SetDestIPAddress(logger);
        port.SetComPortOpen(true);
        ASSERT_TRUE(port.ComPortOpen());
        ASSERT_NE(port.StreamLocalPort(), 0);
        sim->SetStreamTarget(QHostAddress(pc), port.StreamLocalPort());
        if (attach) {
            ASSERT_TRUE(port.CheckValidQLG(2));
            ASSERT_TRUE(port.UnitAttached());
        }
        sim->Sim().ClearLog();
    }

    std::vector<quillon::ecusim::Request> Requests(uint8_t command) const
    {
        std::vector<quillon::ecusim::Request> out;
        for (const auto &e : sim->Sim().RequestLog())
            if (e.Req.Command == command) out.push_back(e.Req);
        return out;
    }

    // The kit's rule: what commands wrote to the logger ends equal to the image.
    void TearDown() override
    {
        if (sim && !HasFatalFailure()) imageCheck.Verify(sim->Sim(), port);
    }
    void ExpectLoggerDiffers(const char *Reason) { imageCheck.ExpectLoggerDiffers(Reason); }

    // The kit's check at a step of the test (EcuStepCheck.h), while the link is idle.
    void CheckStep(const std::string &Step)
    {
        if (!sim || HasFatalFailure() || port.Bussy()) return;
        imageCheck.Step(Step, sim->Sim(), port);
    }

    TLoggerImageCheck imageCheck;
    QHostAddress RogueAddress;
    std::unique_ptr<quillon::loggersim::LoggerSim> sim;
    TestQLGPort port;
    // Every step of the test is checked; last, so the check ends before the link goes.
    std::unique_ptr<quillon::test::TEcuStepScope> stepScope =
        std::make_unique<quillon::test::TEcuStepScope>([this](const std::string &Step) { CheckStep(Step); });
};

} // namespace loggertest
