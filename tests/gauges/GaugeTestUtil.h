#pragma once
// Shared pieces of the gauge tests: a configuration image with a view of one slot,
// a channel list installed for the test's scope, and a modal runner that works a
// settings dialog without a modal loop.

#include <gtest/gtest.h>

#include "GaugeRecord.h"
#include "GaugeSettings.h"
#include "VykComPort.h"

#include <QStringList>

#include <array>
#include <functional>

namespace gaugetest {

// A configuration image of its own, zeroed.
struct Image
{
    std::array<uint8_t, ConfigImageSize> Bytes{};
    quillon::gauges::TGaugeRecordView Slot(int Screen, int g) { return quillon::gauges::GaugeSlot(Bytes, Screen, g); }
    TGaugeProperties Read(int Screen, int g) { return quillon::gauges::LoadGauge(Slot(Screen, g)); }
    void Write(int Screen, int g, const TGaugeProperties &r) { quillon::gauges::StoreGauge(Slot(Screen, g), r); }
};

// The process-wide channel list set for a test and put back afterwards.
class ScopedChannelList
{
public:
    explicit ScopedChannelList(const QStringList &Lines) : FOld(TVykComPort::GaugeChannelList)
    {
        TVykComPort::GaugeChannelList = Lines;
    }
    ~ScopedChannelList() { TVykComPort::GaugeChannelList = FOld; }

private:
    QStringList FOld;
};

inline QStringList SampleChannels()
{
    return {QStringLiteral("Battery Volts=0"), QStringLiteral("AFR 1=1"),
            QStringLiteral("Engine Temperature=4"), QStringLiteral("Engine Speed=38"),
            QStringLiteral("A very long channel name for a title=77")};
}

// Installs a modal runner for the test's scope: Work gets the dialog after it was
// shown (so it is filled from its record) and decides how it closes.
class ScopedModalRunner
{
public:
    explicit ScopedModalRunner(std::function<void(QDialog &)> Work)
    {
        quillon::gauges::SetModalRunner([Work](QDialog &d) {
            d.show();
            Work(d);
            if (d.isVisible()) d.hide();
        });
    }
    ~ScopedModalRunner() { quillon::gauges::SetModalRunner(nullptr); }
};

} // namespace gaugetest
