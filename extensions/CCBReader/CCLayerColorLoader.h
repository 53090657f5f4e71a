// The loader of "CCLayerColor" records: colour, opacity and blend function.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCLayerLoader.h"

namespace kite {
namespace extension {

// Derives from CCLayerLoader, so each record these overrides leave unmatched goes to
// CCLayerLoader's handlers next.
class CCLayerColorLoader : public CCLayerLoader {
public:
    KITE_MEM_POOL_DECLARE();

    // Returns a new loader that is already autoreleased; a holder must retain it to keep it.
    static CCLayerColorLoader* loader();
    // Creates a CCLayerColor with no arguments.
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propertyName, ccColor3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propertyName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propertyName, ccBlendFunc blendFunc,
                                   CCBReader* reader) override;
};

}  // namespace extension
}  // namespace kite
