// CCAnimationCache: the process-wide table of named animations.
//
// Filled by scripts and sprites through addAnimation, from animation
// property lists, and by a synchronous reader of csprite packages:
//
//   animation plist
//     animations   name -> entry
//     properties   format (1 or 2), spritesheets (loaded first, in order)
//   without "properties" the list is format 1; with it but without a
//   format it is refused.
//     format 1 entry: frames (frame names), delay (seconds); loops 1
//     format 2 entry: frames (spriteframe, delayUnits, notification),
//                     delayPerUnit, loops (0 when absent),
//                     restoreOriginalFrame
//   Frame names resolve through the sprite frame cache; unknown ones are
//   skipped. A format-1 entry left without frames adds nothing, a format-2
//   one adds an empty animation.
//
// addAnimationsWithCSpriteFile decodes every picture of a package on the
// calling thread and registers, after the file name F as given:
//   textures    "F@<i>.png"       in the texture cache
//   frames      "F@<sprite>@<j>"  in the sprite frame cache
//   animations  "F@<sprite>"      here: 2 loops, restore on, loop type 0
// The whole file is checked before anything is registered; a file that
// fails a check is refused with one log line naming the file and the field.
// A picture no texture can be made of costs its frames (logged), and an
// animation left without frames is not added. Mirrors, aliases, segments
// and the resource scale are the csprite resource's business, not read here.
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCObject.h"

namespace kite {

class CCAnimation;

class CCAnimationCache : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    CCAnimationCache();
    ~CCAnimationCache() override;

    // Made and initialised on first use.
    static CCAnimationCache* sharedAnimationCache();
    // Lets the shared cache go; the next sharedAnimationCache makes a new one.
    static void purgeSharedAnimationCache();

    bool init();

    // Stores the animation under the name, replacing one of that name.
    void addAnimation(CCAnimation* animation, const char* name);
    void removeAnimationByName(const char* name);
    CCAnimation* animationByName(const char* name);

    // The readers add to the shared cache.
    void addAnimationsWithDictionary(CCDictionary* dictionary);
    void addAnimationsWithFile(const char* plist);
    void addAnimationsWithCSpriteFile(const char* sprite_file);

    // For tests and tools.
    unsigned int animationCount() { return m_pAnimations->count(); }

private:
    void parseVersion1(CCDictionary* animations);
    void parseVersion2(CCDictionary* animations);

    CCDictionary* m_pAnimations;
};

}  // namespace kite
