// The nine-slice sprite CCScale9Sprite on a running director
// (scale9_fixture.h), without waiting for packages:
//   Scale9Layout   the cut (default insets, the piece rects plain and
//                  rotated with their tags, z-orders and creation order) and
//                  the layout (factors, positions, resource scale, mirrored
//                  middle, a centre of zero width or height), the sizes a
//                  build keeps or sets, the inset setters;
//   Scale9State    gray requested before a build and kept or lost by the
//                  kind of rebuild, colour and opacity through rebuilds,
//                  clipping, clones, the resizable copy, one draw call a
//                  sprite (GL calls counted), and bad input;
//   Scale9Golden   kite_ui's scale9_gallery frame against its golden.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/textures/CCTextureAtlas.h"
#include "linux/gl/FrameCapture.h"
#include "tests/extensions/GUI/CCControlExtension/scale9_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/gl_call_counter.h"

namespace kite {
namespace test {
namespace {

using P = CCScale9Sprite::Piece;

CCGLProgram* Program(const char* key) { return CCShaderCache::sharedShaderCache()->programForKey(key); }

// ---------------------------------------------------------------- layout

using Scale9Layout = Scale9Test;

TEST_F(Scale9Layout, DefaultInsetsKeepExactThirdsExact) {
    const struct {
        float w, h;
        bool rotated;
        CCRect insets;
    } rows[] = {
        {90, 60, false, CCRect(30, 20, 30, 20)},
        {100, 50, false, CCRect(34, 17, 34, 17)},
        {64, 64, false, CCRect(22, 22, 22, 22)},
        {90, 60, true, CCRect(20, 30, 30, 20)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(SizeText(CCSize(row.w, row.h)) + (row.rotated ? " rotated" : ""));
        CCScale9Sprite* sprite = Cut(256, 256, CCRect(0, 0, row.w, row.h), row.rotated);
        EXPECT_EQ(RectText(sprite->getInternalCapInsets()), RectText(row.insets));
        EXPECT_EQ(RectText(sprite->getCapInsets()), RectText(CCRect())) << "the insets as given";
    }
    // What the thirds leave to the far sides: 100 - 68 and 50 - 34.
    CCScale9Sprite* sprite = Cut(256, 256, CCRect(0, 0, 100, 50));
    EXPECT_EQ(sprite->getPiece(P::kRight)->getTextureRect().size.width, 32);
    EXPECT_EQ(sprite->getPiece(P::kBottom)->getTextureRect().size.height, 16);
}

// A 90 x 60 region at (200, 100) of a 512 x 256 atlas, default insets,
// plain and stored rotated: each piece's rect, tag and z-order, and the
// order the pieces were made in (the batch node's descendants).
TEST_F(Scale9Layout, PieceRectsTagsAndOrderOfAnAtlasRegion) {
    struct Expected {
        P slot;
        CCRect rect;
        int tag, z;
    };
    const std::vector<Expected> plain = {
        {P::kCentre, CCRect(230, 120, 30, 20), 0, 0},   {P::kTop, CCRect(230, 100, 30, 20), 1, 1},
        {P::kBottom, CCRect(230, 140, 30, 20), 4, 1},   {P::kLeft, CCRect(200, 120, 30, 20), 2, 1},
        {P::kRight, CCRect(260, 120, 30, 20), 3, 1},    {P::kTopLeft, CCRect(200, 100, 30, 20), 6, 2},
        {P::kTopRight, CCRect(260, 100, 30, 20), 5, 2}, {P::kBottomLeft, CCRect(200, 140, 30, 20), 8, 2},
        {P::kBottomRight, CCRect(260, 140, 30, 20), 7, 2},
    };
    // Rotated, the insets are (20, 30, 30, 20) and the region lies 60 wide
    // and 90 high in the texture.
    const std::vector<Expected> rotated = {
        {P::kCentre, CCRect(220, 130, 30, 20), 0, 0},   {P::kBottom, CCRect(200, 130, 30, 20), 4, 1},
        {P::kTop, CCRect(240, 130, 30, 20), 1, 1},      {P::kRight, CCRect(220, 160, 30, 20), 3, 1},
        {P::kLeft, CCRect(220, 100, 30, 20), 2, 1},     {P::kTopRight, CCRect(240, 160, 30, 20), 5, 2},
        {P::kTopLeft, CCRect(240, 100, 30, 20), 6, 2},  {P::kBottomRight, CCRect(200, 160, 30, 20), 7, 2},
        {P::kBottomLeft, CCRect(200, 100, 30, 20), 8, 2},
    };
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "rotated" : "plain");
        CCScale9Sprite* sprite = Cut(512, 256, CCRect(200, 100, 90, 60), turned);
        const std::vector<Expected>& expected = turned ? rotated : plain;
        const std::vector<CCSprite*>& made = sprite->getBatchNode()->getDescendantList();
        ASSERT_EQ(made.size(), 9u);
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(PieceName(expected[i].slot));
            CCSprite* piece = sprite->getPiece(expected[i].slot);
            EXPECT_EQ(made[i], piece) << "made as number " << i;
            EXPECT_EQ(RectText(piece->getTextureRect()), RectText(expected[i].rect));
            EXPECT_EQ(piece->isTextureRectRotated(), turned);
            EXPECT_EQ(piece->getTag(), expected[i].tag);
            EXPECT_EQ(piece->getZOrder(), expected[i].z);
            EXPECT_EQ(piece->getParent(), sprite->getBatchNode());
        }
        EXPECT_EQ(sprite->getBatchNode()->getParent(), sprite);
        EXPECT_EQ(sprite->getBatchNode()->getZOrder(), -1);
        EXPECT_EQ(sprite->getBatchNode()->getTextureAtlas()->getCapacity(), 9u);
    }
}

// Positions (lower-left corners, every anchor at (0, 0)) and scales of the
// nine pieces after a frame, for content sizes around the 90 x 60 cut.
TEST_F(Scale9Layout, LayoutStretchesTheMiddleAndMirrorsBelowTheCaps) {
    struct Row {
        const char* what;
        CCSize size;
        float sx, sy;           // the centre's factors
        float rightX, topY;     // where the far column and row start
    };
    const Row rows[] = {
        {"stretched", CCSize(200, 100), 140.0f / 30, 60.0f / 20, 170, 80},
        {"natural", CCSize(90, 60), 1, 1, 60, 40},
        {"below the caps", CCSize(40, 100), -20.0f / 30, 3, 10, 80},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CCScale9Sprite* sprite = CCScale9Sprite::create(Picture().c_str());
        ASSERT_NE(sprite, nullptr);
        sprite->setContentSize(row.size);
        Layout(sprite);
        auto at = [&](P slot) { return sprite->getPiece(slot)->getPosition(); };
        for (int slot = 0; slot < CCScale9Sprite::kPieceCount; ++slot) {
            const CCPoint anchor = sprite->getPiece(P(slot))->getAnchorPoint();
            EXPECT_TRUE(anchor.x == 0 && anchor.y == 0) << PieceName(slot);
        }
        CCSprite* centre = sprite->getPiece(P::kCentre);
        EXPECT_FLOAT_EQ(centre->getScaleX(), row.sx);
        EXPECT_FLOAT_EQ(centre->getScaleY(), row.sy);
        EXPECT_FLOAT_EQ(sprite->getPiece(P::kTop)->getScaleX(), row.sx);
        EXPECT_FLOAT_EQ(sprite->getPiece(P::kBottom)->getScaleX(), row.sx);
        EXPECT_FLOAT_EQ(sprite->getPiece(P::kLeft)->getScaleY(), row.sy);
        EXPECT_FLOAT_EQ(sprite->getPiece(P::kRight)->getScaleY(), row.sy);
        EXPECT_EQ(sprite->getPiece(P::kTopLeft)->getScaleX(), 1) << "corners keep their size";
        EXPECT_EQ(sprite->getPiece(P::kBottomRight)->getScaleY(), 1);
        const struct {
            P slot;
            float x, y;
        } places[] = {
            {P::kBottomLeft, 0, 0},       {P::kBottom, 30, 0},       {P::kBottomRight, row.rightX, 0},
            {P::kLeft, 0, 20},            {P::kCentre, 30, 20},      {P::kRight, row.rightX, 20},
            {P::kTopLeft, 0, row.topY},   {P::kTop, 30, row.topY},   {P::kTopRight, row.rightX, row.topY},
        };
        for (const auto& place : places) {
            SCOPED_TRACE(PieceName(place.slot));
            EXPECT_FLOAT_EQ(at(place.slot).x, place.x);
            EXPECT_FLOAT_EQ(at(place.slot).y, place.y);
        }
        sprite->removeFromParent();
    }
}

// Two texture pixels a point: the sizes halve, the insets stay in pixels.
TEST_F(Scale9Layout, ResourceScaleTwoHalvesSizesButNotInsets) {
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(Texture(128, 128), CCRect(0, 0, 90, 60));
    frame->setResScale(2);
    CCScale9Sprite* sprite = CCScale9Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getResScale(), 2);
    EXPECT_EQ(SizeText(sprite->getOriginalSize()), "(45,30)");
    EXPECT_EQ(SizeText(sprite->getContentSize()), "(45,30)");
    EXPECT_EQ(SizeText(sprite->getRealContentSize()), "(45,30)");
    EXPECT_EQ(RectText(sprite->getInternalCapInsets()), "(30,20,30,20)");
    for (int slot = 0; slot < CCScale9Sprite::kPieceCount; ++slot)
        EXPECT_EQ(SizeText(sprite->getPiece(P(slot))->getContentSize()), "(15,10)") << PieceName(slot);
    sprite->setContentSize(CCSize(100, 50));
    Layout(sprite);
    EXPECT_FLOAT_EQ(sprite->getPiece(P::kCentre)->getScaleX(), 70.0f / 15);
    EXPECT_FLOAT_EQ(sprite->getPiece(P::kRight)->getPositionX(), 85);
}

