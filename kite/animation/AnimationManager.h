// AnimationManager: the running value animations by name, the shared
// key-frame templates by name, and the update that advances them all.
//
// States are kept in byte order of their names, which is the order of every
// update ("…_10_split_" comes before "…_1_split_"). An update walks a copy
// of the state list: a state that ends or is told to stop only queues its
// name, and the queue is worked off once every state has had its turn, so
// each state stays valid while handlers run. States created during a pass
// are first advanced by the next update.
//
// While a setter receives a value, every state creation is refused (a value
// handler cannot start an animation); templates may still be made, and the
// end notice comes outside that window.
//
// A clear asked for in the middle of an update (a handler stopping every
// animation) takes every state and template out of the maps at once, so
// their names are free again; the states of this pass that were not advanced
// yet are skipped, and the objects are destroyed when the pass ends. States
// created after the clear live on. An update asked for from inside an update
// is refused (logged): it would delete states the outer pass still holds.
//
// Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kite/animation/AnimValue.h"
#include "kite/animation/NameGenerator.h"

namespace kite {

class AnimationState;
class KeyFrameAnimValGetter;

class AnimationManager {
public:
    AnimationManager() = default;
    ~AnimationManager();
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    // A registered template of the key frames; null (nothing made) when the
    // name is taken. Allowed while a setter runs.
    KeyFrameAnimValGetter* CreateKeyAnimGetterAsTemplate(const std::string& name,
                                                         AnimDataType type,
                                                         const AnimValue* values,
                                                         unsigned int count, bool loop,
                                                         bool spline);
    // The same getter, not registered: the caller owns it. Null for a null
    // value array with a non-zero count.
    KeyFrameAnimValGetter* CreateKeyAnimGetterOnFly(AnimDataType type, const AnimValue* values,
                                                    unsigned int count, bool loop, bool spline);

    // States. Each answers null while a setter runs, when the name is taken
    // or (templates) names no template; on success the state owns the setter
    // (and, for the Adv forms, the getter). On null both stay with the caller.
    AnimationState* CreateAnimStateFromTemplateGetter(const std::string& name,
                                                      const std::string& templateName,
                                                      IAnimValSetter* setter, double speedRatio);
    AnimationState* CreateAnimStateFromTemplateGetter(const std::string& templateName,
                                                      IAnimValSetter* setter, double speedRatio);
    AnimationState* CreateAnimStateAdv(const std::string& name, IAnimValGetter* getter,
                                       IAnimValSetter* setter, double speedRatio);
    AnimationState* CreateAnimStateAdv(IAnimValGetter* getter, IAnimValSetter* setter,
                                       double speedRatio);

    void BeginAnimSetter() { m_inSetter = true; }
    void EndAnimSetter() { m_inSetter = false; }
    bool IsInSetter() const { return m_inSetter; }
    bool IsUpdating() const { return m_updating; }

    // Queues the state's name for deletion at the end of the current update.
    void SafeDeleteAnimationState(AnimationState* state);

    void Update(double seconds);

    // Every state (with its setter and owned getter) and every template goes.
    // The deletion queue is left alone outside an update.
    void ClearAllAnimationInfo();

    AnimationState* FindState(const std::string& name) const;
    IAnimValGetter* FindTemplate(const std::string& name) const;
    size_t GetStateCount() const { return m_states.size(); }
    size_t GetTemplateCount() const { return m_templates.size(); }
    // Names of the live states in update order.
    std::vector<std::string> GetStateNames() const;

    static NameGenerator m_state_name_gen;

private:
    // Shared tail of the creation paths once the name is known to be free.
    AnimationState* RegisterState(const std::string& name, IAnimValGetter* getter,
                                  IAnimValSetter* setter, bool ownsGetter, double speedRatio);
    bool RefuseCreation(const char* operation, IAnimValSetter* setter, double speedRatio) const;
    // Destroys what a clear during the pass set aside.
    void DestroySetAside();

    std::map<std::string, AnimationState*> m_states;
    std::map<std::string, IAnimValGetter*> m_templates;
    std::vector<std::string> m_deleteQueue;
    bool m_inSetter = false;
    bool m_updating = false;
    // Taken out by a clear during an update, destroyed when it ends.
    std::vector<AnimationState*> m_clearedStates;
    std::vector<IAnimValGetter*> m_clearedTemplates;
};

}  // namespace kite
