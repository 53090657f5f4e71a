// The response side of HttpRequester: header scanning and interpretation,
// cookies, keep-alive parameters, chunks, inflating, buffer growth.
//
// Header bytes arrive in pieces of any size; ParseHeader resumes where the
// previous call stopped, so a header split anywhere (even between a
// carriage return and its line feed) parses as if it had come at once:
//
//   header buffer  |HTTP/1.1 200 OK\r\n|Content-Length: 5\r\n|\r\n|hello
//                  ^lineStart           ^ next line          ^blank ^scan on 0
//
// Chunked bodies ("5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n") are decoded in
// place in the receive buffer; a size line's extension after ";" is ignored.
#include <errno.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kite/common/httprequester/HttpRequester.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace Private {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

char* trim(char* text) {
    if (!text) return text;
    while (is_space(*text)) ++text;
    size_t n = std::strlen(text);
    while (n > 0 && is_space(text[n - 1])) text[--n] = '\0';
    return text;
}

}  // namespace Private

namespace {

// [begin, end) without spaces, tabs and carriage returns at both ends.
std::string TrimmedRange(const char* begin, const char* end) {
    while (begin < end && Private::is_space(*begin)) ++begin;
    while (end > begin && Private::is_space(end[-1])) --end;
    return std::string(begin, end);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The largest chunk whose size plus its closing CRLF still fits an int.
constexpr int64_t kMaxChunkSize = INT32_MAX - 2;
// Free room kept at the end of the content buffer for each inflate call.
constexpr int64_t kInflateRoom = 10240;

// Buffers double, or grow to what is needed plus 32 KiB when doubling is not
// enough, so a body of n bytes costs O(log n) reallocations.
int64_t GrownCapacity(int64_t capacity, int64_t needed) {
    int64_t doubled = capacity * 2;
    return doubled < needed ? needed + 32768 : doubled;
}

// "HTTP/1.x NNN", then the end of the line, a blank or a carriage return.
bool IsStatusLine(const char* line, const char* end) {
    const int64_t length = end - line;
    if (length < 12 || std::memcmp(line, "HTTP/1.", 7) != 0) return false;
    if (line[7] < '0' || line[7] > '9' || line[8] != ' ') return false;
    for (int i = 9; i < 12; ++i)
        if (line[i] < '0' || line[i] > '9') return false;
    return length == 12 || line[12] == ' ' || line[12] == '\r';
}

// A Content-Length value: decimal digits, or a list of equal ones
// ("5, 5"); no sign, no blanks inside a number, no overflow.
bool ParseLengthList(const std::string& text, int64_t& out) {
    out = -1;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = TrimmedRange(text.data() + start, text.data() + end);
        if (piece.empty()) return false;
        int64_t value = 0;
        for (char c : piece) {
            if (c < '0' || c > '9') return false;
            if (value > (INT64_MAX - (c - '0')) / 10) return false;
            value = value * 10 + (c - '0');
        }
        if (out >= 0 && value != out) return false;
        out = value;
        if (end == text.size()) return true;
        start = end + 1;
    }
}

}  // namespace

bool HttpRequester::OverCap(int64_t length) {
    if (length <= m_maxBody) return false;
    if (!m_overCap)
        CCLog(kLogError, "HttpRequester::RecvData error, body larger than the cap of %lld bytes, hostname [%s]",
              static_cast<long long>(m_maxBody), m_hostname.c_str());
    m_overCap = true;
    return true;
}

void HttpRequester::ShrinkBuffers() {
    if (m_recvCapacity > kKeepCapacity) {
        if (char* small = static_cast<char*>(std::malloc(kInitialBufferSize + 1))) {
            std::free(m_recv);
            m_recv = small;
            m_recvCapacity = kInitialBufferSize;
            m_recvLen = 0;
            m_recv[0] = '\0';
        }
    }
    if (m_contentCapacity > kKeepCapacity) {
        if (char* small = static_cast<char*>(std::malloc(kInitialBufferSize + 1))) {
            std::free(m_content);
            m_content = small;
            m_contentCapacity = kInitialBufferSize;
            m_contentLen = 0;
            m_content[0] = '\0';
        }
    }
}

