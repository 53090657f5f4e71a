// The base of the menu item loaders: the tap callback, when the read
// resolved one, and the enabled switch. It makes no node of its own.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCNodeLoader.h"

namespace kite {
namespace extension {

class CCMenuItemLoader : public CCNodeLoader {
public:
    KITE_MEM_POOL_DECLARE();

    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override = 0;
    void onHandlePropTypeBlock(CCNode* node, CCNode* parent, const char* propertyName, BlockData* blockData,
                               CCBReader* reader) override;
    void onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propertyName, bool check,
                               CCBReader* reader) override;
};

}  // namespace extension
}  // namespace kite
