/*
 * Places parallax children from the node's absolute position. Each child added through the ratio
 * and offset overload gets a CCPointObject entry in m_pParallaxArray and is placed at once. visit
 * recomputes every entry's local position only when the summed position has moved at least the
 * threshold on either axis, then draws through CCNode::visit. Removing a child also drops its
 * entry. An entry points at its child without holding a reference to it.
 */
#include "kite/tilemap_parallax_nodes/CCParallaxNode.h"

#include <cmath>

#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// The smallest move of the absolute position that moves the children.
constexpr float kMoveThreshold = 0.000001f;

}  // namespace

CCPointObject::CCPointObject() : m_tRatio(0, 0), m_tOffset(0, 0), m_pChild(nullptr) {}

CCPointObject* CCPointObject::pointWithCCPoint(const CCPoint& ratio, const CCPoint& offset) {
    CCPointObject* point = new CCPointObject();
    point->initWithCCPoint(ratio, offset);
    point->autorelease();
    return point;
}

bool CCPointObject::initWithCCPoint(const CCPoint& ratio, const CCPoint& offset) {
    m_tRatio = ratio;
    m_tOffset = offset;
    m_pChild = nullptr;
    return true;
}

// The last position starts where no node is, so that the first visit
// places the children.
CCParallaxNode::CCParallaxNode() : m_pParallaxArray(ccArrayNew(5)), m_tLastPosition(-100, -100) {}

CCParallaxNode::~CCParallaxNode() {
    if (m_pParallaxArray) ccArrayFree(m_pParallaxArray);
}

CCParallaxNode* CCParallaxNode::create() {
    CCParallaxNode* node = new CCParallaxNode();
    node->autorelease();
    return node;
}

// The first placement uses only the node's own position, not the absolute one. For example,
// position (100, 0), ratio (0.5, 1) and offset (10, 0) give (60, 0). The next visit that finds the
// absolute position moved replaces this with the absolute formula.
void CCParallaxNode::addChild(CCNode* child, unsigned int z, const CCPoint& ratio, const CCPoint& offset) {
    if (!child) {
        CCLog(kLogError, "assertion failed:(%s) %s", "child != NULL", "Argument must be non-nil");
        return;
    }
    CCPointObject* point = CCPointObject::pointWithCCPoint(ratio, offset);
    point->setChild(child);
    ccArrayAppendObjectWithResize(m_pParallaxArray, point);
    child->setPosition(CCPoint(m_obPosition.x * ratio.x + offset.x, m_obPosition.y * ratio.y + offset.y));
    // The unsigned z becomes the int z order, and the child keeps its current tag.
    CCNode::addChild(child, static_cast<int>(z), child->getTag());
}

void CCParallaxNode::addChild(CCNode*, unsigned int, int) {
    CCLog(kLogError, "assertion failed:(%s) %s", "0", "ParallaxNode: use addChild:z:parallaxRatio:positionOffset instead");
}

// Only the first entry for the child is dropped; a plain child with no entry passes through the
// loop untouched and is then removed as usual.
void CCParallaxNode::removeChild(CCNode* child, bool cleanup) {
    for (unsigned int i = 0; i < m_pParallaxArray->num; ++i) {
        CCPointObject* point = static_cast<CCPointObject*>(m_pParallaxArray->arr[i]);
        if (point->getChild()->isEqual(child)) {
            ccArrayRemoveObjectAtIndex(m_pParallaxArray, i, true);
            break;
        }
    }
    CCNode::removeChild(child, cleanup);
}

void CCParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    ccArrayRemoveAllObjects(m_pParallaxArray);
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

// Sums the positions of this node and every ancestor, ignoring their rotation and scale. For
// example, the node at (10, 0) under a parent at (100, 50) gives (110, 50).
CCPoint CCParallaxNode::absolutePosition() {
    CCPoint position = m_obPosition;
    for (CCNode* node = m_pParent; node; node = node->getParent()) {
        position.x += node->getPosition().x;
        position.y += node->getPosition().y;
    }
    return position;
}

void CCParallaxNode::visit() {
    const CCPoint p = absolutePosition();
    // The last position is saved only after the whole pass, so a pass that is cut short cannot
    // mark an unplaced layout as current.
    if (std::fabs(p.x - m_tLastPosition.x) >= kMoveThreshold || std::fabs(p.y - m_tLastPosition.y) >= kMoveThreshold) {
        // By index with the live count: a child may leave (and drop its
        // entry) from inside its own setPosition.
        for (unsigned int i = 0; i < m_pParallaxArray->num; ++i) {
            CCPointObject* point = static_cast<CCPointObject*>(m_pParallaxArray->arr[i]);
            const CCPoint& ratio = point->getRatio();
            const CCPoint& offset = point->getOffset();
            // With p = (200, 0), ratio (0.5, 0) and offset (0, 0), the child goes to local (-100,
            // 0), so relative to the top it shows at (100, 0).
            const CCPoint at(-p.x + p.x * ratio.x + offset.x, -p.y + p.y * ratio.y + offset.y);
            // Held across setPosition so that the entry outlives the call even if the child's
            // removal drops it from the array.
            point->retain();
            point->getChild()->setPosition(at);
            // Gone from its place (it or an earlier one left): the entry now
            // at i has not been moved yet.
            const bool shifted = i >= m_pParallaxArray->num || m_pParallaxArray->arr[i] != point;
            point->release();
            // Stepping back makes the loop's increment land on the same slot, which now holds the
            // next unmoved entry; at i = 0 the unsigned decrement wraps and the increment brings
            // it back to 0.
            if (shifted) --i;
        }
        m_tLastPosition = p;
    }
    CCNode::visit();
}

}  // namespace kite
