// Constants shared by the audio layer: play result codes, table sizes and the
// names of the notifications it posts.
#pragma once

#include <stdint.h>

// An effect id is the OpenAL name of the source that plays it. Two values
// that OpenAL never hands out as source names are reserved as failures.
constexpr uint32_t kPlayResultMuted = 0xfeedbab;     // nothing played: muted, not loaded, group off
constexpr uint32_t kPlayResultNoSource = 0xfeedfac;  // no free source, or OpenAL refused to play

// Sources are created once at start; 32 is enough for a busy battle scene
// and stays below every OpenAL implementation's per-context limit.
constexpr int CD_SOURCE_LIMIT = 32;
// Sound ids are small integers; the table starts with 64 slots and grows in
// steps of 16 so that a large id costs few idle OpenAL buffers.
constexpr int CD_BUFFERS_START = 64;
constexpr int CD_BUFFERS_INCREMENT = 16;
constexpr int CD_SAMPLE_RATE_DEFAULT = 44100;

// Buffer slot states.
enum { CD_BS_EMPTY = 0, CD_BS_LOADED = 1, CD_BS_FAILED = 2 };

// Notification names (CDNotificationCenter).
extern const char* const kCDN_AudioManagerInitialised;
extern const char* const kCDN_BadAlContext;
extern const char* const kCDN_AsynchLoadComplete;
extern const char* const UIApplicationWillResignActiveNotification;
extern const char* const UIApplicationDidBecomeActiveNotification;
extern const char* const UIApplicationWillTerminateNotification;

// Anything whose sound can be muted and switched off as a whole: the sound
// engine, a sound source, a long audio source, the audio manager and an
// interrupt target group.
class CDAudioInterruptProtocol {
public:
    virtual ~CDAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool muteValue) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabledValue) = 0;
};
