// The animation cache: animation property lists of both formats resolving
// their frames through the sprite frame cache (sheets named by the list
// loaded first), and the synchronous csprite reader over packages that
// kite_csprite writes: the names it registers, the frame geometry it reads,
// pictures no texture can be made of, and files cut short, misnamed,
// pointing past their tables or mutated byte by byte, which must register
// nothing and report the file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCString.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "tests/kite/sprite_nodes/frame_cache_fixture.h"

namespace kite {
namespace {

using test::Dict;
using test::Key;
using test::Str;

// The warning the reader logs when a frame has no original size; tests look for it as a substring,
// so it must match the logged text exactly.
const char kNoOriginalSize[] =
    "kite: WARNING: originalWidth/Height not found on the CCSpriteFrame. AnchorPoint won't work as expected. "
    "Regenrate the .plist";

// Reads a whole file as bytes; a file that cannot be opened records a non-fatal failure naming the
// path and gives an empty string, so the test carries on.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Loads a package by bare name from the KITE_SPRITE_DATA directory, e.g. "framecache_flat" reads
// KITE_SPRITE_DATA/framecache_flat.csprite.
std::string Package(const std::string& name) { return FileBytes(std::string(KITE_SPRITE_DATA) + "/" + name + ".csprite"); }

// Reads four bytes at `at` in host byte order; memcpy avoids an unaligned load. The caller must
// keep at + 4 within the bytes.
uint32_t U32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
// Overwrite two or four bytes in place in host byte order; nothing grows the string, so at plus
// the width must already be inside it.
void PutU32(std::string* bytes, size_t at, uint32_t v) { std::memcpy(&(*bytes)[at], &v, 4); }
void PutU16(std::string* bytes, size_t at, uint16_t v) { std::memcpy(&(*bytes)[at], &v, 2); }

// An animation list entry of format 1 or 2 (frames given as their body).
std::string V1(const std::string& name, const std::vector<std::string>& frames, const char* delay = "0.25") {
    // The delay is passed as text and defaults to "0.25", the delay per unit the format-one cases
    // expect back.
    return Key(name) + Dict(Key("frames") + test::Array(frames) + Key("delay") + "<real>" + delay + "</real>");
}
// The notification key and its dictionary are written only when `notification` is not empty, so an
// empty string gives a frame with no user info.
std::string V2Frame(const std::string& frame, const char* units, const std::string& notification = "") {
    return Dict(Key("spriteframe") + Str(frame) + Key("delayUnits") + "<real>" + units + "</real>" +
                (notification.empty() ? "" : Key("notification") + Dict(notification)));
}
// Every format-two entry has a delay per unit of 0.5; `more` is appended raw inside the entry's
// dictionary, for keys such as loops or restoreOriginalFrame.
std::string V2(const std::string& name, const std::string& frames, const std::string& more = "") {
    return Key(name) + Dict(Key("frames") + "<array>" + frames + "</array>" + Key("delayPerUnit") + "<real>0.5</real>" +
                            more);
}
// With no sheets given, the spritesheets array is written empty rather than left out.
std::string Properties(int format, const std::vector<std::string>& sheets = {}) {
    return Key("properties") +
           Dict(Key("format") + "<integer>" + std::to_string(format) + "</integer>" + Key("spritesheets") +
                test::Array(sheets));
}

// Adds list-writing and cache-inspection helpers on top of the frame-cache fixture's directory,
// log and caches.
class AnimationCacheTest : public test::FrameCacheTest {
protected:
    // Frames f1 and f2 in the frame cache.
    void AddFrames() {
        // Both frames share one 8x8 texture: f1 is its top-left 4x4 and f2 the 4x4 at 4,4. Tests
        // compare animation frames to these by pointer.
        dir.Write("tex.png", test::Png(8, 8));
        CCTexture2D* texture = textures()->addImage((dir / "tex.png").c_str());
        frames()->addSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 4, 4)), "f1");
        frames()->addSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRect(4, 4, 4, 4)), "f2");
    }
    // Loads the list written from `body`.
    void Load(const std::string& body) {
        // Each call overwrites the same anim.plist, so a table of cases can load one body after
        // another.
        dir.Write("anim.plist", test::Plist(body));
        animations()->addAnimationsWithFile("anim.plist");
    }
    // Registers nothing of its own: what the caches hold.
    std::string Held() {
        // Compared as a whole string, e.g. "0 frames, 0 animations, 0 textures", so both the
        // counts and the wording must match.
        return std::to_string(frames()->frameCount()) + " frames, " + std::to_string(animations()->animationCount()) +
               " animations, " + std::to_string(textures()->count()) + " textures";
    }
    // Empties the animation, frame and texture caches so the next run's Held() counts only what
    // that run registered.
    void Reset() {
        CCAnimationCache::purgeSharedAnimationCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        textures()->removeAllTextures();
    }
};

