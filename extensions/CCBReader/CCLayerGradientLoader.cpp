/*
 * Applies a gradient layer's own properties read from a document: the start and end colours, the
 * start and end opacities, the blend function and the direction vector. Each handler sets the
 * properties it knows and returns. Any other name, or a node the first test refuses, is passed to
 * the layer loader's handler of the same type, and that handler passes on in the same way what it
 * does not know.
 */
#include "extensions/CCBReader/CCLayerGradientLoader.h"

#include "extensions/CCBReader/CCBLoaderSteps.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"

namespace kite {
namespace extension {

using namespace loader_steps;

// Returns the loader autoreleased, so a caller that keeps it past the current pool drain must
// retain it.
CCLayerGradientLoader* CCLayerGradientLoader::loader() {
    auto* l = new CCLayerGradientLoader();
    l->autorelease();
    return l;
}

// Makes an empty gradient layer. The handle steps below set its colours, opacities and vector
// afterwards, so neither the parent nor the reader is used.
CCNode* CCLayerGradientLoader::createCCNode(CCNode*, CCBReader*) { return CCLayerGradient::create(); }

void CCLayerGradientLoader::onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* name, ccColor3B color,
                                                   CCBReader* reader) {
    // Colour and opacity are separate properties: the two colours arrive as three-byte colours
    // here, and the two opacities arrive as byte properties in the next handler.
    if (auto* layer = As<CCLayerGradient>(node)) {
        if (Is(name, "startColor")) {
            layer->setStartColor(color);
            return;
        }
        if (Is(name, "endColor")) {
            layer->setEndColor(color);
            return;
        }
    }
    CCLayerLoader::onHandlePropTypeColor3(node, parent, name, color, reader);
}

void CCLayerGradientLoader::onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* name, unsigned char value,
                                                 CCBReader* reader) {
    if (auto* layer = As<CCLayerGradient>(node)) {
        if (Is(name, "startOpacity")) {
            layer->setStartOpacity(value);
            return;
        }
        if (Is(name, "endOpacity")) {
            layer->setEndOpacity(value);
            return;
        }
    }
    CCLayerLoader::onHandlePropTypeByte(node, parent, name, value, reader);
}

void CCLayerGradientLoader::onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* name,
                                                      ccBlendFunc blendFunc, CCBReader* reader) {
    auto* layer = As<CCLayerGradient>(node);
    // A blend function on any other node type, or under another name, goes to the layer loader,
    // which passes it further up until the node loader logs it.
    if (layer && Is(name, "blendFunc")) {
        layer->setBlendFunc(blendFunc);
        return;
    }
    CCLayerLoader::onHandlePropTypeBlendFunc(node, parent, name, blendFunc, reader);
}

void CCLayerGradientLoader::onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* name, CCPoint point,
                                                  CCBReader* reader) {
    auto* layer = As<CCLayerGradient>(node);
    // The direction vector is a plain point property, read as two floats with no container or
    // resolution conversion, unlike a position.
    if (layer && Is(name, "vector")) {
        layer->setVector(point);
        return;
    }
    CCLayerLoader::onHandlePropTypePoint(node, parent, name, point, reader);
}

}  // namespace extension
}  // namespace kite
