// Pools of the sprite layer's classes: frames and animation frames are made
// by the dozen for every csprite package, the rest with every resource or
// screen.
#include "enginesrc/common/memory/classmempool.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/sprite_nodes/CCSpriteBatchNodeUI.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/sprite_nodes/CCSpritesBlender.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCSpriteFrame, 8);
KITE_MEM_POOL_DEFINE(CCAnimationFrame, 8);
KITE_MEM_POOL_DEFINE(CCAnimation, 8);
KITE_MEM_POOL_DEFINE(CCTextureCache, 8);
KITE_MEM_POOL_DEFINE(CCResCsprite, 8);
KITE_MEM_POOL_DEFINE(CCResAnimatonCspriteLoader, 8);
KITE_MEM_POOL_DEFINE(CCSpriteBatchNode, 8);
KITE_MEM_POOL_DEFINE(CCSpriteBatchNodeUI, 8);
KITE_MEM_POOL_DEFINE(CCSpritesBlender, 8);

}  // namespace kite
