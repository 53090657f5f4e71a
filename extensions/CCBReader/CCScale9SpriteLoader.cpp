/*
 * Builds CCScale9Sprite nodes for the reader and takes the records that concern them: frame,
 * colour, opacity, preferred size and the four insets. Each handler takes its own property names
 * on a scale-9 node and returns at once. Any other record, or any record on another kind of node,
 * goes on to CCNodeLoader. The blend function and content size records are swallowed without
 * effect.
 */
#include "extensions/CCBReader/CCScale9SpriteLoader.h"

#include "extensions/CCBReader/CCBLoaderSteps.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"

namespace kite {
namespace extension {

using namespace loader_steps;

CCScale9SpriteLoader* CCScale9SpriteLoader::loader() {
    auto* l = new CCScale9SpriteLoader();
    // The loader comes back autoreleased, so whoever registers it must retain it to keep it past
    // the current pool.
    l->autorelease();
    return l;
}

CCNode* CCScale9SpriteLoader::createCCNode(CCNode*, CCBReader*) { return CCScale9Sprite::create(); }

void CCScale9SpriteLoader::onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* name,
                                                       CCSpriteFrame* spriteFrame, CCBReader* reader) {
    auto* sprite = As<CCScale9Sprite>(node);
    if (sprite && Is(name, "spriteFrame")) {
        // A null frame is swallowed rather than passed on, which leaves the sprite as created. A
        // real frame sets the sprite up anew from that frame.
        if (spriteFrame) sprite->initWithSpriteFrame(spriteFrame);
        return;
    }
    CCNodeLoader::onHandlePropTypeSpriteFrame(node, parent, name, spriteFrame, reader);
}

void CCScale9SpriteLoader::onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* name, ccColor3B color,
                                                  CCBReader* reader) {
    auto* sprite = As<CCScale9Sprite>(node);
    if (sprite && Is(name, "color")) {
        sprite->setColor(color);
        return;
    }
    CCNodeLoader::onHandlePropTypeColor3(node, parent, name, color, reader);
}

void CCScale9SpriteLoader::onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* name, unsigned char value,
                                                CCBReader* reader) {
    auto* sprite = As<CCScale9Sprite>(node);
    if (sprite && Is(name, "opacity")) {
        sprite->setOpacity(value);
        return;
    }
    CCNodeLoader::onHandlePropTypeByte(node, parent, name, value, reader);
}

void CCScale9SpriteLoader::onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* name,
                                                     ccBlendFunc blendFunc, CCBReader* reader) {
    // The blend function is taken and dropped: returning here keeps the base loader from applying
    // it to a scale-9 sprite.
    if (As<CCScale9Sprite>(node) && Is(name, "blendFunc")) return;
    CCNodeLoader::onHandlePropTypeBlendFunc(node, parent, name, blendFunc, reader);
}

void CCScale9SpriteLoader::onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* name, CCSize size,
                                                CCBReader* reader) {
    if (auto* sprite = As<CCScale9Sprite>(node)) {
        // Content size is swallowed so the base loader never sets this node's content size; the
        // sprite's size comes from the preferred size instead.
        if (Is(name, "contentSize")) return;
        if (Is(name, "preferedSize")) {
            sprite->setPreferredSize(size);
            return;
        }
    }
    CCNodeLoader::onHandlePropTypeSize(node, parent, name, size, reader);
}

void CCScale9SpriteLoader::onHandlePropTypeFloat(CCNode* node, CCNode* parent, const char* name, float value,
                                                 CCBReader* reader) {
    if (auto* sprite = As<CCScale9Sprite>(node)) {
        // Each inset arrives as its own float record. A float with none of these four names falls
        // through to the base loader.
        if (Is(name, "insetLeft")) {
            sprite->setInsetLeft(value);
            return;
        }
        if (Is(name, "insetTop")) {
            sprite->setInsetTop(value);
            return;
        }
        if (Is(name, "insetRight")) {
            sprite->setInsetRight(value);
            return;
        }
        if (Is(name, "insetBottom")) {
            sprite->setInsetBottom(value);
            return;
        }
    }
    CCNodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

}  // namespace extension
}  // namespace kite