bool HttpRequester::TakeContent(char** data, int64_t* length) {
    if (!data || !length) return false;
    char* fresh = static_cast<char*>(std::malloc(kInitialBufferSize + 1));
    if (!fresh) return false;
    char* body = m_content;
    *length = m_contentLen;
    // Doubling leaves up to half the buffer unused; shrinking in place
    // (realloc to a smaller size) gives it back without a copy.
    if (m_contentCapacity - m_contentLen > kInitialBufferSize) {
        if (char* fitted = static_cast<char*>(std::realloc(body, static_cast<size_t>(m_contentLen) + 1)))
            body = fitted;
    }
    *data = body;
    m_content = fresh;
    m_content[0] = '\0';
    m_contentLen = 0;
    m_contentCapacity = kInitialBufferSize;
    return true;
}

void HttpRequester::HttpHeader::Clear() {
    std::memset(replyCode, 0, sizeof replyCode);
    contentLength = -1;
    chunked = 0;
    contentEncoding = 0;
    keepAlive = false;
    lengthConflict = false;
    fields.clear();
    cookies.clear();
}

int HttpRequester::ParseHeader(int& lineStart, int held, int& scan, HttpHeader& header) {
    const char* buf = m_headerBuff;
    while (scan < held) {
        const void* found = std::memchr(buf + scan, '\n', held - scan);
        if (!found) {
            scan = held;
            return -1;
        }
        const int lineFeed = static_cast<int>(static_cast<const char*>(found) - buf);
        const char* line = buf + lineStart;
        const char* lineEnd = buf + lineFeed;

        if (lineStart == 0) {
            if (!IsStatusLine(line, lineEnd)) return -2;
            std::memcpy(header.replyCode, line + 9, 3);
        }
        if (line == lineEnd || *line == '\r') {
            scan = lineFeed + 1;
            return 0;
        }
        const char* colon = static_cast<const char*>(std::memchr(line, ':', lineEnd - line));
        if (colon) {
            std::string name = TrimmedRange(line, colon);
            std::string value = TrimmedRange(colon + 1, lineEnd);
            if (name == "Set-Cookie") ParseCookie(value.c_str(), header.cookies);
            if (name == "Content-Length") {
                auto known = header.fields.find(name);
                if (known != header.fields.end() && known->second != value) header.lengthConflict = true;
            }
            header.fields[name] = std::move(value);
        }
        lineStart = lineFeed + 1;
        scan = lineFeed + 1;
    }
    return -1;
}

bool HttpRequester::ParseHeaderInfo() {
    auto& fields = m_header.fields;
    auto it = fields.find("Content-Length");
    if (it != fields.end()) {
        // A body framed by a length that is no number, or by two lengths,
        // cannot be told from a cut or padded one: the reply is refused.
        if (m_header.lengthConflict) return false;
        int64_t length = -1;
        if (!ParseLengthList(it->second, length)) return false;
        m_header.contentLength = length;
    }
    it = fields.find("Transfer-Encoding");
    if (it != fields.end()) m_header.chunked = it->second == "chunked" ? 1 : 0;
    it = fields.find("Content-Encoding");
    if (it != fields.end()) {
        if (it->second == "gzip")
            m_header.contentEncoding = 1;
        else if (it->second == "deflate")
            m_header.contentEncoding = 2;
    }
    it = fields.find("Connection");
    if (it != fields.end()) m_header.keepAlive = it->second == "Keep-Alive" || it->second == "keep-alive";
    if (m_header.keepAlive) m_keepAliveTimeout = 10;
    it = fields.find("Keep-Alive");
    if (it != fields.end()) {
        char text[128];
        std::strncpy(text, it->second.c_str(), sizeof text - 1);
        text[sizeof text - 1] = '\0';
        int timeout = 0, max = 0;
        ParseKeepAlive(text, timeout, max);
        m_keepAliveTimeout = timeout;
    }
    return true;
}

void HttpRequester::ParseKeepAlive(const char* text, int& timeout, int& max) {
    std::string copy = text ? text : "";
    char* piece = &copy[0];
    while (piece) {
        char* comma = std::strchr(piece, ',');
        if (comma) *comma = '\0';
        char* item = Private::trim(piece);
        char* equals = std::strchr(item, '=');
        if (equals) {
            *equals = '\0';
            if (std::strcmp(item, "timeout") == 0)
                timeout = std::atoi(equals + 1);
            else if (std::strcmp(item, "max") == 0)
                max = std::atoi(equals + 1);
        }
        piece = comma ? comma + 1 : nullptr;
    }
}

