// Numbers and booleans to text and back.
//
// Formatting always gives the plain printf form ("%f", "%d", ...): the
// precision, width, fill and stream-flag arguments are accepted for the
// callers' sake and ignored. Parsing never fails loudly: each parse takes
// the value to return when the text does not begin with a number of its
// kind, and reads like sscanf (leading blanks skipped, sign accepted, the
// rest of the text ignored). Stateless; any thread.
#pragma once

#include <ios>
#include <string>

namespace kite {

class StrConv {
public:
    static std::string toString(float val, unsigned short precision = 6, unsigned short width = 0,
                                char fill = ' ', std::ios::fmtflags flags = std::ios::fmtflags(0));
    static std::string toString(int val, unsigned short width = 0, char fill = ' ',
                                std::ios::fmtflags flags = std::ios::fmtflags(0));
    static std::string toString(unsigned int val, unsigned short width = 0, char fill = ' ',
                                std::ios::fmtflags flags = std::ios::fmtflags(0));
    static std::string toString(unsigned long val, unsigned short width = 0, char fill = ' ',
                                std::ios::fmtflags flags = std::ios::fmtflags(0));
    static std::string toString(unsigned long long val, unsigned short width = 0, char fill = ' ',
                                std::ios::fmtflags flags = std::ios::fmtflags(0));
    static std::string toString(long long val, unsigned short width = 0, char fill = ' ',
                                std::ios::fmtflags flags = std::ios::fmtflags(0));
    // "true"/"false", or "yes"/"no" with yesNo.
    static std::string toString(bool val, bool yesNo = false);
    // A copy of the text; null gives "".
    static std::string toString(const char* val);

    static float parseReal(const std::string& val, float defaultValue = 0);
    static int parseInt(const std::string& val, int defaultValue = 0);
    // The unsigned scans accept a minus sign and wrap, as sscanf does.
    static unsigned int parseUnsignedInt(const std::string& val, unsigned int defaultValue = 0);
    static long parseLong(const std::string& val, long defaultValue = 0);
    static unsigned long long parseUnsignedLong(const std::string& val,
                                                unsigned long long defaultValue = 0);
    // Tests prefixes, folding the text's prefix to lower case: "true", "yes",
    // "1" give true; "false", "no", "0" give false; else the default. Not
    // trimmed: " true" gives the default, "10" and "yesterday" give true.
    static bool parseBool(const std::string& val, bool defaultValue = false);
    // False only when input is present and "%f" converts nothing, so the
    // empty text and blanks count as a number and "12abc" does too.
    static bool isNumber(const std::string& val);
};

}  // namespace kite
