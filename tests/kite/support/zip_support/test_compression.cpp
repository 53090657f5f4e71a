// Compression helpers: DataDeflate between caller buffers, ZipUtils'
// memory, gzip-file and CCZ inflaters and gzip writer, and ZipFile.
// Streams that end early or lie about their size run under a watchdog: an
// inflater that keeps growing on them must fail the test, not hang it.
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "kite/common/DataDeflate.h"
#include "kite/support/zip_support/ZipUtils.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/heap_counter.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using test::FileSizeLimit;
using test::LogCapture;
using test::ScratchDir;

// Runs `body` on a thread of its own and ends the process when it takes
// longer than the test's time budget.
template <typename F>
void WithinSeconds(int seconds, F body) {
    // std::launch::async forces a thread of its own, so a body stuck in an inflater cannot hold up
    // the wait below, which returns after `seconds` whatever the body is doing.
    auto done = std::async(std::launch::async, body);
    if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        std::fprintf(stderr, "still running after %d s: an inflater does not stop\n", seconds);
        // std::_Exit ends the process without running destructors; a normal return would run the
        // future's destructor, which blocks until the body finishes and so would hang exactly as
        // the watchdog is meant to prevent.
        std::_Exit(1);
    }
    // get() rethrows anything the body threw, so the failure shows up on the test's own thread.
    done.get();
}

// Text-like bytes: compressible, but not a single run.
std::string Payload(std::size_t size) {
    std::string s(size, '\0');
    // Fixed seed: every run and every call of the same size gives the same bytes, so a payload
    // rebuilt later (as in the cases below) compares equal.
    uint32_t x = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // The index comes from bits 16 and up of the multiply-add step, so it picks one of the 12
        // characters of "kite engine "; the text repeats words but never forms one long run.
        s[i] = "kite engine "[(x >> 16) % 12];
    }
    return s;
}

