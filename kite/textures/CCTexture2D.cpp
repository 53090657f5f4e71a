/*
 * Creates and draws OpenGL 2D textures from raw pixel data, decoded images, rendered text and PVR
 * data, and can answer pixel hit tests. Each init path first works out a pixel format, converts
 * the pixels with Convert where needed and uploads them through initWithData, which records the
 * sizes, the texture-coordinate limits and a shader. Two file-level settings (the default alpha
 * format and whether PVR images count as premultiplied) are shared by all textures and read when a
 * texture is made. A coarse hit bitmap, built from the alpha of RGBA pixels during image init, is
 * what hitTest later reads.
 */
#include "kite/textures/CCTexture2D.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "kite/CCConfiguration.h"
#include "kite/CCDirector.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/support/CCPointMath.h"
#include "kite/textures/CCTexturePVR.h"

namespace kite {

namespace {

// Used by every init that is given no format of its own; RGBA images get it, while images without
// alpha always go up as RGB565.
CCTexture2DPixelFormat g_defaultAlphaPixelFormat = kCCTexture2DPixelFormat_Default;
// Copied into m_bHasPremultipliedAlpha by both PVR paths when the texture is made, so changing it
// affects only textures made afterwards.
bool g_PVRHaveAlphaPremultiplied = false;

// Bytes one pixel takes in the upload (RGB888 goes up as three bytes, though
// its format counts 32 bits); 0 for the compressed formats.
unsigned int UploadBytesPerPixel(CCTexture2DPixelFormat format) {
    // Sizes the rows for the unpack alignment test in initWithData; a 0 there forces byte
    // alignment.
    switch (format) {
        case kCCTexture2DPixelFormat_RGBA8888: return 4;
        case kCCTexture2DPixelFormat_RGB888: return 3;
        case kCCTexture2DPixelFormat_RGB565:
        case kCCTexture2DPixelFormat_AI88:
        case kCCTexture2DPixelFormat_RGBA4444:
        case kCCTexture2DPixelFormat_RGB5A1: return 2;
        case kCCTexture2DPixelFormat_A8:
        case kCCTexture2DPixelFormat_I8: return 1;
        default: return 0;
    }
}

// Maps a format to the GL format and component type for glTexImage2D; false for PVRTC and unknown
// values, which initWithData asserts on and does not upload.
bool UploadFormat(CCTexture2DPixelFormat format, GLenum* glFormat, GLenum* type) {
    switch (format) {
        case kCCTexture2DPixelFormat_RGBA8888: *glFormat = GL_RGBA; *type = GL_UNSIGNED_BYTE; return true;
        case kCCTexture2DPixelFormat_RGB888: *glFormat = GL_RGB; *type = GL_UNSIGNED_BYTE; return true;
        case kCCTexture2DPixelFormat_RGB565: *glFormat = GL_RGB; *type = GL_UNSIGNED_SHORT_5_6_5; return true;
        case kCCTexture2DPixelFormat_A8: *glFormat = GL_ALPHA; *type = GL_UNSIGNED_BYTE; return true;
        case kCCTexture2DPixelFormat_I8: *glFormat = GL_LUMINANCE; *type = GL_UNSIGNED_BYTE; return true;
        case kCCTexture2DPixelFormat_AI88: *glFormat = GL_LUMINANCE_ALPHA; *type = GL_UNSIGNED_BYTE; return true;
        case kCCTexture2DPixelFormat_RGBA4444: *glFormat = GL_RGBA; *type = GL_UNSIGNED_SHORT_4_4_4_4; return true;
        case kCCTexture2DPixelFormat_RGB5A1: *glFormat = GL_RGBA; *type = GL_UNSIGNED_SHORT_5_5_5_1; return true;
        default: return false;
    }
}

const char* FormatText(CCTexture2DPixelFormat format) {
    // Indexed by the format's numeric value, so the order must match the enum; any value outside
    // 0..9 yields null.
    static const char* const kTexts[] = {"RGBA8888", "RGB888", "RGB565",   "A8",     "I8",
                                         "AI88",     "RGBA4444", "RGB5A1", "PVRTC4", "PVRTC2"};
    const int i = static_cast<int>(format);
    return i >= 0 && i < 10 ? kTexts[i] : nullptr;
}

// Zero is excluded; for 8, 8 & 7 is 0, so true, while for 12, 12 & 11 is 8, so false.
bool IsPowerOfTwo(unsigned int v) { return v != 0 && (v & (v - 1)) == 0; }

// The pixels of an RGBA or RGB image in the texture's format; null when the
// data can go up as it is.
std::unique_ptr<unsigned char[]> Convert(const unsigned char* in, size_t pixels, bool hasAlpha,
                                         CCTexture2DPixelFormat format) {
    // The source stride; initPremultipliedATextureWithImage always passes true, so four bytes a
    // pixel there.
    const size_t step = hasAlpha ? 4 : 3;
    std::unique_ptr<unsigned char[]> out;
    // Writes each 16-bit value in host byte order, which is the order GL reads packed short types.
    auto put16 = [&out](size_t i, unsigned v) {
        uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(out.get() + i * 2, &w, 2);
    };
    switch (format) {
        case kCCTexture2DPixelFormat_RGB565:
            out.reset(new unsigned char[pixels * 2]);
            for (size_t i = 0; i < pixels; ++i) {
                const unsigned char* p = in + i * step;
                // Keeps the top 5, 6 and 5 bits of red, green and blue; (255,128,0) gives
                // (31<<11)|(32<<5)|0 = 0xFC00.
                put16(i, ((p[0] >> 3u) << 11u) | ((p[1] >> 2u) << 5u) | (p[2] >> 3u));
            }
            break;
        case kCCTexture2DPixelFormat_RGBA4444:
            out.reset(new unsigned char[pixels * 2]);
            for (size_t i = 0; i < pixels; ++i) {
                const unsigned char* p = in + i * step;
                const unsigned a = hasAlpha ? p[3] : 255u;
                // Keeps the top 4 bits of each channel; an RGB source counts as fully opaque.
                put16(i, ((p[0] >> 4u) << 12u) | ((p[1] >> 4u) << 8u) | ((p[2] >> 4u) << 4u) | (a >> 4u));
            }
            break;
        case kCCTexture2DPixelFormat_RGB5A1:
            out.reset(new unsigned char[pixels * 2]);
            for (size_t i = 0; i < pixels; ++i) {
                const unsigned char* p = in + i * step;
                const unsigned a = hasAlpha ? p[3] : 255u;
                // Alpha keeps only its top bit, so any alpha of 128 or more becomes opaque and
                // anything less becomes clear.
                put16(i, ((p[0] >> 3u) << 11u) | ((p[1] >> 3u) << 6u) | ((p[2] >> 3u) << 1u) | (a >> 7u));
            }
            break;
        case kCCTexture2DPixelFormat_A8:
            out.reset(new unsigned char[pixels]);
            for (size_t i = 0; i < pixels; ++i) out[i] = hasAlpha ? in[i * step + 3] : 255;
            break;
        case kCCTexture2DPixelFormat_RGB888:
            // Three-byte sources already match the upload layout, so nothing is converted and null
            // is returned.
            if (!hasAlpha) break;
            out.reset(new unsigned char[pixels * 3]);
            for (size_t i = 0; i < pixels; ++i) std::memcpy(out.get() + i * 3, in + i * 4, 3);
            break;
        // RGBA8888, I8, AI88 and the compressed formats are uploaded without conversion.
        default:
            break;
    }
    return out;
}

// The image's alignment code for a horizontal (0 left, 1 centre, 2 right)
// and vertical (0 top, 1 centre, 2 bottom) alignment; false, asserted, for
// any other value.
bool TextAlignCode(int hAlignment, int vAlignment, CCImage::ETextAlign* code) {
    // Rows are chosen by the vertical alignment and columns by the horizontal one.
    static const int kCodes[3][3] = {{0x11, 0x13, 0x12}, {0x31, 0x33, 0x32}, {0x21, 0x23, 0x22}};
    if (vAlignment < 0 || vAlignment > 2 || hAlignment < 0 || hAlignment > 2) {
        KITE_ASSERT(false, "Not supported alignment format!");
        return false;
    }
    *code = static_cast<CCImage::ETextAlign>(kCodes[vAlignment][hAlignment]);
    return true;
}

}  // namespace

// RGB888 counts 32 bits here though it is uploaded as 3 bytes; unknown formats assert and give -1.
int bitsPerPixelForFormat(CCTexture2DPixelFormat format) {
    switch (format) {
        case kCCTexture2DPixelFormat_RGBA8888:
        case kCCTexture2DPixelFormat_RGB888: return 32;
        case kCCTexture2DPixelFormat_RGB565:
        case kCCTexture2DPixelFormat_AI88:
        case kCCTexture2DPixelFormat_RGBA4444:
        case kCCTexture2DPixelFormat_RGB5A1: return 16;
        case kCCTexture2DPixelFormat_A8:
        case kCCTexture2DPixelFormat_I8: return 8;
        case kCCTexture2DPixelFormat_PVRTC4: return 4;
        case kCCTexture2DPixelFormat_PVRTC2: return 2;
        default:
            KITE_ASSERT(false, "unrecognized pixel format");
            return -1;
    }
}

// ---- Box and PixelBox -------------------------------------------------------

Box::Box(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {
    // Width and height derived from the box are expected never to be negative.
    KITE_ASSERT(right >= left && bottom >= top, "box right >= left && bottom >= top failed");
}

// rowPitch is measured in pixels, not bytes, and starts as the full width.
PixelBox::PixelBox(int width, int height, CCTexture2DPixelFormat pixelFormat, void* pixels)
    : Box(0, 0, width, height), data(pixels), format(pixelFormat), rowPitch(static_cast<size_t>(width)) {}

size_t PixelBox::getPixelSize() const {
    // The PVRTC formats (4 and 2 bits) and unknown formats all give 0 bytes here.
    const int bits = bitsPerPixelForFormat(format);
    return bits > 0 ? static_cast<size_t>(bits) / 8 : 0;
}

unsigned char* PixelBox::getColourAt(int x, int y) const {
    // For RGBA8888 with rowPitch 10, pixel (2,3) lies 4 * (2 + 3 * 10) = 128 bytes past data.
    return static_cast<unsigned char*>(data) + getPixelSize() * (static_cast<size_t>(x) + y * rowPitch);
}

PixelBox PixelBox::getSubVolume(const Box& inner) const {
    // The inner box is given in the same coordinates as this one, hence the subtraction of this
    // box's own corner.
    PixelBox sub(inner.getWidth(), inner.getHeight(), format, getColourAt(inner.left - left, inner.top - top));
    // Keeping the parent's pitch makes each row of the sub-box step across a full parent row, not
    // just the sub-box width.
    sub.rowPitch = rowPitch;
    return sub;
}

// ---- CCTexture2D ------------------------------------------------------------

CCTexture2D::CCTexture2D() = default;

CCTexture2D::~CCTexture2D() {
    // Balances the retain done in setShaderProgram.
    if (m_pShaderProgram) m_pShaderProgram->release();
    delete[] m_pHitBitmap;
    // A zero name means no GL texture was ever generated or taken over.
    if (m_uName) ccGLDeleteTexture(m_uName);
}

void CCTexture2D::setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format) { g_defaultAlphaPixelFormat = format; }
CCTexture2DPixelFormat CCTexture2D::defaultAlphaPixelFormat() { return g_defaultAlphaPixelFormat; }
void CCTexture2D::PVRImagesHavePremultipliedAlpha(bool have) { g_PVRHaveAlphaPremultiplied = have; }
bool CCTexture2D::PVRImagesHavePremultipliedAlpha() { return g_PVRHaveAlphaPremultiplied; }

bool CCTexture2D::initWithData(const void* data, CCTexture2DPixelFormat format, unsigned int pixelsWide,
                               unsigned int pixelsHigh, const CCSize& contentSize) {
    // Rows start where GL expects them only when the row length is a
    // multiple of the alignment: 4 is safe just for rows of whole words.
    const unsigned int bytes = UploadBytesPerPixel(format);
    // Widened to 64 bits so that a huge width cannot wrap before the modulo; RGB888 at width 5
    // gives 15 bytes, so alignment 1, while RGBA8888 always gets 4.
    const bool wordRows = bytes != 0 && (static_cast<uint64_t>(pixelsWide) * bytes) % 4 == 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, wordRows ? 4 : 1);

