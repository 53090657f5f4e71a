// CCHttpRequest: one request for the HTTP client, filled on the main thread
// and handed to CCHttpClient::send.
//
// Its reference count is changed on two threads (the sender's release, the
// client's queue and the response on the transfer thread), so retain and
// release are the atomic forms; the last release on the transfer thread
// leaves the deletion to the main thread. Objects come from a locked pool.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCObject.h"

namespace kite {
namespace extension {

class CCHttpClient;
class CCHttpResponse;

typedef void (CCObject::*SEL_HttpResponse)(CCHttpClient* client, CCHttpResponse* response);
#define httpresponse_selector(_SELECTOR) (static_cast<::kite::extension::SEL_HttpResponse>(&_SELECTOR))

class CCHttpRequest : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    typedef enum {
        kHttpGet = 0,
        kHttpPost = 1,
        // Not set: the client makes no transfer and answers at once.
        kHttpUnkown = 2,
    } HttpRequestType;

    CCHttpRequest();
    // Releases the callback target, when set.
    ~CCHttpRequest() override;

    void retain() override { retainAtomic(); }
    void release() override { releaseAtomic(); }

    void setRequestType(HttpRequestType type) { m_requestType = type; }
    HttpRequestType getRequestType() const { return m_requestType; }
    // The full URL, scheme included; null counts as "".
    void setUrl(const char* url) { m_url = url ? url : ""; }
    const char* getUrl() const { return m_url.c_str(); }

    // Parameters: the query of a GET (in key order), the form fields of a
    // POST. One pair, replacing a pair of the same key; null counts as "".
    void setRequestData(const char* key, const char* value);
    // Replaces every parameter.
    void setRequestData(const std::map<std::string, std::string>& data) { m_requestData = data; }
    std::map<std::string, std::string> getRequestData() const { return m_requestData; }

    // POST only: form field name → file path below the application's cache
    // folder. Replaces every entry.
    void setUploadFilePath(const std::map<std::string, std::string>& files) { m_uploadFiles = files; }
    std::map<std::string, std::string> getUploadFilePath() const { return m_uploadFiles; }

    void setTag(const char* tag) { m_tag = tag ? tag : ""; }
    const char* getTag() const { return m_tag.c_str(); }
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }

    // Extra header lines, each sent unchanged.
    void setHeaders(const std::vector<std::string>& headers) { m_headers = headers; }
    std::vector<std::string> getHeaders() const { return m_headers; }

    // A member function of an engine object to call with the response; the
    // target is retained until the request dies.
    void setResponseCallback(CCObject* target, SEL_HttpResponse selector);
    CCObject* getTarget() const { return m_target; }
    SEL_HttpResponse getSelector() const { return m_selector; }

    // A registered script function (0: none) called with (code, data,
    // length, success).
    void setResponseCallbackId(int id) { m_luaCallbackId = id; }
    int getCallFuncId() const { return m_luaCallbackId; }

    // Store the body as a file (named after the URL's last part) under the
    // download path before the callback.
    void setWriteFileMode(bool on) { m_writeFileMode = on; }
    bool getWriteFileMode() const { return m_writeFileMode; }
    void setDownloadPath(const std::string& path) { m_downloadPath = path; }
    std::string getDownloadPath() const { return m_downloadPath; }

private:
    HttpRequestType m_requestType = kHttpUnkown;
    std::string m_url;
    std::map<std::string, std::string> m_requestData;
    std::map<std::string, std::string> m_uploadFiles;
    std::string m_tag;
    CCObject* m_target = nullptr;
    SEL_HttpResponse m_selector = nullptr;
    void* m_userData = nullptr;
    int m_luaCallbackId = 0;
    std::vector<std::string> m_headers;
    bool m_writeFileMode = false;
    std::string m_downloadPath;
};

}  // namespace extension
}  // namespace kite
