/*
 * Streams a long sound file through one OpenAL source with a small fixed set of buffers:
 * libsndfile decodes chunks of 16-bit frames, and a feeder thread per player unqueues played
 * buffers, refills them and restarts the source if the queue ran dry. Public calls and the feeder
 * share the player's state under mutex_, and every *_locked helper expects that lock held. Looping
 * is done by seeking the decoder back to frame 0. When the queue and the decoder are both spent,
 * the player rewinds and files its serial on a finish list, which pumpEvents hands to delegates on
 * the caller's thread.
 */
#include "KiteAudio/linux/LongAudioPlayer.h"

#include <string.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace {

// Live players by serial, and the finish events waiting for the main thread.
// A serial (not a pointer) names the player in an event, so an event of a
// player destroyed before the pump is simply dropped.
std::mutex g_registryMutex;
// Entries are added by the constructor and erased by the destructor.
std::map<uint64_t, LongAudioPlayer*> g_livePlayers;
std::vector<uint64_t> g_finished;
uint64_t g_nextSerial = 1;

// Returns the current value and then increments it, so each player made in the process gets a
// different serial.
uint64_t takeSerial() {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    return g_nextSerial++;
}

// Gives nullptr for a serial that is no longer registered, i.e. a player already destroyed.
LongAudioPlayer* livePlayer(uint64_t serial) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    auto it = g_livePlayers.find(serial);
    return it == g_livePlayers.end() ? nullptr : it->second;
}

// How often the feeder looks at the queue when nothing wakes it: well under
// one buffer's length, so the queue never runs dry on a steady machine.
constexpr auto kFeederPeriod = std::chrono::milliseconds(10);

}  // namespace

// Gives nullptr when the file won't open, has other than one or two channels or a non-positive
// rate, no context is current, or the OpenAL names can't be made; each such path first releases
// what it had already taken.
std::unique_ptr<LongAudioPlayer> LongAudioPlayer::create(const std::string& path) {
    SF_INFO info;
    memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return nullptr;
    ALCcontext* context = alcGetCurrentContext();
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || !context) {
        sf_close(file);
        return nullptr;
    }
    // Float files are scaled to the full integer range when read as shorts, instead of coming out
    // near silent.
    sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    // Clears any pending error so the check below sees only alGenSources.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        sf_close(file);
        return nullptr;
    }
    ALuint buffers[kBufferCount] = {0};
    alGenBuffers(kBufferCount, buffers);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        sf_close(file);
        return nullptr;
    }
    // Music is not placed in the scene: it stays at the listener.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    // Errors from the property setters are discarded.
    alGetError();
    return std::unique_ptr<LongAudioPlayer>(new LongAudioPlayer(path, file, info, context, source, buffers));
}

// The format is 16-bit because fill_locked reads shorts. The feeder thread is started last, after
// registration, so it never sees a half-built player.
LongAudioPlayer::LongAudioPlayer(const std::string& path, SNDFILE* file, const SF_INFO& info,
                                 ALCcontext* context, ALuint source, const ALuint* buffers)
    : path_(path),
      file_(file),
      info_(info),
      context_(context),
      source_(source),
      format_(info.channels > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16),
      serial_(takeSerial()) {
    for (int i = 0; i < kBufferCount; ++i) {
        buffers_[i] = buffers[i];
        free_.push_back(buffers[i]);
    }
    // One chunk of interleaved shorts: with 2 channels that is 2 × kChunkFrames values.
    scratch_.resize(size_t(kChunkFrames) * size_t(info.channels));
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        g_livePlayers[serial_] = this;
    }
    feeder_ = std::thread(&LongAudioPlayer::feederMain, this);
}

// Unregisters first so pumpEvents and notifyInterruption stop finding this player, then joins the
// feeder so no service pass runs during teardown.
LongAudioPlayer::~LongAudioPlayer() {
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        g_livePlayers.erase(serial_);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    feeder_.join();
    // The names can only be deleted in their own context; when it is not
    // current (an interruption) closing the device frees them.
    if (contextCurrent()) {
        flush_locked();
        alDeleteSources(1, &source_);
        alDeleteBuffers(kBufferCount, buffers_);
        alGetError();
    }
    sf_close(file_);
}

