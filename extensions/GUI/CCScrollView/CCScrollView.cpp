/*
 * Implements the base scroll view: a clipped window of m_tViewSize over one container node whose
 * position is the scroll offset. The container is moved by drags, glides, animations and pinch
 * zoom. Fingers are held in m_pTouches. One finger drags once it passes an inch threshold, and on
 * release schedules a per-frame glide that decays until it is slow or reaches a limit, then
 * springs back inside the limits. Two fingers pinch, rescaling the container around their
 * midpoint. Immediate offset changes go through setContentOffset, which clamps only when bouncing
 * is off and notifies the delegate. Children added to the view go into the container, which the
 * view retains.
 */
#include "extensions/GUI/CCScrollView/CCScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kite/actions/CCActionInstant.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCHeldObject.h"
#include "kite/platform/CCCommon.h"
#include "kite/support/CCPointMath.h"
#include "kite/touch_dispatcher/CCTouch.h"

namespace kite {
namespace extension {

namespace {

bool IsNumber(const CCPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool IsViewSize(const CCSize& s) {
    // Zero sizes pass; NaN fails every comparison and is refused.
    return std::isfinite(s.width) && std::isfinite(s.height) && s.width >= 0 && s.height >= 0;
}

// Whether `node` could not become the container of `view`: it belongs to
// another parent, or it is the view or one of its ancestors (a cycle).
const char* UnfitContainer(CCNode* node, CCNode* view) {
    // A node that is already the view's child passes, so the current container may be set again.
    if (node->getParent() && node->getParent() != view) return "the node already has a parent";
    for (CCNode* up = view; up; up = up->getParent())
        if (up == node) return "the node holds the view";
    return nullptr;
}

// An empty container: a layer placed by its lower-left corner.
CCNode* EmptyContainer() {
    CCLayer* layer = CCLayer::create();
    // Null when the layer cannot be made; callers then fail or keep the old container.
    if (!layer) return nullptr;
    // With the anchor at the lower-left and counted for position, the layer's position is its
    // lower-left corner, which the offset arithmetic assumes.
    layer->ignoreAnchorPointForPosition(false);
    layer->setAnchorPoint(CCPointZero);
    return layer;
}

}  // namespace

const char* const CCScrollView::TypeName = "CCScrollView";

CCScrollView::CCScrollView() {
    m_pszTypeName = TypeName;
    // Unlike the control base: nothing inside the view takes a touch
    // outside its window.
    setEventClipping(true);
    // The touch list lives as long as the view and is released by the destructor.
    m_pTouches = new CCArray();
}

CCScrollView::~CCScrollView() {
    // Both were retained by this view; the container is also a child, so the node tree keeps its
    // own hold.
    if (m_pTouches) m_pTouches->release();
    if (m_pContainer) m_pContainer->release();
}

CCScrollView* CCScrollView::create(CCSize viewSize, CCNode* container) {
    CCScrollView* view = new CCScrollView();
    if (view->initWithViewSize(viewSize, container)) {
        view->autorelease();
        return view;
    }
    view->release();
    return nullptr;
}

CCScrollView* CCScrollView::create() {
    CCScrollView* view = new CCScrollView();
    if (view->init()) {
        view->autorelease();
        return view;
    }
    view->release();
    return nullptr;
}

// A 200 × 200 window with an empty container.
bool CCScrollView::init() { return initWithViewSize(CCSize(200, 200), nullptr); }

bool CCScrollView::initWithViewSize(CCSize size, CCNode* container) {
    // The layer's init, not the control's: the control part keeps what its
    // constructor gave it.
    if (!CCLayer::init()) return false;
    if (!IsViewSize(size)) {
        CCLog(kLogError, "CCScrollView::initWithViewSize: refused view size (%g, %g)", size.width, size.height);
        return false;
    }
    // The container is checked before anything is replaced, so a refused one leaves the old
    // container in place.
    if (const char* unfit = container ? UnfitContainer(container, this) : nullptr) {
        CCLog(kLogError, "CCScrollView::initWithViewSize: %s", unfit);
        return false;
    }
    CCNode* next = container ? container : EmptyContainer();
    if (!next) return false;
    // Retained before the old one is released, so passing the current container again cannot free
    // it in between.
    next->retain();
    if (m_pContainer) m_pContainer->release();
    m_pContainer = next;
    setViewSize(size);
    setTouchEnabled(true);
    m_pTouches->removeAllObjects();
    m_pDelegate = nullptr;
    m_bBounceable = true;
    m_bClippingToBounds = true;
    m_eDirection = kCCScrollViewDirectionBoth;
    m_pContainer->setPosition(CCPointZero);
    m_fTouchLength = 0.0f;
    // The view's own addChild override: since the child is the container itself, it goes onto the
    // layer rather than into itself, anchored at its lower-left.
    addChild(m_pContainer);
    m_fMinScale = m_fMaxScale = 1.0f;
    return true;
}

// ------------------------------------------------------------ offsets

CCPoint CCScrollView::getContentOffset() { return m_pContainer ? m_pContainer->getPosition() : CCPointZero; }

// The lowest offsets: the view size minus the scaled content size. x is capped at 0, so narrow
// content stays at the left edge; y is not capped. View 400 high: content 500 gives -100, content
// 300 gives +100.
CCPoint CCScrollView::minContainerOffset() {
    if (!m_pContainer) return CCPointZero;
    const CCSize& content = m_pContainer->getContentSize();
    float x = m_tViewSize.width - content.width * m_pContainer->getScaleX();
    if (x >= 0) x = 0;
    const float y = m_tViewSize.height - content.height * m_pContainer->getScaleY();
    return CCPoint(x, y);
}

// x is always 0. y is 0 unless the content is shorter than the view, where it equals min.y (both
// +100 for content 300 in a 400 view), pinning short content to the top.
CCPoint CCScrollView::maxContainerOffset() {
    if (!m_pContainer) return CCPointZero;
    const float y = m_tViewSize.height - m_pContainer->getContentSize().height * m_pContainer->getScaleY();
    return CCPoint(0, y > 0 ? y : 0);
}

void CCScrollView::setContentOffset(CCPoint offset, bool animated) {
    if (!IsNumber(offset)) {
        CCLog(kLogError, "CCScrollView::setContentOffset: refused offset (%g, %g)", offset.x, offset.y);
        return;
    }
    if (!m_pContainer) return;
    if (animated) {
        setContentOffsetInDuration(offset, kSlideSeconds);
        return;
    }
    // Only a non-bouncing view clamps; a bouncing one may pass the limits while dragged and is
    // brought back by relocateContainer.
    if (!m_bBounceable) {
        const CCPoint low = minContainerOffset();
        const CCPoint high = maxContainerOffset();
        offset.x = std::max(low.x, std::min(high.x, offset.x));
        offset.y = std::max(low.y, std::min(high.y, offset.y));
    }
    m_pContainer->setPosition(offset);
    if (m_pDelegate) m_pDelegate->scrollViewDidScroll(this);
}

void CCScrollView::setContentOffsetInDuration(CCPoint offset, float seconds) {
    if (!IsNumber(offset) || !(seconds >= 0) || !std::isfinite(seconds)) {
        CCLog(kLogError, "CCScrollView::setContentOffsetInDuration: refused offset (%g, %g) in %g s", offset.x,
              offset.y, seconds);
        return;
    }
    if (!m_pContainer) return;
    // Only the container moves; the view polls each frame so the delegate sees the offsets in
    // between.
    CCFiniteTimeAction* move = CCMoveTo::create(seconds, offset);
    CCFiniteTimeAction* end = CCCallFuncN::create(this, callfuncN_selector(CCScrollView::stoppedAnimatedScroll));
    m_pContainer->runAction(CCSequence::create(move, end, nullptr));
    schedule(schedule_selector(CCScrollView::performedAnimatedScroll));
}

void CCScrollView::performedAnimatedScroll(float) {
    // A finger going down ends the per-frame notices; the move itself keeps running.
    if (m_bDragging) {
        unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
        return;
    }
    if (m_pDelegate) m_pDelegate->scrollViewDidScroll(this);
}

void CCScrollView::stoppedAnimatedScroll(CCNode*) {
    // Runs at the end of the sequence: one last notice, with the final offset.
    unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
    if (m_pDelegate) m_pDelegate->scrollViewDidScroll(this);
}

void CCScrollView::updateInset() {
    if (!m_pContainer) return;
    // The insets widen the limits by kInsetShare of the view on each side; a bouncing glide stops
    // at them instead of at the limits.
    const CCPoint margin(m_tViewSize.width * kInsetShare, m_tViewSize.height * kInsetShare);
    m_fMaxInset = ccpAdd(maxContainerOffset(), margin);
    m_fMinInset = ccpSub(minContainerOffset(), margin);
}

// Brings the container back inside the limits, only along the axes the direction allows.
// setContentOffset is called only when something changed, so a container already inside gets no
// notice or animation.
void CCScrollView::relocateContainer(bool animated) {
    if (!m_pContainer) return;
    const CCPoint low = minContainerOffset();
    const CCPoint high = maxContainerOffset();
    const CCPoint old = m_pContainer->getPosition();
    float x = old.x;
    float y = old.y;
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionHorizontal)
        x = std::min(std::max(x, low.x), high.x);
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionVertical)
        y = std::max(std::min(y, high.y), low.y);
    if (x != old.x || y != old.y) setContentOffset(CCPoint(x, y), animated);
}

void CCScrollView::deaccelerateScrolling(float) {
    // A finger went down: the glide stops where it is.
    if (m_bDragging || !m_pContainer) {
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        return;
    }
    CCScopedHold<CCObject> hold(this);
    // One glide step: the last drag step is added, then shrunk by kDecelerationRate for the next
    // frame.
    m_pContainer->setPosition(ccpAdd(m_pContainer->getPosition(), m_tScrollDistance));
    const CCPoint high = m_bBounceable ? m_fMaxInset : maxContainerOffset();
    const CCPoint low = m_bBounceable ? m_fMinInset : minContainerOffset();
    m_tScrollDistance = ccpMult(m_tScrollDistance, kDecelerationRate);
    const CCPoint at = m_pContainer->getPosition();
    // Passed through setContentOffset for its clamping (when not bouncing) and the delegate
    // notice.
    setContentOffset(at, false);
    // The glide ends once both parts of the next step are within kStopDistance, or the container
    // reaches the inset (bouncing) or the limit (not); it then springs back, animated.
    const bool slow = std::fabs(m_tScrollDistance.x) <= kStopDistance && std::fabs(m_tScrollDistance.y) <= kStopDistance;
    const bool atLimit = at.x <= low.x || at.x >= high.x || at.y <= low.y || at.y >= high.y;
    if (slow || atLimit) {
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

bool CCScrollView::isNodeVisible(CCNode* node) {
    if (!node) {
        CCLog(kLogError, "CCScrollView::isNodeVisible: no node");
        return false;
    }
    if (!m_pContainer) return false;
    const CCPoint offset = getContentOffset();
    // The container's own scale: getZoomScale multiplies in the view's
    // ancestors, which do not scale the container's space against the
    // view's.
    const float zoom = m_pContainer->getScaleX();
    // A zero scale shows nothing and would divide by zero.
    if (zoom == 0) return false;
    // The window in the container's unscaled space. Zoom 2, offset (-100, 0), view 400 wide: the
    // window starts at x 50 and is 200 wide. The node's bounding box is in its parent's space, so
    // it must be a direct child of the container.
    const CCRect window(-offset.x / zoom, -offset.y / zoom, m_tViewSize.width / zoom, m_tViewSize.height / zoom);
    return window.intersectsRect(node->boundingBox());
}

// ------------------------------------------------------------ zoom

float CCScrollView::getZoomScale() { return m_pContainer ? m_pContainer->getScale() : 1.0f; }

void CCScrollView::setZoomScale(float scale) {
    if (!std::isfinite(scale)) {
        CCLog(kLogError, "CCScrollView::setZoomScale: refused scale %g", scale);
        return;
    }
    // An unchanged scale returns early, giving no delegate notice and no offset change.
    if (!m_pContainer || m_pContainer->getScale() == scale) return;
    CCScopedHold<CCObject> hold(this);
    // During a pinch the fingers' midpoint, as it was stored (in the view's
    // space).
    const CCPoint centre = m_fTouchLength == 0.0f
                               ? convertToWorldSpace(CCPoint(m_tViewSize.width * 0.5f, m_tViewSize.height * 0.5f))
                               : m_tTouchPoint;
    // The zoom keeps the centre still: its point in the container is taken before scaling, found
    // again in world space after, and the container is shifted by the difference.
    const CCPoint before = m_pContainer->convertToNodeSpace(centre);
    // Clamped between m_fMinScale and m_fMaxScale, both 1 after init, so the zoom stays at 1 until
    // the limits are widened.
    m_pContainer->setScale(std::max(m_fMinScale, std::min(m_fMaxScale, scale)));
    const CCPoint after = m_pContainer->convertToWorldSpace(before);
    if (m_pDelegate) m_pDelegate->scrollViewDidZoom(this);
    setContentOffset(ccpAdd(m_pContainer->getPosition(), ccpSub(centre, after)), false);
}

void CCScrollView::setZoomScale(float scale, bool animated) {
    if (animated) setZoomScaleInDuration(scale, kSlideSeconds);
    else setZoomScale(scale);
}

void CCScrollView::setZoomScaleInDuration(float scale, float seconds) {
    if (!std::isfinite(scale)) {
        CCLog(kLogError, "CCScrollView::setZoomScaleInDuration: refused scale %g", scale);
        return;
    }
    // A zero, negative or NaN duration zooms at once.
    if (!(seconds > 0)) {
        setZoomScale(scale);
        return;
    }
    if (!m_pContainer) return;
    const float current = m_pContainer->getScale();
    // The tween calls updateTweenAction each frame with the key "zoomScale", which applies the
    // value through setZoomScale.
    if (current != scale) runAction(CCActionTween::create(seconds, "zoomScale", current, scale));
}

void CCScrollView::updateTweenAction(float value, const char* key) {
    if (key && std::strcmp(key, "zoomScale") == 0) setZoomScale(value);
}

void CCScrollView::pause(CCObject*) {
    if (!m_pContainer) return;
    // Pauses the container and its direct children only; deeper nodes keep running.
    m_pContainer->pauseSchedulerAndActions();
    if (CCArray* children = m_pContainer->getChildren()) {
        for (CCObject* child : *children) {
            if (!child) break;
            static_cast<CCNode*>(child)->pauseSchedulerAndActions();
        }
    }
}

void CCScrollView::resume(CCObject*) {
    if (!m_pContainer) return;
    if (CCArray* children = m_pContainer->getChildren()) {
        for (CCObject* child : *children) {
            if (!child) break;
            static_cast<CCNode*>(child)->resumeSchedulerAndActions();
        }
    }
    // The container resumes last, the reverse of pause.
    m_pContainer->resumeSchedulerAndActions();
}

// ------------------------------------------------------------ accessors

void CCScrollView::setViewSize(CCSize size) {
    if (!IsViewSize(size)) {
        CCLog(kLogError, "CCScrollView::setViewSize: refused view size (%g, %g)", size.width, size.height);
        return;
    }
    m_tViewSize = size;
    // The node's own size; the view's setContentSize is the container's.
    CCNode::setContentSize(size);
}

void CCScrollView::setContainer(CCNode* container) {
    if (const char* unfit = container ? UnfitContainer(container, this) : nullptr) {
        CCLog(kLogError, "CCScrollView::setContainer: %s", unfit);
        return;
    }
    // Without a container the offsets, the touches and the drawing would
    // have nothing to work on: an empty one takes its place.
    CCNode* next = container ? container : EmptyContainer();
    if (!next) return;
    next->retain();
    // Every child of the view is removed, not only the old container; the new one was retained
    // first, so it survives if it was among them.
    removeAllChildrenWithCleanup(true);
    // The old container's moves went with it: no end will stop their
    // notices.
    unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
    if (m_pContainer) m_pContainer->release();
    m_pContainer = next;
    m_pContainer->ignoreAnchorPointForPosition(false);
    m_pContainer->setAnchorPoint(CCPointZero);
    addChild(m_pContainer);
    setViewSize(m_tViewSize);
}

void CCScrollView::setDirection(CCScrollViewDirection direction) {
    // Relies on the enum's order, with None lowest and Both highest.
    if (direction < kCCScrollViewDirectionNone || direction > kCCScrollViewDirectionBoth) {
        CCLog(kLogError, "CCScrollView::setDirection: unknown direction %d", static_cast<int>(direction));
        return;
    }
    m_eDirection = direction;
}

CCRect CCScrollView::getViewRect() { return WorldViewRect(this, m_tViewSize); }

// ------------------------------------------------------------ node

const CCSize& CCScrollView::getContentSize() const {
    // The view's content size is the container's, or the node's own size when there is no
    // container.
    return m_pContainer ? m_pContainer->getContentSize() : CCNode::getContentSize();
}

void CCScrollView::setContentSize(const CCSize& size) {
    if (!m_pContainer) return;
    m_pContainer->setContentSize(size);
    // Resizing the content also moves the insets that bound a bouncing glide.
    updateInset();
}

void CCScrollView::addChild(CCNode* child) {
    if (!child) {
        CCLog(kLogError, "CCScrollView::addChild: no child");
        return;
    }
    addChild(child, child->getZOrder(), child->getTag());
}

void CCScrollView::addChild(CCNode* child, int zOrder) {
    if (!child) {
        CCLog(kLogError, "CCScrollView::addChild: no child");
        return;
    }
    addChild(child, zOrder, child->getTag());
}

void CCScrollView::addChild(CCNode* child, int zOrder, int tag) {
    if (!child) {
        CCLog(kLogError, "CCScrollView::addChild: no child");
        return;
    }
    // Every child, the container included, is anchored at its lower-left, so positions are
    // lower-left corners.
    child->ignoreAnchorPointForPosition(false);
    child->setAnchorPoint(CCPointZero);
    // Anything other than the container becomes a child of the container and scrolls with it.
    if (m_pContainer && child != m_pContainer) m_pContainer->addChild(child, zOrder, tag);
    else CCLayer::addChild(child, zOrder, tag);
}

void CCScrollView::beforeDraw() {
    // Remembers whether the scissor was entered, so afterDraw leaves it only then, even if
    // clipping is switched in between.
    m_bScissorSet = m_bClippingToBounds;
    if (m_bScissorSet) m_scissor.Enter(ScissorFrame(this, m_tViewSize));
}

void CCScrollView::afterDraw() {
    if (m_bScissorSet) m_scissor.Leave();
    m_bScissorSet = false;
}

void CCScrollView::visit() {
    // Nothing is drawn when BeginClippedVisit refuses; otherwise the children are drawn between
    // entering and leaving the scissor.
    if (!BeginClippedVisit(this)) return;
    beforeDraw();
    VisitChildrenAroundDraw(this);
    afterDraw();
    EndClippedVisit(this);
}

bool CCScrollView::touchHitInside(CCTouch* touch) {
    // A touch outside any ancestor's hit area misses the view; with event clipping off, anything
    // inside the ancestors hits.
    if (m_pParent && !m_pParent->touchHitInside(touch)) return false;
    if (!m_bEventClipping) return true;
    if (!touch) return false;
    // The touch is taken into the view's space and back to world space, to compare with the
    // world-space window.
    return getViewRect().containsPoint(convertToWorldSpace(convertTouchToNodeSpace(touch)));
}

void CCScrollView::setTouchEnabled(bool enabled) {
    CCLayer::setTouchEnabled(enabled);
    // Disabling also drops held fingers and drag state, so touches start clean when enabled again.
    if (enabled) return;
    m_bDragging = false;
    m_bTouchMoved = false;
    m_pTouches->removeAllObjects();
}

void CCScrollView::onExit() {
    CCControl::onExit();
    // Leaving the scene clears fingers and pinch state; a finger lifted while away would otherwise
    // stay held and count against kMaxTouches.
    m_pTouches->removeAllObjects();
    m_bDragging = false;
    m_bTouchMoved = false;
    m_fTouchLength = 0.0f;
}

// ------------------------------------------------------------ touches

bool CCScrollView::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!touch || !m_pContainer) return false;
    if (!isVisible() || !hasVisibleParents()) return false;
    // A drag that has passed the threshold takes no further finger.
    if (m_pTouches->count() >= kMaxTouches || m_bTouchMoved) return false;
    // The container's touch point is converted back to world space and compared with the world
    // window.
    const CCPoint location = m_pContainer->convertToWorldSpace(m_pContainer->convertTouchToNodeSpace(touch));
    if (!getViewRect().containsPoint(location)) return false;
    // A touch already held is not added twice.
    if (!m_pTouches->containsObject(touch)) m_pTouches->addObject(touch);
    if (m_pTouches->count() == 1) {
        m_tTouchPoint = convertTouchToNodeSpace(touch);
        m_bTouchMoved = false;
        // Setting m_bDragging stops a running glide and the animated-scroll notices at their next
        // frame.
        m_bDragging = true;
        m_tScrollDistance = CCPointZero;
        m_fTouchLength = 0.0f;
    } else if (m_pTouches->count() == 2) {
        CCTouch* first = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
        CCTouch* second = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
        m_tTouchPoint = ccpMidpoint(convertTouchToNodeSpace(first), convertTouchToNodeSpace(second));
        m_fTouchLength = ccpDistance(m_pContainer->convertTouchToNodeSpace(first),
                                     m_pContainer->convertTouchToNodeSpace(second));
        m_bDragging = false;
    }
    // A third finger is held and does nothing.
    return true;
}

void CCScrollView::ccTouchMoved(CCTouch* touch, CCEvent*) {
    if (!isVisible() || !m_pContainer || !m_pTouches->containsObject(touch)) return;
    CCScopedHold<CCObject> hold(this);
    if (m_pTouches->count() == 1 && m_bDragging) {
        const CCRect frame = getViewRect();
        // Always the first held finger's position, whichever touch moved.
        const CCPoint now = convertTouchToNodeSpace(static_cast<CCTouch*>(m_pTouches->objectAtIndex(0)));
        CCPoint step = ccpSub(now, m_tTouchPoint);
        const float distance = m_eDirection == kCCScrollViewDirectionVertical     ? step.y
                               : m_eDirection == kCCScrollViewDirectionHorizontal ? step.x
                                                                                  : ccpLength(step);
        // Jitter of a resting finger does not scroll.
        if (!m_bTouchMoved && std::fabs(convertDistanceFromPointToInch(distance)) < kDragThresholdInches) return;
        // The crossing move only starts the drag.
        if (!m_bTouchMoved) step = CCPointZero;
        m_tTouchPoint = now;
        m_bTouchMoved = true;
        // The drag point still advances, but a finger outside the window moves nothing.
        if (!frame.containsPoint(convertToWorldSpace(now))) return;
        if (m_eDirection == kCCScrollViewDirectionVertical) step.x = 0;
        if (m_eDirection == kCCScrollViewDirectionHorizontal) step.y = 0;
        // The last step is kept as the glide's starting step per frame.
        m_tScrollDistance = step;
        setContentOffset(ccpAdd(m_pContainer->getPosition(), step), false);
    } else if (m_pTouches->count() == 2 && !m_bDragging) {
        // Two fingers that went down on one spot give no length to scale by.
        if (m_fTouchLength <= 0.0f) return;
        const float length =
            ccpDistance(m_pContainer->convertTouchToNodeSpace(static_cast<CCTouch*>(m_pTouches->objectAtIndex(0))),
                        m_pContainer->convertTouchToNodeSpace(static_cast<CCTouch*>(m_pTouches->objectAtIndex(1))));
        // Both lengths are measured in the container's space, which the zoom rescales. Fingers
        // spread from 100 to 150 give 1.5; next frame the same spread measures 100 in the zoomed
        // container, so the scale stays 1.5.
        setZoomScale(getZoomScale() * length / m_fTouchLength);
    }
}

void CCScrollView::ForgetTouch(CCTouch* touch) {
    if (m_pTouches->containsObject(touch)) m_pTouches->removeObject(touch);
    // Drag state clears only when the last finger leaves.
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

void CCScrollView::ccTouchEnded(CCTouch* touch, CCEvent*) {
    // Hidden, the view still lets go of the finger (else it would refuse
    // every touch once shown again); it only does not glide.
    if (isVisible() && m_pTouches->count() == 1 && m_pTouches->containsObject(touch) && m_bTouchMoved)
        schedule(schedule_selector(CCScrollView::deaccelerateScrolling));
    ForgetTouch(touch);
}

// A cancelled finger is let go without a glide.
void CCScrollView::ccTouchCancelled(CCTouch* touch, CCEvent*) { ForgetTouch(touch); }

}  // namespace extension
}  // namespace kite
