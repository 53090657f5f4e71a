/*
 * Owns one OpenAL device and context, a table of buffers indexed by sound id, and up to
 * CD_SOURCE_LIMIT sources split into source groups. Loading decodes a file and copies its samples
 * into that id's buffer; loading can run on loader threads, so buffer state sits behind
 * _mutexBufferLoad. Playing picks a free source from a group in round-robin order, binds the
 * buffer and returns the source name as the effect id. The listener gain carries the master volume
 * and mute. CDSoundSource wraps one source and keeps it locked out of group selection until it is
 * destroyed.
 */
#include "KiteAudio/linux/CDSoundEngine.h"

#include <stdlib.h>

#include <new>

#include "KiteAudio/linux/CDNotifications.h"
#include "KiteAudio/linux/CDOpenALSupport.h"
#include "kite/platform/CCCommon.h"

namespace {

// Sound ids come one by one from the buffer manager; an id this large can
// only be a mistake, and growing the table to it would take every OpenAL
// buffer the process can make.
constexpr int kBufferIdLimit = 1 << 16;

// Read only while an engine is being constructed, so setMixerSampleRate must be called before the
// engine that should use the rate.
int g_mixerSampleRate = 0;  // 0 = not set: CD_SAMPLE_RATE_DEFAULT

// The optional mixer-rate extension. OpenAL Soft has none, so the lookup
// fails and setting the rate does nothing beyond the context's ALC_FREQUENCY.
typedef ALvoid (*alcMacOSXMixerOutputRateProcPtr)(const ALdouble value);

// The function pointer is looked up once, on the first call, and kept for the rest of the process.
void setMixerOutputRate(ALdouble rate) {
    static alcMacOSXMixerOutputRateProcPtr proc = reinterpret_cast<alcMacOSXMixerOutputRateProcPtr>(
        alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
    if (proc) proc(rate);
}

}  // namespace

void CDSoundEngine::setMixerSampleRate(int sampleRate) { g_mixerSampleRate = sampleRate; }

CDSoundEngine::CDSoundEngine() {
    asynchLoadProgress_ = 0.0f;
    // The slots must exist before _initOpenAL, because _generateBuffers writes the OpenAL names
    // into them.
    bufferTotal = CD_BUFFERS_START;
    _buffers.resize(size_t(bufferTotal));
    if (_initOpenAL()) {
        // One group that holds every source created, so group 0 reaches all of them; sourceTotal_
        // is only known after _initOpenAL.
        const int oneGroup[1] = {sourceTotal_};
        _setUpSourceGroups(oneGroup, 1);
        functioning_ = true;
        // Preset to 1 so that, if reading the listener gain fails, masterGain falls back to 1
        // rather than to an unset value.
        _preMuteGain = 1.0f;
        _preMuteGain = masterGain();
        mute_ = false;
        enabled_ = true;
        // Runs once sources exist and records whether gains read back exactly as they were set.
        _testGetGain();
    } else {
        functioning_ = false;
    }
}

bool CDSoundEngine::_initOpenAL() {
    // Example: with no rate set, 44100 Hz goes both to the mixer hook and to the context's
    // ALC_FREQUENCY.
    const int rate = g_mixerSampleRate > 0 ? g_mixerSampleRate : CD_SAMPLE_RATE_DEFAULT;
    setMixerOutputRate(ALdouble(rate));
    device = alcOpenDevice(nullptr);
    if (!device) {
        kite::CCLog(kite::kLogWarning, "CDSoundEngine: no OpenAL output could be opened, sound stays silent");
        return false;
    }
    const ALCint attributes[] = {ALC_FREQUENCY, rate, 0};
    context = alcCreateContext(device, attributes);
    if (context) {
        alcMakeContextCurrent(context);
        // Buffers and sources are created in whatever context is current, so the new context is
        // made current first.
        _generateBuffers(0, bufferTotal - 1);
        _generateSources();
    }
    // Clears any error left by setup, so the first later check sees only its own call.
    alGetError();
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    kite::CCLog(kite::kLogInfo, "CDSoundEngine: OpenAL output \"%s\" opened at %d Hz with %d sources",
                name ? name : "?", rate, sourceTotal_);
    return true;
}

void CDSoundEngine::_generateSources() {
    sourceTotal_ = 0;
    // Sources are made one at a time up to CD_SOURCE_LIMIT, and the first refusal ends the loop.
    // sourceTotal_ therefore counts only the usable sources, which occupy indices 0 to
    // sourceTotal_-1.
    while (sourceTotal_ < CD_SOURCE_LIMIT) {
        sourceInfo& s = _sources[sourceTotal_];
        alGetError();
        alGenSources(1, &s.sourceId);
        if (alGetError() != AL_NO_ERROR) {
            s.usable = false;
            break;
        }
        // Each new source is tested by detaching it from any buffer; one that refuses is deleted
        // and not counted.
        alSourcei(s.sourceId, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &s.sourceId);
            s.sourceId = 0;
            break;
        }
        s.usable = true;
        s.attachedBufferId = 0;
        ++sourceTotal_;
    }
    // Every slot from the first failure onward is marked unusable.
    for (int i = sourceTotal_; i < CD_SOURCE_LIMIT; ++i) _sources[i].usable = false;
}