// Holds mutex_ except while waiting; it wakes every kFeederPeriod or on notify, and services only
// while playing with the context current.
void LongAudioPlayer::feederMain() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        if (playing_ && contextCurrent()) service_locked();
        wake_.wait_for(lock, kFeederPeriod);
    }
}

// OpenAL unqueues processed buffers oldest first, which matches the front of queued_; on an error
// the rest stay queued for the next pass.
void LongAudioPlayer::reclaim_locked() {
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !queued_.empty()) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        if (alGetError() != AL_NO_ERROR) break;
        queued_.pop_front();
        free_.push_back(buffer);
    }
}

void LongAudioPlayer::fill_locked() {
    // Two bytes per sample: 1000 stereo frames make 4000 bytes.
    const sf_count_t bytesPerFrame = 2 * info_.channels;
    while (!free_.empty() && !decoderAtEnd_) {
        sf_count_t frames = sf_readf_short(file_, scratch_.data(), kChunkFrames);
        if (frames <= 0) {
            // A pass that gave nothing must not wrap again, or an empty file
            // set to loop forever would spin here.
            if (loopsLeft_ != 0 && framesThisPass_ > 0) {
                if (loopsLeft_ > 0) --loopsLeft_;
                seek_locked(0);
                continue;
            }
            decoderAtEnd_ = true;
            break;
        }
        // The buffer leaves free_ only once it is queued, so after a failure it is still free.
        const ALuint buffer = free_.back();
        alGetError();
        alBufferData(buffer, format_, scratch_.data(), ALsizei(frames * bytesPerFrame), info_.samplerate);
        alSourceQueueBuffers(source_, 1, &buffer);
        if (alGetError() != AL_NO_ERROR) {
            // Lost context: put the frames back and try on the next wake-up.
            sf_seek(file_, readFrame_, SEEK_SET);
            break;
        }
        free_.pop_back();
        // The chunk's start frame and length let currentFrame_locked map a sample offset back to a
        // file frame.
        queued_.push_back({buffer, readFrame_, frames});
        readFrame_ += frames;
        framesThisPass_ += frames;
    }
}

// Reclaiming before filling lets freed buffers be refilled in the same pass. A stopped source with
// an empty queue and the decoder not at its end is left as it is.
void LongAudioPlayer::service_locked() {
    reclaim_locked();
    fill_locked();
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING || state == AL_PAUSED) return;
    if (!queued_.empty())
        alSourcePlay(source_);  // first start, or the queue ran dry and refilled
    else if (decoderAtEnd_)
        finish_locked();
    alGetError();
}

// The decoder position is not touched; callers seek afterwards.
void LongAudioPlayer::flush_locked() {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);  // unqueues everything of a stopped source
    alGetError();
    queued_.clear();
    free_.assign(buffers_, buffers_ + kBufferCount);
}

// Clamps to 0..frames and falls back to 0 if the seek fails. framesThisPass_ starts at frame, so
// after a seek to the very end an empty read still counts as a pass that gave frames and may wrap.
void LongAudioPlayer::seek_locked(sf_count_t frame) {
    frame = std::max<sf_count_t>(0, std::min<sf_count_t>(frame, info_.frames));
    if (sf_seek(file_, frame, SEEK_SET) < 0) {
        frame = 0;
        sf_seek(file_, 0, SEEK_SET);
    }
    readFrame_ = frame;
    framesThisPass_ = frame;
    decoderAtEnd_ = false;
}

// Restoring loopsLeft_ and the start position makes the next play begin afresh. g_registryMutex is
// taken while mutex_ is held.
void LongAudioPlayer::finish_locked() {
    playing_ = false;
    paused_ = false;
    flush_locked();
    seek_locked(0);
    loopsLeft_ = numberOfLoops_;
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_finished.push_back(serial_);
}

// The sample offset counts from the first buffer still queued, processed or not, as queued_ does.
// With a first chunk starting at 9000 holding 1024 frames, a wrapped second chunk starting at 0,
// and offset 1500, the loop yields 0 + 476.
sf_count_t LongAudioPlayer::currentFrame_locked() const {
    if (queued_.empty()) return readFrame_;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state == AL_INITIAL) return queued_.front().startFrame;
    if (state == AL_STOPPED) return readFrame_;  // the queue has played out
    ALint offset = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    alGetError();
    for (const Chunk& c : queued_) {
        if (offset < c.frames) return c.startFrame + offset;
        offset -= ALint(c.frames);
    }
    return readFrame_;
}

