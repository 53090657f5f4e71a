// The interface extension's shutdown step, as a stand-in (see its header).
#include "extensions/GUI/GUIProperty/ControlPropertyManager.h"

#include "kite/support/StandInRecord.h"

namespace kite {
namespace extension {

void ClearKiteExt() { doubles::Note("ClearKiteExt"); }

}  // namespace extension
}  // namespace kite
