// The glyph cache, its manager and the glyph-cache label on the suite's GL
// context. Cache: where fills go (channels in order, glyphs beside each
// other), what never fits, one cache per font and integer size, and the
// channels read back equal to each glyph's own alpha however many refreshes
// follow. Label: glyphs rendered once per font and size, the fallback to a
// system-font child and back, settings forwarded to it, rebuilds at the
// next visit, and the stroke and shadow copies of its glyph quads.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kite/actions/sprite/CCActionStroke.h"
#include "kite/cocoa/CCArray.h"
#include "kite/label_nodes/CCLabelFTC.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/misc_nodes/CCFontCache.h"
#include "kite/platform/CCFontUtil.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/support/ccUTF8.h"
#include "kite/textures/CCTextureAtlas.h"
#include "tests/kite/misc_nodes/offscreen_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {

// For the expectations below; found by argument lookup.
static bool operator==(const ccColor3B& a, const ccColor3B& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
static bool operator==(const CCPoint& a, const CCPoint& b) { return a.x == b.x && a.y == b.y; }
static bool operator==(const CCSize& a, const CCSize& b) { return a.width == b.width && a.height == b.height; }

namespace test {
namespace {

const char* const kFont = "DejaVu Sans";
// A character outside the basic plane written as its surrogate pair (the
// engine's UTF-8 reader keeps 16 bits of a 4-byte character, so only this
// spelling reaches a label as two units), neither convertible alone.
const char* const kEmoji = "\xED\xA0\xBD\xED\xB8\x80";

class GlyphTest : public OffscreenTest {
protected:
    void TearDown() override {
        CCFontCacheManager::PurgeFontCacheManager();
        CCFontCacheManager::SetCacheSideForTesting(1024);
        OffscreenTest::TearDown();
    }
    static CCFontCache* Cache(int size = 20) {
        return CCFontCacheManager::SharedFontCacheManager()->GetFontCache(kFont, size);
    }
    // A sprite of w x h whose alpha at (x, y) (top row first) is Alpha(seed, x, y).
    static CCSprite* PatternSprite(int w, int h, int seed) {
        std::vector<uint8_t> pixels(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = Alpha(seed, x, y);
            }
        CCTexture2D* texture = new CCTexture2D();
        texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, unsigned(w), unsigned(h),
                              CCSize(float(w), float(h)));
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        texture->release();
        return sprite;
    }
    static uint8_t Alpha(int seed, int x, int y) { return uint8_t((x * 7 + y * 13 + seed * 61) * (seed + 1)); }
    static RGBAImage Sheet(CCFontCache* cache) { return AsPicture(cache->newCCImage()); }
public:
    static int Channel(const RGBAImage& sheet, int x, int y, int channel) {
        const uint32_t p = PixelAt(sheet, x, y);
        // 0xRRGGBBAA; channel 0 is alpha, 1 red, 2 green, 3 blue.
        const int shift[] = {0, 24, 16, 8};
        return int((p >> shift[channel]) & 0xFF);
    }
};

// ------------------------------------------------------------ cache

TEST_F(GlyphTest, FillsGoToChannelZeroSideBySideAndCachedUnitsAddNothing) {
    CCFontCache* cache = Cache();
    ASSERT_NE(cache, nullptr);
    CCFontCache::FillResult a = cache->FillToTexture('a', PatternSprite(10, 20, 1));
    CCFontCache::FillResult b = cache->FillToTexture('b', PatternSprite(12, 20, 2));
    ASSERT_EQ(a.ok, 1);
    ASSERT_EQ(b.ok, 1);
    EXPECT_EQ(a.rect.origin, ccp(0, 0));
    EXPECT_EQ(b.rect.origin, ccp(10, 0));
    EXPECT_EQ(cache->GetSingleFontInfo('b').channel, 0);
    EXPECT_EQ(cache->GetPendingCount(), 2u);
    CCFontCache::FillResult again = cache->FillToTexture('a', PatternSprite(30, 30, 3));
    EXPECT_EQ(again.ok, 1);
    EXPECT_EQ(again.rect.size, CCSize(10, 20));
    EXPECT_EQ(cache->GetPendingCount(), 2u);
    EXPECT_TRUE(cache->IsCache('a'));
    cache->RefreshTexture();
    EXPECT_EQ(cache->GetPendingCount(), 0u);
}

TEST_F(GlyphTest, WhatNeverFitsAndUnknownUnits) {
    CCFontCache* cache = Cache();
    ASSERT_NE(cache, nullptr);
    struct Case {
        int w, h;
    } const cases[] = {{1025, 10}, {10, 1025}, {0, 10}, {10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        CCSprite* sprite = CCSprite::create();
        sprite->setContentSize(CCSize(float(c.w), float(c.h)));
        CCFontCache::FillResult r = cache->FillToTexture('q', sprite);
        EXPECT_EQ(r.ok, 0);
        EXPECT_EQ(r.rect.size, CCSize(0, 0));
    }
    EXPECT_EQ(cache->FillToTexture('n', nullptr).ok, 0);
    EXPECT_FALSE(cache->IsCache('q'));
    EXPECT_EQ(cache->GetPendingCount(), 0u);
    const CCFontCache::FontInfo info = cache->GetSingleFontInfo('q');
    EXPECT_EQ(info.id, ~uint64_t(0));
    EXPECT_EQ(info.channel + info.x + info.y + info.width + info.height, 0);
    const struct {
        int channel;
        const char* name;
    } names[] = {{-1, "ShaderChannelWriteAlpha1"}, {0, "ShaderChannelWriteAlpha1"}, {1, "ShaderChannelWriteAlpha2"},
                 {2, "ShaderChannelWriteAlpha3"}, {3, "ShaderChannelWriteAlpha4"}, {4, "ShaderChannelWriteAlpha1"}};
    for (auto& n : names) EXPECT_STREQ(CCFontCache::GetAlphaShaderName(n.channel), n.name) << n.channel;
}

TEST_F(GlyphTest, OneCachePerNameAndIntegerSize) {
    CCFontCacheManager* manager = CCFontCacheManager::SharedFontCacheManager();
    CCFontCache* twenty = manager->GetFontCache(kFont, 20);
    EXPECT_EQ(manager->GetFontCache(kFont, 20), twenty);
    EXPECT_NE(manager->GetFontCache(kFont, 21), twenty);
    EXPECT_NE(manager->GetFontCache("Other", 20), twenty);
    EXPECT_EQ(manager->GetCacheCount(), 3u);
    CCFontCacheManager::SetCacheSideForTesting(1 << 20);  // no such texture
    EXPECT_EQ(manager->GetFontCache(kFont, 30), nullptr);
    EXPECT_EQ(manager->GetCacheCount(), 3u);
    CCFontCacheManager::PurgeFontCacheManager();
    EXPECT_EQ(CCFontCacheManager::SharedFontCacheManager()->GetCacheCount(), 0u);
}

// Four glyphs over the same pixels, one per channel, then 49 more refreshes
// of small glyphs below them: every channel keeps exactly its own glyph's alpha.
TEST_F(GlyphTest, EachChannelHoldsItsGlyphAlphaAcrossRefreshes) {
    CCFontCache* cache = CCFontCache::create(64, 64, 20);
    ASSERT_NE(cache, nullptr);
    for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(cache->FillToTexture(uint16_t('A' + c), PatternSprite(64, 48, c)).ok, 1);
        ASSERT_EQ(cache->GetSingleFontInfo(uint16_t('A' + c)).channel, c);
    }
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        RGBAImage sheet = Sheet(cache);
        ASSERT_EQ(sheet.width, 64);
        int bad = 0;
        for (int c = 0; c < 4; ++c)
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    if (std::abs(Channel(sheet, x, y, c) - Alpha(c, x, y)) > 1 && bad++ < 5)
                        ADD_FAILURE() << "channel " << c << " at (" << x << "," << y << "): "
                                      << Channel(sheet, x, y, c) << " want " << int(Alpha(c, x, y));
    };
    cache->RefreshTexture();
    check("after 1 refresh");
    for (int i = 0; i < 49; ++i) {
        ASSERT_EQ(cache->FillToTexture(uint16_t(0x100 + i), PatternSprite(1, 1, 9)).ok, 1);
        cache->RefreshTexture();
    }
    check("after 50 refreshes");
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

// ------------------------------------------------------------ label

TEST_F(GlyphTest, LettersRenderOnceAndGlyphsLineUp) {
    CCLabelFTC* label = CCLabelFTC::create("abc", kFont, 20, 400);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getTypeName(), "CCLabelFTC");
    CCFontCache* cache = Cache();
    EXPECT_EQ(cache->GetGlyphCount(), 3u);
    label->setString("cab");
    EXPECT_EQ(cache->GetGlyphCount(), 3u);
    EXPECT_EQ(cache->GetPendingCount(), 0u);
    ASSERT_EQ(label->getChildrenCount(), 3u);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 3u);
    EXPECT_EQ(label->getTexture(), cache->getTexture());
    float pen = 0;
    for (int i = 0; i < 3; ++i) {
        CCSprite* glyph = static_cast<CCSprite*>(label->getChildByTag(i));
        ASSERT_NE(glyph, nullptr);
        const CCFontCache::FontInfo info = cache->GetSingleFontInfo(uint16_t("cab"[i]));
        EXPECT_EQ(glyph->getPosition(), ccp(pen, 0));
        EXPECT_EQ(glyph->getColor(), (ccColor3B{0, 0, 0}));  // channel 0
        pen += float(info.width);
    }
    EXPECT_EQ(label->getContentSize().width, pen);
    EXPECT_EQ(label->getFontWeight(), 400);
    label->setDimensions(CCSize(50, 50));
    EXPECT_EQ(label->getDimensions(), CCSizeZero);
}

