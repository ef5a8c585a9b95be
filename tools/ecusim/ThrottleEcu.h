#pragma once
// The electronic throttle's calibration as an ECU runs it, for tests of the commands
// with a status word. A command written to the command word (0xF0008) is taken and
// worked on, or refused; the word reports how it goes: the command itself or a working
// value, then 0 when done, or a refusal code. The ECU works on with each read of the
// word (by any read that covers it), so an outcome never hangs on the simulator's pace.
// Writing 0 stops the command.

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::ecusim {

class EcuSim;

inline constexpr uint32_t kThrottleCommandAddress = 0xF0008;

enum class ThrottleBehaviour : uint8_t {
    Works,       // the word keeps the command while the ECU works
    MovesAtOnce, // the word holds the working value from the moment the command is taken
    Refuses,     // "Engine is running": the refusal code at once
};

class ThrottleEcu
{
public:
    // Installs the model on Sim (its reads and the command word's writes).
    explicit ThrottleEcu(EcuSim &Sim);
    void SetBehaviour(ThrottleBehaviour B);
    // Reads of the word answered while the ECU works, before it reads 0 (done);
    // negative: it never finishes.
    void SetWorkingReads(int N);
    static constexpr uint8_t WorkingValue = 20;
    static constexpr uint8_t EngineRunning = 200;
    // Every value written to the command word, in order (commands and clears).
    std::vector<uint8_t> Written() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace quillon::ecusim
