/*
 * Runs HTTP/1.1 GET and POST exchanges over a non-blocking TCP socket, following redirects.
 * Request copies the caller's setting and calls Exchange once per redirect hop. Each Exchange
 * builds the request text in m_request, reuses or opens the connection, sends it, then reads the
 * reply. RecvData parses the header in m_headerBuff, and RecvBody reads the body: plain bodies go
 * straight to m_content, chunked or encoded ones go through m_recv and an inflate stream. One time
 * budget (remaining, mark) is passed to every wait and spent by CheckTimeout, and a separate stall
 * limit bounds the silence between bytes. Every failure closes the socket and returns a negative
 * code.
 */
#include "kite/common/httprequester/HttpRequester.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <arpa/inet.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "enginesrc/common/platform/socket/pisocket.h"
#include "enginesrc/common/platform/system.h"
#include "kite/platform/CCCommon.h"
#include "kite/support/CCTime.h"

namespace kite {

// Bytes kept as they are, besides ASCII letters and digits; every other byte except space becomes
// %XX.
const char* const kHttpRequesterKeepChars = "~!@#$%&*()-_+=[]:;.,/?";

namespace {

const char* const kUserAgent =
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.2.24) Gecko/20111103 Firefox/3.6.24";

// Uppercase digits: byte 0xE4 gives c >> 4 = 14, so 'E', and c & 15 = 4, so '4', written as "%E4".
const char kHexDigits[] = "0123456789ABCDEF";

// Tests the ASCII ranges directly, so the output does not depend on the C locale as isalnum would.
bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The encoding of one byte: 1 or 3 characters into `out`.
int EncodeByte(unsigned char c, const char* keep, char out[3]) {
    // Space is tested before `keep`, so it becomes '+' even if a keep string lists it.
    if (c == ' ') {
        out[0] = '+';
        return 1;
    }
    // strchr would match the terminator for c == 0, hence the extra test; a null `keep` keeps only
    // letters and digits.
    if (IsAsciiAlnum(c) || (keep && c != 0 && std::strchr(keep, c))) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    out[0] = '%';
    out[1] = kHexDigits[c >> 4];
    out[2] = kHexDigits[c & 15];
    return 3;
}

// Encodes into dst[0 .. room) without a terminator. Answers the characters
// written; `complete` tells whether the whole source fitted.
int EncodeInto(const char* src, char* dst, int room, const char* keep, bool* complete) {
    int written = 0;
    *complete = true;
    // Stops before the first piece that does not fit, so a %XX is never split. With room 2 and
    // source "a\xE4": 'a' takes 1, "%E4" needs 3 and 1 + 3 > 2, so written is 1 and complete is
    // false.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(src); *p; ++p) {
        char piece[3];
        int n = EncodeByte(*p, keep, piece);
        if (written + n > room) {
            *complete = false;
            break;
        }
        std::memcpy(dst + written, piece, n);
        written += n;
    }
    return written;
}

// Unbounded counterpart for std::string output, used for the form body; a null source appends
// nothing.
void AppendEncoded(std::string& out, const char* src, const char* keep) {
    if (!src) return;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(src); *p; ++p) {
        char piece[3];
        out.append(piece, EncodeByte(*p, keep, piece));
    }
}

// Bounded composition of the request text: nothing is ever written past the
// buffer; a part that does not fit marks the whole request as too long.
class RequestWriter {
public:
    // `capacity` counts characters only; the buffer must hold one more byte for the terminator, as
    // m_request does with kRequestBufferSize + 1.
    RequestWriter(char* buffer, int capacity) : m_buf(buffer), m_cap(capacity) { m_buf[0] = '\0'; }

    int Length() const { return m_len; }
    bool Overflow() const { return m_overflow; }
    char* At(int position) { return m_buf + position; }
    // Last and DropLast remove the trailing '&', ';' or '/' that the joining loops leave; on an
    // empty buffer they do nothing.
    char Last() const { return m_len > 0 ? m_buf[m_len - 1] : '\0'; }
    void DropLast() {
        if (m_len > 0) m_buf[--m_len] = '\0';
    }

    // A piece is written whole or not at all, and once overflowed every later append is ignored,
    // so callers check Overflow once at the end.
    void Append(const char* text, size_t length) {
        if (m_overflow) return;
        if (length > static_cast<size_t>(m_cap - m_len)) {
            m_overflow = true;
            return;
        }
        std::memcpy(m_buf + m_len, text, length);
        m_len += static_cast<int>(length);
        m_buf[m_len] = '\0';
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }
    void Append(const std::string& text) { Append(text.data(), text.size()); }

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (m_overflow) return;
        va_list args;
        va_start(args, format);
        // vsnprintf gets the room plus one byte for its terminator and returns the length it
        // wanted. With m_cap 10, m_len 8 and 5 characters to print, it writes 2 and returns 5 > 2,
        // so overflow is set and the cut text is erased.
        int n = std::vsnprintf(m_buf + m_len, m_cap - m_len + 1, format, args);
        va_end(args);
        if (n < 0 || n > m_cap - m_len) {
            m_overflow = true;
            m_buf[m_len] = '\0';
            return;
        }
        m_len += n;
    }

    // Unlike Append, a part that does not fit leaves its encoded prefix in place before overflow
    // is set; the request is discarded anyway.
    void AppendEncoded(const char* src) {
        if (m_overflow || !src) return;
        bool complete;
        m_len += EncodeInto(src, m_buf + m_len, m_cap - m_len, kHttpRequesterKeepChars, &complete);
        m_buf[m_len] = '\0';
        if (!complete) m_overflow = true;
    }

    // Writes one "Name: value" line ending in CRLF; the blank line that ends the header is added
    // by MakeRequestData.
    void PushInfoToHeader(const char* name, const char* value) {
        Append(name);
        Append(": ");
        Append(value);
        Append("\r\n");
    }

private:
    char* m_buf;
    int m_cap;
    int m_len = 0;
    bool m_overflow = false;
};

