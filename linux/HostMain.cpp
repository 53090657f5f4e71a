#include "linux/HostMain.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "KiteAudio/SimpleAudioEngine.h"
#include "KiteAudio/linux/LongAudioPlayer.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/EAGLView.h"
#include "kite/platform/linux/EAGLViewInput.h"
#include "kite/platform/linux/HostInput.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "kite/platform/linux/HostSystem.h"
#include "kite/platform/linux/ImagePicker.h"
#include "kite/platform/linux/LocationService.h"
#include "kite/platform/linux/NotificationService.h"
#include "kite/platform/linux/SoundRecorder.h"
#include "kite/support/CCTime.h"
#include "linux/AppController.h"
#include "linux/ClientRun.h"
#include "linux/EventScript.h"
#include "linux/HostChannelKit.h"
#include "linux/RootViewController.h"
#include "linux/RunStats.h"
#include "linux/gl/GLContext.h"

namespace kite {

namespace {

// The clock of a --fixed-fps run: it starts at the wall clock's second and
// then moves only when the host steps it, once before each tick, so every
// frame's step is the same. The step is a whole number of milliseconds: the
// scripts' clock reads whole milliseconds, and a step of 16.667 ms would give
// them 16 or 17 by where the run's first tick fell. Worker threads read it
// too (request stamps).
class StepClock final : public Clock {
public:
    explicit StepClock(int fps) : m_step(1000 * ((1000 + fps / 2) / fps)) {
        cc_timeval now;
        GetClock()->WallTime(&now);
        m_start = static_cast<int64_t>(now.tv_sec) * 1000000;
        m_micros = m_start;
    }
    void WallTime(cc_timeval* out) override {
        const int64_t micros = m_micros.load(std::memory_order_relaxed);
        out->tv_sec = static_cast<int32_t>(micros / 1000000);
        out->tv_usec = static_cast<int32_t>(micros % 1000000);
    }
    // Processor time moves with the frames as well: nothing measured by it
    // may differ from run to run.
    uint32_t ProcessTime() override {
        return static_cast<uint32_t>(m_micros.load(std::memory_order_relaxed) - m_start);
    }
    void step() { m_micros.fetch_add(m_step, std::memory_order_relaxed); }

private:
    const int64_t m_step;
    std::atomic<int64_t> m_micros{0};
    int64_t m_start = 0;
};

}  // namespace

bool LoadHostEvents(const HostOptions& options, EventScript* script, std::string* error) {
    RegisterStatsVerb();
    RegisterKitVerb();
    return options.events.empty() || script->load(options.events, error);
}

int HostMain(const HostOptions& options, bool processEndsAfter, std::function<bool()> gameStarted) {
    // The channel kit first: the events file's "kit" lines need it.
    KitScript kitScript;
    std::string error;
    if (!KitScriptFromOptions(options, &kitScript, &error)) {
        std::fprintf(stderr, "kite: %s\n", error.c_str());
        return 2;
    }
    HostChannelKit kit(kitScript);
    // Read before anything is written: a file the run cannot follow is
    // refused whole, each bad line named.
    EventScript script;
    if (!LoadHostEvents(options, &script, &error)) {
        std::istringstream lines(error);
        for (std::string line; std::getline(lines, line);) std::fprintf(stderr, "kite: %s\n", line.c_str());
        return 2;
    }
    if (!options.kitJournal.empty() && !kit.openJournal(options.kitJournal, &error)) {
        std::fprintf(stderr, "kite: %s\n", error.c_str());
        return 2;
    }
    const int failedShots = EventScript::FailedShots();
    // Before the launch: the launch's own timers start on this clock.
    std::unique_ptr<StepClock> stepClock;
    if (options.fixedFps > 0) {
        stepClock.reset(new StepClock(options.fixedFps));
        SetClock(stepClock.get());
    }
    EventScript::SetShotWriter(WriteScreenPNG);

    // The stored notifications are there before the launch handler, whose
    // scripts may already schedule or cancel some; set later, the store
    // would replace what they did.
    NotificationService::SetStoreFile(HostSystem::cachesFolder() + "/local_notifications");
    AppController controller;
    controller.setHostDeviceToken(options.deviceToken);
    HostSystem::setEventHandler([&controller](HostEvent event) {
        controller.handleEvent(event);
        if (event != HostEvent::kTerminate) return;
        CCApplication::sharedApplication()->ExitGame();
        // The tick that takes the exit draws nothing: no refresh to wait for.
        HostRunLoop::main().tickAtOnce();
    });
    controller.didFinishLaunching();

    HostRunLoop& loop = HostRunLoop::main();
    if (loop.displayLinkCount() == 0) {
        std::fprintf(stderr, "kite: the launch failed, no frame will be drawn\n");
        EventScript::SetShotWriter(nullptr);
        SetClock(nullptr);
        HostSystem::setEventHandler(nullptr);
        NotificationService::SetStoreFile("");
        return 1;
    }

    if (options.traceInput)
        EAGLViewInput::setInputTrace([](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        });
    // Between ticks: what the user and the system do for the next frame,
    // then the device's timed input; the next frame then finds the positions
    // given for it when it polls the location service.
    uint64_t stepped = 0;
    const int eventsToken = loop.addEventSource([&script, &loop, &gameStarted, &stepClock, &stepped] {
        if (stepClock && loop.tickCount() != stepped) {
            stepped = loop.tickCount();
            stepClock->step();
        }
        if (!script.anchored() && gameStarted && gameStarted()) {
            script.anchor(loop.tickCount() + 1);
            // Effects draw from the C library's sequence; a stepped run
            // restarts it where the game starts, as the frames are counted
            // from there, so the start-up's frames leave no trace on them.
            if (stepClock) std::srand(1);
        }
        script.post(loop.tickCount() + 1);
        HostInput::pump();
        LocationService::update();
    });
    // After the injected events: the kit's answers, and what the user centre
    // did, reach the game before the next frame update.
    const int kitToken = loop.addEventSource([&kit] { kit.pump(); });
    ClientRun run(options, [&script] { return !script.done(); });
    run.start();
    // Results other threads queue for the main thread.
    const int musicToken = loop.addEventSource(LongAudioPlayer::pumpEvents);
    const int alertsToken = loop.addEventSource(CCShowPendingMessageBoxes);
    const int voiceToken = loop.addEventSource(SoundRecorder::PumpEvents);
    // The shell's stand-ins for system screens and services answer on the
    // frame after they were asked.
    RootViewController* root = controller.viewController();
    root->setPickerSource(options.pickerSource, HostSystem::cachesFolder());
    const int pickerToken = loop.addEventSource([root] { root->pumpPicker(std::time(nullptr)); });
    const int pushToken = loop.addEventSource([&controller] { controller.pumpRemoteNotifications(); });

    loop.run();
    run.end();
    if (processEndsAfter && controller.glView() && controller.glView()->context())
        controller.glView()->context()->LeaveToProcessEnd();
    // The sound engine ends while the process's statics it unregisters from
    // still exist; the application object's own end comes after them.
    KiteAudio::SimpleAudioEngine::end();

    NotificationService::SetStoreFile("");
    loop.removeEventSource(pushToken);
    loop.removeEventSource(pickerToken);
    ImagePicker::Free();
    loop.removeEventSource(voiceToken);
    SoundRecorder::Free();
    loop.removeEventSource(alertsToken);
    loop.removeEventSource(musicToken);
    loop.removeEventSource(kitToken);
    loop.removeEventSource(eventsToken);
    EventScript::SetShotWriter(nullptr);
    SetClock(nullptr);
    EAGLViewInput::setInputTrace(nullptr);
    HostSystem::setEventHandler(nullptr);
    std::printf("%s\n", run.summary().c_str());
    // A picture asked for and not written is a failed run, like a missing
    // screenshot.
    if (run.status() == 0 && EventScript::FailedShots() != failedShots) return 1;
    return run.status();
}

}  // namespace kite