// A space is a glyph of its own and takes the room of the font's space:
// "a b" is wider than "ab" by what the bold font (the glyphs are rendered
// bold) puts between a and b, plus at most the two pixels by which every
// rendered glyph is rounded up. The space's rectangle stays transparent.
TEST_F(GlyphTest, ASpaceTakesTheFontsSpace) {
    CCLabelFTC* spaced = CCLabelFTC::create("a b", kFont, 20, 400);
    CCLabelFTC* tight = CCLabelFTC::create("ab", kFont, 20, 400);
    ASSERT_NE(spaced, nullptr);
    ASSERT_NE(tight, nullptr);
    CCFontUtil* fonts = CCFontUtil::sharedCCFontUtil();
    const float advance = fonts->stringSizeWithFont("a b", kFont, 20, CCFontUtil::kFontStyleBold).width -
                          fonts->stringSizeWithFont("ab", kFont, 20, CCFontUtil::kFontStyleBold).width;
    ASSERT_GT(advance, 4);
    const float wider = spaced->getContentSize().width - tight->getContentSize().width;
    EXPECT_GE(wider, advance);
    EXPECT_LE(wider, advance + 2);

    const CCFontCache::FontInfo space = Cache()->GetSingleFontInfo(' ');
    ASSERT_EQ(float(space.width), wider);
    const CCSprite* b = static_cast<CCSprite*>(spaced->getChildByTag(2));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getPosition().x, float(Cache()->GetSingleFontInfo('a').width + space.width));
    const RGBAImage sheet = Sheet(Cache());
    int inked = 0;
    for (int y = space.y; y < space.y + space.height; ++y)
        for (int x = space.x; x < space.x + space.width; ++x) inked += Channel(sheet, x, y, space.channel) != 0;
    EXPECT_EQ(inked, 0);
}

