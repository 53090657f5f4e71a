// The loader of "CCLayer" records, and the base of the colour, gradient
// and menu loaders: touch and accelerometer switches; the mouse and
// keyboard switches a layer has no use for here are taken and dropped.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCNodeLoader.h"

namespace kite {
namespace extension {

class CCLayerLoader : public CCNodeLoader {
public:
    KITE_MEM_POOL_DECLARE();

    static CCLayerLoader* loader();
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propertyName, bool check,
                               CCBReader* reader) override;
};

}  // namespace extension
}  // namespace kite
