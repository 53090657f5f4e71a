// The kite-lua tool, run as a separate process: its log echo, its exit
// status and its options.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

// Exit status and the newline-terminated lines of standard output; status stays -1 when the pipe
// cannot be opened.
struct Result {
    int status;
    std::vector<std::string> lines;
};

Result RunTool(const std::string& arguments) {
    // Standard error is dropped, so the expected lines come from standard output alone.
    const std::string command = std::string(KITE_LUA_TOOL) + " " + arguments + " 2>/dev/null";
    Result result{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::string all;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) all.append(buffer, n);
    const int raw = pclose(pipe);
    // A child killed by a signal reports -1, like a failed popen.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    size_t start = 0;
    // Only lines that end in a newline are kept; text after the last newline is dropped.
    for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = all.substr(start, end - start);
        // The HTTP client's transfer thread logs when it gets to run, which
        // differs from run to run.
        if (line.find("networkThread") != std::string::npos) continue;
        result.lines.push_back(line);
    }
    return result;
}

TEST(KiteLuaTool, RunsChunksAndEchoesTheLog) {
    struct Case {
        const char* arguments;
        int status;
        std::vector<std::string> lines;  // regular expressions, one per line
    };
    // Matches the bracketed time stamp in front of each echoed log line.
    const std::string stamp = R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] )";
    // print's output is not among the expected lines, and without --echo-log even an error prints
    // nothing. The --http-log case's lines have no stamp pattern and are matched only at their
    // ends. An unknown option exits with 2.
    const Case cases[] = {
        {"--echo-log -e 'loginfo(1,nil,true) print(\"x\")'", 0,
         {stamp + "lua \\(Info\\): 1\tnil\ttrue$"}},
        {"--echo-log -e 'error(\"b\")' -e 'error(\"b\")'", 1,
         {stamp + "engine \\(Error\\): \\[LUA ERROR\\] .*: b$",
          stamp + "engine \\(Error\\): \\[LUA ERROR\\] .*: b$"}},
        {"-e 'error(\"quiet\")'", 1, {}},
        {"-e 'x = 1' -e 'y = x + 1'", 0, {}},
        {"--echo-log --http-log http://errors.test/r -e 'error(\"sent\", 0)'", 1,
         {"engine \\(Info\\): \\[HTTP_TRACE\\] CCHttpClient::send request url http://errors.test/r$",
          "engine \\(Error\\): \\[LUA ERROR\\] sent$"}},
        {"--bogus", 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = RunTool(c.arguments);
        EXPECT_EQ(result.status, c.status);
        // ASSERT on the count keeps the indexed loop below in range.
        ASSERT_EQ(result.lines.size(), c.lines.size());
        // regex_search matches anywhere in the line, so each pattern anchors itself with ^ and $
        // where it needs to.
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_TRUE(std::regex_search(result.lines[i], std::regex(c.lines[i]))) << result.lines[i];
    }
}

TEST(KiteLuaTool, ScriptDirectoryAndFiles) {
    kite::test::ScratchDir dir;
    dir.Write("scripts/main.lua", "loginfo('main from', 'dir')\n");
    const std::string file = dir.Write("run.lua", "require 'main'\n");
    // run.lua succeeds by requiring main from the script folder; missing.lua is passed after it.
    const Result result =
        RunTool("--echo-log --script-dir " + dir / "scripts" + " " + file + " " + dir / "missing.lua");
    EXPECT_EQ(result.status, 1) << "the missing file fails";
    // Without --data there is no package folder: the plain folder serves.
    ASSERT_GE(result.lines.size(), 1u);
    // The first kept line is main.lua's loginfo, with its two arguments joined by a tab.
    EXPECT_NE(result.lines[0].find("lua (Info): main from\tdir"), std::string::npos);
}

}  // namespace