void CDSoundEngine::_generateBuffers(int startIndex, int endIndex) {
    // The range is inclusive: (0, 63) fills 64 slots. A slot whose buffer cannot be made keeps
    // name 0 and state CD_BS_FAILED, and lastErrorCode_ keeps only the latest error.
    for (int i = startIndex; i <= endIndex; ++i) {
        alGetError();
        alGenBuffers(1, &_buffers[size_t(i)].bufferId);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            lastErrorCode_ = error;
            _buffers[size_t(i)].bufferId = 0;
            _buffers[size_t(i)].bufferState = CD_BS_FAILED;
        } else {
            _buffers[size_t(i)].bufferState = CD_BS_EMPTY;
        }
    }
}

// The caller holds _mutexBufferLoad. The vector grows first because _generateBuffers writes into
// the new slots, and bufferTotal rises only afterwards, so a failed allocation leaves the count as
// it was.
bool CDSoundEngine::_resizeBuffers_locked(int increment) {
    try {
        _buffers.resize(size_t(bufferTotal + increment));
    } catch (const std::bad_alloc&) {
        return false;
    }
    _generateBuffers(bufferTotal, bufferTotal + increment - 1);
    bufferTotal += increment;
    return true;
}

// Setting 0 and then 0.7 and reading the gain back shows whether this OpenAL reports the gain that
// was set; only an exact 0.7f counts. Source 0 is left at gain 0.7.
void CDSoundEngine::_testGetGain() {
    if (sourceTotal_ < 1) return;
    const ALuint source = _sources[0].sourceId;
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, 0.7f);
    ALfloat readBack = 0.0f;
    alGetSourcef(source, AL_GAIN, &readBack);
    getGainWorks_ = readBack == 0.7f;
    alGetError();
}

CDSoundEngine::~CDSoundEngine() {
    {
        // Loader threads call back into this engine, so each one is joined before any OpenAL
        // object goes away.
        std::lock_guard<std::mutex> lock(_engineLock);
        for (std::thread& t : _loaderThreads)
            if (t.joinable()) t.join();
        _loaderThreads.clear();
    }
    // The sources and buffers can only be deleted in their own context, which
    // may not be current (an unfinished interruption, or a newer engine).
    ALCcontext* previous = alcGetCurrentContext();
    if (context && previous != context) alcMakeContextCurrent(context);
    stopAllSounds();
    _sourceGroups.clear();
    _sourceGroupTotal = 0;
    for (int i = 0; i < sourceTotal_; ++i) {
        // Detached first, because OpenAL refuses to delete a buffer that is still attached to a
        // source.
        alSourcei(_sources[i].sourceId, AL_BUFFER, 0);
        alDeleteSources(1, &_sources[i].sourceId);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) lastErrorCode_ = error;
    }
    for (bufferInfo& b : _buffers)
        if (b.bufferId) alDeleteBuffers(1, &b.bufferId);
    alGetError();
    _buffers.clear();
    if (context) {
        // A context cannot be destroyed while it is current, so the previous context is restored,
        // or none when this engine's context was already current.
        alcMakeContextCurrent(previous != context ? previous : nullptr);
        alcDestroyContext(context);
    }
    // The device closes last, after its only context is gone.
    if (device) alcCloseDevice(device);
}

