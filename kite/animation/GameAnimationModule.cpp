/*
 * Implements the script-facing animation module as one process-wide instance that owns an
 * AnimationManager and a TimerHolder, both made by Init and dropped by Release. ManualUpdate reads
 * the clock, turns its whole milliseconds into seconds and hands them to the manager. While that
 * call runs, Release and Free only set objects aside in the released lists and a flag, and
 * ManualUpdate destroys them once the manager returns. Every creation first checks for a manager
 * and for non-null names, then forwards to the manager and turns its pointer result into true or
 * false; the custom-getter paths free the getter on any refusal.
 */
#include "kite/animation/GameAnimationModule.h"

#include "kite/animation/AnimationManager.h"
#include "kite/animation/AnimationState.h"
#include "kite/animation/KeyFrameAnimValGetter.h"
#include "kite/platform/CCCommon.h"
#include "kite/support/CCTime.h"

namespace kite {

// Set by the first Create and cleared by Free or by the destructor of that instance, so a Create
// after a Free makes a fresh module.
GameAnimationModule* GameAnimationModule::m_instance = nullptr;

GameAnimationModule* GameAnimationModule::Create() {
    if (!m_instance) m_instance = new GameAnimationModule();
    return m_instance;
}

// Never answers null: with no instance it makes one, and the constructor readies its manager and
// clock.
GameAnimationModule* GameAnimationModule::Instance() { return Create(); }

GameAnimationModule::GameAnimationModule() { Init(); }

GameAnimationModule::~GameAnimationModule() {
    if (m_instance == this) m_instance = nullptr;
    // The destructor is reached only through a delete this taken while m_inManualUpdate is false,
    // so Release deletes the manager and clock outright; the lists below hold only what a Release
    // during an update set aside.
    Release();
    for (AnimationManager* manager : m_releasedManagers) delete manager;
    for (TimerHolder* clock : m_releasedClocks) delete clock;
}

int GameAnimationModule::Init() {
    // Only what is missing is made, so a second Init keeps the current manager and clock, while an
    // Init after Release makes new ones.
    if (!m_clock) m_clock = new TimerHolder();
    if (!m_manager) m_manager = new AnimationManager();
    return 0;
}

int GameAnimationModule::Release() {
    if (m_inManualUpdate) {
        // The update still walks this manager: empty it now, destroy it when
        // the update is over.
        if (m_manager) {
            m_manager->ClearAllAnimationInfo();
            m_releasedManagers.push_back(m_manager);
        }
        if (m_clock) m_releasedClocks.push_back(m_clock);
    } else {
        delete m_manager;
        delete m_clock;
    }
    // Both members end null on every path, so HasManager refuses later calls until Init runs
    // again.
    m_manager = nullptr;
    m_clock = nullptr;
    return 0;
}

void GameAnimationModule::Free() {
    if (m_instance == this) m_instance = nullptr;
    // Inside an update this object must outlive the manager's Update still on the stack, so Free
    // empties the module through Release and leaves the delete to ManualUpdate.
    if (m_inManualUpdate) {
        Release();
        m_freeRequested = true;
        return;
    }
    delete this;
}

void GameAnimationModule::ManualUpdate() {
    if (m_inManualUpdate) {
        CCLog(kLogError, "GameAnimationModule: ManualUpdate called from inside an update, ignored");
        return;
    }
    if (!HasManager("ManualUpdate")) return;
    m_clock->Update();
    // Example: a clock reporting 16 ms since the previous call gives 0.016 seconds.
    const double seconds = m_clock->GetLastElapseTimeI() / 1000.0;

    // The flag switches Release and Free to setting aside; it is cleared before the deletions
    // below so that the destructor run by delete this takes the direct path.
    m_inManualUpdate = true;
    // A handler's Release nulls m_manager, but the object it pointed to is only set aside and
    // stays alive until the lists below are worked off.
    AnimationManager* manager = m_manager;
    manager->Update(seconds);
    m_inManualUpdate = false;

    // Only now, with the manager's Update returned, can the set-aside managers and clocks be
    // deleted.
    for (AnimationManager* released : m_releasedManagers) delete released;
    for (TimerHolder* clock : m_releasedClocks) delete clock;
    // Emptying the lists before delete this keeps the destructor from deleting them a second time.
    m_releasedManagers.clear();
    m_releasedClocks.clear();
    // Must stay the last statement: no member may be touched once the object is gone.
    if (m_freeRequested) delete this;
}

bool GameAnimationModule::HasManager(const char* operation) const {
    if (m_manager) return true;
    CCLog(kLogError, "GameAnimationModule: %s after Release, refused", operation);
    return false;
}

bool GameAnimationModule::NameGiven(const char* operation, const char* name) const {
    // Only a null pointer is refused here; any other name goes on to the manager's own checks.
    if (name) return true;
    CCLog(kLogError, "GameAnimationModule: %s without a name, refused", operation);
    return false;
}

bool GameAnimationModule::CreateKeyFrameAnimGetterAsTemplate(const char* name, AnimDataType type,
                                                             const AnimValue* values,
                                                             unsigned int count, bool loop,
                                                             bool spline) {
    if (!HasManager("CreateKeyFrameAnimGetterAsTemplate") ||
        !NameGiven("CreateKeyFrameAnimGetterAsTemplate", name))
        return false;
    // The template stays in the manager; this only reports whether the manager made it, which
    // fails when the name is taken.
    return m_manager->CreateKeyAnimGetterAsTemplate(name, type, values, count, loop, spline) !=
           nullptr;
}

bool GameAnimationModule::CreateAnimationByTemplateGetterWithName(const char* name,
                                                                  const char* templateName,
                                                                  IAnimValSetter* setter,
                                                                  double speedRatio) {
    const char* op = "CreateAnimationByTemplateGetterWithName";
    // A refusal here leaves the setter with the caller; no getter was handed over, so nothing is
    // freed.
    if (!HasManager(op) || !NameGiven(op, name) || !NameGiven(op, templateName)) return false;
    return m_manager->CreateAnimStateFromTemplateGetter(name, templateName, setter, speedRatio) !=
           nullptr;
}

bool GameAnimationModule::CreateAnimationByTemplateGetter(const char* templateName,
                                                          IAnimValSetter* setter,
                                                          double speedRatio) {
    const char* op = "CreateAnimationByTemplateGetter";
    if (!HasManager(op) || !NameGiven(op, templateName)) return false;
    return m_manager->CreateAnimStateFromTemplateGetter(templateName, setter, speedRatio) !=
           nullptr;
}

bool GameAnimationModule::CreateAnimationByCustomGetterWithName(const char* name,
                                                                IAnimValGetter* getter,
                                                                IAnimValSetter* setter,
                                                                double speedRatio) {
    const char* op = "CreateAnimationByCustomGetterWithName";
    // The manager is asked only when a manager and a name are present; a refusal by the module or
    // by the manager ends at the Free below.
    if (HasManager(op) && NameGiven(op, name) &&
        m_manager->CreateAnimStateAdv(name, getter, setter, speedRatio))
        return true;
    // On false the caller's getter is freed, as the module interface promises, while the setter
    // stays with the caller.
    if (getter) getter->Free();
    return false;
}

bool GameAnimationModule::CreateAnimationByCustomGetter(IAnimValGetter* getter,
                                                        IAnimValSetter* setter,
                                                        double speedRatio) {
    if (HasManager("CreateAnimationByCustomGetter") &&
        m_manager->CreateAnimStateAdv(getter, setter, speedRatio))
        return true;
    if (getter) getter->Free();
    return false;
}

bool GameAnimationModule::CreateAnimationByKeyFrameDataWithName(const char* name,
                                                                IAnimValSetter* setter,
                                                                double speedRatio,
                                                                AnimDataType type,
                                                                const AnimValue* values,
                                                                unsigned int count, bool loop,
                                                                bool spline) {
    const char* op = "CreateAnimationByKeyFrameDataWithName";
    if (!HasManager(op)) return false;
    // The getter is made before the name is checked, so with a null name it is made here and then
    // freed by the WithName path.
    KeyFrameAnimValGetter* getter =
        m_manager->CreateKeyAnimGetterOnFly(type, values, count, loop, spline);
    // Null only for bad key-frame data; nothing was made, so nothing needs freeing.
    if (!getter) return false;
    return CreateAnimationByCustomGetterWithName(name, getter, setter, speedRatio);
}

bool GameAnimationModule::CreateAnimationByKeyFrameData(IAnimValSetter* setter, double speedRatio,
                                                        AnimDataType type,
                                                        const AnimValue* values,
                                                        unsigned int count, bool loop,
                                                        bool spline) {
    if (!HasManager("CreateAnimationByKeyFrameData")) return false;
    KeyFrameAnimValGetter* getter =
        m_manager->CreateKeyAnimGetterOnFly(type, values, count, loop, spline);
    if (!getter) return false;
    // Hands the fresh getter on; that path frees it if the creation is refused.
    return CreateAnimationByCustomGetter(getter, setter, speedRatio);
}

IAnimValGetter* GameAnimationModule::CreateKeyFrameAnimValGetterOnFly(AnimDataType type,
                                                                      const AnimValue* values,
                                                                      unsigned int count,
                                                                      bool loop, bool spline) {
    if (!HasManager("CreateKeyFrameAnimValGetterOnFly")) return nullptr;
    return m_manager->CreateKeyAnimGetterOnFly(type, values, count, loop, spline);
}

void GameAnimationModule::ClearAllInfo() {
    // Unlike the creations, no manager here means no log line; inside an update the cleared states
    // are destroyed when the pass ends.
    if (m_manager) m_manager->ClearAllAnimationInfo();
}

}  // namespace kite
