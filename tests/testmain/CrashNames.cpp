#include "CrashNames.h"

#include <gtest/gtest.h>

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>

namespace quillon::test {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kNameSize = 512;

// The running test's name, written by the listener on the main thread before the
// test's body runs; the handler only reads it. Which copy is current is an atomic
// index, so a handler never reads a name half written.
char gNames[2][kNameSize];
std::atomic<int> gCurrent{-1};
std::atomic<bool> gRunning{false};
struct sigaction gPrevious[sizeof kSignals / sizeof kSignals[0]];
// A stack of its own, so a stack overflow still gets its name written.
alignas(16) char gAltStack[1 << 16];

size_t Append(char *Out, size_t At, const char *Text)
{
    while (*Text && At < 767) Out[At++] = *Text++;
    return At;
}

size_t AppendNumber(char *Out, size_t At, int Value)
{
    char digits[12];
    int n = 0;
    unsigned v = Value < 0 ? 0u : unsigned(Value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v && n < 11);
    while (n > 0 && At < 767) Out[At++] = digits[--n];
    return At;
}

const char *SignalName(int Signal)
{
    switch (Signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "?";
    }
}

// Only async-signal-safe calls (write, sigaction, raise) and the unwinder, loaded
// beforehand.
void OnCrash(int Signal, siginfo_t *Info, void *)
{
    char line[768];
    size_t at = Append(line, 0, "\n[  CRASHED ] ");
    const int current = gCurrent.load();
    if (current < 0) {
        at = Append(line, at, "before any test");
    } else {
        if (!gRunning.load()) at = Append(line, at, "after ");
        at = Append(line, at, gNames[current]);
    }
    at = Append(line, at, ": signal ");
    at = AppendNumber(line, at, Signal);
    at = Append(line, at, " (");
    at = Append(line, at, SignalName(Signal));
    at = Append(line, at, ")\n");
    for (size_t done = 0; done < at;) {
        const ssize_t n = ::write(STDERR_FILENO, line + done, at - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    // Where it happened: the frames as addresses (with the library's symbols where it
    // exports them), for addr2line on the executable.
    void *frames[64];
    const int depth = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, depth, STDERR_FILENO);
    // The signal goes on to what handled it before.
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        if (kSignals[i] == Signal) ::sigaction(Signal, &gPrevious[i], nullptr);
    // A fault of an instruction comes back when the handler returns (the instruction runs
    // again), now to the handler before; a signal sent (abort, kill) is sent once more.
    if (Info == nullptr || Info->si_code <= 0) ::raise(Signal);
}

class TNameKeeper : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &Test) override
    {
        const int next = gCurrent.load() == 0 ? 1 : 0;
        char *name = gNames[next];
        size_t at = 0;
        for (const char *part : {Test.test_suite_name(), ".", Test.name()})
            for (; *part && at + 1 < kNameSize; ++part) name[at++] = *part;
        name[at] = '\0';
        gCurrent.store(next);
        gRunning.store(true);
    }
    void OnTestEnd(const ::testing::TestInfo &) override { gRunning.store(false); }
};

} // namespace

void NameTheTestOnCrash()
{
    // The unwinder's library is loaded now, not first inside a handler.
    void *frame[1];
    (void)::backtrace(frame, 1);
    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof gAltStack;
    ::sigaltstack(&stack, nullptr);
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = OnCrash;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(kSignals[i], &action, &gPrevious[i]);
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new TNameKeeper);
}

} // namespace quillon::test
