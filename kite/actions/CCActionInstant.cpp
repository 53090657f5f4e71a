/*
 * Implements instant actions, which take effect at their first update after a start and report
 * themselves done at once. CCActionInstant holds the one-shot guard: startWithTarget and stop
 * clear m_bPerformed, and each subclass's update calls takeTurn first, so repeated updates within
 * one run act only once. The subclasses set the target's visibility or position, set a sprite's
 * flip, or invoke a member callback and, for CCCallFunc and CCCallFuncN, a script handler; a
 * missing target is logged and skipped. Every copyWithZone fills a copy from ActionCopyTarget,
 * lets the base class copy its part, then re-runs the subclass initialiser with its own fields.
 */
#include "kite/actions/CCActionInstant.h"

#include <typeinfo>

#include "kite/actions/ActionCopy.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/platform/CCCommon.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/sprite_nodes/CCSpriteBase.h"

namespace kite {

namespace {

// Returns the same pointer after autorelease, so a creator can hand it out in one expression; a
// caller that keeps it must retain it.
template <class T>
T* Autoreleased(T* action) {
    action->autorelease();
    return action;
}

// An instant updated outside a run (no target) has nothing to work on.
bool HasTarget(CCNode* target, const char* who) {
    // Logged rather than asserted, so the caller just skips its effect.
    if (!target) CCLog(kLogError, "%s: the action has no target; nothing done", who);
    return target != nullptr;
}

// The sprite the flip works on, or null (reported) when the target is none.
CCSpriteBase* FlipTarget(CCNode* target, const char* who) {
    if (!HasTarget(target, who)) return nullptr;
    // dynamic_cast yields null for any node not derived from CCSpriteBase; the log names the
    // node's type.
    CCSpriteBase* sprite = dynamic_cast<CCSpriteBase*>(target);
    if (!sprite) CCLog(kLogError, "%s: the target (%s) is no sprite; nothing flipped", who, target->getTypeName());
    return sprite;
}

}  // namespace

// ------------------------------------------------------------ CCActionInstant

CCActionInstant::CCActionInstant() : m_bPerformed(false) {}

CCActionInstant::~CCActionInstant() {}

// ActionCopyTarget yields the object to fill and a zone in made, which this method deletes only
// after the base class has copied its part through pZone.
CCObject* CCActionInstant::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCActionInstant* copy = ActionCopyTarget<CCActionInstant>(pZone, made);
    CCFiniteTimeAction::copyWithZone(pZone);
    delete made;
    return copy;
}

// The base instant has no effect; each concrete instant overrides this.
void CCActionInstant::update(float time) { (void)time; }

// Done even before its first step, so anything running it never waits a second frame.
bool CCActionInstant::isDone() { return true; }

// The frame time is ignored: a zero, negative or NaN dt still applies the effect in full.
void CCActionInstant::step(float dt) {
    (void)dt;
    update(1);
}

// Clearing after the base start lets the same instance fire again on each new run, e.g. every pass
// of a repeat.
void CCActionInstant::startWithTarget(CCNode* pTarget) {
    CCFiniteTimeAction::startWithTarget(pTarget);
    m_bPerformed = false;
}

// Cleared before the base stop, so a later start, or an update after the stop, acts again.
void CCActionInstant::stop() {
    m_bPerformed = false;
    CCFiniteTimeAction::stop();
}

// The first call in a run latches the flag and returns true; later calls return false until
// startWithTarget or stop clears it. Updates at 0 and then 1 give true, then false.
bool CCActionInstant::takeTurn() {
    if (m_bPerformed) return false;
    m_bPerformed = true;
    return true;
}

// Instants with no opposite reverse to an identical action; copy() is assumed to return a
// reference the caller owns, which is autoreleased here.
CCFiniteTimeAction* CCActionInstant::reverse() { return Autoreleased(static_cast<CCFiniteTimeAction*>(copy())); }

// ------------------------------------------------------------ visibility and place

CCShow* CCShow::create() { return Autoreleased(new CCShow()); }

CCObject* CCShow::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCShow* copy = ActionCopyTarget<CCShow>(pZone, made);
    CCActionInstant::copyWithZone(pZone);
    delete made;
    return copy;
}

