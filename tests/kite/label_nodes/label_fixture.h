// Labels on the suite's GL context under a running director, with the fonts
// and character map kite_mkfnt wrote from tests/data/bmfont. The bitmap-font
// cache is registered with the director (so its purges reach it) and emptied
// after each test, with the texture cache.
//
// The "equal" font's glyphs are 6 x 10 boxes with an advance of 6 and no
// offsets, in lines 12 high, so a glyph of line l (from the top, of L) and
// column c sits at (6c + 3, 12 (L - 1 - l) + 7) in the label.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kite/CCConfiguration.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCArray.h"
#include "kite/label_nodes/CCBMFontConfiguration.h"
#include "kite/label_nodes/CCLabelAtlas.h"
#include "kite/label_nodes/CCLabelBMFont.h"
#include "kite/textures/CCTextureCache.h"
#include "tests/kite/sprite_nodes/sprite_fixture.h"
#include "tools/mkfnt/glyph_colour.h"

namespace kite {
namespace test {

constexpr float kGlyph = 6;  // width and advance of the equal font's glyphs
constexpr float kLine = 12;  // its line height

inline std::string Fixture(const std::string& name) { return std::string(KITE_BMFONT_DATA) + "/" + name; }
inline std::string Font(const std::string& name) { return Fixture(name + ".fnt"); }

// A number as text, rounded to 1e-3 (never "-0").
inline std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(static_cast<double>(v) * 1000) / 1000 + 0.0);
    return text;
}

// 16-bit units as text; the tests' texts are ASCII, anything else shows as
// "<XXXX>".
inline std::string Units(const std::vector<unsigned short>& units) {
    std::string out;
    for (unsigned short u : units) {
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            char text[16];
            std::snprintf(text, sizeof text, "<%04X>", u);
            out += text;
        }
    }
    return out;
}

// The visible glyph sprites as "tag:x,y" in tag order.
inline std::string Glyphs(CCLabelBMFont* label) {
    std::vector<std::pair<int, std::string>> glyphs;
    if (CCArray* children = label->getChildren()) {
        for (CCObject* object : *children) {
            CCSprite* sprite = static_cast<CCSprite*>(object);
            if (!sprite->isVisible()) continue;
            glyphs.emplace_back(sprite->getTag(), std::to_string(sprite->getTag()) + ":" +
                                                      Num(sprite->getPosition().x) + "," +
                                                      Num(sprite->getPosition().y));
        }
    }
    std::sort(glyphs.begin(), glyphs.end());
    std::string out;
    for (const auto& g : glyphs) out += (out.empty() ? "" : " ") + g.second;
    return out;
}

inline std::string Size(const CCSize& size) { return Num(size.width) + "x" + Num(size.height); }

// The colour kite_mkfnt gave a code, as the frame reads it (RGBA bytes).
inline uint32_t Painted(uint32_t code) { return mkfnt::GlyphColour(code); }

inline uint32_t PixelAt(const RGBAImage& image, int x, int y) {
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

class LabelTest : public SpriteTest {
protected:
    void SetUp() override {
        // Before the director is made: it takes its services at birth.
        CCLabelBMFont::RegisterWithDirector();
        // The core's atlas loads its images through the texture cache, as
        // the sprite layer arranges it in the client.
        CCTextureBase::setCachedMaker(
            [](const char* path) -> CCTextureBase* { return CCTextureCache::sharedTextureCache()->addImage(path); });
        SpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Made now, so that its report of the GL limits is not read as the
        // parser's.
        CCConfiguration::sharedConfiguration();
        log.Clear();
    }
    void TearDown() override {
        FNTConfigRemoveCache();
        CCTextureCache::purgeSharedTextureCache();
        SpriteTest::TearDown();
        CCClearEngineServices();
        CCTextureBase::setCachedMaker(nullptr);
    }

    CCLabelBMFont* Label(const char* text, const std::string& font = "equal", float width = kCCLabelAutomaticWidth,
                         CCTextAlignment alignment = kCCTextAlignmentLeft) {
        CCLabelBMFont* label = CCLabelBMFont::create(text, Font(font).c_str(), width, alignment);
        EXPECT_NE(label, nullptr) << font << "\n" << LogText();
        return label;
    }
    static std::string Displayed(CCLabelBMFont* label) { return Units(label->getDisplayedString()); }

    // Log lines at or below the level, "check the source" lines aside.
    std::vector<std::string> Reports(int level = kLogMaintance) const {
        std::vector<std::string> out;
        for (const LogCapture::Line& line : log.Lines())
            if (line.level <= level && line.text.find("check the source") == std::string::npos)
                out.push_back(line.text);
        return out;
    }
    // Every log line, one a line, for failure messages.
    std::string LogText() const {
        std::string out;
        for (const LogCapture::Line& line : log.Lines()) out += std::to_string(line.level) + " " + line.text + "\n";
        return out;
    }
    size_t CheckTheSourceLines() const {
        size_t n = 0;
        for (const LogCapture::Line& line : log.Lines())
            if (line.text == "assertion failed:(false) check the source") ++n;
        return n;
    }
};

}  // namespace test
}  // namespace kite
