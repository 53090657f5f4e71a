// Sprite frames and animations: points and pixels kept in step with the
// content scale factor at each call, what an init resets and keeps, what a
// copy carries, reference handling of shared textures and frames, and the
// animation's totals, copies and frame look-ups. Textures are real ones on
// the suite's GL context, from small PNGs written by the test.
#include <gtest/gtest.h>

#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"
#include "tests/support/gl_scene_test.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

// Png fills a width x height RGBA buffer with the byte 200 everywhere and encodes it with
// EncodePng (fourth argument true). It returns the bytes as a string for dir.Write. A failed
// encode records a test failure but still returns whatever png holds.
std::string Png(uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 200);
    std::vector<uint8_t> png;
    EXPECT_TRUE(EncodePng(rgba.data(), width, height, true, &png));
    return std::string(png.begin(), png.end());
}

// Each of the four fields is compared on its own, with float tolerance, so a failure names the
// field that differs.
void ExpectRect(const CCRect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

class SpriteFrameTest : public test::GLSceneTest {
protected:
    // On a skip or a fatal failure in the base, texture stays null, which TearDown checks for. The
    // 64 x 32 opaque white texture is made with new, so the fixture holds that reference until
    // TearDown releases it.
    void SetUp() override {
        GLSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        texture = new CCTexture2D();
        std::vector<uint8_t> rgba(64 * 32 * 4, 255);
        texture->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, 64, 32, CCSize(64, 32));
    }
    // Purging the shared cache keeps textures loaded from files in one test out of the next. The
    // scale factor goes back to 1 because tests change it on the shared director.
    void TearDown() override {
        if (texture) texture->release();
        CCTextureCache::purgeSharedTextureCache();
        if (director) director->setContentScaleFactor(1);
        GLSceneTest::TearDown();
    }

    CCTexture2D* texture = nullptr;
    test::ScratchDir dir;
};

// At factor 2 the point rect (10, 20, 30, 40) becomes (20, 40, 60, 80) in pixels. The original
// size defaults to the rect's size: 30 x 40 points, 60 x 80 pixels.
TEST_F(SpriteFrameTest, PointsAndPixelsFollowTheScaleFactorOfEachCall) {
    director->setContentScaleFactor(2);
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(10, 20, 30, 40));
    ExpectRect(frame->getRectInPixels(), 20, 40, 60, 80);
    EXPECT_FLOAT_EQ(frame->getOffset().x, 0);
    EXPECT_FLOAT_EQ(frame->getOriginalSizeInPixels().width, 60);
    EXPECT_FLOAT_EQ(frame->getOriginalSizeInPixels().height, 80);
    EXPECT_FLOAT_EQ(frame->getOriginalSize().width, 30);
    EXPECT_FLOAT_EQ(frame->getOriginalSize().height, 40);

    // Each setter converts with the factor of its own call.
    director->setContentScaleFactor(4);
    // At factor 4: the pixel offset (8, -4) divides to (2, -1) points, the inner rect (1, 2, 3, 4)
    // multiplies to (4, 8, 12, 16), and the pixel rect (4, 4, 8, 8) divides to (1, 1, 2, 2). The
    // earlier factor 2 plays no part in any of them.
    frame->setOffsetInPixels(CCPoint(8, -4));
    EXPECT_FLOAT_EQ(frame->getOffset().x, 2);
    EXPECT_FLOAT_EQ(frame->getOffset().y, -1);
    frame->setInnerRect(CCRect(1, 2, 3, 4));
    ExpectRect(frame->getInnerRectInPixels(), 4, 8, 12, 16);
    frame->setRectInPixels(CCRect(4, 4, 8, 8));
    ExpectRect(frame->getRect(), 1, 1, 2, 2);
    ExpectRect(frame->getRectInPixels(), 4, 4, 8, 8);

    // The original size's setters store their own field only.
    frame->setOriginalSize(CCSize(5, 5));
    // Still the 60 pixels computed at creation; setting the point size did not convert into it.
    EXPECT_FLOAT_EQ(frame->getOriginalSizeInPixels().width, 60);
    frame->setOriginalSizeInPixels(CCSize(7, 7));
    EXPECT_FLOAT_EQ(frame->getOriginalSize().width, 5);
}

