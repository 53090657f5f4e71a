/*
 * Connects a layer to the touch, keypad and accelerometer dispatchers and to script handlers. The
 * enable flags can be set at any time, but they reach the dispatchers only while the layer is
 * running; onEnter joins the dispatchers and onExit leaves them. Script handlers are held as
 * retained entries, which are released on unregister, on re-register and in the destructor. Touch
 * callbacks go to the script engine only when the layer has a script type. Each visit copies the
 * running scene's priority number into the touch priority while the scene marks it dirty.
 */
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"

#include "kite/CCDirector.h"
#include "kite/keypad_dispatcher/CCKeypadDispatcher.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"

namespace kite {

namespace {

// The engine for a layer's script entry; null without either.
CCScriptEngineProtocol* ScriptEngineFor(CCScriptHandlerEntry* entry, const char* event) {
    return CCScriptEngineManager::sharedManager()->getScriptEngineFor(entry ? entry->getHandler() : 0, event);
}

CCTouchDispatcher* TouchDispatcher() { return CCDirector::sharedDirector()->getTouchDispatcher(); }

CCKeypadDispatcher* KeypadDispatcher() { return CCDirector::sharedDirector()->getKeypadDispatcher(); }

// Without an accelerometer this does nothing; a null delegate is how a leaving layer takes itself
// off.
void SetAccelerometerDelegate(CCAccelerometerDelegate* delegate) {
    if (CCAccelerometer* accelerometer = CCDirector::sharedDirector()->getAccelerometer())
        accelerometer->setDelegate(delegate);
}

// Nulling the pointer after release makes a second call do nothing, so unregistering before the
// destructor runs is harmless.
template <class Entry>
void ReleaseEntry(Entry*& entry) {
    if (!entry) return;
    entry->release();
    entry = nullptr;
}

}  // namespace

const char* const CCLayer::TypeName = "CCLayer";

// The anchor is centred but ignored for position, so a layer's position places its (0, 0) corner.
CCLayer::CCLayer() {
    m_pszTypeName = TypeName;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    ignoreAnchorPointForPosition(true);
}

// Each unregister releases its retained entry; the accelerate one also removes the script id.
CCLayer::~CCLayer() {
    unregisterScriptTouchHandler();
    unregisterScriptKeypadHandler();
    unregisterScriptAccelerateHandler();
}

// Two-step creation: if init fails the object is released and null is returned; otherwise it is
// autoreleased.
CCLayer* CCLayer::create() {
    CCLayer* layer = new CCLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

// The flags are written directly, not through the setters, so init never touches a dispatcher. It
// fails only without a director.
bool CCLayer::init() {
    CCDirector* director = CCDirector::sharedDirector();
    if (!director) return false;
    setContentSize(director->getWinSize());
    m_bTouchEnabled = false;
    m_bAccelerometerEnabled = false;
    return true;
}

// Node state is copied first, then the layer settings go through the copy's setters, so a running
// copy joins the dispatchers at once.
CCObject* CCLayer::clone(CCObject* into) {
    // There is no way to make a layer of the caller's class here.
    if (!into) {
        CCLog(kLogError, "assertion failed:(%s) %s", "false", "clone is not implemeted in CCLayer");
        return nullptr;
    }
    CCLayer* copy = dynamic_cast<CCLayer*>(into);
    if (!KITE_ASSERT(copy, "CCLayer::clone copies into a layer only")) return nullptr;
    CCNode::clone(copy);
    copy->setTouchEnabled(m_bTouchEnabled);
    copy->setAccelerometerEnabled(m_bAccelerometerEnabled);
    copy->setTouchMode(m_eTouchMode);
    copy->setTouchPriority(m_nTouchPriority);
    copy->setSwallowTouchEvents(m_bSwallowTouchEvents);
    copy->setEventClipping(m_bEventClipping);
    return into;
}

// ------------------------------------------------------------ touch registration

void CCLayer::registerWithTouchDispatcher() {
    // A script touch entry takes precedence over the layer's own mode, priority and swallow
    // settings. Multi-touch or all-at-once gives a standard delegate at priority 0; otherwise the
    // layer becomes a targeted delegate.
    CCTouchDispatcher* dispatcher = TouchDispatcher();
    if (!dispatcher) return;
    if (CCTouchScriptHandlerEntry* entry = m_pScriptTouchHandlerEntry) {
        if (entry->isMultiTouches()) dispatcher->addStandardDelegate(this, 0);
        else dispatcher->addTargetedDelegate(this, entry->getPriority(), entry->getSwallowsTouches());
        return;
    }
    if (m_eTouchMode == kCCTouchesAllAtOnce) dispatcher->addStandardDelegate(this, 0);
    else dispatcher->addTargetedDelegate(this, m_nTouchPriority, m_bSwallowTouchEvents);
}

// This only stores the entry; the dispatchers see it at the next registerWithTouchDispatcher, for
// example through onEnter.
void CCLayer::registerScriptTouchHandler(int nHandler, bool bIsMultiTouches, int nPriority, bool bSwallowsTouches) {
    unregisterScriptTouchHandler();
    m_pScriptTouchHandlerEntry =
        CCTouchScriptHandlerEntry::create(nHandler, bIsMultiTouches, nPriority, bSwallowsTouches);
    m_pScriptTouchHandlerEntry->retain();
}

void CCLayer::unregisterScriptTouchHandler() { ReleaseEntry(m_pScriptTouchHandlerEntry); }

// The flag is always stored; while not running, onEnter registers the layer later.
void CCLayer::setTouchEnabled(bool value) {
    if (m_bTouchEnabled == value) return;
    m_bTouchEnabled = value;
    if (!m_bRunning) return;
    if (value) registerWithTouchDispatcher();
    else if (CCTouchDispatcher* dispatcher = TouchDispatcher()) dispatcher->removeDelegate(this);
}

// The delegate kind depends on the mode, so an enabled layer is re-registered by switching off and
// on. When the layer isn't running, this only flips the flag back.
void CCLayer::setTouchMode(ccTouchesMode mode) {
    if (m_eTouchMode == mode) return;
    m_eTouchMode = mode;
    if (m_bTouchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

// A registered delegate gets its new priority in place; otherwise the value waits for the next
// registration.
void CCLayer::setTouchPriority(int priority) {
    if (m_nTouchPriority == priority) return;
    m_nTouchPriority = priority;
    if (m_bTouchEnabled && m_bRunning) {
        if (CCTouchDispatcher* dispatcher = TouchDispatcher()) dispatcher->setPriority(priority, this);
    }
}

// Sent to the dispatcher whether the layer is enabled or running.
void CCLayer::setSwallowTouchEvents(bool bSwallow) {
    m_bSwallowTouchEvents = bSwallow;
    if (CCTouchDispatcher* dispatcher = TouchDispatcher()) dispatcher->setTargetedHandlerSwallow(bSwallow, this);
}

// Reads the dispatcher's answer, not m_bSwallowTouchEvents; false without a dispatcher.
bool CCLayer::isSwallowTouchEvents() {
    CCTouchDispatcher* dispatcher = TouchDispatcher();
    return dispatcher && dispatcher->isTargetedHandlerSwallow(this);
}

// ------------------------------------------------------------ touches

bool CCLayer::touchHitInside(CCTouch* touch) {
    // Recursion through the parents: a touch must hit every clipping ancestor before this layer is
    // tested.
    if (m_pParent && !m_pParent->touchHitInside(touch)) return false;
    if (!m_bEventClipping) return true;

    // The rectangle is axis-aligned and starts at the world position of (0, 0); rotation is not
    // accounted for. The scale is the product of this layer's and all ancestors' scales.
    const CCPoint origin = convertToWorldSpace(CCPoint(0, 0));
    float sx = getScaleX();
    float sy = getScaleY();
    for (CCNode* ancestor = m_pParent; ancestor; ancestor = ancestor->getParent()) {
        sx *= ancestor->getScaleX();
        sy *= ancestor->getScaleY();
    }
    // A flipped layer keeps its unscaled extent rather than a mirrored one.
    if (sx < 0) sx = 1.0f;
    if (sy < 0) sy = 1.0f;
    // Example: content 200 x 100, layer scale 2, parent scale 0.5 gives sx = sy = 1, so the
    // rectangle is 200 x 100 from the origin.
    const CCRect rect(origin.x, origin.y, m_obContentSize.width * sx, m_obContentSize.height * sy);
    // Converted back to world space, so the point is compared with the world-space rectangle.
    const CCPoint location = convertToWorldSpace(convertTouchToNodeSpace(touch));
    return rect.containsPoint(location);
}

int CCLayer::excuteScriptTouchHandler(int nEventType, CCTouch* pTouch) {
    CCScriptEngineProtocol* engine = ScriptEngineFor(m_pScriptTouchHandlerEntry, "a touch");
    // 0 without an engine, which ccTouchBegan reads as not claiming the touch.
    return engine ? engine->executeLayerTouchEvent(this, nEventType, pTouch) : 0;
}

int CCLayer::excuteScriptTouchHandler(int nEventType, CCSet* pTouches) {
    CCScriptEngineProtocol* engine = ScriptEngineFor(m_pScriptTouchHandlerEntry, "a touch");
    return engine ? engine->executeLayerTouchesEvent(this, nEventType, pTouches) : 0;
}

bool CCLayer::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    (void)pEvent;
    // Event codes: 0 began, 1 moved, 2 ended, 3 cancelled. A script claims the touch by returning
    // non-zero.
    if (m_eScriptType != 0) return excuteScriptTouchHandler(0, pTouch) != 0;
    // A layer without a script type is expected to override this; past the assertion it claims the
    // touch.
    KITE_ASSERT(false, "Layer#ccTouchBegan override me");
    return true;
}

void CCLayer::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
    (void)pEvent;
    if (m_eScriptType != 0) excuteScriptTouchHandler(1, pTouch);
}

void CCLayer::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
    (void)pEvent;
    if (m_eScriptType != 0) excuteScriptTouchHandler(2, pTouch);
}

void CCLayer::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {
    (void)pEvent;
    if (m_eScriptType != 0) excuteScriptTouchHandler(3, pTouch);
}

void CCLayer::ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent) {
    (void)pEvent;
    if (m_eScriptType != 0) excuteScriptTouchHandler(0, pTouches);
}

