#include <string>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/doubles/StandIns.h"
#include "kite/resource/CCResService.h"
#include "kite/support/CCTime.h"
#include "linux/gl/FrameCapture.h"
#include "linux/gl/GLContext.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_view.h"
#include "tools/kite_fx/fx_case.h"
#include "tools/tool_usage.h"

namespace kite_fx {

using namespace kite;

namespace {

const int kWidth = 960;
const int kHeight = 640;
// One frame of a 60 Hz display, in microseconds.
const int kFrameMicros = 16667;

}  // namespace

// Every argument must look like an option. --trace takes no value, while --frames, --out and the
// caller's extra option read the next argument, with OptionValue moving i past it. A repeated
// option overwrites the earlier one, and "--frames 0" fails the 1 to 100000 range.
bool ParseCaseOptions(int argc, char** argv, CaseOptions* options, std::string* error, const char* extra,
                      std::string* extraValue) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i])) {
            *error = kite_tools::Unexpected(argv[i]);
            return false;
        }
        if (arg == "--trace") {
            options->trace = true;
            continue;
        }
        const bool isExtra = extra && arg == extra;
        if (arg != "--frames" && arg != "--out" && !isExtra) {
            *error = kite_tools::Unexpected(argv[i]);
            return false;
        }
        const char* value = kite_tools::OptionValue(argc, argv, &i);
        if (!value) {
            *error = arg + " needs a value";
            return false;
        }
        if (isExtra) {
            *extraValue = value;
        } else if (arg == "--out") {
            options->out = value;
        } else if (!kite_tools::ParseInt(value, 1, 100000, &options->frames)) {
            *error = std::string("--frames wants a count from 1 to 100000, not '") + value + "'";
            return false;
        }
    }
    return true;
}

FxDirector::FxDirector() = default;

FxDirector::~FxDirector() { End(); }

bool FxDirector::Start(std::string* error) {
    GLContextConfig config;
    config.width = kWidth;
    config.height = kHeight;
    m_context = GLContext::Create(config, error);
    if (!m_context) return false;
    // Wall time moves only when a frame says so; the process clock stands.
    m_clock.reset(new test::FakeClock());
    doubles::SetRecording(false);
    // The services the client's launch registers.
    ResService::RegisterWithDirector();
    doubles::RegisterStandIns();
    m_pDirector = CCDirector::sharedDirector();
    m_pDirector->setContentScaleFactor(1.0f);
    m_pDirector->setOpenGLView(new test::SizedTestView(kWidth, kHeight));
    m_pDirector->setProjection(kCCDirectorProjection2D);
    return true;
}

void FxDirector::Frame() {
    // The clock moves before the main loop, so each loop measures exactly 16667 µs.
    m_clock->AdvanceMicros(kFrameMicros);
    m_pDirector->mainLoop();
}

bool FxDirector::WriteFrame(const std::string& path, std::string* error) {
    return WritePNG(path, CaptureFrame(kWidth, kHeight), error);
}

void FxDirector::End() {
    // A null director means End already ran, so the destructor's call after an explicit End does
    // nothing.
    if (!m_pDirector) return;
    m_pDirector->end();
    // One more main loop after end() lets the director act on it before the pools and services are
    // cleared.
    m_pDirector->mainLoop();
    m_pDirector = nullptr;
    CCPoolManager::purgePoolManager();
    CCClearEngineServices();
    m_clock.reset();
    // The GL context goes last, after all director teardown that may still touch GL.
    m_context.reset();
}

}  // namespace kite_fx
