// ResService: lifecycle, requests, queues and delivery.
#include "kite/resource/CCResService.h"

#include <algorithm>
#include <cstring>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/platform/CCApplicationProtocol.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/CCResObjManager.h"
#include "kite/resource/ResRequest.h"
#include "kite/resource/basefilepack.h"
#include "kite/resource/memtool.h"

namespace kite {

ResService* g_sharedResService = nullptr;

namespace {
// Copies a text into a fixed field, cut to leave room for the terminator.
template <std::size_t N>
void CopyText(char (&field)[N], const char* text) {
    std::strncpy(field, text ? text : "", N - 1);
    field[N - 1] = '\0';
}
}  // namespace

ResService::ResService(int setting) : m_local_thread_data{this, 0}, m_setting(setting == 0 ? 1 : setting) {
    KITE_ASSERT(g_sharedResService == 0,
                "ResService:Attempted to allocate a second instance of a singleton.");
    g_sharedResService = this;
}

ResService::~ResService() {
    Stop();
    for (auto& entry : m_packs) delete entry.second;
    m_packs.clear();
    if (g_sharedResService == this) g_sharedResService = nullptr;
}

ResService* ResService::sharedResService() {
    if (!g_sharedResService) new ResService(1);
    return g_sharedResService;
}

void ResService::RegisterWithDirector() {
    CCEngineService service;
    service.start = [](CCDirector* director) -> CCObject* {
        ResService* resService = new ResService(1);
        // The HTTP workers time their retries on the engine clock.
        resService->SetEngineTimeSource([director] { return director->getEngTimeI(); });
        resService->Start();
        // Resource objects time their delayed releases on the engine clock;
        // the managers' memory gate reads the process's memory use.
        ResObjManager::SetEngineTimeSource([director] { return director->getEngTimeI(); });
        ResObjManager::SetMemoryUsageSource([]() -> uint64_t {
            CCApplicationProtocol* app = CCApplicationProtocol::sharedApplication();
            return app ? app->getMemoryUsage() : 0;
        });
        return resService;
    };
    service.stop = [](CCObject* object) { static_cast<ResService*>(object)->RequestStop(); };
    service.end = [](CCObject* object) {
        ResObjManager::SetEngineTimeSource(nullptr);
        ResObjManager::SetMemoryUsageSource(nullptr);
        if (!object) return;
        static_cast<ResService*>(object)->Stop();
        object->release();
    };
    service.fileExists = [](const char* path) { return sharedResService()->IsFileExist(path); };
    CCRegisterEngineService(kCCServiceResources, service);
}

bool ResService::Start() {
    // The director starts the service; a second Start (a tool or test doing
    // it again) finds the worker running and leaves it and its data alone,
    // rather than rewriting what the worker reads.
    if (m_local_thread.IsAttached()) return true;
    m_stop_local.store(false, std::memory_order_relaxed);
    m_local_thread_data = ThreadData{this, 0};
    if (!m_local_thread.Run(&ResService::SimpleResourceHandleFunc, &m_local_thread_data,
                            kWorkerStackSize)) {
        CCLog(kLogError, "ResService::Start: the local worker could not be started");
        return false;
    }
    return true;
}

void ResService::RequestStop() {
    m_stop_local.store(true, std::memory_order_relaxed);
    m_http_running.store(false, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(m_local_lock);
        m_local_wake.notify_all();
    }
    // The HTTP workers are woken now as well, so that they end while the
    // local worker does: at the client's exit each join would otherwise wait
    // for a wake-up of its own in turn.
    for (size_t i = 0; i < m_http_threads.size(); ++i) m_http_event.Signal();
}

bool ResService::Stop() {
    RequestStop();
    m_local_thread.Join();
    // No worker runs from here on: nothing is filed or parsed behind our back.
    StopHttpThread();

    std::unordered_map<PathHashInfo, ResRequest*, PathHashKey> requests;
    {
        std::lock_guard<std::mutex> lock(m_request_lock);
        requests.swap(m_requests);
    }
    for (auto& entry : requests) {
        for (ResCallbackInfo* callback : entry.second->callbacks) {
            if (!callback) continue;
            if (callback->listener) callback->listener->Free();
            delete callback;
        }
        delete entry.second;
    }
    m_callbacks.clear();

    {
        std::lock_guard<std::mutex> lock(m_completed_lock);
        for (Finished& finished : m_completed) FreeFinished(finished);
        m_completed.clear();
        m_completed_any.store(false, std::memory_order_relaxed);
    }
    // The rest of a batch cut short by the time box.
    for (; m_finish_index < m_finish_queue.size(); ++m_finish_index)
        FreeFinished(m_finish_queue[m_finish_index]);
    m_finish_queue.clear();
    m_finish_index = 0;

    // Queued records carry no data; their listeners were ended above.
    {
        std::lock_guard<std::mutex> lock(m_local_lock);
        m_local_queue.clear();
    }
    {
        std::lock_guard<std::mutex> lock(m_http_lock);
        m_out_local_res_request_map.clear();
    }
    {
        std::lock_guard<std::mutex> lock(m_retry_lock);
        m_retry_map.clear();
    }
    return true;
}

RealPathInfo ResService::GetRealPathInfo(const std::string& path) {
    RealPathInfo info = {};
    const std::string normalized = PathTool::NormalizePath(path);
    CopyText(info.path, normalized.c_str());
    info.hash = PathTool::GetPathHashInfo(info.path);
    info.parent_hash = PathTool::GetPathHashInfo(PathTool::GetParentPath(info.path));
    return info;
}

uint64_t ResService::GetHandle() {
    ++m_handle_counter;
    return static_cast<uint64_t>(static_cast<int64_t>(m_handle_counter));
}

uint64_t ResService::CombineLoadPriority(uint8_t priority, uint64_t handle) {
    return (static_cast<uint64_t>(255 - priority) << 56) | handle;
}

uint8_t ResService::GetLoadPriority(uint64_t key) { return static_cast<uint8_t>(255 - (key >> 56)); }

uint64_t ResService::RequestAsyncLoad(const char* path, IResourceLoadListner* listener,
                                      uint16_t priority, ResRequestType type,
                                      ResHttpRetryType retry, const std::string& md5, int64_t size) {
    if (!listener) {
        CCLog(kLogError, "ResService::RequestAsyncLoad: no listener for %s", path ? path : "(null)");
        return 0;
    }
    const RealPathInfo info = GetRealPathInfo(path ? path : "");

    ResRequest* request = nullptr;
    ResCallbackInfo* callback = nullptr;
    {
        // The worker reads the callbacks of registered requests: appending to
        // them happens under the registry lock too.
        std::lock_guard<std::mutex> lock(m_request_lock);
        auto found = m_requests.find(info.hash);
        if (found != m_requests.end()) return CreateNewResCallback(found->second, listener)->handle;

        request = new ResRequest;
        request->request_type = type;
        request->path_info = info;
        request->priority = priority;
        request->retry = retry;
        m_requests[info.hash] = request;
        callback = CreateNewResCallback(request, listener);
    }
    CreateNewLoadQuest(request, callback->handle, static_cast<uint8_t>(priority & 0xFF), md5, size);
    return callback->handle;
}

uint64_t ResService::AsyncHttpRequest(const HttpRequestInfo& description,
                                      IResourceLoadListner* listener, bool saveToFile,
                                      const char* filePath, bool callerFlag, ResHttpRetryType retry,
                                      const std::string& md5) {
    if (!listener) {
        CCLog(kLogError, "ResService::AsyncHttpRequest: no listener for %.256s", description.url);
        return 0;
    }
    ++m_http_serial;

    RealPathInfo info = {};
    const std::string url(description.url, strnlen(description.url, sizeof description.url));
    info.hash = PathTool::GetPathHashInfo(url + std::to_string(m_http_serial));
    std::string slashed = url;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    CopyText(info.path, slashed.c_str());

    ResRequestOnlyHttp* request = nullptr;
    ResCallbackInfo* callback = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_request_lock);
        auto found = m_requests.find(info.hash);
        if (found != m_requests.end()) return CreateNewResCallback(found->second, listener)->handle;

