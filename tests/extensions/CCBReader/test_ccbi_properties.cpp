// Properties blocks: the unit conversions of positions, sizes and scales
// (tables of cases through whole documents), the platform byte (read, not
// applied, but a position still moves the node and a sheet still loads),
// base values of animated properties, the paths the loaders hand on,
// overridable (extra) properties of embedded documents, callbacks of
// JS-controlled documents, and a type number past the table. A probe loader
// journals what its handle steps receive.
#include <sstream>

#include "kite/cocoa/CCString.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "tests/extensions/CCBReader/ccbi_fixture.h"

namespace kite {
namespace test {
namespace {

// Journals "name=value" for the handle steps whose values carry paths.
class ProbeLoader : public CCNodeLoader {
public:
    // Entries appear in the order the reader calls the handle steps, one per call, so tests
    // compare the whole vector.
    std::vector<std::string> journal;
    // These overrides only record and do not pass the value on to CCNodeLoader, so the node itself
    // does not receive it.
    void onHandlePropTypeFntFile(CCNode*, CCNode*, const char* name, const char* v, CCBReader*) override {
        journal.push_back(std::string(name) + "=" + v);
    }
    void onHandlePropTypeFontTTF(CCNode*, CCNode*, const char* name, const char* v, CCBReader*) override {
        journal.push_back(std::string(name) + "=" + v);
    }
    void onHandlePropTypeSpriteFrame(CCNode*, CCNode*, const char* name, CCSpriteFrame* f, CCBReader*) override {
        journal.push_back(std::string(name) + "=" + (f ? "frame" : "none"));
    }
    void onHandlePropTypeAnimation(CCNode*, CCNode*, const char* name, CCAnimation* a, CCBReader*) override {
        journal.push_back(std::string(name) + "=" + (a ? "animation" : "none"));
    }
    void onHandlePropTypeBlock(CCNode*, CCNode*, const char* name, BlockData* b, CCBReader*) override {
        journal.push_back(std::string(name) + "=" + (b ? "block" : "none"));
    }
    // Unlike the other overrides, this one also calls the base step, so the scale still reaches
    // the node after it is journaled.
    void onHandlePropTypeScaleLock(CCNode* n, CCNode* p, const char* name, float* v, CCBReader* r) override {
        std::ostringstream s;
        s << name << "=" << v[0] << "," << v[1];
        journal.push_back(s.str());
        CCNodeLoader::onHandlePropTypeScaleLock(n, p, name, v, r);
    }
};

class CcbiProperties : public CcbiTest {
protected:
    // The library keeps its own reference to the probe, so after the creation reference is
    // released the library is its only owner and probe stays valid while the library holds it.
    void SetUp() override {
        CcbiTest::SetUp();
        probe = new ProbeLoader();
        library->registerCCNodeLoader("Probe", probe);
        probe->release();
    }
    ProbeLoader* probe = nullptr;
};

// FLOAT_EQ allows a few units in the last place, so computed positions need not match bit for bit.
void ExpectPoint(const CCPoint& p, float x, float y) {
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
}

TEST_F(CcbiProperties, PositionsByType) {
    // Traced from the table: type 4 takes percents of the container, 50% of 480x320 giving
    // 240,160; types 0 and 5 keep the values; type 1 gives y as height minus value, 50 - 20 = 30;
    // type 2 does that for both axes, 100 - 10 = 90 and 30; type 3 only for x; type 6 leaves the
    // origin.
    struct Case {
        const char* prop;
        CCSize container;
        float x, y;
    } cases[] = {
        {"50 50 4", CCSize(480, 320), 240, 160},
        {"33.3 0 4", CCSize(480, 320), 159, 0},  // 159.84 truncated
        {"50 50 6", CCSize(480, 320), 0, 0},
        {"10 20 0", CCSize(100, 50), 10, 20},
        {"10 20 1", CCSize(100, 50), 10, 30},
        {"10 20 2", CCSize(100, 50), 90, 30},
        {"10 20 2 platform=2", CCSize(100, 50), 90, 30},  // read, not applied: still placed
        {"10 20 3", CCSize(100, 50), 90, 20},
        {"10 20 5", CCSize(100, 50), 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prop);
        // Each case builds a one-node document and reads it with the case's container as the root
        // size.
        CCNode* node = Read(std::string("node CCNode\n  prop position position ") + c.prop + "\n", c.container);
        ASSERT_NE(node, nullptr);
        ExpectPoint(node->getPosition(), c.x, c.y);
    }
    // A child is placed in its parent's content size, not the container's.
    CCNode* node = Read("node CCNode\n  prop size contentSize 200 100 0\n  node CCNode\n"
                        "    prop position position 50 50 4\n");
    ASSERT_NE(node, nullptr);
    // The child's 50% is taken of its parent's 200x100 content size, giving 100,50.
    ExpectPoint(ChildAt(node, 0)->getPosition(), 100, 50);
}

TEST_F(CcbiProperties, SizesAndScalesByType) {
    // Traced from the table: type 2 subtracts from the container, 100 - 10 and 50 - 10; type 3
    // takes a percent of the width only, 25% of 200 = 50; type 1 takes percents of both; type 4 of
    // the height only, 50% of 320 = 160; types 0 and 9 keep the values.
    struct Case {
        const char* prop;
        CCSize container;
        float w, h;
    } cases[] = {
        {"10 10 2", CCSize(100, 50), 90, 40}, {"25 7 3", CCSize(200, 50), 50, 7},
        {"25 7 9", CCSize(200, 50), 25, 7},   {"50 50 1", CCSize(480, 320), 240, 160},
        {"5 50 4", CCSize(480, 320), 5, 160}, {"5 6 0", CCSize(480, 320), 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prop);
        CCNode* node = Read(std::string("node CCNode\n  prop size contentSize ") + c.prop + "\n", c.container);
        ASSERT_NE(node, nullptr);
        EXPECT_FLOAT_EQ(node->getContentSize().width, c.w);
        EXPECT_FLOAT_EQ(node->getContentSize().height, c.h);
    }
    // The probe's scale step journals the pair and then passes it to the base, which sets scaleX
    // and scaleY.
    CCNode* node = Read("node Probe\n  prop scalelock scale 1.5 2 1\n");
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 2.0f);
    EXPECT_EQ(probe->journal, std::vector<std::string>{"scale=1.5,2"});
    // Like a position, a scale is set by its parse step.
    node = Read("node CCNode\n  prop scalelock scale 3 4 0 platform=7\n");
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->getScaleX(), 3.0f);
}

TEST_F(CcbiProperties, PlatformByteReadsButDoesNotApply) {
    // Here platform 2 holds back the tag and the first frame, while platform 0, platform 1 and a
    // line with no platform byte let the value through.
    CCNode* node = Read(
        "node Probe\n"
        "  prop integer tag 5 platform=2\n"
        "  prop degrees rotation 30 platform=1\n"
        "  prop spriteframe displayFrame sheets/ui.plist a.png platform=2\n"
        "  prop spriteframe displayFrame sheets/ui.plist b.png\n"
        "  prop check visible 0 platform=0\n");
    ASSERT_NE(node, nullptr);
    // The tag stays at its unset value because the only tag line carries platform 2.
    EXPECT_EQ(node->getTag(), -1) << "not applied";
    EXPECT_FLOAT_EQ(node->getRotation(), 30.0f);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(reader->getLoadedSpriteSheet().count("sheets/ui.plist"), 1u) << "its sheet loaded all the same";
    // The second frame reaches the probe as none, since the sheet file fails to load here.
    EXPECT_EQ(probe->journal, std::vector<std::string>{"displayFrame=none"}) << "only the applied frame";
    // Both frames name the same sheet, yet only one failed load may be logged for it.
    int loads = 0;
    for (const LogCapture::Line& line : log.Lines())
        if (line.text.find("failed to load file") != std::string::npos &&
            line.text.find("sheets/ui.plist") != std::string::npos)
            ++loads;
    EXPECT_EQ(loads, 1) << "a sheet loads once per reader";
}

TEST_F(CcbiProperties, PathsHandedToTheLoaders) {
    // The fixture's root prefix: fnt paths receive it, TTF names do not, as the journal below
    // shows.
    root = "ccb/";
    ASSERT_NE(Read("node Probe\n"
                   "  prop fntfile fntFile fonts/a.fnt\n"
                   "  prop fontttf fontName fonts/b.ttf\n"
                   "  prop animation animation anims/walk.plist walk\n"
                   "  prop animation animation anims/walk.plist \"\"\n"),
              nullptr);
    EXPECT_EQ(probe->journal, (std::vector<std::string>{"fntFile=ccb/fonts/a.fnt", "fontName=fonts/b.ttf",
                                                         "animation=none", "animation=none"}));
    // The animation list does not load here, so each animation reaches the probe as none; the log
    // names the list by its last component only.
    EXPECT_TRUE(log.Contains("(walk.plist)")) << "the animation list cut to its last component";
    EXPECT_FALSE(log.Contains("anims/walk.plist"));
    // The list is loaded for a named animation only.
    int lists = 0;
    for (const LogCapture::Line& line : log.Lines())
        if (line.text.find("failed to load file") != std::string::npos && line.text.find("walk.plist") != std::string::npos)
            ++lists;
    EXPECT_EQ(lists, 1);
}

TEST_F(CcbiProperties, BaseValuesOfAnimatedProperties) {
    // The position is recorded as a base value even though its platform byte keeps it off the
    // node.
    CCNode* node = Read(
        "node CCNode\n"
        "  animate 0 position position\n    key 0 0 1 2\n"
        "  animate 0 scale scalelock\n    key 0 0 1 1\n"
        "  animate 0 rotation degrees\n    key 0 0 0\n"
        "  prop position position 10 20 2 platform=2\n"
        "  prop scalelock scale 2 3 1\n"
        "  prop degrees rotation 45\n"
        "  prop integer tag 3\n",
        CCSize(100, 50));
    ASSERT_NE(node, nullptr);
    CCBAnimationManager* m = reader->getAnimationManager();
    // A pair-valued property is stored as an array holding x, y and the type as separate values.
    auto* pos = dynamic_cast<CCArray*>(m->getBaseValue(node, "position"));
    ASSERT_NE(pos, nullptr) << "recorded though not applied";
    ASSERT_EQ(pos->count(), 3u);
    EXPECT_EQ(static_cast<CCBValue*>(pos->objectAtIndex(0))->getFloatValue(), 10.0f) << "as read";
    EXPECT_EQ(static_cast<CCBValue*>(pos->objectAtIndex(1))->getFloatValue(), 20.0f);
    EXPECT_EQ(static_cast<CCBValue*>(pos->objectAtIndex(2))->getIntValue(), 2);
    auto* scale = dynamic_cast<CCArray*>(m->getBaseValue(node, "scale"));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(static_cast<CCBValue*>(scale->objectAtIndex(2))->getIntValue(), 1);
    auto* rot = dynamic_cast<CCBValue*>(m->getBaseValue(node, "rotation"));
    ASSERT_NE(rot, nullptr);
    EXPECT_EQ(rot->getFloatValue(), 45.0f);
    // Only properties with a timeline get a base value; tag has none.
    EXPECT_EQ(m->getBaseValue(node, "tag"), nullptr) << "not animated";

    CCDictionary* seqs = m->getNodeSequences(node);
    ASSERT_NE(seqs, nullptr);
    // Timelines are grouped first by sequence id, here 0, then by property name.
    auto* props = dynamic_cast<CCDictionary*>(seqs->objectForKey(0));
    ASSERT_NE(props, nullptr);
    auto* p = dynamic_cast<CCBSequenceProperty*>(props->objectForKey(std::string("position")));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getType(), 0);
    ASSERT_EQ(p->getKeyframes()->count(), 1u);
}

