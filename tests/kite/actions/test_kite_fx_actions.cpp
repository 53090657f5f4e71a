// kite_fx as a separate process: the "actions" case traces what the manager
// does frame by frame exactly as the reviewed trace in tests/data/fx says, it
// lists its commands, and it refuses unknown commands and bad arguments with
// status 2. --out leaves the last frame as a PNG of the whole 960 x 640 view.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "linux/gl/FrameCapture.h"
#include "tests/support/scratch_dir.h"

namespace {

struct Result {
    int status;
    std::string out;
};

Result RunTool(const std::string& arguments) {
    const std::string command = std::string(KITE_FX_TOOL) + " " + arguments + " 2>/dev/null";
    Result result{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(KiteFxActions, TracesTheReviewedFrames) {
    const Result result = RunTool("actions --frames 3 --trace");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, ReadFile(std::string(KITE_TEST_SOURCE_DIR) + "/data/fx/actions.txt"));
}

TEST(KiteFxActions, WritesTheLastFrame) {
    kite::test::ScratchDir dir;
    const std::string png = dir / "last.png";
    const Result result = RunTool("actions --frames 2 --out " + png);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "") << "no trace unless asked";
    kite::RGBAImage image;
    std::string error;
    ASSERT_TRUE(kite::ReadPNG(png, &image, &error)) << error;
    EXPECT_EQ(image.width, 960);
    EXPECT_EQ(image.height, 640);
}

TEST(KiteFxActions, ListsCommandsAndRefusesBadArguments) {
    const Result list = RunTool("--list");
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(("\n" + list.out).find("\nactions\n"), std::string::npos) << list.out;
    for (const char* bad : {"", "no-such-command", "actions --frames", "actions --frames 0",
                            "actions --frames x", "actions --bogus", "--list extra"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(RunTool(bad).status, 2);
    }
}

}  // namespace
