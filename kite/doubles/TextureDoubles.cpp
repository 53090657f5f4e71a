/*
 * Both cache purges only append their names to the call record; nothing else changes.
 */
#include "kite/doubles/TextureDoubles.h"

#include "kite/support/StandInRecord.h"

namespace kite {

void CCSpriteFrameCache::purgeSharedSpriteFrameCache() { doubles::Note("CCSpriteFrameCache::purgeSharedSpriteFrameCache"); }

void CCAnimationCache::purgeSharedAnimationCache() { doubles::Note("CCAnimationCache::purgeSharedAnimationCache"); }

}  // namespace kite
