// The music file player of the Linux host: plays one file from disk on an
// OpenAL source of its own (outside the sound engine's 32), in the OpenAL
// context that is current when the player is created.
//
// A feeder thread decodes the file with libsndfile (which recognises a file by
// its content, whatever its extension) into a short queue of OpenAL buffers,
// so music is never held whole in memory. The finish callback is queued by
// the feeder and delivered on the main thread by pumpEvents(), which the
// host's frame loop calls. Everything else is main-thread only.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>
#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LongAudioPlayer;

class LongAudioPlayerDelegate {
public:
    virtual ~LongAudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(LongAudioPlayer* player, bool successfully) = 0;
    virtual void audioPlayerBeginInterruption(LongAudioPlayer* player) = 0;
    virtual void audioPlayerEndInterruption(LongAudioPlayer* player) = 0;
};

class LongAudioPlayer {
public:
    // nullptr when the file cannot be decoded, has more than 2 channels, or no
    // OpenAL context is current.
    static std::unique_ptr<LongAudioPlayer> create(const std::string& path);
    ~LongAudioPlayer();
    LongAudioPlayer(const LongAudioPlayer&) = delete;
    LongAudioPlayer& operator=(const LongAudioPlayer&) = delete;

    // Decodes the first buffers so that play starts at once.
    bool prepareToPlay();
    bool play();
    void pause();
    // Stops and keeps the position; play goes on from there.
    void stop();
    bool isPlaying() const;
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const;
    float volume() const;
    void setVolume(float volume);
    // -1 repeats until stopped, 0 plays once, n plays n + 1 times.
    int numberOfLoops() const;
    void setNumberOfLoops(int loops);
    void setDelegate(LongAudioPlayerDelegate* delegate) { delegate_ = delegate; }
    const std::string& path() const { return path_; }

    // Main thread: delivers the finish callbacks queued since the last call.
    static void pumpEvents();
    // Main thread: an interruption began (every player pauses, as the sound
    // would be taken away) or ended; each player's delegate is told.
    static void notifyInterruption(bool began);

private:
    // Buffers in flight and their size: about 0.4 s at 44.1 kHz, enough to
    // ride out a late feeder wake-up without holding much of the file.
    static constexpr int kBufferCount = 4;
    static constexpr int kChunkFrames = 4096;

    struct Chunk {
        ALuint buffer;
        sf_count_t startFrame;
        sf_count_t frames;
    };

    LongAudioPlayer(const std::string& path, SNDFILE* file, const SF_INFO& info, ALCcontext* context,
                    ALuint source, const ALuint* buffers);
    void feederMain();
    void service_locked();
    void reclaim_locked();
    void fill_locked();
    void flush_locked();
    void seek_locked(sf_count_t frame);
    void finish_locked();
    sf_count_t currentFrame_locked() const;
    bool contextCurrent() const { return alcGetCurrentContext() == context_; }

    const std::string path_;
    SNDFILE* const file_;
    const SF_INFO info_;
    ALCcontext* const context_;
    const ALuint source_;
    ALuint buffers_[kBufferCount];
    const ALenum format_;
    const uint64_t serial_;
    LongAudioPlayerDelegate* delegate_ = nullptr;

    // Shared with the feeder thread.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    bool playing_ = false;       // asked to play and not yet finished, paused or stopped
    bool paused_ = false;        // the source is held in AL_PAUSED
    bool decoderAtEnd_ = false;  // no more frames will be queued (loops used up)
    int numberOfLoops_ = 0;
    int loopsLeft_ = 0;
    float volume_ = 1.0f;
    sf_count_t readFrame_ = 0;        // next frame the decoder delivers
    sf_count_t framesThisPass_ = 0;   // frames read since the last wrap to the start
    std::deque<Chunk> queued_;
    std::vector<ALuint> free_;
    std::vector<short> scratch_;
    std::thread feeder_;
};
