// The script tools from kite-lua, as a separate process: a snapshot taken by
// a chunk names an object's two referrers in one entry, and --profile logs
// the profiler's results after the last chunk.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

std::string RunTool(const std::string& arguments, int* status) {
    const std::string command = std::string(KITE_LUA_TOOL) + " " + arguments + " 2>/dev/null";
    std::string all;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return all;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) all.append(buffer, n);
    const int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return all;
}

TEST(ScriptToolsCli, SnapshotEntryNamesBothReferrers) {
    int status = -1;
    const std::string out = RunTool(
        "--echo-log -e 'local t={} A=t H={x=t} local n=0 for _,e in pairs(memory.snapshot()) do "
        "if e:find(\" : A\\n\",1,true) and e:find(\" : x\\n\",1,true) then n=n+1 end end loginfo(\"entries\", n)'",
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("lua (Info): entries\t1\n"), std::string::npos) << out;
}

TEST(ScriptToolsCli, ProfileLogsTheResults) {
    int status = -1;
    const std::string out = RunTool("--profile --echo-log -e 'local function f() end for i=1,3 do f() end'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("lua (Info): [profile] 1 functions\n"), std::string::npos) << out;
    EXPECT_NE(out.find(":1 calls=3 total_ms="), std::string::npos) << out;
}

}  // namespace
