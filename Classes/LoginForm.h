// What the two form login scenes (CCDefaultLoginScene, CCBackgroupLoginScene)
// build their forms with: pictures of the login package, and placing a node
// by anchor and position under its parent. A picture that cannot be made
// is null; placing null, or under a null parent, adds nothing, so a form
// missing one picture is still built around the gap.
#pragma once

#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/sprite_nodes/CCSpriteUI.h"

namespace kite {
namespace login_form {

constexpr const char* kPictures = "/res/loading/login_new.csprite";

inline extension::CCScale9SpriteUI* Stretched(const char* piece) {
    return extension::CCScale9SpriteUI::createWithResCSpriteLoader(kPictures, piece);
}

inline CCSpriteUI* Plain(const char* piece) { return CCSpriteUI::createWithResCSpriteLoader(kPictures, piece); }

template <typename T>
T* Place(T* node, const CCPoint& anchor, const CCPoint& position, CCNode* parent) {
    if (!node) return nullptr;
    node->setAnchorPoint(anchor);
    node->setPosition(position);
    if (parent) parent->addChild(node);
    return node;
}

}  // namespace login_form
}  // namespace kite
