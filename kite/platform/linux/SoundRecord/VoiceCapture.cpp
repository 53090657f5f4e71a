/*
 * Records 8 kHz mono 16-bit sound into a CAF file, taking samples from an injected input when one
 * is set and from OpenAL's default capture device otherwise. The injected input, a loaded file or
 * a sample callback, sits in one process-wide InjectedInput that VoiceInput's static methods
 * replace and every recorder reads. A recorder runs prepareToRecord (header with an empty data
 * chunk), record (device started, clock noted), pump from the frame loop (samples appended
 * little-endian), then stop, which takes the last samples and patches the data chunk's size. The
 * destructor calls stop, so a recorder dropped mid-recording still finishes its file.
 */
#include "kite/platform/linux/SoundRecord/VoiceCapture.h"

#include <AL/al.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/SoundRecord/RecordClock.h"

namespace kite {

namespace {

// Holds either hasFile with fileSamples or a source; the setters below keep at most one of the
// two.
struct InjectedInput {
    bool hasFile = false;
    std::vector<short> fileSamples;
    VoiceInput::SampleSource source;
};

// A function-local static, so the input exists from first use on and is shared by every recorder.
InjectedInput& Injected() {
    static InjectedInput input;
    return input;
}

// Two seconds of sound waiting in the capture device between pumps.
constexpr ALCsizei kCaptureBufferSamples = 2 * VoiceCapture::kSampleRate;

// Where the size of the data chunk sits, and the padding that puts the first
// sample at byte 4096 as the phone's recorder does.
constexpr uint32_t kFreeChunkBytes = 4016;
// 8 bytes of file header, 12 + 32 of desc, 12 + 4016 of free and 4 for the data tag give 4084; the
// 8-byte size then ends at 4092 and the 4-byte edit count at 4096, where the samples start.
constexpr long kDataSizeOffset = 8 + (12 + 32) + (12 + kFreeChunkBytes) + 4;

void PutBE16(unsigned char* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void PutBE32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

void PutBE64(unsigned char* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (56 - 8 * i));
}

std::vector<unsigned char> CafHeader() {
    // 4084 + 8 + 4 = 4096 zeroed bytes, so every field not set below, the flags and the edit count
    // among them, stays 0.
    std::vector<unsigned char> h(size_t(kDataSizeOffset) + 8 + 4, 0);
    unsigned char* p = h.data();
    std::memcpy(p, "caff", 4);
    PutBE16(p + 4, 1);  // version; flags stay 0
    p += 8;
    std::memcpy(p, "desc", 4);
    PutBE64(p + 4, 32);
    p += 12;
    const double rate = VoiceCapture::kSampleRate;
    uint64_t rateBits;
    // CAF keeps the rate as a 64-bit float; its bit pattern is taken with memcpy and written
    // big-endian like the other fields.
    std::memcpy(&rateBits, &rate, 8);
    PutBE64(p, rateBits);
    std::memcpy(p + 8, "lpcm", 4);
    PutBE32(p + 12, 2);   // little-endian integer samples
    PutBE32(p + 16, 2);   // bytes per packet
    PutBE32(p + 20, 1);   // frames per packet
    PutBE32(p + 24, 1);   // channels
    PutBE32(p + 28, 16);  // bits per channel
    p += 32;
    std::memcpy(p, "free", 4);
    PutBE64(p + 4, kFreeChunkBytes);
    p += 12 + kFreeChunkBytes;
    std::memcpy(p, "data", 4);
    // Sized as holding only its edit count until recording stops, so an
    // unfinished file still reads as a valid, empty recording.
    PutBE64(p + 4, 4);
    return h;
}

// Fills *samples with mono 16-bit sound from the file; on any failure it logs, sets *why when
// given, and leaves *samples untouched.
bool LoadSoundFile(const std::string& path, std::vector<short>* samples, std::string* why) {
    SF_INFO info = {};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        // Not a sound file libsndfile knows: take it as raw 16-bit mono.
        info = {};
        info.samplerate = VoiceCapture::kSampleRate;
        info.channels = 1;
        info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
        f = sf_open(path.c_str(), SFM_READ, &info);
    }
    char text[256];
    if (!f) {
        // sf_strerror with no handle gives the error of the last failed open.
        std::snprintf(text, sizeof text, "cannot read it: %s", sf_strerror(nullptr));
        CCLog(kLogError, "VoiceInput: %s: %s", path.c_str(), text);
        if (why) *why = text;
        return false;
    }
    // Any rate but 8000 Hz is refused rather than resampled, and a frame count of zero or below
    // counts as no sound.
    if (info.samplerate != VoiceCapture::kSampleRate || info.channels < 1 || info.frames <= 0) {
        if (info.frames <= 0)
            std::snprintf(text, sizeof text, "it holds no sound");
        else
            std::snprintf(text, sizeof text, "it has %d Hz, %d channels; the microphone input takes 8000 Hz sound",
                          info.samplerate, info.channels);
        CCLog(kLogError, "VoiceInput: %s: %s", path.c_str(), text);
        if (why) *why = text;
        sf_close(f);
        return false;
    }
    std::vector<short> frames(size_t(info.frames) * size_t(info.channels));
    const sf_count_t got = sf_readf_short(f, frames.data(), info.frames);
    sf_close(f);
    // Sized by the frames actually read, which may be fewer than the file claims; a failed read
    // gives no samples.
    samples->assign(size_t(got > 0 ? got : 0), 0);
    for (size_t i = 0; i < samples->size(); ++i) {
        int sum = 0;
        // Channels are averaged, the integer division truncating toward zero: stereo 100 and -301
        // sum to -201 and give -100.
        for (int c = 0; c < info.channels; ++c) sum += frames[i * size_t(info.channels) + size_t(c)];
        (*samples)[i] = short(sum / info.channels);
    }
    return true;
}

}  // namespace

