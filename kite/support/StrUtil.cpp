// Byte-string helpers; see StrUtil.h for the rules callers rely on.
#include "kite/support/StrUtil.h"

#include <cstring>
#include <memory>

namespace kite {

const std::string StrUtil::BLANK;

namespace {

const char kWhiteSpace[] = " \t\r";

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Paths up to this length are normalised without touching the heap; the
// resource service normalises every path it is asked for.
const size_t kStackPathBuffer = 1024;

}  // namespace

void StrUtil::trim(std::string& str, bool left, bool right) {
    if (right) str.erase(str.find_last_not_of(kWhiteSpace) + 1);
    if (left) str.erase(0, str.find_first_not_of(kWhiteSpace));
}

StrUtil::StringVector StrUtil::split(const std::string& str, const std::string& delims,
                                     unsigned int maxSplits, bool preserveDelims) {
    StringVector ret;
    ret.reserve(maxSplits ? maxSplits + 1 : 10);

    const size_t npos = std::string::npos;
    unsigned int numSplits = 0;
    size_t start = 0;
    size_t pos;
    do {
        pos = str.find_first_of(delims, start);
        if (pos == start) {
            // A delimiter right at the start (or both at the end): no piece.
            // When both are npos the sum wraps to 0, but pos == npos ends
            // the loop below before start is used again.
            start = pos + 1;
        } else if (pos == npos || (maxSplits && numSplits == maxSplits)) {
            ret.push_back(str.substr(start));
            break;
        } else {
            ret.push_back(str.substr(start, pos - start));
            if (preserveDelims) {
                size_t delimEnd = str.find_first_not_of(delims, pos);
                ret.push_back(str.substr(pos, delimEnd == npos ? npos : delimEnd - pos));
            }
            start = pos + 1;
        }
        start = str.find_first_not_of(delims, start);
        ++numSplits;
    } while (pos != npos);
    return ret;
}

void StrUtil::Split(const std::string& str, const std::string& delim, StringVector* out) {
    if (!out) return;
    if (delim.empty()) {
        // No caller splits at nothing; keep the text whole rather than loop.
        if (!str.empty()) out->push_back(str);
        return;
    }
    size_t start = 0;
    size_t pos;
    while ((pos = str.find(delim, start)) != std::string::npos) {
        out->push_back(str.substr(start, pos - start));
        start = pos + delim.size();
    }
    if (start < str.size()) out->push_back(str.substr(start));
}

StrUtil::StringVector StrUtil::tokenise(const std::string& str, const std::string& singleDelims,
                                        const std::string& doubleDelims, unsigned int maxSplits) {
    StringVector ret;
    ret.reserve(maxSplits ? maxSplits + 1 : 10);

    const size_t npos = std::string::npos;
    const std::string delims = singleDelims + doubleDelims;
    unsigned int numSplits = 0;
    size_t start = 0;
    size_t pos;
    char curDoubleDelim = 0;
    do {
        if (curDoubleDelim != 0)
            pos = str.find(curDoubleDelim, start);
        else
            pos = str.find_first_of(delims, start);

        // start never becomes npos (the skip below ends the walk first), so
        // pos == start always names a real character.
        if (pos == start) {
            char curDelim = str[pos];
            if (doubleDelims.find(curDelim) != npos) curDoubleDelim = curDelim;
            start = pos + 1;
        } else if (pos == npos || (maxSplits && numSplits == maxSplits)) {
            ret.push_back(str.substr(start));
            break;
        } else {
            curDoubleDelim = 0;
            ret.push_back(str.substr(start, pos - start));
            start = pos + 1;
        }

        if (curDoubleDelim == 0) {
            start = str.find_first_not_of(singleDelims, start);
            if (start == npos) break;
        }
        ++numSplits;
    } while (pos != npos);
    return ret;
}

void StrUtil::toLowerCase(std::string& str) {
    for (char& c : str) c = AsciiLower(c);
}

void StrUtil::toUpperCase(std::string& str) {
    for (char& c : str) c = AsciiUpper(c);
}

bool StrUtil::startsWith(const std::string& str, const std::string& pattern, bool lowerCase) {
    const size_t len = pattern.size();
    if (len == 0 || str.size() < len) return false;
    std::string head = str.substr(0, len);
    if (lowerCase) toLowerCase(head);
    return head == pattern;
}

bool StrUtil::endsWith(const std::string& str, const std::string& pattern, bool lowerCase) {
    const size_t len = pattern.size();
    if (len == 0 || str.size() < len) return false;
    std::string tail = str.substr(str.size() - len);
    if (lowerCase) toLowerCase(tail);
    return tail == pattern;
}

std::string StrUtil::standardisePath(const std::string& init) {
    // An empty path stays empty: turning it into "/" would name the root.
    if (init.empty()) return init;
    std::string path = init;
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.back() != '/') path += '/';
    return path;
}