    // Reuses an existing name, so re-initialising replaces the image in the same GL texture.
    if (!m_uName) glGenTextures(1, &m_uName);
    ccGLBindTexture2D(m_uName);
    // Linear filtering and edge clamping work for non-power-of-two sizes too, which this path
    // allows.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLenum glFormat = 0;
    GLenum type = 0;
    if (UploadFormat(format, &glFormat, &type)) {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat), static_cast<GLsizei>(pixelsWide),
                     static_cast<GLsizei>(pixelsHigh), 0, glFormat, type, data);
    } else {
        KITE_ASSERT(0, "NSInternalInconsistencyException");
    }

    m_tContentSize = contentSize;
    m_uPixelsWide = pixelsWide;
    m_uPixelsHigh = pixelsHigh;
    m_ePixelFormat = format;
    // The fraction of the texture the content fills; content 100 wide in 128 pixels gives 0.78125,
    // and a zero size gives 0 rather than dividing.
    m_fMaxS = pixelsWide ? contentSize.width / static_cast<float>(pixelsWide) : 0.0f;
    m_fMaxT = pixelsHigh ? contentSize.height / static_cast<float>(pixelsHigh) : 0.0f;
    // Reset here; initPremultipliedATextureWithImage sets it from the image afterwards, so that
    // assignment must stay after this call.
    m_bHasPremultipliedAlpha = false;
    m_bHasMipmaps = false;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
    return true;
}

