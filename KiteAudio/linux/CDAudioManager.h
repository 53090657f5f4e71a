// The audio manager: the audio session, the background music and the sound
// engine for effects, which it creates and owns.
//
// The mode decides how the game mixes with other programs' audio and whether
// music may sound at all (willPlayBackgroundMusic); mode 2, the default, lets
// music sound only when no other program plays audio, decided when the mode
// is set. Music plays through CDLongAudioSource, a wrapper of the host's file
// player. Interruptions deactivate the session and release the OpenAL
// context; their end reactivates the session (retrying, see
// audioSessionResumed) and makes the context current again.
//
// Main thread only, except initAsynchronously, whose creation runs on a thread
// of its own; a class-wide lock guards creation.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "KiteAudio/linux/CDAudioSession.h"
#include "KiteAudio/linux/CDConfig.h"
#include "KiteAudio/linux/LongAudioPlayer.h"

class CDSoundEngine;
class CDLongAudioSource;

// A mode comes from scripts as a plain number, and an unknown one must reach
// setMode (which keeps the last category) as a value the type can hold.
enum tAudioManagerMode : int {
    kAMM_FxOnly = 0,                   // other programs' audio plays; no music of ours
    kAMM_FxPlusMusic = 1,              // our music and effects only
    kAMM_FxPlusMusicIfNoOtherAudio = 2,  // music only when nothing else plays
    kAMM_MediaPlayback = 3,
    kAMM_PlayAndRecord = 4,
};

enum tAudioManagerState { kAMStateUninitialised = 0, kAMStateInitialising = 1, kAMStateInitialised = 2 };

enum tAudioManagerResignBehavior { kAMRBDoNothing = 0, kAMRBStopPlay = 1, kAMRBStop = 2 };

enum tAudioSourceChannel { kASC_Left = 0, kASC_Right = 1 };

class CDLongAudioSourceDelegate {
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) { (void)audioSource; }
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource* audioSource) { (void)audioSource; }
};

// One channel of long audio (music): a file player and the state the manager
// needs around it. Without a player (nothing loaded, or the file could not be
// opened) every operation is silent.
class CDLongAudioSource : public CDAudioInterruptProtocol, private LongAudioPlayerDelegate {
public:
    enum { kLAS_Init = 0, kLAS_Loaded = 1 };

    CDLongAudioSource();
    ~CDLongAudioSource() override;
    CDLongAudioSource(const CDLongAudioSource&) = delete;
    CDLongAudioSource& operator=(const CDLongAudioSource&) = delete;

    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    void resume();
    void rewind();
    bool isPlaying() const;
    float volume() const { return volume_; }
    void setVolume(float newVolume);
    bool mute() const override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;
    int numberOfLoops() const { return numberOfLoops_; }
    void setNumberOfLoops(int loops);
    bool paused() const { return paused_; }
    bool backgroundMusic() const { return backgroundMusic_; }
    void setBackgroundMusic(bool value) { backgroundMusic_ = value; }
    CDLongAudioSourceDelegate* delegate() const { return delegate_; }
    void setDelegate(CDLongAudioSourceDelegate* delegate) { delegate_ = delegate; }
    LongAudioPlayer* audioSourcePlayer() const { return audioSourcePlayer_.get(); }
    const std::string& audioSourceFilePath() const { return audioSourceFilePath_; }
    int state() const { return state_; }

    // Resign handling of the manager.
    bool systemPaused() const { return systemPaused_; }
    void setSystemPaused(bool value) { systemPaused_ = value; }
    double systemPauseLocation() const { return systemPauseLocation_; }
    void setSystemPauseLocation(double seconds) { systemPauseLocation_ = seconds; }

private:
    void audioPlayerDidFinishPlaying(LongAudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(LongAudioPlayer* player) override;
    void audioPlayerEndInterruption(LongAudioPlayer* player) override;

    int state_ = kLAS_Init;
    float volume_ = 1.0f;
    bool mute_ = false;
    bool enabled_ = true;
    bool paused_ = false;
    std::unique_ptr<LongAudioPlayer> audioSourcePlayer_;
    std::string audioSourceFilePath_;
    CDLongAudioSourceDelegate* delegate_ = nullptr;
    int numberOfLoops_ = 0;
    bool systemPaused_ = false;
    bool backgroundMusic_ = false;
    double systemPauseLocation_ = 0.0;
};

class CDAudioManager : public CDAudioInterruptProtocol,
                       private CDAudioSessionDelegate,
                       private CDLongAudioSourceDelegate {
public:
    // The manager, created on first call (mode: configure's, else 2).
    static CDAudioManager* sharedManager();
    static tAudioManagerState sharedManagerState();
    // The mode of the next creation.
    static void configure(tAudioManagerMode mode);
    // Creates the manager on a thread of its own; only when none exists yet.
    static void initAsynchronously(tAudioManagerMode mode);
    static void end();
    // How audioSessionResumed waits between reactivation attempts; tests
    // replace it to count the waits instead of sleeping.
    static void setSleepFunction(std::function<void(double seconds)> sleeper);

    explicit CDAudioManager(tAudioManagerMode mode);
    ~CDAudioManager() override;
    CDAudioManager(const CDAudioManager&) = delete;
    CDAudioManager& operator=(const CDAudioManager&) = delete;

    void setMode(tAudioManagerMode mode);
    tAudioManagerMode mode() const { return _mode; }
    CDAudioSessionCategory audioSessionCategory() const { return _audioSessionCategory; }
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(CDAudioSessionCategory category);

    CDSoundEngine* soundEngine() const { return soundEngine_.get(); }
    CDLongAudioSource* backgroundMusic() const { return backgroundMusic_; }
    CDLongAudioSource* audioSourceForChannel(int channel) const;
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const { return willPlayBackgroundMusic_; }

    bool mute() const override { return _mute; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

    // Called on the main thread when the music finishes (empty = none).
    void setBackgroundMusicCompletionListener(std::function<void()> selector);
    // Stops (behaviour 1: and later resumes) the music when the application
    // resigns; auto-handling observes the application notifications.
    void setResignBehavior(tAudioManagerResignBehavior resignBehavior, bool autoHandle);

    void beginInterruption() override;
    void endInterruption() override;
    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextHandler();
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) override;

private:
    // Without creating one.
    static CDAudioManager* existingManager();
    friend class CDLongAudioSource;

    bool _audioSessionActive = false;
    tAudioManagerMode _mode = kAMM_FxPlusMusicIfNoOtherAudio;
    CDAudioSessionCategory _audioSessionCategory = AVAudioSessionCategorySoloAmbient;
    bool willPlayBackgroundMusic_ = false;
    bool _interrupted = false;
    std::function<void()> backgroundMusicCompletionSelector;
    bool _isObservingAppEvents = false;
    bool _mute = false;
    bool enabled_ = true;
    bool _resigned = false;
    std::unique_ptr<CDSoundEngine> soundEngine_;
    std::unique_ptr<CDLongAudioSource> audioSourceChannels[2];
    CDLongAudioSource* backgroundMusic_ = nullptr;
    tAudioManagerResignBehavior _resignBehavior = kAMRBDoNothing;
};
