// CCLayer: the node that receives input (touches, keys, accelerations) and
// the base of interface controls, menus and the colour layers.
//
// So far only its node part: a layer covers the director's window, centres
// its anchor and is positioned by its lower-left corner. The input delegate
// bases and operations join it with the touch and keypad dispatch.
//
// Main thread only.
#pragma once

#include "kite/base_nodes/CCNode.h"

namespace kite {

class CCLayer : public CCNode {
public:
    static const char* const TypeName;

    CCLayer();
    ~CCLayer() override;

    // Null when init fails.
    static CCLayer* create();
    static CCLayer* node() { return create(); }

    // The content size becomes the window's; false without a director.
    bool init() override;
};

}  // namespace kite
