/*
 * Keeps one array of observer objects and delivers posts to them by name. addObserver autoreleases
 * each new observer and leaves it to the array. postNotification walks a copy of the array, so
 * callbacks may add or remove observers during a post. removeObserver and purgeNotificationCenter
 * mark an observer removed before letting it go, so a copy taken earlier skips it. The shared
 * centre is created on first request.
 */
#include "kite/support/CCNotificationCenter.h"

#include <cstring>

#include "kite/cocoa/CCArray.h"
#include "kite/platform/CCCommon.h"
#include "kite/script_support/CCScriptSupport.h"

namespace kite {

namespace {

CCNotificationCenter* s_sharedNotifCenter = nullptr;

// Room for three observers first: few names are observed at a time.
const unsigned int kInitialObservers = 3;

CCScriptEngineProtocol* ScriptEngine() { return CCScriptEngineManager::sharedManager()->getScriptEngine(); }

}  // namespace

CCNotificationObserver::CCNotificationObserver(CCObject* target, SEL_CallFuncO selector, const char* name,
                                               CCObject* obj)
    : m_target(target), m_selector(selector), m_name(nullptr), m_object(obj) {
    // A null name is stored as an empty string, so getName never returns null and the strcmp calls
    // below always get a valid string.
    const size_t len = name ? std::strlen(name) : 0;
    m_name = new char[len + 1];
    if (len) std::memcpy(m_name, name, len);
    m_name[len] = 0;
}

CCNotificationObserver::~CCNotificationObserver() { delete[] m_name; }

void CCNotificationObserver::performSelector(CCObject* obj) {
    // A null target or selector, as well as a removed mark, makes the call a no-op.
    if (m_removed || !m_target || !m_selector) return;
    (m_target->*m_selector)(obj ? obj : m_object);
}

CCObject* CCNotificationObserver::getTarget() { return m_target; }
SEL_CallFuncO CCNotificationObserver::getSelector() { return m_selector; }
char* CCNotificationObserver::getName() { return m_name; }
CCObject* CCNotificationObserver::getObject() { return m_object; }

// A script handler of 0 means none is registered.
CCNotificationCenter::CCNotificationCenter() : m_observers(new CCArray(kInitialObservers)), m_scriptHandler(0) {}

CCNotificationCenter::~CCNotificationCenter() {
    // Gives the handler back to the script engine before the observer list goes.
    unregisterScriptObserver();
    m_observers->release();
}

CCNotificationCenter* CCNotificationCenter::sharedNotificationCenter() {
    if (!s_sharedNotifCenter) s_sharedNotifCenter = new CCNotificationCenter();
    return s_sharedNotifCenter;
}

void CCNotificationCenter::purgeNotificationCenter() {
    CCNotificationCenter* centre = s_sharedNotifCenter;
    if (!centre) return;
    // Cleared first, so a sharedNotificationCenter call after the purge, even from a callback,
    // builds a new centre.
    s_sharedNotifCenter = nullptr;
    // A post under way keeps the centre alive; its targets can no longer
    // remove themselves from it, so none of them is called any more.
    for (CCObject* o : *centre->m_observers) static_cast<CCNotificationObserver*>(o)->markRemoved();
    centre->release();
}

// Matches on target and name only; selector and sender filter are not compared.
bool CCNotificationCenter::observerExisted(CCObject* target, const char* name) {
    if (!name) return false;
    for (CCObject* o : *m_observers) {
        auto* observer = static_cast<CCNotificationObserver*>(o);
        if (observer->getTarget() == target && std::strcmp(observer->getName(), name) == 0) return true;
    }
    return false;
}

void CCNotificationCenter::addObserver(CCObject* target, SEL_CallFuncO selector, const char* name,
                                       CCObject* obj) {
    if (!KITE_ASSERT(name, "CCNotificationCenter: a notification needs a name")) return;
    // A target cannot observe one name twice, even with another sender filter, so each target has
    // at most one observer per name.
    if (observerExisted(target, name)) return;
    auto* observer = new CCNotificationObserver(target, selector, name, obj);
    observer->autorelease();
    m_observers->addObject(observer);
}

// Because addObserver refuses duplicates, the first match is the only one.
void CCNotificationCenter::removeObserver(CCObject* target, const char* name) {
    if (!name) return;
    for (CCObject* o : *m_observers) {
        auto* observer = static_cast<CCNotificationObserver*>(o);
        if (observer->getTarget() == target && std::strcmp(observer->getName(), name) == 0) {
            // Marked before removal, because a post's copy may still hold and reach this observer.
            observer->markRemoved();
            m_observers->removeObject(observer);
            return;
        }
    }
}

void CCNotificationCenter::registerScriptObserver(int handler) {
    unregisterScriptObserver();
    m_scriptHandler = handler;
}

void CCNotificationCenter::unregisterScriptObserver() {
    if (m_scriptHandler) {
        if (CCScriptEngineProtocol* engine = ScriptEngine()) engine->removeScriptHandler(m_scriptHandler);
    }
    m_scriptHandler = 0;
}

void CCNotificationCenter::postNotification(const char* name, CCObject* object) {
    if (!KITE_ASSERT(name, "CCNotificationCenter: a notification needs a name")) return;

    // A callback may purge the centre; it goes once this post is done.
    retain();
    // The observers of this moment, kept alive for the whole delivery even
    // when a callback removes them (a removed one is skipped).
    CCArray* observers = CCArray::createWithCapacity(m_observers->capacity());
    // The snapshot fixes who hears this post.
    observers->addObjectsFromArray(m_observers);
    for (CCObject* o : *observers) {
        auto* observer = static_cast<CCNotificationObserver*>(o);
        if (std::strcmp(name, observer->getName()) != 0) continue;
        // With an observer filtering on X, a post from Y skips it. A post with no sender calls it
        // with X, because performSelector substitutes its filter.
        if (observer->getObject() == object || observer->getObject() == nullptr || object == nullptr)
            observer->performSelector(object);
    }

    // Runs whether or not any observer matched.
    if (m_scriptHandler) {
        if (CCScriptEngineProtocol* engine =
                CCScriptEngineManager::sharedManager()->getScriptEngineFor(m_scriptHandler, "a notification"))
            engine->executeNotificationEvent(this, name);
    }
    // If a callback purged the centre, this is its last reference and the centre is destroyed
    // here.
    release();
}

void CCNotificationCenter::postNotification(const char* name) { postNotification(name, nullptr); }

}  // namespace kite
