// ResService: the HTTP workers and the download statistics.
//
// Each worker owns one requester (and so one kept-alive connection) and
// takes, in this order, a retry whose time has come, else the waiting
// request with the smallest key, else waits for the HTTP event. A file is
// read from its pack when the pack holds the listed version, else fetched
// as "<remote root>/<path>?v1=<version>", checked and stored; the pack keeps
// the bytes as downloaded and the listener gets ".xml" and ".layout" files
// inflated. Downloaded files skip the parse step.
//
// Nothing becomes current before it has been read back whole: a body of
// another size than its difference list declares (or of another digest, when
// the list gives one), a version list that is not exactly one, or a body the
// download check refuses fails the attempt as a bad download would, and is
// retried; the pack never sees it. The list's entry is looked up here, for
// every download of a file, so no caller can leave the check out.
//
// A file download ends at its time-out (a quarter of an hour) or as soon as
// no byte has come for the stall limit (60 s), whichever is first.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <md5.h>

#include "kite/common/httprequester/IHttpRequester.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCThread.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/basefilepack.h"
#include "kite/resource/memtool.h"
#include "kite/resource/pathtool.h"
#include "kite/resource/remoteversionreader.h"
#include "kite/support/StrUtil.h"

namespace kite {

namespace {

bool IsRequesterTimeout(int result) { return result <= -2 && result >= -5; }

std::atomic<uint32_t> s_stallMillis{ResService::kStallMillis};

uint32_t SteadyMillis() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The digest of a body, taken as its bytes arrive (no second pass over a
// large download). Text: 32 upper-case hexadecimal digits; a body of no bytes
// has the all-zero digest, as MD5_buffer gives it.
struct BodyDigest {
    MD5_CTX context;
    int64_t length = 0;

    BodyDigest() { MD5Init(&context); }
    static bool Take(void* param, const char* data, int64_t count) {
        BodyDigest* digest = static_cast<BodyDigest*>(param);
        MD5Update(&digest->context, reinterpret_cast<const unsigned char*>(data), static_cast<size_t>(count));
        digest->length += count;
        return true;
    }
    std::string Text() {
        unsigned char bytes[MD5_DIGEST_LENGTH] = {};
        if (length > 0) MD5Final(bytes, &context);
        static const char kHex[] = "0123456789ABCDEF";
        std::string text;
        for (unsigned char byte : bytes) {
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
        return text;
    }
};

bool SameDigest(const std::string& computed, const char expected[32]) {
    for (size_t i = 0; i < 32; ++i) {
        char a = computed[i], b = expected[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

}  // namespace

void ResService::SetStallLimitForTest(uint32_t millis) { s_stallMillis.store(millis > 0 ? millis : kStallMillis); }

uint32_t ResService::StallLimit() { return s_stallMillis.load(); }

uint32_t ResService::GetSilentMillis() const {
    if (m_exchanges_out.load() <= 0) return 0;
    return SteadyMillis() - m_last_progress.load();
}

bool ResService::StartHttpThread(unsigned int count) {
    if (!m_http_running.load(std::memory_order_relaxed) && m_http_threads.empty()) {
        m_http_running.store(true, std::memory_order_relaxed);
        m_http_threads.assign(count, nullptr);
        m_http_thread_data.assign(count, ThreadData{this, 0});
        for (unsigned int k = 0; k < count; ++k) {
            m_http_thread_data[k] = ThreadData{this, static_cast<int>(k)};
            auto* thread = new Thread();
            if (!thread->Run(&ResService::HttpResourceHandleFunc, &m_http_thread_data[k],
                             kWorkerStackSize)) {
                CCLog(kLogError, "ResService::StartHttpThread: HTTP worker %u could not be started", k);
                delete thread;
                continue;
            }
            m_http_threads[k] = thread;
        }
    }
    m_stat_running = true;
    m_stat_start = m_stat_timer.getMilliseconds();
    m_last_sample_time = 0;
    m_current_speed = 0;
    m_global_speed = 0;
    m_down_bytes.store(0, std::memory_order_relaxed);
    m_bytes_at_last_sample = 0;
    return true;
}

bool ResService::StopHttpThread() {
    m_http_running.store(false, std::memory_order_relaxed);
    for (size_t i = 0; i < m_http_threads.size(); ++i) m_http_event.Signal();
    for (Thread*& thread : m_http_threads) {
        if (!thread) continue;
        thread->Join();
        delete thread;
        thread = nullptr;
    }
    m_http_threads.clear();
    m_stat_running = false;
    return true;
}

void* ResService::HttpResourceHandleFunc(void* arg) {
    auto* data = static_cast<ThreadData*>(arg);
    CCLog(kLogInfo, "[threadid] HttpResourceHandleFunc %lu\n", static_cast<unsigned long>(pthread_self()));
    CCThread thread;
    thread.createAutoreleasePool();
    data->service->ThreadFunHttpResourceHandler();
    return nullptr;
}

std::string ResService::GameRootForWorker() {
    std::lock_guard<std::mutex> lock(m_root_lock);
    return m_game_root;
}

std::string ResService::RemoteUrlForWorker() {
    std::lock_guard<std::mutex> lock(m_root_lock);
    return m_remote_url;
}

uint32_t ResService::EngineTimeI() { return m_eng_time ? m_eng_time() : m_eng_timer.getMilliseconds(); }

void ResService::ThreadFunHttpResourceHandler() {
    IHttpRequester* requester = IHttpRequester::Create();
    requester->SetRunningFlag(&m_http_running);
    while (m_http_running.load(std::memory_order_relaxed)) {
        const uint32_t now = EngineTimeI();
        // Records stay in queue nodes, off this thread's small stack.
        LoadNode retry;
        {
            std::lock_guard<std::mutex> lock(m_retry_lock);
            if (!m_retry_map.empty() && m_retry_map.begin()->first < now)
                retry = m_retry_map.extract(m_retry_map.begin());
        }
        if (retry) {
            ResLoadInfo& info = retry.mapped();
            const bool finished = ExcuteHttpResRequest(&info, requester);
            CCLog(kLogInfo,
                  "ExcuteHttpResRequest_in_delay [%s]  result [%d]   retry_type[%d]   cur_retry_count[%d]",
                  info.path_info.path, finished ? 1 : 0, info.http_info.retry_type,
                  info.http_info.cur_retry_count);
            FinishHttpAttempt(std::move(retry), finished);
            continue;
        }
        LoadNode node;
        {
            std::unique_lock<std::mutex> lock(m_http_lock);
            if (m_out_local_res_request_map.empty()) {
                lock.unlock();
                m_http_event.Wait(kHttpWaitMillis);
                continue;
            }
            node = m_out_local_res_request_map.extract(m_out_local_res_request_map.begin());
        }
        const bool finished = ExcuteHttpResRequest(&node.mapped(), requester);
        FinishHttpAttempt(std::move(node), finished);
    }
    IHttpRequester::Dettory(requester);
}

void ResService::FinishHttpAttempt(LoadNode node, bool finished) {
    ResLoadInfo& info = node.mapped();
    if (!finished && info.http_info.cur_retry_count < info.http_info.retry_type) {
        ++info.http_info.cur_retry_count;
        CCLog(kLogInfo, "ExcuteHttpResRequest  iRetHttpReslut %d  %s  cur_retry_count %d ", finished ? 1 : 0,
              info.path_info.path, info.http_info.cur_retry_count);
        node.key() = static_cast<uint64_t>(EngineTimeI()) + kRetryDelayMillis;
        std::lock_guard<std::mutex> lock(m_retry_lock);
        m_retry_map.insert(std::move(node));
        return;
    }
    FileCompleted(std::move(node));
}

bool ResService::ExcuteHttpResRequest(ResLoadInfo* info, IHttpRequester* requester) {
    info->load_result = kResLoadFailed;
    bool finished = false;
    switch (info->request_type) {
    case RES_REQUEST_LOCAL:
    case RES_REQUEST_HTTP: {
        BaseFilePack* pack = FindExpectFilePack(info->path_info);
        if (!pack) break;
        bool localExist = false, remoteExist = false, listLoaded = false;
        int localVersion = 0, remoteVersion = 0;
        std::string localMd5;
        pack->QueryVersionInfo(info->path_info, localExist, localVersion, localMd5, remoteExist, remoteVersion,
                               listLoaded);
        info->path_info.version = remoteVersion;
        if (localExist && remoteExist && localVersion == remoteVersion) {
            ResLoadInfo read = pack->ReadFile(info->path_info);
            if (read.load_result == kResLoadOk) {
                info->data = read.data;
                info->data_len = read.data_len;
                info->data_mark = 0;
                info->load_result = kResLoadOk;
                DecommpressFile(info);
            } else {
                MemTool::FreeResLoadInfo(read);
                info->load_result = kResLoadQueued;
                CCLog(kLogInfo, "ExcuteHttpResRequest Read Fail [%s]", info->path_info.path);
            }
            finished = true;
            break;
        }
        if (remoteVersion == 0) {
            info->load_result = kResLoadQueued;
            CCLog(kLogInfo, "ExcuteHttpResRequest version error [%s]", info->path_info.path);
            finished = true;
            break;
        }
        // Whoever asked, a file the difference list names is held to what
        // the list says of it, not to what the request happened to bring.
        TakeListedChecks(info->path_info);
        if (!SendHttpResRequest(info, requester)) {
            CCLog(kLogInfo, "SendHttpResRequest [%s] fail", info->path_info.path);
            break;
        }
        if (info->load_result == kResLoadNoMemory) {
            finished = true;
            break;
        }
        int32_t refusal = kResLoadOk;
        if (!DownloadIsWhole(*info, &refusal)) {
            MemTool::FreeResLoadInfo(*info);
            info->load_result = refusal;
            break;
        }
        if (pack->WriteFile(info->path_info, info->data, info->data_len, remoteVersion, "")) {
            info->load_result = kResLoadOk;
            DecommpressFile(info);
            finished = true;
        } else {
            MemTool::FreeResLoadInfo(*info);
            info->load_result = kResLoadWriteFailed;
        }
        break;
    }
    case RES_REQUEST_HTTP_CGI_FILE: {
        if (!SendHttpResRequest(info, requester)) break;
        finished = true;
        if (info->load_result == kResLoadNoMemory) break;
        // Below the game root, never relative to the working directory.
        std::string file;
        const bool inside =
            PathTool::ResolveBelowRoot(GameRootForWorker(), PathTool::FieldText(info->path_info.path,
                                                                                sizeof info->path_info.path),
                                       file, "ResService CGI save");
        if (inside && PathTool::SaveDataToFile(file, info->data, static_cast<uint32_t>(info->data_len))) {
            info->load_result = kResLoadOk;
        } else {
            MemTool::FreeResLoadInfo(*info);
            info->load_result = kResLoadWriteFailed;
        }
        break;
    }
    case RES_REQUEST_HTTP_CGI:
        // A body whose buffer could not be allocated keeps result 4: callers
        // read the data of a 0 as text.
        if (SendHttpResRequest(info, requester))
            finished = true;
        else
            info->load_result = kResLoadWriteFailed;
        break;
    default:
        break;
    }
    if (!finished)
        CCLog(kLogInfo, "res_load_info->request_type[%d] path[%s]   ExcuteHttpResRequest Fail", info->request_type,
              info->path_info.path);
    return finished;
}

void ResService::TakeListedChecks(RealPathInfo& info) {
    uint32_t size = 0;
    std::string md5;
    {
        std::lock_guard<std::mutex> lock(m_listed_lock);
        auto found = m_listed.find(info.hash);
        if (found == m_listed.end()) return;
        size = found->second.size;
        md5 = found->second.md5;
    }
    info.check_size = 1;
    info.expected_size = size;
    // A list without digests leaves the request's own, if it brought one.
    if (!md5.empty()) {
        std::memset(info.md5, 0, sizeof info.md5);
        std::memcpy(info.md5, md5.data(), std::min(md5.size(), sizeof info.md5));
        info.check_md5 = 1;
    }
}

bool ResService::DownloadIsWhole(const ResLoadInfo& info, int32_t* code) {
    const char* path = info.path_info.path;
    const size_t length = info.data_len > 0 ? static_cast<size_t>(info.data_len) : 0;
    // A digest, when there is one, has been compared already; the size is
    // compared with or without it (format-1 lists carry none, and a body
    // cut by a closed connection has no length to fall short of).
    if (info.path_info.check_size && length != info.path_info.expected_size) {
        CCLog(kLogInfo, "SendHttpResRequest [%s] body of %zu bytes, its list declares %u", path, length,
              info.path_info.expected_size);
        *code = kResLoadHttpFailed;
        return false;
    }
    // A version list is read whole, header, count and every entry, and
    // nothing may follow its end: a pack that stored less would take it for
    // its current list and never ask for it again.
    if (std::strstr(path, ".wvf")) {
        const RemoteVersionReader list(info.data, length, path, RemoteVersionReader::kExact);
        if (!list.IsDataValid()) {
            CCLog(kLogError, "ResService: %s is no whole version list (%s); nothing stored", path,
                  list.Refusal().c_str());
            *code = kResLoadFailed;
            return false;
        }
    }
    if (DownloadCheck check = m_download_check.load()) {
        std::string why;
        if (!check(path, info.data, length, &why)) {
            CCLog(kLogError, "ResService: %s refused: %s; nothing stored", path, why.c_str());
            *code = kResLoadHttpFailed;
            return false;
        }
    }
    return true;
}

bool ResService::SendHttpResRequest(ResLoadInfo* info, IHttpRequester* requester) {
    IHttpRequester::RequestSetting setting;
    setting.method = 0;
    // A caller's own bound wins: the update flow and the login wait 30 s for
    // an answer, not the quarter of an hour a large download may need.
    setting.timeout = info->http_info.reserved_setting > 0 ? static_cast<uint32_t>(info->http_info.reserved_setting)
                                                           : kHttpTimeoutMillis;
    // A file download gives up on a silent link; a CGI answer keeps its own
    // bound (a script may wait on a server that answers late on purpose).
    const bool download = info->request_type == RES_REQUEST_HTTP;
    if (download) setting.stallTimeout = StallLimit();
    setting.recvCtrl = &ResService::SimpleFileHttpReqCtrlFun;
    setting.recvCtrlParam = this;
    setting.stepNotify = &ResService::StepNotifyFun;
    setting.stepNotifyParam = nullptr;
    char version[33] = {};
    std::string root, path;
    if (info->request_type == RES_REQUEST_HTTP_CGI) {
        std::string file;
        StrUtil::splitFilename(info->path_info.path, file, root);
        path = info->http_info.cgi_name;
        const int count = std::min<int>(info->http_info.param_count, HttpRequestInfo::kMaxParams);
        for (int i = 0; i < count; ++i) {
            setting.queryParams[i].name = info->http_info.param_names[i];
            setting.queryParams[i].value = info->http_info.param_values[i];
        }
    } else {
        path = info->path_info.path;
        if (!path.empty() && path[0] == '/') path.erase(0, 1);
        root = RemoteUrlForWorker();
        if (info->path_info.version != 0)
            std::snprintf(version, sizeof version, "%u", static_cast<unsigned>(info->path_info.version));
        else
            std::snprintf(version, sizeof version, "%u", static_cast<unsigned>(std::time(nullptr)));
        setting.queryParams[0].name = "v1";
        setting.queryParams[0].value = version;
    }
    setting.path = path.c_str();
    BodyDigest digest;
    if (info->path_info.check_md5) {
        setting.bodySink = &BodyDigest::Take;
        setting.bodySinkParam = &digest;
    }

    // Out while it runs: the update flow's screen shows a stall from it.
    if (download) {
        m_last_progress.store(SteadyMillis());
        m_exchanges_out.fetch_add(1);
    }
    requester->Reset(root.c_str());
    int result = requester->Request(setting);
    if (IsRequesterTimeout(result)) {
        requester->Reset(root.c_str());
        digest = BodyDigest();
        if (download) m_last_progress.store(SteadyMillis());
        result = requester->Request(setting);
    }
    if (download) m_exchanges_out.fetch_sub(1);
    if (result != 0) {
        info->load_result = kResLoadHttpFailed;
        return false;
    }
    const char* body = requester->GetContent();
    const int64_t length = requester->GetContentLen();
    if (info->path_info.check_md5 && !SameDigest(digest.Text(), info->path_info.md5)) {
        CCLog(kLogInfo, "SendHttpResRequest [%s] digest differs", info->path_info.path);
        info->load_result = kResLoadHttpFailed;
        return false;
    }
    // The body is handed on as the requester holds it: a large download is
    // never in memory twice.
    char* taken = nullptr;
    int64_t takenLength = 0;
    if (length >= 0 && length <= INT32_MAX && requester->TakeContent(&taken, &takenLength)) {
        if (MemTool::AdoptResLoadInfo(*info, reinterpret_cast<unsigned char*>(taken),
                                      static_cast<int>(takenLength))) {
            info->load_result = kResLoadOk;
            return true;
        }
        std::free(taken);
    } else if (length >= 0 && length <= INT32_MAX &&
               MemTool::MallocResLoadInfo(*info, static_cast<int>(length))) {
        if (length > 0) std::memcpy(info->data, body, static_cast<size_t>(length));
        info->load_result = kResLoadOk;
        return true;
    }
    info->load_result = kResLoadNoMemory;
    info->data = nullptr;
    info->data_len = 0;
    return true;
}

int ResService::SimpleFileHttpReqCtrlFun(void* param, int64_t received, int64_t contentLength) {
    auto* service = static_cast<ResService*>(param);
    service->NotifyForDownSizeChange(received, contentLength);
    // A stop must not wait for the rest of a long download.
    return service->m_http_running.load(std::memory_order_relaxed) ? 0 : -1;
}

void ResService::NotifyForDownSizeChange(int64_t received, int64_t contentLength) {
    (void)contentLength;
    m_down_bytes.fetch_add(received, std::memory_order_relaxed);
    if (received > 0) m_last_progress.store(SteadyMillis());
}

void ResService::StepNotifyFun(void* param, const char* path, const char* step) {
    (void)param;
    if (!path || !step) return;
    if (std::strstr(path, "wvf") || std::strstr(path, ".zip") || std::strstr(path, "mobile_config"))
        CCLog(kLogInfo, "StepNotifyFun res_name [%s] step_name [%s]", path, step);
}

void ResService::ResetCalculateData() {
    // The speeds, the start and the last sample time stay: the next sample
    // simply counts from zero bytes.
    m_down_bytes.store(0, std::memory_order_relaxed);
    m_bytes_at_last_sample = 0;
    for (double& sample : m_speed_samples) sample = 0;
}

void ResService::SampleStatistics() {
    if (!m_stat_running) return;
    const double now = m_stat_timer.getMilliseconds();
    if (now < m_last_sample_time + kSampleMillis) return;
    const double bytes = static_cast<double>(m_down_bytes.load(std::memory_order_relaxed));
    const double elapsed = now - m_last_sample_time;
    const double gained = bytes - m_bytes_at_last_sample;
    m_last_sample_time = now;
    m_bytes_at_last_sample = bytes;
    if (elapsed != 0) {
        for (int i = kSpeedSamples - 1; i > 0; --i) m_speed_samples[i] = m_speed_samples[i - 1];
        m_speed_samples[0] = gained / elapsed;
        double sum = 0;
        for (double s : m_speed_samples) sum += s;
        m_current_speed = sum / kSpeedSamples;
    }
    if (now != m_stat_start) m_global_speed = bytes / (now - m_stat_start);
}

}  // namespace kite
