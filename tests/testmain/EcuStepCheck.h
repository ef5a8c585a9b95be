#pragma once
// The test kit's step points: after each key, click, answer and wait of a test, the
// checker of the fixture that runs an ECU simulator (if any) compares the ECU with the
// tune (TEcuImageCheck::Step). A fixture that owns a checker makes it the current one
// for the thread that runs the test (TEcuStepScope); the kit's helpers call
// CheckEcuStep, so a test that never looks at the ECU still fails when the ECU
// disagrees with the tune between its steps.
//
// Header only, with no link or simulator in it: the kit's widget helpers include it.

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace quillon::test {

using TEcuStepChecker = std::function<void(const std::string &Step)>;

namespace detail {
inline thread_local const TEcuStepChecker *CurrentEcuStepChecker = nullptr;
inline thread_local int EcuStepDepth = 0;
inline thread_local const std::string *EcuStepMessage = nullptr;
} // namespace detail

// The whole text of the message that is the step being checked (null: the step is a
// key, a click or a wait).
inline const std::string *CurrentStepMessage() { return detail::EcuStepMessage; }

// The step check runs unless QUILLON_STEP_CHECK=0 is in the environment (only to
// measure what it costs: the comparison at the test's end runs either way).
inline bool EcuStepCheckOn()
{
    static const bool on = [] {
        const char *v = std::getenv("QUILLON_STEP_CHECK");
        return !(v && std::strcmp(v, "0") == 0);
    }();
    return on;
}

// Runs the current checker for Step (nothing when no fixture registered one). A check
// the checker starts itself (a wait inside it) is not checked again.
// Message: the text of a message the program showed, when the step is one.
inline void CheckEcuStep(const std::string &Step, const std::string *Message = nullptr)
{
    const TEcuStepChecker *c = detail::CurrentEcuStepChecker;
    if (!c || !*c || detail::EcuStepDepth > 0 || !EcuStepCheckOn()) return;
    ++detail::EcuStepDepth;
    detail::EcuStepMessage = Message;
    (*c)(Step);
    detail::EcuStepMessage = nullptr;
    --detail::EcuStepDepth;
}

// Where a test called one of the kit's helpers. A helper takes it as its last
// argument with the default QUILLON_STEP_AT: a default argument is evaluated where the
// call is, so the file and line are the test's own. (A braced list, not TStepAt{...}:
// GCC takes the builtins of a cast in a default argument from the declaration.)
struct TStepAt
{
    const char *File;
    int Line;
};
#define QUILLON_STEP_AT {__builtin_FILE(), __builtin_LINE()}

// "what at file:line", the step's name a helper gives from where the test called it.
inline std::string StepName(const char *What, const TStepAt &At)
{
    std::string file = At.File ? At.File : "";
    const auto slash = file.find_last_of('/');
    if (slash != std::string::npos) file.erase(0, slash + 1);
    return std::string(What) + " at " + file + ":" + std::to_string(At.Line);
}

// Makes Checker the current one while it lives (a fixture's SetUp to its TearDown).
class TEcuStepScope
{
public:
    explicit TEcuStepScope(TEcuStepChecker Checker) : FChecker(std::move(Checker))
    {
        FPrevious = detail::CurrentEcuStepChecker;
        detail::CurrentEcuStepChecker = &FChecker;
    }
    ~TEcuStepScope()
    {
        if (detail::CurrentEcuStepChecker == &FChecker) detail::CurrentEcuStepChecker = FPrevious;
    }
    TEcuStepScope(const TEcuStepScope &) = delete;
    TEcuStepScope &operator=(const TEcuStepScope &) = delete;

private:
    TEcuStepChecker FChecker;
    const TEcuStepChecker *FPrevious = nullptr;
};

} // namespace quillon::test
