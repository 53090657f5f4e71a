/*
 * All four ways of adding frames end in the five-argument AddTimeValue, which puts four components
 * and a time into one AnimValue and appends it to m_frames. Frames stay in the order they were
 * added, and nothing sorts them by time.
 */
#include "kite/animation/KeyFrameSet.h"

KeyFrameSet::KeyFrameSet(double from, double to, double duration) {
    AddTimeValue(0.0, from);
    AddTimeValue(duration, to);
}

KeyFrameSet::KeyFrameSet(const FrameParam& from, const FrameParam& to, double duration) {
    AddTimeValue(0.0, from);
    AddTimeValue(duration, to);
}

void KeyFrameSet::AddTimeValue(double time, double value) {
    AddTimeValue(time, value, 0.0, 0.0, 0.0);
}

void KeyFrameSet::AddTimeValue(double time, const FrameParam& value) {
    AddTimeValue(time, value.val_0, value.val_1, value.val_2, value.val_3);
}

void KeyFrameSet::AddTimeValue(double time, double v0, double v1, double v2, double v3) {
    AnimValue frame;
    frame.Set(0, v0);
    frame.Set(1, v1);
    frame.Set(2, v2);
    frame.Set(3, v3);
    frame.SetTime(time);
    m_frames.push_back(frame);
}
