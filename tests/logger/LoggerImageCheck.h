#pragma once
// The kit's end-of-test rule (tests/testmain/EcuImageCheck.h) for the logger's link:
// every byte of the logger's on-chip blocks that a command wrote ends equal to the
// link's image of it. A test that leaves them different on purpose declares it.

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "EcuSim.h"
#include "QLGComPort.h"

namespace loggertest {

class TLoggerImageCheck
{
public:
    using Space = quillon::ecusim::Space;
    static constexpr uint32_t kBlock2 = TQLGComPort::Block2Address, kBlock1 = kBlock2 + 1024;

    // Records the bytes of the two blocks the simulator's commands write from now on.
    void Watch(quillon::ecusim::EcuSim &Sim)
    {
        auto state = m_state;
        QThread *testThread = QThread::currentThread();
        Sim.AddWriteObserver([state, testThread](quillon::ecusim::EcuSim &, Space S, uint32_t Address, size_t Length) {
            if (S != Space::OnChip || QThread::currentThread() == testThread) return;
            std::lock_guard lock(state->Mutex);
            for (size_t i = 0; i < Length; ++i)
                if (Address + i >= kBlock2 && Address + i < kBlock1 + 1024) state->Written[Address + i - kBlock2] = 1;
        });
    }
    void ExpectLoggerDiffers(std::string Reason) { m_differs = std::move(Reason); }

    // The images are compared in the wire's byte order: the link turns its words round
    // and back, as it does for every block it sends.
    void Verify(const quillon::ecusim::EcuSim &Sim, TQLGComPort &Port) const
    {
        if (!m_differs.empty()) return;
        const auto [differing, text] = Compare(Sim, Port);
        if (differing)
            ADD_FAILURE() << "At the test's end the logger holds other values than the image in " << differing
                          << " byte(s) written by commands:" << text
                          << "\nA test that leaves them so on purpose declares it: ExpectLoggerDiffers(reason).";
    }
    // The same comparison at one step of a test (StepName names it), run through the
    // kit's step points while the link is idle.
    void Step(const std::string &StepName, const quillon::ecusim::EcuSim &Sim, TQLGComPort &Port) const
    {
        if (!m_differs.empty()) return;
        const auto [differing, text] = Compare(Sim, Port);
        if (differing)
            ADD_FAILURE() << "After the step \"" << StepName << "\" the logger holds other values than the image in "
                          << differing << " byte(s) written by commands:" << text
                          << "\nA test that leaves them so on purpose declares it: ExpectLoggerDiffers(reason).";
    }

private:
    std::pair<int, std::string> Compare(const quillon::ecusim::EcuSim &Sim, TQLGComPort &Port) const
    {
        std::vector<uint8_t> written;
        {
            std::lock_guard lock(m_state->Mutex);
            written = m_state->Written;
        }
        if (std::find(written.begin(), written.end(), 1) == written.end()) return {0, {}};
        Port.EndianSwapOnChip(1);
        Port.EndianSwapOnChip(2);
        std::vector<uint8_t> image(Port.QLGBlock2Image.begin(), Port.QLGBlock2Image.begin() + 1024);
        image.insert(image.end(), Port.QLGBlock1Image.begin(), Port.QLGBlock1Image.end());
        Port.EndianSwapOnChip(1);
        Port.EndianSwapOnChip(2);
        const std::vector<uint8_t> ecu = Sim.ReadBytes(Space::OnChip, kBlock2, 2048);
        std::ostringstream out;
        int differing = 0;
        for (size_t i = 0; i < ecu.size(); ++i)
            if (written[i] && ecu[i] != image[i] && differing++ < 12)
                out << "\n  " << (i < 1024 ? "block 2 byte " : "block 1 byte ") << i % 1024 << ": logger "
                    << int(ecu[i]) << ", image " << int(image[i]);
        return {differing, out.str()};
    }

    struct State
    {
        std::mutex Mutex;
        std::vector<uint8_t> Written = std::vector<uint8_t>(2048, 0);
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::string m_differs;
};

} // namespace loggertest
