// The csprite resource and its manager, end to end: packages written by
// kite_csprite sit as loose files below the resource service's root, the
// real decoder decodes them (the fixture counts the pictures it is given)
// and the engine clock moves only when a test says. Covered: the whole-file
// build of the hero (animations, mirrors, alias, scale, sort point,
// segments), the partial reader (which textures it decodes, once; the
// name-as-text rule for mirrors; aliases; empty animations), the delayed
// release of animations by engine time, the loaders' completions and
// cancels, and every kind of bad input ending in one failed completion.
#include "tests/kite/sprite_nodes/csprite_fixture.h"

#include <memory>

#include "kite/platform/linux/ImageCodec.h"
#include "kite/resource/CCResCspriteLoader.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/textures/CCTexture2D.h"

namespace kite {
namespace {

using test::Lines;

class CspriteResourceTest : public test::CspriteTest {
protected:
    const std::string hero = "/res/hero.csprite";
    const std::string tex0 = "/res/hero.csprite_embed_tex_0";
    const std::string tex1 = "/res/hero.csprite_embed_tex_1";

    std::unique_ptr<CCResAnimatonCspriteLoader> Anim(const std::string& name, int id,
                                                     const std::string& path = "/res/hero.csprite") {
        return std::unique_ptr<CCResAnimatonCspriteLoader>(
            new CCResAnimatonCspriteLoader(path, name, Listener(id), CCResCspriteManager::kSpritePriority));
    }
    CCResCsprite* Res(const std::string& path = "/res/hero.csprite") {
        return dynamic_cast<CCResCsprite*>(manager->GetByName(path));
    }
};

TEST_F(CspriteResourceTest, TheWholeHero) {
    CCResCspriteLoader first(hero, Listener(1), CCResCspriteManager::kSpritePriority);
    CCResCspriteLoader second("/res//hero.csprite", Listener(2), CCResCspriteManager::kSpritePriority);
    EXPECT_EQ(first.GetCsprite(), second.GetCsprite()) << "one resource per normalised path";
    ASSERT_TRUE(PumpTo(4));
    EXPECT_EQ(journal, (Lines{"done 1 4 ok", "free 1", "done 2 4 ok", "free 2"}));
    EXPECT_EQ(Decoded(), (Lines{tex0, tex1})) << "one request of every picture";

    CCResCsprite* res = Res();
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->GetResCspriteType(), kCspriteTypePackage);
    EXPECT_EQ(res->AnimationNames(), (Lines{"idle", "idle2", "run", "run_m"}));
    EXPECT_EQ(res->TextureCount(), 2u);
    EXPECT_EQ(res->GetFirstTexture2D()->getTextureName(), "/res/hero.csprite0");
    EXPECT_DOUBLE_EQ(res->getResScale(), 1.5);
    EXPECT_FLOAT_EQ(res->GetSortPoint().x, 0) << "the last record's (idle's)";
    EXPECT_FLOAT_EQ(res->GetSortPoint().y, 0);
    EXPECT_EQ(res->GetFirstAnimation(), res->GetAnimationByName("idle"));
    EXPECT_EQ(res->GetAnimationByName("idle2"), res->GetAnimationByName("idle")) << "an alias shares";

    CCAnimation* run = res->GetAnimationByName("run");
    EXPECT_EQ(test::FrameList(run), (Lines{"32x32", "32x32", "32x32", "32x32"}));
    EXPECT_EQ(test::FrameList(res->GetAnimationByName("run_m")),
              (Lines{"32x32 rev", "32x32 rev", "32x32 rev", "32x32 rev"}));
    EXPECT_EQ(run->getLoops(), 2u);
    EXPECT_NEAR(run->getDelayPerUnit(), 0.1f, 1e-6);
    EXPECT_FALSE(run->getRestoreOriginalFrame());
    CCSpriteFrame* f0 = run->getAnimFrameByIndex(0)->getSpriteFrame();
    EXPECT_FLOAT_EQ(f0->getOffsetInPixels().x, 1.5f);
    EXPECT_FLOAT_EQ(f0->getOffsetInPixels().y, 3.0f) << "y is cut to a whole number";
    EXPECT_DOUBLE_EQ(f0->getResScale(), 1.5);
    CCSpriteFrame* f3 = run->getAnimFrameByIndex(3)->getSpriteFrame();
    EXPECT_FLOAT_EQ(f3->getRectInPixels().origin.x, 32);
    EXPECT_FLOAT_EQ(f3->getRectInPixels().origin.y, 32);

