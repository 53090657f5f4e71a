// AnimCoreSAgent: what scripts use to start value animations. A script makes
// an agent, binds it to the module with Init and asks for animations; each
// request names a value handler (a script function id) and optionally an end
// handler, called once after the last value of a non-looping animation.
//
// Every animation of the agent is unnamed, runs at speed 1.0 and carries
// four-component values (ADT_VECTOR4); the number forms fill component 0.
// The two-key forms run from `from` at 0 to `to` at `duration`.
//
// A request hands its handler ids to the agent: when the module refuses it
// (a value handler asking for a new animation, an unknown template, an agent
// without Init, a value handler of 0) the answer is false and the ids are
// given back at once. Stop clears every animation and template of the
// module, not only this agent's. The agent owns nothing: destroying it
// leaves its animations running. Outside namespace kite, as the bindings
// name it. Main thread only.
#pragma once

#include "kite/animation/KeyFrameSet.h"

class IAnimationModule;
class LuaAnimSetter;

class AnimCoreSAgent {
public:
    AnimCoreSAgent() = default;

    void Init(IAnimationModule* module) { m_module = module; }
    IAnimationModule* GetModule() const { return m_module; }

    // False when a template of the name exists.
    bool SaveKeyFrame(const char* name, const KeyFrameSet& set, bool loop, bool spline);

    bool CreateFastAnimThreeOther(int valueHandler, double from, double to, double duration,
                                  bool loop, bool spline, int endHandler);
    bool CreateFastAnimThreeOther(int valueHandler, const FrameParam& from, const FrameParam& to,
                                  double duration, bool loop, bool spline, int endHandler);
    bool CreateFastAnimTwoOther(int valueHandler, double from, double to, double duration,
                                bool loop, bool spline);
    bool CreateFastAnimTwoOther(int valueHandler, const FrameParam& from, const FrameParam& to,
                                double duration, bool loop, bool spline);
    bool CreateFastAnimOneOther(int valueHandler, double from, double to, double duration,
                                bool loop);
    bool CreateFastAnimOneOther(int valueHandler, const FrameParam& from, const FrameParam& to,
                                double duration, bool loop);
    bool CreateFastAnimNoOther(int valueHandler, double from, double to, double duration);
    bool CreateFastAnimNoOther(int valueHandler, const FrameParam& from, const FrameParam& to,
                               double duration);

    bool CreateKeyAnim(int valueHandler, const KeyFrameSet& set, bool loop, bool spline,
                       int endHandler);
    // Values come from the getter handler, called with the time.
    bool CreateCustomAnim(int valueHandler, int getterHandler, bool loop, double period,
                          int endHandler);
    bool CreateKeyAnimFromSave(int valueHandler, const char* templateName, int endHandler);

    void Stop();

private:
    // The module, or null with a log line naming the request.
    IAnimationModule* Module(const char* request) const;
    // A setter for a request, or null (ids given back, logged) when the
    // request cannot go on.
    LuaAnimSetter* MakeSetter(const char* request, int valueHandler, int endHandler) const;

    IAnimationModule* m_module = nullptr;
};
