// The texture cache: one texture per full path, the kind taken from the
// caller's extension whatever its case, nothing cached for pictures no
// texture can be made of (a side of 16385), unused textures dropped, and the
// asynchronous path, whose every request ends exactly once on the main
// thread, with its texture or (unknown kind, failed decode) by letting its
// target go.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "kite/CCScheduler.h"
#include "kite/platform/CCImage.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"
#include "tests/support/gl_scene_test.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

std::string Png(uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 90);
    std::vector<uint8_t> png;
    EXPECT_TRUE(EncodePng(rgba.data(), width, height, true, &png));
    return std::string(png.begin(), png.end());
}

// Records the textures it is handed and when it goes.
class Target : public CCObject {
public:
    explicit Target(std::vector<std::string>* journal) : m_journal(journal) {}
    ~Target() override { m_journal->push_back("gone"); }
    void Loaded(CCObject* texture) {
        m_journal->push_back("loaded " + static_cast<CCTexture2D*>(texture)->getTextureName());
    }

private:
    std::vector<std::string>* m_journal;
};

class TextureCacheTest : public test::GLSceneTest {
protected:
    void TearDown() override {
        CCTextureCache::purgeSharedTextureCache();
        GLSceneTest::TearDown();
    }
    CCTextureCache* cache() { return CCTextureCache::sharedTextureCache(); }
    // Frames of the scheduler until `done` holds (at most 5 s).
    bool RunUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            director->getScheduler()->update(0.016f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    test::ScratchDir dir;
    // Outlives the director, whose end may let the last targets go.
    std::vector<std::string> journal;
};

TEST_F(TextureCacheTest, OneTexturePerFullPathWhateverTheExtensionsCase) {
    const std::string lower = dir.Write("a.png", Png(8, 4));
    const std::string upper = dir.Write("B.PNG", Png(4, 8));
    const std::string bare = dir.Write("c", Png(2, 2));
    CCTexture2D* a = cache()->addImage(lower.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache()->addImage(lower.c_str()), a);
    CCTexture2D* b = cache()->addImage(upper.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getPixelsWide(), 4u);
    CCTexture2D* c = cache()->addImage(bare.c_str());
    ASSERT_NE(c, nullptr) << "no extension: the decoder tells the kind by the bytes";
    EXPECT_EQ(cache()->count(), 3u);
    EXPECT_EQ(cache()->textureForKey(lower.c_str()), a);
    EXPECT_EQ(cache()->description(), "<CCTextureCache | Number of textures = 3>");

    EXPECT_EQ(cache()->addImage((dir / "missing.png").c_str()), nullptr);
    EXPECT_EQ(cache()->addImage(nullptr), nullptr);
    EXPECT_TRUE(log.Contains("TextureCache: fileimage MUST not be NULL"));
    EXPECT_EQ(cache()->count(), 3u);

    cache()->removeTextureForKey(bare.c_str());
    cache()->removeTexture(b);
    EXPECT_EQ(cache()->count(), 1u);
}

TEST_F(TextureCacheTest, APictureNoTextureCanHoldIsNeitherReturnedNorCached) {
    const std::string wide = dir.Write("wide.png", Png(16385, 1));
    EXPECT_EQ(cache()->addImage(wide.c_str()), nullptr);
    EXPECT_EQ(cache()->count(), 0u);
    CCImage image;
    ASSERT_TRUE(image.initWithImageFileThreadSafe(wide.c_str()));
    EXPECT_EQ(cache()->addUIImage(&image, "wide-key"), nullptr);
    EXPECT_EQ(cache()->addUIImage(&image, nullptr), nullptr);
    EXPECT_EQ(cache()->count(), 0u);
    EXPECT_TRUE(log.Contains("bigger than the supported"));
}

TEST_F(TextureCacheTest, UnusedTexturesGoAndKeylessImagesAreNeverCached) {
    CCTexture2D* held = cache()->addImage(dir.Write("held.png", Png(2, 2)).c_str());
    CCTexture2D* loose = cache()->addImage(dir.Write("loose.png", Png(2, 2)).c_str());
    ASSERT_NE(held, nullptr);
    ASSERT_NE(loose, nullptr);
    held->retain();
    cache()->removeUnusedTextures();
    EXPECT_EQ(cache()->count(), 1u);
    EXPECT_EQ(cache()->textureForKey((dir / "held.png").c_str()), held);
    held->release();

    CCImage image;
    ASSERT_TRUE(image.initWithImageFileThreadSafe((dir / "held.png").c_str()));
    CCTexture2D* first = cache()->addUIImage(&image, nullptr);
    CCTexture2D* second = cache()->addUIImage(&image, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(cache()->count(), 1u);
    first->release();
    second->release();
    CCTexture2D* keyed = cache()->addUIImage(&image, "ui-key");
    EXPECT_EQ(cache()->addUIImage(&image, "ui-key"), keyed);
    EXPECT_EQ(cache()->count(), 2u);
}

TEST_F(TextureCacheTest, EveryAsynchronousRequestEndsOnce) {
    const std::string good = dir.Write("good.png", Png(4, 4));
    const std::string unknown = dir.Write("notes.txt", "text");
    const std::string broken = dir.Write("broken.png", "not a png");
    struct Case {
        std::string path;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {good, {"loaded " + good, "gone"}},
        {unknown, {"gone"}},
        {broken, {"gone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        journal.clear();
        Target* target = new Target(&journal);
        cache()->addImageAsync(c.path.c_str(), target, static_cast<SEL_CallFuncO>(&Target::Loaded));
        target->release();
        EXPECT_TRUE(journal.empty()) << "nothing before a frame";
        ASSERT_TRUE(RunUntil([&] { return cache()->pendingAsyncCount() == 0; }));
        for (int i = 0; i < 3; ++i) director->getScheduler()->update(0.016f);
        EXPECT_EQ(journal, c.expected);
    }
    EXPECT_TRUE(log.Contains("CCTextureCache: cannot load " + unknown + " asynchronously"));

    // A cached file goes to its target at once.
    journal.clear();
    Target* target = new Target(&journal);
    cache()->addImageAsync(good.c_str(), target, static_cast<SEL_CallFuncO>(&Target::Loaded));
    EXPECT_EQ(journal, std::vector<std::string>{"loaded " + good});
    target->release();
}

TEST_F(TextureCacheTest, TheCachesEndWaitsForItsLoader) {
    for (int i = 0; i < 4; ++i) {
        Target* target = new Target(&journal);
        cache()->addImageAsync(dir.Write("p" + std::to_string(i) + ".png", Png(64, 64)).c_str(), target,
                               static_cast<SEL_CallFuncO>(&Target::Loaded));
        target->release();
    }
    // Ended with requests queued or decoding (the scheduler holds the cache
    // until the director's end): the thread is joined and every target let
    // go, once.
    CCTextureCache::purgeSharedTextureCache();
    director->end();
    director->mainLoop();
    director = nullptr;
    size_t gone = 0;
    for (const std::string& line : journal) gone += line == "gone";
    EXPECT_EQ(gone, 4u);
}

}  // namespace
}  // namespace kite
