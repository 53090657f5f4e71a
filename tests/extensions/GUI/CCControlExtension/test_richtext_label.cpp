// The rich label as a control in a running scene, under the fixed metric:
// what construction and clone give, when a layout runs (at most once a
// frame, only on a real change, once more when a picture arrives), links
// calling the script handler with their own targets through a recording
// engine (re-entry and release from inside the call included), the handler
// given back, a label that never entered a scene dying with its pieces
// (pool counts), long and hostile text, and FontSizeUtil's character
// walk and cache.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/extensions/GUI/CCControlExtension/richtext_fixture.h"
#include "tests/support/live_heap.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace extension {
extern MemPoolEx g_CCControlRichLabel_mem_pool;
extern MemPoolEx g_CCControlButton_mem_pool;
}  // namespace extension

namespace test {
namespace {

using extension::CCControlEventTouchUpInside;

// The texts of the pieces, in order, joined.
std::string ShownText(CCControlRichLabel* label) {
    std::string out;
    for (unsigned i = 0; i < label->getSubControlCount(); ++i) {
        CCNode* node = label->getSubControlByIndex(i);
        if (CCLabelTTF* ttf = dynamic_cast<CCLabelTTF*>(node)) out += ttf->getString();
        if (CCControlButton* button = dynamic_cast<CCControlButton*>(node))
            out += button->getTitleForState(extension::CCControlStateNormal)->getCString();
    }
    return out;
}

class RichLabel : public RichTest {
protected:
    // A label in the scene, laid out by its first frame.
    CCControlRichLabel* Shown(const std::string& markup, float w = 100, float h = 100) {
        CCControlRichLabel* label = CCControlRichLabel::create(CCSize(w, h), markup.c_str());
        scene->addChild(label);
        Tick();
        return label;
    }
    // The link calls the engine heard since the last look: their targets.
    std::vector<std::string> LinkCalls() {
        std::vector<std::string> out;
        for (const ScriptCall& call : engine->CallsTo("CallFunctionInStackTop"))
            out.push_back(call.name + " " + call.format + " " + (call.args.empty() ? "-" : call.args[0].s));
        engine->ClearCalls();
        return out;
    }
    std::vector<int64_t> Removed() {
        std::vector<int64_t> out;
        for (const ScriptCall& call : engine->CallsTo("removeScriptHandler")) out.push_back(call.args.at(0).i);
        return out;
    }
    static void Tap(CCNode* link) {
        static_cast<CCControlButton*>(link)->sendActionsForControlEvents(CCControlEventTouchUpInside);
    }

    ScopedRecordingEngine engine;
};

TEST_F(RichLabel, ConstructionAndClone) {
    CCControlRichLabel* label = CCControlRichLabel::create();
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getTypeName(), "CCControlRichLabel");
    EXPECT_EQ(label->getLineSpacing(), 3);
    EXPECT_EQ(label->getPadding(), 0);
    EXPECT_EQ(label->getDefaultFontName(), "Helvetica");
    EXPECT_EQ(label->getDefaultFontSize(), 12.0f);
    EXPECT_EQ(label->getShowMode(), extension::RLM_ALL);
    // The control base's init does not run: no touches, no event table.
    EXPECT_FALSE(label->isTouchEnabled());

