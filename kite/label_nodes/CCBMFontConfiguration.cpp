/*
 * Reads a BMFont text descriptor into glyph rectangles and offsets, kerning pairs, padding, line
 * height and the page image's path, and caches whole configurations by file name.
 * FNTConfigLoadFile checks the cache and otherwise goes through create, initWithFNTfile and
 * parseConfigFile to parseText. parseText splits the text into lines and hands each one, by its
 * prefix, to one of the parse methods. Those methods read "key=value" fields through one
 * LineContext, which collects the fields that were missing or unreadable and logs them once per
 * line. The set of character ids that parseText returns becomes the configuration's own, and the
 * destructor deletes it.
 */
#include "kite/label_nodes/CCBMFontConfiguration.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kite/CCConfiguration.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCString.h"
#include "kite/label_nodes/LabelFileName.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"

namespace kite {

namespace {

// Glyph rectangles are pixels of one page, and pages are at most the GL
// texture limit (16384 or 32768 today): anything far beyond is no glyph.
constexpr float kMaxCoordinate = 65536.0f;

// Cache of configurations keyed by the font file name as given. It is created on the first
// successful load and set back to null by FNTConfigRemoveCache.
CCDictionary* s_pConfigurations = nullptr;

bool StartsWith(const std::string& line, const char* prefix) {
    // A line shorter than the prefix compares unequal rather than throwing, since position 0 is
    // always within the string.
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// The value of the key's first occurrence: up to the next space or the end.
bool FindValue(const std::string& line, const char* key, std::string* value) {
    // The key can match anywhere in the line. For "char id=65 x=3 y=4" and key "x=", the value is
    // "3": it starts after the key and stops at the next space.
    const size_t at = line.find(key);
    if (at == std::string::npos) return false;
    const size_t start = at + std::strlen(key);
    const size_t end = line.find(' ', start);
    *value = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

// A decimal integer as the "%d" family reads it (sign, digits, anything
// after ignored), refused outside [low, high] instead of wrapping.
bool ParseInteger(const std::string& text, long long low, long long high, long long* out) {
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    // strtoll stops at the first non-digit, so "12,5" reads as 12. The range check refuses a value
    // such as xoffset=40000 for a short instead of letting it wrap.
    const long long v = std::strtoll(s, &end, 10);
    if (end == s || errno == ERANGE || v < low || v > high) return false;
    *out = v;
    return true;
}

bool ParseCoordinate(const std::string& text, float* out) {
    const char* s = text.c_str();
    char* end = nullptr;
    const float v = std::strtof(s, &end);
    // isfinite rejects "inf" and "nan", which strtof accepts.
    if (end == s || !std::isfinite(v) || std::fabs(v) > kMaxCoordinate) return false;
    *out = v;
    return true;
}

}  // namespace

// The file and line being read, and the keys of the line that were missing
// or unreadable, reported once when the line is done.
struct CCBMFontConfiguration::LineContext {
    const char* file;
    // Incremented before each line is parsed, so it is 1-based and counts empty lines too.
    unsigned int number = 0;
    std::string missing;

    // On failure *out is left untouched and the key is queued for the line's report.
    bool Integer(const std::string& line, const char* key, long long low, long long high, long long* out) {
        std::string value;
        if (FindValue(line, key, &value) && ParseInteger(value, low, high, out)) return true;
        Missing(key);
        return false;
    }
    bool Coordinate(const std::string& line, const char* key, float* out) {
        std::string value;
        if (FindValue(line, key, &value) && ParseCoordinate(value, out)) return true;
        Missing(key);
        return false;
    }
    void Missing(const char* key) {
        // Builds a list such as "x=", "width=", with each key quoted and separated by commas.
        missing += missing.empty() ? "\"" : ", \"";
        missing += key;
        missing += "\"";
    }
    // `what` is appended after the key list. Clearing the list keeps one line's failures out of
    // the next line's report.
    void Report(const char* what) {
        if (missing.empty()) return;
        CCLog(kLogMaintance, "CCBMFontConfiguration: %s line %u: no valid %s%s", file, number, missing.c_str(), what);
        missing.clear();
    }
};

CCBMFontConfiguration::CCBMFontConfiguration() : m_nCommonHeight(0), m_pCharacterSet(nullptr) {}

// The character set is owned here. The dictionaries are emptied through the purge methods.
CCBMFontConfiguration::~CCBMFontConfiguration() {
    purgeFontDefDictionary();
    purgeKerningDictionary();
    m_sAtlasName.clear();
    delete m_pCharacterSet;
}

// Returns an autoreleased configuration, or null after releasing the object whose parse failed.
CCBMFontConfiguration* CCBMFontConfiguration::create(const char* fntFile) {
    CCBMFontConfiguration* conf = new CCBMFontConfiguration();
    if (conf->initWithFNTfile(fntFile)) {
        conf->autorelease();
        return conf;
    }
    conf->release();
    return nullptr;
}

// The dictionaries are cleared before parsing. parseConfigFile fails only before it parses
// anything, so on failure they stay empty and the old character set stays in place.
bool CCBMFontConfiguration::initWithFNTfile(const char* fntFile) {
    purgeKerningDictionary();
    purgeFontDefDictionary();
    std::set<unsigned int>* set = parseConfigFile(fntFile);
    if (!set) return false;
    delete m_pCharacterSet;
    m_pCharacterSet = set;
    return true;
}

// The file name is needed even for text already in memory: it names the source in reports and is
// the base for the page image's path. Once data and name are non-null, this always succeeds.
bool CCBMFontConfiguration::initWithText(const char* data, size_t size, const char* fntFile) {
    purgeKerningDictionary();
    purgeFontDefDictionary();
    if (!data || !fntFile) return false;
    // As a file reads: the text ends at its first zero byte.
    const void* zero = std::memchr(data, 0, size);
    // For data "abc\0def" with size 7, the length is 3.
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : size;
    delete m_pCharacterSet;
    m_pCharacterSet = parseText(std::string(data, length), fntFile);
    return true;
}

const char* CCBMFontConfiguration::description() {
    const unsigned int address = static_cast<unsigned int>(reinterpret_cast<uintptr_t>(this));
    return CCString::createWithFormat("<CCBMFontConfiguration = %08X | Glphys:%d Kernings:%d | Image = %s>", address,
                                      static_cast<int>(m_pFontDefDictionary.size()),
                                      static_cast<int>(m_pKerningDictionary.size()), m_sAtlasName.c_str())
        ->getCString();
}

// Points into the map, so it stays valid only until the dictionary is purged or parsed again.
const _BMFontDef* CCBMFontConfiguration::fontDefForChar(unsigned int code) const {
    const auto it = m_pFontDefDictionary.find(code);
    return it == m_pFontDefDictionary.end() ? nullptr : &it->second;
}

// A pair with no kerning entry yields 0.
int CCBMFontConfiguration::kerningAmount(unsigned short first, unsigned short second) const {
    const auto it = m_pKerningDictionary.find(KerningKey(first, second));
    return it == m_pKerningDictionary.end() ? 0 : it->second;
}

std::set<unsigned int>* CCBMFontConfiguration::parseConfigFile(const char* fntFile) {
    if (!fntFile) {
        CCLog(kLogError, "assertion failed:(%s) %s", "contents", "CCBMFontConfiguration::parseConfigFile | Open file error.");
        return nullptr;
    }
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(fntFile);
    struct stat st;
    // The size limit applies only when stat succeeds on a regular file. Otherwise the read below
    // decides.
    if (::stat(fullPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) {
        CCLog(kLogError, "CCBMFontConfiguration: %s is %lld bytes, above the %lu a font file may have", fullPath.c_str(),
              static_cast<long long>(st.st_size), kMaxFileBytes);
        return nullptr;
    }
    CCString* contents = CCString::createWithContentsOfFile(fullPath.c_str());
    if (!contents) {
        CCLog(kLogError, "assertion failed:(%s) %s", "contents", "CCBMFontConfiguration::parseConfigFile | Open file error.");
        return nullptr;
    }
    return parseText(std::string(contents->getCString(), contents->length()), fntFile);
}

// Every line is dispatched on its prefix, and a line that matches no prefix is ignored. A last
// line without a newline is still read, and one trailing '\r' is dropped so CRLF files parse like
// LF files. The returned set is never null and belongs to the caller.
std::set<unsigned int>* CCBMFontConfiguration::parseText(const std::string& text, const char* fntFile) {
    std::set<unsigned int>* set = new std::set<unsigned int>();
    LineContext context;
    context.file = fntFile;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        ++context.number;

        // "chars c" before "char": the count line is no glyph.
        if (StartsWith(line, "info face")) {
            parseInfoArguments(line, context);
        } else if (StartsWith(line, "common lineHeight")) {
            parseCommonArguments(line, context);
        } else if (StartsWith(line, "page id")) {
            parseImageFileName(line, context);
        } else if (StartsWith(line, "chars c")) {
            // ignored
        } else if (StartsWith(line, "char")) {
            // Every remaining line that begins with "char" is read as a glyph.
            parseCharacterDefinition(line, context, set);
        } else if (StartsWith(line, "kerning first")) {
            parseKerningEntry(line, context);
        }
    }
    return set;
}

void CCBMFontConfiguration::parseInfoArguments(const std::string& line, LineContext& context) {
    std::string value;
    int padding[4];
    // Takes four integers, top, right, bottom and left: "padding=1,2,3,4" sets top 1, right 2,
    // bottom 3, left 4. Unless all four read, none are applied.
    bool read = FindValue(line, "padding=", &value);
    const char* s = value.c_str();
    for (int i = 0; read && i < 4; ++i) {
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(s, &end, 10);
        // Each of the first three numbers must be followed directly by a comma.
        read = end != s && errno != ERANGE && v >= INT_MIN && v <= INT_MAX && (i == 3 || *end == ',');
        padding[i] = static_cast<int>(v);
        // Skips the comma so that the next strtol starts at the next number.
        s = end + 1;
    }
    if (read) {
        m_tPadding.top = padding[0];
        m_tPadding.right = padding[1];
        m_tPadding.bottom = padding[2];
        m_tPadding.left = padding[3];
    } else {
        context.Missing("padding=");
    }
    context.Report("");
}

void CCBMFontConfiguration::parseCommonArguments(const std::string& line, LineContext& context) {
    long long v = 0;
    // scaleW, scaleH and pages are only checked and logged. Nothing is refused, and only
    // lineHeight is stored.
    if (context.Integer(line, "lineHeight=", INT_MIN, INT_MAX, &v)) m_nCommonHeight = static_cast<int>(v);
    const int maxSize = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    for (const char* key : {"scaleW=", "scaleH="}) {
        if (context.Integer(line, key, INT_MIN, INT_MAX, &v) && v > maxSize)
            CCLog(kLogError, "assertion failed:(%s) %s",
                  "atoi(value.c_str()) <= CCConfiguration::sharedConfiguration()->getMaxTextureSize()",
                  "CCLabelBMFont: page can't be larger than supported");
    }
    if (context.Integer(line, "pages=", INT_MIN, INT_MAX, &v) && v != 1)
        CCLog(kLogError, "assertion failed:(%s) %s", "atoi(value.c_str()) == 1", "CCBitfontAtlas: only supports 1 page");
    context.Report("");
}

void CCBMFontConfiguration::parseImageFileName(const std::string& line, LineContext& context) {
    // The page number is the value after the line's first "=".
    std::string value;
    // The first "=" of "page id=0 file=..." gives "0".
    long long page = 0;
    if (!FindValue(line, "=", &value) || !ParseInteger(value, INT_MIN, INT_MAX, &page))
        context.Missing("id=");
    else if (page != 0)
        CCLog(kLogError, "assertion failed:(%s) %s", "atoi(value.c_str()) == 0", "LabelBMFont file could not be found");
    // The name is whatever lies between the first two double quotes: `file="font.png"` gives
    // font.png.
    const size_t open = line.find('"');
    const size_t close = open == std::string::npos ? std::string::npos : line.find('"', open + 1);
    if (close == std::string::npos) {
        context.Missing("file=\"...\"");
        context.Report("; the page image stays as it was");
        return;
    }
    context.Report("");
    const std::string name = line.substr(open + 1, close - open - 1);
    // A name that fails this check is logged, and the atlas name keeps its earlier value.
    if (!IsNameInsideFolder(name)) {
        CCLog(kLogError, "CCBMFontConfiguration: %s line %u: page image \"%s\" is not inside the font's folder",
              context.file, context.number, name.c_str());
        return;
    }
    // Resolved relative to the font file's location.
    m_sAtlasName = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(name.c_str(), context.file);
}

void CCBMFontConfiguration::parseCharacterDefinition(const std::string& line, LineContext& context,
                                                     std::set<unsigned int>* set) {
    CCLog(kLogError, "assertion failed:(%s) %s", "false", "check the source");
    long long id = 0;
    // Only a missing or unreadable id drops the glyph. Ids may span the whole unsigned range.
    if (!context.Integer(line, "id=", 0, UINT_MAX, &id)) {
        context.Report("; the glyph is skipped");
        return;
    }
    _BMFontDef def;
    def.charID = static_cast<unsigned int>(id);
    float x = 0, y = 0, width = 0, height = 0;
    // An unreadable coordinate stays 0, and the glyph is still stored.
    context.Coordinate(line, "x=", &x);
    context.Coordinate(line, "y=", &y);
    context.Coordinate(line, "width=", &width);
    context.Coordinate(line, "height=", &height);
    def.rect = CCRect(x, y, width, height);
    long long v = 0;
    // A field that fails keeps _BMFontDef's default. Values outside the range of a short are
    // refused.
    if (context.Integer(line, "xoffset=", SHRT_MIN, SHRT_MAX, &v)) def.xOffset = static_cast<short>(v);
    if (context.Integer(line, "yoffset=", SHRT_MIN, SHRT_MAX, &v)) def.yOffset = static_cast<short>(v);
    if (context.Integer(line, "xadvance=", SHRT_MIN, SHRT_MAX, &v)) def.xAdvance = static_cast<short>(v);
    context.Report("");
    // A repeated id overwrites the earlier glyph, and the set holds it once.
    m_pFontDefDictionary[def.charID] = def;
    set->insert(def.charID);
}

void CCBMFontConfiguration::parseKerningEntry(const std::string& line, LineContext& context) {
    long long first = 0, second = 0, amount = 0;
    // Both halves are read even when the first fails, so the line's report
    // names every bad field.
    const bool firstRead = context.Integer(line, "first=", INT_MIN, INT_MAX, &first);
    const bool secondRead = context.Integer(line, "second=", INT_MIN, INT_MAX, &second);
    const bool pair = firstRead && secondRead;
    // An unreadable amount leaves 0, and a pair that was read is still stored with it. For
    // "kerning first=65 second=86 amount=-2", the pair (65, 86) maps to -2.
    context.Integer(line, "amount=", INT_MIN, INT_MAX, &amount);
    context.Report(pair ? "" : "; the pair is skipped");
    // A repeated pair overwrites the earlier amount.
    if (pair) m_pKerningDictionary[KerningKey(static_cast<int>(first), static_cast<int>(second))] = static_cast<int>(amount);
}

// Returns the cached object as it stands, or null for a null name or a failed parse. Failures are
// not cached, so the next call for that name reads the file again.
CCBMFontConfiguration* FNTConfigLoadFile(const char* fntFile) {
    if (!fntFile) {
        CCLog(kLogError, "FNTConfigLoadFile: no font file name");
        return nullptr;
    }
    if (s_pConfigurations) {
        if (CCObject* cached = s_pConfigurations->objectForKey(std::string(fntFile)))
            return static_cast<CCBMFontConfiguration*>(cached);
    }
    CCBMFontConfiguration* conf = CCBMFontConfiguration::create(fntFile);
    if (!conf) return nullptr;
    if (!s_pConfigurations) s_pConfigurations = new CCDictionary();
    s_pConfigurations->setObject(conf, std::string(fntFile));
    return conf;
}

// Empties and frees the cache. The next load of each font reads its file again.
void FNTConfigRemoveCache() {
    if (!s_pConfigurations) return;
    s_pConfigurations->removeAllObjects();
    s_pConfigurations->release();
    s_pConfigurations = nullptr;
}

}  // namespace kite