// EINTR counts as "try again", so an interrupted call just loops back to the time checks.
bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

}  // namespace

// Writes at most size - 1 characters and a terminator. A longer source is cut before the first
// piece that does not fit, and dst is still returned. For a null source, null dst or size <= 0,
// answers "" and leaves dst untouched.
const char* UrlEncode(const char* src, char* dst, int size, const char* keep, int* outLen) {
    if (!src || !dst || size <= 0) return "";
    bool complete;
    int written = EncodeInto(src, dst, size - 1, keep, &complete);
    dst[written] = '\0';
    if (outLen) *outLen = written;
    return dst;
}

// Create and Dettory pair new with delete; a requester from Create must go back through Dettory.
IHttpRequester* IHttpRequester::Create() { return new HttpRequester(); }

void IHttpRequester::Dettory(IHttpRequester* requester) { delete requester; }

// Each buffer gets one byte past its capacity for a terminator. m_recv and m_content come from
// malloc and are freed with free in the destructor; the other two use new[].
HttpRequester::HttpRequester()
    : m_port("80"),
      m_socket(-1),
      m_request(new char[kRequestBufferSize + 1]),
      m_headerBuff(new char[kHeaderBufferSize + 1]),
      m_recv(static_cast<char*>(std::malloc(kInitialBufferSize + 1))),
      m_recvLen(0),
      m_recvCapacity(kInitialBufferSize),
      m_content(static_cast<char*>(std::malloc(kInitialBufferSize + 1))),
      m_contentLen(0),
      m_contentCapacity(kInitialBufferSize),
      m_lastUse(0),
      m_keepAliveTimeout(0),
      m_streamEnded(false) {
    m_request[0] = '\0';
    m_headerBuff[0] = '\0';
    m_recv[0] = '\0';
    m_content[0] = '\0';
}

// Delegates first, so every buffer exists before Reset touches the requester's state.
HttpRequester::HttpRequester(const char* url) : HttpRequester() { Reset(url); }

// Closes the socket before the buffers are released.
HttpRequester::~HttpRequester() {
    Close();
    delete[] m_request;
    delete[] m_headerBuff;
    std::free(m_recv);
    std::free(m_content);
}

void HttpRequester::Reset(const char* rootUrl) {
    std::string url = rootUrl ? rootUrl : "";
    if (url.compare(0, 7, "http://") == 0) url.erase(0, 7);

    std::string authority, root;
    size_t slash = url.find('/');
    if (slash == std::string::npos) {
        authority = url;
    } else {
        authority = url.substr(0, slash);
        root = url.substr(slash + 1);
    }
    if (!root.empty() && root.back() == '/') root.pop_back();

    std::string host = authority, port = "80";
    size_t colon = authority.find(':');
    if (colon != std::string::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }

    // Both go through the encoder into 2,048 bytes, as every target part.
    char encoded[kMaxTargetLength + 1];
    // Each result is copied into a std::string before the next call reuses `encoded`. Letters,
    // digits, '.' and '-' pass unchanged, so a usual hostname is not altered.
    host = UrlEncode(host.c_str(), encoded, sizeof encoded, kHttpRequesterKeepChars);
    m_rootPath = UrlEncode(root.c_str(), encoded, sizeof encoded, kHttpRequesterKeepChars);

    // Read before Clear wipes it. The socket survives only when the last response allowed
    // keep-alive and the host and port are unchanged, so a redirect to the same server reuses the
    // connection.
    bool keepAlive = m_header.keepAlive;
    m_recvLen = 0;
    m_contentLen = 0;
    m_bodyDrained = 0;
    m_header.Clear();
    ShrinkBuffers();
    if (!(keepAlive && host == m_hostname && port == m_port)) Close();

    CCLog(kLogInfo, "HttpRequester::Reset root_url [%s] hostname [%s]", rootUrl ? rootUrl : "",
          host.c_str());
    // Stored only after the comparison above, which needs the previous host and port.
    m_hostname = host;
    m_port = port;
}

// Exact-key lookup. The pointer refers into m_header and is invalid once Reset or RecvData clears
// the header.
const char* HttpRequester::GetHeaderInfo(const char* name) {
    if (!name) return nullptr;
    auto it = m_header.fields.find(name);
    return it == m_header.fields.end() ? nullptr : it->second.c_str();
}

const char* HttpRequester::GetCookie(const char* name) {
    if (!name) return nullptr;
    auto it = m_header.cookies.find(name);
    return it == m_header.cookies.end() ? nullptr : it->second.value.c_str();
}

// Passes the hop's own path, so each redirect hop reports under the path it requested.
void HttpRequester::StepNotify(const RequestSetting& setting, const char* step) {
    if (setting.stepNotify) setting.stepNotify(setting.stepNotifyParam, setting.path, step);
}

// With remaining 1000, mark 5000 and now 5300: elapsed 300, remaining 700, mark 5300. Each call
// charges only the time since the previous one, and the unsigned subtraction stays right across a
// wrap of PITime.
bool HttpRequester::CheckTimeout(uint32_t& remaining, uint32_t& mark) {
    uint32_t now = PITime();
    uint32_t elapsed = now - mark;
    mark = now;
    if (elapsed >= remaining) {
        // Spent for good: a later check must not find budget left just
        // because the mark moved.
        remaining = 0;
        return true;
    }
    remaining -= elapsed;
    return false;
}

int HttpRequester::WaitSocket(short events, uint32_t remaining) { return WaitDescriptor(m_socket, events, remaining); }

// m_lastByte is set when RecvData starts and at each received byte; a stallTimeout of 0 turns the
// check off.
bool HttpRequester::Stalled(const RequestSetting& setting) const {
    return setting.stallTimeout != 0 && PITime() - m_lastByte >= setting.stallTimeout;
}

