// Pools of the container controls: panels and clippers come with most
// screens, scroll views with every list (and each table view is one).
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCControlClipper.h"
#include "extensions/GUI/CCControlExtension/CCControlPanel.h"
#include "extensions/GUI/CCScrollView/CCScrollView.h"

namespace kite {
namespace extension {

KITE_MEM_POOL_DEFINE(CCControlPanel, 8);
KITE_MEM_POOL_DEFINE(CCControlClipper, 8);
KITE_MEM_POOL_DEFINE(CCScrollView, 8);
KITE_MEM_POOL_DEFINE(CCScrollViewDelegate, 8);

}  // namespace extension
}  // namespace kite
