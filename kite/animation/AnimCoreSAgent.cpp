/*
 * Carries script requests for value animations to the animation module. Each request wraps its
 * value and end handlers in a LuaAnimSetter, checks that the agent has a module and a value
 * handler, and passes the setter to one of the module's Create calls; custom requests also pass a
 * LuaAnimGetter. Every refusal, whether by the agent or by the module, ends in the setter's Free
 * and an answer of false, so the caller never keeps a setter. The CreateFastAnim forms only fill
 * in defaults and build a two-key KeyFrameSet for CreateKeyAnim.
 */
#include "kite/animation/AnimCoreSAgent.h"

#include "kite/animation/IAnimationModule.h"
#include "kite/animation/LuaAnimAccessors.h"
#include "kite/platform/CCCommon.h"
#include "kite/script_support/CCScriptSupport.h"

namespace {

// Every animation of the agent runs at the module's pace.
constexpr double kSpeed = 1.0;

}  // namespace

// Every request passes through here or through MakeSetter first. Without Init, that gives one log
// line naming the request and a null answer, never a call on a null module.
IAnimationModule* AnimCoreSAgent::Module(const char* request) const {
    if (!m_module)
        kite::CCLog(kite::kLogError, "AnimCoreSAgent: %s before Init, refused", request);
    return m_module;
}

LuaAnimSetter* AnimCoreSAgent::MakeSetter(const char* request, int valueHandler,
                                          int endHandler) const {
    // The setter is built before the checks, so every refusal takes the same path, its Free. With
    // no module, the value-handler check is skipped and only the Init message is logged.
    LuaAnimSetter* setter = new LuaAnimSetter(valueHandler, endHandler);
    bool usable = Module(request) != nullptr;
    if (usable && valueHandler == 0) {
        kite::CCLog(kite::kLogError, "AnimCoreSAgent: %s without a value handler, refused",
                    request);
        usable = false;
    }
    if (usable) return setter;
    setter->Free();
    return nullptr;
}

bool AnimCoreSAgent::SaveKeyFrame(const char* name, const KeyFrameSet& set, bool loop,
                                  bool spline) {
    IAnimationModule* module = Module("SaveKeyFrame");
    if (!module) return false;
    return module->CreateKeyFrameAnimGetterAsTemplate(name, ADT_VECTOR4, set._GetDataPtr(),
                                                      set._GetTotoalNum(), loop, spline);
}

bool AnimCoreSAgent::CreateKeyAnim(int valueHandler, const KeyFrameSet& set, bool loop,
                                   bool spline, int endHandler) {
    LuaAnimSetter* setter = MakeSetter("CreateKeyAnim", valueHandler, endHandler);
    if (!setter) return false;
    // m_module cannot be null here, since MakeSetter only answers a setter after Module has found
    // it. When the module refuses, the setter is still the agent's and is freed.
    if (m_module->CreateAnimationByKeyFrameData(setter, kSpeed, ADT_VECTOR4, set._GetDataPtr(),
                                                set._GetTotoalNum(), loop, spline))
        return true;
    setter->Free();
    return false;
}

bool AnimCoreSAgent::CreateFastAnimThreeOther(int valueHandler, double from, double to,
                                              double duration, bool loop, bool spline,
                                              int endHandler) {
    // Builds a two-key set from the two ends and the duration; each shorter CreateFast form ends
    // up here.
    return CreateKeyAnim(valueHandler, KeyFrameSet(from, to, duration), loop, spline, endHandler);
}

bool AnimCoreSAgent::CreateFastAnimThreeOther(int valueHandler, const FrameParam& from,
                                              const FrameParam& to, double duration, bool loop,
                                              bool spline, int endHandler) {
    return CreateKeyAnim(valueHandler, KeyFrameSet(from, to, duration), loop, spline, endHandler);
}

bool AnimCoreSAgent::CreateFastAnimTwoOther(int valueHandler, double from, double to,
                                            double duration, bool loop, bool spline) {
    return CreateFastAnimThreeOther(valueHandler, from, to, duration, loop, spline, 0);
}

bool AnimCoreSAgent::CreateFastAnimTwoOther(int valueHandler, const FrameParam& from,
                                            const FrameParam& to, double duration, bool loop,
                                            bool spline) {
    return CreateFastAnimThreeOther(valueHandler, from, to, duration, loop, spline, 0);
}

bool AnimCoreSAgent::CreateFastAnimOneOther(int valueHandler, double from, double to,
                                            double duration, bool loop) {
    return CreateFastAnimTwoOther(valueHandler, from, to, duration, loop, false);
}

bool AnimCoreSAgent::CreateFastAnimOneOther(int valueHandler, const FrameParam& from,
                                            const FrameParam& to, double duration, bool loop) {
    return CreateFastAnimTwoOther(valueHandler, from, to, duration, loop, false);
}

bool AnimCoreSAgent::CreateFastAnimNoOther(int valueHandler, double from, double to,
                                           double duration) {
    // Runs once, linear, with end handler 0. A CreateFastAnimNoOther(h, 0, 1, 2) call becomes
    // CreateKeyAnim(h, KeyFrameSet(0, 1, 2), false, false, 0).
    return CreateFastAnimTwoOther(valueHandler, from, to, duration, false, false);
}

bool AnimCoreSAgent::CreateFastAnimNoOther(int valueHandler, const FrameParam& from,
                                           const FrameParam& to, double duration) {
    return CreateFastAnimTwoOther(valueHandler, from, to, duration, false, false);
}

bool AnimCoreSAgent::CreateCustomAnim(int valueHandler, int getterHandler, bool loop,
                                      double period, int endHandler) {
    LuaAnimSetter* setter = MakeSetter("CreateCustomAnim", valueHandler, endHandler);
    if (!setter) {
        // No setter means no getter is made either, so the getter handler is given back here, as
        // nothing else holds it.
        kite::RemoveScriptHandler(getterHandler);
        return false;
    }
    // Checked after MakeSetter, so when the module or value handler is also missing, only that
    // earlier fault is logged. Here the setter exists and must be freed.
    if (getterHandler == 0) {
        kite::CCLog(kite::kLogError, "AnimCoreSAgent: CreateCustomAnim without a getter, refused");
        setter->Free();
        return false;
    }
    // The module frees the getter when it refuses.
    IAnimValGetter* getter = new LuaAnimGetter(getterHandler, loop, period);
    // On refusal only the setter is the agent's to free.
    if (m_module->CreateAnimationByCustomGetter(getter, setter, kSpeed)) return true;
    setter->Free();
    return false;
}

bool AnimCoreSAgent::CreateKeyAnimFromSave(int valueHandler, const char* templateName,
                                           int endHandler) {
    LuaAnimSetter* setter = MakeSetter("CreateKeyAnimFromSave", valueHandler, endHandler);
    if (!setter) return false;
    // An unknown template name is one of the module's refusals; the setter is then freed like any
    // other.
    if (m_module->CreateAnimationByTemplateGetter(templateName, setter, kSpeed)) return true;
    setter->Free();
    return false;
}

void AnimCoreSAgent::Stop() {
    if (IAnimationModule* module = Module("Stop")) module->ClearAllInfo();
}
