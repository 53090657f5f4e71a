#include "extensions/GUI/CCControlExtension/CCControlUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "kite/base_nodes/CCNode.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {
namespace extension {

CCSprite* CCControlUtils::addSpriteToTargetWithPosAndAnchor(const char* spriteFrameName, CCNode* target,
                                                            CCPoint position, CCPoint anchor) {
    if (!target) {
        CCLog(kLogError, "CCControlUtils: no node to add the sprite %s to",
              spriteFrameName ? spriteFrameName : "(null)");
        return nullptr;
    }
    // Logs a name that has no frame.
    CCSprite* sprite = CCSprite::createWithSpriteFrameName(spriteFrameName);
    if (!sprite) return nullptr;
    sprite->setPosition(position);
    sprite->setAnchorPoint(anchor);
    target->addChild(sprite);
    return sprite;
}

HSV CCControlUtils::HSVfromRGB(RGBA value) {
    HSV out;
    const double min = std::min(value.r, std::min(value.g, value.b));
    const double max = std::max(value.r, std::max(value.g, value.b));
    const double delta = max - min;
    out.v = max;
    if (!(max > 0.0)) {
        // Black: no saturation and no hue.
        out.s = 0.0;
        out.h = -1.0;
        return out;
    }
    out.s = delta / max;
    if (!(delta > 0.0)) {
        // A grey: every hue is as good as another.
        out.h = std::numeric_limits<double>::quiet_NaN();
        return out;
    }
    if (value.r >= max)
        out.h = (value.g - value.b) / delta;  // between yellow and magenta
    else if (value.g >= max)
        out.h = 2.0 + (value.b - value.r) / delta;  // between cyan and yellow
    else
        out.h = 4.0 + (value.r - value.g) / delta;  // between magenta and cyan
    out.h *= 60.0;
    if (out.h < 0.0) out.h += 360.0;
    return out;
}

RGBA CCControlUtils::RGBfromHSV(HSV value) {
    RGBA out;
    out.a = 1.0;
    if (!(value.s > 0.0)) {
        // No saturation is a grey of the value, whatever the hue says: a
        // picker's hue drag must not turn its grey black.
        out.r = out.g = out.b = value.v;
        return out;
    }
    double hh = value.h >= 360.0 ? 0.0 : value.h;
    hh /= 60.0;
    // A hue past what a sector number can hold (or none) takes the last
    // sector, as negative ones do.
    long i = -1;
    double f = 0.0;
    if (std::isfinite(hh) && hh > INT_MIN && hh < INT_MAX) {
        i = static_cast<long>(hh);
        f = hh - static_cast<double>(i);
    }
    const double p = value.v * (1.0 - value.s);
    const double q = value.v * (1.0 - value.s * f);
    const double t = value.v * (1.0 - value.s * (1.0 - f));
    switch (i) {
        case 0: out.r = value.v, out.g = t, out.b = p; break;
        case 1: out.r = q, out.g = value.v, out.b = p; break;
        case 2: out.r = p, out.g = value.v, out.b = t; break;
        case 3: out.r = p, out.g = q, out.b = value.v; break;
        case 4: out.r = t, out.g = p, out.b = value.v; break;
        default: out.r = value.v, out.g = p, out.b = q; break;
    }
    return out;
}

CCRect CCControlUtils::CCRectUnion(const CCRect& src1, const CCRect& src2) {
    const float x1 = std::min(src1.getMinX(), src2.getMinX());
    const float y1 = std::min(src1.getMinY(), src2.getMinY());
    const float x2 = std::max(src1.getMaxX(), src2.getMaxX());
    const float y2 = std::max(src1.getMaxY(), src2.getMaxY());
    return CCRect(x1, y1, x2 - x1, y2 - y1);
}

CCRect CCControlUtils::CCRectInsect(const CCRect& src1, const CCRect& src2) {
    const float x1 = std::max(src1.getMinX(), src2.getMinX());
    const float y1 = std::max(src1.getMinY(), src2.getMinY());
    const float x2 = std::min(src1.getMaxX(), src2.getMaxX());
    const float y2 = std::min(src1.getMaxY(), src2.getMaxY());
    return CCRect(x1, y1, std::max(0.0f, x2 - x1), std::max(0.0f, y2 - y1));
}

}  // namespace extension
}  // namespace kite