void CCLayer::ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent) {
    (void)pEvent;
    if (m_eScriptType != 0) excuteScriptTouchHandler(1, pTouches);
}

void CCLayer::ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent) {
    (void)pEvent;
    if (m_eScriptType != 0) excuteScriptTouchHandler(2, pTouches);
}

void CCLayer::ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent) {
    (void)pEvent;
    if (m_eScriptType != 0) excuteScriptTouchHandler(3, pTouches);
}

// ------------------------------------------------------------ accelerometer

void CCLayer::setAccelerometerEnabled(bool value) {
    if (m_bAccelerometerEnabled == value) return;
    m_bAccelerometerEnabled = value;
    // Only a running layer is handed to the accelerometer; otherwise onEnter does it.
    if (m_bRunning) SetAccelerometerDelegate(value ? this : nullptr);
}

void CCLayer::setAccelerometerInterval(double interval) {
    // The interval isn't stored: it is forwarded only while enabled and running, and a call at any
    // other time has no effect.
    if (!m_bAccelerometerEnabled || !m_bRunning) return;
    if (CCAccelerometer* accelerometer = CCDirector::sharedDirector()->getAccelerometer())
        accelerometer->setAccelerometerInterval(static_cast<float>(interval));
}

void CCLayer::didAccelerate(CCAcceleration* pAccelerationValue) {
    if (m_eScriptType == 0 || !pAccelerationValue) return;
    // Format "ndddd": the node, then x, y, z and timestamp as numbers.
    CallScriptHandler(m_nScriptAccelerateHandler, "CCLuaEngine::executeAccelerometerEvent", "ndddd",
                      static_cast<CCNode*>(this), pAccelerationValue->x, pAccelerationValue->y, pAccelerationValue->z,
                      pAccelerationValue->timestamp);
}

