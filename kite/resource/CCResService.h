// ResService: the engine's one asynchronous file loader.
//
// A main-thread caller asks for a path (or a CGI reply) with a listener and
// gets a 64-bit handle at once. The local worker reads the file from the pack
// that claims the path, inflates ".xml" and ".layout" data, lets the first
// listener parse the bytes on the worker and files the result; `update`, once
// a frame on the main thread, hands finished results to every listener of
// their request within a time box of 8,000 µs. Requests for a path already
// pending are merged into the pending one.
//
//   main thread                 local worker                 HTTP workers
//   RequestAsyncLoad ──► local queue ──► read, inflate, parse
//                        (by key)         │ failed/outdated ──► HTTP queue
//   update ◄─────────── completed list ◄──┘◄──────────────────────┘
//
// Queue key: ((255 − low byte of the priority) << 56) | handle, smallest
// first: a higher priority byte goes first, equal ones by handle. Only the
// low byte counts, so 65505 (0xFFE1, byte 225) sorts after 0x00E6 (230).
//
// Threads and locks. Each queue, the completed list, the request registry and
// the pack registry has a lock of its own; no thread holds two at once. The
// request registry is written on the main thread and read by the local worker
// (to find the listener of the parse step). Events keep no state: a signal
// given while no worker waits is lost, so the HTTP workers wait with a time
// limit and look at their queue again; the local worker sleeps on a
// condition of its queue's lock instead, so a request never waits out its
// time limit.
//
// The HTTP workers (StartHttpThread) serve the HTTP queue: they compare a
// file's local and listed versions, read it from its pack when current, else
// download it with "v1" = its version, check it, store it and file it. A
// failed attempt waits 5,000 ms of engine time in the retry queue while the
// request's retry count allows. Without workers every request is served
// locally and kinds 1 to 3 complete with result 2.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <functional>
#include <vector>

#include "enginesrc/common/platform/thread/event.h"
#include "enginesrc/common/platform/thread/thread.h"
#include "kite/cocoa/CCObject.h"
#include "kite/resource/LoadingFileInfo.h"
#include "kite/resource/ResRecords.h"
#include "kite/resource/sqlite3tool.h"
#include "kite/support/CCTime.h"

namespace kite {

class BaseFilePack;
class IHttpRequester;
class RemoteVersionReader;
struct ResCallbackInfo;
class ResRequest;

// Bucket hash of a path hash: its words are already well mixed.
struct PathHashKey {
    size_t operator()(const PathHashInfo& h) const {
        return (static_cast<size_t>(h.hash0) << 32 | h.hash1) ^ (static_cast<size_t>(h.hash2) * 0x9E3779B97F4A7C15ull);
    }
};

class ResService : public CCObject {
public:
    // Requests waiting for a worker, by queue key.
    typedef std::multimap<uint64_t, ResLoadInfo> LoadQueue;
    // A record in a node of its own: it moves between the HTTP queue, the
    // retry queue, the HTTP workers and the completed list by pointer.
    typedef LoadQueue::node_type LoadNode;

    // A request on its way through the local queue and the local worker:
    // the result's own fields, without the 6.5 KB CGI description a
    // ResLoadInfo embeds (a CGI request carries its description out of
    // line). The full record a listener sees is filled from it in one
    // record kept for the purpose, on the worker for the parse step and on
    // the main thread for delivery, so a file request makes no large
    // allocation and no large copy. Handed to the HTTP workers, it becomes a
    // full record in a LoadNode.
    struct LocalLoad {
        int32_t load_result = 0;
        RealPathInfo path_info = {};
        unsigned char* data = nullptr;  // as in ResLoadInfo: through MemTool
        int32_t data_len = 0;
        uint8_t caller_flag = 0;
        int32_t request_type = RES_REQUEST_LOCAL;
        ResHttpRetryType retry = 0;
        std::unique_ptr<HttpRequestInfo> http;
        // The pending request this record serves. It lives until the record
        // is delivered (or the service stops, after the worker), so the
        // worker finds the parse listener without a registry look-up.
        const ResRequest* request = nullptr;
    };
    typedef std::multimap<uint64_t, LocalLoad> LocalQueue;
    typedef LocalQueue::node_type LocalNode;
    // A finished request: served by the local worker, or a full record from
    // the HTTP workers.
    struct Finished {
        LocalNode local;
        LoadNode full;
    };

    // The argument of a worker thread.
    struct ThreadData {
        ResService* service;
        int index;
    };

