// The loader of "CCMenu" records: a layer's properties, nothing of its own.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCLayerLoader.h"

namespace kite {
namespace extension {

class CCMenuLoader : public CCLayerLoader {
public:
    KITE_MEM_POOL_DECLARE();

    static CCMenuLoader* loader();
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
};

}  // namespace extension
}  // namespace kite