    CCControlRichLabel* source = CCControlRichLabel::create(CCSize(80, 40), "<b>Test</b>");
    source->setLineSpacing(10);
    source->setPadding(5);
    source->setShowMode(extension::RLM_TEXT);
    source->setDefaultFontName("Serif");
    source->setDefaultFontSize(20);
    source->setIsClipToBound(true);
    source->addLinkTouchEventHandler(9);
    CCControlRichLabel* copy = dynamic_cast<CCControlRichLabel*>(source->clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "<b>Test</b>");
    EXPECT_EQ(copy->getDefaultFontName(), "Serif");
    EXPECT_EQ(copy->getDefaultFontSize(), 20.0f);
    EXPECT_EQ(copy->getLineSpacing(), 3);
    EXPECT_EQ(copy->getPadding(), 0);
    EXPECT_EQ(copy->getShowMode(), extension::RLM_ALL);
    EXPECT_FALSE(copy->getIsClipToBound());
    const CCSize render = copy->getRenderSize();
    EXPECT_EQ(render.width, 4 * 10 + 4) << "the copy lays out in its own default size";
    // The copy has no handler: a tap on a link of it calls nothing.
    copy->setString("<a href='x'>go</a>");
    copy->getRenderSize();
    Tap(copy->getSubControlByIndex(0));
    EXPECT_TRUE(LinkCalls().empty());
    EXPECT_EQ(dynamic_cast<CCControlRichLabel*>(source->clone(CCSprite::create())), nullptr);
}

TEST_F(RichLabel, LaysOutOnceAFrameOnlyOnChange) {
    CCControlRichLabel* label = Shown("ab");
    ASSERT_EQ(label->getLayoutCount(), 1u);

    label->setDefaultFontSize(12);  // the same value
    label->setDefaultFontName("Helvetica");
    label->setLineSpacing(9);
    label->setPadding(2);
    label->setShowMode(extension::RLM_TEXT);
    Tick();
    EXPECT_EQ(label->getLayoutCount(), 1u) << "nothing that needs a layout changed";

    label->setDefaultFontSize(14);
    EXPECT_EQ(label->getLayoutCount(), 1u) << "a change only marks the label";
    Tick();
    EXPECT_EQ(label->getLayoutCount(), 2u);

    label->setString("cd");
    label->setContentSize(CCSize(50, 50));
    label->setDefaultFontName("Serif");
    label->setDefaultFontSize(16, false);  // stored without a layout of its own
    Tick();
    Tick();
    EXPECT_EQ(label->getLayoutCount(), 3u) << "several changes give one layout";
    EXPECT_EQ(static_cast<CCLabelTTF*>(label->getSubControlByIndex(0))->getFontSize(), 16.0f);

    // getRenderSize lays out a pending change at once, and only then.
    label->setString("e");
    label->getRenderSize();
    label->getRenderSize();
    EXPECT_EQ(label->getLayoutCount(), 4u);
    Tick();
    EXPECT_EQ(label->getLayoutCount(), 4u);

    // Off the scene the update stops; back in, the pending change is laid out.
    label->retain();
    label->removeFromParent();
    label->setString("f");
    Tick();
    EXPECT_EQ(label->getLayoutCount(), 4u);
    scene->addChild(label);
    label->release();
    Tick();
    EXPECT_EQ(label->getLayoutCount(), 5u);
}

TEST_F(RichLabel, PictureArrivalLaysOutOnceMore) {
    CCControlRichLabel* label =
        Shown("a<img name='/ui/joystick.csprite' image='thumb' width='16' height='16'/><hori_alignment "
              "value='right'>b</hori_alignment>");
    ASSERT_EQ(label->getLayoutCount(), 1u);
    CCSpriteUI* picture = dynamic_cast<CCSpriteUI*>(label->getSubControlByIndex(1));
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(TickUntil([label] { return label->getLayoutCount() > 1; })) << "the image never arrived";
    for (int i = 0; i < 30; ++i) Tick();
    EXPECT_EQ(label->getLayoutCount(), 2u) << "the arrival lays out once more, and that layout is the last";
    CCSpriteUI* shown = dynamic_cast<CCSpriteUI*>(label->getSubControlByIndex(1));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->IsResOk());
    EXPECT_EQ(shown->getContentSize().width, 16);
    EXPECT_EQ(shown->getPosition().x, 6) << "the picture keeps its place after the text";
}

