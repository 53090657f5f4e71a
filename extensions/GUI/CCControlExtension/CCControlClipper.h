// CCControlClipper: a control whose children are drawn only inside its own
// rectangle, with the GL scissor (nested in any enclosing clip, see
// CCClipSupport.h), and whose subtree is offered a touch only inside that
// rectangle.
//
// Touches: the dispatcher asks a delegate's touchHitInside before
// ccTouchBegan, and every layer below the clipper asks its ancestors first,
// so a touch outside the clipper's rectangle reaches nothing under it. As a
// control the clipper takes, raising touch down, and swallows a touch
// inside its box that no child took (its children are drawn after it, so
// they are asked first).
//
// Drawing: the children with a negative z-order, then the clipper's own
// draw, then the others, in the order they are stored (not sorted).
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCClipSupport.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"

namespace kite {
namespace extension {

class CCControlClipper : public CCControl {
public:
    static const char* const TypeName;

    KITE_MEM_POOL_DECLARE();

    CCControlClipper();
    ~CCControlClipper() override;

    // Null when init fails.
    static CCControlClipper* create();
    // The control's init.
    bool init() override;
    // Into `into` (a new clipper when null): the control's copy. Children
    // are not copied.
    CCObject* clone(CCObject* into) override;

    void visit() override;
    // The parent's answer first; then whether the touch lies in the view
    // rectangle, edges included.
    bool touchHitInside(CCTouch* touch) override;

    // The clipper's box (0, 0, content size) in world coordinates (see
    // WorldViewRect).
    virtual CCRect getViewRect();

    // The scissor around the drawing: the frame is the position taken to
    // the world by the parent (the anchor does not move it), the size the
    // content size by the accumulated scale and the content scale factor.
    void beforeDraw();
    void afterDraw();

private:
    ScissorNest m_scissor;
};

}  // namespace extension
}  // namespace kite
