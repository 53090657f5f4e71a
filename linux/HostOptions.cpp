/*
 * Reads, checks and applies the Linux host's command line. ParseHostOptions turns the words into a
 * HostOptions, checking only each value's form, and parses the kit script to report its errors.
 * CheckRunPaths then looks at what the named files and folders hold, making nothing, and reads the
 * events file through LoadHostEvents. ApplyHostOptions makes the data and cache folders and hands
 * every value to the host system, platform paths, device, run loop and application object. The
 * remaining functions build the usage and help text, find the executable and its bundle, probe for
 * sound output, and format the script command line and device summary.
 */
#include "linux/HostOptions.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "Classes/AppDelegate.h"
#include "kite/layers_scenes_transitions_nodes/CCFilmLayer.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "kite/platform/linux/HostSystem.h"
#include "kite/platform/linux/LocationService.h"
#include "kite/platform/linux/SoundRecord/VoiceCapture.h"
#include "kite/resource/pathtool.h"
#include "kite/screenadapter/ScreenAdaptRate.h"
#include "linux/EventScript.h"
#include "linux/HostChannelKit.h"
#include "linux/HostMain.h"
#include "linux/gl/FrameCapture.h"

namespace kite {

namespace {

// Accepts only a whole decimal number from 0 to INT_MAX with nothing after it: "12x", "", "-3" and
// values past INT_MAX fail and leave *out untouched. Leading spaces or a plus sign pass, as strtol
// allows them.
bool ParseCount(const char* text, int* out) {
    char* end = nullptr;
    // Cleared first so that an ERANGE seen below comes from this strtol call alone.
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > INT_MAX) return false;
    *out = static_cast<int>(value);
    return true;
}

// A word that starts with '-' and is not a number ("-3" is a bad count,
// told as such below).
bool LooksLikeOption(const char* word) {
    // A lone "-" is not an option, since word[1] is then the terminator. "-h" is an option; "-5"
    // is not.
    return word[0] == '-' && word[1] != '\0' && !std::isdigit(static_cast<unsigned char>(word[1]));
}

// An empty path stays empty and an absolute one is returned as is. A relative one is joined onto
// the working directory, or returned unchanged when getcwd fails.
std::string Absolute(const std::string& folder) {
    if (folder.empty() || folder[0] == '/') return folder;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return folder;
    return std::string(cwd) + "/" + folder;
}

// Normalised and without a trailing "/".
std::string FolderPath(const std::string& folder) {
    std::string path = PathTool::NormalizePath(Absolute(folder));
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/a/b" gives "/a"; "/a" gives "/" because its slash sits at 0; a path with no slash also
    // gives "/".
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The system's reason a folder cannot be made or written in, with the file
// in the way when one is: found without making anything, so that a run
// that cannot keep its files is refused before it starts. Empty when
// nothing is in the way (a read-only place that lets root pass the checks
// still fails when the folder is made, with its reason then).
std::string FolderProblem(const std::string& folder) {
    std::string at = folder;
    struct stat st;
    // Walks up to the nearest ancestor that exists. Example: for /d/kite/run where only /d exists,
    // stat fails with ENOENT twice and the check below runs on /d. ENOTDIR means a path part is a
    // file; the walk goes on up until it reaches that file.
    while (::stat(at.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) return std::strerror(errno);
        // Nothing up to the root could be stat'ed, so the root itself is reported as missing.
        if (at == "/") return std::strerror(ENOENT);
        at = ParentOf(at);
    }
    if (!S_ISDIR(st.st_mode)) return std::string(std::strerror(ENOTDIR)) + " (" + at + " is a file)";
    // Write and search permission on the nearest existing folder are what making entries in it
    // needs. access checks the real user, and the parenthesis names the ancestor when it is not
    // the folder itself.
    if (::access(at.c_str(), W_OK | X_OK) != 0)
        return std::string(std::strerror(errno)) + (at == folder ? std::string() : " (in " + at + ")");
    return std::string();
}

// What to say of a folder that cannot be used: which one, why, and the
// option that names another.
std::string FolderError(const char* which, const char* option, const std::string& folder, const std::string& why) {
    // Example: ("cache", "--cache", "/x", "Permission denied") gives "cannot use the cache folder
    // /x: Permission denied; --cache DIR names another".
    return std::string("cannot use the ") + which + " folder " + folder + ": " + why + "; " + option +
           " DIR names another";
}

// A file the run reads: false with *why the system's reason.
bool CanReadFile(const std::string& path, std::string* why) {
    struct stat st;
    // The checks run in this order so the reason is the first one met: missing, then a folder,
    // then unreadable.
    if (::stat(path.c_str(), &st) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *why = "it is a folder";
        return false;
    }
    if (::access(path.c_str(), R_OK) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

// Makes the folder and any missing parents, like mkdir -p. Folders that already exist pass. A file
// in the way is reported as ENOTDIR with its name, and another failure names the part being made
// when that part is not the folder itself.
bool MakeFolder(const std::string& folder, std::string* why) {
    std::string made;
    size_t at = 0;
    while (at != std::string::npos) {
        // Starting the search at at + 1 skips a leading "/". For "/a/b" the first pass makes "/a";
        // the next find gives npos, so made is the whole path and the loop ends after it.
        at = folder.find('/', at + 1);
        made = folder.substr(0, at);
        // An empty folder string yields an empty made, and the loop ends with true. The 0755 mode
        // is reduced by the process umask.
        if (made.empty() || ::mkdir(made.c_str(), 0755) == 0) continue;
        const int error = errno;
        // EEXIST alone is not enough: the existing entry must also be a folder.
        if (error == EEXIST && IsFolder(made)) continue;
        *why = error == EEXIST ? std::string(std::strerror(ENOTDIR)) + " (" + made + " is a file)"
                               : std::string(std::strerror(error)) + (made == folder ? "" : " (making " + made + ")");
        return false;
    }
    return true;
}

std::string DataFolderError(const std::string& folder, const std::string& why) {
    return FolderError("data", "--data", folder, why);
}

const char* HostUsage() {
    return "usage: kite [--frames N] [--data DIR] [--cache DIR] [--bundle DIR]\n"
           "            [--device iphone4|iphone5|ipad|ipad-mini|ipad-retina] [--lang CODE]\n"
           "            [--window] [--unpaced] [--events FILE] [--screenshot FILE] [--trace-services K]\n"
           "            [--mic FILE] [--mac-if NAME] [--device-id-file FILE] [--wifi on|off]\n"
           "            [--print-device] [--picker-source FILE] [--device-token HEX] [--input FILE]\n"
           "            [--trace-input] [--location-auth authorised|denied|undetermined]\n"
           "            [--luapath DIR] [--account NAME] [--devicetype N] [--run-script FILE]\n"
           "            [--kit SPEC] [--kit-file FILE] [--kit-journal FILE] [--film-speed K]\n"
           "            [--fixed-fps N] [--time-exit] [--help]\n";
}

std::string HostHelp() {
    // Each row is an option's spelling and its description, with the default in parentheses where
    // one applies.
    static const char* const kLines[][2] = {
        {"--help, -h", "print these lines and exit"},
        {"--frames N", "drawn frames before the client exits (60)"},
        {"--data DIR", "the writable Library folder: resource root and client.log ($XDG_DATA_HOME/kite)"},
        {"--cache DIR", "the Caches folder (<data>/Caches)"},
        {"--bundle DIR", "the read-only application bundle (else \"bundle\" beside the executable)"},
        {"--device NAME", "the device profile: iphone4, iphone5, ipad, ipad-mini, ipad-retina (iphone4)"},
        {"--lang CODE", "the user's language (else from the environment)"},
        {"--window", "draw into an X11 window instead of headless"},
        {"--unpaced", "run frames back to back instead of at 60 Hz"},
        {"--events FILE, --input FILE", "inject input and system events by frame"},
        {"--screenshot FILE", "write the last drawn frame as a PNG"},
        {"--trace-services K", "print the engine services ticked in the first K frames"},
        {"--trace-input", "print each call the view makes into the engine"},
        {"--mic FILE", "a sound file heard as the microphone"},
        {"--mac-if NAME", "the interface whose address the device reports"},
        {"--device-id-file FILE", "where the device identifier is kept"},
        {"--wifi on|off", "force the reachability answer"},
        {"--print-device", "print the device's screen figures and exit"},
        {"--picker-source FILE", "the picture the photo library hands over"},
        {"--device-token HEX", "the push token registrations are answered with"},
        {"--location-auth STATE", "the location permission: authorised, denied, undetermined"},
        {"--luapath DIR", "a script folder in place of <data>/scripts"},
        {"--account NAME", "log in with that account"},
        {"--devicetype N", "the device type handed to the application"},
        {"--run-script FILE", "run a Lua file in place of the update, film and login"},
        {"--kit SPEC, --kit-file FILE", "script the stand-in channel platform kit"},
        {"--kit-journal FILE", "where the kit journals its calls"},
        {"--film-speed K", "run the opening film K times faster"},
        {"--fixed-fps N", "the clock steps 1/N s (to the ms) a frame, whatever the wall clock does"},
        {"--time-exit", "print on stderr the time from the last drawn frame to the process's end"},
    };
    std::string text = HostUsage();
    text += "\noptions (a value also as --option=VALUE):\n";
    for (const auto& line : kLines) {
        char row[256];
        // Each name is padded to 30 columns so the descriptions line up; a row longer than 255
        // characters would be cut.
        std::snprintf(row, sizeof row, "  %-30s %s\n", line[0], line[1]);
        text += row;
    }
    return text;
}

std::string ExecutablePath(const char* argv0) {
    char path[PATH_MAX];
    // readlink does not terminate its result, so the returned length sets the string's size. A
    // failure or an empty result falls back to argv0, or to "" when argv0 is null.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) return std::string(path, static_cast<size_t>(length));
    return argv0 ? argv0 : "";
}

std::string FindBundleFolder(const HostOptions& options, const std::string& executable, std::string* looked) {
    // An explicit --bundle is returned normalised but not checked here; CheckRunPaths and
    // ApplyHostOptions check that it exists.
    if (!options.bundle.empty()) return FolderPath(options.bundle);
    std::string folder = FolderPath(executable);
    const size_t slash = folder.rfind('/');
    // Example: /opt/kite/bin/kite gives /opt/kite/bin, and the folder looked for is
    // /opt/kite/bin/bundle. A name with no slash counts from ".".
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    const std::string beside = FolderPath(folder + "/bundle");
    if (IsFolder(beside)) return beside;
    // Empty means no bundle was found; *looked then tells the caller the one path that was tried.
    if (looked) *looked = beside;
    return std::string();
}

bool ParseHostOptions(int argc, char** argv, HostOptions* out, std::string* error) {
    struct TextOption {
        // The member pointer lets one table set any string field. "--events" and "--input" share a
        // field, so the later of the two on the line wins.
        const char* name;
        std::string HostOptions::*field;
    };
    const TextOption texts[] = {
        {"--data", &HostOptions::data},     {"--cache", &HostOptions::cache},
        {"--bundle", &HostOptions::bundle}, {"--device", &HostOptions::device},
        {"--lang", &HostOptions::lang},     {"--screenshot", &HostOptions::screenshot},
        {"--events", &HostOptions::events}, {"--mic", &HostOptions::mic},
        {"--mac-if", &HostOptions::macInterface}, {"--device-id-file", &HostOptions::deviceIdFile},
        {"--wifi", &HostOptions::wifi},
        {"--picker-source", &HostOptions::pickerSource},
        {"--input", &HostOptions::events},
        {"--location-auth", &HostOptions::locationAuth},
        {"--device-token", &HostOptions::deviceToken},
        {"--luapath", &HostOptions::luapath},
        {"--account", &HostOptions::account},
        {"--devicetype", &HostOptions::devicetype},
        {"--run-script", &HostOptions::runScript},
        {"--kit", &HostOptions::kit},
        {"--kit-file", &HostOptions::kitFile},
        {"--kit-journal", &HostOptions::kitJournal},
    };
    for (int i = 1; i < argc; ++i) {
        // "--opt=VALUE" is "--opt VALUE", as people type it.
        std::string split;
        const char* attached = nullptr;
        // Only words starting with "--" are split, at their first '=': "--kit=a=b" gives the value
        // "a=b", while "-h=x" is not split and is refused as unknown.
        if (!std::strncmp(argv[i], "--", 2)) {
            if (const char* equals = std::strchr(argv[i], '=')) {
                split.assign(argv[i], static_cast<size_t>(equals - argv[i]));
                attached = equals + 1;
            }
        }
        const char* arg = attached ? split.c_str() : argv[i];
        const bool isFlag = !std::strcmp(arg, "--window") || !std::strcmp(arg, "--unpaced") ||
                            !std::strcmp(arg, "--print-device") || !std::strcmp(arg, "--trace-input") ||
                            !std::strcmp(arg, "--time-exit") || !std::strcmp(arg, "--help");
        // A flag written with "=VALUE" is refused rather than having its value ignored.
        if (attached && isFlag) {
            *error = std::string(arg) + " takes no value";
            return false;
        }
        if (!std::strcmp(arg, "--window")) {
            out->window = true;
            continue;
        }
        if (!std::strcmp(arg, "--unpaced")) {
            out->unpaced = true;
            continue;
        }
        if (!std::strcmp(arg, "--print-device")) {
            out->printDevice = true;
            continue;
        }
        if (!std::strcmp(arg, "--trace-input")) {
            out->traceInput = true;
            continue;
        }
        if (!std::strcmp(arg, "--time-exit")) {
            out->timeExit = true;
            continue;
        }
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            out->help = true;
            continue;
        }
        const TextOption* text = nullptr;
        for (const TextOption& t : texts)
            if (!std::strcmp(arg, t.name)) text = &t;
        const bool counted = !std::strcmp(arg, "--frames") || !std::strcmp(arg, "--trace-services") ||
                             !std::strcmp(arg, "--film-speed") || !std::strcmp(arg, "--fixed-fps");
        if (!text && !counted) {
            *error = std::string("unknown option ") + arg;
            return false;
        }
        // Three cases lack a value: an empty attached one ("--data="), no next word, or an empty
        // next word.
        if (attached ? *attached == '\0' : (i + 1 >= argc || argv[i + 1][0] == '\0')) {
            *error = std::string(arg) + " needs a value";
            return false;
        }
        // ++i consumes the next word, so the loop goes on past the value.
        const char* value = attached ? attached : argv[++i];
        // A separate word that reads as an option is a value forgotten, not
        // a folder or file named "--bogus"; "--data=--bogus" still says so
        // on purpose.
        if (!attached && LooksLikeOption(value)) {
            *error = std::string(arg) + " needs a value, not the option " + value;
            return false;
        }
        if (text) {
            out->*(text->field) = value;
            continue;
        }
        // Picks the int field by name; --trace-services is the only counted option left for the
        // last branch.
        int* count = !std::strcmp(arg, "--frames")       ? &out->frames
                     : !std::strcmp(arg, "--film-speed") ? &out->filmSpeed
                     : !std::strcmp(arg, "--fixed-fps")  ? &out->fixedFps
                                                         : &out->traceServices;
        // ParseCount writes only on success, so a refused count leaves the field unchanged.
        if (!ParseCount(value, count)) {
            *error = std::string(arg) + " needs a count, not " + value;
            return false;
        }
    }
    // Range checks come after the loop, so options can appear in any order and a later value
    // replaces an earlier one. "--frames 0" is refused here.
    if (out->frames < 1) {
        *error = "--frames needs a positive count";
        return false;
    }
    // Past 1000 a step would be under a millisecond, which the engine's
    // millisecond clock reads as no time at all.
    if (out->fixedFps < 0 || out->fixedFps > 1000) {
        *error = "--fixed-fps needs a rate from 1 to 1000 (0: the wall clock)";
        return false;
    }
    if (out->filmSpeed < 1) {
        *error = "--film-speed needs a positive factor";
        return false;
    }
    if (!out->wifi.empty() && out->wifi != "on" && out->wifi != "off") {
        *error = "--wifi needs on or off, not " + out->wifi;
        return false;
    }
    int status = 0;
    // Only the form is checked; status is discarded, and ApplyHostOptions parses the value again
    // to use it.
    if (!out->locationAuth.empty() && !HostLocationManager::ParseAuthorization(out->locationAuth, &status)) {
        *error = "--location-auth needs authorised, denied or undetermined, not " + out->locationAuth;
        return false;
    }
    // A push token is 32 bytes; the shell keeps at most its 64 hex digits.
    if (!out->deviceToken.empty() &&
        (out->deviceToken.size() > 64 || out->deviceToken.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)) {
        *error = "--device-token needs up to 64 hex digits, not " + out->deviceToken;
        return false;
    }
    // The application's parser reads a value up to the next double quote.
    for (const std::string* value : {&out->luapath, &out->account, &out->devicetype, &out->runScript}) {
        if (value->find('"') != std::string::npos) {
            *error = "a value with a double quote cannot reach the application: " + *value;
            return false;
        }
    }
    // ApplyHostOptions dereferences FindDeviceProfile's result without a check, so this test must
    // pass before it runs.
    if (!FindDeviceProfile(out->device)) {
        *error = "--device " + out->device + " is none of " + DeviceProfileNames();
        return false;
    }
    // The kit script is parsed only to report its errors early and is then discarded; HostMain
    // parses it again from the same options.
    KitScript kit;
    return KitScriptFromOptions(*out, &kit, error);
}

bool KitScriptFromOptions(const HostOptions& options, KitScript* script, std::string* error) {
    *script = KitScript();
    std::string why;
    if (!options.kitFile.empty()) {
        std::ifstream file(options.kitFile);
        if (!file) {
            *error = "--kit-file: cannot read " + options.kitFile;
            return false;
        }
        std::ostringstream text;
        text << file.rdbuf();
        if (!ParseKitScript(text.str(), script, &why)) {
            *error = "--kit-file " + options.kitFile + ": " + why;
            return false;
        }
    }
    if (!ParseKitScript(options.kit, script, &why)) {
        *error = "--kit: " + why;
        return false;
    }
    return true;
}

bool SoundOutputFound(const std::string& runtimeDir, const std::string& soundDevices) {
    // Sound output counts as present when any one of three is found: a non-empty PULSE_SERVER, a
    // PulseAudio or PipeWire socket under the runtime folder, or an ALSA playback device.
    const char* server = std::getenv("PULSE_SERVER");
    if (server && *server) return true;
    struct stat st;
    if (!runtimeDir.empty())
        for (const char* socket : {"/pulse/native", "/pipewire-0"})
            if (::stat((runtimeDir + socket).c_str(), &st) == 0) return true;
    // ALSA's playback devices: pcmC<card>D<device>p.
    DIR* folder = ::opendir(soundDevices.c_str());
    if (!folder) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // Example: "pcmC0D0p" matches, while the capture device "pcmC0D0c" and "controlC0" do not.
        if (name.compare(0, 4, "pcmC") == 0 && name.back() == 'p') found = true;
    }
    ::closedir(folder);
    return found;
}

std::string DataFolderOf(const HostOptions& options) {
    // Without --data the host system's default Library folder is used, normalised the same way as
    // a given one.
    return FolderPath(options.data.empty() ? HostSystem::defaultLibraryFolder() : options.data);
}

bool CheckRunPaths(const HostOptions& options, std::string* error) {
    if (!options.bundle.empty()) {
        const std::string bundle = FolderPath(options.bundle);
        struct stat st;
        if (::stat(bundle.c_str(), &st) != 0) {
            *error = "the bundle folder " + bundle + " does not exist";
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            *error = "the bundle " + bundle + " is not a folder";
            return false;
        }
        // A script given to run replaces the game, and needs none of its files.
        const std::vector<std::string> missing = AppDelegate::MissingStarterFiles(bundle);
        // A folder lacking every starter file is called no bundle at all; one lacking only some is
        // called incomplete below. Neither check applies when --run-script is given.
        if (options.runScript.empty() && missing.size() == AppDelegate::StarterFileCount()) {
            *error = "the bundle folder " + bundle + " holds none of the game's starter files (" + missing[0] +
                     ", " + missing[1] + ", ...): it is not a bundle";
            return false;
        }
        if (options.runScript.empty() && !missing.empty()) {
            std::string names;
            for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
            *error = "the bundle folder " + bundle + " is incomplete: it lacks " + names;
            return false;
        }
    }
    if (!options.luapath.empty() && !IsFolder(FolderPath(options.luapath))) {
        *error = "--luapath " + options.luapath + ": no such folder";
        return false;
    }
    if (!options.runScript.empty()) {
        const std::string script = FolderPath(options.runScript);
        struct stat st;
        // The script must be a readable regular file; a folder or a device is refused.
        if (::stat(script.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(script.c_str(), R_OK) != 0) {
            *error = "--run-script " + options.runScript + ": no file to read";
            return false;
        }
    }
    std::string why;
    if (!options.screenshot.empty() && !CanWriteFile(options.screenshot, &why)) {
        *error = "--screenshot " + options.screenshot + " cannot be written: " + why;
        return false;
    }
    if (!options.kitJournal.empty() && !CanWriteFile(options.kitJournal, &why)) {
        *error = "cannot write the kit journal " + options.kitJournal + ": " + why;
        return false;
    }
    if (!options.pickerSource.empty() && !CanReadFile(options.pickerSource, &why)) {
        *error = "--picker-source " + options.pickerSource + ": no picture to read: " + why;
        return false;
    }
    if (!options.mic.empty()) {
        if (!CanReadFile(options.mic, &why)) {
            *error = "--mic " + options.mic + ": no sound file to read: " + why;
            return false;
        }
        // Read whole now: that is the only check of the sound in it.
        if (!VoiceInput::SetInputFile(options.mic, &why)) {
            *error = "--mic " + options.mic + ": " + why;
            return false;
        }
    }
    const std::string data = DataFolderOf(options);
    // The data folder is checked but not made; ApplyHostOptions makes it. A cache folder is
    // checked only when given, since the default lies inside the data folder.
    why = FolderProblem(data);
    if (!why.empty()) {
        *error = DataFolderError(data, why);
        return false;
    }
    if (!options.cache.empty()) {
        const std::string cache = FolderPath(options.cache);
        why = FolderProblem(cache);
        if (!why.empty()) {
            *error = FolderError("cache", "--cache", cache, why);
            return false;
        }
    }
    EventScript events;
    // The events file is loaded into a throwaway script only to report its problems; HostMain
    // loads it again into the script it runs.
    return options.events.empty() || LoadHostEvents(options, &events, error);
}

bool ApplyHostOptions(const HostOptions& options, std::string* error) {
    const std::string data = DataFolderOf(options);
    // Without --cache the cache folder is "Caches" inside the data folder.
    const std::string cache = options.cache.empty() ? data + "/Caches" : FolderPath(options.cache);
    const std::string bundle = options.bundle.empty() ? std::string() : FolderPath(options.bundle);
    std::string why;
    // The data folder is made before the cache folder, so a default cache inside it finds its
    // parent in place.
    if (!MakeFolder(data, &why)) {
        *error = DataFolderError(data, why);
        return false;
    }
    if (!MakeFolder(cache, &why)) {
        *error = FolderError("cache", "--cache", cache, why);
        return false;
    }
    // Checked again here because the folder could have gone since CheckRunPaths.
    if (!bundle.empty() && !IsFolder(bundle)) {
        *error = "the bundle folder " + bundle + " is not there";
        return false;
    }

    HostSystem::setLibraryFolder(data);
    HostSystem::setCachesFolder(cache);
    PlatformPaths::SetBundlePath(bundle);
    PlatformPaths::SetCachesPath(cache);
    // The application object was made before main, with the defaults.
    if (CCApplication* app = CCApplication::sharedApplication()) {
        app->setResourceRootPath(data);
        app->setCachePath(cache);
    }
    HostSystem::setDevice(*FindDeviceProfile(options.device));
    if (!options.lang.empty()) HostSystem::setPreferredLanguage(options.lang);
    CCDevice::setMacInterface(options.macInterface);
    CCDevice::setDeviceIdFile(options.deviceIdFile);
    // -1 leaves reachability unforced; otherwise the comparison gives 1 for "on" and 0 for "off".
    CCDevice::setWifiOverride(options.wifi.empty() ? -1 : options.wifi == "on");
    HostSystem::setWindowRequested(options.window);
    HostRunLoop::main().setUnpaced(options.unpaced);
    CCFilmLayer::SetFilmSpeed(static_cast<unsigned>(options.filmSpeed));
    // Without --location-auth, location access is authorised. The parse's result is not checked
    // here because ParseHostOptions already refused bad values.
    int locationStatus = HostLocationManager::kAuthorized;
    if (!options.locationAuth.empty()) HostLocationManager::ParseAuthorization(options.locationAuth, &locationStatus);
    HostLocationManager::setAuthorizationStatus(locationStatus);
    if (!options.mic.empty() && !VoiceInput::SetInputFile(options.mic, &why)) {
        *error = "--mic " + options.mic + ": " + why;
        return false;
    }
    return true;
}

std::string ScriptCommandLine(const HostOptions& options) {
    std::string line;
    // The script is read after the launch has set up its folders: a relative
    // name counts from where the client was started, not from those.
    const std::string runScript = options.runScript.empty() ? std::string() : FolderPath(options.runScript);
    const std::pair<const char*, const std::string*> parts[] = {{"luapath", &options.luapath},
                                                                {"account", &options.account},
                                                                {"devicetype", &options.devicetype},
                                                                {"runscript", &runScript}};
    for (const auto& part : parts) {
        if (part.second->empty()) continue;
        if (!line.empty()) line += ' ';
        // Example: luapath /s and account demo give "\"--luapath /s\" \"--account demo\"", each
        // part quoted whole and joined by one space; empty values are left out.
        line += std::string("\"--") + part.first + " " + *part.second + "\"";
    }
    return line;
}

std::string DeviceSummary() {
    const CCSize screen = CCDevice::getScreenSize();
    const int width = static_cast<int>(screen.width);
    const int height = static_cast<int>(screen.height);
    // The launch handler hands the adaptation the widened float diagonal.
    const double rate =
        ScreenAdaptRate::RateCalc(static_cast<double>(CCDevice::getScreenInch()), width, height);
    char line[160];
    // The line is cut at 159 characters, which is far more than these fields need.
    std::snprintf(line, sizeof line, "dpi=%d screen=%dx%d inch=%.1f rate=%g design=%dx%d", CCDevice::getDPI(),
                  width, height, static_cast<double>(CCDevice::getScreenInch()), rate,
                  static_cast<int>(std::ceil(width / rate)), static_cast<int>(std::ceil(height / rate)));
    return line;
}

}  // namespace kite
