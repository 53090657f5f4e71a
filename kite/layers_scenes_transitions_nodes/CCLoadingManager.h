// CCLoadingManager: the client's start-up update flow and its loading screen.
//
// One instance per process, restarted (Stop, then Start) for every run. A run
// goes through six stages, each a few states of m_loading_state:
//
//   10/11  file release: one bundle folder exported per frame (first start of
//          a build only)
//   20     configuration request: a Lua chunk defining MobileTable
//   30/31  version list, then the packs' version lists (40/41), the minimum
//          application version (50/51)
//   61     difference request (a JSON answer naming the difference list), then
//          the list itself (71 on failure)
//   80/100 downloads: must-load files, then optional ones with 3 in flight
//   110    success; 90 is the delayed finish when nothing needed updating
//
// Every answer of the update server is hostile until checked: a bad one ends
// the run in its failure state with a log line, never half stored. A file
// becomes current only once read back whole: a version list parsed whole, a
// body of exactly the size its difference list declares, a script package
// whose every script unseals (the download check the flow gives the
// resource service). While the downloads bring nothing for a sixth of the
// service's stall limit, the screen's tips say so in red. Network
// answers come back as completions of small listener objects, delivered on
// the main thread by the resource service; each listener carries the number
// of the run that sent it, so an answer that arrives after Stop (the service
// keeps queued requests across a restart) is dropped instead of counting in
// the next run. Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kite/cocoa/CCObject.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingLayer.h"

namespace kite {

class CCScheduler;
struct LoadingFileInfo;
struct RealPathInfo;
struct ResLoadInfo;
class RemoteVersionReader;

// Told once whether a flow succeeded, then freed through Free().
class ILoadFinishListner {
public:
    virtual void batchLoadFinish(bool bSuccess) = 0;
    virtual void Free() = 0;

protected:
    virtual ~ILoadFinishListner() {}
};

class CCLoadingManager : public CCObject {
public:
    enum WorkMode { WM_DEVELOP = 1, WM_RAW = 2, WM_SQLITE = 3, kWorkModeDevelop = 1, kWorkModeSqlite = 3 };

    enum LoadingState {
        LS_FILE_RELEASE = 10,
        LS_FILE_RELEASE_SUCCESS = 11,
        LS_GET_CONFIG = 20,
        LS_GET_CONFIG_FAIL = 22,
        LS_CONFIG_FORCE_UPDATE = 23,
        LS_CONFIG_PARSE_FAIL = 24,
        LS_DOWNLOAD_CANCEL = 25,
        LS_GET_VERSION = 30,
        LS_GET_VERSION_SUCCESS = 31,
        LS_GET_VERSION_FAIL = 32,
        LS_PACK_VERSION_SUCCESS = 40,
        LS_PACK_VERSION_FAIL = 41,
        LS_MINI_VERSION_SUCCESS = 50,
        LS_MINI_VERSION_FAIL = 51,
        LS_GET_DIFF_NAME_SUCCESS = 61,
        LS_GET_DIFF_NAME_FAIL = 62,
        LS_GET_DIFF_LIST_FAIL = 71,
        LS_MUST_LOADING = 80,
        LS_MUST_LOADING_FAIL = 81,
        LS_DELAY_FINISH = 90,
        LS_MUST_LOADIN_SUCCESS = 100,
        LS_CHOOSE_LOADING_FAIL = 102,
        LS_LOADING_SUCCESS = 110,
    };

    typedef void (*ReleaseStep)(CCLoadingManager*);

    static CCLoadingManager* sharedLoadingManager();

    CCLoadingLayer* GetLoadingLayer();
    void Start();
    void Stop();
    void setScheduler(CCScheduler* scheduler);
    void StartScheduler();
    void unscheduleAllSelectors();
    void update(float dt) override;
    bool IsLoadingFinish() const { return m_loading_finish; }
    uint32_t GetTotoalSize() const { return m_totoal_size; }

