// IHttpRequester: a small blocking HTTP/1.1 client for the resource service's
// download workers. One requester performs one exchange at a time on the
// thread that calls it and keeps its connection open between exchanges while
// the server allows it.
//
//   IHttpRequester* r = IHttpRequester::Create();
//   r->Reset("http://host:8080/res");          // root URL, once per request
//   IHttpRequester::RequestSetting s;
//   s.path = "ui/a.png";                         // below the root
//   s.timeout = 30000;                           // the whole exchange, ms
//   if (r->Request(s) == 0) use(r->GetContent(), r->GetContentLen());
//   IHttpRequester::Dettory(r);
//
// Result codes of Request:
//    0 success: the decoded body is complete
//   -1 no address, connect, send or receive error, closed early, header over
//      8,192 bytes, a broken status line, a bad or conflicting length, a bad
//      chunk size line or chunk end, a body over the cap, a corrupt or cut
//      compressed body, a request too long to compose, a redirect that
//      cannot be followed
//   -2 time budget used up while connecting     -3 ... while sending
//   -4 ... while receiving the header           -5 ... while receiving the body
//   -6 reply 4xx or 5xx other than 404          -7 the receive control stopped
//   -8 reply 404
// Every failure closes the connection, so the next exchange starts clean.
// Interim replies (1xx, but 101) are skipped and the final reply is read.
//
// Every byte a server sends is hostile: one body (as decoded) may not exceed
// the cap, kDefaultMaxBodyLength unless SetMaxBodyLength says otherwise.
//
// Depends on: the engine library's sockets and clock, zlib, the engine log.
#pragma once

#include <atomic>
#include <cstdint>

namespace kite {

class IHttpRequester {
public:
    struct RequestSetting {
        // A name and value pair; both strings belong to the caller and must
        // live until Request returns.
        struct UrlParam {
            const char* name = nullptr;
            const char* value = nullptr;
        };
        // Entries are read from the first up to a null name (the query also
        // stops at an empty name) or the last.
        static constexpr int kMaxParams = 16;

        // Called once per pass of the body loop with the bytes received in
        // the last pass and the announced length (-1 when none). Negative
        // stops the transfer (-7); positive pauses that many milliseconds.
        // Once more, its answer ignored, with the bytes of the read that
        // completed the body, so the counts add up to the whole body.
        typedef int (*RecvCtrlFunc)(void* param, int64_t received, int64_t contentLength);
        // Called at each step of an exchange ("Request Started", ...).
        typedef void (*StepNotifyFunc)(void* param, const char* path, const char* step);
        // Given the decoded body of the final response as it arrives, every
        // byte once and in order (a digest or a file grows with it). False
        // ends the exchange with -1.
        typedef bool (*BodySinkFunc)(void* param, const char* data, int64_t count);

        // 0 GET, 1 POST; any other value writes "POST" and sends no body.
        uint32_t method = 0;
        // Below the root given to Reset; one leading "/" is ignored.
        const char* path = "";
        // Milliseconds for DNS, connect, send and receive, redirects included.
        uint32_t timeout = 0xFFFFFFFFu;
        // Milliseconds the exchange may go without receiving a byte once its
        // request is sent: past them it ends as a time-out of the phase it is
        // in (-4 or -5), however much of `timeout` is left. 0: no such limit.
        uint32_t stallTimeout = 0;
        // A byte range; an end of 0 means open-ended, both 0 no range.
        int64_t rangeBegin = 0;
        int64_t rangeEnd = 0;
        RecvCtrlFunc recvCtrl = nullptr;
        void* recvCtrlParam = nullptr;
        StepNotifyFunc stepNotify = nullptr;
        void* stepNotifyParam = nullptr;
        BodySinkFunc bodySink = nullptr;
        void* bodySinkParam = nullptr;
        // False: the body goes to the sink only, and the requester keeps a
        // few buffers' worth of it at most (GetContent stays empty,
        // GetContentLen still counts it). Without a sink the body is kept.
        bool keepContent = true;
        UrlParam queryParams[kMaxParams];
        // The URL-encoded body of a POST.
        UrlParam formParams[kMaxParams];
        // Sent in one "Cookie" field.
        UrlParam cookies[kMaxParams];
    };

    // The cap of one body: large enough for any file the update server
    // publishes, small enough that a lying server cannot take the heap.
    static constexpr int64_t kDefaultMaxBodyLength = 64LL * 1024 * 1024;

    virtual ~IHttpRequester() {}

    // Takes the root URL of the next request: "http://" is optional, the
    // port defaults to 80. Closes the connection unless the last response
    // allowed keeping it and host and port stay the same.
    virtual void Reset(const char* rootUrl) = 0;
    virtual int Request(const RequestSetting& setting) = 0;
    // A flag another thread may clear to end the exchange in progress: every
    // wait of Request looks at it at least every 100 ms and fails with -1
    // once it is false. Null (the default) for none; the flag must outlive
    // the requester's use of it.
    virtual void SetRunningFlag(const std::atomic<bool>* running) { (void)running; }

    // The cap of the bodies of this requester's exchanges, in bytes (at
    // least 1).
    virtual void SetMaxBodyLength(int64_t bytes) { (void)bytes; }
    // Hands the body of the last exchange over without copying it: a buffer
    // from malloc holding `length` bytes and a terminating NUL, which the
    // caller frees with free(). The requester keeps an empty body. False
    // (nothing handed over) when it has none to give.
    virtual bool TakeContent(char** data, int64_t* length) {
        (void)data, (void)length;
        return false;
    }

    // What the last exchange left; valid until the next Reset or Request.
    virtual char* GetRequest() = 0;
    virtual char* GetHeaderBuff() = 0;
    // A response header field by its exact, case-sensitive name; null when
    // the response had none.
    virtual const char* GetHeaderInfo(const char* name) = 0;
    // The three characters of the status code, NUL-terminated.
    virtual const char* GetReplyCode() = 0;
    // The decoded body, NUL-terminated (empty when it went to a sink only).
    virtual char* GetContent() = 0;
    // The decoded body's length, also when it went to a sink only.
    virtual int64_t GetContentLen() = 0;
    // A cookie set by the last response; null when it set none of that name.
    virtual const char* GetCookie(const char* name) = 0;

    static IHttpRequester* Create();
    // Deletes a requester made by Create; null is ignored.
    static void Dettory(IHttpRequester* requester);
};

}  // namespace kite
