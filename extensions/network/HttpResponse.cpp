/*
 * Ties the request's lifetime to the response: retained when constructed, released when destroyed.
 */
#include "extensions/network/HttpResponse.h"

namespace kite {
namespace extension {

CCHttpResponse::CCHttpResponse(CCHttpRequest* request) : m_request(request) {
    if (m_request) m_request->retain();
}

CCHttpResponse::~CCHttpResponse() {
    if (m_request) m_request->release();
}

}  // namespace extension
}  // namespace kite
