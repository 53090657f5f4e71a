/*
 * Implements the interpolation curves, the modifier step that writes a curve value into one
 * property of a target, the per-target property hooks, and the group that passes mute and enable
 * switches on to its children. A caller drives a modifier by calling modify with progress t.
 * modify asks the interpolator for a value and hands it to the subclass's _setTargetProperty. At t
 * of 1 or more it writes the end value and, when asked, calls _stopTarget.
 */
#include "KiteAudio/linux/CDAudioModifiers.h"

#include <math.h>

#include <algorithm>

#include "KiteAudio/linux/CDAudioManager.h"
#include "KiteAudio/linux/CDSoundEngine.h"

float CDFloatInterpolator::interpolate(float t) const {
    // A t of 1 or more returns the end exactly; a t below 0 is not clamped.
    if (t >= 1.0f) return end_;
    float f = 0.0f;
    switch (interpolationType_) {
        case kIT_Linear:
            f = t;
            break;
        case kIT_SCurve:
            // Example: t = 0.25 gives 0.0625 × 2.5 = 0.15625, and t = 0.5 gives 0.5.
            f = t * t * (3.0f - 2.0f * t);
            break;
        case kIT_Exponential:
            // Example of the rising curve at t = 0.5: 2^-5 − 0.001 = 0.03025 of the way.
            if (end_ > start_) {
                // Rising: 2^(10(t-1)) is 2^-10 at t = 0; the 0.001 brings it
                // close to 0 there, and f = 0 exactly at the start.
                f = t == 0.0f ? 0.0f : powf(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
            } else {
                // On the falling curve f is 0 at t = 0 and 1 − 2^-5 = 0.96875 at t = 0.5, so most
                // of the change comes early.
                f = 1.0f - powf(2.0f, -10.0f * t);
            }
            break;
        default:
            // An unknown type yields 0 itself, not a value between start and end.
            return 0.0f;
    }
    // Example: linear, start 1, end 0, t = 0.25 gives 0.75.
    return start_ + (end_ - start_) * f;
}

CDPropertyModifier::CDPropertyModifier(int interpolationType, float startVal, float endVal)
    : startValue_(startVal), endValue_(endVal), interpolator_(interpolationType, startVal, endVal) {}

void CDPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        _setTargetProperty(interpolator_.interpolate(t));
        return;
    }
    // The end value is written exactly because the curves fall just short near 1; the rising
    // exponential gives 0.999 of the way at t close to 1.
    _setTargetProperty(endValue_);
    if (stopTargetWhenComplete_) _stopTarget();
}

void CDPropertyModifier::setStartValue(float value) {
    startValue_ = value;
    // Start and end are kept in both places because modify takes the end from endValue_ and the
    // curve from the interpolator.
    interpolator_.setStart(value);
}

void CDPropertyModifier::setEndValue(float value) {
    endValue_ = value;
    interpolator_.setEnd(value);
}

void CDSoundSourceFader::_setTargetProperty(float value) { target_->setGain(value); }
float CDSoundSourceFader::_getTargetProperty() { return target_->gain(); }
void CDSoundSourceFader::_stopTarget() { target_->stop(); }

void CDSoundSourcePanner::_setTargetProperty(float value) { target_->setPan(value); }
float CDSoundSourcePanner::_getTargetProperty() { return target_->pan(); }
void CDSoundSourcePanner::_stopTarget() { target_->stop(); }

void CDSoundSourcePitchBender::_setTargetProperty(float value) { target_->setPitch(value); }
float CDSoundSourcePitchBender::_getTargetProperty() { return target_->pitch(); }
void CDSoundSourcePitchBender::_stopTarget() { target_->stop(); }

void CDSoundEngineFader::_setTargetProperty(float value) { target_->setMasterGain(value); }
float CDSoundEngineFader::_getTargetProperty() { return target_->masterGain(); }
void CDSoundEngineFader::_stopTarget() { target_->stopAllSounds(); }

void CDLongAudioSourceFader::_setTargetProperty(float value) { target_->setVolume(value); }
float CDLongAudioSourceFader::_getTargetProperty() { return target_->volume(); }
void CDLongAudioSourceFader::_stopTarget() { target_->pause(); }

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget) {
    // A null target is ignored. A target added twice is listed twice and then receives each switch
    // twice.
    if (!interruptibleTarget) return;
    interruptibleTarget->setMute(mute_);
    interruptibleTarget->setEnabled(enabled_);
    children_.push_back(interruptibleTarget);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget) {
    // Removes every copy of the pointer; a pointer not in the list changes nothing.
    children_.erase(std::remove(children_.begin(), children_.end(), interruptibleTarget), children_.end());
}

void CDAudioInterruptTargetGroup::setMute(bool newMuteValue) {
    // The group's own value decides forwarding, so repeating the group's value does not correct a
    // child that was changed directly.
    if (newMuteValue == mute_) return;
    mute_ = newMuteValue;
    for (CDAudioInterruptProtocol* child : children_) child->setMute(newMuteValue);
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabledValue) {
    if (enabledValue == enabled_) return;
    enabled_ = enabledValue;
    for (CDAudioInterruptProtocol* child : children_) child->setEnabled(enabledValue);
}
