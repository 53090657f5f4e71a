// Pools of the container controls: panels and clippers come with most
// screens, scroll views with every list (and each table view is one).
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCControlClipper.h"
#include "extensions/GUI/CCControlExtension/CCControlPanel.h"
#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "extensions/GUI/CCScrollView/CCControlScrollView.h"
#include "extensions/GUI/CCScrollView/CCSorting.h"
#include "extensions/GUI/CCScrollView/CCTableView.h"
#include "extensions/GUI/CCScrollView/CCTableViewCell.h"

namespace kite {
namespace extension {

KITE_MEM_POOL_DEFINE(CCControlPanel, 8);
KITE_MEM_POOL_DEFINE(CCControlClipper, 8);
KITE_MEM_POOL_DEFINE(CCScrollView, 8);
KITE_MEM_POOL_DEFINE(CCScrollViewDelegate, 8);
KITE_MEM_POOL_DEFINE(CCControlScrollView, 8);
KITE_MEM_POOL_DEFINE(CCSortableObject, 8);
KITE_MEM_POOL_DEFINE(CCArrayForObjectSorting, 8);
KITE_MEM_POOL_DEFINE(CCTableViewDelegate, 8);
KITE_MEM_POOL_DEFINE(CCTableViewDataSource, 8);
KITE_MEM_POOL_DEFINE(CCTableView, 8);
KITE_MEM_POOL_DEFINE(CCTableViewCell, 8);

}  // namespace extension
}  // namespace kite
