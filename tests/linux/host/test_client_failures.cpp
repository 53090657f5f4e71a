// The client's failures as its user meets them, the `kite` binary run as a
// child process: each failure the user asked to be told of ends the process
// with its own exit code (2 refused before the run, 1 failed during it, 3
// the data folder taken) and says so on stderr, and those refused before
// the run leave the data folder and the home folder as they were.
//
// The runs use a bundle holding every starter file the launch copies
// (written from the client's own list, empty files and folders), so that
// each case fails for its own reason only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Classes/AppDelegate.h"
#include "linux/FolderLock.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

namespace fs = std::filesystem;

// In a case's texts "@" stands for the scratch folder, "#" for the case's
// data folder.
std::string At(std::string text, const std::string& root, const std::string& data) {
    for (const auto& mark : {std::make_pair('@', root), std::make_pair('#', data)})
        for (size_t at = text.find(mark.first); at != std::string::npos;
             at = text.find(mark.first, at + mark.second.size()))
            text.replace(at, 1, mark.second);
    return text;
}

// The starter files the launch copies, each an empty file or folder.
void WriteBundle(const test::ScratchDir& dir, const std::string& folder, const std::vector<std::string>& leaveOut) {
    fs::create_directories(dir / folder);
    for (const std::string& name : AppDelegate::MissingStarterFiles(dir / folder)) {
        bool left = false;
        for (const std::string& out : leaveOut) left = left || out == name;
        if (left) continue;
        if (name.back() == '/')
            fs::create_directories(dir / (folder + "/" + name));
        else
            dir.Write(folder + "/" + name, "");
    }
}

bool IsEmptyFolder(const std::string& path) {
    std::error_code error;
    return !fs::exists(path, error) || fs::is_empty(path, error);
}

