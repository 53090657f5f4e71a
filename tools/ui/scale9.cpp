// The nine-slice sprites.
//
//   scale9_gallery   twelve nine-slice sprites in a grid of 4 x 3 cells of
//                    240 x 210 on the 960 x 640 window, row by row from the
//                    top left; the picture is the fixtures' 90 x 60 one of
//                    nine coloured cells cut at the thirds (red, orange,
//                    yellow / green, white, teal / blue, purple, slate):
//
//     stretched     from the file, at 200 x 100: corners 30 x 20, the
//                   white centre 140 x 60
//     res scale 2   the package at resource scale 2, at 200 x 100: corners
//                   15 x 10 points
//     rotated       the picture stored turned a quarter, cut as a rotated
//                   region at 200 x 100: the same as "stretched"
//     mirrored      from the file at 40 x 100, narrower than its two side
//                   caps: the middle column drawn mirrored
//     gray          the package's plain frame, gray asked before it loaded
//     type 0        the same frame in colour (the default thirds)
//     type 1        row_c at 200 x 60 (centre 50 pixels wide)
//     type 1, none  row at 200 x 60: a zero-width centre, the two caps at
//                   their natural widths at both ends and a gap between
//     type 2        column_c and column (zero-height centre) at 60 x 180
//     type 3        grid at 200 x 100 (centre rectangle 4, 70 x 40)
//     tinted        the plain frame given colour (255, 140, 0) and opacity
//                   160 before it loaded
//     clipped       from the file at 200 x 100, clipped to its lower-left
//                   120 x 60
//
// The packages are the fixtures' "/ui/scale9.csprite" and
// "/ui/scale9x2.csprite"; the pictures the files "ui/scale9.png" and
// "ui/scale9_turned.png". Every sprite sits on whole pixels, so the frame is
// the same on every run: the golden test Scale9Golden.Gallery compares it.
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "tools/ui/ui_scenario.h"

namespace {

using kite::CCNode;
using kite::CCPoint;
using kite::CCRect;
using kite::CCSize;
using kite::CCSpriteBatchNode;
using kite::extension::CCScale9Sprite;
using kite::extension::CCScale9SpriteUI;

const char* const kPackage = "/ui/scale9.csprite";
const char* const kPackageAt2 = "/ui/scale9x2.csprite";

// The lower-left corner of an item in cell (column, row), `inset` from the
// cell's left and `lift` from its bottom.
CCPoint Cell(kite_ui::Stage& stage, int column, int row, float inset = 20, float lift = 55) {
    return CCPoint(-stage.width() / 2 + 240 * column + inset, stage.height() / 2 - 210 * (row + 1) + lift);
}

void Place(kite_ui::Stage& stage, CCNode* sprite, const CCPoint& at, const CCSize& size, const char* name) {
    if (!sprite) return;
    sprite->setContentSize(size);
    sprite->setPosition(at);
    stage.scene()->addChild(sprite);
    stage.Name(sprite, name);
}

void BuildGallery(kite_ui::Stage& stage) {
    const std::string picture = stage.dataPath("ui/scale9.png");
    const std::string turned = stage.dataPath("ui/scale9_turned.png");
    std::vector<CCScale9SpriteUI*> loading;
    auto fromPackage = [&](const char* package, const char* animation) {
        CCScale9SpriteUI* sprite = CCScale9SpriteUI::createWithResCSpriteLoader(package, animation);
        if (sprite) loading.push_back(sprite);
        return sprite;
    };

    Place(stage, CCScale9Sprite::create(picture.c_str()), Cell(stage, 0, 0), CCSize(200, 100), "stretched");
    Place(stage, fromPackage(kPackageAt2, "plain"), Cell(stage, 1, 0), CCSize(200, 100), "res_scale_2");
    CCScale9Sprite* rotated = CCScale9Sprite::create();
    if (CCSpriteBatchNode* batch = CCSpriteBatchNode::create(turned.c_str(), 9))
        rotated->initWithBatchNode(batch, CCRect(0, 0, 90, 60), true, CCRect());
    Place(stage, rotated, Cell(stage, 2, 0), CCSize(200, 100), "rotated");
    Place(stage, CCScale9Sprite::create(picture.c_str()), Cell(stage, 3, 0, 100), CCSize(40, 100), "mirrored");

    CCScale9SpriteUI* gray = fromPackage(kPackage, "plain");
    if (gray) gray->ToGray();
    Place(stage, gray, Cell(stage, 0, 1), CCSize(200, 100), "gray");
    Place(stage, fromPackage(kPackage, "plain"), Cell(stage, 1, 1), CCSize(200, 100), "type0");
    Place(stage, fromPackage(kPackage, "row_c"), Cell(stage, 2, 1, 20, 75), CCSize(200, 60), "type1");
    Place(stage, fromPackage(kPackage, "row"), Cell(stage, 3, 1, 20, 75), CCSize(200, 60), "type1_none");

    Place(stage, fromPackage(kPackage, "column_c"), Cell(stage, 0, 2, 40, 15), CCSize(60, 180), "type2");
    Place(stage, fromPackage(kPackage, "column"), Cell(stage, 0, 2, 140, 15), CCSize(60, 180), "type2_none");
    Place(stage, fromPackage(kPackage, "grid"), Cell(stage, 1, 2), CCSize(200, 100), "type3");
    CCScale9SpriteUI* tinted = fromPackage(kPackage, "plain");
    if (tinted) {
        tinted->setColor(kite::ccc3(255, 140, 0));
        tinted->setOpacity(160);
    }
    Place(stage, tinted, Cell(stage, 2, 2), CCSize(200, 100), "tinted");
    CCScale9Sprite* clipped = CCScale9Sprite::create(picture.c_str());
    if (clipped) clipped->setClipRect(true, CCRect(0, 0, 120, 60));
    Place(stage, clipped, Cell(stage, 3, 2), CCSize(200, 100), "clipped");

    stage.WaitFor([loading] {
        for (CCScale9SpriteUI* sprite : loading)
            if (!sprite->IsResOk()) return false;
        return true;
    });
}
KITE_UI_SCENARIO(scale9_gallery, "twelve nine-slice sprites: sizes, scales, rotation, gray, segment layouts, tint, clip",
                 BuildGallery);

}  // namespace
