/*
 * Plays WAV clips through OpenAL. VoiceOutput opens the default output device and a context on
 * first use and, after a failure, does not try again. createWithData checks the clip with
 * ParseWave, makes a source and a buffer in the output's context and keeps the samples;
 * prepareToPlay moves them into the buffer, play starts the source, and poll turns a failed start
 * or a source that stopped into one event. Every OpenAL call runs with the output's context
 * current for this thread through ThreadContext; the define before the includes makes alext.h
 * declare those thread-context functions.
 */
#define AL_ALEXT_PROTOTYPES
#include "kite/platform/linux/SoundRecord/VoicePlayer.h"

#include <AL/alext.h>

#include <cstring>

#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// Makes a context current for this thread alone while it lives.
class ThreadContext {
public:
    // The thread's previous context is saved and put back when this goes out of scope, so each
    // call leaves the thread's context as it found it.
    explicit ThreadContext(ALCcontext* context) : m_previous(alcGetThreadContext()) { alcSetThreadContext(context); }
    ~ThreadContext() { alcSetThreadContext(m_previous); }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

private:
    ALCcontext* const m_previous;
};

uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// What ParseWave finds: the OpenAL format, the rate, where the samples are and how long they play.
struct Wave {
    ALenum format = 0;
    ALsizei rate = 0;
    size_t offset = 0;  // of the samples
    size_t bytes = 0;   // whole frames only
    double duration = 0;
};

// RIFF/WAVE in memory: "RIFF" size "WAVE", then chunks of type(4) size(4 LE)
// padded to even length. Sizes are checked against the bytes present, never
// believed.
bool ParseWave(const AudioBytes& wav, Wave* out) {
    const size_t n = wav.size();
    const unsigned char* d = wav.data();
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return false;
    unsigned tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFmt = false, haveData = false;
    size_t dataOffset = 0, dataBytes = 0;
    // Stops once both chunks are found or fewer than 8 bytes are left for a chunk header.
    for (size_t pos = 12; !(haveFmt && haveData) && n - pos >= 8;) {
        const size_t size = le32(d + pos + 4);
        const size_t body = pos + 8;
        // Compared with what is left after the header, which cannot overflow as body + size could.
        if (size > n - body) return false;
        if (std::memcmp(d + pos, "fmt ", 4) == 0) {
            // The fmt body needs 16 bytes to hold the tag, channels, rate and bits at bytes 0, 2,
            // 4 and 14.
            if (size < 16) return false;
            tag = le16(d + body);
            channels = le16(d + body + 2);
            rate = le32(d + body + 4);
            bits = le16(d + body + 14);
            haveFmt = true;
        } else if (std::memcmp(d + pos, "data", 4) == 0) {
            dataOffset = body;
            dataBytes = size;
            haveData = true;
        }
        // Odd sizes take a pad byte: a chunk of 5 bytes whose body starts at 44 puts the next
        // chunk at 50.
        pos = body + size + (size & 1);
        if (pos > n) break;
    }
    // Only integer PCM (tag 1), mono or stereo, 8 or 16 bits is taken.
    if (!haveFmt || !haveData || tag != 1 || channels < 1 || channels > 2 || (bits != 8 && bits != 16)) return false;
    if (rate == 0 || rate > 192000) return false;
    const size_t frameBytes = channels * bits / 8;
    // A partial last frame is dropped: 321 bytes of mono 16-bit give 160 frames, 320 bytes.
    const size_t frames = dataBytes / frameBytes;
    // The byte count must fit the ALsizei given to alBufferData.
    if (frames == 0 || frames * frameBytes > size_t(INT32_MAX)) return false;
    out->format = bits == 16 ? (channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16)
                             : (channels == 2 ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8);
    out->rate = ALsizei(rate);
    out->offset = dataOffset;
    out->bytes = frames * frameBytes;
    out->duration = double(frames) / rate;
    return true;
}

}  // namespace

// ---- the output ---------------------------------------------------------------

VoiceOutput::~VoiceOutput() {
    if (m_context) {
        // A context still current on this thread is released before it is destroyed.
        if (alcGetThreadContext() == m_context) alcSetThreadContext(nullptr);
        alcDestroyContext(m_context);
    }
    if (m_device) alcCloseDevice(m_device);
}

