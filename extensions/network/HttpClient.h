// CCHttpClient: HTTP requests in the background for the main thread, one
// per process, over libcurl.
//
//   main thread                     transfer thread
//   send ──► request queue ──wake──► GET / POST, one at a time
//   dispatch (once a frame) ◄── response queue ◄──┘
//
// `send` queues a request and resumes the dispatch; the dispatch hands one
// response a frame to the request's callback (a member function of an engine
// object, or a script function called with (code, data, length, success)),
// in the order the requests were sent, and pauses itself once nothing is
// pending, so an idle client costs nothing per frame. In write-file mode the
// dispatch first stores a 200 body as a file under the resource service's
// folder for the request's download path.
//
// GET: parameters appended in key order as key=value, both HttpUrlEncode'd,
// after "?" (or "&" when the URL already holds a query); redirects followed;
// success only for status 200. POST: a multipart form, parameters first,
// then files read from below the application's cache folder; no redirects.
//
// Threads: send and the dispatch run on the main thread, which alone touches
// the scheduler and scripts; the transfer thread touches only the queues
// (each under its own mutex), libcurl and the response it fills. The thread
// is made by the first send and ends in destroyInstance, which stops a
// running transfer within about a second.
//
// Depends on: libcurl, the director's scheduler, the script engine protocol,
// the resource service's GetAbsolutePath, the application's cache path.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/network/HttpRequest.h"
#include "extensions/network/HttpResponse.h"
#include "kite/cocoa/CCObject.h"

namespace kite {
namespace extension {

class CCHttpClient : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    // The client, made on first use (main thread): curl initialised, the
    // dispatch scheduled every frame and paused.
    static CCHttpClient* getInstance();
    // Unschedules the dispatch, stops the transfer thread, drops whatever is
    // still queued and destroys the client.
    static void destroyInstance();

    // Queues the request (retained) and returns at once. Main thread.
    void send(CCHttpRequest* request);

    // Seconds. The read time-out limits a whole transfer.
    void setTimeoutForConnect(int value) { m_timeoutForConnect = value; }
    int getTimeoutForConnect() const { return m_timeoutForConnect; }
    void setTimeoutForRead(int value) { m_timeoutForRead = value; }
    int getTimeoutForRead() const { return m_timeoutForRead; }
    // The cap of one response body in bytes (the HTTP requester's default
    // unless set): a transfer past it fails with a log line naming the host.
    void setMaxBodyLength(int64_t bytes) { m_maxBodyLength = bytes < 1 ? 1 : bytes; }
    int64_t getMaxBodyLength() const { return m_maxBodyLength; }

    // The scheduled delivery step: at most one response per call.
    void dispatchResponseCallbacks(float delta);

    // Test access: requests sent and not yet delivered; finished responses
    // waiting for the dispatch.
    static int getPendingCount();
    static size_t getQueuedResponseCount();
    // Test access: the transfer thread's next wait on its wake-up semaphore
    // fails as a broken semaphore would.
    static void failNextWaitForTest();

private:
    CCHttpClient();
    ~CCHttpClient() override;
    CCHttpClient(const CCHttpClient&) = delete;
    CCHttpClient& operator=(const CCHttpClient&) = delete;

    // Makes the semaphore, queues and transfer thread when missing (or the
    // thread when it has ended); false when the semaphore cannot be made.
    bool lazyInitThreadSemphore();

    // Read by the transfer thread while the main thread may set them.
    std::atomic<int> m_timeoutForConnect;
    std::atomic<int> m_timeoutForRead;
    std::atomic<int64_t> m_maxBodyLength;
};

}  // namespace extension
}  // namespace kite
