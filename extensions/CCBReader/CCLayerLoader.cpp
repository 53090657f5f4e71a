/*
 * Makes plain layers and applies the touch and accelerometer switches. Any other check name, or a
 * node that is not taken as a layer, is passed to the node loader.
 */
#include "extensions/CCBReader/CCLayerLoader.h"

#include "extensions/CCBReader/CCBLoaderSteps.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"

namespace kite {
namespace extension {

using namespace loader_steps;

CCLayerLoader* CCLayerLoader::loader() {
    auto* l = new CCLayerLoader();
    l->autorelease();
    return l;
}

CCNode* CCLayerLoader::createCCNode(CCNode*, CCBReader*) { return CCLayer::create(); }

void CCLayerLoader::onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* name, bool check,
                                          CCBReader* reader) {
    if (auto* layer = As<CCLayer>(node)) {
        if (Is(name, "isTouchEnabled")) {
            layer->setTouchEnabled(check);
            return;
        }
        if (Is(name, "isAccelerometerEnabled")) {
            layer->setAccelerometerEnabled(check);
            return;
        }
        // These two names are accepted and dropped, so they change nothing and do not reach the
        // node loader, which would log them as unexpected.
        if (Is(name, "isMouseEnabled") || Is(name, "isKeyboardEnabled")) return;
    }
    CCNodeLoader::onHandlePropTypeCheck(node, parent, name, check, reader);
}

}  // namespace extension
}  // namespace kite
