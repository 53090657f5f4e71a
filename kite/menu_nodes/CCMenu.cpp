#include "kite/menu_nodes/CCMenu.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCInteger.h"
#include "kite/menu_nodes/CCMenuItem.h"
#include "kite/platform/CCCommon.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"

namespace kite {

namespace {

// Between the rows of alignItemsInColumns and the columns of
// alignItemsInRows; alignItemsInRows puts 10 between the items of a column
// and counts 10 between columns when centring but steps 5, so its grid sits
// off centre.
const int kGridSpacing = 5;
const int kRowsItemSpacing = 10;

template <class T>
T* Autoreleased(T* object, bool made) {
    if (made) {
        object->autorelease();
        return object;
    }
    object->release();
    return nullptr;
}

// The grids' measures: a size truncated toward zero, as an (int) cast does.
// Sizes come from scripts: NaN counts 0 and anything past any screen is cut
// to 2^24, so that the conversions and the sums (kept in 64 bits) stay
// defined.
long long Truncated(float size) {
    const float kLargest = 16777216.0f;
    if (std::isnan(size)) return 0;
    return static_cast<long long>(std::max(-kLargest, std::min(size, kLargest)));
}

// A greatest size of the grids: negative counts 0.
unsigned int Whole(float size) { return static_cast<unsigned int>(std::max(0LL, Truncated(size))); }

// The counts of an array of CCInteger (anything else, and a negative count,
// counts 0).
std::vector<unsigned int> Counts(CCArray* array) {
    std::vector<unsigned int> counts;
    if (!array) return counts;
    for (CCObject* object : *array) {
        CCInteger* count = dynamic_cast<CCInteger*>(object);
        counts.push_back(count && count->getValue() > 0 ? static_cast<unsigned int>(count->getValue()) : 0u);
    }
    return counts;
}

// The counts of a list ending at 0, after `first`.
CCArray* CountArray(unsigned int first, va_list& args) {
    CCArray* counts = CCArray::create();
    for (unsigned int count = first; count; count = va_arg(args, unsigned int))
        counts->addObject(CCInteger::create(static_cast<int>(count)));
    return counts;
}

// The children as nodes, taken before a layout so that the walk does not
// depend on the array while positions change.
std::vector<CCNode*> ChildNodes(CCArray* children) {
    std::vector<CCNode*> nodes;
    if (!children) return nodes;
    for (CCObject* object : *children) nodes.push_back(static_cast<CCNode*>(object));
    return nodes;
}

}  // namespace

const char* const CCMenu::TypeName = "CCMenu";

CCMenu::CCMenu() : m_tColor(ccWHITE) { m_pszTypeName = TypeName; }

CCMenu::~CCMenu() { setSelectedItem(nullptr); }

CCMenu* CCMenu::create() { return createWithArray(nullptr); }

CCMenu* CCMenu::create(CCMenuItem* item, ...) {
    va_list args;
    va_start(args, item);
    CCMenu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

CCMenu* CCMenu::menuWithItems(CCMenuItem* item, ...) {
    va_list args;
    va_start(args, item);
    CCMenu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

CCMenu* CCMenu::createWithItems(CCMenuItem* item, va_list args) {
    CCArray* items = nullptr;
    if (item) {
        items = CCArray::createWithObject(item);
        for (CCMenuItem* next = va_arg(args, CCMenuItem*); next; next = va_arg(args, CCMenuItem*))
            items->addObject(next);
    }
    return createWithArray(items);
}

CCMenu* CCMenu::createWithArray(CCArray* items) {
    CCMenu* menu = new CCMenu();
    return Autoreleased(menu, menu->initWithArray(items));
}

CCMenu* CCMenu::createWithItem(CCMenuItem* item) {
    return createWithArray(item ? CCArray::createWithObject(item) : nullptr);
}

bool CCMenu::init() { return initWithArray(nullptr); }

bool CCMenu::initWithArray(CCArray* items) {
    if (!CCLayer::init()) return false;
    setTouchPriority(kCCMenuHandlerPriority);
    setTouchMode(kCCTouchesOneByOne);
    setTouchEnabled(true);
    m_bEnabled = true;
    // See the banner: the items decide what a touch hits.
    setEventClipping(false);

    ignoreAnchorPointForPosition(true);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    setContentSize(size);
    setPosition(CCPoint(size.width / 2, size.height / 2));

    if (items) {
        int z = 0;
        for (CCObject* object : *items) addChild(static_cast<CCNode*>(object), z++);
    }
    setSelectedItem(nullptr);
    m_eState = kCCMenuStateWaiting;
    return true;
}

// ------------------------------------------------------------ children

void CCMenu::addChild(CCNode* child) { CCLayer::addChild(child); }

void CCMenu::addChild(CCNode* child, int zOrder) { CCLayer::addChild(child, zOrder); }

void CCMenu::addChild(CCNode* child, int zOrder, int tag) {
    if (child) KITE_ASSERT(dynamic_cast<CCMenuItem*>(child) != NULL, "Menu only supports MenuItem objects as children");
    CCLayer::addChild(child, zOrder, tag);
}

// ------------------------------------------------------------ touches

void CCMenu::registerWithTouchDispatcher() {
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->addTargetedDelegate(this, kCCMenuHandlerPriority, true);
}

void CCMenu::setHandlerPriority(int priority) {
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->setPriority(priority, this);
}

void CCMenu::setSelectedItem(CCMenuItem* item) {
    if (item) item->retain();
    if (m_pSelectedItem) m_pSelectedItem->release();
    m_pSelectedItem = item;
}

CCMenuItem* CCMenu::itemForTouch(CCTouch* touch) {
    if (!touch || !m_pChildren) return nullptr;
    const CCPoint location = touch->getLocation();
    for (CCObject* object : *m_pChildren) {
        CCMenuItem* item = dynamic_cast<CCMenuItem*>(object);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        const CCPoint local = item->convertToNodeSpace(location);
        CCRect area = item->rect();
        area.origin = CCPoint(0, 0);
        if (area.containsPoint(local)) return item;
    }
    return nullptr;
}

bool CCMenu::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (m_eState != kCCMenuStateWaiting || !m_bVisible || !m_bEnabled) return false;
    if (!hasVisibleParents()) return false;
    CCMenuItem* item = itemForTouch(touch);
    if (!item) return false;
    m_eState = kCCMenuStateTrackingTouch;
    setSelectedItem(item);
    item->selected();
    return true;
}

bool CCMenu::checkTracking(const char* message) {
    return KITE_ASSERT(m_eState == kCCMenuStateTrackingTouch, message);
}

void CCMenu::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    (void)event;
    // Nothing is held while waiting; selecting an item here would leave it
    // selected with no touch to end it.
    if (!checkTracking("[Menu ccTouchMoved] -- invalid state")) return;
    CCMenuItem* item = itemForTouch(touch);
    if (item == m_pSelectedItem) return;
    // The old item is held until both calls are over.
    CCMenuItem* old = m_pSelectedItem;
    if (old) old->retain();
    setSelectedItem(item);
    if (old) {
        old->unselected();
        old->release();
    }
    if (item) item->selected();
}

void CCMenu::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    (void)touch;
    (void)event;
    if (!checkTracking("[Menu ccTouchEnded] -- invalid state")) return;
    // The menu is back to waiting before the item runs its target, which may
    // remove the item or the menu, or end the scene (the menu's onExit then
    // finds nothing to undo).
    CCMenuItem* item = m_pSelectedItem;
    m_pSelectedItem = nullptr;  // its reference moves to `item`
    m_eState = kCCMenuStateWaiting;
    if (!item) return;
    retain();
    item->unselected();
    // An item taken out of the menu while the finger rested on it is gone
    // from the screen: lifting the finger does not fire it.
    if (item->getParent() == this) item->activate();
    item->release();
    release();
}

