/*
 * Shows one layer from a list at a time by making it the multiplexer's child. The list lives in a
 * CCArray built by the init methods, m_nEnabledLayer holds the shown index, and switchTo removes
 * that child and adds the chosen one. switchToAndReleaseMe puts a non-layer placeholder in the
 * shown slot. layerAt turns that placeholder, or an index past the end, into null so the switch
 * paths skip it. create() without arguments leaves the list null.
 */
#include "kite/layers_scenes_transitions_nodes/CCLayerMultiplex.h"

#include "kite/cocoa/CCArray.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// Holds the index of a released layer. Not a layer, so it can never be shown.
class ReleasedLayerSlot : public CCObject {};

CCLayerMultiplex* Made(CCLayerMultiplex* layer, bool ok) {
    if (ok) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

}  // namespace

CCLayerMultiplex::CCLayerMultiplex() : m_nEnabledLayer(0), m_pLayers(nullptr) {}

CCLayerMultiplex::~CCLayerMultiplex() {
    if (m_pLayers) m_pLayers->release();
}

CCLayerMultiplex* CCLayerMultiplex::create(CCLayer* layer, ...) {
    va_list args;
    va_start(args, layer);
    CCLayerMultiplex* multiplex = new CCLayerMultiplex();
    const bool ok = multiplex->initWithLayers(layer, args);
    va_end(args);
    return Made(multiplex, ok);
}

// nullptr is the list's terminator, so only this one layer is held.
CCLayerMultiplex* CCLayerMultiplex::createWithLayer(CCLayer* layer) { return create(layer, nullptr); }

CCLayerMultiplex* CCLayerMultiplex::createWithArray(CCArray* layers) {
    CCLayerMultiplex* multiplex = new CCLayerMultiplex();
    return Made(multiplex, multiplex->initWithArray(layers));
}

CCLayerMultiplex* CCLayerMultiplex::create() {
    CCLayerMultiplex* multiplex = new CCLayerMultiplex();
    return Made(multiplex, multiplex->CCLayer::init());
}

bool CCLayerMultiplex::initWithLayers(CCLayer* layer, va_list params) {
    if (!layer) {
        CCLog(kLogError, "CCLayerMultiplex: no layer to show");
        return false;
    }
    if (!CCLayer::init()) return false;
    // A repeated init drops the previous list rather than adding to it.
    if (m_pLayers) m_pLayers->release();
    m_pLayers = new CCArray();
    m_pLayers->initWithCapacity(5);
    // The caller's list must end in null: va_arg keeps reading until it meets one.
    for (CCLayer* next = layer; next; next = va_arg(params, CCLayer*)) m_pLayers->addObject(next);
    m_nEnabledLayer = 0;
    addChild(layer);
    return true;
}

bool CCLayerMultiplex::initWithArray(CCArray* layers) {
    if (!layers || layers->count() == 0) {
        CCLog(kLogError, "CCLayerMultiplex: no layer to show");
        return false;
    }
    // Every entry is checked before any state changes, so a rejected array leaves the multiplexer
    // as it was.
    for (CCObject* object : *layers) {
        if (!dynamic_cast<CCLayer*>(object)) {
            CCLog(kLogError, "CCLayerMultiplex: the array holds something other than a layer");
            return false;
        }
    }
    if (!CCLayer::init()) return false;
    if (m_pLayers) m_pLayers->release();
    m_pLayers = new CCArray();
    m_pLayers->initWithCapacity(layers->count());
    m_pLayers->addObjectsFromArray(layers);
    m_nEnabledLayer = 0;
    addChild(static_cast<CCLayer*>(m_pLayers->objectAtIndex(0)));
    return true;
}

unsigned int CCLayerMultiplex::getLayerCount() const { return m_pLayers ? m_pLayers->count() : 0; }

void CCLayerMultiplex::addLayer(CCLayer* layer) {
    if (!KITE_ASSERT(m_pLayers, "")) return;
    if (!layer) {
        CCLog(kLogError, "CCLayerMultiplex::addLayer: no layer");
        return;
    }
    m_pLayers->addObject(layer);
}

CCLayer* CCLayerMultiplex::layerAt(unsigned int n) {
    // dynamic_cast answers null for a placeholder slot, which is how released layers are told
    // apart.
    return m_pLayers && n < m_pLayers->count() ? dynamic_cast<CCLayer*>(m_pLayers->objectAtIndex(n)) : nullptr;
}

bool CCLayerMultiplex::checkIndex(unsigned int n) {
    if (n < getLayerCount()) return true;
    CCLog(kLogError, "assertion failed:(%s) %s", "n < m_pLayers->count()", "Invalid index in MultiplexLayer switchTo message");
    return false;
}

void CCLayerMultiplex::switchTo(unsigned int n) {
    if (!checkIndex(n)) return;
    // When the old index names a released slot, layerAt answers null and nothing is removed.
    // Switching to the shown index removes that layer and then adds it back.
    if (CCLayer* shown = layerAt(m_nEnabledLayer)) removeChild(shown, true);
    // The index moves even when the new slot is released, so the next switch finds nothing to
    // remove.
    m_nEnabledLayer = n;
    CCLayer* next = layerAt(n);
    if (!next) {
        CCLog(kLogError, "CCLayerMultiplex::switchTo: layer %u was released, nothing shown", n);
        return;
    }
    addChild(next);
}

void CCLayerMultiplex::switchToAndReleaseMe(unsigned int n) {
    if (!checkIndex(n)) return;
    if (CCLayer* shown = layerAt(m_nEnabledLayer)) {
        removeChild(shown, true);
        // The layer leaves the children before its slot is replaced, while the list still holds
        // it. release drops the reference taken by new.
        ReleasedLayerSlot* slot = new ReleasedLayerSlot();
        m_pLayers->replaceObjectAtIndex(m_nEnabledLayer, slot);
        slot->release();
    }
    // When the shown slot was already released, nothing is replaced and this is a plain switch.
    switchTo(n);
}

}  // namespace kite