// The inset setters cut relative to the region, wherever it lies: plain
// (L, T, w - L - R, h - T - B), rotated (B, L, w - R - L, h - T - B).
TEST_F(Scale9Layout, InsetSettersCutRelativeToTheRegion) {
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "rotated" : "plain");
        CCScale9Sprite* sprite = Cut(512, 256, CCRect(200, 100, 90, 60), turned);
        sprite->setContentSize(CCSize(150, 80));
        sprite->setInsetLeft(12);
        sprite->setInsetTop(8);
        sprite->setInsetRight(20);
        sprite->setInsetBottom(4);
        const CCRect expected = turned ? CCRect(4, 12, 58, 48) : CCRect(12, 8, 58, 48);
        EXPECT_EQ(RectText(sprite->getCapInsets()), RectText(expected));
        const CCRect centre = sprite->getPiece(P::kCentre)->getTextureRect();
        EXPECT_EQ(RectText(centre), RectText(CCRect(200 + expected.origin.x, 100 + expected.origin.y, 58, 48)));
        EXPECT_EQ(SizeText(sprite->getContentSize()), "(150,80)") << "a rebuild keeps the size";
        // All four back to 0: the default thirds again.
        for (auto setter : {&CCScale9Sprite::setInsetLeft, &CCScale9Sprite::setInsetTop,
                            &CCScale9Sprite::setInsetRight, &CCScale9Sprite::setInsetBottom})
            (sprite->*setter)(0);
        EXPECT_EQ(RectText(sprite->getInternalCapInsets()), turned ? "(20,30,30,20)" : "(30,20,30,20)");
    }
}