// Bytes that do not compress.
std::string Noise(std::size_t size) {
    std::string s(size, '\0');
    // A fixed seed again; the three shift-and-xor steps spread bits so deflate finds little to
    // shrink.
    uint32_t x = 777;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

// windowBits 15 gives the zlib wrapper, 15 + 16 the gzip one.
std::string Compress(const std::string& payload, int windowBits = 15) {
    z_stream s{};
    // Level 6, memory level 8; only windowBits changes between the zlib and gzip wrappers.
    EXPECT_EQ(deflateInit2(&s, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound plus 32 spare bytes is enough for one deflate call with Z_FINISH to finish the
    // stream, which the Z_STREAM_END check below relies on.
    std::string out(deflateBound(&s, payload.size()) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data()));
    s.avail_in = static_cast<uInt>(payload.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    // The buffer was sized for the worst case; cut it to what deflate actually wrote.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}
std::string Gzip(const std::string& payload) { return Compress(payload, 15 + 16); }

// U and N adapt std::string to the unsigned-byte pointers and unsigned int lengths the helpers
// take; test sizes fit in unsigned int.
const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned int N(const std::string& s) { return static_cast<unsigned int>(s.size()); }

// ---------------------------------------------------------------- DataDeflate

TEST(DataDeflate, RoundTripInCallerBuffers) {
    // Size 0 checks that an empty input still packs and unpacks.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(1000), std::size_t(100000)}) {
        SCOPED_TRACE(size);
        const std::string payload = Payload(size);
        // compressBound is zlib's worst case for this input size, so Deflate has no reason to fail
        // for lack of room here.
        std::string packed(compressBound(static_cast<uLong>(size)), '\0');
        const int packedLength = DataDeflate::Deflate(&packed[0], N(packed), payload.data(), N(payload));
        // Positive even for size 0, because a compressed stream has a header and end marker of its
        // own.
        ASSERT_GT(packedLength, 0);
        packed.resize(packedLength);

        std::string out(size, '\0');
        EXPECT_EQ(DataDeflate::Inflate(packed.data(), N(packed), &out[0], N(out)), int(size));
        EXPECT_EQ(out, payload);

        // A larger buffer than needed is fine: the answer is its capacity.
        std::string roomy(size + 16, '#');
        // Inflate answers with the buffer's capacity, not the inflated length: for size 1000 into
        // 1016 bytes it returns 1016, so a caller cannot learn the real length from it.
        EXPECT_EQ(DataDeflate::Inflate(packed.data(), N(packed), &roomy[0], N(roomy)), int(size + 16));
        EXPECT_EQ(roomy.substr(0, size), payload);
    }
}

TEST(DataDeflate, DeflateIntoTooSmallBufferFails) {
    const std::string payload = Noise(1000);
    std::string packed(16, '\0');
    // 1000 noise bytes cannot fit in 16, and Deflate reports that as -1 rather than a partial
    // stream.
    EXPECT_EQ(DataDeflate::Deflate(&packed[0], N(packed), payload.data(), N(payload)), -1);
}

TEST(DataDeflate, InflateRefusesWhatItCannotDeliverWhole) {
    const std::string payload = Payload(50000);
    const std::string zlib = Compress(payload);
    std::string corrupt = zlib;
    // Two middle bytes flipped with 0x55 damage the compressed data without changing its length.
    corrupt[zlib.size() / 2] ^= 0x55;
    corrupt[zlib.size() / 2 + 1] ^= 0x55;
    struct Case {
        const char* name;
        std::string stream;
        std::size_t capacity;
    };
    // Every case must give -1: a gzip wrapper, a damaged or truncated stream, a missing four-byte
    // Adler-32 trailer, a buffer one byte short of the payload, and empty input.
    const Case cases[] = {
        {"gzip header", Gzip(payload), payload.size()},
        {"damaged", corrupt, payload.size()},
        {"cut short", zlib.substr(0, zlib.size() / 2), payload.size()},
        {"end marker missing", zlib.substr(0, zlib.size() - 4), payload.size()},
        {"destination too small", zlib, payload.size() - 1},
        {"no input", "", payload.size()},
    };
    // Truncated and damaged streams run under the watchdog, so an inflater that loops on them
    // fails the run instead of stalling it.
    WithinSeconds(5, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::string out(c.capacity, '\0');
            EXPECT_EQ(DataDeflate::Inflate(c.stream.data(), N(c.stream), &out[0], N(out)), -1);
        }
    });
}

// ---------------------------------------------------------------- memory inflater

TEST(ZipUtilsMemory, GzipAndZlibInflateAlikeAtEverySize) {
    // 262,144 is the default first buffer: sizes around it and one that
    // needs two doublings (262,144 -> 524,288 -> 1,048,576).
    for (std::size_t size : {1u, 1000u, 262143u, 262144u, 262145u, 600000u}) {
        const std::string payload = Payload(size);
        for (const std::string& packed : {Compress(payload), Gzip(payload)}) {
            // 0x1f is the first gzip magic byte, which names the wrapper in the trace message.
            SCOPED_TRACE(::testing::Message() << size << " bytes, " << (packed[0] == 0x1f ? "gzip" : "zlib"));
            unsigned char* out = nullptr;
            // ccInflateMemory allocates the result itself and returns its length; the buffer is
            // released with delete[].
            ASSERT_EQ(ZipUtils::ccInflateMemory(U(packed), N(packed), &out), int(size));
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), payload);
            delete[] out;
        }
    }
}

TEST(ZipUtilsMemory, TinyHintGrowsAsOftenAsNeeded) {
    const std::string payload = Payload(70000);
    const std::string packed = Compress(payload);
    unsigned char* out = nullptr;
    unsigned int length = 0;
    // A hint of 1 makes the first buffer a single byte, so reaching 70,000 bytes takes many growth
    // steps; the result is Z_OK with the exact length.
    EXPECT_EQ(ZipUtils::ccInflateMemoryWithHint(U(packed), N(packed), &out, &length, 1), Z_OK);
    EXPECT_EQ(length, payload.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), payload);
    delete[] out;
}

