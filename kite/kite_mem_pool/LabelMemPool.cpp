// Pools of the bitmap-font configuration, the bitmap-font label and the
// character-map label. The bitmap-font label is a sprite batch node, so the
// labels and their pools live above the sprites.
#include "enginesrc/common/memory/classmempool.h"
#include "kite/label_nodes/CCBMFontConfiguration.h"
#include "kite/label_nodes/CCLabelAtlas.h"
#include "kite/label_nodes/CCLabelBMFont.h"
#include "kite/label_nodes/CCLabelFTC.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCBMFontConfiguration, 8);
KITE_MEM_POOL_DEFINE(CCLabelAtlas, 8);
KITE_MEM_POOL_DEFINE(CCLabelBMFont, 8);
KITE_MEM_POOL_DEFINE(CCLabelFTC, 8);

}  // namespace kite
