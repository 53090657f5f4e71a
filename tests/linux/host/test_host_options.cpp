// The client's command line and what it sets up, and the injected-events
// file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "kite/platform/linux/HostSystem.h"
#include "linux/EventScript.h"
#include "linux/HostOptions.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

// Builds an argv whose first slot holds the program name, so options start at argv[1] and an empty
// list still gives argc 1. The arguments are taken by value, so each pointer refers to a writable
// buffer that lives until ParseHostOptions returns.
bool Parse(std::vector<std::string> args, HostOptions* out, std::string* error) {
    std::vector<char*> argv{const_cast<char*>("kite")};
    // &a[0] points into the copy held by args. For an empty string it points at the terminating
    // null, so the parser sees "".
    for (std::string& a : args) argv.push_back(&a[0]);
    return ParseHostOptions(static_cast<int>(argv.size()), argv.data(), out, error);
}

// True only when stat succeeds and the entry is a directory. A missing path or a plain file gives
// false.
bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The smallest concrete CCApplication: launching reports success and the background and foreground
// hooks do nothing. It lets the tests construct an application and read its paths, language and
// platform.
class Application : public CCApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// One command line sets every option, then each field is checked. After that come --fixed-fps
// alone, the --input spelling, and the defaults of an empty command line.
TEST(HostOptions, ParsesTheClientsCommandLine) {
    HostOptions options;
    std::string error;
    // ASSERT rather than EXPECT, so the field checks are skipped when parsing fails; the parser's
    // message is streamed into the failure.
    ASSERT_TRUE(Parse({"--frames", "30", "--data", "d", "--cache", "c", "--bundle", "b", "--device", "ipad-mini",
                       "--lang", "fr", "--window", "--unpaced", "--events", "e.txt", "--screenshot", "s.png",
                       "--trace-services", "2", "--picker-source", "p.jpg", "--device-token", "0aF9",
                       "--trace-input", "--location-auth", "denied", "--time-exit"},
                      &options, &error))
        << error;
    EXPECT_EQ(options.frames, 30);
    EXPECT_EQ(options.traceServices, 2);
    EXPECT_EQ(options.data, "d");
    EXPECT_EQ(options.cache, "c");
    EXPECT_EQ(options.bundle, "b");
    EXPECT_EQ(options.device, "ipad-mini");
    EXPECT_EQ(options.lang, "fr");
    EXPECT_TRUE(options.window);
    EXPECT_TRUE(options.unpaced);
    EXPECT_EQ(options.events, "e.txt");
    EXPECT_EQ(options.screenshot, "s.png");
    EXPECT_EQ(options.pickerSource, "p.jpg");
    EXPECT_EQ(options.deviceToken, "0aF9");
    EXPECT_TRUE(options.traceInput);
    EXPECT_EQ(options.locationAuth, "denied");
    EXPECT_TRUE(options.timeExit);
    HostOptions stepped;
    ASSERT_TRUE(Parse({"--fixed-fps", "60"}, &stepped, &error)) << error;
    EXPECT_EQ(stepped.fixedFps, 60);
    HostOptions input;
    ASSERT_TRUE(Parse({"--input", "i.txt"}, &input, &error)) << error;
    EXPECT_EQ(input.events, "i.txt") << "--input and --events are one file";

    HostOptions defaults;
    // No options at all still passes argv[0], and every field keeps its default.
    ASSERT_TRUE(Parse({}, &defaults, &error));
    EXPECT_EQ(defaults.frames, 60);
    EXPECT_EQ(defaults.fixedFps, 0) << "the wall clock unless asked";
    EXPECT_EQ(defaults.device, "iphone4");
    EXPECT_FALSE(defaults.window);
    EXPECT_FALSE(defaults.timeExit);
}

