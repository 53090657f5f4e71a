/*
 * Turns CCControlButton records into button setter calls. Each handler casts the node and matches
 * the record's name; on a match it sets the button and returns. Any other name, or a node that is
 * not a button, goes on to CCControlLoader. Per-state names pass through StateOf, which returns
 * the state value that the button's per-state setters take, or 0 to mean that the name does not
 * apply.
 */
#include "extensions/CCBReader/CCControlButtonLoader.h"

#include <cstring>

#include "extensions/CCBReader/CCBLoaderSteps.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "kite/cocoa/CCString.h"

namespace kite {
namespace extension {

using namespace loader_steps;

namespace {

// The control state a per-state name selects: "<prefix>|1" normal (1),
// "|2" highlighted (2), "|3" disabled (4); 0 for any other name.
unsigned int StateOf(const char* name, const char* prefix) {
    // A prefix match alone is not enough: "titleTTFSize|1" checked against "title" fails because
    // the character after the prefix is 'T', not '|'. So the prefixes of the different handlers
    // never claim each other's names.
    const size_t n = std::strlen(prefix);
    // The empty-suffix test comes before name[n + 2] is read, so a name that ends right at the bar
    // is never read past its terminator. "title|12" fails the last test because exactly one
    // character must follow the bar.
    if (std::strncmp(name, prefix, n) != 0 || name[n] != '|' || name[n + 1] == '\0' || name[n + 2] != '\0') return 0;
    switch (name[n + 1]) {
        case '1': return 1;
        case '2': return 2;
        case '3': return 4;
        default: return 0;
    }
}

}  // namespace

CCControlButtonLoader* CCControlButtonLoader::loader() {
    auto* l = new CCControlButtonLoader();
    l->autorelease();
    return l;
}

// The parent and reader are not used; the new button is then set up by the records that follow.
CCNode* CCControlButtonLoader::createCCNode(CCNode*, CCBReader*) { return CCControlButton::create(); }

void CCControlButtonLoader::onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* name, bool check,
                                                  CCBReader* reader) {
    // If As gives no button, or the name is not "zoomOnTouchDown", the record goes to
    // CCControlLoader.
    auto* button = As<CCControlButton>(node);
    if (button && Is(name, "zoomOnTouchDown")) {
        button->setZoomOnTouchDown(check);
        return;
    }
    CCControlLoader::onHandlePropTypeCheck(node, parent, name, check, reader);
}

void CCControlButtonLoader::onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* name, CCPoint point,
                                                  CCBReader* reader) {
    auto* button = As<CCControlButton>(node);
    if (button && Is(name, "labelAnchorPoint")) {
        button->setLabelAnchorPoint(point);
        return;
    }
    CCControlLoader::onHandlePropTypePoint(node, parent, name, point, reader);
}

void CCControlButtonLoader::onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* name, CCSize size,
                                                 CCBReader* reader) {
    auto* button = As<CCControlButton>(node);
    // Spelled so in the documents.
    if (button && Is(name, "preferedSize")) {
        button->setPreferredSize(size);
        return;
    }
    CCControlLoader::onHandlePropTypeSize(node, parent, name, size, reader);
}

void CCControlButtonLoader::onHandlePropTypeString(CCNode* node, CCNode* parent, const char* name, const char* string,
                                                   CCBReader* reader) {
    auto* button = As<CCControlButton>(node);
    // The ternary keeps StateOf from running for a node that is not a button. A zero state, from a
    // non-button or a name that is not a valid "title|n", skips the block; for example "title|2"
    // gives 2 and sets the highlighted title.
    if (const unsigned int state = button ? StateOf(name, "title") : 0) {
        button->setTitleForState(CCString::create(string), state, true);
        return;
    }
    CCControlLoader::onHandlePropTypeString(node, parent, name, string, reader);
}

void CCControlButtonLoader::onHandlePropTypeFontTTF(CCNode* node, CCNode* parent, const char* name, const char* fontTTF,
                                                    CCBReader* reader) {
    auto* button = As<CCControlButton>(node);
    // "titleTTF|1" gives state 1 here. "titleTTFSize|1" gives 0 here, because 'S' follows the
    // prefix, so it falls through to the base.
    if (const unsigned int state = button ? StateOf(name, "titleTTF") : 0) {
        button->setTitleTTFForState(fontTTF, state);
        return;
    }
    CCControlLoader::onHandlePropTypeFontTTF(node, parent, name, fontTTF, reader);
}

void CCControlButtonLoader::onHandlePropTypeFloatScale(CCNode* node, CCNode* parent, const char* name, float value,
                                                       CCBReader* reader) {
    auto* button = As<CCControlButton>(node);
    // This handler is reached only for float-scale records, so "titleTTFSize|n" arriving as
    // another record type is never decoded here.
    if (const unsigned int state = button ? StateOf(name, "titleTTFSize") : 0) {
        button->setTitleTTFSizeForState(value, state, true);
        return;
    }
    CCControlLoader::onHandlePropTypeFloatScale(node, parent, name, value, reader);
}

void CCControlButtonLoader::onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* name,
                                                        CCSpriteFrame* spriteFrame, CCBReader* reader) {
    auto* button = As<CCControlButton>(node);
    if (const unsigned int state = button ? StateOf(name, "backgroundSpriteFrame") : 0) {
        // A null frame still counts as handled: nothing is set, and the base loader never sees the
        // record.
        if (spriteFrame) button->setBackgroundSpriteFrameForState(spriteFrame, state);
        return;
    }
    CCControlLoader::onHandlePropTypeSpriteFrame(node, parent, name, spriteFrame, reader);
}

void CCControlButtonLoader::onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* name, ccColor3B color,
                                                   CCBReader* reader) {
    auto* button = As<CCControlButton>(node);
    if (const unsigned int state = button ? StateOf(name, "titleColor") : 0) {
        // Colour goes only to the one decoded state; the other states keep whatever earlier
        // records set.
        button->setTitleColorForState(color, state, true);
        return;
    }
    CCControlLoader::onHandlePropTypeColor3(node, parent, name, color, reader);
}

}  // namespace extension
}  // namespace kite
