/*
 * Each helper stands alone, with no shared state: the texture getters narrow by a checked cast,
 * the tile-layer setter only logs, the map-info handlers reshape their arguments before the
 * parser's own handlers run, and the field getter pushes the batch node's interface part.
 */
#include "scripting/lua/kite_support/custom/ParticleTileBindingSupport.h"

#include <cstring>

#include "kite/particle_nodes/CCParticleBatchNode.h"
#include "kite/particle_nodes/CCParticleSystem.h"
#include "kite/platform/CCCommon.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/tilemap_parallax_nodes/CCTMXLayer.h"
#include "kite/tilemap_parallax_nodes/CCTMXXMLParser.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "tolua++.h"

namespace kite {

// dynamic_cast yields null when the texture is some other class, so such a texture reaches the
// script as nil.
CCTexture2D* LuaParticleTexture(CCParticleSystem* system) {
    return dynamic_cast<CCTexture2D*>(system->getTexture());
}

CCTexture2D* LuaParticleBatchTexture(CCParticleBatchNode* batch) {
    return dynamic_cast<CCTexture2D*>(batch->getTexture());
}

unsigned int LuaTmxLayerSetTiles(CCTMXLayer* layer, unsigned int tiles) {
    CCLog(kLogError, "CCTMXLayer:setTiles: %u is no tile array; layer '%s' keeps its tiles", tiles,
          layer->getLayerName());
    return tiles;
}

const char* LuaTmxStartElement(CCTMXMapInfo* info, void* ctx, const char* name, const char* attributes) {
    // Example: attributes "x" gives the list {"x", "", null}, one name with an empty value, while
    // null attributes passes list + 2, the terminator alone.
    const char* list[] = {attributes, "", nullptr};
    // Without a text the list is empty: its first entry ends it.
    info->startElement(ctx, name, attributes ? list : list + 2);
    return attributes;
}

void LuaTmxTextHandler(CCTMXMapInfo* info, void* ctx, const char* text, int length) {
    const size_t have = text ? std::strlen(text) : 0;
    if (length < 0) length = 0;
    // Example: text "abc" with length 10 passes 3, length -4 passes 0, and a null text passes 0
    // whatever the length.
    if (static_cast<size_t>(length) > have) length = static_cast<int>(have);
    info->textHandler(ctx, text, length);
}

int LuaParticleBatchTextureProtocol(lua_State* L) {
    auto* self = static_cast<CCParticleBatchNode*>(tolua_tousertype(L, 1, nullptr));
    if (!self) tolua_error(L, "invalid 'self' in accessing variable '__CCTextureProtocol__'", nullptr);
    // The interface part lies at its own offset within the node.
    luabind::PushRef(L, static_cast<CCTextureProtocol*>(self), "CCTextureProtocol");
    return 1;
}

}  // namespace kite
