#include "linux/ClientRun.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/platform/linux/CCES2Renderer.h"
#include "kite/platform/linux/EAGLView.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "linux/gl/FrameCapture.h"

namespace kite {

namespace {
// The class name of an object as the type information gives it, without
// its namespace.
std::string ClassName(CCObject* object) {
    const char* mangled = typeid(*object).name();
    int error = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &error);
    std::string name = error == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

int64_t s_lastFrameNs = 0;
}  // namespace

int64_t ClientRun::LastFrameNs() { return s_lastFrameNs; }

ClientRun::ClientRun(const HostOptions& options, std::function<bool()> eventsPending)
    : m_options(options), m_eventsPending(std::move(eventsPending)) {}

ClientRun::~ClientRun() {
    if (m_sourceToken) HostRunLoop::main().removeEventSource(m_sourceToken);
}

void ClientRun::start() {
    m_director = CCDirector::sharedDirector();
    const CCSize& frame = CCEGLView::sharedOpenGLView()->getFrameSize();
    m_width = static_cast<int>(frame.width);
    m_height = static_cast<int>(frame.height);
    EAGLView* view = EAGLView::sharedEGLView();
    m_windowed = view && view->isWindowed();
    if (m_options.traceServices > 0) {
        m_services.resize(static_cast<size_t>(m_options.traceServices));
        m_director->getScheduler()->setUpdateObserver(TraceService, this);
    }
    m_sourceToken = HostRunLoop::main().addEventSource([this] { afterTick(); });
}

void ClientRun::TraceService(CCObject* target, int priority, void* user) {
    auto* run = static_cast<ClientRun*>(user);
    // The frame being drawn is the one after those counted so far.
    const unsigned int frame = run->m_director->getTotalFrames() + 1;
    if (priority != kCCPrioritySystem || frame > run->m_services.size()) return;
    std::string& line = run->m_services[frame - 1];
    if (!line.empty()) line += ' ';
    line += ClassName(target);
}

void ClientRun::afterTick() {
    // The game ended the director itself (the scripts' ExitGame): its purge
    // took the display link away, and the director is gone.
    if (HostRunLoop::main().displayLinkCount() == 0) {
        m_ended = true;
        return;
    }
    // Until its purge the director still draws the frames of the game's own
    // end (the tick that takes the exit draws one more): the last of them
    // is where the process's end is measured from, when that was asked for.
    const unsigned int frames = m_director->getTotalFrames();
    if (m_options.timeExit && frames != m_lastFrames) {
        m_lastFrames = frames;
        s_lastFrameNs = HostRunLoop::NowNs();
    }
    if (m_ended) return;
    if (frames != m_drawn) {
        m_drawn = frames;
        m_dtSum += m_director->getDeltaTime();
        ++m_dtSamples;
    }
    while (m_printed < m_drawn && m_printed < m_services.size()) {
        std::printf("tick %u: %s\n", m_printed + 1, m_services[m_printed].c_str());
        ++m_printed;
    }
    if (static_cast<int>(m_drawn) >= m_options.frames) {
        finish();
    } else if (m_director->isPaused() && !m_windowed && !m_eventsPending()) {
        std::fprintf(stderr, "kite: the director stays paused and no event is left to resume it; exiting\n");
        finish();
    }
}

bool WriteScreenPNG(const std::string& path, std::string* error) {
    EAGLView* view = EAGLView::sharedEGLView();
    if (!view || !view->renderer()) {
        *error = "no view to read the frame from";
        return false;
    }
    RGBAImage frame = view->renderer()->readColorRenderbuffer();
    MakeOpaque(&frame);
    return WritePNG(path, frame, error);
}

void ClientRun::WriteScreenshot() {
    if (m_options.screenshot.empty()) return;
    std::string error;
    if (WriteScreenPNG(m_options.screenshot, &error)) {
        CCLog(kLogInfo, "kite: screenshot written to %s", m_options.screenshot.c_str());
    } else {
        CCLog(kLogError, "kite: %s", error.c_str());
        std::fprintf(stderr, "kite: %s\n", error.c_str());
        m_status = 1;
    }
}

void ClientRun::end() {
    // The game ended itself: the tick that purged the director drew nothing,
    // so the colour buffer still holds the game's last frame.
    if (!m_finished) WriteScreenshot();
}

void ClientRun::finish() {
    m_finished = true;
    WriteScreenshot();
    if (m_options.traceServices > 0) m_director->getScheduler()->setUpdateObserver(nullptr, nullptr);
    // The next tick stops the game and purges the director; it draws
    // nothing, so it need not wait for the display's next refresh.
    CCApplication::sharedApplication()->ExitGame();
    HostRunLoop::main().tickAtOnce();
    m_ended = true;
}

std::string ClientRun::summary() const {
    const double meanMs = m_dtSamples ? m_dtSum / m_dtSamples * 1000.0 : 0.0;
    char line[128];
    std::snprintf(line, sizeof line, "frames=%u dt_mean_ms=%.1f size=%dx%d mode=%s", m_drawn, meanMs, m_width,
                  m_height, m_windowed ? "window" : "headless");
    return line;
}

}  // namespace kite
