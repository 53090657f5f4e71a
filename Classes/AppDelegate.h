// AppDelegate: the game's application class, the one application object.
//
// The launch builds the client in a fixed order (director, client log,
// revision, statistics, Lua engine and the application's script functions,
// view, export of the bundle's starter files, opening music, screen
// adaptation, script engine and configuration, film and loading screen, the
// update flow, the start-up statistics request). Then a chain of callbacks
// carries it on: whichever of the update flow's success (VersionUpdateFinsh)
// and the film's end (FilmPlayEnd) comes second starts the login; the
// finished login (LoginFinsh) calls the Lua `Start`. From then on every frame
// update calls the Lua `Update` with the scripts' clock and runs one
// incremental garbage-collection step.
//
// One frame update runs one branch: an exit asked by the scripts (ExitGame:
// `Stop`, director ended; the director's purge closes the engine once the
// scenes' nodes have run their exit handlers), a reconnection asked by them
// (ReconnectPlatfrom: a loading scene over the game, the configuration
// request again; no Lua call until the login is back), else a normal frame.
// Once the exit has run, no handler calls a script or touches the director
// again (one would start a second engine); each logs that it was ignored.
//
// The configuration comes from the scripts' ConfigTable, PlatformTable and
// DeviceInfo (DispatchALLConfig, DispatchLoadinConfig, CCLuaConfig.h); the
// command line (ParseCommandLine, quoted "--key value" parts) gives
// "luapath", "account" and "devicetype".
//
// The shell makes the one instance before main. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "kite/platform/commandlineparser.h"
#include "kite/platform/linux/CCApplication.h"

namespace kite {

class CCEGLView;
class CCFilmLayer;
class CCLuaEngine;
class CCStaticPanel;
class TimerHolder;

// The build's revision: the engine revision and the first-run marker
// "<resource root>/version/<revision>".
extern int gRevision;

class AppDelegate : public CCApplication {
public:
    AppDelegate();
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void frameUpdate() override;
    void Stop() override;
    void Release() override;
    std::string GetLuaPath() override;
    int GetDeviceType() override;
    void ParseCommandLine(const char* pszLine) override;
    void DispatchALLConfig() override;
    void ReconnectPlatfrom(bool bFlag) override;
    void ExitGame() override;
    // Console commands come with the script tools; until then none works.
    void SendLuaCmd(const char* pszCommand) override;
    void FilmPlayEnd() override;
    void BackLogin() override;
    void ReceiveMemoryWarning() override;
    virtual std::string GetAccount();
    // The Lua file the launch runs in place of the update, film and login
    // chain ("runscript" of the command line); empty when none was given.
    std::string GetRunScript();
    // The run script raised an error (or could not be read) at the launch;
    // the frames go on, and the host ends the process with a failure.
    bool RunScriptFailed() const { return m_run_script_failed; }
    virtual void DispatchLoadinConfig();

    // The starter files the launch copies from the bundle that `bundle`
    // lacks, in the launch's order (folders end in "/"): a game cannot start
    // from a bundle that lacks any. The host checks before it makes anything.
    static std::vector<std::string> MissingStarterFiles(const std::string& bundle);
    static size_t StarterFileCount();

    void VersionUpdateFinsh(bool bOk);
    void LoginFinsh();

    // The scripts' clock (owned).
    TimerHolder* GetScriptTimer() const { return m_script_timer; }
    bool IsScriptStarted() const { return m_script_started; }
    bool IsReconnecting() const { return m_reconnecting; }
    int GetLuaCmdEnabled() const { return m_lua_cmd_enabled; }
    CCStaticPanel* GetStaticPanel() const { return m_static_panel; }
    // Closes the statistics panel. Its pictures belong to the director's
    // csprite manager, so the panel must go before the director ends.
    void CloseStaticPanel();
    CCFilmLayer* GetFilmLayer() const { return m_film_layer; }
    // Collector steps the frames have taken; one per frame that ran the
    // scripts, so a second step slipping in costs every frame.
    unsigned GetCollectorSteps() const { return m_collector_steps; }

protected:
    // The view the director draws on; tests give one of their own.
    virtual CCEGLView* launchView();

private:
    void FirstLoadScript();
    // Makes the next start fetch the script package `file` (an absolute
    // path below the resource root) again.
    void ForgetScriptPackage(const std::string& file);
    // Whether the scripts' Update is there to call (says once when not).
    bool HasUpdate(CCLuaEngine* engine);
    void ReLoadScript();
    void StartScript();
    void StartLogin(bool fromVersionUpdate);
    std::string ScriptRoot();
    // The loading screen in a new scene, the loading manager restarted and
    // asked for the update configuration again; `replace` puts the scene in
    // place of the top one rather than over it.
    void RestartLoading(bool push, bool replace);
    // True (after one log line naming `what`) once the exit has run.
    bool Exited(const char* what);
    bool ScriptsRunning() const { return m_script_started && !m_script_stopped; }

    bool m_script_started = false;
    bool m_script_stopped = false;
    // The script packages could not be read: nothing is required or started.
    bool m_scripts_unusable = false;
    bool m_update_missing = false;
    bool m_exit_requested = false;
    bool m_auto_relogin = false;
    bool m_reconnect_requested = false;
    bool m_reconnecting = false;
    bool m_loading_result = true;
    bool m_version_finished = false;
    bool m_film_end = false;
    bool m_memory_warning_reported = false;
    // The exit branch has run: the director is ended and the engine closed.
    bool m_exited = false;
    bool m_exit_frame_logged = false;
    bool m_run_script_failed = false;
    unsigned m_collector_steps = 0;
    TimerHolder* m_script_timer = nullptr;
    CommandLineParser* m_command_line = nullptr;
    int m_lua_cmd_enabled = 0;
    // Opened by the console command "p", closed by "cp"; owned.
    CCStaticPanel* m_static_panel = nullptr;
    CCFilmLayer* m_film_layer = nullptr;
    int m_no_film = 0;
};

}  // namespace kite