TEST_F(RichLabel, LinksCallTheHandlerWithTheirTargets) {
    CCControlRichLabel* label = Shown("<a href='first'>abcdefghij</a> and <a href='second'>go</a>", 50);
    ASSERT_EQ(label->getLinkTargets(), (std::vector<std::string>{"first", "first", "second"}));
    CCNode* firstHalf = label->getSubControlByIndex(0);
    CCNode* secondHalf = label->getSubControlByIndex(1);
    CCNode* other = label->getSubControlByIndex(label->getSubControlCount() - 1);

    Tap(firstHalf);
    EXPECT_TRUE(LinkCalls().empty()) << "no handler, no call";

    label->addLinkTouchEventHandler(5);
    Tap(other);
    Tap(firstHalf);
    Tap(secondHalf);
    EXPECT_EQ(LinkCalls(), (std::vector<std::string>{"CCControlRichLabel::linkTouched s second",
                                                     "CCControlRichLabel::linkTouched s first",
                                                     "CCControlRichLabel::linkTouched s first"}));
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();

    // A sender whose tag is no link index calls nothing.
    other->setTag(3);
    Tap(other);
    other->setTag(-1);
    Tap(other);
    label->linkTouched(nullptr, CCControlEventTouchUpInside);
    EXPECT_TRUE(LinkCalls().empty());

    // Each handler is given back once: on replacement, on removal, at death.
    label->addLinkTouchEventHandler(6);
    label->removeTouchLinkEventHandler();
    label->removeTouchLinkEventHandler();
    label->addLinkTouchEventHandler(7);
    label->removeFromParent();
    Tick();
    EXPECT_EQ(Removed(), (std::vector<int64_t>{5, 6, 7}));
}

TEST_F(RichLabel, HandlerMayChangeOrReleaseTheLabel) {
    CCControlRichLabel* label = Shown("<a href='one'>go</a>");
    label->addLinkTouchEventHandler(5);
    label->retain();
    label->removeFromParent();
    CCNode* link = label->getSubControlByIndex(0);
    link->retain();
    // The script changes the text, then lets the label go, from inside.
    engine->SetObserver([label](const ScriptCall& call) {
        if (call.slot != "CallFunctionInStackTop") return;
        label->setString("<a href='two'>again</a>");
        label->getRenderSize();
        label->release();
    });
    Tap(link);
    engine->SetObserver(nullptr);
    EXPECT_EQ(LinkCalls(), (std::vector<std::string>{"CCControlRichLabel::linkTouched s one"}));
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
    link->release();
}

TEST_F(RichLabel, NeverShownLabelDiesWithItsPieces) {
    ASSERT_EQ(extension::g_CCControlRichLabel_mem_pool.GetChunkCount(), 0u);
    // A link button of an earlier case may still wait for its background's
    // picture, which a slow worker delivers only now.
    ASSERT_TRUE(TickUntil([] { return extension::g_CCControlButton_mem_pool.GetChunkCount() == 0; }));
    {
        CCControlRichLabel* label = CCControlRichLabel::create(
            CCSize(100, 60),
            "<a href='x' bg='/ui/scale9.csprite:plain'>link</a><img name='/ui/none.csprite' image='a' width='8' "
            "height='8'/><animation name='/ui/none.csprite' anim='b' width='8' height='8'/>text");
        label->getRenderSize();
        EXPECT_EQ(label->getSubControlCount(), 4u);
        label->addLinkTouchEventHandler(4);
        // Frames go by while the packages fail to arrive; the label is only
        // in the autorelease pool.
        Tick();
        Tick();
    }
    EXPECT_EQ(extension::g_CCControlRichLabel_mem_pool.GetChunkCount(), 0u)
        << "the label outlived its last holder (the scheduler or a waiting picture kept it)";
    // A link's background holds its button until its image arrives.
    EXPECT_TRUE(TickUntil([] { return extension::g_CCControlButton_mem_pool.GetChunkCount() == 0; }))
        << "its link buttons outlived it";
    EXPECT_EQ(Removed(), (std::vector<int64_t>{4}));
}

TEST_F(RichLabel, LongRunShowsWhole) {
    // Past the parser's old 8191-byte scratch: chat text reaches the label.
    std::string run(64 * 1024, 'a');
    for (size_t i = 0; i < run.size(); i += 97) run[i] = 'b';
    CCControlRichLabel* label = Label("<font color='#FF0000'>" + run + "</font>", 3000, 100);
    EXPECT_EQ(ShownText(label), run);
    // 499 characters of 6 points fit in 3000 (the next needs more than 6 left).
    EXPECT_EQ(label->getSubControlCount(), (run.size() + 498) / 499);
}

