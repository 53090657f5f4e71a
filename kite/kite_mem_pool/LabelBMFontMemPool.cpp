// The bitmap-font label's pool. The label is a sprite batch node, so it and
// its pool live above the sprites rather than with the core's labels.
#include "enginesrc/common/memory/classmempool.h"
#include "kite/label_nodes/CCLabelBMFont.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCLabelBMFont, 8);

}  // namespace kite
