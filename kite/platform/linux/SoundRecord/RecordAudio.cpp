#include "kite/platform/linux/SoundRecord/RecordAudio.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "KiteAudio/linux/CDAudioSession.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/SoundRecord/RecordClock.h"

namespace kite {

namespace {

std::string TemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

AudioBytes ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return AudioBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

RecordAudio::RecordAudio() {
    CDAudioSession& session = CDAudioSession::sharedInstance();
    session.setCategory(AVAudioSessionCategoryPlayAndRecord);
    // The phone sends a recording session's sound to the earpiece unless told
    // to use the loudspeaker; a Linux machine has one output and no routes.
    static bool toldNoRoute = false;
    if (!toldNoRoute) {
        toldNoRoute = true;
        CCLog(kLogInfo, "RecordAudio: routing voice to the loudspeaker is not available on Linux");
    }
    session.setActive(true);
}

RecordAudio::~RecordAudio() {
    // The player's source lives in the output's context: drop it first.
    m_avPlayer.reset();
    m_recorder.reset();
}

void RecordAudio::startRecordWrap() {
    m_isRecording = true;
    stopPlay();
    startRecord();
    m_startRecordTime = RecordClockNow();
    m_curAudio.clear();
}

AudioBytes RecordAudio::stopRecordWrap() {
    // A stop without a start since the last one has nothing of its own to
    // give; answering the previous clip would save and report it again.
    if (!m_isRecording) return {};
    m_isRecording = false;
    m_endRecordTime = RecordClockNow();
    const std::string url = stopRecord();
    m_recordSec = m_endRecordTime - m_startRecordTime;
    if (!url.empty()) {
        const AudioBytes recording = ReadWholeFile(url);
        m_curAudio = EncodeWAVEToAMR(recording, 1, 16);
    }
    return m_curAudio;
}

void RecordAudio::startRecord() {
    m_recorder.reset();  // a recording still running ends where it is
    char name[64];
    std::snprintf(name, sizeof name, "%.0f.%s", RecordClockNow() * 1000.0, "caf");
    m_recordedTmpFile = TemporaryFolder() + "/" + name;
    std::printf("Using File called: %s\n", m_recordedTmpFile.c_str());
    m_recorder = VoiceCapture::Create(m_recordedTmpFile);
    if (!m_recorder) {
        if (!m_toldNoInput) {
            m_toldNoInput = true;
            CCLog(kLogWarning,
                  "RecordAudio: voice recording is unavailable on Linux (no capture device, no input source)");
        }
        return;
    }
    std::printf("1\n");
    m_recorder->prepareToRecord();
    std::printf("2\n");
    m_recorder->record();
    std::printf("3\n");
}

std::string RecordAudio::stopRecord() {
    if (!m_recorder) return std::string();
    const std::string url = m_recorder->url();
    m_recorder->stop();
    m_recorder.reset();
    return url;
}

int RecordAudio::getRecordTime() const {
    // Truncated toward zero; a clock that jumped cannot overflow the int.
    if (!(m_recordSec > INT_MIN && m_recordSec < INT_MAX)) return 0;
    return int(m_recordSec);
}

void RecordAudio::play(const AudioBytes& amr) {
    // A clip that ended before the frame loop noticed is not playing any more.
    pumpPlayer();
    if (m_avPlayer) {
        stopPlay();
        return;
    }
    const AudioBytes wav = decodeAmr(amr);
    m_avPlayer = VoicePlayer::createWithData(m_output, wav);
    if (!m_avPlayer) return;
    m_avPlayer->prepareToPlay();
    m_avPlayer->setVolume(1.0f);
    m_avPlayer->play();
}

void RecordAudio::stopPlay() {
    if (!m_avPlayer) return;
    m_avPlayer->stop();
    m_avPlayer.reset();
    sendStatus(1);
}

AudioBytes RecordAudio::decodeAmr(const AudioBytes& amr) {
    if (amr.empty()) return {};
    std::printf("start decode\n");
    AudioBytes wav = DecodeAMRToWAVE(amr);
    std::printf("end decode\n");
    return wav;
}

void RecordAudio::sendStatus(int status) {
    // The player goes before the delegate hears of it, so a delegate that
    // plays the next clip from here starts afresh.
    if (status != 0 && m_avPlayer) {
        m_avPlayer->stop();
        m_avPlayer.reset();
    }
    if (m_delegate) m_delegate->RecordStatus(status);
}

double RecordAudio::getAudioTime(const AudioBytes& audio) { return VoicePlayer::durationOf(audio); }

void RecordAudio::audioPlayerDidFinishPlaying(VoicePlayer*, bool) { sendStatus(1); }

void RecordAudio::audioPlayerDecodeErrorDidOccur(VoicePlayer*) { sendStatus(2); }

void RecordAudio::pumpPlayer() {
    if (!m_avPlayer) return;
    switch (m_avPlayer->poll()) {
        case VoicePlayer::Event::Finished:
            audioPlayerDidFinishPlaying(m_avPlayer.get(), true);
            break;
        case VoicePlayer::Event::DecodeError:
            audioPlayerDecodeErrorDidOccur(m_avPlayer.get());
            break;
        case VoicePlayer::Event::None:
            break;
    }
}

void RecordAudio::pumpEvents() {
    if (m_recorder) m_recorder->pump();
    pumpPlayer();
}

}  // namespace kite
