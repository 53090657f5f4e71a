// The platform side of the simple audio engine: music through the audio
// manager, effects through the sound engine, and the buffer manager that
// maps effect paths to the sound ids of loaded buffers.
//
// This SimpleAudioEngine lives in the global namespace; the engine's callers
// use the facade KiteAudio::SimpleAudioEngine, which forwards here.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "KiteAudio/linux/CDConfig.h"

class CDSoundEngine;
class CDSoundSource;

// Paths are keys as exact text: "sfx/a.wav" and "sfx//a.wav" are two sounds.
class CDBufferManager {
public:
    explicit CDBufferManager(CDSoundEngine* theSoundEngine);

    // The path's sound id, loading the file when create is true and the path
    // is new; -1 when not loaded (or the load failed).
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

private:
    // A freed id is reused before a new one is taken, so ids stay small.
    int _getNextBufferId();
    void _freeBufferId(int soundId);

    CDSoundEngine* soundEngine;  // not owned
    std::unordered_map<std::string, int> loadedBuffers;
    std::vector<int> freedBuffers;
    int nextBufferId = 0;
};

class SimpleAudioEngine : public CDAudioInterruptProtocol {
public:
    static SimpleAudioEngine* sharedEngine();
    static void end();

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic() const;
    bool isBackgroundMusicPlaying() const;
    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);  // clamped to 0..1
    float effectsVolume() const;
    void setEffectsVolume(float volume);  // clamped to 0..1

    uint32_t playEffect(const std::string& filePath, bool loop);
    uint32_t playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(uint32_t soundId);
    void pauseEffect(uint32_t soundId);
    void resumeEffect(uint32_t soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);
    // A source bound to the file's buffer, held until released (before end()).
    std::unique_ptr<CDSoundSource> soundSourceForFile(const std::string& filePath);

    bool mute() const override { return mute_; }
    void setMute(bool muteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

private:
    SimpleAudioEngine();
    ~SimpleAudioEngine() override;

    bool mute_ = false;
    bool enabled_ = true;
};
