// The channel adapter's stand-in (see its header).
#include "Classes/PlatFormAdapter.h"

#include "kite/support/StandInRecord.h"

namespace kite {

PlatFormAdapter* PlatFormAdapter::sharedInstance() {
    static PlatFormAdapter adapter;
    return &adapter;
}

void PlatFormAdapter::Logout() { doubles::Note("PlatFormAdapter::Logout"); }

}  // namespace kite
