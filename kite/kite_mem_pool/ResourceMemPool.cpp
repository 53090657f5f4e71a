// Pools of the resource layer's classes. Csprite loaders are made and dropped
// by every sprite that shows a csprite, so they come from a pool of their own.
#include "enginesrc/common/memory/classmempool.h"
#include "kite/resource/CCResCspriteLoader.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCResCspriteLoader, 8);

}  // namespace kite