void HttpRequester::ParseCookie(const char* text, std::map<std::string, HttpHeader::Cookie>& cookies) {
    HttpHeader::Cookie cookie;
    std::string copy = text ? text : "";
    char* piece = &copy[0];
    while (piece) {
        char* semicolon = std::strchr(piece, ';');
        if (semicolon) *semicolon = '\0';
        char* item = Private::trim(piece);
        char* equals = std::strchr(item, '=');
        if (!equals) {
            if (std::strcmp(item, "secure") == 0) cookie.secure = true;
        } else {
            *equals = '\0';
            const char* value = equals + 1;
            if (std::strcmp(item, "expires") == 0)
                cookie.expires = value;
            else if (std::strcmp(item, "domain") == 0)
                cookie.domain = value;
            else if (std::strcmp(item, "path") == 0)
                cookie.path = value;
            else {
                cookie.name = item;
                cookie.value = value;
            }
        }
        piece = semicolon ? semicolon + 1 : nullptr;
    }
    cookies[cookie.name] = cookie;
}

bool HttpRequester::InitZStream(z_stream* stream) {
    std::memset(stream, 0, sizeof *stream);
    stream->zalloc = Z_NULL;
    stream->zfree = Z_NULL;
    stream->opaque = Z_NULL;
    stream->next_in = Z_NULL;
    stream->avail_in = 0;
    m_streamEnded = false;
    // "deflate" must carry the zlib wrapper; anything else is inflated with
    // 15 window bits and automatic zlib or gzip detection (+32).
    int result = m_header.contentEncoding == 2 ? inflateInit(stream) : inflateInit2(stream, 47);
    return result == Z_OK;
}

bool HttpRequester::ParseDataforContent(const char* data, int64_t count, z_stream* stream) {
    if (m_header.contentEncoding != 1 && m_header.contentEncoding != 2)
        return PushDataToContent(data, count);
    // Bytes after the end of the compressed stream are not part of the body.
    if (m_streamEnded || count <= 0) return true;

    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream->avail_in = static_cast<uInt>(count);
    for (;;) {
        // Inflated straight into the content buffer, which keeps some room
        // free for every call.
        // A streamed body hands what it holds on rather than growing.
        if (m_contentCapacity - m_contentLen < kInflateRoom && Streaming() && !DrainBody()) return false;
        if (m_contentCapacity - m_contentLen < kInflateRoom &&
            !ResizeContent(std::min(GrownCapacity(m_contentCapacity, m_contentLen + kInflateRoom), m_maxBody + 1)))
            return false;
        const int64_t room = m_contentCapacity - m_contentLen;
        stream->next_out = reinterpret_cast<Bytef*>(m_content + m_contentLen);
        stream->avail_out = static_cast<uInt>(room > UINT_MAX ? UINT_MAX : room);
        const uInt offered = stream->avail_out;
        int result = inflate(stream, Z_NO_FLUSH);
        m_contentLen += offered - stream->avail_out;
        m_content[m_contentLen] = '\0';
        // An inflated body counts against the cap as it grows: a small
        // compressed reply may not unpack into gigabytes. The buffer stops
        // one byte past the cap, where this shows.
        if (OverCap(BodyLength())) return false;
        if (result == Z_STREAM_END) {
            m_streamEnded = true;
            return true;
        }
        if (result == Z_BUF_ERROR && stream->avail_in == 0) return true;
        if (result != Z_OK && result != Z_BUF_ERROR) return false;
        if (stream->avail_in == 0 && stream->avail_out != 0) return true;
    }
}