using AnimationCachePlist = AnimationCacheTest;

// walk lists f1 (1 unit), the unknown "nope" (9 units) and f2 (3 units); only the known frames are
// kept, so its total is 1 + 3 = 4 units. looped gives loops 4 and restoreOriginalFrame as the text
// "0"; ghost has only an unknown frame.
TEST_F(AnimationCachePlist, FormatTwoEntries) {
    AddFrames();
    Load(Properties(2) + Key("animations") +
         Dict(V2("walk", V2Frame("f1", "1") + V2Frame("nope", "9") + V2Frame("f2", "3", Key("hit") + Str("yes")),
                 Key("restoreOriginalFrame") + "<true/>") +
              V2("looped", V2Frame("f1", "1"), Key("loops") + "<integer>4</integer>" +
                                                   Key("restoreOriginalFrame") + Str("0")) +
              V2("ghost", V2Frame("nope", "1"))));
    CCAnimation* walk = animations()->animationByName("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->getLoops(), 0u) << "no loops key";
    EXPECT_TRUE(walk->getRestoreOriginalFrame());
    ASSERT_EQ(walk->getFrames()->count(), 2u) << "the unknown frame is left out";
    EXPECT_EQ(walk->getAnimFrameByIndex(0)->getSpriteFrame(), frames()->spriteFrameByName("f1"));
    EXPECT_FLOAT_EQ(walk->getTotalDelayUnits(), 4);
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.5f);
    // Index 1 is f2 once "nope" is dropped; its notification dictionary becomes the frame's user
    // info.
    ASSERT_NE(walk->getAnimFrameByIndex(1)->getUserInfo(), nullptr);
    EXPECT_STREQ(walk->getAnimFrameByIndex(1)->getUserInfo()->valueForKey("hit")->getCString(), "yes");

    CCAnimation* looped = animations()->animationByName("looped");
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(looped->getLoops(), 4u);
    EXPECT_FALSE(looped->getRestoreOriginalFrame()) << "the text 0 is false";
    CCAnimation* ghost = animations()->animationByName("ghost");
    ASSERT_NE(ghost, nullptr) << "every frame unknown still gives an animation";
    EXPECT_EQ(ghost->getFrames()->count(), 0u);
}

// Each case is loaded into the same file, checked, then purged. Format-one animations are expected
// with loops 1 and the 0.25 delay V1 writes; unlike format two, a format-one entry whose frames
// are all unknown adds no animation.
TEST_F(AnimationCachePlist, FormatOneEntriesAndTheFormatRule) {
    struct Case {
        const char* name;
        std::string body;
        const char* added;    // null: nothing
        unsigned int frames;  // of `added`
        const char* logged;
    };
    // First case: f2, nope, f1 keep two frames. Last case: "bare" has no frames and "text" is not
    // a dictionary; both are skipped while "run" is still added.
    const Case cases[] = {
        {"no properties: format 1", Key("animations") + Dict(V1("run", {"f2", "nope", "f1"})), "run", 2, nullptr},
        {"format 1 given", Properties(1) + Key("animations") + Dict(V1("run", {"f1"})), "run", 1, nullptr},
        {"format 1, every frame unknown", Key("animations") + Dict(V1("run", {"nope", "none"})), nullptr, 0,
         "none of the frames of the animation run"},
        {"properties without a format", Key("properties") + Dict("") + Key("animations") + Dict(V1("run", {"f1"})),
         nullptr, 0, "assertion failed:(false) Invalid animation format"},
        {"properties of the wrong type", Key("properties") + Str("2") + Key("animations") + Dict(V1("run", {"f1"})),
         nullptr, 0, "Invalid animation format"},
        {"format 3", Properties(3) + Key("animations") + Dict(V2("run", V2Frame("f1", "1"))), nullptr, 0,
         "Invalid animation format"},
        {"animations of the wrong type", Key("animations") + test::Array({"run"}), nullptr, 0,
         "no \"animations\" dictionary"},
        {"an entry without frames, one of the wrong type",
         Key("animations") + Dict(Key("bare") + Dict("") + Key("text") + Str("x") + V1("run", {"f1"})), "run", 1,
         "the animation bare has no frame list"},
    };
    AddFrames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so that Contains sees only the lines from this case's load.
        log.Clear();
        Load(c.body);
        if (c.added) {
            EXPECT_EQ(animations()->animationCount(), 1u);
            CCAnimation* a = animations()->animationByName(c.added);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->getFrames()->count(), c.frames);
            EXPECT_EQ(a->getLoops(), 1u);
            EXPECT_FLOAT_EQ(a->getDelayPerUnit(), 0.25f);
        } else {
            EXPECT_EQ(animations()->animationCount(), 0u);
        }
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
        // Purging only the animation cache leaves f1 and f2 in place for the next case.
        CCAnimationCache::purgeSharedAnimationCache();
    }
}

