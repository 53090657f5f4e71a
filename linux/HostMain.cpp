#include "linux/HostMain.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "KiteAudio/linux/LongAudioPlayer.h"
#include "kite/CCDirector.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/EAGLViewInput.h"
#include "kite/platform/linux/HostInput.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "kite/platform/linux/LocationService.h"
#include "kite/platform/linux/HostPhotoPicker.h"
#include "kite/platform/linux/HostSystem.h"
#include "kite/platform/linux/ImagePicker.h"
#include "kite/platform/linux/NotificationService.h"
#include "kite/platform/linux/SoundRecorder.h"
#include "linux/AppController.h"
#include "linux/ClientRun.h"
#include "linux/EventScript.h"

namespace kite {

int HostMain(const HostOptions& options) {
    EventScript script;
    std::string error;
    if (!options.events.empty() && !script.load(options.events, &error)) {
        std::fprintf(stderr, "kite: %s\n", error.c_str());
        return 2;
    }

    AppController controller;
    HostSystem::setEventHandler([&controller](HostEvent event) {
        controller.handleEvent(event);
        if (event == HostEvent::kTerminate) CCApplication::sharedApplication()->ExitGame();
    });
    controller.didFinishLaunching();

    HostRunLoop& loop = HostRunLoop::main();
    if (loop.displayLinkCount() == 0) {
        std::fprintf(stderr, "kite: the launch failed, no frame will be drawn\n");
        HostSystem::setEventHandler(nullptr);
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
    ClientRun run(options, [&script] { return !script.done(); });
    run.start();
    // Results other threads queue for the main thread.
    const int musicToken = loop.addEventSource(LongAudioPlayer::pumpEvents);
    const int alertsToken = loop.addEventSource(CCShowPendingMessageBoxes);
    const int voiceToken = loop.addEventSource(SoundRecorder::PumpEvents);
    // A full-screen picker (phone) covers the game, which pauses meanwhile.
    HostPhotoPicker picker(options.pickerSource, HostSystem::cachesFolder(),
                           HostSystem::device().idiom == kDeviceIdiomPhone, [](bool covered) {
                               if (covered)
                                   CCDirector::sharedDirector()->pause();
                               else
                                   CCDirector::sharedDirector()->resume();
                           });
    ImagePicker::SetScreens(&picker);
    const int pickerToken = loop.addEventSource([&picker] { picker.Pump(std::time(nullptr)); });
    NotificationService::SetStoreFile(HostSystem::cachesFolder() + "/local_notifications");

    loop.run();

    NotificationService::SetStoreFile("");
    loop.removeEventSource(pickerToken);
    ImagePicker::SetScreens(nullptr);
    ImagePicker::Free();
    loop.removeEventSource(voiceToken);
    SoundRecorder::Free();
    loop.removeEventSource(alertsToken);
    loop.removeEventSource(musicToken);
    loop.removeEventSource(eventsToken);
    EAGLViewInput::setInputTrace(nullptr);
    HostSystem::setEventHandler(nullptr);
    std::printf("%s\n", run.summary().c_str());
    return run.status();
}

}  // namespace kite
