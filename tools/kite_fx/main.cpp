// kite_fx: the effect system from the command line, for people looking into
// effect data and for the tests.
//
//   kite_fx --list            every command name, one a line
//   kite_fx COMMAND ARGS...   runs one command (fx_commands.h)
//
// --help (or -h), anywhere, prints every command's usage. An unknown command
// or bad arguments exit with status 2. Random draws are seeded with a fixed
// value, so runs repeat. The engine's log lines (bad values in effect texts,
// for one) go to stderr.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kite/platform/CCCommon.h"
#include "tools/kite_fx/fx_commands.h"
#include "tools/tool_usage.h"

namespace {

// One line per command; later commands join this table.
const kite_fx::Command kCommands[] = {
    {"value", kite_fx::RunValue, kite_fx::kValueUsage},
    {"run", kite_fx::RunRun, kite_fx::kRunUsage},
    {"roundtrip", kite_fx::RunRoundtrip, kite_fx::kRoundtripUsage},
    {"actions", kite_fx::RunActions, kite_fx::kActionsUsage},
    {"mesh", kite_fx::RunMesh, kite_fx::kMeshUsage},
    {"skeleton", kite_fx::RunSkeleton, kite_fx::kSkeletonUsage},
    {"ease_table", kite_fx::RunEaseTable, kite_fx::kEaseTableUsage},
    {"transforms", kite_fx::RunTransforms, kite_fx::kTransformsUsage},
    {"grids", kite_fx::RunGrids, kite_fx::kGridsUsage},
    {"tiles", kite_fx::RunTiles, kite_fx::kTilesUsage},
    {"orbit", kite_fx::RunOrbit, kite_fx::kOrbitUsage},
    {"texture", kite_fx::RunTexture, kite_fx::kTextureUsage},
    {"progress", kite_fx::RunProgress, kite_fx::kProgressUsage},
    {"streak", kite_fx::RunStreak, kite_fx::kStreakUsage},
    {"trail", kite_fx::RunTrail, kite_fx::kTrailUsage},
    {"glyph_cache", kite_fx::RunGlyphCache, kite_fx::kGlyphCacheUsage},
    {"artfont", kite_fx::RunArtFont, kite_fx::kArtFontUsage},
};

void LogToStderr(int level, const char* message, void*) { std::fprintf(stderr, "log %d: %s\n", level, message); }

// The whole usage: --list, then every command's lines.
const char* Usage() {
    static const std::string text = [] {
        std::string lines = "usage: kite_fx --list\n";
        for (const kite_fx::Command& c : kCommands) lines += c.usage;
        return lines;
    }();
    return text.c_str();
}

int BadCommandLine(const std::string& why) { return kite_tools::UsageError("kite_fx", why, Usage()); }

}  // namespace

namespace kite_fx {

int BadArguments(const char* command, const std::string& why, const char* usage) {
    const size_t indent = std::strlen("usage: ");
    const std::string lines = "usage: " + std::string(usage).substr(indent);
    return kite_tools::UsageError((std::string("kite_fx ") + command).c_str(), why, lines.c_str());
}

}  // namespace kite_fx

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(Usage());
    if (argc < 2) return BadCommandLine("a command is needed");
    if (kite_tools::LooksLikeOption(argv[1]) && std::strcmp(argv[1], "--list") == 0) {
        if (argc != 2)
            return BadCommandLine(kite_tools::AttachedValue(argv[2]) ? kite_tools::Unexpected(argv[2])
                                                                     : "--list takes nothing else");
        for (const kite_fx::Command& c : kCommands) std::printf("%s\n", c.name);
        return 0;
    }
    for (const kite_fx::Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        kite::CCSetLogObserver(&LogToStderr, nullptr);
        std::srand(1);
        return c.run(argc - 2, argv + 2);
    }
    return BadCommandLine(std::string("unknown command '") + argv[1] + "'");
}
