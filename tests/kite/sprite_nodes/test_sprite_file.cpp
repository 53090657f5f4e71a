// Sprites bound to files and interface images, end to end: the real csprite
// manager over the resource service and the texture decoder, with loose
// files below a scratch root (a plain PNG and the hero package). Covered:
// nothing shown before the manager delivers the completion (also for a
// resource loaded already), what the texture's arrival replaces and keeps,
// parking in a batch node until then, cloning while loaded and while
// loading, a second load replacing the first, failed and bad names; the
// interface sprite and batch node with their waiting callbacks, including a
// node destroyed while it loads.
#include "tests/kite/sprite_nodes/csprite_fixture.h"

#include <functional>
#include <string>
#include <vector>

#include "kite/platform/linux/ImageCodec.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/sprite_nodes/CCSpriteBatchNodeUI.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "kite/textures/CCTextureAtlas.h"
#include "tests/support/gl_call_counter.h"

namespace kite {
namespace test {
namespace {

const char* const kPlain = "/res/plain.png";
const char* const kHero = "/res/hero.csprite";

// Notes "<name> loaded" (with the node's whole width when it has one) and
// "<name> freed" into the journal.
class Waiter final : public UIResLoadCallback {
public:
    Waiter(std::vector<std::string>* journal, std::string name, CCNode* node = nullptr)
        : m_journal(journal), m_name(std::move(name)), m_node(node) {}
    void onSourceLoaded() override {
        std::string line = m_name + " loaded";
        if (m_node) line += " " + std::to_string(int(m_node->getContentSize().width));
        m_journal->push_back(line);
    }
    void Free() override {
        m_journal->push_back(m_name + " freed");
        delete this;
    }

private:
    ~Waiter() = default;
    std::vector<std::string>* m_journal;
    std::string m_name;
    CCNode* m_node;
};

class FileSpriteTest : public CspriteTest {
protected:
    void SetUp() override {
        CspriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::vector<uint8_t> rgba(8 * 4 * 4, 255), png;
        ASSERT_TRUE(EncodePng(rgba.data(), 8, 4, true, &png));
        dir.Write("game/res/plain.png", std::string(png.begin(), png.end()));
    }
    void TearDown() override {
        for (CCObject* object : kept) object->release();
        kept.clear();
        CCPoolManager::sharedPoolManager()->pop();  // sprites go before the manager
        CspriteTest::TearDown();
    }
    // Each frame drains the autorelease pool: what a test holds across
    // frames it keeps here until the end.
    template <class T>
    T* Keep(T* object) {
        if (object) {
            object->retain();
            kept.push_back(object);
        }
        return object;
    }
    // Frames until the sprite's load has ended.
    bool Loaded(CCSprite* sprite) {
        return Pump([&] { return !sprite->isLoading(); });
    }
    bool Ok(CCUIResUser* user) {
        return Pump([&] { return user->IsResOk(); });
    }
    unsigned Draws(CCSprite* sprite) {
        ResetGLCallCounts();
        sprite->draw();
        return GLCallCount(kGLDrawArrays);
    }