// With stallTimeout 2000, quiet 1500 and remaining 5000, answers 500, so the wait wakes in time
// for Stalled to fire.
uint32_t HttpRequester::StallBound(const RequestSetting& setting, uint32_t remaining) const {
    if (setting.stallTimeout == 0) return remaining;
    const uint32_t quiet = PITime() - m_lastByte;
    const uint32_t left = quiet >= setting.stallTimeout ? 0 : setting.stallTimeout - quiet;
    return left < remaining ? left : remaining;
}

// Answers 1 when ready, 0 when nothing happened within `remaining` or poll was interrupted, and -1
// on a poll error or a cleared running flag. With remaining 250 it polls 100, 100, then 50 ms and
// answers 0; with remaining 0 it polls once without waiting.
int HttpRequester::WaitDescriptor(int fd, short events, uint32_t remaining) {
    // Waits in slices so that a cleared running flag ends a stalled
    // exchange within one slice instead of its whole budget.
    constexpr uint32_t kSliceMillis = 100;
    for (;;) {
        // A null m_running means there is no cancel flag to watch.
        if (m_running && !m_running->load(std::memory_order_relaxed)) return -1;
        const uint32_t slice = remaining < kSliceMillis ? remaining : kSliceMillis;
        pollfd p{fd, events, 0};
        int ready = ::poll(&p, 1, static_cast<int>(slice));
        if (ready < 0) return errno == EINTR ? 0 : -1;
        if (ready > 0) return 1;
        if (remaining <= kSliceMillis) return 0;
        remaining -= kSliceMillis;
    }
}

// Answers a connected socket the caller owns, or -1 with the socket already closed. An immediate
// connect returns at once; EINPROGRESS waits for writability up to `limit`, then SO_ERROR tells
// whether the connect worked.
int HttpRequester::ConnectAddress(const ::sockaddr* address, uint32_t limit) {
    int fd = PISocket::Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) return -1;
    unsigned long on = 1;
    if (PISocket::Ioctl(fd, FIONBIO, &on) != 0) {
        PISocket::Close(fd);
        return -1;
    }
    if (PISocket::Connect(fd, address) == 0) return fd;
    const int err = PISocket::Errno();
    if (err != EINPROGRESS && err != EINTR) {
        PISocket::Close(fd);
        return -1;
    }
    if (WaitDescriptor(fd, POLLOUT, limit) == 1) {
        int pending = 0;
        int length = sizeof pending;
        if (PISocket::GetSockopt(fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &length) == 0 &&
            pending == 0)
            return fd;
    }
    PISocket::Close(fd);
    return -1;
}

// Does nothing without a socket, so every error path may call it. The keep-alive timeout goes back
// to 0 with the connection.
void HttpRequester::Close() {
    if (m_socket < 0) return;
    PISocket::Shutdown(m_socket, SHUT_RDWR);
    PISocket::Close(m_socket);
    m_socket = -1;
    m_keepAliveTimeout = 0;
}

// Results: 0 success; -1 other failure; -2 connect timeout; -3 send timeout; -4 header timeout or
// stall; -5 body timeout or stall; -6 a 4xx or 5xx reply other than 404; -7 stopped by recvCtrl;
// -8 a 404 reply. kFollowRedirect never leaves this method.
int HttpRequester::Request(const RequestSetting& setting) {
    // The hops of a redirect chain run one after another in this frame; the
    // copy carries the caller's setting with each hop's path and query.
    RequestSetting hop = setting;
    // The last body is no longer wanted: a large one gives its memory back.
    ShrinkBuffers();
    // One budget covers the whole redirect chain: setting.timeout is the total for every hop, not
    // a per-hop limit.
    uint32_t remaining = setting.timeout;
    uint32_t mark = PITime();
    int redirects = 0;
    int result;
    while ((result = Exchange(hop, remaining, mark, redirects)) == kFollowRedirect) ++redirects;
    // A connection left by a time-out may still carry the late answer or a
    // half-sent request: the next exchange must not read that as its own.
    if (result <= -2 && result >= -5) Close();

    // Every hop that redirected ends with the outcome of the chain, the last
    // first, as if it had waited for the hop after it.
    for (int i = redirects - 1; i >= 0; --i) {
        // Only the first hop (i == 0) reports under the caller's path; with 2 redirects, i = 1
        // reports with "" and then i = 0 with setting.path.
        RequestSetting outer = setting;
        if (i > 0) outer.path = "";
        if (result == 0) {
            StepNotify(outer, "All Successed");
        } else {
            StepNotify(outer, "Recv Data Failed");
            CCLog(kLogInfo, "HttpRequester::Request error, recv data failed, hostname [%s]",
                  m_hostname.c_str());
        }
    }
    return result;
}

int HttpRequester::Exchange(RequestSetting& hop, uint32_t& remaining, uint32_t& mark, int redirects) {
    // Whole seconds, used only for the keep-alive idle test; budgets use PITime.
    int now = static_cast<int>(CCTime::curTimeSecond());
    StepNotify(hop, "Request Started");

    // Composed first: a request that cannot be written is refused before
    // anything goes out.
    int length = MakeRequestData(hop);
    if (length < 0) {
        StepNotify(hop, "Send Request Data Failed");
        Close();
        return -1;
    }

    // An open socket idle longer than m_keepAliveTimeout - 3 seconds is closed; while that timeout
    // is 0, any open socket is closed here.
    if (m_socket >= 0 && now - m_lastUse > m_keepAliveTimeout - 3) Close();
    if (m_socket < 0) {
        int result = Connect(hop, remaining, mark);
        if (result != 0) {
            StepNotify(hop, "Connect Failed");
            CCLog(kLogInfo, "HttpRequester::Request error, connect failed, hostname [%s]",
                  m_hostname.c_str());
            Close();
            return result;
        }
        // Charges the connect time that Connect's own last check did not see.
        if (CheckTimeout(remaining, mark)) {
            StepNotify(hop, "Connect Timeout");
            CCLog(kLogInfo,
                  "HttpRequester::Request error, connect timeout, timeout [%u ms], hostname [%s]",
                  hop.timeout, m_hostname.c_str());
            Close();
            return -2;
        }
    }
    // Marks the start of this use for the next exchange's idle test.
    m_lastUse = now;

    int result = SendRequestData(length, remaining, mark);
    if (result != 0) {
        StepNotify(hop, "Send Request Data Failed");
        CCLog(kLogInfo, "HttpRequester::Request error, send request data failed, hostname [%s]",
              m_hostname.c_str());
        Close();
        return result;
    }
    StepNotify(hop, "Send Request Data Finished");

    result = RecvData(hop, remaining, mark);
    // On a 3xx reply, Redirect rewrites `hop` and points the requester at the new host; if it
    // refuses, the exchange fails like any other receive error.
    if (result == kFollowRedirect) {
        result = Redirect(hop, redirects);
        if (result == 0) return kFollowRedirect;
    }
    if (result != 0) {
        StepNotify(hop, "Recv Data Failed");
        CCLog(kLogInfo, "HttpRequester::Request error, recv data failed, hostname [%s]",
              m_hostname.c_str());
        Close();
        // What a failed exchange received is of no use to anyone.
        m_recvLen = 0;
        m_contentLen = 0;
        ShrinkBuffers();
        return result;
    }
    // A reply that did not allow keep-alive ends its connection, so the next exchange connects
    // afresh.
    if (!m_header.keepAlive) Close();
    StepNotify(hop, "All Successed");
    return 0;
}

