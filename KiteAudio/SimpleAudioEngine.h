// The audio interface the rest of the engine sees: one background music
// track and short sound effects, with a volume for each.
//
// The facade holds no state: every call goes to the platform engine of the
// same name (KiteAudio/linux/CDSimpleAudioEngine.h). Paths are passed on as
// they are; relative ones are found in the bundle folder. Failures are never
// raised or logged: an effect that cannot be loaded or played returns one of
// the reserved ids below, music that cannot be opened stays silent.
// Main thread only.
#pragma once

#include <stdint.h>

#include <string>

namespace KiteAudio {

// Effect ids that name no source.
constexpr unsigned int kPlayResultMuted = 0xfeedbab;     // muted, not loadable, group off
constexpr unsigned int kPlayResultNoSource = 0xfeedfac;  // no source free, or OpenAL refused

class TypeInfo {
public:
    virtual ~TypeInfo() = default;
    virtual uint32_t getClassTypeInfo() = 0;
};

// The hash of a type name: h = h * 16777619 (mod 2^32), then h ^= the
// upper-case form of each byte, in order, from h = 0.
uint32_t getHashCodeByString(const char* key);

class SimpleAudioEngine : public TypeInfo {
public:
    SimpleAudioEngine();
    ~SimpleAudioEngine() override;

    uint32_t getClassTypeInfo() override;

    static SimpleAudioEngine* sharedEngine();
    // Drops the instance and everything behind it (device included); the
    // next sharedEngine() starts afresh.
    static void end();

    void preloadBackgroundMusic(const char* pszFilePath);
    void playBackgroundMusic(const char* pszFilePath, bool bLoop = false);
    // The flag is not used: the track stays loaded either way.
    void stopBackgroundMusic(bool bReleaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);  // clamped to 0..1
    float getEffectsVolume();
    void setEffectsVolume(float volume);  // clamped to 0..1

    // Loads the file on its first use (on this thread), then plays it at
    // pitch 1, centre, full gain. The id names the playing source.
    unsigned int playEffect(const char* pszFilePath, bool bLoop = false);
    void stopEffect(unsigned int nSoundId);
    void pauseEffect(unsigned int nSoundId);
    void resumeEffect(unsigned int nSoundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const char* pszFilePath);
    void unloadEffect(const char* pszFilePath);

    // What the facade was last asked to play as music, and the music volume
    // last set through it, for tests that check which track a caller chose;
    // ("", false, 1) until then. Unchanged by end().
    struct MusicRequest {
        std::string path;
        bool loop = false;
        float volume = 1.0f;
    };
    static MusicRequest lastMusicRequest();
};

}  // namespace KiteAudio