// A cap bounds the buffer: a stream up to the cap inflates whole, one byte
// past it fails without the buffer growing beyond it.
TEST(ZipUtilsMemory, CapBoundsTheOutput) {
    // 100,000 equal bytes inflate quickly, so only the hint and cap differ between cases.
    const std::string payload(100000, 'z');  // deflates to a few hundred bytes
    const std::string packed = Compress(payload);
    const struct {
        unsigned int hint, cap;
        bool whole;
    } cases[] = {{1000, 100000, true}, {100000, 100000, true}, {1000, 99999, false}, {200000, 50000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hint " << c.hint << " cap " << c.cap);
        unsigned char* out = nullptr;
        unsigned int length = 0;
        const int err = ZipUtils::ccInflateMemoryWithHint(U(packed), N(packed), &out, &length, c.hint, c.cap);
        EXPECT_EQ(err == Z_OK, c.whole);
        // On failure the out pointer is null, so delete[] below is harmless in both outcomes.
        EXPECT_EQ(out != nullptr, c.whole);
        if (c.whole) {
            EXPECT_EQ(length, payload.size());
        }
        delete[] out;
    }
}

TEST(ZipUtilsMemory, StreamsThatStopEarlyFail) {
    const std::string payload = Payload(600000);
    const std::string zlib = Compress(payload);
    const std::string gzip = Gzip(payload);
    struct Case {
        const char* name;
        std::string stream;
    };
    // Each stream ends before its proper end or was never compressed; all must fail instead of
    // returning a partial result.
    const Case cases[] = {
        {"zlib cut in half", zlib.substr(0, zlib.size() / 2)},
        {"zlib without its checksum", zlib.substr(0, zlib.size() - 4)},
        {"gzip without its trailer", gzip.substr(0, gzip.size() - 8)},
        {"header only", zlib.substr(0, 2)},
        {"not compressed at all", "plain text, no header"},
        {"nothing", ""},
    };
    WithinSeconds(5, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The out pointer starts as the non-null value 1, so the check after the call shows
            // the function writes nullptr on failure rather than leaving it unchanged.
            unsigned char* out = reinterpret_cast<unsigned char*>(1);
            // This entry point signals failure with 0, where the file readers use -1.
            EXPECT_EQ(ZipUtils::ccInflateMemory(U(c.stream), N(c.stream), &out), 0);
            EXPECT_EQ(out, nullptr);

            unsigned int length = 99;
            // The hinted variant must fail on the same streams and also clear the out pointer.
            EXPECT_NE(ZipUtils::ccInflateMemoryWithHint(U(c.stream), N(c.stream), &out, &length, 1024),
                      Z_OK);
            EXPECT_EQ(out, nullptr);
        }
    });
}

// ---------------------------------------------------------------- gzip files

std::string WriteGzipFile(const ScratchDir& dir, const std::string& name, const std::string& payload) {
    const std::string path = dir / name;
    gzFile f = gzopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    // An empty payload skips gzwrite; gzclose still writes a valid gzip file holding no data.
    if (!payload.empty()) {
        EXPECT_EQ(gzwrite(f, payload.data(), N(payload)), int(payload.size()));
    }
    EXPECT_EQ(gzclose(f), Z_OK);
    return path;
}

TEST(ZipUtilsGZipFile, ReadsWholeFilesAcrossStepBoundaries) {
    ScratchDir dir;
    // The first step is 524,288 bytes; exactly that reads one full step, then 0.
    for (std::size_t size : {0u, 100u, 524287u, 524288u, 524289u, 2100000u}) {
        SCOPED_TRACE(size);
        const std::string payload = Payload(size);
        const std::string path = WriteGzipFile(dir, "f" + std::to_string(size) + ".gz", payload);
        unsigned char* out = nullptr;
        ASSERT_EQ(ZipUtils::ccInflateGZipFile(path.c_str(), &out), int(size));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), payload);
        // Gzip-file results are released with std::free, unlike the memory inflater's delete[].
        std::free(out);
    }
}

