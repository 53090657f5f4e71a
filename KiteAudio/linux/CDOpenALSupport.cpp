// Sound file lookup and decoding.
//
// RIFF/WAVE layout read here (all numbers little-endian):
//
//   "RIFF" u32 size "WAVE"
//   then chunks: id[4] u32 size body[size] (pad byte when size is odd)
//     "fmt "  u16 tag (1 = PCM, 0xFFFE = extensible: sub-format GUID at +24)
//             u16 channels, u32 rate, u32 bytes/s, u16 block align, u16 bits
//     "data"  the samples, 8-bit unsigned or 16-bit signed, interleaved
//
// "RIFX" files are the big-endian variant and are refused, as is any format
// the OpenAL buffer formats cannot hold as they are.
#include "KiteAudio/linux/CDOpenALSupport.h"

#include <sndfile.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <climits>
#include <mutex>
#include <vector>

namespace {

std::mutex g_bundleMutex;
std::string g_bundlePath;

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The extension of the file name part, without the dot ("" when none).
std::string extensionOf(const char* path) {
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = strrchr(name, '.');
    if (!dot || dot == name) return std::string();
    return std::string(dot + 1);
}

bool equalsNoCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

constexpr uint16_t kWaveFormatPCM = 1;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

struct WaveFormat {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
};

}  // namespace

void CDUtilities::setBundlePath(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_bundleMutex);
    g_bundlePath = folder;
}

std::string CDUtilities::bundlePath() {
    std::lock_guard<std::mutex> lock(g_bundleMutex);
    return g_bundlePath;
}

std::string CDUtilities::fullPathFromRelativePath(const std::string& relPath) {
    if (relPath.empty() || relPath[0] == '/') return relPath;
    // Split into components (empty ones collapse); the last is the file name.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= relPath.size()) {
        size_t slash = relPath.find('/', start);
        if (slash == std::string::npos) slash = relPath.size();
        if (slash > start) parts.push_back(relPath.substr(start, slash - start));
        start = slash + 1;
    }
    std::string bundle = bundlePath();
    if (parts.empty() || bundle.empty()) return relPath;
    std::string full = bundle;
    for (const std::string& p : parts) {
        if (full.back() != '/') full += '/';
        full += p;
    }
    return fileExists(full) ? full : relPath;
}

void* CDloadWaveAudioData(const char* path, ALsizei* outDataSize, ALenum* outDataFormat,
                          ALsizei* outSampleRate) {
    FILE* f = fopen(path, "rb");
    if (!f) return nullptr;
    void* data = nullptr;
    do {
        struct stat st;
        if (fstat(fileno(f), &st) != 0) break;
        const uint64_t fileSize = uint64_t(st.st_size);
        unsigned char head[12];
        if (fread(head, 1, 12, f) != 12) break;
        if (memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0) break;

        WaveFormat fmt;
        bool haveFmt = false, haveData = false;
        uint64_t dataOffset = 0, dataSize = 0;
        uint64_t offset = 12;
        bool bad = false;
        while (!(haveFmt && haveData) && offset + 8 <= fileSize) {
            unsigned char ch[8];
            if (fseek(f, long(offset), SEEK_SET) != 0 || fread(ch, 1, 8, f) != 8) {
                bad = true;
                break;
            }
            const uint64_t size = le32(ch + 4);
            const uint64_t body = offset + 8;
            if (memcmp(ch, "fmt ", 4) == 0) {
                unsigned char fb[40] = {0};
                if (size < 16 || size > fileSize - body) {
                    bad = true;
                    break;
                }
                size_t want = size < sizeof fb ? size_t(size) : sizeof fb;
                if (fread(fb, 1, want, f) != want) {
                    bad = true;
                    break;
                }
                fmt.tag = le16(fb);
                fmt.channels = le16(fb + 2);
                fmt.rate = le32(fb + 4);
                fmt.bits = le16(fb + 14);
                if (fmt.tag == kWaveFormatExtensible && want >= 26) fmt.tag = le16(fb + 24);
                haveFmt = true;
            } else if (memcmp(ch, "data", 4) == 0) {
                // The size comes from the file: a chunk claiming more bytes than
                // the file holds is damaged (or hostile), never a reason to
                // allocate what it claims.
                if (size > fileSize - body) {
                    bad = true;
                    break;
                }
                dataOffset = body;
                dataSize = size;
                haveData = true;
            }
            offset = body + size + (size & 1);
        }
        if (bad || !haveFmt || !haveData) break;
        if (fmt.channels < 1 || fmt.channels > 2 || fmt.tag != kWaveFormatPCM) break;
        if (fmt.bits != 8 && fmt.bits != 16) break;
        if (fmt.rate == 0 || fmt.rate > uint32_t(INT_MAX)) break;
        if (dataSize == 0 || dataSize > uint64_t(INT_MAX)) break;

        data = calloc(1, size_t(dataSize));
        if (!data) break;
        if (fseek(f, long(dataOffset), SEEK_SET) != 0 || fread(data, 1, size_t(dataSize), f) != dataSize) {
            free(data);
            data = nullptr;
            break;
        }
        *outDataSize = ALsizei(dataSize);
        if (fmt.bits == 16)
            *outDataFormat = fmt.channels > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        else
            *outDataFormat = fmt.channels > 1 ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
        *outSampleRate = ALsizei(fmt.rate);
    } while (false);
    fclose(f);
    return data;
}

