// The loader of "CCBFile" records: a placeholder node whose "ccbFile"
// property names a nested document (read by the CCBFile parse step of
// CCNodeLoader), which the reader then puts in the placeholder's place.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCNodeLoader.h"

namespace kite {
namespace extension {

class CCBFileLoader : public CCNodeLoader {
public:
    KITE_MEM_POOL_DECLARE();

    static CCBFileLoader* loader();
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeCCBFile(CCNode* node, CCNode* parent, const char* propertyName, CCNode* fileNode,
                                 CCBReader* reader) override;
};

}  // namespace extension
}  // namespace kite
