#include "extensions/network/HttpUrlCoding.h"

#include <string>

#include "kite/common/httprequester/HttpRequester.h"

namespace kite {
namespace extension {

namespace {

// One result buffer per thread and function. They live on the heap: a large
// thread_local array would sit in every thread's static TLS, which glibc
// carves out of the thread's stack, and the resource workers' 100 KiB stacks
// could not start.
std::string& EncodeResult() {
    thread_local std::string result;
    return result;
}
std::string& DecodeResult() {
    thread_local std::string result;
    return result;
}

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

char ConvertChar(char c) {
    if (c >= '0' && c <= '9') return static_cast<char>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<char>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<char>(c - 'a' + 10);
    return 0;
}

const char* HttpUrlEncode(const char* text) {
    if (!text) return "";
    static const char kHex[] = "0123456789ABCDEF";
    std::string& out = EncodeResult();
    out.clear();
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        if (c == ' ' || IsAsciiAlnum(c)) {
            if (out.size() + 1 > static_cast<size_t>(kHttpUrlCodingMaxLength)) break;
            out += c == ' ' ? '+' : static_cast<char>(c);
        } else {
            if (out.size() + 3 > static_cast<size_t>(kHttpUrlCodingMaxLength)) break;
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out.c_str();
}

const char* HttpUrlDecode(const char* text) {
    if (!text) return "";
    std::string& out = DecodeResult();
    out.clear();
    for (const char* p = text; *p && out.size() < static_cast<size_t>(kHttpUrlCodingMaxLength); ++p) {
        if (*p == '%') {
            if (!p[1] || !p[2]) break;
            out += static_cast<char>(ConvertChar(p[1]) * 16 + ConvertChar(p[2]));
            p += 2;
        } else {
            out += *p == '+' ? ' ' : *p;
        }
    }
    return out.c_str();
}

const char* UrlEncode(const char* src, char* dst, int size, const char* keep, int* outLen) {
    return ::kite::UrlEncode(src, dst, size, keep, outLen);
}

}  // namespace extension
}  // namespace kite
