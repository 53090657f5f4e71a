// kite_props run as a child process in a scratch folder, its output kept by
// line, for the tests of the tool on the node set and on the control types.
#pragma once

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {

struct ToolRun {
    int status = -1;
    std::vector<std::string> lines;  // stdout and stderr together
};

// The tool with `args`, waited for at most two minutes: a loaded machine
// runs the sanitised tool and its frames slowly.
inline ToolRun RunProps(const std::vector<std::string>& args) {
    ScratchDir dir;
    std::vector<std::string> argv = {KITE_PROPS_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess tool(argv, {}, dir / "out.txt");
    ToolRun run;
    run.status = tool.Wait(std::chrono::seconds(120));
    std::ifstream in(dir / "out.txt");
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    return run;
}

// The status and every line, for a failed expectation's message.
inline std::string Shown(const ToolRun& run) {
    std::ostringstream out;
    out << "status " << run.status << ":";
    for (const std::string& line : run.lines) out << "\n  " << line;
    return out.str();
}

}  // namespace test
}  // namespace kite
