// The kite client on Linux: starts the engine on an empty scene and runs the
// director's frame loop at 60 Hz on the view (headless unless --window).
//
//   kite --frames N --data DIR [--trace-services K] [--screenshot FILE] [--window] [--mic FILE]
//
// DIR is the resource root; the client log is DIR/client.log. After N drawn
// frames the client (optionally) writes a screenshot of the last frame and
// ends the director; the next tick purges it, which ends the view and with it
// the frame loop. --trace-services K prints, for each of the first K drawn
// frames, the engine services the scheduler ticked at the system priority, in
// call order. --mic gives voice recording a sound file to hear in place of a
// microphone. The last line is `frames=<drawn> dt_mean_ms=<mean frame time>`.
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

#include "kite/CCConfiguration.h"
#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/doubles/Record.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/SoundRecord/VoiceCapture.h"
#include "kite/platform/linux/SoundRecorder.h"
#include "linux/CCApplication.h"
#include "linux/CCDirectorCaller.h"
#include "linux/CCEGLView.h"
#include "linux/gl/FrameCapture.h"

namespace {

struct Options {
    int frames = 60;
    int traceServices = 0;
    std::string data;
    std::string screenshot;
    std::string mic;
    kite::GLContextConfig view;
};

struct RunState {
    const Options* options = nullptr;
    kite::CCDirector* director = nullptr;  // never touched once `ended`
    bool ended = false;
    unsigned int drawn = 0;
    double dtSum = 0;
    std::string services;  // system-priority targets of the current tick
    int status = 0;
};

// The class name of an object as the type information gives it, without
// its namespace.
std::string ClassName(kite::CCObject* object) {
    const char* mangled = typeid(*object).name();
    int error = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &error);
    std::string name = error == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

void TraceService(kite::CCObject* target, int priority, void* user) {
    auto* state = static_cast<RunState*>(user);
    if (priority != kite::kCCPrioritySystem || static_cast<int>(state->drawn) >= state->options->traceServices)
        return;
    if (!state->services.empty()) state->services += ' ';
    state->services += ClassName(target);
}

bool WriteScreenshot(const std::string& path, kite::CCEGLView* view) {
    kite::GLContext* gl = view ? view->getContext() : nullptr;
    if (!gl) return false;
    std::string error;
    kite::RGBAImage image = kite::CaptureFrame(gl->Width(), gl->Height());
    if (!kite::WritePNG(path, image, &error)) {
        kite::CCLog(kite::kLogError, "kite: %s", error.c_str());
        std::fprintf(stderr, "kite: %s\n", error.c_str());
        return false;
    }
    kite::CCLog(kite::kLogInfo, "kite: screenshot written to %s", path.c_str());
    return true;
}

// Runs after every tick while the loop goes on.
void AfterTick(void* user) {
    auto* state = static_cast<RunState*>(user);
    if (state->ended) return;
    // Recording results are handed to scripts on the main thread, here.
    kite::SoundRecorder::PumpEvents();
    kite::CCDirector* director = state->director;
    unsigned int frames = director->getTotalFrames();
    if (frames != state->drawn) {
        state->drawn = frames;
        state->dtSum += director->getDeltaTime();
        if (static_cast<int>(frames) <= state->options->traceServices)
            std::printf("tick %u: %s\n", frames, state->services.c_str());
        state->services.clear();
    }
    kite::CCEGLView* view = director->getOpenGLView();
    bool closed = view && view->getContext() && view->getContext()->IsWindowed() && !view->getContext()->PumpEvents();
    if (static_cast<int>(frames) >= state->options->frames || closed) {
        if (!state->options->screenshot.empty() && !WriteScreenshot(state->options->screenshot, view))
            state->status = 1;
        // The next tick purges the director; nothing may reach it after this.
        director->end();
        state->ended = true;
    }
}

bool Parse(int argc, char** argv, Options* out) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (!std::strcmp(arg, "--frames") && hasValue)
            out->frames = std::atoi(argv[++i]);
        else if (!std::strcmp(arg, "--data") && hasValue)
            out->data = argv[++i];
        else if (!std::strcmp(arg, "--trace-services") && hasValue)
            out->traceServices = std::atoi(argv[++i]);
        else if (!std::strcmp(arg, "--screenshot") && hasValue)
            out->screenshot = argv[++i];
        else if (!std::strcmp(arg, "--mic") && hasValue)
            out->mic = argv[++i];
        else if (!std::strcmp(arg, "--window"))
            out->view.window = true;
        else {
            std::fprintf(stderr, "kite: unknown or incomplete option %s\n", arg);
            return false;
        }
    }
    if (out->frames < 1) {
        std::fprintf(stderr, "kite: --frames needs a positive count\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, &options)) {
        std::fprintf(stderr, "usage: kite --frames N --data DIR [--trace-services K] [--screenshot FILE] [--window] [--mic FILE]\n");
        return 2;
    }
    if (options.data.empty()) std::fprintf(stderr, "kite: no --data folder given, running without client.log\n");

    // The stand-in services would otherwise record every call of the run.
    kite::doubles::SetRecording(false);

    kite::CCApplication::sharedApplication()->setDataFolder(options.data);
    kite::CCDirector* director = kite::CCDirector::sharedDirector();
    if (!options.data.empty()) kite::CCOpenLog(director->GetLogMoule(), options.data.c_str());
    kite::CCLog(kite::kLogInfo, "kite: %s", kite::kiteVersion());
    if (!options.mic.empty() && !kite::VoiceInput::SetInputFile(options.mic))
        std::fprintf(stderr, "kite: cannot use %s as the microphone, see client.log\n", options.mic.c_str());

    std::string error;
    kite::CCEGLView* view = kite::CCEGLView::create(options.view, &error);
    if (!view) {
        kite::CCLog(kite::kLogCritical, "kite: cannot open the view: %s", error.c_str());
        std::fprintf(stderr, "kite: cannot open the view: %s\n", error.c_str());
        director->end();
        director->mainLoop();
        return 1;
    }
    director->setOpenGLView(view);
    kite::CCConfiguration::sharedConfiguration();

    RunState state;
    state.options = &options;
    state.director = director;
    if (options.traceServices > 0) director->getScheduler()->setUpdateObserver(TraceService, &state);

    director->runWithScene(kite::CCScene::create());
    kite::CCDirectorCaller::sharedDirectorCaller()->runLoop(AfterTick, &state);

    kite::SoundRecorder::Free();
    double meanMs = state.drawn ? state.dtSum / state.drawn * 1000.0 : 0.0;
    std::printf("frames=%u dt_mean_ms=%.1f\n", state.drawn, meanMs);
    return state.status;
}
