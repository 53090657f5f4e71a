// CCString: a byte string boxed as an object, so that text can live in arrays
// and dictionaries and pass through the script bindings. The text may hold
// any bytes, but every conversion to a zero-terminated string stops at the
// first zero byte.
//
// Formatting follows printf and cuts the result to 102399 bytes (a 100 KiB
// buffer with its terminator). Short results are formatted on the stack; only
// a result that does not fit there takes a heap buffer.
#pragma once

#include <cstdarg>
#include <string>

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCString : public CCObject {
public:
    // The longest formatted text plus its terminator.
    static constexpr unsigned int kMaxStringLen = 1024 * 100;

    CCString();
    CCString(const char* str);  // null counts as empty
    CCString(const std::string& str);
    // Copies the other's text up to its first zero byte.
    CCString(const CCString& str);
    // Copies the other's whole text.
    CCString& operator=(const CCString& other);
    ~CCString() override;

    // Factories; each answers an autoreleased string, or null.
    static CCString* create(const std::string& str);
    static CCString* stringWithString(const std::string& str) { return create(str); }
    static CCString* stringWithCString(const char* pStr);
    // The bytes up to the first zero byte; null when the bytes are null.
    static CCString* createWithData(const unsigned char* pData, unsigned long nLen);
    static CCString* stringWithData(const unsigned char* pData, unsigned long nLen) {
        return createWithData(pData, nLen);
    }
    // A file's text (read in mode "rb"); null when the file cannot be read.
    static CCString* createWithContentsOfFile(const char* pszFileName);
    static CCString* stringWithContentsOfFile(const char* pszFileName) {
        return createWithContentsOfFile(pszFileName);
    }
    // Empty when no buffer could be had for the text.
    static CCString* createWithFormat(const char* format, ...)
        __attribute__((format(printf, 1, 2)));
    static CCString* stringWithFormat(const char* format, ...)
        __attribute__((format(printf, 1, 2)));

    // Replace the text; false (text unchanged) when no buffer could be had.
    bool initWithFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool initWithFormatAndValist(const char* format, va_list ap)
        __attribute__((format(printf, 2, 0)));

    const char* getCString() const { return m_sText.c_str(); }
    unsigned int length() const { return static_cast<unsigned int>(m_sText.length()); }

    // Number conversions by the C library rules (leading space, sign, longest
    // number prefix); 0 for an empty text.
    int intValue() const;
    unsigned int uintValue() const;  // a negative number wraps
    float floatValue() const;
    double doubleValue() const;
    // False only for "", "0" and "false" exactly.
    bool boolValue() const;

    // strcmp of the text with the argument.
    int compare(const char* pStr) const;
    // True for a CCString with the same bytes.
    bool isEqual(const CCObject* pObject) override;
    // A new string (count 1, not autoreleased) with the text up to its first
    // zero byte.
    CCObject* copyWithZone(CCZone* pZone) override;

    std::string m_sText;
};

}  // namespace kite
