#include "extensions/network/HttpClient.h"

#include <curl/curl.h>
#include <errno.h>
#include <pthread.h>
#include <semaphore.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "enginesrc/common/syspath.h"
#include "extensions/network/HttpUrlCoding.h"
#include "kite/common/httprequester/IHttpRequester.h"
#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/platform/CCApplicationProtocol.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/pathtool.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/support/CCWorkerStops.h"

namespace kite {
namespace extension {

namespace {

// Everything the transfer thread shares with the main thread. Made by the
// first send, destroyed only by destroyInstance after the thread has been
// joined, so the dispatch never reads a queue that is gone.
struct TransferState {
    CCHttpClient* client = nullptr;
    // Counts queued requests; the thread waits on it when the queue is empty.
    sem_t wake;
    std::mutex requestMutex;
    std::deque<CCHttpRequest*> requests;  // one reference each (send's)
    std::mutex responseMutex;
    std::deque<CCHttpResponse*> responses;  // one reference each
    // Requests dropped unanswered, handed to the main thread (under
    // responseMutex): their script handlers may be released only there.
    std::deque<CCHttpRequest*> unanswered;  // one reference each
    std::atomic<bool> quit{false};
    std::atomic<bool> running{false};
    // Requests the thread dropped unanswered when it ended; the dispatch
    // takes them off the pending count.
    std::atomic<int> dropped{0};
    std::atomic<bool> failNextWait{false};
    std::thread thread;
    // libcurl's text of the running transfer's failure (thread only).
    char errorBuffer[CURL_ERROR_SIZE];
};

CCHttpClient* s_pHttpClient = nullptr;
TransferState* s_state = nullptr;
// Requests sent and not yet delivered (main thread only).
int s_pendingCount = 0;

// A file name taken from a URL is cut to this many characters.
constexpr size_t kMaxFileNameLength = 255;

// Where the transfer thread puts a body, and how much of it may come.
struct BodySink {
    std::vector<char>* body = nullptr;
    int64_t cap = 0;
    bool overCap = false;
};

size_t writeData(void* data, size_t size, size_t count, void* target) {
    size_t length = size * count;
    auto* sink = static_cast<BodySink*>(target);
    // A server that sends more than the cap ends the transfer: answering a
    // short count makes libcurl fail it with a write error.
    if (static_cast<uint64_t>(sink->body->size()) + length > static_cast<uint64_t>(sink->cap)) {
        sink->overCap = true;
        return 0;
    }
    const char* bytes = static_cast<const char*>(data);
    sink->body->insert(sink->body->end(), bytes, bytes + length);
    return length;
}

// Aborts a running transfer once the client is being destroyed; libcurl asks
// about once a second even while nothing moves.
int AbortOnQuit(void* state, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<TransferState*>(state)->quit.load() ? 1 : 0;
}

bool configureCURL(TransferState* state, CURL* handle) {
    state->errorBuffer[0] = '\0';
    return curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, state->errorBuffer) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(state->client->getTimeoutForRead())) ==
               CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT,
                            static_cast<long>(state->client->getTimeoutForConnect())) == CURLE_OK &&
           // Signals would reach the whole process; the resolver's time-outs
           // do without them.
           curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, AbortOnQuit) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_XFERINFODATA, state) == CURLE_OK;
}

typedef size_t (*WriteFunction)(void*, size_t, size_t, void*);

