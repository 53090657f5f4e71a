// Pools of the actions that work on sprites: frame animations run by the
// hundred on a map's tiles and effects, strokes and shadows on every label
// that has them.
#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/sprite/CCActionAnimate.h"
#include "kite/actions/sprite/CCActionStroke.h"
#include "kite/actions/sprite/CCAttackEffectAction.h"
#include "kite/actions/sprite/CCResSpriteAnimate.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCAnimate, 8);
KITE_MEM_POOL_DEFINE(CCResSpriteAnimate, 8);
KITE_MEM_POOL_DEFINE(CCAttackEffectAction, 8);
KITE_MEM_POOL_DEFINE(CCActionStroke, 8);
KITE_MEM_POOL_DEFINE(CCActionShadow, 8);
KITE_MEM_POOL_DEFINE(CCActionHighlight, 8);

}  // namespace kite
