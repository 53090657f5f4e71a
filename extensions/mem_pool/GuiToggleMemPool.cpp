// Pools of the toggles and value bars: check and radio buttons with their
// group manager, the slider and the progress bar. Forms and option screens
// make them by the dozen.
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCControlCheckButton.h"
#include "extensions/GUI/CCControlExtension/CCControlRadioButton.h"
#include "extensions/GUI/CCControlExtension/CCControlSlider.h"

namespace kite {
namespace extension {

KITE_MEM_POOL_DEFINE(CCControlCheckButton, 8);
KITE_MEM_POOL_DEFINE(CCControlRadioProtocal, 8);
KITE_MEM_POOL_DEFINE(CCControlRadioButton, 8);
KITE_MEM_POOL_DEFINE(CCControlRadioButtonManager, 8);
KITE_MEM_POOL_DEFINE(CCControlSlider, 8);
KITE_MEM_POOL_DEFINE(CCControlProgress, 8);

}  // namespace extension
}  // namespace kite
