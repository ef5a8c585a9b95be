#pragma once
// A test executable that crashes names the test it was running. Runs of many cases in
// one process (CTest's shards, --gtest_brief) print nothing of a case until it ends,
// so a crash would leave only "Segmentation fault" behind; with this, the crashing
// signal's handler first writes
//   [  CRASHED ] Suite.Case: signal 11 (SIGSEGV)
// to standard error, with the stack's frames after it, then lets the signal take its usual course (the handler that was
// there before, the sanitizers' report included, or the default: the process ends
// with the signal, as before).

namespace quillon::test {

// Installs the handlers (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) and the listener
// that keeps the running test's name. Call once, after InitGoogleTest.
void NameTheTestOnCrash();

} // namespace quillon::test
