// FrameParam and KeyFrameSet: the key frames a script builds for the script
// agent (AnimCoreSAgent), either two end values or a list it fills itself.
// Outside namespace kite, as the bindings name them.
#pragma once

#include <vector>

#include "kite/animation/AnimValue.h"

// One four-component frame value, read and written by scripts.
struct FrameParam {
    double val_0 = 0.0;
    double val_1 = 0.0;
    double val_2 = 0.0;
    double val_3 = 0.0;
};

class KeyFrameSet {
public:
    KeyFrameSet() = default;
    // (0, from) and (duration, to), in component 0.
    KeyFrameSet(double from, double to, double duration);
    // (0, from) and (duration, to), all four components.
    KeyFrameSet(const FrameParam& from, const FrameParam& to, double duration);

    // Components (value, 0, 0, 0).
    void AddTimeValue(double time, double value);
    void AddTimeValue(double time, const FrameParam& value);
    void AddTimeValue(double time, double v0, double v1, double v2, double v3);

    // The key frames lie one after another from the first; null when empty.
    const AnimValue* _GetDataPtr() const { return m_frames.empty() ? nullptr : m_frames.data(); }
    unsigned int _GetTotoalNum() const { return static_cast<unsigned int>(m_frames.size()); }

private:
    std::vector<AnimValue> m_frames;
};
