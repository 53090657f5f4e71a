// StartupRun: one scenario of the whole client's start-up, in its own folder
// with its own servers, so scenarios run in parallel.
//
// The folder (<build>/test-output/test_e2e/<name>-XXXXXX, a new one per run,
// so runs at once, of one build tree or two, never share a data folder)
// holds the client's data and cache folders, the rules and game script of
// kite_testserver, and per client run its output, kit journal, script
// journal and screenshot. The server serves the fixture tree that the
// e2e_fixtures target writes from samples/startup (tools/startup_tree.py);
// its rules file may be rewritten while it runs.
//
//   StartupRun run("first_start");
//   ASSERT_TRUE(run.StartServer());
//   const StartupRun::Client& c = run.RunClient({});
//   EXPECT_EQ(c.exitCode, 0) << run.Report();
//   EXPECT_EQ(InOrder(run.ClientLog(), {"a", "b"}), "");
//
// Every wait is bounded: a client run is killed after 240 s (a sanitised
// client among eight tests on two cores takes two minutes), the server's port
// is awaited for 30 s. Report() gives the tails of everything a failure needs.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

namespace kite {
namespace test {

// Fixture paths, from the test's build settings.
std::string E2EFixture(const std::string& relative);

class StartupRun {
public:
    struct Options {
        int frames = 1800;
        int exitAt = 20;         // KITE_TEST_EXIT_AT; 0: the scripts never exit
        std::string events;      // an --events file's text; empty: none
        std::string kit = "login=ok,user=1001,session=S1,nick=tester";
        std::vector<std::pair<std::string, std::string>> env;
    };
    struct Client {
        int number = 0;          // 1 for the first run of the scenario
        int exitCode = ChildProcess::kNotStarted;
        double seconds = 0;      // launch to exit
        double startSeconds = -1;  // launch to the scripts' "Start"; -1: never
        size_t serverLinesBefore = 0;  // the server journal's length at launch
        std::string output;      // paths of this run's files
        std::string kitJournal;
        std::string scriptJournal;
        std::string screenshot;
    };

    explicit StartupRun(const std::string& name);
    ~StartupRun();

    const std::string& dir() const { return m_dir; }
    // Stops the client and the server and removes the folder: a scenario
    // that passed leaves nothing behind.
    void Discard();
    std::string Path(const std::string& relative) const { return m_dir + "/" + relative; }
    // Writes a file of the scenario folder; its path.
    std::string Write(const std::string& relative, const std::string& text) const;

    // kite_testserver over the fixture's server tree, with the rules file
    // and `gameScript` (a path; empty: a peer that only reads) for every game
    // connection.
    bool StartServer(const std::string& gameScript = "");
    // Rewrites the rules file whole (the server reads it again).
    void SetRules(const std::string& text) const;
    const std::string& port() const { return m_port; }

    // Runs the client over the scenario's data folder until it exits.
    const Client& RunClient(const Options& options);
    // Starts a run without waiting; FinishClient waits for it. For rows of
    // a table that run side by side, each in a scenario of its own.
    void LaunchClient(const Options& options);
    const Client& FinishClient();
    // The running client's process (null before a launch), for a test that
    // holds it still at a point it chose.
    ChildProcess* client() { return m_client.get(); }

    // What the last run left: the client log, the kit and script journals
    // (a line each), the server journal's lines since that run began (or
    // all of them), the client's output.
    std::string ClientLog() const;
    std::vector<std::string> KitJournal() const;
    std::vector<std::string> ScriptJournal() const;
    std::vector<std::string> ServerLines(bool lastRunOnly = false) const;
    std::string Output() const;
    // Tails of the client log, the output, the three journals.
    std::string Report() const;

private:
    std::string m_dir;
    std::string m_port;
    std::string m_gamePort;
    std::unique_ptr<ChildProcess> m_server;
    std::unique_ptr<ChildProcess> m_client;
    std::chrono::steady_clock::time_point m_launched;
    Client m_last;
    int m_runs = 0;
};

// "" when every needle is found in `text` after the one before it; else
// which needle is missing after which.
std::string InOrder(const std::string& text, const std::vector<std::string>& needles);
// The same over lines: each needle is a substring of a later line than the
// one before it.
std::string InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& needles);
// How many lines contain `needle`.
size_t CountLines(const std::vector<std::string>& lines, const std::string& needle);
// The index of the first line containing `needle` at or after `from`; -1.
long FindLine(const std::vector<std::string>& lines, const std::string& needle, size_t from = 0);
std::string ReadFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);

}  // namespace test
}  // namespace kite
