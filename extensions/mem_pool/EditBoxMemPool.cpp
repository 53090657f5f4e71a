// Pools of the edit box and its platform side: forms make a few at a time.
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCEditBox/CCEditBox.h"
#include "extensions/GUI/CCEditBox/CCEditBoxImpl.h"
#include "extensions/GUI/CCEditBox/CCEditBoxImplIOS.h"

namespace kite {
namespace extension {

KITE_MEM_POOL_DEFINE(CCEditBox, 8);
KITE_MEM_POOL_DEFINE(CCEditBoxImpl, 8);
KITE_MEM_POOL_DEFINE(CCEditBoxImplIOS, 8);

}  // namespace extension
}  // namespace kite
