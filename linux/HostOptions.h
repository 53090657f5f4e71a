// The kite client's command line, and what it sets up before the launch.
//
//   kite [--frames N] [--data DIR] [--cache DIR] [--bundle DIR]
//        [--device iphone4|iphone5|ipad|ipad-mini|ipad-retina] [--lang CODE]
//        [--window] [--unpaced] [--events FILE] [--screenshot FILE]
//        [--trace-services K] [--mic FILE] [--mac-if NAME]
//        [--device-id-file FILE] [--wifi on|off] [--print-device]
//        [--picker-source FILE] [--device-token HEX] [--input FILE]
//        [--trace-input] [--location-auth authorised|denied|undetermined]
//        [--luapath DIR] [--account NAME] [--devicetype N] [--run-script FILE]
//        [--kit SPEC] [--kit-file FILE] [--kit-journal FILE] [--film-speed K]
//        [--fixed-fps N] [--time-exit]
//
// --help prints the options with a line on each and exits 0. An option
// that takes a value takes it in the next argument or after "=" in the
// same one ("--bundle DIR" or "--bundle=DIR").
//
// --data is the Library folder (the resource root, where client.log goes),
// default $XDG_DATA_HOME/kite; --cache the Caches folder, default
// <data>/Caches; both are made when missing. --bundle is the read-only
// resource folder the file utilities look in and the launch copies its
// starter files from; without it the client looks for the folder "bundle"
// beside its executable, and with neither it says where it looked and exits
// 2 before it makes or writes anything. --mic gives
// voice recording a sound file (8 kHz WAV or raw 16-bit PCM) to hear in place
// of a microphone. --mac-if names the interface whose address the device
// reports (default: the first non-loopback interface that is up);
// --device-id-file keeps the device identifier (default
// $XDG_DATA_HOME/kite-device-id); --wifi forces the reachability answer;
// --print-device prints the device's screen figures and exits;
// --picker-source a picture the photo library hands over when a script asks
// for one (without it the library is unavailable); --device-token the push
// token (up to 64 hex digits) a remote-notification registration is answered
// with (without it every registration fails). --input (or --events)
// injects a user's input and the system's events by frame (EventScript.h);
// --trace-input prints each call the view makes into the engine, one line
// each; --location-auth is the location permission the host's user gave
// (default authorised). --luapath, --account and --devicetype go to the
// application's command line (ScriptCommandLine): a script folder used in
// place of <data>/scripts (develop mode), the login account (which also
// runs the client as a robot) and the device type. --run-script also goes
// there: a Lua file the launch runs once, as soon as the director, the view
// and the script host are up and before the first frame, in place of the
// update, the opening film and the login. --kit and --kit-file script the
// host's stand-in for the channel platform's kit (HostChannelKit.h: the
// file's entries first, then those of --kit); --kit-journal is the file its
// journal of calls and notifications goes to. --film-speed runs the
// opening film K times faster (1 by default). --fixed-fps makes the
// engine's clock step 1/N s (to the millisecond) before every tick and stand still in
// between, so a run's animations, actions and timers fall on the same
// frames however fast the machine draws (HostMain.h). --time-exit prints, as
// the process ends, how long its end took from the last drawn frame
// ("kite: exit_ms=<x>" on stderr). Relative folders count from
// the working directory; all are normalised.
#pragma once

#include <string>

