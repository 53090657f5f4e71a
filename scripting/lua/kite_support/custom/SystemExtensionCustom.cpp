// Hand-written rows of the SystemExtension package: the test of a box's
// object and the UTF-8 cut.
#include "kite/platform/CCCommon.h"
#include "kite/support/ccUTF8.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "scripting/lua/kite_support/tolua_fix.h"
#include "tolua++.h"

namespace kite {

int LuaIsCCObjValid(lua_State* L) {
    tolua_Error err;
    const int top = lua_gettop(L);
    if (!tolua_isusertype(L, 1, "CCObject", 0, &err) || !luabind::IsNoObj(top, 2, &err))
        luabind::ArgError(L, "IsCCObjValid", &err);
    lua_pushboolean(L, tolua_tousertype(L, 1, nullptr) != nullptr);
    return 1;
}

// ---- text

namespace {

// What the scripts' text buffer holds, less its terminator.
const size_t kMaxSubUtfBytes = 2047;

}  // namespace

int LuaGetSubUtfStr(lua_State* L) {
    tolua_Error err;
    const int top = lua_gettop(L);
    if (!tolua_isstring(L, 1, 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnumber(L, 3, 0, &err) ||
        !luabind::IsNoObj(top, 4, &err))
        luabind::ArgError(L, "get_sub_utf_str", &err);
    const char* text = luabind::StdStrArg(L, 1, nullptr);
    const int32_t bytes = luabind::ToInt(tolua_tonumber(L, 2, 0));
    const int32_t chars = luabind::ToInt(tolua_tonumber(L, 3, 0));
    std::string r;
    luabind::Guarded(L, "get_sub_utf_str", [&] { r = get_sub_utf_str(text, bytes, chars); });
    if (r.size() > kMaxSubUtfBytes) {
        // Back to the start of the character the cut falls in.
        size_t end = kMaxSubUtfBytes;
        while (end > 0 && (static_cast<unsigned char>(r[end]) & 0xC0) == 0x80) --end;
        r.resize(end);
    }
    lua_pushlstring(L, r.data(), r.size());
    return 1;
}

}  // namespace kite
