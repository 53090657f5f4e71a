// kite_fx run and kite_fx roundtrip: thin command-line fronts of the effect
// runner that the tests also call in-process (tests/support/fx_runner.h).
// `run --png FILE` draws the effect's last frame on a headless context of
// --size (128x128 unless given) over --bg (black unless given) and writes it.
// --meshes names the mesh root below --root ("mesh/" unless given). A --root
// that is no folder, or a roundtrip FILE that cannot be read, fails (exit 1)
// before anything runs.
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fx_runner.h"
#include "tools/kite_fx/fx_commands.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

namespace kite_fx {

const char kRunUsage[] =
    "       kite_fx run [--root DIR] [--scripts P] [--dt S] [--frames N] [--seed S] [--group G]\n"
    "                   [--once] [--particles] [--test-types] [--textures P] [--png FILE [--size WxH]\n"
    "                   [--bg R,G,B]] [--place X,Y,DEG] [--meshes P] NAME\n";
const char kRoundtripUsage[] = "       kite_fx roundtrip [--test-types] FILE...\n";

namespace {

using kite::test::FxRunOptions;

// "X,Y,DEG": where the effect stands and its turn about z.
bool ParsePlace(const char* text, float* place) {
    double v[3];
    if (kite_tools::ParseNumbers(text, ',', 3, 3, -FLT_MAX, FLT_MAX, v) != 3) return false;
    for (int i = 0; i < 3; ++i) place[i] = static_cast<float>(v[i]);
    return true;
}

// The options of run that take a value: what the value must be, and how it
// is read (false when it cannot be).
struct ValueOption {
    const char* name;
    const char* wants;
    bool (*read)(const char* value, FxRunOptions* options);
};

const ValueOption kValueOptions[] = {
    {"--root", "a folder", [](const char* v, FxRunOptions* o) { o->root = v; return true; }},
    {"--scripts", "a path", [](const char* v, FxRunOptions* o) { o->scripts = v; return true; }},
    {"--textures", "a path", [](const char* v, FxRunOptions* o) { o->textures = v; return true; }},
    {"--meshes", "a path", [](const char* v, FxRunOptions* o) { o->meshes = v; return true; }},
    {"--png", "a file", [](const char* v, FxRunOptions* o) { o->png = v; return true; }},
    {"--dt", "seconds above 0, up to 60",
     [](const char* v, FxRunOptions* o) {
         double dt = 0;
         if (!kite_tools::ParseNumber(v, 0, 60, &dt) || dt <= 0) return false;
         o->dt = static_cast<float>(dt);
         return true;
     }},
    {"--frames", "a count from 0 to 10000000",
     [](const char* v, FxRunOptions* o) { return kite_tools::ParseInt(v, 0, 10000000, &o->frames); }},
    {"--seed", "a number from 0 to 4294967295",
     [](const char* v, FxRunOptions* o) {
         long seed = 0;
         if (!kite_tools::ParseInt(v, 0L, 4294967295L, &seed)) return false;
         o->seed = static_cast<unsigned>(seed);
         return true;
     }},
    {"--group", "a group from 0 to 255",
     [](const char* v, FxRunOptions* o) { return kite_tools::ParseInt(v, 0, 255, &o->group); }},
    {"--size", "WxH, each side from 1 to 4096",
     [](const char* v, FxRunOptions* o) { return kite_tools::ParseSize(v, 1, 4096, &o->width, &o->height); }},
    {"--bg", "R,G,B, each from 0 to 255",
     [](const char* v, FxRunOptions* o) { return kite_tools::ParseRgb(v, o->background); }},
    {"--place", "X,Y,DEG, three numbers", [](const char* v, FxRunOptions* o) { return ParsePlace(v, o->place); }},
};

}  // namespace

int RunRun(int argc, char** argv) {
    auto bad = [](const std::string& why) { return BadArguments("run", why, kRunUsage); };
    FxRunOptions options;
    options.root = ".";
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i])) {
            if (!options.name.empty()) return bad("one NAME only, not '" + arg + "' too");
            options.name = arg;
        } else if (arg == "--once") {
            options.once = true;
        } else if (arg == "--particles") {
            options.particles = true;
        } else if (arg == "--test-types") {
            options.testTypes = true;
        } else {
            const ValueOption* option = nullptr;
            for (const ValueOption& o : kValueOptions)
                if (arg == o.name) option = &o;
            if (!option) return bad(kite_tools::Unexpected(argv[i]));
            const char* value = kite_tools::OptionValue(argc, argv, &i);
            if (!value) return bad(arg + " needs a value");
            if (!option->read(value, &options)) return bad(arg + " wants " + option->wants + ", not '" + value + "'");
        }
    }
    if (options.name.empty()) return bad("a NAME is needed");
    std::string why;
    if (!kite_tools::IsFolder(options.root, &why)) {
        std::fprintf(stderr, "kite_fx run: %s\n", why.c_str());
        return 1;
    }
    return kite::test::RunFx(options, stdout);
}

int RunRoundtrip(int argc, char** argv) {
    bool testTypes = false;
    std::vector<std::string> files;
    for (int i = 0; i < argc; ++i) {
        if (!kite_tools::LooksLikeOption(argv[i]))
            files.push_back(argv[i]);
        else if (!std::strcmp(argv[i], "--test-types"))
            testTypes = true;
        else
            return BadArguments("roundtrip", kite_tools::Unexpected(argv[i]), kRoundtripUsage);
    }
    if (files.empty()) return BadArguments("roundtrip", "a FILE is needed", kRoundtripUsage);
    // A file that cannot be read is no difference to count (and a folder
    // handed to the XML reader is read as a file of no end).
    for (const std::string& file : files) {
        std::string why;
        if (!kite_tools::IsFile(file, &why)) {
            std::fprintf(stderr, "kite_fx roundtrip: %s\n", why.c_str());
            return 1;
        }
    }
    return kite::test::RoundtripFx(files, testTypes, stdout);
}

}  // namespace kite_fx
