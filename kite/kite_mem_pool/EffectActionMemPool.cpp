// Pools of the actions that drive the sprite layer's effect nodes: the
// progress actions and the trail. They live above the sprites, so their pools
// are defined here rather than with the core's actions.
#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCActionProgressTimer.h"
#include "kite/actions/CCActionTrail.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCProgressTo, 8);
KITE_MEM_POOL_DEFINE(CCProgressFromTo, 8);
KITE_MEM_POOL_DEFINE(CCActionTrail, 8);

}  // namespace kite
