// Pools of the rich label: chat windows and item tips make them in numbers.
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCControlRichLabel.h"
#include "extensions/GUI/CharComposition/FontSizeUtil.h"

namespace kite {
namespace extension {

KITE_MEM_POOL_DEFINE(CCControlRichLabel, 8);

}  // namespace extension
}  // namespace kite

KITE_MEM_POOL_DEFINE(FontSizeUtil, 8);
