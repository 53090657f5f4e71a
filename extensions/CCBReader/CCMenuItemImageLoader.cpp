/*
 * Makes image menu items and sets their normal, selected and disabled frames from sprite frame
 * properties. Any other name is passed to the menu item loader.
 */
#include "extensions/CCBReader/CCMenuItemImageLoader.h"

#include "extensions/CCBReader/CCBLoaderSteps.h"
#include "kite/menu_nodes/CCMenuItem.h"

namespace kite {
namespace extension {

using namespace loader_steps;

CCMenuItemImageLoader* CCMenuItemImageLoader::loader() {
    auto* l = new CCMenuItemImageLoader();
    l->autorelease();
    return l;
}

CCNode* CCMenuItemImageLoader::createCCNode(CCNode*, CCBReader*) { return CCMenuItemImage::create(); }

void CCMenuItemImageLoader::onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* name,
                                                        CCSpriteFrame* spriteFrame, CCBReader* reader) {
    if (auto* item = As<CCMenuItemImage>(node)) {
        // A member pointer chooses the setter once, so the null-frame test and the early return
        // are shared by all three names.
        void (CCMenuItemImage::*set)(CCSpriteFrame*) = nullptr;
        if (Is(name, "normalSpriteFrame"))
            set = &CCMenuItemImage::setNormalSpriteFrame;
        else if (Is(name, "selectedSpriteFrame"))
            set = &CCMenuItemImage::setSelectedSpriteFrame;
        else if (Is(name, "disabledSpriteFrame"))
            set = &CCMenuItemImage::setDisabledSpriteFrame;
        if (set) {
            // A null frame, which the parse step gives when the name is empty or the frame cannot
            // be found, leaves the image unchanged. It still counts as handled, so it is neither
            // passed up nor logged.
            if (spriteFrame) (item->*set)(spriteFrame);
            return;
        }
    }
    CCMenuItemLoader::onHandlePropTypeSpriteFrame(node, parent, name, spriteFrame, reader);
}

}  // namespace extension
}  // namespace kite
