/*
 * Runs one end-to-end start-up scenario in a temporary folder of its own. The constructor creates
 * the folder with mkdtemp. StartServer launches the test server and reads back the ports it
 * writes, and LaunchClient then starts the client with those ports in its environment, so the
 * server must be started first. FinishClient waits for the client with a bounded poll, and the
 * readers and Report pick up the last run's files through m_last, whose paths carry the run
 * number. The destructor stops the owned server and client but keeps the folder, while Discard
 * also deletes it; the free functions read files and check that needles appear in order.
 */
#include "tests/e2e/startup_run.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace kite {
namespace test {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Hang guards only, generous for a loaded machine: a client run takes
// seconds (at most about 20 s of paced frames), but up to two minutes under
// the sanitizers among eight tests on two cores; one past this is killed.
constexpr auto kClientLimit = std::chrono::seconds(240);
// StartServer waits at most this long for the port file.
constexpr auto kPortWait = std::chrono::seconds(30);
// The server is stopped with its run; its own lifetime only ends one whose
// test was killed, so it outlives any test (the cases' limit is 600 s) and
// never goes between a case's client runs.
constexpr const char* kServerLifetime = "900";

}  // namespace

std::string E2EFixture(const std::string& relative) { return std::string(KITE_E2E_FIXTURES) + "/" + relative; }

// A missing or unreadable file reads as empty, just like an empty one.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::string();
}

// A missing file gives no lines; a last line without a newline is still kept.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Each search starts after the end of the previous match, so matches cannot overlap: in "ab" the
// needles {"a", "b"} pass, while {"b", "a"} give "a" missing after "b"; an empty needle list
// passes.
std::string InOrder(const std::string& text, const std::vector<std::string>& needles) {
    size_t at = 0;
    for (size_t i = 0; i < needles.size(); ++i) {
        const size_t found = text.find(needles[i], at);
        if (found == std::string::npos)
            return "\"" + needles[i] + "\" missing" + (i ? " after \"" + needles[i - 1] + "\"" : std::string());
        at = found + needles[i].size();
    }
    return "";
}

std::string InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& needles) {
    size_t from = 0;
    for (size_t i = 0; i < needles.size(); ++i) {
        // The search resumes on the line after the previous match, so two needles in one line
        // fail.
        const long found = FindLine(lines, needles[i], from);
        if (found < 0)
            return "no line with \"" + needles[i] + "\"" +
                   (i ? " after the line with \"" + needles[i - 1] + "\"" : std::string());
        from = static_cast<size_t>(found) + 1;
    }
    return "";
}

size_t CountLines(const std::vector<std::string>& lines, const std::string& needle) {
    size_t n = 0;
    // Counts lines, not occurrences: a line holding the needle twice adds one.
    for (const std::string& line : lines) n += line.find(needle) != std::string::npos;
    return n;
}

long FindLine(const std::vector<std::string>& lines, const std::string& needle, size_t from) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(needle) != std::string::npos) return static_cast<long>(i);
    return -1;
}

StartupRun::StartupRun(const std::string& name) {
    fs::create_directories(KITE_TEST_OUTPUT_DIR);
    std::string pattern = std::string(KITE_TEST_OUTPUT_DIR) + "/" + name + "-XXXXXX";
    // Without a folder of its own the run would write at the root ("/data").
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("no run folder " + pattern + ": " + std::strerror(errno));
    // mkdtemp filled in the Xs in place, so pattern is now the created folder's path.
    m_dir = pattern;
}

void StartupRun::Discard() {
    // The client is dropped before the server is stopped, and removal errors are ignored so that a
    // partly removed folder does not throw.
    m_client.reset();
    if (m_server) m_server->Stop();
    m_server.reset();
    std::error_code ignored;
    if (!m_dir.empty()) fs::remove_all(m_dir, ignored);
}

StartupRun::~StartupRun() {
    m_client.reset();
    if (m_server) m_server->Stop();
}

std::string StartupRun::Write(const std::string& relative, const std::string& text) const {
    const std::string path = Path(relative);
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary, flushed and closed at the end of this statement, before the path
    // is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void StartupRun::SetRules(const std::string& text) const {
    // Whole or not at all: the server may read it at any moment.
    Write("rules.txt.part", text);
    fs::rename(Path("rules.txt.part"), Path("rules.txt"));
}

