// CCTexture2D: one GL ES 2.0 texture with its pixel format, sizes, shader and
// name, made from a decoded image, raw pixels, rendered text, raw PVRTC data
// or a PVR file. Textures live on the main thread, where the context is.
//
// A texture made from a picture with alpha may carry a pick bitmap: one bit
// per 20 x 20-pixel cell, set where a sampled pixel has alpha above 5.
//
//        col 0   col 1  ...  col w/20      (w/20 + 1 columns, h/20 + 1 rows)
//   row 0 bit 0   bit 1  ...               bit n in byte n / 8, mask 1 << n % 8
//   row 1 bit w/20+1 ...
//
// Rows count from the first row of the image data. Pixels are sampled at
// index steps of 73, 57, 59, 41, 47 (repeating): an opaque pixel the steps
// miss does not count. Whether a texture gets a bitmap follows the
// director's pixel-pick mode and match keys (IsNeedHitSampling).
//
// The premultiplied-alpha flag is carried from the image as it is; the
// texture never multiplies. Decoded pictures always have alpha, so they take
// the default alpha format; RGB565 is for images without alpha.
//
// Failed initWithImage and initWithPVRTCData release the texture: the caller
// must not use it afterwards.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/platform/CCImage.h"
#include "kite/textures/CCTextureBase.h"

namespace kite {

class CCGLProgram;

// A fixed underlying type: scripts hand in any integer as a format, and an
// unknown one must still be a value of the type (to be refused as such).
enum CCTexture2DPixelFormat : int {
    kCCTexture2DPixelFormat_RGBA8888 = 0,
    kCCTexture2DPixelFormat_RGB888 = 1,
    kCCTexture2DPixelFormat_RGB565 = 2,
    kCCTexture2DPixelFormat_A8 = 3,
    kCCTexture2DPixelFormat_I8 = 4,
    kCCTexture2DPixelFormat_AI88 = 5,
    kCCTexture2DPixelFormat_RGBA4444 = 6,
    kCCTexture2DPixelFormat_RGB5A1 = 7,
    kCCTexture2DPixelFormat_PVRTC4 = 8,
    kCCTexture2DPixelFormat_PVRTC2 = 9,
    kCCTexture2DPixelFormat_Default = kCCTexture2DPixelFormat_RGBA8888,
};

struct ccTexParams {
    GLuint minFilter;
    GLuint magFilter;
    GLuint wrapS;
    GLuint wrapT;
};

// Bits per pixel of a format; -1 (and an assertion line) for an unknown one.
int bitsPerPixelForFormat(CCTexture2DPixelFormat format);

// An integer pixel rectangle, right and bottom exclusive.
class Box {
public:
    Box() = default;
    Box(int l, int t, int r, int b);
    virtual ~Box() = default;
    int getWidth() const { return right - left; }
    int getHeight() const { return bottom - top; }

    int left = 0;
    int top = 0;
    int right = 1;
    int bottom = 1;
};

// A view of pixel bytes (not owned) with their format and row pitch in pixels.
class PixelBox : public Box {
public:
    KITE_MEM_POOL_DECLARE();

    PixelBox() = default;
    PixelBox(int width, int height, CCTexture2DPixelFormat format, void* pixels);

    size_t getPixelSize() const;
    size_t getConsecutiveSize() const { return static_cast<size_t>(getWidth()) * getHeight() * getPixelSize(); }
    size_t getPitch() const { return static_cast<size_t>(getWidth()) * getPixelSize(); }
    unsigned char* getColourAt(int x, int y) const;
    PixelBox getSubVolume(const Box& inner) const;
    void setConsecutive() { rowPitch = static_cast<size_t>(getWidth()); }

    void* data = nullptr;
    CCTexture2DPixelFormat format = kCCTexture2DPixelFormat_Default;
    size_t rowPitch = 0;
};

class CCTexture2D : public CCTextureBase {
public:
    KITE_MEM_POOL_DECLARE();

    CCTexture2D();
    ~CCTexture2D() override;

