// The effect runner behind `kite_fx run` and `kite_fx roundtrip`, called in
// process: a non-looping script ends exactly once and in the frame its
// time-out is reached only when the run asks for one play, a missing script
// fails the load, and every fixture script saves, reads and saves again to
// the same text.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fx_runner.h"

namespace kite {
namespace test {
namespace {

// Holds the value the run callable returned and every line it wrote, each without its trailing
// newline.
struct Output {
    int status;
    std::vector<std::string> lines;
};

// Runs the callable against an unnamed temporary file, then rewinds and reads the file back line
// by line; the status is taken before any reading starts. A line longer than 1023 characters comes
// back split over several entries, because fgets stops when the buffer is full.
template <class Run>
Output Capture(Run run) {
    std::FILE* file = std::tmpfile();
    Output out{run(file), {}};
    std::rewind(file);
    char line[1024];
    while (std::fgets(line, sizeof line, file)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        out.lines.push_back(text);
    }
    std::fclose(file);
    return out;
}

// Keeps, in output order, the lines that begin with the prefix; a line shorter than the prefix
// compares unequal and is left out.
std::vector<std::string> Starting(const Output& out, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : out.lines)
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

// The same script and frame count run twice. With a single play asked for, one play_end line
// appears at frame 188. Without it, none appears. In both runs all 200 frames are still traced and
// the closing summary follows.
TEST(FxRunner, ANonLoopingRunEndsOnceWhereItsTimeOutIsReached) {
    struct Case {
        bool once;
        std::vector<std::string> ends;
    };
    for (const Case& c : {Case{true, {"play_end frame=188"}}, Case{false, {}}}) {
        FxRunOptions options;
        options.root = KITE_FX_ROOT;
        options.testTypes = true;
        options.once = c.once;
        options.frames = 200;
        options.name = "once3s";
        const Output out = Capture([&](std::FILE* f) { return RunFx(options, f); });
        EXPECT_EQ(out.status, 0);
        EXPECT_EQ(Starting(out, "play_end"), c.ends) << "once " << c.once;
        ASSERT_FALSE(out.lines.empty());
        EXPECT_EQ(out.lines.back(), "ok frames=200");
        // The trailing space keeps the count to per-frame lines, which start with "frame ".
        EXPECT_EQ(Starting(out, "frame ").size(), 200u);
    }
}

// Frame 2 shows the first particle advanced by one step: elapsed 0.0320 is 2 × 0.016, and its ttl
// falls from 0.0500 to 0.0340, that is 0.05 − 0.016. The second particle has just been emitted and
// still carries the full 0.0500.
TEST(FxRunner, TracesParticlesInListOrder) {
    FxRunOptions options;
    options.root = KITE_FX_ROOT;
    options.testTypes = true;
    options.frames = 2;
    options.group = 100;
    options.particles = true;
    options.name = "once3s";
    const Output out = Capture([&](std::FILE* f) { return RunFx(options, f); });
    ASSERT_EQ(out.status, 0);
    EXPECT_EQ(out.lines, (std::vector<std::string>{
                             "frame 1 elapsed=0.0160 active=1",
                             "  tech 0 spark group=100 active=1",
                             "    p 0 pos=0.0160,0.0000,0.0000 dir=1.0000,0.0000,0.0000 ttl=0.0500 "
                             "size=64.0000,64.0000,64.0000 rot=0.0000 col=1.0000,1.0000,1.0000,1.0000 "
                             "uv=0.0000,0.0000,1.0000,1.0000",
                             "frame 2 elapsed=0.0320 active=2",
                             "  tech 0 spark group=100 active=2",
                             "    p 0 pos=0.0320,0.0000,0.0000 dir=1.0000,0.0000,0.0000 ttl=0.0340 "
                             "size=64.0000,64.0000,64.0000 rot=0.0000 col=1.0000,1.0000,1.0000,1.0000 "
                             "uv=0.0000,0.0000,1.0000,1.0000",
                             "    p 0 pos=1.0160,0.0000,0.0000 dir=1.0000,0.0000,0.0000 ttl=0.0500 "
                             "size=64.0000,64.0000,64.0000 rot=0.0000 col=1.0000,1.0000,1.0000,1.0000 "
                             "uv=0.0000,0.0000,1.0000,1.0000",
                             "ok frames=2",
                         }));
}

// A name with no script behind it makes the run return 1 and print only the failure line, with no
// frame lines before it.
TEST(FxRunner, AMissingScriptFailsTheLoad) {
    FxRunOptions options;
    options.root = KITE_FX_ROOT;
    options.name = "nothing_here";
    const Output out = Capture([&](std::FILE* f) { return RunFx(options, f); });
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.lines, std::vector<std::string>{"failed: loading"});
}

// The summary line counts all three fixtures, broken.xml among them, and reports that none changed
// between the first save and the second.
TEST(FxRunner, TheCorpusRoundTripsWithoutDifferences) {
    const std::vector<std::string> files = {KITE_FX_PLAIN "/once3s.xml", KITE_FX_PLAIN "/layered.xml",
                                            KITE_FX_PLAIN "/broken.xml"};
    const Output out = Capture([&](std::FILE* f) { return RoundtripFx(files, true, f); });
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.lines, std::vector<std::string>{"3 files, 0 differences"});
}

}  // namespace
}  // namespace test
}  // namespace kite