bool CCTexture2D::initWithImage(CCImage* image) { return initWithImage(image, g_defaultAlphaPixelFormat); }

bool CCTexture2D::initWithImage(CCImage* image, CCTexture2DPixelFormat alphaFormat) {
    // Unlike the text inits, these failures call release() on this object before returning false.
    if (!image) {
        CCLog(kLogError, "CCTexture2D: cannot make a texture without an image");
        release();
        return false;
    }
    const unsigned int maxSize = static_cast<unsigned int>(CCConfiguration::sharedConfiguration()->getMaxTextureSize());
    const unsigned int width = image->getWidth();
    const unsigned int height = image->getHeight();
    // Either side past the configured GL maximum is refused; the bound is inclusive.
    if (width > maxSize || height > maxSize) {
        CCLog(kLogError, "CCTexture2D: Image (%u x %u) is bigger than the supported %u x %u", width, height, maxSize,
              maxSize);
        release();
        return false;
    }
    return initPremultipliedATextureWithImage(image, width, height, alphaFormat);
}

bool CCTexture2D::initPremultipliedATextureWithImage(CCImage* image, unsigned int width, unsigned int height,
                                                     CCTexture2DPixelFormat alphaFormat) {
    const CCSize size(static_cast<float>(width), static_cast<float>(height));
    const bool hasAlpha = image->hasAlpha();
    const unsigned char* pixels = image->getData();
    CCTexture2DPixelFormat format;
    if (hasAlpha) {
        format = alphaFormat;
        // The hit bitmap is built from the original RGBA bytes, before any conversion changes
        // their layout.
        if (pixels && IsNeedHitSampling()) initHitSampling(pixels, width, height);
    } else {
        // Images without alpha ignore alphaFormat and always go up as 16-bit RGB565.
        format = kCCTexture2DPixelFormat_RGB565;
    }
    // A decoded image holds four bytes a pixel, with or without alpha.
    std::unique_ptr<unsigned char[]> converted;
    if (pixels) converted = Convert(pixels, static_cast<size_t>(width) * height, true, format);
    // When Convert returns null the image's own bytes are uploaded; a null pixel pointer still
    // allocates an empty GL image of that size.
    initWithData(converted ? converted.get() : pixels, format, width, height, size);
    m_bHasPremultipliedAlpha = image->isPremultipliedAlpha();
    return true;
}