void CCLayer::registerScriptAccelerateHandler(int nHandler) {
    // The old id is removed before the new one is stored; nHandler 0 just clears both.
    RemoveScriptHandler(m_nScriptAccelerateHandler);
    // The entry gives the old id back once more when it dies; a second
    // removal of an id is harmless.
    ReleaseEntry(m_pScriptAccelerateHandlerEntry);
    m_nScriptAccelerateHandler = nHandler;
    // The old entry is already released above, so a zero handler leaves no entry.
    if (nHandler) {
        m_pScriptAccelerateHandlerEntry = CCScriptHandlerEntry::create(nHandler);
        m_pScriptAccelerateHandlerEntry->retain();
    }
}

// ------------------------------------------------------------ keypad

void CCLayer::setKeypadEnabled(bool value) {
    if (m_bKeypadEnabled == value) return;
    m_bKeypadEnabled = value;
    if (!m_bRunning) return;
    CCKeypadDispatcher* dispatcher = KeypadDispatcher();
    if (!dispatcher) return;
    if (value) dispatcher->addDelegate(this);
    else dispatcher->removeDelegate(this);
}

void CCLayer::registerScriptKeypadHandler(int nHandler) {
    // The old entry is released before the new one is retained, so only one is ever held.
    unregisterScriptKeypadHandler();
    m_pScriptKeypadHandlerEntry = CCScriptHandlerEntry::create(nHandler);
    m_pScriptKeypadHandlerEntry->retain();
}

