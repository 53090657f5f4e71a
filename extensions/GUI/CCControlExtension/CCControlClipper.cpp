/*
 * Clips a control's children to its own content rectangle with a nested scissor, and limits
 * touches to that rectangle. visit() brackets the children's traversal between beforeDraw and
 * afterDraw, which enter and leave the scissor. touchHitInside defers to the parent chain first,
 * so nested clippers intersect.
 */
#include "extensions/GUI/CCControlExtension/CCControlClipper.h"

#include "kite/platform/CCCommon.h"

namespace kite {
namespace extension {

const char* const CCControlClipper::TypeName = "CCControlClipper";

CCControlClipper::CCControlClipper() { m_pszTypeName = TypeName; }

CCControlClipper::~CCControlClipper() {}

CCControlClipper* CCControlClipper::create() {
    CCControlClipper* clipper = new CCControlClipper();
    if (clipper->init()) {
        clipper->autorelease();
        return clipper;
    }
    // Released rather than deleted; the reference from new is the only one.
    clipper->release();
    return nullptr;
}

bool CCControlClipper::init() { return CCControl::init(); }

CCObject* CCControlClipper::clone(CCObject* into) {
    CCControl* copy = into ? dynamic_cast<CCControl*>(into) : CCControlClipper::create();
    if (!copy) {
        // Unlike the check button, a non-control into yields null with a log line rather than a
        // partial copy.
        CCLog(kLogError, "CCControlClipper::clone: %s", into ? "the copy is no control" : "cannot make a clipper");
        return nullptr;
    }
    CCControl::clone(copy);
    return copy;
}

CCRect CCControlClipper::getViewRect() { return WorldViewRect(this, getContentSize()); }

bool CCControlClipper::touchHitInside(CCTouch* touch) {
    // Asking the parent first makes an enclosing clipper's rectangle apply too, all the way up the
    // chain.
    if (m_pParent && !m_pParent->touchHitInside(touch)) return false;
    if (!touch) return false;
    return getViewRect().containsPoint(convertToWorldSpace(convertTouchToNodeSpace(touch)));
}

void CCControlClipper::beforeDraw() { m_scissor.Enter(ScissorFrame(this, getContentSize())); }

void CCControlClipper::afterDraw() { m_scissor.Leave(); }

void CCControlClipper::visit() {
    // When the begin step declines, nothing in the subtree is drawn and the end step is skipped.
    if (!BeginClippedVisit(this)) return;
    beforeDraw();
    VisitChildrenAroundDraw(this);
    afterDraw();
    EndClippedVisit(this);
}

}  // namespace extension
}  // namespace kite