// Of up to 16 resolved addresses, only the first two are tried. Each try is capped by
// kMaxConnectMillis or the budget left, whichever is smaller.
int HttpRequester::Connect(const RequestSetting& setting, uint32_t& remaining, uint32_t& mark) {
    if (m_socket >= 0) {
        CCLog(kLogInfo, "HttpRequester::Connect error, socket has been valid");
        return -1;
    }
    sockaddr_in addresses[16];
    int count = PISocket::GetIPList(m_hostname.c_str(), m_port.c_str(), addresses, 16);
    StepNotify(setting, "DNS Finished");
    if (count <= 0) {
        CCLog(kLogInfo, "HttpRequester::Connect error, the number of ip is zero, hostname [%s]",
              m_hostname.c_str());
        return -1;
    }
    if (CheckTimeout(remaining, mark)) {
        CCLog(kLogInfo, "HttpRequester::Connect error, connect timeout [%u ms]", setting.timeout);
        return -2;
    }

    auto attempt = [&](int index) {
        unsigned int limit = remaining < kMaxConnectMillis ? remaining : kMaxConnectMillis;
        return ConnectAddress(reinterpret_cast<const sockaddr*>(&addresses[index]), limit);
    };
    auto dotted = [&](int index) {
        // A thread_local buffer keeps the returned pointer valid after the lambda returns, for the
        // log call; each call overwrites it.
        static thread_local char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &addresses[index].sin_addr, text, sizeof text);
        return text;
    };
    int port = std::atoi(m_port.c_str());

    int fd = attempt(0);
    if (fd < 0) {
        // The second address is tried only if there is one and budget is left.
        if (count == 1 || CheckTimeout(remaining, mark)) {
            CCLog(kLogInfo, "HttpRequester::Connect error, connect error, hostname [%s] ip[%s] port[%d]",
                  m_hostname.c_str(), dotted(0), port);
            return -1;
        }
        fd = attempt(1);
        if (fd < 0) {
            CCLog(kLogInfo,
                  "HttpRequester::Connect error, reconnect error, hostname [%s] ip[%s] port[%d]",
                  m_hostname.c_str(), dotted(1), port);
            return -1;
        }
    }
    // Time spent on a connect that succeeded still counts; running out here discards the new
    // socket.
    if (CheckTimeout(remaining, mark)) {
        PISocket::Close(fd);
        CCLog(kLogInfo, "HttpRequester::Connect error, connect timeout [%u ms], hostname [%s]",
              setting.timeout, m_hostname.c_str());
        return -2;
    }
    unsigned long on = 1;
    if (PISocket::Ioctl(fd, FIONBIO, &on) != 0) {
        PISocket::Close(fd);
        CCLog(kLogInfo, "HttpRequester::Connect error, set FIONBIO error, hostname [%s]",
              m_hostname.c_str());
        return -1;
    }
    m_socket = fd;
    StepNotify(setting, "Socket Connect Finished");
    return 0;
}