    // Delivery stops for the frame once this much time has gone by; checked
    // before each result, so a frame delivers at least one.
    static constexpr uint32_t kDeliveryBudgetMicros = 8000;
    // The local worker's idle wait, which bounds the delay of a lost signal.
    static constexpr unsigned long kLocalWaitMillis = 1000;
    static constexpr unsigned int kWorkerStackSize = 102400;
    // The priority a CGI request keeps (its queue place comes from its
    // description's priority byte).
    static constexpr uint16_t kHttpRequestPriority = 65509;

    // The setting is carried but not read (0 becomes 1). The new service is
    // the shared one; a second one replaces the first with an assertion.
    explicit ResService(int setting);
    // Stops the worker and frees what Stop frees, if Stop did not run, and
    // deletes the registered packs.
    ~ResService() override;

    // The shared service, created (not started) with the setting 1 when none
    // exists.
    static ResService* sharedResService();

    // Takes the resource service's place among the director's services
    // (kite/CCEngineServices.h): each director then makes a service with the
    // setting 1, times its HTTP retries and the resource objects' delayed
    // releases on the engine clock, gates the managers on the application's
    // memory figure, starts it, ticks it, answers IsFileExist from its packs
    // and stops it when it ends. Called by the application's launch before
    // the director is made.
    static void RegisterWithDirector();

    // Starts the local worker; false (logged) when it cannot be started. A
    // worker already running is kept.
    bool Start();
    // Joins the local worker (a read in progress is finished first), stops
    // the HTTP workers, then ends every pending listener with Free and frees
    // every undelivered buffer. Nothing is delivered afterwards.
    bool Stop();
    // Tells every worker to end and returns at once; Stop, which must
    // follow, then only waits for them and frees what is left.
    void RequestStop();

    // Main thread. Queues a load of the path, or adds the listener to the
    // request already pending for the same path hash (whose kind, priority,
    // retries, digest and size then stay). A downloaded body is checked
    // against the digest when one is given, and against `size` when it is
    // not negative: another size is a failed download. A file the
    // difference list names is checked against its entry instead (see
    // AddDiffSouceInfo), whatever the request brought. Returns the handle
    // (1, 2, 3...); 0 with a log line for a null listener.
    uint64_t RequestAsyncLoad(const char* path, IResourceLoadListner* listener, uint16_t priority,
                              ResRequestType type, ResHttpRetryType retry, const std::string& md5,
                              int64_t size = -1);
    // Main thread. Queues a CGI request: its URL with a serial number is its
    // identity, so no two are merged. Kind 3 with the file path when
    // saveToFile is set, else kind 1.
    uint64_t AsyncHttpRequest(const HttpRequestInfo& info, IResourceLoadListner* listener,
                              bool saveToFile, const char* filePath, bool callerFlag,
                              ResHttpRetryType retry, const std::string& md5);
    // Main thread. The listener of the handle gets Free instead of
    // OperationCompleted; the request still completes for the others.
    void AbortAsyncLoad(uint64_t handle);

    // The normalised path with its hash and its parent's hash.
    static RealPathInfo GetRealPathInfo(const std::string& path);
    uint64_t GetHandle();
    static uint64_t CombineLoadPriority(uint8_t priority, uint64_t handle);
    static uint8_t GetLoadPriority(uint64_t key);

    // Main thread, once a frame: delivers finished results. A batch is taken
    // whole from the completed list and delivered over as many frames as the
    // time box needs before the next batch is taken.
    void update(float dt) override;

    // Roots: "\" becomes "/" and one trailing "/" is removed. The setters
    // and getters are for the main thread; the HTTP workers read the game
    // and remote roots through copies taken under the roots' lock, since the
    // update flow sets the remote root while they run.
    virtual void SetGameRootPath(const std::string& path);
    virtual void SetRemoteUrlPath(const std::string& path);
    virtual void SetGameTempRootPath(const std::string& path);
    const std::string& GetGameRootPath() const { return m_game_root; }
    const std::string& GetRemoteUrlPath() const { return m_remote_url; }
    const std::string& GetGameTempRootPath() const { return m_temp_root; }