TEST(ZipUtilsGZipFile, MissingOrCutFilesFail) {
    ScratchDir dir;
    const std::string whole = ScratchDir::ReadAll(WriteGzipFile(dir, "whole.gz", Payload(300000)));
    // Half of a valid gzip file: its header reads fine but the data stops early.
    const std::string cut = dir.Write("cut.gz", whole.substr(0, whole.size() / 2));
    for (const std::string& path : {dir / "missing.gz", cut}) {
        SCOPED_TRACE(path);
        // The non-null start value shows that failure clears the out pointer.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(ZipUtils::ccInflateGZipFile(path.c_str(), &out), -1);
        EXPECT_EQ(out, nullptr);
    }
    LogCapture log;
    // A null out pointer is reported through the log and returns -1.
    EXPECT_EQ(ZipUtils::ccInflateGZipFile(cut.c_str(), nullptr), -1);
    EXPECT_TRUE(log.Contains("assertion failed:(out)"));
}

TEST(ZipUtilsGZipFile, CompressToGZipFile) {
    ScratchDir dir;
    for (const std::string& text : {std::string(), std::string("hello, kite")}) {
        SCOPED_TRACE(text);
        const std::string path = dir / "text.gz";
        // 0 means success, and the empty string must round-trip too.
        ASSERT_EQ(ZipUtils::CompressToGZipFile(text.c_str(), path.c_str()), 0);
        unsigned char* out = nullptr;
        ASSERT_EQ(ZipUtils::ccInflateGZipFile(path.c_str(), &out), int(text.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), text.size()), text);
        std::free(out);
    }
    // A path in a folder that does not exist gives -1.
    EXPECT_EQ(ZipUtils::CompressToGZipFile("x", (dir / "no/such/folder.gz").c_str()), -1);

    const std::string noise = Noise(64 * 1024);
    std::string text;
    // Random symbols from a 36-character alphabet carry about 5.17 bits each, so 64 KiB of them
    // stay at roughly 41 KiB after compression, far past 1024 bytes.
    for (char c : noise) text += "abcdefghijklmnopqrstuvwxyz0123456789"[static_cast<unsigned char>(c) % 36];
    FileSizeLimit limit(1024);
    ASSERT_TRUE(limit.ok());
    // With the 1024-byte FileSizeLimit in place, the expected result is -2, distinct from the -1
    // of the unopenable path above.
    EXPECT_EQ(ZipUtils::CompressToGZipFile(text.c_str(), (dir / "full.gz").c_str()), -2);
}

// ---------------------------------------------------------------- CCZ files

std::string CCZ(const std::string& payload, uint16_t type, uint16_t version, uint32_t claimed) {
    // The header is 16 bytes: "CCZ!", a big-endian 16-bit type, a big-endian 16-bit version, four
    // zero bytes, then the claimed length as a big-endian 32-bit number, followed by a zlib
    // stream.
    std::string header = "CCZ!";
    header += static_cast<char>(type >> 8);
    header += static_cast<char>(type);
    header += static_cast<char>(version >> 8);
    header += static_cast<char>(version);
    header += std::string(4, '\0');
    for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>(claimed >> shift);
    return header + Compress(payload);
}

TEST(ZipUtilsCCZ, HeaderAndLengthAreChecked) {
    ScratchDir dir;
    const std::string payload = Payload(5000);
    const uint32_t n = N(payload);
    std::string badSignature = CCZ(payload, 0, 0, n);
    // Index 3 is the "!" of the signature.
    badSignature[3] = '?';
    struct Case {
        const char* name;
        std::string bytes;
        int result;
    };
    // Versions 0 and 2 are accepted, version 3 and type 1 are refused, and the claimed length must
    // equal the real one exactly: n + 1, n - 1 and 0xFFFFFFF0 all fail.
    const Case cases[] = {
        {"version 0", CCZ(payload, 0, 0, n), int(n)},
        {"version 2", CCZ(payload, 0, 2, n), int(n)},
        {"version 3", CCZ(payload, 0, 3, n), -1},
        {"type 1", CCZ(payload, 1, 0, n), -1},
        {"bad signature", badSignature, -1},
        {"10 bytes", CCZ(payload, 0, 0, n).substr(0, 10), -1},
        {"empty file", "", -1},
        {"header alone", CCZ(payload, 0, 0, n).substr(0, 16), -1},
        {"length beyond any inflation", CCZ(payload, 0, 0, 0xFFFFFFF0u), -1},
        {"length one more than inside", CCZ(payload, 0, 0, n + 1), -1},
        {"length one less than inside", CCZ(payload, 0, 0, n - 1), -1},
    };
    WithinSeconds(5, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case overwrites the same file name in the scratch folder.
            const std::string path = dir.Write("f.ccz", c.bytes);
            unsigned char* out = reinterpret_cast<unsigned char*>(1);
            // An ASSERT failure here returns only from the lambda, skipping the remaining cases.
            ASSERT_EQ(ZipUtils::ccInflateCCZFile(path.c_str(), &out), c.result);
            if (c.result < 0) {
                EXPECT_EQ(out, nullptr);
            } else {
                EXPECT_EQ(std::string(reinterpret_cast<char*>(out), c.result), payload);
                // A successful CCZ read is released with std::free.
                std::free(out);
            }
        }
    });
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ZipUtils::ccInflateCCZFile((dir / "missing.ccz").c_str(), &out), -1);
    EXPECT_EQ(out, nullptr);
}