// One atlas reaches 16384 quads: a longer text gets glyphs for its start
// only, said once, rather than a sprite per unit that no quad can hold and
// an error for each. The content size stays the whole text's, and a new
// alignment moves every glyph made.
TEST_F(GlyphTest, TextPastOneAtlasDrawsItsStart) {
    const unsigned int most = CCTextureAtlas::kMaxCapacity;
    LogCapture log;
    CCLabelFTC* label = CCLabelFTC::create(std::string(most + 100, 'a').c_str(), kFont, 20, 400);
    ASSERT_NE(label, nullptr);
    const float a = float(Cache()->GetSingleFontInfo('a').width);
    ASSERT_GT(a, 0);
    EXPECT_EQ(label->getChildrenCount(), most);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), most);
    EXPECT_EQ(label->getContentSize().width, a * float(most + 100));
    std::vector<std::string> lines;
    for (const LogCapture::Line& line : log.Lines())
        if (line.text.find("CCLabelFTC") != std::string::npos || line.text.find("quads") != std::string::npos)
            lines.push_back(line.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"CCLabelFTC: a text of 16484 units; the first 16384 are drawn"}));
    label->setHorizontalAlignment(kCCTextAlignmentRight);
    for (unsigned int i : {0u, 1u, most - 1}) {
        const CCNode* glyph = label->getChildByTag(int(i));
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->getPosition(), ccp(a * float(i), 0));
    }
    label->setString("ab");
    EXPECT_EQ(label->getChildrenCount(), 2u);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2u);
}

TEST_F(GlyphTest, FractionalSizeUsesTheIntegerCache) {
    CCLabelFTC* label = CCLabelFTC::create("x", kFont, 20.7f, 400);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(Cache(20)->IsCache('x'));
    EXPECT_EQ(CCFontCacheManager::SharedFontCacheManager()->GetCacheCount(), 1u);
}

