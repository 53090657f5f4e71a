/*
 * Turns the touch a control takes into control events and calls the invocations registered for
 * each event bit. The invocations live in a dictionary of arrays keyed by the single bit. Touch
 * callbacks feed sendActionsForControlEvents, which holds a batch of invocations while it calls
 * them. Script functions share one hold per handler in m_scriptHolds. ReleaseIdleHolds runs after
 * every removal and after a send to give back the holds that no invocation still shares.
 * Registrations are kept only once init has made the table. Colour setters store their value and
 * pass it on to the children that take colour.
 */
#include "extensions/GUI/CCControlExtension/CCControl.h"

#include "kite/CCDirector.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/support/CCPointMath.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"

namespace kite {
namespace extension {

namespace {

// With 12 event bits this is 0xFFF, so a mask holding only bits 12 and up counts as empty.
const unsigned int kEventMask = (1u << kControlEventTotalNumber) - 1;

// Calls `apply` on every child that takes colour and opacity, in child order.
template <typename Apply>
void ForRGBAChildren(CCNode* node, Apply apply) {
    CCArray* children = node->getChildren();
    if (!children) return;
    for (CCObject* child : *children) {
        if (!child) break;
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(child)) apply(rgba);
    }
}

}  // namespace

const char* const CCControl::TypeName = "CCControl";

CCControl::CCControl() {
    m_pszTypeName = TypeName;
    // A control decides for itself where it is touched: its box, not the
    // layer's clipping rectangle.
    setEventClipping(false);
}

CCControl::~CCControl() {
    // The invocations first: with them gone each hold is this control's
    // alone, and its release gives the function back.
    if (m_pDispatchTable) m_pDispatchTable->release();
    m_pDispatchTable = nullptr;
    for (auto& hold : m_scriptHolds) hold.second->release();
}

// On success the control is autoreleased for the caller; when init fails, the creation reference
// is released and null is returned.
CCControl* CCControl::create() {
    CCControl* control = new CCControl();
    if (control->init()) {
        control->autorelease();
        return control;
    }
    control->release();
    return nullptr;
}

bool CCControl::init() {
    if (!CCLayer::init()) return false;
    setTouchEnabled(true);
    m_eState = CCControlStateNormal;
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);
    setDefaultTouchPriority(1);
    setDefaultTouchPriority(getDefaultTouchPriority());
    // The table is made only when missing, so running init again keeps existing registrations.
    if (!m_pDispatchTable) m_pDispatchTable = new CCDictionary();
    return true;
}

CCObject* CCControl::clone(CCObject* into) {
    // An `into` that is not a control makes the cast yield null, which is logged and returns null.
    CCControl* copy = into ? dynamic_cast<CCControl*>(into) : CCControl::create();
    if (!copy) {
        CCLog(kLogError, "CCControl::clone: %s", into ? "the copy is no control" : "cannot make a control");
        return nullptr;
    }
    CCLayer::clone(copy);
    copy->setOpacity(m_cOpacity);
    copy->setColor(m_tColor);
    copy->m_bOpacityModifyRGB = m_bOpacityModifyRGB;
    copy->setDefaultTouchPriority(m_nDefaultTouchPriority);
    copy->m_eState = m_eState;
    copy->setEnabled(m_bEnabled);
    copy->setSelected(m_bSelected);
    copy->setHighlighted(m_bHighlighted);
    // Children that clone to something other than a node are skipped.
    if (!into && m_pChildren) {
        for (CCObject* child : *m_pChildren) {
            if (!child) break;
            if (CCNode* childCopy = dynamic_cast<CCNode*>(child->clone(nullptr))) copy->addChild(childCopy);
        }
    }
    return copy;
}

void CCControl::onEnter() { CCLayer::onEnter(); }

void CCControl::onExit() { CCLayer::onExit(); }

void CCControl::registerWithTouchDispatcher() {
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    // Without a dispatcher the control is not registered and receives no touches.
    if (dispatcher) dispatcher->addTargetedDelegate(this, getTouchPriority(), m_bSwallowTouchEvents);
}

// ------------------------------------------------------------ colour

