// The process-wide publish-and-subscribe hub. An object registers a member
// function under a notification name, optionally only for one sender;
// posting a name calls every matching observer in registration order and
// then the one script handler, which hears every posted name.
//
// Observers do not retain their targets: an object removes its observers
// before it dies. An observer removed while a post is under way (by another
// observer, or by its target's destructor run from one) is not called later
// in that post, so a dead target is never reached. Main thread only; nothing
// is locked.
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCArray;

typedef void (CCObject::*SEL_CallFuncO)(CCObject*);

class CCNotificationObserver : public CCObject {
public:
    // Copies the name; target and object (the sender filter, null for any
    // sender) are not retained.
    CCNotificationObserver(CCObject* target, SEL_CallFuncO selector, const char* name, CCObject* obj);
    ~CCNotificationObserver() override;

    // Calls the selector on the target with obj, or with the observer's own
    // sender filter when obj is null; nothing once removed.
    void performSelector(CCObject* obj);
    // Set when the centre lets go of the observer; a post that copied it
    // before then skips it.
    void markRemoved() { m_removed = true; }

    virtual CCObject* getTarget();
    virtual SEL_CallFuncO getSelector();
    virtual char* getName();
    virtual CCObject* getObject();

private:
    CCObject* m_target;
    SEL_CallFuncO m_selector;
    char* m_name;
    CCObject* m_object;
    bool m_removed = false;
};

class CCNotificationCenter : public CCObject {
public:
    CCNotificationCenter();
    ~CCNotificationCenter() override;

    static CCNotificationCenter* sharedNotificationCenter();
    static void purgeNotificationCenter();

    // Does nothing when the target already observes this name (the first
    // selector and filter stay).
    void addObserver(CCObject* target, SEL_CallFuncO selector, const char* name, CCObject* obj);
    void removeObserver(CCObject* target, const char* name);
    bool observerExisted(CCObject* target, const char* name);

    // Replaces the script handler; the old one is released by the engine.
    void registerScriptObserver(int handler);
    void unregisterScriptObserver();
    int getScriptHandler() { return m_scriptHandler; }

    // Calls the observers of the name whose filter is the sender or null
    // (with no sender, every observer of the name), then the script handler
    // once. Observers added meanwhile are heard from the next post on;
    // observers removed meanwhile are not called again.
    void postNotification(const char* name, CCObject* object);
    void postNotification(const char* name);

private:
    CCArray* m_observers;
    int m_scriptHandler;
};

}  // namespace kite
