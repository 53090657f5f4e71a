/*
 * Keeps one process-wide audio manager and its two long-audio channels, and ties them to the host
 * audio session and the OpenAL context. sharedManager builds the manager under the class lock, in
 * configure's mode or else mode 2, and posts kCDN_AudioManagerInitialised. initAsynchronously runs
 * the same call on g_initThread, and end joins that thread before deleting the manager. Channel 0
 * is the background music; its finish events reach the completion listener through the manager,
 * which is its delegate. Interruptions, the bad-context notification and the application resign
 * and activate events all pass through the session and context steps below.
 */
#include "KiteAudio/linux/CDAudioManager.h"

#include <AL/alc.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "KiteAudio/SimpleAudioEngine.h"
#include "KiteAudio/linux/CDNotifications.h"
#include "KiteAudio/linux/CDOpenALSupport.h"
#include "KiteAudio/linux/CDSoundEngine.h"
#include "kite/support/CCWorkerStops.h"

namespace {

std::recursive_mutex g_classLock;  // creation and end; sharedManager may run inside initAsynchronously's thread
CDAudioManager* g_sharedManager = nullptr;
bool g_configured = false;
tAudioManagerMode g_configuredMode = kAMM_FxPlusMusicIfNoOtherAudio;
// Uninitialised until initAsynchronously marks Initialising or sharedManager marks Initialised;
// end puts it back.
tAudioManagerState g_sharedManagerState = kAMStateUninitialised;
std::thread g_initThread;

void defaultSleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
// audioSessionResumed calls this between reactivation attempts; setSleepFunction replaces it.
std::function<void(double)> g_sleep = defaultSleep;

// An interrupted session can be slow to come back; the retries stop after
// five seconds so that a session that never returns cannot hold the game.
constexpr int kReactivationRetries = 10;
constexpr double kReactivationWait = 0.5;

}  // namespace

// --- long audio source -----------------------------------------------------

CDLongAudioSource::CDLongAudioSource() = default;

CDLongAudioSource::~CDLongAudioSource() = default;

void CDLongAudioSource::load(const std::string& filePath) {
    // The file counts as current only when the path string matches exactly as given, before it
    // becomes a full path.
    if (state_ == kLAS_Loaded && filePath == audioSourceFilePath_) {
        // Already the current file: start it over rather than open it again.
        pause();
        rewind();
        return;
    }
    if (state_ == kLAS_Loaded) {
        // The old player is released before the new one opens, so this source holds one player at
        // a time.
        audioSourcePlayer_.reset();
        audioSourceFilePath_.clear();
    }
    audioSourceFilePath_ = filePath;
    std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    // If the file cannot be opened the player stays null, yet the path is kept and the state still
    // becomes Loaded below; later calls then do nothing, because each one checks the player.
    audioSourcePlayer_ = LongAudioPlayer::create(path);
    if (audioSourcePlayer_) {
        audioSourcePlayer_->prepareToPlay();
        audioSourcePlayer_->setDelegate(this);
        if (delegate_) delegate_->cdAudioSourceFileDidChange(this);
    }
    if (audioSourcePlayer_) {
        // A muted source stays silent with its new file.
        audioSourcePlayer_->setVolume(mute_ ? 0.0f : volume_);
        // A volume and loop count stored while no player existed carry over to the new player.
        audioSourcePlayer_->setNumberOfLoops(numberOfLoops_);
    }
    state_ = kLAS_Loaded;
}

void CDLongAudioSource::play() {
    // A disabled source ignores play, and setEnabled(true) does not restart it by itself.
    if (!enabled_) return;
    // Clearing this means a manual play cancels a pending resume from applicationDidBecomeActive.
    systemPaused_ = false;
    paused_ = false;
    if (audioSourcePlayer_) audioSourcePlayer_->play();
}

void CDLongAudioSource::stop() {
    paused_ = false;
    if (audioSourcePlayer_) audioSourcePlayer_->stop();
}

