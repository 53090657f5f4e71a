// kite_luatest and `kite_imgtool compare`, run as separate processes: the
// runner's per-case lines, its closing count and exit status (a failing
// case, an error outside any case, a file with no case), and the picture
// comparison's answer on matching and differing files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "linux/gl/FrameCapture.h"
#include "tests/support/scratch_dir.h"

namespace {

struct RunResult {
    int status;
    std::vector<std::string> lines;
};

RunResult RunCommand(const std::string& command) {
    RunResult result{-1, {}};
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return result;
    std::string all;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) all.append(buffer, n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    size_t start = 0;
    for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        result.lines.push_back(all.substr(start, end - start));
    return result;
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST(KiteLuaTest, PrintsEachCaseAndTheCountsLast) {
    kite::test::ScratchDir dir;
    struct Case {
        const char* script;
        int status;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"local T = KiteTest\n"
         "for i = 1, 4 do T.case('good ' .. i, function() T.eq(i, i) end) end\n"
         "T.case('bad', function() T.eq(1, 2, 'one') end)\n",
         1,
         {"ok s.lua: good 1", "ok s.lua: good 2", "ok s.lua: good 3", "ok s.lua: good 4",
          "FAIL s.lua: bad: ", "4 passed, 1 failed"}},
        {"KiteTest.case('fine', function() end)\nerror('top level')\n",
         1, {"ok s.lua: fine", "FAIL s.lua: (outside a case): ", "1 passed, 1 failed"}},
        {"local x = 1\n", 1, {"0 passed, 0 failed"}},
        {"this is not Lua\n", 1, {"FAIL s.lua: (outside a case): ", "0 passed, 1 failed"}},
        {"KiteTest.case('argerr', function()\n"
         "  KiteTest.argerr(function() error(\"error in function 'f'.\\n     argument #2 is 'nil'; "
         "'number' expected.\\n\") end, 'f', 2, 'nil', 'number')\n"
         "  KiteTest.selferr(function() error(\"invalid 'self' in function 'g'\") end, 'g')\n"
         "  KiteTest.near(0.1 + 0.2, 0.3)\n"
         "end)\n",
         0, {"ok s.lua: argerr", "1 passed, 0 failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Write(dir / "s.lua", c.script);
        const RunResult r = RunCommand(std::string(KITE_LUATEST) + " " + (dir / "s.lua"));
        EXPECT_EQ(r.status, c.status);
        // Lines of the run that are not the runner's (engine start-up notes)
        // are skipped; the runner's own come in order, the count last.
        std::vector<std::string> mine;
        for (const std::string& line : r.lines)
            if (line.rfind("ok ", 0) == 0 || line.rfind("FAIL ", 0) == 0 ||
                line.find(" passed, ") != std::string::npos)
                mine.push_back(line);
        ASSERT_EQ(mine.size(), c.lines.size());
        for (size_t i = 0; i < mine.size(); ++i)
            EXPECT_EQ(mine[i].rfind(c.lines[i], 0), 0u) << mine[i];
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines.back(), c.lines.back());
    }
}

TEST(KiteLuaTest, MatchGoldenComparesTheLastFrame) {
    kite::test::ScratchDir dir;
    const std::string script = dir / "g.lua";
    Write(script,
          "KiteTest.case('frame', function()\n"
          "  KiteTest.stepFrames(2, 1 / 60)\n"
          "  KiteTest.matchGolden('frame')\n"
          "end)\n");
    const std::string command = std::string(KITE_LUATEST) + " --golden " + dir.path() + " --output " +
                                (dir / "out") + " " + script;
    // No golden yet: the case fails and the frame it drew is written out.
    RunResult first = RunCommand(command);
    EXPECT_EQ(first.status, 1);
    ASSERT_FALSE(first.lines.empty());
    EXPECT_EQ(first.lines.back(), "0 passed, 1 failed");
    kite::RGBAImage frame;
    if (!kite::ReadPNG(dir / "out/frame.actual.png", &frame, nullptr))
        GTEST_SKIP() << "no frame was drawn (no GL context here)";
    // That frame as the golden: the same run now matches it.
    ASSERT_TRUE(kite::WritePNG(dir / "frame.png", frame, nullptr));
    RunResult second = RunCommand(command);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.lines.back(), "1 passed, 0 failed");
    // A golden one channel off is a mismatch at tolerance 0.
    frame.pixels[0] = static_cast<uint8_t>(frame.pixels[0] ^ 1);
    ASSERT_TRUE(kite::WritePNG(dir / "frame.png", frame, nullptr));
    EXPECT_EQ(RunCommand(command).status, 1);
}

TEST(KiteImgTool, CompareAnswersMatchOrDifference) {
    kite::test::ScratchDir dir;
    kite::RGBAImage a;
    a.width = 2;
    a.height = 2;
    a.pixels.assign(16, 200);
    kite::RGBAImage b = a;
    b.pixels[4] = 190;  // one pixel's red channel, 10 off
    ASSERT_TRUE(kite::WritePNG(dir / "a.png", a, nullptr));
    ASSERT_TRUE(kite::WritePNG(dir / "b.png", b, nullptr));
    const std::string tool = KITE_IMGTOOL;
    EXPECT_EQ(RunCommand(tool + " compare " + (dir / "a.png") + " " + (dir / "a.png")).status, 0);
    EXPECT_EQ(RunCommand(tool + " compare " + (dir / "b.png") + " " + (dir / "a.png") + " 10").status, 0);
    EXPECT_EQ(RunCommand(tool + " compare " + (dir / "b.png") + " " + (dir / "a.png") + " 9").status, 1);
    std::ifstream diff(dir / "a.diff.png");
    EXPECT_TRUE(diff.good()) << "the diff image is written beside the actual picture";
    EXPECT_EQ(RunCommand(tool + " compare " + (dir / "missing.png") + " " + (dir / "a.png")).status, 1);
}

}  // namespace