TEST_F(CcbiProperties, KeyframesReadTheirValuesByType) {
    // As the checks below show, a key line gives time and easing type, an optional easing option,
    // then a value in the timeline's type.
    CCNode* node = Read(
        "node CCNode\n"
        "  animate 3 opacity byte\n    key 0.5 2 opt=2.5 7\n    key 1 8 9\n"
        "  animate 3 color color3\n    key 0 0 1 2 3\n"
        "  animate 3 visible check\n    key 0 1 1\n"
        "  animate 3 other integer\n    key 2 13\n");
    ASSERT_NE(node, nullptr);
    auto* props = dynamic_cast<CCDictionary*>(reader->getAnimationManager()->getNodeSequences(node)->objectForKey(3));
    ASSERT_NE(props, nullptr);
    // The lookup assumes the named timeline and index exist; each name used below is declared in
    // the document above.
    auto key = [&](const char* name, unsigned i) {
        auto* p = static_cast<CCBSequenceProperty*>(props->objectForKey(std::string(name)));
        return static_cast<CCBKeyframe*>(p->getKeyframes()->objectAtIndex(i));
    };
    EXPECT_EQ(key("opacity", 0)->getEasingType(), 2);
    EXPECT_EQ(key("opacity", 0)->getEasingOpt(), 2.5f);
    EXPECT_EQ(static_cast<CCBValue*>(key("opacity", 0)->getValue())->getByteValue(), 7);
    // With easing 8 no option is read, so the option stays 0 and the next number is taken as the
    // value.
    EXPECT_EQ(key("opacity", 1)->getEasingOpt(), 0.0f) << "no option for easing 8";
    EXPECT_EQ(key("opacity", 1)->getTime(), 1.0f);
    EXPECT_EQ(static_cast<ccColor3BWapper*>(key("color", 0)->getValue())->getColor().b, 3);
    EXPECT_TRUE(static_cast<CCBValue*>(key("visible", 0)->getValue())->getBoolValue());
    // An integer timeline keeps its keyframe times but stores no value.
    EXPECT_EQ(key("other", 0)->getValue(), nullptr) << "a type without keyframe values";
    EXPECT_EQ(key("other", 0)->getTime(), 2.0f);
}

