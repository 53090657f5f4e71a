// CCHttpRequest: one HTTP request as its senders fill it in: the address, the
// method and the parameters. The parameter map is kept sorted by key; a GET
// sends the pairs as the query string in key order, a POST as form fields.
//
// Created with `new` (one reference), handed to CCHttpClient::send, then
// released by the sender; the client holds its own reference.
#pragma once

#include <map>
#include <string>

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCHttpRequest : public CCObject {
public:
    enum HttpRequestType {
        kHttpGet = 0,
        kHttpPost = 1,
    };

    CCHttpRequest() = default;

    void setUrl(const char* url) { m_url = url ? url : ""; }
    const std::string& getUrl() const { return m_url; }
    // 0 GET, 1 POST.
    void setRequestType(int type) { m_type = type; }
    int getRequestType() const { return m_type; }
    // Sets (or replaces) one parameter; a null key or value counts as "".
    void setRequestData(const char* key, const char* value);
    const std::map<std::string, std::string>& getRequestData() const { return m_data; }

private:
    std::string m_url;
    int m_type = kHttpGet;
    std::map<std::string, std::string> m_data;
};

}  // namespace kite
