#include <cstdlib>
#include <cstring>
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

namespace kite_fx {

using namespace kite;

namespace {

const int kWidth = 960;
const int kHeight = 640;
// One frame of a 60 Hz display, in microseconds.
const int kFrameMicros = 16667;

}  // namespace

bool ParseCaseOptions(int argc, char** argv, CaseOptions* options, std::string* error) {
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "--trace")) {
            options->trace = true;
        } else if (!std::strcmp(arg, "--frames") || !std::strcmp(arg, "--out")) {
            if (i + 1 >= argc) {
                *error = std::string(arg) + " needs a value";
                return false;
            }
            const char* value = argv[++i];
            if (arg[2] == 'o') {
                options->out = value;
                continue;
            }
            char* end = nullptr;
            const long frames = std::strtol(value, &end, 10);
            if (*value == '\0' || *end != '\0' || frames < 1 || frames > 100000) {
                *error = std::string("--frames wants a count from 1 to 100000, not '") + value + "'";
                return false;
            }
            options->frames = static_cast<int>(frames);
        } else {
            *error = std::string("unknown option '") + arg + "'";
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
    m_clock->AdvanceMicros(kFrameMicros);
    m_pDirector->mainLoop();
}

bool FxDirector::WriteFrame(const std::string& path, std::string* error) {
    return WritePNG(path, CaptureFrame(kWidth, kHeight), error);
}

void FxDirector::End() {
    if (!m_pDirector) return;
    m_pDirector->end();
    m_pDirector->mainLoop();
    m_pDirector = nullptr;
    CCPoolManager::purgePoolManager();
    CCClearEngineServices();
    m_clock.reset();
    m_context.reset();
}

}  // namespace kite_fx
