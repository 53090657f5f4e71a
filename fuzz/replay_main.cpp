// The replay driver: the `main` a fuzz target gets in the normal sanitiser
// build, so CI runs every target without clang.
//
//   fuzz_<reader> [--mutations N] [--seed S] [--max-block MIB] [DIR|FILE]...
//       feeds the target its built-in seeds, then every file of the folders
//       (and files) named, then N mutations of all of those drawn from a
//       generator seeded with S: the same run every time, so a failure
//       repeats. Exits non-zero when an input allocates one block larger than
//       the cap (a hostile size field trusted); a sanitiser fault or a failed
//       property aborts on its own. The input at fault is named on stderr and
//       written to ./fuzz-failure-<reader>.
//   fuzz_<reader> --write-seeds DIR
//       writes the built-in seeds as files, for libFuzzer's first corpus.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_target.h"

#if defined(__SANITIZE_ADDRESS__)
#define KITE_FUZZ_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KITE_FUZZ_HOOKS 1
#endif
#endif

#if defined(KITE_FUZZ_HOOKS)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*));
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
#endif

namespace {

using kite::fuzz::Seeds;

std::atomic<size_t> g_largest{0};

#if defined(KITE_FUZZ_HOOKS)
void OnMalloc(const volatile void*, size_t size) {
    size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}
void OnFree(const volatile void*) {}
#endif

struct Input {
    std::string name;
    std::string bytes;
};

bool ReadFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

// Files of a folder in name order (so runs repeat), or the file itself.
void Collect(const std::string& path, std::vector<Input>& out) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return;  // a target without committed files
    if (!S_ISDIR(st.st_mode)) {
        Input in{path, {}};
        if (ReadFile(path, &in.bytes)) out.push_back(std::move(in));
        return;
    }
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* e = readdir(dir))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) Collect(path + "/" + n, out);
}

// xorshift64*: small, and the same sequence on every machine.
struct Rng {
    uint64_t s;
    uint64_t Next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 2685821657736338717ull;
    }
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
};

// Values that sit on the edges readers get wrong: zero, sign bits, all ones,
// lengths one past a small buffer.
const uint32_t kEdges[] = {0, 1, 2, 4, 16, 64, 127, 128, 255, 256, 1024, 4096, 65535, 65536,
                           0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu};

std::string Mutate(const std::vector<Input>& pool, Rng& rng) {
    std::string b = pool[rng.Below(pool.size())].bytes;
    const size_t steps = 1 + rng.Below(4);
    for (size_t i = 0; i < steps; ++i) {
        switch (rng.Below(8)) {
            case 0:  // flip a bit
                if (!b.empty()) b[rng.Below(b.size())] ^= static_cast<char>(1u << rng.Below(8));
                break;
            case 1:  // an edge value, little- or big-endian, one to four bytes wide
                if (!b.empty()) {
                    const uint32_t v = kEdges[rng.Below(sizeof kEdges / sizeof kEdges[0])];
                    const size_t width = 1 + rng.Below(4);
                    const size_t at = rng.Below(b.size());
                    const bool big = rng.Below(2) != 0;
                    for (size_t k = 0; k < width && at + k < b.size(); ++k) {
                        const size_t shift = 8 * (big ? width - 1 - k : k);
                        b[at + k] = static_cast<char>(v >> shift);
                    }
                }
                break;
            case 2:  // random bytes inserted
                b.insert(rng.Below(b.size() + 1), std::string(1 + rng.Below(8), static_cast<char>(rng.Next())));
                break;
            case 3:  // a range removed
                if (!b.empty()) {
                    const size_t at = rng.Below(b.size());
                    b.erase(at, 1 + rng.Below(std::min<size_t>(b.size() - at, 32)));
                }
                break;
            case 4:  // cut short
                b.resize(rng.Below(b.size() + 1));
                break;
            case 5:  // a range repeated
                if (!b.empty()) {
                    const size_t at = rng.Below(b.size());
                    const std::string piece = b.substr(at, 1 + rng.Below(64));
                    b.insert(rng.Below(b.size() + 1), piece);
                }
                break;
            case 6: {  // spliced with another input
                const std::string& other = pool[rng.Below(pool.size())].bytes;
                b = b.substr(0, rng.Below(b.size() + 1)) + other.substr(rng.Below(other.size() + 1));
                break;
            }
            default:  // a byte set to any value
                if (!b.empty()) b[rng.Below(b.size())] = static_cast<char>(rng.Next());
                break;
        }
    }
    // libFuzzer's own default length; the readers' limits are tested by
    // their suites, not by making every replay slow.
    if (b.size() > 65536) b.resize(65536);
    return b;
}

