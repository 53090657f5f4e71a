/*
 * Keeps the parameter map and the retained callback target; every other field lives in inline
 * accessors.
 */
#include "extensions/network/HttpRequest.h"

namespace kite {
namespace extension {

CCHttpRequest::CCHttpRequest() {}

CCHttpRequest::~CCHttpRequest() {
    if (m_target) m_target->release();
}

void CCHttpRequest::setRequestData(const char* key, const char* value) {
    m_requestData[key ? key : ""] = value ? value : "";
}

void CCHttpRequest::setResponseCallback(CCObject* target, SEL_HttpResponse selector) {
    // Retaining before releasing keeps the target alive when the same object is set twice.
    if (target) target->retain();
    if (m_target) m_target->release();
    m_target = target;
    m_selector = selector;
}

}  // namespace extension
}  // namespace kite