// Every option that takes a value takes it as people type it: in the next
// argument or after "=" in the same one; a flag takes none.
TEST(HostOptions, OptionSpellings) {
    // field is a pointer to one string member of HostOptions, so one table can check different
    // fields. Error cases leave it null and check only the message.
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: read, and the value below is set
        std::string HostOptions::*field;
        std::string value;
    };
    // The value after "=" is everything past the first "=", so "/x/y=z" and "login=cancel" keep
    // their later signs. A value that looks like an option is accepted after "=" but refused as
    // the next argument. An empty value after "=" is refused, and so is any "=" on a flag. An
    // unknown double-dash name is reported without its "=b", while a single-dash word is reported
    // whole.
    const Case cases[] = {
        {{"--bundle=b"}, "", &HostOptions::bundle, "b"},
        {{"--bundle", "b"}, "", &HostOptions::bundle, "b"},
        {{"--data=/x/y=z"}, "", &HostOptions::data, "/x/y=z"},
        {{"--events=e.txt"}, "", &HostOptions::events, "e.txt"},
        {{"--input=i.txt"}, "", &HostOptions::events, "i.txt"},
        {{"--kit=login=cancel"}, "", &HostOptions::kit, "login=cancel"},
        {{"--picker-source=p.jpg"}, "", &HostOptions::pickerSource, "p.jpg"},
        {{"--bundle", "--data=d"}, "--bundle needs a value, not the option --data=d", nullptr, ""},
        {{"--bundle=--odd"}, "", &HostOptions::bundle, "--odd"},  // said outright, so meant
        {{"--bundle="}, "--bundle needs a value", nullptr, ""},
        {{"--frames=0"}, "--frames needs a positive count", nullptr, ""},
        {{"--frames=x"}, "--frames needs a count, not x", nullptr, ""},
        {{"--window=1"}, "--window takes no value", nullptr, ""},
        {{"--help=yes"}, "--help takes no value", nullptr, ""},
        {{"--bundel=b"}, "unknown option --bundel", nullptr, ""},
        {{"-bundle=b"}, "unknown option -bundle=b", nullptr, ""},
    };
    for (const Case& c : cases) {
        // Labels each failure with the case's first argument.
        SCOPED_TRACE(c.args[0]);
        HostOptions options;
        std::string error;
        // Parsing must succeed exactly when the case expects no message. The message is compared
        // on success too, so a successful parse must leave error empty.
        EXPECT_EQ(Parse(c.args, &options, &error), c.error.empty());
        EXPECT_EQ(error, c.error);
        // Only success cases name a field; options.*(c.field) reads that member of the freshly
        // parsed options.
        if (c.field) {
            EXPECT_EQ(options.*(c.field), c.value);
        }
    }
    HostOptions counted;
    std::string error;
    // Counts and a flag given in the "=" form together.
    ASSERT_TRUE(Parse({"--frames=30", "--fixed-fps=60", "--window"}, &counted, &error)) << error;
    EXPECT_EQ(counted.frames, 30);
    EXPECT_EQ(counted.fixedFps, 60);
    EXPECT_TRUE(counted.window);
}

// Each script option and its value go out as one double-quoted word, in an order of their own
// rather than the order typed. In the table, --luapath precedes --devicetype although it was typed
// after it, and --run-script is written --runscript and follows --account. With none of these
// options the line is empty.
TEST(HostOptions, ScriptOptionsBecomeTheApplicationsCommandLine) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // The space inside "/my scripts" stays within its quotes, so the value still reaches the
    // application as one word.
    const Case cases[] = {
        {{}, ""},
        {{"--account", "bob"}, "\"--account bob\""},
        {{"--devicetype", "2", "--luapath", "/my scripts"}, "\"--luapath /my scripts\" \"--devicetype 2\""},
        {{"--run-script", "/s/first.lua", "--account", "bob"}, "\"--account bob\" \"--runscript /s/first.lua\""},
    };
    for (const Case& c : cases) {
        HostOptions options;
        std::string error;
        ASSERT_TRUE(Parse(c.args, &options, &error)) << error;
        EXPECT_EQ(ScriptCommandLine(options), c.line);
    }
    // The script is read once the launch has changed nothing of the working
    // directory's meaning: a relative name is made absolute here.
    HostOptions relative;
    std::string error;
    ASSERT_TRUE(Parse({"--run-script", "scenes/first.lua"}, &relative, &error)) << error;
    // getcwd returns null if the directory's path does not fit in 4096 bytes, and the ASSERT then
    // ends the test.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The relative name is joined to the current directory with a single "/" when
    // ScriptCommandLine runs.
    EXPECT_EQ(ScriptCommandLine(relative), std::string("\"--runscript ") + cwd + "/scenes/first.lua\"");
}

