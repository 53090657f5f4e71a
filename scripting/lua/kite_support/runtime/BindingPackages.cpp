// The one place the script host learns of the binding packages: they build
// above it, so it cannot call them by name.
#include "kite/script_support/CCScriptSupport.h"
#include "kite/textures/CCTextureAtlas.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/LuaBindingPackages.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"

namespace kite {
namespace {

void OpenBindingPackages(lua_State* L) {
    tolua_Kite_open(L);
    tolua_SystemExtension_open(L);
    tolua_GUIExtention_open(L);
    tolua_NetExtention_open(L);
    tolua_HttpExtension_open(L);
    tolua_UtilExtension_open(L);
    tolua_animation_open(L);
    tolua_math_open(L);
    tolua_tCookie_open(L);
}

// An atlas's quad array is about to move: the references scripts hold into
// it are withdrawn first.
void WithdrawQuadReferences(CCTextureAtlas* atlas) {
    CCScriptEngineManager* manager = CCScriptEngineManager::sharedManager();
    CCLuaEngine* engine = dynamic_cast<CCLuaEngine*>(manager ? manager->getScriptEngine() : nullptr);
    if (engine && engine->getLuaState()) luabind::WithdrawStorageRefs(engine->getLuaState(), atlas);
}

}  // namespace

void RegisterBindingPackages() {
    CCLuaEngine::setPackagesOpener(&OpenBindingPackages);
    CCLuaEngine::setOwnedValuePusher(&luabind::PushOwned);
    CCTextureAtlas::setQuadsMovedObserver(&WithdrawQuadReferences);
}

}  // namespace kite
