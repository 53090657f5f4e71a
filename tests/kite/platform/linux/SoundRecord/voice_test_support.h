// Helpers for the voice clip tests: 8 kHz tones, PCM bytes, CAF and 3GP
// containers built by hand (independently of the code under test), and
// readers of the decoder's WAV output.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kite/platform/linux/SoundRecord/AmrFileCodec.h"
#include "tests/KiteAudio/audio_test_support.h"

namespace voicetest {

using kite::AudioBytes;

constexpr int kRate = 8000;

inline short ToneSample(double hz, uint64_t i, double amplitude = 8000) {
    return short(amplitude * std::sin(2 * M_PI * hz * double(i) / kRate));
}

inline std::vector<short> Tone(double hz, double seconds, double amplitude = 8000) {
    std::vector<short> s(size_t(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = ToneSample(hz, i, amplitude);
    return s;
}

inline AudioBytes PcmBytes(const std::vector<short>& samples) {
    AudioBytes out;
    for (short s : samples) {
        out.push_back(uint8_t(uint16_t(s)));
        out.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return out;
}

inline void PutBE(AudioBytes& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

inline void PutTag(AudioBytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// A CAF recording: "caff", then desc, free and data chunks. The data chunk
// holds a four-byte edit count and then `pcm`; its size is `dataSize` when
// given (to make it lie), else the true one.
inline AudioBytes Caf(const AudioBytes& pcm, uint64_t freeSize = 8, std::optional<uint64_t> dataSize = {}) {
    AudioBytes out;
    PutTag(out, "caff");
    PutBE(out, 1, 2);
    PutBE(out, 0, 2);
    PutTag(out, "desc");
    PutBE(out, 32, 8);
    out.resize(out.size() + 32, 0);
    PutTag(out, "free");
    PutBE(out, freeSize, 8);
    out.resize(out.size() + freeSize, 0);
    PutTag(out, "data");
    PutBE(out, dataSize ? *dataSize : 4 + pcm.size(), 8);
    PutBE(out, 0, 4);  // edit count
    out.insert(out.end(), pcm.begin(), pcm.end());
    return out;
}

// A 3GP file: an "ftyp" box of `ftypSize` bytes (brand "3gp4", version 0,
// brands filling the rest), then a box of `boxSize` declared bytes holding
// `payload`.
inline AudioBytes ThreeGP(uint32_t ftypSize, uint32_t boxSize, const AudioBytes& payload) {
    AudioBytes out;
    PutBE(out, ftypSize, 4);
    PutTag(out, "ftyp");
    PutTag(out, "3gp4");
    PutBE(out, 0, 4);
    while (out.size() < ftypSize) out.push_back('b');
    PutBE(out, boxSize, 4);
    PutTag(out, "mdat");
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline uint32_t LE32(const AudioBytes& b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

inline uint16_t LE16(const AudioBytes& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

inline bool IsWave(const AudioBytes& b) { return b.size() >= 48 && std::memcmp(b.data(), "RIFF", 4) == 0; }

// The frames a decoded WAV claims (its data size / 320); -1 when it is no WAV.
inline int WaveFrames(const AudioBytes& b) { return IsWave(b) ? int(LE32(b, 44) / 320) : -1; }

inline std::vector<short> WaveSamples(const AudioBytes& b) {
    std::vector<short> s;
    for (size_t at = 48; at + 1 < b.size(); at += 2) s.push_back(short(LE16(b, at)));
    return s;
}

inline double Rms(const short* s, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / double(n)) : 0;
}

// Level and pitch of decoded speech, leaving out the first 100 ms in which
// the codec settles.
struct Sound {
    int hz = 0;
    double rms = 0;
};

inline Sound Measure(const std::vector<short>& s) {
    const size_t skip = std::min<size_t>(800, s.size());
    Sound m;
    m.rms = Rms(s.data() + skip, s.size() - skip);
    m.hz = audiotest::dominantFrequency(s.data() + skip, s.size() - skip, kRate);
    return m;
}

inline double Db(double ratio) { return 20 * std::log10(ratio); }

}  // namespace voicetest