    // File release and work configuration.
    void BeginWithFileRelease(ILoadFinishListner* listener, const std::string& versionListPath);
    void SetWorkMode(WorkMode mode);
    int GetWorkMode() const { return m_work_mode; }
    void setLoadingWorkConfig();
    void setWorkConfig();
    // A release step's export result; the marker is made only when all held.
    void NoteExport(bool ok) { m_release_ok = m_release_ok && ok; }

    // Configuration request.
    void SendGetConfigFileRequest(ILoadFinishListner* listener, const std::string& versionListPath);
    void SetConfigCGI(const std::string& url);
    const std::string& GetConfigCGI() const { return m_config_cgi; }
    void SetDiffCgi(const std::string& url) { m_diff_cgi = url; }
    void SetDiffZipFileRoute(const std::string& url) { m_diff_zip_route = url; }
    void OnConfigFinish(uint64_t handle, ResLoadInfo& info);

    // Version files and checks.
    void startBatchLoad(ILoadFinishListner* listener, const std::string& versionListPath);
    void OnAsyncLoadVersionFinsh(uint64_t handle, ResLoadInfo& info);
    void onResWVFLoadFinish(int index, ResLoadInfo& info);
    bool MiniVersionCheck();
    bool VersionCheck();

    // Difference list.
    // Reads a difference list as the update server sends it (a file header,
    // then records encrypted and deflated) into its records, checking every
    // size against the bytes present, and the plain size against
    // kMaxDiffListPlainSize, before it allocates. `version` 2 lists carry
    // the tag and a digest per record. On kDiffTooShort nothing is read; on
    // every other outcome *fileSize is the header's size field.
    enum DiffListRead {
        kDiffRead = 0,
        kDiffTooShort,      // shorter than its header
        kDiffWrongTag,      // a version 2 list without the list's tag
        kDiffBodyOutside,   // the body runs past the reply
        kDiffUnbelievable,  // sizes no deflated body of this length holds, or past the cap
        kDiffInflateError,
        kDiffBadRecord,     // a record cut short or naming no resource
    };
    // The most plain bytes a difference list may claim: the script
    // packages' cap, far above any real list (some tens of bytes a file).
    static const uint32_t kMaxDiffListPlainSize;
    static DiffListRead ReadDiffList(const unsigned char* data, uint32_t length, int version, uint32_t* fileSize,
                                     std::vector<LoadingFileInfo>* entries);
    void SendGetDiffRequest();
    void OnDiffNameFinish(uint64_t handle, ResLoadInfo& info);
    void OnDiffFinish(uint64_t handle, ResLoadInfo& info);

    // Downloads and progress.
    void OnDiffFileFinish(int order, ResLoadInfo& info);
    void GetLoadinReslutHelp(uint32_t state, double done, double total);
    // The question asked once before downloading off Wi-Fi, its message
    // naming the total size; autoreleased, not yet added anywhere.
    static CCNode* _createWifiAlertWindow(CCLoadingManager* manager, float megabytes);
    void confirmDownload(CCObject* sender = nullptr, unsigned int event = 0);
    void cancelDownload(CCObject* sender = nullptr, unsigned int event = 0);

    // Prompts and the finish.
    void LoadingFinsh();
    void popUpdateMessage();
    void mustLoadingSuccessEnterGame();

    // What tests and the loading screen look at.
    int GetLoadingState() const { return m_loading_state; }
    const std::vector<LoadingFileInfo>& GetLoadingFiles() const { return m_loading_files; }
    int GetLoadingCount() const { return m_loading_count; }
    int GetMaxLoadingCount() const { return m_max_loading_count; }
    // The screen without making one (GetLoadingLayer makes and detaches).
    CCLoadingLayer* PeekLoadingLayer() const { return m_loading_layer; }
    CCNode* GetWifiAlert() const { return m_wifi_alert; }
    const std::string& GetText(const std::string& key) const;
    void GetVersions(int& remote, int& local) const {
        remote = m_remote_version;
        local = m_loacal_version;
    }
    uint32_t GetRunNumber() const { return m_run; }

