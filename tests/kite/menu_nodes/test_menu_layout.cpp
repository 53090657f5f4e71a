// The menu's layouts on a 480 x 320 window: the positions they give
// children of known sizes and scales (a table of layouts against expected
// positions, fractional sizes where the grids truncate and halve in
// integers), the counts given as lists ending at 0, and the grid assertions
// for children the counts do not cover, zero counts and short last rows or
// columns (the children left over keep their positions).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCInteger.h"
#include "tests/kite/menu_nodes/menu_fixture.h"

namespace kite {
namespace test {
namespace {

struct Child {
    float w, h;
    float sx = 1, sy = 1;
};

// Positions as "x,y x,y ...".
std::string Positions(CCMenu* menu) {
    std::string out;
    for (CCObject* object : *menu->getChildren()) {
        const CCPoint& p = static_cast<CCNode*>(object)->getPosition();
        char text[48];
        std::snprintf(text, sizeof text, "%s%g,%g", out.empty() ? "" : " ", p.x + 0.0f, p.y + 0.0f);
        out += text;
    }
    return out;
}

CCArray* Counts(std::initializer_list<int> counts) {
    CCArray* array = CCArray::create();
    for (int count : counts) array->addObject(CCInteger::create(count));
    return array;
}

class MenuLayout : public MenuTest {
protected:
    // A menu of plain items of the given sizes, each first placed at
    // (1000, 1000) so that a child a layout leaves alone shows.
    static CCMenu* MenuOfSizes(const std::vector<Child>& children) {
        CCMenu* menu = CCMenu::create();
        for (const Child& c : children) {
            CCMenuItem* item = CCMenuItem::create();
            item->setContentSize(CCSize(c.w, c.h));
            item->setScaleX(c.sx);
            item->setScaleY(c.sy);
            item->setPosition(CCPoint(1000, 1000));
            menu->addChild(item);
        }
        return menu;
    }
};

TEST_F(MenuLayout, LayoutsPlaceTheChildren) {
    struct Case {
        const char* name;
        std::vector<Child> children;
        std::function<void(CCMenu*)> layout;
        const char* positions;
    };
    const Case cases[] = {
        {"vertical, padding 5: 40, 20, 40 high", {{10, 40}, {10, 20}, {10, 40}},
         [](CCMenu* m) { m->alignItemsVerticallyWithPadding(5); }, "0,35 0,0 0,-35"},
        {"vertical, default padding, scaled heights count", {{10, 20, 1, 2}, {10, 20}},
         [](CCMenu* m) { m->alignItemsVertically(); }, "0,12.5 0,-22.5"},
        {"horizontal, padding 5: the second item scaled to 40 wide", {{40, 10}, {20, 10, 2, 1}, {10, 10}},
         [](CCMenu* m) { m->alignItemsHorizontallyWithPadding(5); }, "-30,0 15,0 45,0"},
        {"horizontal, default padding", {{20, 10}, {20, 10}},
         [](CCMenu* m) { m->alignItemsHorizontally(); }, "-12.5,0 12.5,0"},
        // Rows 26 apart, total height 47 halved to 23: y = 23 - 10.5.
        {"columns 2, 1 on 480: x = -80, 80 and 0", {{40, 21}, {40, 21}, {40, 21}},
         [](CCMenu* m) { m->alignItemsInColumns(2, 1, 0); }, "-80,12.5 80,12.5 0,-13.5"},
        // Row heights truncate to 20: total 45, halved to 22.
        {"columns 1, 2: fractional heights truncate", {{40, 20.9f}, {40, 20.5f}, {40, 10}},
         [](CCMenu* m) { m->alignItemsInColumnsWithArray(Counts({1, 2})); }, "0,11.55 -80,-13.25 80,-8"},
        {"columns ignore the scale", {{40, 20, 3, 3}, {40, 20}},
         [](CCMenu* m) { m->alignItemsInColumns(1, 1, 0); }, "0,12 0,-13"},
        // Column widths 40 and 40: total -10 + 50 + 50 = 90, x from -45;
        // column heights 45 and 20, y less 160 (half the window).
        {"rows 2, 1: off centre by the +10 / +5 mix", {{40, 20}, {40, 20}, {40, 20}},
         [](CCMenu* m) { m->alignItemsInRows(2, 1, 0); }, "-25,-115 -25,-145 20,-140"},
        // The first column is 31 wide (30.7 counts 30): total
        // -10 + 41 + 30 = 61, x from -61 / 2 = -30; 31 / 2 = 15.
        {"rows 2, 1: integer widths and halvings", {{30.7f, 20}, {31, 20}, {20, 20}},
         [](CCMenu* m) { m->alignItemsInRowsWithArray(Counts({2, 1})); }, "-15,-115 -15,-145 16,-140"},
    };
    log.Clear();  // the director's start-up lines
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CCMenu* menu = MenuOfSizes(k.children);
        k.layout(menu);
        EXPECT_EQ(Positions(menu), k.positions);
    }
    for (const LogCapture::Line& line : log.Lines()) ADD_FAILURE() << line.text;
}

TEST_F(MenuLayout, GridCountsThatDoNotFitAreReportedAndLeftOverChildrenStay) {
    struct Case {
        const char* name;
        int children;
        std::function<void(CCMenu*)> layout;
        const char* line;
        const char* positions;
    };
    // Children 40 x 20. Columns: a full row of n at x = i * 480 / (n + 1) - 240.
    const Case cases[] = {
        {"columns: more children than the counts cover", 3,
         [](CCMenu* m) { m->alignItemsInColumns(1, 1, 0); }, "assertion failed:(row < rows.size()) ",
         "0,12 0,-13 1000,1000"},
        // A row of one in a cell the window's width: at x = 480 - 240.
        {"columns: a zero count is a row of one", 2,
         [](CCMenu* m) { m->alignItemsInColumnsWithArray(Counts({0, 1})); }, "assertion failed:(rowColumns) ",
         "240,12 0,-13"},
        {"columns: a short last row", 3,
         [](CCMenu* m) { m->alignItemsInColumns(2, 2, 0); }, "assertion failed:(! columnsOccupied) ",
         "-80,0 80,0 -80,-25"},
        {"rows: more children than the counts cover", 3,
         [](CCMenu* m) { m->alignItemsInRows(1, 1, 0); }, "assertion failed:(column < columns.size()) ",
         "-25,-140 20,-140 1000,1000"},
        {"rows: a zero count is a column of one", 2,
         [](CCMenu* m) { m->alignItemsInRowsWithArray(Counts({0, 1})); }, "assertion failed:(columnRows) ",
         "-25,-140 20,-140"},
        // The short column keeps its own measures: 40 wide, 20 high.
        {"rows: a short last column", 3,
         [](CCMenu* m) { m->alignItemsInRows(2, 2, 0); }, "assertion failed:(! rowsOccupied) ",
         "0,-115 0,-145 45,-140"},
        {"no counts at all", 1,
         [](CCMenu* m) { m->alignItemsInColumnsWithArray(CCArray::create()); }, "(row < rows.size())",
         "1000,1000"},
        {"a literal 0 after the first count ends the list", 2,
         [](CCMenu* m) { m->alignItemsInColumns(2, 0); }, "", "-80,0 80,0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log.Clear();
        CCMenu* menu = MenuOfSizes(std::vector<Child>(size_t(k.children), Child{40, 20}));
        k.layout(menu);
        EXPECT_EQ(Positions(menu), k.positions);
        if (k.line[0]) {
            EXPECT_EQ(LogCount(k.line), 1u) << log.Count() << " lines";
        }
        else EXPECT_EQ(log.Count(), 0u);
    }
}

// Sizes and counts from scripts: negative, NaN and huge ones leave the
// measures finite, so a child of a plain size still gets a finite position
// (and, under UBSan, nothing converts out of range).
TEST_F(MenuLayout, HostileSizesAndCountsKeepTheMeasuresFinite) {
    const std::vector<Child> children = {{-40, -20}, {NAN, 1e30f}, {1e30f, NAN}};
    const std::function<void(CCMenu*)> layouts[] = {
        [](CCMenu* m) { m->alignItemsInColumnsWithArray(Counts({-1, 2})); },
        [](CCMenu* m) { m->alignItemsInRowsWithArray(Counts({-1, 2})); },
        [](CCMenu* m) { m->alignItemsInColumnsWithArray(Counts({2147483647})); },
        [](CCMenu* m) { m->alignItemsInRows(3, 0); },
    };
    for (const auto& layout : layouts) {
        CCMenu* menu = MenuOfSizes(children);
        layout(menu);
        const CCPoint& p = static_cast<CCNode*>(menu->getChildren()->objectAtIndex(0))->getPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << Positions(menu);
    }
}

TEST_F(MenuLayout, ANewMenuCoversTheWindowFromItsCentre) {
    CCMenuItem* first = CCMenuItem::create();
    CCMenuItem* second = CCMenuItem::create();
    CCArray* items = CCArray::create(first, second);
    CCMenu* menu = CCMenu::createWithArray(items);
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(menu->getAnchorPoint().x, 0.5f);
    EXPECT_EQ(menu->getContentSize().width, kWidth);
    EXPECT_EQ(menu->getContentSize().height, kHeight);
    EXPECT_EQ(menu->getPosition().x, kWidth / 2);
    EXPECT_EQ(menu->getPosition().y, kHeight / 2);
    EXPECT_EQ(first->getZOrder(), 0);
    EXPECT_EQ(second->getZOrder(), 1);
    EXPECT_TRUE(menu->isTouchEnabled());
    EXPECT_EQ(menu->getTouchMode(), kCCTouchesOneByOne);
    EXPECT_EQ(menu->getTouchPriority(), kCCMenuHandlerPriority);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);

    // The variadic form stops at the null.
    CCMenu* listed = CCMenu::create(CCMenuItem::create(), CCMenuItem::create(), CCMenuItem::create(), nullptr);
    EXPECT_EQ(listed->getChildrenCount(), 3u);
    EXPECT_EQ(CCMenu::create(nullptr)->getChildrenCount(), 0u);
    EXPECT_EQ(CCMenu::createWithItem(CCMenuItem::create())->getChildrenCount(), 1u);
}

}  // namespace
}  // namespace test
}  // namespace kite
