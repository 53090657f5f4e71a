// GameAnimationModule: the value-animation module of the process, one
// AnimationManager on a clock of its own, reached by scripts.
//
// Nothing schedules it: a script calls ManualUpdate, which advances every
// animation by the whole milliseconds since the previous call (the first
// call: since Init made the clock). Time comes from the engine clock, so a
// test steps it with a fake clock.
//
// Release and Free may come from a handler inside ManualUpdate: the manager
// is cleared at once (no handler of a cleared animation runs again), and
// what Release and Free destroy goes when ManualUpdate returns. A
// ManualUpdate from inside a handler is refused (logged). Without a manager
// (after Release) every creation answers false with a log line.
//
// Main thread only.
#pragma once

#include <vector>

#include "kite/animation/IAnimationModule.h"

namespace kite {

class AnimationManager;
class TimerHolder;

class GameAnimationModule : public IAnimationModule {
public:
    // Makes the instance when there is none.
    static GameAnimationModule* Create();
    static GameAnimationModule* Instance();

    // Calls Init.
    GameAnimationModule();

    int Init() override;
    int Start() override { return 0; }
    int Update() override { return 0; }
    int Stop() override { return 0; }
    int Release() override;
    void Free() override;

    void ManualUpdate() override;
    bool CreateKeyFrameAnimGetterAsTemplate(const char* name, AnimDataType type,
                                            const AnimValue* values, unsigned int count, bool loop,
                                            bool spline) override;
    bool CreateAnimationByTemplateGetterWithName(const char* name, const char* templateName,
                                                 IAnimValSetter* setter,
                                                 double speedRatio) override;
    bool CreateAnimationByTemplateGetter(const char* templateName, IAnimValSetter* setter,
                                         double speedRatio) override;
    bool CreateAnimationByCustomGetterWithName(const char* name, IAnimValGetter* getter,
                                               IAnimValSetter* setter, double speedRatio) override;
    bool CreateAnimationByCustomGetter(IAnimValGetter* getter, IAnimValSetter* setter,
                                       double speedRatio) override;
    bool CreateAnimationByKeyFrameDataWithName(const char* name, IAnimValSetter* setter,
                                               double speedRatio, AnimDataType type,
                                               const AnimValue* values, unsigned int count,
                                               bool loop, bool spline) override;
    bool CreateAnimationByKeyFrameData(IAnimValSetter* setter, double speedRatio,
                                       AnimDataType type, const AnimValue* values,
                                       unsigned int count, bool loop, bool spline) override;
    IAnimValGetter* CreateKeyFrameAnimValGetterOnFly(AnimDataType type, const AnimValue* values,
                                                     unsigned int count, bool loop,
                                                     bool spline) override;
    void ClearAllInfo() override;

    // Null after Release.
    AnimationManager* GetManager() const { return m_manager; }

protected:
    // Drops what Release did not.
    ~GameAnimationModule() override;

private:
    // False, with a log line naming the operation, when there is no manager.
    bool HasManager(const char* operation) const;
    // Null names are logged and refused.
    bool NameGiven(const char* operation, const char* name) const;

    AnimationManager* m_manager = nullptr;
    TimerHolder* m_clock = nullptr;
    // Set while ManualUpdate runs, with what a handler asked to destroy.
    bool m_inManualUpdate = false;
    std::vector<AnimationManager*> m_releasedManagers;
    std::vector<TimerHolder*> m_releasedClocks;
    bool m_freeRequested = false;

    static GameAnimationModule* m_instance;
};

}  // namespace kite