TEST(ClientFailures, EachEndsTheProcessWithItsCodeAndALine) {
    test::ScratchDir dir;
    const std::string root = dir.path();
    WriteBundle(dir, "bundle", {});
    WriteBundle(dir, "partial", {"scriptspak/cn.lua", "res/film/"});
    fs::create_directories(dir / "empty");
    dir.Write("a-file", "not a folder\n");
    dir.Write("fails.lua", "error('on purpose')\n");
    dir.Write("typo.txt", "# a run\n1 resign\n2 termiante\n3 active\n4 begin 1 2\n");
    dir.Write("shot.txt", "1 resign\nstart+10 shot " + dir / "nowhere/a.png" + "\n");
    dir.Write("kit.txt", "1 kit relogin\n2 kit wave\n");
    dir.Write("silence.wav", "");
    fs::create_directories(dir / "home");

    struct Case {
        const char* name;
        std::vector<std::string> args;  // after --data, --bundle and --device-id-file
        const char* bundle;             // relative to the scratch folder
        int code;
        const char* said;               // a line of stderr, whole
        bool untouched;                 // refused before anything is made
        bool lockHeld = false;          // another client holds the data folder
    };
    const Case cases[] = {
        {"run script missing", {"--run-script", "@/nope.lua"}, "bundle", 2,
         "kite: --run-script @/nope.lua: no file to read", true},
        {"run script failing", {"--run-script", "@/fails.lua", "--frames", "2", "--unpaced"}, "empty", 1,
         "kite: the script @/fails.lua failed; the client log holds its error", false},
        {"luapath missing", {"--luapath", "@/nope"}, "bundle", 2, "kite: --luapath @/nope: no such folder", true},
        {"screenshot into a missing folder", {"--screenshot", "@/nowhere/s.png"}, "bundle", 2,
         "kite: --screenshot @/nowhere/s.png cannot be written: its folder @/nowhere does not exist", true},
        {"screenshot onto a folder", {"--screenshot", "@/home"}, "bundle", 2,
         "kite: --screenshot @/home cannot be written: @/home is a folder", true},
        {"events file with a typo", {"--events", "@/typo.txt"}, "bundle", 2,
         "kite: @/typo.txt line 3: unknown verb \"termiante\"", true},
        {"events file's second bad line", {"--events", "@/typo.txt"}, "bundle", 2,
         "kite: @/typo.txt line 5: \"begin\" needs ID X Y [ID X Y ...]", true},
        {"events file with a bad kit line", {"--events=@/kit.txt"}, "bundle", 2,
         "kite: @/kit.txt line 2: \"kit\" kit needs relogin, logout, leave or session-invalid, not \"wave\"", true},
        {"events file that is not there", {"--input", "@/nope.txt"}, "bundle", 2,
         "kite: cannot read the input file @/nope.txt: No such file or directory", true},
        {"shot into a missing folder", {"--events", "@/shot.txt"}, "bundle", 2,
         "kite: @/shot.txt line 2: \"shot\" cannot be written to @/nowhere/a.png: its folder @/nowhere does not "
         "exist",
         true},
        {"microphone file that is not there", {"--mic", "@/nope.wav"}, "bundle", 2,
         "kite: --mic @/nope.wav: no sound file to read: No such file or directory", true},
        {"microphone file without sound", {"--mic=@/silence.wav"}, "bundle", 2,
         "kite: --mic @/silence.wav: it holds no sound", true},
        {"picture for the picker that is not there", {"--picker-source", "@/nope.png"}, "bundle", 2,
         "kite: --picker-source @/nope.png: no picture to read: No such file or directory", true},
        {"kit journal into a missing folder", {"--kit-journal", "@/nowhere/kit.txt"}, "bundle", 2,
         "kite: cannot write the kit journal @/nowhere/kit.txt: its folder @/nowhere does not exist", true},
        {"cache folder below a file", {"--cache", "@/a-file/cache"}, "bundle", 2,
         "kite: cannot use the cache folder @/a-file/cache: Not a directory (@/a-file is a file); --cache DIR "
         "names another",
         true},
        {"data folder below a file", {"--data=@/a-file/data"}, "bundle", 2,
         "kite: cannot use the data folder @/a-file/data: Not a directory (@/a-file is a file); --data DIR names "
         "another",
         true},
        {"a value after \"=\"", {"--luapath=@/nope"}, "bundle", 2, "kite: --luapath @/nope: no such folder", true},
        {"a flag with a value", {"--unpaced=yes"}, "bundle", 2, "kite: --unpaced takes no value", true},
        {"empty bundle", {}, "empty", 2,
         "kite: the bundle folder @/empty holds none of the game's starter files (demo.wvf, platform/, ...): it is "
         "not a bundle",
         true},
        {"incomplete bundle", {}, "partial", 2,
         "kite: the bundle folder @/partial is incomplete: it lacks scriptspak/cn.lua, res/film/", true},
        {"bundle that is a file", {}, "a-file", 2, "kite: the bundle @/a-file is not a folder", true},
        {"bundle that is not there", {}, "nowhere", 2, "kite: the bundle folder @/nowhere does not exist", true},
        {"data folder in use", {}, "bundle", kExitDataFolderInUse,
         "kite: the data folder # is in use by another client (pid 4242); one client per data folder", true,
         true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = root + "/data-" + std::to_string(++number);
        int holder = -1;
        if (c.lockHeld) {
            const std::string lock = dir.Write("data-" + std::to_string(number) + "/" + FolderLockName(), "4242\n");
            holder = ::open(lock.c_str(), O_RDWR);
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        std::vector<std::string> argv = {KITE_CLIENT, "--data", data, "--bundle", root + "/" + c.bundle,
                                         "--device-id-file", root + "/device-id"};
        for (const std::string& arg : c.args) argv.push_back(At(arg, root, data));
        const std::string output = root + "/out-" + std::to_string(number) + ".txt";
        // Nothing may reach the user's own folders: the defaults lie below
        // a home of the test's.
        test::ChildProcess client(argv, {{"HOME", root + "/home"}, {"XDG_DATA_HOME", root + "/home/share"}}, output);
        EXPECT_EQ(client.Wait(std::chrono::seconds(120)), c.code);
        const std::string said = test::ScratchDir::ReadAll(output);
        EXPECT_NE(said.find(At(c.said, root, data) + "\n"), std::string::npos) << said;
        if (c.lockHeld) {
            EXPECT_EQ(test::ScratchDir::ReadAll(data + "/" + FolderLockName()), "4242\n");
            EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1)
                << "only the holder's lock file";
            ::close(holder);
        } else if (c.untouched) {
            EXPECT_FALSE(fs::exists(data)) << "the data folder was made";
        } else if (c.code == 2) {
            EXPECT_FALSE(fs::exists(data + "/client.log")) << "the run began";
        }
        // The view's notes go to the client log: a terminal sees only what
        // went wrong.
        EXPECT_EQ(said.find("surface size"), std::string::npos) << said;
        EXPECT_EQ(said.find("deallocing"), std::string::npos) << said;
        EXPECT_TRUE(IsEmptyFolder(root + "/home")) << "written below the home folder";
    }
}

// A data folder the client may not write in: refused with the system's
// reason and the option that names another folder. As root every folder
// mode lets the client in, so the case then takes sysfs, which refuses new
// files whatever the caller.
TEST(ClientFailures, AnUnwritableDataFolderNamesTheOption) {
    test::ScratchDir dir;
    WriteBundle(dir, "bundle", {});
    fs::create_directories(dir / "home");
    std::string data = dir / "locked";
    if (::geteuid() == 0) {
        const int probe = ::open("/sys/kite-client-probe", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (probe >= 0) {
            ::close(probe);
            ::unlink("/sys/kite-client-probe");
            GTEST_SKIP() << "no folder here refuses root";
        }
        data = "/sys";
    } else {
        fs::create_directories(data);
        fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const std::string output = dir / "out.txt";
    test::ChildProcess client({KITE_CLIENT, "--data", data, "--bundle", dir / "bundle", "--device-id-file",
                               dir / "device-id"},
                              {{"HOME", dir / "home"}, {"XDG_DATA_HOME", dir / "home/share"}}, output);
    EXPECT_EQ(client.Wait(std::chrono::seconds(120)), 2);
    const std::string said = test::ScratchDir::ReadAll(output);
    const std::string start = "kite: cannot use the data folder " + data + ": ";
    const std::string end = "; --data DIR names another\n";
    const size_t at = said.find(start);
    ASSERT_NE(at, std::string::npos) << said;
    const size_t reason = at + start.size();
    const size_t stop = said.find(end, reason);
    ASSERT_NE(stop, std::string::npos) << said;
    EXPECT_GT(stop, reason) << "no reason given: " << said;
    EXPECT_EQ(said.find("\n", reason), stop + end.size() - 1) << "one line: " << said;
    if (::geteuid() != 0) fs::permissions(data, fs::perms::owner_all);
}

}  // namespace
}  // namespace kite
