// The action manager, a stand-in until actions land.
//
// It records what the director and the nodes do to it (see
// kite/support/StandInRecord.h) and keeps, per target, the actions added
// (retained) and whether the target is paused, so that nodes can be checked
// against it; it never steps an action.
#pragma once

#include <vector>

#include "kite/actions/CCAction.h"

namespace kite {

class CCNode;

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

}  // namespace kite
