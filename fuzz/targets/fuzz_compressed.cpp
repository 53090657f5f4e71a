// The compression helpers over what a download or a bundle file holds. The
// first byte picks the reader: a zlib or gzip buffer inflated in memory, a
// gzip file, or a CCZ file. Seeds: texts written by the engine's gzip
// writer, and zlib and CCZ forms of them. Property: what the gzip writer
// wrote inflates back to its text.
#include <zlib.h>

#include <cstdlib>

#include "fuzz/fuzz_target.h"
#include "kite/support/zip_support/ZipUtils.h"

namespace {

const char kText[] = "a texture atlas description, a texture atlas description, repeated";

std::string Zlib(const std::string& text) {
    uLongf n = compressBound(text.size());
    std::string out(n, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()), text.size());
    out.resize(n);
    return out;
}

std::string Ccz(const std::string& text) {
    std::string head = "CCZ!";
    head += std::string("\0\0\0\2\0\0\0\0", 8);
    for (int shift = 24; shift >= 0; shift -= 8) head += static_cast<char>(text.size() >> shift);
    return head + Zlib(text);
}

std::string GzipWritten(const std::string& text) {
    const std::string path = kite::fuzz::ScratchRoot() + "/seed.gz";
    kite::ZipUtils::CompressToGZipFile(text.c_str(), path.c_str());
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    char buf[4096];
    for (size_t n; f != nullptr && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    if (f != nullptr) std::fclose(f);
    return bytes;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("zlib-memory", std::string(1, '\0') + Zlib(kText));
    seeds.Add("gzip-memory", std::string(1, '\0') + GzipWritten(kText));
    seeds.Add("gzip-file", std::string(1, '\1') + GzipWritten(kText));
    seeds.Add("ccz-file", std::string(1, '\2') + Ccz(kText));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    unsigned char* out = nullptr;
    switch (data[0] % 3) {
        case 0: {
            const int n = kite::ZipUtils::ccInflateMemory(reinterpret_cast<const unsigned char*>(rest.data()),
                                                          static_cast<unsigned int>(rest.size()), &out);
            KITE_FUZZ_CHECK(n >= 0 && (n == 0) == (out == nullptr));
            delete[] out;
            break;
        }
        case 1: {
            const std::string path = kite::fuzz::WriteScratchFile("file.gz", rest);
            const int n = kite::ZipUtils::ccInflateGZipFile(path.c_str(), &out);
            if (rest == GzipWritten(kText)) KITE_FUZZ_CHECK(n == static_cast<int>(sizeof kText - 1) &&
                                                            std::string(reinterpret_cast<char*>(out), n) == kText);
            std::free(out);
            break;
        }
        default: {
            const std::string path = kite::fuzz::WriteScratchFile("file.ccz", rest);
            kite::ZipUtils::ccInflateCCZFile(path.c_str(), &out);
            std::free(out);
            break;
        }
    }
    return 0;
}
