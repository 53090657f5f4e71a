/*
 * Implements the KiteAudio::SimpleAudioEngine facade by forwarding each call to the platform's
 * ::SimpleAudioEngine singleton, turning C string paths into std::string. The facade keeps its own
 * lazily created singleton and records the last background music request (path, loop, volume) so
 * lastMusicRequest() can report it. end() deletes the facade and then ends the platform engine.
 */
#include "KiteAudio/SimpleAudioEngine.h"

#include <ctype.h>

#include <string>
#include <typeinfo>

#include "KiteAudio/linux/CDSimpleAudioEngine.h"

namespace KiteAudio {

namespace {

// Created by the first sharedEngine() call and reset to null by end(), so a later sharedEngine()
// builds a fresh one.
SimpleAudioEngine* s_pEngine = nullptr;
// Written by playBackgroundMusic and setBackgroundMusicVolume only; end() leaves it as it was.
SimpleAudioEngine::MusicRequest s_lastMusic;

::SimpleAudioEngine* platform() { return ::SimpleAudioEngine::sharedEngine(); }

// A null path becomes an empty string, because constructing std::string from a null pointer is
// undefined.
std::string pathOf(const char* path) { return path ? std::string(path) : std::string(); }

}  // namespace

// Checked at compile time so that playEffect's result codes pass through unchanged.
static_assert(kPlayResultMuted == ::kPlayResultMuted && kPlayResultNoSource == ::kPlayResultNoSource,
              "the facade's result codes are the sound engine's");

// For each byte, multiplies the hash then XORs in the upper-cased byte, so case is ignored: "a"
// and "A" both give 65. A null or empty key gives 0.
uint32_t getHashCodeByString(const char* key) {
    uint32_t hash = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); p && *p; ++p) {
        hash *= 16777619u;
        hash ^= uint32_t(static_cast<unsigned char>(toupper(*p)));
    }
    return hash;
}

SimpleAudioEngine::SimpleAudioEngine() = default;
SimpleAudioEngine::~SimpleAudioEngine() = default;

// Hashes the dynamic type's name, so the result depends on the compiler's name format.
uint32_t SimpleAudioEngine::getClassTypeInfo() { return getHashCodeByString(typeid(*this).name()); }

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    if (!s_pEngine) s_pEngine = new SimpleAudioEngine();
    return s_pEngine;
}

void SimpleAudioEngine::end() {
    delete s_pEngine;
    s_pEngine = nullptr;
    ::SimpleAudioEngine::end();
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* pszFilePath) {
    platform()->preloadBackgroundMusic(pathOf(pszFilePath));
}

SimpleAudioEngine::MusicRequest SimpleAudioEngine::lastMusicRequest() { return s_lastMusic; }

// Recorded before forwarding, so lastMusicRequest() reports the request even if playback does not
// start.
void SimpleAudioEngine::playBackgroundMusic(const char* pszFilePath, bool bLoop) {
    s_lastMusic.path = pathOf(pszFilePath);
    s_lastMusic.loop = bLoop;
    platform()->playBackgroundMusic(pathOf(pszFilePath), bLoop);
}

// The bool argument is ignored.
void SimpleAudioEngine::stopBackgroundMusic(bool) { platform()->stopBackgroundMusic(); }
void SimpleAudioEngine::pauseBackgroundMusic() { platform()->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { platform()->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { platform()->rewindBackgroundMusic(); }
bool SimpleAudioEngine::willPlayBackgroundMusic() { return platform()->willPlayBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() { return platform()->isBackgroundMusicPlaying(); }
float SimpleAudioEngine::getBackgroundMusicVolume() { return platform()->backgroundMusicVolume(); }
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    s_lastMusic.volume = volume;
    platform()->setBackgroundMusicVolume(volume);
}
float SimpleAudioEngine::getEffectsVolume() { return platform()->effectsVolume(); }
void SimpleAudioEngine::setEffectsVolume(float volume) { platform()->setEffectsVolume(volume); }

unsigned int SimpleAudioEngine::playEffect(const char* pszFilePath, bool bLoop) {
    return platform()->playEffect(pathOf(pszFilePath), bLoop);
}

void SimpleAudioEngine::stopEffect(unsigned int nSoundId) { platform()->stopEffect(nSoundId); }
void SimpleAudioEngine::pauseEffect(unsigned int nSoundId) { platform()->pauseEffect(nSoundId); }
void SimpleAudioEngine::resumeEffect(unsigned int nSoundId) { platform()->resumeEffect(nSoundId); }
void SimpleAudioEngine::pauseAllEffects() { platform()->pauseAllEffects(); }
void SimpleAudioEngine::resumeAllEffects() { platform()->resumeAllEffects(); }
void SimpleAudioEngine::stopAllEffects() { platform()->stopAllEffects(); }
void SimpleAudioEngine::preloadEffect(const char* pszFilePath) { platform()->preloadEffect(pathOf(pszFilePath)); }
void SimpleAudioEngine::unloadEffect(const char* pszFilePath) { platform()->unloadEffect(pathOf(pszFilePath)); }

}  // namespace KiteAudio