// --- source groups ---------------------------------------------------------

bool CDSoundEngine::_setUpSourceGroups(const int* definitions, int total) {
    // All checks run before any state changes, so a refused definition leaves the old groups and
    // the playing sounds untouched. Example with 32 sources: {8, 24} passes, while {8, 25} fails
    // at the second size.
    if (total < 0 || (total > 0 && !definitions)) return false;
    // Sizes beyond the existing sources would hand out slots past the source
    // table: refuse the whole definition rather than cut it down silently.
    int sum = 0;
    for (int i = 0; i < total; ++i) {
        if (definitions[i] < 0) return false;
        sum += definitions[i];
        if (sum > sourceTotal_) return false;
    }
    // Built in a local vector and swapped in, so an allocation failure also leaves the old groups
    // in place.
    std::vector<sourceGroup> groups;
    try {
        groups.resize(size_t(total));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Everything stops first, because a playing source may belong to a different group afterwards.
    stopAllSounds();
    int sourceCount = 0;
    for (int g = 0; g < total; ++g) {
        sourceGroup& group = groups[size_t(g)];
        group.totalSources = definitions[g];
        group.sourceStatuses.resize(size_t(definitions[g]));
        // Each status packs a source index into the upper bits and a lock flag into bit 0. With
        // {8, 24}, group 1 slot 0 is source 8, stored as 16, or 17 while locked. Indices run on
        // across groups, so no source appears in two groups.
        for (int i = 0; i < definitions[g]; ++i) group.sourceStatuses[size_t(i)] = (sourceCount++) << 1;
    }
    _sourceGroups.swap(groups);
    _sourceGroupTotal = total;
    return true;
}

bool CDSoundEngine::defineSourceGroups(const int* sourceGroupDefinitions, int total) {
    return _setUpSourceGroups(sourceGroupDefinitions, total);
}

bool CDSoundEngine::defineSourceGroups(const std::vector<int>& sourceGroupDefinitions) {
    return _setUpSourceGroups(sourceGroupDefinitions.data(), int(sourceGroupDefinitions.size()));
}

bool CDSoundEngine::_sourceIsPlaying(ALuint sourceId) const {
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// Round-robin from startIndex: a slot qualifies when it is unlocked and, in a non-interruptible
// group, not playing. Example with 4 slots, startIndex 3 and slot 3 locked: the scan wraps to slot
// 0, returns its source and sets startIndex to 1. A full circle with no match returns
// kPlayResultNoSource cast to int, which callers compare against.
int CDSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId) {
    if (sourceGroupId < 0 || sourceGroupId >= _sourceGroupTotal) return int(kPlayResultNoSource);
    sourceGroup& group = _sourceGroups[size_t(sourceGroupId)];
    // A group without sources (a context that could not be made, or a
    // definition of size 0) has no status to read.
    if (group.totalSources < 1) return int(kPlayResultNoSource);

    int sourceIndex = -1;
    group.currentIndex = group.startIndex;
    for (;;) {
        const int status = group.sourceStatuses[size_t(group.currentIndex)];
        if (!(status & 1)) {
            const int candidate = status >> 1;
            if (!group.nonInterruptible || !_sourceIsPlaying(_sources[candidate].sourceId)) {
                sourceIndex = candidate;
                group.startIndex = group.currentIndex + 1;
                break;
            }
        }
        if (++group.currentIndex >= group.totalSources) group.currentIndex = 0;
        if (group.currentIndex == group.startIndex) break;
    }
    // Choosing the last slot leaves startIndex one past the end, so it wraps to 0 here.
    if (group.startIndex >= group.totalSources) group.startIndex = 0;
    return sourceIndex >= 0 ? sourceIndex : int(kPlayResultNoSource);
}

// Every group is scanned because a status does not record its group; only the flag bit changes.
void CDSoundEngine::_lockSource(int sourceIndex, bool lock) {
    for (sourceGroup& group : _sourceGroups)
        for (int& status : group.sourceStatuses)
            if ((status >> 1) == sourceIndex) status = lock ? (status | 1) : (status & ~1);
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!functioning_ || sourceGroupId < 0 || sourceGroupId >= _sourceGroupTotal) return;
    // Stops every source the group lists, locked ones included.
    for (int status : _sourceGroups[size_t(sourceGroupId)].sourceStatuses)
        alSourceStop(_sources[status >> 1].sourceId);
    alGetError();
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    if (sourceGroupId < 0 || sourceGroupId >= _sourceGroupTotal) return;
    _sourceGroups[size_t(sourceGroupId)].nonInterruptible = isNonInterruptible;
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (sourceGroupId < 0 || sourceGroupId >= _sourceGroupTotal) return;
    _sourceGroups[size_t(sourceGroupId)].enabled = enabled;
    // Disabling also silences what the group is playing; enabling starts nothing.
    if (!enabled) stopSourceGroup(sourceGroupId);
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    if (sourceGroupId < 0 || sourceGroupId >= _sourceGroupTotal) return false;
    return _sourceGroups[size_t(sourceGroupId)].enabled;
}

