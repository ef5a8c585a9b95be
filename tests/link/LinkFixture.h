#pragma once
// A link pointed at an in-process simulator on loopback. Both bind port 0, so test
// cases running in parallel never share an address and port.

#include <gtest/gtest.h>

#include <QTimer>

#include <memory>

#include "EcuImageCheck.h"
#include "EcuSim.h"
#include "EcuStepCheck.h"
#include "VykComPort.h"

// The link with test access to the attachment flag (normally set by the version probe).
class TestLink : public TVykComPort
{
public:
    void Attach(bool on) { FUnitAttached = on; }
    using TVykComPort::CloseCommandPort;
    using TVykComPort::NoteEcuHolds;
    using TVykComPort::CommandPortActive;
};

class LinkFixture : public ::testing::Test
{
protected:
    // The link's own tests of the transport send random images no tuner could make:
    // the write rule is off for them (tests/link/WireRuleTest.cpp turns it on). The
    // program's tests on this fixture keep it.
    explicit LinkFixture(quillon::ecusim::SimConfig cfg = {}) : sim(cfg)
    {
        ecuCheck.Watch(sim);
        stepScope = std::make_unique<quillon::test::TEcuStepScope>([this](const std::string &Step) { CheckStep(Step); });
#ifdef QUILLON_LINK_TRANSPORT_TESTS
        port.SetWriteRuleForTransportTests(false);
#endif
    }

    // The kit's rule: the ECU ends holding what the image holds (EcuImageCheck.h).
    // A fixture that overrides TearDown calls this one.
    void TearDown() override { VerifyEcuMatchesImage(); }
    void VerifyEcuMatchesImage()
    {
        if (HasFatalFailure() || verified) return;
        verified = true;
        ecuCheck.Verify(sim, port);
    }
    // The test ends with the ECU holding something else than the image, for Reason.
    void ExpectEcuDiffers(const char *Reason) { ecuCheck.ExpectEcuDiffers(Reason); }
    // The kit's check at a step of the test (EcuStepCheck.h): run by the kit's helpers,
    // only while the link is idle (no transaction running) and the attached
    // ECU is the tune's.
    void CheckStep(const std::string &Step)
    {
        if (verified || HasFatalFailure() || port.Bussy() || port.OtherEcuAttached()) return ecuCheck.SkipStep();
        ecuCheck.Step(Step, sim, port, std::nullopt, quillon::test::CurrentStepMessage());
    }

    // No pauses (nor the drain's wait before each request): the simulator answers at
    // once. The receive time-out is longer than the protocol's 15 ms: the simulator
    // runs on a thread of this process, and on a loaded machine (CTest runs many tests at once, CI may
    // have two cores) it is not always scheduled within 15 ms, which would turn an
    // answered request into a retry or a failed transaction. A receive ends when the
    // reply arrives, so only unanswered requests wait this long. RealTimings keeps
    // the protocol's own timings.
    static quillon::LinkConfig FastConfig()
    {
        quillon::LinkConfig c = quillon::LinkConfig().WithoutPauses();
        c.ReceiveTimeoutMs = 40;
        return c;
    }

    void SetUp() override { Connect(FastConfig()); }

    void Connect(quillon::LinkConfig cfg)
    {
        ASSERT_TRUE(sim.Start()) << sim.LastError().toStdString();
        cfg.BindAddress = QHostAddress(QStringLiteral("127.0.0.1"));
        cfg.LocalCommandPort = 0;
        cfg.EcuCommandPort = sim.CommandPort();
        cfg.BroadcastTarget = QHostAddress(QStringLiteral("127.255.255.255"));
        port.SetLinkConfig(cfg);
        port.SetDestIPAddress(sim.AddressText());
        port.SetStreamEndpoint(QStringLiteral("127.0.0.1"), 0);
        port.SetComPortOpen(true);
        ASSERT_TRUE(port.ComPortOpen());
        ASSERT_TRUE(port.CommandPortActive());
        port.Attach(true);
        // The simulator answers on a thread of this process: before a drain and before
        // a receive gives up, it serves what it already holds, so an answered request
        // never times out because a busy machine kept that thread waiting.
        port.SetPeerSettle([this] { sim.Settle(); });
        // No reconnect attempts in the middle of a test: the fixture is the supervisor.
        port.ReconnectTimer()->stop();
        sim.ClearLog();
    }

    // The waits of c (the protocol's own by default) on the connected link, its
    // endpoints (the simulator's) kept.
    void SetTimings(quillon::LinkConfig c = quillon::LinkConfig())
    {
        const quillon::LinkConfig &now = port.LinkConfig();
        c.BindAddress = now.BindAddress;
        c.LocalCommandPort = now.LocalCommandPort;
        c.EcuCommandPort = now.EcuCommandPort;
        c.BroadcastTarget = now.BroadcastTarget;
        port.SetLinkConfig(c);
    }

    // The longest wait for one datagram, changed on the connected link.
    void SetReceiveTimeout(int ms)
    {
        quillon::LinkConfig c = port.LinkConfig();
        c.ReceiveTimeoutMs = ms;
        port.SetLinkConfig(c);
    }

    // How long the link takes a reply to come late, changed on the connected link. A
    // write that repeats one sent within it is read back, and a read whose every form
    // was asked within it waits until one leaves it: cases that send the same blocks
    // or values again and again to a simulator that forges nothing, late or copied,
    // shorten it so those reads wait less; the read-backs stay, as the repeats come
    // within a command or the next one.
    static constexpr int kRepeatReplyHorizonMs = 1000;
    void SetReplyHorizon(int ms = kRepeatReplyHorizonMs)
    {
        quillon::LinkConfig c = port.LinkConfig();
        c.ReplyHorizonMs = ms;
        port.SetLinkConfig(c);
    }

    // Requests the simulator logged for one command byte.
    std::vector<quillon::ecusim::Request> Requests(uint8_t command) const
    {
        std::vector<quillon::ecusim::Request> out;
        for (const auto &e : sim.RequestLog())
            if (e.Req.Command == command) out.push_back(e.Req);
        return out;
    }

    quillon::test::TEcuImageCheck ecuCheck;
    bool verified = false;
    quillon::ecusim::EcuSim sim;
    TestLink port;
    // This fixture's checker is the kit's current one from the fixture's start: every
    // step of the test is checked. Last: the step check ends before the link and the
    // simulator go.
    std::unique_ptr<quillon::test::TEcuStepScope> stepScope;
};