        request = new ResRequestOnlyHttp;
        request->priority = kHttpRequestPriority;
        request->path_info = info;
        request->caller_flag = callerFlag ? 1 : 0;
        request->http_info = description;
        request->http_info.retry_type = retry;
        request->retry = retry;
        request->reserved = description.reserved_setting;
        if (saveToFile) {
            request->request_type = RES_REQUEST_HTTP_CGI_FILE;
            CopyText(request->file_path, filePath);
        } else {
            request->request_type = RES_REQUEST_HTTP_CGI;
        }
        m_requests[info.hash] = request;
        callback = CreateNewResCallback(request, listener);
    }
    CreateNewLoadQuest(request, callback->handle, description.priority, md5);
    return callback->handle;
}

ResCallbackInfo* ResService::CreateNewResCallback(ResRequest* request,
                                                  IResourceLoadListner* listener) {
    auto* callback = new ResCallbackInfo;
    callback->listener = listener;
    callback->handle = GetHandle();
    request->callbacks.push_back(callback);
    m_callbacks[callback->handle] = callback;
    return callback;
}

void ResService::CreateNewLoadQuest(const ResRequest* request, uint64_t handle, uint8_t priority,
                                    const std::string& md5, int64_t size) {
    // The record is built in a queue node of its own, outside the lock, and
    // the node is then linked in: the lock is held only for that.
    const uint64_t key = CombineLoadPriority(priority, handle);
    LocalQueue staging;
    LocalLoad& load = staging.emplace(key, LocalLoad())->second;
    load.load_result = kResLoadQueued;
    load.path_info = request->path_info;
    if (!md5.empty()) {
        std::memcpy(load.path_info.md5, md5.data(), std::min(md5.size(), sizeof load.path_info.md5));
        load.path_info.check_md5 = 1;
    } else {
        load.path_info.check_md5 = 0;
    }
    // A size past 32 bits is no file of the update's: nothing matches it.
    load.path_info.check_size = size >= 0 ? 1 : 0;
    load.path_info.expected_size = size >= 0 && size <= UINT32_MAX ? static_cast<uint32_t>(size) : UINT32_MAX;
    load.request_type = request->request_type;
    load.caller_flag = request->caller_flag;
    load.retry = request->retry;
    load.request = request;
    if (auto* http = dynamic_cast<const ResRequestOnlyHttp*>(request))
        load.http.reset(new HttpRequestInfo(http->http_info));

    LocalNode node = staging.extract(staging.begin());
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_local_lock);
        m_local_queue.insert(std::move(node));
        wake = m_local_waiting;
    }
    if (wake) m_local_wake.notify_one();
}

