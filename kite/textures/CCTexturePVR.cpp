/*
 * Loads a PVR texture file, in the v2 or v3 header layout and optionally packed as .ccz or gzip,
 * into a GL texture with all of its mipmap levels. initWithContentsOfFile reads or inflates the
 * bytes. unpackPVRData tries the v2 layout and then the v3 one; each fills the format, size, alpha
 * flag and the m_asMipmaps entries, which point into the file buffer. createGLTexture uploads
 * those levels, so it has to run before the buffer is freed at the end of initWithContentsOfFile.
 * Any failure releases the object.
 */
#include "kite/textures/CCTexturePVR.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kite/CCConfiguration.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/support/zip_support/ZipUtils.h"

namespace kite {

namespace {

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

// Indexes kFormats, so the rows of kFormats must stay in the same order as these names.
enum FormatRow {
    kBGRA8888,
    kRGBA8888,
    kRGBA4444,
    kRGBA5551,
    kRGB565,
    kRGB888,
    kA8,
    kL8,
    kLA88,
    kPVRTC2RGB,
    kPVRTC2RGBA,
    kPVRTC4RGB,
    kPVRTC4RGBA,
};

// BGRA goes up with BGRA as its internal format too: the BGRA8888 extension
// takes no other.
const ccPVRTexturePixelFormatInfo kFormats[] = {
    {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true, kCCTexture2DPixelFormat_RGBA4444},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true, kCCTexture2DPixelFormat_RGB5A1},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false, kCCTexture2DPixelFormat_RGB565},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false, kCCTexture2DPixelFormat_RGB888},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_A8},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_I8},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true, kCCTexture2DPixelFormat_AI88},
    {0x8C01, 0xFFFFFFFF, 0xFFFFFFFF, 2, true, false, kCCTexture2DPixelFormat_PVRTC2},
    {0x8C03, 0xFFFFFFFF, 0xFFFFFFFF, 2, true, true, kCCTexture2DPixelFormat_PVRTC2},
    {0x8C00, 0xFFFFFFFF, 0xFFFFFFFF, 4, true, false, kCCTexture2DPixelFormat_PVRTC4},
    {0x8C02, 0xFFFFFFFF, 0xFFFFFFFF, 4, true, true, kCCTexture2DPixelFormat_PVRTC4},
};

// Maps the low byte of the v2 flags word. PVRTC maps only to the alpha rows, so a v2 file takes
// its alpha from the header mask instead.
const ccPVRTexturePixelFormatInfo* V2Format(uint32_t type) {
    switch (type) {
        case 0x1A: return &kFormats[kBGRA8888];
        case 0x12: return &kFormats[kRGBA8888];
        case 0x10: return &kFormats[kRGBA4444];
        case 0x11: return &kFormats[kRGBA5551];
        case 0x13: return &kFormats[kRGB565];
        case 0x15: return &kFormats[kRGB888];
        case 0x1B: return &kFormats[kA8];
        case 0x16: return &kFormats[kL8];
        case 0x17: return &kFormats[kLA88];
        case 0x18: return &kFormats[kPVRTC2RGBA];
        case 0x19: return &kFormats[kPVRTC4RGBA];
        default: return nullptr;
    }
}

// Channel letters in the low four bytes, bits per channel in the high four.
constexpr uint64_t V3(char c0, char c1, char c2, char c3, unsigned b0, unsigned b1, unsigned b2, unsigned b3) {
    // For example, V3('r','g','b','a',8,8,8,8) puts 'r' in the lowest byte and the first 8 at bit
    // 32. This matches how unpackPVRv3Data assembles header bytes 8 to 15.
    return static_cast<uint64_t>(static_cast<unsigned char>(c0)) | static_cast<uint64_t>(static_cast<unsigned char>(c1)) << 8 |
           static_cast<uint64_t>(static_cast<unsigned char>(c2)) << 16 |
           static_cast<uint64_t>(static_cast<unsigned char>(c3)) << 24 | static_cast<uint64_t>(b0) << 32 |
           static_cast<uint64_t>(b1) << 40 | static_cast<uint64_t>(b2) << 48 | static_cast<uint64_t>(b3) << 56;
}

