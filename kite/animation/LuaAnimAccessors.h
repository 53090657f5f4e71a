// LuaAnimSetter and LuaAnimGetter: the two ends of a value animation made of
// script functions, held by their handler ids (0 = none).
//
// The setter calls its value handler with each value, as a script object of
// the type "AnimValue", and its end handler with no arguments after the last
// value of a non-looping animation. A failed call (no installed engine, an
// id that names no function, a raising function) stops the animation. The
// value the handler sees lives in one slot shared by every setter: a script
// that keeps it past the call reads the latest value delivered, never freed
// memory.
//
// The getter calls its handler with the time and takes up to four numbers
// back as the components (missing ones 0; all 0 after a failed call).
//
// Each gives its non-zero ids back to the installed engine when it dies, so
// a script function lives as long as the animation that holds it. Both die
// only through Free. Outside namespace kite, as the bindings name them.
// Main thread only.
#pragma once

#include "kite/animation/AnimValue.h"

class LuaAnimSetter : public IAnimValSetter {
public:
    LuaAnimSetter(int valueHandler, int endHandler);

    bool OnSetValue(const AnimValue& value) override;
    void OnRegularEnd() override;
    void Free() override;

    int GetValueHandler() const { return m_valueHandler; }
    int GetEndHandler() const { return m_endHandler; }

protected:
    ~LuaAnimSetter() override;

private:
    int m_valueHandler;
    int m_endHandler;
    bool m_hasEndHandler;
};

class LuaAnimGetter : public IAnimValGetter {
public:
    LuaAnimGetter(int handler, bool loop, double period);

    AnimValue GetValue(double time) override;
    double GetPeriod() override { return m_period; }
    bool IsLoop() override { return m_loop; }
    void Free() override;

protected:
    ~LuaAnimGetter() override;

private:
    int m_handler;
    bool m_loop;
    double m_period;
};
