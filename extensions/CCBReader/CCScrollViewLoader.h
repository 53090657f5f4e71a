// The loader of "CCScrollView" records. Its "contentSize" is the size of
// the view, not of the node; its "container" is a nested document, and a
// missing one (its read logged why) leaves the view an empty container.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCNodeLoader.h"

namespace kite {
namespace extension {

class CCScrollViewLoader : public CCNodeLoader {
public:
    KITE_MEM_POOL_DECLARE();

    static CCScrollViewLoader* loader();
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* propertyName, CCSize size,
                              CCBReader* reader) override;
    void onHandlePropTypeCCBFile(CCNode* node, CCNode* parent, const char* propertyName, CCNode* fileNode,
                                 CCBReader* reader) override;
    void onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propertyName, bool check,
                               CCBReader* reader) override;
    void onHandlePropTypeFloat(CCNode* node, CCNode* parent, const char* propertyName, float value,
                               CCBReader* reader) override;
    void onHandlePropTypeIntegerLabeled(CCNode* node, CCNode* parent, const char* propertyName, int value,
                                        CCBReader* reader) override;
};

}  // namespace extension
}  // namespace kite
