// Pools of the action classes. Actions are made and dropped by the thousand
// (every call-back and instant in a sequence is one), so each class takes its
// objects from a pool of its own; the plain action has the larger chunks.
#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCAction.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionManager.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCAction, 16);
KITE_MEM_POOL_DEFINE(CCFiniteTimeAction, 8);
KITE_MEM_POOL_DEFINE(CCSpeed, 8);
KITE_MEM_POOL_DEFINE(CCFollow, 8);
KITE_MEM_POOL_DEFINE(CCActionManager, 8);
KITE_MEM_POOL_DEFINE(CCActionInstant, 8);
KITE_MEM_POOL_DEFINE(CCShow, 8);
KITE_MEM_POOL_DEFINE(CCHide, 8);
KITE_MEM_POOL_DEFINE(CCToggleVisibility, 8);
KITE_MEM_POOL_DEFINE(CCFlipX, 8);
KITE_MEM_POOL_DEFINE(CCFlipY, 8);
KITE_MEM_POOL_DEFINE(CCPlace, 8);
KITE_MEM_POOL_DEFINE(CCCallFunc, 8);
KITE_MEM_POOL_DEFINE(CCCallFuncN, 8);
KITE_MEM_POOL_DEFINE(CCCallFuncND, 8);
KITE_MEM_POOL_DEFINE(CCCallFuncO, 8);

}  // namespace kite
