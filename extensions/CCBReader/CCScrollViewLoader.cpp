/*
 * Builds CCScrollView nodes and maps their records onto the view. The stored content size becomes
 * the view size, and the container comes from a nested document. Two checks set clipping and
 * bouncing, and the scale and scroll direction are set straight on the view. Anything else, or any
 * record on a node that is not a scroll view, is passed to CCNodeLoader.
 */
#include "extensions/CCBReader/CCScrollViewLoader.h"

#include "extensions/CCBReader/CCBLoaderSteps.h"
#include "extensions/GUI/CCScrollView/CCScrollView.h"

namespace kite {
namespace extension {

using namespace loader_steps;

CCScrollViewLoader* CCScrollViewLoader::loader() {
    auto* l = new CCScrollViewLoader();
    // Autoreleased like the other loaders, so the caller must retain it to keep it.
    l->autorelease();
    return l;
}

CCNode* CCScrollViewLoader::createCCNode(CCNode*, CCBReader*) { return CCScrollView::create(); }

void CCScrollViewLoader::onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* name, CCSize size,
                                              CCBReader* reader) {
    auto* view = As<CCScrollView>(node);
    if (view && Is(name, "contentSize")) {
        // The document's content size is the visible area, so it goes to setViewSize and never
        // reaches the base loader as a node size.
        view->setViewSize(size);
        return;
    }
    CCNodeLoader::onHandlePropTypeSize(node, parent, name, size, reader);
}

void CCScrollViewLoader::onHandlePropTypeCCBFile(CCNode* node, CCNode* parent, const char* name, CCNode* fileNode,
                                                 CCBReader* reader) {
    auto* view = As<CCScrollView>(node);
    if (view && Is(name, "container")) {
        // A sub-file that could not be read arrives as none (its read said
        // why); the view then makes itself a new empty container.
        view->setContainer(fileNode);
        // Runs after setContainer so the inset is worked out against the container just set,
        // whether that is the nested one or the empty one the view made.
        view->updateInset();
        return;
    }
    CCNodeLoader::onHandlePropTypeCCBFile(node, parent, name, fileNode, reader);
}

void CCScrollViewLoader::onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* name, bool check,
                                               CCBReader* reader) {
    if (auto* view = As<CCScrollView>(node)) {
        if (Is(name, "clipsToBounds")) {
            view->setClippingToBounds(check);
            return;
        }
        if (Is(name, "bounces")) {
            view->setBounceable(check);
            return;
        }
    }
    CCNodeLoader::onHandlePropTypeCheck(node, parent, name, check, reader);
}

void CCScrollViewLoader::onHandlePropTypeFloat(CCNode* node, CCNode* parent, const char* name, float value,
                                               CCBReader* reader) {
    auto* view = As<CCScrollView>(node);
    if (view && Is(name, "scale")) {
        // The scale is applied here with setScale, so this record does not reach the base loader.
        view->setScale(value);
        return;
    }
    CCNodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

void CCScrollViewLoader::onHandlePropTypeIntegerLabeled(CCNode* node, CCNode* parent, const char* name, int value,
                                                        CCBReader* reader) {
    auto* view = As<CCScrollView>(node);
    if (view && Is(name, "direction")) {
        // The view refuses (and logs) a direction it does not know.
        view->setDirection(static_cast<CCScrollViewDirection>(value));
        return;
    }
    CCNodeLoader::onHandlePropTypeIntegerLabeled(node, parent, name, value, reader);
}

}  // namespace extension
}  // namespace kite
