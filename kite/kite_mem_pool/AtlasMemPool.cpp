// The core's texture atlas comes from a pool: atlas nodes, labels and batch
// nodes make one each.
#include "enginesrc/common/memory/classmempool.h"
#include "kite/textures/CCTextureAtlas.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCTextureAtlas, 8);

}  // namespace kite
