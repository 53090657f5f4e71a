// What the script host reads of a scene-graph node: its binding type name
// (the script class it is handed to scripts as) and its script handler id.
//
// Both accessors come with the full scene-graph node. Until the node has
// them, a node is handed to scripts as "CCNode" and raises no script event;
// once it has them, these read them, with no change here.
#pragma once

#include <type_traits>
#include <utility>

#include "kite/base_nodes/CCNode.h"

namespace kite {
namespace node_script_fields {

template <class Node, class = void>
struct TypeName {
    static const char* Of(Node*) { return "CCNode"; }
};
template <class Node>
struct TypeName<Node, std::void_t<decltype(std::declval<Node&>().getTypeName())>> {
    static const char* Of(Node* node) { return node->getTypeName(); }
};

template <class Node, class = void>
struct ScriptHandler {
    static int Of(Node*) { return 0; }
};
template <class Node>
struct ScriptHandler<Node, std::void_t<decltype(std::declval<Node&>().getScriptHandler())>> {
    static int Of(Node* node) { return node->getScriptHandler(); }
};

}  // namespace node_script_fields

inline const char* NodeScriptTypeName(CCNode* node) {
    return node_script_fields::TypeName<CCNode>::Of(node);
}
inline int NodeScriptHandler(CCNode* node) {
    return node_script_fields::ScriptHandler<CCNode>::Of(node);
}

}  // namespace kite