TEST_F(GlyphTest, UnfittableUnitsFallBackAndAFittingTextComesBack) {
    const std::string withEmoji = std::string("a") + kEmoji;
    const struct {
        const char* what;
        int side;
        std::string text;
    } cases[] = {{"surrogate pair", 1024, withEmoji}, {"glyph larger than the cache", 8, "W"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCFontCacheManager::PurgeFontCacheManager();
        CCFontCacheManager::SetCacheSideForTesting(c.side);
        CCLabelFTC* label = CCLabelFTC::create(c.text.c_str(), kFont, 20, 400);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->getFallbackLabel(), nullptr);
        EXPECT_EQ(label->getChildrenCount(), 1u);
        EXPECT_EQ(label->getFallbackLabel()->getParent(), label);
        EXPECT_STREQ(label->getString(), c.text.c_str());
        EXPECT_STREQ(label->getFallbackLabel()->getFontName(), kFont);
        label->setString("");
        EXPECT_EQ(label->getFallbackLabel(), nullptr);
        EXPECT_EQ(label->getChildrenCount(), 0u);
    }
    CCFontCacheManager::SetCacheSideForTesting(1024);
    CCFontCacheManager::PurgeFontCacheManager();
    CCLabelFTC* label = CCLabelFTC::create(withEmoji.c_str(), kFont, 20, 400);
    label->enableStroke(ccColor3B{1, 2, 3}, 2);
    EXPECT_EQ(label->getActionByTag(kCCLabelStrokeActionTag), nullptr);  // the fallback's own
    label->setString("ab");
    EXPECT_EQ(label->getFallbackLabel(), nullptr);
    EXPECT_EQ(label->getChildrenCount(), 2u);
    EXPECT_NE(label->getActionByTag(kCCLabelStrokeActionTag), nullptr);  // back on the glyphs
    label->setString(nullptr);  // ignored
    EXPECT_STREQ(label->getString(), "ab");
}

// The U rows act on the fallback only, the B rows on both.
TEST_F(GlyphTest, SettingsGoToTheFallback) {
    CCLabelFTC* label = CCLabelFTC::create(kEmoji, kFont, 20, 400);
    ASSERT_NE(label, nullptr);
    CCLabelTTF* fallback = label->getFallbackLabel();
    ASSERT_NE(fallback, nullptr);
    label->setFontSize(30);
    EXPECT_EQ(fallback->getFontSize(), 30);
    EXPECT_EQ(label->getFontSize(), 30);
    label->setFontName("Other");
    EXPECT_STREQ(fallback->getFontName(), "Other");
    label->setHorizontalAlignment(kCCTextAlignmentRight);
    EXPECT_EQ(fallback->getHorizontalAlignment(), kCCTextAlignmentRight);
    label->setShadowSize(4);
    EXPECT_EQ(fallback->getShadowSize(), 4);
    label->setStrokeColor(ccColor3B{1, 2, 3});
    EXPECT_EQ(fallback->getStrokeColor(), (ccColor3B{1, 2, 3}));
    label->setOpacity(100);
    EXPECT_EQ(fallback->getOpacity(), 100);
    label->setFontFillColor(ccColor3B{9, 8, 7});
    EXPECT_EQ(fallback->getColor(), (ccColor3B{9, 8, 7}));
    // Back in glyph mode the label's own fields show: the U setters did not
    // touch them, the B setters did.
    label->setString("ok");
    ASSERT_EQ(label->getFallbackLabel(), nullptr);
    EXPECT_EQ(label->getFontSize(), 20);
    EXPECT_STREQ(label->getFontName(), kFont);
    EXPECT_EQ(label->getShadowSize(), 4);
    EXPECT_EQ(label->getStrokeColor(), (ccColor3B{1, 2, 3}));
    EXPECT_EQ(label->getOpacity(), 100);
}

