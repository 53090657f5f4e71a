// Pools of the core's labels: the character-map label and the bitmap-font
// configuration (the bitmap-font label sits above the sprites, with its pool).
#include "enginesrc/common/memory/classmempool.h"
#include "kite/label_nodes/CCBMFontConfiguration.h"
#include "kite/label_nodes/CCLabelAtlas.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCLabelAtlas, 8);
KITE_MEM_POOL_DEFINE(CCBMFontConfiguration, 8);

}  // namespace kite
