// The sprite frame cache over sheet property lists the test writes into a
// scratch bundle: the texture a sheet names or implies, the file read once
// until a removal forgets it, the four entry layouts read into pixel
// frames, aliases and their removal, which frames the removals take, and
// sheets with values of the wrong type. Textures are real ones on the
// suite's GL context.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kite/cocoa/CCArray.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "tests/kite/sprite_nodes/frame_cache_fixture.h"

namespace kite {
namespace {

using test::Dict;
using test::ExpectRect;
using test::Key;
using test::Str;

// The exact warning text the cache logs when a format-0 entry's original width or height reads as
// zero; the layout cases compare it byte for byte through log.Contains, so it must stay as logged.
const char kNoOriginalSize[] =
    "kite: WARNING: originalWidth/Height not found on the CCSpriteFrame. AnchorPoint won't work as expected. "
    "Regenrate the .plist";

// Wraps a number in a property-list integer element; for example, Int(-2) gives
// "<integer>-2</integer>".
std::string Int(int value) { return "<integer>" + std::to_string(value) + "</integer>"; }

// A format-0 entry.
std::string Entry0(const std::string& name, int x, int y, int w, int h, int originalWidth, int originalHeight) {
    // The offsets are the same in every entry, offsetX a real 1.5 and offsetY the integer -2, so
    // both number kinds reach the offset and every format-0 case expects {1.5, -2}; only the
    // rectangle and original size vary.
    return Key(name) + Dict(Key("x") + Int(x) + Key("y") + Int(y) + Key("width") + Int(w) + Key("height") + Int(h) +
                            Key("offsetX") + "<real>1.5</real>" + Key("offsetY") + Int(-2) + Key("originalWidth") +
                            Int(originalWidth) + Key("originalHeight") + Int(originalHeight));
}

// A format-3 entry of the given aliases.
std::string Entry3(const std::string& name, const std::vector<std::string>& aliases) {
    // The textureRect size (99 x 99) differs from spriteSize (10 x 12), so the case can show that
    // the frame takes its origin from textureRect and its size from spriteSize: rect {4, 6, 10,
    // 12}, rotated, offset {-1, 2}, original {14, 16}.
    return Key(name) + Dict(Key("textureRect") + Str("{{4,6},{99,99}}") + Key("spriteSize") + Str("{10,12}") +
                            Key("textureRotated") + "<true/>" + Key("spriteOffset") + Str("{-1,2}") +
                            Key("spriteSourceSize") + Str("{14,16}") + Key("aliases") + test::Array(aliases));
}

// Adds sheet-writing helpers to the frame-cache fixture; every file goes under the scratch bundle
// dir, and frames() and textures() are the caches under test.
class FrameCachePlist : public test::FrameCacheTest {
protected:
    // A sheet "ui/icons.plist" of frames a and b, without metadata, with
    // its image beside it.
    void WriteIcons() {
        // Frames a and b split the 16 x 8 image into two 8 x 8 halves, a at x 0 and b at x 8.
        dir.Write("ui/icons.plist",
                  test::Plist(Key("frames") + Dict(Entry0("a", 0, 0, 8, 8, 8, 8) + Entry0("b", 8, 0, 8, 8, 8, 8))));
        // The image has the sheet's own name with .png, the name a sheet without metadata falls
        // back to.
        dir.Write("ui/icons.png", test::Png(16, 8));
    }
    // Writes a PNG of the given size, 16 x 16 by default, and loads it through the texture cache
    // by its full path; callers that need it assert it is not null.
    CCTexture2D* Texture(const std::string& relative, uint32_t w = 16, uint32_t h = 16) {
        dir.Write(relative, test::Png(w, h));
        return textures()->addImage((dir / relative).c_str());
    }
};

TEST_F(FrameCachePlist, ASheetWithoutMetadataTakesItsOwnNameWithPngAndIsReadOnce) {
    WriteIcons();
    frames()->addSpriteFramesWithFile("ui/icons.plist");
    // The texture is keyed by the full scratch path, which shows the relative sheet name was
    // resolved against the bundle.
    CCTexture2D* icons = textures()->textureForKey((dir / "ui/icons.png").c_str());
    ASSERT_NE(icons, nullptr) << "the texture of the full path of ui/icons.png";
    ASSERT_NE(frames()->spriteFrameByName("a"), nullptr);
    EXPECT_EQ(frames()->spriteFrameByName("a")->getTexture(), icons);
    // Kept to check by identity, after the reload, that b is the same object.
    CCSpriteFrame* b = frames()->spriteFrameByName("b");
    EXPECT_TRUE(frames()->isFileLoaded("ui/icons.plist"));

    // The second request reads nothing: with the files gone it neither
    // reports them missing nor changes a frame.
    std::remove((dir / "ui/icons.plist").c_str());
    std::remove((dir / "ui/icons.png").c_str());
    // Cleared so that a count of zero proves the second request logged nothing, not even a missing
    // file.
    log.Clear();
    frames()->addSpriteFramesWithFile("ui/icons.plist");
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(frames()->frameCount(), 2u);

    // A removal by name forgets the file: it is read again and adds only
    // the missing frame; b stays the very frame it was.
    WriteIcons();
    CCSpriteFrame* oldA = frames()->spriteFrameByName("a");
    // Retained so the old frame stays alive; otherwise the new frame could be allocated at the
    // freed address and the inequality below could fail.
    oldA->retain();
    frames()->removeSpriteFrameByName("a");
    EXPECT_FALSE(frames()->isFileLoaded("ui/icons.plist"));
    frames()->addSpriteFramesWithFile("ui/icons.plist");
    ASSERT_NE(frames()->spriteFrameByName("a"), nullptr);
    EXPECT_NE(frames()->spriteFrameByName("a"), oldA);
    EXPECT_EQ(frames()->spriteFrameByName("b"), b);
    // Balances the retain above, so the cache and the new frame hold the only references.
    oldA->release();
}

TEST_F(FrameCachePlist, MetadataNamesTheTextureBesideTheSheet) {
    // The metadata names art/atlas.png relative to the sheet's own directory, so the cache must
    // open ui/art/atlas.png; its width of 8 tells it apart from the 4-wide fallback.
    dir.Write("ui/sheet.plist", test::Sheet(2, test::Entry2("s", "{{0,0},{4,4}}"), "art/atlas.png"));
    dir.Write("ui/art/atlas.png", test::Png(8, 8));
    dir.Write("ui/sheet.png", test::Png(4, 4));  // the fallback name: must not be taken
    frames()->addSpriteFramesWithFile("ui/sheet.plist");
    ASSERT_NE(frames()->spriteFrameByName("s"), nullptr);
    EXPECT_EQ(frames()->spriteFrameByName("s")->getTexture()->getPixelsWide(), 8u);
    EXPECT_EQ(textures()->textureForKey((dir / "ui/sheet.png").c_str()), nullptr);

    // Without its texture a sheet adds nothing and is not remembered.
    dir.Write("ui/lost.plist", test::Sheet(2, test::Entry2("t", "{{0,0},{4,4}}"), "missing.png"));
    frames()->addSpriteFramesWithFile("ui/lost.plist");
    EXPECT_EQ(frames()->spriteFrameByName("t"), nullptr);
    EXPECT_FALSE(frames()->isFileLoaded("ui/lost.plist"));
}

// Each layout's entry into the full frame initialiser, all values in
// pixels (the content scale factor is 1 here).
TEST_F(FrameCachePlist, EachLayoutReadsItsKeysInPixels) {
    // rect is x, y, width, height in pixels; warns says whether kNoOriginalSize must be logged for
    // that entry.
    struct Case {
        const char* name;
        int format;
        std::string entry;
        float rect[4];
        bool rotated;
        float offset[2];
        float original[2];
        bool warns;
    };
    // An original width of -40 is expected as 40; a zero original height keeps 0 and warns. Format
    // 1 is given rotated true yet reads unrotated. Where rotated is the string "false" and offset
    // and source size are absent, the frame is unrotated with zero offset and size.
    const Case cases[] = {
        {"format 0, negative width made absolute", 0, Entry0("f", 2, 3, 4, 5, -40, 20), {2, 3, 4, 5}, false,
         {1.5f, -2}, {40, 20}, false},
        {"format 0, no original height", 0, Entry0("f", 2, 3, 4, 5, 40, 0), {2, 3, 4, 5}, false, {1.5f, -2}, {40, 0},
         true},
        {"format 1 ignores rotated", 1,
         Key("f") + Dict(Key("frame") + Str("{{1,2},{3,4}}") + Key("offset") + Str("{5,-6}") + Key("sourceSize") +
                         Str("{7,8}") + Key("rotated") + "<true/>"),
         {1, 2, 3, 4}, false, {5, -6}, {7, 8}, false},
        {"format 2 rotated", 2,
         Key("f") + Dict(Key("frame") + Str("{{1,2},{3,4}}") + Key("offset") + Str("{5,-6}") + Key("sourceSize") +
                         Str("{7,8}") + Key("rotated") + "<true/>"),
         {1, 2, 3, 4}, true, {5, -6}, {7, 8}, false},
        {"format 2 without rotated", 2, test::Entry2("f", "{{1,2},{3,4}}"), {1, 2, 3, 4}, false, {0, 0}, {8, 8}, false},
        {"format 2, rotated as the text false", 2,
         Key("f") + Dict(Key("frame") + Str("{{1,2},{3,4}}") + Key("rotated") + Str("false")), {1, 2, 3, 4}, false,
         {0, 0}, {0, 0}, false},
        {"format 3: the origin of textureRect, the size of spriteSize", 3, Entry3("f", {}), {4, 6, 10, 12}, true,
         {-1, 2}, {14, 16}, false},
    };
    // One texture serves every case and is passed explicitly, so the sheets need neither metadata
    // nor an image file of their own.
    CCTexture2D* texture = Texture("sheet.png");
    ASSERT_NE(texture, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("case.plist", test::Sheet(c.format, c.entry));
        // Cleared for each case so that warns reflects only this case's entry.
        log.Clear();
        frames()->addSpriteFramesWithFile("case.plist", texture);
        CCSpriteFrame* f = frames()->spriteFrameByName("f");
        ASSERT_NE(f, nullptr);
        ExpectRect(f->getRectInPixels(), c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        EXPECT_EQ(f->isRotated(), c.rotated);
        EXPECT_FLOAT_EQ(f->getOffsetInPixels().x, c.offset[0]);
        EXPECT_FLOAT_EQ(f->getOffsetInPixels().y, c.offset[1]);
        EXPECT_FLOAT_EQ(f->getOriginalSizeInPixels().width, c.original[0]);
        EXPECT_FLOAT_EQ(f->getOriginalSizeInPixels().height, c.original[1]);
        EXPECT_EQ(f->getTexture(), texture);
        EXPECT_EQ(log.Contains(kNoOriginalSize), c.warns);
        EXPECT_FALSE(frames()->isFileLoaded("case.plist")) << "only the one-argument form remembers a sheet";
        // Emptied between cases because a sheet entry does not replace a cached frame of the same
        // name; without this, later cases would read the first case's f.
        frames()->removeSpriteFrames();
    }
}

TEST_F(FrameCachePlist, AliasesStandForTheirFrameUntilItIsRemoved) {
    CCTexture2D* texture = Texture("sheet.png");
    // hero takes aliases a and b, then other takes b again: the duplicate is logged and b is
    // mapped to other.
    dir.Write("aliases.plist", test::Sheet(3, Entry3("hero", {"a", "b"}) + Entry3("other", {"b"})));
    frames()->addSpriteFramesWithFile("aliases.plist", texture);
    EXPECT_TRUE(log.Contains("kite: WARNING: an alias with name b already exists"));
    EXPECT_EQ(frames()->spriteFrameByName("a"), frames()->spriteFrameByName("hero"));
    EXPECT_EQ(frames()->spriteFrameByName("b"), frames()->spriteFrameByName("other")) << "the later meaning wins";

    // Removing by the alias a removes hero, the frame it stands for.
    frames()->removeSpriteFrameByName("a");
    EXPECT_EQ(frames()->spriteFrameByName("hero"), nullptr);
    EXPECT_EQ(frames()->spriteFrameByName("a"), nullptr) << "the alias stays and finds nothing";
    EXPECT_NE(frames()->spriteFrameByName("other"), nullptr);
    // Removing by b removes other, the frame b was remapped to, which leaves the cache empty.
    frames()->removeSpriteFrameByName("b");
    EXPECT_EQ(frames()->spriteFrameByName("b"), nullptr);
    EXPECT_EQ(frames()->frameCount(), 0u);
}

TEST_F(FrameCachePlist, AddSpriteFrameReplacesAndASheetEntryDoesNot) {
    CCTexture2D* texture = Texture("sheet.png");
    // A 1 x 1 frame cached under s before the sheet, which also lists s as 4 x 4, is read.
    CCSpriteFrame* mine = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 1, 1));
    frames()->addSpriteFrame(mine, "s");
    dir.Write("s.plist", test::Sheet(2, test::Entry2("s", "{{0,0},{4,4}}") + test::Entry2("t", "{{4,0},{4,4}}")));
    frames()->addSpriteFramesWithFile("s.plist", texture);
    EXPECT_EQ(frames()->spriteFrameByName("s"), mine) << "the cached frame wins over the sheet's entry";
    ASSERT_NE(frames()->spriteFrameByName("t"), nullptr);