// --- buffers ---------------------------------------------------------------

bool CDSoundEngine::loadBufferFromData(int soundId, const void* soundData, ALenum format, ALsizei size,
                                       ALsizei freq) {
    // Recursive because this path calls unloadBuffer, which locks again; loader threads and the
    // main thread share the lock.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // Ids at or above kBufferIdLimit (65536) are refused before the table could grow to reach
    // them.
    if (!functioning_ || soundId < 0 || soundId >= kBufferIdLimit) return false;
    if (soundId >= bufferTotal) {
        // The table grows in whole steps of CD_BUFFERS_INCREMENT until it reaches past soundId.
        // With 64 slots and id 100, the increment goes 16, 32, 48, giving 112 slots.
        int increment = CD_BUFFERS_INCREMENT;
        while (bufferTotal + increment <= soundId) increment += CD_BUFFERS_INCREMENT;
        if (!_resizeBuffers_locked(increment)) return false;
    }
    bufferInfo& slot = _buffers[size_t(soundId)];
    // A failed decode marks the slot as failed, so validateBufferId stops reporting the earlier
    // sound in that slot as loaded.
    if (!soundData) {
        slot.bufferState = CD_BS_FAILED;
        return false;
    }
    // A loaded or failed slot first gets a fresh OpenAL buffer that no source holds. If that step
    // fails, unloadBuffer has already marked the slot failed.
    if (slot.bufferState != CD_BS_EMPTY && !unloadBuffer(soundId)) return false;

    alGetError();
    alBufferData(slot.bufferId, format, soundData, size, freq);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        lastErrorCode_ = error;
        slot.bufferState = CD_BS_FAILED;
        return false;
    }
    // Format, size and rate are kept only for the duration and size queries.
    slot.format = format;
    slot.sizeInBytes = size;
    slot.frequencyInHertz = freq;
    slot.bufferState = CD_BS_LOADED;
    return true;
}

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    // Also runs on loader threads. Only loadBufferFromData takes the buffer lock, so decoding one
    // file does not block other loads.
    std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    if (path.empty() || !functioning_) return false;
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei freq = 0;
    void* data = CDGetOpenALAudioData(path.c_str(), &size, &format, &freq);
    // alBufferData copies the samples, so the decoded bytes go at once.
    bool result = loadBufferFromData(soundId, data, format, size, freq);
    free(data);
    return result;
}

