// The voice clip codec: framing, containers and layouts around opencore-amr.
#include "kite/platform/linux/SoundRecord/AmrFileCodecPrivate.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <cstdio>
#include <cstring>

#include "kite/platform/CCCommon.h"
#include "kite/platform/CCPlatformPaths.h"

namespace kite {

namespace {

const unsigned char kAmrMagic[kAmrMagicSize] = {'#', '!', 'A', 'M', 'R', '\n'};

// Bits per second of the eight speech modes.
const int amrEncodeMode[8] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};

// Every clip is coded at the highest rate: voice clips are short, and the
// lower modes audibly blur speech.
constexpr Mode kEncodeMode = MR122;

// The WAV header's sizes are 32-bit: 40 + 320 * frames must stay below 2^32.
constexpr uint32_t kMaxWaveFrames = (UINT32_MAX - 40) / 320;

bool StartsWithMagic(const AudioBytes& data) {
    return data.size() >= kAmrMagicSize && std::memcmp(data.data(), kAmrMagic, kAmrMagicSize) == 0;
}

bool ValidLayout(int nChannels, int nBitsPerSample) {
    return (nChannels == 1 || nChannels == 2) && (nBitsPerSample == 8 || nBitsPerSample == 16);
}

void AppendLE16(AudioBytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void AppendLE32(AudioBytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void AppendTag(AudioBytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

AudioBytes NotWrapped(const AudioBytes& data) {
    std::printf("not android 3gp\n");
    return data;
}

}  // namespace

uint16_t readUInt16(const unsigned char* p) { return uint16_t((p[0] << 8) | p[1]); }

uint32_t readUint32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

int64_t readSint64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return int64_t(v);
}

int caclAMRFrameSize(unsigned char header) {
    const int mode = (header >> 3) & 0x0f;
    if (mode < 8) {
        // One 20 ms frame's speech bits in whole bytes, plus the header byte.
        auto round = [](double x) { return int(x + 0.5); };
        return round(round(amrEncodeMode[mode] / 50.0 / 8.0) + 0.5);
    }
    if (mode == 8) return 6;   // comfort noise: 39 bits after the header
    if (mode == 15) return 1;  // no data: the header alone
    return 0;
}

size_t ReadPCMFrameData(short speech[kPcmFrameSamples], const unsigned char* pcm, int nChannels,
                        int nBitsPerSample) {
    if (!ValidLayout(nChannels, nBitsPerSample)) return 0;
    const size_t step = size_t(nChannels) * size_t(nBitsPerSample / 8);
    for (int i = 0; i < kPcmFrameSamples; ++i) {
        const unsigned char* s = pcm + size_t(i) * step;
        if (nBitsPerSample == 16) {
            short left;
            std::memcpy(&left, s, 2);
            if (nChannels == 1) {
                speech[i] = left;
            } else {
                short right;
                std::memcpy(&right, s + 2, 2);
                speech[i] = short((int(left) + int(right)) / 2);
            }
        } else {
            // Stereo keeps the left channel.
            speech[i] = short(s[0] * 128);
        }
    }
    return step * kPcmFrameSamples;
}

size_t SkipCaffHead(const unsigned char* data, size_t length) {
    //   "caff" version(2) flags(2)
    //   then per chunk: type(4) size(8, big-endian) payload(size)
    // The data chunk's payload starts with a four-byte edit count, which is
    // left in front of the samples.
    static const char* const kChunks[] = {"desc", "free", "data"};
    constexpr size_t kChunkHeader = 12;
    if (!data || length < 8 || std::memcmp(data, "caff", 4) != 0) return 0;
    size_t pos = 8;
    for (const char* type : kChunks) {
        if (length - pos < kChunkHeader || std::memcmp(data + pos, type, 4) != 0) return 0;
        const int64_t size = readSint64(data + pos + 4);
        if (size == 0) return 0;
        if (size < 0 || uint64_t(size) > length - pos - kChunkHeader) {
            CCLog(kLogWarning, "SkipCaffHead: chunk \"%s\" of %lld bytes at %zu runs past the %zu bytes of data",
                  type, static_cast<long long>(size), pos, length);
            return 0;
        }
        if (std::strcmp(type, "data") == 0) return pos + kChunkHeader;
        pos += kChunkHeader + size_t(size);
    }
    return 0;
}

AudioBytes EncodePCMToAMR(const unsigned char* pcm, size_t length, int nChannels, int nBitsPerSample) {
    if (!ValidLayout(nChannels, nBitsPerSample)) {
        CCLog(kLogError, "EncodePCMToAMR: %d channels of %d bits cannot be encoded (1 or 2 channels of 8 or 16 bits)",
              nChannels, nBitsPerSample);
        return {};
    }
    void* encoder = Encoder_Interface_init(0);
    if (!encoder) {
        CCLog(kLogError, "EncodePCMToAMR: the AMR encoder could not be created");
        return {};
    }
    const size_t frameBytes = size_t(nChannels) * size_t(nBitsPerSample / 8) * kPcmFrameSamples;
    AudioBytes out(kAmrMagic, kAmrMagic + kAmrMagicSize);
    out.reserve(kAmrMagicSize + (pcm ? length / frameBytes : 0) * kMaxAmrFrameSize);
    size_t pos = 0;
    while (pcm && length - pos >= frameBytes) {
        short speech[kPcmFrameSamples];
        pos += ReadPCMFrameData(speech, pcm + pos, nChannels, nBitsPerSample);
        // Room beyond one frame: the encoder is told nothing of our buffer.
        unsigned char frame[2 * kMaxAmrFrameSize];
        const int written = Encoder_Interface_Encode(encoder, kEncodeMode, speech, frame, 0);
        if (written > 0) out.insert(out.end(), frame, frame + written);
    }
    Encoder_Interface_exit(encoder);
    return out;
}

AudioBytes EncodeWAVEToAMR(const AudioBytes& data, int nChannels, int nBitsPerSample) {
    std::printf("documentPath=%s\n", PlatformPaths::GetCachesPath().c_str());
    if (data.empty()) return {};
    const size_t offset = SkipCaffHead(data.data(), data.size());
    if (offset >= data.size()) return {};
    return EncodePCMToAMR(data.data() + offset, data.size() - offset, nChannels, nBitsPerSample);
}

size_t ReadAMRFrameFirstData(const unsigned char* data, size_t position, size_t length,
                             unsigned char frame[kMaxAmrFrameSize], int* frameSize, unsigned char* header) {
    if (!data || position >= length) return 0;
    *header = data[position];
    *frameSize = caclAMRFrameSize(*header);
    if (length - position < 2 || *frameSize <= 1 || size_t(*frameSize) > length - position) return 0;
    std::memcpy(frame, data + position, size_t(*frameSize));
    return size_t(*frameSize);
}

size_t ReadAMRFrameData(const unsigned char* data, size_t position, size_t length,
                        unsigned char frame[kMaxAmrFrameSize], int frameSize, unsigned char header) {
    if (!data || frameSize <= 0 || frameSize > kMaxAmrFrameSize) return 0;
    size_t at = position;
    while (at < length && data[at] != header) ++at;
    if (at >= length || size_t(frameSize) > length - at) return 0;
    std::memcpy(frame, data + at, size_t(frameSize));
    return at - position + size_t(frameSize);
}

void WriteWAVEHeader(AudioBytes& out, uint32_t frames) {
    const uint32_t dataBytes = frames * 320;
    AppendTag(out, "RIFF");
    AppendLE32(out, 40 + dataBytes);
    AppendTag(out, "WAVE");
    AppendTag(out, "fmt ");
    AppendLE32(out, 20);
    AppendLE16(out, 1);       // PCM
    AppendLE16(out, 1);       // channels
    AppendLE32(out, 8000);    // samples per second
    AppendLE32(out, 16000);   // bytes per second
    AppendLE16(out, 2);       // block align
    AppendLE16(out, 16);      // bits per sample
    AppendLE32(out, 0);       // extra-size field and two bytes of padding
    AppendTag(out, "data");
    AppendLE32(out, dataBytes);
}

AudioBytes unwrapAndroid3GP(const AudioBytes& data) {
    //   [size "ftyp" major-brand minor-version compatible-brands...]
    //   [size type <raw AMR frames, size - 8 bytes>]
    // Sizes are 32-bit big-endian and count their own box header.
    constexpr size_t kMinWrapped = 50;
    if (data.size() < kMinWrapped || std::memcmp(data.data() + 4, "ftyp", 4) != 0) return NotWrapped(data);
    const uint32_t ftypSize = readUint32(data.data());
    // The "ftyp" box must hold its brand and version and lie within the data.
    if (ftypSize < 16 || ftypSize > data.size()) {
        CCLog(kLogWarning, "unwrapAndroid3GP: \"ftyp\" box of %u bytes does not fit %zu bytes of data", ftypSize,
              data.size());
        return NotWrapped(data);
    }
    size_t pos = 16;
    while (pos + 4 <= ftypSize) pos += 4;
    const uint32_t boxSize = data.size() - pos >= 8 ? readUint32(data.data() + pos) : 0;
    if (boxSize < 8 || boxSize > data.size() - pos) {
        CCLog(kLogWarning, "unwrapAndroid3GP: frames box of %u bytes at %zu does not fit %zu bytes of data", boxSize,
              pos, data.size());
        return NotWrapped(data);
    }
    AudioBytes out(kAmrMagic, kAmrMagic + kAmrMagicSize);
    out.insert(out.end(), data.begin() + std::ptrdiff_t(pos + 8), data.begin() + std::ptrdiff_t(pos + boxSize));
    return out;
}

AudioBytes DecodeAMRToWAVE(const AudioBytes& data) {
    if (data.empty()) return {};
    const AudioBytes clip = StartsWithMagic(data) ? data : unwrapAndroid3GP(data);
    if (!StartsWithMagic(clip)) return {};

    void* decoder = Decoder_Interface_init();
    if (!decoder) {
        CCLog(kLogError, "DecodeAMRToWAVE: the AMR decoder could not be created");
        return {};
    }
    // The decoder reads as many bytes as the header's mode asks; a zeroed
    // buffer of the largest frame keeps it inside our memory whatever it reads.
    unsigned char frame[kMaxAmrFrameSize] = {};
    int frameSize = 0;
    unsigned char header = 0;
    size_t pos = kAmrMagicSize;
    size_t used = ReadAMRFrameFirstData(clip.data(), pos, clip.size(), frame, &frameSize, &header);
    if (used == 0) {
        Decoder_Interface_exit(decoder);
        return clip;
    }
    AudioBytes out;
    out.reserve(kWaveHeaderSize + (clip.size() / size_t(frameSize)) * 320);
    out.resize(kWaveHeaderSize);
    uint32_t frames = 0;
    do {
        short samples[kPcmFrameSamples];
        Decoder_Interface_Decode(decoder, frame, samples, 0);
        for (short s : samples) AppendLE16(out, uint16_t(s));
        ++frames;
        pos += used;
        std::memset(frame, 0, sizeof frame);
        if (frames == kMaxWaveFrames) {
            CCLog(kLogWarning, "DecodeAMRToWAVE: clip cut at %u frames, the most a WAV file can hold", frames);
            break;
        }
    } while ((used = ReadAMRFrameData(clip.data(), pos, clip.size(), frame, frameSize, header)) > 0);
    std::printf("frame = %d\n", int(frames));
    Decoder_Interface_exit(decoder);

    AudioBytes head;
    head.reserve(kWaveHeaderSize);
    WriteWAVEHeader(head, frames);
    std::memcpy(out.data(), head.data(), kWaveHeaderSize);
    return out;
}

}  // namespace kite