    CCSpriteFrame* other = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 2, 2));
    // Unlike a sheet entry, addSpriteFrame replaces the frame already cached under the name.
    frames()->addSpriteFrame(other, "s");
    EXPECT_EQ(frames()->spriteFrameByName("s"), other);
}

TEST_F(FrameCachePlist, RemovalsTakeWhatTheyName) {
    // Each sheet has no metadata, so its image has the sheet's own name: one.png holds a1 and a2,
    // two.png holds b1.
    dir.Write("one.plist", test::Sheet(2, test::Entry2("a1", "{{0,0},{4,4}}") + test::Entry2("a2", "{{4,0},{4,4}}")));
    dir.Write("one.png", test::Png(8, 8));
    dir.Write("two.plist", test::Sheet(2, test::Entry2("b1", "{{0,0},{4,4}}")));
    dir.Write("two.png", test::Png(4, 4));
    frames()->addSpriteFramesWithFile("one.plist");
    frames()->addSpriteFramesWithFile("two.plist");
    ASSERT_EQ(frames()->frameCount(), 3u);

    // Unused: only what the cache alone holds, here a1 and b1; a2 is in an
    // animation. Removing something forgets the remembered sheets.
    CCAnimationFrame* held = new CCAnimationFrame();
    // held's reference to a2 keeps it from being counted as unused, so of the three frames only a1
    // and b1 go.
    held->initWithSpriteFrame(frames()->spriteFrameByName("a2"), 1, nullptr);
    frames()->removeUnusedSpriteFrames();
    EXPECT_EQ(frames()->frameCount(), 1u);
    EXPECT_NE(frames()->spriteFrameByName("a2"), nullptr);
    EXPECT_FALSE(frames()->isFileLoaded("one.plist"));
    // Released only after the check, so a2 is in use for the whole removal.
    held->release();

    // By file: that sheet's frames, and that sheet forgotten; by texture:
    // every frame on it.
    frames()->addSpriteFramesWithFile("one.plist");
    frames()->addSpriteFramesWithFile("two.plist");
    ASSERT_EQ(frames()->frameCount(), 3u);
    // Takes a1 and a2, leaving only b1.
    frames()->removeSpriteFramesFromFile("one.plist");
    EXPECT_EQ(frames()->frameCount(), 1u);
    EXPECT_FALSE(frames()->isFileLoaded("one.plist"));
    EXPECT_TRUE(frames()->isFileLoaded("two.plist"));
    // one.plist is read again to make three frames, so the removal by texture can be seen taking
    // only b1 and leaving a1 and a2.
    frames()->addSpriteFramesWithFile("one.plist");
    frames()->removeSpriteFramesFromTexture(textures()->textureForKey((dir / "two.png").c_str()));
    EXPECT_EQ(frames()->spriteFrameByName("b1"), nullptr);
    EXPECT_EQ(frames()->frameCount(), 2u);

    // Clears every frame and also forgets every remembered sheet.
    frames()->removeSpriteFrames();
    EXPECT_EQ(frames()->frameCount(), 0u);
    EXPECT_FALSE(frames()->isFileLoaded("two.plist"));
}