void CDLongAudioSource::pause() {
    paused_ = true;
    if (audioSourcePlayer_) audioSourcePlayer_->pause();
}

void CDLongAudioSource::rewind() {
    paused_ = false;
    if (audioSourcePlayer_) audioSourcePlayer_->setCurrentTime(0.0);
}

void CDLongAudioSource::resume() {
    paused_ = false;
    if (audioSourcePlayer_) audioSourcePlayer_->play();
}

bool CDLongAudioSource::isPlaying() const {
    if (state_ == kLAS_Init) return false;
    return audioSourcePlayer_ && audioSourcePlayer_->isPlaying();
}

void CDLongAudioSource::setVolume(float newVolume) {
    volume_ = newVolume;
    // The value is stored even while muted or unloaded, and setMute or load applies it later.
    // Example: setVolume(0.5) while muted leaves the player at 0; setMute(false) then sets 0.5.
    if (state_ == kLAS_Loaded && !mute_ && audioSourcePlayer_) audioSourcePlayer_->setVolume(volume_);
}

void CDLongAudioSource::setMute(bool muteValue) {
    if (muteValue == mute_) return;
    mute_ = muteValue;
    if (audioSourcePlayer_) audioSourcePlayer_->setVolume(mute_ ? 0.0f : volume_);
}

void CDLongAudioSource::setEnabled(bool enabledValue) {
    if (enabledValue == enabled_) return;
    enabled_ = enabledValue;
    // Disabling pauses and then rewinds, and rewind clears paused_. Afterwards paused() is false,
    // so resumeBackgroundMusic will not bring the music back.
    if (!enabled_) {
        pause();
        rewind();
    }
}

void CDLongAudioSource::setNumberOfLoops(int loops) {
    if (audioSourcePlayer_) audioSourcePlayer_->setNumberOfLoops(loops);
    numberOfLoops_ = loops;
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(LongAudioPlayer*, bool) {
    if (delegate_) delegate_->cdAudioSourceDidFinishPlaying(this);
}

void CDLongAudioSource::audioPlayerBeginInterruption(LongAudioPlayer*) {}

void CDLongAudioSource::audioPlayerEndInterruption(LongAudioPlayer*) {
    // Music restarts after an interruption only when a manager already exists and its mode allows
    // music. existingManager is used so this path never creates a manager. The other channel
    // always restarts, subject only to enabled in play.
    if (backgroundMusic_) {
        CDAudioManager* manager = CDAudioManager::existingManager();
        if (!manager || !manager->willPlayBackgroundMusic()) return;
    }
    play();
}

// --- manager: creation -----------------------------------------------------

CDAudioManager* CDAudioManager::sharedManager() {
    // Non-null only when this call built the manager; it decides whether the notification is
    // posted.
    CDAudioManager* created = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(g_classLock);
        if (!g_sharedManager) {
            // configure's mode applies only if configure ran before creation; later configure
            // calls matter only after end and a new creation.
            tAudioManagerMode mode = g_configured ? g_configuredMode : kAMM_FxPlusMusicIfNoOtherAudio;
            g_sharedManager = new CDAudioManager(mode);
            g_sharedManagerState = kAMStateInitialised;
            created = g_sharedManager;
            // Its music feeder and loaders log and post events: the engine
            // ends before the client log closes.
            kite::CCAddWorkerStop(&KiteAudio::SimpleAudioEngine::end);
        }
        // Every call after creation returns here and posts nothing.
        if (!created) return g_sharedManager;
    }
    // Posted after the lock is released, so observers run without the class lock held. When
    // started by initAsynchronously, this runs on g_initThread.
    CDNotificationCenter::postNotification(kCDN_AudioManagerInitialised);
    return created;
}

CDAudioManager* CDAudioManager::existingManager() {
    std::lock_guard<std::recursive_mutex> lock(g_classLock);
    return g_sharedManager;
}

tAudioManagerState CDAudioManager::sharedManagerState() {
    std::lock_guard<std::recursive_mutex> lock(g_classLock);
    return g_sharedManagerState;
}

