/*
 * Tests the MD5 helpers. MD5_buffer is checked against known digests. The descriptor, path and
 * stream forms are checked against the buffer digest of the same stretch of a 3000-byte sample,
 * including stretches past its end. The tests also cover failure results, the 32-character text
 * form (MD52String/String2MD5), hex_char_value, and MD5Digest's stream operators. Digests are
 * compared as upper-case hex from BinToHex, so a mismatch reads as text. Digest buffers are
 * pre-filled with 0xAB or 0x5A to tell whether a failing call wrote them.
 */
#include "enginesrc/common/md5/md5cpp.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "enginesrc/common/bintohex.h"
#include "tests/support/scratch_dir.h"

using kite::test::ScratchDir;

namespace {

// BinToHex writes no terminator, so the 32-character length is given to std::string explicitly.
std::string Hex(const unsigned char digest[16]) {
    char text[32];
    BinToHex(reinterpret_cast<const char*>(digest), 16, text);
    return std::string(text, 32);
}

std::string HexOfBuffer(const std::string& data) {
    unsigned char d[16];
    MD5_buffer(d, data.data(), static_cast<unsigned int>(data.size()));
    return Hex(d);
}

TEST(MD5, BufferDigestsMatchTheReferenceSuite) {
    struct Case {
        const char* text;
        const char* hex;
    };
    const Case cases[] = {
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned char d[16];
        // The return value is the number of bytes digested, so it must equal the text length.
        EXPECT_EQ(std::strlen(c.text), MD5_buffer(d, c.text, static_cast<unsigned int>(std::strlen(c.text))));
        EXPECT_EQ(c.hex, Hex(d));
    }
}

TEST(MD5, ZeroLengthGivesZeroDigestNotTheDigestOfNothing) {
    unsigned char d[16];
    std::memset(d, 0xAB, sizeof d);
    // A length of 0 with a non-empty pointer returns 0 and zeroes all 16 bytes. The earlier 0xAB
    // fill proves the bytes were actually written.
    EXPECT_EQ(0u, MD5_buffer(d, "abc", 0));
    EXPECT_EQ(std::string(32, '0'), Hex(d));
}

// 3000 bytes: more than two of the 1024-byte reading chunks.
std::string Sample() {
    std::string s;
    // The i / 256 term shifts the pattern every 256 bytes, so no chunk repeats another. For
    // example, byte 0 is 0, and byte 256 is (1792 + 1) & 0xFF = 1 instead of 0 again.
    for (int i = 0; i < 3000; ++i) s += static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

struct StretchCase {
    unsigned long long offset, length;
    unsigned long long digested;  // the part of the sample that goes in
};
// digested = min(length, 3000 - offset). For {2500, 1000} that is 3000 - 2500 = 500.
const StretchCase kStretches[] = {
    {0, 3000, 3000},
    {0, 1024, 1024},      // exactly one chunk
    {1000, 1500, 1500},   // across chunk borders
    {2500, 1000, 500},    // runs past the end: only what is there
    {0, 100000, 3000},
};

TEST(MD5, FileStretchesDigestWhatIsThere) {
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string sample = Sample();
    const std::string path = dir / "sample.bin";
    // The temporary ofstream is flushed and closed at the end of this statement, before open()
    // reads the file.
    std::ofstream(path, std::ios::binary) << sample;

    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // One stream serves every case. MD5_stream must therefore position the stream itself and leave
    // it good even after a stretch runs past the end.
    std::istringstream stream(sample);
    for (const StretchCase& c : kStretches) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.length);
        // substr clamps at the end in the same way, so substr(2500, 500) is the expected input.
        const std::string expected = HexOfBuffer(sample.substr(c.offset, c.digested));
        unsigned char d[16];
        EXPECT_EQ(c.digested, MD5_file64(d, fd, c.offset, c.length));
        EXPECT_EQ(expected, Hex(d)) << "descriptor";
        EXPECT_EQ(c.digested, MD5_file64(d, path.c_str(), c.offset, c.length));
        EXPECT_EQ(expected, Hex(d)) << "path";
        EXPECT_EQ(c.digested, MD5_stream(d, stream, c.offset, c.length));
        EXPECT_EQ(expected, Hex(d)) << "stream";
        EXPECT_TRUE(stream.good()) << "stream left in an error state";
    }
    close(fd);
}

