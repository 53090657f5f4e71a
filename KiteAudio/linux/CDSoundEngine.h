// The OpenAL sound engine: short sounds decoded once into OpenAL buffers and
// played on a fixed set of at most 32 sources.
//
// Sound ids are indices into a growable buffer table. Sources are shared out
// between source groups; a play looks for a source in its group, rotating
// from where the last search stopped, so an interruptible group cuts off its
// oldest sound when every source is busy, and a non-interruptible group only
// takes a source that is not playing. An effect id is the OpenAL name of the
// source that plays it, so it reaches whatever that source plays later.
//
// Main thread only, except buffer loading, which holds the buffer-load lock
// because CDAsynchBufferLoader loads on a thread of its own. Failures are never
// raised or logged: they show as a result code or silence, and OpenAL errors
// are kept in lastErrorCode(). On Linux the mixer-rate extension does not
// exist, so the rate is only asked of the device when the context is made.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KiteAudio/linux/CDConfig.h"

class CDSoundSource;

struct sourceInfo {
    bool usable = false;
    ALuint sourceId = 0;
    ALuint attachedBufferId = 0;  // last buffer this engine attached, 0 = none
};

struct bufferInfo {
    ALuint bufferId = 0;
    int bufferState = CD_BS_EMPTY;
    ALenum format = 0;
    ALsizei sizeInBytes = 0;
    ALsizei frequencyInHertz = 0;
};

// Each status is a source slot index shifted left by one; bit 0 is set while
// a CDSoundSource holds the slot, so plays of the group pass it by.
struct sourceGroup {
    int startIndex = 0;
    int currentIndex = 0;
    int totalSources = 0;
    bool enabled = true;
    bool nonInterruptible = false;
    std::vector<int> sourceStatuses;
};

class CDBufferLoadRequest {
public:
    CDBufferLoadRequest(int soundId, const std::string& filePath) : soundId_(soundId), filePath_(filePath) {}
    int soundId() const { return soundId_; }
    const std::string& filePath() const { return filePath_; }

private:
    int soundId_;
    std::string filePath_;
};

class CDSoundEngine : public CDAudioInterruptProtocol {
public:
    // The mixer rate for engines created from now on.
    static void setMixerSampleRate(int sampleRate);

    CDSoundEngine();
    ~CDSoundEngine() override;
    CDSoundEngine(const CDSoundEngine&) = delete;
    CDSoundEngine& operator=(const CDSoundEngine&) = delete;

    // Stops every sound and gives the group sizes, in order, consecutive
    // source slots. Refused (false, old groups kept) when a size is negative
    // or the sizes add up to more than the sources that exist.
    bool defineSourceGroups(const std::vector<int>& sourceGroupDefinitions);
    bool defineSourceGroups(const int* sourceGroupDefinitions, int total);
    int sourceGroupTotal() const { return _sourceGroupTotal; }
    int sourceTotal() const { return sourceTotal_; }

