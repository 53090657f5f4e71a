// Stand-in doubles of the action manager, the action and the effect grid,
// until actions land.
//
// The action manager records what the director does to it (see Record.h) and
// keeps, per target, the actions added (retained) and whether the target is
// paused, so that nodes can be checked against it; it never steps an action.
// The grid is off until a test switches it on, and records its draws.
#pragma once

#include <vector>

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCNode;

enum {
    kCCActionTagInvalid = -1,
};

// mempool-roster: stand-in double
class CCAction : public CCObject {
public:
    static CCAction* create();
    int getTag() const { return m_nTag; }
    void setTag(int tag) { m_nTag = tag; }

private:
    CCAction() {}
    int m_nTag = kCCActionTagInvalid;
};

// mempool-roster: stand-in double
class CCActionManager : public CCObject {
public:
    CCActionManager();
    ~CCActionManager() override;
    void update(float dt) override;

    // A target's first action sets its pause state; later ones keep it. A
    // target whose last action goes is forgotten.
    void addAction(CCAction* pAction, CCNode* pTarget, bool paused);
    void removeAction(CCAction* pAction);
    void removeActionByTag(unsigned int tag, CCObject* pTarget);
    void removeAllActionsFromTarget(CCObject* pTarget);
    CCAction* getActionByTag(unsigned int tag, CCObject* pTarget);
    unsigned int numberOfRunningActionsInTarget(CCObject* pTarget);
    void pauseTarget(CCObject* pTarget);
    void resumeTarget(CCObject* pTarget);

    // For tests: whether the target is known and paused.
    bool isTargetPaused(CCObject* pTarget);

private:
    struct Target {
        CCObject* target;
        std::vector<CCAction*> actions;  // retained
        bool paused;
    };
    Target* find(CCObject* pTarget);
    void dropIfEmpty(CCObject* pTarget);

    std::vector<Target> m_targets;
};

// mempool-roster: stand-in double
class CCGridBase : public CCObject {
public:
    static CCGridBase* create();
    bool isActive() const { return m_bActive; }
    void setActive(bool active) { m_bActive = active; }
    // Noted as "CCGridBase::beforeDraw" and "CCGridBase::afterDraw".
    void beforeDraw();
    void afterDraw(CCNode* pTarget);

private:
    CCGridBase() {}
    bool m_bActive = false;
};

}  // namespace kite
