// The texture atlas: quad operations on a small atlas whose quads carry
// their names in their first coordinate, the same operations with indices
// out of range (refused: quads, total and dirty flag as they were), and what
// goes to GL, counted at GL's entry points: one upload for a dirty draw,
// none for an unchanged one, an upload before a draw reaching past what was
// sent, and new GL objects and a full upload after the return to the
// foreground.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kite/support/CCNotificationCenter.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureAtlas.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_scene_test.h"

namespace kite {
namespace {

using test::GLCallCount;

// The quad is zeroed except tl.x, which holds the name's character code; a zero there marks an
// empty slot, shown as '.' by Names.
ccV3F_C4B_T2F_Quad Quad(char name) {
    ccV3F_C4B_T2F_Quad quad = {};
    quad.tl.vertices.x = static_cast<float>(name);
    return quad;
}

// The names of the quads in use, then "|" and the names of the rest.
std::string Names(CCTextureAtlas* atlas) {
    // The walk goes to capacity, not just the total, so quads left past the total after a removal
    // still show. For example, capacity 4 holding ABC gives "ABC|.", and a full atlas ends with
    // '|'.
    std::string text;
    const ccV3F_C4B_T2F_Quad* quads = atlas->getQuadsReadOnly();
    for (unsigned i = 0; i < atlas->getCapacity(); ++i) {
        if (i == atlas->getTotalQuads()) text += '|';
        const char c = static_cast<char>(quads[i].tl.vertices.x);
        text += c ? c : '.';
    }
    if (atlas->getTotalQuads() == atlas->getCapacity()) text += '|';
    return text;
}

class TextureAtlasTest : public test::GLSceneTest {
protected:
    void SetUp() override {
        GLSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        texture = new CCTexture2D();
        std::vector<uint8_t> rgba(4 * 4 * 4, 255);
        // A 4 x 4 white texture is enough: these tests look at quads and GL calls, never at
        // pixels.
        texture->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4));
    }
    void TearDown() override {
        if (texture) texture->release();
        GLSceneTest::TearDown();
    }
    // An atlas of the capacity holding the quads named by `names`, clean.
    CCTextureAtlas* Atlas(unsigned capacity, const std::string& names) {
        // Each updateQuad at index i raises the total to i + 1, so "AB" leaves a total of 2. The
        // closing drawQuads uploads and clears the dirty flag, which the case loop asserts before
        // each operation.
        CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, capacity);
        for (size_t i = 0; i < names.size(); ++i) {
            ccV3F_C4B_T2F_Quad q = Quad(names[i]);
            atlas->updateQuad(&q, static_cast<unsigned>(i));
        }
        atlas->drawQuads();
        return atlas;
    }

    CCTexture2D* texture = nullptr;
};

// start is the names passed to Atlas, and dirty is the isDirty() expected after op.
struct OpCase {
    const char* what;
    unsigned capacity;
    const char* start;
    std::function<void(CCTextureAtlas*)> op;
    const char* expected;  // Names() after
    bool dirty;
};

TEST_F(TextureAtlasTest, QuadOperations) {
    const ccV3F_C4B_T2F_Quad n = Quad('n'), m = Quad('m');
    const ccV3F_C4B_T2F_Quad nm[] = {n, m};
    // Removing shifts later quads down but leaves the old copies past the total ("AC|C.").
    // Remove-all only zeroes the total without dirtying. Fill-empty zeroes slots without touching
    // total or flag. Move-tail copies B and C to slots 3 and 4 while the total stays 3.
    const OpCase cases[] = {
        {"update past the total", 8, "AB", [&](CCTextureAtlas* a) { a->updateQuad(&n, 5); }, "AB...n|..", true},
        {"insert at 0", 4, "AB", [&](CCTextureAtlas* a) { a->insertQuad(&n, 0); }, "nAB|.", true},
        {"insert two at 0", 4, "A", [&](CCTextureAtlas* a) { a->insertQuads(nm, 0, 2); }, "nmA|.", true},
        {"take 0 to 2", 4, "ABC", [](CCTextureAtlas* a) { a->insertQuadFromIndex(0, 2); }, "BCA|.", true},
        {"take 2 to 0", 4, "ABC", [](CCTextureAtlas* a) { a->insertQuadFromIndex(2, 0); }, "CAB|.", true},
        {"move run 2 to 0", 4, "ABC", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(2, 1, 0); }, "CAB|.", true},
        {"move run 0 to 2", 4, "ABC", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(0, 1, 2); }, "BCA|.", true},
        {"remove 1", 4, "ABC", [](CCTextureAtlas* a) { a->removeQuadAtIndex(1); }, "AC|C.", true},
        {"remove 0 and 1", 4, "ABC", [](CCTextureAtlas* a) { a->removeQuadsAtIndex(0, 2); }, "C|BC.", true},
        {"remove all", 4, "ABC", [](CCTextureAtlas* a) { a->removeAllQuads(); }, "|ABC.", false},
        {"shrink", 4, "ABC", [](CCTextureAtlas* a) { EXPECT_TRUE(a->resizeCapacity(1)); }, "A|", true},
        {"same capacity", 4, "ABC", [](CCTextureAtlas* a) { EXPECT_TRUE(a->resizeCapacity(4)); }, "ABC|.", false},
        {"grow", 2, "AB", [](CCTextureAtlas* a) { EXPECT_TRUE(a->resizeCapacity(4)); }, "AB|..", true},
        {"fill empty", 4, "ABC", [](CCTextureAtlas* a) { a->fillWithEmptyQuadsFromIndex(1, 2); }, "A..|.", false},
        {"move tail", 6, "ABC", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(1, 3); }, "ABC|BC.", false},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh atlas, so one case's changes never reach the next.
        CCTextureAtlas* atlas = Atlas(c.capacity, c.start);
        ASSERT_FALSE(atlas->isDirty());
        c.op(atlas);
        EXPECT_EQ(Names(atlas), c.expected);
        EXPECT_EQ(atlas->isDirty(), c.dirty);
    }
}

