// The loader of "CCLabelBMFont" records: colour, opacity, blend function,
// the bitmap-font file (below the reader's root) and the text.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCNodeLoader.h"

namespace kite {
namespace extension {

// Each override claims one record name for a CCLabelBMFont node and passes everything else to
// CCNodeLoader, so this loader extends the base loader's handling instead of replacing it.
class CCLabelBMFontLoader : public CCNodeLoader {
public:
    KITE_MEM_POOL_DECLARE();

    // Returns a new loader that is already autoreleased; a holder must retain it to keep it.
    static CCLabelBMFontLoader* loader();
    // Creates a CCLabelBMFont with no arguments; the parent and reader are not used.
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propertyName, ccColor3B color,
                                CCBReader* reader) override;
    void onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propertyName, unsigned char value,
                              CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propertyName, ccBlendFunc blendFunc,
                                   CCBReader* reader) override;
    void onHandlePropTypeFntFile(CCNode* node, CCNode* parent, const char* propertyName, const char* fntFile,
                                 CCBReader* reader) override;
    void onHandlePropTypeText(CCNode* node, CCNode* parent, const char* propertyName, const char* text,
                              CCBReader* reader) override;
};

}  // namespace extension
}  // namespace kite
