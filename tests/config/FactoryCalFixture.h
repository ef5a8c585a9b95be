#pragma once
// The factory calibration screen on a link to the in-process ECU simulator, with the
// simulator's live stream pointed at the link: what the screen sends is read back
// from the simulator's request log.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

#include "FactoryCal.h"
#include "FakeSequencerClock.h"
#include "LinkFixture.h"
#include "LiveStream.h"
#include "ScriptedDialogs.h"
#include "VYKEdit.h"
#include "VYKLabel.h"
#include "WaitFor.h"

namespace factorycaltest {

// Where a location goes on the wire (the link maps the parameter and RAM windows).
inline uint32_t FactoryCalWire(uint32_t Location)
{
    if (Location >= 3072 && Location <= 4095) return Location + 0x13F000;
    if (Location >= 8192 && Location <= 16383) return Location + 0xFC000;
    return Location;
}

// Single-value command bytes.
inline constexpr uint8_t kCalReadOn8 = 1, kCalReadOn16 = 3, kCalWriteOn8 = 5;

struct FactoryCalWrite
{
    uint32_t Address;
    uint32_t Value;
    bool operator==(const FactoryCalWrite &) const = default;
};

class FactoryCalFixture : public LinkFixture
{
protected:
    FactoryCalFixture()
        : LinkFixture(quillon::ecusim::SimConfig{QHostAddress(QStringLiteral("127.0.41.1")), 0, {}}), stream(sim)
    {
    }

    void SetUp() override
    {
        LinkFixture::SetUp();
        port.WatchDogTimer()->stop();  // only the test decides whether the ECU is there
        port.SetUnitType(180);
        port.SetAFRConversion(1);
        stream.SetTarget(QHostAddress(QStringLiteral("127.0.0.1")), port.StreamLocalPort());
        port.OnReadStream = [this](const TIdBytes &) { ++datagrams; };
        quillon::ecusim::SetLockDigits(sim, 4, 0, 7, 1);
        w = std::make_unique<TfrmCalibration>(&port);
        auto owned = std::make_unique<quillon::test::FakeSequencerClock>();
        clock = owned.get();
        w->SetCalClock(std::move(owned));
    }

    // Clicks "Calibrate" and runs the run's steps on the test's clock until none is
    // left. Each pause between passes ends once two more datagrams arrived, so the
    // stream carries what the last writes changed; OnPause sees it first.
    void ClickCalibrate()
    {
        QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
        while (!clock->Idle()) {
            if (const int64_t ms = clock->NextDue() - clock->Now; ms > 0) {
                pauses.push_back(int(ms));
                const int target = datagrams + 2;
                if (stream.Streaming()) {
                    ASSERT_TRUE(quillon::test::WaitFor([&] { return datagrams >= target; }, 5000));
                }
                if (OnPause) OnPause(int(pauses.size()));
                if (clock->Idle()) break;
            }
            clock->RunNext();
        }
    }

    void TearDown() override
    {
        stream.Stop();
        w.reset();
        LinkFixture::TearDown();
    }

    // Shows the screen (which reads the ECU) and forgets the reads of showing.
    void ShowScreen()
    {
        w->show();
        sim.ClearLog();
    }

    // Streams Values at 100 Hz and waits until they arrived.
    void Stream(const quillon::ecusim::StreamValues &Values)
    {
        stream.SetValues(Values, 180);
        if (!stream.Streaming()) stream.Start(10);
        const int target = datagrams + 2;
        ASSERT_TRUE(quillon::test::WaitFor([&] { return datagrams >= target; }, 5000));
    }

    std::vector<FactoryCalWrite> Writes() const
    {
        std::vector<FactoryCalWrite> out;
        for (const auto &e : sim.RequestLog())
            if (e.Req.Command == kCalWriteOn8 || e.Req.Command == 7) out.push_back({e.Req.Address, e.Req.Value});
        return out;
    }
    std::vector<FactoryCalWrite> WritesTo(uint32_t Location) const
    {
        std::vector<FactoryCalWrite> out;
        for (const FactoryCalWrite &x : Writes())
            if (x.Address == FactoryCalWire(Location)) out.push_back(x);
        return out;
    }
    // Read requests (command, address); a repeated read (a late reply) counts once.
    std::vector<std::pair<uint8_t, uint32_t>> Reads() const
    {
        std::vector<std::pair<uint8_t, uint32_t>> out;
        for (const auto &e : sim.RequestLog()) {
            if (e.Req.Command < 1 || e.Req.Command > 4) continue;
            const std::pair<uint8_t, uint32_t> r{e.Req.Command, e.Req.Address};
            if (out.empty() || out.back() != r) out.push_back(r);
        }
        return out;
    }

    // The last reads (single values and blocks; a repeated request counts once), each
    // against the value it is expected to read in turn, as (command, address): a value
    // read moments before is asked by another request that covers its bytes (a block,
    // or a neighbouring word or byte), any other by its own single read.
    void ExpectLastReadsCover(const std::vector<std::pair<uint8_t, uint32_t>> &Expected) const
    {
        std::vector<quillon::ecusim::Request> reads;
        for (const auto &e : sim.RequestLog()) {
            const uint8_t c = e.Req.Command;
            if (!((c >= 1 && c <= 4) || c == 19 || c == 21)) continue;
            if (reads.empty() || reads.back().Command != c || reads.back().Address != e.Req.Address) reads.push_back(e.Req);
        }
        ASSERT_GE(reads.size(), Expected.size());
        const size_t first = reads.size() - Expected.size();
        for (size_t i = 0; i < Expected.size(); ++i) {
            const auto &[command, address] = Expected[i];
            const quillon::ecusim::Request &r = reads[first + i];
            EXPECT_TRUE(Covers(r, command, address)) << "read " << i << ": command " << int(r.Command) << " at "
                                                     << r.Address << " for command " << int(command) << " at "
                                                     << address;
        }
    }
    // True when the read request R brings the value a single read of Command at
    // Address asks for.
    static bool Covers(const quillon::ecusim::Request &R, uint8_t Command, uint32_t Address)
    {
        const uint32_t size = Command == 3 || Command == 4 ? 2 : 1;
        const uint8_t c = R.Command;
        if (!((c >= 1 && c <= 4) || c == 19 || c == 21)) return false;
        const uint32_t length = c == 19 ? 64 : c == 21 ? 256 : c == 3 || c == 4 ? 2 : 1;
        const bool onChip = c == 1 || c == 3 || c == 19;
        return onChip == (Command == 1 || Command == 3) && R.Address <= Address && Address + size <= R.Address + length;
    }

    TVYKEdit &Edit(int N) { return *w->VYKEdit(N); }
    TVYKLabel &Label(int N) { return *w->VYKLabel(N); }
    uint8_t SimByte(uint32_t Location) const { return sim.ReadByte(quillon::ecusim::Space::OnChip, FactoryCalWire(Location)); }

    quillon::test::ScriptedDialogs dialogs;
    quillon::ecusim::LiveStream stream;
    std::unique_ptr<TfrmCalibration> w;
    quillon::test::FakeSequencerClock *clock = nullptr;  // owned by w
    int datagrams = 0;
    std::vector<int> pauses;
    std::function<void(int Pass)> OnPause;
};

} // namespace factorycaltest
