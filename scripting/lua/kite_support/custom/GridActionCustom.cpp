// Hand-written rows of the grid effect area: the tile shuffles' shuffle.
#include "kite/actions/CCActionTiledGrid.h"
#include "kite/platform/CCCommon.h"
#include "scripting/lua/kite_support/custom/GridActionBindingSupport.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "tolua++.h"

namespace kite {
namespace {

// The engine shuffles the whole array it is given; the script hands one
// number, so one element is all there is to shuffle.
template <class Action>
int Shuffle(lua_State* L, const char* type) {
    tolua_Error err;
    const int top = lua_gettop(L);
    if (!tolua_isusertype(L, 1, type, 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !luabind::IsNoObj(top, 4, &err)) {
        luabind::ArgError(L, "shuffle", &err);
    }
    Action* self = static_cast<Action*>(tolua_tousertype(L, 1, nullptr));
    int value[1] = {luabind::ToInt(tolua_tonumber(L, 2, 0))};
    unsigned int length = luabind::ToUInt(tolua_tonumber(L, 3, 0));
    if (!self) luabind::SelfError(L, "shuffle");
    if (length > 1) {
        CCLog(kLogError, "shuffle: length %u held to 1, the one element given", length);
        length = 1;
    }
    luabind::Guarded(L, "shuffle", [&] { self->shuffle(value, length); });
    lua_pushnumber(L, static_cast<lua_Number>(value[0]));
    KITE_LB_RETURN(L, top, 1, "shuffle");
}

}  // namespace

int LuaShuffleTilesShuffle(lua_State* L) { return Shuffle<CCShuffleTiles>(L, "CCShuffleTiles"); }
int LuaTurnOffTilesShuffle(lua_State* L) { return Shuffle<CCTurnOffTiles>(L, "CCTurnOffTiles"); }

}  // namespace kite