TEST_F(SpriteFrameTest, InitResetsTheLayoutButKeepsInnerRectsAndScale) {
    // The third argument is the inner rect (1, 1, 6, 6), checked later to outlast a re-init.
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 8, 8), CCRect(1, 1, 6, 6));
    frame->setReversed(true);
    frame->setIsCenter(true);
    frame->setSegType(kFileSegGrid9);
    frame->addInnerRect(CCRect(0, 0, 2, 2));
    frame->setResScale(1.5);

    // The copy carries the reversed flag, the resource scale and the texture. The centre flag,
    // segment type, rect list and inner rect come back at their defaults.
    CCSpriteFrame* copy = static_cast<CCSpriteFrame*>(frame->copyWithZone(nullptr));
    EXPECT_TRUE(copy->isReversed());
    EXPECT_DOUBLE_EQ(copy->getResScale(), 1.5);
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_FALSE(copy->isCenter());
    EXPECT_EQ(copy->getSegType(), kFileSegNone);
    EXPECT_TRUE(copy->getRectArray().empty());
    ExpectRect(copy->getInnerRect(), 0, 0, 0, 0);
    copy->release();

    // getRectArray returns by value, so pushing onto parts leaves the frame's single entry as it
    // was.
    std::vector<CCRect> parts = frame->getRectArray();
    parts.push_back(CCRect(9, 9, 9, 9));
    EXPECT_EQ(frame->getRectArray().size(), 1u) << "the list handed out is a copy";

    // Re-init with rotated true and offset (1, 1) resets the flags, segment type and rect list and
    // takes its rotation from the call. The inner rect and resource scale set before the re-init
    // stay.
    frame->initWithTexture(texture, CCRect(0, 0, 4, 4), true, CCPoint(1, 1), CCSize(4, 4));
    EXPECT_FALSE(frame->isReversed());
    EXPECT_FALSE(frame->isCenter());
    EXPECT_EQ(frame->getSegType(), kFileSegNone);
    EXPECT_TRUE(frame->getRectArray().empty());
    EXPECT_TRUE(frame->isRotated());
    ExpectRect(frame->getInnerRect(), 1, 1, 6, 6);
    EXPECT_DOUBLE_EQ(frame->getResScale(), 1.5);
}

TEST_F(SpriteFrameTest, TexturesAreHeldOnceAndFileNamesGoThroughTheCache) {
    // Counts are taken relative to the starting count, so the test does not depend on references
    // held elsewhere.
    const unsigned before = texture->retainCount();
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 8, 8));
    EXPECT_EQ(texture->retainCount(), before + 1);
    // Setting the texture the frame already holds must not retain it again; setting null gives
    // back the frame's one reference.
    frame->setTexture(texture);
    EXPECT_EQ(texture->retainCount(), before + 1) << "the same texture again changes nothing";
    // Set up again on the same texture: still one reference of the frame.
    frame->initWithTexture(texture, CCRect(0, 0, 4, 4));
    EXPECT_EQ(texture->retainCount(), before + 1);
    frame->setTexture(nullptr);
    EXPECT_EQ(texture->retainCount(), before);

    // An empty file name still yields a frame, with no texture.
    EXPECT_EQ(CCSpriteFrame::create("", CCRect(0, 0, 1, 1))->getTexture(), nullptr);
    const std::string file = dir.Write("a.png", Png(16, 8));
    // A file-based frame gets its texture from the shared cache by path. The repeated getTexture
    // and the cache look-up by the same path all give one pointer, and a count of 1 means the
    // cache alone holds it.
    CCSpriteFrame* named = CCSpriteFrame::create(file.c_str(), CCRect(0, 0, 4, 4));
    CCTexture2D* first = named->getTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(named->getTexture(), first) << "the cache's texture on every call";
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey(file.c_str()), first);
    EXPECT_EQ(first->retainCount(), 1u) << "the frame keeps no reference of its own";
}

// An animation frame of `units` delay units on a frame of the texture.
CCAnimationFrame* Entry(CCTexture2D* texture, float units) {
    // Made with new and then autoreleased, the entry belongs to the pool until the CCArray retains
    // it. Its sprite frame covers a 1 x 1 rect, and nullptr is passed as the third argument.
    CCAnimationFrame* entry = new CCAnimationFrame();
    entry->initWithSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 1, 1)), units, nullptr);
    entry->autorelease();
    return entry;
}

