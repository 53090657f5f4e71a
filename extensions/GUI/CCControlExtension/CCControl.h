// CCControl: the base of every interface control, and the plain control
// screens use as a panel holding others.
//
// A touch layer that keeps a state (normal, highlighted, disabled,
// selected) with its enabled, selected and highlighted flags, turns the one
// touch it takes into control events, and calls the invocations registered
// for each event (CCInvocation.h): targets with member functions, and
// script functions, which get (event, control, location in the control's
// space) through the installed script engine.
//
// Events are the bits 0 to 11 of a mask; nine have names (below), 512, 1024
// and 2048 none, and bits above 11 are ignored. A send walks the bits in
// ascending order and each bit's invocations in registration order, taken
// (and held) before the first call, so handlers may add or remove
// registrations, or let the control go, while it runs; a send calls at most
// 128 invocations.
//
// Touches, one by one at the layer's draw-order priority, swallowed unless
// the layer says otherwise. A touch is taken when it lies in the control's
// box in its parent (edges included; a control without parent takes none)
// and the control is enabled, visible and under no hidden ancestor: touch
// down. While it moves less than 0.175 inch from where it went down (the
// view's scale and the device's DPI say how far that is), each move inside
// raises drag enter (writing state 2) or drag inside (while the highlight
// flag is set), each move outside drag exit (state 1) or drag outside; the
// move that passes the threshold clears the highlight and is the last to
// raise a drag event. The end raises touch up inside, or touch up outside
// after the threshold or outside the box; a cancel raises touch cancel. A
// selected control raises no drag events. The base writes the state but
// never the highlight flag: subclasses that track the highlight set it.
//
// Colour, opacity and the opacity-modifies-colour flag are stored and
// passed to the children that take them; the getters answer what was
// stored. Every state and flag setter calls needsLayout, through which a
// subclass rebuilds its look.
//
// Also here: CCColor3bObject (a colour as an object, for per-state colour
// tables), CCControlResCallback (lays a control out again when an image it
// shows arrives) and convertDistanceFromPointToInch.
//
// Main thread only.
#pragma once

#include <map>

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCInvocation.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "kite/sprite_nodes/CCUIResUser.h"

namespace kite {

class CCArray;
class CCDictionary;

namespace extension {

enum : unsigned int {
    CCControlEventTouchDown = 1,
    CCControlEventTouchDragInside = 2,
    CCControlEventTouchDragOutside = 4,
    CCControlEventTouchDragEnter = 8,
    CCControlEventTouchDragExit = 16,
    CCControlEventTouchUpInside = 32,
    CCControlEventTouchUpOutside = 64,
    CCControlEventTouchCancel = 128,
    CCControlEventValueChanged = 256,
};
typedef unsigned int CCControlEvent;

// The number of event bits a mask may hold.
const int kControlEventTotalNumber = 12;

enum : unsigned int {
    CCControlStateNormal = 1,
    CCControlStateHighlighted = 2,
    CCControlStateDisabled = 4,
    CCControlStateSelected = 8,
};
typedef unsigned int CCControlState;

class CCControl : public CCLayer, public CCRGBAProtocol {
public:
    static const char* const TypeName;
    // How far a touch may move before it stops counting as a tap.
    static constexpr float kMoveThresholdInches = 0.175f;
    // The most invocations one send calls.
    static constexpr unsigned int kMaxInvocationsPerSend = 128;

    KITE_MEM_POOL_DECLARE();

    CCControl();
    ~CCControl() override;

    // Null when init fails.
    static CCControl* create();
    // The layer's init, then: touch on, state normal, enabled, not selected,
    // not highlighted, default touch priority 1, an empty dispatch table.
    // The setters go through the virtual table, so a subclass's run.
    bool init() override;
    // Fills `into` (a new control when null): the layer part, then opacity,
    // colour, the modifies-colour flag, the default touch priority, the
    // state and the three flags. Registrations are not copied; children are
    // copied only into a control made here (subclasses copy their own).
    CCObject* clone(CCObject* into) override;

    void onEnter() override;
    void onExit() override;
    // Targeted, with the layer's priority and swallow switch.
    void registerWithTouchDispatcher() override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

    // ----- colour, reaching the children that take it
    GLubyte getOpacity() override { return m_cOpacity; }
    void setOpacity(GLubyte opacity) override;
    const ccColor3B& getColor() override { return m_tColor; }
    void setColor(const ccColor3B& color) override;
    bool isOpacityModifyRGB() override { return m_bOpacityModifyRGB; }
    using CCRGBAProtocol::isOpacityModifyRGB;
    void setOpacityModifyRGB(bool value) override;