// Each line must fail with exactly its message. --fixed-fps 1001 is over the range, while -60 is
// refused as a count before any range check. A device token of 65 digits exceeds the limit of 64.
// A double quote cannot be carried inside the quoted words of the script command line. --kit-file
// is read while parsing, so a missing file fails here. With "--data --bogus --print-device" the
// message names only --bogus.
TEST(HostOptions, RefusesBadCommandLines) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--fps", "30"}, "unknown option --fps"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0"}, "--frames needs a positive count"},
        {{"--frames", "-3"}, "--frames needs a count, not -3"},
        {{"--frames", "12x"}, "--frames needs a count, not 12x"},
        {{"--trace-services", "many"}, "--trace-services needs a count, not many"},
        {{"--fixed-fps", "1001"}, "--fixed-fps needs a rate from 1 to 1000 (0: the wall clock)"},
        {{"--fixed-fps", "-60"}, "--fixed-fps needs a count, not -60"},
        {{"--data", ""}, "--data needs a value"},
        {{"--data", "--bogus", "--print-device"}, "--data needs a value, not the option --bogus"},
        {{"--screenshot", "-x"}, "--screenshot needs a value, not the option -x"},
        {{"--frames", "--window"}, "--frames needs a value, not the option --window"},
        {{"--device", "iphone6"}, "--device iphone6 is none of iphone4|iphone5|ipad|ipad-mini|ipad-retina"},
        {{"--device-token", "<ab cd>"}, "--device-token needs up to 64 hex digits, not <ab cd>"},
        {{"--device-token", std::string(65, 'a')},
         "--device-token needs up to 64 hex digits, not " + std::string(65, 'a')},
        {{"--location-auth", "maybe"}, "--location-auth needs authorised, denied or undetermined, not maybe"},
        {{"--account"}, "--account needs a value"},
        {{"--account", "a\"b"}, "a value with a double quote cannot reach the application: a\"b"},
        {{"--accounts", "bob"}, "unknown option --accounts"},
        {{"--kit", "login=maybe"}, "--kit: bad value \"maybe\" for login (ok, cancel, fail:CODE or none)"},
        {{"--kit", "buy=ok,colour=red"}, "--kit: unknown key \"colour\""},
        {{"--kit-file", "/no/such/kit.txt"}, "--kit-file: cannot read /no/such/kit.txt"},
    };
    for (const Case& c : cases) {
        HostOptions options;
        std::string error;
        // The expected text is streamed, so a parse that wrongly succeeds still shows which case
        // it was.
        EXPECT_FALSE(Parse(c.args, &options, &error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// ApplyHostOptions changes process-wide state: HostSystem, the main run loop's pacing, the
// PlatformPaths bundle and caches folders, and the working directory. TearDown puts each back so
// the next test starts clean.
class ApplyTest : public ::testing::Test {
protected:
    void TearDown() override {
        HostSystem::reset();
        HostRunLoop::main().setUnpaced(false);
        PlatformPaths::SetBundlePath("");
        PlatformPaths::SetCachesPath("");
        // m_cwd is empty unless EnterScratch ran, and only then is the directory changed back.
        if (!m_cwd.empty()) {
            EXPECT_EQ(chdir(m_cwd.c_str()), 0);
        }
    }
    // Records the current directory first so that TearDown can return to it, then makes the
    // scratch folder the base for relative paths.
    void EnterScratch() {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_cwd = cwd;
        ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    }

    // A fresh folder for each test; scratch / "x" gives the joined path as a string that can be
    // compared with the results.
    test::ScratchDir scratch;
    std::string m_cwd;
};

// With XDG_DATA_HOME set to the scratch folder and no folders given, ApplyHostOptions makes
// <XDG_DATA_HOME>/kite and its Caches subfolder. The application constructed before the call
// reports those new paths.
TEST_F(ApplyTest, DefaultFoldersAreMadeBelowTheUsersDataFolder) {
    setenv("XDG_DATA_HOME", scratch.path().c_str(), 1);
    HostSystem::reset();
    Application app;
    HostOptions options;
    std::string error;
    ASSERT_TRUE(ApplyHostOptions(options, &error)) << error;
    // The expected default data folder is "kite" directly below XDG_DATA_HOME.
    const std::string data = scratch / "kite";
    EXPECT_TRUE(IsFolder(data));
    EXPECT_TRUE(IsFolder(data + "/Caches"));
    EXPECT_EQ(app.getResourceRootPath(), data) << "the application made before main follows";
    EXPECT_EQ(app.getCachePath(), data + "/Caches");
    EXPECT_EQ(PlatformPaths::GetCachesPath(), data + "/Caches");
    EXPECT_EQ(PlatformPaths::GetBundlePath(), "") << "no bundle unless given";
    unsetenv("XDG_DATA_HOME");
}

// Relative data and bundle names are resolved against the working directory, which EnterScratch
// made the scratch folder. Doubled and trailing slashes are dropped, and a backslash is read as a
// separator. The device, language, pacing and window options reach HostSystem, the application and
// the main run loop.
TEST_F(ApplyTest, GivenFoldersAreResolvedNormalisedAndMade) {
    EnterScratch();
    // Writing a file creates res/bundle and its parents; the bundle must already exist, as the
    // next test shows.
    scratch.Write("res/bundle/fonts/readme", "");
    Application app;
    HostOptions options;
    options.data = "lib//data/";
    // "\\" is one backslash in the string; the expected "tmp/cache" shows it becomes "/".
    options.cache = scratch.path() + "/tmp\\cache";
    options.bundle = "res/bundle/";
    options.device = "ipad-retina";
    options.lang = "ko";
    options.unpaced = true;
    options.window = true;
    std::string error;
    ASSERT_TRUE(ApplyHostOptions(options, &error)) << error;
    EXPECT_EQ(app.getResourceRootPath(), scratch / "lib/data");
    EXPECT_EQ(app.getCachePath(), scratch / "tmp/cache");
    EXPECT_TRUE(IsFolder(scratch / "lib/data"));
    EXPECT_TRUE(IsFolder(scratch / "tmp/cache"));
    EXPECT_EQ(PlatformPaths::GetBundlePath(), scratch / "res/bundle");
    EXPECT_EQ(PlatformPaths::GetCachesPath(), scratch / "tmp/cache");
    EXPECT_STREQ(HostSystem::device().model, "iPad3,4");
    EXPECT_EQ(app.getCurrentLanguage(), 7);
    EXPECT_EQ(app.getTargetPlatform(), kTargetIpad);
    EXPECT_TRUE(HostRunLoop::main().isUnpaced());
    EXPECT_TRUE(HostSystem::windowRequested());
}

// Each bad folder fails with one full message. A data or cache folder below a file gives the
// system's error text, the path part that is a file, and the option to use instead. A missing
// bundle is reported as not there. The data folder is usable in the cache and bundle cases, so
// those failures come only from the folder under test.
TEST_F(ApplyTest, FoldersThatCannotBeUsedAreRefused) {
    scratch.Write("a-file", "x");
    struct Case {
        const char* name;
        std::string data, cache, bundle;
        std::string error;
    };
    const Case cases[] = {
        {"data below a file", scratch / "a-file/data", "", "",
         "cannot use the data folder " + scratch / "a-file/data" + ": Not a directory (" + scratch / "a-file" +
             " is a file); --data DIR names another"},
        {"cache below a file", scratch / "data", scratch / "a-file/cache", "",
         "cannot use the cache folder " + scratch / "a-file/cache" + ": Not a directory (" + scratch / "a-file" +
             " is a file); --cache DIR names another"},
        {"missing bundle", scratch / "data", "", scratch / "nowhere", "the bundle folder " + scratch / "nowhere" +
                                                                         " is not there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostOptions options;
        options.data = c.data;
        options.cache = c.cache;
        options.bundle = c.bundle;
        std::string error;
        EXPECT_FALSE(ApplyHostOptions(options, &error));
        EXPECT_EQ(error, c.error);
    }
}

// The sound output the machine offers OpenAL: a sound server's socket or
// setting, or an ALSA playback device; capture devices and controls alone
// are no output.
TEST(HostOptions, SoundOutputFound) {
    // runtime and devices list files to create below two scratch subfolders; pulseServer null
    // means the variable is unset.
    struct Case {
        const char* name;
        std::vector<std::string> runtime;  // files in the runtime folder
        std::vector<std::string> devices;  // files in the sound devices' folder
        const char* pulseServer;           // PULSE_SERVER, or null when unset
        bool found;
    };
    // Among ALSA names, a "pcm…p" entry is a playback device while "pcm…c", control and timer
    // entries are not. An empty PULSE_SERVER counts the same as an unset one.
    const Case cases[] = {
        {"nothing", {}, {}, nullptr, false},
        {"capture and control only", {}, {"controlC0", "pcmC0D0c", "timer"}, nullptr, false},
        {"an ALSA playback device", {}, {"controlC0", "pcmC0D0p"}, nullptr, true},
        {"a PulseAudio socket", {"pulse/native"}, {}, nullptr, true},
        {"a PipeWire socket", {"pipewire-0"}, {}, nullptr, true},
        {"a PulseAudio server named", {}, {}, "tcp:10.0.0.2", true},
        {"a PulseAudio server left empty", {}, {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchDir dir;
        // The .keep files make both folders exist even in the "nothing" case, so that case tests
        // empty folders rather than missing ones.
        dir.Write("runtime/.keep", "");
        dir.Write("snd/.keep", "");
        for (const std::string& name : c.runtime) dir.Write("runtime/" + name, "");
        for (const std::string& name : c.devices) dir.Write("snd/" + name, "");
        // A null entry unsets the variable, so an earlier case's value cannot leak into this one.
        c.pulseServer ? setenv("PULSE_SERVER", c.pulseServer, 1) : unsetenv("PULSE_SERVER");
        EXPECT_EQ(SoundOutputFound(dir / "runtime", dir / "snd"), c.found);
    }
    unsetenv("PULSE_SERVER");
    // An empty runtime path and a devices folder that does not exist give false rather than an
    // error.
    EXPECT_FALSE(SoundOutputFound("", "/nonexistent/snd")) << "no runtime folder, no devices folder";
}

// $LANGUAGE wins over $LANG, and only its first entry before ":" counts: "zh_CN:en" with an
// English LANG gives the same code as zh_CN alone. An empty LANGUAGE falls back to LANG. With
// neither set, the code is 0.
TEST(HostLanguage, FromTheEnvironment) {
    struct Case {
        const char* language;  // $LANGUAGE, or null when unset
        const char* lang;      // $LANG, or null when unset
        int code;
    };
    const Case cases[] = {
        {"zh_CN:en", "en_US.UTF-8", 1},
        {nullptr, "zh_CN.UTF-8", 1},
        {"", "ru_RU.UTF-8", 6},
        {nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        c.language ? setenv("LANGUAGE", c.language, 1) : unsetenv("LANGUAGE");
        c.lang ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
        // Each round resets HostSystem and builds a new Application after setting the variables,
        // so the language comes from this round's environment.
        HostSystem::reset();
        Application app;
        EXPECT_EQ(app.getCurrentLanguage(), c.code) << (c.language ? c.language : "-") << " " << (c.lang ? c.lang : "-");
    }
    // The last case leaves both variables unset.
    HostSystem::reset();
}

// Each line is "<frame> <verb> [arguments]". Lines starting with "#", blank lines and leading
// blanks are skipped. post(n) runs every entry not yet run whose frame is at most n, in frame
// order and in file order within one frame. post(2) runs nothing; post(9) runs both frame-3
// entries and then the one at 9. lastTick is the highest frame, 12, and done() holds only after
// post(20) has run it.
TEST(EventScript, ReadsTicksAndEventsInOrder) {
    EventScript script;
    EXPECT_TRUE(script.parse("# a comment\n\n 9 active\n3 resign\n3 memwarn\n12 terminate\n"));
    EXPECT_TRUE(script.problems().empty());
    std::vector<std::string> posted;
    // The handler captures posted by reference; it is cleared at the end so later events cannot
    // reach the vector after it is gone.
    HostSystem::setEventHandler([&posted](HostEvent e) { posted.push_back(HostEventName(e)); });
    script.post(2);
    EXPECT_TRUE(posted.empty());
    script.post(9);
    EXPECT_EQ(posted, (std::vector<std::string>{"resign", "memwarn", "active"}))
        << "ticks ascending, file order within one";
    EXPECT_FALSE(script.done());
    EXPECT_EQ(script.lastTick(), 12u);
    script.post(20);
    EXPECT_TRUE(script.done());
    HostSystem::setEventHandler(nullptr);
}

// A line it cannot read refuses the whole file, named with its number:
// nothing of the file runs, since dropping the line would change the run.
TEST(EventScript, ALineItCannotReadRefusesTheFile) {
    struct Case {
        const char* line;
        const char* report;
    };
    const Case cases[] = {
        {"x active", "line 2: \"x\" is not a frame number"},
        {"-3 resign", "line 2: \"-3\" is not a frame number"},
        {"3", "line 2: no verb after the frame"},
        {"3 nap", "line 2: unknown verb \"nap\""},
        {"3 resign now", "line 2: \"resign\" takes no arguments"},
        {"3 begin 11 10", "line 2: \"begin\" needs ID X Y"},
        {"3 move 1.5 10 20", "line 2: \"move\" needs ID X Y"},
        {"3 end 1 10 y", "line 2: \"end\" needs ID X Y"},
        {"3 text", "line 2: \"text\" needs a text"},
        {"3 accel 0 -1", "line 2: \"accel\" needs X Y Z"},
        {"3 loc 51.5 west", "line 2: \"loc\" needs LAT LON"},
        {"3 loc 91 0", "line 2: \"loc\" needs a latitude within"},
        {"3 alert 2", "line 2: \"alert\" needs 0 (cancel) or 1 (OK)"},
        {"start+ resign", "line 2: \"\" is not a frame number"},
        {"start+-2 resign", "line 2: \"-2\" is not a frame number"},
        {"start+3 shot", "line 2: \"shot\" needs a file"},
        {"start+3 shot /nonexistent/a.png", "line 2: \"shot\" cannot be written to /nonexistent/a.png: its folder "
                                            "/nonexistent does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EventScript script;
        // The second argument is the name put in front of every report.
        EXPECT_FALSE(script.parse(std::string("1 resign\n") + c.line + "\n4 active\n", "in.txt"));
        ASSERT_EQ(script.problems().size(), 1u);
        // rfind(…, 0) == 0 tests for a prefix, so a report may go on after the expected text, as
        // the latitude one does.
        EXPECT_EQ(script.problems()[0].rfind(std::string("in.txt ") + c.report, 0), 0u)
            << script.problems()[0] << ": reported with its line number";
        EXPECT_EQ(script.entryCount(), 0u);
        std::vector<std::string> posted;
        HostSystem::setEventHandler([&posted](HostEvent e) { posted.push_back(HostEventName(e)); });
        // Anchoring and posting past every frame still runs nothing, yet done() becomes true, so a
        // refused file does not keep the run waiting.
        script.anchor(1);
        script.post(10);
        HostSystem::setEventHandler(nullptr);
        EXPECT_TRUE(posted.empty()) << "nothing of a refused file runs";
        EXPECT_TRUE(script.done());
    }
    // Every bad line is named, through the file's reader too.
    test::ScratchDir dir;
    const std::string file = dir.Write("events.txt", "1 resign\n2 nap\n3 active\n4 accel 1\n");
    EventScript script;
    std::string error;
    EXPECT_FALSE(script.load(file, &error));
    // One line per bad entry, each starting with the file's path, joined by newlines.
    EXPECT_EQ(error, file + " line 2: unknown verb \"nap\"\n" + file + " line 4: \"accel\" needs X Y Z");
    EXPECT_FALSE(script.load("/nonexistent/events.txt", &error));
    // An unreadable file gives the system's error text.
    EXPECT_EQ(error, "cannot read the input file /nonexistent/events.txt: No such file or directory");
}

// Frames counted from the game's start wait for the anchor, then join the
// absolute ones in frame order (an absolute entry first within one frame);
// a second anchor moves nothing.
TEST(EventScript, StartFramesWaitForTheAnchorThenJoinInOrder) {
    EventScript script;
    // After anchor(12), start+0 is frame 12 and start+2 is frame 14; the later anchor(30) changes
    // neither. post(11) runs only resign. post(13) runs foreground (absolute 12) before memwarn
    // (start 12). post(14) runs active, and background at 40 keeps done() false until post(40).
    EXPECT_TRUE(script.parse("start+2 active\n3 resign\nstart+0 memwarn\n40 background\n12 foreground\n"));
    std::vector<std::string> posted;
    HostSystem::setEventHandler([&posted](HostEvent e) { posted.push_back(HostEventName(e)); });
    script.post(11);
    EXPECT_EQ(posted, (std::vector<std::string>{"resign"})) << "start frames wait";
    script.anchor(12);
    script.anchor(30);
    script.post(13);
    EXPECT_EQ(posted, (std::vector<std::string>{"resign", "foreground", "memwarn"}));
    EXPECT_FALSE(script.done());
    script.post(14);
    EXPECT_EQ(posted.back(), "active") << "start+2 of an anchor at 12 is frame 14";
    script.post(39);
    EXPECT_FALSE(script.done());
    script.post(40);
    EXPECT_TRUE(script.done());

    EventScript waiting;
    // The result is not checked; the same line parses in the script above.
    waiting.parse("start+0 active\n");
    waiting.post(1000);
    EXPECT_FALSE(waiting.done()) << "never anchored: not done, nothing run";
    HostSystem::setEventHandler(nullptr);
    // The handler was still set while waiting.post(1000) ran, so a count still at five proves
    // nothing was posted.
    EXPECT_EQ(posted.size(), 5u) << "the unanchored script ran nothing";
}

// A shot goes to the writer the host set, with the rest of the line as its
// path; without a writer, or when it fails, the run goes on with an error
// line naming the file, and the failure is counted for the run's exit code.
TEST(EventScript, ShotsGoToTheHostsWriterOrAreReported) {
    test::ScratchDir dir;
    dir.Write("out/keep", "");
    // The space in "a b.png" checks that the whole rest of the line is the path.
    const std::string spaced = dir / "out/a b.png", full = dir / "full.png";
    std::vector<std::string> written;
    // The writer is shared by every script. This one fails only for full.png and records every
    // other path.
    EventScript::SetShotWriter([&written, full](const std::string& path, std::string* error) {
        if (path == full) {
            *error = "disk full";
            return false;
        }
        written.push_back(path);
        return true;
    });
    // FailedShots accumulates over the whole process, so only the increase made by this test is
    // checked.
    const int failedBefore = EventScript::FailedShots();
    {
        test::LogCapture log;
        EventScript script;
        ASSERT_TRUE(script.parse("1 shot " + spaced + "\n2 shot " + full + "\n"));
        script.post(2);
        EXPECT_EQ(written, (std::vector<std::string>{spaced}));
        EXPECT_TRUE(log.Contains("kite: shot " + full + " not written: disk full"));
    }
    EventScript::SetShotWriter(nullptr);
    test::LogCapture log;
    EventScript script;
    ASSERT_TRUE(script.parse("1 shot " + dir / "x.png" + "\n"));
    script.post(1);
    EXPECT_TRUE(log.Contains("kite: shot " + dir / "x.png" + " not written: no frame capture in this run"));
    // Two failures: the writer's "disk full" and the missing writer.
    EXPECT_EQ(EventScript::FailedShots(), failedBefore + 2);
}

// A registered verb's parser gets the rest of the line. On success it fills an Action that runs at
// the entry's frame; on failure its message is reported after the quoted verb name. Registration
// is shared, so the verb is removed again at the end.
TEST(EventScript, RegisteredVerbsRunAtTheirFrame) {
    std::vector<std::string> shown;
    EventScript::RegisterVerb("notice", [&shown](const std::string& args, EventScript::Action* action,
                                                std::string* error) {
        if (args.empty()) {
            *error = "needs a message";
            return false;
        }
        *action = [&shown, args] { shown.push_back(args); };
        return true;
    });
    EventScript refused;
    EXPECT_FALSE(refused.parse("2 notice\n"));
    // Without a file name the reports start with "input".
    EXPECT_EQ(refused.problems(), (std::vector<std::string>{"input line 1: \"notice\" needs a message"}));
    EventScript script;
    ASSERT_TRUE(script.parse("5 notice disk  full\n"));
    script.post(4);
    EXPECT_TRUE(shown.empty());
    script.post(5);
    EXPECT_EQ(shown, (std::vector<std::string>{"disk  full"})) << "the rest of the line, inner blanks kept";
    EventScript::RegisterVerb("notice", nullptr);
}

}  // namespace
}  // namespace kite

namespace kite {
namespace {

// Each profile's summary is checked on a freshly reset CCDevice, so nothing from the previous
// profile remains. FindDeviceProfile's result is dereferenced; both names here are known profiles.
TEST(HostOptions, DeviceSummaryPerProfile) {
    struct Case {
        const char* device;
        const char* line;
    };
    const Case cases[] = {
        {"ipad-retina", "dpi=264 screen=2048x1536 inch=9.7 rate=1.5 design=1366x1024"},
        {"iphone5", "dpi=326 screen=1136x640 inch=4.0 rate=1 design=1136x640"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        CCDevice::resetForTest();
        HostSystem::setDevice(*FindDeviceProfile(c.device));
        EXPECT_EQ(DeviceSummary(), c.line);
    }
    CCDevice::resetForTest();
    HostSystem::reset();
}

TEST(HostOptions, DeviceOptions) {
    HostOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--mac-if", "eth1", "--device-id-file", "id.txt", "--wifi", "off", "--print-device"},
                      &options, &error))
        << error;
    EXPECT_EQ(options.macInterface, "eth1");
    EXPECT_EQ(options.deviceIdFile, "id.txt");
    EXPECT_EQ(options.wifi, "off");
    EXPECT_TRUE(options.printDevice);

    // --wifi accepts only on or off.
    HostOptions bad;
    EXPECT_FALSE(Parse({"--wifi", "maybe"}, &bad, &error));
    EXPECT_EQ(error, "--wifi needs on or off, not maybe");
}

}  // namespace
}  // namespace kite
