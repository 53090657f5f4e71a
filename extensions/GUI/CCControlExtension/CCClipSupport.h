// What the clipping controls share (the clipper, the scroll view, and the
// rich label's and the table view's clipped drawing): the rectangle a node
// shows in the world, and the scissor box that keeps its drawing inside it,
// nested inside whatever box an enclosing clip has set.
//
// Two coordinate systems meet here:
//
//   world     the scene's: origin at the window's centre, y up; touches
//             and the view rectangle live here
//   view      the scissor's, in points: origin at the window's lower-left
//             corner, so world (0, 0) is view (w / 2, h / 2)
//
// Nesting: a clip that draws while another's scissor test is on narrows the
// box to the intersection of the two and puts the outer box back after; the
// outermost clip switches the test on and off.
//
//          enclosing box              this clip's frame
//     +------------------+
//     |          +-------+-------+
//     |          | drawn |       |    drawn = the intersection; when the
//     +----------+-------+       |    two do not meet, the enclosing box
//                +---------------+    stays as it is
//
// The box is read back from GL (two queries) when a clip begins inside
// another; nothing is cached between frames, so a script that sets the
// scissor itself is respected.
//
// Main thread only (GL and the scene graph).
#pragma once

#include "kite/cocoa/CCGeometry.h"

namespace kite {

class CCLayer;
class CCNode;

namespace extension {

// The world rectangle of `node`'s box of `size` (its own coordinates, from
// (0, 0)): its world origin, with the size scaled by the product of the
// node's scales and all its ancestors'. A negative product flips the
// rectangle back to a positive extent, moving the origin to the far edge.
// Rotation and skew are not taken into account.
CCRect WorldViewRect(CCNode* node, const CCSize& size);

// The scissor frame, in view points, of `node` showing `size` of its own
// coordinates: its position taken to the world by its parent (the anchor
// point is not applied) and shifted by half the window, the size scaled by
// the node's accumulated X scale (getScale) and the content scale factor.
CCRect ScissorFrame(CCNode* node, const CCSize& size);

// One clip's scissor between its beforeDraw and afterDraw.
class ScissorNest {
public:
    // Narrows the scissor to `frame` (view points) inside an enclosing
    // scissor, or switches the test on with it.
    void Enter(const CCRect& frame);
    // Puts the enclosing box back, or switches the test off.
    void Leave();

    // Whether the last Enter found a scissor on, and the box it had.
    bool isEnclosed() const { return m_bEnclosed; }
    const CCRect& getEnclosingBox() const { return m_enclosingBox; }

private:
    CCRect m_enclosingBox;
    bool m_bEnclosed = false;
};

// The visit of a clipping layer, in three steps around its beforeDraw and
// afterDraw:
//
//   if (!BeginClippedVisit(this)) return;
//   beforeDraw();
//   VisitChildrenAroundDraw(this);
//   afterDraw();
//   EndClippedVisit(this);
//
// Begin: false when the layer is hidden (nothing is drawn); otherwise the
// layer takes its touch priority from the draw order as every layer does,
// and the matrix is pushed, an active grid begins its capture and the
// layer's transform is applied.
bool BeginClippedVisit(CCLayer* layer);
// The children whose z-order is negative, the node's own draw, then the
// other children, each group in the order the children are stored (a clip
// does not sort them).
void VisitChildrenAroundDraw(CCNode* node);
// An active grid ends its capture; the matrix is popped.
void EndClippedVisit(CCNode* node);

}  // namespace extension
}  // namespace kite
