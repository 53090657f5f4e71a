// The loader library and the fourteen node loaders. The library's cases
// check which loader a name gives and who holds it, by reference counts. The
// loaders' table reads one document a row (one node, one property) and looks
// at the node's getter afterwards, and at the log: a name a loader's chain
// does not take is logged as unexpected, names it takes and drops are not.
// Callbacks go to a recorder, so a handler that was set shows as a call.
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "extensions/CCBReader/CCBFileLoader.h"
#include "extensions/CCBReader/CCControlButtonLoader.h"
#include "extensions/CCBReader/CCLabelBMFontLoader.h"
#include "extensions/CCBReader/CCLabelTTFLoader.h"
#include "extensions/CCBReader/CCLayerColorLoader.h"
#include "extensions/CCBReader/CCLayerGradientLoader.h"
#include "extensions/CCBReader/CCLayerLoader.h"
#include "extensions/CCBReader/CCMenuItemImageLoader.h"
#include "extensions/CCBReader/CCMenuLoader.h"
#include "extensions/CCBReader/CCParticleSystemQuadLoader.h"
#include "extensions/CCBReader/CCScale9SpriteLoader.h"
#include "extensions/CCBReader/CCScrollViewLoader.h"
#include "extensions/CCBReader/CCSpriteLoader.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "kite/cocoa/CCString.h"
#include "kite/label_nodes/CCLabelBMFont.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/menu_nodes/CCMenu.h"
#include "kite/menu_nodes/CCMenuItem.h"
#include "kite/particle_nodes/CCParticleSystemQuad.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "tests/extensions/CCBReader/ccbi_scene_fixture.h"

