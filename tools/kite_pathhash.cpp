// kite_pathhash: prints the canonical text and path hash of resource paths,
// as the packs and the update server's lists know them, or the classic
// (case-folding) MPQ hash of a text.
//
//   kite_pathhash PATH...                  -> "<normalised> <hash0> <hash1> <hash2>"
//   kite_pathhash --classic TYPE TEXT...   -> "<hash>"
//
// Hashes are printed as eight lower-case hexadecimal digits.
#include <cstdio>
#include <cstring>
#include <string>

#include "kite/resource/cryptotool.h"
#include "kite/resource/pathtool.h"
#include "tools/tool_usage.h"

namespace {

const char kUsage[] =
    "usage: kite_pathhash PATH...\n"
    "       kite_pathhash --classic TYPE TEXT...   (TYPE 0 to 4)\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_pathhash", why, kUsage); }

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    if (argc < 2) return Usage("a PATH is needed");

    const bool classic = kite_tools::LooksLikeOption(argv[1]) && !std::strcmp(argv[1], "--classic");
    int first = 1;
    int type = 0;
    if (classic) {
        const char* given = kite_tools::OptionValue(argc, argv, &first);
        if (!given || ++first >= argc) return Usage("--classic takes a TYPE and one TEXT or more");
        if (!kite_tools::ParseInt(given, 0, 4, &type))
            return Usage(std::string("--classic wants a TYPE from 0 to 4, not '") + given + "'");
    }
    // Neither a path nor a text starts as an option does, but after "--".
    for (int i = first; i < argc; ++i) {
        if (!kite_tools::LooksLikeOption(argv[i])) continue;
        return Usage(std::strcmp(argv[i], "--classic") ? kite_tools::Unexpected(argv[i]) : "--classic comes first");
    }

    if (classic) {
        for (int i = first; i < argc; ++i)
            std::printf("%08x\n", kite::CryptoTool::HashString(static_cast<unsigned>(type), argv[i]));
        return 0;
    }
    for (int i = first; i < argc; ++i) {
        const std::string normalised = kite::PathTool::NormalizePath(argv[i]);
        const kite::PathHashInfo h = kite::PathTool::GetPathHashInfo(normalised);
        std::printf("%s %08x %08x %08x\n", normalised.c_str(), h.hash0, h.hash1, h.hash2);
    }
    return 0;
}