// Answers the request length, or -1 with m_request emptied. Root "api", path "/v1/list/" and query
// a=1 give "api" + "/" + "v1/list/", the trailing '/' is dropped, then "?a=1&" loses its '&': "GET
// /api/v1/list?a=1".
int HttpRequester::MakeRequestData(const RequestSetting& setting) {
    RequestWriter w(m_request, kRequestBufferSize);
    w.Append(setting.method == 0 ? "GET /" : "POST /");

    // Target: root path, "/", the path without its leading "/"; a trailing
    // "/" of the whole is dropped. Then the query.
    const int targetStart = w.Length();
    w.Append(m_rootPath);
    if (!m_rootPath.empty()) w.Append("/");
    const char* path = setting.path ? setting.path : "";
    if (*path == '/') ++path;
    w.AppendEncoded(path);
    // The length test keeps the slash of "GET /" when the target is empty.
    if (w.Length() > targetStart && w.Last() == '/') w.DropLast();

    const auto* query = setting.queryParams;
    // The list ends at the first null or empty name, or after kMaxParams entries; a null value
    // gives "name=".
    if (query[0].name && query[0].name[0]) {
        w.Append("?");
        for (int i = 0; i < RequestSetting::kMaxParams && query[i].name && query[i].name[0]; ++i) {
            w.AppendEncoded(query[i].name);
            w.Append("=");
            w.AppendEncoded(query[i].value);
            w.Append("&");
        }
        w.DropLast();
    }
    const int targetLength = w.Length() - targetStart;
    // The target limit applies even when the whole request fits; a request that already overflowed
    // is refused by the check at the end instead.
    if (!w.Overflow() && targetLength > kMaxTargetLength) {
        CCLog(kLogInfo,
              "HttpRequester::MakeRequestData error, request target of %d characters is longer "
              "than %d, hostname [%s]",
              targetLength, kMaxTargetLength, m_hostname.c_str());
        m_request[0] = '\0';
        return -1;
    }
    w.Append(" HTTP/1.1\r\n");

    w.PushInfoToHeader("Host", m_hostname.c_str());
    w.PushInfoToHeader("User-Agent", kUserAgent);
    w.PushInfoToHeader("Accept", "*/*");
    w.PushInfoToHeader("Accept-Encoding", "gzip, deflate");
    w.PushInfoToHeader("Pragma", "no-cache");
    w.PushInfoToHeader("Cache-Control", "no-cache");
    w.PushInfoToHeader("Referer", m_hostname.c_str());
    w.PushInfoToHeader("Connection", "Keep-Alive");
    w.PushInfoToHeader("Keep-Alive", "300");

    // Both 0 means no Range line. Begin 100 and end 0 give "bytes=100-", an open-ended range.
    if (setting.rangeBegin != 0 || setting.rangeEnd != 0) {
        if (setting.rangeEnd == 0)
            w.Format("Range:bytes=%lld-\r\n", static_cast<long long>(setting.rangeBegin));
        else
            w.Format("Range:bytes=%lld-%lld\r\n", static_cast<long long>(setting.rangeBegin),
                     static_cast<long long>(setting.rangeEnd));
    }

    const auto* cookies = setting.cookies;
    // Unlike queries, cookies end only at a null name. Pairs are encoded like query parameters and
    // joined with ';'.
    if (cookies[0].name) {
        w.Append("Cookie: ");
        for (int i = 0; i < RequestSetting::kMaxParams && cookies[i].name; ++i) {
            w.AppendEncoded(cookies[i].name);
            w.Append("=");
            w.AppendEncoded(cookies[i].value);
            w.Append(";");
        }
        w.DropLast();
        w.Append("\r\n");
    }

    // Only method 1 carries a form body; every method other than 0 starts the request with "POST
    // /". The form is built without a bound, then appended to the writer, so a long form fails the
    // request through overflow.
    if (setting.method == 1) {
        m_formBody.clear();
        const auto* form = setting.formParams;
        for (int i = 0; i < RequestSetting::kMaxParams && form[i].name; ++i) {
            AppendEncoded(m_formBody, form[i].name, kHttpRequesterKeepChars);
            m_formBody += '=';
            AppendEncoded(m_formBody, form[i].value, kHttpRequesterKeepChars);
            m_formBody += '&';
        }
        if (!m_formBody.empty()) m_formBody.pop_back();
        w.Format("Content-Length: %d\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n",
                 static_cast<int>(m_formBody.size() > INT_MAX ? INT_MAX : m_formBody.size()));
        w.Append(m_formBody);
    } else {
        w.Append("\r\n");
    }

    // One check covers every piece, since the writer ignores all appends after the first overflow;
    // the buffer is emptied so no partial request remains.
    if (w.Overflow()) {
        CCLog(kLogInfo,
              "HttpRequester::MakeRequestData error, request longer than %d bytes, hostname [%s]",
              kRequestBufferSize, m_hostname.c_str());
        m_request[0] = '\0';
        return -1;
    }
    return w.Length();
}

// Budget is checked before every wait, so a stuck send ends with -3. An empty poll result loops
// back to that check.
int HttpRequester::SendRequestData(int length, uint32_t& remaining, uint32_t& mark) {
    int sent = 0;
    while (sent < length) {
        if (CheckTimeout(remaining, mark)) {
            CCLog(kLogInfo, "HttpRequester::SendRequestData error, send request timeout, hostname [%s]",
                  m_hostname.c_str());
            return -3;
        }
        int ready = WaitSocket(POLLOUT, remaining);
        if (ready < 0) {
            Close();
            CCLog(kLogInfo, "HttpRequester::SendRequestData error, select socket error, hostname [%s]",
                  m_hostname.c_str());
            return -1;
        }
        if (ready == 0) continue;
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
        int n = PISocket::Send(m_socket, m_request + sent, length - sent, MSG_NOSIGNAL);
        if (n == 0) {
            Close();
            CCLog(kLogInfo, "HttpRequester::SendRequestData error, send count is zero, hostname [%s]",
                  m_hostname.c_str());
            return -1;
        }
        if (n < 0) {
            if (WouldBlock(PISocket::Errno())) continue;
            Close();
            CCLog(kLogInfo, "HttpRequester::SendRequestData error, send error, hostname [%s]",
                  m_hostname.c_str());
            return -1;
        }
        sent += n;
    }
    return 0;
}