    // Registers a pack under a root list ("/a|/b"). A name already known
    // refreshes the registered pack's remote list instead. The versioned
    // packs keep their files below the game root (see VersionPackFiles).
    virtual void AddDevelopFilePack(const std::string& roots, const std::string& name);
    virtual void AddRawFilePack(const std::string& roots, const std::string& name);
    virtual void AddSqliteFilePack(const std::string& roots, const std::string& name);
    // AddRawFilePack with the pack's list already read (the update flow's
    // copy of the reply it has just stored): the pack takes that one rather
    // than reading the file again. A null or invalid list reads the file.
    void AddRawFilePackWithList(const std::string& roots, const std::string& name,
                                std::shared_ptr<const RemoteVersionReader> list);
    // Takes the pack; a name already known keeps its pack, which reloads its
    // remote list, and the new one is deleted.
    void RegisterFilePack(const std::string& name, BaseFilePack* pack);
    // When a pack of the name is registered, reloads its remote list (or
    // takes `list`) and answers true.
    bool RefreshKnownPack(const std::string& name, std::shared_ptr<const RemoteVersionReader> list = nullptr);
    // The first pack in name order that claims the path; null when none does.
    // Any thread.
    BaseFilePack* FindExpectFilePack(const RealPathInfo& info);

    // Where a versioned pack keeps its list and its index below the game
    // root: "version/remote/<name>.wvf" and "pack/rawpack/<name>.pzdb" or
    // "pack/dbpack/<name>.pzdb", as absolute paths.
    struct VersionPackFiles {
        std::string list;
        std::string index;
    };
    static VersionPackFiles GetVersionPackFiles(const std::string& gameRoot, const std::string& name,
                                                bool sqlite);

    // Version queries of the update flow, main thread. An unknown pack name
    // changes nothing.
    // Appends the pack's files whose local copy is missing or of another
    // version than its list says.
    void CheckNeedUpdateFiles(const std::string& name, std::vector<RealPathInfo>& out);
    // The path's version in the pack's list and in its index.
    void QueryVersionInfo(const std::string& name, const char* path, int& remoteVersion, int& localVersion);
    // Records `version` as the path's local version; the last argument is
    // not read.
    void UpdateVersionInfo(const std::string& name, const char* path, int& version, int& unused);
    // Every pack drops its remote list; the difference-source records are
    // cleared.
    bool StopResourceLoad();
    // Appends, in the input's order, the paths that no pack's list names,
    // that a list gives version 0, or whose local version (over the indexes
    // of every pack) differs from the listed one.
    void BathEnsureFileList(const std::set<std::string>& paths, std::vector<std::string>& out);
    void BathEnsureFileList2(const std::vector<std::string>& paths, std::vector<std::string>& out);
    // Removes the paths whose pack holds them at the listed version.
    void LocalFileFiller(std::vector<std::string>& paths);

    // The difference list's entries by file name; the first record of a name
    // stays. Main thread. They are also what the HTTP workers hold every
    // download of a listed file to, whoever asked for it: a body of another
    // size than its entry gives, or of another digest when the entry has
    // one, is a failed download and never stored. The entries change only
    // through these calls, so the workers' copy stays the same truth.
    void AddDiffSouceInfo(const LoadingFileInfo& info);
    const std::map<std::string, LoadingFileInfo>& GetDiffSouceInfo() const { return m_diff_source; }
    void DiffentSourceInfoClean();

    // "/%tmp%/x" below the temporary root (marker removed), anything else
    // below the game root.
    std::string GetAbsolutePath(const std::string& path);
    // A file-system check of GetAbsolutePath.
    bool IsFileExist(const std::string& path);

    // The local worker.
    static void* SimpleResourceHandleFunc(void* arg);
    void ThreadFunSimpleResourceHandle();
    // Serves one local-first request in place; true with result 0.
    bool ExcuteSimpleResRequest(ResLoadInfo* info);
    // Extension exactly "xml" or "layout".
    static bool IsNeedDecompressFile(const std::string& path);
    // Inflates the data of a successful result of a compressed kind; data
    // that cannot be inflated turns the result into 1 with no data.
    static void DecommpressFile(ResLoadInfo* info);

    // The HTTP workers. A second start starts no worker but restarts the
    // statistics. The stop reaches a busy worker through its receive control
    // and the requester's own waits; requests left queued resume when
    // workers run again.
    bool StartHttpThread(unsigned int count);
    bool StopHttpThread();
    static void* HttpResourceHandleFunc(void* arg);
    void ThreadFunHttpResourceHandler();
    // One attempt; true when finished (no retry), with load_result set.
    bool ExcuteHttpResRequest(ResLoadInfo* info, IHttpRequester* requester);
    // One exchange; true when a body was obtained (load_result 0, or 4 when
    // its buffer could not be allocated).
    bool SendHttpResRequest(ResLoadInfo* info, IHttpRequester* requester);
    // A check a downloaded file passes before its pack stores it (the
    // update flow's: every script of a script package unseals). Given the
    // path text and the body; false, with the reason in `why`, refuses the
    // body as a failed download (result 5), so nothing of it becomes
    // current. Called on the HTTP workers: it must be safe on any thread.
    typedef bool (*DownloadCheck)(const char* path, const unsigned char* data, size_t length, std::string* why);
    void SetDownloadCheck(DownloadCheck check) { m_download_check.store(check); }

