// Property modifiers that move one audio property (gain, pan, pitch, master
// gain, music volume) from a start value to an end value as the caller
// advances a progress value from 0 to 1, and a group that passes mute and
// enable switches on to any number of audio objects.
//
// A modifier does not own its target; the target must outlive it.
#pragma once

#include <vector>

#include "KiteAudio/linux/CDConfig.h"

class CDSoundSource;
class CDSoundEngine;
class CDLongAudioSource;

enum tCDInterpolationType {
    kIT_Linear = 0,       // f = t
    kIT_SCurve = 1,       // f = t^2 (3 - 2t): eases in and out
    kIT_Exponential = 2,  // sharp rise at the end, or sharp fall at the start
};

class CDFloatInterpolator {
public:
    CDFloatInterpolator(int type, float startVal, float endVal) : interpolationType_(type), start_(startVal), end_(endVal) {}
    float interpolate(float t) const;
    float start() const { return start_; }
    void setStart(float value) { start_ = value; }
    float end() const { return end_; }
    void setEnd(float value) { end_ = value; }
    int interpolationType() const { return interpolationType_; }
    void setInterpolationType(int type) { interpolationType_ = type; }

private:
    int interpolationType_;
    float start_;
    float end_;
};

// The base modifier has no target: it sets nothing, reads 0 and stops nothing.
class CDPropertyModifier {
public:
    CDPropertyModifier(int interpolationType, float startVal, float endVal);
    virtual ~CDPropertyModifier() = default;

    // Below 1 the property takes the interpolated value; from 1 on it takes
    // the end value and, when asked, the target is stopped.
    void modify(float t);
    float startValue() const { return startValue_; }
    void setStartValue(float value);
    float endValue() const { return endValue_; }
    void setEndValue(float value);
    int interpolationType() const { return interpolator_.interpolationType(); }
    void setInterpolationType(int type) { interpolator_.setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return stopTargetWhenComplete_; }
    void setStopTargetWhenComplete(bool value) { stopTargetWhenComplete_ = value; }

protected:
    virtual void _setTargetProperty(float value) { (void)value; }
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}

private:
    float startValue_;
    float endValue_;
    CDFloatInterpolator interpolator_;
    bool stopTargetWhenComplete_ = false;
};

// A modifier of one property of one target of type Target (not owned).
template <class Target>
class CDTargetModifier : public CDPropertyModifier {
public:
    CDTargetModifier(Target* target, int type, float startVal, float endVal)
        : CDPropertyModifier(type, startVal, endVal), target_(target) {}

protected:
    Target* target_;
};

// Gain of a sound source; stopping stops the source.
class CDSoundSourceFader : public CDTargetModifier<CDSoundSource> {
public:
    using CDTargetModifier::CDTargetModifier;

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

// Pan of a sound source.
class CDSoundSourcePanner : public CDTargetModifier<CDSoundSource> {
public:
    using CDTargetModifier::CDTargetModifier;

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

// Pitch of a sound source.
class CDSoundSourcePitchBender : public CDTargetModifier<CDSoundSource> {
public:
    using CDTargetModifier::CDTargetModifier;

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

// Master gain of the sound engine; stopping stops every sound.
class CDSoundEngineFader : public CDTargetModifier<CDSoundEngine> {
public:
    using CDTargetModifier::CDTargetModifier;

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

// Volume of a long audio source; stopping pauses it.
class CDLongAudioSourceFader : public CDTargetModifier<CDLongAudioSource> {
public:
    using CDTargetModifier::CDTargetModifier;

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

// Passes mute and enable switches on to its targets, which it does not own.
class CDAudioInterruptTargetGroup : public CDAudioInterruptProtocol {
public:
    CDAudioInterruptTargetGroup() { children_.reserve(32); }

    // The target first takes the group's current switches.
    void addAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget);
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* interruptibleTarget);
    bool mute() const override { return mute_; }
    void setMute(bool newMuteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

private:
    std::vector<CDAudioInterruptProtocol*> children_;
    bool enabled_ = true;
    bool mute_ = false;
};
