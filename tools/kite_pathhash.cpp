// kite_pathhash: prints the canonical text and path hash of resource paths,
// as the packs and the update server's lists know them, or the classic
// (case-folding) MPQ hash of a text.
//
//   kite_pathhash PATH...                  -> "<normalised> <hash0> <hash1> <hash2>"
//   kite_pathhash --classic TYPE TEXT...   -> "<hash>"
//
// Hashes are printed as eight lower-case hexadecimal digits.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kite/resource/cryptotool.h"
#include "kite/resource/pathtool.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: kite_pathhash PATH...\n"
                 "       kite_pathhash --classic TYPE TEXT...   (TYPE 0 to 4)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();

    if (std::strcmp(argv[1], "--classic") == 0) {
        if (argc < 4) return Usage();
        char* end = nullptr;
        errno = 0;
        const unsigned long type = std::strtoul(argv[2], &end, 10);
        if (errno != 0 || *end != '\0' || end == argv[2] || type > 4) return Usage();
        for (int i = 3; i < argc; ++i)
            std::printf("%08x\n", kite::CryptoTool::HashString(static_cast<unsigned>(type), argv[i]));
        return 0;
    }

    // A path never starts with "--": such a word is an option it does not know.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--", 2) == 0) return Usage();
    for (int i = 1; i < argc; ++i) {
        const std::string normalised = kite::PathTool::NormalizePath(argv[i]);
        const kite::PathHashInfo h = kite::PathTool::GetPathHashInfo(normalised);
        std::printf("%s %08x %08x %08x\n", normalised.c_str(), h.hash0, h.hash1, h.hash2);
    }
    return 0;
}