bool VoiceOutput::open() {
    if (m_context) return true;
    // A failed open is remembered, so the warning is logged once and later clips fail at once.
    if (m_failed) return false;
    m_device = alcOpenDevice(nullptr);
    if (m_device) m_context = alcCreateContext(m_device, nullptr);
    if (!m_context) {
        if (m_device) alcCloseDevice(m_device);
        m_device = nullptr;
        m_failed = true;
        CCLog(kLogWarning, "VoicePlayer: no OpenAL output could be opened, voice clips stay silent");
        return false;
    }
    return true;
}

// ---- the player ---------------------------------------------------------------

double VoicePlayer::durationOf(const AudioBytes& wav) {
    Wave w;
    return ParseWave(wav, &w) ? w.duration : 0.0;
}

std::unique_ptr<VoicePlayer> VoicePlayer::createWithData(VoiceOutput& output, const AudioBytes& wav) {
    Wave w;
    if (!ParseWave(wav, &w) || !output.open()) return nullptr;
    ThreadContext current(output.context());
    // Clears earlier errors, so each check below sees only the call before it.
    alGetError();
    ALuint source = 0, buffer = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return nullptr;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        return nullptr;
    }
    // A voice is not placed in the scene: it stays at the listener.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    // With rolloff 0 and the source at the listener, distance never lowers the volume.
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alGetError();
    const auto first = wav.begin() + std::ptrdiff_t(w.offset);
    // Only the samples, in whole frames, are copied, to be uploaded in prepareToPlay.
    AudioBytes pcm(first, first + std::ptrdiff_t(w.bytes));
    return std::unique_ptr<VoicePlayer>(
        new VoicePlayer(output.context(), source, buffer, std::move(pcm), w.format, w.rate, w.duration));
}

VoicePlayer::~VoicePlayer() {
    ThreadContext current(m_context);
    alSourceStop(m_source);
    // The buffer is detached before it is deleted, since OpenAL will not delete a buffer a source
    // still uses.
    alSourcei(m_source, AL_BUFFER, 0);
    alDeleteSources(1, &m_source);
    alDeleteBuffers(1, &m_buffer);
    alGetError();
}

bool VoicePlayer::prepareToPlay() {
    if (m_prepared) return true;
    ThreadContext current(m_context);
    alGetError();
    alBufferData(m_buffer, m_format, m_pcm.data(), ALsizei(m_pcm.size()), m_rate);
    alSourcei(m_source, AL_BUFFER, ALint(m_buffer));
    // On failure the copy is kept and m_prepared stays false, so a later call tries again.
    if (alGetError() != AL_NO_ERROR) return false;
    // OpenAL holds its own copy once the buffer is filled, so this one is freed.
    m_pcm = AudioBytes();
    m_prepared = true;
    return true;
}

void VoicePlayer::setVolume(float volume) {
    ThreadContext current(m_context);
    alSourcef(m_source, AL_GAIN, volume);
    alGetError();
}

bool VoicePlayer::play() {
    if (!prepareToPlay()) {
        // The next poll reports this once as DecodeError.
        m_playFailed = true;
        return false;
    }
    ThreadContext current(m_context);
    alGetError();
    alSourcePlay(m_source);
    if (alGetError() != AL_NO_ERROR) {
        m_playFailed = true;
        return false;
    }
    m_started = true;
    return true;
}

void VoicePlayer::stop() {
    ThreadContext current(m_context);
    alSourceStop(m_source);
    alGetError();
    // A stopped player no longer counts as started, so poll does not report Finished for it.
    m_started = false;
}

bool VoicePlayer::isPlaying() const {
    // Before play, or after stop, the source state is not asked.
    if (!m_started) return false;
    ThreadContext current(m_context);
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

VoicePlayer::Event VoicePlayer::poll() {
    // A failed start is reported first and only once.
    if (m_playFailed) {
        m_playFailed = false;
        return Event::DecodeError;
    }
    // Any state but AL_PLAYING after a start, paused or stopped, counts as the end and is reported
    // once.
    if (m_started && !isPlaying()) {
        m_started = false;
        return Event::Finished;
    }
    return Event::None;
}

}  // namespace kite