// a.plist puts s1 at 0,0 and b.plist puts it at 2,2. The sheets load in list order, so s1 resolves
// to a's frame (origin.x 0), s2 comes only from b, and b still counts as loaded.
TEST_F(AnimationCachePlist, SheetsNamedByTheListLoadFirstInOrder) {
    dir.Write("a.plist", test::Sheet(2, test::Entry2("s1", "{{0,0},{2,2}}")));
    dir.Write("a.png", test::Png(4, 4));
    // The second sheet's "s1" is skipped: the first sheet's frame is cached.
    dir.Write("b.plist", test::Sheet(2, test::Entry2("s1", "{{2,2},{2,2}}") + test::Entry2("s2", "{{0,2},{2,2}}")));
    dir.Write("b.png", test::Png(4, 4));
    Load(Properties(1, {"a.plist", "b.plist"}) + Key("animations") + Dict(V1("both", {"s1", "s2"})));
    CCAnimation* both = animations()->animationByName("both");
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->getFrames()->count(), 2u);
    EXPECT_FLOAT_EQ(both->getAnimFrameByIndex(0)->getSpriteFrame()->getRectInPixels().origin.x, 0);
    EXPECT_TRUE(frames()->isFileLoaded("b.plist"));
}

// A second add under the same name replaces the first; removing a null name must return without
// effect; a missing list logs the failed assertion and adds nothing.
TEST_F(AnimationCachePlist, AddAnimationReplacesAndAnUnreadableListAddsNothing) {
    CCAnimation* first = CCAnimation::create();
    CCAnimation* second = CCAnimation::create();
    animations()->addAnimation(first, "a");
    animations()->addAnimation(second, "a");
    EXPECT_EQ(animations()->animationByName("a"), second);
    animations()->removeAnimationByName("a");
    EXPECT_EQ(animations()->animationByName("a"), nullptr);
    animations()->removeAnimationByName(nullptr);

    animations()->addAnimationsWithFile("missing.plist");
    EXPECT_TRUE(log.Contains("assertion failed:(dict) CCAnimationCache: File could not be found"));
    EXPECT_EQ(animations()->animationCount(), 0u);
}

using AnimationCacheCsprite = AnimationCacheTest;

