// Sound file lookup and decoding: which reader takes which file, what comes
// out, and that damaged files give nothing rather than a crash or a huge
// allocation.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "audio_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#include <atomic>

// From the sanitizer runtime (GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                        void (*onFree)(const volatile void*));
#endif

namespace {

using namespace audiotest;

struct Decoded {
    bool ok = false;
    std::string bytes;
    ALenum format = 0;
    ALsizei rate = 0;
};

Decoded decode(const std::string& path) {
    Decoded d;
    ALsizei size = -7;
    void* data = CDGetOpenALAudioData(path.c_str(), &size, &d.format, &d.rate);
    if (data) {
        d.ok = true;
        d.bytes.assign(static_cast<const char*>(data), size_t(size));
        free(data);
    }
    return d;
}

class DecodingTest : public ::testing::Test {
protected:
    ScratchDir scratch;
};

struct DecodeCase {
    const char* name;
    int format;  // libsndfile format of the file written
    int channels;
    int rate;
    bool accepted;
    ALenum alFormat;
};

const DecodeCase kDecodeCases[] = {
    // The linear-PCM reader keeps 8-bit as unsigned bytes and the file's rate.
    {"stereo8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 22050, true, AL_FORMAT_STEREO8},
    {"mono8.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 11025, true, AL_FORMAT_MONO8},
    {"stereo16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, true, AL_FORMAT_STEREO16},
    // No extension: still the linear-PCM reader, so 8-bit stays 8-bit ...
    {"noextension8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, true, AL_FORMAT_MONO8},
    // ... and a CAF file without an extension is not read at all.
    {"cafnoextension", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1, 8000, false, 0},
    // What OpenAL cannot take as stored is refused by the linear-PCM reader.
    {"deep24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 44100, false, 0},
    {"bigendian.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1, 44100, false, 0},
    {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, false, 0},
    {"six.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 44100, false, 0},
    // Any other extension is converted to 16-bit at the file's rate.
    {"deep24.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 1, 44100, true, AL_FORMAT_MONO16},
    {"stereo8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 2, 32000, true, AL_FORMAT_STEREO16},
    {"flac.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, true, AL_FORMAT_STEREO16},
    {"six.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 6, 44100, false, 0},
};

TEST_F(DecodingTest, ReaderAndFormatFollowTheFile) {
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch / c.name;
        ASSERT_TRUE(writeTone(path, c.format, c.rate, c.channels, 0.1));
        Decoded d = decode(path);
        ASSERT_EQ(d.ok, c.accepted);
        if (!c.accepted) continue;
        EXPECT_EQ(d.format, c.alFormat);
        EXPECT_EQ(d.rate, c.rate);
        const int bytesPerSample = (c.alFormat == AL_FORMAT_MONO8 || c.alFormat == AL_FORMAT_STEREO8) ? 1 : 2;
        EXPECT_EQ(d.bytes.size(), size_t(int(c.rate * 0.1) * c.channels * bytesPerSample));
    }
}

TEST_F(DecodingTest, LinearPcmKeepsTheSamplesWritten) {
    std::vector<short> samples = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
    const std::string path = scratch / "exact.wav";
    ASSERT_TRUE(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, samples));
    Decoded d = decode(path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.format, AL_FORMAT_MONO16);
    ASSERT_EQ(d.bytes.size(), samples.size() * 2);
    EXPECT_EQ(0, memcmp(d.bytes.data(), samples.data(), d.bytes.size()));
}

TEST_F(DecodingTest, EightBitStaysUnsigned) {
    // libsndfile maps 16-bit 0 to the unsigned 8-bit midpoint 128.
    const std::string path = scratch / "silence8.wav";
    ASSERT_TRUE(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, std::vector<short>(16, 0)));
    Decoded d = decode(path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.bytes, std::string(16, char(128)));
}

TEST_F(DecodingTest, CompressedToneDecodesToItsFrequency) {
    const struct {
        const char* name;
        int format;
    } cases[] = {
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch / c.name;
        ASSERT_TRUE(writeTone(path, c.format, 44100, 1, 1.0, 440));
        Decoded d = decode(path);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.format, AL_FORMAT_MONO16);
        EXPECT_EQ(d.rate, 44100);
        ASSERT_GT(d.bytes.size(), 44100u);  // about a second of 16-bit samples
        const int hz = dominantFrequency(reinterpret_cast<const short*>(d.bytes.data()), d.bytes.size() / 2, 44100);
        EXPECT_NEAR(hz, 440, 5);
    }
}

// A minimal RIFF/WAVE image: 16-bit mono PCM at 8 kHz, with the data chunk
// claiming `claimed` bytes while `actual` bytes follow.
std::string waveImage(uint32_t claimed, size_t actual, uint32_t fmtSize = 16) {
    auto u32 = [](uint32_t v) {
        return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    };
    auto u16 = [](uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; };
    std::string fmt = u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16);
    std::string out = "RIFF" + u32(uint32_t(36 + actual)) + "WAVE";
    out += "fmt " + u32(fmtSize) + fmt;
    out += "data" + u32(claimed) + std::string(actual, '\x11');
    return out;
}

// The largest single allocation since the last reset, where the sanitizer
// lets us see allocations (the test build); elsewhere 0.
#if defined(__SANITIZE_ADDRESS__)
std::atomic<size_t> g_largestAllocation{0};
void onAllocation(const volatile void*, size_t size) {
    size_t seen = g_largestAllocation.load();
    while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
    }
}
void onRelease(const volatile void*) {}
void watchAllocations() {
    static const int installed = __sanitizer_install_malloc_and_free_hooks(onAllocation, onRelease);
    (void)installed;
    g_largestAllocation = 0;
}
size_t largestAllocation() { return g_largestAllocation.load(); }
#else
void watchAllocations() {}
size_t largestAllocation() { return 0; }
#endif

TEST_F(DecodingTest, DamagedFilesGiveNothing) {
    std::string valid = waveImage(64, 64);
    const std::string fullTone = [&] {
        std::string p = scratch / "whole.ogg";
        writeTone(p, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1, 0.5);
        return readBytes(p);
    }();
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.wav", ""},
        {"text.wav", "this is not a sound file at all\n"},
        {"text.ogg", "OggS but nothing that follows is a page"},
        {"header-only.wav", valid.substr(0, 12)},
        {"cut-in-data.wav", valid.substr(0, valid.size() - 10)},
        {"huge-data-claim.wav", waveImage(0x7ffffff0u, 64)},
        {"huge-fmt-claim.wav", waveImage(64, 64, 0xfffffff0u)},
        {"short-fmt.wav", waveImage(64, 64, 8)},
        {"cut-ogg.ogg", fullTone.substr(0, 200)},
    };
    const std::string control = scratch / "control.wav";
    writeBytes(control, valid);
    ASSERT_TRUE(decode(control).ok) << "the undamaged image must decode, or the cases below prove nothing";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch / c.name;
        writeBytes(path, c.bytes);
        watchAllocations();
        EXPECT_FALSE(decode(path).ok);
        // Sizes claimed by a header are not taken on trust.
        EXPECT_LT(largestAllocation(), size_t(16) << 20);
    }
    EXPECT_FALSE(decode(scratch / "missing.wav").ok);
}

TEST_F(DecodingTest, RelativePathsAreFoundInTheBundle) {
    const std::string bundle = scratch.path();
    ASSERT_EQ(0, mkdir((bundle + "/res").c_str(), 0755));
    ASSERT_EQ(0, mkdir((bundle + "/res/audio").c_str(), 0755));
    writeBytes(bundle + "/res/audio/hit.wav", "x");
    CDUtilities::setBundlePath(bundle);
    const struct {
        const char* given;
        std::string expected;
    } cases[] = {
        {"res/audio/hit.wav", bundle + "/res/audio/hit.wav"},
        {"res//audio/hit.wav", bundle + "/res/audio/hit.wav"},
        {"/absolute/nowhere/hit.wav", "/absolute/nowhere/hit.wav"},
        {"res/audio/missing.wav", "res/audio/missing.wav"},
        {"hit.wav", "hit.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(CDUtilities::fullPathFromRelativePath(c.given), c.expected);
    }
    CDUtilities::setBundlePath("");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("res/audio/hit.wav"), "res/audio/hit.wav");
}

}  // namespace