// Shadow opacities from scripts and layouts: not a number is refused (the
// label keeps its own), anything outside 0..1 is taken as the nearer end,
// each said in one line naming the label's class; the shadow action is
// made with an alpha that never reaches an undefined cast. Through
// enableShadow and the setter, in glyph mode, in fallback mode (where the
// fallback is handed the value taken) and on a system-font label.
TEST_F(GlyphTest, ShadowOpacitiesNotANumberOrOutsideZeroToOneAreRefusedOrClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Opacity {
        float given;
        float kept;  // after 0.25
        const char* said;  // after the class name; null: nothing
    };
    const Opacity opacities[] = {
        {nan, 0.25f, ": a shadow opacity that is not a number is refused; it stays 0.25"},
        {1e30f, 1, ": a shadow opacity of 1e+30 is out of 0..1; 1 is taken"},
        {-inf, 0, ": a shadow opacity of -inf is out of 0..1; 0 is taken"},
        {1.5f, 1, ": a shadow opacity of 1.5 is out of 0..1; 1 is taken"},
        {0.75f, 0.75f, nullptr},
        {0, 0, nullptr},
    };
    const ccColor3B colour{1, 2, 3};
    const std::string withEmoji = std::string("a") + kEmoji;
    CCLabelFTC* glyphs = CCLabelFTC::create("ab", kFont, 20, 400);
    CCLabelFTC* fallback = CCLabelFTC::create(withEmoji.c_str(), kFont, 20, 400);
    CCLabelTTF* system = CCLabelTTF::create("ab", kFont, 20, 400);
    ASSERT_EQ(glyphs->getFallbackLabel(), nullptr);
    ASSERT_NE(fallback->getFallbackLabel(), nullptr);
    struct Label {
        const char* what;
        const char* className;
        std::function<void(float)> enable, set;
        std::function<float()> get;
        CCNode* actionHolder;
    };
    const Label labels[] = {
        {"glyph mode", "CCLabelFTC", [&](float o) { glyphs->enableShadow(colour, 2, o, true); },
         [&](float o) { glyphs->setShadowOpacity(o); }, [&] { return glyphs->getShadowOpacity(); }, glyphs},
        {"fallback mode", "CCLabelFTC", [&](float o) { fallback->enableShadow(colour, 2, o, true); },
         [&](float o) { fallback->setShadowOpacity(o); },
         [&] { return fallback->getFallbackLabel()->getShadowOpacity(); }, fallback->getFallbackLabel()},
        {"system-font label", "CCLabelTTF", [&](float o) { system->enableShadow(colour, 2, o, true); },
         [&](float o) { system->setShadowOpacity(o); }, [&] { return system->getShadowOpacity(); }, system},
    };
    for (const Label& label : labels) {
        for (const Opacity& o : opacities) {
            for (bool setter : {false, true}) {
                SCOPED_TRACE(std::string(label.what) + (setter ? ", setShadowOpacity " : ", enableShadow ") +
                             std::to_string(o.given));
                label.enable(0.25f);
                LogCapture log;
                (setter ? label.set : label.enable)(o.given);
                EXPECT_EQ(label.get(), o.kept);
                std::vector<std::string> said;
                for (const LogCapture::Line& line : log.Lines())
                    if (line.text.find("shadow opacity") != std::string::npos) said.push_back(line.text);
                if (o.said)
                    EXPECT_EQ(said, std::vector<std::string>{std::string(label.className) + o.said});
                else
                    EXPECT_EQ(said, std::vector<std::string>{});
                EXPECT_NE(label.actionHolder->getActionByTag(kCCLabelShadowActionTag), nullptr);
            }
        }
    }
    // The fallback's label stored what it handed on: back in glyph mode its
    // shadow comes back with it, unchanged by a call with the same values.
    fallback->enableShadow(colour, 2, 1e30f, true);
    fallback->setString("ab");
    ASSERT_EQ(fallback->getFallbackLabel(), nullptr);
    EXPECT_EQ(fallback->getShadowOpacity(), 1);
    CCAction* shadow = fallback->getActionByTag(kCCLabelShadowActionTag);
    ASSERT_NE(shadow, nullptr);
    fallback->enableShadow(colour, 2, 1);
    EXPECT_EQ(fallback->getActionByTag(kCCLabelShadowActionTag), shadow);
}

TEST_F(GlyphTest, EmptyTextBuildsNothingAndTakesNoEffect) {
    CCLabelFTC* label = CCLabelFTC::create("", kFont, 20, 400);
    ASSERT_NE(label, nullptr);
    label->enableShadow(ccColor3B{1, 2, 3}, 2, 0.25f);
    label->enableStroke(ccColor3B{4, 5, 6}, 2);
    EXPECT_EQ(label->getChildrenCount(), 0u);
    EXPECT_EQ(label->getActionByTag(kCCLabelShadowActionTag), nullptr);
    EXPECT_EQ(label->getActionByTag(kCCLabelStrokeActionTag), nullptr);
    EXPECT_EQ(label->getShadowOpacity(), 0.25f);
    EXPECT_TRUE(label->getShadowEnable());
    // A space is content: a transparent rectangle in the cache.
    label->setString(" ");
    const CCFontCache::FontInfo space = Cache()->GetSingleFontInfo(' ');
    EXPECT_GT(space.width, 0);
    EXPECT_GT(space.height, 0);
    RGBAImage sheet = Sheet(Cache());
    for (int y = space.y; y < space.y + space.height; ++y)
        for (int x = space.x; x < space.x + space.width; ++x)
            ASSERT_EQ(Channel(sheet, x, y, space.channel), 0) << x << "," << y;
    label->enableStroke(ccColor3B{4, 5, 6}, 2, true);
    EXPECT_NE(label->getActionByTag(kCCLabelStrokeActionTag), nullptr);
}

TEST_F(GlyphTest, FontSizeChangeRebuildsAtTheNextVisit) {
    CCLabelFTC* label = CCLabelFTC::create("Hi", kFont, 20, 400);
    const float before = label->getContentSize().height;
    label->setFontSize(30, false);
    EXPECT_FALSE(label->isDirty());
    label->setFontSize(32, true);
    EXPECT_TRUE(label->isDirty());
    EXPECT_FALSE(Cache(32)->IsCache('H'));
    Offscreen(label, 64, 64);
    EXPECT_FALSE(label->isDirty());
    EXPECT_TRUE(Cache(32)->IsCache('H'));
    EXPECT_GT(label->getContentSize().height, before);
}

