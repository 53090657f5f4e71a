// The application object launched for real in a test: a scratch bundle and
// data folder, the director on the suite's headless GL context, the engine
// clock stepped 16 ms a frame, and the stand-ins (channel adapter),
// the loading manager and the login module (which ends the login on its
// first frame here) noting into the doubles' record. Scripts
// reach that record too, through the global Note(text), so one list holds
// the application's calls and the scripts' callbacks in order.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Classes/AppDelegate.h"
#include "kite/CCDirector.h"
#include "kite/doubles/Record.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {

class TestAppDelegate : public AppDelegate {
public:
    bool applicationDidFinishLaunching() override;
    bool exportResourceFile(const std::string& path, bool overwrite) override;
    bool exportResourceDirectory(const std::string& path, bool overwrite) override;
    void Release() override;
    void FilmPlayEnd() override {
        ++filmEnds;
        AppDelegate::FilmPlayEnd();
    }

    // FilmPlayEnd calls.
    int filmEnds = 0;
    // The launch's own export calls (not those a folder export makes).
    std::vector<std::string> exports;
    // Paths whose export fails as a full disk would make it.
    std::vector<std::string> failingExports;
    int releases = 0;

protected:
    CCEGLView* launchView() override;

private:
    int m_depth = 0;
};

class AppTest : public GLTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the bundle (the files below plus the configuration scripts),
    // then launches. The device profile is the host's name for it.
    bool Launch(const std::string& device = "iphone4");
    // One display tick: the application's frame update, then the director's
    // main loop while the director lives. A fixture with host services to
    // pump between ticks does that first.
    virtual void Frame();
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    // Frames until the scripts' Start has run (at most 10).
    void RunToStart();

    // Notes in the doubles' record that begin with `prefix`.
    std::vector<std::string> Notes(const std::string& prefix) const;
    size_t Count(const std::string& prefix) const { return Notes(prefix).size(); }
    // Runs a chunk in the engine's state.
    void Run(const std::string& chunk);
    std::string Eval(const std::string& expression);
    CCLuaEngine* Engine() const { return CCLuaEngine::defaultEngine(); }

    // Writes below the data folder or the bundle of this launch.
    std::string WriteData(const std::string& relative, const std::string& bytes) {
        return scratch.Write(m_run + "/data/" + relative, bytes);
    }
    std::string WriteBundle(const std::string& relative, const std::string& bytes) {
        return scratch.Write(m_run + "/bundle/" + relative, bytes);
    }

    FakeClock clock;
    LogCapture log;
    ScratchDir scratch;
    std::string data;
    std::string bundle;
    TestAppDelegate* app = nullptr;
    CCDirector* director = nullptr;

    // Relative path → content; Launch writes every entry into the bundle.
    std::map<std::string, std::string> bundleFiles;
    // The configuration scripts' tables, as Lua constructors.
    std::string configTable = "{ fps = 60 }";
    std::string platformCommon = "{ no_film = 1 }";
    std::string deviceInfo = "{ ['6.100000'] = { ResMem = 120 } }";
    // <data>/scripts/main.lua; the six globals note their calls.
    std::string mainScript;
    // Exports that fail as on a full disk.
    std::vector<std::string> failingExports;
    // Handed to ParseCommandLine before the launch when not empty.
    std::string commandLine;

private:
    // Each SetUp (a table's case too) gets folders of its own.
    std::string m_run;
    int m_runs = 0;
};

}  // namespace test
}  // namespace kite
