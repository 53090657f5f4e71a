/*
 * Starts a program with posix_spawn and tracks it by pid until it is reaped, turning its wait
 * status into the one code the header documents. Each end is seen either by Reap or by Pause's own
 * waitpid; whichever sees it records the status and time and sets m_pid to -1, so later calls do
 * nothing and return the stored status. Wait polls without blocking and kills at its deadline,
 * Stop sends SIGTERM before that wait, and the destructor calls Stop. PauseOnceHolding and
 * FileTail are helpers: one watches a pid file before pausing, the other reads the end of an
 * output file.
 */
#include "tests/support/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <thread>

extern char** environ;

namespace kite {
namespace test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& env, const std::string& output) {
    // With no program there is nothing to spawn: m_pid stays -1, started() is false and Wait
    // returns kNotStarted at once.
    if (argv.empty()) return;
    // The test's environment with `env` over it, in a stable order.
    std::map<std::string, std::string> merged;
    // Entries without '=' are skipped; the map keeps names sorted and lets a later value for the
    // same name win.
    for (char** entry = environ; *entry; ++entry) {
        const char* eq = std::strchr(*entry, '=');
        if (eq) merged[std::string(*entry, static_cast<size_t>(eq - *entry))] = eq + 1;
    }
    // Replaces rather than adds: env {{"HOME", "/x"}} gives the child one HOME, "/x".
    for (const auto& pair : env) merged[pair.first] = pair.second;
    std::vector<std::string> envText;
    for (const auto& pair : merged) envText.push_back(pair.first + "=" + pair.second);
    // envp and args point into envText and argvCopy, which must live until posix_spawn returns;
    // the trailing null ends each array.
    std::vector<char*> envp, args;
    for (std::string& text : envText) envp.push_back(&text[0]);
    envp.push_back(nullptr);
    std::vector<std::string> argvCopy = argv;
    for (std::string& arg : argvCopy) args.push_back(&arg[0]);
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdin is /dev/null, so a child that reads input sees end-of-file instead of waiting on the
    // test's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    // File actions run in order, so fd 1 is already the output file when stderr is pointed at it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    m_started = std::chrono::steady_clock::now();
    pid_t pid = -1;
    // posix_spawn takes a path and does not search PATH, so args[0] must name the program's file;
    // on failure m_pid stays -1.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0) Stop(std::chrono::seconds(2));
}

// Returns false only when a non-blocking poll finds the child still running; every other outcome
// ends tracking.
bool ChildProcess::Reap(bool block) {
    if (m_pid <= 0) return true;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    m_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
    // waitpid failing for a reason other than EINTR means the child cannot be waited for, and
    // counts as never started.
    if (r < 0)
        m_status = kNotStarted;
    else if (WIFEXITED(status))
        m_status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        m_status = 128 + WTERMSIG(status);
    m_pid = -1;
    return true;
}

// Polling reaps as a side effect, so a child that ended since the last call has its status
// recorded here.
bool ChildProcess::running() { return m_pid > 0 && !Reap(false); }

int ChildProcess::Wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Polled: waitpid has no time-out, and a blocked test must end.
    while (m_pid > 0 && !Reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            // The blocking reap collects the killed child; its status is then replaced by
            // kTimedOut.
            Reap(true);
            m_status = kTimedOut;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_status;
}

bool ChildProcess::Pause() {
    if (m_pid <= 0 || ::kill(m_pid, SIGSTOP) != 0) return false;
    // SIGSTOP cannot be caught or ignored, so the report comes at once: the
    // stop, or the child's end when it was already on its way out.
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_pid, &status, WUNTRACED);
    } while (r < 0 && errno == EINTR);
    // WUNTRACED makes waitpid report the stop; any other report is the child's end, handled as in
    // Reap.
    if (r == m_pid && WIFSTOPPED(status)) return true;
    m_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
    m_status = r < 0 ? kNotStarted : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m_pid = -1;
    return false;
}

void ChildProcess::Resume() {
    if (m_pid > 0) ::kill(m_pid, SIGCONT);
}

int ChildProcess::Stop(std::chrono::milliseconds grace) {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::kill(m_pid, SIGCONT);  // a paused child acts on the SIGTERM only once it runs
    }
    // Wait does the escalation: SIGKILL once `grace` passes.
    return Wait(grace);
}

bool PauseOnceHolding(ChildProcess& child, const std::string& pidFile, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (child.running()) {
        std::ifstream in(pidFile);
        std::string first;
        // The whole first line must equal the decimal pid, so a file still missing, half written
        // or naming another process keeps the loop polling every 10 ms.
        if (in && std::getline(in, first) && first == std::to_string(child.pid())) return child.Pause();
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string FileTail(const std::string& path, size_t lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(no file)\n";
    std::deque<std::string> kept;
    std::string line;
    while (std::getline(in, line)) {
        kept.push_back(line);
        if (kept.size() > lines) kept.pop_front();
    }
    std::string out;
    for (const std::string& l : kept) out += l + "\n";
    return out;
}

}  // namespace test
}  // namespace kite