void ResService::FillRecord(const LocalLoad& load, ResLoadInfo& record) {
    static const HttpRequestInfo kNoDescription;
    record.load_result = load.load_result;
    record.path_info = load.path_info;
    record.data = load.data;
    record.data_len = load.data_len;
    record.data_mark = 0;
    record.caller_flag = load.caller_flag;
    record.request_type = load.request_type;
    if (load.http) {
        record.http_info = *load.http;
    } else if (std::memcmp(&record.http_info, &kNoDescription, sizeof kNoDescription) != 0) {
        // Only after a CGI record, or a listener that wrote into this one.
        record.http_info = kNoDescription;
    }
    record.http_info.retry_type = load.retry;
}

void ResService::TakeResult(const ResLoadInfo& record, LocalLoad& load) {
    load.load_result = record.load_result;
    load.data = record.data;
    load.data_len = record.data_len;
}

ResService::LoadNode ResService::ToFullNode(LocalNode local) {
    LoadQueue staging;
    auto full = staging.emplace(local.key(), ResLoadInfo());
    FillRecord(local.mapped(), full->second);
    return staging.extract(full);
}

void ResService::FreeFinished(Finished& finished) {
    if (finished.full) {
        MemTool::FreeResLoadInfo(finished.full.mapped());
    } else if (finished.local) {
        LocalLoad& load = finished.local.mapped();
        ResLoadInfo* record = new ResLoadInfo();
        FillRecord(load, *record);
        MemTool::FreeResLoadInfo(*record);
        delete record;
        load.data = nullptr;
        load.data_len = 0;
    }
}

