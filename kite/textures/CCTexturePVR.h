// CCTexturePVR: a PowerVR container file (the version 2 header tagged "PVR!"
// or the version 3 header), plain or packed as ".ccz" or ".gz", made into
// one GL texture with all its mipmap levels.
//
// The header readers and the level walk work on bytes in memory and touch no
// GL (unpackPVRData), so a file's levels can be read without a context.
// Level tables hold at most 16 entries: a version 2 file whose data would
// make a 17th level, or a version 3 file that counts more than 16 levels or
// whose levels run past its bytes, is refused. A version 2 data length
// beyond the file is cut to the file.
//
// PVRTC levels need the device's PVRTC support; without it (llvmpipe has
// none) such a file is refused before any GL call, with a log line naming
// it. Version 3 files never carry PVRTC here.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCObject.h"
#include "kite/textures/CCTexture2D.h"

namespace kite {

constexpr unsigned int CC_PVRMIPMAP_MAX = 16;

struct ccPVRMipmap {
    const unsigned char* address;
    unsigned int len;
};

struct ccPVRTexturePixelFormatInfo {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    uint32_t bpp;
    bool compressed;
    bool alpha;
    CCTexture2DPixelFormat ccPixelFormat;
};

class CCTexturePVR : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    CCTexturePVR();
    ~CCTexturePVR() override;

    // Autoreleased, or null when the file does not load.
    static CCTexturePVR* create(const char* path);
    static CCTexturePVR* pvrTextureWithContentsOfFile(const char* path) { return create(path); }
    // Whether the texture was made; on failure the object releases itself.
    bool initWithContentsOfFile(const char* path);

    // Reads the header and walks the levels of a file held in memory (which
    // must outlive the level table); no GL. False for a file neither reader
    // accepts.
    bool unpackPVRData(const unsigned char* data, unsigned long length);

    GLuint getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }
    CCTexture2DPixelFormat getFormat() const { return m_pPixelFormatInfo ? m_pPixelFormatInfo->ccPixelFormat : kCCTexture2DPixelFormat_Default; }
    const ccPVRTexturePixelFormatInfo* getFormatInfo() const { return m_pPixelFormatInfo; }
    bool hasAlpha() const { return m_bHasAlpha; }
    unsigned int getNumberOfMipmaps() const { return m_uNumberOfMipmaps; }
    const ccPVRMipmap& getMipmap(unsigned int level) const { return m_asMipmaps[level]; }
    void setRetainName(bool retain) { m_bRetainName = retain; }

private:
    bool unpackPVRv2Data(const unsigned char* data, unsigned long length);
    bool unpackPVRv3Data(const unsigned char* data, unsigned long length);
    bool createGLTexture();

    ccPVRMipmap m_asMipmaps[CC_PVRMIPMAP_MAX];
    unsigned int m_uNumberOfMipmaps = 0;
    unsigned int m_uWidth = 0;
    unsigned int m_uHeight = 0;
    GLuint m_uName = 0;
    bool m_bHasAlpha = false;
    bool m_bRetainName = false;
    const ccPVRTexturePixelFormatInfo* m_pPixelFormatInfo = nullptr;
};

}  // namespace kite
