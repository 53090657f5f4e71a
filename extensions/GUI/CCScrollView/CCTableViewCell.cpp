/*
 * Builds autoreleased table cells whose type name is set at construction and which, when
 * scheduled, pass each frame step to their children in child order.
 */
#include "extensions/GUI/CCScrollView/CCTableViewCell.h"

#include "kite/cocoa/CCArray.h"

namespace kite {
namespace extension {

const char* const CCTableViewCell::TypeName = "CCTableViewCell";

CCTableViewCell::CCTableViewCell() { m_pszTypeName = TypeName; }

CCTableViewCell::~CCTableViewCell() {}

CCTableViewCell* CCTableViewCell::create() {
    CCTableViewCell* cell = new CCTableViewCell();
    cell->init();
    cell->autorelease();
    return cell;
}

void CCTableViewCell::update(float dt) {
    CCArray* children = getChildren();
    // Without a children array there is nothing to step.
    if (!children) return;
    for (CCObject* child : *children) {
        if (!child) break;
        static_cast<CCNode*>(child)->update(dt);
    }
}

}  // namespace extension
}  // namespace kite
