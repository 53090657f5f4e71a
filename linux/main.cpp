// The kite client on Linux: the process entry. The one application object
// exists before main; main reads the host's command line (HostOptions.h) and
// hands over to the host's application main, which launches the engine on
// an empty scene and runs the frame loop (headless unless --window).
//
// After N drawn frames (--frames, default 60) the client writes the optional
// screenshot of the last frame and exits through the application; the last
// output line is `frames=<n> dt_mean_ms=<x> size=WxH mode=headless|window`.
// --trace-services K prints, for each of the first K drawn frames, the
// engine services the scheduler ticked at the system priority, in call order.
// --luapath, --account, --devicetype and --run-script reach the application's command line.
#include <cstdio>
#include <string>

#include "Classes/AppDelegate.h"
#include "linux/HostMain.h"
#include "linux/HostOptions.h"

namespace {
kite::AppDelegate s_sharedApplication;
}

int main(int argc, char** argv) {
    kite::HostOptions options;
    std::string error;
    if (!kite::ParseHostOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "kite: %s\n%s", error.c_str(), kite::HostUsage());
        return 2;
    }
    if (options.help) {
        std::printf("%s", kite::HostHelp().c_str());
        return 0;
    }
    // Without its bundle the launch has nothing to copy or read: say so
    // before any folder is made.
    if (!options.printDevice) {
        std::string looked;
        const std::string executable = kite::ExecutablePath(argv[0]);
        options.bundle = kite::FindBundleFolder(options, executable, &looked);
        if (options.bundle.empty()) {
            std::fprintf(stderr,
                         "kite: no bundle folder was found: none was given with --bundle DIR and %s is not "
                         "one\n%s",
                         looked.c_str(), kite::HostUsage());
            return 2;
        }
    }
    if (!kite::ApplyHostOptions(options, &error)) {
        std::fprintf(stderr, "kite: %s\n", error.c_str());
        return 2;
    }
    // Before run: the launch already reads the account and the script folder.
    const std::string commandLine = kite::ScriptCommandLine(options);
    if (!commandLine.empty()) s_sharedApplication.ParseCommandLine(commandLine.c_str());
    if (options.printDevice) {
        std::printf("%s\n", kite::DeviceSummary().c_str());
        return 0;
    }
    return kite::HostMain(options);
}