// Keeps the slot usable under the same sound id. Sources holding the buffer are stopped and
// detached, the buffer is deleted, and a new empty name is generated in its place.
bool CDSoundEngine::unloadBuffer(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || soundId >= bufferTotal) return false;
    bufferInfo& slot = _buffers[size_t(soundId)];
    if (slot.bufferId != 0) {
        for (int i = 0; i < sourceTotal_; ++i) {
            // attachedBufferId is how the engine knows which sources hold this buffer; a source
            // whose detach fails keeps its record.
            if (_sources[i].attachedBufferId != slot.bufferId) continue;
            alGetError();
            alSourceStop(_sources[i].sourceId);
            alSourcei(_sources[i].sourceId, AL_BUFFER, 0);
            ALenum error = alGetError();
            if (error == AL_NO_ERROR)
                _sources[i].attachedBufferId = 0;
            else
                lastErrorCode_ = error;
        }
    }
    alGetError();
    alDeleteBuffers(1, &slot.bufferId);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        lastErrorCode_ = error;
        // A refused delete marks the slot failed and keeps its current name.
        slot.bufferState = CD_BS_FAILED;
        return false;
    }
    // Zeroed first, so a failed generation leaves name 0 rather than the deleted name.
    slot.bufferId = 0;
    alGenBuffers(1, &slot.bufferId);
    error = alGetError();
    if (error != AL_NO_ERROR) {
        lastErrorCode_ = error;
        slot.bufferState = CD_BS_FAILED;
        return false;
    }
    slot.bufferState = CD_BS_EMPTY;
    return true;
}

// Only CD_BS_LOADED counts; empty and failed slots are treated like ids outside the table.
bool CDSoundEngine::validateBufferId(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return soundId >= 0 && soundId < bufferTotal && _buffers[size_t(soundId)].bufferState == CD_BS_LOADED;
}

float CDSoundEngine::bufferDurationInSeconds(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!validateBufferId(soundId)) return -1.0f;
    const bufferInfo& b = _buffers[size_t(soundId)];
    // Bytes per second of mono 8-bit is the rate itself; each doubling of the
    // frame size halves the time a byte lasts.
    float factor = 0.0f;
    switch (b.format) {
        case AL_FORMAT_MONO8: factor = 1.0f; break;
        case AL_FORMAT_MONO16: factor = 0.5f; break;
        case AL_FORMAT_STEREO8: factor = 0.5f; break;
        case AL_FORMAT_STEREO16: factor = 0.25f; break;
        default: factor = 0.0f; break;
    }
    // Example: 88200 bytes of MONO16 at 44100 Hz give 88200 / 44100 × 0.5 = 1 second; an unknown
    // format gives 0.
    return float(b.sizeInBytes) / float(b.frequencyInHertz) * factor;
}

ALsizei CDSoundEngine::bufferSizeInBytes(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // -1 for any id that validateBufferId rejects.
    return validateBufferId(soundId) ? _buffers[size_t(soundId)].sizeInBytes : -1;
}

ALsizei CDSoundEngine::bufferFrequencyInHertz(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return validateBufferId(soundId) ? _buffers[size_t(soundId)].frequencyInHertz : -1;
}

ALuint CDSoundEngine::_bufferIdForSound(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // 0 for ids outside the table. A failed slot's name is also 0, and setSoundId treats that the
    // same way.
    return soundId >= 0 && soundId < bufferTotal ? _buffers[size_t(soundId)].bufferId : 0;
}

ALuint CDSoundEngine::_sourceIdForIndex(int sourceIndex) const {
    // 0 for an index outside the usable sources.
    return sourceIndex >= 0 && sourceIndex < sourceTotal_ ? _sources[sourceIndex].sourceId : 0;
}