    // Uploads the pixels (null leaves the texture uninitialised); true.
    bool initWithData(const void* data, CCTexture2DPixelFormat format, unsigned int pixelsWide,
                      unsigned int pixelsHigh, const CCSize& contentSize);
    // False, and the texture released, without image or when a side is above
    // the GL maximum.
    bool initWithImage(CCImage* image);
    // The same with `alphaFormat` in place of the default alpha format, for
    // a picture whose channels are data and must keep their 8 bits
    // (kCCTexture2DPixelFormat_RGBA8888) whatever a script set as default.
    bool initWithImage(CCImage* image, CCTexture2DPixelFormat alphaFormat);
    bool initWithString(const char* text, const char* fontName, float fontSize);
    bool initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                        int hAlignment, int vAlignment, int fontWeight = 0);
    // The text in the definition's font, box, alignment, fill colour and
    // weight, with its shadow and stroke where the definition switches them
    // on. False when no picture can be made, and for an alignment outside
    // 0..2 (logged).
    bool initWithString(const char* text, const ccFontDefinition& definition);
    // False, and the texture released, without PVRTC support.
    bool initWithPVRTCData(const void* data, int level, int bpp, bool hasAlpha, int length,
                           CCTexture2DPixelFormat pixelFormat);
    bool initWithPVRFile(const char* path);

    virtual CCTexture2DPixelFormat getPixelFormat() { return m_ePixelFormat; }
    unsigned int getPixelsWide() override { return m_uPixelsWide; }
    unsigned int getPixelsHigh() override { return m_uPixelsHigh; }
    GLuint getName() override { return m_uName; }
    virtual GLfloat getMaxS() { return m_fMaxS; }
    virtual void setMaxS(GLfloat maxS) { m_fMaxS = maxS; }
    virtual GLfloat getMaxT() { return m_fMaxT; }
    virtual void setMaxT(GLfloat maxT) { m_fMaxT = maxT; }
    CCSize getContentSize() override;
    virtual CCGLProgram* getShaderProgram() { return m_pShaderProgram; }
    virtual void setShaderProgram(CCGLProgram* program);

    const CCSize& getContentSizeInPixels() const { return m_tContentSize; }
    bool hasPremultipliedAlpha() override { return m_bHasPremultipliedAlpha; }
    bool hasMipmaps() const { return m_bHasMipmaps; }
    void SetTextureName(const std::string& name) { m_strTextureName = name; }
    const std::string& getTextureName() const { return m_strTextureName; }
    unsigned int bitsPerPixelForFormat() const;
    static unsigned int bitsPerPixelForFormat(CCTexture2DPixelFormat format);
    const char* stringForFormat() const;
    std::string description() const;
    unsigned int getTextureSize() const;
    void releaseData(void* data) { std::free(data); }
    void* keepData(void* data, unsigned int) { return data; }

    void setTexParameters(const ccTexParams& params);
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    void generateMipmap();

    void drawAtPoint(const CCPoint& point);
    void drawInRect(const CCRect& rect);

    bool IsNeedHitSampling() const;
    void initHitSampling(const unsigned char* rgba, unsigned int width, unsigned int height);
    bool hitTest(unsigned int x, unsigned int y) override;
    const unsigned char* getHitBitmap() const { return m_pHitBitmap; }

    // A pixel box of the texture's size and format over a new buffer the
    // caller frees with delete[].
    PixelBox allocateBuffer() const;
    bool download(const PixelBox& box);
    void upload(const PixelBox& box, const Box& destination) {
        (void)box;
        (void)destination;
    }

    static void setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format);
    static CCTexture2DPixelFormat defaultAlphaPixelFormat();
    static void PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    static bool PVRImagesHavePremultipliedAlpha();

private:
    bool initPremultipliedATextureWithImage(CCImage* image, unsigned int width, unsigned int height,
                                            CCTexture2DPixelFormat alphaFormat);
    void drawQuad(const GLfloat vertices[8]);

    bool m_bPVRHaveAlphaPremultiplied = true;
    CCTexture2DPixelFormat m_ePixelFormat = kCCTexture2DPixelFormat_Default;
    unsigned int m_uPixelsWide = 0;
    unsigned int m_uPixelsHigh = 0;
    GLuint m_uName = 0;
    GLfloat m_fMaxS = 0;
    GLfloat m_fMaxT = 0;
    CCSize m_tContentSize;
    unsigned char* m_pHitBitmap = nullptr;
    unsigned int m_uHitWidth = 0;
    unsigned int m_uHitHeight = 0;
    bool m_bHasPremultipliedAlpha = false;
    bool m_bHasMipmaps = false;
    CCGLProgram* m_pShaderProgram = nullptr;
    std::string m_strTextureName;
};

}  // namespace kite
