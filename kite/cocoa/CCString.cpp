/*
 * Implements the boxed text object. Every factory goes through create, which autoreleases the new
 * string so that the current pool holds its only reference. Formatting goes through
 * initWithFormatAndValist, which tries a 512-byte stack buffer first and only then falls back to a
 * capped heap buffer. The number and bool readers parse the text with the C library on each call.
 */
#include "kite/cocoa/CCString.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"

namespace kite {

namespace {
// Most formatted strings are short; those never touch the heap.
constexpr size_t kStackFormatBuffer = 512;
}  // namespace

CCString::CCString() {}

CCString::CCString(const char* str) : m_sText(str ? str : "") {}

CCString::CCString(const std::string& str) : m_sText(str) {}

// getCString stops at the first zero byte, so "ab\0c" copies as "ab". The base copy gives the new
// object its own id and counts.
CCString::CCString(const CCString& str) : CCObject(str), m_sText(str.getCString()) {}

CCString& CCString::operator=(const CCString& other) {
    m_sText = other.m_sText;
    return *this;
}

CCString::~CCString() {}

CCString* CCString::create(const std::string& str) {
    CCString* pRet = new CCString(str);
    // create hands its one reference to the pool, so a caller that keeps the string past the next
    // drain must retain it.
    pRet->autorelease();
    return pRet;
}

CCString* CCString::stringWithCString(const char* pStr) { return create(pStr ? pStr : ""); }

CCString* CCString::createWithData(const unsigned char* pData, unsigned long nLen) {
    if (!pData) return nullptr;
    // The text ends at the first zero byte of the data.
    const void* zero = std::memchr(pData, 0, nLen);
    // Example: the bytes "ab\0cd" with nLen 5 give length 2. With no zero byte, all nLen bytes are
    // kept, and memchr never reads past nLen.
    size_t textLen = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - pData)
                          : static_cast<size_t>(nLen);
    return create(std::string(reinterpret_cast<const char*>(pData), textLen));
}

CCString* CCString::createWithContentsOfFile(const char* pszFileName) {
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(pszFileName, "rb", &size);
    if (!data) return nullptr;
    CCString* ret = createWithData(data, size);
    // The new string holds its own std::string of the bytes, so the file buffer can go now.
    delete[] data;
    return ret;
}

namespace {
// Both names of the factory format through here.
__attribute__((format(printf, 1, 0))) CCString* CreateWithValist(const char* format, va_list ap) {
    // A format that yields no text, or gets no heap buffer, leaves this string empty rather than
    // answering null.
    CCString* pRet = CCString::create("");
    pRet->initWithFormatAndValist(format, ap);
    return pRet;
}
}  // namespace

CCString* CCString::createWithFormat(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    CCString* pRet = CreateWithValist(format, ap);
    va_end(ap);
    return pRet;
}

CCString* CCString::stringWithFormat(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    CCString* pRet = CreateWithValist(format, ap);
    va_end(ap);
    return pRet;
}

bool CCString::initWithFormat(const char* format, ...) {
    m_sText.clear();
    va_list ap;
    va_start(ap, format);
    bool bRet = initWithFormatAndValist(format, ap);
    va_end(ap);
    return bRet;
}

bool CCString::initWithFormatAndValist(const char* format, va_list ap) {
    char stackBuffer[kStackFormatBuffer];
    va_list again;
    // The first vsnprintf consumes ap, and the copy lets the heap pass read the same arguments
    // again.
    va_copy(again, ap);
    int needed = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, ap);
    if (needed < 0) {
        // An encoding error: no text to keep.
        va_end(again);
        m_sText.clear();
        return true;
    }
    // needed counts bytes without the terminator, so 511 still fits in the 512-byte buffer and 512
    // goes to the heap.
    if (static_cast<size_t>(needed) < sizeof stackBuffer) {
        va_end(again);
        m_sText.assign(stackBuffer, static_cast<size_t>(needed));
        return true;
    }

    // Example: needed 600 keeps 600 bytes in a 601-byte buffer. needed 200000 keeps 102399 bytes
    // in a 102400-byte buffer, and vsnprintf cuts the text there.
    const size_t kept = std::min(static_cast<size_t>(needed), size_t{kMaxStringLen - 1});
    char* heapBuffer = static_cast<char*>(std::malloc(kept + 1));
    if (!heapBuffer) {
        va_end(again);
        return false;
    }
    std::vsnprintf(heapBuffer, kept + 1, format, again);
    va_end(again);
    m_sText.assign(heapBuffer, kept);
    std::free(heapBuffer);
    return true;
}

int CCString::intValue() const {
    if (m_sText.empty()) return 0;
    return std::atoi(m_sText.c_str());
}

unsigned int CCString::uintValue() const {
    if (m_sText.empty()) return 0;
    // The int from atoi is cast, so "-1" becomes 4294967295.
    return static_cast<unsigned int>(std::atoi(m_sText.c_str()));
}

float CCString::floatValue() const {
    if (m_sText.empty()) return 0.0f;
    return static_cast<float>(std::atof(m_sText.c_str()));
}

double CCString::doubleValue() const {
    if (m_sText.empty()) return 0.0;
    return std::atof(m_sText.c_str());
}

bool CCString::boolValue() const {
    if (m_sText.empty()) return false;
    // The match is exact: "False", " 0" and "0.0" all read as true.
    return !(m_sText == "0" || m_sText == "false");
}

int CCString::compare(const char* pStr) const { return std::strcmp(getCString(), pStr ? pStr : ""); }

bool CCString::isEqual(const CCObject* pObject) {
    // A null or non-string object fails the cast and compares unequal.
    const CCString* pStr = dynamic_cast<const CCString*>(pObject);
    return pStr && m_sText == pStr->m_sText;
}

CCObject* CCString::copyWithZone(CCZone* pZone) {
    KITE_ASSERT(pZone == NULL, "CCString should not be inherited.");
    // A non-null zone is reported but still answered with a plain copy. Building from c_str cuts
    // the text at its first zero byte.
    return new CCString(m_sText.c_str());
}

}  // namespace kite
