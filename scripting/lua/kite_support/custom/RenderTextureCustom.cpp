// Hand-written rows of the render texture and the drawing functions.
#include "kite/draw_nodes/CCDrawingPrimitives.h"
#include "kite/misc_nodes/CCRenderTexture.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCImage.h"
#include "scripting/lua/kite_support/custom/RenderTextureBindingSupport.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "tolua++.h"

namespace kite {
namespace {

unsigned int OnePointAtMost(const char* function, unsigned int count) {
    if (count <= 1) return count;
    CCLog(kLogError, "%s: count %u held to 1, the one point given", function, count);
    return 1;
}

}  // namespace

void LuaDrawPoints(const CCPoint* points, unsigned int count) {
    ccDrawPoints(points, OnePointAtMost("ccDrawPoints", count));
}

void LuaDrawPoly(const CCPoint* points, unsigned int count, bool closed) {
    ccDrawPoly(points, OnePointAtMost("ccDrawPoly", count), closed);
}

void LuaDrawSolidPoly(const CCPoint* points, unsigned int count, ccColor4F color) {
    ccDrawSolidPoly(points, OnePointAtMost("ccDrawSolidPoly", count), color);
}

int LuaRenderTextureNewImage(lua_State* L) {
    tolua_Error err;
    const int top = lua_gettop(L);
    if (!tolua_isusertype(L, 1, "CCRenderTexture", 0, &err) || !luabind::IsNoObj(top, 2, &err))
        luabind::ArgError(L, "newCCImage", &err);
    auto* self = static_cast<CCRenderTexture*>(tolua_tousertype(L, 1, nullptr));
    if (!self) luabind::SelfError(L, "newCCImage");
    CCImage* image = nullptr;
    luabind::Guarded(L, "newCCImage", [&] { image = self->newCCImage(); });
    // The box's keeper takes a reference of its own; the one the image was
    // made with is given back, so the keeper's is the only one left.
    luabind::PushHeldRef(L, image, "CCImage", image);
    if (image) image->release();
    KITE_LB_RETURN(L, top, 1, "newCCImage");
}

}  // namespace kite