    // The requester's receive control: counts the bytes; -1 stops the
    // exchange once the workers are being stopped.
    static int SimpleFileHttpReqCtrlFun(void* param, int64_t received, int64_t contentLength);
    void NotifyForDownSizeChange(int64_t received, int64_t contentLength);
    static void StepNotifyFun(void* param, const char* path, const char* step);

    // Download statistics, main thread; bytes per millisecond of the
    // statistics timer. `update` takes a speed sample once a second.
    void ResetCalculateData();
    double GetCurrentDownSize() const { return m_down_bytes.load(std::memory_order_relaxed); }
    double GetCurrentSpeed() const { return m_current_speed; }
    double GetGloablSpeed() const { return m_global_speed; }

    // Engine time in milliseconds, read by the workers for their retries.
    // The director installs its clock; until then the service's own timer.
    // Set while no HTTP worker runs.
    void SetEngineTimeSource(std::function<uint32_t()> source) { m_eng_time = std::move(source); }
    static constexpr uint32_t kRetryDelayMillis = 5000;
    static constexpr uint32_t kHttpTimeoutMillis = 900000;
    // A file download that receives no byte for this long ends as a
    // time-out (and is repeated and retried as one), however much of its
    // whole time-out is left: a slow link keeps its quarter of an hour, a
    // silent one does not hold the update for it. CGI exchanges keep their
    // own bound only.
    static constexpr uint32_t kStallMillis = 60000;
    // The stall limit of every download from now on (0 puts back
    // kStallMillis), so a test sees a silent server end an exchange soon.
    static void SetStallLimitForTest(uint32_t millis);
    static uint32_t StallLimit();
    // Milliseconds since a byte last arrived on any exchange while a file
    // download is out (from its start when none has arrived); 0 while none
    // is out. The update flow shows a stall on its screen with it. Any
    // thread.
    uint32_t GetSilentMillis() const;
    static constexpr unsigned long kHttpWaitMillis = 500;

    // Test seams for the HTTP hand-over.
    void SetHttpRunningForTest(bool running) { m_http_running.store(running, std::memory_order_relaxed); }
    // Empties the HTTP queue, answering its entries in key order.
    std::vector<std::pair<uint64_t, ResLoadInfo>> TakeHttpQueueForTest();
    // Results filed by the workers and not yet taken by update.
    size_t CompletedCountForTest();

private:
    ResCallbackInfo* CreateNewResCallback(ResRequest* request, IResourceLoadListner* listener);
    void CreateNewLoadQuest(const ResRequest* request, uint64_t handle, uint8_t priority,
                            const std::string& md5, int64_t size = -1);
    // Takes what the difference list says of the record's file (its size,
    // and its digest when it gives one) into the record's checks, in place
    // of what the request brought; a file the list does not name keeps the
    // request's. Any thread.
    void TakeListedChecks(RealPathInfo& info);
    // Whether a downloaded body may be stored: its declared size, a version
    // list read whole and exactly, the download check. False with the
    // result code it fails with in *code.
    bool DownloadIsWhole(const ResLoadInfo& info, int32_t* code);
    // The listener of the parse step: the first callback when not cancelled.
    IResourceLoadListner* FindParseListener(const ResRequest* request);
    void FileCompleted(LoadNode node);
    void FileCompleted(LocalNode node);
    void HandToHttpQueue(LoadNode node);
    // The listener-facing record of a local request, and back.
    static void FillRecord(const LocalLoad& load, ResLoadInfo& record);
    static void TakeResult(const ResLoadInfo& record, LocalLoad& load);
    static LoadNode ToFullNode(LocalNode local);
    // Frees the data of a finished request that is not delivered.
    static void FreeFinished(Finished& finished);
    // Delivers one finished request and frees its data.
    void DeliverFinished(Finished& finished);
    void DeliverResult(ResLoadInfo& result);
    uint32_t EngineTimeI();
    // Copies of the roots for the HTTP workers.
    std::string GameRootForWorker();
    std::string RemoteUrlForWorker();
    void SampleStatistics();
    // Files the attempt's record: into the retry queue when a retry is left,
    // else as completed.
    void FinishHttpAttempt(LoadNode node, bool finished);
    BaseFilePack* FindPackByName(const std::string& name);
    // The registered packs in name order.
    std::vector<BaseFilePack*> PacksInNameOrder();
    // Whether the path is to be fetched, judged over every pack.
    bool NeedsEnsure(const std::string& path, const std::vector<BaseFilePack*>& packs,
                     const std::map<PathHashInfo, DbFileInfo>& local);
    std::map<PathHashInfo, DbFileInfo> LocalIndexOfAllPacks(const std::vector<BaseFilePack*>& packs);

