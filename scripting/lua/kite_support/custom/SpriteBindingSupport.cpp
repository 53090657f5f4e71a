/*
 * Each helper checks the one condition under which its engine call would misbehave, logs and
 * returns when the check fails, and otherwise makes the single engine call. They share no state;
 * every check reads only the objects passed in.
 */
#include "scripting/lua/kite_support/custom/SpriteBindingSupport.h"

#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/sprite_nodes/CCSpriteBatchNodeUI.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureAtlas.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {

void LuaTextureRefuseReleaseData(void* data) {
    CCLog(kLogError, "CCTexture2D:releaseData: %p is not freed; no script owns a block of the system allocator",
          data);
}

CCTexture2D* LuaAtlasTexture(CCTextureAtlas* atlas) { return dynamic_cast<CCTexture2D*>(atlas->getTexture()); }

void LuaAtlasSetQuads(CCTextureAtlas* atlas, const ccV3F_C4B_T2F_Quad* quad) {
    // Copied first: the quad may be a reference into this atlas's own
    // array, which the resize moves.
    const ccV3F_C4B_T2F_Quad copy = *quad;
    // When the resize fails the atlas is left as it was and the quad is dropped without a log
    // line.
    if (!atlas->resizeCapacity(1)) return;
    atlas->updateQuad(&copy, 0);
}

void LuaTextureCacheReload() {
    if (CCTextureCache* cache = CCTextureCache::existingTextureCache()) cache->reloadAllTextures();
}

void LuaBatchIncreaseAtlasCapacity(CCSpriteBatchNode* node) {
    if (!node->getTextureAtlas()) {
        CCLog(kLogError, "CCSpriteBatchNode:increaseAtlasCapacity: the node has no atlas yet; nothing grows");
        return;
    }
    node->increaseAtlasCapacity(1);
}

void LuaBatchSetTexture(CCSpriteBatchNode* node, CCTexture2D* texture) {
    // Only the interface subclass is refused; a plain batch node without an atlas still reaches
    // setTexture.
    if (!node->getTextureAtlas() && dynamic_cast<CCSpriteBatchNodeUI*>(node)) {
        CCLog(kLogError, "CCSpriteBatchNodeUI:setTexture: the node has no atlas until its texture arrives; "
                         "nothing is set");
        return;
    }
    node->setTexture(texture);
}

void LuaSpriteSetBatchNode(CCSprite* sprite, CCSpriteBatchNode* batch) {
    if (batch) {
        // A negative index means the sprite is not among the batch node's descendants; a null
        // batch skips this test and unlinks the sprite.
        if (batch->getDescendantsIndexBySprite(sprite) < 0) {
            // The batch node's own line for a sprite it does not hold.
            CCLog(kLogError, "assertion failed:(%s) %s",
                  "std::find(m_descendants_list.begin(), m_descendants_list.end(), pSprite)!=m_descendants_list.end()",
                  "sprite batch node should contain the child");
            return;
        }
    }
    sprite->setBatchNode(batch);
}

void LuaSpriteSetTextureAtlas(CCSprite* sprite, CCTextureAtlas* atlas) {
    CCSpriteBatchNode* batch = sprite->getBatchNode();
    // The condition holds for a null atlas, and otherwise only for the atlas of the sprite's
    // current batch node, so a sprite without a batch node can take nothing but null.
    if (!KITE_ASSERT(!atlas || (batch && batch->getTextureAtlas() == atlas),
                     "a sprite writes only into its batch node's atlas"))
        return;
    sprite->setTextureAtlas(atlas);
}

}  // namespace kite