void CCLayer::unregisterScriptKeypadHandler() { ReleaseEntry(m_pScriptKeypadHandlerEntry); }

void CCLayer::keyBackClicked() {
    CCScriptEngineProtocol* engine = ScriptEngineFor(m_pScriptKeypadHandlerEntry, "a key");
    // Key code 1 is back; keyMenuClicked sends 2.
    if (m_pScriptKeypadHandlerEntry && engine) engine->executeLayerKeypadEvent(this, 1);
}

void CCLayer::keyMenuClicked() {
    CCScriptEngineProtocol* engine = ScriptEngineFor(m_pScriptKeypadHandlerEntry, "a key");
    if (m_pScriptKeypadHandlerEntry && engine) engine->executeLayerKeypadEvent(this, 2);
}

// ------------------------------------------------------------ life in the tree

void CCLayer::onEnter() {
    // Touch registration comes before the children enter; accelerometer and keypad wait until the
    // layer is known to still be running.
    if (m_bTouchEnabled) registerWithTouchDispatcher();
    CCNode::onEnter();
    if (!m_bRunning) {
        // An enter handler (its own or one below it) took it out of the
        // tree: no exit will come to take it off the dispatchers, so it
        // joins none, and leaves the touches it joined above.
        if (m_bTouchEnabled) {
            if (CCTouchDispatcher* dispatcher = TouchDispatcher()) dispatcher->removeDelegate(this);
        }
        return;
    }
    if (m_bAccelerometerEnabled) SetAccelerometerDelegate(this);
    if (m_bKeypadEnabled) {
        if (CCKeypadDispatcher* dispatcher = KeypadDispatcher()) dispatcher->addDelegate(this);
    }
}

void CCLayer::onEnterTransitionDidFinish() {
    // The accelerometer keeps no hold on it: only a running layer, whose
    // exit takes it off, is given it.
    if (m_bAccelerometerEnabled && m_bRunning) SetAccelerometerDelegate(this);
    CCNode::onEnterTransitionDidFinish();
}

void CCLayer::onExit() {
    // The layer leaves every dispatcher before the children exit, so no event reaches a leaving
    // tree.
    if (m_bTouchEnabled) {
        if (CCTouchDispatcher* dispatcher = TouchDispatcher()) dispatcher->removeDelegate(this);
    }
    if (m_bAccelerometerEnabled) SetAccelerometerDelegate(nullptr);
    if (m_bKeypadEnabled) {
        if (CCKeypadDispatcher* dispatcher = KeypadDispatcher()) dispatcher->removeDelegate(this);
    }
    CCNode::onExit();
}

void CCLayer::visit() {
    CCScene* running = CCDirector::sharedDirector()->getRunningScene();
    // The scene's priority numbering takes over while it is dirty, and is pushed through
    // setTouchPriority so a registered delegate moves too.
    if (isTouchEnabled() && running && running->isPriorityDirty()) setTouchPriority(running->getPriorityNumber());
    CCNode::visit();
}

}  // namespace kite