void CDSoundEngine::loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest>& loadRequests) {
    std::lock_guard<std::mutex> lock(_engineLock);
    asynchLoadProgress_ = 0.0f;
    // The requests are copied into the thread, so the caller's vector may go away. Each call
    // starts its own thread, which is kept until the destructor joins it. Progress restarts at 0
    // on each call, even while an earlier load is still running.
    _loaderThreads.emplace_back([requests = loadRequests, this]() {
        CDAsynchBufferLoader loader(requests, this);
        loader.main();
    });
}

void CDAsynchBufferLoader::main() {
    _soundEngine->setAsynchLoadProgress(0.0f);
    if (!_loadRequests.empty()) {
        // Progress rises by an equal share per request, whether or not that load succeeded: three
        // requests step it by about 0.333 each.
        const float increment = 1.0f / float(_loadRequests.size());
        for (const CDBufferLoadRequest& request : _loadRequests) {
            _soundEngine->loadBuffer(request.soundId(), request.filePath());
            _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + increment);
        }
    }
    // Set to exactly 1 at the end, since the summed shares may fall short; an empty list completes
    // at once. The notification is posted from this loader thread.
    _soundEngine->setAsynchLoadProgress(1.0f);
    CDNotificationCenter::postNotification(kCDN_AsynchLoadComplete);
}

// --- playing ---------------------------------------------------------------

ALuint CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop) {
    // A non-functioning or disabled engine, an unloaded sound, or a disabled or unknown group all
    // give kPlayResultMuted. Only a lack of free sources or a refused play gives
    // kPlayResultNoSource.
    if (!functioning_ || !enabled_ || !validateBufferId(soundId) || !sourceGroupEnabled(sourceGroupId))
        return kPlayResultMuted;
    const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == int(kPlayResultNoSource)) return kPlayResultNoSource;

    const ALuint source = _sources[sourceIndex].sourceId;
    const ALuint buffer = _bufferIdForSound(soundId);
    alGetError();
    // A playing source is stopped before its buffer is swapped; in an interruptible group this
    // cuts off whatever sound the source was playing.
    if (_sourceIsPlaying(source)) alSourceStop(source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, gain);
    // Pan becomes the x coordinate of the position, with y and z at 0.
    alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
    // Only the play itself decides: a property OpenAL refused (a gain out of
    // range, say) still leaves a sound worth hearing.
    alGetError();
    alSourcePlay(source);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        lastErrorCode_ = error;
        // Lost context: the audio manager recovers from an interruption that
        // never reported its end.
        if (!alcGetCurrentContext()) CDNotificationCenter::postNotification(kCDN_BadAlContext);
        return kPlayResultNoSource;
    }
    // Recorded only after a successful play, so that unloadBuffer finds this source when the
    // buffer goes. The source name doubles as the effect id.
    _sources[sourceIndex].attachedBufferId = buffer;
    return source;
}

std::unique_ptr<CDSoundSource> CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!functioning_) return nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
        // Only the range is checked, so an empty or failed slot still yields a source.
        if (soundId < 0 || soundId >= bufferTotal) return nullptr;
    }
    const int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == int(kPlayResultNoSource)) return nullptr;
    const ALuint source = _sources[sourceIndex].sourceId;
    // The object exists before the lock is set, so every return after this point unlocks the slot
    // through its destructor.
    std::unique_ptr<CDSoundSource> result(new CDSoundSource(source, sourceIndex, this));
    _lockSource(sourceIndex, true);

    const ALuint buffer = _bufferIdForSound(soundId);
    alGetError();
    if (_sourceIsPlaying(source)) alSourceStop(source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    if (alGetError() != AL_NO_ERROR) return nullptr;  // releasing the object unlocks the slot
    _sources[sourceIndex].attachedBufferId = buffer;
    result->_soundId = soundId;
    // Fresh defaults replace whatever the previous user of the source left behind.
    result->setPitch(1.0f);
    result->setPan(0.0f);
    result->setGain(1.0f);
    result->setLooping(false);
    return result;
}

