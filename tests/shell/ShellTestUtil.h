#pragma once
// Shared helpers of the data-module tests: a data module on a private folder and
// direct access to the link's identity fields.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "DMVyk1.h"
#include "ByteCodec.h"

// Reaches the link's protected identity fields the way an attached ECU would set them.
struct PortAccess : TVykComPort
{
    static void SetModel(TVykComPort &p, uint16_t v) { p.*(&PortAccess::FECUModel) = v; }
    static void SetVersion(TVykComPort &p, uint16_t v) { p.*(&PortAccess::FUnitVersion) = v; }
    static void SetRestrictionLevel(TVykComPort &p, uint8_t v) { p.*(&PortAccess::FECUPELLAM) = v; }
    static void SetAttached(TVykComPort &p, bool v) { p.*(&PortAccess::FUnitAttached) = v; }
};

// Loading a tune re-reads the ECU identity even with the link closed; keep the
// command socket on loopback with a free port so parallel tests never share one.
inline TDMVyk1 &LoopbackLink(TDMVyk1 &dm)
{
    quillon::LinkConfig c = dm.ComPort1->LinkConfig().WithoutPauses();
    c.BindAddress = QHostAddress(QHostAddress::LocalHost);
    c.LocalCommandPort = 0;
    dm.ComPort1->SetLinkConfig(c);
    return dm;
}

class DataModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dm = std::make_unique<TDMVyk1>(nullptr, dir.path());
        LoopbackLink(*dm);
    }
    TVykComPort &port() { return *dm->ComPort1; }
    uint8_t &param(uint32_t loc) { return port().ParameterImage[loc - TVykComPort::ParameterFirstLoc]; }
    uint16_t paramWord(uint32_t loc) { return quillon::GetU16LE(port().ParameterImage, loc - TVykComPort::ParameterFirstLoc); }
    void setParamWord(uint32_t loc, uint16_t v) { quillon::SetU16LE(port().ParameterImage, loc - TVykComPort::ParameterFirstLoc, v); }

    QTemporaryDir dir;
    std::unique_ptr<TDMVyk1> dm;
};