bool CCTexture2D::initWithString(const char* text, const char* fontName, float fontSize) {
    // No text box, horizontally centred and top-aligned.
    return initWithString(text, fontName, fontSize, CCSize(0, 0), 1, 0, 0);
}

bool CCTexture2D::initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                                 int hAlignment, int vAlignment, int fontWeight) {
    CCImage::ETextAlign align;
    // An alignment outside 0..2 fails before any image is made.
    if (!TextAlignCode(hAlignment, vAlignment, &align)) return false;
    // This name is what pixel-pick mode 2 matches its keys against.
    m_strTextureName = "front";
    CCImage image;
    (void)fontWeight;
    if (!image.initWithString(text, static_cast<int>(dimensions.width), static_cast<int>(dimensions.height),
                              align, fontName, static_cast<int>(fontSize))) {
        return false;
    }
    // Text images are sized by the rendered result, not by the requested box.
    return initPremultipliedATextureWithImage(&image, image.getWidth(), image.getHeight(), g_defaultAlphaPixelFormat);
}

namespace {
// A side of a text's box in whole pixels, 0 for none. A side past int's range
// (an infinite one too) is no limit, like 0 or a negative one: the image
// could not hold it anyway.
int TextBoxSide(float side) {
    return side > 0 && side < static_cast<float>(INT_MAX) ? static_cast<int>(side) : 0;
}
}  // namespace

