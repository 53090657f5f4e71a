/*
 * Carries the scripts' voice clip calls to one RecordAudio made alongside the service. StopRecord
 * takes the recorded bytes from it, plays them, writes them under a clock-based name in the clip
 * folder and reports the outcome to the stored script handler. PlayRecord and RemoveRecord turn a
 * checked, script-given name into a file in that folder. The service and its recorder are
 * process-wide pointers created and destroyed together. Every member other than PumpEvents and
 * PlatformRecorder uses s_record_audio without a null check, so it relies on Instance having run.
 */
#include "kite/platform/linux/SoundRecorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "enginesrc/common/syspath.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/SoundRecord/RecordAudio.h"
#include "kite/platform/linux/SoundRecord/RecordClock.h"
#include "kite/resource/pathtool.h"
#include "kite/script_support/CCScriptSupport.h"

namespace kite {

namespace {

// Set only by Instance and cleared only by Free, so the two are null or non-null together.
SoundRecorder* s_sound_recorder = nullptr;
RecordAudio* s_record_audio = nullptr;

// The clip folder; empty while no caches folder is set, since a relative
// folder would land wherever the process happens to run.
std::string ClipFolder() {
    const std::string caches = PlatformPaths::GetCachesPath();
    return caches.empty() ? std::string() : PathTool::CombinePath(caches, "record");
}

// Clip names come from scripts and must stay inside the clip folder.
bool ValidClipName(const char* operation, const char* name) {
    // Refuses null, empty, any slash and any ".." anywhere in the name, so "a..b.amr" is refused
    // as well as "../x", while "123.amr" passes.
    if (name && *name && !std::strchr(name, '/') && !std::strstr(name, "..")) return true;
    CCLog(kLogError, "SoundRecorder::%s: clip name \"%s\" refused, it must name a file in the clip folder", operation,
          name ? name : "(null)");
    return false;
}

// Writes a temporary file beside the target and renames it over the target,
// so the clip folder never holds half a clip.
bool WriteAtomically(const std::string& path, const AudioBytes& bytes) {
    const std::string part = path + ".part";
    // O_TRUNC lets a leftover .part from an earlier failed write be overwritten rather than
    // appended to.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried; a short write carries on from where it
        // stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    const bool closed = ::close(fd) == 0;
    if (done != bytes.size() || !closed || std::rename(part.c_str(), path.c_str()) != 0) {
        // errno is saved across remove so that the caller's strerror reports the failing write,
        // close or rename, not the cleanup.
        const int error = errno;
        std::remove(part.c_str());
        errno = error;
        return false;
    }
    return true;
}

AudioBytes ReadClip(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives empty bytes.
    if (!in) return {};
    return AudioBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

SoundRecorder* SoundRecorder::Instance() {
    if (!s_sound_recorder) {
        s_sound_recorder = new SoundRecorder();
        s_record_audio = new RecordAudio();
    }
    return s_sound_recorder;
}

void SoundRecorder::Free() {
    delete s_sound_recorder;
    s_sound_recorder = nullptr;
    delete s_record_audio;
    s_record_audio = nullptr;
}

void SoundRecorder::PumpEvents() {
    if (s_record_audio) s_record_audio->pumpEvents();
}

RecordAudio* SoundRecorder::PlatformRecorder() { return s_record_audio; }

// The handler is released here, so Free also releases it.
SoundRecorder::~SoundRecorder() {
    if (m_nScriptHandler) {
        RemoveScriptHandler(m_nScriptHandler);
        m_nScriptHandler = 0;
    }
}

float SoundRecorder::GetCurSoundLevel() { return 0.0f; }

bool SoundRecorder::StartRecord(int nHandler) {
    // The previous handler is released before the new one is stored, so at most one stays
    // registered.
    if (m_nScriptHandler) {
        RemoveScriptHandler(m_nScriptHandler);
        m_nScriptHandler = 0;
    }
    m_nScriptHandler = nHandler;
    s_record_audio->startRecordWrap();
    return false;
}

bool SoundRecorder::StopRecord() {
    const AudioBytes clip = s_record_audio->stopRecordWrap();
    // A recording that produced nothing returns at once: nothing is played or saved, and the
    // handler is not called.
    if (clip.empty()) return true;
    // The clip is played before the save, so playback starts even when the write later fails.
    s_record_audio->play(clip);
    bool ok = !clip.empty();

    char name[64];
    // The name is the clock reading times 1000, rounded to a whole number: a reading of
    // 700000000.1234 gives "700000000123.amr".
    std::snprintf(name, sizeof name, "%.0f.%s", RecordClockNow() * 1000.0, "amr");
    const std::string folder = ClipFolder();
    if (folder.empty()) {
        CCLog(kLogError, "SoundRecorder::StopRecord: no caches folder is set, clip %s is not saved", name);
        ok = false;
    } else {
        // The folder is created on each save and the result is not checked; a folder that cannot
        // be made shows up as the write failure below.
        SysPath::CreateDir(folder.c_str());
        const std::string path = folder + "/" + name;
        if (!WriteAtomically(path, clip)) {
            CCLog(kLogError, "SoundRecorder::StopRecord: cannot write %s: %s", path.c_str(), std::strerror(errno));
            ok = false;
        }
    }
    // The name is reported even when the save failed, with ok false.
    OnRecordFinish(ok, name, s_record_audio->getRecordTime());
    return true;
}

void SoundRecorder::OnRecordFinish(bool ok, const char* name, int seconds) {
    CallScriptHandler(m_nScriptHandler, "SoundRecorder::OnRecordFinish", "bsi", int(ok), name, seconds);
}

void SoundRecorder::PlayRecord(const char* name) {
    if (!ValidClipName("PlayRecord", name)) return;
    const std::string folder = ClipFolder();
    // With no caches folder, play is handed empty bytes instead of a file's bytes.
    s_record_audio->play(folder.empty() ? AudioBytes() : ReadClip(folder + "/" + name));
}

void SoundRecorder::RemoveRecord(const char* name) {
    if (!ValidClipName("RemoveRecord", name)) return;
    const std::string folder = ClipFolder();
    // remove's result is ignored, so a missing file is no error.
    if (!folder.empty()) std::remove((folder + "/" + name).c_str());
}

}  // namespace kite
