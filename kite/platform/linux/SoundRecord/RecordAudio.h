// RecordAudio: the voice recorder's platform side. It records 8 kHz mono
// 16-bit PCM into a temporary CAF file (VoiceCapture), encodes the recording
// to an AMR clip, and plays clips by decoding them to WAV (VoicePlayer).
//
// On Linux the recording comes from an injected input or OpenAL Soft's
// capture device (see VoiceCapture.h); with neither, a recording yields
// nothing. The audio session's loudspeaker route does not exist here. The
// host's frame loop must call pumpEvents, which moves captured sound to the
// file and reports the end of playback. Temporary recordings are named by the
// recorder clock (RecordClock.h) and stay in $TMPDIR (else /tmp).
//
// Console lines (standard output) mark the steps: "Using File called: ...",
// "1", "2", "3" while a recording starts, "start decode" / "end decode"
// around decoding for playback. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "kite/platform/linux/SoundRecord/AmrFileCodec.h"
#include "kite/platform/linux/SoundRecord/VoiceCapture.h"
#include "kite/platform/linux/SoundRecord/VoicePlayer.h"

namespace kite {

// Told how playback went: 1 it ended or was stopped, 2 the clip could not be
// played.
class RecordAudioDelegate {
public:
    virtual ~RecordAudioDelegate() = default;
    virtual void RecordStatus(int status) = 0;
};

class RecordAudio {
public:
    // Sets the audio session to play-and-record and activates it.
    RecordAudio();
    ~RecordAudio();
    RecordAudio(const RecordAudio&) = delete;
    RecordAudio& operator=(const RecordAudio&) = delete;

    // Stops a playing clip and starts a new recording.
    void startRecordWrap();
    // Ends the recording and answers its clip; empty when nothing was
    // recorded, or when no recording was started since the last stop.
    AudioBytes stopRecordWrap();
    void startRecord();
    // The temporary file of the recording just stopped; empty without one.
    std::string stopRecord();
    // The last recording's length in whole seconds, truncated.
    int getRecordTime() const;

    // Plays the clip, or stops the clip that is playing instead.
    void play(const AudioBytes& amr);
    void stopPlay();
    AudioBytes decodeAmr(const AudioBytes& amr);
    void sendStatus(int status);
    // The length in seconds of audio the player takes (WAV); 0 otherwise.
    static double getAudioTime(const AudioBytes& audio);

    RecordAudioDelegate* delegate() const { return m_delegate; }
    void setDelegate(RecordAudioDelegate* delegate) { m_delegate = delegate; }

    void audioPlayerDidFinishPlaying(VoicePlayer* player, bool successfully);
    void audioPlayerDecodeErrorDidOccur(VoicePlayer* player);

    // Frame loop: captured sound to the file, endings of playback reported.
    void pumpEvents();
    bool isRecording() const { return m_isRecording; }
    bool isPlaying() const { return m_avPlayer && m_avPlayer->isPlaying(); }

private:
    void pumpPlayer();

    std::unique_ptr<VoiceCapture> m_recorder;
    std::string m_recordedTmpFile;
    VoiceOutput m_output;  // outlives the player
    std::unique_ptr<VoicePlayer> m_avPlayer;
    bool m_isRecording = false;
    AudioBytes m_curAudio;
    RecordAudioDelegate* m_delegate = nullptr;
    double m_startRecordTime = 0.0;
    double m_endRecordTime = 0.0;
    double m_recordSec = 0.0;
    bool m_toldNoInput = false;
};

}  // namespace kite