TEST_F(AnimationCacheCsprite, TheHeroUnderTheNameItWasGiven) {
    dir.Write("h.csprite", FileBytes(KITE_HERO_CSPRITE));
    animations()->addAnimationsWithCSpriteFile("h.csprite");

    CCTexture2D* t0 = textures()->textureForKey("h.csprite@0.png");
    CCTexture2D* t1 = textures()->textureForKey("h.csprite@1.png");
    ASSERT_NE(t0, nullptr) << "a picture without an alpha picture is decoded alone";
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t0->getPixelsWide(), 64u);
    EXPECT_EQ(t1->getPixelsWide(), 32u);

    CCAnimation* run = animations()->animationByName("h.csprite@run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->getLoops(), 2u);
    EXPECT_FLOAT_EQ(run->getTotalDelayUnits(), 4);
    EXPECT_FLOAT_EQ(run->getDelayPerUnit(), 0.1f);
    EXPECT_TRUE(run->getRestoreOriginalFrame());
    EXPECT_EQ(run->getLoopType(), 0);
    // Each of run's four frames is the frame cache's own object, lies on texture 0 and is not
    // rotated.
    for (int j = 0; j < 4; ++j) {
        const std::string name = "h.csprite@run@" + std::to_string(j);
        SCOPED_TRACE(name);
        CCSpriteFrame* frame = frames()->spriteFrameByName(name.c_str());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(run->getAnimFrameByIndex(j)->getSpriteFrame(), frame);
        EXPECT_EQ(frame->getTexture(), t0);
        EXPECT_FALSE(frame->isRotated());
    }
    // The first frame: px 0,0,32,32, offset 1.5,3.7 (y truncated), orig 34,36.
    CCSpriteFrame* first = frames()->spriteFrameByName("h.csprite@run@0");
    test::ExpectRect(first->getRectInPixels(), 0, 0, 32, 32);
    EXPECT_FLOAT_EQ(first->getOffsetInPixels().x, 1.5f);
    EXPECT_FLOAT_EQ(first->getOffsetInPixels().y, 3);
    EXPECT_FLOAT_EQ(first->getOriginalSizeInPixels().width, 34);
    EXPECT_FLOAT_EQ(first->getOriginalSizeInPixels().height, 36);
    test::ExpectRect(frames()->spriteFrameByName("h.csprite@run@3")->getRectInPixels(), 32, 32, 32, 32);

    CCAnimation* idle = animations()->animationByName("h.csprite@idle");
    ASSERT_NE(idle, nullptr);
    EXPECT_FLOAT_EQ(idle->getDelayPerUnit(), 0.25f);
    EXPECT_EQ(frames()->spriteFrameByName("h.csprite@idle@0")->getTexture(), t1);

    // Mirrors and aliases are the csprite resource's: nothing of them here.
    EXPECT_EQ(animations()->animationByName("h.csprite@run_m"), nullptr);
    EXPECT_EQ(animations()->animationByName("h.csprite@idle2"), nullptr);
    // 5 frames are run's 4 plus idle's 1; the mirror and the alias add none.
    EXPECT_EQ(Held(), "5 frames, 2 animations, 2 textures");
    EXPECT_FALSE(log.Contains(kNoOriginalSize));
}

// neg's frame offset y comes out as -1, cut toward zero. flat has no original-size fields, so
// loading it logs the warning yet still registers its frame.
TEST_F(AnimationCacheCsprite, OriginalSizesFromTheirOwnFields) {
    dir.Write("neg.csprite", Package("framecache_negative"));
    dir.Write("flat.csprite", Package("framecache_flat"));
    animations()->addAnimationsWithCSpriteFile("neg.csprite");
    EXPECT_FALSE(log.Contains(kNoOriginalSize));
    CCSpriteFrame* neg = frames()->spriteFrameByName("neg.csprite@neg@0");
    ASSERT_NE(neg, nullptr);
    EXPECT_FLOAT_EQ(neg->getOriginalSizeInPixels().width, 30);
    EXPECT_FLOAT_EQ(neg->getOriginalSizeInPixels().height, 40);
    test::ExpectRect(neg->getRectInPixels(), 8, 0, 8, 8);
    EXPECT_FLOAT_EQ(neg->getOffsetInPixels().x, 0.5f);
    EXPECT_FLOAT_EQ(neg->getOffsetInPixels().y, -1) << "truncated toward zero";
    EXPECT_FLOAT_EQ(animations()->animationByName("neg.csprite@neg")->getDelayPerUnit(), 0.05f);

    animations()->addAnimationsWithCSpriteFile("flat.csprite");
    EXPECT_TRUE(log.Contains(kNoOriginalSize));
    EXPECT_NE(frames()->spriteFrameByName("flat.csprite@flat@0"), nullptr);
}

