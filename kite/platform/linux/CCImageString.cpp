// CCImage's text rendering: sizing the bitmap around the measured text and
// drawing it with FontEngine.
//
// How the bitmap is sized, for a box (bw, bh) (0 = no limit on that side)
// and a text measuring (tw, th) wrapped into the box:
//
//     vertical start  only when bh > th: top 0, centre trunc((bh - th) / 2),
//                     bottom trunc(bh - th)
//     content         (max(tw, bw), max(th, bh))
//     pads            stroke: ceil(stroke size) on both; shadow: at least
//                     trunc|offset x|, trunc|offset y|
//     bitmap side     d = content + pad, then 2 * trunc(d / 2) + 2
//                     (57.3 -> 58, 58 -> 60, 59.9 -> 60)
//
//     +------------------------------ bitmap width -----+
//     |  pad y rows                                     |
//     |   +---- text rectangle, width = bitmap - pad x -+
//     |   |  rectangle y = start, or start - pad y when |
//     |   |  the shadow does not fall upwards           |
//
// The rectangle's left edge is pad x when the shadow falls to the left,
// else 0; its top lands (rectangle y + pad y) rows below the bitmap's top.
// The shadow offsets place the rectangle even when the shadow is off.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "kite/platform/CCCommon.h"
#include "kite/platform/CCImage.h"
#include "kite/platform/linux/FontEngine.h"

namespace kite {

namespace {

// What the rendering is asked for and, after it, what it made.
struct tImageInfo {
    unsigned int height = 0;
    unsigned int width = 0;
    int bitsPerComponent = 0;
    bool hasAlpha = false;
    bool isPremultipliedAlpha = false;
    bool hasShadow = false;
    float shadowOffsetWidth = 0;
    float shadowOffsetHeight = 0;
    float shadowBlur = 0;
    float shadowOpacity = 0;
    bool hasStroke = false;
    float strokeColorR = 0;
    float strokeColorG = 0;
    float strokeColorB = 0;
    float strokeSize = 0;
    float tintColorR = 0;
    float tintColorG = 0;
    float tintColorB = 0;
    int fontWeight = 0;
    std::unique_ptr<unsigned char[]> data;
};

// No limit on a side the box leaves open.
constexpr float kUnbounded = 2147483648.0f;

// Truncated towards zero, kept within what a bitmap side can be, so that a
// wild value cannot overflow the integer.
int TruncatedSide(float v) {
    if (!(v > -65536.0f)) return -65536;
    if (!(v < 65536.0f)) return 65536;
    return static_cast<int>(v);
}

const size_t kMaxTextPixels = size_t{4096} * 4096;

bool RenderString(const char* text, int align, const char* fontName, float fontSize,
                  tImageInfo* info) {
    if (!text || !info) return false;
    const float boxWidth = static_cast<float>(info->width);
    const float boxHeight = static_cast<float>(info->height);

    // Whole pixels, as the font lookup takes them; nonsense becomes 0.
    const int size = fontSize > 0 && fontSize < 65536 ? static_cast<int>(fontSize) : 0;
    const FontRef font = FontForWeight(fontName, size, info->fontWeight);
    if (!font) return false;

    TextSize dim = MeasureText(text, *font, boxWidth > 0 ? boxWidth : kUnbounded,
                               boxHeight > 0 ? boxHeight : kUnbounded);

    int startY = 0;
    if (boxHeight > dim.height) {
        const int vertical = (align >> 4) & 0xF;
        if (vertical == 3) startY = TruncatedSide((boxHeight - dim.height) / 2);
        else if (vertical != 1) startY = TruncatedSide(boxHeight - dim.height);
    }
    if (boxWidth > 0 && boxWidth > dim.width) dim.width = boxWidth;
    if (boxHeight > 0 && boxHeight > dim.height) dim.height = boxHeight;

    int padX = 0;
    int padY = 0;
    if (info->hasStroke && info->strokeSize > 0) padX = padY = TruncatedSide(std::ceil(info->strokeSize));
    if (info->hasShadow) {
        padX = std::max(padX, std::abs(TruncatedSide(info->shadowOffsetWidth)));
        padY = std::max(padY, std::abs(TruncatedSide(info->shadowOffsetHeight)));
    }
    dim.width += static_cast<float>(padX);
    dim.height += static_cast<float>(padY);

    // The image keeps its sides in 16 bits.
    if (!(dim.width < 65534.0f && dim.height < 65534.0f)) {
        CCLog(kLogError, "CCImage: text of %.0fx%.0f pixels is too large for a bitmap", dim.width,
              dim.height);
        return false;
    }
    const int width = 2 * static_cast<int>(dim.width / 2) + 2;
    const int height = 2 * static_cast<int>(dim.height / 2) + 2;
    // Both sides under 65534 still allow 16 GiB: a script's huge font size
    // or text must not have the client allocate more than a 4096 x 4096
    // texture, which is more than any label on a screen needs.
    if (static_cast<size_t>(width) * static_cast<size_t>(height) > kMaxTextPixels) {
        CCLog(kLogError, "CCImage: text of %dx%d pixels is too large for a bitmap", width, height);
        return false;
    }

    const size_t bytes = static_cast<size_t>(width) * height * 4;
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[bytes]);
    if (!pixels) return false;
    std::memset(pixels.get(), 0, bytes);

