// CCScrollView: a window of fixed size (the view size) onto one child, the
// container, which one finger drags and two fingers pinch. On release the
// container glides on, slowing each frame, and then slides back inside its
// limits. Drawing is clipped to the window with the GL scissor (nested in
// any enclosing clip, CCClipSupport.h), and nothing inside it is offered a
// touch outside the window. A delegate hears every offset change and zoom.
//
// Offsets are the container's position in the view. With content c (the
// container's content size by its scale) and view v:
//
//   minimum  x = v.w - c.w, or 0 when that is not negative
//            y = v.h - c.h                (content top at the view's top)
//   maximum  x = 0
//            y = v.h - c.h when positive, else 0
//
// so content shorter than the view sits against its top, narrower content
// against its left side. The insets, 0.2 view sizes beyond both limits, are
// how far a bounceable view glides past them; they are computed when the
// view's setContentSize is called.
//
// A gesture:
//
//   one finger down ─ moves under 0.04375 inch: nothing ─ the crossing move
//   (the container stays) ─ each further move inside the window moves the
//   container along the direction ─ release: each frame the container moves
//   by the last step, the step shrinks by 0.95, until both of its
//   components are at most 1 point or the container reaches a limit (the
//   insets when bounceable) ─ then a 0.15 s slide back inside the limits.
//
// Two fingers down before the threshold make a pinch about their midpoint;
// a third is held and does nothing; once a drag has passed the threshold no
// further finger is taken until all are up. A finger going down during the
// glide stops it where it is. Not bounceable, every unanimated offset is
// clamped to the limits.
//
// Zoom limits are fixed at 1.0, so any zoom that changes the scale sets it
// to exactly 1.0. The view is a control in the class tree (colour and
// opacity pass to the container, scripts see a control) but is initialised
// as a plain layer: not enabled, default touch priority 0, no event table
// (control-event registrations are lost), and it sends no control events.
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCClipSupport.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "kite/actions/CCActionInterval.h"

namespace kite {

class CCArray;

namespace extension {

// Any int: directions arrive from scripts and layout files, and setDirection
// refuses the unknown ones.
enum CCScrollViewDirection : int {
    kCCScrollViewDirectionNone = -1,
    kCCScrollViewDirectionHorizontal = 0,
    kCCScrollViewDirectionVertical = 1,
    kCCScrollViewDirectionBoth = 2,
};

class CCScrollView;

// Told of every change of a scroll view's offset and zoom. Not retained by
// the view.
class CCScrollViewDelegate {
public:
    KITE_MEM_POOL_DECLARE();

    virtual ~CCScrollViewDelegate() {}
    virtual void scrollViewDidScroll(CCScrollView* view) = 0;
    virtual void scrollViewDidZoom(CCScrollView* view) = 0;
};

class CCScrollView : public CCControl, public CCActionTweenDelegate {
public:
    static const char* const TypeName;
    // How far a finger moves before it drags, in inches (7/160).
    static constexpr float kDragThresholdInches = 0.04375f;
    // The step kept from one gliding frame to the next.
    static constexpr float kDecelerationRate = 0.95f;
    // Below this step (points a frame, on both axes) the glide stops.
    static constexpr float kStopDistance = 1.0f;
    // The duration of the slides: relocation and animated offsets and zooms.
    static constexpr float kSlideSeconds = 0.15f;
    // The insets beyond the limits, as a share of the view size.
    static constexpr float kInsetShare = 0.2f;
    // The most fingers the view holds at once.
    static constexpr unsigned int kMaxTouches = 3;

    KITE_MEM_POOL_DECLARE();

    CCScrollView();
    ~CCScrollView() override;

    // Autoreleased; null when init fails.
    static CCScrollView* create(CCSize viewSize, CCNode* container = nullptr);
    // A 200 x 200 view with an empty container.
    static CCScrollView* create();

    // initWithViewSize with 200 x 200 and no container.
    bool init() override;
    // The layer's init, then: the container (a new empty layer when null,
    // anchored at its lower-left corner) at (0, 0), the view size, touch on,
    // bounceable, clipping, both directions, zoom limits 1.0. False when the
    // layer's init fails, the size is refused (negative or not a number) or
    // the container is (see setContainer).
    bool initWithViewSize(CCSize size, CCNode* container = nullptr);