void* CDloadCafAudioData(const char* path, ALsizei* outDataSize, ALenum* outDataFormat,
                         ALsizei* outSampleRate) {
    SF_INFO info;
    memset(&info, 0, sizeof info);
    SNDFILE* f = sf_open(path, SFM_READ, &info);
    if (!f) return nullptr;
    short* samples = nullptr;
    bool ok = false;
    do {
        if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) break;
        // Float files hold -1..1; scale them to the 16-bit range as we read.
        sf_command(f, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);

        const sf_count_t bytesPerFrame = 2 * info.channels;
        const sf_count_t maxFrames = INT_MAX / bytesPerFrame;  // OpenAL sizes are ints
        const sf_count_t claimed = info.frames > 0 ? info.frames : 0;
        // The frame count is the header's word; reserve up to about a minute
        // and a half on trust and grow only as real samples arrive, so that a
        // lying header cannot make us allocate gigabytes.
        const sf_count_t trusted = sf_count_t(1) << 22;
        sf_count_t capacity = claimed < trusted ? claimed : trusted;
        if (capacity < 1024) capacity = 1024;
        if (capacity > maxFrames) capacity = maxFrames;
        samples = static_cast<short*>(malloc(size_t(capacity * bytesPerFrame)));
        if (!samples) break;

        sf_count_t total = 0;
        bool tooLong = false;
        while (total < claimed) {
            if (total == capacity) {
                if (capacity == maxFrames) {
                    tooLong = true;
                    break;
                }
                sf_count_t grown = capacity * 2 < maxFrames ? capacity * 2 : maxFrames;
                short* more = static_cast<short*>(realloc(samples, size_t(grown * bytesPerFrame)));
                if (!more) {
                    tooLong = true;
                    break;
                }
                samples = more;
                capacity = grown;
            }
            sf_count_t want = capacity - total;
            if (want > claimed - total) want = claimed - total;
            sf_count_t got = sf_readf_short(f, samples + total * info.channels, want);
            if (got <= 0) break;
            total += got;
        }
        if (tooLong || total == 0 || sf_error(f) != SF_ERR_NO_ERROR) break;
        *outDataSize = ALsizei(total * bytesPerFrame);
        *outDataFormat = info.channels > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        *outSampleRate = ALsizei(info.samplerate);
        ok = true;
    } while (false);
    sf_close(f);
    if (!ok) {
        free(samples);
        return nullptr;
    }
    return samples;
}

void* CDGetOpenALAudioData(const char* path, ALsizei* outDataSize, ALenum* outDataFormat,
                           ALsizei* outSampleRate) {
    if (!path || !*path) return nullptr;
    std::string ext = extensionOf(path);
    if (ext.empty() || equalsNoCase(ext, "wav"))
        return CDloadWaveAudioData(path, outDataSize, outDataFormat, outSampleRate);
    return CDloadCafAudioData(path, outDataSize, outDataFormat, outSampleRate);
}
