// kite_fx ease_table as a separate process prints exactly the reviewed table
// in tests/data/fx: every ease at its telling points, the elastic periods
// kept, and each class's reverse.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

TEST(KiteFxEases, PrintsTheReviewedTable) {
    FILE* pipe = popen((std::string(KITE_FX_TOOL) + " ease_table 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::ifstream in(std::string(KITE_TEST_SOURCE_DIR) + "/data/fx/ease_table.txt");
    std::stringstream reviewed;
    reviewed << in.rdbuf();
    EXPECT_EQ(out, reviewed.str());
}

}  // namespace
