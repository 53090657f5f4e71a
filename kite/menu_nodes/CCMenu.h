// CCMenu: a layer holding menu items (CCMenuItem.h) that follows one touch
// at a time: the item under the finger is selected while the finger rests
// on it and activated when the finger is lifted on it.
//
// A menu covers the window and sits at its centre, its position ignoring
// the anchor, so its children are placed around the window's centre:
//
//   +------------------------------+
//   |                              |     the menu's (0, 0) is the window's
//   |              (0,0)           |     centre; layouts put items at
//   |                              |     positive and negative offsets
//   +------------------------------+
//
// It registers as a targeted touch receiver at priority -128 that swallows
// (until a visit renumbers it by draw order, as every layer is). The items
// decide what is hit, so the menu does not clip touches to its own
// rectangle (which, placed at the centre, would cover only the upper right
// quarter of the window); clipping ancestors still do.
//
//   waiting --began on a visible, enabled item--> tracking
//   tracking --ended / cancelled / onExit--> waiting
//
// While tracking it takes no other touch. Moved, ended and cancelled calls in
// the waiting state are logged ("[Menu ccTouchMoved] -- invalid state" ...)
// and change nothing. The selected item is held until the touch ends; one
// that has left the menu by then is unselected but not activated.
//
// Layouts set the children's positions: a column or a row (scaled sizes),
// or a grid of rows or of columns (unscaled sizes, integer measures). Grid
// counts that cover too few children are logged and the children left over
// keep their positions.
//
// Colour and opacity are stored and passed to every child that has them.
//
// Main thread only.
#pragma once

#include <cstdarg>

#include "kite/base_nodes/CCProtocols.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"

namespace kite {

class CCArray;
class CCMenuItem;

enum {
    kCCMenuHandlerPriority = -128,
};

enum tCCMenuState {
    kCCMenuStateWaiting = 0,
    kCCMenuStateTrackingTouch = 1,
};

class CCMenu : public CCLayer, public CCRGBAProtocol {
public:
    static const char* const TypeName;
    // Between the items of a column or a row.
    static constexpr float kDefaultPadding = 5;

    CCMenu();
    ~CCMenu() override;

    // Every create answers an autoreleased menu, or null when it cannot be
    // made (no director).
    static CCMenu* create();
    // Items up to a null.
    static CCMenu* create(CCMenuItem* item, ...);
    static CCMenu* createWithArray(CCArray* items);
    static CCMenu* createWithItem(CCMenuItem* item);
    // `item` and the list's items up to a null (no items when `item` is null).
    static CCMenu* createWithItems(CCMenuItem* item, va_list args);
    static CCMenu* node() { return create(); }
    static CCMenu* menuWithItems(CCMenuItem* item, ...);
    static CCMenu* menuWithArray(CCArray* items) { return createWithArray(items); }
    static CCMenu* menuWithItem(CCMenuItem* item) { return createWithItem(item); }

    bool init() override;
    // The items are added with z-orders 0, 1, 2, ... in array order.
    bool initWithArray(CCArray* items);

    // Children that are not items are logged and added all the same.
    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;

    void onExit() override;
    void registerWithTouchDispatcher() override;
    // Moves the menu in the touch dispatcher.
    void setHandlerPriority(int priority);

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

    // ----- layouts
    void alignItemsVertically();
    // Top to bottom around y = 0, `padding` apart.
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    // Left to right around x = 0, `padding` apart.
    void alignItemsHorizontallyWithPadding(float padding);
    // Rows of the given sizes, top row first; the counts end at a 0.
    void alignItemsInColumns(unsigned int columns, ...);
    // The argument-list form. It takes the list by reference so that a call
    // with a literal 0 (`alignItemsInColumns(3, 0)`) chooses the variadic
    // form above instead of converting the 0 into a null list.
    void alignItemsInColumns(unsigned int columns, va_list& args);
    // `rows` holds CCInteger counts.
    void alignItemsInColumnsWithArray(CCArray* rows);
    // Columns of the given sizes, left column first; the counts end at a 0.
    void alignItemsInRows(unsigned int rows, ...);
    void alignItemsInRows(unsigned int rows, va_list& args);
    // `columns` holds CCInteger counts.
    void alignItemsInRowsWithArray(CCArray* columns);

    // ----- colour and opacity
    void setColor(const ccColor3B& color) override;
    const ccColor3B& getColor() override { return m_tColor; }
    GLubyte getOpacity() override { return m_cOpacity; }
    void setOpacity(GLubyte opacity) override;
    bool isOpacityModifyRGB() override { return false; }
    void setOpacityModifyRGB(bool value) override { (void)value; }

    virtual bool isEnabled() { return m_bEnabled; }
    virtual void setEnabled(bool value) { m_bEnabled = value; }

    int getState() const { return m_eState; }
    CCMenuItem* getSelectedItem() { return m_pSelectedItem; }

protected:
    // The first child, in child order, that is a visible, enabled item under
    // the touch; null when none is.
    CCMenuItem* itemForTouch(CCTouch* touch);
    // Holds `item` as the selected one (null lets go).
    void setSelectedItem(CCMenuItem* item);
    // Logs the wrong-state line of a touch call; false when not tracking.
    bool checkTracking(const char* message);

    ccColor3B m_tColor;
    GLubyte m_cOpacity = 0;
    bool m_bEnabled = false;
    tCCMenuState m_eState = kCCMenuStateWaiting;
    CCMenuItem* m_pSelectedItem = nullptr;  // retained while tracking
};

}  // namespace kite