void CDSoundEngine::stopSound(ALuint sourceId) {
    if (!functioning_) return;
    // Errors, such as an id that names no source, are cleared and ignored.
    alSourceStop(sourceId);
    alGetError();
}

void CDSoundEngine::pauseSound(ALuint sourceId) {
    if (!functioning_) return;
    alSourcePause(sourceId);
    alGetError();
}

void CDSoundEngine::resumeSound(ALuint sourceId) {
    if (!functioning_) return;
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Only a paused sound resumes: a stopped one has finished or was stopped.
    if (state == AL_PAUSED) alSourcePlay(sourceId);
    alGetError();
}

void CDSoundEngine::stopAllSounds() {
    // Covers every source, including those held by sound sources.
    for (int i = 0; i < sourceTotal_; ++i) stopSound(_sources[i].sourceId);
}

void CDSoundEngine::pauseAllSounds() {
    for (int i = 0; i < sourceTotal_; ++i) pauseSound(_sources[i].sourceId);
}

void CDSoundEngine::resumeAllSounds() {
    for (int i = 0; i < sourceTotal_; ++i) resumeSound(_sources[i].sourceId);
}

// --- gain, mute, enable ----------------------------------------------------

float CDSoundEngine::masterGain() const {
    // While the engine is muted or not functioning, the listener holds 0 or nothing, so the
    // remembered gain is reported instead.
    if (mute_ || !functioning_) return _preMuteGain;
    ALfloat gain = _preMuteGain;
    alGetListenerf(AL_GAIN, &gain);
    alGetError();
    return gain;
}

void CDSoundEngine::setMasterGain(float newGainValue) {
    // While muted, only the remembered gain changes, and it is applied at unmute. Example: gain
    // 0.8, setMute(true), setMasterGain(0.5), setMute(false) leaves the listener at 0.5.
    if (mute_ || !functioning_) {
        _preMuteGain = newGainValue;
        return;
    }
    alListenerf(AL_GAIN, newGainValue);
    alGetError();
}

void CDSoundEngine::setMute(bool newMuteValue) {
    if (newMuteValue) {
        // Read before mute_ is set, so the first mute stores the live gain; a repeated mute reads
        // the stored value back and keeps it.
        _preMuteGain = masterGain();
        mute_ = true;
        if (functioning_) alListenerf(AL_GAIN, 0.0f);
    } else if (mute_) {
        // Unmuting an engine that is not muted would bring back a stale gain.
        mute_ = false;
        if (functioning_) alListenerf(AL_GAIN, _preMuteGain);
    }
    alGetError();
}

void CDSoundEngine::setEnabled(bool enabledValue) {
    enabled_ = enabledValue;
    // Disabling stops every source, and playSound returns kPlayResultMuted until the engine is
    // enabled again.
    if (!enabled_) stopAllSounds();
}

// --- sound source ----------------------------------------------------------

CDSoundSource::CDSoundSource(ALuint soundSourceId, int sourceIndex, CDSoundEngine* engine)
    : _sourceId(soundSourceId), _sourceIndex(sourceIndex), _engine(engine) {
    // Starts as the source's current gain.
    _preMuteGain = gain();
}

// Clears the lock bit so group selection can hand this source out again; the engine must outlive
// this object.
CDSoundSource::~CDSoundSource() { _engine->_lockSource(_sourceIndex, false); }

bool CDSoundSource::play() {
    // A disabled source refuses to play. A refused play with no current context posts
    // kCDN_BadAlContext, as playSound does.
    if (!enabled_) return false;
    alGetError();
    alSourcePlay(_sourceId);
    lastError_ = alGetError();
    if (lastError_ != AL_NO_ERROR) {
        if (!alcGetCurrentContext()) CDNotificationCenter::postNotification(kCDN_BadAlContext);
        return false;
    }
    return true;
}

bool CDSoundSource::stop() {
    alGetError();
    alSourceStop(_sourceId);
    lastError_ = alGetError();
    return lastError_ == AL_NO_ERROR;
}

