// ChildProcess: a program the test starts and waits for, for tests that run
// the whole client or a tool as its own process (the e2e tests run
// kite_testserver and kite side by side).
//
//   ChildProcess server({testserver, "--tree", tree, ...}, {}, dir + "/server.out");
//   ChildProcess client({kite, "--frames", "600"}, {{"KITE_TEST_PORT", port}}, dir + "/kite.out");
//   int code = client.Wait(std::chrono::seconds(50));   // kTimedOut when killed
//   server.Stop();
//
// The child gets the test's environment plus `env` (a name given again
// replaces the inherited value), stdin from /dev/null, and stdout and
// stderr together in `output`. Every wait is bounded: a child still running
// at its deadline is killed (SIGKILL) and reaped. The destructor stops a
// child that is still running. POSIX only; not thread-safe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace kite {
namespace test {

class ChildProcess {
public:
    static constexpr int kNotStarted = -1000;
    static constexpr int kTimedOut = -1001;

    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                 const std::string& output);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    bool running();
    // Stops the child where it is (SIGSTOP) and waits until it is seen
    // stopped, so a test can hold a run at a point it chose while it starts
    // another; false when the child had already ended. Resume lets it go on.
    bool Pause();
    void Resume();
    // The exit code (128 + N for a child ended by signal N), kTimedOut after
    // killing a child that outlived `limit`, kNotStarted when it never ran.
    int Wait(std::chrono::milliseconds limit);
    // SIGTERM, then SIGKILL when it has not ended within `grace`.
    int Stop(std::chrono::milliseconds grace = std::chrono::seconds(5));
    // Wall time from the start to the end seen by Wait or Stop.
    double Seconds() const { return m_seconds; }

private:
    bool Reap(bool block);

    pid_t m_pid = -1;
    int m_status = kNotStarted;
    std::chrono::steady_clock::time_point m_started;
    double m_seconds = 0;
};

// Waits until the file at `pidFile` names the child's pid on its first line
// (a lock file the child wrote once it held the lock), then pauses the child
// there; false when the child ended or `limit` passed first.
bool PauseOnceHolding(ChildProcess& child, const std::string& pidFile, std::chrono::milliseconds limit);

// The last `lines` lines of a file ("(no file)" when it cannot be read).
std::string FileTail(const std::string& path, size_t lines = 40);

}  // namespace test
}  // namespace kite