// A run cut into many pieces in a narrow label: every piece names the whole
// run, and the run's text is kept once for all of them, so what a layout
// keeps grows with the text, not with its square. With a copy of the run in
// every piece, a character of 20 kB holds about four times what one of 2 kB
// does.
TEST_F(RichLabel, LongRunInANarrowLabelKeepsMemoryInProportion) {
    if (!LiveHeap::supported()) GTEST_SKIP() << "needs the sanitizer build's allocator statistics";
    auto bytesPerCharacter = [&](size_t length) {
        std::string run(length, 'a');
        for (size_t i = 0; i < run.size(); i += 7) run[i] = 'b';
        CCControlRichLabel* label = CCControlRichLabel::create(CCSize(60, 100), run.c_str());
        const double before = double(LiveHeap::bytes());
        label->getRenderSize();
        const double kept = double(LiveHeap::bytes()) - before;
        // 9 characters of 6 points fit in 60 (the next needs more than 6 left).
        EXPECT_EQ(label->getSubControlCount(), (length + 8) / 9);
        EXPECT_EQ(ShownText(label), run);
        for (unsigned i = 0; i < label->getSubControlCount(); ++i) {
            const CCControlRichLabel::SubCtrlInfo* piece = label->getSubCtrlInfo(i);
            const char* shown = static_cast<CCLabelTTF*>(piece->node)->getString();
            if (label->getTextByIndex(i) != run || run.compare(piece->offset, piece->length, shown) != 0)
                ADD_FAILURE() << "piece " << i << " does not name its run or its own part of it";
        }
        EXPECT_EQ(label->getSubControlByName(run.c_str()), label->getSubControlByIndex(0));
        return kept / double(length);
    };
    bytesPerCharacter(200);  // what the first labels set up for good
    const double small = bytesPerCharacter(2000);
    const double large = bytesPerCharacter(20000);
    EXPECT_LT(large, 2 * small) << "bytes a character: " << small << " at 2 kB, " << large << " at 20 kB";
}

// Each link button waits for its background's picture; when the package
// never arrives, the wait must not keep the button: a layout lets go of the
// buttons of the one before, and the label's end of the last. The test
// holds every button made, so a button nobody else holds has a count of 1.
TEST_F(RichLabel, LinksWhoseBackgroundNeverArrivesGoWithTheirLayout) {
    std::string markup;
    for (int i = 0; i < 4; ++i) markup += "<a href='t' bg='/ui/none.csprite:x'>go</a>";
    CCControlRichLabel* label = Shown(markup, 300);
    std::vector<CCNode*> held;
    auto holdButtons = [&] {
        ASSERT_EQ(label->getSubControlCount(), 4u);
        for (unsigned i = 0; i < 4; ++i) {
            CCNode* button = label->getSubControlByIndex(i);
            button->retain();
            held.push_back(button);
        }
    };
    auto heldElsewhere = [&](size_t first, size_t end) {
        int count = 0;
        for (size_t i = first; i < end; ++i) count += held[i]->retainCount() > 1;
        return count;
    };
    holdButtons();
    for (int layout = 2; layout <= 4; ++layout) {
        label->needsLayout();
        Tick();
        Tick();
        holdButtons();
        EXPECT_EQ(heldElsewhere(0, held.size() - 4), 0) << "buttons of earlier layouts, after layout " << layout;
    }
    label->removeFromParent();
    Tick();
    EXPECT_EQ(heldElsewhere(0, held.size()), 0) << "buttons after the label's end";
    for (CCNode* button : held) button->release();
}

