/*
 * Builds plain CCSprite nodes and applies the sprite records: display frame, the flip pair,
 * colour, opacity and blend function. Each handler acts only on its own property name on a sprite
 * node and then returns. Every other record goes to CCNodeLoader.
 */
#include "extensions/CCBReader/CCSpriteLoader.h"

#include "extensions/CCBReader/CCBLoaderSteps.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {
namespace extension {

using namespace loader_steps;

CCSpriteLoader* CCSpriteLoader::loader() {
    auto* l = new CCSpriteLoader();
    // Returned autoreleased, so retain it to keep it past the current pool.
    l->autorelease();
    return l;
}

CCNode* CCSpriteLoader::createCCNode(CCNode*, CCBReader*) { return CCSprite::create(); }

void CCSpriteLoader::onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* name,
                                                 CCSpriteFrame* spriteFrame, CCBReader* reader) {
    auto* sprite = As<CCSprite>(node);
    if (sprite && Is(name, "displayFrame")) {
        // A null frame is one the caches could not resolve. It is swallowed so the sprite keeps
        // its current image and the base loader never sees the record.
        if (spriteFrame) sprite->setDisplayFrame(spriteFrame);
        return;
    }
    CCNodeLoader::onHandlePropTypeSpriteFrame(node, parent, name, spriteFrame, reader);
}

void CCSpriteLoader::onHandlePropTypeFlip(CCNode* node, CCNode* parent, const char* name, bool* flip,
                                          CCBReader* reader) {
    auto* sprite = As<CCSprite>(node);
    if (sprite && Is(name, "flip")) {
        // The flip record holds two flags: the first sets the flip along x, the second along y.
        sprite->setFlipX(flip[0]);
        sprite->setFlipY(flip[1]);
        return;
    }
    CCNodeLoader::onHandlePropTypeFlip(node, parent, name, flip, reader);
}

void CCSpriteLoader::onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* name, ccColor3B color,
                                            CCBReader* reader) {
    auto* sprite = As<CCSprite>(node);
    if (sprite && Is(name, "color")) {
        sprite->setColor(color);
        return;
    }
    CCNodeLoader::onHandlePropTypeColor3(node, parent, name, color, reader);
}

void CCSpriteLoader::onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* name, unsigned char value,
                                          CCBReader* reader) {
    auto* sprite = As<CCSprite>(node);
    if (sprite && Is(name, "opacity")) {
        sprite->setOpacity(value);
        return;
    }
    CCNodeLoader::onHandlePropTypeByte(node, parent, name, value, reader);
}

void CCSpriteLoader::onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* name, ccBlendFunc blendFunc,
                                               CCBReader* reader) {
    auto* sprite = As<CCSprite>(node);
    if (sprite && Is(name, "blendFunc")) {
        // The blend function is applied as read, with no check of its factors.
        sprite->setBlendFunc(blendFunc);
        return;
    }
    CCNodeLoader::onHandlePropTypeBlendFunc(node, parent, name, blendFunc, reader);
}

}  // namespace extension
}  // namespace kite