// Clears all state of the previous response before anything is read.
int HttpRequester::RecvData(const RequestSetting& setting, uint32_t& remaining, uint32_t& mark) {
    m_recvLen = 0;
    m_contentLen = 0;
    m_recv[0] = '\0';
    m_content[0] = '\0';
    m_header.Clear();
    m_overCap = false;
    m_sink = setting.bodySink;
    m_sinkParam = setting.bodySinkParam;
    // The body is kept in m_content when asked, or when there is no sink to hand it to.
    m_keepContent = setting.keepContent || !setting.bodySink;
    m_sunk = 0;
    m_bodyDrained = 0;
    m_lastByte = PITime();

    int held = 0, lineStart = 0, scan = 0;
    // Parses what is held; interim replies (1xx) are dropped from the front
    // of the header buffer and the next reply is parsed in their place.
    // 0 final header complete, -1 more bytes needed, -2 no status line,
    // -3 a 101 (a protocol switch never asked for).
    auto parseHeld = [&]() -> int {
        // For "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n...", the 100 reply is parsed, the
        // bytes after its blank line move to the front, and the 200 reply is parsed in its place.
        for (;;) {
            int parsed = ParseHeader(lineStart, held, scan, m_header);
            if (parsed != 0) return parsed;
            if (m_header.replyCode[0] != '1') return 0;
            if (std::strcmp(m_header.replyCode, "101") == 0) return -3;
            std::memmove(m_headerBuff, m_headerBuff + scan, static_cast<size_t>(held - scan));
            held -= scan;
            m_headerBuff[held] = '\0';
            lineStart = scan = 0;
            m_header.Clear();
            if (held == 0) return -1;
        }
    };
    for (;;) {
        // The header must end within kHeaderBufferSize bytes. Testing before the read means recv
        // always has room, and the terminator at `held` fits in the extra byte.
        if (held >= kHeaderBufferSize) {
            CCLog(kLogInfo,
                  "HttpRequester::RecvData error, header current length is larger than max "
                  "length[%d], hostname [%s]",
                  kHeaderBufferSize, m_hostname.c_str());
            return -1;
        }
        if (CheckTimeout(remaining, mark)) {
            CCLog(kLogInfo, "HttpRequester::RecvData error, recv data timeout, timeout [%u ms], hostname [%s]",
                  setting.timeout, m_hostname.c_str());
            return -4;
        }
        if (Stalled(setting)) {
            CCLog(kLogInfo, "HttpRequester::RecvData error, no byte for %u ms in the header, hostname [%s]",
                  setting.stallTimeout, m_hostname.c_str());
            return -4;
        }
        int ready = WaitSocket(POLLIN, StallBound(setting, remaining));
        if (ready < 0) {
            Close();
            CCLog(kLogInfo, "HttpRequester::RecvData error, select socket error, hostname [%s]",
                  m_hostname.c_str());
            return -1;
        }
        if (ready == 0) continue;
        // A read can carry body bytes past the header; they are passed to the receive buffer after
        // parsing.
        int n = PISocket::Recv(m_socket, m_headerBuff + held, kHeaderBufferSize - held, 0);
        if (n == 0) {
            Close();
            CCLog(kLogInfo, "HttpRequester::RecvData error, recv null data, hostname [%s]",
                  m_hostname.c_str());
            return -1;
        }
        if (n < 0) {
            if (WouldBlock(PISocket::Errno())) continue;
            Close();
            CCLog(kLogInfo, "HttpRequester::RecvData error, recv error, m_hostname [%s]",
                  m_hostname.c_str());
            return -1;
        }
        held += n;
        m_headerBuff[held] = '\0';
        m_lastByte = PITime();
        const int parsed = parseHeld();
        if (parsed == 0) break;
        if (parsed < -1) {
            Close();
            CCLog(kLogInfo, "HttpRequester::RecvData error, %s, hostname [%s]",
                  parsed == -2 ? "no HTTP/1.x status line" : "unexpected reply 101", m_hostname.c_str());
            return -1;
        }
    }

    // The header as one string: its last line feed becomes the terminator.
    m_headerBuff[scan - 1] = '\0';
    // `scan` lies just past the blank line, so scan - 1 was the header's last line feed. A parse
    // failure is logged as a bad Content-Length.
    if (!ParseHeaderInfo()) {
        Close();
        CCLog(kLogInfo, "HttpRequester::RecvData error, bad content length [%s], hostname [%s]",
              GetHeaderInfo("Content-Length"), m_hostname.c_str());
        return -1;
    }
    // An announced length past the cap fails before any of it is read.
    if (!m_header.chunked && OverCap(m_header.contentLength)) {
        // Chunked bodies announce no length; their size is checked as bytes arrive.
        Close();
        return -1;
    }
    // Bytes after the header belong to the body and are consumed by the first pass of RecvBody.
    if (!PushDataToRecv(m_headerBuff + scan, held - scan)) {
        Close();
        return -1;
    }
    StepNotify(setting, "Recv Header Finished");

    const char* code = m_header.replyCode;
    // The body of an error reply is not read, so the connection is closed rather than reused.
    if (code[0] == '4' || code[0] == '5') {
        Close();
        if (std::strcmp(code, "404") == 0) {
            CCLog(kLogInfo, "HttpRequester::RecvData error, file not exist, reply code [404], hostname [%s]",
                  m_hostname.c_str());
            return -8;
        }
        CCLog(kLogInfo, "HttpRequester::RecvData error, server error, reply code [%c%c%c], hostname [%s]",
              code[0], code[1], code[2], m_hostname.c_str());
        return -6;
    }
    if (code[0] == '3') {
        StepNotify(setting, "Redirect Started");
        // The body of the redirect is not read: the connection can serve the
        // next hop only when there is none.
        if (m_header.chunked || m_header.contentLength != 0 || m_recvLen != 0) Close();
        // The connection stays open only for a redirect reply with no body: not chunked, length 0,
        // and nothing received past the header.
        return kFollowRedirect;
    }
    return RecvBody(setting, remaining, mark);
}

namespace {
// Ends the inflate stream of a body on every way out of the body phase.
struct z_stream_inflate_er {
    // Built only after InitZStream succeeded, so inflateEnd runs only for an initialised stream,
    // on every return below.
    explicit z_stream_inflate_er(z_stream* s) : stream(s) {}
    ~z_stream_inflate_er() { inflateEnd(stream); }
    z_stream* stream;
};
}  // namespace