bool CCTexture2D::initWithString(const char* text, const ccFontDefinition& definition) {
    CCImage::ETextAlign align;
    // Same alignment rule as the other text init: both values must be 0, 1 or 2.
    if (!TextAlignCode(definition.m_alignment, definition.m_vertAlignment, &align)) return false;
    m_strTextureName = "front";
    const ccFontShadow& shadow = definition.m_shadow;
    const ccFontStroke& stroke = definition.m_stroke;
    const ccColor3B& fill = definition.m_fontFillColor;
    CCImage image;
    if (!image.initWithStringShadowStroke(
            text, TextBoxSide(definition.m_dimensions.width), TextBoxSide(definition.m_dimensions.height),
            align, definition.m_fontName.c_str(),
            static_cast<float>(definition.m_fontSize), fill.r / 255.0f, fill.g / 255.0f, fill.b / 255.0f,
            shadow.m_shadowEnabled, shadow.m_shadowOffset.width, shadow.m_shadowOffset.height,
            shadow.m_shadowOpacity, shadow.m_shadowBlur, stroke.m_strokeEnabled, stroke.m_strokeColor.r / 255.0f,
            stroke.m_strokeColor.g / 255.0f, stroke.m_strokeColor.b / 255.0f, stroke.m_strokeSize,
            definition.m_fontWeight)) {
        return false;
    }
    return initPremultipliedATextureWithImage(&image, image.getWidth(), image.getHeight(), g_defaultAlphaPixelFormat);
}

