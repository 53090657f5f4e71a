// The physics sprite on a running director with the sprite services: its
// seven creators (and their refusals), the stored flag, isDirty that no
// setDirty turns off, and inside a batch node a quad rewritten on every
// transform update although nothing moved, where a plain sprite's is not.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "extensions/physics_nodes/CCPhysicsSprite.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/TextureServices.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_view.h"

namespace kite {
namespace test {
namespace {

using extension::CCPhysicsSprite;

// Fixture with a running director and a scene already on stage, registered resource, texture and
// sprite services, and a 16 by 16 texture shared by every test; a fake clock steps the frames and
// a log capture records refusals.
class PhysicsSprite : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // On a skipped or failed GL setup nothing below runs, so TearDown must cope with a null
        // texture and director.
        if (IsSkipped() || HasFatalFailure()) return;
        ResService::RegisterWithDirector();
        RegisterTextureServices();
        RegisterSpriteServices();
        director = CCDirector::sharedDirector();
        director->setOpenGLView(new SizedTestView(kWidth, kHeight));
        director->setProjection(kCCDirectorProjection2D);
        scene = CCScene::create();
        director->runWithScene(scene);
        // 16 * 16 * 4 = 1024 bytes, all 255: every pixel is opaque white RGBA8888.
        std::vector<unsigned char> rgba(16 * 16 * 4, 255);
        texture = new CCTexture2D();
        texture->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, 16, 16, CCSize(16, 16));
        // One frame here, so the scene is running before any test body starts.
        Tick();
    }
    void TearDown() override {
        // Null when SetUp returned early.
        if (texture) texture->release();
        if (director) {
            // The director ends before the pool is purged and the services are cleared, so the
            // last frame still finds both.
            director->end();
            director->mainLoop();
            director = nullptr;
        }
        CCPoolManager::purgePoolManager();
        CCClearEngineServices();
    }
    // 16667 microseconds is one 60 Hz frame (1/60 s ≈ 16666.7 µs), then exactly one main loop
    // pass.
    void Tick() {
        clock.AdvanceMicros(16667);
        director->mainLoop();
    }

    FakeClock clock;
    LogCapture log;
    CCDirector* director = nullptr;
    CCScene* scene = nullptr;
    CCTexture2D* texture = nullptr;
};

TEST_F(PhysicsSprite, CreatorsMakeOrRefuse) {
    // An 8 by 8 frame cached under "physics_frame", so both the "frame" and "frame name" rows can
    // find it.
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 8, 8));
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(frame, "physics_frame");
    const struct {
        const char* what;
        std::function<CCPhysicsSprite*()> make;
        bool made;
    } rows[] = {
        {"empty", [] { return CCPhysicsSprite::create(); }, true},
        {"file", [] { return CCPhysicsSprite::create("/nowhere/ball.png"); }, true},
        {"file and rect", [] { return CCPhysicsSprite::create("/nowhere/ball.png", CCRect(0, 0, 4, 4)); }, true},
        {"texture", [this] { return CCPhysicsSprite::createWithTexture(texture); }, true},
        {"texture and rect", [this] { return CCPhysicsSprite::createWithTexture(texture, CCRect(0, 0, 4, 4)); }, true},
        {"frame", [frame] { return CCPhysicsSprite::createWithSpriteFrame(frame); }, true},
        {"frame name", [] { return CCPhysicsSprite::createWithSpriteFrameName("physics_frame"); }, true},
        {"null file", [] { return CCPhysicsSprite::create(static_cast<const char*>(nullptr)); }, false},
        {"null frame", [] { return CCPhysicsSprite::createWithSpriteFrame(nullptr); }, false},
        {"unknown frame name", [] { return CCPhysicsSprite::createWithSpriteFrameName("no such frame"); }, false},
    };
    // Each row is traced by name, and the log is cleared first so a refusal's line is counted for
    // its own row only.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        log.Clear();
        CCPhysicsSprite* sprite = row.make();
        EXPECT_EQ(sprite != nullptr, row.made);
        // Only refusals are checked for a log line; a made sprite may log or not, as with the
        // missing file the "file" rows name.
        if (!row.made) {
            EXPECT_GT(log.Count(), 0u) << "refused with a line";
        }
    }
    // A texture and rect creator sizes the sprite from the rect: width 4, not the texture's 16.
    EXPECT_EQ(CCPhysicsSprite::createWithTexture(texture, CCRect(0, 0, 4, 4))->getContentSize().width, 4);
}

TEST_F(PhysicsSprite, FlagIsStoredAndDirtyStaysOn) {
    CCPhysicsSprite* sprite = CCPhysicsSprite::createWithTexture(texture);
    sprite->setPosition(CCPoint(3, 4));
    sprite->setRotation(30);
    EXPECT_FALSE(sprite->isIgnoreBodyRotation());
    sprite->setIgnoreBodyRotation(true);
    EXPECT_TRUE(sprite->isIgnoreBodyRotation());
    EXPECT_EQ(sprite->getPosition().x, 3);
    EXPECT_EQ(sprite->getRotation(), 30);
    // The flag is ignored: isDirty reads true after setDirty(false).
    sprite->setDirty(false);
    EXPECT_TRUE(sprite->isDirty());
}

// In a batch node nothing moves: the plain sprite's quad is written once,
// the physics sprite's on every frame's transform update.
TEST_F(PhysicsSprite, BatchedQuadIsRewrittenEveryUpdate) {
    // Capacity 4 is room for the two children added below.
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 4);
    CCPhysicsSprite* physics = CCPhysicsSprite::createWithTexture(texture);
    CCSprite* plain = CCSprite::createWithTexture(texture);
    batch->addChild(physics);
    batch->addChild(plain);
    scene->addChild(batch);
    // The first frame writes both quads once; the data IDs are read only after it, as the
    // baseline.
    Tick();
    const uint32_t physicsBefore = physics->getDataID(), plainBefore = plain->getDataID();
    for (int i = 0; i < 3; ++i) Tick();
    // Three frames give +3: one rewrite per transform update even though the sprite never moved,
    // while the plain sprite's ID stays put.
    EXPECT_EQ(physics->getDataID(), physicsBefore + 3);
    EXPECT_EQ(plain->getDataID(), plainBefore);
    // A direct call outside any frame counts too, bringing the total to +4.
    physics->updateTransform();
    EXPECT_EQ(physics->getDataID(), physicsBefore + 4);
}

}  // namespace
}  // namespace test
}  // namespace kite
