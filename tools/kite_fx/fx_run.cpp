// kite_fx run and kite_fx roundtrip: thin command-line fronts of the effect
// runner that the tests also call in-process (tests/support/fx_runner.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fx_runner.h"
#include "tools/kite_fx/fx_commands.h"

namespace kite_fx {

const char kRunUsage[] =
    "usage: kite_fx run [--root DIR] [--scripts P] [--dt S] [--frames N] [--seed S] [--group G]\n"
    "                   [--once] [--particles] [--test-types] NAME\n";
const char kRoundtripUsage[] = "usage: kite_fx roundtrip [--test-types] FILE...\n";

namespace {

bool ParseNumber(const char* text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

}  // namespace

int RunRun(int argc, char** argv) {
    kite::test::FxRunOptions options;
    options.root = ".";
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        auto value = [&](double* out) { return i + 1 < argc && ParseNumber(argv[++i], out); };
        double number = 0;
        if (!std::strcmp(arg, "--root") && i + 1 < argc) {
            options.root = argv[++i];
        } else if (!std::strcmp(arg, "--scripts") && i + 1 < argc) {
            options.scripts = argv[++i];
        } else if (!std::strcmp(arg, "--dt") && value(&number) && number > 0) {
            options.dt = static_cast<float>(number);
        } else if (!std::strcmp(arg, "--frames") && value(&number) && number >= 0 && number <= 1e7) {
            options.frames = static_cast<int>(number);
        } else if (!std::strcmp(arg, "--seed") && value(&number) && number >= 0 && number <= 4294967295.0) {
            options.seed = static_cast<unsigned>(number);
        } else if (!std::strcmp(arg, "--group") && value(&number) && number >= 0 && number <= 255) {
            options.group = static_cast<int>(number);
        } else if (!std::strcmp(arg, "--once")) {
            options.once = true;
        } else if (!std::strcmp(arg, "--particles")) {
            options.particles = true;
        } else if (!std::strcmp(arg, "--test-types")) {
            options.testTypes = true;
        } else if (arg[0] != '-' && options.name.empty()) {
            options.name = arg;
        } else {
            std::fprintf(stderr, "%s", kRunUsage);
            return 2;
        }
    }
    if (options.name.empty()) {
        std::fprintf(stderr, "%s", kRunUsage);
        return 2;
    }
    return kite::test::RunFx(options, stdout);
}

int RunRoundtrip(int argc, char** argv) {
    bool testTypes = false;
    std::vector<std::string> files;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--test-types"))
            testTypes = true;
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "%s", kRoundtripUsage);
        return 2;
    }
    return kite::test::RoundtripFx(files, testTypes, stdout);
}

}  // namespace kite_fx