const ccPVRTexturePixelFormatInfo* V3Format(uint64_t format) {
    struct Entry {
        uint64_t code;
        FormatRow row;
    };
    static const Entry kEntries[] = {
        {V3('b', 'g', 'r', 'a', 8, 8, 8, 8), kBGRA8888}, {V3('r', 'g', 'b', 'a', 8, 8, 8, 8), kRGBA8888},
        {V3('r', 'g', 'b', 'a', 4, 4, 4, 4), kRGBA4444}, {V3('r', 'g', 'b', 'a', 5, 5, 5, 1), kRGBA5551},
        {V3('r', 'g', 'b', 0, 5, 6, 5, 0), kRGB565},     {V3('r', 'g', 'b', 0, 8, 8, 8, 0), kRGB888},
        {V3('a', 0, 0, 0, 8, 0, 0, 0), kA8},             {V3('l', 0, 0, 0, 8, 0, 0, 0), kL8},
        {V3('l', 'a', 0, 0, 8, 8, 0, 0), kLA88},
    };
    // A linear search. The table has no PVRTC entry, so a v3 PVRTC file finds no format.
    for (const Entry& e : kEntries)
        if (e.code == format) return &kFormats[e.row];
    return nullptr;
}

// Reads a little-endian word byte by byte, so neither host byte order nor alignment matters.
uint32_t Word(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Zero is not counted as a power of two.
bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Bytes of one level of the size in the format: blocks of 4 x 4 (PVRTC4) or
// 8 x 4 (PVRTC2) pixels, at least 2 x 2 of them; single pixels otherwise.
uint64_t LevelBytes(const ccPVRTexturePixelFormatInfo* info, uint32_t width, uint32_t height) {
    // Worked examples: PVRTC4 64x64 gives 16x16 blocks, 16*4/8 = 8 bytes each, 2048 in all. PVRTC2
    // 64x64 gives 8x16 blocks, 32*2/8 = 8 bytes each, 1024 in all.
    uint64_t blockSize = 1, widthBlocks = width, heightBlocks = height;
    if (info->ccPixelFormat == kCCTexture2DPixelFormat_PVRTC4) {
        blockSize = 16;
        widthBlocks = width / 4;
        heightBlocks = height / 4;
    } else if (info->ccPixelFormat == kCCTexture2DPixelFormat_PVRTC2) {
        blockSize = 32;
        widthBlocks = width / 8;
        heightBlocks = height / 4;
    }
    // Small levels round up to 2 x 2 blocks, so a PVRTC4 4x4 level still counts 8*2*2 = 32 bytes.
    widthBlocks = std::max<uint64_t>(widthBlocks, 2);
    heightBlocks = std::max<uint64_t>(heightBlocks, 2);
    // For uncompressed formats the block is one pixel: RGBA8888 at 4x2 gives 1*32/8*4*2 = 32
    // bytes.
    return blockSize * info->bpp / 8 * widthBlocks * heightBlocks;
}

// The configuration knows the IMG extension only; Mesa offers BGRA uploads
// through the EXT one.
bool BGRAUnsupported(const ccPVRTexturePixelFormatInfo* info) {
    // Only the BGRA row is ever checked; every other format passes.
    if (info != &kFormats[kBGRA8888]) return false;
    CCConfiguration* configuration = CCConfiguration::sharedConfiguration();
    return !configuration->supportsBGRA8888() &&
           !configuration->checkForGLExtension("GL_EXT_texture_format_BGRA8888");
}

}  // namespace

// Zeroed so the level count, pointers and lengths start clear before any parse.
CCTexturePVR::CCTexturePVR() { std::memset(m_asMipmaps, 0, sizeof m_asMipmaps); }