std::string g_reader;
// The input being run and its name, for the report of a process that dies.
const std::string* g_currentName = nullptr;
const std::string* g_currentBytes = nullptr;

void KeepFailure(const std::string& bytes) {
    std::ofstream("fuzz-failure-" + g_reader, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A sanitiser report or a failed property ends the process: the input at
// fault is named and kept first.
void OnDeath() {
    if (g_currentBytes == nullptr) return;
    std::fprintf(stderr, "%s: failed; its bytes are in fuzz-failure-%s\n", g_currentName->c_str(), g_reader.c_str());
    KeepFailure(*g_currentBytes);
    g_currentBytes = nullptr;
    kite::fuzz::RemoveScratch();
}
void OnAbort(int) {
    OnDeath();
    signal(SIGABRT, SIG_DFL);
    raise(SIGABRT);
}

// The slowest input so far, named in the summary: a reader that slows down
// on some input shows here before it becomes a hang.
std::string g_slowestName;
double g_slowest = 0;

bool Run(const std::string& name, const std::string& bytes, size_t cap) {
    g_currentName = &name;
    g_currentBytes = &bytes;
    g_largest.store(0);
    const auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (took > g_slowest) {
        g_slowest = took;
        g_slowestName = name + " (" + std::to_string(bytes.size()) + " bytes)";
    }
    if (g_largest.load() > cap) {
        std::fprintf(stderr, "%s: one block of %zu bytes (cap %zu)\n", name.c_str(), g_largest.load(), cap);
        KeepFailure(bytes);
        return false;
    }
    g_currentBytes = nullptr;
    return true;
}

std::string Base(const char* argv0) {
    std::string s = argv0;
    s = s.substr(s.rfind('/') + 1);
    if (s.rfind("fuzz_", 0) == 0) s = s.substr(5);
    const size_t tail = s.rfind("_seeds");
    if (tail != std::string::npos && tail + 6 == s.size()) s.resize(tail);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    g_reader = Base(argv[0]);
    size_t mutations = 0;
    uint64_t seed = 79;
    size_t capMiB = 64;
    std::vector<std::string> paths;
    std::string writeTo;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--mutations" && i + 1 < argc) {
            mutations = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--max-block" && i + 1 < argc) {
            capMiB = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--write-seeds" && i + 1 < argc) {
            writeTo = argv[++i];
        } else {
            paths.push_back(a);
        }
    }

    Seeds seeds;
    KiteFuzzSeeds(seeds);
    if (!writeTo.empty()) {
        mkdir(writeTo.c_str(), 0755);
        for (const auto& [name, bytes] : seeds.items()) {
            std::ofstream out(writeTo + "/" + name, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "cannot write %s/%s\n", writeTo.c_str(), name.c_str());
                return 1;
            }
        }
        std::printf("%zu seeds written to %s\n", seeds.items().size(), writeTo.c_str());
        return 0;
    }

#if defined(KITE_FUZZ_HOOKS)
    __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
    __sanitizer_set_death_callback(&OnDeath);
#endif
    signal(SIGABRT, &OnAbort);
    const size_t cap = capMiB << 20;
    std::vector<Input> pool;
    for (const auto& [name, bytes] : seeds.items()) pool.push_back({"seed " + name, bytes});
    for (const std::string& p : paths) Collect(p, pool);
    if (pool.empty()) pool.push_back({"empty input", {}});

    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (const Input& in : pool) ok = Run(in.name, in.bytes, cap) && ok;
    Rng rng{seed * 0x9E3779B97F4A7C15ull + 1};
    for (size_t i = 0; i < mutations; ++i) {
        const std::string bytes = Mutate(pool, rng);
        ok = Run("mutation " + std::to_string(i), bytes, cap) && ok;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %zu inputs and %zu mutations replayed in %.1f s%s; slowest %s, %.0f ms\n",
                g_reader.c_str(), pool.size(), mutations, seconds, ok ? "" : ", with failures",
                g_slowestName.c_str(), g_slowest * 1000);
    return ok ? 0 : 1;
}