// Each pass first consumes what m_recv already holds (the bytes that came with the header, or
// chunk data), then reports progress, checks the budget and stall, and reads more.
int HttpRequester::RecvBody(const RequestSetting& setting, uint32_t& remaining, uint32_t& mark) {
    z_stream stream;
    if (!InitZStream(&stream)) {
        Close();
        CCLog(kLogInfo, "HttpRequester::RecvData error, init zlib error, hostname [%s]",
              m_hostname.c_str());
        return -1;
    }
    z_stream_inflate_er guard(&stream);

    // A contentEncoding of 1 or 2 routes even a non-chunked body through m_recv and the inflate
    // stream.
    const bool chunked = m_header.chunked != 0;
    // A plain body is read straight into the content buffer; chunked and
    // compressed ones pass through the receive buffer to be decoded.
    const bool direct = !chunked && m_header.contentEncoding != 1 && m_header.contentEncoding != 2;
    // -1 means no known length: always for chunked bodies, and for any value ParseHeaderInfo left
    // as -1. Such a plain body ends only when the server closes.
    const int64_t announced = chunked ? -1 : m_header.contentLength;
    int64_t left = announced;
    int64_t chunkPosition = 0;
    int chunkSize = -1;
    int64_t lastReceived = m_recvLen;
    // Kept for the next exchange only when the response ended exactly where
    // its framing says.
    bool reusable = true;
    // A plain body of announced length that is kept gets its buffer once.
    if (direct && !Streaming() && announced > m_contentCapacity && !ResizeContent(announced)) {
        Close();
        return -1;
    }

    for (;;) {
        if (!chunked) {
            int64_t take = m_recvLen;
            // Bytes past the announced length are dropped and the connection is marked unusable.
            // With 100 announced and 120 held, 100 are taken.
            if (announced >= 0 && take > left) {
                take = left;
                reusable = false;
            }
            if (!ParseDataforContent(m_recv, take, &stream)) {
                Close();
                CCLog(kLogInfo, "HttpRequester::RecvData error, inflate body error, hostname [%s]",
                      m_hostname.c_str());
                return -1;
            }
            if (announced >= 0) left -= take;
            m_recvLen = 0;
            if (!DrainBody()) {
                Close();
                return -1;
            }
            // A body announced as 0 ends on the first pass without a read.
            if (announced >= 0 && left <= 0) break;
        } else {
            // chunkPosition is the offset in m_recv of the next undecoded byte, and chunkSize
            // carries a chunk's state across reads. A positive result means the last chunk was
            // reached; ChunkedBodyClosed then decides whether the reply ended exactly there.
            int parsed = ParseChuckedInfo(chunkPosition, chunkSize, m_recv, m_recvLen, &stream);
            if (parsed < 0) {
                Close();
                CCLog(kLogInfo, "HttpRequester::RecvData error, bad chunk in parsing chunk, hostname [%s]",
                      m_hostname.c_str());
                return -1;
            }
            if (!DrainBody()) {
                Close();
                return -1;
            }
            if (parsed > 0) {
                reusable = ChunkedBodyClosed(m_recv, m_recvLen, chunkPosition);
                break;
            }
            // Decoded chunks are dropped from the front, so a long body does
            // not keep every received byte.
            if (chunkPosition > 0 && (chunkPosition == m_recvLen || chunkPosition >= kInitialBufferSize)) {
                // Moves only when all is consumed or at least kInitialBufferSize bytes are, so the
                // copying stays small per received byte. With m_recvLen 5000 and chunkPosition
                // 5000, nothing is copied and the length becomes 0.
                std::memmove(m_recv, m_recv + chunkPosition, m_recvLen - chunkPosition);
                m_recvLen -= chunkPosition;
                m_recv[m_recvLen] = '\0';
                chunkPosition = 0;
            }
        }

        // Reports the bytes of the previous read; a negative answer from the callback stops the
        // transfer with -7.
        if (!RecvCtrl(setting, lastReceived, remaining, mark)) {
            Close();
            CCLog(kLogInfo, "HttpRequester::RecvData error, recv ctrl stop, hostname [%s]",
                  m_hostname.c_str());
            return -7;
        }
        // Reported: a pass that reads nothing must not report it again.
        lastReceived = 0;
        if (CheckTimeout(remaining, mark)) {
            Close();
            CCLog(kLogInfo,
                  "HttpRequester::RecvData error, recv data timeout in parsing chunk, timeout [%u ms], "
                  "hostname [%s]",
                  setting.timeout, m_hostname.c_str());
            return -5;
        }
        if (Stalled(setting)) {
            Close();
            CCLog(kLogInfo, "HttpRequester::RecvData error, no byte for %u ms in the body, hostname [%s]",
                  setting.stallTimeout, m_hostname.c_str());
            return -5;
        }
        int ready = WaitSocket(POLLIN, StallBound(setting, remaining));
        if (ready < 0) {
            Close();
            CCLog(kLogInfo, "HttpRequester::RecvData error, select socket error in parsing chunk, hostname [%s]",
                  m_hostname.c_str());
            return -1;
        }
        if (ready == 0) continue;

        char* into;
        int64_t room;
        if (direct) {
            // Grown by doubling up to the cap and one byte beyond it, so a
            // body that passes the cap shows at that byte.
            // An announced length was given its buffer above; only a body
            // without one grows.
            const int64_t wanted = announced >= 0 ? std::min(left, kInitialBufferSize) : kInitialBufferSize;
            // A streamed body hands what it holds on rather than growing.
            if (Streaming() && m_contentCapacity - m_contentLen < wanted && !DrainBody()) {
                Close();
                return -1;
            }
            // New size is min(max(2C, length + 2K), maxBody + 1). If K were 16 with capacity C 100
            // and length 90: max(200, 122) = 200, unless the cap is lower.
            if (m_contentCapacity - m_contentLen < wanted &&
                !ResizeContent(std::min(std::max(m_contentCapacity * 2, m_contentLen + 2 * kInitialBufferSize),
                                        m_maxBody + 1))) {
                Close();
                return -1;
            }
            into = m_content + m_contentLen;
            // Room never passes maxBody + 1 - BodyLength, so at most one byte beyond the cap is
            // read, enough for OverCap below to fail.
            room = std::min(m_contentCapacity - m_contentLen, m_maxBody + 1 - BodyLength());
        } else {
            // m_recv grows only when full, normally by doubling; the fallback covers a length past
            // twice the capacity.
            if (m_recvLen >= m_recvCapacity) {
                int64_t grown = m_recvCapacity * 2;
                if (grown < m_recvLen) grown = m_recvLen + kInitialBufferSize;
                if (!ResizeRecvBuff(grown)) {
                    Close();
                    return -1;
                }
            }
            into = m_recv + m_recvLen;
            room = m_recvCapacity - m_recvLen;
        }
        // recv takes an int count, so the room is clamped to INT_MAX.
        int n = PISocket::Recv(m_socket, into, room > INT_MAX ? INT_MAX : static_cast<int>(room), 0);
        if (n == 0) {
            Close();
            // For a plain body of unknown length, the server's close is its normal end; the socket
            // is already closed. Any other body cut short fails.
            if (!chunked && announced < 0) break;
            CCLog(kLogInfo,
                  "HttpRequester::RecvData error, recv null data but unfinish in parsing chunk, hostname [%s]",
                  m_hostname.c_str());
            return -1;
        }
        if (n < 0) {
            // A would-block read received nothing, so the next report must not repeat the last
            // count.
            if (WouldBlock(PISocket::Errno())) {
                lastReceived = 0;
                continue;
            }
            Close();
            CCLog(kLogInfo, "HttpRequester::RecvData error, recv data error in paring chunk, hostname [%s]",
                  m_hostname.c_str());
            return -1;
        }
        lastReceived = n;
        m_lastByte = PITime();
        if (direct) {
            int64_t take = n;
            if (announced >= 0 && take > left) {
                take = left;
                reusable = false;
            }
            m_contentLen += take;
            m_content[m_contentLen] = '\0';
            if (announced >= 0) left -= take;
            if (OverCap(BodyLength()) || !DrainBody()) {
                Close();
                return -1;
            }
        } else {
            m_recvLen += n;
            m_recv[m_recvLen] = '\0';
            // Undecoded bytes of one chunk pile up until it is whole.
            if (OverCap(m_recvLen - kMaxChunkLine - kInitialBufferSize)) {
                // The undecoded buffer may pass the cap by one chunk-line length and one initial
                // buffer of framing slack before the transfer fails.
                Close();
                return -1;
            }
        }
    }

    // A compressed body must end with its stream: a cut or corrupt download
    // would otherwise pass for a complete file. No compressed byte at all is
    // an empty body.
    if (m_header.contentEncoding != 0 && !m_streamEnded && stream.total_in > 0) {
        // m_streamEnded is read here only after the last pass of the loop above.
        Close();
        CCLog(kLogInfo, "HttpRequester::RecvData error, compressed body ends before its stream, hostname [%s]",
              m_hostname.c_str());
        return -1;
    }
    // The pass that completed the body ends the loop before its report; the
    // download statistics count on every byte, so it is reported here (the
    // answer no longer matters: nothing is left to pause or stop).
    if (setting.recvCtrl && lastReceived > 0)
        setting.recvCtrl(setting.recvCtrlParam, lastReceived, m_header.contentLength);
    // An unusable connection is closed so the next exchange cannot read the rest of this reply.
    if (!reusable) Close();
    return 0;
}

