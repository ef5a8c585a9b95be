#pragma once
// Runs part of a test in a forked child process: for steps that must not touch the
// test process itself (resource limits, a private mount namespace) or that might
// block for good (opening a named pipe). The body's return value is the child's
// exit code; an exception that escapes it ends the child with SIGABRT, so the
// parent sees the failure instead of the body hiding it.

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace quillon::test {

struct ChildResult
{
    bool exited = false;  // ended through exit; code holds the exit code
    int code = -1;
    int signal = 0;       // the signal that ended it, when it did not exit
    bool timedOut = false; // still running at the deadline (then killed)

    bool ExitedWith(int c) const { return exited && code == c; }
    std::string Describe() const
    {
        if (timedOut) return "still running at the deadline";
        if (exited) return "exited with code " + std::to_string(code);
        return "ended by signal " + std::to_string(signal);
    }
};

inline ChildResult RunInChild(const std::function<int()> &body,
                              std::chrono::milliseconds deadline = std::chrono::seconds(60))
{
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        int code = 0;
        try {
            code = body();
        } catch (...) {
            std::abort(); // never back into the test runner of the parent's copy
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }
    ChildResult r;
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() >= until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.timedOut = true;
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) {
        r.exited = true;
        r.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
    }
    return r;
}

// Whether this build runs under a sanitizer whose shadow memory takes terabytes of
// address space (address, thread, memory): an address-space limit cannot be set there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
#else
inline constexpr bool kSanitizerBuild = false;
#endif

// The limits a hostile input is run under: a hang fails at the deadline, a runaway
// allocation fails (an out-of-memory abort or a caught bad_alloc) instead of taking
// the machine's memory.
struct ChildLimits
{
    std::chrono::milliseconds Time = std::chrono::seconds(20);
    size_t ExtraMemory = size_t(512) << 20; // beyond what the test process has mapped already
};

// RunInChild with the limits: the child's address space may grow by
// limits.ExtraMemory over the parent's (not under a sanitizer, where only the deadline
// holds) and it is killed at limits.Time.
inline ChildResult RunLimited(const std::function<int()> &body, ChildLimits limits = {})
{
    return RunInChild(
        [&] {
            if (!kSanitizerBuild) {
                size_t pages = 0;
                std::ifstream("/proc/self/statm") >> pages;
                rlimit limit{};
                getrlimit(RLIMIT_AS, &limit);
                const rlim_t wanted = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(limits.ExtraMemory);
                if (limit.rlim_max == RLIM_INFINITY || wanted < limit.rlim_max) limit.rlim_cur = wanted;
                setrlimit(RLIMIT_AS, &limit);
            }
            return body();
        },
        limits.Time);
}

// In a child process: a private, empty tmpfs of `bytes` mounted on `folder`, seen by
// this process only. Made through a user namespace, so it needs no privileges
// where the system allows user namespaces; false where it cannot be made.
inline bool MountPrivateTmpfs(const std::string &folder, size_t bytes)
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    const auto put = [](const char *file, const std::string &text) {
        const int fd = open(file, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
        close(fd);
        return ok;
    };
    put("/proc/self/setgroups", "deny");
    if (!put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n")) return false;
    if (!put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n")) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string options = "size=" + std::to_string(bytes);
    return mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

} // namespace quillon::test