CCTexturePVR::~CCTexturePVR() {
    // With m_bRetainName set, the GL name outlives this object and is not deleted here.
    if (m_uName && !m_bRetainName) ccGLDeleteTexture(m_uName);
}

// initWithContentsOfFile has already released the object on failure, so there is nothing to free
// here.
CCTexturePVR* CCTexturePVR::create(const char* path) {
    CCTexturePVR* pvr = new CCTexturePVR();
    if (!pvr->initWithContentsOfFile(path)) return nullptr;
    pvr->autorelease();
    return pvr;
}

bool CCTexturePVR::unpackPVRv2Data(const unsigned char* data, unsigned long length) {
    constexpr unsigned long kHeader = 52;
    // The v2 header is 52 bytes long and carries its tag at byte 44.
    if (length < kHeader || std::memcmp(data + 44, "PVR!", 4) != 0) return false;
    const uint32_t height = Word(data + 4);
    const uint32_t width = Word(data + 8);
    const uint32_t flags = Word(data + 16);
    const uint32_t alphaMask = Word(data + 40);
    // Checked only on devices without NPOT support.
    if (!CCConfiguration::sharedConfiguration()->supportsNPOT() && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))) {
        CCLog(kLogError, "kite: ERROR: Loading an NPOT texture (%ux%u) but is not supported on this device", width,
              height);
        return false;
    }
    const ccPVRTexturePixelFormatInfo* info = V2Format(flags & 0xFF);
    if (!info) {
        CCLog(kLogError, "kite: WARNING: Unsupported PVR Pixel Format: 0x%02X. Re-encode it with a OpenGL pixel format variant",
              flags & 0xFF);
        return false;
    }
    if (BGRAUnsupported(info)) {
        CCLog(kLogError, "TexturePVR: BGRA8888 not supported on this device");
        return false;
    }
    m_pPixelFormatInfo = info;
    // Any nonzero alpha mask marks the texture as having alpha.
    m_bHasAlpha = alphaMask != 0;
    m_uWidth = width;
    m_uHeight = height;
    // A data length beyond the file is cut to the file.
    const uint64_t dataLength = std::min<uint64_t>(Word(data + 20), length - kHeader);
    uint64_t dataOffset = 0;
    uint32_t w = width, h = height;
    // The number of levels comes from the data length, not from the header. For example, an 8x8
    // PVRTC4 file with 128 data bytes gives four levels of 32 bytes each, at 8x8, 4x4, 2x2 and
    // 1x1.
    while (dataOffset < dataLength) {
        if (m_uNumberOfMipmaps >= CC_PVRMIPMAP_MAX) {
            KITE_ASSERT(m_uNumberOfMipmaps < CC_PVRMIPMAP_MAX,
                        "TexturePVR: Maximum number of mipmaps reached. Increase the CC_PVRMIPMAP_MAX value");
            return false;
        }
        // The last level can be cut short by the end of the data; createGLTexture rejects
        // uncompressed levels that are too short.
        const uint64_t packet = std::min(LevelBytes(info, w, h), dataLength - dataOffset);
        m_asMipmaps[m_uNumberOfMipmaps].address = data + kHeader + dataOffset;
        m_asMipmaps[m_uNumberOfMipmaps].len = static_cast<unsigned int>(packet);
        ++m_uNumberOfMipmaps;
        dataOffset += packet;
        // Each side halves but never drops below 1.
        w = std::max<uint32_t>(w >> 1, 1);
        h = std::max<uint32_t>(h >> 1, 1);
    }
    return true;
}