    // Copies the bytes into the sound id's buffer, growing the table as needed.
    bool loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size, ALsizei freq);
    // Resolves and decodes the file, then loads it.
    bool loadBuffer(int soundId, const std::string& filePath);
    // Loads on a thread of its own; progress in asynchLoadProgress(), then
    // "kCDN_AsynchLoadComplete" is posted from that thread.
    void loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest>& loadRequests);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    ALsizei bufferSizeInBytes(int soundId) const;
    ALsizei bufferFrequencyInHertz(int soundId) const;

    // The source name that plays the sound, or kPlayResultMuted / kPlayResultNoSource.
    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    // A source of the group held for the caller until the object is destroyed
    // (which must happen before the engine goes); nullptr when none is free.
    std::unique_ptr<CDSoundSource> soundSourceForSound(int soundId, int sourceGroupId);

    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    void stopSourceGroup(int sourceGroupId);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;

    float masterGain() const;
    void setMasterGain(float newGainValue);
    bool mute() const override { return mute_; }
    void setMute(bool newMuteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;

    ALCcontext* openALContext() const { return context; }
    ALenum lastErrorCode() const { return lastErrorCode_; }
    bool functioning() const { return functioning_; }
    bool getGainWorks() const { return getGainWorks_; }
    float asynchLoadProgress() const { return asynchLoadProgress_; }
    void setAsynchLoadProgress(float progress) { asynchLoadProgress_ = progress; }

    // Used by CDSoundSource.
    ALuint _sourceIdForIndex(int sourceIndex) const;
    ALuint _bufferIdForSound(int soundId) const;
    void _attachBuffer(int sourceIndex, ALuint bufferId) { _sources[sourceIndex].attachedBufferId = bufferId; }
    void _lockSource(int sourceIndex, bool lock);

private:
    bool _initOpenAL();
    void _generateSources();
    void _generateBuffers(int startIndex, int endIndex);
    bool _resizeBuffers_locked(int increment);
    bool _setUpSourceGroups(const int* definitions, int total);
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    void _testGetGain();
    bool _sourceIsPlaying(ALuint sourceId) const;

    sourceInfo _sources[CD_SOURCE_LIMIT];
    bool getGainWorks_ = false;
    int sourceTotal_ = 0;
    std::vector<bufferInfo> _buffers;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int bufferTotal = 0;
    ALenum lastErrorCode_ = AL_NO_ERROR;
    // Held while a buffer is filled or emptied: the asynchronous loader fills
    // buffers from its own thread. Recursive because loading unloads first.
    mutable std::recursive_mutex _mutexBufferLoad;
    std::mutex _engineLock;  // guards the loader threads list
    std::vector<std::thread> _loaderThreads;
    int _sourceGroupTotal = 0;
    std::vector<sourceGroup> _sourceGroups;
    std::atomic<float> asynchLoadProgress_{0.0f};
    bool functioning_ = false;
    float _preMuteGain = 1.0f;
    bool mute_ = false;
    bool enabled_ = true;
};

// One source of the engine, held for a caller that wants to steer it.
class CDSoundSource : public CDAudioInterruptProtocol {
public:
    CDSoundSource(ALuint soundSourceId, int sourceIndex, CDSoundEngine* engine);
    ~CDSoundSource() override;
    CDSoundSource(const CDSoundSource&) = delete;
    CDSoundSource& operator=(const CDSoundSource&) = delete;

    bool play();
    bool stop();
    bool pause();
    bool rewind();
    bool isPlaying();
    float pitch();
    void setPitch(float newPitchValue);
    float pan();
    void setPan(float newPanValue);
    float gain();
    void setGain(float newGainValue);
    bool looping();
    void setLooping(bool newLoopingValue);
    int soundId() const { return _soundId; }
    void setSoundId(int newSoundId);
    float durationInSeconds() const;
    bool mute() const override { return mute_; }
    void setMute(bool newMuteValue) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabledValue) override;
    ALenum lastError() const { return lastError_; }
    ALuint sourceId() const { return _sourceId; }

private:
    friend class CDSoundEngine;
    ALuint _sourceId;
    int _sourceIndex;
    int _soundId = -1;
    CDSoundEngine* _engine;
    bool enabled_ = true;
    bool mute_ = false;
    float _preMuteGain = 1.0f;
    ALenum lastError_ = AL_NO_ERROR;
};

// Loads a list of requests in order on a thread of its own (see
// CDSoundEngine::loadBuffersAsynchronously), adding 1/n to the engine's
// progress after each, then setting it to 1 and posting "kCDN_AsynchLoadComplete".
class CDAsynchBufferLoader {
public:
    CDAsynchBufferLoader(const std::vector<CDBufferLoadRequest>& loadRequests, CDSoundEngine* theSoundEngine)
        : _loadRequests(loadRequests), _soundEngine(theSoundEngine) {}
    void main();

private:
    std::vector<CDBufferLoadRequest> _loadRequests;
    CDSoundEngine* _soundEngine;
};