void CDAudioManager::configure(tAudioManagerMode mode) {
    std::lock_guard<std::recursive_mutex> lock(g_classLock);
    g_configured = true;
    g_configuredMode = mode;
}

void CDAudioManager::initAsynchronously(tAudioManagerMode mode) {
    std::lock_guard<std::recursive_mutex> lock(g_classLock);
    // Only the first request from the Uninitialised state starts a thread; a repeated call, or one
    // made after sharedManager, returns at once.
    if (g_sharedManagerState != kAMStateUninitialised) return;
    g_sharedManagerState = kAMStateInitialising;
    configure(mode);
    // Assigning to a joinable std::thread terminates the program, so an earlier thread is joined
    // first.
    if (g_initThread.joinable()) g_initThread.join();
    // The new thread blocks in sharedManager until this function returns and releases the class
    // lock.
    g_initThread = std::thread([] { CDAudioManager::sharedManager(); });
    kite::CCAddWorkerStop(&KiteAudio::SimpleAudioEngine::end);
}

void CDAudioManager::end() {
    // A creation still running in the background finishes first.
    std::thread pending;
    {
        std::lock_guard<std::recursive_mutex> lock(g_classLock);
        // The thread is taken out under the lock but joined outside it. Its sharedManager call
        // needs the lock, so joining while holding the lock would wait forever.
        pending.swap(g_initThread);
    }
    if (pending.joinable()) pending.join();
    std::lock_guard<std::recursive_mutex> lock(g_classLock);
    delete g_sharedManager;
    g_sharedManager = nullptr;
    // A later sharedManager call builds a fresh manager, still in the configured mode.
    g_sharedManagerState = kAMStateUninitialised;
}

void CDAudioManager::setSleepFunction(std::function<void(double)> sleeper) {
    g_sleep = sleeper ? std::move(sleeper) : std::function<void(double)>(defaultSleep);
}

CDAudioManager::CDAudioManager(tAudioManagerMode mode) {
    // The manager becomes the session delegate first. setMode runs before the engine and channels
    // exist because it touches only the session.
    CDAudioSession::sharedInstance().setDelegate(this);
    _mode = mode;
    setMode(mode);
    soundEngine_.reset(new CDSoundEngine());
    audioSourceChannels[0].reset(new CDLongAudioSource());
    audioSourceChannels[0]->setBackgroundMusic(true);
    audioSourceChannels[1].reset(new CDLongAudioSource());
    audioSourceChannels[1]->setBackgroundMusic(false);
    // Channel 0 serves as the background music, with the manager as its delegate so that finish
    // events reach the completion listener; channel 1 has no delegate.
    backgroundMusic_ = audioSourceChannels[0].get();
    backgroundMusic_->setDelegate(this);
    // removeObserver(this) in the destructor drops this observer along with any application-event
    // observers.
    CDNotificationCenter::addObserver(this, kCDN_BadAlContext, [this] { badAlContextHandler(); });
}

CDAudioManager::~CDAudioManager() {
    stopBackgroundMusic();
    CDNotificationCenter::removeObserver(this);
    CDAudioSession& session = CDAudioSession::sharedInstance();
    // The delegate is cleared only if it is still this manager, so a delegate set since then stays
    // in place.
    if (session.delegate() == static_cast<CDAudioSessionDelegate*>(this)) session.setDelegate(nullptr);
    audioSessionSetActive(false);
    // The players' sources live in the engine's context: they go first.
    backgroundMusic_ = nullptr;
    audioSourceChannels[0].reset();
    audioSourceChannels[1].reset();
    soundEngine_.reset();
}

// --- manager: session ------------------------------------------------------

