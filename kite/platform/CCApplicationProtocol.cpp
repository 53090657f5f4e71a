/*
 * Holds the registered application in one file-local pointer, which setSharedApplication
 * overwrites without deleting the old object.
 */
#include "kite/platform/CCApplicationProtocol.h"

namespace kite {

namespace {
CCApplicationProtocol* s_application = nullptr;
}

CCApplicationProtocol* CCApplicationProtocol::sharedApplication() { return s_application; }

void CCApplicationProtocol::setSharedApplication(CCApplicationProtocol* pApplication) { s_application = pApplication; }

}  // namespace kite
