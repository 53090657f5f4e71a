#include "extensions/network/HttpClient.h"

#include <string>

#include "extensions/network/HttpRequest.h"
#include "kite/platform/CCCommon.h"

namespace kite {

void CCHttpRequest::setRequestData(const char* key, const char* value) {
    m_data[key ? key : ""] = value ? value : "";
}

namespace {
CCHttpClient* s_pHttpClient = nullptr;
}  // namespace

CCHttpClient* CCHttpClient::getInstance() {
    if (!s_pHttpClient) s_pHttpClient = new CCHttpClient();
    return s_pHttpClient;
}

void CCHttpClient::destroyInstance() {
    delete s_pHttpClient;
    s_pHttpClient = nullptr;
}

CCHttpClient::~CCHttpClient() { clearSentRequests(); }

void CCHttpClient::clearSentRequests() {
    for (CCHttpRequest* request : m_sent) request->release();
    m_sent.clear();
}

void CCHttpClient::send(CCHttpRequest* request) {
    if (!request) {
        CCLog(kLogWarning, "http client: send without a request");
        return;
    }
    request->retain();
    m_sent.push_back(request);

    std::string line = request->getRequestType() == CCHttpRequest::kHttpPost ? "POST " : "GET ";
    line += request->getUrl();
    char separator = '?';
    for (const auto& pair : request->getRequestData()) {
        line += separator;
        line += pair.first;
        line += '=';
        line += pair.second;
        separator = '&';
    }
    CCLog(kLogInfo, "http client not built: %s", line.c_str());
}

}  // namespace kite
