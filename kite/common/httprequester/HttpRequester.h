// HttpRequester: the IHttpRequester behind Create, written directly on the
// engine library's socket wrappers.
//
// One exchange:
//
//   Request ─ keep-alive window passed? close ─ Connect (DNS, at most two
//   addresses) ─ MakeRequestData ─ SendRequestData ─ RecvData:
//       header phase: read up to 8,192 bytes, ParseHeader after every read;
//                     interim 1xx replies dropped, the final one read
//       3xx: Redirect (absolute "Location" only, at most kMaxRedirects hops)
//       body phase: Content-Length, chunked, or until the server closes;
//                   gzip / zlib bodies inflated as they arrive
//
// The server is not trusted: a first line that is no "HTTP/1.x NNN", a
// length that is no decimal number or comes twice with two values, a chunk
// size line that is no hexadecimal number, chunk data not followed by CRLF
// and a body (as decoded) past the cap all fail the exchange and close the
// connection. Buffers grown past kKeepCapacity are given back after their
// exchange; TakeContent hands a body on without copying it.
//
// One time budget covers the whole exchange, redirects included; every wait
// is a poll on the single socket within what is left of it.
//
// Keep-alive: a response with "Connection: Keep-Alive" keeps the connection
// for 10 s, or for the "timeout=" of its "Keep-Alive" field; the next
// exchange reuses it while now − last use ≤ that time − 3 s (a margin for
// the server closing its end first). The seconds come from the engine clock
// (CCTime), so tests step the window without sleeping. A connection is kept
// only when the response was read to its exact end: a failure, surplus
// bytes, or a chunked body whose closing blank line has not arrived close it.
//
// The workers that own requesters run on 100 KiB stacks: every buffer lives
// on the heap with the requester and redirects loop instead of nesting.
//
// One thread at a time; no locks.
#pragma once

#include <sys/socket.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>

#include "kite/common/httprequester/IHttpRequester.h"

namespace kite {

// Copies `src` into `dst` (at most size − 1 characters, always terminated):
// a space becomes "+", ASCII letters and digits stay, any other byte stays
// when it is in `keep`, else becomes "%" and two upper-case hex digits. The
// copy stops early when an escape no longer fits. `outLen`, when given,
// receives the characters written. A null source or destination or a size of
// 0 writes nothing and returns "".
const char* UrlEncode(const char* src, char* dst, int size, const char* keep, int* outLen = nullptr);

// The keep set of every encoding the requester does: already escaped text,
// "&" and "=" pass unchanged.
extern const char* const kHttpRequesterKeepChars;

namespace Private {
// Space, tab and carriage return (a line feed is not a space).
bool is_space(char c);
// Removes such characters from both ends of the text in place; returns the
// first kept character.
char* trim(char* text);
}  // namespace Private

class HttpRequester : public IHttpRequester {
public:
    static constexpr int kRequestBufferSize = 65536;
    static constexpr int kHeaderBufferSize = 8192;
    static constexpr int64_t kInitialBufferSize = 32768;
    // A receive or content buffer larger than this is given back after its
    // exchange.
    static constexpr int64_t kKeepCapacity = 1024 * 1024;
    // A chunk size line (extensions included) longer than this is refused.
    static constexpr int64_t kMaxChunkLine = 4096;
    // Characters of a request target (root path, path and query).
    static constexpr int kMaxTargetLength = 2047;
    // A redirect chain longer than this fails with -1.
    static constexpr int kMaxRedirects = 10;
    // No single connect attempt waits longer, whatever the budget.
    static constexpr unsigned int kMaxConnectMillis = 60000;

    // The response header of the last exchange.
    struct HttpHeader {
        struct Cookie {
            std::string name;
            std::string value;
            std::string path;
            std::string domain;
            std::string expires;
            bool secure = false;
        };

        HttpHeader() { Clear(); }
        void Clear();