TEST_F(CcbiProperties, ExtraPropertiesOfEmbeddedDocuments) {
    // The sub-document declares only contentSize as overridable, so the placeholder's contentSize
    // extra is applied and its anchorPoint extra is not.
    WriteDoc("sub.ccbi", "node CCNode\n  extra size contentSize 5 5 0\n");
    CCNode* node = Read(
        "node CCNode\n"
        "  node CCBFile\n"
        "    prop ccbfile ccbFile sub.ccbi\n"
        "    extra size contentSize 77 33 0\n"
        "    extra point anchorPoint 0.25 0.75\n");
    ASSERT_NE(node, nullptr);
    CCNode* embedded = ChildAt(node, 0);
    // The CCBFile placeholder is replaced in the tree by the embedded document's root.
    EXPECT_EQ(dynamic_cast<CCBFile*>(embedded), nullptr) << "the placeholder gave way";
    EXPECT_FLOAT_EQ(embedded->getContentSize().width, 77) << "declared by the embedded document";
    EXPECT_NE(embedded->getAnchorPoint().x, 0.25f) << "not declared: read and dropped";
    EXPECT_FALSE(log.Contains("Unexpected property"));

    // Without an embedded document the extras fall to the placeholder.
    node = Read("node CCBFile\n  prop ccbfile ccbFile none.ccbi\n  extra size contentSize 8 9 0\n");
    ASSERT_NE(node, nullptr);
    EXPECT_NE(dynamic_cast<CCBFile*>(node), nullptr) << "the empty placeholder stays";
    EXPECT_FLOAT_EQ(node->getContentSize().height, 9);
    EXPECT_TRUE(log.Contains("has no document; the placeholder stays"));
}