    CCAnimation* idle = res->GetAnimationByName("idle");
    EXPECT_EQ(idle->getLoopType(), kFrameLoopOnce);
    CCSpriteFrame* segmented = idle->getAnimFrameByIndex(0)->getSpriteFrame();
    EXPECT_EQ(segmented->getSegType(), kFileSegGrid9);
    EXPECT_TRUE(segmented->isCenter());
    ASSERT_EQ(segmented->getRectArray().size(), 9u);
    EXPECT_FLOAT_EQ(segmented->getRectArray()[4].size.width, 16) << "the middle part";
}

TEST_F(CspriteResourceTest, PartialRequestsDecodeOnlyWhatTheyUse) {
    auto runM = Anim("run_m", 1);
    ASSERT_TRUE(PumpTo(2));
    EXPECT_EQ(journal, (Lines{"done 1 3 ok", "free 1"})) << "partial mode stays presenting";
    EXPECT_EQ(Decoded(), Lines{tex0});
    CCResCsprite* res = Res();
    EXPECT_EQ(res->GetAnimationState(), kCspriteAnimPresent);
    EXPECT_EQ(res->AnimationNames(), Lines{"run_m"});
    // run_m holds the record's name run, so it is built the plain way.
    EXPECT_EQ(test::FrameList(res->GetAnimationByName("run_m")), (Lines{"32x32", "32x32", "32x32", "32x32"}));

    auto idle2 = Anim("idle2", 2);
    EXPECT_EQ(res->GetAnimationState(), kCspriteAnimDecoding);
    ASSERT_TRUE(PumpTo(4));
    EXPECT_EQ(Decoded(), (Lines{tex0, tex1}));
    EXPECT_EQ(res->AnimationNames(), (Lines{"idle2", "run_m"})) << "the alias is an animation of its own";
    EXPECT_EQ(test::FrameList(res->GetAnimationByName("idle2")), Lines{"32x32"});

    // Asked again: answered at the next frame, never inside the request.
    journal.clear();
    auto again = Anim("run_m", 3);
    EXPECT_TRUE(journal.empty());
    Frame();
    EXPECT_EQ(journal, (Lines{"done 3 3 ok", "free 3"}));
    EXPECT_EQ(Decoded().size(), 2u);
}

TEST_F(CspriteResourceTest, RequestsSharingATextureDecodeItOnce) {
    auto run = Anim("run", 1);
    auto runM = Anim("run_m", 2);
    ASSERT_TRUE(PumpTo(4));
    EXPECT_EQ(Decoded(), Lines{tex0});
    EXPECT_EQ(Res()->AnimationNames(), (Lines{"run", "run_m"}));
    EXPECT_EQ(Res()->TextureCount(), 1u);
}

TEST_F(CspriteResourceTest, MirrorsByNameAndEmptyAnimations) {
    dir.Write("game/res/mirror.csprite", test::PackageBytes("mirror"));
    const std::string path = "/res/mirror.csprite";
    auto mir = Anim("mir", 1, path);
    auto walk = Anim("walk", 2, path);
    ASSERT_TRUE(PumpTo(4));
    CCResCsprite* res = Res(path);
    // "mir" does not hold "walk": the mirrored build.
    EXPECT_EQ(test::FrameList(res->GetAnimationByName("mir")), (Lines{"8x8 rev", "8x8 rev"}));
    EXPECT_EQ(test::FrameList(res->GetAnimationByName("walk")), (Lines{"8x8", "8x8"}));

    // No frames, no textures: built, empty, at once.
    journal.clear();
    auto empty = Anim("empty", 3, path);
    EXPECT_TRUE(journal.empty());
    Frame();
    EXPECT_EQ(journal, (Lines{"done 3 3 ok", "free 3"}));
    ASSERT_NE(res->GetAnimationByName("empty"), nullptr);
    EXPECT_EQ(res->GetAnimationByName("empty")->getFrames()->count(), 0u);
    EXPECT_EQ(Decoded().size(), 1u) << "texture 1 was never asked for";

    // A name the package lacks is dropped; its caller hears back all the same.
    journal.clear();
    auto nothing = Anim("nothing", 4, path);
    Frame();
    EXPECT_EQ(journal, (Lines{"done 4 3 ok", "free 4"}));
    EXPECT_EQ(res->GetAnimationByName("nothing"), nullptr);
}

TEST_F(CspriteResourceTest, OverlappingDecodesAllEndWithTheResource) {
    // The worker is held, so the first decode cannot be handed out before
    // the second request joins it.
    HoldDecodes();
    auto run = Anim("run", 1);
    ASSERT_TRUE(Pump([&] { return Res()->DecodesInFlight() == 1; }));
    auto idle = Anim("idle", 2);
    ASSERT_EQ(Res()->DecodesInFlight(), 2u);
    // The users let go and the manager ends: both requests are aborted, and
    // the decoder's hand-outs reach nothing that is gone.
    run.reset();
    idle.reset();
    manager->release();
    manager = nullptr;
    EXPECT_EQ(journal, (Lines{"free 1", "free 2"}));
    ReleaseDecodes();
    EXPECT_TRUE(Pump([&] { return decoder->PendingCount() == 0; }));
    EXPECT_EQ(journal, (Lines{"free 1", "free 2"}));
}

TEST_F(CspriteResourceTest, AnimationsNobodyHoldsGoAfterTheDelay) {
    auto runM = Anim("run_m", 1);
    auto idle = Anim("idle", 2);
    ASSERT_TRUE(PumpTo(4));
    CCResCsprite* res = Res();
    ASSERT_EQ(res->TextureCount(), 2u);

    now = 10000;
    runM.reset();
    now = 15000;
    Frame();
    EXPECT_NE(res->GetAnimationByName("run_m"), nullptr) << "due at exactly now: waits a frame";
    now = 15001;
    Frame();
    EXPECT_EQ(res->GetAnimationByName("run_m"), nullptr);
    EXPECT_EQ(res->TextureCount(), 1u) << "its texture went with it";
    EXPECT_NE(res->GetAnimationByName("idle"), nullptr);

    // Let go, then taken again before the delay ran out: it stays.
    now = 20000;
    idle.reset();
    now = 22000;
    auto again = Anim("idle", 3);
    Frame();
    now = 25001;
    Frame();
    EXPECT_NE(res->GetAnimationByName("idle"), nullptr);
    EXPECT_EQ(res->TextureCount(), 1u);
}

TEST_F(CspriteResourceTest, LoadersCancelAndTheWholeFileNeedsNoRelease) {
    {
        auto early = Anim("run", 1, "/res/other.csprite");
        CCResCspriteLoader whole("/res/third.csprite", Listener(2), 0xFFDF);
    }
    EXPECT_EQ(journal, (Lines{"free 2", "free 1"})) << "cancelled before their loads ended: no completion";

    journal.clear();
    auto whole = Anim("default", 3);
    ASSERT_TRUE(PumpTo(2));
    EXPECT_EQ(journal, (Lines{"done 3 4 ok", "free 3"}));
    whole.reset();
    EXPECT_EQ(manager->AnimationQueueSizeForTest(), 0u);
}

TEST_F(CspriteResourceTest, APlainImageIsOneAnimationMain) {
    std::string png;
    {
        std::vector<uint8_t> rgba(6 * 4 * 4, 255), bytes;
        ASSERT_TRUE(EncodePng(rgba.data(), 6, 4, true, &bytes));
        png.assign(bytes.begin(), bytes.end());
    }
    dir.Write("game/res/plain.png", png);
    CCResCspriteLoader loader("/res/plain.png", Listener(1), 0xFFE1);
    ASSERT_TRUE(PumpTo(2));
    CCResCsprite* res = Res("/res/plain.png");
    EXPECT_EQ(journal, (Lines{"done 1 4 ok", "free 1"}));
    EXPECT_EQ(res->AnimationNames(), Lines{"main"});
    CCAnimation* main = res->GetAnimationByName("main");
    EXPECT_FLOAT_EQ(main->getDelayPerUnit(), 1.0f);
    EXPECT_EQ(test::FrameList(main), Lines{"6x4"});
    EXPECT_DOUBLE_EQ(main->getAnimFrameByIndex(0)->getSpriteFrame()->getResScale(), 1.0);
    EXPECT_EQ(res->GetFirstTexture2D()->getTextureName(), "/res/plain.png0");
}

// A blend image ("_a.png") is data: its texture keeps straight channels and
// 8 bits each whatever a script set as the default alpha format, while any
// other PNG with alpha follows the default and is premultiplied.
TEST_F(CspriteResourceTest, BlendImagesKeepStraightEightBitChannels) {
    std::string png;
    {
        std::vector<uint8_t> rgba = {200, 100, 50, 64, 10, 20, 30, 255}, bytes;
        ASSERT_TRUE(EncodePng(rgba.data(), 2, 1, true, &bytes));
        png.assign(bytes.begin(), bytes.end());
    }
    const CCTexture2DPixelFormat before = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA4444);
    struct Case {
        const char* path;
        CCTexture2DPixelFormat format;
        bool premultiplied;
    };
    const Case cases[] = {
        {"/res/.city010312_a.png", kCCTexture2DPixelFormat_RGBA8888, false},
        {"/res/city010312.png", kCCTexture2DPixelFormat_RGBA4444, true},
        {"/res/city_a.png.png", kCCTexture2DPixelFormat_RGBA4444, true},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        dir.Write(std::string("game") + c.path, png);
        journal.clear();
        CCResCspriteLoader loader(c.path, Listener(++id), 0xFFE1);
        ASSERT_TRUE(PumpTo(2));
        CCTexture2D* texture = Res(c.path)->GetFirstTexture2D();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        EXPECT_EQ(texture->hasPremultipliedAlpha(), c.premultiplied);
        // A sprite showing it blends by the texture's own flag.
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getBlendFunc().src, c.premultiplied ? GLenum(GL_ONE) : GLenum(GL_SRC_ALPHA));
    }
    CCTexture2D::setDefaultAlphaPixelFormat(before);
}

