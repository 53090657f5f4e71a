#include "linux/HostMain.h"

#include <cstdio>
#include <ctime>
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
#include "linux/AppController.h"
#include "linux/ClientRun.h"
#include "linux/EventScript.h"
#include "linux/HostChannelKit.h"
#include "linux/RootViewController.h"
#include "linux/gl/GLContext.h"

namespace kite {

int HostMain(const HostOptions& options, bool processEndsAfter) {
    // The channel kit first: the events file's "kit" lines need it.
    KitScript kitScript;
    std::string error;
    if (!KitScriptFromOptions(options, &kitScript, &error)) {
        std::fprintf(stderr, "kite: %s\n", error.c_str());
        return 2;
    }
    HostChannelKit kit(kitScript);
    if (!options.kitJournal.empty() && !kit.openJournal(options.kitJournal, &error)) {
        std::fprintf(stderr, "kite: %s\n", error.c_str());
        return 2;
    }
    EventScript script;
    if (!options.events.empty() && !script.load(options.events, &error)) {
        std::fprintf(stderr, "kite: %s\n", error.c_str());
        return 2;
    }

    // The stored notifications are there before the launch handler, whose
    // scripts may already schedule or cancel some; set later, the store
    // would replace what they did.
    NotificationService::SetStoreFile(HostSystem::cachesFolder() + "/local_notifications");
    AppController controller;
    controller.setHostDeviceToken(options.deviceToken);
    HostSystem::setEventHandler([&controller](HostEvent event) {
        controller.handleEvent(event);
        if (event == HostEvent::kTerminate) CCApplication::sharedApplication()->ExitGame();
    });
    controller.didFinishLaunching();

    HostRunLoop& loop = HostRunLoop::main();
    if (loop.displayLinkCount() == 0) {
        std::fprintf(stderr, "kite: the launch failed, no frame will be drawn\n");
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
    const int eventsToken = loop.addEventSource([&script, &loop] {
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
    EAGLViewInput::setInputTrace(nullptr);
    HostSystem::setEventHandler(nullptr);
    std::printf("%s\n", run.summary().c_str());
    return run.status();
}

}  // namespace kite
