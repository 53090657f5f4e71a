// The loader of "CCMenuItemImage" records: the three state images. A frame
// the caches lack leaves that image as it was.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCMenuItemLoader.h"

namespace kite {
namespace extension {

class CCMenuItemImageLoader : public CCMenuItemLoader {
public:
    KITE_MEM_POOL_DECLARE();

    static CCMenuItemImageLoader* loader();
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* propertyName, CCSpriteFrame* spriteFrame,
                                     CCBReader* reader) override;
};

}  // namespace extension
}  // namespace kite