namespace kite {

struct KitScript;

struct HostOptions {
    int frames = 60;         // drawn frames before the client exits
    int traceServices = 0;   // frames whose system-priority services are printed
    std::string data;
    std::string cache;
    std::string bundle;
    std::string device = "iphone4";
    std::string lang;        // empty: from the environment
    std::string screenshot;  // PNG of the last drawn frame
    std::string events;      // --input/--events: lines "FRAME VERB [ARGS]" (EventScript.h)
    std::string mic;         // sound file heard as the microphone
    std::string macInterface;  // empty: the first non-loopback interface up
    std::string deviceIdFile;  // empty: the per-user default
    std::string wifi;          // "on", "off" or empty (read the interfaces)
    bool printDevice = false;
    std::string pickerSource;  // picture the photo library picks
    std::string deviceToken;   // hex push token; empty: registration fails
    bool window = false;
    bool unpaced = false;    // ticks back to back instead of at 60 Hz
    bool traceInput = false;   // one line per call the view makes into the engine
    std::string locationAuth;  // "authorised", "denied", "undetermined"; empty: authorised
    std::string luapath;       // application command line: "luapath"
    std::string account;       // application command line: "account"
    std::string devicetype;    // application command line: "devicetype"
    std::string runScript;     // application command line: "runscript"
    std::string kit;           // channel kit script: "key=value,..."
    std::string kitFile;       // channel kit script file: "key=value" lines
    std::string kitJournal;    // where the channel kit journals; empty: nowhere
    int filmSpeed = 1;         // the opening film's time runs this many times faster
    int fixedFps = 0;          // 0: the wall clock; else the clock's steps per second
    bool timeExit = false;     // print the time from the last drawn frame to the process's end
    bool help = false;         // --help (or -h): print the options and exit
};

const char* HostUsage();
// The synopsis, then a line on each option (what --help prints).
std::string HostHelp();

// The bundle folder to run from: --bundle when given, else the folder
// "bundle" beside the executable when it is one. Empty when neither; then
// *looked names the place looked in.
// The running executable's path (from /proc/self/exe), else argv0.
std::string ExecutablePath(const char* argv0);
std::string FindBundleFolder(const HostOptions& options, const std::string& executable, std::string* looked);

// False with *error set for an unknown option, a missing or bad value
// (also a channel kit script that does not read).
bool ParseHostOptions(int argc, char** argv, HostOptions* out, std::string* error);

// The channel kit's script of the options: the defaults, then the entries of
// --kit-file, then those of --kit. False with *error naming what is wrong.
bool KitScriptFromOptions(const HostOptions& options, KitScript* script, std::string* error);

// What the run is to read and write, checked before anything is made so
// that a mistake costs nothing: --bundle names a folder, which holds every
// starter file the launch copies (unless --run-script replaces the game),
// --luapath a folder, --run-script and --picker-source files that can be
// read, --screenshot and --kit-journal files that can be written
// (CanWriteFile), --mic a sound file the microphone can hear (read whole:
// it becomes the injected input), the data and cache folders places where
// folders can be made and written (the system's reason and the option
// that names another when not), and the events file one the run can follow
// (LoadHostEvents). False with *error saying what is wrong, in one line (an
// events file's report: a line for each bad line).
bool CheckRunPaths(const HostOptions& options, std::string* error);

// Makes `folder` (absolute) and the folders above it that are missing;
// false with *why the system's reason, and the path in the way or the
// folder that could not be made when it is not `folder` itself.
bool MakeFolder(const std::string& folder, std::string* why);

// The line for a data folder that cannot be made or written: the folder,
// `why`, and the option that names another.
std::string DataFolderError(const std::string& folder, const std::string& why);

// Whether the machine offers a sound output OpenAL could open: a sound
// server (PULSE_SERVER set, or a PulseAudio or PipeWire socket in
// `runtimeDir`, normally $XDG_RUNTIME_DIR) or an ALSA playback device in
// `soundDevices` (normally /dev/snd). Without one OpenAL tries each of its
// outputs in turn, and the sound libraries print about ten lines of errors
// on stderr before the sound engine gives up.
bool SoundOutputFound(const std::string& runtimeDir, const std::string& soundDevices);

// The data folder the options name: --data, else the per-user default;
// absolute and normalised.
std::string DataFolderOf(const HostOptions& options);

// Resolves and makes the folders, then hands them to HostSystem, the file
// utilities and the application singleton (when there is one); sets the
// device profile, the language, the window wish, the pacing and the
// microphone's file. False with *error set when a folder cannot be made
// (with the system's reason and the option that names another), the bundle
// is not a folder or the --mic file cannot be heard.
bool ApplyHostOptions(const HostOptions& options, std::string* error);

// The application's command line from the options given: one quoted
// "--key value" part for each of luapath, account and devicetype that is
// set, e.g. "\"--luapath /s\" \"--account bob\"".
std::string ScriptCommandLine(const HostOptions& options);

// One line of the device's screen figures and the design size the screen
// adaptation gives it, such as
// "dpi=326 screen=1136x640 inch=4.0 rate=1 design=1136x640".
std::string DeviceSummary();

}  // namespace kite