TEST(MD5, FileFailuresGiveNothing) {
    unsigned char d[16];
    std::memset(d, 0xAB, sizeof d);
    // A path that cannot be opened returns 0 and leaves the 0xAB bytes as they were.
    EXPECT_EQ(0u, MD5_file64(d, "/nonexistent/kite/file", 0, 10));
    std::string untouched;
    for (int i = 0; i < 16; ++i) untouched += "AB";
    EXPECT_EQ(untouched, Hex(d)) << "a file that cannot be opened leaves the digest";
    // Descriptor -1 also returns 0, but it writes a zero digest, unlike the unopenable path.
    EXPECT_EQ(0u, MD5_file64(d, -1, 0, 10));
    EXPECT_EQ(std::string(32, '0'), Hex(d)) << "a failed positioning leaves a zero digest";
    std::istringstream stream(Sample());
    // A zero length on a stream gives 0 and a zero digest, as MD5_buffer does.
    EXPECT_EQ(0u, MD5_stream(d, stream, 0, 0));
    EXPECT_EQ(std::string(32, '0'), Hex(d));
}

TEST(MD5, TextFormRoundTripsAndRefusesWhatIsNotADigest) {
    // These are the bytes of MD5("abc"), the same digest as in the reference case above.
    const unsigned char abc[16] = {0x90, 0x01, 0x50, 0x98, 0x3C, 0xD2, 0x4F, 0xB0,
                                   0xD6, 0x96, 0x3F, 0x7D, 0x28, 0xE1, 0x7F, 0x72};
    std::string text;
    MD52String(abc, text);
    EXPECT_EQ("900150983CD24FB0D6963F7D28E17F72", text);

    unsigned char back[16] = {};
    // String2MD5 accepts lower-case digits, while MD52String always writes upper case.
    EXPECT_TRUE(String2MD5(back, "900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(0, std::memcmp(abc, back, 16));

    const char* bad[] = {
        "900150983CD24FB0D6963F7D28E17F72A",  // 33 characters
        "900150983CD24FB0D6963F7D28E17F7",    // 31 characters
        "900150983CD24FB0D6963F7D28E17FG2",   // not a digit
        "900150983CD24FB0 6963F7D28E17F72",   // a blank
        "",
    };
    for (const char* t : bad) {
        SCOPED_TRACE(t);
        unsigned char d[16];
        std::memset(d, 0x5A, sizeof d);
        EXPECT_FALSE(String2MD5(d, t));
        for (unsigned char b : d) ASSERT_EQ(0x5A, b) << "digest changed by a refused text";
    }
}

TEST(MD5, HexCharValueKnowsBothCasesAndNothingElse) {
    // The cases include the neighbours of each digit range: '/' and ':' around '0'-'9', '@' before
    // 'A', and '`' before 'a'. '\xff' is negative where char is signed.
    const std::pair<char, int> cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10},
                                          {'F', 15}, {'g', -1}, {'G', -1}, {' ', -1}, {'/', -1},
                                          {':', -1}, {'@', -1}, {'`', -1}, {'\xff', -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(c.second, hex_char_value(c.first));
    }
}

TEST(MD5, StreamsWriteUpperCaseAndReadOneWord) {
    MD5Digest d;
    ASSERT_TRUE(String2MD5(d.bytes, "0cc175b9c0f1b6a831c399e269772661"));
    std::ostringstream out;
    // std::hex alone prints 255 as "ff". The expected "FF" requires the stream's uppercase flag to
    // still be set after the digest is written.
    out << d << ' ' << std::hex << 255;
    EXPECT_EQ("0CC175B9C0F1B6A831C399E269772661 FF", out.str()) << "the stream stays upper-case";

    std::istringstream in("900150983cd24fb0d6963f7d28e17f72 tail");
    MD5Digest read;
    // Reading a digest consumes one whitespace-delimited word, so "tail" remains for the next
    // read.
    ASSERT_TRUE(static_cast<bool>(in >> read));
    std::string rest;
    in >> rest;
    EXPECT_EQ("tail", rest);
    std::string text;
    MD52String(read.bytes, text);
    EXPECT_EQ("900150983CD24FB0D6963F7D28E17F72", text);

    // A longer word is cut to 32 characters; a shorter one is no digest.
    std::istringstream longer("900150983cd24fb0d6963f7d28e17f72ff");
    EXPECT_TRUE(static_cast<bool>(longer >> read));
    std::istringstream shorter("abc");
    MD5Digest kept = read;
    // "abc" is refused and the stream fails. The earlier digest in read must stay as it was, which
    // the comparison with kept checks.
    EXPECT_FALSE(static_cast<bool>(shorter >> read));
    EXPECT_EQ(0, std::memcmp(kept.bytes, read.bytes, 16));
}

}  // namespace
