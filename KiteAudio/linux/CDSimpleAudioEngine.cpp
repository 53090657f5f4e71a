/*
 * Implements the global SimpleAudioEngine as a thin layer. Music calls go to the audio manager and
 * effect calls go to its sound engine, both reached through file-level pointers set when the
 * single engine is created. Effects are named by path: the buffer manager turns each path into a
 * small sound id, loads the file on first use and recycles the ids of unloaded files. Volumes are
 * clamped before they are set, and mute or enable changes reach the audio manager only when the
 * value differs.
 */
#include "KiteAudio/linux/CDSimpleAudioEngine.h"

#include <algorithm>
#include <mutex>

#include "KiteAudio/linux/CDAudioManager.h"
#include "KiteAudio/linux/CDSoundEngine.h"

namespace {

std::mutex g_engineClassLock;
SimpleAudioEngine* g_sharedEngine = nullptr;
// Set by the constructor and cleared by end(). Every forwarding call assumes it is non-null, so no
// call may follow end() until sharedEngine() builds a new engine.
CDAudioManager* am = nullptr;            // owned by CDAudioManager's class
CDSoundEngine* soundEngine = nullptr;    // owned by the audio manager
CDBufferManager* bufferManager = nullptr;  // owned by the platform engine

// Example: 1.5 becomes 1 and -0.2 becomes 0.
float clampVolume(float volume) {
    volume = std::min(volume, 1.0f);
    return std::max(volume, 0.0f);
}

}  // namespace

// --- buffer manager --------------------------------------------------------

CDBufferManager::CDBufferManager(CDSoundEngine* theSoundEngine) : soundEngine(theSoundEngine) {
    loadedBuffers.reserve(64);
}

// Freed ids come back last-in, first-out: after ids 0, 1 and 2 are taken and 1 is freed, the next
// two requests get 1 and then 3.
int CDBufferManager::_getNextBufferId() {
    if (!freedBuffers.empty()) {
        int id = freedBuffers.back();
        freedBuffers.pop_back();
        return id;
    }
    return nextBufferId++;
}

void CDBufferManager::_freeBufferId(int soundId) { freedBuffers.push_back(soundId); }

// A path that is already mapped returns its id without loading again. A failed load puts its id
// back on the free list and leaves the path unmapped, so the next request tries the file again.
int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    auto it = loadedBuffers.find(filePath);
    if (it != loadedBuffers.end()) return it->second;
    if (!create) return -1;
    int soundId = _getNextBufferId();
    if (!soundEngine->loadBuffer(soundId, filePath)) {
        _freeBufferId(soundId);
        return -1;
    }
    loadedBuffers[filePath] = soundId;
    return soundId;
}

// An unknown path is ignored. The engine slot is emptied before the id is recycled, so a new path
// that reuses the id starts from an empty buffer.
void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
    int soundId = bufferForFile(filePath, false);
    if (soundId == -1) return;
    soundEngine->unloadBuffer(soundId);
    loadedBuffers.erase(filePath);
    _freeBufferId(soundId);
}

// --- platform engine -------------------------------------------------------

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::mutex> lock(g_engineClassLock);
    // Created on first use under the class lock; end() deletes it.
    if (!g_sharedEngine) g_sharedEngine = new SimpleAudioEngine();
    return g_sharedEngine;
}

void SimpleAudioEngine::end() {
    std::lock_guard<std::mutex> lock(g_engineClassLock);
    // Cleared before the manager ends, so no pointer to it outlives it. The engine's destructor
    // then deletes the buffer manager.
    am = nullptr;
    CDAudioManager::end();
    delete g_sharedEngine;
    g_sharedEngine = nullptr;
}

SimpleAudioEngine::SimpleAudioEngine() {
    am = CDAudioManager::sharedManager();
    soundEngine = am->soundEngine();
    bufferManager = new CDBufferManager(soundEngine);
    mute_ = false;
    enabled_ = true;
}

SimpleAudioEngine::~SimpleAudioEngine() {
    delete bufferManager;
    bufferManager = nullptr;
    // The sound engine belongs to the audio manager, so it is only forgotten here, never deleted.
    soundEngine = nullptr;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) { am->preloadBackgroundMusic(filePath); }

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    am->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() { am->stopBackgroundMusic(); }
void SimpleAudioEngine::pauseBackgroundMusic() { am->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { am->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { am->rewindBackgroundMusic(); }
bool SimpleAudioEngine::willPlayBackgroundMusic() const { return am->willPlayBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() const { return am->isBackgroundMusicPlaying(); }

float SimpleAudioEngine::backgroundMusicVolume() const { return am->backgroundMusic()->volume(); }

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    // Clamped here, so the music player only ever receives values from 0 to 1.
    am->backgroundMusic()->setVolume(clampVolume(volume));
}

float SimpleAudioEngine::effectsVolume() const { return soundEngine->masterGain(); }

void SimpleAudioEngine::setEffectsVolume(float volume) { soundEngine->setMasterGain(clampVolume(volume)); }

uint32_t SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

uint32_t SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                       float gain) {
    int soundId = bufferManager->bufferForFile(filePath, true);
    // An unknown or undecodable file reports kPlayResultMuted, the same result as a muted engine.
    if (soundId == -1) return kPlayResultMuted;
    // Every effect plays in group 0, which holds all sources.
    return soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(uint32_t soundId) { soundEngine->stopSound(soundId); }
void SimpleAudioEngine::pauseEffect(uint32_t soundId) { soundEngine->pauseSound(soundId); }
void SimpleAudioEngine::resumeEffect(uint32_t soundId) { soundEngine->resumeSound(soundId); }
void SimpleAudioEngine::pauseAllEffects() { soundEngine->pauseAllSounds(); }
void SimpleAudioEngine::resumeAllEffects() { soundEngine->resumeAllSounds(); }
void SimpleAudioEngine::stopAllEffects() { soundEngine->stopAllSounds(); }

// Loads now so that the first playEffect does not wait on decoding; the returned id is discarded.
void SimpleAudioEngine::preloadEffect(const std::string& filePath) { bufferManager->bufferForFile(filePath, true); }

void SimpleAudioEngine::unloadEffect(const std::string& filePath) { bufferManager->releaseBufferForFile(filePath); }

std::unique_ptr<CDSoundSource> SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    int soundId = bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return nullptr;
    // The caller owns the returned source. It keeps its slot locked out of group 0's selection
    // until released, and it must be released while the sound engine still exists.
    return soundEngine->soundSourceForSound(soundId, 0);
}

void SimpleAudioEngine::setMute(bool muteValue) {
    // Values equal to the current one are not forwarded.
    if (muteValue == mute_) return;
    mute_ = muteValue;
    am->setMute(muteValue);
}

void SimpleAudioEngine::setEnabled(bool enabledValue) {
    if (enabledValue == enabled_) return;
    enabled_ = enabledValue;
    am->setEnabled(enabledValue);
}
