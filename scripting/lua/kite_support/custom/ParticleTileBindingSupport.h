// Engine calls of the particle and tile-map rows that must not reach the
// engine as they stand: each helper is the whole call of one row, or (the
// batch node's texture interface) a hand-written field getter.
#pragma once

#include "lua.hpp"

namespace kite {

class CCParticleBatchNode;
class CCParticleSystem;
class CCTMXLayer;
class CCTMXMapInfo;
class CCTexture2D;

// The node's texture as the texture class scripts know, or null.
CCTexture2D* LuaParticleTexture(CCParticleSystem* system);
CCTexture2D* LuaParticleBatchTexture(CCParticleBatchNode* batch);

// A script number is no tile array the layer could keep, read and free: the
// layer keeps its own tiles, an error line says so, and the number comes
// back as the unsigned value it converts to.
unsigned int LuaTmxLayerSetTiles(CCTMXLayer* layer, unsigned int tiles);

// The one attribute text as a terminated list of one name with an empty
// value, which is all the handler can read of it; returns the text.
const char* LuaTmxStartElement(CCTMXMapInfo* info, void* ctx, const char* name, const char* attributes);
// The length held to what the text has: never past its end, never negative.
void LuaTmxTextHandler(CCTMXMapInfo* info, void* ctx, const char* text, int length);

// "__CCTextureProtocol__" of a batch node (read only): its texture interface
// part, a plain reference of "CCTextureProtocol".
int LuaParticleBatchTextureProtocol(lua_State* L);

}  // namespace kite