    // The outcome of the next flow is reported one frame after its entry
    // without running it, while armed (the application tests, which have no
    // update server); disarmed by default.
    static void SetNextResultForTest(bool success);
    static void DisarmForTest();
    // The time-out the flow writes into its requests' records (30000 ms;
    // 0 puts that back), so a test sees a stalled server end a stage soon.
    static void SetRequestTimeoutForTest(int32_t millis);
    // Receives a line for each entry call and outcome ("CCLoadingManager::Start",
    // "CCLoadingManager::finish 1", ...) while set; the application tests
    // trace the launch's calls with it.
    static void SetTraceForTest(std::function<void(const std::string&)> trace);

private:
    CCLoadingManager();
    ~CCLoadingManager() override;

    // Ends the run in `state` with a log line.
    void Fail(int state, const char* why);
    void DownloadStep();
    bool ShortCircuit();
    // Reads ConfigTable texts and PlatformTable integers once.
    void ReadSettings();
    // Stores the version list reply; *refused when it is not one. The list
    // as read is kept in m_version_list for the version pack.
    bool StoreVersionList(const ResLoadInfo& info, bool* refused);
    // While the downloads under way have brought nothing for a while, the
    // tips say so; the phase's text (key) and colour come back with the
    // next byte.
    void ShowStall(const char* phaseKey);

    std::deque<ReleaseStep> m_release_steps;
    int32_t m_release_total = 0;
    bool m_release_ok = true;
    ILoadFinishListner* m_load_finish_listner = nullptr;
    std::string m_version_list_path;
    int32_t m_loading_count = 0;
    int32_t m_max_loading_count = 5;
    uint32_t m_totoal_size = 0;
    uint32_t m_must_total = 0, m_must_success = 0, m_must_finish = 0;
    uint32_t m_choose_total = 0, m_choose_success = 0, m_choose_finish = 0;
    std::vector<LoadingFileInfo> m_loading_files;
    uint32_t m_next_file = 0;
    CCScheduler* m_scheduler = nullptr;
    std::vector<RealPathInfo> m_wvf_files;
    // The version list as stored, read once: the version pack takes it.
    std::shared_ptr<const RemoteVersionReader> m_version_list;
    // Whether the tips show a stall, and their colour before it.
    bool m_stall_shown = false;
    ccColor3B m_tips_colour = {255, 255, 255};
    uint32_t m_wvf_finish = 0, m_wvf_success = 0;
    CCNode* m_wifi_alert = nullptr;
    int32_t m_remote_version = 0, m_loacal_version = 0;
    int32_t m_mini_version = 0, m_local_exe_version = 0, m_tips_exe_verion = 0;
    CCLoadingLayer* m_loading_layer = nullptr;
    int32_t m_work_mode = WM_SQLITE;
    std::string m_diff_cgi;
    std::string m_config_cgi;
    std::string m_diff_zip_route;
    std::string m_update_url;
    uint32_t m_delay_frames = 0;
    bool m_deleay_finsh_flag = false;
    bool m_wifi_confirmed = false;
    bool m_wifi_alert_shown = false;
    int32_t m_loading_state = 0;
    bool m_loading_finish = true;
    bool m_disk_full = false;
    std::map<std::string, std::string> m_texts;
    int32_t m_loading_mode = 0;
    int32_t m_wifi_tips_open = 1;
    int32_t m_close_vesion_force_mode = 0;
    int32_t m_diff_list_version = 0;
    // Which run a completion belongs to: Stop starts a new one.
    uint32_t m_run = 1;
    // The short-circuited flow of the application tests.
    bool m_short_pending = false;
};

}  // namespace kite
