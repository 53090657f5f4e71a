// The pool report: an empty line appended to "a.txt" beside a folder "a",
// at most once per 5 seconds.
#include "enginesrc/common/memory/memmonitor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace kite {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MemMonitor, ReportIsWrittenAtMostOncePerFiveSeconds) {
    char folder[] = "/tmp/kite_memmonitor_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string base(folder);

    EXPECT_TRUE(memmonitor::PrintMempoolInfoIn(folder));
    EXPECT_FALSE(memmonitor::PrintMempoolInfoIn(folder));
    EXPECT_EQ(ReadFile(base + "/a.txt"), "\n");
    struct stat info {};
    EXPECT_EQ(stat((base + "/a").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    std::remove((base + "/a.txt").c_str());
    rmdir((base + "/a").c_str());
    rmdir(folder);
}

}  // namespace
}  // namespace kite
