// CCLayerMultiplex: holds a list of layers and shows one of them at a time
// as its only child (menus with pages, for one).
//
// switchToAndReleaseMe lets go of the layer it showed; its place in the list
// keeps a placeholder, so the other layers keep their indices, and switching
// to that index later is reported and shows nothing.
//
// Main thread only.
#pragma once

#include <cstdarg>

#include "kite/layers_scenes_transitions_nodes/CCLayer.h"

namespace kite {

class CCArray;

class CCLayerMultiplex : public CCLayer {
public:
    CCLayerMultiplex();
    ~CCLayerMultiplex() override;

    // The layers up to a terminating null; the first is shown. Each factory
    // answers the multiplexer autoreleased, or null when init fails.
    static CCLayerMultiplex* create(CCLayer* layer, ...);
    static CCLayerMultiplex* createWithLayer(CCLayer* layer);
    static CCLayerMultiplex* layerWithLayer(CCLayer* layer) { return createWithLayer(layer); }
    static CCLayerMultiplex* createWithArray(CCArray* layers);
    // Without a list of layers; addLayer then has nowhere to add.
    static CCLayerMultiplex* create();
    static CCLayerMultiplex* node() { return create(); }

    // False without a first layer or when the layer part cannot be set up.
    bool initWithLayers(CCLayer* layer, va_list params);
    bool initWithArray(CCArray* layers);

    // Appends to the list without showing it.
    void addLayer(CCLayer* layer);
    // Shows layer n in place of the shown one, which is removed with cleanup.
    // An index past the end is reported and changes nothing.
    void switchTo(unsigned int n);
    // The same, and the multiplexer lets go of the layer it showed.
    void switchToAndReleaseMe(unsigned int n);

    unsigned int getEnabledLayer() const { return m_nEnabledLayer; }
    // The layers in the list (released ones count); 0 without a list.
    unsigned int getLayerCount() const;

protected:
    // The layer at index n, null for a released one.
    CCLayer* layerAt(unsigned int n);
    bool checkIndex(unsigned int n);

    unsigned int m_nEnabledLayer;
    CCArray* m_pLayers;
};

}  // namespace kite
