// The root of the action tree: what every action is to the action manager.
//
//   CCAction            target, original target, tag, priority and the
//                       operations the manager calls (startWithTarget, step,
//                       isDone, stop)
//   CCFiniteTimeAction  adds a duration and a reverse
//   CCSpeed             steps an inner action with scaled time
//   CCFollow            keeps a followed node in the middle of the screen,
//                       optionally clamped to a world rectangle
//
// Neither target is retained: the manager retains the node for as long as
// the node has actions. `stop` clears the target and keeps the original
// target, and may be called more than once (an action that finishes by itself
// is stopped twice); every stop in the tree gives the same result when
// repeated.
//
// Copies: `copy()` (copyWithZone without a zone) makes a new unstarted action
// of the same class whose one reference the caller owns. Each class level
// fills its own fields into the one object the zone names, root first; the
// root copies only the tag, so a copy takes its priority from its
// constructor and starts without targets.
//
// Every class takes its objects from a pool of its own, which is not
// cleared, so constructors set every field.
//
// Main thread only.
#pragma once

#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"

namespace kite {

class CCActionInterval;
class CCNode;

enum {
    // No tag. Lookups by this tag still run (after a report) and match the
    // first untagged action.
    kCCActionTagInvalid = -1,
};

class CCAction : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    CCAction();
    ~CCAction() override;

    // Autoreleased.
    static CCAction* create();
    static CCAction* action() { return create(); }

    // "<CCAction | Tag = %d>".
    std::string description() const;

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

    // The script class under which the action is handed to scripts.
    virtual const char* getActionType();
    virtual bool isDone();
    // Sets the target and the original target.
    virtual void startWithTarget(CCNode* pTarget);
    // Clears the target; the original target stays.
    virtual void stop();
    // Called by the manager once a frame with the frame time in seconds.
    virtual void step(float dt);
    virtual void NotifyEndTrail();

    CCNode* getTarget() const { return m_pTarget; }
    CCNode* getOriginalTarget() const { return m_pOriginalTarget; }
    int getTag() const { return m_nTag; }
    void setTag(int nTag) { m_nTag = nTag; }
    // Lower priorities step first within a node; set only by constructors.
    int getPriority() const { return m_nPriority; }

protected:
    CCNode* m_pOriginalTarget;
    CCNode* m_pTarget;
    int m_nTag;
    int m_nPriority;
};

class CCFiniteTimeAction : public CCAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCFiniteTimeAction();

    CCObject* copyWithZone(CCZone* pZone) override;

    // The action that undoes this one, autoreleased; null for the base.
    virtual CCFiniteTimeAction* reverse();

    float getDuration() const { return m_fDuration; }
    void setDuration(float duration) { m_fDuration = duration; }

protected:
    float m_fDuration;
};

// Runs an inner timed action faster or slower.
class CCSpeed : public CCAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCSpeed();
    ~CCSpeed() override;

    // Autoreleased; null (after the report) without an inner action.
    static CCSpeed* create(CCActionInterval* pAction, float fSpeed);
    static CCSpeed* actionWithAction(CCActionInterval* pAction, float fSpeed) { return create(pAction, fSpeed); }
    // False, after reporting "pAction != NULL", for a null action.
    bool initWithAction(CCActionInterval* pAction, float fSpeed);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    // The inner action's step with dt × speed.
    void step(float dt) override;
    bool isDone() override;
    // A speed of the inner action's reverse, or null when it has none.
    virtual CCSpeed* reverse();

    float getSpeed() const { return m_fSpeed; }
    void setSpeed(float fSpeed) { m_fSpeed = fSpeed; }
    CCActionInterval* getInnerAction() const { return m_pInnerAction; }
    void setInnerAction(CCActionInterval* pAction);

protected:
    float m_fSpeed;
    CCActionInterval* m_pInnerAction;  // retained
};

// Moves its target (a layer or scene) so that the followed node shows in the
// middle of the screen. The engine's 2D projection puts the world origin at
// the centre of the screen, so the target goes to minus the followed node's
// position; with a world rectangle the target is clamped so that the screen
// never shows beyond it (a rectangle smaller than the screen on an axis holds
// that axis centred on the rectangle).
class CCFollow : public CCAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCFollow();
    ~CCFollow() override;

    // Autoreleased; the zero rectangle follows without bounds. Null (after
    // the report) without a followed node.
    static CCFollow* create(CCNode* pFollowedNode, const CCRect& rect = CCRectZero);
    static CCFollow* actionWithTarget(CCNode* pFollowedNode, const CCRect& rect = CCRectZero) {
        return create(pFollowedNode, rect);
    }
    // False, after reporting "pFollowedNode != NULL", for a null node.
    bool initWithTarget(CCNode* pFollowedNode, const CCRect& rect = CCRectZero);

    // Copies the tag only: the copy follows nothing until initialised.
    CCObject* copyWithZone(CCZone* pZone) override;
    void step(float dt) override;
    // Done once the followed node leaves the running scene (or when there is
    // none).
    bool isDone() override;
    void stop() override;

    bool isBoundarySet() const { return m_bBoundarySet; }
    void setBoudarySet(bool bValue) { m_bBoundarySet = bValue; }

protected:
    CCNode* m_pobFollowedNode;  // retained
    bool m_bBoundarySet;
    bool m_bBoundaryFullyCovered;
    CCPoint m_obHalfScreenSize;
    CCPoint m_obFullScreenSize;
    float m_fLeftBoundary;
    float m_fRightBoundary;
    float m_fTopBoundary;
    float m_fBottomBoundary;
};

}  // namespace kite