void CDAudioManager::setMode(tAudioManagerMode mode) {
    _mode = mode;
    switch (mode) {
        case kAMM_FxOnly:
            _audioSessionCategory = AVAudioSessionCategoryAmbient;
            willPlayBackgroundMusic_ = false;
            break;
        case kAMM_FxPlusMusic:
            _audioSessionCategory = AVAudioSessionCategorySoloAmbient;
            willPlayBackgroundMusic_ = true;
            break;
        case kAMM_MediaPlayback:
            _audioSessionCategory = AVAudioSessionCategoryPlayback;
            willPlayBackgroundMusic_ = true;
            break;
        case kAMM_PlayAndRecord:
            _audioSessionCategory = AVAudioSessionCategoryPlayAndRecord;
            willPlayBackgroundMusic_ = true;
            break;
        default:  // kAMM_FxPlusMusicIfNoOtherAudio and any unknown value
            // Mode 2 and unknown values are decided once, at this call. If another program is
            // playing now, music stays off until setMode runs again, as it does in
            // applicationDidBecomeActive.
            if (isOtherAudioPlaying()) {
                _audioSessionCategory = AVAudioSessionCategoryAmbient;
                willPlayBackgroundMusic_ = false;
            } else {
                _audioSessionCategory = AVAudioSessionCategorySoloAmbient;
                willPlayBackgroundMusic_ = true;
            }
            break;
    }
    audioSessionSetCategory(_audioSessionCategory);
}

bool CDAudioManager::isOtherAudioPlaying() const { return CDAudioSession::sharedInstance().otherAudioIsPlaying(); }

bool CDAudioManager::isDeviceMuted() const { return CDAudioSession::sharedInstance().currentRoute().empty(); }

bool CDAudioManager::audioSessionSetActive(bool active) {
    if (!CDAudioSession::sharedInstance().setActive(active)) return false;
    _audioSessionActive = active;
    return true;
}

bool CDAudioManager::audioSessionSetCategory(CDAudioSessionCategory category) {
    return CDAudioSession::sharedInstance().setCategory(category);
}

// --- manager: music --------------------------------------------------------

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) const {
    // Only channels 0 and 1 exist. Any other number yields null, and audioSourceLoad then loads
    // nothing and returns null.
    if (channel < 0 || channel > 1) return nullptr;
    return audioSourceChannels[channel].get();
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source) source->load(filePath);
    return source;
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath) { backgroundMusic_->load(filePath); }

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    backgroundMusic_->load(filePath);
    // loop true passes -1 to the player and false passes 0.
    backgroundMusic_->setNumberOfLoops(loop ? -1 : 0);
    // The file is loaded and the loop count set even when music is forbidden or muted; only play
    // is skipped. Loading the same path again restarts it from 0 through load's pause and rewind.
    if (willPlayBackgroundMusic_ && !_mute) backgroundMusic_->play();
}

void CDAudioManager::stopBackgroundMusic() {
    if (backgroundMusic_) backgroundMusic_->stop();
}

void CDAudioManager::pauseBackgroundMusic() { backgroundMusic_->pause(); }

void CDAudioManager::resumeBackgroundMusic() {
    if (!willPlayBackgroundMusic_ || _mute) return;
    // Only music that was paused comes back; stopped music stays stopped.
    if (backgroundMusic_->paused()) backgroundMusic_->resume();
}

void CDAudioManager::rewindBackgroundMusic() { backgroundMusic_->rewind(); }

bool CDAudioManager::isBackgroundMusicPlaying() const { return backgroundMusic_->isPlaying(); }

void CDAudioManager::setMute(bool muteValue) {
    if (muteValue == _mute) return;
    _mute = muteValue;
    soundEngine_->setMute(muteValue);
    // Each channel keeps its own volume: muting sets its player to 0 and unmuting restores that
    // volume.
    for (auto& channel : audioSourceChannels) channel->setMute(muteValue);
}

void CDAudioManager::setEnabled(bool enabledValue) {
    if (enabledValue == enabled_) return;
    enabled_ = enabledValue;
    soundEngine_->setEnabled(enabledValue);
    // Disabling pauses and rewinds both channels, so resumeBackgroundMusic cannot continue the
    // music afterwards.
    for (auto& channel : audioSourceChannels) channel->setEnabled(enabledValue);
}

