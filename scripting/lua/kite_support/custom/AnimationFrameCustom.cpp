// Hand-written row of the animation area: an animation frame's delete.
//
// A frame a script makes starts with one reference, and that reference is
// Lua's. delete gives it up, and only once per box: the frame's array in an
// animation may still hold the frame, so destroying it outright would leave
// the animation with a freed frame. The box stays as it is; while the frame
// lives it keeps working, and when the frame goes the host clears it (the
// constructors push with registration). A new_local box leaves collection
// here, so its collector cannot give the same reference up a second time.
// Any other frame's reference given up here is one of the script's own (the
// one new handed it, or one it took with retain); a frame the script holds
// none of (a new frame it released already, one an animation handed it) is
// left to its holders, with a line.
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "tolua++.h"

namespace kite {

namespace {

// Registry key of the weak-keyed set of frame boxes that gave up Lua's
// reference already.
const char kReleasedFrames[] = "kite_animation_frames_released";

// Pushes the set, made on first use.
void PushReleasedSet(lua_State* L) { luabind::PushWeakKeyedTable(L, kReleasedFrames); }

}  // namespace

int LuaAnimationFrameDelete(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCAnimationFrame", 0, &err) || !luabind::IsNoObj(lua_gettop(L), 2, &err))
        luabind::ArgError(L, "delete", &err);
    auto* self = static_cast<CCAnimationFrame*>(tolua_tousertype(L, 1, nullptr));
    if (!self) luabind::SelfError(L, "delete");
    PushReleasedSet(L);
    lua_pushvalue(L, 1);
    lua_rawget(L, -2);
    const bool released = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (released) {
        lua_pop(L, 1);
        CCLog(kLogWarning, "CCAnimationFrame:delete: this box gave up its reference already; nothing released");
        return 0;
    }
    // A box handed to the collector (new_local, the class call) leaves it.
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc");
    bool collected = false;
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, self);
        lua_rawget(L, -2);
        collected = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    if (!collected && !self->takeScriptReference()) {
        lua_pop(L, 2);
        CCLog(kLogError,
              "CCAnimationFrame:delete: refused; the script holds none of its %u reference(s); nothing released",
              self->retainCount());
        return 0;
    }
    if (collected) {
        lua_pushlightuserdata(L, self);
        lua_pushnil(L);
        lua_rawset(L, -3);
        luabind::NoteOwned("CCAnimationFrame", -1);
    }
    lua_pop(L, 1);
    lua_pushvalue(L, 1);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    luabind::Guarded(L, "delete", [&] { self->release(); });
    return 0;
}

}  // namespace kite
