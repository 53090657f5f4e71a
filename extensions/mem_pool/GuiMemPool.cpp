// Pools of the interface controls' classes: controls come by the dozen with
// every screen, and invocations with every control that reports an event.
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlColourPicker.h"
#include "extensions/GUI/CCControlExtension/CCControlHuePicker.h"
#include "extensions/GUI/CCControlExtension/CCControlPotentiometer.h"
#include "extensions/GUI/CCControlExtension/CCControlSaturationBrightnessPicker.h"
#include "extensions/GUI/CCControlExtension/CCControlStepper.h"
#include "extensions/GUI/CCControlExtension/CCControlSwitch.h"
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
KITE_MEM_POOL_DEFINE(CCControlSwitch, 8);
KITE_MEM_POOL_DEFINE(CCControlStepper, 8);
KITE_MEM_POOL_DEFINE(CCControlPotentiometer, 8);
KITE_MEM_POOL_DEFINE(CCControlColourPicker, 8);
KITE_MEM_POOL_DEFINE(CCControlHuePicker, 8);
KITE_MEM_POOL_DEFINE(CCControlSaturationBrightnessPicker, 8);

}  // namespace extension
}  // namespace kite