// ---------------------------------------------------------------- ZipFile

void AddEntry(zipFile zip, const std::string& name, const std::string& data) {
    // A zeroed zip_fileinfo leaves the entry's date and attribute fields at zero.
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION),
              ZIP_OK);
    if (!data.empty()) {
        ASSERT_EQ(zipWriteInFileInZip(zip, data.data(), N(data)), ZIP_OK);
    }
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
}

// A stored or deflated entry whose directory claims `claimed` bytes.
void AddCutEntry(zipFile zip, const std::string& name, const std::string& data, uLong claimed,
                 int method = 0) {
    std::string body = data;
    // A zip entry holds raw deflate data, so windowBits -MAX_WBITS leaves out the zlib header and
    // trailer.
    if (method == Z_DEFLATED) {  // raw deflate, as an entry holds it
        z_stream s{};
        ASSERT_EQ(deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        body.assign(deflateBound(&s, N(data)), '\0');
        s.next_in = const_cast<Bytef*>(U(data));
        s.avail_in = N(data);
        s.next_out = reinterpret_cast<Bytef*>(body.data());
        s.avail_out = N(body);
        ASSERT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
        body.resize(s.total_out);
        deflateEnd(&s);
    }
    zip_fileinfo info{};
    // Level 0 and raw = 1 (the last argument) make minizip store the body exactly as given,
    // without compressing it or working out size and CRC.
    ASSERT_EQ(zipOpenNewFileInZip2(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, 0, 1),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, body.data(), N(body)), ZIP_OK);
    // The CRC is the real data's, but the size written is `claimed`, so the size is the only thing
    // the entry gets wrong.
    ASSERT_EQ(zipCloseFileInZipRaw(zip, claimed, crc32(0, U(data), N(data))), ZIP_OK);
}

class ZipFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_archive = m_dir / "pack.zip";
        zipFile zip = zipOpen(m_archive.c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(zip, nullptr);
        AddEntry(zip, "assets/a.txt", "old a");
        AddEntry(zip, "assets/b/c.txt", Payload(3000));
        AddEntry(zip, "assetsX", "x");
        AddEntry(zip, "Assets/e.txt", "e");
        AddEntry(zip, "other/d.txt", "d");
        AddEntry(zip, "assets/empty", "");
        // A second entry with the same name; the reading test expects "new a", so the later entry
        // is the one found.
        AddEntry(zip, "assets/a.txt", "new a");  // replaces the first one
        // Six bytes stored, ten claimed: a stored entry cannot inflate beyond its stored bytes.
        AddCutEntry(zip, "assets/cut.bin", "123456", 10);
        AddCutEntry(zip, "assets/cut.z", "123456", 10, Z_DEFLATED);
        AddCutEntry(zip, "assets/huge.bin", "123456", 1ul << 30);
        // One GiB is claimed for 3000 bytes that deflate to much less.
        AddCutEntry(zip, "assets/huge.z", Payload(3000), 1ul << 30, Z_DEFLATED);
        ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
    }

    ScratchDir m_dir;
    std::string m_archive;
};

