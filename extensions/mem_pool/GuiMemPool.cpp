// Pools of the interface controls' classes: controls come by the dozen with
// every screen, and invocations with every control that reports an event.
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlUtils.h"
#include "extensions/GUI/CCControlExtension/CCInvocation.h"
#include "extensions/GUI/CCJoystick/CCJoystick.h"

namespace kite {
namespace extension {

KITE_MEM_POOL_DEFINE(CCControl, 8);
KITE_MEM_POOL_DEFINE(CCControlResCallback, 8);
KITE_MEM_POOL_DEFINE(CCColor3bObject, 8);
KITE_MEM_POOL_DEFINE(CCControlUtils, 8);
KITE_MEM_POOL_DEFINE(CCInvocation, 8);
KITE_MEM_POOL_DEFINE(CCJoystick, 8);

}  // namespace extension
}  // namespace kite
