// kite_fx run and kite_fx roundtrip: thin command-line fronts of the effect
// runner that the tests also call in-process (tests/support/fx_runner.h).
// `run --png FILE` draws the effect's last frame on a headless context of
// --size (128x128 unless given) over --bg (black unless given) and writes it.
// --meshes names the mesh root below --root ("mesh/" unless given).
#include <cmath>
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
    "                   [--once] [--particles] [--test-types] [--textures P] [--png FILE [--size WxH]\n"
    "                   [--bg R,G,B]] [--place X,Y,DEG] [--meshes P] NAME\n";
const char kRoundtripUsage[] = "usage: kite_fx roundtrip [--test-types] FILE...\n";

namespace {

bool ParseNumber(const char* text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// "WxH", each side 1 to 4096.
bool ParseSize(const char* text, int* width, int* height) {
    unsigned w = 0, h = 0;
    char tail = 0;
    if (std::sscanf(text, "%ux%u%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 4096 || h > 4096) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// "R,G,B", each 0 to 255.
bool ParseBackground(const char* text, unsigned char* rgb) {
    unsigned c[3] = {0, 0, 0};
    char tail = 0;
    if (std::sscanf(text, "%u,%u,%u%c", &c[0], &c[1], &c[2], &tail) != 3) return false;
    for (int i = 0; i < 3; ++i) {
        if (c[i] > 255) return false;
        rgb[i] = static_cast<unsigned char>(c[i]);
    }
    return true;
}

// "X,Y,DEG": where the effect stands and its turn about z.
bool ParsePlace(const char* text, float* place) {
    char tail = 0;
    return std::sscanf(text, "%f,%f,%f%c", &place[0], &place[1], &place[2], &tail) == 3 && std::isfinite(place[0]) &&
           std::isfinite(place[1]) && std::isfinite(place[2]);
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
        } else if (!std::strcmp(arg, "--textures") && i + 1 < argc) {
            options.textures = argv[++i];
        } else if (!std::strcmp(arg, "--meshes") && i + 1 < argc) {
            options.meshes = argv[++i];
        } else if (!std::strcmp(arg, "--png") && i + 1 < argc) {
            options.png = argv[++i];
        } else if (!std::strcmp(arg, "--size") && i + 1 < argc && ParseSize(argv[i + 1], &options.width, &options.height)) {
            ++i;
        } else if (!std::strcmp(arg, "--bg") && i + 1 < argc && ParseBackground(argv[i + 1], options.background)) {
            ++i;
        } else if (!std::strcmp(arg, "--place") && i + 1 < argc && ParsePlace(argv[i + 1], options.place)) {
            ++i;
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