    // ----- offsets (virtual, in this order after the control's)
    // Animated: a 0.15 s slide. Otherwise clamped to the limits unless
    // bounceable, then the delegate hears of it. An offset that is not a
    // number is refused with a log line.
    virtual void setContentOffset(CCPoint offset, bool animated = false);
    // Moves the container to `offset` in `seconds`, telling the delegate
    // every frame until the move ends (or a drag begins) and once at its
    // end (stoppedAnimatedScroll).
    virtual void setContentOffsetInDuration(CCPoint offset, float seconds);
    // An unknown direction is refused with a log line.
    virtual void setDirection(CCScrollViewDirection direction);
    // Clamps the container back inside the limits on the axes of the
    // direction; nothing (no notice) when it is inside.
    virtual void relocateContainer(bool animated);
    // One frame of the glide (scheduled on release).
    virtual void deaccelerateScrolling(float dt);
    // Every frame of an animated move: the delegate's notice.
    virtual void performedAnimatedScroll(float dt);
    // The end of an animated move.
    virtual void stoppedAnimatedScroll(CCNode* node);

    CCPoint getContentOffset();
    CCPoint minContainerOffset();
    CCPoint maxContainerOffset();
    // The insets from the current limits.
    void updateInset();
    // Whether `node` (in the container) shows in the window.
    bool isNodeVisible(CCNode* node);

    // ----- zoom
    // The container's accumulated scale (getScale).
    float getZoomScale();
    // Nothing when the scale is already `scale`. Otherwise the container
    // scales about the window's centre (about the fingers' midpoint during a
    // pinch) to `scale` within the zoom limits, the delegate hears of the
    // zoom, and the offset is set so that the centre stays put. A scale
    // that is not a number is refused with a log line.
    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    // A tween of "zoomScale" to `scale` over `seconds` (> 0), at once
    // otherwise.
    void setZoomScaleInDuration(float scale, float seconds);
    // The tween's values, through setZoomScale.
    void updateTweenAction(float value, const char* key) override;

    // The container's schedules and actions and those of its children.
    void pause(CCObject* sender);
    void resume(CCObject* sender);

    // ----- accessors
    const CCSize& getViewSize() const { return m_tViewSize; }
    // Also the node's own content size. Refused (with a log line) when
    // negative or not a number.
    void setViewSize(CCSize size);
    CCNode* getContainer() { return m_pContainer; }
    // Replaces every child with `container`; null gives a new empty one.
    // A node that has another parent, or that holds the view, is refused.
    void setContainer(CCNode* container);
    CCScrollViewDirection getDirection() const { return m_eDirection; }
    bool isDragging() const { return m_bDragging; }
    bool isTouchMoved() const { return m_bTouchMoved; }
    bool isBounceable() const { return m_bBounceable; }
    void setBounceable(bool bounceable) { m_bBounceable = bounceable; }
    bool isClippingToBounds() const { return m_bClippingToBounds; }
    void setClippingToBounds(bool clipping) { m_bClippingToBounds = clipping; }
    CCScrollViewDelegate* getDelegate() { return m_pDelegate; }
    void setDelegate(CCScrollViewDelegate* delegate) { m_pDelegate = delegate; }
    // The window in world coordinates (see WorldViewRect).
    CCRect getViewRect();

    // ----- node
    // The container's.
    const CCSize& getContentSize() const override;
    // The container's, then the insets.
    void setContentSize(const CCSize& size) override;
    // Every child is placed by its lower-left corner and goes into the
    // container, except the container itself.
    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    void visit() override;
    // The parent's answer first; then, with event clipping (on), whether
    // the touch lies in the window.
    bool touchHitInside(CCTouch* touch) override;
    // Switching off also lets go of the fingers.
    void setTouchEnabled(bool enabled) override;
    // Lets go of the fingers too: off the scene the view hears no end of
    // them, and would refuse every touch once put back.
    void onExit() override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

    // The scissor to the window, when clipping to bounds.
    void beforeDraw();
    void afterDraw();

protected:
    // Lets go of a finger; with none left, no drag.
    void ForgetTouch(CCTouch* touch);

    CCScrollViewDelegate* m_pDelegate = nullptr;
    CCScrollViewDirection m_eDirection = kCCScrollViewDirectionBoth;
    bool m_bDragging = false;
    // A child, and held once more so that a script removing it from the
    // view leaves no dangling pointer.
    CCNode* m_pContainer = nullptr;
    bool m_bTouchMoved = false;
    CCPoint m_fMaxInset;
    CCPoint m_fMinInset;
    bool m_bBounceable = true;
    bool m_bClippingToBounds = true;
    // The last drag step; while gliding, the step of the next frame.
    CCPoint m_tScrollDistance;
    // The finger in the view's space; during a pinch the fingers' midpoint.
    CCPoint m_tTouchPoint;
    // The fingers' distance in the container's space when the pinch began;
    // 0 without a pinch.
    float m_fTouchLength = 0;
    CCArray* m_pTouches = nullptr;  // owned
    CCSize m_tViewSize;
    float m_fMinScale = 1.0f;
    float m_fMaxScale = 1.0f;
    ScissorNest m_scissor;
    // Whether this draw's beforeDraw set a scissor for afterDraw to undo.
    bool m_bScissorSet = false;
};

}  // namespace extension
}  // namespace kite
