// The audio session of the Linux host: how the game's sound mixes with other
// programs' audio. Linux has no such service, so the session only remembers
// what it was asked: setting a category or activating it succeeds unless the
// host (or a test) says otherwise. Whether another program plays audio is a
// host setting (default: no). Interruptions (a call, an alarm on a phone)
// begin and end only when the host calls beginInterruption/endInterruption.
// Main thread only.
#pragma once

#include <string>

enum CDAudioSessionCategory {
    AVAudioSessionCategoryAmbient,
    AVAudioSessionCategorySoloAmbient,
    AVAudioSessionCategoryPlayback,
    AVAudioSessionCategoryPlayAndRecord,
};

class CDAudioSessionDelegate {
public:
    virtual ~CDAudioSessionDelegate() = default;
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;
};

class CDAudioSession {
public:
    static CDAudioSession& sharedInstance();

    void setDelegate(CDAudioSessionDelegate* delegate) { delegate_ = delegate; }
    CDAudioSessionDelegate* delegate() const { return delegate_; }
    bool setCategory(CDAudioSessionCategory category);
    CDAudioSessionCategory category() const { return category_; }
    bool setActive(bool active);
    bool active() const { return active_; }
    bool otherAudioIsPlaying() const { return otherAudioIsPlaying_; }
    // Where the sound goes; empty would mean no output (a muted device).
    std::string currentRoute() const { return route_; }

    // Host settings.
    void setOtherAudioIsPlaying(bool playing) { otherAudioIsPlaying_ = playing; }
    void setCategoryFails(bool fails) { categoryFails_ = fails; }
    void setActivationFails(bool fails) { activationFails_ = fails; }
    void setCurrentRoute(const std::string& route) { route_ = route; }
    // Counts setActive calls, so the host can see reactivation attempts.
    int activationAttempts() const { return activationAttempts_; }

    // Interruptions: tell the delegate, then every music player.
    void beginInterruption();
    void endInterruption();

    // Back to a fresh session (tests).
    void reset();

private:
    CDAudioSessionDelegate* delegate_ = nullptr;
    CDAudioSessionCategory category_ = AVAudioSessionCategorySoloAmbient;
    bool active_ = false;
    bool otherAudioIsPlaying_ = false;
    bool categoryFails_ = false;
    bool activationFails_ = false;
    int activationAttempts_ = 0;
    std::string route_ = "Speaker";
};