// A CCNode subclass whose member function serves as the resolved menu handler.
class Tappable : public CCNode {
public:
    void onTap(CCObject*) {}
};

// A resolver that answers one selector name.
class Resolver : public CCBSelectorResolver {
public:
    // Every call is journaled, with "(no target)" appended when the target is null; only "onTap"
    // resolves, so other names come back null and their block arrives as none.
    SEL_CCBMenuHandler resolveMenuItemSelector(CCObject* target, const char* name) override {
        asked.push_back(std::string(name) + (target ? "" : "(no target)"));
        return std::string(name) == "onTap" ? static_cast<SEL_CCBMenuHandler>(&Tappable::onTap) : nullptr;
    }
    SEL_CCBControlHandler resolveControlSelector(CCObject*, const char*) override { return nullptr; }
    std::vector<std::string> asked;
};

TEST_F(CcbiProperties, CallbacksResolvedOrGatheredForScripts) {
    // The resolver lives on the stack, and the fixture's resolver pointer refers to it for this
    // test only.
    Resolver r;
    resolver = &r;
    // Four blocks: onTap of kind 1 resolves, onOther of kind 1 is asked and fails, and onTap of
    // kinds 0 and 2 is never asked.
    ASSERT_NE(Read("node Probe\n  prop block block onTap 1\n  prop block block onOther 1\n"
                   "  prop block block onTap 0\n  prop block block onTap 2\n"),
              nullptr);
    EXPECT_EQ(probe->journal, (std::vector<std::string>{"block=block", "block=none", "block=none", "block=none"}));
    EXPECT_EQ(r.asked, (std::vector<std::string>{"onTap", "onOther"})) << "kind 0 and a missing owner ask nothing";

    // JS-controlled: nothing is resolved; kind 1 fills the document's lists,
    // other kinds the owner's.
    probe->journal.clear();
    r.asked.clear();
    CCNode* node = Read("ccbi js\nnode Probe\n  prop block block onTap 1\n  prop blockcccontrol ctl onPress 3 1\n"
                        "  node Probe\n    prop block block onChild 1\n");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(r.asked.empty());
    CCBAnimationManager* m = reader->getAnimationManager();
    // The two kind-1 callbacks, onTap on the root and onChild on its child, are kept in document
    // order.
    ASSERT_EQ(m->getDocumentCallbackNames()->count(), 2u);
    EXPECT_EQ(static_cast<CCString*>(m->getDocumentCallbackNames()->objectAtIndex(1))->compare("onChild"), 0);
    CCArray* nodes = m->getDocumentCallbackNodes();
    ASSERT_EQ(nodes->count(), 2u);
    EXPECT_EQ(nodes->objectAtIndex(0), node);
    EXPECT_EQ(nodes->objectAtIndex(1), ChildAt(node, 0));
    // The control callback lands in the reader's owner lists, with the root as its node.
    CCArray* owners = reader->getOwnerCallbackNames();
    ASSERT_EQ(owners->count(), 1u);
    EXPECT_EQ(static_cast<CCString*>(owners->objectAtIndex(0))->compare("onPress"), 0);
    EXPECT_EQ(reader->getOwnerCallbackNodes()->objectAtIndex(0), node);
}

