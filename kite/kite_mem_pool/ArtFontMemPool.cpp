// Pools of the art-font nodes: labels and floating texts are made by the
// dozen a fight (every damage number is one).
#include "enginesrc/common/memory/classmempool.h"
#include "kite/label_nodes/CCArtFontBatchNode.h"
#include "kite/label_nodes/CCLabelArtFont.h"
#include "kite/sprite_nodes/CCSpriteSpecialFont.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCLabelArtFont, 8);
KITE_MEM_POOL_DEFINE(CCArtFontBatchNode, 8);
KITE_MEM_POOL_DEFINE(CCSpriteSpecialFont, 8);

}  // namespace kite
