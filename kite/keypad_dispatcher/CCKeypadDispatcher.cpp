#include "kite/keypad_dispatcher/CCKeypadDispatcher.h"

namespace kite {

CCKeypadDispatcher::CCKeypadDispatcher() {}

CCKeypadDispatcher::~CCKeypadDispatcher() {}

}  // namespace kite