bool HttpRequester::RecvCtrl(const RequestSetting& setting, int64_t lastReceived, uint32_t& remaining,
                             uint32_t& mark) {
    // Without a callback the transfer never pauses and is never stopped.
    if (!setting.recvCtrl) return true;
    int answer = setting.recvCtrl(setting.recvCtrlParam, lastReceived, m_header.contentLength);
    if (answer < 0) return false;
    // A pause, cut into short sleeps so that the budget is kept.
    unsigned int pause = static_cast<unsigned int>(answer);
    // An answer of 25 sleeps 10, 10 and 5 ms. Once the budget is spent the pause stops early and
    // still answers true; the caller's next CheckTimeout then ends the body with -5.
    while (pause > 0) {
        unsigned int step = pause < 10 ? pause : 10;
        PISleep(step);
        pause -= step;
        if (CheckTimeout(remaining, mark)) break;
    }
    return true;
}

int HttpRequester::Redirect(RequestSetting& hop, int redirects) {
    if (redirects >= kMaxRedirects) {
        CCLog(kLogInfo, "HttpRequester::Redirect error, more than %d redirects, hostname [%s]",
              kMaxRedirects, m_hostname.c_str());
        return -1;
    }
    const char* found = GetHeaderInfo("Location");
    if (!found) found = GetHeaderInfo("location");
    if (!found) {
        CCLog(kLogInfo, "HttpRequester::Redirect error, could not find location, hostname [%s]",
              m_hostname.c_str());
        return -1;
    }
    // Copied: Reset clears the header that holds it.
    std::string location = found;
    if (location.compare(0, 7, "http://") != 0 || location.size() == 7 || location[7] == '/') {
        CCLog(kLogInfo, "HttpRequester::Redirect error, location [%s] is not an absolute http URL, hostname [%s]",
              location.c_str(), m_hostname.c_str());
        return -1;
    }

    // The new target comes only from the Location; the old path and query are dropped before Reset
    // installs the new root.
    hop.path = "";
    for (auto& param : hop.queryParams) param = RequestSetting::UrlParam();

    // rfind splits at the last '?'. The query copy holds at most kMaxTargetLength characters.
    size_t question = location.rfind('?');
    if (question == std::string::npos) {
        Reset(location.c_str());
        return 0;
    }
    // Filled before Reset, which leaves m_redirectQuery as it is, so the pointers made below stay
    // valid.
    m_redirectQuery.assign(location, question + 1, kMaxTargetLength);
    location.resize(question);
    Reset(location.c_str());

    // "a=1&b&c=3": pieces without "=" are dropped; the entries point into
    // m_redirectQuery, which lives until the next redirect.
    int count = 0;
    // An empty query is its own terminator: the single piece has no '=' and no '&', so no entry is
    // made. For "a=1&b&c=3", the pairs (a, 1) and (c, 3) are made and count is 2; pieces beyond
    // kMaxParams are dropped.
    char* piece = &m_redirectQuery[0];
    while (piece && count < RequestSetting::kMaxParams) {
        char* amp = std::strchr(piece, '&');
        if (amp) *amp = '\0';
        char* equals = std::strchr(piece, '=');
        if (equals) {
            *equals = '\0';
            hop.queryParams[count].name = piece;
            hop.queryParams[count].value = equals + 1;
            ++count;
        }
        piece = amp ? amp + 1 : nullptr;
    }
    return 0;
}

}  // namespace kite
