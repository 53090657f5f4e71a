// The loader of "CCControlButton" records: zoom switch, label anchor,
// preferred size, and per state the title, its font, size and colour and
// the background frame. A per-state name ends in a bar and a digit:
//
//   "title|1"  normal (state 1)   "title|2"  highlighted (2)
//   "title|3"  disabled (4)       any other digit or suffix: unexpected
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCControlLoader.h"

namespace kite {
namespace extension {

class CCControlButtonLoader : public CCControlLoader {
public:
    KITE_MEM_POOL_DECLARE();

    static CCControlButtonLoader* loader();
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propertyName, bool check,
                               CCBReader* reader) override;
    void onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* propertyName, CCPoint point,
                               CCBReader* reader) override;
    void onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* propertyName, CCSize size,
                              CCBReader* reader) override;
    void onHandlePropTypeString(CCNode* node, CCNode* parent, const char* propertyName, const char* string,
                                CCBReader* reader) override;
    void onHandlePropTypeFontTTF(CCNode* node, CCNode* parent, const char* propertyName, const char* fontTTF,
                                 CCBReader* reader) override;
    void onHandlePropTypeFloatScale(CCNode* node, CCNode* parent, const char* propertyName, float value,
                                    CCBReader* reader) override;
    void onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* propertyName, CCSpriteFrame* spriteFrame,
                                     CCBReader* reader) override;
    void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propertyName, ccColor3B color,
                                CCBReader* reader) override;
};

}  // namespace extension
}  // namespace kite
