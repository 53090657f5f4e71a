// Stand-in doubles of the sprite-frame and animation caches, until they
// land.
// They record what the director does to them (see
// kite/support/StandInRecord.h); RegisterStandIns (StandIns.h) hands them to
// the director.
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

// mempool-roster: stand-in double
class CCSpriteFrameCache {
public:
    static void purgeSharedSpriteFrameCache();
};

// mempool-roster: stand-in double
class CCAnimationCache {
public:
    static void purgeSharedAnimationCache();
};

}  // namespace kite