// The steps both methods share around their own set-up. 0 on success (every
// step worked and the status is 200), 1 on failure.
template <class SetUp>
int RunTransfer(TransferState* state, CCHttpRequest* request, WriteFunction write, void* stream,
                int* responseCode, SetUp setUp) {
    CURL* handle = curl_easy_init();
    if (!handle) {
        std::snprintf(state->errorBuffer, sizeof state->errorBuffer, "curl_easy_init failed");
        return 1;
    }
    bool ok = configureCURL(state, handle);
    curl_slist* headers = nullptr;
    for (const std::string& line : request->getHeaders()) headers = curl_slist_append(headers, line.c_str());
    if (ok && headers) ok = curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
    curl_mime* form = nullptr;
    ok = ok && setUp(handle, &form);
    auto* sink = static_cast<BodySink*>(stream);
    ok = ok && curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_WRITEDATA, stream) == CURLE_OK &&
         // An announced length past the cap fails before the body is read.
         curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink->cap)) == CURLE_OK;
    CURLcode result = ok ? curl_easy_perform(handle) : CURLE_FAILED_INIT;
    if (sink->overCap || result == CURLE_FILESIZE_EXCEEDED) {
        char* host = nullptr;
        CURLU* parsed = curl_url();
        if (parsed && curl_url_set(parsed, CURLUPART_URL, request->getUrl(), 0) == CURLUE_OK)
            curl_url_get(parsed, CURLUPART_HOST, &host, 0);
        CCLog(kLogError, "[HTTP_TRACE] body larger than the cap of %lld bytes, host %s",
              static_cast<long long>(sink->cap), host ? host : "?");
        std::snprintf(state->errorBuffer, sizeof state->errorBuffer, "body larger than the cap of %lld bytes",
                      static_cast<long long>(sink->cap));
        curl_free(host);
        curl_url_cleanup(parsed);
        sink->body->clear();
        sink->body->shrink_to_fit();
        result = CURLE_FILESIZE_EXCEEDED;
    }
    long status = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status != 0)
        *responseCode = static_cast<int>(status);
    if (result != CURLE_OK && state->errorBuffer[0] == '\0')
        std::snprintf(state->errorBuffer, sizeof state->errorBuffer, "%s", curl_easy_strerror(result));
    curl_easy_cleanup(handle);
    curl_mime_free(form);
    curl_slist_free_all(headers);
    return ok && result == CURLE_OK && *responseCode == 200 ? 0 : 1;
}

int processGetTask(TransferState* state, CCHttpRequest* request, WriteFunction write, void* stream,
                   int* responseCode) {
    return RunTransfer(state, request, write, stream, responseCode, [&](CURL* handle, curl_mime**) {
        std::string url = request->getUrl();
        // A URL that already carries a query is continued, not restarted.
        char separator = url.find('?') == std::string::npos ? '?' : '&';
        for (const auto& pair : request->getRequestData()) {
            url += separator;
            url += HttpUrlEncode(pair.first.c_str());
            url += '=';
            url += HttpUrlEncode(pair.second.c_str());
            separator = '&';
        }
        return curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK &&
               curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    });
}

int processPostTask(TransferState* state, CCHttpRequest* request, WriteFunction write, void* stream,
                    int* responseCode) {
    return RunTransfer(state, request, write, stream, responseCode, [&](CURL* handle, curl_mime** form) {
        if (curl_easy_setopt(handle, CURLOPT_URL, request->getUrl()) != CURLE_OK) return false;
        *form = curl_mime_init(handle);
        if (!*form) return false;
        for (const auto& pair : request->getRequestData()) {
            curl_mimepart* part = curl_mime_addpart(*form);
            if (!part || curl_mime_name(part, pair.first.c_str()) != CURLE_OK ||
                curl_mime_data(part, pair.second.data(), pair.second.size()) != CURLE_OK)
                return false;
        }
        CCApplicationProtocol* app = CCApplicationProtocol::sharedApplication();
        const std::string cache = app ? app->getCachePath() : std::string();
        for (const auto& pair : request->getUploadFilePath()) {
            std::string path = PathTool::CombinePath(cache, pair.second);
            curl_mimepart* part = curl_mime_addpart(*form);
            if (!part || curl_mime_name(part, pair.first.c_str()) != CURLE_OK ||
                curl_mime_filedata(part, path.c_str()) != CURLE_OK) {
                std::snprintf(state->errorBuffer, sizeof state->errorBuffer, "cannot read upload file %s",
                              path.c_str());
                return false;
            }
        }
        // A multipart POST; redirects are not followed.
        return curl_easy_setopt(handle, CURLOPT_MIMEPOST, *form) == CURLE_OK;
    });
}