void CCShow::update(float time) {
    (void)time;
    // Without this guard, a sequence that updates a spawn of instants at 0 and again at 1 would
    // apply the effect twice.
    if (!takeTurn()) return;
    if (HasTarget(m_pTarget, "CCShow")) m_pTarget->setVisible(true);
}

CCFiniteTimeAction* CCShow::reverse() { return CCHide::create(); }

CCHide* CCHide::create() { return Autoreleased(new CCHide()); }

CCObject* CCHide::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCHide* copy = ActionCopyTarget<CCHide>(pZone, made);
    CCActionInstant::copyWithZone(pZone);
    delete made;
    return copy;
}

void CCHide::update(float time) {
    (void)time;
    if (!takeTurn()) return;
    if (HasTarget(m_pTarget, "CCHide")) m_pTarget->setVisible(false);
}

CCFiniteTimeAction* CCHide::reverse() { return CCShow::create(); }

CCToggleVisibility* CCToggleVisibility::create() { return Autoreleased(new CCToggleVisibility()); }

CCObject* CCToggleVisibility::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCToggleVisibility* copy = ActionCopyTarget<CCToggleVisibility>(pZone, made);
    CCActionInstant::copyWithZone(pZone);
    delete made;
    return copy;
}

void CCToggleVisibility::update(float time) {
    (void)time;
    if (!takeTurn()) return;
    // Reads the visibility at the moment of the update, so each run inverts whatever state it
    // finds; the takeTurn guard keeps two updates in one run from cancelling out.
    if (HasTarget(m_pTarget, "CCToggleVisibility")) m_pTarget->setVisible(!m_pTarget->isVisible());
}

CCPlace::CCPlace() : m_tPosition(0, 0) {}

CCPlace* CCPlace::create(const CCPoint& pos) {
    CCPlace* place = new CCPlace();
    place->initWithPosition(pos);
    return Autoreleased(place);
}

bool CCPlace::initWithPosition(const CCPoint& pos) {
    m_tPosition = pos;
    return true;
}

CCObject* CCPlace::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCPlace* copy = ActionCopyTarget<CCPlace>(pZone, made);
    CCActionInstant::copyWithZone(pZone);
    // The position is stored by value, so the copy keeps its own point.
    copy->initWithPosition(m_tPosition);
    delete made;
    return copy;
}

void CCPlace::update(float time) {
    (void)time;
    if (!takeTurn()) return;
    // The stored position is applied as is, not added to the current one.
    if (HasTarget(m_pTarget, "CCPlace")) m_pTarget->setPosition(m_tPosition);
}

// ------------------------------------------------------------ flips

CCFlipX::CCFlipX() : m_bFlipX(false) {}

CCFlipX* CCFlipX::create(bool x) {
    CCFlipX* flip = new CCFlipX();
    flip->initWithFlipX(x);
    return Autoreleased(flip);
}

bool CCFlipX::initWithFlipX(bool x) {
    m_bFlipX = x;
    return true;
}

CCObject* CCFlipX::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCFlipX* copy = ActionCopyTarget<CCFlipX>(pZone, made);
    CCActionInstant::copyWithZone(pZone);
    copy->initWithFlipX(m_bFlipX);
    delete made;
    return copy;
}

void CCFlipX::update(float time) {
    (void)time;
    if (!takeTurn()) return;
    // A target that is missing or not a sprite is reported by FlipTarget, and the flag is then
    // left unapplied.
    if (CCSpriteBase* sprite = FlipTarget(m_pTarget, "CCFlipX")) sprite->setFlipX(m_bFlipX);
}

// The reverse sets the opposite flag rather than restoring the sprite's earlier state:
// create(true) reverses to create(false) even if the sprite was already flipped.
CCFiniteTimeAction* CCFlipX::reverse() { return CCFlipX::create(!m_bFlipX); }

CCFlipY::CCFlipY() : m_bFlipY(false) {}

CCFlipY* CCFlipY::create(bool y) {
    CCFlipY* flip = new CCFlipY();
    flip->initWithFlipY(y);
    return Autoreleased(flip);
}

bool CCFlipY::initWithFlipY(bool y) {
    m_bFlipY = y;
    return true;
}