TEST_F(Scale9Layout, SizesABuildKeepsAndSets) {
    // An empty sprite stores its size; nothing to lay out or draw.
    CCScale9Sprite* empty = CCScale9Sprite::create();
    empty->setContentSize(CCSize(100, 40));
    EXPECT_EQ(SizeText(empty->getPreferredSize()), "(100,40)");
    EXPECT_EQ(empty->getBatchNode(), nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    Layout(empty);

    // A whole picture: no real content size (the rect given was zero), its
    // size as the original one.
    CCScale9Sprite* whole = CCScale9Sprite::create(Picture().c_str());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(SizeText(whole->getRealContentSize()), "(0,0)");
    EXPECT_EQ(SizeText(whole->getOriginalSize()), "(90,60)");
    EXPECT_EQ(SizeText(whole->getContentSize()), "(90,60)");
    EXPECT_EQ(RectText(whole->getSpriteRect()), "(0,0,90,60)");

    // A size set before the image is kept through the build, and through
    // a change of insets; a new frame brings its own size and zero insets.
    CCScale9Sprite* sized = CCScale9Sprite::create();
    sized->setPreferredSize(CCSize(120, 70));
    sized->initWithBatchNode(CCSpriteBatchNode::createWithTexture(Texture(128, 128), 9), CCRect(0, 0, 90, 60),
                             CCRect());
    EXPECT_EQ(SizeText(sized->getContentSize()), "(120,70)");
    EXPECT_EQ(SizeText(sized->getOriginalSize()), "(90,60)");
    EXPECT_EQ(SizeText(sized->getRealContentSize()), "(90,60)");
    sized->setInsetLeft(5);
    sized->setCapInsets(CCRect(10, 10, 70, 40));
    EXPECT_EQ(SizeText(sized->getPreferredSize()), "(120,70)");
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(Texture(64, 64), CCRect(0, 0, 48, 30));
    sized->setResScale(2);
    sized->setSpriteFrame(frame);
    EXPECT_EQ(SizeText(sized->getContentSize()), "(24,15)") << "the frame's size at the scale set";
    EXPECT_EQ(sized->getInsetLeft(), 0);
    EXPECT_EQ(RectText(sized->getCapInsets()), "(0,0,0,0)");
    EXPECT_EQ(sized->getResScale(), 2) << "the frame's scale is not taken";
}

// A centre without width (a row layout without its centre flag) or without
// height: the caps keep their size, the far side moves to the edge, no
// position is not a number.
TEST_F(Scale9Layout, ZeroCentreKeepsTheCapsAndFiniteRows) {
    const struct {
        const char* what;
        CCRect region;
        CCRect insets;
        P far;
        float farX, farY;
        float sx, sy;  // the centre's factors: 1 across the zero extent
    } rows[] = {
        {"zero width", CCRect(0, 0, 90, 30), CCRect(70, 0, 0, 30), P::kRight, 200 - 20, 0, 1, 2},
        {"zero height", CCRect(0, 0, 30, 90), CCRect(0, 70, 30, 0), P::kTopLeft, 0, 150 - 70, 2, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CCScale9Sprite* sprite = Cut(128, 128, row.region, false, row.insets);
        sprite->setContentSize(row.region.size.width > 50 ? CCSize(200, 60) : CCSize(60, 150));
        Layout(sprite);
        for (int slot = 0; slot < CCScale9Sprite::kPieceCount; ++slot) {
            CCSprite* piece = sprite->getPiece(P(slot));
            EXPECT_TRUE(std::isfinite(piece->getPositionX()) && std::isfinite(piece->getPositionY()) &&
                        std::isfinite(piece->getScaleX()) && std::isfinite(piece->getScaleY()))
                << PieceName(slot);
        }
        EXPECT_FLOAT_EQ(sprite->getPiece(row.far)->getPositionX(), row.farX);
        EXPECT_FLOAT_EQ(sprite->getPiece(row.far)->getPositionY(), row.farY);
        EXPECT_EQ(sprite->getPiece(P::kCentre)->getScaleX(), row.sx);
        EXPECT_EQ(sprite->getPiece(P::kCentre)->getScaleY(), row.sy);
    }
}

// ---------------------------------------------------------------- state

using Scale9State = Scale9Test;

TEST_F(Scale9State, GrayBeforeTheBuildAndThroughRebuilds) {
    CCGLProgram* gray = Program(kCCShader_PositionGray);
    CCGLProgram* colour = Program(kCCShader_PositionTextureColor);
    CCScale9Sprite* sprite = CCScale9Sprite::create();
    sprite->ToGray();
    sprite->initWithBatchNode(CCSpriteBatchNode::createWithTexture(Texture(128, 128), 9), CCRect(0, 0, 90, 60),
                              CCRect());
    EXPECT_EQ(sprite->getBatchNode()->getShaderProgram(), gray) << "asked for before there was a batch node";
    EXPECT_EQ(sprite->getPiece(P::kCentre)->getShaderProgram(), gray);
    // The same batch node: the new pieces draw through its gray program.
    CCSpriteBatchNode* batch = sprite->getBatchNode();
    sprite->setCapInsets(CCRect(10, 10, 70, 40));
    sprite->setInsetTop(3);
    EXPECT_EQ(sprite->getBatchNode(), batch);
    EXPECT_EQ(sprite->getBatchNode()->getShaderProgram(), gray);
    // A new batch node draws in colour: the request is not remembered.
    sprite->setSpriteFrame(CCSpriteFrame::createWithTexture(Texture(64, 64), CCRect(0, 0, 30, 30)));
    EXPECT_NE(sprite->getBatchNode(), batch);
    EXPECT_EQ(batch->getParent(), nullptr) << "the old batch node left";
    EXPECT_EQ(sprite->getBatchNode()->getShaderProgram(), colour);
    EXPECT_EQ(sprite->getChildrenCount(), 1u);
    sprite->ToGray();
    sprite->UnGray();
    EXPECT_EQ(sprite->getBatchNode()->getShaderProgram(), colour);

    // Gray and back before the build: the later request wins.
    CCScale9Sprite* undone = CCScale9Sprite::create();
    undone->ToGray();
    undone->UnGray();
    undone->initWithFile(Picture().c_str());
    EXPECT_EQ(undone->getBatchNode()->getShaderProgram(), colour);
}

// A fresh sprite answers opacity 0 but its pieces stay opaque through a
// rebuild; a set opacity and a colour set before the image survive builds;
// only the batch node's pieces take them.
TEST_F(Scale9State, ColourAndOpacityThroughBuilds) {
    auto pieces = [](CCScale9Sprite* sprite, std::function<bool(CCSprite*)> holds) {
        for (int slot = 0; slot < CCScale9Sprite::kPieceCount; ++slot)
            if (!holds(sprite->getPiece(P(slot)))) return std::string(PieceName(slot));
        return std::string("all");
    };
    CCScale9Sprite* fresh = CCScale9Sprite::create(Picture().c_str());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getOpacity(), 0);
    fresh->setCapInsets(CCRect(10, 10, 70, 40));
    EXPECT_EQ(pieces(fresh, [](CCSprite* p) { return p->getOpacity() == 255; }), "all") << "not made invisible";

    fresh->setOpacity(128);
    fresh->setCapInsets(CCRect(20, 10, 50, 40));
    EXPECT_EQ(pieces(fresh, [](CCSprite* p) { return p->getOpacity() == 128; }), "all");

    const ccColor3B tint = {200, 100, 50};
    CCScale9Sprite* early = CCScale9Sprite::create();
    CCNode* other = CCSprite::create();
    early->addChild(other);
    early->setColor(tint);
    early->initWithFile(Picture().c_str());
    EXPECT_EQ(pieces(early, [&](CCSprite* p) {
                  const ccColor3B& c = p->getColor();
                  return c.r == tint.r && c.g == tint.g && c.b == tint.b;
              }),
              "all");
    EXPECT_EQ(pieces(early, [](CCSprite* p) { return p->getOpacity() == 255; }), "all");
    early->setOpacityModifyRGB(false);
    EXPECT_EQ(pieces(early, [](CCSprite* p) { return !p->isOpacityModifyRGB(); }), "all");
    EXPECT_EQ(static_cast<CCSprite*>(other)->getColor().g, 255) << "the node's own children keep theirs";
}

// Clipping reaches the pieces that exist, in the batch node's (the
// sprite's) coordinates, and is not remembered.
TEST_F(Scale9State, ClipReachesExistingPiecesOnly) {
    CCScale9Sprite* empty = CCScale9Sprite::create();
    empty->setClipRect(true, CCRect(0, 0, 10, 10));
    empty->initWithFile(Picture().c_str());
    empty->setContentSize(CCSize(200, 100));
    Layout(empty);
    EXPECT_EQ(empty->getPiece(P::kTopRight)->getQuad().tr.vertices.x, 200) << "built after the clip: unclipped";

    CCScale9Sprite* sprite = CCScale9Sprite::create(Picture().c_str());
    sprite->setContentSize(CCSize(200, 100));
    sprite->setClipRect(true, CCRect(0, 0, 120, 60));
    Layout(sprite);
    for (int slot = 0; slot < CCScale9Sprite::kPieceCount; ++slot) {
        const ccV3F_C4B_T2F_Quad quad = sprite->getPiece(P(slot))->getQuad();
        EXPECT_LE(quad.tr.vertices.x, 120) << PieceName(slot);
        EXPECT_LE(quad.tr.vertices.y, 60) << PieceName(slot);
    }
    EXPECT_EQ(sprite->getPiece(P::kBottomLeft)->getQuad().tr.vertices.x, 30) << "inside the clip: whole";
    sprite->setClipRect(false, CCRect());
    Layout(sprite);
    EXPECT_EQ(sprite->getPiece(P::kTopRight)->getQuad().tr.vertices.y, 100);
    sprite->setClipRect(true, CCRect(0, 0, 120, 60));
    sprite->setCapInsets(CCRect(10, 10, 70, 40));
    Layout(sprite);
    EXPECT_EQ(sprite->getPiece(P::kTopRight)->getQuad().tr.vertices.y, 100) << "a rebuild is unclipped";
}

TEST_F(Scale9State, CloneCopiesTheNodeOnly) {
    CCScale9Sprite* source = CCScale9Sprite::create(Picture().c_str());
    source->setContentSize(CCSize(150, 70));
    source->setPosition(CCPoint(7, 9));
    source->setTag(42);
    source->setColor(ccc3(1, 2, 3));
    source->setCapInsets(CCRect(10, 10, 70, 40));

    CCScale9Sprite* target = CCScale9Sprite::create();
    EXPECT_EQ(source->clone(target), target);
    EXPECT_EQ(target->getTag(), 42);
    EXPECT_EQ(target->getPosition().x, 7);
    EXPECT_EQ(SizeText(target->getPreferredSize()), "(150,70)") << "through the target's own setter";
    EXPECT_EQ(target->getBatchNode(), nullptr);
    EXPECT_EQ(RectText(target->getCapInsets()), "(0,0,0,0)");
    EXPECT_EQ(target->getColor().r, 255);

    log.Clear();
    auto* fresh = dynamic_cast<CCScale9Sprite*>(source->clone(nullptr));
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(false) clone is not implemeted in CCScale9Sprite"));
    EXPECT_EQ(SizeText(fresh->getPreferredSize()), "(0,0)");
    EXPECT_EQ(fresh->getBatchNode(), nullptr);
    EXPECT_EQ(fresh->getTag(), -1);
}

// The copy with other insets has a batch node of its own on the same
// texture and region; the receiver keeps its batch node and pieces.
TEST_F(Scale9State, ResizableCopyLeavesTheReceiverWhole) {
    CCScale9Sprite* source = Cut(512, 256, CCRect(200, 100, 90, 60), true);
    CCSpriteBatchNode* batch = source->getBatchNode();
    std::vector<CCSprite*> before = batch->getDescendantList();
    CCScale9Sprite* copy = source->resizableSpriteWithCapInsets(CCRect(5, 5, 50, 20));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getBatchNode(), batch);
    EXPECT_EQ(copy->getBatchNode()->getTexture(), batch->getTexture());
    EXPECT_EQ(RectText(copy->getSpriteRect()), "(200,100,90,60)");
    EXPECT_TRUE(copy->isSpriteFrameRotated());
    EXPECT_EQ(RectText(copy->getInternalCapInsets()), "(5,5,50,20)");
    EXPECT_EQ(batch->getParent(), source);
    EXPECT_EQ(batch->getDescendantList(), before);
    EXPECT_EQ(source->getPiece(P::kCentre)->getParent(), batch);

    CCScale9Sprite* fromEmpty = CCScale9Sprite::create()->resizableSpriteWithCapInsets(CCRect(1, 2, 3, 4));
    ASSERT_NE(fromEmpty, nullptr);
    EXPECT_EQ(fromEmpty->getBatchNode(), nullptr);
    EXPECT_EQ(RectText(fromEmpty->getCapInsets()), "(1,2,3,4)");
}