void networkThread(TransferState* state) {
    CCLog(kLogInfo, "[threadid] curl_networkThread %lu\n", static_cast<unsigned long>(pthread_self()));
    for (;;) {
        if (state->quit.load()) {
            CCLog(kLogInfo, "[HTTP_TRACE] networkThread need quit!");
            break;
        }
        CCHttpRequest* request = nullptr;
        {
            std::lock_guard<std::mutex> lock(state->requestMutex);
            if (!state->requests.empty()) {
                request = state->requests.front();
                state->requests.pop_front();
            }
        }
        if (!request) {
            int result;
            do {
                result = sem_wait(&state->wake);
            } while (result != 0 && errno == EINTR);
            int error = errno;
            if (state->failNextWait.exchange(false)) {
                result = -1;
                error = EINVAL;
            }
            if (result != 0) {
                CCLog(kLogError, "[HTTP_TRACE] HttpRequest async thread semaphore error: %s\n",
                      std::strerror(error));
                break;
            }
            continue;
        }

        CCHttpResponse* response = new CCHttpResponse(request);
        request->release();  // send's reference; the response holds its own
        response->setResponseCode(-1);

        int responseCode = -1;
        int failed = 0;
        BodySink sink;
        sink.body = response->getResponseData();
        sink.cap = state->client->getMaxBodyLength();
        switch (request->getRequestType()) {
            case CCHttpRequest::kHttpGet:
                CCLog(kLogInfo, "[HTTP_TRACE] networkThread http get url [%s]", request->getUrl());
                failed = processGetTask(state, request, writeData, &sink, &responseCode);
                break;
            case CCHttpRequest::kHttpPost:
                CCLog(kLogInfo, "[HTTP_TRACE] networkThread http post url [%s]", request->getUrl());
                failed = processPostTask(state, request, writeData, &sink, &responseCode);
                break;
            default:
                break;
        }
        response->setResponseCode(responseCode);
        response->setSucceed(failed == 0);
        if (failed) response->setErrorBuffer(state->errorBuffer);

        std::lock_guard<std::mutex> lock(state->responseMutex);
        state->responses.push_back(response);
    }

    // The thread ends; requests still queued are dropped unanswered. The
    // queues, their mutexes and the semaphore stay: the dispatch may still be
    // reading responses, and a later send starts a new thread on them.
    std::deque<CCHttpRequest*> left;
    {
        std::lock_guard<std::mutex> lock(state->requestMutex);
        left.swap(state->requests);
    }
    state->dropped += static_cast<int>(left.size());
    {
        std::lock_guard<std::mutex> lock(state->responseMutex);
        state->unanswered.insert(state->unanswered.end(), left.begin(), left.end());
    }
    state->running = false;
}

// Stores a 200 body under the download path; `fileName` gets the URL's last
// part. True when the whole body was written.
bool WriteResponseFile(CCHttpRequest* request, const std::vector<char>& body, std::string& fileName) {
    std::string url = request->getUrl();
    size_t slash = url.rfind('/');
    fileName = slash == std::string::npos ? url : url.substr(slash + 1);
    if (fileName.size() > kMaxFileNameLength) fileName.resize(kMaxFileNameLength);

    ResService* service = ResService::sharedResService();
    if (!service) {
        CCLog(kLogError, "[HTTP_TRACE] write-file mode without a resource service, url %s", url.c_str());
        return false;
    }
    // The name comes from the URL: it may not leave the download folder.
    std::string path;
    if (!PathTool::ResolveBelowRoot(service->GetAbsolutePath(request->getDownloadPath()), fileName, path,
                                    "[HTTP_TRACE] write-file mode"))
        return false;
    std::string folder = path;
    if (SysPath::Up(folder)) SysPath::CreateDir(folder.c_str());

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    errno = 0;
    size_t written = body.empty() ? 0 : std::fwrite(body.data(), 1, body.size(), file);
    // A short write, or a flush that fails on closing, loses the file.
    bool ok = written == body.size();
    if (std::fclose(file) != 0) ok = false;
    if (!ok && errno != 0) {
        int error = errno;
        CCLog(kLogWarning, "fwrite [%s] errno[%d] strerror[%s] ", path.c_str(), error, std::strerror(error));
    }
    return ok;
}

