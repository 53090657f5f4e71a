// Running kite_fx (KITE_FX_TOOL) as a separate process, and the reviewed
// outputs it is held to in tests/data/fx.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace kite {
namespace test {

// The tool's standard output for the arguments; a bad exit fails the test.
inline std::string RunFxTool(const std::string& arguments) {
    FILE* pipe = popen((std::string(KITE_FX_TOOL) + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot start kite_fx";
        return "";
    }
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << arguments;
    return out;
}

inline std::string ReviewedFxOutput(const std::string& name) {
    std::ifstream in(std::string(KITE_TEST_SOURCE_DIR) + "/data/fx/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace test
}  // namespace kite
