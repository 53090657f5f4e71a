// The host's voice recorder. It records 8 kHz mono 16-bit PCM into a CAF file
// laid out as the phone's recorder writes one, so the clip codec reads the
// same bytes on Linux as on the device:
//
//   "caff" version 1, flags 0
//   "desc" 32 bytes   rate, 'lpcm', little-endian integer, 2 bytes a frame
//   "free" padding    so that the samples begin at byte 4096
//   "data" edit count (4 bytes, 0), then the samples
//   (chunk sizes are 64-bit big-endian; data's is written when recording stops)
//
// Where the samples come from, first match wins:
//   1. an injected input: a sound file (`kite --mic FILE`) or a sample
//      callback set by tests. It yields 8,000 samples for every second of the
//      recorder clock (RecordClock.h), so a recording is as long as the clock
//      says (up to an hour); past the end of a file it yields silence, as a
//      microphone does once the speaker stops. An explicit input wins over a
//      microphone.
//   2. OpenAL Soft's default capture device.
// With neither there is no recorder. OpenAL Soft's null and wave backends
// have no capture device, so headless runs and tests record from an
// injected input.
//
// Samples are pulled by pump(), which the host's frame loop calls through
// SoundRecorder::PumpEvents. The capture device holds two seconds, so a loop
// that stalls longer than that loses sound. Main thread only.
#pragma once

#include <AL/alc.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace kite {

class VoiceInput {
public:
    // Fills `count` samples of 8 kHz mono sound, the first of which is the
    // recording's sample number `firstSample`.
    using SampleSource = std::function<void(uint64_t firstSample, short* out, size_t count)>;

    // Loads the file whole as the injected input: any sound file libsndfile
    // reads, at 8,000 Hz (channels are mixed down), else raw 16-bit
    // little-endian mono PCM. False, with a log line and the input unchanged,
    // when it cannot be read, is empty, or has another rate; *why (when
    // given) then says which, as the log line does.
    static bool SetInputFile(const std::string& path, std::string* why = nullptr);
    // Replaces any input file; nullptr removes the callback.
    static void SetSampleSource(SampleSource source);
    // No injected input any more.
    static void Clear();
    static bool HasInjectedInput();
};

class VoiceCapture {
public:
    static constexpr int kSampleRate = 8000;

    // A recorder into the file at `path`, or nullptr when there is no input
    // (nothing is then written).
    static std::unique_ptr<VoiceCapture> Create(const std::string& path);
    ~VoiceCapture();
    VoiceCapture(const VoiceCapture&) = delete;
    VoiceCapture& operator=(const VoiceCapture&) = delete;

    // Creates the file with its header; false (logged) when it cannot.
    bool prepareToRecord();
    // Starts taking samples; false when the file or the device is not ready.
    bool record();
    // Moves the samples that came in since the last call to the file.
    void pump();
    // Takes the last samples, finishes the file and closes it.
    void stop();

    const std::string& url() const { return m_path; }
    bool fromCaptureDevice() const { return m_device != nullptr; }
    bool isRecording() const { return m_recording; }

private:
    VoiceCapture(const std::string& path, ALCdevice* device) : m_path(path), m_device(device) {}
    void pumpInjected();
    void pumpDevice();
    void append(const short* samples, size_t count);

    const std::string m_path;
    ALCdevice* m_device;  // null for an injected input
    FILE* m_file = nullptr;
    bool m_recording = false;
    bool m_writeFailed = false;
    double m_startClock = 0.0;
    uint64_t m_samples = 0;  // samples written so far
};

}  // namespace kite
