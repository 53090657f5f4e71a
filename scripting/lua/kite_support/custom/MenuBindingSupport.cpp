/*
 * Logs one error line naming the menu member whose layout call laid out nothing.
 */
#include "scripting/lua/kite_support/custom/MenuBindingSupport.h"

#include "kite/platform/CCCommon.h"

namespace kite {

void LuaMenuWithoutArgumentList(const char* member) {
    CCLog(kLogError, "%s: a script cannot give an argument list; nothing laid out", member);
}

}  // namespace kite