TEST_F(RichLabel, HostileInputNeverCrashes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Bad {
        const char* what;
        std::string markup;
        float defaultSize;
        int spacing, padding;
    };
    std::string deep;
    // Past the parser's depth bound, the rest reads as text.
    for (int i = 0; i < 200; ++i) deep += i % 2 ? "<b>" : "<font size='9'>";
    deep += "deep";
    const std::vector<Bad> cases = {
        {"font size 0", "<font size='0'>zero</font>", 0, 3, 0},
        {"negative sizes", "<font size='-20'>neg</font><shadow size='-3' opacity='-1'>s</shadow>", -12, 3, 0},
        {"NaN numbers", "<font size='nan'>n</font><img name='/ui/none.csprite' image='a' width='nan' "
                        "height='inf'/><stroke size='nan'>s</stroke><shadow opacity='nan'>o</shadow>",
         nan, 3, 0},
        {"huge numbers", "<img name='/ui/none.csprite' image='a' width='1e30' height='-1e30'/>x<font "
                         "size='1e30'>big</font>",
         12, INT_MAX, INT_MAX},
        {"empty values", "<font color='' size='' name='' ftc=''>e</font><a href='' bg=''>l</a><stroke color='' "
                         "size=''>s</stroke><vert_alignment value=''>v</vert_alignment>",
         12, INT_MIN, INT_MIN},
        {"colours of one character", "<font color='#'>a</font><shadow color='x'>b</shadow>", 12, 3, 0},
        {"missing packages", "<img name='/ui/none.csprite' image='a' width='10' height='10'/><animation "
                             "name='' anim='' width='10' height='10'/><a href='t' bg='/none:x'>go</a>",
         12, 3, 0},
        {"deep nesting", deep, 12, 3, 0},
        {"invalid bytes only", "\xFF\xFE\x80\x80\xBF\xC3", 12, 3, 0},
        {"cut sequences", "\xE4\xB8<b>\xF0\x9F\x98</b><a href='\xE4'>\xE4\xB8</a>", 12, 3, 0},
    };
    for (bool realFonts : {false, true}) {
        FontSizeUtil::setMetric(realFonts ? nullptr : &metric);
        metric.overhang = 3;  // so that the width correction would run
        for (const Bad& bad : cases) {
            SCOPED_TRACE(std::string(bad.what) + (realFonts ? " (real fonts)" : " (fixed metric)"));
            CCControlRichLabel* label = CCControlRichLabel::create(CCSize(40, 40), "");
            label->setDefaultFontSize(bad.defaultSize);
            label->setLineSpacing(bad.spacing);
            label->setPadding(bad.padding);
            label->setString(bad.markup);
            const CCSize size = label->getRenderSize();
            EXPECT_TRUE(std::isfinite(size.width) && std::isfinite(size.height));
        }
    }
    FontSizeUtil::setMetric(&metric);
}

