// The kite client on Linux: opens the client log in the data folder, opens
// the view (headless unless --window), runs a timed frame loop and, when
// asked, writes a screenshot of the last frame. --mic gives voice recording
// a sound file to hear in place of a microphone.
//
//   kite [--data DIR] [--frames N] [--screenshot FILE] [--window] [--mic FILE]
#include "enginesrc/log/_logmodule.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/SoundRecord/VoiceCapture.h"
#include "kite/platform/linux/SoundRecorder.h"
#include "linux/gl/FrameCapture.h"
#include "linux/gl/GLContext.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The log module lives for the whole run; ending it writes out what is still
// buffered in client.log.
class ClientLog {
public:
    explicit ClientLog(const std::string& folder) {
        m_module.Init();
        m_module.SetLogLevel(kite::kLogDebug);
        if (!folder.empty()) kite::CCOpenLog(&m_module, folder.c_str());
    }
    ~ClientLog() {
        m_module.Release();
        kite::CCCloseLog();
    }

private:
    LogModule m_module;
};

int Run(int frames, const std::string& screenshot, const kite::GLContextConfig& config) {
    std::string error;
    auto gl = kite::GLContext::Create(config, &error);
    if (!gl) {
        kite::CCLog(kite::kLogCritical, "kite: cannot open the view: %s", error.c_str());
        std::fprintf(stderr, "kite: cannot open the view: %s\n", error.c_str());
        return 1;
    }
    kite::CCLog(kite::kLogInfo, "kite: view %dx%d, %d frames", gl->Width(), gl->Height(), frames);
    for (int f = 0; f < frames; ++f) {
        glClearColor(0.1f, 0.2f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl->SwapBuffers();
        kite::CCShowPendingMessageBoxes();
        kite::SoundRecorder::PumpEvents();
    }
    kite::SoundRecorder::Free();
    if (!screenshot.empty()) {
        kite::RGBAImage img = kite::CaptureFrame(gl->Width(), gl->Height());
        if (!kite::WritePNG(screenshot, img, &error)) {
            kite::CCLog(kite::kLogError, "kite: %s", error.c_str());
            std::fprintf(stderr, "kite: %s\n", error.c_str());
            return 1;
        }
        kite::CCLog(kite::kLogInfo, "kite: screenshot written to %s", screenshot.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 60;
    std::string screenshot;
    std::string data;
    std::string mic;
    kite::GLContextConfig config;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) screenshot = argv[++i];
        else if (!std::strcmp(argv[i], "--data") && i + 1 < argc) data = argv[++i];
        else if (!std::strcmp(argv[i], "--window")) config.window = true;
        else if (!std::strcmp(argv[i], "--mic") && i + 1 < argc) mic = argv[++i];
    }
    if (data.empty())
        std::fprintf(stderr, "kite: no --data folder given, running without client.log\n");
    ClientLog log(data);
    kite::CCLog(kite::kLogInfo, "kite: starting");
    if (!mic.empty() && !kite::VoiceInput::SetInputFile(mic))
        std::fprintf(stderr, "kite: cannot use %s as the microphone, see client.log\n", mic.c_str());
    const int status = Run(frames, screenshot, config);
    kite::CCLog(kite::kLogInfo, "kite: exiting with status %d", status);
    return status;
}
