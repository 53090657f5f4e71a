// The voice clip player of the Linux host: plays one WAV file held in memory,
// once, on an OpenAL source of its own.
//
// Voice clips play through an OpenAL output of their own (VoiceOutput), apart
// from the sound engine's, as the phone plays them through a system player
// apart from the game's sound. Every call makes that output's context current
// for the calling thread only (ALC_EXT_thread_local_context) and puts the
// previous one back, so the sound engine's process-wide context, which its
// loader thread also uses, is never disturbed.
//
// The player takes little-endian linear PCM of 8 or 16 bits, one or two
// channels; any other bytes make no player. How playback ended is learnt by
// poll(), which the recorder calls from the host's frame loop. Main thread
// only.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <memory>

#include "kite/platform/linux/SoundRecord/AmrFileCodec.h"

namespace kite {

class VoiceOutput {
public:
    VoiceOutput() = default;
    ~VoiceOutput();
    VoiceOutput(const VoiceOutput&) = delete;
    VoiceOutput& operator=(const VoiceOutput&) = delete;

    // Opens the default output on first use; false, logged once, when none
    // opens.
    bool open();
    ALCcontext* context() const { return m_context; }

private:
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    bool m_failed = false;
};

class VoicePlayer {
public:
    enum class Event { None, Finished, DecodeError };

    // A player of the WAV bytes, or nullptr when they are not a WAV file it
    // takes or no output opens.
    static std::unique_ptr<VoicePlayer> createWithData(VoiceOutput& output, const AudioBytes& wav);
    // The length in seconds of the WAV bytes; 0 when they are not a WAV file
    // the player takes.
    static double durationOf(const AudioBytes& wav);
    ~VoicePlayer();
    VoicePlayer(const VoicePlayer&) = delete;
    VoicePlayer& operator=(const VoicePlayer&) = delete;

    // Hands the samples to OpenAL; play does it when it has not been done.
    bool prepareToPlay();
    void setVolume(float volume);
    // False, and a DecodeError from the next poll, when OpenAL refuses.
    bool play();
    void stop();
    bool isPlaying() const;
    double duration() const { return m_duration; }
    // What happened since play: each ending is answered once.
    Event poll();

private:
    VoicePlayer(ALCcontext* context, ALuint source, ALuint buffer, AudioBytes pcm, ALenum format, ALsizei rate,
                double duration)
        : m_context(context),
          m_source(source),
          m_buffer(buffer),
          m_pcm(std::move(pcm)),
          m_format(format),
          m_rate(rate),
          m_duration(duration) {}

    ALCcontext* const m_context;
    const ALuint m_source;
    const ALuint m_buffer;
    AudioBytes m_pcm;  // until prepareToPlay hands it over
    const ALenum m_format;
    const ALsizei m_rate;
    const double m_duration;
    bool m_prepared = false;
    bool m_started = false;    // playing, or ended and not yet polled
    bool m_playFailed = false; // not yet polled
};

}  // namespace kite