TEST_F(CcbiProperties, ATypeNumberPastTheTableEndsTheRead) {
    // The read stops at the bad type and returns null, so the tag line after it is never reached.
    EXPECT_EQ(Read("node CCNode\n  prop 27 weird\n  prop integer tag 3\n"), nullptr);
    EXPECT_TRUE(log.Contains("Unexpected property type: '27'!"));
    log.Clear();
    // An unknown name with a known type is logged and skipped, and the read goes on to the tag.
    ASSERT_NE(Read("node CCNode\n  prop float opacity 1\n  prop integer tag 3\n"), nullptr);
    EXPECT_TRUE(log.Contains("Unexpected property: 'opacity'!")) << "an unknown name goes on";
}

TEST_F(CcbiProperties, RelativePositionHelpers) {
    // 33.3% of 480 is 159.84 and 66.6% of 320 is 213.12, truncated to 159 and 213.
    ExpectPoint(getAbsolutePosition(CCPoint(33.3f, 66.6f), 4, CCSize(480, 320), "position"), 159, 213);
    // On a null node the helper only logs a message.
    setRelativeScale(nullptr, 1, 1, 0, "scale");
    EXPECT_TRUE(log.Contains("pNode should not be null"));
}

}  // namespace
}  // namespace test
}  // namespace kite
