// Byte-level toolkit costs against the plain baseline each one is judged by:
//   path hash (three MPQ hashes) vs one FNV-1a pass over a 40-character path;
//   EncryptDataAsWow vs memcpy of the same buffer;
//   ccInflateMemory (256 KiB hint, doubling) vs uncompress with the size known.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "kite/common/CCDataEncrypt.h"
#include "kite/resource/pathtool.h"
#include "kite/support/zip_support/ZipUtils.h"

namespace {

const char kPath[] = "/res/ui/skin/default/panel_frame_01a.png";
// sizeof counts the terminating zero, hence the minus one.
static_assert(sizeof kPath - 1 == 40, "the benchmark hashes a 40-character path");

void BM_PathHash(benchmark::State& state) {
    for (auto _ : state) {
        kite::PathHashInfo h = kite::PathTool::GetPathHashInfo(kPath);
        // DoNotOptimize keeps the hash from being dropped as unused.
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_PathHash);

void BM_Fnv1a(benchmark::State& state) {
    for (auto _ : state) {
        const char* p = kPath;
        // Hiding the pointer stops the compiler from hashing the constant path at compile time.
        benchmark::DoNotOptimize(p);
        // These are the 32-bit FNV offset basis and prime. Each byte is xor-ed in and then
        // multiplied; the cast to unsigned char keeps high-bit bytes from sign-extending.
        uint32_t h = 2166136261u;
        for (; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_Fnv1a);

void BM_EncryptDataAsWow(benchmark::State& state) {
    std::vector<unsigned char> buffer(state.range(0), 0x5A);
    for (auto _ : state) {
        // The buffer is transformed in place, so each iteration works on the previous iteration's
        // output.
        kite::DataEncrypt::EncryptDataAsWow(buffer.data(), static_cast<uint32_t>(buffer.size()), 0x1234);
        benchmark::ClobberMemory();
    }
    // Throughput counts the whole buffer once per iteration: 64 KiB or 4 MiB.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EncryptDataAsWow)->Arg(64 << 10)->Arg(4 << 20);

void BM_Memcpy(benchmark::State& state) {
    std::vector<unsigned char> from(state.range(0), 0x5A), to(state.range(0));
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Memcpy)->Arg(64 << 10)->Arg(4 << 20);

// Text-like payload, compressed once per size.
std::string Packed(std::size_t size) {
    std::string payload(size, '\0');
    uint32_t x = 1;
    for (char& c : payload) {
        // This is a linear congruential step. Taking bits 16 and up avoids the short-period low
        // bits, and % 21 picks one of the 21 characters of the alphabet.
        x = x * 1103515245u + 12345u;
        c = "kite engine resource "[(x >> 16) % 21];
    }
    // compressBound is the worst-case compressed size. The string is cut to the real length after
    // compress2 at level 6.
    uLongf packedLength = compressBound(static_cast<uLong>(size));
    std::string packed(packedLength, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedLength,
              reinterpret_cast<const Bytef*>(payload.data()), static_cast<uLong>(size), 6);
    packed.resize(packedLength);
    return packed;
}

void BM_InflateMemory(benchmark::State& state) {
    const std::string packed = Packed(state.range(0));
    for (auto _ : state) {
        // ccInflateMemory allocates the output itself, and each iteration frees it with delete[].
        // The allocation and growth are therefore timed.
        unsigned char* out = nullptr;
        const int n = kite::ZipUtils::ccInflateMemory(
            reinterpret_cast<const unsigned char*>(packed.data()), static_cast<unsigned>(packed.size()), &out);
        benchmark::DoNotOptimize(n);
        delete[] out;
    }
    // Bytes processed are the uncompressed size, which makes this comparable with
    // BM_UncompressKnownSize.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_InflateMemory)->Arg(64 << 10)->Arg(600000)->Arg(4 << 20);

void BM_UncompressKnownSize(benchmark::State& state) {
    const std::string packed = Packed(state.range(0));
    for (auto _ : state) {
        // Knowing the size exactly allows one allocation and one uncompress call with no growth.
        unsigned char* out = new unsigned char[state.range(0)];
        uLongf n = static_cast<uLongf>(state.range(0));
        uncompress(out, &n, reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size()));
        benchmark::DoNotOptimize(n);
        delete[] out;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UncompressKnownSize)->Arg(64 << 10)->Arg(600000)->Arg(4 << 20);

}  // namespace
