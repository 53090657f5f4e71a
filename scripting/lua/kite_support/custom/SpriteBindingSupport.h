// Engine calls of the texture and batch-node rows that must not reach the
// engine as they stand: each helper is the whole call of one row.
#pragma once

#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCSprite;
class CCSpriteBatchNode;
class CCTexture2D;
class CCTextureAtlas;

// Frees nothing: scripts get no block of the system allocator from any
// binding, and a box's pointer belongs to the engine. Writes an error line.
void LuaTextureRefuseReleaseData(void* data);
// The atlas's texture as the texture class it is, or null.
CCTexture2D* LuaAtlasTexture(CCTextureAtlas* atlas);
// Copies the quad into the atlas's own storage as its whole array: room for
// one quad, one in use. The atlas never holds memory the script owns.
void LuaAtlasSetQuads(CCTextureAtlas* atlas, const ccV3F_C4B_T2F_Quad* quad);
// The cache's reload, without making a cache for it.
void LuaTextureCacheReload();
// Grows the atlas as for one more quad; a node without an atlas (an
// interface node still waiting for its texture) is left alone, with an
// error line.
void LuaBatchIncreaseAtlasCapacity(CCSpriteBatchNode* node);
// The node's texture; an interface node without an atlas is left alone,
// with an error line, until its own texture arrives.
void LuaBatchSetTexture(CCSpriteBatchNode* node, CCTexture2D* texture);

// A sprite holds no reference on its batch node or atlas: the batch node
// unlinks the sprites it lists when it goes. So a script may link a sprite
// only to a batch node that lists it among its descendants (or to none);
// another is refused with the batch node's assertion line, leaving the
// sprite as it was.
void LuaSpriteSetBatchNode(CCSprite* sprite, CCSpriteBatchNode* batch);
// The sprite's atlas may only be its batch node's own (or none).
void LuaSpriteSetTextureAtlas(CCSprite* sprite, CCTextureAtlas* atlas);

}  // namespace kite