void CCControl::setOpacity(GLubyte opacity) {
    m_cOpacity = opacity;
    // The value is stored even when there are no children to pass it to.
    ForRGBAChildren(this, [opacity](CCRGBAProtocol* child) { child->setOpacity(opacity); });
}

void CCControl::setColor(const ccColor3B& color) {
    m_tColor = color;
    ForRGBAChildren(this, [color](CCRGBAProtocol* child) { child->setColor(color); });
}

void CCControl::setOpacityModifyRGB(bool value) {
    m_bOpacityModifyRGB = value;
    ForRGBAChildren(this, [value](CCRGBAProtocol* child) { child->setOpacityModifyRGB(value); });
}

// ------------------------------------------------------------ state

void CCControl::setEnabled(bool enabled) {
    m_bEnabled = enabled;
    // Enabling writes the state to normal even when it was highlighted before.
    m_eState = enabled ? CCControlStateNormal : CCControlStateDisabled;
    needsLayout();
}

void CCControl::setSelected(bool selected) {
    m_bSelected = selected;
    needsLayout();
}

void CCControl::setHighlighted(bool highlighted) {
    m_bHighlighted = highlighted;
    needsLayout();
}

// ------------------------------------------------------------ events

CCArray* CCControl::dispatchListforControlEvent(unsigned int controlEvent) {
    // Without a table the caller gets a fresh array that is not stored anywhere.
    if (!m_pDispatchTable) return CCArray::create();
    const int key = static_cast<int>(controlEvent);
    CCArray* list = static_cast<CCArray*>(m_pDispatchTable->objectForKey(key));
    if (!list) {
        // Not autoreleased: the table alone holds it, so what it holds goes
        // with the control, not at the end of the frame.
        list = new CCArray(1);
        m_pDispatchTable->setObject(list, key);
        // The table retained the list in setObject; this release drops the creation reference, so
        // the table holds it alone at count 1.
        list->release();
    }
    return list;
}

void CCControl::sendActionsForControlEvents(unsigned int controlEvents, CCTouch* touch) {
    if (!m_pDispatchTable) return;
    // Taken and held before the first call: what handlers add or remove
    // counts from the next send. On the stack: a send allocates nothing.
    CCInvocation* batch[kMaxInvocationsPerSend];
    unsigned int count = 0;
    // Collection stops once 128 are held, and the rest are skipped for this send. Example: mask
    // 0x21 with three invocations on bit 1 and two on bit 32 gives a batch of five, bit 1's first,
    // in registration order.
    for (int bit = 0; bit < kControlEventTotalNumber && count < kMaxInvocationsPerSend; ++bit) {
        const unsigned int event = 1u << bit;
        if (!(controlEvents & event)) continue;
        CCArray* list = static_cast<CCArray*>(m_pDispatchTable->objectForKey(static_cast<int>(event)));
        if (!list) continue;
        for (CCObject* object : *list) {
            if (count == kMaxInvocationsPerSend) break;
            // The batch's own reference keeps an invocation alive even if a handler removes it
            // from its list mid-send.
            object->retain();
            batch[count++] = static_cast<CCInvocation*>(object);
        }
    }
    if (!count) return;
    // A handler may let go of the control's last owner.
    retain();
    for (unsigned int i = 0; i < count; ++i) {
        // The location is computed per call, so each handler sees the control's space as it stands
        // at that moment.
        batch[i]->invoke(this, touch ? getTouchLocation(touch) : CCPointZero);
        batch[i]->release();
    }
    // Functions whose invocations a handler removed while the batch still
    // held them are given back now that it is done.
    if (!m_scriptHolds.empty()) ReleaseIdleHolds();
    release();
}

void CCControl::AddInvocation(CCInvocation* invocation) {
    dispatchListforControlEvent(invocation->getControlEvent())->addObject(invocation);
    // `new` gave count 1 and addObject made it 2; this release leaves the list as sole owner.
    invocation->release();  // the list's now
}

void CCControl::addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                    unsigned int controlEvents) {
    for (int bit = 0; bit < kControlEventTotalNumber; ++bit) {
        const unsigned int event = 1u << bit;
        // Example: mask 0x21 adds two invocations, one for event 1 and one for event 32, both with
        // the same target and action.
        if (controlEvents & event) AddInvocation(new CCInvocation(target, action, event, nullptr));
    }
}

