// CCBMFontConfiguration: a bitmap font file read into glyph rectangles, and
// the process-wide cache that shares one configuration among the labels of
// a font.
//
// The file is text, one record a line ("\r\n" reads as "\n"); a line's kind
// is its start, tested in this order:
//
//   info face=..  padding=T,R,B,L ..          padding (kept, used nowhere)
//   common lineHeight=H .. scaleW=W scaleH=H pages=1 ..
//   page id=0 file="name.png"                 the one page image, next to
//                                             the font file
//   chars count=N                             ignored
//   char id=C x=X y=Y width=W height=H xoffset=XO yoffset=YO xadvance=A ..
//   kerning first=F second=S amount=K         stored, never applied
//
// A key is found by its first occurrence in the line ("x=" before
// "xoffset="), its value runs to the next space. A value that is missing or
// does not read as its type (out of range, not finite) leaves its field as
// it was and is reported once for the line at level 2, naming the file and
// the line; a "char" line without a usable "id=" and a "kerning" line
// without "first=" or "second=" are skipped. A code defined twice keeps the
// last definition. Page sizes above the GL limit, a page count other than
// 1 and page ids other than 0 are only reported: the file is used as far as
// it goes, and the last page line names the image. Every "char" line
// reports "check the source" (a level-1 assertion line), as this file
// format has always done.
//
// Limits: the file is read whole, at most kMaxFileBytes; a page image name
// that is absolute or climbs out of the font's folder ("..") is refused.
//
// The cache is keyed by the font name exactly as given (not its full path)
// and holds one reference to each configuration; a label holds its own, so
// FNTConfigRemoveCache frees nothing a label still shows. Main thread only.
#pragma once

#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"

namespace kite {

// One glyph: its rectangle in pixels of the page image and how it is
// placed, in pixels.
struct _BMFontDef {
    unsigned int charID = 0;
    CCRect rect;
    short xOffset = 0;
    short yOffset = 0;
    short xAdvance = 0;
};

struct _BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class CCBMFontConfiguration : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    // A font of every code of the Basic Multilingual Plane at about 90 bytes
    // a "char" line stays under 6 MiB.
    static constexpr unsigned long kMaxFileBytes = 8ul << 20;

    CCBMFontConfiguration();
    ~CCBMFontConfiguration() override;

    // Autoreleased, or null (logged) when the file cannot be read.
    static CCBMFontConfiguration* create(const char* fntFile);
    static CCBMFontConfiguration* configurationWithFNTFile(const char* fntFile) { return create(fntFile); }

    // True when the file could be read, with or without "char" lines.
    bool initWithFNTfile(const char* fntFile);
    // The same parse over text already in memory; `fntFile` names the file
    // in reports and gives the folder of the page image.
    bool initWithText(const char* data, size_t size, const char* fntFile);

    // "<CCBMFontConfiguration = %08X | Glphys:%d Kernings:%d | Image = %s>",
    // from an autoreleased string.
    const char* description();

    // Null until a file was parsed.
    std::set<unsigned int>* getCharacterSet() const { return m_pCharacterSet; }
    const char* getAtlasName() const { return m_sAtlasName.c_str(); }
    void setAtlasName(const char* name) { m_sAtlasName = name ? name : ""; }

    // The glyph of a code, or null.
    const _BMFontDef* fontDefForChar(unsigned int code) const;
    // The amount stored for the pair, 0 without one.
    int kerningAmount(unsigned short first, unsigned short second) const;
    size_t glyphCount() const { return m_pFontDefDictionary.size(); }
    size_t kerningCount() const { return m_pKerningDictionary.size(); }
    int getCommonHeight() const { return m_nCommonHeight; }
    const _BMFontPadding& getPadding() const { return m_tPadding; }

    // Kerning key of a pair: the first code in the high half, the second in
    // the low half.
    static unsigned int KerningKey(int first, int second) {
        return (static_cast<unsigned int>(first) << 16) | (static_cast<unsigned int>(second) & 0xFFFFu);
    }

private:
    struct LineContext;

    std::set<unsigned int>* parseConfigFile(const char* fntFile);
    std::set<unsigned int>* parseText(const std::string& text, const char* fntFile);
    void parseInfoArguments(const std::string& line, LineContext& context);
    void parseCommonArguments(const std::string& line, LineContext& context);
    void parseImageFileName(const std::string& line, LineContext& context);
    void parseCharacterDefinition(const std::string& line, LineContext& context, std::set<unsigned int>* set);
    void parseKerningEntry(const std::string& line, LineContext& context);
    void purgeKerningDictionary() { m_pKerningDictionary.clear(); }
    void purgeFontDefDictionary() { m_pFontDefDictionary.clear(); }

    std::unordered_map<unsigned int, _BMFontDef> m_pFontDefDictionary;
    int m_nCommonHeight;
    _BMFontPadding m_tPadding;
    std::string m_sAtlasName;
    std::unordered_map<unsigned int, int> m_pKerningDictionary;
    std::set<unsigned int>* m_pCharacterSet;
};

// The cached configuration of the font name, parsing the file on first use;
// null (nothing cached) when it cannot be read. The cache keeps the only
// reference it hands out.
CCBMFontConfiguration* FNTConfigLoadFile(const char* fntFile);
// Drops the cache (and every configuration no label holds).
void FNTConfigRemoveCache();

}  // namespace kite
