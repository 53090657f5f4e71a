#include "kite/actions/CCActionManager.h"

#include <algorithm>

#include "kite/base_nodes/CCNode.h"
#include "kite/support/StandInRecord.h"

namespace kite {

CCActionManager::CCActionManager() { doubles::Note("CCActionManager()"); }

CCActionManager::~CCActionManager() {
    for (Target& t : m_targets)
        for (CCAction* action : t.actions) action->release();
    doubles::Note("~CCActionManager");
}

void CCActionManager::update(float) { doubles::Note("CCActionManager::update"); }

CCActionManager::Target* CCActionManager::find(CCObject* pTarget) {
    for (Target& t : m_targets)
        if (t.target == pTarget) return &t;
    return nullptr;
}

void CCActionManager::addAction(CCAction* pAction, CCNode* pTarget, bool paused) {
    if (!pAction || !pTarget) return;
    CCObject* target = pTarget;
    Target* t = find(target);
    if (!t) {
        m_targets.push_back(Target{target, {}, paused});
        t = &m_targets.back();
    }
    pAction->retain();
    t->actions.push_back(pAction);
}

void CCActionManager::removeAction(CCAction* pAction) {
    for (Target& t : m_targets) {
        auto it = std::find(t.actions.begin(), t.actions.end(), pAction);
        if (it == t.actions.end()) continue;
        t.actions.erase(it);
        pAction->release();
        dropIfEmpty(t.target);
        return;
    }
}

void CCActionManager::removeActionByTag(unsigned int tag, CCObject* pTarget) {
    CCAction* action = getActionByTag(tag, pTarget);
    if (action) removeAction(action);
}

void CCActionManager::removeAllActionsFromTarget(CCObject* pTarget) {
    Target* t = find(pTarget);
    if (!t) return;
    for (CCAction* action : t->actions) action->release();
    t->actions.clear();
    dropIfEmpty(pTarget);
}

// A target without actions is forgotten, pause state and all, as the real
// manager does; a new object at the same address starts afresh.
void CCActionManager::dropIfEmpty(CCObject* pTarget) {
    m_targets.erase(std::remove_if(m_targets.begin(), m_targets.end(),
                                   [&](const Target& t) { return t.target == pTarget && t.actions.empty(); }),
                    m_targets.end());
}

CCAction* CCActionManager::getActionByTag(unsigned int tag, CCObject* pTarget) {
    Target* t = find(pTarget);
    if (!t) return nullptr;
    for (CCAction* action : t->actions)
        if (static_cast<unsigned int>(action->getTag()) == tag) return action;
    return nullptr;
}

unsigned int CCActionManager::numberOfRunningActionsInTarget(CCObject* pTarget) {
    Target* t = find(pTarget);
    return t ? static_cast<unsigned int>(t->actions.size()) : 0;
}

void CCActionManager::pauseTarget(CCObject* pTarget) {
    if (Target* t = find(pTarget)) t->paused = true;
}

void CCActionManager::resumeTarget(CCObject* pTarget) {
    if (Target* t = find(pTarget)) t->paused = false;
}

bool CCActionManager::isTargetPaused(CCObject* pTarget) {
    Target* t = find(pTarget);
    return t && t->paused;
}

}  // namespace kite
