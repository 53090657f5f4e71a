// CCScale9Sprite: an image region stretched to any size without distorting
// its border.
//
// For now a recording stand-in: an empty node that loads and draws nothing.
// The interface-controls issue replaces it in place.
#pragma once

#include "kite/base_nodes/CCNode.h"

namespace kite {
namespace extension {

// mempool-roster: stand-in
class CCScale9Sprite : public CCNode {
public:
    // An empty nine-slice sprite, autoreleased.
    static CCScale9Sprite* create();
};

}  // namespace extension
}  // namespace kite
