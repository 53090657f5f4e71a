/*
 * Applies CCLabelTTF records. Each handler matches one name on the node cast to the label and
 * passes the rest to CCNodeLoader. Font name, font size, alignments and dimensions are set with a
 * true second argument. The two alignments share one handler and are range-checked before the int
 * is cast to the label's enum types.
 */
#include "extensions/CCBReader/CCLabelTTFLoader.h"

#include "extensions/CCBReader/CCBLoaderSteps.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/CCCommon.h"

namespace kite {
namespace extension {

using namespace loader_steps;

CCLabelTTFLoader* CCLabelTTFLoader::loader() {
    auto* l = new CCLabelTTFLoader();
    l->autorelease();
    return l;
}

// The parent and reader are ignored; the label is made with no arguments.
CCNode* CCLabelTTFLoader::createCCNode(CCNode*, CCBReader*) { return CCLabelTTF::create(); }

void CCLabelTTFLoader::onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* name, ccColor3B color,
                                              CCBReader* reader) {
    auto* label = As<CCLabelTTF>(node);
    if (label && Is(name, "color")) {
        label->setColor(color);
        return;
    }
    CCNodeLoader::onHandlePropTypeColor3(node, parent, name, color, reader);
}

void CCLabelTTFLoader::onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* name, unsigned char value,
                                            CCBReader* reader) {
    auto* label = As<CCLabelTTF>(node);
    if (label && Is(name, "opacity")) {
        label->setOpacity(value);
        return;
    }
    CCNodeLoader::onHandlePropTypeByte(node, parent, name, value, reader);
}

void CCLabelTTFLoader::onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* name, ccBlendFunc blendFunc,
                                                 CCBReader* reader) {
    auto* label = As<CCLabelTTF>(node);
    if (label && Is(name, "blendFunc")) {
        label->setBlendFunc(blendFunc);
        return;
    }
    CCNodeLoader::onHandlePropTypeBlendFunc(node, parent, name, blendFunc, reader);
}

void CCLabelTTFLoader::onHandlePropTypeFontTTF(CCNode* node, CCNode* parent, const char* name, const char* fontTTF,
                                               CCBReader* reader) {
    auto* label = As<CCLabelTTF>(node);
    if (label && Is(name, "fontName")) {
        // The font arrives as a font record named "fontName", not as a string record.
        label->setFontName(fontTTF, true);
        return;
    }
    CCNodeLoader::onHandlePropTypeFontTTF(node, parent, name, fontTTF, reader);
}

void CCLabelTTFLoader::onHandlePropTypeText(CCNode* node, CCNode* parent, const char* name, const char* text,
                                            CCBReader* reader) {
    auto* label = As<CCLabelTTF>(node);
    if (label && Is(name, "string")) {
        label->setString(text);
        return;
    }
    CCNodeLoader::onHandlePropTypeText(node, parent, name, text, reader);
}

void CCLabelTTFLoader::onHandlePropTypeFloatScale(CCNode* node, CCNode* parent, const char* name, float value,
                                                  CCBReader* reader) {
    auto* label = As<CCLabelTTF>(node);
    if (label && Is(name, "fontSize")) {
        // The font size comes through the float-scale handler; float records with other names go
        // to the base loader.
        label->setFontSize(value, true);
        return;
    }
    CCNodeLoader::onHandlePropTypeFloatScale(node, parent, name, value, reader);
}

void CCLabelTTFLoader::onHandlePropTypeIntegerLabeled(CCNode* node, CCNode* parent, const char* name, int value,
                                                      CCBReader* reader) {
    auto* label = As<CCLabelTTF>(node);
    // Both flags are worked out first, so that one range check serves both alignment names.
    const bool horizontal = label && Is(name, "horizontalAlignment");
    const bool vertical = label && Is(name, "verticalAlignment");
    if (horizontal || vertical) {
        // Left, centre, right (top, centre, bottom): any other value would
        // reach the text renderer as an alignment it has no case for.
        if (value < 0 || value > 2) {
            // For example, horizontalAlignment 3 is logged and the handler returns without calling
            // the base, so the value is dropped rather than passed on.
            CCLog(kLogError, "ccbi: %s %d is no alignment; skipped", name, value);
            return;
        }
        // Values 0, 1 and 2 are cast straight to CCTextAlignment or CCVerticalTextAlignment.
        if (horizontal)
            label->setHorizontalAlignment(static_cast<CCTextAlignment>(value), true);
        else
            label->setVerticalAlignment(static_cast<CCVerticalTextAlignment>(value), true);
        return;
    }
    // Integer records with other names, or on a node that is not a CCLabelTTF, go to the base
    // loader.
    CCNodeLoader::onHandlePropTypeIntegerLabeled(node, parent, name, value, reader);
}

void CCLabelTTFLoader::onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* name, CCSize size,
                                            CCBReader* reader) {
    auto* label = As<CCLabelTTF>(node);
    if (label && Is(name, "dimensions")) {
        // Only the size record named "dimensions" is taken; any other size name goes to
        // CCNodeLoader.
        label->setDimensions(size, true);
        return;
    }
    CCNodeLoader::onHandlePropTypeSize(node, parent, name, size, reader);
}

}  // namespace extension
}  // namespace kite
