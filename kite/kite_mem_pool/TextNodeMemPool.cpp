// Pools of the text and effect nodes above the sprites: labels are made by
// the hundred in interface screens.
#include "enginesrc/common/memory/classmempool.h"
#include "kite/label_nodes/CCLabelTTF.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCLabelTTF, 8);

}  // namespace kite