TEST_F(TextureAtlasTest, OutOfRangeOperationsChangeNothing) {
    const ccV3F_C4B_T2F_Quad n = Quad('n');
    const ccV3F_C4B_T2F_Quad nn[] = {n, n, n};
    struct Case {
        const char* what;
        std::function<void(CCTextureAtlas*)> op;
        const char* logged;
    };
    // Atlas "ABC|." of capacity 4.
    const Case cases[] = {
        {"update at capacity", [&](CCTextureAtlas* a) { a->updateQuad(&n, 4); }, "updateQuad: Invalid index"},
        {"update run past capacity", [&](CCTextureAtlas* a) { a->updateQuads(nn, 2, 3); }, "updateQuads: Invalid index"},
        {"insert at capacity", [&](CCTextureAtlas* a) { a->insertQuad(&n, 4); }, "insertQuadWithTexture: Invalid index"},
        {"insert into a full atlas", [&](CCTextureAtlas* a) { a->insertQuad(&n, 3); a->insertQuad(&n, 0); },
         "invalid totalQuads"},
        {"insert run past capacity", [&](CCTextureAtlas* a) { a->insertQuads(nn, 2, 3); },
         "insertQuadWithTexture: Invalid index + amount"},
        {"insert run over the total", [&](CCTextureAtlas* a) { a->insertQuads(nn, 0, 2); }, "invalid totalQuads"},
        {"take from past the total", [](CCTextureAtlas* a) { a->insertQuadFromIndex(3, 0); },
         "insertQuadFromIndex:atIndex: Invalid index"},
        {"take to past the total", [](CCTextureAtlas* a) { a->insertQuadFromIndex(0, 7); },
         "insertQuadFromIndex:atIndex: Invalid index"},
        {"remove past the total", [](CCTextureAtlas* a) { a->removeQuadAtIndex(3); }, "removeQuadAtIndex: Invalid index"},
        {"remove run past the total", [](CCTextureAtlas* a) { a->removeQuadsAtIndex(2, 2); },
         "removeQuadAtIndex: index + amount out of bounds"},
        {"move run to past the total", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(0, 2, 2); },
         "insertQuadFromIndex:atIndex: Invalid index"},
        {"move run from past the total", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(5, 1, 0); },
         "insertQuadFromIndex:atIndex: Invalid index"},
        {"move tail past capacity", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(0, 2); },
         "moveQuadsFromIndex move is out of bounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from "ABC|." of capacity 4; the log is cleared after the setup so only
        // the operation's message is checked.
        CCTextureAtlas* atlas = Atlas(4, "ABC");
        log.Clear();
        c.op(atlas);
        // In the full-atlas case the first insert, at 3, succeeds and fills capacity 4 ("ABCn|"),
        // so only the second is refused. That insert has dirtied the atlas, so its flag is not
        // checked.
        const std::string expected = std::string(c.what) == "insert into a full atlas" ? "ABCn|" : "ABC|.";
        EXPECT_EQ(Names(atlas), expected);
        EXPECT_TRUE(log.Contains(c.logged));
        if (expected == "ABC|.") {
            EXPECT_FALSE(atlas->isDirty());
        }
    }
}