// A rebuild during a visit draws glyphs into the cache only, never the
// cache's sheet into the frame being drawn.
TEST_F(GlyphTest, RebuildDuringAVisitLeavesTheFrameAlone) {
    CCLabelFTC* label = CCLabelFTC::create("Hi", kFont, 20, 400);
    label->setPosition(ccp(5000, 5000));  // its glyphs are far outside
    label->setFontSize(24);
    ASSERT_TRUE(label->isDirty());
    RGBAImage frame = Offscreen(label, 64, 64);
    ASSERT_EQ(frame.width, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(PixelAt(frame, x, y), 0u) << x << "," << y;
}

// The glyphs filled before a unit that failed are drawn at once: another
// label showing only them is not blank.
TEST_F(GlyphTest, GlyphsOfAFailedFillAreDrawn) {
    const std::string text = std::string("Wv") + kEmoji;
    CCLabelFTC* first = CCLabelFTC::create(text.c_str(), kFont, 20, 400);
    ASSERT_NE(first->getFallbackLabel(), nullptr);
    CCFontCache* cache = Cache();
    EXPECT_EQ(cache->GetPendingCount(), 0u);
    CCLabelFTC* second = CCLabelFTC::create("Wv", kFont, 20, 400);
    second->setPosition(ccp(-32, -10));
    RGBAImage frame = Offscreen(second, 64, 64);
    int lit = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) lit += (PixelAt(frame, x, y) & 0xFF) > 0;
    EXPECT_GT(lit, 20);
}

// A label whose text changed many ways shows what a label made with the
// last text shows: the same glyph children and, once drawn, the same quads.
// Its earlier glyph sprites are set up again, so any state they keep from
// an earlier text would show here.
TEST_F(GlyphTest, ChangedTextMatchesAFreshLabel) {
    struct Step {
        std::string text;
        float size;
    };
    const std::string withEmoji = std::string("ab") + kEmoji;
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"shorter, then longer than ever", {{"abcdef", 20}, {"xy", 20}, {"longer text!", 20}}},
        {"same length", {{"abcd", 20}, {"dcba", 20}, {"WXYZ", 20}}},
        {"another size between", {{"abc", 20}, {"abc", 24}, {"cab", 20}}},
        {"through the fallback", {{"ab", 20}, {withEmoji, 20}, {"cab", 20}}},
        {"past the first atlas and back", {{"abcdefghijklmnopqrstuvwxyz0", 20}, {"short", 20}, {"ba", 20}}},
        {"to empty and back", {{"abc", 20}, {"", 20}, {"q", 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCLabelFTC* label = CCLabelFTC::create("", kFont, 20, 400);
        for (const Step& step : c.steps) {
            label->setFontSize(step.size);
            label->setString(step.text.c_str());
            if (label->isDirty()) label->visit();
            Offscreen(label, 32, 32);
        }
        const Step& last = c.steps.back();
        CCLabelFTC* fresh = CCLabelFTC::create(last.text.c_str(), kFont, last.size, 400);
        Offscreen(fresh, 32, 32);
        ASSERT_EQ(label->getFallbackLabel(), nullptr);
        ASSERT_EQ(label->getChildrenCount(), fresh->getChildrenCount());
        EXPECT_EQ(label->getContentSize(), fresh->getContentSize());
        for (unsigned int i = 0; i < fresh->getChildrenCount(); ++i) {
            CCSprite* mine = static_cast<CCSprite*>(label->getChildren()->objectAtIndex(i));
            CCSprite* theirs = static_cast<CCSprite*>(fresh->getChildren()->objectAtIndex(i));
            EXPECT_EQ(mine->getTag(), int(i));
            EXPECT_EQ(mine->getPosition(), theirs->getPosition());
            EXPECT_EQ(mine->getContentSize(), theirs->getContentSize());
            EXPECT_EQ(mine->getColor(), theirs->getColor());
            EXPECT_EQ(mine->getAtlasIndex(), i);
        }
        CCTextureAtlas* mine = label->getTextureAtlas();
        CCTextureAtlas* theirs = fresh->getTextureAtlas();
        ASSERT_EQ(mine->getTotalQuads(), theirs->getTotalQuads());
        EXPECT_EQ(mine->getCapacity(), theirs->getCapacity());
        for (unsigned int q = 0; q < theirs->getTotalQuads(); ++q)
            EXPECT_EQ(std::memcmp(&mine->getQuads()[q], &theirs->getQuads()[q], sizeof(ccV3F_C4B_T2F_Quad)), 0)
                << "quad " << q;
    }
}

// Glyph sprites someone else holds, or that left the label, are never
// taken back while held: the label makes new ones.
TEST_F(GlyphTest, HeldGlyphSpritesStayWithTheirHolder) {
    CCLabelFTC* label = CCLabelFTC::create("abc", kFont, 20, 400);
    CCSprite* held = static_cast<CCSprite*>(label->getChildByTag(0));
    ASSERT_NE(held, nullptr);
    held->retain();
    const CCPoint where = held->getPosition();
    label->removeAllChildrenWithCleanup(true);
    label->setString("xyz");
    EXPECT_EQ(label->getChildrenCount(), 3u);
    EXPECT_NE(label->getChildByTag(0), held);
    EXPECT_EQ(held->getParent(), nullptr);
    EXPECT_EQ(held->getPosition(), where);
    // A stranger among the children leaves at the next build, as the
    // glyphs of the last text do.
    CCSprite* stranger = CCSprite::createWithTexture(label->getTexture(), CCRect(0, 0, 4, 4));
    label->addChild(stranger, 0, 99);
    label->setString("xy");
    EXPECT_EQ(label->getChildByTag(99), nullptr);
    EXPECT_EQ(label->getChildrenCount(), 2u);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2u);
    held->release();
}