// ---- the injected input -----------------------------------------------------

bool VoiceInput::SetInputFile(const std::string& path, std::string* why) {
    std::vector<short> samples;
    // Loaded before anything is replaced, so a file that fails leaves the current input as it was.
    if (!LoadSoundFile(path, &samples, why)) return false;
    InjectedInput& in = Injected();
    in.source = nullptr;
    in.fileSamples = std::move(samples);
    in.hasFile = true;
    CCLog(kLogInfo, "VoiceInput: recording from %s (%.2f s)", path.c_str(),
          double(in.fileSamples.size()) / VoiceCapture::kSampleRate);
    return true;
}

void VoiceInput::SetSampleSource(SampleSource source) {
    InjectedInput& in = Injected();
    in.hasFile = false;
    in.fileSamples.clear();
    // An empty function leaves no injected input at all, so the next Create opens the capture
    // device.
    in.source = std::move(source);
}

void VoiceInput::Clear() { Injected() = InjectedInput(); }

bool VoiceInput::HasInjectedInput() { return Injected().hasFile || Injected().source; }

// ---- the recorder -----------------------------------------------------------

std::unique_ptr<VoiceCapture> VoiceCapture::Create(const std::string& path) {
    // No device is opened for an injected input.
    if (VoiceInput::HasInjectedInput()) return std::unique_ptr<VoiceCapture>(new VoiceCapture(path, nullptr));
    // The default capture device, at 8 kHz mono 16-bit with two seconds of buffer; when it cannot
    // be opened there is no recorder.
    ALCdevice* device = alcCaptureOpenDevice(nullptr, kSampleRate, AL_FORMAT_MONO16, kCaptureBufferSamples);
    if (!device) return nullptr;
    return std::unique_ptr<VoiceCapture>(new VoiceCapture(path, device));
}

VoiceCapture::~VoiceCapture() {
    // stop runs first so the last samples are taken from the device before it is closed.
    stop();
    if (m_device) alcCaptureCloseDevice(m_device);
}

bool VoiceCapture::prepareToRecord() {
    // An open file means the header is already written.
    if (m_file) return true;
    m_file = std::fopen(m_path.c_str(), "wb");
    if (!m_file) {
        CCLog(kLogError, "VoiceCapture: cannot create %s: %s", m_path.c_str(), std::strerror(errno));
        return false;
    }
    const std::vector<unsigned char> header = CafHeader();
    if (std::fwrite(header.data(), 1, header.size(), m_file) != header.size()) {
        CCLog(kLogError, "VoiceCapture: cannot write %s: %s", m_path.c_str(), std::strerror(errno));
        // The file stays open with the failure noted, so stop deletes it instead of finishing it.
        m_writeFailed = true;
    }
    return !m_writeFailed;
}

bool VoiceCapture::record() {
    if (m_recording) return true;
    if (!prepareToRecord()) return false;
    if (m_device) alcCaptureStart(m_device);
    // pumpInjected counts the samples due from this moment.
    m_startClock = RecordClockNow();
    m_recording = true;
    return true;
}

