// The base of the control loaders: enabled and selected switches and the
// control callback. An unresolved callback never reaches this step (the
// parse step gives none and the reader skips it).
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCNodeLoader.h"

namespace kite {
namespace extension {

class CCControlLoader : public CCNodeLoader {
public:
    KITE_MEM_POOL_DECLARE();

    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override = 0;
    void onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propertyName, bool check,
                               CCBReader* reader) override;
    void onHandlePropTypeBlockCCControl(CCNode* node, CCNode* parent, const char* propertyName,
                                        BlockCCControlData* blockCCControlData, CCBReader* reader) override;
};

}  // namespace extension
}  // namespace kite
