#pragma once
// A link pointed at an in-process simulator on loopback. Both bind port 0, so test
// cases running in parallel never share an address and port.

#include <gtest/gtest.h>

#include "EcuSim.h"
#include "VykComPort.h"

// A link whose attachment is set directly; in service only the version probe
// and ResetConnection change it.
class AttachableComPort : public TVykComPort
{
public:
    void SetAttached(bool Value) { FUnitAttached = Value; }
};

class LinkFixture : public ::testing::Test
{
protected:
    explicit LinkFixture(quillon::ecusim::SimConfig cfg = {}) : sim(cfg) {}

    // Waits shortened tenfold (the receive time-out stays at the protocol's 15 ms).
    static quillon::LinkConfig FastConfig() { return quillon::LinkConfig().Scaled(10); }

    void SetUp() override { Connect(FastConfig()); }

    void Connect(quillon::LinkConfig cfg)
    {
        ASSERT_TRUE(sim.Start()) << sim.LastError().toStdString();
        cfg.BindAddress = QHostAddress(QStringLiteral("127.0.0.1"));
        cfg.LocalCommandPort = 0;
        cfg.StreamPort = 0;
        cfg.EcuCommandPort = sim.CommandPort();
        cfg.BroadcastTarget = QHostAddress(QStringLiteral("127.255.255.255"));
        port.SetLinkConfig(cfg);
        port.SetDestIPAddress(sim.AddressText());
        ASSERT_TRUE(port.OpenCommandPort());
        port.SetAttached(true);
        sim.ClearLog();
    }

    // Requests the simulator logged for one command byte.
    std::vector<quillon::ecusim::Request> Requests(uint8_t command) const
    {
        std::vector<quillon::ecusim::Request> out;
        for (const auto &e : sim.RequestLog())
            if (e.Req.Command == command) out.push_back(e.Req);
        return out;
    }

    quillon::ecusim::EcuSim sim;
    AttachableComPort port;
};
