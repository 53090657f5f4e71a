/*
 * Carries a script's HTTP settings into a CCHttpRequest and hands it to the shared HTTP client,
 * while keeping the script callback's registration balanced. The callback id is the state shared
 * by SetCallBackFunc, the destructor and AsyncHttpRequest: the first two release it through the
 * script engine, and the last gives each request a copy of its own. Null keys, values and paths
 * are stored as empty strings.
 */
#include "extensions/network/HttpManager.h"

#include <new>

#include "extensions/network/HttpClient.h"
#include "extensions/network/HttpRequest.h"
#include "extensions/network/HttpUrlCoding.h"
#include "kite/platform/CCCommon.h"
#include "kite/script_support/CCScriptSupport.h"

namespace kite {
namespace extension {

namespace {
// A null key is looked up as the empty key, as the setters store it. The result points into the
// map's string and lasts until that entry changes.
const char* Find(const std::map<std::string, std::string>& map, const char* key) {
    auto it = map.find(key ? key : "");
    return it == map.end() ? nullptr : it->second.c_str();
}
}  // namespace

HttpManager::HttpManager() {}

namespace {
CCScriptEngineProtocol* Engine() { return CCScriptEngineManager::sharedManager()->getScriptEngine(); }
}  // namespace

HttpManager::~HttpManager() {
    CCScriptEngineProtocol* engine = Engine();
    // Without a script engine nothing can release the id, so it is left as it is.
    if (m_callbackFunc && engine) engine->removeScriptHandler(m_callbackFunc);
}

void HttpManager::AsyncHttpRequest() {
    CCHttpRequest* request = nullptr;
    try {
        // A thrown bad_alloc and a null result both end in the logged early return below.
        request = new CCHttpRequest();
    } catch (const std::bad_alloc&) {
        request = nullptr;
    }
    if (!request) {
        CCLog(kLogError, "HttpManager::AsyncHttpRequest new CCHttpRequest instance fail, request is null");
        return;
    }
    request->setUrl(m_url.c_str());
    request->setRequestType(m_isPost ? CCHttpRequest::kHttpPost : CCHttpRequest::kHttpGet);
    request->setRequestData(m_params);
    request->setUploadFilePath(m_uploadFilePaths);
    // The request's own reference to the callback: the client releases it
    // when the request ends, whatever this manager does meanwhile.
    CCScriptEngineProtocol* engine = Engine();
    // With no callback, or no engine, the request gets 0, meaning no script function.
    request->setResponseCallbackId(m_callbackFunc && engine ? engine->copyScriptHandler(m_callbackFunc) : 0);
    request->setWriteFileMode(m_writeFileMode);
    request->setDownloadPath(m_downloadPath);
    CCHttpClient::getInstance()->send(request);
    // Drops the creator's reference once send has run, so the request then lives only through what
    // the client holds.
    request->release();
}

// SetParams(nullptr, "x") and SetParams("", "x") write the same entry.
void HttpManager::SetParams(const char* key, const char* value) { m_params[key ? key : ""] = value ? value : ""; }

const char* HttpManager::GetParamByKey(const char* key) const { return Find(m_params, key); }

void HttpManager::SetUploadFilePath(const char* key, const char* path) {
    m_uploadFilePaths[key ? key : ""] = path ? path : "";
}

const char* HttpManager::GetUploadFilePathByKey(const char* key) const { return Find(m_uploadFilePaths, key); }

void HttpManager::SetCallBackFunc(int handler) {
    CCScriptEngineProtocol* engine = Engine();
    // Passing the current id again keeps it registered; only a different id releases the old one.
    // With no engine, the old id is overwritten without being released.
    if (m_callbackFunc && m_callbackFunc != handler && engine) {
        engine->removeScriptHandler(m_callbackFunc);
        m_callbackFunc = 0;
    }
    m_callbackFunc = handler;
}

void HttpManager::SetConnectTimeOut(int seconds) { CCHttpClient::getInstance()->setTimeoutForConnect(seconds); }
int HttpManager::GetConnectTimeOut() { return CCHttpClient::getInstance()->getTimeoutForConnect(); }
void HttpManager::SetReadTimeOut(int seconds) { CCHttpClient::getInstance()->setTimeoutForRead(seconds); }
int HttpManager::GetReadTimeOut() { return CCHttpClient::getInstance()->getTimeoutForRead(); }

// The result is the coding function's per-thread buffer, overwritten by the next call on the same
// thread.
const char* HttpManager::UrlEncode(const char* text) { return HttpUrlEncode(text); }
const char* HttpManager::UrlDecode(const char* text) { return HttpUrlDecode(text); }

}  // namespace extension
}  // namespace kite