namespace kite {
namespace test {
namespace {

// ----------------------------------------------------------------- library

class CcbiLibrary : public ::testing::Test {
protected:
    // Drops the shared library so the next test builds a fresh one, then drains the pool of what
    // the test autoreleased and discards the pool manager, so no test sees another's objects or
    // reference counts.
    void TearDown() override {
        CCNodeLoaderLibrary::purgeSharedCCNodeLoaderLibrary();
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::purgePoolManager();
    }
};

TEST_F(CcbiLibrary, TheSharedLibraryHoldsTheFourteenDefaults) {
    CCNodeLoaderLibrary* shared = CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary();
    // A second call must hand back the same instance, or the library would not be shared.
    EXPECT_EQ(CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary(), shared);
    // Without this drain each loader would still carry the pool's reference, and the count checked
    // in the loop would read 2, not 1.
    CCPoolManager::sharedPoolManager()->pop();  // the loaders' own autoreleases
    // Each row pairs a registered name with the exact class its loader must have.
    const struct {
        const char* name;
        const std::type_info& type;
    } kDefaults[] = {
        {"CCNode", typeid(CCNodeLoader)},
        {"CCLayer", typeid(CCLayerLoader)},
        {"CCLayerColor", typeid(CCLayerColorLoader)},
        {"CCLayerGradient", typeid(CCLayerGradientLoader)},
        {"CCSprite", typeid(CCSpriteLoader)},
        {"CCLabelBMFont", typeid(CCLabelBMFontLoader)},
        {"CCLabelTTF", typeid(CCLabelTTFLoader)},
        {"CCScale9Sprite", typeid(CCScale9SpriteLoader)},
        {"CCScrollView", typeid(CCScrollViewLoader)},
        {"CCBFile", typeid(CCBFileLoader)},
        {"CCMenu", typeid(CCMenuLoader)},
        {"CCMenuItemImage", typeid(CCMenuItemImageLoader)},
        {"CCControlButton", typeid(CCControlButtonLoader)},
        {"CCParticleSystemQuad", typeid(CCParticleSystemQuadLoader)},
    };
    for (const auto& d : kDefaults) {
        SCOPED_TRACE(d.name);
        CCNodeLoader* loader = shared->getCCNodeLoader(d.name);
        ASSERT_NE(loader, nullptr);
        // `typeid` on the dereferenced pointer yields the object's own type, so a loader of a
        // derived or related class under the right name still fails here.
        EXPECT_EQ(typeid(*loader), d.type);
        EXPECT_EQ(loader->retainCount(), 1u) << "held by the library alone";
    }
    // Fourteen entries matching the fourteen rows means no name is registered beyond the table.
    EXPECT_EQ(shared->getLoaderCount(), 14u);
    EXPECT_EQ(shared->getCCNodeLoader("CCMenuItem"), nullptr) << "an abstract base is not registered";
    EXPECT_EQ(shared->getCCNodeLoader("CCControl"), nullptr);
    EXPECT_EQ(shared->getCCNodeLoader("ccsprite"), nullptr) << "names compare exactly";

    // A second default library is a new object that builds its own fourteen loaders rather than
    // sharing the singleton's.
    CCNodeLoaderLibrary* fresh = CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary();
    EXPECT_NE(fresh, shared);
    EXPECT_EQ(fresh->getLoaderCount(), 14u);
    EXPECT_NE(fresh->getCCNodeLoader("CCSprite"), shared->getCCNodeLoader("CCSprite")) << "loaders of its own";
}

TEST_F(CcbiLibrary, RegisteringUnregisteringAndPurgingCountReferences) {
    CCNodeLoaderLibrary* lib = CCNodeLoaderLibrary::library();
    // Each `loader()` result starts with one reference, held by the pool; the `retain` calls below
    // add ours, so both loaders outlive every purge and unregister in this test.
    CCNodeLoader* first = CCSpriteLoader::loader();
    CCNodeLoader* second = CCSpriteLoader::loader();
    first->retain();
    second->retain();
    // Registering the same name twice: the library keeps the first and takes no reference to the
    // second, as the counts 3 and 2 below show.
    lib->registerCCNodeLoader("CCSprite", first);
    lib->registerCCNodeLoader("CCSprite", second);
    EXPECT_EQ(lib->getCCNodeLoader("CCSprite"), first) << "the first registration of a name wins";
    EXPECT_EQ(first->retainCount(), 3u);  // ours, the pool's, the library's
    EXPECT_EQ(second->retainCount(), 2u) << "the second is not held";

    // Unregistering drops the library's reference: 3 goes to 2 and the name no longer resolves.
    lib->unregisterCCNodeLoader("CCSprite");
    EXPECT_EQ(lib->getCCNodeLoader("CCSprite"), nullptr);
    EXPECT_EQ(first->retainCount(), 2u);
    // The name is already gone, so this call finds nothing to release.
    lib->unregisterCCNodeLoader("CCSprite");
    EXPECT_EQ(first->retainCount(), 2u) << "a second unregistering changes nothing";

    // Both loaders go from 2 to 3 here; `purge(false)` then empties the table yet leaves each at
    // 3.
    lib->registerCCNodeLoader("CCSprite", first);
    lib->registerCCNodeLoader("CCLayer", second);
    lib->purge(false);
    EXPECT_EQ(lib->getLoaderCount(), 0u);
    EXPECT_EQ(first->retainCount(), 3u) << "purge(false) only empties";
    EXPECT_EQ(second->retainCount(), 3u);
    // Brings each loader back from 3 to 2, undoing the registrations the non-releasing purge
    // forgot.
    first->release();  // the references purge(false) left behind
    second->release();

    // Counts again go 2 to 3, and `purge(true)` takes them back to 2.
    lib->registerCCNodeLoader("CCSprite", first);
    lib->registerCCNodeLoader("CCLayer", second);
    lib->purge(true);
    EXPECT_EQ(lib->getLoaderCount(), 0u);
    EXPECT_EQ(first->retainCount(), 2u) << "purge(true) releases each once";
    EXPECT_EQ(second->retainCount(), 2u);
    // Leaves each loader at 1, the pool's reference, which `TearDown`'s pop drains to 0.
    first->release();
    second->release();
}

// ----------------------------------------------------------------- loaders

// Calls through the handlers the documents name, in order.
class Recorder : public CCObject, public CCBSelectorResolver {
public:
    // Resolves only the name `onTap`; any other menu callback name gets no handler from the
    // target.
    SEL_CCBMenuHandler resolveMenuItemSelector(CCObject*, const char* name) override {
        return std::string(name) == "onTap" ? static_cast<SEL_CCBMenuHandler>(&Recorder::OnTap) : nullptr;
    }
    // Resolves only `onPress`, so a document naming another control callback falls through to the
    // reader's resolver.
    SEL_CCBControlHandler resolveControlSelector(CCObject*, const char* name) override {
        return std::string(name) == "onPress" ? static_cast<SEL_CCBControlHandler>(&Recorder::OnPress) : nullptr;
    }
    void OnTap(CCObject*) { calls.push_back("owner tap"); }
    // Includes the event number so the trace shows which control event reached the handler, e.g.
    // "owner press 64".
    void OnPress(CCObject*, unsigned int events) { calls.push_back("owner press " + std::to_string(events)); }
    // Handed out by the reader's resolver but still a `Recorder` member, so it runs on the target
    // and its line lands in the target's `calls`.
    void FromReader(CCObject*, unsigned int) { calls.push_back("reader's handler"); }
    // Holds the calls in the order they arrived, compared whole against the expected list.
    std::vector<std::string> calls;
};

// The reader's own resolver: asked only when the target has no answer.
class ReaderResolver : public CCBSelectorResolver {
public:
    // Never resolves a menu callback, so an item name the target rejects stays without a handler.
    SEL_CCBMenuHandler resolveMenuItemSelector(CCObject*, const char*) override { return nullptr; }
    // Records every name it is asked and always answers with `FromReader`; `asked` therefore lists
    // exactly the control callbacks the target could not resolve.
    SEL_CCBControlHandler resolveControlSelector(CCObject*, const char* name) override {
        asked.push_back(name);
        return static_cast<SEL_CCBControlHandler>(&Recorder::FromReader);
    }
    std::vector<std::string> asked;
};

class CcbiLoaders : public CcbiSceneTest {};

// Compares channel by channel as ints, so the rows can write their expected colours as plain
// numbers.
bool Same(const ccColor3B& c, int r, int g, int b) { return c.r == r && c.g == g && c.b == b; }

struct Row {
    // Written after `node ` in the document, and also expected as a substring of the read node's
    // type name.
    const char* kind;
    // Only the first property gets its indent from the loop, so each later line in a row must
    // carry its own `\n  ` prefix.
    const char* props;  // property lines of the node, two blanks in
    // Returns true when the property reached the node; rows that test only the log return true
    // without looking.
    std::function<bool(CCNode*)> check;
    // When set, the log must hold an "Unexpected property" line for this name; when null, no such
    // line may appear.
    const char* unexpected;  // the name logged as unexpected, or none
};

TEST_F(CcbiLoaders, EachPropertyReachesItsNode) {
    // A one-glyph bitmap font: character 65 with a 5-pixel advance, on a page image named
    // `ui.png`.
    dir.Write("font.fnt",
              "info face=\"t\" size=8\ncommon lineHeight=8 base=8 scaleW=8 scaleH=4 pages=1\n"
              "page id=0 file=\"ui.png\"\nchars count=1\n"
              "char id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0\n");
    // A sub-document whose lone node has tag 77, so the container rows can tell whether the
    // sub-file was loaded.
    WriteDoc("cell.ccbi", "node CCNode\n  prop integer tag 77\n");
    const Row rows[] = {
        {"CCLayer", "prop check isTouchEnabled 1", [](CCNode* n) { return static_cast<CCLayer*>(n)->isTouchEnabled(); },
         nullptr},
        {"CCLayer", "prop check isAccelerometerEnabled 1",
         [](CCNode* n) { return static_cast<CCLayer*>(n)->isAccelerometerEnabled(); }, nullptr},
        {"CCLayer", "prop check isMouseEnabled 1\n  prop check isKeyboardEnabled 1", [](CCNode*) { return true; },
         nullptr},
        {"CCLayer", "prop check visible 0", [](CCNode* n) { return !n->isVisible(); }, nullptr},
        {"CCLayer", "prop byte opacity 9", [](CCNode*) { return true; }, "opacity"},
        {"CCLayerColor", "prop color3 color 10 20 30",
         [](CCNode* n) { return Same(static_cast<CCLayerColor*>(n)->getColor(), 10, 20, 30); }, nullptr},
        {"CCLayerColor", "prop byte opacity 99",
         [](CCNode* n) { return static_cast<CCLayerColor*>(n)->getOpacity() == 99; }, nullptr},
        {"CCLayerColor", "prop blendfunc blendFunc 1 771",
         [](CCNode* n) { return static_cast<CCLayerColor*>(n)->getBlendFunc().dst == 771; }, nullptr},
        {"CCLayerColor", "prop check isTouchEnabled 1",
         [](CCNode* n) { return static_cast<CCLayer*>(n)->isTouchEnabled(); }, nullptr},
        {"CCLayerGradient", "prop color3 startColor 1 2 3\n  prop color3 endColor 4 5 6",
         [](CCNode* n) {
             // Start and end colours come from separate properties and must each land on their own
             // end.
             auto* g = static_cast<CCLayerGradient*>(n);
             return Same(g->getStartColor(), 1, 2, 3) && Same(g->getEndColor(), 4, 5, 6);
         },
         nullptr},
        {"CCLayerGradient", "prop byte startOpacity 7\n  prop byte endOpacity 8\n  prop point vector 0 1",
         [](CCNode* n) {
             auto* g = static_cast<CCLayerGradient*>(n);
             // The vector property "0 1" must arrive with y equal to 1.
             return g->getStartOpacity() == 7 && g->getEndOpacity() == 8 && g->getVector().y == 1;
         },
         nullptr},
        {"CCLayerGradient", "prop blendfunc blendFunc 770 1",
         [](CCNode* n) { return static_cast<CCLayerGradient*>(n)->getBlendFunc().src == 770; }, nullptr},
        {"CCLayerGradient", "prop color3 color 9 9 9",
         [](CCNode* n) { return !Same(static_cast<CCLayerGradient*>(n)->getStartColor(), 9, 9, 9); }, "color"},
        {"CCLayerGradient", "prop byte opacity 9", [](CCNode*) { return true; }, "opacity"},
        {"CCMenu", "prop check isTouchEnabled 0", [](CCNode* n) { return !static_cast<CCMenu*>(n)->isTouchEnabled(); },
         nullptr},
        {"CCSprite", "prop spriteframe displayFrame ui.plist b.png",
         [](CCNode* n) { return static_cast<CCSprite*>(n)->getTextureRect().origin.x == 4; }, nullptr},
        {"CCSprite", "prop spriteframe displayFrame ui.plist b.png\n  prop spriteframe displayFrame ui.plist gone.png",
         [](CCNode* n) { return static_cast<CCSprite*>(n)->getTextureRect().origin.x == 4; }, nullptr},
        {"CCSprite", "prop flip flip 1 0",
         [](CCNode* n) { return static_cast<CCSprite*>(n)->isFlipX() && !static_cast<CCSprite*>(n)->isFlipY(); },
         nullptr},
        {"CCSprite", "prop color3 color 200 100 50\n  prop byte opacity 77\n  prop blendfunc blendFunc 1 1",
         [](CCNode* n) {
             auto* s = static_cast<CCSprite*>(n);
             // Colour, opacity and blend function all set on one sprite in a single read.
             return Same(s->getColor(), 200, 100, 50) && s->getOpacity() == 77 && s->getBlendFunc().dst == 1;
         },
         nullptr},
        {"CCSprite", "prop check isTouchEnabled 1", [](CCNode*) { return true; }, "isTouchEnabled"},
        {"CCLabelBMFont", "prop fntfile fntFile font.fnt\n  prop text string AA",
         [](CCNode* n) {
             auto* l = static_cast<CCLabelBMFont*>(n);
             // Two 'A' characters of the font's one glyph must give the label two children.
             return std::string(l->getString()) == "AA" && l->getChildrenCount() == 2;
         },
         nullptr},
        {"CCLabelBMFont", "prop color3 color 1 2 3\n  prop byte opacity 4",
         [](CCNode* n) {
             auto* l = static_cast<CCLabelBMFont*>(n);
             return Same(l->getColor(), 1, 2, 3) && l->getOpacity() == 4;
         },
         nullptr},
        {"CCLabelTTF",
         "prop fontttf fontName Sans\n  prop floatscale fontSize 14 0\n  prop text string hi\n"
         "  prop integerlabeled horizontalAlignment 2\n  prop integerlabeled verticalAlignment 1\n"
         "  prop size dimensions 40 20 0",
         [](CCNode* n) {
             auto* l = static_cast<CCLabelTTF*>(n);
             // Alignment 2 must give right alignment and vertical 1 centre; the next row shows
             // that 7 leaves the left default, without an unexpected-property line.
             return std::string(l->getFontName()) == "Sans" && l->getFontSize() == 14 &&
                    std::string(l->getString()) == "hi" && l->getHorizontalAlignment() == kCCTextAlignmentRight &&
                    l->getVerticalAlignment() == kCCVerticalTextAlignmentCenter && l->getDimensions().width == 40;
         },
         nullptr},
        {"CCLabelTTF", "prop integerlabeled horizontalAlignment 7",
         [](CCNode* n) { return static_cast<CCLabelTTF*>(n)->getHorizontalAlignment() == kCCTextAlignmentLeft; },
         nullptr},
        {"CCScale9Sprite", "prop size contentSize 5 6 0", [](CCNode* n) { return n->getContentSize().width != 5; },
         nullptr},
        {"CCScale9Sprite", "prop size preferedSize 40 30 0\n  prop blendfunc blendFunc 1 1",
         [](CCNode* n) { return static_cast<CCScale9Sprite*>(n)->getPreferredSize().height == 30; }, nullptr},
        {"CCScale9Sprite", "prop spriteframe spriteFrame ui.plist a.png\n  prop float insetLeft 1",
         [](CCNode* n) {
             auto* s = static_cast<CCScale9Sprite*>(n);
             // The frame `a.png` is 4 wide, so the original size comes from the frame, and the
             // inset is set alongside it.
             return s->getOriginalSize().width == 4 && s->getInsetLeft() == 1;
         },
         nullptr},
        {"CCScale9Sprite", "prop color3 color 3 4 5\n  prop byte opacity 6",
         [](CCNode* n) {
             auto* s = static_cast<CCScale9Sprite*>(n);
             return Same(s->getColor(), 3, 4, 5) && s->getOpacity() == 6;
         },
         nullptr},
        {"CCScrollView", "prop size contentSize 100 50 0",
         [](CCNode* n) {
             auto* v = static_cast<CCScrollView*>(n);
             // A scroll view's content-size property sets its view size, while its content size
             // stays apart from the 100 written.
             return v->getViewSize().width == 100 && v->getContentSize().width != 100;
         },
         nullptr},
        {"CCScrollView", "prop check clipsToBounds 0\n  prop check bounces 0\n  prop integerlabeled direction 1",
         [](CCNode* n) {
             auto* v = static_cast<CCScrollView*>(n);
             // Direction 1 must give vertical scrolling, with clipping and bouncing both off.
             return !v->isClippingToBounds() && !v->isBounceable() &&
                    v->getDirection() == kCCScrollViewDirectionVertical;
         },
         nullptr},
        {"CCScrollView", "prop float scale 2", [](CCNode* n) { return n->getScale() == 2; }, nullptr},
        {"CCScrollView", "prop ccbfile container cell.ccbi",
         [](CCNode* n) { return static_cast<CCScrollView*>(n)->getContainer()->getTag() == 77; }, nullptr},
        {"CCScrollView", "prop ccbfile container gone.ccbi",
         [](CCNode* n) {
             CCNode* c = static_cast<CCScrollView*>(n)->getContainer();
             // A missing sub-file still leaves a container: not the tag-77 one, empty, and
             // parented to the view.
             return c && c->getTag() != 77 && c->getChildrenCount() == 0 && c->getParent() == n;
         },
         nullptr},
        {"CCMenuItemImage", "prop spriteframe normalSpriteFrame ui.plist a.png\n  prop check isEnabled 0",
         [](CCNode* n) {
             auto* i = static_cast<CCMenuItemImage*>(n);
             // The normal image is set and the item disabled in one read.
             return i->getNormalImage() != nullptr && !i->isEnabled();
         },
         nullptr},
        {"CCMenuItemImage",
         "prop spriteframe normalSpriteFrame ui.plist a.png\n  prop spriteframe normalSpriteFrame ui.plist gone.png\n"
         "  prop spriteframe selectedSpriteFrame ui.plist gone.png",
         [](CCNode* n) {
             auto* i = static_cast<CCMenuItemImage*>(n);
             auto* image = dynamic_cast<CCSprite*>(i->getNormalImage());
             // The frame `a.png` lies at x 0 and `b.png` at 4: a second normal frame naming a
             // missing image keeps `a.png`, and a missing selected frame leaves no selected image.
             return image && image->getTextureRect().origin.x == 0 && i->getSelectedImage() == nullptr;
         },
         nullptr},
        {"CCControlButton",
         "prop string title|1 Go\n  prop string title|2 Hi\n  prop string title|3 Off\n"
         "  prop color3 titleColor|2 1 2 3\n  prop fontttf titleTTF|1 Sans\n  prop floatscale titleTTFSize|1 20 0",
         [](CCNode* n) {
             auto* b = static_cast<CCControlButton*>(n);
             // Suffixes 1, 2 and 3 land on states 1, 2 and 4; the later rows show that suffix 4
             // for a colour and suffix 12 for a title are logged as unexpected.
             return std::string(b->getTitleForState(1)->getCString()) == "Go" &&
                    std::string(b->getTitleForState(2)->getCString()) == "Hi" &&
                    std::string(b->getTitleForState(4)->getCString()) == "Off" &&
                    Same(b->getTitleColorForState(2), 1, 2, 3) && std::string(b->getTitleTTFForState(1)) == "Sans" &&
                    b->getTitleTTFSizeForState(1) == 20;
         },
         nullptr},
        {"CCControlButton", "prop color3 titleColor|4 1 2 3", [](CCNode*) { return true; }, "titleColor|4"},
        {"CCControlButton", "prop string title|12 x", [](CCNode*) { return true; }, "title|12"},
        {"CCControlButton",
         "prop check zoomOnTouchDown 0\n  prop point labelAnchorPoint 0 1\n  prop size preferedSize 80 30 0\n"
         "  prop check enabled 0\n  prop check selected 1",
         [](CCNode* n) {
             auto* b = static_cast<CCControlButton*>(n);
             // Five button flags and sizes read in one document, each checked on its own getter.
             return !b->getZoomOnTouchDown() && b->getLabelAnchorPoint().y == 1 && b->getPreferredSize().width == 80 &&
                    !b->isEnabled() && b->isSelected();
         },
         nullptr},
        {"CCControlButton", "prop spriteframe backgroundSpriteFrame|2 ui.plist b.png",
         [](CCNode* n) { return static_cast<CCControlButton*>(n)->getBackgroundSpriteForState(2) != nullptr; },
         nullptr},
        {"CCParticleSystemQuad",
         "prop integerlabeled emitterMode 0\n  prop point gravity 1 -2\n  prop point posVar 3 4\n"
         "  prop float emissionRate 12\n  prop float duration 3\n  prop integer totalParticles 50\n"
         "  prop floatvar life 2 0.5\n  prop floatvar speed 10 1\n  prop floatvar angle 90 5",
         [](CCNode* n) {
             auto* p = static_cast<CCParticleSystemQuad*>(n);
             // Each `floatvar` gives a value and its variance, e.g. "life 2 0.5" sets life 2 and
             // life variance 0.5.
             return p->getGravity().y == -2 && p->getPosVar().x == 3 && p->getEmissionRate() == 12 &&
                    p->getDuration() == 3 && p->getTotalParticles() == 50 && p->getLife() == 2 &&
                    p->getLifeVar() == 0.5f && p->getSpeed() == 10 && p->getAngleVar() == 5;
         },
         nullptr},
        {"CCParticleSystemQuad",
         "prop color4fvar startColor 1 0 0 1 0 0 0 0.5\n  prop floatvar startSize 8 2\n"
         "  prop blendfunc blendFunc 770 1\n  prop texture texture ui.png",
         [](CCNode* n) {
             auto* p = static_cast<CCParticleSystemQuad*>(n);
             // The eight `color4fvar` numbers split four and four: red 1 from the start colour,
             // alpha 0.5 from its variance.
             return p->getStartColor().r == 1 && p->getStartColorVar().a == 0.5f && p->getStartSize() == 8 &&
                    p->getBlendFunc().dst == 1 && p->getTexture() != nullptr;
         },
         nullptr},
        {"CCParticleSystemQuad", "prop integer totalParticles 50\n  prop integer totalParticles -1",
         [](CCNode* n) { return static_cast<CCParticleSystemQuad*>(n)->getTotalParticles() == 50; }, nullptr},
    };
    for (const Row& row : rows) {
        // The trace names the row's kind and properties, so a failing check points to its row.
        SCOPED_TRACE(std::string(row.kind) + ": " + row.props);
        // Cleared per row, so the unexpected-property checks see only this read's lines.
        log.Clear();
        // Builds the whole document: one node of the row's kind, its first property indented two
        // blanks.
        CCNode* node = Read(std::string("node ") + row.kind + "\n  " + row.props + "\n");
        ASSERT_NE(node, nullptr);
        // Matches the class name inside the implementation's type name, so a node made by a base
        // loader fails.
        EXPECT_EQ(std::string(typeid(*node).name()).find(row.kind) != std::string::npos, true)
            << "made by the kind's own loader";
        EXPECT_TRUE(row.check(node));
        if (row.unexpected) {
            EXPECT_TRUE(log.Contains(std::string("Unexpected property: '") + row.unexpected + "'!"));
        } else {
            EXPECT_FALSE(log.Contains("Unexpected property"));
        }
        // Stops the node's actions and scheduling before the drain, so the pool can free the tree;
        // the pop then keeps rows from piling up objects.
        node->cleanup();
        CCPoolManager::sharedPoolManager()->pop();
    }
}

TEST_F(CcbiLoaders, BadValuesAreLoggedAndLeaveTheNode) {
    // A negative alignment is rejected with its own log line, and the label keeps its top default.
    CCNode* node = Read("node CCLabelTTF\n  prop integerlabeled verticalAlignment -3\n");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(static_cast<CCLabelTTF*>(node)->getVerticalAlignment(), kCCVerticalTextAlignmentTop);
    EXPECT_TRUE(log.Contains("verticalAlignment -3 is no alignment"));
    // A particle count this large is logged as outside its range instead of being applied.
    node = Read("node CCParticleSystemQuad\n  prop integer totalParticles 100000000\n");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(log.Contains("totalParticles 100000000 outside"));
    node->cleanup();
    node = Read("node CCScrollView\n  prop integerlabeled direction 9\n");
    ASSERT_NE(node, nullptr);
    // Direction 9 is not one the loader accepts, so the view keeps both directions.
    EXPECT_EQ(static_cast<CCScrollView*>(node)->getDirection(), kCCScrollViewDirectionBoth) << "its default";
    // Missing images, sheets, fonts and sub-files: their own lines, the
    // nodes as they were.
    log.Clear();
    // Four children, each naming a resource that does not exist under the directory.
    node = Read(
        "node CCNode\n"
        "  node CCSprite\n    prop spriteframe displayFrame nosheet.plist a.png\n"
        "  node CCLabelBMFont\n    prop fntfile fntFile nofont.fnt\n    prop text string x\n"
        "  node CCParticleSystemQuad\n    prop texture texture noimage.png\n"
        "  node CCBFile\n    prop ccbfile ccbFile nofile.ccbi\n");
    ASSERT_NE(node, nullptr);
    // Every child is still made, so a missing resource never drops its node.
    EXPECT_EQ(node->getChildrenCount(), 4u);
    EXPECT_EQ(static_cast<CCSprite*>(ChildOf(node, 0))->getTexture(), nullptr);
    EXPECT_EQ(static_cast<CCParticleSystemQuad*>(ChildOf(node, 2))->getTexture(), nullptr);
    EXPECT_TRUE(log.Contains("nofile.ccbi"));
    // Missing resources get their own lines, never the unexpected-property one.
    EXPECT_FALSE(log.Contains("Unexpected property"));
    node->cleanup();
}

// A font file is a file under the reader's root like an image or a
// sub-file: a name that climbs out of the root is logged and the label keeps
// no font, although a real font lies where the name points.
TEST_F(CcbiLoaders, FontFilesOutsideTheRootAreRefused) {
    const std::string font =
        "info face=\"t\" size=8\ncommon lineHeight=8 base=8 scaleW=8 scaleH=4 pages=1\n"
        "page id=0 file=\"ui.png\"\nchars count=1\n"
        "char id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0\n";
    // One copy lies outside the root `ccb/`, the other inside it, next to the page image it names,
    // so only the inside copy can load.
    dir.Write("font.fnt", font);
    dir.Write("ccb/font.fnt", font);
    dir.Write("ccb/ui.png", Png(8, 4));
    const struct {
        const char* file;
        const char* applied;  // the label's font file afterwards
    } cases[] = {
        {"font.fnt", "ccb/font.fnt"},
        {"../font.fnt", ""},
        {"fonts/../../font.fnt", ""},
        {"..", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        log.Clear();
        const std::string bytes =
            Doc(std::string("node CCLabelBMFont\n  prop fntfile fntFile ") + c.file + "\n  prop text string A\n");
        // Wraps the document's bytes; the autorelease lets the per-case pop free it with the
        // reader.
        auto* data = new CCData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        data->autorelease();
        auto* rooted = new CCBReader(library);
        rooted->autorelease();
        // Every file name the document holds is now taken under `ccb/`.
        rooted->setCCBRootPath("ccb/");
        CCNode* node = rooted->readNodeGraphFromData(data, nullptr, CCSize(480, 320));
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(static_cast<CCLabelBMFont*>(node)->getFntFile(), c.applied);
        // An empty expected font file marks the cases the reader must refuse.
        const bool refused = *c.applied == '\0';
        // The leave-the-root line must appear exactly when the name was refused, so the accepted
        // name logs none.
        EXPECT_EQ(log.Contains("file name '" + std::string(c.file) + "' leaves the resource root"), refused);
        node->cleanup();
        CCPoolManager::sharedPoolManager()->pop();
    }
}

TEST_F(CcbiLoaders, CallbacksGoToTheTargetsResolverFirst) {
    ReaderResolver readers;
    // Reads now fall back to this resolver; it lives on the stack, so it outlives every read in
    // the test.
    resolver = &readers;
    auto* owner = new Recorder();
    // Five children: button 1 names a callback the target resolves, button 2 one only the reader's
    // resolver answers, button 3 repeats button 1 with 0 for 2 and gets no target, then a resolved
    // and an unresolved menu item.
    CCNode* node = Read(
        "node CCNode\n"
        "  node CCControlButton\n    prop blockcccontrol ccControl onPress 2 64\n"
        "  node CCControlButton\n    prop blockcccontrol ccControl other 2 64\n"
        "  node CCControlButton\n    prop blockcccontrol ccControl onPress 0 64\n"
        "  node CCMenuItemImage\n    prop block block onTap 2\n"
        "  node CCMenuItemImage\n    prop block block nothing 2\n",
        CCSize(480, 320), owner);
    ASSERT_NE(node, nullptr);
    // Fires event 64 on the three buttons in document order, the event their documents registered.
    for (unsigned int i = 0; i < 3; ++i) static_cast<CCControl*>(ChildOf(node, i))->sendActionsForControlEvents(64);
    static_cast<CCMenuItem*>(ChildOf(node, 3))->activate();
    static_cast<CCMenuItem*>(ChildOf(node, 4))->activate();
    // Button 1 gives the first line, button 2 the second through the reader's handler, item 4 the
    // third; button 3 and item 5 add nothing.
    const std::vector<std::string> expected = {"owner press 64", "reader's handler", "owner tap"};
    EXPECT_EQ(owner->calls, expected) << "an unresolved or targetless callback adds nothing";
    // `onPress` was answered by the target and button 3 had no target to ask; menu items never
    // reach `asked`, as this resolver records control names only.
    EXPECT_EQ(readers.asked, std::vector<std::string>{"other"}) << "asked only when the target had no answer";
    // The tree is cleaned up and drained before the owner is released, so the owner outlives every
    // node that names it as target.
    node->cleanup();
    CCPoolManager::sharedPoolManager()->pop();
    owner->release();
}

TEST_F(CcbiLoaders, AnUnresolvedControlCallbackAddsNoTarget) {
    auto* owner = new Recorder();
    // Neither the target nor any reader resolver knows `missing`, so the button gets no handler.
    CCNode* node =
        Read("node CCControlButton\n  prop blockcccontrol ccControl missing 2 64\n", CCSize(480, 320), owner);
    ASSERT_NE(node, nullptr);
    static_cast<CCControl*>(node)->sendActionsForControlEvents(64);
    EXPECT_TRUE(owner->calls.empty());
    // A callback name that fails to resolve must stop there, not go on to the loader's general
    // property handling.
    EXPECT_FALSE(log.Contains("Unexpected property")) << "the handle step is not reached";
    node->cleanup();
    CCPoolManager::sharedPoolManager()->pop();
    owner->release();
}

}  // namespace
}  // namespace test
}  // namespace kite
