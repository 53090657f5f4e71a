// What every fuzz target of fuzz/ shares.
//
// A target is one file that defines two functions:
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
//       drives one reader over the bytes the way the engine does, checks a
//       property where the reader has one (KITE_FUZZ_CHECK), returns 0;
//   void KiteFuzzSeeds(kite::fuzz::Seeds& seeds);
//       adds the target's seeds, made by the engine's own writers from
//       readable values, so no opaque file is ever committed. The input of
//       a fault found is kept here too, rebuilt from readable values as a
//       seed named "finding-...", so the replay test fails without its fix.
//
// The same file links two ways (fuzz/CMakeLists.txt):
//   - with fuzz/replay_main.cpp in the normal sanitiser build: `fuzz_<reader>`
//     replays its seeds, those the build writes with tools (kite_fuzz_seed)
//     and a fixed set of seeded mutations of them (one CTest test per
//     target, label fuzz);
//   - with clang's libFuzzer (-DKITE_FUZZ=ON): `fuzz_<reader>` is a real
//     coverage-guided fuzzer, and `fuzz_<reader>_seeds --write-seeds DIR`
//     puts the seeds on disk for it (tools/run-fuzz.sh does both).
//
// FuzzInput hands out the choices a target makes from the front of its input
// (how to cut a stream into reads, which flag to pass), so libFuzzer can steer
// them as well as the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace kite {
namespace fuzz {

class Seeds {
public:
    void Add(std::string name, std::string bytes) { m_items.emplace_back(std::move(name), std::move(bytes)); }
    const std::vector<std::pair<std::string, std::string>>& items() const { return m_items; }

private:
    std::vector<std::pair<std::string, std::string>> m_items;
};

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t remaining() const { return m_size - m_pos; }
    // The next byte, or 0 once everything has been taken.
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    bool Flag() { return (Byte() & 1) != 0; }
    // A number in 1 .. most from the next byte.
    size_t Count(size_t most) { return most == 0 ? 0 : 1 + Byte() % most; }
    // Up to n bytes (fewer at the end).
    std::string Take(size_t n) {
        if (n > remaining()) n = remaining();
        std::string out(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return out;
    }
    std::string Rest() { return Take(remaining()); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Cuts `bytes` into pieces whose sizes come from `choices`: a peer's or a
// server's stream arrives in reads of any size, and each reader must give
// the same result however it is cut. The pieces join back to `bytes`.
inline std::vector<std::string> SplitStream(const std::string& bytes, FuzzInput& choices) {
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < bytes.size()) {
        // Mostly short reads, sometimes one that takes the rest.
        const uint8_t b = choices.Byte();
        size_t n = b == 0 ? bytes.size() - at : 1 + b % 64;
        if (n > bytes.size() - at) n = bytes.size() - at;
        pieces.push_back(bytes.substr(at, n));
        at += n;
    }
    return pieces;
}

// The frame of a first choice byte and the rest: targets whose input is
// "choices, then the payload" use it, and so do their seeds.
inline std::string WithChoices(const std::string& choices, const std::string& payload) {
    std::string out(1, static_cast<char>(choices.size()));
    return out + choices + payload;
}
inline void SplitChoices(const uint8_t* data, size_t size, std::string* choices, std::string* payload) {
    FuzzInput in(data, size);
    const size_t n = in.Byte();
    *choices = in.Take(n);
    *payload = in.Rest();
}

// A failed property: the input that shows it is the reproducer, so the
// process stops the way a sanitiser fault does and libFuzzer keeps the file.
#define KITE_FUZZ_CHECK(cond)                                                              \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "fuzz property failed at %s:%d: %s\n", __FILE__, __LINE__, \
                         #cond);                                                           \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// A scratch folder of the process, made on first use and removed at exit:
// readers that take a path get their file there, and a target can check that
// nothing was written outside it.
const std::string& ScratchRoot();
// Removes the scratch folder now, for a process about to die on a fault.
void RemoveScratch();
// Writes `bytes` to `name` below ScratchRoot() and returns the full path.
std::string WriteScratchFile(const std::string& name, const std::string& bytes);

}  // namespace fuzz
}  // namespace kite

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
