// Byte-string helpers used all over the engine: trimming, splitting,
// tokenising, case folding, prefix/suffix tests, path cutting and joining,
// wildcard matching, replacing and joining.
//
// Characters are bytes. Case folding and comparisons know only the ASCII
// letters; multi-byte UTF-8 sequences pass through unchanged. Every function
// is stateless and may be called from any thread.
//
// Several results are quirks that callers rely on (see split and match);
// read the function comments before "fixing" one.
#pragma once

#include <string>
#include <vector>

namespace kite {

class StrUtil {
public:
    typedef std::vector<std::string> StringVector;

    // A constant empty string, for functions that return a reference.
    static const std::string BLANK;

    // Erases space, tab and carriage return at the chosen ends (right side
    // first). Line feed is not white space here.
    static void trim(std::string& str, bool left = true, bool right = true);

    // Splits at any of the delimiter characters. Runs of delimiters give no
    // empty pieces; delimiters at either end give none; the empty text gives
    // one empty piece and a text of delimiters only gives none. Every pass
    // counts towards maxSplits (0 = unlimited), the pass that only skips
    // leading delimiters included: ",a,b,c" with 1 split gives "a,b,c".
    // preserveDelims adds each run of delimiters after a piece as an item of
    // its own (never the leading run).
    static StringVector split(const std::string& str, const std::string& delims = "\t\n ",
                              unsigned int maxSplits = 0, bool preserveDelims = false);

    // Splits at every occurrence of the whole delimiter string and appends
    // the pieces to *out (never cleared). Inner pieces may be empty, a
    // trailing empty piece is dropped: "a,,b" -> a,"",b; ",a" -> "",a;
    // "a," -> a. An empty delimiter appends the text itself when not empty.
    static void Split(const std::string& str, const std::string& delim, StringVector* out);

    // Like split, where a run between two equal double delimiters (quotes)
    // is one token without its quotes. An unclosed quote yields the rest of
    // the text.
    static StringVector tokenise(const std::string& str, const std::string& delims = "\t\n ",
                                 const std::string& doubleDelims = "\"", unsigned int maxSplits = 0);

    static void toLowerCase(std::string& str);
    static void toUpperCase(std::string& str);

    // Prefix and suffix tests. With lowerCase set only the text is folded,
    // never the pattern, so the pattern must already be lower case. An empty
    // pattern is never a prefix or suffix.
    static bool startsWith(const std::string& str, const std::string& pattern, bool lowerCase = true);
    static bool endsWith(const std::string& str, const std::string& pattern, bool lowerCase = true);

    // Backslashes become slashes and a slash is appended unless present.
    static std::string standardisePath(const std::string& init);

    // Collapses separators and resolves "." and ".." steps; leading
    // separators are dropped, a trailing one stays, and a ".." that cannot
    // be resolved is kept and protected ("../x" stays "../x").
    static std::string normalizeFilePath(const std::string& init, bool makeLowerCase = false);

    static void splitFilename(const std::string& qualifiedName, std::string& outBasename,
                              std::string& outPath);
    // Cuts at the last dot anywhere in the text.
    static void splitBaseFilename(const std::string& fullName, std::string& outBasename,
                                  std::string& outExtension);
    static void splitFullFilename(const std::string& qualifiedName, std::string& outBasename,
                                  std::string& outExtension, std::string& outPath);

    // base + "/" + path, with one separator between them; both trimmed.
    static std::string combinePath(const std::string& base, const std::string& path);

    // '*' stands for any run of characters; nothing else is special. The
    // walk stops when the text is used up, so pattern characters left over
    // fail the match: "ab" does not match "ab*", and "*" does not match "".
    static bool match(const std::string& str, const std::string& pattern, bool caseSensitive = true);

    // Replaces every occurrence left to right; a replacement that contains
    // the search text is not searched again. An empty search text returns
    // the source unchanged.
    static std::string replaceAll(const std::string& source, const std::string& replaceWhat,
                                  const std::string& replaceWithWhat);

    // Joins with the delimiter in front of each element, except while the
    // result is still empty: ("", "a") -> "a", ("a", "", "b") -> "a,,b".
    static std::string join(const StringVector& strings, const std::string& delim);
};

}  // namespace kite
