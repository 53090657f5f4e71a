// Pools of the nine-slice sprites and the physics sprite: nine-slice
// sprites are the backgrounds of buttons, sliders and edit boxes, made by
// the dozen with every screen.
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "extensions/physics_nodes/CCPhysicsSprite.h"

namespace kite {
namespace extension {

KITE_MEM_POOL_DEFINE(CCScale9Sprite, 8);
KITE_MEM_POOL_DEFINE(CCScale9SpriteUI, 8);
KITE_MEM_POOL_DEFINE(CCPhysicsSprite, 8);

}  // namespace extension
}  // namespace kite
