// The image-set loader through the real resource service, texture decoder
// and csprite manager over loose files (the XML stored deflated, as the
// service inflates every ".xml"): the frames it registers and their order,
// the one outcome a caller hears on success and on each failure, and
// loaders let go while their XML or their image is on its way, or from
// inside their own callback. Callbacks write one journal, "<id> <call>".
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kite/common/DataDeflate.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "kite/sprite_nodes/CCSpriteFrameLoader.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"
#include "tests/kite/sprite_nodes/csprite_fixture.h"

namespace kite {
namespace {

using test::Lines;

std::string Deflated(const std::string& plain) {
    std::string packed(plain.size() + 64, '\0');
    const int length = DataDeflate::Deflate(&packed[0], static_cast<unsigned int>(packed.size()), plain.data(),
                                            static_cast<unsigned int>(plain.size()));
    EXPECT_GT(length, 0);
    packed.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return packed;
}

std::string Png(uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 77);
    std::vector<uint8_t> png;
    EXPECT_TRUE(EncodePng(rgba.data(), width, height, true, &png));
    return std::string(png.begin(), png.end());
}

void ExpectRect(const CCRect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

// Images b before a, a repeated "a", an image frame with and one without an
// inner rectangle.
const char kSet[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Imageset Name="S" Imagefile="res/ui/s.png">
  <Image Name="b" XPos="16" YPos="0" Width="8" Height="4"/>
  <Image Name="a" XPos="0" YPos="0" Width="16" Height="8"/>
  <Image Name="a" XPos="1" YPos="1" Width="1" Height="1"/>
  <ImageFrame Name="f" XPos="0" YPos="8" Width="12" Height="6" InnerRect="{{2,2},{8,2}}"/>
  <ImageFrame Name="g" XPos="4" YPos="8" Width="4" Height="4"/>
  <Other Name="x"/>
</Imageset>
)";

class Callback final : public ISpriteFrameLoadCallBack {
public:
    Callback(Lines* journal, int id, std::function<void()> then = {})
        : m_journal(journal), m_id(std::to_string(id)), m_then(std::move(then)) {}
    void OnSpriteFrameLoadFinish(bool success) override {
        m_journal->push_back(m_id + (success ? " finish true" : " finish false"));
        if (m_then) m_then();
    }
    void OnSpriteFrameTextureFinish(CCTexture2D* texture) override {
        m_journal->push_back(m_id + " texture");
        texture_ = texture;
        if (m_then) m_then();
    }
    void Free() override {
        m_journal->push_back(m_id + " free");
        delete this;
    }
    static inline CCTexture2D* texture_ = nullptr;

private:
    Lines* m_journal;
    std::string m_id;
    std::function<void()> m_then;
};

class ImageSetLoader : public test::CspriteTest {
protected:
    void SetUp() override {
        CspriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dir.Write("game/res/ui/set.xml", Deflated(kSet));
        dir.Write("game/res/ui/s.png", Png(32, 16));
        Callback::texture_ = nullptr;
    }
    void TearDown() override {
        for (CCSpriteFrameLoader* loader : held) loader->release();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        CspriteTest::TearDown();
    }
    // A loader of the file, kept until the test ends.
    CCSpriteFrameLoader* Load(int id, const std::string& file, bool batch = false, std::function<void()> then = {}) {
        CCSpriteFrameLoader* loader = CCSpriteFrameLoader::create(file.c_str(), new Callback(&journal, id, then), batch);
        loader->retain();
        held.push_back(loader);
        return loader;
    }
    void Let(CCSpriteFrameLoader* loader) {
        for (auto it = held.begin(); it != held.end(); ++it)
            if (*it == loader) {
                held.erase(it);
                break;
            }
        loader->release();
    }
    static CCSpriteFrame* Cached(const char* name) {
        return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    }
    static unsigned int FrameCount() { return CCSpriteFrameCache::sharedSpriteFrameCache()->frameCount(); }

    std::vector<CCSpriteFrameLoader*> held;
};

TEST_F(ImageSetLoader, RegistersEachImageOnceUnderTheSetsName) {
    CCSpriteFrameLoader* loader = Load(1, "/res/ui/set.xml");
    ASSERT_TRUE(PumpTo(1));
    EXPECT_EQ(journal, Lines({"1 finish true"}));
    EXPECT_EQ(loader->getImageSetName(), "S");
    ASSERT_EQ(loader->getImages().size(), 4u);
    EXPECT_EQ(loader->getImages().begin()->first, "a") << "registered in the byte order of the names";

    EXPECT_EQ(FrameCount(), 4u);
    CCSpriteFrame* a = Cached("set:S image:a");
    CCSpriteFrame* b = Cached("set:S image:b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ExpectRect(a->getRect(), 0, 0, 16, 8);
    ExpectRect(b->getRect(), 16, 0, 8, 4);
    ASSERT_NE(a->getTexture(), nullptr);
    EXPECT_EQ(a->getTexture()->getPixelsWide(), 32u);
    EXPECT_EQ(b->getTexture(), a->getTexture());
    ExpectRect(Cached("set:S image:f")->getInnerRect(), 2, 2, 8, 2);
    ExpectRect(Cached("set:S image:f")->getRect(), 0, 8, 12, 6);
    ExpectRect(Cached("set:S image:g")->getInnerRect(), 0, 0, 0, 0);
    EXPECT_EQ(Cached("set:S image:x"), nullptr);

    Let(loader);
    EXPECT_EQ(journal, Lines({"1 finish true", "1 free"}));
}

TEST_F(ImageSetLoader, WithTheBatchFlagTheCallerGetsTheTexture) {
    Load(1, "/res/ui/set.xml", true);
    ASSERT_TRUE(PumpTo(1));
    EXPECT_EQ(journal, Lines({"1 texture"}));
    ASSERT_NE(Cached("set:S image:a"), nullptr);
    EXPECT_EQ(Callback::texture_, Cached("set:S image:a")->getTexture());
}

// Every failure: one "finish false", no frame, and nothing asked of the
// image step when an earlier step failed.
TEST_F(ImageSetLoader, EachFailureIsToldOnceAndRegistersNothing) {
    struct Case {
        const char* name;
        std::string stored;  // at game/res/ui/case.xml; empty: no file
        bool beforeImage;
        const char* logged;
    };
    const Case cases[] = {
        {"no XML file", "", true, "/res/ui/case.xml could not be read (result 1)"},
        {"XML stored without compression", "<Imageset Name=\"S\" Imagefile=\"res/ui/s.png\"/>", true,
         "could not be read"},
        {"no Imageset element: no image file", Deflated("<Set><Image Name=\"a\" Width=\"4\" Height=\"4\"/></Set>"),
         true, "names no image file"},
        {"truncated XML", Deflated(std::string(kSet).substr(0, 160)), true, "is not well-formed XML"},
        {"not XML", Deflated("Imageset Name=S"), true, "is not well-formed XML"},
        {"a missing image file",
         Deflated("<Imageset Name=\"S\" Imagefile=\"res/ui/none.png\"><Image Name=\"a\"/></Imageset>"), false,
         "the image res/ui/none.png of /res/ui/case.xml gave no texture"},
        {"an image file that is no picture",
         Deflated("<Imageset Name=\"S\" Imagefile=\"res/ui/junk.png\"><Image Name=\"a\"/></Imageset>"), false,
         "gave no texture"},
    };
    dir.Write("game/res/ui/junk.png", "not a picture");
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        if (!c.stored.empty()) dir.Write("game/res/ui/case.xml", c.stored);
        const size_t decodes = Decoded().size();
        log.Clear();
        journal.clear();
        CCSpriteFrameLoader* loader = Load(id, "/res/ui/case.xml");
        ASSERT_TRUE(PumpTo(1));
        // A few more frames: nothing else may come.
        for (int i = 0; i < 5; ++i) Frame();
        EXPECT_EQ(journal, Lines({std::to_string(id) + " finish false"}));
        EXPECT_EQ(FrameCount(), 0u);
        if (c.beforeImage) {
            EXPECT_EQ(Decoded().size(), decodes) << "no image load";
        }
        EXPECT_TRUE(log.Contains(c.logged));
        Let(loader);
        std::remove((dir / "game/res/ui/case.xml").c_str());
    }
}

TEST_F(ImageSetLoader, AStepStartedTwiceIsToldOnce) {
    CCSpriteFrameLoader* twice = Load(1, "/res/ui/set.xml");
    twice->startLoadSpriteFrameFile();
    EXPECT_EQ(journal, Lines({"1 finish false"}));
    // The first request still arrives: the loader has spoken and stays
    // silent. A second loader of the same file shows it went through.
    Load(2, "/res/ui/set.xml");
    ASSERT_TRUE(PumpTo(2));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(journal, Lines({"1 finish false", "2 finish true"}));
    EXPECT_TRUE(twice->getImages().empty()) << "the XML that came late was not read";
}

// Let go early, a loader hears nothing but Free, and nothing it started
// touches it later; a loader of the same file beside it sees the loads
// through.
TEST_F(ImageSetLoader, ALoaderLetGoMidLoadGetsOnlyFree) {
    CCSpriteFrameLoader* early = Load(1, "/res/ui/set.xml");
    Load(2, "/res/ui/set.xml");
    Let(early);  // its XML is on its way
    ASSERT_TRUE(PumpTo(2));
    EXPECT_EQ(journal, Lines({"1 free", "2 finish true"}));

    // Now with the image on its way: the decoder holds it until the loader
    // has gone.
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCTextureCache::purgeSharedTextureCache();
    dir.Write("game/res/ui/other.xml", Deflated(std::string(kSet).replace(std::string(kSet).find("s.png"), 5, "t.png")));
    dir.Write("game/res/ui/t.png", Png(8, 8));
    journal.clear();
    HoldDecodes();
    CCSpriteFrameLoader* waiting = Load(3, "/res/ui/other.xml");
    Load(4, "/res/ui/other.xml");
    ASSERT_TRUE(Pump([&] {
        for (const std::string& name : Decoded())
            if (name.find("t.png") != std::string::npos) return true;
        return false;
    }));
    Let(waiting);
    ReleaseDecodes();
    ASSERT_TRUE(PumpTo(2));
    EXPECT_EQ(journal, Lines({"3 free", "4 finish true"}));
    EXPECT_NE(Cached("set:S image:a"), nullptr);
}

TEST_F(ImageSetLoader, ACallbackMayLetItsLoaderGo) {
    CCSpriteFrameLoader* loader = nullptr;
    loader = Load(1, "/res/ui/set.xml", false, [&] { Let(loader); });
    ASSERT_TRUE(PumpTo(2));
    EXPECT_EQ(journal, Lines({"1 finish true", "1 free"})) << "Free comes once the callback has returned";

    journal.clear();
    CCSpriteFrameLoader* failing = nullptr;
    failing = Load(2, "/res/ui/none.xml", false, [&] { Let(failing); });
    ASSERT_TRUE(PumpTo(2));
    EXPECT_EQ(journal, Lines({"2 finish false", "2 free"}));
}

}  // namespace
}  // namespace kite
