/*
 * Makes menus; every property is applied by the layer loader this class derives from.
 */
#include "extensions/CCBReader/CCMenuLoader.h"

#include "kite/menu_nodes/CCMenu.h"

namespace kite {
namespace extension {

CCMenuLoader* CCMenuLoader::loader() {
    auto* l = new CCMenuLoader();
    l->autorelease();
    return l;
}

CCNode* CCMenuLoader::createCCNode(CCNode*, CCBReader*) { return CCMenu::create(); }

}  // namespace extension
}  // namespace kite
