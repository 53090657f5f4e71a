// Pools of the push buttons: screens make them by the dozen.
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlSpriteButton.h"

namespace kite {
namespace extension {

KITE_MEM_POOL_DEFINE(CCControlButton, 8);
KITE_MEM_POOL_DEFINE(CCControlSpriteButton, 8);

}  // namespace extension
}  // namespace kite
