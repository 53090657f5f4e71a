// The language table: text keys to the interface texts of the current
// language, filled from a language file and looked up by the layout loader
// ("#key:" values) and the scripts.
//
// A language file is XML whose document element may have any name; each
// entry is a "words" element with its key in the attribute "key" and its
// text as character data:
//
//   <root>
//       <words key="greeting" >Hello &amp; welcome</words>
//   </root>
//
// The text is the character data up to the first end tag after the start
// tag. A "words" without text adds nothing; a later entry of a key replaces
// the earlier text. What XML cannot carry is written as hex digits: a key
// holding a double quote or bytes XML does not allow in the attribute
// "keybytes" (which then wins over "key"), such bytes of a text in a
// processing instruction `<?bytes HEX?>` at their place in it, and an empty
// text as `<?bytes?>`; so a written table always reads back the same.
// A file read at once (SyncLoadLanguageFile) may be stored plain or as a
// zlib or gzip stream; one loaded through the resource service arrives
// inflated by the service.
//
// The usual load is asynchronous, once at start-up, with a script handler
// (called as "LanguageManager::_finishedLoading" with the success flag) or a
// native delegate. Both stay registered after the load; isLoaded() says that
// one is registered, not that a table has arrived. Main thread only.
#pragma once

#include <map>
#include <string>

#include "enginesrc/common/memory/classmempool.h"

class LanguageManagerDelegate {
public:
    KITE_MEM_POOL_DECLARE();

    // Once per finished asynchronous load, also a failed one.
    virtual void languageFileLoaded(bool success) = 0;
    virtual ~LanguageManagerDelegate() {}
};

class CCLanguageManager {
public:
    KITE_MEM_POOL_DECLARE();

    // Created on first use.
    static CCLanguageManager* sharedInstance();
    // Destroys the instance (a load still pending then reaches nobody); the
    // next sharedInstance() makes a new one.
    static void Free();

    // Empties the table and asks the resource service for the file; false
    // (nothing asked) for a null path. A delegate or handler already
    // registered is an error, logged as an engine assertion: the first
    // delegate stays and the file is loaded again.
    bool loadLanguageFile(const char* path, LanguageManagerDelegate* delegate);
    // As above with a script handler, which replaces (and unregisters) the
    // one registered before; a registered delegate stays.
    bool loadLanguageFile(const char* path, int handler);
    // Empties the table and fills it from the file at once, telling nobody.
    // Always false.
    bool SyncLoadLanguageFile(const char* path);
    // A delegate or handler is registered.
    bool isLoaded();

    // The key's text, valid until the table changes; null when absent.
    const char* getStringByKey(const std::string& key);
    bool updateStringForKey(const std::string& key, const std::string& text);
    // The whole table as a language file, keys in byte order, without a line
    // end after the last tag.
    std::string getFileContentString();
    // The table, for tools and tests that list it.
    const std::map<std::string, std::string>& getTable() const { return m_table; }

    // The completion of an asynchronous load: parses what was delivered
    // (whatever the flag), then tells the delegate and the handler.
    void _finishedLoading(bool success, const unsigned char* data, unsigned int size);

    // Whether `manager` is the live instance of that generation: a pending
    // load's callback checks it before it calls back.
    static bool IsLive(const CCLanguageManager* manager, unsigned int generation);
    unsigned int getGeneration() const { return m_generation; }

private:
    CCLanguageManager();
    ~CCLanguageManager();
    CCLanguageManager(const CCLanguageManager&) = delete;
    CCLanguageManager& operator=(const CCLanguageManager&) = delete;

    void parse(const unsigned char* data, unsigned int size);
    void requestFile(const char* path);

    std::map<std::string, std::string> m_table;
    LanguageManagerDelegate* m_delegate;
    int m_nScriptCallback;
    unsigned int m_generation;
};