        char replyCode[4];
        // -1 when the response announced none.
        int64_t contentLength;
        int chunked;
        // 0 none, 1 gzip, 2 deflate.
        int contentEncoding;
        bool keepAlive;
        // Two "Content-Length" fields of different values.
        bool lengthConflict;
        // By exact name; a repeated name keeps its last value.
        std::map<std::string, std::string> fields;
        std::map<std::string, Cookie> cookies;
    };

    HttpRequester();
    // Does nothing more than Reset(url) after construction.
    explicit HttpRequester(const char* url);
    ~HttpRequester() override;
    HttpRequester(const HttpRequester&) = delete;
    HttpRequester& operator=(const HttpRequester&) = delete;

    void Reset(const char* rootUrl) override;
    int Request(const RequestSetting& setting) override;
    void SetRunningFlag(const std::atomic<bool>* running) override { m_running = running; }
    void SetMaxBodyLength(int64_t bytes) override { m_maxBody = bytes < 1 ? 1 : bytes; }
    bool TakeContent(char** data, int64_t* length) override;

    char* GetRequest() override { return m_request; }
    char* GetHeaderBuff() override { return m_headerBuff; }
    const char* GetHeaderInfo(const char* name) override;
    const char* GetReplyCode() override { return m_header.replyCode; }
    char* GetContent() override { return m_content; }
    int64_t GetContentLen() override { return m_bodyDrained + m_contentLen; }
    const char* GetCookie(const char* name) override;

    // Test access.
    const std::string& GetHostName() const { return m_hostname; }
    const std::string& GetPort() const { return m_port; }
    const std::string& GetRootPath() const { return m_rootPath; }
    int GetKeepAliveTimeout() const { return m_keepAliveTimeout; }
    bool IsConnected() const { return m_socket >= 0; }
    int64_t GetContentCapacity() const { return m_contentCapacity; }
    int64_t GetRecvCapacity() const { return m_recvCapacity; }

private:
    // RecvData's answer for a 3xx response; never leaves Request.
    static constexpr int kFollowRedirect = 1;

    // One hop: connect if needed, send, receive. Returns a result code or
    // kFollowRedirect with `hop` set up for the next hop.
    int Exchange(RequestSetting& hop, uint32_t& remaining, uint32_t& mark, int redirects);
    int Connect(const RequestSetting& setting, uint32_t& remaining, uint32_t& mark);
    // The request's length, or -1 (logged) when it does not fit.
    int MakeRequestData(const RequestSetting& setting);
    int SendRequestData(int length, uint32_t& remaining, uint32_t& mark);
    int RecvData(const RequestSetting& setting, uint32_t& remaining, uint32_t& mark);
    int RecvBody(const RequestSetting& setting, uint32_t& remaining, uint32_t& mark);
    // Points `hop` at the "Location" of the last response; 0 or -1.
    int Redirect(RequestSetting& hop, int redirects);
    void Close();
    void StepNotify(const RequestSetting& setting, const char* step);
    // True when the budget is used up; else takes the time since `mark` off
    // it and moves the mark to now.
    static bool CheckTimeout(uint32_t& remaining, uint32_t& mark);
    // Waits until the socket is readable (POLLIN) or writable (POLLOUT)
    // within the budget: 1 ready, 0 not yet, -1 error.
    int WaitSocket(short events, uint32_t remaining);
    int WaitDescriptor(int fd, short events, uint32_t remaining);
    // The setting's stall limit against the last byte received: whether it
    // has passed, and the wait it still allows within the budget.
    bool Stalled(const RequestSetting& setting) const;
    uint32_t StallBound(const RequestSetting& setting, uint32_t remaining) const;
    // A non-blocking connect whose wait looks at the running flag; the
    // connected socket (still non-blocking) or -1.
    int ConnectAddress(const ::sockaddr* address, uint32_t limit);
    const std::atomic<bool>* m_running = nullptr;
    // The receive control's verdict: true to go on.
    bool RecvCtrl(const RequestSetting& setting, int64_t lastReceived, uint32_t& remaining,
                  uint32_t& mark);

