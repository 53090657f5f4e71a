/*
 * Builds the two reference scenes declared in the header. PrimitivesNode redraws every
 * immediate-mode primitive from scratch in each draw() call. CCDrawNode instead records its shapes
 * once, when CreateDrawNodeScene builds it, and draws from that record.
 */
#include "tools/drawshot/draw_scene.h"

#include "kite/actions/CCActionCatmullRom.h"
#include "kite/draw_nodes/CCDrawNode.h"
#include "kite/draw_nodes/CCDrawingPrimitives.h"

namespace kite {
namespace drawshot {

namespace {

// Every primitive once, each in its own colour; the colour is set before
// each so no shape depends on the one before it.
class PrimitivesNode : public CCNode {
public:
    void draw() override {
        ccDrawColor4B(255, 0, 0, 255);
        ccPointSize(3);
        ccDrawPoint(CCPoint(-24, 24));

        ccDrawColor4B(0, 255, 0, 255);
        // Point size is drawing state left set by the previous call, so it goes back to 1 here;
        // without this the three points would be drawn at size 3.
        ccPointSize(1);
        const CCPoint points[3] = {CCPoint(-13, 19), CCPoint(-8, 29), CCPoint(-3, 21)};
        ccDrawPoints(points, 3);

        ccDrawColor4B(255, 255, 0, 255);
        ccDrawLine(CCPoint(2, 18), CCPoint(14, 28));

        ccDrawColor4B(0, 255, 255, 255);
        ccDrawRect(CCPoint(18.5f, 18.5f), CCPoint(29.5f, 29.5f));

        // The solid rectangle takes its colour as an argument, not from ccDrawColor4B.
        ccDrawSolidRect(CCPoint(-30, 2), CCPoint(-18, 14), ccc4f(1, 0, 1, 1));

        // An open triangle lacks its left side; the closed one has it.
        ccDrawColor4B(255, 128, 0, 255);
        const CCPoint open[3] = {CCPoint(-14, 2), CCPoint(-2, 2), CCPoint(-8, 14)};
        ccDrawPoly(open, 3, false);
        const CCPoint closed[3] = {CCPoint(2, 2), CCPoint(14, 2), CCPoint(8, 14)};
        ccDrawPoly(closed, 3, true);

        const CCPoint pentagon[5] = {CCPoint(19, 2), CCPoint(29, 2), CCPoint(30, 10), CCPoint(24, 14),
                                     CCPoint(18, 10)};
        ccDrawSolidPoly(pentagon, 5, ccc4f(0.5f, 0.5f, 1, 1));

        ccDrawColor4B(255, 255, 255, 255);
        ccDrawCircle(CCPoint(-24, -8), 6, 0, 24, false);
        ccDrawColor4B(255, 0, 128, 255);
        ccDrawCircle(CCPoint(-8, -8), 6, 0.5f, 24, true);
        ccDrawColor4B(128, 255, 128, 255);
        // The trailing 2 and 1 scale x and y, so the 3.5 radius spans 14 by 7.
        ccDrawCircle(CCPoint(8, -8), 3.5f, 0, 24, false, 2, 1);

        ccDrawColor4B(255, 200, 100, 255);
        ccDrawQuadBezier(CCPoint(18, -14), CCPoint(24, 6), CCPoint(30, -14), 12);
        ccDrawColor4B(100, 200, 255, 255);
        ccDrawCubicBezier(CCPoint(-30, -30), CCPoint(-26, -10), CCPoint(-6, -38), CCPoint(-2, -18), 16);

        // Four control points give the spline its two end segments and one middle segment, all
        // drawn with 24 segments.
        CCPointArray* spline = CCPointArray::create(4);
        spline->addControlPoint(CCPoint(2, -30));
        spline->addControlPoint(CCPoint(10, -18));
        spline->addControlPoint(CCPoint(20, -28));
        spline->addControlPoint(CCPoint(30, -18));
        ccDrawColor4B(255, 255, 255, 255);
        ccDrawCatmullRom(spline, 24);
    }
};

}  // namespace

CCNode* CreatePrimitivesScene() {
    // Built by hand with new and init, then autoreleased to match what create() functions hand
    // back; the caller must retain it before the pool drains.
    PrimitivesNode* node = new PrimitivesNode();
    node->init();
    node->autorelease();
    return node;
}

CCNode* CreateDrawNodeScene() {
    CCDrawNode* node = CCDrawNode::create();
    // Null on failure, which the caller must check.
    if (!node) return nullptr;
    node->drawDot(CCPoint(-16, 16), 10, ccc4f(1, 0.5f, 0, 1));
    node->drawSegment(CCPoint(4, 16), CCPoint(24, 16), 4, ccc4f(0, 1, 1, 1));
    const ccColor4F red = ccc4f(1, 0, 0, 1);
    const ccColor4F white = ccc4f(1, 1, 1, 1);
    // CCRect takes x, y, width, height, so this cell covers -28 to -16 on both axes.
    node->drawRectangle(CCRect(-28, -28, 12, 12), red, 1, white);
    node->drawRectangle(CCRect(-8, -28, 12, 12), red, 0, white);
    node->drawRectangle(CCRect(12, -28, 12, 12), ccc4f(0, 0, 0, 0), 2, white);
    return node;
}

}  // namespace drawshot
}  // namespace kite
