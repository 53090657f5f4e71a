// The loader of "CCScale9Sprite" records: the frame (the sprite is set up
// anew from it, with empty insets), colour, opacity, preferred size and the
// four insets. The blend function and the content size are taken and
// dropped: the sprite's size is its preferred size.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCNodeLoader.h"

namespace kite {
namespace extension {

class CCScale9SpriteLoader : public CCNodeLoader {
public:
    KITE_MEM_POOL_DECLARE();

    static CCScale9SpriteLoader* loader();
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* propertyName, CCSpriteFrame* spriteFrame,
                                     CCBReader* reader) override;
    void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propertyName, ccColor3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propertyName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propertyName, ccBlendFunc blendFunc,
                                   CCBReader* reader) override;
    void onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* propertyName, CCSize size,
                              CCBReader* reader) override;
    void onHandlePropTypeFloat(CCNode* node, CCNode* parent, const char* propertyName, float value,
                               CCBReader* reader) override;
};

}  // namespace extension
}  // namespace kite
