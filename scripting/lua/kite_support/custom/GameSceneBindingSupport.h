// What the Kite package's game-scene, map, action and effect rows call
// besides the engine: the pick record scripts get from intersectQuery, and
// the few calls that need a step of their own between the script's values
// and the engine (a texture under its script class, a handler id that
// nothing would ever call, an animation name the engine reads differently,
// an align type checked before it becomes the engine's enum). The rows
// written in full live in GameSceneBindingSupport.cpp too.
//
// Main thread only, inside Lua calls.
#pragma once

#include <cstdint>

class CCMapInstance;

namespace kite {

class CCActionTrail;
class CCCamera;
class CCGameScene;
class CCLabelArtFont;
class CCRenderToTextureHelper;
class CCResSpriteAnimate;
class CCTexture2D;

// What one hit of a pick was, copied from its node: the record outlives the
// node, and Lua owns and frees it.
struct PickObject {
    int32_t pick_type = 0;
    int32_t pick_info = 0;
};

// The helper's render target as the CCTexture2D the scripts know (null when
// the helper could make none).
CCTexture2D* LuaRenderToTextureTexture(CCRenderToTextureHelper* helper);

// The scene's camera from a script. The scene keeps no reference to the
// camera it uses, and a script's camera may belong to something that lets
// it go (a group's custom camera, another scene's own): the binding holds
// one reference to the camera a script gave each scene, until the script
// gives another or the scene ends.
void LuaGameSceneSetCamera(CCGameScene* scene, CCCamera* camera);

// The script form of the map's load. The second id is stored nowhere and its
// handler never called, so it goes back to the script engine at once.
void LuaMapAsyncLoad(::CCMapInstance* map, const char* path, int loaded, int spare, int ready, int progress);

// The animate of a csprite's animation; an empty name on a ".csprite" path is
// the whole package ("default"). A null path or name reaches the engine,
// which reports it and ends the action at its first step.
CCResSpriteAnimate* LuaResSpriteAnimateCreate(const char* path, const char* name, bool customFrames);

// The trail makes one sprite per after-image at once and never frees them
// before it ends: a count past kMaxTrailImages is logged and changes nothing.
constexpr int kMaxTrailImages = 256;
void LuaActionTrailSetNumber(CCActionTrail* trail, int count);

// ALIGN_TOP, ALIGN_CENTER or ALIGN_BOTTOM; any other number is logged and
// changes nothing (it is never cast to the engine's enum).
void LuaLabelArtFontSetAlign(CCLabelArtFont* label, int type);

}  // namespace kite
