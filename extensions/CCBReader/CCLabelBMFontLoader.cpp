/*
 * Applies CCLabelBMFont records. Each handler tries one record name on the node cast to the label;
 * a match calls the label's setter and returns. A different name, or a node that is not this label
 * type, is passed to CCNodeLoader, so records the base loader handles still apply to the label.
 */
#include "extensions/CCBReader/CCLabelBMFontLoader.h"

#include "extensions/CCBReader/CCBLoaderSteps.h"
#include "kite/label_nodes/CCLabelBMFont.h"

namespace kite {
namespace extension {

using namespace loader_steps;

CCLabelBMFontLoader* CCLabelBMFontLoader::loader() {
    auto* l = new CCLabelBMFontLoader();
    l->autorelease();
    return l;
}

// The parent and reader are ignored; the label is made with no arguments and filled in by the
// records read after it.
CCNode* CCLabelBMFontLoader::createCCNode(CCNode*, CCBReader*) { return CCLabelBMFont::create(); }

void CCLabelBMFontLoader::onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* name, ccColor3B color,
                                                 CCBReader* reader) {
    auto* label = As<CCLabelBMFont>(node);
    if (label && Is(name, "color")) {
        label->setColor(color);
        return;
    }
    CCNodeLoader::onHandlePropTypeColor3(node, parent, name, color, reader);
}

void CCLabelBMFontLoader::onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* name, unsigned char value,
                                               CCBReader* reader) {
    auto* label = As<CCLabelBMFont>(node);
    // Opacity arrives through the byte handler, so its value is already limited to 0–255.
    if (label && Is(name, "opacity")) {
        label->setOpacity(value);
        return;
    }
    CCNodeLoader::onHandlePropTypeByte(node, parent, name, value, reader);
}

void CCLabelBMFontLoader::onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* name,
                                                    ccBlendFunc blendFunc, CCBReader* reader) {
    auto* label = As<CCLabelBMFont>(node);
    if (label && Is(name, "blendFunc")) {
        label->setBlendFunc(blendFunc);
        return;
    }
    CCNodeLoader::onHandlePropTypeBlendFunc(node, parent, name, blendFunc, reader);
}

void CCLabelBMFontLoader::onHandlePropTypeFntFile(CCNode* node, CCNode* parent, const char* name, const char* fntFile,
                                                  CCBReader* reader) {
    auto* label = As<CCLabelBMFont>(node);
    // The font file is handed to setFntFile as the path string the reader gave.
    if (label && Is(name, "fntFile")) {
        label->setFntFile(fntFile);
        return;
    }
    CCNodeLoader::onHandlePropTypeFntFile(node, parent, name, fntFile, reader);
}

void CCLabelBMFontLoader::onHandlePropTypeText(CCNode* node, CCNode* parent, const char* name, const char* text,
                                               CCBReader* reader) {
    auto* label = As<CCLabelBMFont>(node);
    // Only a text record named "string" becomes the label's content; text records with any other
    // name go to the base loader.
    if (label && Is(name, "string")) {
        label->setString(text);
        return;
    }
    CCNodeLoader::onHandlePropTypeText(node, parent, name, text, reader);
}

}  // namespace extension
}  // namespace kite
