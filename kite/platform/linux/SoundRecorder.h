// SoundRecorder: the scripts' voice-clip service. Scripts record a short clip
// from the microphone, keep it as an AMR file, play it back and delete it.
//
// Clips live in the folder "record" below the caches folder (PlatformPaths)
// and are named by the milliseconds since 1 January 2001 UTC at the moment of
// saving, "<ms>.amr"; scripts pass and receive that file name only. A
// finished recording is played back at once and reported to the one script
// handler given to StartRecord, as "SoundRecorder::OnRecordFinish" with
// (ok, file name, whole seconds). The handler stays registered until the
// next StartRecord or Free.
//
// On Linux the microphone is an injected input or OpenAL Soft's capture
// device, and clips play through OpenAL Soft (see SoundRecord/RecordAudio.h).
// The host's frame loop calls PumpEvents. Main thread only.
#pragma once

namespace kite {

class RecordAudio;

class SoundRecorder {
public:
    // The service, made with its platform recorder on first call.
    static SoundRecorder* Instance();
    // Ends the service: its handler is released and the platform recorder
    // goes; the next Instance starts afresh.
    static void Free();
    // Frame loop: moves recorded sound along and reports the end of
    // playback. Nothing without an instance.
    static void PumpEvents();
    // The platform recorder of the instance, or null.
    static RecordAudio* PlatformRecorder();

    // There is no level meter: always 0.
    float GetCurSoundLevel();
    // Replaces the handler (the previous one is released), stops a playing
    // clip and starts recording. Always false.
    bool StartRecord(int nHandler);
    // Ends the recording; a clip that came out of it is played, saved and
    // reported. Always true.
    bool StopRecord();
    void OnRecordFinish(bool ok, const char* name, int seconds);
    // Plays the stored clip, or stops the clip that is playing instead.
    // Names holding "/" or ".." are refused (logged).
    void PlayRecord(const char* name);
    // Deletes the stored clip; a missing one is no error. Names holding "/"
    // or ".." are refused (logged).
    void RemoveRecord(const char* name);

private:
    SoundRecorder() = default;
    ~SoundRecorder();
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    int m_nScriptHandler = 0;
};

}  // namespace kite
