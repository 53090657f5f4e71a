// CCHttpResponse: the answer to one CCHttpRequest, made on the transfer
// thread and delivered and released on the main thread. It holds its request
// (retained) for the callback. Counted atomically and pooled under a lock,
// like the request.
#pragma once

#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/network/HttpRequest.h"
#include "kite/cocoa/CCObject.h"

namespace kite {
namespace extension {

class CCHttpResponse : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    // Retains the request.
    explicit CCHttpResponse(CCHttpRequest* request);
    // Releases the request.
    ~CCHttpResponse() override;

    void retain() override { retainAtomic(); }
    void release() override { releaseAtomic(); }

    CCHttpRequest* getHttpRequest() const { return m_request; }
    // True when the transfer succeeded with status 200.
    bool isSucceed() const { return m_succeed; }
    void setSucceed(bool succeed) { m_succeed = succeed; }
    // The body as received.
    std::vector<char>* getResponseData() { return &m_responseData; }
    // The HTTP status; -1 when none was received.
    int getResponseCode() const { return m_responseCode; }
    void setResponseCode(int code) { m_responseCode = code; }
    // The transfer library's text for a failed transfer.
    const char* getErrorBuffer() const { return m_errorBuffer.c_str(); }
    void setErrorBuffer(const char* text) { m_errorBuffer = text ? text : ""; }

private:
    CCHttpRequest* m_request;
    bool m_succeed = false;
    std::vector<char> m_responseData;
    int m_responseCode = -1;
    std::string m_errorBuffer;
};

}  // namespace extension
}  // namespace kite