// The request's script handler is its own (a copy the sender made): released
// once the request has ended, answered or not. Main thread only.
void ReleaseHandler(CCHttpRequest* request) {
    const int handler = request->getCallFuncId();
    if (!handler) return;
    request->setResponseCallbackId(0);
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        engine->removeScriptHandler(handler);
}

void EndUnanswered(CCHttpRequest* request) {
    ReleaseHandler(request);
    request->release();
}

void Deliver(CCHttpClient* client, CCHttpResponse* response) {
    CCHttpRequest* request = response->getHttpRequest();
    const std::vector<char>& body = *response->getResponseData();
    // A terminated copy for callers that read text.
    std::vector<char> block(body.begin(), body.end());
    block.push_back('\0');
    const char* data = block.data();
    int length = static_cast<int>(body.size());
    CCLog(kLogInfo, "[HTTP_TRACE] dispatchResponseCallbacks: url %s", request->getUrl());

    bool success = false;
    std::string fileName;
    if (request->getWriteFileMode() && response->getResponseCode() == 200) {
        success = WriteResponseFile(request, body, fileName);
        data = fileName.c_str();
        length = static_cast<int>(fileName.size());
    }

    CCObject* target = request->getTarget();
    SEL_HttpResponse selector = request->getSelector();
    if (target && selector) {
        CCLog(kLogInfo, "[HTTP_TRACE] dispatchResponseCallbacks: selector mode url %s", request->getUrl());
        (target->*selector)(client, response);
    } else if (int handler = request->getCallFuncId()) {
        CCLog(kLogInfo, "[HTTP_TRACE] dispatchResponseCallbacks: lua callback mode url %s", request->getUrl());
        CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
        if (!engine) {
            CCLog(kLogError, "[HTTP_TRACE] dispatchResponseCallbacks: no script engine for handler %d, url %s",
                  handler, request->getUrl());
            return;
        }
        // The body goes with its length: a zero byte inside it must not cut
        // what the script receives.
        engine->SaveStackTop();
        if (engine->pushFunction(handler))
            engine->CallFunctionInStackTop("real_callback", "is#ib", response->getResponseCode(), data, length,
                                           length, success ? 1 : 0);
        engine->RestoreStackTop();
        ReleaseHandler(request);
    } else {
        CCLog(kLogInfo, "[HTTP_TRACE] dispatchResponseCallbacks: there are not selector and lua callback. url %s",
              request->getUrl());
    }
}

// The scheduler the dispatch lives on, kept by the client: the director may
// be purged before the client is destroyed.
CCScheduler* s_scheduler = nullptr;
CCScheduler* Scheduler() { return s_scheduler; }

}  // namespace

CCHttpClient* CCHttpClient::getInstance() {
    if (!s_pHttpClient) {
        // Once, on the main thread, before any transfer thread exists.
        static const bool curlReady = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
        if (!curlReady) CCLog(kLogError, "[HTTP_TRACE] curl_global_init failed");
        s_pHttpClient = new CCHttpClient();
        s_scheduler = CCDirector::sharedDirector()->getScheduler();
        s_scheduler->retain();
        Scheduler()->scheduleSelector(schedule_selector(CCHttpClient::dispatchResponseCallbacks), s_pHttpClient,
                                      0, false);
        Scheduler()->pauseTarget(s_pHttpClient);
    }
    return s_pHttpClient;
}