void CDAudioManager::setBackgroundMusicCompletionListener(std::function<void()> selector) {
    backgroundMusicCompletionSelector = std::move(selector);
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource*) {
    // Only channel 0 reports here, since only it has the manager as delegate.
    if (backgroundMusicCompletionSelector) backgroundMusicCompletionSelector();
}

// --- manager: interruptions and application events --------------------------

void CDAudioManager::beginInterruption() { audioSessionInterrupted(); }

void CDAudioManager::endInterruption() { audioSessionResumed(); }

void CDAudioManager::audioSessionInterrupted() {
    // Further interruption calls do nothing until a resume clears the flag.
    if (_interrupted) return;
    _interrupted = true;
    audioSessionSetActive(false);
    // A null current context is what audioSessionResumed and badAlContextHandler check to know the
    // context must be restored.
    if (alcGetCurrentContext()) alcMakeContextCurrent(nullptr);
}

void CDAudioManager::audioSessionResumed() {
    if (!_interrupted) return;
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    // One first attempt plus up to ten retries, each after a 0.5 second wait. A session that never
    // returns costs eleven activation calls and five seconds.
    for (int retry = 0; !active && retry < kReactivationRetries; ++retry) {
        g_sleep(kReactivationWait);
        active = audioSessionSetActive(true);
    }
    // Effects need their context whether or not the session came back.
    if (!alcGetCurrentContext() && soundEngine_) alcMakeContextCurrent(soundEngine_->openALContext());
}

void CDAudioManager::badAlContextHandler() {
    // Reached through kCDN_BadAlContext; it acts only on a context lost to an interruption.
    if (_interrupted && !alcGetCurrentContext()) audioSessionResumed();
}

void CDAudioManager::setResignBehavior(tAudioManagerResignBehavior resignBehavior, bool autoHandle) {
    // Observers are added once. Later calls only change the behaviour, and autoHandle false never
    // removes observers already added.
    if (!_isObservingAppEvents && autoHandle) {
        CDNotificationCenter::addObserver(this, UIApplicationWillResignActiveNotification,
                                          [this] { applicationWillResignActive(); });
        CDNotificationCenter::addObserver(this, UIApplicationDidBecomeActiveNotification,
                                          [this] { applicationDidBecomeActive(); });
        CDNotificationCenter::addObserver(this, UIApplicationWillTerminateNotification,
                                          [this] { applicationWillTerminate(); });
        _isObservingAppEvents = true;
    }
    _resignBehavior = resignBehavior;
}

void CDAudioManager::applicationWillResignActive() {
    _resigned = true;
    // Every behaviour, including doing nothing, drops to the ambient category while inactive;
    // applicationDidBecomeActive restores the mode's category.
    audioSessionSetCategory(AVAudioSessionCategoryAmbient);
    switch (_resignBehavior) {
        case kAMRBStopPlay:
            for (auto& channel : audioSourceChannels) {
                // Only channels playing at this moment are marked for resumption. The others have
                // the mark cleared, so an old mark cannot resume them.
                if (channel->isPlaying()) {
                    channel->setSystemPaused(true);
                    channel->setSystemPauseLocation(channel->audioSourcePlayer()->currentTime());
                } else {
                    channel->setSystemPaused(false);
                }
                channel->stop();
            }
            break;
        case kAMRBStop:
            for (auto& channel : audioSourceChannels) channel->stop();
            break;
        default:
            break;
    }
}

void CDAudioManager::applicationDidBecomeActive() {
    if (!_resigned) return;
    _resigned = false;
    // Re-applies the category and, for mode 2, checks other audio again, which may now forbid
    // music.
    setMode(_mode);
    // If music is now forbidden, no channel resumes and the systemPaused marks stay set.
    if (_resignBehavior == kAMRBStopPlay && willPlayBackgroundMusic_) {
        for (auto& channel : audioSourceChannels) {
            if (channel->systemPaused()) {
                channel->resume();
                channel->setSystemPaused(false);
            }
        }
    }
}

void CDAudioManager::applicationWillTerminate() { stopBackgroundMusic(); }
