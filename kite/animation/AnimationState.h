// AnimationState: one running value animation, a getter and a setter on a
// clock of its own.
//
// Each AddTime moves the time by elapsed × speed, asks the getter for the
// value at the new time and hands it to the setter, then tells the setter of
// a regular end and asks the manager to delete the state. A non-looping
// state ends once its time is past its length (the time is not clamped, so
// the last value is the getter's value past the end); a looping one wraps.
//
// The state owns its setter, and its getter unless the getter is a shared
// template. It is created and destroyed by its AnimationManager only.
//
// Main thread only.
#pragma once

#include <string>

#include "kite/animation/AnimValue.h"

namespace kite {

class AnimationManager;

class AnimationState {
public:
    AnimationState(const std::string& name, IAnimValGetter* getter, IAnimValSetter* setter,
                   bool ownsGetter, AnimationManager* manager);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void SetLength(double length) { m_length = length; }
    void SetLoop(bool loop) { m_loop = loop; }
    void SetSpeedUpRatio(double ratio) { m_speedRatio = ratio; }
    double GetLength() const { return m_length; }
    bool IsLoop() const { return m_loop; }
    double GetSpeedUpRatio() const { return m_speedRatio; }
    double GetTimePosition() const { return m_timePosition; }

    void AddTime(double elapsed);
    // Jumps to t and applies it at once.
    void SetTimePosition(double t);
    // Asks the manager to delete this state after its current update.
    void DeleteMe();

    const std::string& GetName() const { return m_name; }

    // Set by the manager when a clear takes the state out in the middle of an
    // update: from then on it calls no handler and asks for nothing.
    void Detach() { m_detached = true; }
    bool IsDetached() const { return m_detached; }

private:
    bool m_ownsGetter;
    IAnimValGetter* m_getter;
    IAnimValSetter* m_setter;
    double m_length = 1.0;
    bool m_loop = false;
    double m_timePosition = 0.0;
    double m_speedRatio = 1.0;
    AnimationManager* m_manager;
    std::string m_name;
    bool m_detached = false;
};

}  // namespace kite
