// The process-wide store of small typed settings that scripts keep between
// runs: booleans, integers, floats, doubles and strings under text keys.
//
// The store is an XML document in memory, saved as "UserDefault.xml" in the
// writable folder only by flush() and by the purge:
//
//   <?xml version="1.0"?>
//   <userDefaultRoot><volume>0.500000</volume><name>a&amp;b</name></userDefaultRoot>
//
// One element per key, named by the key, in first-store order; the text is
// "true"/"false", "%d" or "%f". The type is not recorded: the getter decides
// how a text is read. A key must be an XML element name and a value text
// XML can hold (UTF-8 without control characters but tab and line ends), or
// the saved file would not read back; others are refused with a log line.
// A damaged file is read as far as libxml2 recovers it, each byte no XML
// text may hold first made U+FFFD.
//
// Main thread only; nothing is locked.
#pragma once

#include <string>

namespace kite {

class CCUserDefault {
public:
    ~CCUserDefault();

    // The instance; null when the file neither exists nor can be created.
    // Every call tests the file again and re-creates it when it vanished.
    static CCUserDefault* sharedUserDefault();
    // Saves, frees the document and forgets the instance.
    static void purgeSharedUserDefault();
    static const std::string& getXMLFilePath();
    // The largest file the reader takes; larger ones read as no settings.
    static constexpr long long kMaxFileBytes = 8 << 20;

    // Getters answer the default (or false, 0, 0.0, "") for a missing key.
    // A bool is true only for the text "true".
    bool getBoolForKey(const char* pKey);
    bool getBoolForKey(const char* pKey, bool defaultValue);
    int getIntegerForKey(const char* pKey);
    int getIntegerForKey(const char* pKey, int defaultValue);
    float getFloatForKey(const char* pKey);
    float getFloatForKey(const char* pKey, float defaultValue);
    double getDoubleForKey(const char* pKey);
    double getDoubleForKey(const char* pKey, double defaultValue);
    std::string getStringForKey(const char* pKey);
    std::string getStringForKey(const char* pKey, const std::string& defaultValue);

    // Setters change the document in memory only. False, with a log line,
    // for a refused key or value, among them one that would make the saved
    // file larger than its reader takes back (kMaxFileBytes): the document
    // stays as it was, so one large value never costs the other settings.
    bool setBoolForKey(const char* pKey, bool value);
    bool setIntegerForKey(const char* pKey, int value);
    bool setFloatForKey(const char* pKey, float value);
    bool setDoubleForKey(const char* pKey, double value);
    bool setStringForKey(const char* pKey, const std::string& value);

    // Saves the document, when one is loaded.
    void flush();

private:
    CCUserDefault();
    CCUserDefault(const CCUserDefault&) = delete;
    CCUserDefault& operator=(const CCUserDefault&) = delete;

    static void initXMLFilePath();
    static bool isXMLFileExist();
    static bool createXMLFile();

    static CCUserDefault* m_spUserDefault;
    static std::string m_sFilePath;
    static bool m_sbIsFilePathInitialized;
};

}  // namespace kite