void CCMenu::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    (void)touch;
    (void)event;
    if (!checkTracking("[Menu ccTouchCancelled] -- invalid state")) return;
    CCMenuItem* item = m_pSelectedItem;
    m_pSelectedItem = nullptr;
    m_eState = kCCMenuStateWaiting;
    if (!item) return;
    item->unselected();
    item->release();
}

void CCMenu::onExit() {
    if (m_eState == kCCMenuStateTrackingTouch) {
        CCMenuItem* item = m_pSelectedItem;
        m_pSelectedItem = nullptr;
        m_eState = kCCMenuStateWaiting;
        if (item) {
            item->unselected();
            item->release();
        }
    }
    CCLayer::onExit();
}

// ------------------------------------------------------------ column and row

void CCMenu::alignItemsVertically() { alignItemsVerticallyWithPadding(kDefaultPadding); }

void CCMenu::alignItemsVerticallyWithPadding(float padding) {
    const std::vector<CCNode*> children = ChildNodes(m_pChildren);
    float height = -padding;
    for (CCNode* child : children) height += child->getContentSize().height * child->getScaleY() + padding;
    float y = height / 2.0f;
    for (CCNode* child : children) {
        const float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(CCPoint(0, y - h / 2.0f));
        y -= h + padding;
    }
}