TEST_F(CspriteResourceTest, BadInputEndsInOneFailedCompletion) {
    const std::string heroBytes = test::HeroBytes();
    std::string png;
    {
        std::vector<uint8_t> rgba(4 * 4 * 4, 255), bytes;
        ASSERT_TRUE(EncodePng(rgba.data(), 4, 4, true, &bytes));
        png.assign(bytes.begin(), bytes.end());
    }
    // The hero with its last picture cut short: the tables hold, the data
    // runs past the end.
    const std::string cut = heroBytes.substr(0, heroBytes.size() - 40);
    struct Case {
        const char* file;
        std::string bytes;  // none: missing
        const char* logged;
    };
    const Case cases[] = {
        {"HERO.PNG", png, "not an image or csprite file"},
        {"hero.bin", heroBytes, "not an image or csprite file"},
        {"missing.csprite", "", nullptr},
        {"header.csprite", heroBytes.substr(0, 100), "refused csprite file"},
        {"cut.csprite", cut, "refused csprite file"},
        {"empty.csprite", std::string(), nullptr},
        {"wide.csprite", test::PackageBytes("wide"), "Csprite decode is not all suc! name is [/res/wide.csprite]"},
        {"garbage.png", "not a picture", "Csprite decode is not all suc!"},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string("/res/") + c.file;
        if (std::string(c.file) != "missing.csprite") dir.Write(std::string("game/res/") + c.file, c.bytes);
        journal.clear();
        log.Clear();
        ++id;
        CCResCspriteLoader loader(path, Listener(id), 0xFFDF);
        ASSERT_TRUE(PumpTo(2));
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_EQ(journal, (Lines{"done " + std::to_string(id) + " 5 failed", "free " + std::to_string(id)}));
        CCResCsprite* res = Res(path);
        ASSERT_NE(res, nullptr);
        EXPECT_FALSE(res->IsOk());
        EXPECT_EQ(res->GetFirstAnimation(), nullptr);
        EXPECT_EQ(res->TextureCount(), 0u);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
    // A later request of a failed resource hears back at the next frame.
    journal.clear();
    auto late = Anim("run", 99, "/res/HERO.PNG");
    EXPECT_TRUE(journal.empty());
    Frame();
    EXPECT_EQ(journal, (Lines{"done 99 5 failed", "free 99"}));
}

}  // namespace
}  // namespace kite
