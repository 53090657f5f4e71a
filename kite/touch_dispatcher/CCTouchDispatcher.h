// CCTouchDispatcher: turns the view's touch events into calls on the
// registered touch receivers (layers, menus, controls, scroll views).
//
// Receivers register as targeted or standard (CCTouchDelegateProtocol.h);
// each registration is a handler, kept in one array per kind sorted by
// priority, smaller first. Among equal priorities the latest registration
// comes first; a priority change re-sorts stably, so equal ones keep their
// order. Layers take their priorities from the draw order (CCScene.h): the
// layer drawn last is offered a touch first.
//
// A frame that renumbers the draw order changes the priority of every
// touch-enabled layer, one call each, so neither a registration nor a
// change sorts the arrays: each gives the handler a tie rank that puts it
// where a stable sort would (a new or raised handler before the others of
// its priority, a lowered one after them):
//
//   registered, or priority raised     rank := below every rank given
//   priority lowered                   rank := above every rank given
//
// and the arrays are sorted by (priority, rank) once, when they are next
// walked or handed out. The order is the one sorting after every change
// would give; the receivers are found by a table, not by a walk.
//
// One event (a set of touches and a phase):
//
//   for each touch:                                  targeted, in order
//     began:  ccTouchInside? -> ccTouchBegan? -> claimed
//     other:  only handlers that claimed the touch; ended and cancelled
//             drop the claim
//     claimed by a swallowing handler -> no later handler sees the touch
//   no touch swallowed -> every standard handler gets the set
//
// Registrations and removals made by receivers inside an event wait until
// the event is over (removals, then additions, then a removal of all);
// priority and swallow changes apply at once. The walks over both kinds of
// handlers use the order the event started with, so a re-sort inside a
// callback counts from the next event.
//
// The director creates, initialises and owns the dispatcher and gives it to
// the view as its touch receiver. Main thread only.
#pragma once

#include <unordered_map>

#include "kite/cocoa/CCObject.h"
#include "kite/touch_dispatcher/CCTouchDelegateProtocol.h"

namespace kite {

class CCArray;
class CCSet;
class CCEvent;
class CCTouchHandler;
struct _ccCArray;

// What the view calls with the touches of one event; the event is null.
class EGLTouchDelegate {
public:
    virtual void touchesBegan(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesMoved(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesEnded(CCSet* touches, CCEvent* pEvent) = 0;
    virtual void touchesCancelled(CCSet* touches, CCEvent* pEvent) = 0;
    virtual ~EGLTouchDelegate() {}
};

// The touch phases, as indices of touches() and as the numbers handed on.
enum {
    CCTOUCHBEGAN = 0,
    CCTOUCHMOVED = 1,
    CCTOUCHENDED = 2,
    CCTOUCHCANCELLED = 3,
    ccTouchMax = 4,
};

class CCTouchDispatcher : public CCObject, public EGLTouchDelegate {
public:
    CCTouchDispatcher();
    ~CCTouchDispatcher() override;

    // Makes the arrays; events are delivered from here on.
    bool init();

    bool isDispatchEvents() const { return m_bDispatchEvents; }
    // While off, events are dropped (claims of touches already down stay).
    void setDispatchEvents(bool bDispatchEvents) { m_bDispatchEvents = bDispatchEvents; }

    // A receiver registers at most once per kind; null receivers are
    // refused with a report.
    void addStandardDelegate(CCTouchDelegate* pDelegate, int nPriority);
    void addTargetedDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallowsTouches);
    // Null is ignored.
    void removeDelegate(CCTouchDelegate* pDelegate);
    void removeAllDelegates();

    // Counts from the next event (the walks under way keep their order)
    // and shows at once in the arrays handed out below.
    void setPriority(int nPriority, CCTouchDelegate* pDelegate);
    // Every targeted handler of the receiver.
    void setTargetedHandlerSwallow(bool bSwallow, CCTouchDelegate* pDelegate);
    // False when the receiver has no targeted handler.
    bool isTargetedHandlerSwallow(CCTouchDelegate* pDelegate);
    // Targeted handlers first; null when the receiver has none.
    CCTouchHandler* findHandler(CCTouchDelegate* pDelegate);

    // One event with a phase index 0 to 3 (began, moved, ended, cancelled).
    void touches(CCSet* pTouches, CCEvent* pEvent, unsigned int uIndex);

    void touchesBegan(CCSet* touches, CCEvent* pEvent) override;
    void touchesMoved(CCSet* touches, CCEvent* pEvent) override;
    void touchesEnded(CCSet* touches, CCEvent* pEvent) override;
    void touchesCancelled(CCSet* touches, CCEvent* pEvent) override;

    // Handler order, sorted, for the dispatcher's users and tests.
    CCArray* getTargetedHandlers();
    CCArray* getStandardHandlers();

    // Handler priority order: true when a's priority is smaller.
    static bool less(const CCObject* a, const CCObject* b);
    // The order the arrays are kept in: priority, then tie rank.
    static bool ordered(const CCObject* a, const CCObject* b);

protected:
    void forceAddHandler(CCTouchHandler* pHandler, CCArray* pArray);
    void forceRemoveDelegate(CCTouchDelegate* pDelegate);
    void forceRemoveAllDelegates();
    CCTouchHandler* findHandler(CCArray* pArray, CCTouchDelegate* pDelegate);
    void rearrangeHandlers(CCArray* pArray);
    // Adds now, or after the event under way.
    void addHandler(CCTouchHandler* pHandler, bool bTargeted);
    // The registrations and removals that waited for the event's end.
    void applyDeferred();
    // Sorts the arrays that changed since they were last sorted.
    void sortIfNeeded();
    // The table of receivers of an array of handlers; null for any other.
    std::unordered_map<CCTouchDelegate*, CCTouchHandler*>* tableOf(CCArray* pArray);

    CCArray* m_pTargetedHandlers = nullptr;
    CCArray* m_pStandardHandlers = nullptr;
    bool m_bLocked = false;
    bool m_bToAdd = false;
    bool m_bToRemove = false;
    CCArray* m_pHandlersToAdd = nullptr;
    struct _ccCArray* m_pHandlersToRemove = nullptr;  // receivers, not held
    bool m_bToQuit = false;
    bool m_bDispatchEvents = false;
    int m_sHandlerHelperData[ccTouchMax] = {};
    // Each receiver's handler, per kind.
    std::unordered_map<CCTouchDelegate*, CCTouchHandler*> m_targetedByDelegate;
    std::unordered_map<CCTouchDelegate*, CCTouchHandler*> m_standardByDelegate;
    // Registrations or priority changes since the array was last sorted.
    bool m_bTargetedUnsorted = false;
    bool m_bStandardUnsorted = false;
    // The lowest and highest tie ranks given so far.
    long long m_nFrontRank = 0;
    long long m_nBackRank = 0;
};

}  // namespace kite
