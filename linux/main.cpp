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
//
// Before it makes or writes anything the client checks the paths it is
// given (CheckRunPaths) and takes its data folder's lock (FolderLock.h).
// Exit codes: 0 a full run; 1 a failure during the run (the launch, the
// screenshot, a shot, the --run-script script); 2 a command line, path or
// events file refused before the run; 3 the data folder in use by another
// client. Each failure says so in a line on stderr.
//
// The process ends as soon as the engine has: HostMain returns once the
// director's purge has written out and closed the log, closed the packs and
// joined the engine's threads, and the host has closed its journals. What
// was left, destroying the GL context (Mesa freeing llvmpipe's buffers and
// LLVM's code), the libraries' exit handlers (Mesa unloading its driver,
// OpenSSL's clean-up) and the destructors of statics that only give memory
// back, took most of the time from the last frame to the end of the process
// and wrote nothing: the context is left to the process's end, and main
// flushes stdio and ends the process with _exit. An AddressSanitizer build
// checks for leaks first, as the return would have; a ThreadSanitizer build
// returns, since its exit handler sets the status of a run with reports.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define KITE_ASAN_BUILD 1
#elif defined(__SANITIZE_THREAD__)
#define KITE_TSAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KITE_ASAN_BUILD 1
#elif __has_feature(thread_sanitizer)
#define KITE_TSAN_BUILD 1
#endif
#endif
#if KITE_ASAN_BUILD
#include <sanitizer/lsan_interface.h>
#endif

#include "Classes/AppDelegate.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "linux/ClientRun.h"
#include "linux/FolderLock.h"
#include "linux/HostMain.h"
#include "linux/HostOptions.h"

namespace {
kite::AppDelegate s_sharedApplication;

int EndProcess(int status, bool timeExit) {
    if (timeExit) {
        const int64_t last = kite::ClientRun::LastFrameNs();
        const double ms = last ? static_cast<double>(kite::HostRunLoop::NowNs() - last) / 1e6 : 0.0;
        std::fprintf(stderr, "kite: exit_ms=%.2f\n", ms);
    }
#if KITE_TSAN_BUILD
    return status;
#else
    std::fflush(nullptr);
#if KITE_ASAN_BUILD
    __lsan_do_leak_check();
#endif
    ::_exit(status);
#endif
}
}  // namespace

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
    // before any folder is made, as for every other path the run needs.
    if (!options.printDevice) {
        std::string looked;
        const std::string executable = kite::ExecutablePath(argv[0]);
        options.bundle = kite::FindBundleFolder(options, executable, &looked);
        if (options.bundle.empty()) {
            // Where a newcomer finds one.
            std::fprintf(stderr,
                         "kite: no bundle folder was found: none was given with --bundle DIR and %s is not "
                         "one\nkite: ./run-client.sh leaves the world sample's bundle in out/tree/bundle (README.md "
                         "runs the client on it by hand); tools/host_bundle.py DIR writes one without a game\n%s",
                         looked.c_str(), kite::HostUsage());
            return 2;
        }
        if (!kite::CheckRunPaths(options, &error)) {
            // An events file's report holds a line for each bad line.
            for (size_t at = 0; at < error.size();) {
                size_t end = error.find('\n', at);
                if (end == std::string::npos) end = error.size();
                std::fprintf(stderr, "kite: %s\n", error.substr(at, end - at).c_str());
                at = end + 1;
            }
            return 2;
        }
        // One client per data folder, locked before anything is written in it.
        const std::string data = kite::DataFolderOf(options);
        if (!kite::MakeFolder(data, &error)) {
            std::fprintf(stderr, "kite: %s\n", kite::DataFolderError(data, error).c_str());
            return 2;
        }
        switch (kite::LockFolder(data, &error)) {
            case kite::FolderLockResult::kTaken:
                break;
            case kite::FolderLockResult::kBusy:
                std::fprintf(stderr, "kite: the data folder %s is in use by another client (%s); one client per data folder\n",
                             data.c_str(), error.c_str());
                return kite::kExitDataFolderInUse;
            case kite::FolderLockResult::kFailed:
                std::fprintf(stderr, "kite: %s\n", kite::DataFolderError(data, error).c_str());
                return 2;
        }
        // With no sound output OpenAL's own search prints some ten lines of
        // errors from the sound libraries; its silent output is the same
        // search's end, said in one line.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!std::getenv("ALSOFT_DRIVERS") && !kite::SoundOutputFound(runtime ? runtime : "", "/dev/snd")) {
            ::setenv("ALSOFT_DRIVERS", "null", 1);
            std::fprintf(stderr, "kite: no sound output on this machine; sound is mixed to OpenAL's silent output\n");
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
    int status = kite::HostMain(options, true, [] { return s_sharedApplication.IsScriptStarted(); });
    if (status == 0 && s_sharedApplication.RunScriptFailed()) {
        std::fprintf(stderr, "kite: the script %s failed; the client log holds its error\n",
                     options.runScript.c_str());
        status = 1;
    }
    return EndProcess(status, options.timeExit);
}
