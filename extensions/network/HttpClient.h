// CCHttpClient: the process's HTTP client as its fire-and-forget senders see
// it (statistics requests, script error reports).
//
// On this tree the client does not transfer anything yet: `send` writes the
// request it would have sent to the log at level 4,
//     http client not built: GET <url>?<key>=<value>&...
// and keeps the request (one reference) so that tests can read what was sent.
// The network layer's client replaces this file with the real transfer
// thread.
//
// Main thread only.
#pragma once

#include <vector>

namespace kite {

class CCHttpRequest;

class CCHttpClient {
public:
    static CCHttpClient* getInstance();
    // Releases the kept requests and destroys the client.
    static void destroyInstance();

    // Retains the request and returns at once; nobody reads an answer.
    void send(CCHttpRequest* request);

    // The requests sent so far, oldest first (test access).
    const std::vector<CCHttpRequest*>& sentRequests() const { return m_sent; }
    void clearSentRequests();

private:
    CCHttpClient() = default;
    ~CCHttpClient();
    CCHttpClient(const CCHttpClient&) = delete;
    CCHttpClient& operator=(const CCHttpClient&) = delete;

    std::vector<CCHttpRequest*> m_sent;
};

}  // namespace kite