bool CCTexture2D::initWithPVRTCData(const void* data, int level, int bpp, bool hasAlpha, int length,
                                    CCTexture2DPixelFormat pixelFormat) {
    // Fails, and releases this object, when the configuration reports no PVRTC support.
    if (!CCConfiguration::sharedConfiguration()->supportsPVRTC()) {
        CCLog(kLogError, "kite: WARNING: PVRTC images is not supported.");
        release();
        return false;
    }
    if (!m_uName) glGenTextures(1, &m_uName);
    ccGLBindTexture2D(m_uName);
    // Uses the mipmap filter only once m_bHasMipmaps is set; until then plain linear.
    setAntiAliasTexParameters();
    // Picks one of four compressed formats by alpha and by whether bpp is 2; every other bpp takes
    // the other pair's entry.
    const GLenum format = hasAlpha ? (bpp == 2 ? 0x8C03 : 0x8C02) : (bpp == 2 ? 0x8C01 : 0x8C00);
    // A square of length pixels at bpp bits each; 8 pixels at 2 bpp gives 16 bytes, raised to the
    // 32-byte floor below.
    GLsizei size = static_cast<GLsizei>(static_cast<int64_t>(length) * length * bpp / 8);
    if (size < 32) size = 32;
    glCompressedTexImage2D(GL_TEXTURE_2D, level, format, length, length, 0, size, data);
    // PVRTC data here is always square, so width and height are both length and the whole texture
    // is content.
    m_tContentSize = CCSize(static_cast<float>(length), static_cast<float>(length));
    m_uPixelsWide = m_uPixelsHigh = static_cast<unsigned int>(length);
    m_fMaxS = m_fMaxT = 1.0f;
    m_bHasPremultipliedAlpha = g_PVRHaveAlphaPremultiplied;
    m_ePixelFormat = pixelFormat;
    return true;
}

bool CCTexture2D::initWithPVRFile(const char* path) {
    CCTexturePVR* pvr = new CCTexturePVR();
    // The failing object is not released here.
    if (!pvr->initWithContentsOfFile(path)) return false;  // released itself
    // Set before the name is taken over and the PVR object is released.
    pvr->setRetainName(true);
    // Any earlier GL texture of this object is deleted so its name is not lost.
    if (m_uName) ccGLDeleteTexture(m_uName);
    m_uName = pvr->getName();
    m_fMaxS = m_fMaxT = 1.0f;
    m_uPixelsWide = pvr->getWidth();
    m_uPixelsHigh = pvr->getHeight();
    m_tContentSize = CCSize(static_cast<float>(m_uPixelsWide), static_cast<float>(m_uPixelsHigh));
    m_bHasPremultipliedAlpha = g_PVRHaveAlphaPremultiplied;
    m_ePixelFormat = pvr->getFormat();
    // More than one level counts as mipmapped, which switches the min filters chosen by the
    // anti-alias and alias setters.
    m_bHasMipmaps = pvr->getNumberOfMipmaps() > 1;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
    pvr->release();
    return true;
}

CCSize CCTexture2D::getContentSize() {
    // Converts the stored pixel size into points; a factor of 2 turns 200 x 100 pixels into 100 x
    // 50, and a non-positive factor leaves the size as stored.
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    if (scale <= 0) return m_tContentSize;
    return CCSize(m_tContentSize.width / scale, m_tContentSize.height / scale);
}

void CCTexture2D::setShaderProgram(CCGLProgram* program) {
    // Retaining before releasing keeps the program alive when the same one is set again.
    if (program) program->retain();
    if (m_pShaderProgram) m_pShaderProgram->release();
    m_pShaderProgram = program;
}

unsigned int CCTexture2D::bitsPerPixelForFormat() const { return bitsPerPixelForFormat(m_ePixelFormat); }

unsigned int CCTexture2D::bitsPerPixelForFormat(CCTexture2DPixelFormat format) {
    return static_cast<unsigned int>(::kite::bitsPerPixelForFormat(format));
}

const char* CCTexture2D::stringForFormat() const {
    const char* text = FormatText(m_ePixelFormat);
    // Unknown formats assert and then return null to the caller.
    if (!text) KITE_ASSERT(false, "unrecognized pixel format");
    return text;
}

