// A test executable that crashes says which test it was running (the tests' main,
// testmain/CrashNames.h), and still ends as the crash would have ended it: a run of
// many cases in one process prints no case's name before the case ends.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

namespace crashed_test_name_test {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Raised rather than made by a bad store, which the undefined-behaviour checks would
// report before any signal.
void Segfault() { ::raise(SIGSEGV); }
void Abort() { std::abort(); }
void RaiseFpe() { ::raise(SIGFPE); }

struct TCrash
{
    const char *What;
    void (*Crash)();
    int Signal;
    const char *Line;
};

TEST(CrashedTestName, TheCrashingTestIsNamedAndTheProcessEndsWithItsSignal)
{
    // The child forked where the test runs, as a crash finds the process: a re-run
    // child (the "threadsafe" style) tells the main's listeners nothing.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The address sanitizer reports a segmentation or arithmetic fault of its own and ends
    // the process with an exit code.
    const bool sanitizedFault = kSanitized;
    const TCrash cases[] = {
        {"a segmentation fault", Segfault, SIGSEGV, "signal 11 \\(SIGSEGV\\)"},
        {"abort", Abort, SIGABRT, "signal 6 \\(SIGABRT\\)"},
        {"a signal raised", RaiseFpe, SIGFPE, "signal 8 \\(SIGFPE\\)"},
    };
    for (const TCrash &c : cases) {
        SCOPED_TRACE(c.What);
        const std::string expected =
            std::string("\\[  CRASHED \\] CrashedTestName\\.TheCrashingTestIsNamedAndTheProcessEndsWithItsSignal: ") +
            c.Line;
        if (sanitizedFault && (c.Signal == SIGSEGV || c.Signal == SIGFPE))
            EXPECT_EXIT(c.Crash(), [](int) { return true; }, expected);
        else
            EXPECT_EXIT(c.Crash(), ::testing::KilledBySignal(c.Signal), expected);
    }
}

} // namespace crashed_test_name_test