// ------------------------------------------------------------ a full cache

std::string Utf8(unsigned code) {
    char bytes[3];
    return std::string(bytes, size_t(cc_unichar_to_utf8(static_cast<unsigned short>(code), bytes)));
}

// Every glyph quad of the label reads, in its channel, exactly the glyph
// the cache was given for its unit (rendered again here the same way).
void ExpectQuadsSampleTheirGlyphs(CCLabelFTC* label, CCFontCache* cache, const RGBAImage& sheet) {
    const unsigned short* units = label->getCurrentString();
    ASSERT_NE(units, nullptr);
    const CCSize side = cache->getTexture()->getContentSizeInPixels();
    const ccV3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuadsReadOnly();
    for (int i = 0; units[i]; ++i) {
        SCOPED_TRACE(testing::Message() << "unit " << std::hex << units[i]);
        const CCFontCache::FontInfo info = cache->GetSingleFontInfo(units[i]);
        ASSERT_NE(info.id, ~uint64_t(0));
        EXPECT_FLOAT_EQ(quads[i].tl.texCoords.u, float(info.x) / side.width);
        EXPECT_FLOAT_EQ(quads[i].tl.texCoords.v, 1 - float(info.y) / side.height);
        const ccColor4B tag = quads[i].tl.colors;
        const int channel = tag.r ? 1 : tag.g ? 2 : tag.b ? 3 : 0;
        ASSERT_EQ(channel, info.channel);
        char* text = cc_utf16_to_utf8(&units[i], 1, nullptr, nullptr);
        CCLabelTTF* glyph = CCLabelTTF::create(text, kFont, 20, 700);
        delete[] text;
        const std::vector<uint8_t> source = TexturePixels(glyph->getTexture());
        const int stride = int(glyph->getTexture()->getPixelsWide());
        int bad = 0;
        for (int y = 0; y < info.height; ++y)
            for (int x = 0; x < info.width; ++x) {
                const int want = source[(size_t(y) * stride + x) * 4 + 3];
                const int got = GlyphTest::Channel(sheet, info.x + x, info.y + y, channel);
                if (std::abs(got - want) > 1 && bad++ < 3)
                    ADD_FAILURE() << "(" << x << "," << y << ") " << got << " want " << want;
            }
    }
}

// A 128 x 128 cache filled by one label's new characters every frame while
// another label shows the same digits throughout.
class GlyphCacheFull : public GlyphTest {};

TEST_F(GlyphCacheFull, Fallback) {
    CCFontCacheManager::SetCacheSideForTesting(128);
    CCLabelFTC* a = CCLabelFTC::create("0123456789", kFont, 20, 400);
    ASSERT_NE(a, nullptr);
    a->setPosition(ccp(-60, -10));
    CCLabelFTC* b = CCLabelFTC::create("", kFont, 20, 400);
    CCFontCache* cache = Cache();
    const RGBAImage first = Offscreen(a, 128, 32);
    std::string text;
    int frame = 0;
    for (; frame < 100 && !b->getFallbackLabel(); ++frame) {
        text.clear();
        for (unsigned k = 0; k < 8; ++k) text += Utf8(0x4E00 + 8 * unsigned(frame) + k);
        b->setString(text.c_str());
        Offscreen(b, 64, 64);
        const RGBAImage now = Offscreen(a, 128, 32);
        ASSERT_TRUE(now.pixels == first.pixels) << "frame " << frame;
        const RGBAImage sheet = Sheet(cache);
        ExpectQuadsSampleTheirGlyphs(a, cache, sheet);
        if (!b->getFallbackLabel()) ExpectQuadsSampleTheirGlyphs(b, cache, sheet);
        if (HasFailure()) return;
    }
    ASSERT_NE(b->getFallbackLabel(), nullptr) << "the cache never filled";
    EXPECT_GT(frame, 1);
    EXPECT_STREQ(b->getString(), text.c_str());
    EXPECT_EQ(b->getChildrenCount(), 1u);
    // The fallback shows the text.
    b->setPosition(ccp(-30, 0));
    const RGBAImage shown = Offscreen(b, 64, 64);
    int lit = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) lit += (PixelAt(shown, x, y) & 0xFF) > 0;
    EXPECT_GT(lit, 20);
}