void CCHttpClient::destroyInstance() {
    if (!s_pHttpClient) return;
    Scheduler()->unscheduleSelector(schedule_selector(CCHttpClient::dispatchResponseCallbacks), s_pHttpClient);
    s_pHttpClient->release();
}

CCHttpClient::CCHttpClient()
    : m_timeoutForConnect(30), m_timeoutForRead(60), m_maxBodyLength(kite::IHttpRequester::kDefaultMaxBodyLength) {}

CCHttpClient::~CCHttpClient() {
    if (s_state) {
        s_state->quit = true;
        sem_post(&s_state->wake);
        if (s_state->thread.joinable()) s_state->thread.join();
        // Whatever the thread left is released here, on the main thread.
        for (CCHttpRequest* request : s_state->requests) EndUnanswered(request);
        for (CCHttpRequest* request : s_state->unanswered) EndUnanswered(request);
        for (CCHttpResponse* response : s_state->responses) {
            ReleaseHandler(response->getHttpRequest());
            response->release();
        }
        sem_destroy(&s_state->wake);
        delete s_state;
        s_state = nullptr;
    }
    s_pendingCount = 0;
    if (s_pHttpClient == this) {
        s_pHttpClient = nullptr;
        s_scheduler->release();
        s_scheduler = nullptr;
    }
}

bool CCHttpClient::lazyInitThreadSemphore() {
    if (s_state && s_state->running.load()) return true;
    if (!s_state) {
        auto* state = new TransferState();
        if (sem_init(&state->wake, 0, 0) != 0) {
            CCLog(kLogError, "[HTTP_TRACE] Open HttpRequest Semaphore failed");
            delete state;
            return false;
        }
        state->client = this;
        s_state = state;
    }
    // First use, or the thread ended after a failed wait: (re)start it.
    if (s_state->thread.joinable()) s_state->thread.join();
    s_state->quit = false;
    s_state->running = true;
    s_state->thread = std::thread(networkThread, s_state);
    // The thread logs and hands back responses: it ends with the director,
    // before the client log closes, whoever else forgets to end it.
    CCAddWorkerStop(&CCHttpClient::destroyInstance);
    return true;
}

void CCHttpClient::send(CCHttpRequest* request) {
    if (!lazyInitThreadSemphore()) return;
    if (!request) {
        CCLog(kLogError, "[HTTP_TRACE] CCHttpClient send request is null");
        return;
    }
    CCLog(kLogInfo, "[HTTP_TRACE] CCHttpClient::send request url %s", request->getUrl());
    ++s_pendingCount;
    request->retain();
    {
        std::lock_guard<std::mutex> lock(s_state->requestMutex);
        s_state->requests.push_back(request);
    }
    sem_post(&s_state->wake);
    Scheduler()->resumeTarget(this);
}

void CCHttpClient::dispatchResponseCallbacks(float) {
    CCHttpResponse* response = nullptr;
    std::deque<CCHttpRequest*> unanswered;
    if (s_state) {
        s_pendingCount -= s_state->dropped.exchange(0);
        std::lock_guard<std::mutex> lock(s_state->responseMutex);
        unanswered.swap(s_state->unanswered);
        if (!s_state->responses.empty()) {
            response = s_state->responses.front();
            s_state->responses.pop_front();
        }
    }
    for (CCHttpRequest* request : unanswered) EndUnanswered(request);
    if (response) {
        --s_pendingCount;
        Deliver(this, response);
        response->release();
    }
    if (s_pendingCount <= 0) {
        s_pendingCount = 0;
        Scheduler()->pauseTarget(this);
    }
}

int CCHttpClient::getPendingCount() { return s_pendingCount; }

size_t CCHttpClient::getQueuedResponseCount() {
    if (!s_state) return 0;
    std::lock_guard<std::mutex> lock(s_state->responseMutex);
    return s_state->responses.size();
}

void CCHttpClient::failNextWaitForTest() {
    if (s_state) s_state->failNextWait = true;
}

}  // namespace extension
}  // namespace kite
