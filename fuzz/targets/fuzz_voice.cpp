// The voice clip codec over what a peer sends or a recording holds. First
// byte even: a received clip (bare, or wrapped in 3GP) decoded to the WAV the
// player takes; odd: a recording (CAF, or bare PCM) encoded to a clip, which
// is then decoded. Seeds: tones in CAF and 3GP made by the voice tests'
// writers. Properties: a clip we encode has whole frames and decodes to one
// WAV frame per clip frame.
#include <cstring>

#include "fuzz/fuzz_target.h"
#include "kite/platform/linux/SoundRecord/AmrFileCodec.h"
#include "tests/kite/platform/linux/SoundRecord/voice_test_support.h"

namespace {

using kite::AudioBytes;

constexpr size_t kMagic = 6;        // "#!AMR\n"
constexpr size_t kFrameBytes = 32;  // one 12.2 kbit/s frame
constexpr size_t kWaveHeader = 48;
constexpr size_t kWaveFrame = 320;  // 160 samples of 16 bits

std::string Str(const AudioBytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    using namespace voicetest;
    const std::string clipMode(1, '\0'), recordingMode(1, '\1');
    const AudioBytes pcm = PcmBytes(Tone(440, 0.1));
    const AudioBytes clip = kite::EncodePCMToAMR(pcm.data(), pcm.size(), 1, 16);
    seeds.Add("clip", clipMode + Str(clip));
    seeds.Add("clip-3gp", clipMode + Str(ThreeGP(24, static_cast<uint32_t>(clip.size() - kMagic + 8),
                                             AudioBytes(clip.begin() + kMagic, clip.end()))));
    seeds.Add("recording-caf", recordingMode + Str(Caf(pcm)));
    seeds.Add("recording-pcm", recordingMode + Str(pcm));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const AudioBytes bytes(data + 1, data + size);
    if ((data[0] & 1) == 0) {
        kite::DecodeAMRToWAVE(bytes);
        return 0;
    }
    const AudioBytes clip = kite::EncodeWAVEToAMR(bytes, 1, 16);
    if (clip.empty()) return 0;
    KITE_FUZZ_CHECK(clip.size() >= kMagic && std::memcmp(clip.data(), "#!AMR\n", kMagic) == 0);
    KITE_FUZZ_CHECK((clip.size() - kMagic) % kFrameBytes == 0);
    const AudioBytes wave = kite::DecodeAMRToWAVE(clip);
    const size_t frames = (clip.size() - kMagic) / kFrameBytes;
    if (frames > 0) KITE_FUZZ_CHECK(wave.size() == kWaveHeader + frames * kWaveFrame);
    return 0;
}
