#include "kite/animation/AnimationState.h"

#include <cmath>

#include "kite/animation/AnimationManager.h"

namespace kite {

namespace {

// A looping state wraps by at least this much, so a zero or negative length
// cannot stall the wrap.
constexpr double kMinLoopPeriod = 0.01;

}  // namespace

AnimationState::AnimationState(const std::string& name, IAnimValGetter* getter,
                               IAnimValSetter* setter, bool ownsGetter,
                               AnimationManager* manager)
    : m_ownsGetter(ownsGetter),
      m_getter(getter),
      m_setter(setter),
      m_manager(manager),
      m_name(name) {}

AnimationState::~AnimationState() {
    if (m_setter) m_setter->Free();
    if (m_getter && m_ownsGetter) m_getter->Free();
}

void AnimationState::AddTime(double elapsed) {
    if (m_detached) return;
    m_timePosition += elapsed * m_speedRatio;

    bool ended = false;
    if (!m_loop) {
        ended = m_timePosition > m_length;
    } else {
        const double period = m_length > kMinLoopPeriod ? m_length : kMinLoopPeriod;
        if (m_timePosition > period) {
            // The remainder of repeated subtraction, in one step: a gap of
            // hours costs no more than a frame. A time that lands on a
            // multiple stays at the period, as the subtraction would leave it.
            const double wrapped = std::fmod(m_timePosition, period);
            m_timePosition = wrapped == 0.0 ? period : wrapped;
        }
    }

    bool stop = false;
    if (m_getter && m_setter) {
        const AnimValue value = m_getter->GetValue(m_timePosition);
        // A script getter may have cleared the module.
        if (m_detached) return;
        if (m_manager) m_manager->BeginAnimSetter();
        stop = m_setter->OnSetValue(value);
        if (m_manager) m_manager->EndAnimSetter();
        if (m_detached) return;
    }
    if (ended) {
        if (m_setter) m_setter->OnRegularEnd();
        if (m_detached) return;
    }
    if (ended || stop) DeleteMe();
}

void AnimationState::SetTimePosition(double t) {
    m_timePosition = t;
    AddTime(0.0);
}

void AnimationState::DeleteMe() {
    if (m_manager && !m_detached) m_manager->SafeDeleteAnimationState(this);
}

}  // namespace kite