bool CCTexturePVR::unpackPVRv3Data(const unsigned char* data, unsigned long length) {
    constexpr unsigned long kHeader = 52;
    // This needs at least the 52-byte v3 header and its tag at byte 0.
    if (length <= 51 || std::memcmp(data, "PVR\x03", 4) != 0) return false;
    uint64_t format = 0;
    // Assembles bytes 8 to 15 with byte 8 lowest, which is the layout V3 builds.
    for (int i = 7; i >= 0; --i) format = (format << 8) | data[8 + i];
    const ccPVRTexturePixelFormatInfo* info = V3Format(format);
    if (!info) {
        CCLog(kLogError, "kite: WARNING: unsupported pvr pixelformat: %llx", static_cast<unsigned long long>(format));
        return false;
    }
    if (BGRAUnsupported(info)) {
        CCLog(kLogError, "TexturePVR: BGRA8888 not supported on this device");
        return false;
    }
    m_pPixelFormatInfo = info;
    // In v3 the alpha flag comes from the format row.
    m_bHasAlpha = info->alpha;
    const uint32_t height = Word(data + 24);
    const uint32_t width = Word(data + 28);
    const uint32_t levels = Word(data + 44);
    const uint32_t metadata = Word(data + 48);
    // Here the level count is read from the header, so it is checked against the capacity of the
    // array.
    if (levels > CC_PVRMIPMAP_MAX) {
        KITE_ASSERT(levels <= CC_PVRMIPMAP_MAX,
                    "TexturePVR: Maximum number of mimpaps reached. Increate the CC_PVRMIPMAP_MAX value");
        return false;
    }
    // The sum is done in 64 bits, so a huge metadata size cannot wrap past the check.
    if (static_cast<uint64_t>(kHeader) + metadata > length) {
        KITE_ASSERT(false, "CCTexurePVR: Invalid lenght");
        return false;
    }
    m_uWidth = width;
    m_uHeight = height;
    const unsigned char* start = data + kHeader + metadata;
    // This cannot underflow because of the check above.
    const uint64_t dataLength = length - kHeader - metadata;
    uint64_t dataOffset = 0;
    uint32_t w = width, h = height;
    // A header with zero levels parses as success with no mipmaps.
    for (uint32_t i = 0; i < levels; ++i) {
        // Every counted level needs bytes of its own.
        if (dataOffset >= dataLength) {
            KITE_ASSERT(dataOffset < dataLength, "CCTexurePVR: Invalid lenght");
            // The levels already filled are dropped by setting the count back to 0.
            m_uNumberOfMipmaps = 0;
            return false;
        }
        const uint64_t packet = std::min(LevelBytes(info, w, h), dataLength - dataOffset);
        m_asMipmaps[i].address = start + dataOffset;
        m_asMipmaps[i].len = static_cast<unsigned int>(packet);
        dataOffset += packet;
        w = std::max<uint32_t>(w >> 1, 1);
        h = std::max<uint32_t>(h >> 1, 1);
    }
    m_uNumberOfMipmaps = levels;
    return true;
}

bool CCTexturePVR::unpackPVRData(const unsigned char* data, unsigned long length) {
    // Reset so that a failed or repeated parse leaves nothing from an earlier one.
    m_uNumberOfMipmaps = 0;
    m_uWidth = m_uHeight = 0;
    m_pPixelFormatInfo = nullptr;
    m_bHasAlpha = false;
    if (!data) return false;
    bool read = unpackPVRv2Data(data, length);
    if (!read) {
        // The v2 parser may have filled levels before it failed.
        m_uNumberOfMipmaps = 0;
        m_pPixelFormatInfo = nullptr;
        read = unpackPVRv3Data(data, length);
    }
    // A picture without pixels is no texture: a side of 0 would divide every
    // texture coordinate made from it by zero.
    if (read && (m_uWidth == 0 || m_uHeight == 0)) {
        CCLog(kLogError, "TexturePVR: a %ux%u picture has no pixels", m_uWidth, m_uHeight);
        m_uNumberOfMipmaps = 0;
        m_pPixelFormatInfo = nullptr;
        return false;
    }
    return read;
}