void VoiceCapture::pump() {
    if (!m_recording) return;
    if (m_device)
        pumpDevice();
    else
        pumpInjected();
}

void VoiceCapture::pumpInjected() {
    // A clock set forward mid-recording must not fill the disk: no injected
    // recording grows past an hour.
    constexpr double kMaxSeconds = 3600;
    // Samples follow the clock, not the number of pumps: after 0.25 s 2000 samples are due, and a
    // pump that finds 1500 written adds 500.
    const double elapsed = std::min(RecordClockNow() - m_startClock, kMaxSeconds);
    // Zero, a clock that went back, or NaN writes nothing; samples already written are never taken
    // back.
    if (!(elapsed > 0)) return;
    const uint64_t due = uint64_t(std::llround(elapsed * kSampleRate));
    const InjectedInput& in = Injected();
    short chunk[4096];
    while (m_samples < due && !m_writeFailed) {
        // At most 4096 samples a pass, so a long gap is written in pieces through the same buffer.
        const size_t count = size_t(std::min<uint64_t>(due - m_samples, sizeof chunk / sizeof chunk[0]));
        if (in.source) {
            // Zeroed first, so samples the callback leaves unset are silence.
            std::memset(chunk, 0, sizeof chunk);
            in.source(m_samples, chunk, count);
        } else {
            for (size_t i = 0; i < count; ++i) {
                const uint64_t at = m_samples + i;
                chunk[i] = at < in.fileSamples.size() ? in.fileSamples[size_t(at)] : 0;
            }
        }
        append(chunk, count);
    }
}

void VoiceCapture::pumpDevice() {
    ALCint available = 0;
    // Every sample waiting in the device is read, so nothing is left queued toward its two-second
    // limit.
    alcGetIntegerv(m_device, ALC_CAPTURE_SAMPLES, 1, &available);
    if (available <= 0) return;
    std::vector<short> samples(static_cast<size_t>(available));
    alcCaptureSamples(m_device, samples.data(), available);
    append(samples.data(), samples.size());
}

void VoiceCapture::append(const short* samples, size_t count) {
    // Without a file, or after a write failed, samples are still counted, so the count stays in
    // step with the clock.
    if (!m_file || m_writeFailed) {
        m_samples += count;
        return;
    }
    // The file's samples are little-endian whatever the host's order.
    unsigned char bytes[2 * 4096];
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(count - done, sizeof bytes / 2);
        for (size_t i = 0; i < n; ++i) {
            // The sample -2 is 0xFFFE and goes out as the bytes FE FF.
            const uint16_t s = uint16_t(samples[done + i]);
            bytes[2 * i] = uint8_t(s);
            bytes[2 * i + 1] = uint8_t(s >> 8);
        }
        // fwrite counts whole 2-byte items, so a short write shows as fewer than n.
        if (std::fwrite(bytes, 2, n, m_file) != n) {
            CCLog(kLogError, "VoiceCapture: cannot write %s: %s", m_path.c_str(), std::strerror(errno));
            m_writeFailed = true;
            break;
        }
        done += n;
    }
    m_samples += count;
}

void VoiceCapture::stop() {
    if (m_recording) {
        // A last pump before the device stops, so sound up to the stop is kept.
        pump();
        if (m_device) alcCaptureStop(m_device);
        m_recording = false;
    }
    // After the first stop the file is closed and this returns, so the destructor's stop does
    // nothing more.
    if (!m_file) return;
    if (!m_writeFailed) {
        unsigned char size[8];
        // The data chunk's size counts its 4-byte edit count plus 2 bytes a sample: 8000 samples
        // give 16004.
        PutBE64(size, 4 + 2 * m_samples);
        if (std::fseek(m_file, kDataSizeOffset, SEEK_SET) != 0 || std::fwrite(size, 1, 8, m_file) != 8) {
            CCLog(kLogError, "VoiceCapture: cannot finish %s: %s", m_path.c_str(), std::strerror(errno));
            m_writeFailed = true;
        }
    }
    // fclose flushes buffered writes, so a failure may first show here; after an earlier failure
    // it is not logged again.
    if (std::fclose(m_file) != 0 && !m_writeFailed) {
        CCLog(kLogError, "VoiceCapture: cannot finish %s: %s", m_path.c_str(), std::strerror(errno));
        m_writeFailed = true;
    }
    m_file = nullptr;
    // A recording with a hole in it is no recording: leave nothing to encode.
    if (m_writeFailed) std::remove(m_path.c_str());
}

}  // namespace kite