// The frames on texture 1 are dropped: kept keeps its one frame on texture 0, and lost, left
// empty, is not registered, giving totals of 1, 1 and 1.
TEST_F(AnimationCacheCsprite, APictureWithoutTextureCostsItsFrames) {
    dir.Write("b.csprite", Package("framecache_broken"));
    animations()->addAnimationsWithCSpriteFile("b.csprite");
    EXPECT_TRUE(log.Contains("csprite b.csprite: texture 1 could not be made"));
    EXPECT_EQ(textures()->textureForKey("b.csprite@1.png"), nullptr);
    CCAnimation* kept = animations()->animationByName("b.csprite@kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getFrames()->count(), 1u);
    EXPECT_NE(frames()->spriteFrameByName("b.csprite@kept@0"), nullptr);
    EXPECT_EQ(frames()->spriteFrameByName("b.csprite@kept@1"), nullptr);
    EXPECT_EQ(animations()->animationByName("b.csprite@lost"), nullptr) << "no frame left";
    EXPECT_EQ(Held(), "1 frames, 1 animations, 1 textures");
}

// A refused file registers nothing and says which file and why in one
// error line; a missing file only what the file layer says.
TEST_F(AnimationCacheCsprite, RefusedFilesRegisterNothing) {
    // Table and data offsets are read from the hero's own header, so the cuts and patches below
    // land inside the tables of whichever hero file the build supplies.
    const std::string hero = FileBytes(KITE_HERO_CSPRITE);
    const uint32_t spriteTable = U32(hero, 81), frameTable = U32(hero, 89);
    const uint32_t textureTable = U32(hero, 113), dataBase = U32(hero, 121);
    // `cut` keeps the first n bytes; `patched` changes a fresh copy, so every case starts from the
    // intact hero.
    auto cut = [&](size_t n) { return hero.substr(0, n); };
    auto patched = [&](auto change) {
        std::string bytes = hero;
        change(&bytes);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    // `why` is a substring the single error line must contain; "empty" has none, so only the empty
    // caches are checked.
    const Case cases[] = {
        {"empty", "", nullptr},
        {"cut in the header", cut(100), "header"},
        {"cut in the sprite table", cut(spriteTable + 164 + 20), "sprite table"},
        {"cut in the frame table", cut(frameTable + 47 * 2 + 3), "past the end"},
        {"cut in the texture table", cut(textureTable + 19 + 4), "texture table"},
        {"cut in the last picture", cut(hero.size() - 1), "image past the end"},
        {"another magic", patched([](std::string* b) { (*b)[0] = 'X'; }), "magic"},
        {"version 3", patched([](std::string* b) { PutU32(b, 4, 3); }), "version 3"},
        {"a name without terminator",
         patched([&](std::string* b) { std::memset(&(*b)[spriteTable + 164], 'n', 64); }), "no terminator"},
        {"a texture index past the count", patched([&](std::string* b) { PutU16(b, frameTable + 47 + 45, 2); }),
         "texture index 2 of 2"},
        {"a picture offset past the end", patched([&](std::string* b) { PutU32(b, textureTable + 3, 0xFFFFFF00u); }),
         "colour image past the end"},
    };
    // Checks that the data offset read from the header lies inside the file before the cases built
    // from those offsets are run.
    ASSERT_LT(dataBase, hero.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("h.csprite", c.bytes);
        log.Clear();
        animations()->addAnimationsWithCSpriteFile("h.csprite");
        EXPECT_EQ(Held(), "0 frames, 0 animations, 0 textures");
        if (c.why) {
            // A refused file must log exactly one line, at error level, naming both the file and
            // the reason.
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_EQ(log.Lines()[0].level, kLogError);
            EXPECT_NE(log.Lines()[0].text.find("h.csprite"), std::string::npos);
            EXPECT_NE(log.Lines()[0].text.find(c.why), std::string::npos) << log.Lines()[0].text;
        }
    }
    // A missing file is checked only for registering nothing; its log lines come from the file
    // layer and are not inspected.
    log.Clear();
    animations()->addAnimationsWithCSpriteFile("none.csprite");
    EXPECT_EQ(Held(), "0 frames, 0 animations, 0 textures");
}

// One changed byte anywhere: the reader either refuses the file whole or
// registers what it holds; never anything from a refused file, never a
// fault the sanitizers see.
TEST_F(AnimationCacheCsprite, SeededOneByteMutations) {
    const std::string hero = FileBytes(KITE_HERO_CSPRITE);
    // A fixed seed makes the 1000 mutations the same on every run, so a failing byte can be
    // reproduced from the reported index.
    std::mt19937 random(20240539);
    for (int i = 0; i < 1000; ++i) {
        std::string bytes = hero;
        const size_t at = random() % bytes.size();
        // XOR with a value from 1 to 255 always changes the byte, so every run really mutates the
        // file.
        bytes[at] = static_cast<char>(bytes[at] ^ (1 + random() % 255));
        dir.Write("m.csprite", bytes);
        log.Clear();
        animations()->addAnimationsWithCSpriteFile("m.csprite");
        // Only runs the reader logged as refused must have registered nothing; an accepted
        // mutation may register whatever it holds.
        if (log.Contains("refused")) {
            ASSERT_EQ(Held(), "0 frames, 0 animations, 0 textures") << "byte " << at;
        }
        // Caches are emptied after every run so that the next run's Held() starts from zero.
        Reset();
    }
}

}  // namespace
}  // namespace kite
