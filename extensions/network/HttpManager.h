// HttpManager: the object through which scripts make HTTP requests. A script
// sets the URL, GET or POST, parameters, files to upload, a script callback
// and optionally write-to-file mode, then calls AsyncHttpRequest, which
// builds a CCHttpRequest from these settings and hands it to the HTTP
// client. The answer reaches the callback later, on the main thread, as
// (code, data, length, success). The settings stay, so one manager can send
// the same request again or be changed and reused.
//
// Each request holds a handler id of its own for the callback it was sent
// with, which the client releases once the response has been delivered (or
// the request dropped unanswered): replacing the callback, or dropping the
// manager, while a request is on its way loses no response, and no request
// keeps its function registered after it ends. The manager's own id only
// names the current callback; it is released when the callback is replaced
// and when the manager goes.
//
// Main thread only.
#pragma once

#include <map>
#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCObject.h"

namespace kite {
namespace extension {

class HttpManager : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    HttpManager();
    // Releases the current callback's handler.
    ~HttpManager() override;

    // Builds a request from the current settings and sends it.
    void AsyncHttpRequest();

    void SetUrl(const char* url) { m_url = url ? url : ""; }
    const char* GetUrl() const { return m_url.c_str(); }
    void SetIsPost(bool isPost) { m_isPost = isPost; }
    bool GetIsPost() const { return m_isPost; }
    // One parameter, replacing one of the same key; null counts as "".
    void SetParams(const char* key, const char* value);
    // Null when the key is not set.
    const char* GetParamByKey(const char* key) const;
    // POST form field → file path below the application's cache folder.
    void SetUploadFilePath(const char* key, const char* path);
    const char* GetUploadFilePathByKey(const char* key) const;
    // Takes the handler id over and releases the previous one (when a script
    // engine exists).
    void SetCallBackFunc(int handler);
    int GetCallBackFunc() const { return m_callbackFunc; }
    // Kept and returned; no request reads it.
    void SetLoadPriority(int priority) { m_loadPriority = priority; }
    int GetLoadPriority() const { return m_loadPriority; }
    void SetWriteFileMode(bool on) { m_writeFileMode = on; }
    bool GetWriteFileMode() const { return m_writeFileMode; }
    void SetDownloadPath(const char* path) { m_downloadPath = path ? path : ""; }
    const char* GetDownloadPath() const { return m_downloadPath.c_str(); }

    // The HTTP client's time-outs in seconds, shared by every request of the
    // process.
    static void SetConnectTimeOut(int seconds);
    static int GetConnectTimeOut();
    static void SetReadTimeOut(int seconds);
    static int GetReadTimeOut();

    static const char* UrlEncode(const char* text);
    static const char* UrlDecode(const char* text);

private:
    std::string m_url;
    bool m_isPost = false;
    int m_callbackFunc = 0;
    int m_loadPriority = 0;
    bool m_writeFileMode = false;
    std::string m_downloadPath;
    std::map<std::string, std::string> m_params;
    std::map<std::string, std::string> m_uploadFilePaths;
};

}  // namespace extension
}  // namespace kite