// With the platform's fonts: a size no text can be drawn at, from the markup
// or as the default, reads as 0 like a size that does not read, and breaks
// nothing for later labels: characters measured for the first time after it
// still have their widths.
TEST_F(RichLabel, HugeFontSizesLeaveLaterLabelsWhole) {
    FontSizeUtil::setMetric(nullptr);
    struct Case {
        const char* markup;
        float defaultSize;
        const char* after;  // characters no case measured yet, at size 17
    };
    const Case cases[] = {
        {"<font size='65536'>b</font>", 12, "qqq"},
        {"<font size='1e30'>b</font>", 12, "www"},
        {"<a href='x'><font size='100000'>b</font></a>", 12, "jjj"},
        {"b", 1e30f, "vvv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        CCControlRichLabel* huge = CCControlRichLabel::create(CCSize(1000, 100), "");
        huge->setDefaultFontSize(c.defaultSize);
        huge->setString(c.markup);
        huge->getRenderSize();
        for (unsigned i = 0; i < huge->getSubControlCount(); ++i) {
            CCNode* node = huge->getSubControlByIndex(i);
            if (CCLabelTTF* ttf = dynamic_cast<CCLabelTTF*>(node)) {
                EXPECT_EQ(ttf->getFontSize(), 0);
            }
            if (CCControlButton* link = dynamic_cast<CCControlButton*>(node)) {
                EXPECT_EQ(link->getTitleTTFSizeForState(extension::CCControlStateNormal), 0);
            }
        }
        CCControlRichLabel* later = CCControlRichLabel::create(CCSize(1000, 100), "");
        later->setDefaultFontSize(17);
        later->setString(c.after);
        later->getRenderSize();
        ASSERT_EQ(later->getSubControlCount(), 1u);
        EXPECT_EQ(ShownText(later), c.after);
        EXPECT_GT(FontSizeUtil::metric()->NodeSize(later->getSubControlByIndex(0)).width, 3 * 5);
    }
    FontSizeUtil::setMetric(&metric);
}

// ------------------------------------------------------------ FontSizeUtil

TEST_F(RichLabel, Utf8SequenceLengths) {
    const std::vector<std::pair<unsigned char, int>> table = {
        {0x00, 1},  {0x41, 1},  {0x7F, 1},  {0x80, -1}, {0xBF, -1}, {0xC0, 2},  {0xDF, 2}, {0xE0, 3},
        {0xEF, 3},  {0xF0, 4},  {0xF7, 4},  {0xF8, 5},  {0xFB, 5},  {0xFC, 6},  {0xFD, 6}, {0xFE, -1},
        {0xFF, -1},
    };
    for (const auto& row : table) {
        const char lead = static_cast<char>(row.first);
        EXPECT_EQ(FontSizeUtil::utf8CharLen(lead), row.second) << std::hex << int(row.first);
    }
}

TEST_F(RichLabel, CutSequenceAtTheEndIsSkippedNotMeasured) {
    // Exactly the bytes given, no terminator after them: reading on shows.
    const std::vector<std::string> texts = {"a\xE4\xB8", "a\xF0\x9F\x98", "a\xFD\x80\x80\x80\x80", "a\xC3"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        std::vector<char> bytes(text.begin(), text.end());
        const int len = static_cast<int>(bytes.size());
        FontSizeUtil::clear();
        metric.measured = 0;
        EXPECT_EQ(FontSizeUtil::stringLenInWidthWithFontAndSize(100, bytes.data(), len, "Helvetica", 12,
                                                                CCFontUtil::kFontStyleRegular),
                  len);
        const CCSize size = FontSizeUtil::stringSizeWithFontAndSize(bytes.data(), len, "Helvetica", 12,
                                                                    CCFontUtil::kFontStyleRegular);
        EXPECT_EQ(size.width, 6);
        EXPECT_EQ(metric.measured, 1) << "only the whole character was measured";
    }
    // Through the label, the cut character shows in no piece and breaks nothing.
    CCControlRichLabel* label = Label("ab\xE4\xB8");
    EXPECT_EQ(label->getSubControlCount(), 1u);
}

TEST_F(RichLabel, CharacterCacheMeasuresOnceUntilCleared) {
    const std::string text = "abab\xE4\xB8\xAD\xE4\xB8\xAD";
    const int len = static_cast<int>(text.size());
    auto fit = [&](int width) {
        return FontSizeUtil::stringLenInWidthWithFontAndSize(width, text.c_str(), len, "Helvetica", 12,
                                                             CCFontUtil::kFontStyleRegular);
    };
    metric.measured = 0;
    EXPECT_EQ(fit(1000), len);
    EXPECT_EQ(metric.measured, 3) << "a, b and the Chinese character, once each";
    EXPECT_EQ(fit(1000), len);
    EXPECT_EQ(metric.measured, 3);
    EXPECT_EQ(FontSizeUtil::stringLenInWidthWithFontAndSize(1000, "a", 1, "Helvetica", 13,
                                                            CCFontUtil::kFontStyleRegular),
              1);
    EXPECT_EQ(metric.measured, 4) << "another size is another character";
    FontSizeUtil::clear();
    fit(1000);
    EXPECT_EQ(metric.measured, 7);
    // A new metric is read at once: the cache of the old one is gone.
    struct Double : FixedMetric {
        CCSize MeasureString(const std::string& t, const char* f, int s, CCFontUtil::FontStyle st) override {
            CCSize size = FixedMetric::MeasureString(t, f, s, st);
            return CCSize(size.width * 2, size.height);
        }
    } doubled;
    FontSizeUtil::setMetric(&doubled);
    EXPECT_EQ(fit(25), 2) << "12 points a character now: two fit in 25";
    FontSizeUtil::setCacheEnabled(false);
    const unsigned long before = FontSizeUtil::measureCount();
    fit(1000);
    EXPECT_EQ(FontSizeUtil::measureCount() - before, 6u) << "without the cache every character is measured";
    FontSizeUtil::setCacheEnabled(true);
    FontSizeUtil::setMetric(&metric);
}

}  // namespace
}  // namespace test
}  // namespace kite