// Nine pieces, one batch, one draw: three sprites cost three draw calls.
TEST_F(Scale9State, OneDrawCallPerSprite) {
    for (int i = 0; i < 3; ++i) {
        CCScale9Sprite* sprite = CCScale9Sprite::create(Picture().c_str());
        sprite->setContentSize(CCSize(20 + 5 * i, 12));
        sprite->setPosition(CCPoint(-30 + 20 * i, -10));
        scene->addChild(sprite);
    }
    Tick();
    ResetGLCallCounts();
    Tick();
    EXPECT_EQ(GLCallCount(kGLDrawElements) + GLCallCount(kGLDrawArrays), 3u);
}

// Bad names, frames, files and sizes: null or nothing, with a line.
TEST_F(Scale9State, BadInputIsRefusedWithALine) {
    const struct {
        const char* what;
        std::function<CCScale9Sprite*()> make;
        const char* line;
    } rows[] = {
        {"null file", [] { return CCScale9Sprite::create(static_cast<const char*>(nullptr)); },
         "assertion failed:(file != NULL) Invalid file for sprite"},
        {"null file with insets", [] { return CCScale9Sprite::create(CCRect(1, 1, 1, 1), nullptr); },
         "assertion failed:(file != NULL) Invalid file for sprite"},
        {"missing image", [] { return CCScale9Sprite::create("/nowhere/missing.png", CCRect()); },
         "CCScale9Sprite: cannot load the image /nowhere/missing.png"},
        {"null frame", [] { return CCScale9Sprite::createWithSpriteFrame(nullptr); },
         "assertion failed:(spriteFrame != NULL) Invalid spriteFrame for sprite"},
        {"null frame with insets", [] { return CCScale9Sprite::createWithSpriteFrame(nullptr, CCRect()); },
         "assertion failed:(spriteFrame != NULL) Sprite frame must be not nil"},
        {"null frame name", [] { return CCScale9Sprite::createWithSpriteFrameName(nullptr); },
         "assertion failed:(spriteFrameName != NULL) Invalid spriteFrameName for sprite"},
        {"unknown frame name", [] { return CCScale9Sprite::createWithSpriteFrameName("no such frame"); },
         "assertion failed:(spriteFrame != NULL) Sprite frame must be not nil"},
        {"frame without texture",
         [] {
             CCSpriteFrame* bare = new CCSpriteFrame();
             bare->autorelease();
             return CCScale9Sprite::createWithSpriteFrame(bare);
         },
         "CCScale9Sprite: the sprite frame has no texture"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        log.Clear();
        EXPECT_EQ(row.make(), nullptr);
        EXPECT_TRUE(log.Contains(row.line));
    }

    CCScale9Sprite* sprite = CCScale9Sprite::create(Picture().c_str());
    CCSpriteBatchNode* batch = sprite->getBatchNode();
    log.Clear();
    sprite->setSpriteFrame(nullptr);
    EXPECT_EQ(sprite->getBatchNode(), batch);
    EXPECT_FALSE(sprite->initWithBatchNode(CCSpriteBatchNode::createWithTexture(nullptr, 9), CCRect(), CCRect()));
    EXPECT_TRUE(log.Contains("CCScale9Sprite: the batch node has no texture to cut"));
    EXPECT_EQ(sprite->getBatchNode(), batch) << "the pieces stay";
    EXPECT_FALSE(sprite->updateWithBatchNode(nullptr, CCRect(), false, CCRect()));
    EXPECT_EQ(sprite->getBatchNode(), batch);
    for (const CCSize& size : {CCSize(-1, 10), CCSize(10, -1), CCSize(NAN, 10)}) {
        log.Clear();
        sprite->setPreferredSize(size);
        EXPECT_EQ(SizeText(sprite->getContentSize()), "(90,60)");
        EXPECT_TRUE(log.Contains("CCScale9Sprite: the size")) << SizeText(size);
    }
}

// ---------------------------------------------------------------- golden

// kite_ui draws the gallery (tools/ui/scale9.cpp says what each of its
// twelve sprites shows) once the packages have arrived; frame 29 is the
// reviewed picture.
TEST(Scale9Golden, Gallery) {
    const std::string out = std::string(KITE_TEST_OUTPUT_DIR) + "/gallery";
    std::filesystem::create_directories(out);
    const std::string png = out + "/scale9_gallery.png";
    std::remove(png.c_str());
    ChildProcess ui({KITE_UI_TOOL, "--scenario", "scale9_gallery", "--frames", "30", "--png-at", "29:" + png}, {},
                    out + "/kite_ui.out");
    ASSERT_EQ(ui.Wait(std::chrono::seconds(60)), 0) << FileTail(out + "/kite_ui.out");
    RGBAImage image;
    std::string error;
    ASSERT_TRUE(ReadPNG(png, &image, &error)) << error;
    EXPECT_MATCHES_GOLDEN(image, "scale9_gallery");
}

}  // namespace
}  // namespace test
}  // namespace kite