TEST_F(ZipFileTest, FilterIsAByteWisePrefix) {
    struct Case {
        const char* name;
        bool withAssets;
        bool withAll;
    };
    // The filter is a byte-wise prefix: "assetsX" fails it for lack of the slash, "Assets/e.txt"
    // fails on case, and "assets/" itself is not an entry.
    const Case cases[] = {
        {"assets/a.txt", true, true}, {"assets/b/c.txt", true, true}, {"assets/empty", true, true},
        {"assetsX", false, true},     {"Assets/e.txt", false, true},  {"other/d.txt", false, true},
        {"assets/", false, false},    {"missing", false, false},
    };
    ZipFile assets(m_archive, "assets/");
    ZipFile all(m_archive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assets.fileExists(c.name), c.withAssets);
        EXPECT_EQ(all.fileExists(c.name), c.withAll);
    }

    // setFilter swaps the prefix on the open archive; entries under the old prefix are then
    // hidden.
    EXPECT_TRUE(assets.setFilter("other/"));
    EXPECT_TRUE(assets.fileExists("other/d.txt"));
    EXPECT_FALSE(assets.fileExists("assets/a.txt"));
}

TEST_F(ZipFileTest, ReadsEntriesByRecordedPosition) {
    ZipFile zip(m_archive, "assets/");
    struct Case {
        const char* name;
        std::string data;
    };
    const Case cases[] = {
        {"assets/a.txt", "new a"},
        {"assets/b/c.txt", Payload(3000)},
        {"assets/empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 99 is a start value, so the check after a refused read shows size is set to 0.
        unsigned long size = 99;
        unsigned char* data = zip.getFileData(c.name, &size);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), c.data);
        // getFileData's buffer is released with delete[].
        delete[] data;
    }
    unsigned long size = 99;
    // An entry outside the filter is treated as absent: null data and size 0.
    EXPECT_EQ(zip.getFileData("other/d.txt", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(zip.getFileData("", &size), nullptr);
}

// A size the archive cannot hold is refused before it is allocated; one it
// could hold is refused once the entry proves shorter.
TEST_F(ZipFileTest, EntriesClaimingMoreThanTheyHoldGiveNothing) {
    struct Case {
        const char* name;
        const char* log;
    };
    const Case cases[] = {
        {"assets/cut.bin", "claims 10 bytes, more than the archive can hold"},
        {"assets/cut.z", "the file size is wrong"},
        {"assets/huge.bin", "claims 1073741824 bytes, more than the archive can hold"},
        {"assets/huge.z", "claims 1073741824 bytes, more than the archive can hold"},
    };
    // Where the heap counter cannot measure, only the result and the log line are checked.
    const bool measured = test::HeapCounter::supported();
    ZipFile zip(m_archive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(zip.fileExists(c.name));
        LogCapture log;
        // Records the largest single allocation made while it is in scope.
        test::HeapCounter largest;
        unsigned long size = 99;
        EXPECT_EQ(zip.getFileData(c.name, &size), nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_TRUE(log.Contains(c.log));
        if (measured) {
            // Under 1 MiB against a 1 GiB claim shows the claimed size was never allocated.
            EXPECT_LT(largest.largest(), size_t{1} << 20);
        }
    }
}

TEST(ZipFile, MissingArchiveHasNoEntries) {
    ScratchDir dir;
    const std::string notZip = dir.Write("not.zip", "this is no archive");
    // A missing file and a file that is not an archive must behave the same.
    for (const std::string& path : {dir / "missing.zip", notZip}) {
        SCOPED_TRACE(path);
        ZipFile zip(path);
        // With no archive open, even the empty filter is refused.
        EXPECT_FALSE(zip.setFilter(""));
        EXPECT_FALSE(zip.fileExists("a"));
        unsigned long size = 99;
        EXPECT_EQ(zip.getFileData("a", &size), nullptr);
        EXPECT_EQ(size, 0u);
    }
}

}  // namespace
}  // namespace kite
