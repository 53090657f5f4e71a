/*
 * Keeps the module's value animations: named states in one map and shared key-frame getters
 * (templates) in another. Creation checks the setter, speed ratio and name, then builds an
 * AnimationState whose length and loop come from its getter. Update steps a snapshot of the
 * states, deletes those queued by SafeDeleteAnimationState, then destroys what a clear set aside
 * during the pass. A clear from inside an update only detaches and sets aside, so nothing dies
 * while the pass may still touch it. Update must not nest.
 */
#include "kite/animation/AnimationManager.h"

#include <cmath>

#include "kite/animation/AnimationState.h"
#include "kite/animation/KeyFrameAnimValGetter.h"
#include "kite/platform/CCCommon.h"

namespace kite {

// Static, so every manager's unnamed states take their names from this one generator.
NameGenerator AnimationManager::m_state_name_gen("_unname_anim_state_");

AnimationManager::~AnimationManager() {
    // If a clear runs while m_updating is set, it only sets things aside; DestroySetAside then
    // frees them.
    ClearAllAnimationInfo();
    DestroySetAside();
}

KeyFrameAnimValGetter* AnimationManager::CreateKeyAnimGetterOnFly(AnimDataType type,
                                                                  const AnimValue* values,
                                                                  unsigned int count, bool loop,
                                                                  bool spline) {
    // Null data is accepted only with a count of 0, which gives a getter with no key frames. Key
    // frames are added in the order given.
    if (!values && count > 0) {
        CCLog(kLogError, "AnimationManager: %u key frames without data", count);
        return nullptr;
    }
    KeyFrameAnimValGetter* getter = new KeyFrameAnimValGetter(type, loop, spline);
    for (unsigned int i = 0; i < count; ++i) getter->AddKeyFrame(values[i]);
    return getter;
}

KeyFrameAnimValGetter* AnimationManager::CreateKeyAnimGetterAsTemplate(const std::string& name,
                                                                       AnimDataType type,
                                                                       const AnimValue* values,
                                                                       unsigned int count,
                                                                       bool loop, bool spline) {
    // The first template of a name stays. A stored getter is the manager's and is freed on a
    // clear.
    if (m_templates.count(name)) {
        CCLog(kLogWarning, "AnimationManager: template '%s' exists, the new one is refused",
              name.c_str());
        return nullptr;
    }
    KeyFrameAnimValGetter* getter = CreateKeyAnimGetterOnFly(type, values, count, loop, spline);
    if (getter) m_templates[name] = getter;
    return getter;
}

bool AnimationManager::RefuseCreation(const char* operation, IAnimValSetter* setter,
                                      double speedRatio) const {
    // Returns true to refuse. Because of this order, a call during delivery gets the warning even
    // with a null setter. NaN and both infinities count as non-finite.
    if (m_inSetter) {
        CCLog(kLogWarning, "AnimationManager: %s refused while a value is being delivered",
              operation);
        return true;
    }
    if (!setter) {
        CCLog(kLogError, "AnimationManager: %s without a setter", operation);
        return true;
    }
    if (!std::isfinite(speedRatio)) {
        CCLog(kLogError, "AnimationManager: %s with speed ratio %f", operation, speedRatio);
        return true;
    }
    return false;
}

AnimationState* AnimationManager::RegisterState(const std::string& name, IAnimValGetter* getter,
                                                IAnimValSetter* setter, bool ownsGetter,
                                                double speedRatio) {
    // Length and loop are read from the getter once, here. The map entry is written unchecked
    // because every caller has already refused a name in use.
    AnimationState* state = new AnimationState(name, getter, setter, ownsGetter, this);
    state->SetLength(getter->GetPeriod());
    state->SetLoop(getter->IsLoop());
    state->SetSpeedUpRatio(speedRatio);
    m_states[name] = state;
    return state;
}

AnimationState* AnimationManager::CreateAnimStateFromTemplateGetter(const std::string& name,
                                                                    const std::string& templateName,
                                                                    IAnimValSetter* setter,
                                                                    double speedRatio) {
    if (RefuseCreation("a state from a template", setter, speedRatio)) return nullptr;
    auto found = m_templates.find(templateName);
    if (found == m_templates.end()) {
        CCLog(kLogError, "AnimationManager: no template '%s'", templateName.c_str());
        return nullptr;
    }
    if (m_states.count(name)) {
        CCLog(kLogWarning, "AnimationManager: state '%s' exists, the new one is refused",
              name.c_str());
        return nullptr;
    }
    // Passes false for ownsGetter: the state shares the template's getter, which stays in
    // m_templates.
    return RegisterState(name, found->second, setter, false, speedRatio);
}

AnimationState* AnimationManager::CreateAnimStateFromTemplateGetter(const std::string& templateName,
                                                                    IAnimValSetter* setter,
                                                                    double speedRatio) {
    if (RefuseCreation("a state from a template", setter, speedRatio)) return nullptr;
    // Checked before a name is generated, so a request refused here takes no name from the
    // generator. The named form repeats every check.
    if (!m_templates.count(templateName)) {
        CCLog(kLogError, "AnimationManager: no template '%s'", templateName.c_str());
        return nullptr;
    }
    return CreateAnimStateFromTemplateGetter(m_state_name_gen.generate(), templateName, setter,
                                             speedRatio);
}

AnimationState* AnimationManager::CreateAnimStateAdv(const std::string& name,
                                                     IAnimValGetter* getter,
                                                     IAnimValSetter* setter, double speedRatio) {
    if (RefuseCreation("a state", setter, speedRatio)) return nullptr;
    // On any refusal nothing is freed here; the getter and setter stay with the caller. Unlike the
    // template forms, this passes ownsGetter true.
    if (!getter) {
        CCLog(kLogError, "AnimationManager: state '%s' without a getter", name.c_str());
        return nullptr;
    }
    if (m_states.count(name)) {
        CCLog(kLogWarning, "AnimationManager: state '%s' exists, the new one is refused",
              name.c_str());
        return nullptr;
    }
    return RegisterState(name, getter, setter, true, speedRatio);
}

AnimationState* AnimationManager::CreateAnimStateAdv(IAnimValGetter* getter,
                                                     IAnimValSetter* setter, double speedRatio) {
    if (RefuseCreation("a state", setter, speedRatio)) return nullptr;
    if (!getter) {
        CCLog(kLogError, "AnimationManager: a state without a getter");
        return nullptr;
    }
    return CreateAnimStateAdv(m_state_name_gen.generate(), getter, setter, speedRatio);
}

void AnimationManager::SafeDeleteAnimationState(AnimationState* state) {
    // Only the name is queued. The state is deleted at the end of the next Update and is still
    // stepped until then.
    if (state) m_deleteQueue.push_back(state->GetName());
}

void AnimationManager::Update(double seconds) {
    if (m_updating) {
        CCLog(kLogError, "AnimationManager: Update called from inside an update, ignored");
        return;
    }
    m_updating = true;
    // Because a copy of the pointers is stepped, states added during the pass wait for the next
    // one, and a clear inside the pass cannot disturb the iteration.
    std::vector<AnimationState*> pass;
    pass.reserve(m_states.size());
    for (const auto& entry : m_states) pass.push_back(entry.second);
    for (AnimationState* state : pass) {
        // Detached states were taken out by a clear earlier in this pass.
        if (!state->IsDetached()) state->AddTime(seconds);
    }
    // A deletion may run setter and getter destructors, which only give
    // handler ids back; the queue is not touched by them.
    for (size_t i = 0; i < m_deleteQueue.size(); ++i) {
        auto found = m_states.find(m_deleteQueue[i]);
        if (found == m_states.end()) continue;
        AnimationState* state = found->second;
        m_states.erase(found);
        delete state;
    }
    m_deleteQueue.clear();
    // Reset before the set-aside items die, so a destructor that clears again frees at once
    // instead of setting aside.
    m_updating = false;
    DestroySetAside();
}

void AnimationManager::ClearAllAnimationInfo() {
    if (m_updating) {
        for (auto& entry : m_states) {
            entry.second->Detach();
            m_clearedStates.push_back(entry.second);
        }
        // Templates are only set aside; DestroySetAside frees them after the states at the end of
        // the update.
        for (auto& entry : m_templates) m_clearedTemplates.push_back(entry.second);
        m_states.clear();
        m_templates.clear();
        // Every queued name belonged to a state just taken out; left in the
        // queue it would delete a new state that takes the same name.
        m_deleteQueue.clear();
        return;
    }
    // Take the maps first: a destructor that reaches back into the manager
    // finds them empty rather than half torn down.
    std::map<std::string, AnimationState*> states;
    std::map<std::string, IAnimValGetter*> templates;
    states.swap(m_states);
    templates.swap(m_templates);
    // States die before templates are freed, since a state made from a template points at its
    // getter.
    for (auto& entry : states) delete entry.second;
    for (auto& entry : templates) entry.second->Free();
}

void AnimationManager::DestroySetAside() {
    // States before templates: a state may still point at a template.
    std::vector<AnimationState*> states;
    std::vector<IAnimValGetter*> templates;
    // Swapped out first, so the member lists are empty before any destructor runs and nothing is
    // destroyed twice.
    states.swap(m_clearedStates);
    templates.swap(m_clearedTemplates);
    for (AnimationState* state : states) delete state;
    for (IAnimValGetter* getter : templates) getter->Free();
}

AnimationState* AnimationManager::FindState(const std::string& name) const {
    auto found = m_states.find(name);
    return found == m_states.end() ? nullptr : found->second;
}

IAnimValGetter* AnimationManager::FindTemplate(const std::string& name) const {
    auto found = m_templates.find(name);
    return found == m_templates.end() ? nullptr : found->second;
}

std::vector<std::string> AnimationManager::GetStateNames() const {
    std::vector<std::string> names;
    names.reserve(m_states.size());
    // Names come in the map's order, sorted as std::string compares them: "a" before "b".
    for (const auto& entry : m_states) names.push_back(entry.first);
    return names;
}

}  // namespace kite
