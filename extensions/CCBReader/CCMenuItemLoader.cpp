/*
 * Applies what all menu items share, the tap callback and the enabled switch. Each subclass makes
 * its own item type, and names not handled here go to the node loader.
 */
#include "extensions/CCBReader/CCMenuItemLoader.h"

#include "extensions/CCBReader/CCBLoaderSteps.h"
#include "kite/menu_nodes/CCMenuItem.h"

namespace kite {
namespace extension {

using namespace loader_steps;

void CCMenuItemLoader::onHandlePropTypeBlock(CCNode* node, CCNode* parent, const char* name, BlockData* blockData,
                                             CCBReader* reader) {
    auto* item = As<CCMenuItem>(node);
    if (item && Is(name, "block")) {
        // A null block, which the parse step gives when no handler was resolved or the document is
        // script-driven, leaves the target unchanged. It still counts as handled and is not
        // logged.
        if (blockData) item->setTarget(blockData->mTarget, blockData->mSELMenuHandler);
        return;
    }
    CCNodeLoader::onHandlePropTypeBlock(node, parent, name, blockData, reader);
}

void CCMenuItemLoader::onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* name, bool check,
                                             CCBReader* reader) {
    auto* item = As<CCMenuItem>(node);
    if (item && Is(name, "isEnabled")) {
        item->setEnabled(check);
        return;
    }
    CCNodeLoader::onHandlePropTypeCheck(node, parent, name, check, reader);
}

}  // namespace extension
}  // namespace kite