    const float rectX = info->shadowOffsetWidth < 0 ? static_cast<float>(padX) : 0.0f;
    const float rectY = static_cast<float>(info->shadowOffsetHeight > 0 ? startY : startY - padY);
    const float rectWidth = static_cast<float>(width - padX);
    const float rectHeight = static_cast<float>(height - padY);

    TextStyle style;
    style.fillR = info->tintColorR;
    style.fillG = info->tintColorG;
    style.fillB = info->tintColorB;
    style.stroke = info->hasStroke;
    style.strokeR = info->strokeColorR;
    style.strokeG = info->strokeColorG;
    style.strokeB = info->strokeColorB;
    style.strokeSize = info->strokeSize;
    style.shadow = info->hasShadow;
    // A positive y offset lifts the shadow: rows run downwards here.
    style.shadowDx = info->shadowOffsetWidth;
    style.shadowDy = -info->shadowOffsetHeight;
    style.shadowBlur = info->shadowBlur;
    const int horizontal = align & 0xF;
    style.horizontalAlign = horizontal == 2 || horizontal == 3 ? horizontal : 1;

    DrawText(text, *font, rectX, static_cast<float>(padY) + rectY, rectWidth, rectHeight, style,
             pixels.get(), width, height);

    info->data = std::move(pixels);
    info->hasAlpha = true;
    info->isPremultipliedAlpha = true;
    info->bitsPerComponent = 8;
    info->width = static_cast<unsigned int>(width);
    info->height = static_cast<unsigned int>(height);
    return true;
}

}  // namespace

bool CCImage::initWithStringShadowStroke(const char* text, int width, int height,
                                         ETextAlign align, const char* fontName, float fontSize,
                                         float tintR, float tintG, float tintB, bool shadow,
                                         float shadowOffsetX, float shadowOffsetY,
                                         float shadowOpacity, float shadowBlur, bool stroke,
                                         float strokeR, float strokeG, float strokeB,
                                         float strokeSize, int fontWeight) {
    tImageInfo info;
    // A negative box side means no limit, as 0 does.
    info.width = width > 0 ? static_cast<unsigned int>(width) : 0;
    info.height = height > 0 ? static_cast<unsigned int>(height) : 0;
    info.hasShadow = shadow;
    info.shadowOffsetWidth = shadowOffsetX;
    info.shadowOffsetHeight = shadowOffsetY;
    info.shadowBlur = shadowBlur;
    info.shadowOpacity = shadowOpacity;
    info.hasStroke = stroke;
    info.strokeColorR = strokeR;
    info.strokeColorG = strokeG;
    info.strokeColorB = strokeB;
    info.strokeSize = strokeSize;
    info.tintColorR = tintR;
    info.tintColorG = tintG;
    info.tintColorB = tintB;
    info.fontWeight = fontWeight;
    if (!RenderString(text, align, fontName, fontSize, &info)) return false;

    m_nHeight = static_cast<uint16_t>(info.height);
    m_nWidth = static_cast<uint16_t>(info.width);
    m_nBitsPerComponent = info.bitsPerComponent;
    m_bHasAlpha = info.hasAlpha;
    m_bPreMulti = info.isPremultipliedAlpha;
    m_pData = std::move(info.data);
    return true;
}

bool CCImage::initWithString(const char* text, int width, int height, ETextAlign align,
                             const char* fontName, int fontSize, int tintRed) {
    return initWithStringShadowStroke(text, width, height, align, fontName,
                                      static_cast<float>(fontSize), static_cast<float>(tintRed),
                                      1.0f, 1.0f, false, 0, 0, 0, 0, false, 1.0f, 1.0f, 1.0f, 1.0f,
                                      400);
}

}  // namespace kite
