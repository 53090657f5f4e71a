// CCControlUtils: what the controls share besides the base: a sprite from a
// named sprite frame put on a node, the conversions between RGB and HSV the
// colour pickers work in, and the union and intersection of rectangles
// (buttons and the stepper size themselves to the union of their parts).
//
// Hue is in degrees (0 up to 360), saturation, value and the RGB components
// 0 to 1. Black has no hue (-1) and a grey has no defined one (NaN); both
// convert back to their grey, whatever their hue, as does any colour of
// saturation 0: a picker that made a colour grey keeps it grey while its hue
// is dragged.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCGeometry.h"

namespace kite {

class CCNode;
class CCSprite;

namespace extension {

struct RGBA {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;
};

struct HSV {
    double h = 0;
    double s = 0;
    double v = 0;
};

class CCControlUtils {
public:
    KITE_MEM_POOL_DECLARE();

    // The new sprite, a child of `target` at `position` with `anchor`; null,
    // and nothing added, when no frame has that name or `target` is null.
    static CCSprite* addSpriteToTargetWithPosAndAnchor(const char* spriteFrameName, CCNode* target,
                                                      CCPoint position, CCPoint anchor);

    // Alpha is ignored.
    static HSV HSVfromRGB(RGBA value);
    // Alpha is always 1.
    static RGBA RGBfromHSV(HSV value);

    // The smallest rectangle holding both.
    static CCRect CCRectUnion(const CCRect& src1, const CCRect& src2);
    // The overlap; rectangles that do not overlap give a zero-sized
    // rectangle at the larger minimum x and y.
    static CCRect CCRectInsect(const CCRect& src1, const CCRect& src2);

private:
    CCControlUtils() = delete;
};

}  // namespace extension
}  // namespace kite