bool CCTexturePVR::createGLTexture() {
    // With no levels there is nothing to upload and no GL name is made; this still counts as
    // success.
    if (m_uNumberOfMipmaps == 0) return true;
    // A name from an earlier upload is replaced.
    if (m_uName) ccGLDeleteTexture(m_uName);
    // Rows need not be padded to 4 bytes; an RGB888 level 1 pixel wide has 3-byte rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &m_uName);
    ccGLBindTexture2D(m_uName);
    // Mipmap filtering is chosen only when more than one level exists.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_uNumberOfMipmaps == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Clears errors left over from earlier calls, so the check after each upload sees only that
    // upload's error.
    while (glGetError() != GL_NO_ERROR) {
    }
    uint32_t w = m_uWidth, h = m_uHeight;
    const ccPVRTexturePixelFormatInfo* info = m_pPixelFormatInfo;
    for (unsigned int i = 0; i < m_uNumberOfMipmaps; ++i) {
        // Uncompressed levels must hold all their pixels: GL reads that many.
        if (!info->compressed && m_asMipmaps[i].len < static_cast<uint64_t>(w) * h * info->bpp / 8) {
            CCLog(kLogError, "TexturePVR: level %u holds %u bytes, fewer than its %ux%u pixels", i, m_asMipmaps[i].len, w,
                  h);
            return false;
        }
        if (info->compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), info->internalFormat, static_cast<GLsizei>(w),
                                   static_cast<GLsizei>(h), 0, static_cast<GLsizei>(m_asMipmaps[i].len),
                                   m_asMipmaps[i].address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(info->internalFormat),
                         static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, info->format, info->type,
                         m_asMipmaps[i].address);
        }
        const GLenum err = glGetError();
        if (err != GL_NO_ERROR) {
            CCLog(kLogError, "TexturePVR: Error uploading compressed texture level: %u . glError: 0x%04X", i, err);
            return false;
        }
        // The sizes halve level by level, the same way as in the unpack loops.
        w = std::max<uint32_t>(w >> 1, 1);
        h = std::max<uint32_t>(h >> 1, 1);
    }
    return true;
}

bool CCTexturePVR::initWithContentsOfFile(const char* path) {
    std::string lower = path ? path : "";
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    unsigned char* bytes = nullptr;
    long length = 0;
    bool mallocated = true;
    // The test matches anywhere in the lower-cased path, not only at its end.
    if (lower.find(".ccz") != std::string::npos) {
        length = ZipUtils::ccInflateCCZFile(path, &bytes);
    } else if (lower.find(".gz") != std::string::npos) {
        length = ZipUtils::ccInflateGZipFile(path, &bytes);
    } else {
        unsigned long size = 0;
        bytes = CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &size);
        // -1 marks a file that could not be read.
        length = bytes ? static_cast<long>(size) : -1;
        mallocated = false;
    }
    // Inflated buffers are freed with free(); the file utilities' buffer is freed with delete[].
    auto freeBytes = [&] {
        if (mallocated) std::free(bytes);
        else delete[] bytes;
        bytes = nullptr;
    };
    bool ok = length >= 0 && bytes && unpackPVRData(bytes, static_cast<unsigned long>(length));
    if (!ok) {
        CCLog(kLogError, "TexturePVR: cannot read %s", path ? path : "");
    } else if (m_pPixelFormatInfo->compressed && !CCConfiguration::sharedConfiguration()->supportsPVRTC()) {
        CCLog(kLogMaintance, "TexturePVR: %s holds PVRTC levels, which this device cannot show", path);
        ok = false;
    } else {
        ok = createGLTexture();
    }
    freeBytes();
    for (ccPVRMipmap& level : m_asMipmaps) level.address = nullptr;  // they pointed into the file
    // release() ends the object, so a caller that gets false must not touch it again; create
    // relies on this.
    if (!ok) release();
    return ok;
}

}  // namespace kite
