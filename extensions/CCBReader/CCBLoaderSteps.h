// Private to the node loaders: what their handle steps share.
#pragma once

#include <cstring>

#include "kite/base_nodes/CCNode.h"

namespace kite {
namespace extension {
namespace loader_steps {

// A handle step compares names exactly, case and all.
inline bool Is(const char* name, const char* known) { return std::strcmp(name, known) == 0; }

// The node as the class its loader makes. A step handed another node (a
// loader registered for a class it was not written for) gives none, and the
// name goes on down to the base step.
template <class T>
T* As(CCNode* node) {
    return dynamic_cast<T*>(node);
}

}  // namespace loader_steps
}  // namespace extension
}  // namespace kite