    // ----- state
    // Stored only: scripts and the property system read it; nothing here
    // hands it to the touch dispatcher.
    virtual int getDefaultTouchPriority() { return m_nDefaultTouchPriority; }
    virtual void setDefaultTouchPriority(int priority) { m_nDefaultTouchPriority = priority; }
    // One of the state values, never a combination.
    virtual unsigned int getState() { return m_eState; }
    // The state becomes normal when enabled, disabled when not.
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() { return m_bEnabled; }
    // The flags alone: the state stays.
    virtual void setSelected(bool selected);
    virtual bool isSelected() { return m_bSelected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() { return m_bHighlighted; }
    // Rebuilds the look from state and flags; nothing in the base.
    virtual void needsLayout() {}
    // An image shown by the control has arrived: needsLayout.
    virtual void onUISourceLoaded() { needsLayout(); }

    // ----- events
    // Calls the invocations of the mask's bits (see above), each with the
    // touch's location in this control's space, (0, 0) without a touch.
    virtual void sendActionsForControlEvents(unsigned int controlEvents, CCTouch* touch = nullptr);
    // One invocation per bit of the mask. The target is not retained.
    virtual void addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                     unsigned int controlEvents);
    // One invocation per bit, all holding the script function `handler`
    // (and with it any other invocation of this control holding it): the
    // function is given back to the host when the last of them goes.
    virtual void addTargetWithActionForControlEvents(int handler, unsigned int controlEvents);
    // Per bit: a null target and a null action empty the event's list;
    // otherwise the invocations go whose target (when given) and action
    // (when given) match.
    virtual void removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                        unsigned int controlEvents);
    // Per bit: -1 empties the event's list; otherwise the invocations of
    // that script function go (0, no function, matches none).
    virtual void removeTargetWithActionForControlEvents(int handler, unsigned int controlEvents);

    // ----- touch geometry
    // The touch's UI location in this control's space.
    virtual CCPoint getTouchLocation(CCTouch* touch);
    // Whether the touch's UI location lies in the control's box in its
    // parent's space, edges included; false without a parent.
    virtual bool isTouchInside(CCTouch* touch);

    // The event's list of invocations, made (and kept) when missing. Before
    // init there is no table: a new list that is not kept, so what is added
    // to it is lost.
    CCArray* dispatchListforControlEvent(unsigned int controlEvent);

protected:
    GLubyte m_cOpacity = 0;
    ccColor3B m_tColor = {0, 0, 0};
    bool m_bOpacityModifyRGB = false;
    int m_nDefaultTouchPriority = 0;
    unsigned int m_eState = CCControlStateNormal;
    bool m_bEnabled = false;
    bool m_bSelected = false;
    bool m_bHighlighted = false;
    // The UI location of the touch at its touch down.
    CCPoint m_touchDownLocation;
    // The current touch has moved past the threshold.
    bool m_bMovedPastThreshold = false;
    // Event bit -> CCArray of CCInvocation; owned, made by init.
    CCDictionary* m_pDispatchTable = nullptr;

private:
    // Appends a new invocation (count 1, not autoreleased) to its event's
    // list, which takes it over.
    void AddInvocation(CCInvocation* invocation);
    // Lets go of the holds no invocation shares any more (the host drops
    // their functions); run where invocations may have gone: after a
    // removal and after a send, whose batch held some.
    void ReleaseIdleHolds();

    // Script handler -> the hold its invocations share, held here too (its
    // count is 1 when no invocation shares it), so one function keeps one
    // hold however its invocations come and go.
    std::map<int, CCInvocation::ScriptHold*> m_scriptHolds;
};

// A colour as an object, for tables keyed by control state.
class CCColor3bObject : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();
    explicit CCColor3bObject(ccColor3B s_value) : value(s_value) {}
    ccColor3B value;
};

// Waits for an image a control shows: when it arrives (at once when it is
// there already) the control's onUISourceLoaded runs. Holds the control
// until Free, which the image's owner calls after the call (or when it gives
// up waiting) and which ends the callback.
class CCControlResCallback final : public UIResLoadCallback {
public:
    KITE_MEM_POOL_DECLARE();
    explicit CCControlResCallback(CCControl* control);
    void onSourceLoaded() override;
    void Free() override;

private:
    ~CCControlResCallback() = default;
    CCControl* m_pControl;  // retained until Free
};

}  // namespace extension
}  // namespace kite

// Points in the design's space to inches on the screen: points × the mean
// of the view's two scales / the device's DPI.
float convertDistanceFromPointToInch(float points);
