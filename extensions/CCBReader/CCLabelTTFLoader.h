// The loader of "CCLabelTTF" records: colour, opacity, blend function,
// font, text, size, alignments and dimensions. The font, size, alignment
// and dimension setters are asked to redraw at once, so the label's size
// is right for the records read after it. An alignment outside the three
// the label knows is logged and skipped.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCNodeLoader.h"

namespace kite {
namespace extension {

class CCLabelTTFLoader : public CCNodeLoader {
public:
    KITE_MEM_POOL_DECLARE();

    static CCLabelTTFLoader* loader();
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propertyName, ccColor3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propertyName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propertyName, ccBlendFunc blendFunc,
                                   CCBReader* reader) override;
    void onHandlePropTypeFontTTF(CCNode* node, CCNode* parent, const char* propertyName, const char* fontTTF,
                                 CCBReader* reader) override;
    void onHandlePropTypeText(CCNode* node, CCNode* parent, const char* propertyName, const char* text,
                              CCBReader* reader) override;
    void onHandlePropTypeFloatScale(CCNode* node, CCNode* parent, const char* propertyName, float value,
                                    CCBReader* reader) override;
    void onHandlePropTypeIntegerLabeled(CCNode* node, CCNode* parent, const char* propertyName, int value,
                                        CCBReader* reader) override;
    void onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* propertyName, CCSize size,
                              CCBReader* reader) override;
};

}  // namespace extension
}  // namespace kite
