// Hand-written rows and helpers of the Kite package's game scene, map
// instance, action and effect classes (see GameSceneBindingSupport.h).
#include "scripting/lua/kite_support/custom/GameSceneBindingSupport.h"

#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kite/CCCamera.h"
#include "kite/actions/CCActionTrail.h"
#include "kite/actions/sprite/CCResSpriteAnimate.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/label_nodes/CCLabelArtFont.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/rtt_scene/CCRenderToTextureHelper.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/terrain/CCMapInstance.h"
#include "kite/textures/CCTexture2D.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "scripting/lua/kite_support/tolua_fix.h"
#include "tolua++.h"

namespace kite {

namespace {

// A point argument: a box of either form of CCPoint, never nil, never the
// box of a removed value.
bool IsPointArg(lua_State* L, int idx, tolua_Error* err) {
    return !tolua_isvaluenil(L, idx, err) && tolua_isusertype(L, idx, "const CCPoint", 0, err) &&
           luabind::IsLiveBox(L, idx, err);
}

// The camera each scene was given by a script, one reference held.
std::unordered_map<CCGameScene*, CCCamera*>& HeldCameras() {
    static std::unordered_map<CCGameScene*, CCCamera*> held;
    return held;
}

// A scene going lets go of its camera at the end of the frame: the rest of
// the scene's destructor may still reach the camera it used.
void ReleaseHeldCamera(CCGameScene* scene) {
    auto found = HeldCameras().find(scene);
    if (found == HeldCameras().end()) return;
    CCCamera* camera = found->second;
    HeldCameras().erase(found);
    camera->autorelease();
}

}  // namespace

void LuaGameSceneSetCamera(CCGameScene* scene, CCCamera* camera) {
    if (!camera || camera == scene->getCamera()) {
        scene->setCamera(camera);
        return;
    }
    CCGameScene::addEndObserver(ReleaseHeldCamera);
    camera->retain();
    scene->setCamera(camera);
    CCCamera*& held = HeldCameras()[scene];
    if (held) held->autorelease();
    held = camera;
}

CCTexture2D* LuaRenderToTextureTexture(CCRenderToTextureHelper* helper) {
    return dynamic_cast<CCTexture2D*>(helper->getTexture2D());
}

void LuaMapAsyncLoad(::CCMapInstance* map, const char* path, int loaded, int spare, int ready, int progress) {
    map->AsyncLoadTerrianFile(path, static_cast<unsigned int>(loaded), static_cast<unsigned int>(spare),
                              static_cast<unsigned int>(ready), static_cast<unsigned int>(progress));
    RemoveScriptHandler(spare);
}

CCResSpriteAnimate* LuaResSpriteAnimateCreate(const char* path, const char* name, bool customFrames) {
    if (path && name && !name[0] && std::string(path).find(".csprite") != std::string::npos) name = "default";
    return CCResSpriteAnimate::create(path, name, customFrames);
}

void LuaActionTrailSetNumber(CCActionTrail* trail, int count) {
    if (count > kMaxTrailImages) {
        CCLog(kLogError, "CCActionTrail:SetTrailNumber: %d after-images refused; at most %d", count, kMaxTrailImages);
        return;
    }
    trail->SetTrailNumber(count);
}

void LuaLabelArtFontSetAlign(CCLabelArtFont* label, int type) {
    if (type < CCLabelArtFont::ALIGN_TOP || type > CCLabelArtFont::ALIGN_BOTTOM) {
        CCLog(kLogError, "CCLabelArtFont:SetAlignType: no align type %d", type);
        return;
    }
    label->SetAlignType(static_cast<CCLabelArtFont::AlignType>(type));
}

// scene:intersectQuery(x, y, mask): a new table of new PickObject records,
// the first hit at index 1.
int LuaGameSceneIntersectQuery(lua_State* L) {
    tolua_Error err;
    const int top = lua_gettop(L);
    if (!tolua_isusertype(L, 1, "CCGameScene", 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnumber(L, 4, 0, &err) || !luabind::IsNoObj(top, 5, &err))
        luabind::ArgError(L, "intersectQuery", &err);
    auto* self = static_cast<CCGameScene*>(tolua_tousertype(L, 1, nullptr));
    if (!self) luabind::SelfError(L, "intersectQuery");
    const float x = static_cast<float>(tolua_tonumber(L, 2, 0));
    const float y = static_cast<float>(tolua_tonumber(L, 3, 0));
    const int mask = luabind::ToInt(tolua_tonumber(L, 4, 0));
    // The values are copied out before anything is pushed: a push may run
    // collectors, and the result's nodes are not retained.
    std::vector<std::pair<int32_t, int32_t>> hits;
    luabind::Guarded(L, "intersectQuery", [&] {
        IntersectResult result;
        self->IntersectQuery(x, y, result, mask);
        hits.reserve(result.nodes.size());
        for (CCNode* node : result.nodes) hits.emplace_back(node->getPickType(), node->getPickInfo());
    });
    lua_createtable(L, static_cast<int>(hits.size()), 0);
    int index = 0;
    for (const auto& hit : hits) {
        auto* pick = new PickObject();
        pick->pick_type = hit.first;
        pick->pick_info = hit.second;
        luabind::PushOwned(L, pick, "PickObject");
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

// map:FindWay(from, to, stop): the path from start to end as x1, y1, x2, y2,
// ...; {} when no path was found. The engine lists the points goal first.
int LuaMapFindWay(lua_State* L) {
    tolua_Error err;
    const int top = lua_gettop(L);
    if (!tolua_isusertype(L, 1, "CCMapInstance", 0, &err) || !IsPointArg(L, 2, &err) || !IsPointArg(L, 3, &err) ||
        !tolua_isnumber(L, 4, 0, &err) || !luabind::IsNoObj(top, 5, &err))
        luabind::ArgError(L, "FindWay", &err);
    auto* self = static_cast<::CCMapInstance*>(tolua_tousertype(L, 1, nullptr));
    if (!self) luabind::SelfError(L, "FindWay");
    const auto* from = static_cast<const CCPoint*>(tolua_tousertype(L, 2, nullptr));
    const auto* to = static_cast<const CCPoint*>(tolua_tousertype(L, 3, nullptr));
    const float stop = static_cast<float>(tolua_tonumber(L, 4, 0));
    // Coordinates past an int saturate, but NaN names no cell at all: taken
    // as 0 it would search from a cell the script never named. No path.
    if (std::isnan(from->x) || std::isnan(from->y) || std::isnan(to->x) || std::isnan(to->y)) {
        CCLog(kLogError, "FindWay: no cell at (%g, %g) or (%g, %g)", static_cast<double>(from->x),
              static_cast<double>(from->y), static_cast<double>(to->x), static_cast<double>(to->y));
        lua_newtable(L);
        return 1;
    }
    const AStar::Point start(luabind::ToInt(from->x), luabind::ToInt(from->y));
    const AStar::Point end(luabind::ToInt(to->x), luabind::ToInt(to->y));
    std::vector<AStar::Point> path;
    bool found = false;
    luabind::Guarded(L, "FindWay", [&] { found = self->FindWay(start, end, path, stop); });
    if (!found) path.clear();
    lua_createtable(L, static_cast<int>(path.size() * 2), 0);
    int index = 0;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        lua_pushnumber(L, it->x);
        lua_rawseti(L, -2, ++index);
        lua_pushnumber(L, it->y);
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

// animate:setMainSpriteDelayReleaseTime([ms]): nil or nothing passes -1.
int LuaResSpriteAnimateSetDelayRelease(lua_State* L) {
    tolua_Error err;
    const int top = lua_gettop(L);
    const bool none = top < 2 || lua_isnil(L, 2);
    if (!tolua_isusertype(L, 1, "CCResSpriteAnimate", 0, &err) || (!none && !tolua_isnumber(L, 2, 0, &err)) ||
        !luabind::IsNoObj(top, 3, &err))
        luabind::ArgError(L, "setMainSpriteDelayReleaseTime", &err);
    auto* self = static_cast<CCResSpriteAnimate*>(tolua_tousertype(L, 1, nullptr));
    if (!self) luabind::SelfError(L, "setMainSpriteDelayReleaseTime");
    const int ms = none ? -1 : luabind::ToInt(tolua_tonumber(L, 2, 0));
    luabind::Guarded(L, "setMainSpriteDelayReleaseTime", [&] { self->setMainSpriteDelayReleaseTime(ms); });
    return 0;
}

}  // namespace kite