std::string StrUtil::normalizeFilePath(const std::string& init, bool makeLowerCase) {
    const char* src = init.c_str();
    const size_t len = init.size();
    if (len == 0) return std::string();

    // The output never grows: every byte written is a byte read.
    char stackBuffer[kStackPathBuffer];
    std::unique_ptr<char[]> heapBuffer;
    char* dst = stackBuffer;
    if (len > kStackPathBuffer - 1) {
        heapBuffer.reset(new char[len + 1]);
        dst = heapBuffer.get();
    }

    size_t i = 0;          // source index
    size_t o = 0;          // output index
    size_t protect = 0;    // output prefix of "../" steps that cannot be resolved
    while (i < len) {
        // Start of a component.
        if (IsSeparator(src[i])) {
            ++i;
            continue;
        }
        if (src[i] == '.') {
            if (i + 1 < len && IsSeparator(src[i + 1])) {
                i += 2;
                continue;
            }
            if (i + 2 < len && src[i + 1] == '.' && IsSeparator(src[i + 2])) {
                if (o > protect) {
                    // Drop the last directory written, with its slash.
                    do {
                        --o;
                    } while (o > protect && dst[o - 1] != '/');
                    i += 3;
                    continue;
                }
                // Nothing left to go up from: keep the step and never
                // remove it later.
                protect += 3;
            }
        }
        // Copy a name up to and including its separator.
        while (i < len) {
            char c = src[i++];
            if (makeLowerCase) c = AsciiLower(c);
            if (c == '\\') c = '/';
            dst[o++] = c;
            if (c == '/') break;
        }
    }
    return std::string(dst, o);
}

void StrUtil::splitFilename(const std::string& qualifiedName, std::string& outBasename,
                            std::string& outPath) {
    std::string path = qualifiedName;
    for (char& c : path)
        if (c == '\\') c = '/';
    size_t i = path.find_last_of('/');
    if (i == std::string::npos) {
        outPath.clear();
        outBasename = qualifiedName;
    } else {
        outBasename = path.substr(i + 1);
        outPath = path.substr(0, i + 1);
    }
}

void StrUtil::splitBaseFilename(const std::string& fullName, std::string& outBasename,
                                std::string& outExtension) {
    size_t i = fullName.find_last_of('.');
    if (i == std::string::npos) {
        outExtension.clear();
        outBasename = fullName;
    } else {
        outExtension = fullName.substr(i + 1);
        outBasename = fullName.substr(0, i);
    }
}

void StrUtil::splitFullFilename(const std::string& qualifiedName, std::string& outBasename,
                                std::string& outExtension, std::string& outPath) {
    std::string fullName;
    splitFilename(qualifiedName, fullName, outPath);
    splitBaseFilename(fullName, outBasename, outExtension);
}

std::string StrUtil::combinePath(const std::string& base, const std::string& path) {
    std::string b = base;
    std::string p = path;
    trim(b);
    trim(p);
    if (b.empty()) return p;
    if (!IsSeparator(b.back())) b += '/';
    if (!p.empty() && IsSeparator(p.front())) p.erase(0, 1);
    return b + p;
}

bool StrUtil::match(const std::string& str, const std::string& pattern, bool caseSensitive) {
    std::string text = str;
    std::string pat = pattern;
    if (!caseSensitive) {
        toLowerCase(text);
        toLowerCase(pat);
    }

    auto t = text.cbegin();
    auto p = pat.cbegin();
    auto lastStar = pat.cend();
    while (t != text.cend() && p != pat.cend()) {
        if (*p == '*') {
            lastStar = p;
            ++p;
            if (p == pat.cend()) {
                t = text.cend();
            } else {
                while (t != text.cend() && *t != *p) ++t;
            }
        } else if (*p == *t) {
            ++p;
            ++t;
        } else if (lastStar != pat.cend()) {
            // Retry from the star; the text cursor keeps its place, so every
            // retry has consumed at least one text character.
            p = lastStar;
            lastStar = pat.cend();
        } else {
            return false;
        }
    }
    return t == text.cend() && p == pat.cend();
}

std::string StrUtil::replaceAll(const std::string& source, const std::string& replaceWhat,
                                const std::string& replaceWithWhat) {
    if (replaceWhat.empty()) return source;
    std::string result = source;
    size_t pos = 0;
    while ((pos = result.find(replaceWhat, pos)) != std::string::npos) {
        result.replace(pos, replaceWhat.size(), replaceWithWhat);
        pos += replaceWithWhat.size();
    }
    return result;
}

std::string StrUtil::join(const StringVector& strings, const std::string& delim) {
    std::string result;
    for (const std::string& s : strings) {
        if (result.empty())
            result = s;
        else
            result += delim + s;
    }
    return result;
}

}  // namespace kite