int HttpRequester::ParseChuckedInfo(int64_t& position, int& chunkSize, const char* data, int64_t length,
                                    z_stream* stream) {
    for (;;) {
        if (chunkSize < 0) {
            const char* start = data + position;
            const int64_t available = length - position;
            const char* crlf = available >= 2
                                   ? static_cast<const char*>(memmem(start, available, "\r\n", 2))
                                   : nullptr;
            if (!crlf) return available > kMaxChunkLine ? -1 : 0;
            const int64_t lineLength = crlf - start;
            if (lineLength > kMaxChunkLine) return -1;
            // One or more hex digits, then optional blanks, then the end or
            // a ";" extension (ignored). Anything else is no size.
            int64_t size = 0;
            int64_t i = 0;
            for (; i < lineLength; ++i) {
                int digit = HexValue(start[i]);
                if (digit < 0) break;
                size = size * 16 + digit;
                if (size > kMaxChunkSize) return -1;
            }
            if (i == 0) return -1;
            while (i < lineLength && (start[i] == ' ' || start[i] == '\t')) ++i;
            if (i < lineLength && start[i] != ';') return -1;
            position = (crlf + 2) - data;
            if (size == 0) return 1;
            // A chunk that alone passes the cap fails before it is gathered.
            if (OverCap(BodyLength() + size)) return -1;
            chunkSize = static_cast<int>(size);
        }
        if (length - position < static_cast<int64_t>(chunkSize) + 2) return 0;
        if (data[position + chunkSize] != '\r' || data[position + chunkSize + 1] != '\n') return -1;
        if (!ParseDataforContent(data + position, chunkSize, stream)) return -1;
        position += static_cast<int64_t>(chunkSize) + 2;
        chunkSize = -1;
    }
}

bool HttpRequester::ChunkedBodyClosed(const char* data, int64_t length, int64_t position) {
    const int64_t rest = length - position;
    if (rest < 2) return false;
    if (data[position] == '\r' && data[position + 1] == '\n') return rest == 2;
    // Trailer fields, then the blank line.
    const char* end = static_cast<const char*>(memmem(data + position, rest, "\r\n\r\n", 4));
    return end && end + 4 == data + length;
}

bool HttpRequester::ResizeRecvBuff(int64_t capacity) {
    if (capacity <= m_recvCapacity) return true;
    char* grown = static_cast<char*>(std::realloc(m_recv, capacity + 1));
    if (!grown) return false;
    m_recv = grown;
    m_recvCapacity = capacity;
    return true;
}

bool HttpRequester::ResizeContent(int64_t capacity) {
    if (capacity <= m_contentCapacity) return true;
    char* grown = static_cast<char*>(std::realloc(m_content, capacity + 1));
    if (!grown) return false;
    m_content = grown;
    m_contentCapacity = capacity;
    return true;
}

bool HttpRequester::DrainBody() {
    if (!m_sink) return true;
    if (m_contentLen > m_sunk && !m_sink(m_sinkParam, m_content + m_sunk, m_contentLen - m_sunk)) {
        CCLog(kLogInfo, "HttpRequester::RecvData error, the body's sink refused it, hostname [%s]",
              m_hostname.c_str());
        return false;
    }
    m_sunk = m_contentLen;
    if (!m_keepContent) {
        m_bodyDrained += m_contentLen;
        m_contentLen = m_sunk = 0;
        m_content[0] = '\0';
    }
    return true;
}

bool HttpRequester::PushDataToRecv(const char* data, int64_t count) {
    // The receive buffer holds undecoded bytes (chunk framing, compressed
    // data); it may exceed the decoded cap by a little framing only.
    if (count < 0 || OverCap(m_recvLen + count - kMaxChunkLine - kInitialBufferSize)) return false;
    if (m_recvLen + count > m_recvCapacity && !ResizeRecvBuff(GrownCapacity(m_recvCapacity, m_recvLen + count)))
        return false;
    if (count > 0) std::memcpy(m_recv + m_recvLen, data, count);
    m_recvLen += count;
    m_recv[m_recvLen] = '\0';
    return true;
}

bool HttpRequester::PushDataToContent(const char* data, int64_t count) {
    if (count < 0 || OverCap(BodyLength() + count)) return false;
    if (Streaming() && m_contentLen + count > m_contentCapacity) {
        // Straight to the sink: a chunk larger than the buffer is not
        // gathered for nothing.
        if (!DrainBody()) return false;
        if (count > m_contentCapacity) {
            if (!m_sink(m_sinkParam, data, count)) {
                CCLog(kLogInfo, "HttpRequester::RecvData error, the body's sink refused it, hostname [%s]",
                      m_hostname.c_str());
                return false;
            }
            m_bodyDrained += count;
            return true;
        }
    }
    if (m_contentLen + count > m_contentCapacity &&
        !ResizeContent(GrownCapacity(m_contentCapacity, m_contentLen + count)))
        return false;
    if (count > 0) std::memcpy(m_content + m_contentLen, data, count);
    m_contentLen += count;
    m_content[m_contentLen] = '\0';
    return true;
}

}  // namespace kite
