// Pools of the actions that work on sprites: frame animations run by the
// hundred on a map's tiles and effects, strokes and shadows on every label
// that has them.
#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/sprite/CCActionAnimate.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCAnimate, 8);

}  // namespace kite
