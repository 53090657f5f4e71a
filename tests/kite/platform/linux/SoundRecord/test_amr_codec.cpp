// The voice clip codec: clip and WAV sizes, a tone through a round trip, the
// frame search, 3GP and CAF containers, and damaged input of every length.
#include <functional>

#include "kite/platform/linux/SoundRecord/AmrFileCodecPrivate.h"
#include "kite/platform/linux/SoundRecord/VoicePlayer.h"
#include "tests/support/log_capture.h"
#include "voice_test_support.h"

namespace {

using namespace voicetest;
using kite::DecodeAMRToWAVE;
using kite::EncodePCMToAMR;
using kite::EncodeWAVEToAMR;

const std::string kMagic = "#!AMR\n";

AudioBytes Bytes(const std::string& s) { return AudioBytes(s.begin(), s.end()); }

AudioBytes WithFtypSize(AudioBytes bytes, uint32_t size) {
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = uint8_t(size >> (24 - 8 * i));
    return bytes;
}

// The CAF's free chunk made to claim `size` bytes.
AudioBytes WithFreeSize(AudioBytes caf, uint64_t size) {
    for (int i = 0; i < 8; ++i) caf[8 + 44 + 4 + size_t(i)] = uint8_t(size >> (56 - 8 * i));
    return caf;
}

// A clip of `frames` frames of a 440 Hz tone.
AudioBytes ToneClip(int frames) {
    const AudioBytes pcm = PcmBytes(Tone(440, frames * 0.02));
    return EncodePCMToAMR(pcm.data(), pcm.size(), 1, 16);
}

TEST(AmrCodec, RecordingsEncodeAndDecodeToTheirSizes) {
    struct Case {
        const char* name;
        size_t pcmBytes;  // after the CAF's four-byte edit count
        size_t clipBytes;
        size_t waveBytes;  // 0: the decoder gives the clip back
    };
    const Case cases[] = {
        {"one second", 16000, 1606, 16048},
        {"sixty seconds", 960000, 96006, 960048},
        {"one frame", 316, 38, 368},
        // The edit count and 315 bytes are one byte short of a frame.
        {"less than a frame", 315, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioBytes caf = Caf(PcmBytes(Tone(440, double(c.pcmBytes / 2) / kRate)));
        const AudioBytes clip = EncodeWAVEToAMR(caf, 1, 16);
        ASSERT_EQ(clip.size(), c.clipBytes);
        EXPECT_EQ(std::string(clip.begin(), clip.begin() + 6), kMagic);
        for (size_t at = 6; at < clip.size(); at += 32) EXPECT_EQ(clip[at], 0x3c) << "mode-7 header at " << at;

        const AudioBytes wav = DecodeAMRToWAVE(clip);
        if (c.waveBytes == 0) {
            EXPECT_EQ(wav, clip);
            EXPECT_EQ(kite::VoicePlayer::durationOf(wav), 0.0);
            continue;
        }
        ASSERT_EQ(wav.size(), c.waveBytes);
        const uint32_t frames = uint32_t((c.waveBytes - 48) / 320);
        EXPECT_EQ(LE32(wav, 4), 40 + 320 * frames);
        EXPECT_EQ(LE32(wav, 44), 320 * frames);
        // The player takes the decoder's WAV for what it is.
        EXPECT_DOUBLE_EQ(kite::VoicePlayer::durationOf(wav), frames * 0.02);
    }
}

TEST(AmrCodec, WaveHeaderDescribesEightKilohertzMono16Bit) {
    AudioBytes head;
    kite::WriteWAVEHeader(head, 3);
    ASSERT_EQ(head.size(), 48u);
    EXPECT_EQ(std::string(head.begin(), head.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(head.begin() + 8, head.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(LE32(head, 16), 20u);
    EXPECT_EQ(LE16(head, 20), 1);  // PCM
    EXPECT_EQ(LE16(head, 22), 1);
    EXPECT_EQ(LE32(head, 24), 8000u);
    EXPECT_EQ(LE32(head, 28), 16000u);
    EXPECT_EQ(LE16(head, 32), 2);
    EXPECT_EQ(LE16(head, 34), 16);
    EXPECT_EQ(LE32(head, 36), 0u);
    EXPECT_EQ(std::string(head.begin() + 40, head.begin() + 44), "data");
    EXPECT_EQ(LE32(head, 44), 960u);
}

TEST(AmrCodec, ToneSurvivesRoundTrip) {
    const std::vector<short> tone = Tone(1000, 1.0);
    const AudioBytes pcm = PcmBytes(tone);
    const AudioBytes wav = DecodeAMRToWAVE(EncodePCMToAMR(pcm.data(), pcm.size(), 1, 16));
    ASSERT_EQ(WaveFrames(wav), 50);
    const Sound in = Measure(tone), out = Measure(WaveSamples(wav));
    EXPECT_NEAR(out.hz, 1000, 20);
    EXPECT_NEAR(Db(out.rms / in.rms), 0.0, 3.0) << "in " << in.rms << ", out " << out.rms;
}

TEST(AmrCodec, SampleLayoutsBecomeMono16Bit) {
    // Two frames of each layout; the left channel is a 500 Hz tone. Stereo
    // 16-bit takes the mean, so a silent right channel halves the level.
    const std::vector<short> left = Tone(500, 0.04);
    auto layout = [&](int channels, int bits) {
        AudioBytes out;
        for (short s : left)
            for (int c = 0; c < channels; ++c) {
                const short v = c == 0 ? s : 0;
                if (bits == 16) {
                    out.push_back(uint8_t(uint16_t(v)));
                    out.push_back(uint8_t(uint16_t(v) >> 8));
                } else {
                    out.push_back(uint8_t(128 + v / 256));
                }
            }
        return out;
    };
    struct Case {
        int channels, bits;
        short expectedAt40;  // sample 40 of the first frame
    };
    const short s40 = left[40];
    const Case cases[] = {
        {1, 16, s40},
        {2, 16, short(s40 / 2)},
        {1, 8, short((128 + s40 / 256) * 128)},
        {2, 8, short((128 + s40 / 256) * 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
        const AudioBytes in = layout(c.channels, c.bits);
        short speech[kite::kPcmFrameSamples];
        EXPECT_EQ(kite::ReadPCMFrameData(speech, in.data(), c.channels, c.bits), in.size() / 2);
        EXPECT_EQ(speech[40], c.expectedAt40);
        // The loop's guard follows the layout's frame size: two frames each.
        EXPECT_EQ(EncodePCMToAMR(in.data(), in.size(), c.channels, c.bits).size(), 6u + 2 * 32);
    }

    kite::test::LogCapture log;
    const AudioBytes pcm = PcmBytes(left);
    short speech[kite::kPcmFrameSamples];
    EXPECT_EQ(kite::ReadPCMFrameData(speech, pcm.data(), 3, 16), 0u);
    EXPECT_TRUE(EncodePCMToAMR(pcm.data(), pcm.size(), 1, 24).empty());
    EXPECT_TRUE(EncodePCMToAMR(pcm.data(), pcm.size(), 0, 16).empty());
    EXPECT_TRUE(log.Contains("cannot be encoded"));
}

TEST(AmrCodec, FrameSizesFollowTheHeaderMode) {
    // Every header byte: the mode is bits 6..3, the other bits do not count.
    const int bySize[16] = {13, 14, 16, 18, 20, 21, 27, 32, 6, 0, 0, 0, 0, 0, 0, 1};
    for (int header = 0; header < 256; ++header)
        EXPECT_EQ(kite::caclAMRFrameSize(uint8_t(header)), bySize[(header >> 3) & 15]) << "header " << header;
}

TEST(AmrCodec, DecoderFindsFramesByTheFirstHeader) {
    const AudioBytes clip = ToneClip(5);
    const AudioBytes clean = DecodeAMRToWAVE(clip);
    ASSERT_EQ(WaveFrames(clean), 5);

    // Bytes between frames that are not the first frame's header byte are
    // passed over, a header byte with another quality bit (0x3d) included.
    AudioBytes gaps(clip.begin(), clip.begin() + 6 + 32);
    for (size_t at = 6 + 32; at < clip.size(); at += 32) {
        gaps.insert(gaps.end(), {0x00, 0x44, 0xff, 0x3d});
        gaps.insert(gaps.end(), clip.begin() + std::ptrdiff_t(at), clip.begin() + std::ptrdiff_t(at + 32));
    }
    EXPECT_EQ(DecodeAMRToWAVE(gaps), clean);

    // A trailing part frame is dropped.
    AudioBytes tail = clip;
    tail.insert(tail.end(), clip.begin() + 6, clip.begin() + 6 + 20);
    EXPECT_EQ(DecodeAMRToWAVE(tail), clean);
}

// Damaged or unusual containers and frames, and what comes of them.
TEST(AmrCodec, DamagedContainersAndFramesAreRefused) {
    enum Kind { kWavFrames, kUnchanged, kNothing, kCafOffset };
    struct Case {
        const char* name;
        std::function<AudioBytes()> input;
        Kind kind;
        int expected;  // frames, or the CAF offset
    };
    const AudioBytes clip50 = ToneClip(50);
    const AudioBytes frames(clip50.begin() + 6, clip50.end());  // 1,600 bytes
    auto sid = [](uint8_t header) {
        AudioBytes c = Bytes(kMagic);
        for (int i = 0; i < 3; ++i) c.insert(c.end(), {header, 1, 2, 3, 4, 5});
        return c;
    };
    const Case cases[] = {
        {"3gp frames box 1608", [&] { return ThreeGP(24, 1608, frames); }, kWavFrames, 50},
        {"3gp ftyp box 0", [&] { return ThreeGP(0, 1608, frames); }, kNothing, 0},
        {"3gp ftyp box 7", [&] { return ThreeGP(7, 1608, frames); }, kNothing, 0},
        {"3gp ftyp box past the end", [&] { return WithFtypSize(ThreeGP(24, 1608, frames), 1633); }, kNothing, 0},
        {"3gp frames box 0", [&] { return ThreeGP(24, 0, frames); }, kNothing, 0},
        {"3gp frames box 7", [&] { return ThreeGP(24, 7, frames); }, kNothing, 0},
        {"3gp frames box past the end", [&] { return ThreeGP(24, 1609, frames); }, kNothing, 0},
        {"40 bytes of no clip", [] { return AudioBytes(40, 'x'); }, kNothing, 0},
        {"caf as recorded", [] { return Caf(AudioBytes(640)); }, kCafOffset, 8 + 44 + 20 + 12},
        {"caf data chunk past the end", [] { return Caf(AudioBytes(640), 8, 645); }, kCafOffset, 0},
        {"caf free chunk past the end", [] { return WithFreeSize(Caf(AudioBytes(640)), 1u << 20); }, kCafOffset, 0},
        {"caf free chunk size 0", [] { return Caf(AudioBytes(640), 0); }, kCafOffset, 0},
        {"caf data size negative", [] { return Caf(AudioBytes(640), 8, uint64_t(-2)); }, kCafOffset, 0},
        {"first frame mode 8 (comfort noise)", [&] { return sid(0x44); }, kWavFrames, 3},
        {"first frame mode 9", [&] { return sid(0x4c); }, kUnchanged, 0},
        {"first frame mode 15 (no data)", [&] { return sid(0x7c); }, kUnchanged, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioBytes in = c.input();
        switch (c.kind) {
            case kWavFrames:
                EXPECT_EQ(WaveFrames(DecodeAMRToWAVE(in)), c.expected);
                break;
            case kUnchanged:
                EXPECT_EQ(DecodeAMRToWAVE(in), in);
                break;
            case kNothing:
                EXPECT_EQ(kite::unwrapAndroid3GP(in), in);
                EXPECT_TRUE(DecodeAMRToWAVE(in).empty());
                break;
            case kCafOffset:
                EXPECT_EQ(kite::SkipCaffHead(in.data(), in.size()), size_t(c.expected));
                break;
        }
    }

    // The good 3GP file unwraps to the magic and exactly the box's payload.
    const AudioBytes unwrapped = kite::unwrapAndroid3GP(ThreeGP(24, 1608, frames));
    EXPECT_EQ(unwrapped.size(), 1606u);
    EXPECT_EQ(AudioBytes(unwrapped.begin() + 6, unwrapped.end()), frames);
}

TEST(AmrCodec, CafChunksMustComeInOrder) {
    AudioBytes swapped = Caf(AudioBytes(640));
    std::memcpy(swapped.data() + 8, "free", 4);
    std::memcpy(swapped.data() + 8 + 44, "desc", 4);
    AudioBytes notCaf = Caf(AudioBytes(640));
    notCaf[0] = 'C';
    EXPECT_EQ(kite::SkipCaffHead(swapped.data(), swapped.size()), 0u);
    EXPECT_EQ(kite::SkipCaffHead(notCaf.data(), notCaf.size()), 0u);
    // Not a CAF: everything is PCM, 644 + 40 bytes = 2 frames.
    EXPECT_EQ(EncodeWAVEToAMR(notCaf, 1, 16).size(), 6u + 2 * 32);
    EXPECT_TRUE(EncodeWAVEToAMR(AudioBytes(), 1, 16).empty());
}

// Every prefix of a good input, in a buffer of exactly its size (so the
// address sanitizer sees any read past it), gives nothing or fewer frames.
TEST(AmrCodec, EveryTruncationStaysInsideTheInput) {
    const AudioBytes clip = ToneClip(4);
    AudioBytes frames(clip.begin() + 6, clip.end());
    frames.resize(16 * 32 + 6, 0);  // past the 49-byte floor of a 3GP file
    const AudioBytes threeGp = ThreeGP(28, uint32_t(8 + frames.size()), frames);
    const AudioBytes caf = Caf(PcmBytes(Tone(300, 0.1)));

    struct Case {
        const char* name;
        const AudioBytes& full;
    };
    for (const Case& c : {Case{"clip", clip}, Case{"3gp", threeGp}}) {
        SCOPED_TRACE(c.name);
        const int fullFrames = WaveFrames(DecodeAMRToWAVE(c.full));
        ASSERT_GT(fullFrames, 0);
        for (size_t n = 0; n < c.full.size(); ++n) {
            const AudioBytes cut(c.full.begin(), c.full.begin() + std::ptrdiff_t(n));
            const AudioBytes out = DecodeAMRToWAVE(cut);
            if (IsWave(out))
                EXPECT_LT(WaveFrames(out), fullFrames) << n << " bytes";
            else
                EXPECT_TRUE(out.empty() || out == cut) << n << " bytes";
        }
    }
    SCOPED_TRACE("caf");
    for (size_t n = 0; n < caf.size(); ++n) {
        const AudioBytes cut(caf.begin(), caf.begin() + std::ptrdiff_t(n));
        const size_t offset = kite::SkipCaffHead(cut.data(), cut.size());
        EXPECT_LE(offset, n);
        const AudioBytes out = EncodeWAVEToAMR(cut, 1, 16);
        if (!out.empty()) {
            EXPECT_EQ(out.size(), 6 + 32 * ((n - offset) / 320)) << n << " bytes";
        }
    }
}

}  // namespace
