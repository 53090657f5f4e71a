// Numbers and booleans to text and back; see StrConv.h.
#include "kite/support/StrConv.h"

#include <cstdio>

#include "kite/support/StrUtil.h"

namespace kite {

namespace {

// Every form fits: the longest "%f" of a float is 47 characters.
const size_t kFormatBuffer = 64;

template <typename T>
std::string Format(const char* format, T value) {
    // snprintf writes at most sizeof buffer bytes and always ends them with a null, so the
    // returned text stops there even if a format ran longer.
    char buffer[kFormatBuffer] = {0};
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// sscanf with one conversion; the default stays when nothing was read.
template <typename T>
T Scan(const std::string& text, const char* format, T defaultValue) {
    T value = defaultValue;
    // sscanf returns 1 only when its one conversion stored a value; no match ("abc") gives 0 and
    // empty or all-blank text gives EOF, and both return the default.
    if (std::sscanf(text.c_str(), format, &value) != 1) return defaultValue;
    return value;
}

}  // namespace

std::string StrConv::toString(float val, unsigned short, unsigned short, char, std::ios::fmtflags) {
    // The float goes in as a double, as a variadic argument must; the precision is ignored, so
    // 1.5f always gives "1.500000".
    return Format("%f", static_cast<double>(val));
}

std::string StrConv::toString(int val, unsigned short, char, std::ios::fmtflags) {
    return Format("%d", val);
}

std::string StrConv::toString(unsigned int val, unsigned short, char, std::ios::fmtflags) {
    return Format("%u", val);
}

std::string StrConv::toString(unsigned long val, unsigned short, char, std::ios::fmtflags) {
    // unsigned long is 64 bits on Linux; "%u" would cut it.
    return Format("%lu", val);
}

std::string StrConv::toString(unsigned long long val, unsigned short, char, std::ios::fmtflags) {
    return Format("%llu", val);
}

std::string StrConv::toString(long long val, unsigned short, char, std::ios::fmtflags) {
    return Format("%lld", val);
}

std::string StrConv::toString(bool val, bool yesNo) {
    if (yesNo) return val ? "yes" : "no";
    return val ? "true" : "false";
}

std::string StrConv::toString(const char* val) { return val ? std::string(val) : std::string(); }

float StrConv::parseReal(const std::string& val, float defaultValue) {
    // Scan's value is a float, so "%f" rather than "%lf" is the matching conversion; "3.5kg" gives
    // 3.5.
    return Scan(val, "%f", defaultValue);
}

int StrConv::parseInt(const std::string& val, int defaultValue) { return Scan(val, "%d", defaultValue); }

unsigned int StrConv::parseUnsignedInt(const std::string& val, unsigned int defaultValue) {
    return Scan(val, "%u", defaultValue);
}

long StrConv::parseLong(const std::string& val, long defaultValue) { return Scan(val, "%ld", defaultValue); }

unsigned long long StrConv::parseUnsignedLong(const std::string& val, unsigned long long defaultValue) {
    return Scan(val, "%llu", defaultValue);
}

bool StrConv::parseBool(const std::string& val, bool defaultValue) {
    // The third argument asks for case folding, so "TRUE" and "Yes" give true; the true prefixes
    // are tested first.
    if (StrUtil::startsWith(val, "true", true) || StrUtil::startsWith(val, "yes", true) ||
        StrUtil::startsWith(val, "1", true))
        return true;
    if (StrUtil::startsWith(val, "false", true) || StrUtil::startsWith(val, "no", true) ||
        StrUtil::startsWith(val, "0", true))
        return false;
    // Reached for the empty text and any other prefix, such as "maybe" or " true".
    return defaultValue;
}

bool StrConv::isNumber(const std::string& val) {
    float scratch = 0;
    // sscanf returns EOF, not 0, for empty or all-blank text, which is why those count; "abc"
    // converts nothing and returns 0.
    return std::sscanf(val.c_str(), "%f", &scratch) != 0;
}

}  // namespace kite