CCObject* CCFlipY::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCFlipY* copy = ActionCopyTarget<CCFlipY>(pZone, made);
    CCActionInstant::copyWithZone(pZone);
    copy->initWithFlipY(m_bFlipY);
    delete made;
    return copy;
}

void CCFlipY::update(float time) {
    (void)time;
    if (!takeTurn()) return;
    if (CCSpriteBase* sprite = FlipTarget(m_pTarget, "CCFlipY")) sprite->setFlipY(m_bFlipY);
}

CCFiniteTimeAction* CCFlipY::reverse() { return CCFlipY::create(!m_bFlipY); }

// ------------------------------------------------------------ CCCallFunc

CCCallFunc::CCCallFunc() : m_pSelectorTarget(nullptr), m_nScriptHandler(0), m_pCallFunc(nullptr) {}

CCCallFunc::~CCCallFunc() {
    // The handler is let go before the selector target is released.
    RemoveScriptHandler(m_nScriptHandler);
    if (m_pSelectorTarget) m_pSelectorTarget->release();
}

CCCallFunc* CCCallFunc::create(CCObject* pSelectorTarget, SEL_CallFunc selector) {
    CCCallFunc* call = new CCCallFunc();
    // Retains the target before the selector is stored, so the action holds it from creation on,
    // whether it runs or not.
    call->initWithTarget(pSelectorTarget);
    call->m_pCallFunc = selector;
    return Autoreleased(call);
}

CCCallFunc* CCCallFunc::create(int nHandler) {
    // No selector target is set, so execute never takes its member-call branch; only the script
    // runs.
    CCCallFunc* call = new CCCallFunc();
    call->m_nScriptHandler = nHandler;
    return Autoreleased(call);
}

bool CCCallFunc::initWithTarget(CCObject* pSelectorTarget) {
    // Retain first: the same target set again must survive its release.
    if (pSelectorTarget) pSelectorTarget->retain();
    if (m_pSelectorTarget) m_pSelectorTarget->release();
    m_pSelectorTarget = pSelectorTarget;
    return true;
}

CCObject* CCCallFunc::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCCallFunc* copy = ActionCopyTarget<CCCallFunc>(pZone, made);
    CCActionInstant::copyWithZone(pZone);
    // The copy takes its own reference on the same selector target; m_nScriptHandler stays 0 in
    // the copy.
    copy->initWithTarget(m_pSelectorTarget);
    copy->m_pCallFunc = m_pCallFunc;
    delete made;
    return copy;
}

void CCCallFunc::update(float time) {
    (void)time;
    if (!takeTurn()) return;
    execute();
}

void CCCallFunc::execute() {
    CCObject* selectorTarget = m_pSelectorTarget;
    // Both the member callback and the script may run, the member first; either is skipped when
    // its parts are missing.
    if (m_pCallFunc && selectorTarget) (selectorTarget->*m_pCallFunc)();
    if (m_nScriptHandler) {
        CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        // The plain call passes no node and no type name to the script.
        if (engine) engine->executeCallFuncActionEvent(this, nullptr, nullptr);
    }
}

// ------------------------------------------------------------ CCCallFuncN

CCCallFuncN::CCCallFuncN() : m_pCallFuncN(nullptr) {}

CCCallFuncN* CCCallFuncN::create(CCObject* pSelectorTarget, SEL_CallFuncN selector) {
    CCCallFuncN* call = new CCCallFuncN();
    call->initWithTarget(pSelectorTarget, selector);
    return Autoreleased(call);
}

CCCallFuncN* CCCallFuncN::create(int nHandler) {
    CCCallFuncN* call = new CCCallFuncN();
    call->m_nScriptHandler = nHandler;
    return Autoreleased(call);
}

bool CCCallFuncN::initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncN selector) {
    CCCallFunc::initWithTarget(pSelectorTarget);
    m_pCallFuncN = selector;
    return true;
}

CCObject* CCCallFuncN::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCCallFuncN* copy = ActionCopyTarget<CCCallFuncN>(pZone, made);
    // The base copy has already set the selector target; initWithTarget retains the same pointer
    // before releasing it, so the copy still holds exactly one reference.
    CCCallFunc::copyWithZone(pZone);
    copy->initWithTarget(m_pSelectorTarget, m_pCallFuncN);
    delete made;
    return copy;
}