void CCMenu::alignItemsHorizontally() { alignItemsHorizontallyWithPadding(kDefaultPadding); }

void CCMenu::alignItemsHorizontallyWithPadding(float padding) {
    const std::vector<CCNode*> children = ChildNodes(m_pChildren);
    float width = -padding;
    for (CCNode* child : children) width += child->getContentSize().width * child->getScaleX() + padding;
    float x = -width / 2.0f;
    for (CCNode* child : children) {
        const float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(CCPoint(x + w / 2.0f, 0));
        x += w + padding;
    }
}

// ------------------------------------------------------------ grids
//
// alignItemsInColumns: rows of the given sizes, top row first. Row heights
// are the tallest child's (unsigned); each row's cells split the window's
// width evenly:
//
//   |<-  w/(n+1)  ->|<-  w/(n+1)  ->|<- ... ->|     n items in the row, the
//   |               x1              x2    ... |     i-th at x = i * w/(n+1),
//                                                   minus w/2 (menu space)

void CCMenu::alignItemsInColumns(unsigned int columns, ...) {
    va_list args;
    va_start(args, columns);
    alignItemsInColumns(columns, args);
    va_end(args);
}

void CCMenu::alignItemsInColumns(unsigned int columns, va_list& args) {
    alignItemsInColumnsWithArray(CountArray(columns, args));
}

void CCMenu::alignItemsInColumnsWithArray(CCArray* rowsArray) {
    const std::vector<unsigned int> rows = Counts(rowsArray);
    const std::vector<CCNode*> children = ChildNodes(m_pChildren);

    // First pass: the rows' heights and the total. Children past the counts
    // are reported and keep their positions.
    size_t placed = 0;
    long long height = -kGridSpacing;
    unsigned int row = 0, rowHeight = 0, columnsOccupied = 0;
    for (CCNode* child : children) {
        if (!KITE_ASSERT(row < rows.size(), "")) break;
        const unsigned int rowColumns = rows[row];
        KITE_ASSERT(rowColumns, "");
        rowHeight = std::max(rowHeight, Whole(child->getContentSize().height));
        ++columnsOccupied;
        ++placed;
        if (columnsOccupied >= rowColumns) {
            height += static_cast<long long>(rowHeight) + kGridSpacing;
            columnsOccupied = 0;
            rowHeight = 0;
            ++row;
        }
    }
    KITE_ASSERT(! columnsOccupied, "");

    // Second pass: place them.
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    row = 0;
    rowHeight = 0;
    columnsOccupied = 0;
    unsigned int rowColumns = 0;
    bool rowStarted = false;
    float cellWidth = 0, x = 0;
    float y = static_cast<float>(height / 2);
    for (size_t i = 0; i < placed; ++i) {
        CCNode* child = children[i];
        if (!rowStarted) {
            rowColumns = rows[row];
            cellWidth = win.width / (static_cast<float>(rowColumns) + 1.0f);
            x = cellWidth;
            rowStarted = true;
        }
        const CCSize& size = child->getContentSize();
        rowHeight = std::max(rowHeight, Whole(size.height));
        child->setPosition(CCPoint(x - win.width / 2, y - size.height / 2));
        x += cellWidth;
        ++columnsOccupied;
        if (columnsOccupied >= rowColumns) {
            y -= static_cast<float>(static_cast<long long>(rowHeight) + kGridSpacing);
            columnsOccupied = 0;
            rowHeight = 0;
            rowStarted = false;
            ++row;
        }
    }
}