bool CDSoundSource::pause() {
    alGetError();
    alSourcePause(_sourceId);
    lastError_ = alGetError();
    return lastError_ == AL_NO_ERROR;
}

bool CDSoundSource::rewind() {
    alGetError();
    alSourceRewind(_sourceId);
    lastError_ = alGetError();
    return lastError_ == AL_NO_ERROR;
}

bool CDSoundSource::isPlaying() {
    ALint state = 0;
    alGetError();
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    lastError_ = alGetError();
    return state == AL_PLAYING;
}

float CDSoundSource::pitch() {
    // Starts at 1, so a failed read reports normal pitch.
    ALfloat value = 1.0f;
    alGetError();
    alGetSourcef(_sourceId, AL_PITCH, &value);
    lastError_ = alGetError();
    return value;
}

void CDSoundSource::setPitch(float newPitchValue) {
    alGetError();
    alSourcef(_sourceId, AL_PITCH, newPitchValue);
    lastError_ = alGetError();
}

float CDSoundSource::pan() {
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetError();
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    lastError_ = alGetError();
    // Only the x coordinate is reported, matching how setPan stores it.
    return x;
}

void CDSoundSource::setPan(float newPanValue) {
    alGetError();
    alSource3f(_sourceId, AL_POSITION, newPanValue, 0.0f, 0.0f);
    lastError_ = alGetError();
}

float CDSoundSource::gain() {
    // While muted the real gain is 0, so the remembered gain is reported.
    if (mute_) return _preMuteGain;
    ALfloat value = 0.0f;
    alGetError();
    alGetSourcef(_sourceId, AL_GAIN, &value);
    lastError_ = alGetError();
    return value;
}

void CDSoundSource::setGain(float newGainValue) {
    // A gain set while muted is stored and applied at unmute.
    if (mute_) {
        _preMuteGain = newGainValue;
        return;
    }
    alGetError();
    alSourcef(_sourceId, AL_GAIN, newGainValue);
    lastError_ = alGetError();
}

bool CDSoundSource::looping() {
    ALint value = AL_FALSE;
    alGetError();
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    lastError_ = alGetError();
    return value == AL_TRUE;
}

void CDSoundSource::setLooping(bool newLoopingValue) {
    alGetError();
    alSourcei(_sourceId, AL_LOOPING, newLoopingValue ? AL_TRUE : AL_FALSE);
    lastError_ = alGetError();
}

void CDSoundSource::setSoundId(int newSoundId) {
    // Negative ids and ids whose slot has no OpenAL name are ignored, leaving the old sound bound.
    // _attachBuffer is called only when OpenAL accepts the new binding.
    if (newSoundId < 0) return;
    const ALuint buffer = _engine->_bufferIdForSound(newSoundId);
    if (!buffer) return;  // outside the engine's table
    _soundId = newSoundId;
    alGetError();
    alSourcei(_sourceId, AL_BUFFER, ALint(buffer));
    lastError_ = alGetError();
    if (lastError_ == AL_NO_ERROR) _engine->_attachBuffer(_sourceIndex, buffer);
}

// -1 when the sound is not loaded.
float CDSoundSource::durationInSeconds() const { return _engine->bufferDurationInSeconds(_soundId); }

void CDSoundSource::setMute(bool newMuteValue) {
    // Works like the engine's mute but on this source's own gain. A repeated mute keeps the first
    // stored gain, because gain() returns the stored value while muted.
    if (newMuteValue) {
        _preMuteGain = gain();
        mute_ = true;
        alSourcef(_sourceId, AL_GAIN, 0.0f);
    } else if (mute_) {
        mute_ = false;
        alSourcef(_sourceId, AL_GAIN, _preMuteGain);
    }
    alGetError();
}

void CDSoundSource::setEnabled(bool enabledValue) {
    enabled_ = enabledValue;
    // Disabling stops the source; enabling restarts nothing.
    if (!enabled_) stop();
}
