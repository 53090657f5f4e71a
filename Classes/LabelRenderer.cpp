/*
 * Draws a label's text into a texture. RegisterLabelRenderer hands RenderText to CCLabelTTF.
 * RenderText rasterises each request through CCImage with the label's font, colours, shadow and
 * stroke, then uploads the image as an autoreleased CCTexture2D, or returns null when either step
 * fails.
 */
#include "Classes/LabelRenderer.h"

#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCImage.h"
#include "kite/textures/CCTexture2D.h"

namespace kite {

namespace {

CCImage::ETextAlign AlignOf(CCTextAlignment alignment) {
    // Labels are top-aligned; only the horizontal side follows the label.
    switch (alignment) {
        case kCCTextAlignmentLeft: return CCImage::kAlignTopLeft;
        case kCCTextAlignmentRight: return CCImage::kAlignTopRight;
        default: return CCImage::kAlignTop;
    }
}

CCTextureBase* RenderText(const CCLabelTTF::RenderRequest& r) {
    CCImage image;
    // Colours go in as fractions of 255, so 255 becomes 1.0. A shadow gets the offset (2, -2);
    // without one the offset is (0, 0).
    const bool drawn = image.initWithStringShadowStroke(
        r.text, static_cast<int>(r.dimensions.width), static_cast<int>(r.dimensions.height), AlignOf(r.alignment),
        r.fontName, r.fontSize, r.color.r / 255.0f, r.color.g / 255.0f, r.color.b / 255.0f, r.shadow,
        r.shadow ? 2.0f : 0.0f, r.shadow ? -2.0f : 0.0f, 1.0f, 0.0f, r.stroke, r.strokeColor.r / 255.0f,
        r.strokeColor.g / 255.0f, r.strokeColor.b / 255.0f, r.strokeSize, r.fontWeight);
    // A zero-sized image also counts as a failure, so the label gets null rather than an empty
    // texture. The log shows at most 40 characters of the text.
    if (!drawn || image.getWidth() == 0 || image.getHeight() == 0) {
        CCLog(kLogWarning, "CCLabelTTF: cannot render '%.40s' in %s", r.text, r.fontName);
        return nullptr;
    }
    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initWithImage(&image)) return nullptr;  // released itself
    texture->autorelease();
    return texture;
}

}  // namespace

void RegisterLabelRenderer() { CCLabelTTF::setRenderer(&RenderText); }

}  // namespace kite
