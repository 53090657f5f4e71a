// The loader of "CCLayerGradient" records: both ends' colours and
// opacities, the blend function and the direction vector. It derives from
// the plain layer's loader, not the colour layer's: a gradient record's
// "color" and "opacity" are unexpected.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCLayerLoader.h"

namespace kite {
namespace extension {

class CCLayerGradientLoader : public CCLayerLoader {
public:
    KITE_MEM_POOL_DECLARE();

    static CCLayerGradientLoader* loader();
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propertyName, ccColor3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propertyName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propertyName, ccBlendFunc blendFunc,
                                   CCBReader* reader) override;
    void onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* propertyName, CCPoint point,
                               CCBReader* reader) override;
};

}  // namespace extension
}  // namespace kite