void CCControl::ReleaseIdleHolds() {
    for (auto it = m_scriptHolds.begin(); it != m_scriptHolds.end();) {
        CCInvocation::ScriptHold* hold = it->second;
        // The map's own reference is one, so any count above it means an invocation, or a send's
        // batch, still shares the hold.
        if (hold->retainCount() > 1) {
            ++it;
            continue;
        }
        // Out of the table before the host hears of it.
        it = m_scriptHolds.erase(it);
        hold->release();
    }
}

void CCControl::addTargetWithActionForControlEvents(int handler, unsigned int controlEvents) {
    if (!(controlEvents & kEventMask)) {
        // Nothing will ever call the function: it goes back to the host
        // rather than staying registered with nobody to drop it.
        CCLog(kLogWarning, "CCControl: no event in the mask 0x%x for script handler %d", controlEvents, handler);
        // Handler 0 is ignored. A handler already in the map is kept, because its other
        // invocations still share it.
        if (handler && !m_scriptHolds.count(handler)) RemoveScriptHandler(handler);
        return;
    }
    // One hold for every invocation of the function: it is given back when
    // the last of them goes, not with the first. Before init the
    // registrations are lost, and the function with them once their
    // invocations go.
    CCInvocation::ScriptHold* hold = nullptr;
    bool lost = false;
    // Handler 0 gives a null hold, so the invocations carry no script function.
    if (handler && !m_pDispatchTable) {
        CCLog(kLogWarning, "CCControl: script handler %d registered before init is lost", handler);
        hold = new CCInvocation::ScriptHold(handler);
        lost = true;
    } else if (handler) {
        auto found = m_scriptHolds.find(handler);
        if (found != m_scriptHolds.end()) {
            hold = found->second;
        } else {
            hold = new CCInvocation::ScriptHold(handler);
            // The map's reference starts the count at 1; each invocation sharing the hold adds to
            // it.
            m_scriptHolds[handler] = hold;
        }
    }
    for (int bit = 0; bit < kControlEventTotalNumber; ++bit) {
        const unsigned int event = 1u << bit;
        if (controlEvents & event) AddInvocation(new CCInvocation(nullptr, nullptr, event, hold));
    }
    // The lost invocations alone hold it now.
    if (lost) hold->release();
}

void CCControl::removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                       unsigned int controlEvents) {
    for (int bit = 0; bit < kControlEventTotalNumber; ++bit) {
        const unsigned int event = 1u << bit;
        if (!(controlEvents & event)) continue;
        CCArray* list = dispatchListforControlEvent(event);
        // A null target together with a null action clears every invocation of the event.
        if (!target && !action) {
            list->removeAllObjects();
            continue;
        }
        // Walks backwards so removing index i does not shift entries still to be visited. Example:
        // with 3 entries it visits 2, 1, 0.
        for (unsigned int i = list->count(); i-- > 0;) {
            CCInvocation* invocation = static_cast<CCInvocation*>(list->objectAtIndex(i));
            // A null target matches any target, and a null action matches any action.
            const bool targetMatches = !target || invocation->getTarget() == target;
            const bool actionMatches = !action || invocation->getAction() == action;
            if (targetMatches && actionMatches) list->removeObjectAtIndex(i);
        }
    }
    // Removed invocations may have dropped the last share of a hold.
    ReleaseIdleHolds();
}

void CCControl::removeTargetWithActionForControlEvents(int handler, unsigned int controlEvents) {
    if (!handler) return;
    for (int bit = 0; bit < kControlEventTotalNumber; ++bit) {
        const unsigned int event = 1u << bit;
        if (!(controlEvents & event)) continue;
        CCArray* list = dispatchListforControlEvent(event);
        // -1 clears the event's whole list, not just script invocations.
        if (handler == -1) {
            list->removeAllObjects();
            continue;
        }
        for (unsigned int i = list->count(); i-- > 0;) {
            if (static_cast<CCInvocation*>(list->objectAtIndex(i))->getScriptTapHandler() == handler)
                list->removeObjectAtIndex(i);
        }
    }
    ReleaseIdleHolds();
}