// ------------------------------------------------------------ effects

struct EffectCase {
    const char* name;
    int tag;
    unsigned copies;
};

class GlyphEffectTest : public GlyphTest, public testing::WithParamInterface<EffectCase> {
protected:
    CCSpriteBatchNode* Effect(CCLabelFTC* label) {
        RunActions(label);
        CCAction* action = label->getActionByTag(GetParam().tag);
        if (!action) return nullptr;
        return static_cast<CCActionStroke*>(action)->getEffectNode();
    }
    void Enable(CCLabelFTC* label) {
        if (GetParam().tag == kCCLabelStrokeActionTag)
            label->enableStroke(ccColor3B{255, 0, 0}, 2);
        else
            label->enableShadow(ccColor3B{0, 0, 255}, 2, 0.5f);
    }
};

TEST_P(GlyphEffectTest, CopiesEveryGlyphQuadAtItsIndices) {
    const unsigned k = GetParam().copies;
    CCLabelFTC* label = CCLabelFTC::create("abcde", kFont, 20, 400);
    label->setPosition(ccp(100, 50));
    Enable(label);
    CCSpriteBatchNode* effect = Effect(label);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getParent(), label->getPerNode());
    EXPECT_EQ(effect->getPosition(), ccp(0, 0));  // inside the label's transform already
    CCTextureAtlas* atlas = effect->getTextureAtlas();
    ASSERT_EQ(atlas->getTotalQuads(), 5 * k);
    const ccV3F_C4B_T2F_Quad* glyphs = label->getTextureAtlas()->getQuadsReadOnly();
    const ccV3F_C4B_T2F_Quad* copies = atlas->getQuadsReadOnly();
    for (unsigned i = 0; i < 5; ++i) {
        // Copied from where the glyph stands, not from a quad not yet laid out.
        EXPECT_EQ(glyphs[i].bl.vertices.x, label->getChildByTag(int(i))->getPosition().x) << i;
        for (unsigned c = 0; c < k; ++c) {
            const ccV3F_C4B_T2F_Quad& copy = copies[i * k + c];
            const ccV3F_C4B_T2F_Quad& glyph = glyphs[i];
            EXPECT_EQ(copy.tl.texCoords.u, glyph.tl.texCoords.u) << i << "/" << c;
            EXPECT_EQ(copy.tl.colors.r, glyph.tl.colors.r);
            const float dx = copy.bl.vertices.x - glyph.bl.vertices.x, dy = copy.bl.vertices.y - glyph.bl.vertices.y;
            EXPECT_EQ(std::abs(dx) + std::abs(dy) > 0, true) << i << "/" << c;
        }
    }

    // Unchanged: no rebuild (a mark in the copies survives); new text: rebuilt.
    atlas->getQuads()[0].tl.vertices.x = 12345;
    Effect(label);
    EXPECT_EQ(effect->getTextureAtlas()->getQuadsReadOnly()[0].tl.vertices.x, 12345);
    label->setString("abcdefghijkl");
    effect = Effect(label);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getTextureAtlas()->getTotalQuads(), 12 * k);
    EXPECT_GE(effect->getTextureAtlas()->getCapacity(), 12 * k);
    EXPECT_NE(effect->getTextureAtlas()->getQuadsReadOnly()[0].tl.vertices.x, 12345);
    label->setString("ab");
    effect = Effect(label);
    EXPECT_EQ(effect->getTextureAtlas()->getTotalQuads(), 2 * k);
    // Drawn without a GL error, copies under the glyphs.
    Offscreen(label, 64, 64);
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
    label->disableShadow(false);
    label->disableStroke(false);
    EXPECT_EQ(label->getActionByTag(GetParam().tag), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Effects, GlyphEffectTest,
                         testing::Values(EffectCase{"Stroke", kCCLabelStrokeActionTag, 8},
                                         EffectCase{"Shadow", kCCLabelShadowActionTag, 3}),
                         [](const testing::TestParamInfo<EffectCase>& info) { return info.param.name; });

}  // namespace
}  // namespace test
}  // namespace kite