    // ---- response parsing (HttpResponseParser.cpp) ----
    // 0 when the header is complete (`scan` then at the first body byte),
    // -1 when more bytes are needed, -2 when the first line is no
    // "HTTP/1.x NNN" status line. Positions are offsets into the header
    // buffer kept by the caller across calls, both 0 at first.
    int ParseHeader(int& lineStart, int held, int& scan, HttpHeader& header);
    // False for a length that cannot frame a body: not a decimal number,
    // negative, overflowing, or two different values.
    bool ParseHeaderInfo();
    static void ParseCookie(const char* text, std::map<std::string, HttpHeader::Cookie>& cookies);
    static void ParseKeepAlive(const char* text, int& timeout, int& max);
    bool InitZStream(z_stream* stream);
    // False when inflating fails or memory runs out.
    bool ParseDataforContent(const char* data, int64_t count, z_stream* stream);
    // 1 when the final chunk's size line has been read, 0 when more bytes
    // are needed, -1 on a size line that is no hexadecimal number (empty,
    // signed, other characters before a ";" extension, too long or too
    // large), chunk data not followed by CRLF, or a decoding failure.
    int ParseChuckedInfo(int64_t& position, int& chunkSize, const char* data, int64_t length,
                         z_stream* stream);
    // True when the chunked body's closing blank line (after any trailer
    // fields) is held and nothing follows it.
    static bool ChunkedBodyClosed(const char* data, int64_t length, int64_t position);
    // The decoded body so far, drained or held.
    int64_t BodyLength() const { return m_bodyDrained + m_contentLen; }
    // Hands the held bytes the sink has not had yet to it; when the body is
    // not kept, empties the content buffer. False (logged) when the sink
    // refuses them.
    bool DrainBody();
    // Whether the content buffer only stages bytes for the sink.
    bool Streaming() const { return m_sink && !m_keepContent; }
    bool PushDataToRecv(const char* data, int64_t count);
    bool PushDataToContent(const char* data, int64_t count);
    bool ResizeRecvBuff(int64_t capacity);
    bool ResizeContent(int64_t capacity);
    // True (logged once, with the host and the cap) when `length` bytes of
    // body would pass the cap.
    bool OverCap(int64_t length);
    // Gives a buffer that grew past kKeepCapacity back, so one large body
    // does not pin its memory for the requester's life.
    void ShrinkBuffers();

    std::string m_hostname;
    std::string m_port;
    std::string m_rootPath;
    int m_socket;
    char* m_request;
    char* m_headerBuff;
    char* m_recv;
    int64_t m_recvLen;
    int64_t m_recvCapacity;
    char* m_content;
    int64_t m_contentLen;
    int64_t m_contentCapacity;
    HttpHeader m_header;
    // Seconds of the engine clock when the connection was last used.
    int m_lastUse;
    // Seconds the server keeps the connection; 0 after every close.
    int m_keepAliveTimeout;
    // PITime of the last byte received in the exchange under way (of its
    // request's end before the first).
    uint32_t m_lastByte = 0;

    // Set by ParseDataforContent when a compressed stream reached its end.
    bool m_streamEnded;
    int64_t m_maxBody = kDefaultMaxBodyLength;
    // Set when the body of this exchange passed the cap.
    bool m_overCap = false;
    // The query of a redirect location, cut into the hop's query entries.
    std::string m_redirectQuery;
    // The URL-encoded body of a POST, built before its length is written.
    std::string m_formBody;
    // The body sink of the exchange in progress, and how far it got: bytes
    // of the content buffer below m_sunk went to it; m_bodyDrained bytes
    // went to it and left the buffer (a body that is not kept).
    RequestSetting::BodySinkFunc m_sink = nullptr;
    void* m_sinkParam = nullptr;
    bool m_keepContent = true;
    int64_t m_sunk = 0;
    int64_t m_bodyDrained = 0;
};

}  // namespace kite