// Fills the queue ahead only when idle and does not start the source; false when no context is
// current.
bool LongAudioPlayer::prepareToPlay() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!contextCurrent()) return false;
    if (!playing_ && !paused_) fill_locked();
    return true;
}

// A paused source is simply resumed; otherwise service_locked fills the queue and starts it. The
// feeder is woken after the lock is released.
bool LongAudioPlayer::play() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (playing_) return true;
        if (!contextCurrent()) return false;
        playing_ = true;
        ALint state = AL_STOPPED;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        if (paused_ && state == AL_PAUSED)
            alSourcePlay(source_);
        else
            service_locked();
        paused_ = false;
        alGetError();
    }
    wake_.notify_all();
    return true;
}

// The buffers stay queued, so play resumes at the same sample.
void LongAudioPlayer::pause() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!playing_) return;
    alSourcePause(source_);
    alGetError();
    playing_ = false;
    paused_ = true;
}

// The position is read before flush_locked discards the queue, and the decoder is then seeked
// there, so the next play continues from it.
void LongAudioPlayer::stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    const sf_count_t position = currentFrame_locked();
    flush_locked();
    seek_locked(position);
    playing_ = false;
    paused_ = false;
}

bool LongAudioPlayer::isPlaying() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return playing_;
}

double LongAudioPlayer::currentTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return double(currentFrame_locked()) / double(info_.samplerate);
}

// 2.5 s at 44100 Hz gives frame 110250, clamped by seek_locked; the queue is refilled at once only
// if it was playing.
void LongAudioPlayer::setCurrentTime(double seconds) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool wasPlaying = playing_;
        flush_locked();
        seek_locked(sf_count_t(seconds * double(info_.samplerate)));
        paused_ = false;
        if (wasPlaying && contextCurrent()) service_locked();
    }
    wake_.notify_all();
}

// 441000 frames at 44100 Hz give 10 s.
double LongAudioPlayer::duration() const { return double(info_.frames) / double(info_.samplerate); }

float LongAudioPlayer::volume() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return volume_;
}

// The value is kept so it can be read back without asking OpenAL.
void LongAudioPlayer::setVolume(float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    volume_ = volume;
    alSourcef(source_, AL_GAIN, volume);
    alGetError();
}

int LongAudioPlayer::numberOfLoops() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return numberOfLoops_;
}

// Also resets the remaining count, so a change mid-play restarts the countdown.
void LongAudioPlayer::setNumberOfLoops(int loops) {
    std::lock_guard<std::mutex> lock(mutex_);
    numberOfLoops_ = loops;
    loopsLeft_ = loops;
    // The decoder may have met the end already (a short file, prepared before
    // the loops were set); with loops to come it goes on from the start.
    if (loops != 0 && framesThisPass_ > 0) decoderAtEnd_ = false;
}

// The list is swapped out under the lock so delegates run without holding it.
void LongAudioPlayer::pumpEvents() {
    std::vector<uint64_t> finished;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        finished.swap(g_finished);
    }
    // Looked up one by one: a delegate may destroy players (its own included).
    for (uint64_t serial : finished) {
        LongAudioPlayer* player = livePlayer(serial);
        if (player && player->delegate_) player->delegate_->audioPlayerDidFinishPlaying(player, true);
    }
}

// Serials are taken as a snapshot and each player is looked up again, since a delegate may destroy
// players. When an interruption ends, delegates are told but players are not resumed here.
void LongAudioPlayer::notifyInterruption(bool began) {
    std::vector<uint64_t> serials;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        for (const auto& entry : g_livePlayers) serials.push_back(entry.first);
    }
    for (uint64_t serial : serials) {
        LongAudioPlayer* player = livePlayer(serial);
        if (!player) continue;
        if (began) player->pause();
        if (!player->delegate_) continue;
        if (began)
            player->delegate_->audioPlayerBeginInterruption(player);
        else
            player->delegate_->audioPlayerEndInterruption(player);
    }
}