TEST_F(TextureAtlasTest, CapacityIsBoundByTheIndexWidth) {
    // 16384 quads x 4 vertices = 65536 vertices, whose last index 65535 is the largest GLushort;
    // 16385 quads would need 65536.
    EXPECT_EQ(CCTextureAtlas::createWithTexture(texture, 16385), nullptr);
    EXPECT_TRUE(log.Contains("capacity 16385 is above the 16384 quads"));
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, 16384);
    ASSERT_NE(atlas, nullptr);
    // Each quad's six indices are v0 v1 v2 v3 v2 v1 plus 4 per quad, as quad 1's {4, 5, 6, 7, 6,
    // 5} shows. Quad 16383's fourth index is 4 x 16383 + 3 = 65535.
    EXPECT_EQ(atlas->getIndices()[16383 * 6 + 3], 65535) << "the last vertex is still addressed";
    // A refused resize keeps the capacity and the index table unchanged.
    EXPECT_FALSE(atlas->resizeCapacity(20000));
    EXPECT_EQ(atlas->getCapacity(), 16384u);
    const GLushort* idx = atlas->getIndices();
    EXPECT_EQ(std::vector<GLushort>(idx + 6, idx + 12), (std::vector<GLushort>{4, 5, 6, 7, 6, 5}));
}

TEST_F(TextureAtlasTest, QuadsGoUpOnlyWhenChangedOrNotYetSent) {
    CCTextureAtlas* atlas = Atlas(8, "ABCDEF");
    const unsigned long quadBytes = sizeof(ccV3F_C4B_T2F_Quad);
    // 96 bytes = 4 vertices of 24 bytes: 12 for the position, 4 for the colour and 8 for the
    // texture coordinates.
    EXPECT_EQ(quadBytes, 96u);

    test::ResetGLCallCounts();
    atlas->drawQuads();
    EXPECT_EQ(GLCallCount(test::kGLBufferData) + GLCallCount(test::kGLBufferSubData), 0u) << "unchanged";
    EXPECT_EQ(GLCallCount(test::kGLDrawElements), 1u);
    // 6 quads x 6 indices = 36, drawn with no upload since the atlas is clean.
    EXPECT_EQ(test::LastDrawElements().count, 36);

    // A partial dirty draw sends the quads it draws; a full draw after it
    // must send the rest before drawing them.
    atlas->getQuads();
    test::ResetGLCallCounts();
    atlas->drawNumberOfQuads(2);
    EXPECT_EQ(test::LastArrayBufferDataSize(), 2 * quadBytes);
    atlas->drawQuads();
    EXPECT_EQ(test::LastArrayBufferDataSize(), 6 * quadBytes);
    EXPECT_EQ(GLCallCount(test::kGLDrawElements), 2u);
    EXPECT_EQ(test::LastDrawElements().count, 36);
    atlas->drawNumberOfQuads(3, 2);
    // Starting at quad 2 means 2 quads x 6 indices x 2 bytes = 24 bytes into the index buffer.
    EXPECT_EQ(test::LastDrawElements().offset, reinterpret_cast<const void*>(2 * 12));
    // The two BufferData calls are the 2-quad and 6-quad uploads above; drawing quads 2 to 4 lies
    // within the 6 already sent.
    EXPECT_EQ(GLCallCount(test::kGLBufferData), 2u) << "within what was sent: nothing more";

    // A new context after the foreground: new objects, everything sent.
    test::ResetGLCallCounts();
    // After the foreground notification the atlas has a new buffer and vertex array and is dirty
    // again. The following 1-quad and full draws then specify 1 + 6 quads, both written through a
    // mapped buffer.
    CCNotificationCenter::sharedNotificationCenter()->postNotification("event_come_to_foreground");
    EXPECT_EQ(GLCallCount(test::kGLGenBuffers), 1u);
    EXPECT_EQ(GLCallCount(test::kGLGenVertexArraysOES), 1u);
    EXPECT_TRUE(atlas->isDirty());
    test::ResetGLCallCounts();
    atlas->drawNumberOfQuads(1);
    atlas->drawQuads();
    EXPECT_EQ(test::ArrayBufferBytesSpecified(), (1 + 6) * quadBytes);
    EXPECT_EQ(GLCallCount(test::kGLMapBufferOES), 2u) << "written through the mapped buffer";

    // Emptying does not dirty; drawing nothing draws nothing.
    atlas->removeAllQuads();
    test::ResetGLCallCounts();
    // With a total of 0 the draw issues no draw call.
    atlas->drawQuads();
    EXPECT_EQ(GLCallCount(test::kGLDrawElements), 0u);
    EXPECT_EQ(atlas->description(), "<CCTextureAtlas | totalQuads = 0>");
}

}  // namespace
}  // namespace kite