// Sheets are files anyone may have edited: a value of the wrong type costs
// its entry (or the sheet), with a log line, never a crash.
TEST_F(FrameCachePlist, ValuesOfTheWrongTypeCostTheirEntry) {
    // good has a dictionary for aliases and also an array holding a dictionary; both frames are
    // still added, which gives the count of 2 in that case.
    const std::string kAliasesOfTheWrongType =
        Key("good") + Dict(Key("spriteSize") + Str("{1,1}") + Key("aliases") + Dict(Key("x") + Str("y"))) +
        Key("also") + Dict(Key("aliases") + "<array><dict/></array>");
    // frames is the count expected after the read; a null logged means the case checks no log
    // line.
    struct Case {
        const char* name;
        std::string plist;
        unsigned int frames;
        const char* logged;
    };
    // A text in place of the metadata dictionary is read as format 0. A rect text that does not
    // parse and an integer offset still give the frame. Format 7 stops the whole sheet, and a
    // property list cut short is reported as malformed.
    const Case cases[] = {
        {"frames is a text", test::Plist(Key("frames") + Str("{{0,0},{1,1}}")), 0, "no \"frames\" dictionary"},
        {"an entry is a text", test::Sheet(2, Key("bad") + Str("x") + test::Entry2("good", "{{0,0},{1,1}}")), 1,
         "the sheet entry \"bad\" is not a dictionary"},
        {"metadata is a text: format 0",
         test::Plist(Key("metadata") + Str("x") + Key("frames") + Dict(Entry0("good", 0, 0, 1, 1, 1, 1))), 1, nullptr},
        {"aliases is a dictionary, an alias is a dictionary", test::Sheet(3, kAliasesOfTheWrongType), 2, nullptr},
        {"rect texts that are not rects",
         test::Sheet(1, Key("good") + Dict(Key("frame") + Str("nonsense") + Key("offset") + "<integer>3</integer>")), 1,
         nullptr},
        {"an unknown format", test::Sheet(7, test::Entry2("good", "{{0,0},{1,1}}")), 0,
         "assertion failed:(format >=0 && format <= 3) format is not supported"},
        {"not a property list", "<plist><dict><key>frames", 0, "is malformed"},
    };
    // Passed explicitly so that no case depends on an image named after bad.plist.
    CCTexture2D* texture = Texture("sheet.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("bad.plist", c.plist);
        // Cleared so that the expected line must come from this case's read.
        log.Clear();
        frames()->addSpriteFramesWithFile("bad.plist", texture);
        EXPECT_EQ(frames()->frameCount(), c.frames);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
        // Empties the cache between cases, so each count starts from zero.
        frames()->removeSpriteFrames();
    }
}

}  // namespace
}  // namespace kite
