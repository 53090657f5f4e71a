/*
 * Applies CCLayerColor records. Colour, opacity and blend function are set on the node cast to the
 * layer. Any other record goes up to CCLayerLoader rather than straight to CCNodeLoader, so the
 * records CCLayerLoader handles still reach a colour layer.
 */
#include "extensions/CCBReader/CCLayerColorLoader.h"

#include "extensions/CCBReader/CCBLoaderSteps.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"

namespace kite {
namespace extension {

using namespace loader_steps;

CCLayerColorLoader* CCLayerColorLoader::loader() {
    auto* l = new CCLayerColorLoader();
    l->autorelease();
    return l;
}

// The parent and reader are ignored; the layer is made with no arguments.
CCNode* CCLayerColorLoader::createCCNode(CCNode*, CCBReader*) { return CCLayerColor::create(); }

void CCLayerColorLoader::onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* name, ccColor3B color,
                                                CCBReader* reader) {
    auto* layer = As<CCLayerColor>(node);
    if (layer && Is(name, "color")) {
        layer->setColor(color);
        return;
    }
    // A "color" record on a node that is not a CCLayerColor also ends up in CCLayerLoader.
    CCLayerLoader::onHandlePropTypeColor3(node, parent, name, color, reader);
}

void CCLayerColorLoader::onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* name, unsigned char value,
                                              CCBReader* reader) {
    auto* layer = As<CCLayerColor>(node);
    if (layer && Is(name, "opacity")) {
        layer->setOpacity(value);
        return;
    }
    // Byte records other than "opacity" go to CCLayerLoader unchanged.
    CCLayerLoader::onHandlePropTypeByte(node, parent, name, value, reader);
}

void CCLayerColorLoader::onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* name,
                                                   ccBlendFunc blendFunc, CCBReader* reader) {
    auto* layer = As<CCLayerColor>(node);
    if (layer && Is(name, "blendFunc")) {
        layer->setBlendFunc(blendFunc);
        return;
    }
    // The blend function is applied only under the name "blendFunc"; other names pass up.
    CCLayerLoader::onHandlePropTypeBlendFunc(node, parent, name, blendFunc, reader);
}

}  // namespace extension
}  // namespace kite