    Thread m_local_thread;
    ThreadData m_local_thread_data;

    // Pending requests by path hash, and every live callback by handle. The
    // registry is guarded because the local worker reads it; the callback
    // map is main-thread only.
    std::mutex m_request_lock;
    // Hashed: every request adds, finds and removes an entry, and a sorted
    // tree of thousands of pending paths costs a cache miss per level.
    std::unordered_map<PathHashInfo, ResRequest*, PathHashKey> m_requests;
    std::unordered_map<uint64_t, ResCallbackInfo*> m_callbacks;

    // The local worker sleeps on m_local_wake under m_local_lock and looks
    // at the queue before each sleep, so a request queued while it is busy
    // is never missed; m_local_waiting spares a wake-up call per request
    // while it is busy.
    LocalQueue m_local_queue;
    std::mutex m_local_lock;
    std::condition_variable m_local_wake;
    bool m_local_waiting = false;

    LoadQueue m_out_local_res_request_map;
    std::mutex m_http_lock;
    Event m_http_event;

    std::vector<Finished> m_completed;
    std::mutex m_completed_lock;
    // Set under the lock when a result is filed, cleared when update takes
    // them; update looks at it before taking the lock.
    std::atomic<bool> m_completed_any{false};

    std::atomic<bool> m_stop_local{false};
    std::atomic<bool> m_http_running{false};
    int32_t m_handle_counter = 0;
    int32_t m_setting;
    int32_t m_http_serial = 0;

    // Written by the main thread, read by the HTTP workers: under m_root_lock.
    std::mutex m_root_lock;
    std::string m_game_root;
    std::string m_remote_url;
    std::string m_temp_root;
    std::mutex m_pack_lock;
    std::map<std::string, BaseFilePack*> m_packs;
    // Main thread only.
    std::map<std::string, LoadingFileInfo> m_diff_source;
    // What the entries say of each file, by the hash of its normalised path,
    // for the HTTP workers: filled and cleared with m_diff_source, under
    // m_listed_lock.
    struct ListedFile {
        uint32_t size;
        std::string md5;
    };
    std::mutex m_listed_lock;
    std::unordered_map<PathHashInfo, ListedFile, PathHashKey> m_listed;

    // The batch being delivered, the index of its next result and the
    // stopwatch of the time box.
    std::vector<Finished> m_finish_queue;
    size_t m_finish_index = 0;
    // The records local results are delivered in, one per depth of update
    // (a listener may run update again).
    std::vector<std::unique_ptr<ResLoadInfo>> m_delivery_records;
    size_t m_delivery_depth = 0;
    Timer m_timer;

    std::vector<ThreadData> m_http_thread_data;
    std::vector<Thread*> m_http_threads;
    LoadQueue m_retry_map;  // by due engine time
    std::mutex m_retry_lock;
    std::function<uint32_t()> m_eng_time;
    Timer m_eng_timer;

    std::atomic<DownloadCheck> m_download_check{nullptr};
    // Exchanges out, and when (steady-clock milliseconds) a byte last
    // arrived on one of them or the last one began.
    std::atomic<int> m_exchanges_out{0};
    std::atomic<uint32_t> m_last_progress{0};

    static constexpr int kSpeedSamples = 5;
    static constexpr double kSampleMillis = 1000.0;
    std::atomic<int64_t> m_down_bytes{0};
    Timer m_stat_timer;
    bool m_stat_running = false;
    double m_stat_start = 0;
    double m_last_sample_time = 0;
    double m_bytes_at_last_sample = 0;
    double m_current_speed = 0;
    double m_global_speed = 0;
    double m_speed_samples[kSpeedSamples] = {};
};

extern ResService* g_sharedResService;

}  // namespace kite