// alignItemsInRows: columns of the given sizes, left column first. A
// column's width is its widest child's (unsigned), its height the sum of
// (int)(h + 5) from -5; the total width counts 10 between columns, the
// placement steps 5, so the grid leans left of centre.

void CCMenu::alignItemsInRows(unsigned int rows, ...) {
    va_list args;
    va_start(args, rows);
    alignItemsInRows(rows, args);
    va_end(args);
}

void CCMenu::alignItemsInRows(unsigned int rows, va_list& args) { alignItemsInRowsWithArray(CountArray(rows, args)); }

void CCMenu::alignItemsInRowsWithArray(CCArray* columnsArray) {
    const std::vector<unsigned int> columns = Counts(columnsArray);
    const std::vector<CCNode*> children = ChildNodes(m_pChildren);

    std::vector<unsigned int> columnWidths;
    std::vector<long long> columnHeights;
    size_t placed = 0;
    long long width = -kRowsItemSpacing;
    long long columnHeight = -kGridSpacing;
    unsigned int column = 0, columnWidth = 0, rowsOccupied = 0;
    for (CCNode* child : children) {
        if (!KITE_ASSERT(column < columns.size(), "")) break;
        const unsigned int columnRows = columns[column];
        KITE_ASSERT(columnRows, "");
        const CCSize& size = child->getContentSize();
        columnWidth = std::max(columnWidth, Whole(size.width));
        columnHeight += Truncated(size.height + kGridSpacing);
        ++rowsOccupied;
        ++placed;
        if (rowsOccupied >= columnRows) {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += static_cast<long long>(columnWidth) + kRowsItemSpacing;
            rowsOccupied = 0;
            columnWidth = 0;
            columnHeight = -kGridSpacing;
            ++column;
        }
    }
    if (!KITE_ASSERT(! rowsOccupied, "")) {
        // The short last column is laid out with its own measures (it adds
        // nothing to the total width, which counts completed columns).
        columnWidths.push_back(columnWidth);
        columnHeights.push_back(columnHeight);
    }

    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    column = 0;
    columnWidth = 0;
    rowsOccupied = 0;
    unsigned int columnRows = 0;
    bool columnStarted = false;
    float x = static_cast<float>(-width / 2);
    float y = 0;
    for (size_t i = 0; i < placed; ++i) {
        CCNode* child = children[i];
        if (!columnStarted) {
            columnRows = columns[column];
            y = static_cast<float>(columnHeights[column]);
            columnStarted = true;
        }
        const CCSize& size = child->getContentSize();
        columnWidth = std::max(columnWidth, Whole(size.width));
        child->setPosition(CCPoint(x + static_cast<float>(columnWidths[column] / 2), y - win.height / 2));
        y -= size.height + kRowsItemSpacing;
        ++rowsOccupied;
        if (rowsOccupied >= columnRows) {
            x += static_cast<float>(static_cast<long long>(columnWidth) + kGridSpacing);
            rowsOccupied = 0;
            columnWidth = 0;
            columnStarted = false;
            ++column;
        }
    }
}

// ------------------------------------------------------------ colour and opacity

void CCMenu::setColor(const ccColor3B& color) {
    m_tColor = color;
    for (CCNode* child : ChildNodes(m_pChildren)) {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->setColor(color);
    }
}

void CCMenu::setOpacity(GLubyte opacity) {
    m_cOpacity = opacity;
    for (CCNode* child : ChildNodes(m_pChildren)) {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(child)) rgba->setOpacity(opacity);
    }
}

}  // namespace kite