std::string CCTexture2D::description() const {
    char text[160];
    // snprintf cuts the text to fit the 160-byte buffer.
    std::snprintf(text, sizeof text, "<CCTexture2D | Name = %u | Dimensions = %u x %u | Coordinates = (%.2f, %.2f)>",
                  m_uName, m_uPixelsWide, m_uPixelsHigh, static_cast<double>(m_fMaxS), static_cast<double>(m_fMaxT));
    return text;
}

unsigned int CCTexture2D::getTextureSize() const {
    // Unknown formats give 0 instead of reaching the -1 bit count.
    if (!FormatText(m_ePixelFormat)) return 0;
    // 64-bit product so large sizes don't wrap; 1024 x 1024 RGBA4444 is 1024*1024*16/8 = 2,097,152
    // bytes, and 256 x 256 PVRTC4 is 32,768.
    const uint64_t bits = static_cast<uint64_t>(m_uPixelsWide) * m_uPixelsHigh *
                          static_cast<unsigned int>(::kite::bitsPerPixelForFormat(m_ePixelFormat));
    return static_cast<unsigned int>(bits / 8);
}

void CCTexture2D::setTexParameters(const ccTexParams& params) {
    // A side that is not a power of two may only be used with clamp-to-edge wrapping on that axis.
    KITE_ASSERT((m_uPixelsWide == ccNextPOT(m_uPixelsWide) || params.wrapS == GL_CLAMP_TO_EDGE) &&
                    (m_uPixelsHigh == ccNextPOT(m_uPixelsHigh) || params.wrapT == GL_CLAMP_TO_EDGE),
                "GL_CLAMP_TO_EDGE should be used in NPOT dimensions");
    ccGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(params.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(params.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(params.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(params.wrapT));
}

void CCTexture2D::setAntiAliasTexParameters() {
    ccGLBindTexture2D(m_uName);
    // Needs generateMipmap or a mipmapped PVR first to use the mipmap filter; otherwise plain
    // linear.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void CCTexture2D::setAliasTexParameters() {
    ccGLBindTexture2D(m_uName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void CCTexture2D::generateMipmap() {
    // Mipmaps are generated only for power-of-two sides; after this, both filter setters choose
    // mipmap variants.
    KITE_ASSERT(IsPowerOfTwo(m_uPixelsWide) && IsPowerOfTwo(m_uPixelsHigh), "Mipmap texture only works in POT textures");
    ccGLBindTexture2D(m_uName);
    glGenerateMipmap(GL_TEXTURE_2D);
    m_bHasMipmaps = true;
}

void CCTexture2D::drawQuad(const GLfloat vertices[8]) {
    // Paired with the vertex order of drawAtPoint and drawInRect, this maps t = maxT to the lower
    // edge and t = 0 to the upper one, and s runs left to right.
    const GLfloat coordinates[] = {0.0f, m_fMaxT, m_fMaxS, m_fMaxT, 0.0f, 0.0f, m_fMaxS, 0.0f};
    // Draws nothing when no shader program is set.
    if (!KITE_ASSERT(m_pShaderProgram, "No shader program set for this texture")) return;
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    ccGLBindTexture2D(m_uName);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    // Four vertices as a strip make the two triangles of the quad.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void CCTexture2D::drawAtPoint(const CCPoint& point) {
    // Pixel width times maxS is the content width in pixels; 128 pixels with maxS 0.78125 draws
    // 100 wide.
    const GLfloat width = static_cast<GLfloat>(m_uPixelsWide) * m_fMaxS;
    const GLfloat height = static_cast<GLfloat>(m_uPixelsHigh) * m_fMaxT;
    const GLfloat vertices[] = {point.x, point.y, width + point.x, point.y,
                                point.x, height + point.y, width + point.x, height + point.y};
    drawQuad(vertices);
}

void CCTexture2D::drawInRect(const CCRect& rect) {
    const GLfloat vertices[] = {rect.origin.x, rect.origin.y, rect.origin.x + rect.size.width, rect.origin.y,
                                rect.origin.x, rect.origin.y + rect.size.height, rect.origin.x + rect.size.width,
                                rect.origin.y + rect.size.height};
    drawQuad(vertices);
}

bool CCTexture2D::IsNeedHitSampling() const {
    CCDirector* director = CCDirector::sharedDirector();
    // Mode 0 disables sampling, 1 enables it for all, 2 only for textures whose name contains one
    // of the director's keys, and any other value enables it.
    switch (director->GetPixelPickMode()) {
        case 0: return false;
        case 1: return true;
        case 2:
            for (const std::string& key : director->GetEnablePixelPickMatchKeyList())
                if (m_strTextureName.find(key) != std::string::npos) return true;
            return false;
        default: return true;
    }
}

void CCTexture2D::initHitSampling(const unsigned char* rgba, unsigned int width, unsigned int height) {
    // The sampler's stride cycles through these five values, so only a spread of pixels is read,
    // not every one.
    static const unsigned int kSteps[5] = {73, 57, 59, 41, 47};
    m_uHitWidth = width;
    m_uHitHeight = height;
    // One bit per 20 x 20 pixel cell; 100 x 50 pixels gives 6 columns and 3 rows, 18 bits, held in
    // 18/8 + 1 = 3 bytes.
    const size_t columns = width / 20 + 1;
    const size_t rows = height / 20 + 1;
    const size_t bytes = rows * columns / 8 + 1;
    delete[] m_pHitBitmap;
    m_pHitBitmap = new unsigned char[bytes]();
    // The zeroed bitmap stays even without pixels, so hitTest then reports no hits inside the
    // bounds.
    if (!rgba || width == 0) return;
    const size_t total = static_cast<size_t>(width) * height;
    size_t step = 0;
    for (size_t p = 0; p < total; p += kSteps[step], step = (step + 1) % 5) {
        // Row and column of the pixel, each divided by 20, give its cell; with width 100, p = 73
        // is row 0, column 73, so cell 3.
        const size_t n = ((p / width) / 20) * columns + (p % width) / 20;
        const unsigned char mask = static_cast<unsigned char>(1u << (n % 8));
        // A cell is marked once any sampled pixel in it has alpha above 5; pixels are read as four
        // bytes each.
        if (!(m_pHitBitmap[n / 8] & mask) && rgba[p * 4 + 3] > 5) m_pHitBitmap[n / 8] |= mask;
    }
}

bool CCTexture2D::hitTest(unsigned int x, unsigned int y) {
    // With no bitmap every point counts as a hit.
    if (!m_pHitBitmap) return true;
    if (x >= m_uHitWidth || y >= m_uHitHeight) return false;
    const size_t columns = m_uHitWidth / 20 + 1;
    // Width 100 gives 6 columns; point (45,30) is cell 1*6 + 2 = 8, so bit 0 of byte 1.
    const size_t n = static_cast<size_t>(y / 20) * columns + x / 20;
    return (m_pHitBitmap[n / 8] >> (n % 8)) & 1u;
}

PixelBox CCTexture2D::allocateBuffer() const {
    // Sized from the format's bit count, so the compressed formats give width*height*bpp/8 bytes.
    const size_t bytes = static_cast<size_t>(m_uPixelsWide) * m_uPixelsHigh * bitsPerPixelForFormat() / 8;
    return PixelBox(static_cast<int>(m_uPixelsWide), static_cast<int>(m_uPixelsHigh), m_ePixelFormat,
                    new unsigned char[bytes]);
}

bool CCTexture2D::download(const PixelBox& box) {
    if (box.getWidth() != static_cast<int>(m_uPixelsWide) || box.getHeight() != static_cast<int>(m_uPixelsHigh))
        return false;
    ccGLBindTexture2D(m_uName);
    return true;
}

}  // namespace kite