void CCCallFuncN::execute() {
    CCObject* selectorTarget = m_pSelectorTarget;
    CCNode* target = m_pTarget;
    SEL_CallFuncN callback = m_pCallFuncN;
    // The target node is m_pTarget, which is null when the action is updated with no target; the
    // callback receives that null.
    if (callback && selectorTarget) (selectorTarget->*callback)(target);
    if (m_nScriptHandler) {
        CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        // The script receives the target's type name, or "CCNode" when there is no target.
        if (engine)
            engine->executeCallFuncActionEvent(this, m_pTarget, m_pTarget ? m_pTarget->getTypeName() : "CCNode");
    }
}

long CCCallFuncN::getClassTypeInfo() {
    // A function-local static is computed once, on first call, from CCCallFunc's type name rather
    // than this class's.
    static const long id = static_cast<long>(getHashCodeByString(typeid(CCCallFunc).name()));
    return id;
}

// ------------------------------------------------------------ CCCallFuncND

CCCallFuncND::CCCallFuncND() : m_pCallFuncND(nullptr), m_pData(nullptr) {}

CCCallFuncND* CCCallFuncND::create(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d) {
    CCCallFuncND* call = new CCCallFuncND();
    call->initWithTarget(pSelectorTarget, selector, d);
    return Autoreleased(call);
}

bool CCCallFuncND::initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d) {
    CCCallFunc::initWithTarget(pSelectorTarget);
    m_pCallFuncND = selector;
    m_pData = d;
    return true;
}

CCObject* CCCallFuncND::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCCallFuncND* copy = ActionCopyTarget<CCCallFuncND>(pZone, made);
    CCCallFunc::copyWithZone(pZone);
    copy->initWithTarget(m_pSelectorTarget, m_pCallFuncND, m_pData);
    delete made;
    return copy;
}

void CCCallFuncND::execute() {
    CCObject* selectorTarget = m_pSelectorTarget;
    CCNode* target = m_pTarget;
    SEL_CallFuncND callback = m_pCallFuncND;
    // m_pData is passed through untouched and never freed here; there is no script branch.
    if (callback && selectorTarget) (selectorTarget->*callback)(target, m_pData);
}

long CCCallFuncND::getClassTypeInfo() {
    static const long id = static_cast<long>(getHashCodeByString(typeid(CCCallFunc).name()));
    return id;
}

// ------------------------------------------------------------ CCCallFuncO

CCCallFuncO::CCCallFuncO() : m_pCallFuncO(nullptr), m_pObject(nullptr) {}

CCCallFuncO::~CCCallFuncO() {
    // Releases the held object; the CCCallFunc destructor then runs and releases the selector
    // target.
    if (m_pObject) m_pObject->release();
}

CCCallFuncO* CCCallFuncO::create(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject) {
    CCCallFuncO* call = new CCCallFuncO();
    call->initWithTarget(pSelectorTarget, selector, pObject);
    return Autoreleased(call);
}

bool CCCallFuncO::initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject) {
    CCCallFunc::initWithTarget(pSelectorTarget);
    // Retain before release, as for the selector target.
    if (pObject) pObject->retain();
    if (m_pObject) m_pObject->release();
    m_pObject = pObject;
    m_pCallFuncO = selector;
    return true;
}

CCObject* CCCallFuncO::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCCallFuncO* copy = ActionCopyTarget<CCCallFuncO>(pZone, made);
    CCCallFunc::copyWithZone(pZone);
    // As with the target, initWithTarget retains m_pObject before releasing the reference the copy
    // already holds, so the net count stays at one.
    copy->initWithTarget(m_pSelectorTarget, m_pCallFuncO, m_pObject);
    delete made;
    return copy;
}

void CCCallFuncO::execute() {
    CCObject* selectorTarget = m_pSelectorTarget;
    CCObject* object = m_pObject;
    SEL_CallFuncO callback = m_pCallFuncO;
    // The held object is passed even when it is null; the call needs only a selector and a
    // selector target.
    if (callback && selectorTarget) (selectorTarget->*callback)(object);
}

long CCCallFuncO::getClassTypeInfo() {
    static const long id = static_cast<long>(getHashCodeByString(typeid(CCCallFunc).name()));
    return id;
}

}  // namespace kite