TEST_F(SpriteFrameTest, AnimationTotalsCopiesAndLookUps) {
    // A fresh animation has 1 loop, zero delay, no frames and duration 0. Index 0 on its empty
    // list returns null rather than failing.
    CCAnimation* empty = CCAnimation::create();
    EXPECT_EQ(empty->getLoops(), 1u);
    EXPECT_FLOAT_EQ(empty->getDelayPerUnit(), 0);
    EXPECT_EQ(empty->getFrames()->count(), 0u);
    EXPECT_FLOAT_EQ(empty->getDuration(), 0);
    EXPECT_EQ(empty->getAnimFrameByIndex(0), nullptr);

    // Units 1 + 2 + 3 = 6, and 6 x 0.1 gives a duration of 0.6. EXPECT_NEAR is used because 0.1f
    // is not exact in float.
    CCArray* entries = CCArray::create(Entry(texture, 1), Entry(texture, 2), Entry(texture, 3));
    CCAnimation* animation = CCAnimation::create(entries, 0.1f, 4);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 6);
    EXPECT_NEAR(animation->getDuration(), 0.6f, 1e-6);
    EXPECT_EQ(animation->getAnimFrameByIndex(2), entries->objectAtIndex(2));
    EXPECT_EQ(animation->getAnimFrameByIndex(3), nullptr) << "the index equal to the count";

    // Set up again, the total is added to, not replaced.
    animation->initWithAnimationFrames(entries, 0.1f, 4);
    // 6 units from create plus 6 from the same three entries again gives 12.
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 12);

    animation->setLoopType(kFrameLoopOnceHold);
    animation->setRestoreOriginalFrame(true);
    // The copy shares the frame objects but not the list. It copies the delay, loops and restore
    // flag, while its loop type stays kFrameLoopCyclic instead of taking kFrameLoopOnceHold.
    CCAnimation* copy = static_cast<CCAnimation*>(animation->copyWithZone(nullptr));
    EXPECT_EQ(copy->getAnimFrameByIndex(0), animation->getAnimFrameByIndex(0)) << "the same frame objects";
    EXPECT_NE(copy->getFrames(), animation->getFrames()) << "in a list of its own";
    EXPECT_FLOAT_EQ(copy->getDelayPerUnit(), 0.1f);
    EXPECT_EQ(copy->getLoops(), 4u);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_EQ(copy->getLoopType(), kFrameLoopCyclic) << "the copy's own loop type";
    copy->release();

    CCAnimationFrame* entryCopy =
        static_cast<CCAnimationFrame*>(animation->getAnimFrameByIndex(1)->copyWithZone(nullptr));
    EXPECT_FLOAT_EQ(entryCopy->getDelayUnits(), 2);
    EXPECT_NE(entryCopy->getSpriteFrame(), animation->getAnimFrameByIndex(1)->getSpriteFrame());
    entryCopy->release();
}

TEST_F(SpriteFrameTest, AnimationFramesFromFilesAndTextures) {
    // The file's frame spans the whole 64 x 32 image, and the texture's frame keeps the rect it
    // was given. The missing file only logs, and each added frame counts one delay unit, for a
    // total of 2.
    const std::string file = dir.Write("b.png", Png(64, 32));
    CCAnimation* animation = CCAnimation::create();
    animation->addSpriteFrameWithFileName(file.c_str());
    animation->addSpriteFrameWithTexture(texture, CCRect(1, 2, 3, 4));
    animation->addSpriteFrameWithFileName((dir / "missing.png").c_str());
    ASSERT_EQ(animation->getFrames()->count(), 2u) << "a missing file adds nothing";
    ExpectRect(animation->getAnimFrameByIndex(0)->getSpriteFrame()->getRect(), 0, 0, 64, 32);
    ExpectRect(animation->getAnimFrameByIndex(1)->getSpriteFrame()->getRect(), 1, 2, 3, 4);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 2);
    EXPECT_TRUE(log.Contains("CCAnimation: no texture for"));
}

}  // namespace
}  // namespace kite
