/*
 * Models the throttle ECU's command word on an EcuSim. State lives in one shared State, and every
 * callback reaches it through a weak pointer, so the callbacks do nothing once the ThrottleEcu is
 * gone. A write observer records each value written to the word, then starts a command or refuses
 * it. Wrapped read handlers for commands 1, 3 and 19 count reads covering the word and clear it
 * when the count runs out. The model's own writes happen outside the mutex with Setting raised, so
 * the observer ignores them.
 */
#include "ThrottleEcu.h"

#include <mutex>
#include <optional>

#include "EcuSim.h"

namespace quillon::ecusim {

struct ThrottleEcu::State
{
    mutable std::mutex Mutex;
    ThrottleBehaviour Behaviour = ThrottleBehaviour::Works;
    int WorkingReads = 2;
    int Left = 0;         // reads still answered working
    bool Running = false; // a command is being worked on
    bool Setting = false; // the model writes the word itself
    std::vector<uint8_t> Written;
};

ThrottleEcu::ThrottleEcu(EcuSim &Sim) : m_state(std::make_shared<State>())
{
    // Weak rather than shared, so the simulator's stored callbacks do not keep the state alive
    // after the ThrottleEcu is destroyed.
    std::weak_ptr<State> weak = m_state;
    // A write of the word: a command starts (or is refused), a clear stops it.
    Sim.AddWriteObserver([weak](EcuSim &S, Space Sp, uint32_t Address, size_t Length) {
        const auto st = weak.lock();
        // Passes only on-chip writes whose range [Address, Address + Length) contains the command
        // word.
        if (!st || Sp != Space::OnChip || kThrottleCommandAddress < Address || kThrottleCommandAddress >= Address + Length)
            return;
        std::optional<uint8_t> set;
        {
            std::lock_guard lock(st->Mutex);
            // Skips the model's own writes at 43 and 65, so they are neither recorded nor taken as
            // new commands.
            if (st->Setting) return;
            const uint8_t v = S.ReadByte(Space::OnChip, kThrottleCommandAddress);
            st->Written.push_back(v);
            st->Running = v != 0 && st->Behaviour != ThrottleBehaviour::Refuses;
            // The read count is copied at each write, so SetWorkingReads applies from the next
            // command on.
            st->Left = st->WorkingReads;
            if (v != 0 && st->Behaviour == ThrottleBehaviour::Refuses) set = EngineRunning;
            if (v != 0 && st->Behaviour == ThrottleBehaviour::MovesAtOnce) set = WorkingValue;
            if (set) st->Setting = true;
        }
        // The word is rewritten after the lock is released, since the write reaches this observer,
        // which takes the same mutex.
        if (set) {
            S.WriteByte(Space::OnChip, kThrottleCommandAddress, *set);
            std::lock_guard lock(st->Mutex);
            st->Setting = false;
        }
    });
    // A read that covers the word: the ECU has worked on a step.
    for (const uint8_t command : {uint8_t(1), uint8_t(3), uint8_t(19)}) {
        EcuSim::Handler inner = Sim.HandlerOf(command);
        Sim.SetHandler(command, [weak, inner, command](EcuSim &S, const Request &R) -> std::optional<QByteArray> {
            // The bytes each command reads, used to tell whether the request covers the word.
            const uint32_t length = command == 1 ? 1 : command == 3 ? 2 : 64;
            if (const auto st = weak.lock();
                st && R.Address <= kThrottleCommandAddress && kThrottleCommandAddress < R.Address + length) {
                bool done = false;
                {
                    std::lock_guard lock(st->Mutex);
                    // Left-- runs only when Left >= 0, so a negative count never finishes. With 2:
                    // reads one and two take Left to 1 and then 0, and read three finishes.
                    if (st->Running && st->Left >= 0 && st->Left-- == 0) {
                        st->Running = false;
                        st->Setting = true;
                        done = true;
                    }
                }
                // The word is cleared before inner answers, so the finishing read already returns
                // 0.
                if (done) {
                    S.WriteByte(Space::OnChip, kThrottleCommandAddress, 0);
                    std::lock_guard lock(st->Mutex);
                    st->Setting = false;
                }
            }
            // A command with no earlier handler yields no reply.
            return inner ? inner(S, R) : std::nullopt;
        });
    }
}

void ThrottleEcu::SetBehaviour(ThrottleBehaviour B)
{
    std::lock_guard lock(m_state->Mutex);
    m_state->Behaviour = B;
}

void ThrottleEcu::SetWorkingReads(int N)
{
    std::lock_guard lock(m_state->Mutex);
    m_state->WorkingReads = N;
}

std::vector<uint8_t> ThrottleEcu::Written() const
{
    std::lock_guard lock(m_state->Mutex);
    return m_state->Written;
}

} // namespace quillon::ecusim