// ------------------------------------------------------------ touches

CCPoint CCControl::getTouchLocation(CCTouch* touch) {
    if (!touch) return CCPointZero;
    return convertToNodeSpace(touch->getLocationUI());
}

bool CCControl::isTouchInside(CCTouch* touch) {
    CCNode* parent = getParent();
    // The parent's space is used because boundingBox is expressed in it.
    if (!parent || !touch) return false;
    const CCPoint location = parent->convertToNodeSpace(touch->getLocationUI());
    return boundingBox().containsPoint(location);
}

bool CCControl::ccTouchBegan(CCTouch* touch, CCEvent*) {
    // Any failed check returns false, so the dispatcher offers the touch to others and no further
    // callbacks arrive for it here.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    // Reset for every new touch, since the flag from a previous touch would otherwise silence this
    // one.
    m_bMovedPastThreshold = false;
    m_touchDownLocation = touch->getLocationUI();
    sendActionsForControlEvents(CCControlEventTouchDown, touch);
    return true;
}

void CCControl::ccTouchMoved(CCTouch* touch, CCEvent*) {
    // A touch that went past the threshold is no tap any more: it raises
    // nothing until it ends.
    if (m_bMovedPastThreshold) return;
    // A disabled or selected control raises nothing while the touch moves.
    if (!isEnabled() || isSelected()) return;
    const float moved = ccpDistance(touch->getLocationUI(), m_touchDownLocation);
    // Example: a 40-point move with a mean view scale of 1 on a 160 DPI device is 0.25 inch, which
    // exceeds 0.175. This move still goes on to raise its drag event below.
    if (convertDistanceFromPointToInch(moved) > kMoveThresholdInches) {
        m_bMovedPastThreshold = true;
        setHighlighted(false);
    }
    const bool inside = isTouchInside(touch);
    // The highlight flag is read here, but only the state is written. If a subclass never sets the
    // flag, each move inside raises drag enter again.
    if (inside && !isHighlighted()) {
        m_eState = CCControlStateHighlighted;
        sendActionsForControlEvents(CCControlEventTouchDragEnter, touch);
    } else if (inside) {
        sendActionsForControlEvents(CCControlEventTouchDragInside, touch);
    } else if (isHighlighted()) {
        m_eState = CCControlStateNormal;
        sendActionsForControlEvents(CCControlEventTouchDragExit, touch);
    } else {
        sendActionsForControlEvents(CCControlEventTouchDragOutside, touch);
    }
}

void CCControl::ccTouchEnded(CCTouch* touch, CCEvent*) {
    // A touch past the threshold ends as touch up outside even when it is released inside the box.
    const bool tap = !m_bMovedPastThreshold && isTouchInside(touch);
    sendActionsForControlEvents(tap ? CCControlEventTouchUpInside : CCControlEventTouchUpOutside, touch);
}

void CCControl::ccTouchCancelled(CCTouch* touch, CCEvent*) {
    sendActionsForControlEvents(CCControlEventTouchCancel, touch);
}

// ------------------------------------------------------------ resource callback

CCControlResCallback::CCControlResCallback(CCControl* control) : m_pControl(control) {
    // Retained so the control outlives its wait for the image; Free gives this reference back.
    if (m_pControl) m_pControl->retain();
}

void CCControlResCallback::onSourceLoaded() {
    if (m_pControl) m_pControl->onUISourceLoaded();
}

void CCControlResCallback::Free() {
    if (m_pControl) m_pControl->release();
    m_pControl = nullptr;
    // Free ends the callback's life, so nothing may use it after Free returns.
    delete this;
}

}  // namespace extension
}  // namespace kite

float convertDistanceFromPointToInch(float points) {
    kite::CCEGLView* view = kite::CCEGLView::sharedOpenGLView();
    // Example: view scales of 2 and 2 on a 320 DPI device turn 160 points into 160 × 2 / 320 = 1
    // inch.
    const float scale = (view->getScaleX() + view->getScaleY()) / 2.0f;
    return points * scale / static_cast<float>(kite::CCDevice::getDPI());
}