void ResService::DeliverFinished(Finished& finished) {
    if (finished.full) {
        DeliverResult(finished.full.mapped());
        MemTool::FreeResLoadInfo(finished.full.mapped());
        return;
    }
    if (!finished.local) return;
    if (m_delivery_records.size() <= m_delivery_depth) m_delivery_records.emplace_back(new ResLoadInfo());
    ResLoadInfo& record = *m_delivery_records[m_delivery_depth];
    FillRecord(finished.local.mapped(), record);
    ++m_delivery_depth;
    DeliverResult(record);
    --m_delivery_depth;
    MemTool::FreeResLoadInfo(record);
    record.data = nullptr;
    record.data_len = 0;
}

void ResService::AbortAsyncLoad(uint64_t handle) {
    auto found = m_callbacks.find(handle);
    if (found == m_callbacks.end()) {
        CCLog(kLogWarning, "ResService::AbortAsyncLoad: no pending request has the handle %llu",
              static_cast<unsigned long long>(handle));
        return;
    }
    found->second->cancelled.store(true, std::memory_order_relaxed);
}

void ResService::update(float dt) {
    (void)dt;
    SampleStatistics();
    // Most frames find nothing filed: they leave the lock to the workers.
    if (m_finish_index == m_finish_queue.size() && m_completed_any.load(std::memory_order_acquire)) {
        m_finish_queue.clear();
        {
            std::lock_guard<std::mutex> lock(m_completed_lock);
            m_finish_queue.swap(m_completed);
            m_completed_any.store(false, std::memory_order_relaxed);
        }
        m_finish_index = 0;
    }
    const uint32_t start = m_timer.getMicroseconds();
    while (m_finish_index < m_finish_queue.size()) {
        if (m_timer.getMicroseconds() - start > kDeliveryBudgetMicros) break;
        // Taken out of the batch before any listener runs: a listener that
        // stops the service ends the rest of the batch, not this record, and
        // the record goes now rather than with the whole batch.
        Finished finished = std::move(m_finish_queue[m_finish_index++]);
        DeliverFinished(finished);
    }
}

void ResService::DeliverResult(ResLoadInfo& result) {
    // The request leaves the registry and gives up its callbacks before any
    // listener runs: a listener that asks for the same path again (a reload
    // after a failure) must start a fresh load, not join this finished one.
    ResRequest* request = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_request_lock);
        auto found = m_requests.find(result.path_info.hash);
        if (found != m_requests.end()) {
            request = found->second;
            m_requests.erase(found);
        }
    }
    if (!request) {
        CCLog(kLogWarning, "ResService::update: result for %s has no request; dropped",
              result.path_info.path);
        return;
    }
    std::vector<ResCallbackInfo*> callbacks;
    callbacks.swap(request->callbacks);
    delete request;

    for (ResCallbackInfo* callback : callbacks) {
        if (!callback) continue;
        m_callbacks.erase(callback->handle);
        if (callback->listener) {
            if (!callback->cancelled.load(std::memory_order_relaxed))
                callback->listener->OperationCompleted(callback->handle, result);
            callback->listener->Free();
        }
        delete callback;
    }
}

std::vector<std::pair<uint64_t, ResLoadInfo>> ResService::TakeHttpQueueForTest() {
    std::lock_guard<std::mutex> lock(m_http_lock);
    std::vector<std::pair<uint64_t, ResLoadInfo>> entries(m_out_local_res_request_map.begin(),
                                                          m_out_local_res_request_map.end());
    m_out_local_res_request_map.clear();
    return entries;
}

size_t ResService::CompletedCountForTest() {
    std::lock_guard<std::mutex> lock(m_completed_lock);
    return m_completed.size();
}

}  // namespace kite