    std::vector<CCObject*> kept;
};

TEST_F(FileSpriteTest, NothingShowsBeforeTheManagerDeliversTheTexture) {
    CCSprite* sprite = Keep(CCSprite::create(kPlain, CCRect(1, 1, 2, 2)));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isLoading());
    sprite->setColor(ccc3(10, 20, 30));
    sprite->setOpacity(128);
    sprite->setPosition(5, 6);
    sprite->ToGray();
    EXPECT_EQ(sprite->getContentSize().width, 0);
    EXPECT_EQ(Draws(sprite), 0u);
    ASSERT_TRUE(Loaded(sprite));
    EXPECT_EQ(sprite->getContentSize().width, 8) << "the whole first texture, whatever the rectangle";
    EXPECT_EQ(sprite->getColor().r, 255) << "the colour is lost";
    EXPECT_EQ(sprite->getOpacity(), 128) << "the opacity is kept";
    EXPECT_EQ(sprite->getQuad().tl.colors.a, 128);
    EXPECT_EQ(sprite->getPositionX(), 5);
    EXPECT_EQ(sprite->getShaderProgram(), CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionGray"));
    EXPECT_EQ(Draws(sprite), 1u);

    // The resource is loaded now; a new sprite still waits for an update.
    CCSprite* second = Keep(CCSprite::create(kPlain));
    EXPECT_EQ(second->getContentSize().width, 0);
    EXPECT_EQ(Draws(second), 0u);
    Frame();
    EXPECT_EQ(second->getContentSize().width, 8);
    EXPECT_EQ(second->getTexture(), sprite->getTexture());
    EXPECT_EQ(Decoded().size(), 1u) << "one picture for both";
}

TEST_F(FileSpriteTest, AParkedSpriteJoinsTheBatchWhenItsTextureArrives) {
    CCSprite* first = Keep(CCSprite::create(kPlain));
    ASSERT_TRUE(Loaded(first));
    CCSpriteBatchNode* batch = Keep(CCSpriteBatchNode::createWithTexture(first->getTexture()));
    batch->addChild(first);
    CCSprite* late = Keep(CCSprite::create(kPlain));
    late->addToBatchNode(batch);
    EXPECT_EQ(late->getMarkBatchNode(), batch);
    EXPECT_EQ(batch->getDescendantList().size(), 1u);
    ASSERT_TRUE(Loaded(late));
    ASSERT_EQ(batch->getDescendantList().size(), 2u);
    EXPECT_EQ(batch->getDescendantList()[1], late) << "at the end";
    EXPECT_EQ(late->getAtlasIndex(), 1u);
    EXPECT_EQ(late->getMarkBatchNode(), nullptr);

    director->setUseAddToBatchNode(false);
    CCSprite* ignored = Keep(CCSprite::create(kPlain));
    ignored->addToBatchNode(batch);
    EXPECT_EQ(ignored->getMarkBatchNode(), nullptr);
    director->setUseAddToBatchNode(true);
}

TEST_F(FileSpriteTest, ClonesShowAtOnceOrLoadTheFileAgain) {
    CCSprite* loading = Keep(CCSprite::create(kPlain));
    CCSprite* early = Keep(static_cast<CCSprite*>(loading->clone(nullptr)));
    EXPECT_TRUE(early->isLoading()) << "a request of its own";
    EXPECT_EQ(early->getFileName(), kPlain);
    ASSERT_TRUE(Loaded(loading));
    ASSERT_TRUE(Loaded(early));
    EXPECT_EQ(early->getContentSize().width, 8);
    EXPECT_EQ(Decoded().size(), 1u) << "one file read and one picture for both requests";

    CCSprite* late = Keep(static_cast<CCSprite*>(loading->clone(nullptr)));
    EXPECT_FALSE(late->isLoading());
    EXPECT_EQ(late->getContentSize().width, 8) << "shown at once";
    EXPECT_EQ(late->getTexture(), loading->getTexture());
}

TEST_F(FileSpriteTest, ASecondFileReplacesTheFirstLoad) {
    CCSprite* sprite = Keep(CCSprite::create(kPlain));
    sprite->initWithFile(kHero);
    ASSERT_TRUE(Loaded(sprite));
    EXPECT_EQ(sprite->getContentSize().width, 64) << "the hero's first texture";
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(sprite->getContentSize().width, 64) << "the first load never completes";
    EXPECT_EQ(sprite->getFileName(), kHero);
}

// The manager destroys its resources when it goes; a sprite kept past it
// (by a script, say) gives nothing back to it.
TEST_F(FileSpriteTest, ASpriteMayOutliveTheManager) {
    CCSprite* loaded = CCSprite::create(kPlain);
    loaded->retain();
    ASSERT_TRUE(Loaded(loaded));
    // Asked for after the frames above: a completion comes only with a
    // frame, so this one cannot arrive before the manager goes, however
    // fast its file loads.
    CCSprite* loading = CCSprite::create(kHero);
    loading->retain();
    manager->release();
    manager = nullptr;
    EXPECT_EQ(loading->getTexture(), nullptr) << "its listener was let go with the manager, uncalled";
    EXPECT_EQ(loaded->getContentSize().width, 8);
    loaded->release();
    loading->release();
}

TEST_F(FileSpriteTest, BadFilesLeaveAnEmptySprite) {
    const struct {
        const char* name;
        const char* file;
        const char* logged;
    } cases[] = {
        {"missing file", "/res/none.png", nullptr},
        {"not a picture", "/res/text.png", "Csprite decode is not all suc!"},
    };
    dir.Write("game/res/text.png", "not a picture");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCSprite* sprite = Keep(CCSprite::create(c.file));
        ASSERT_NE(sprite, nullptr);
        ASSERT_TRUE(Loaded(sprite));
        EXPECT_EQ(sprite->getTexture(), nullptr);
        EXPECT_EQ(sprite->getContentSize().width, 0);
        EXPECT_EQ(Draws(sprite), 0u);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
    EXPECT_EQ(CCSprite::create(nullptr), nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(pszFilename != NULL) Invalid filename for sprite"));
}

// ------------------------------------------------------------ interface sprites

TEST_F(FileSpriteTest, WaitersRunOnceAfterTheFrameShows) {
    CCSpriteUI* sprite = Keep(CCSpriteUI::createWithResCSpriteLoader(kHero, "idle"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_STREQ(sprite->getTypeName(), "CCSpriteUI");
    sprite->registerUserCallback(new Waiter(&journal, "early", sprite));
    EXPECT_EQ(journal, Lines{});
    ASSERT_TRUE(Ok(sprite));
    EXPECT_EQ(journal, (Lines{"early loaded 21", "early freed"})) << "after the frame shows, once";
    sprite->registerUserCallback(new Waiter(&journal, "late"));
    EXPECT_EQ(journal, (Lines{"early loaded 21", "early freed", "late loaded", "late freed"})) << "at once";

    // Bound again: the flag stays on, and the clone shows the frame at once.
    CCSpriteUI* copy = Keep(static_cast<CCSpriteUI*>(sprite->clone(nullptr)));
    EXPECT_EQ(copy->getContentSize().width, sprite->getContentSize().width) << "at the hero's scale of 1.5";
    EXPECT_EQ(copy->getImageName(), "idle");
    EXPECT_TRUE(copy->isLoaderBound()) << "a load of its own";
    sprite->initWithResCspriteLoader(kHero, "run");
    EXPECT_TRUE(sprite->IsResOk());
}

TEST_F(FileSpriteTest, ADestroyedLoadingSpriteFreesItsWaitersUncalled) {
    HoldDecodes();
    CCSpriteUI* sprite = new CCSpriteUI();
    sprite->init();
    sprite->initWithResCspriteLoader(kHero, "idle");
    sprite->registerUserCallback(new Waiter(&journal, "a"));
    sprite->registerUserCallback(new Waiter(&journal, "b"));
    sprite->release();
    EXPECT_EQ(journal, (Lines{"a freed", "b freed"}));
    ReleaseDecodes();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(journal.size(), 2u) << "the cancelled load calls nothing";
}

// A waiter that releases the sprite from inside its call; the rest still run.
TEST_F(FileSpriteTest, AWaiterMayReleaseTheSprite) {
    CCSpriteUI* sprite = new CCSpriteUI();
    sprite->init();
    sprite->initWithResCspriteLoader(kHero, "run");
    struct Releaser final : UIResLoadCallback {
        CCSpriteUI* sprite;
        std::vector<std::string>* journal;
        void onSourceLoaded() override {
            sprite->release();
            journal->push_back("released");
        }
        void Free() override { delete this; }
    };
    Releaser* releaser = new Releaser();
    releaser->sprite = sprite;
    releaser->journal = &journal;
    sprite->registerUserCallback(releaser);
    sprite->registerUserCallback(new Waiter(&journal, "after"));
    ASSERT_TRUE(Pump([&] { return journal.size() >= 3; }));
    EXPECT_EQ(journal, (Lines{"released", "after loaded", "after freed"}));
}

TEST_F(FileSpriteTest, ShortNamesBindNothingAndMissingImagesAreLogged) {
    CCSpriteUI* shortName = Keep(CCSpriteUI::createWithResCSpriteLoader("x", "idle"));
    ASSERT_NE(shortName, nullptr);
    EXPECT_FALSE(shortName->isLoaderBound());
    EXPECT_EQ(CCSpriteUI::createWithResCSpriteLoader(nullptr, "idle"), nullptr);
    EXPECT_EQ(CCSpriteUI::createWithResCSpriteLoader(kHero, nullptr), nullptr);
    EXPECT_EQ(CCSpriteBatchNodeUI::createWithResCSpriteLoader(nullptr, 4), nullptr);

    CCSpriteUI* missing = Keep(CCSpriteUI::createWithResCSpriteLoader(kHero, "nothing"));
    missing->registerUserCallback(new Waiter(&journal, "waits"));
    ASSERT_TRUE(Pump([&] { return log.Contains("!! no Animation found with name: nothing"); }));
    EXPECT_FALSE(missing->IsResOk());
    EXPECT_EQ(journal, Lines{}) << "left waiting";
    EXPECT_EQ(Decoded(), Lines{}) << "nothing decoded for a name that is not there";
}

TEST_F(FileSpriteTest, AnInterfaceBatchNodeTakesItsCapacityWithTheTexture) {
    CCSpriteBatchNodeUI* batch = Keep(CCSpriteBatchNodeUI::createWithResCSpriteLoader(kHero, 10));
    ASSERT_NE(batch, nullptr);
    EXPECT_STREQ(batch->getTypeName(), "CCSpriteBatchNodeUI");
    EXPECT_EQ(batch->getTexture(), nullptr);
    batch->registerUserCallback(new Waiter(&journal, "batch"));
    ASSERT_TRUE(Ok(batch));
    ASSERT_NE(batch->getTextureAtlas(), nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 10u);
    EXPECT_EQ(batch->getTexture()->getPixelsWide(), 64u);
    EXPECT_EQ(journal, (Lines{"batch loaded", "batch freed"}));

    // One that has a texture keeps its atlas and takes the new texture.
    CCTextureAtlas* atlas = batch->getTextureAtlas();
    batch->initWithResCspriteLoader(kPlain, 3);
    ASSERT_TRUE(Pump([&] { return batch->getTexture()->getPixelsWide() == 8; }));
    EXPECT_EQ(batch->getTextureAtlas(), atlas);
    EXPECT_EQ(atlas->getCapacity(), 10u);

    CCSpriteBatchNodeUI* copy = Keep(static_cast<CCSpriteBatchNodeUI*>(batch->clone(nullptr)));
    EXPECT_EQ(copy->getBoundCapacity(), 3u) << "this node's capacity";
    ASSERT_TRUE(Ok(copy));
    EXPECT_EQ(copy->getTextureAtlas()->getCapacity(), 3u);
}

}  // namespace
}  // namespace test
}  // namespace kite
