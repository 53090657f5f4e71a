/*
 * Computes where a node's box lies in world coordinates and in scissor points, keeps one clip's
 * scissor box inside any box already set, and splits a clipping layer's visit into three steps:
 * begin, children around the node's own draw, and end. ScissorNest::Enter records whether a
 * scissor was already on and which box it had. Leave relies on that record, so each Enter must be
 * followed by its own Leave. BeginClippedVisit pushes the matrix that EndClippedVisit pops, so the
 * two must be paired.
 */
#include "extensions/GUI/CCControlExtension/CCClipSupport.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCArray.h"
#include "kite/effects/CCGrid.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/linux/CCEGLView.h"

namespace kite {
namespace extension {

CCRect WorldViewRect(CCNode* node, const CCSize& size) {
    CCPoint origin = node->convertToWorldSpace(CCPointZero);
    float sx = node->getScaleX();
    float sy = node->getScaleY();
    // The scales of every ancestor multiply in. A child of scale 2 under a parent of scale 0.5
    // therefore keeps its own size in the world.
    for (CCNode* ancestor = node->getParent(); ancestor; ancestor = ancestor->getParent()) {
        sx *= ancestor->getScaleX();
        sy *= ancestor->getScaleY();
    }
    // A mirrored node's box runs from its origin towards smaller x (or y).
    if (sx < 0) {
        // Example: with origin x 100, width 40 and a scale product of -2, the origin moves to 100
        // + 40 × -2 = 20 and the width becomes 80. The box then spans 20 to 100.
        origin.x += size.width * sx;
        sx = -sx;
    }
    if (sy < 0) {
        origin.y += size.height * sy;
        sy = -sy;
    }
    return CCRect(origin.x, origin.y, size.width * sx, size.height * sy);
}

CCRect ScissorFrame(CCNode* node, const CCSize& size) {
    CCNode* parent = node->getParent();
    // Without a parent, the node's position is used as its world position.
    const CCPoint position = parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
    CCDirector* director = CCDirector::sharedDirector();
    const float scale = node->getScale() * director->getContentScaleFactor();
    // Example: a 960 × 640 window and a world position of (10, 20) give a frame origin of (490,
    // 340).
    const CCSize window = director->getWinSize();
    // The projection puts the world's origin at the window's centre; the
    // scissor counts from its lower-left corner.
    return CCRect(position.x + window.width / 2, position.y + window.height / 2, size.width * scale,
                  size.height * scale);
}

void ScissorNest::Enter(const CCRect& frame) {
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    // Read from the view on every Enter, so a scissor set by anything else counts as the enclosing
    // box.
    m_bEnclosed = view->isScissorEnabled();
    if (!m_bEnclosed) {
        glEnable(GL_SCISSOR_TEST);
        view->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
        return;
    }
    m_enclosingBox = view->getScissorRect();
    // Apart from the enclosing box: the enclosing box alone clips.
    if (!frame.intersectsRect(m_enclosingBox)) return;
    // Example: frame (0, 0, 100, 100) inside an enclosing box (50, 50, 100, 100) gives x 50, y 50,
    // right 100 and top 100. The box set is (50, 50, 50, 50).
    const float x = std::max(frame.getMinX(), m_enclosingBox.getMinX());
    const float y = std::max(frame.getMinY(), m_enclosingBox.getMinY());
    const float right = std::min(frame.getMaxX(), m_enclosingBox.getMaxX());
    const float top = std::min(frame.getMaxY(), m_enclosingBox.getMaxY());
    view->setScissorInPoints(x, y, right - x, top - y);
}

void ScissorNest::Leave() {
    // Restores the box read at Enter even when Enter left it unchanged because the two rectangles
    // did not meet.
    if (m_bEnclosed) {
        CCEGLView::sharedOpenGLView()->setScissorInPoints(m_enclosingBox.origin.x, m_enclosingBox.origin.y,
                                                          m_enclosingBox.size.width, m_enclosingBox.size.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

bool BeginClippedVisit(CCLayer* layer) {
    if (!layer->isVisible()) return false;
    CCScene* running = CCDirector::sharedDirector()->getRunningScene();
    // A layer takes the scene's current priority number only when it is touch-enabled, a scene is
    // running and that scene's priorities are marked dirty.
    if (layer->isTouchEnabled() && running && running->isPriorityDirty())
        layer->setTouchPriority(running->getPriorityNumber());
    kmGLPushMatrix();
    CCGridBase* grid = layer->getGrid();
    if (grid && grid->isActive()) {
        // The grid starts its capture before any transform is applied; with an active grid, the
        // ancestors' transforms are applied as well.
        grid->beforeDraw();
        layer->transformAncestors();
    }
    layer->transform();
    return true;
}

void VisitChildrenAroundDraw(CCNode* node) {
    CCArray* children = node->getChildren();
    // Counted afresh on each step: a child's visit may change the array.
    if (children) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
            // The walk stops at the first null entry.
            if (!child) break;
            if (child->getZOrder() < 0) child->visit();
        }
    }
    node->draw();
    if (children) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
            if (!child) break;
            if (child->getZOrder() >= 0) child->visit();
        }
    }
}

void EndClippedVisit(CCNode* node) {
    CCGridBase* grid = node->getGrid();
    // Must follow a BeginClippedVisit that returned true, because it pops the matrix that call
    // pushed.
    if (grid && grid->isActive()) grid->afterDraw(node);
    kmGLPopMatrix();
}

}  // namespace extension
}  // namespace kite