bool StartupRun::StartServer(const std::string& gameScript) {
    // An empty rules file exists before the server is started with its path.
    SetRules("");
    // An empty gameScript is replaced by a script file that holds only a comment.
    const std::string script = gameScript.empty() ? Write("idle_peer.txt", "# read whatever comes\n") : gameScript;
    m_server = std::make_unique<ChildProcess>(
        std::vector<std::string>{KITE_TESTSERVER, "--tree", E2EFixture("server"), "--port-file", Path("port"),
                                 "--journal", Path("server.jsonl"), "--rules", Path("rules.txt"), "--lifetime",
                                 kServerLifetime, "--game-port-file", Path("game_port"), "--game-script", script},
        std::vector<std::pair<std::string, std::string>>{}, Path("server.out"));
    const auto deadline = Clock::now() + kPortWait;
    // Waits only for the port file, polling every 20 ms, until it appears, the server exits or
    // kPortWait passes.
    while (m_server->running() && !fs::exists(Path("port")) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_port = ReadFile(Path("port"));
    m_gamePort = ReadFile(Path("game_port"));
    while (!m_port.empty() && m_port.back() == '\n') m_port.pop_back();
    while (!m_gamePort.empty() && m_gamePort.back() == '\n') m_gamePort.pop_back();
    return !m_port.empty() && !m_gamePort.empty();
}

void StartupRun::LaunchClient(const Options& options) {
    Client& c = m_last;
    // m_last is reset so that no field carries over from the previous run; numbering starts at 1.
    c = Client();
    c.number = ++m_runs;
    const std::string n = std::to_string(c.number);
    c.output = Path("kite." + n + ".out");
    c.kitJournal = Path("kit." + n + ".txt");
    c.scriptJournal = Path("journal." + n + ".txt");
    c.screenshot = Path("screenshot." + n + ".png");
    // Recorded so that ServerLines(true) can drop the journal lines written before this launch.
    c.serverLinesBefore = ReadLines(Path("server.jsonl")).size();
    // Each run's client log on its own: the last one is set aside.
    std::error_code ignored;
    // Errors are ignored, for example when the previous run wrote no log; run 3 moves run 2's log
    // to client.log.2.
    if (c.number > 1)
        fs::rename(Path("data/client.log"), Path("data/client.log." + std::to_string(c.number - 1)), ignored);

    std::vector<std::string> argv = {KITE_CLIENT,        "--bundle",      E2EFixture("bundle"), "--data",
                                     Path("data"),       "--cache",       Path("cache"),        "--kit",
                                     options.kit,        "--kit-journal", c.kitJournal,         "--frames",
                                     std::to_string(options.frames),      "--screenshot",       c.screenshot};
    if (!options.events.empty()) {
        argv.push_back("--events");
        argv.push_back(Write("events." + n + ".txt", options.events));
    }
    std::vector<std::pair<std::string, std::string>> env = {
        {"KITE_TEST_PORT", m_port}, {"KITE_TEST_GAME_PORT", m_gamePort}, {"KITE_TEST_JOURNAL", c.scriptJournal}};
    // An exitAt of 0 sets the variable to an empty value rather than leaving it out.
    env.emplace_back("KITE_TEST_EXIT_AT", options.exitAt > 0 ? std::to_string(options.exitAt) : "");
    for (const auto& pair : options.env) env.push_back(pair);
    // The launch time anchors both kClientLimit and startSeconds.
    m_launched = Clock::now();
    m_client = std::make_unique<ChildProcess>(argv, env, c.output);
}

const StartupRun::Client& StartupRun::FinishClient() {
    Client& c = m_last;
    // Without a launch, or when the process did not start, m_last is returned as it stands.
    if (!m_client || !m_client->started()) return c;
    const auto deadline = m_launched + kClientLimit;
    // Polled, to see when the scripts start: the wall time from launch to
    // "Start" is a figure the tests report.
    while (m_client->running() && Clock::now() < deadline) {
        // Set only once per run, at its first sighting, so it is accurate to within one 10 ms poll
        // plus the read.
        if (c.startSeconds < 0 && ReadFile(c.scriptJournal).find("\nStart ") != std::string::npos)
            c.startSeconds = std::chrono::duration<double>(Clock::now() - m_launched).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop has already waited until exit or the limit, so no further wait is given.
    c.exitCode = m_client->Wait(std::chrono::milliseconds(0));
    c.seconds = m_client->Seconds();
    return c;
}

const StartupRun::Client& StartupRun::RunClient(const Options& options) {
    LaunchClient(options);
    return FinishClient();
}

std::string StartupRun::ClientLog() const { return ReadFile(Path("data/client.log")); }
std::vector<std::string> StartupRun::KitJournal() const { return ReadLines(m_last.kitJournal); }
std::vector<std::string> StartupRun::ScriptJournal() const { return ReadLines(m_last.scriptJournal); }
std::string StartupRun::Output() const { return ReadFile(m_last.output); }

std::vector<std::string> StartupRun::ServerLines(bool lastRunOnly) const {
    std::vector<std::string> lines = ReadLines(Path("server.jsonl"));
    if (lastRunOnly)
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(lines.size(), m_last.serverLinesBefore)));
    return lines;
}

std::string StartupRun::Report() const {
    // The folder path comes first, then each headed section in a fixed order, with the client log
    // given the longest tail at 60 lines.
    return "\n--- " + m_dir + "\n--- client log (tail)\n" + FileTail(Path("data/client.log"), 60) +
           "--- client output (tail)\n" + FileTail(m_last.output, 30) + "--- server journal (tail)\n" +
           FileTail(Path("server.jsonl"), 30) + "--- kit journal\n" + FileTail(m_last.kitJournal, 20) +
           "--- script journal (tail)\n" + FileTail(m_last.scriptJournal, 30);
}

}  // namespace test
}  // namespace kite
