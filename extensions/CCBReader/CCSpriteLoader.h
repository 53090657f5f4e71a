// The loader of "CCSprite" records: frame, flips, colour, opacity and
// blend function. A frame the document names but the caches lack leaves
// the sprite's image as it was.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCNodeLoader.h"

namespace kite {
namespace extension {

class CCSpriteLoader : public CCNodeLoader {
public:
    KITE_MEM_POOL_DECLARE();

    static CCSpriteLoader* loader();
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* propertyName, CCSpriteFrame* spriteFrame,
                                     CCBReader* reader) override;
    void onHandlePropTypeFlip(CCNode* node, CCNode* parent, const char* propertyName, bool* flip,
                              CCBReader* reader) override;
    void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propertyName, ccColor3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propertyName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propertyName, ccBlendFunc blendFunc,
                                   CCBReader* reader) override;
};

}  // namespace extension
}  // namespace kite
