// The scratch folder shared by both ways a target runs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_target.h"

namespace kite {
namespace fuzz {

namespace {
std::string MakeScratch() {
    // Memory-backed when it can be: readers that sync their files (the pack
    // index) would otherwise spend each run waiting for the disk.
    const char* base = std::getenv("KITE_FUZZ_SCRATCH");
    struct stat st {};
    if (base == nullptr || *base == '\0') base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/kite-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("kite fuzz: no scratch folder");
        std::abort();
    }
    return pattern;
}

struct Scratch {
    std::string root = MakeScratch();
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};
}  // namespace

const std::string& ScratchRoot() {
    static Scratch scratch;
    return scratch.root;
}

void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchRoot(), ignored);
}

std::string WriteScratchFile(const std::string& name, const std::string& bytes) {
    const std::string path = ScratchRoot() + "/" + name;
    // A new file rather than the old one cut to nothing: ext4 flushes a file
    // truncated to zero when it is closed, which costs milliseconds a run.
    ::unlink(path.c_str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "kite fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

}  // namespace fuzz
}  // namespace kite
