// CCScrollViewPropertySet: the scroll view's offset, zoom, window size,
// direction, fill order and the size and number of its cells, over the
// control set.
//
// Which size is which: the node property "ContentSize" is the scrolled
// container's size (the view answers for it), "ViewSize" the window's,
// which the view also takes as its own node size. "CellSize" and "CellNum"
// are only stored for the view's next reload of its cells.
//
//   - "ContentOffset" moves the container at once, clamped into range
//     unless the view bounces.
//   - "ZoomScale" reads the container's scale times its ancestors'; a set is
//     clamped between the view's minimum and maximum zoom (both 1 on a
//     view made for a layout).
//   - "Direction" and "VerticalFillOrder" take their option texts exactly
//     (case and blanks count); another text changes nothing, and a value
//     without a text (no direction) reads "".
//   - "CellNum" reads the integer scan as unsigned: "-1" reads
//     "4294967295", which the table refuses at its next reload.
//
// The properties reach the node as a CCControlScrollView; any other node
// reads "" and is left alone.
#pragma once

#include <string>

#include "extensions/GUI/CCScrollView/CCControlScrollView.h"
#include "extensions/GUI/GUIProperty/CCControlPropertySet.h"
#include "extensions/GUI/GUIProperty/PropertyForms.h"

namespace kite {
namespace extension {

inline constexpr PropertyEnumOption kScrollDirections[] = {
    {"kCCScrollViewDirectionHorizontal", kCCScrollViewDirectionHorizontal},
    {"kCCScrollViewDirectionVertical", kCCScrollViewDirectionVertical},
    {"kCCScrollViewDirectionBoth", kCCScrollViewDirectionBoth},
};
inline constexpr PropertyEnumTable kScrollDirectionOptions = {kScrollDirections, 3, 0, 0, true};
inline constexpr PropertyEnumOption kFillOrders[] = {
    {"kCCTableViewFillTopDown", kCCTableViewFillTopDown},
    {"kCCTableViewFillBottomUp", kCCTableViewFillBottomUp},
};
inline constexpr PropertyEnumTable kFillOrderOptions = {kFillOrders, 2, 0, 0, true};

// The view's calls whose extra arguments the properties fix.
struct ScrollViewCalls {
    static CCPoint Offset(CCControlScrollView* view) { return view->getContentOffset(); }
    // At once, not animated.
    static void SetOffset(CCControlScrollView* view, const CCPoint& offset) { view->setContentOffset(offset, false); }
    static unsigned int CellNum(CCControlScrollView* view) { return view->getCellNum(); }
    static void SetCellNum(CCControlScrollView* view, unsigned int count) { view->setCellNum(count); }
};

// clang-format off
class ContentOffsetProperty : public PointForm<CCControlScrollView, &ScrollViewCalls::Offset, &ScrollViewCalls::SetOffset> { public: ContentOffsetProperty(); KITE_MEM_POOL_DECLARE(); };
class ZoomScaleProperty : public FloatForm<CCControlScrollView, &CCScrollView::getZoomScale, SetterOf(&CCScrollView::setZoomScale)> { public: ZoomScaleProperty(); KITE_MEM_POOL_DECLARE(); };
class ViewSizeProperty : public SizeForm<CCControlScrollView, &CCScrollView::getViewSize, &CCScrollView::setViewSize> { public: ViewSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class DirectionProperty : public EnumForm<CCControlScrollView, &CCScrollView::getDirection, &CCScrollView::setDirection, kScrollDirectionOptions> { public: DirectionProperty(); KITE_MEM_POOL_DECLARE(); };
class VerticalFillOrderProperty : public EnumForm<CCControlScrollView, &CCTableView::getVerticalFillOrder, &CCTableView::setVerticalFillOrder, kFillOrderOptions> { public: VerticalFillOrderProperty(); KITE_MEM_POOL_DECLARE(); };
class CellSizeProperty : public SizeForm<CCControlScrollView, &CCControlScrollView::getCellSize, &CCControlScrollView::setCellSize> { public: CellSizeProperty(); KITE_MEM_POOL_DECLARE(); };
// clang-format on

// Written unsigned, read as a signed integer taken as unsigned.
class CellNumProperty
    : public UnsignedForm<CCControlScrollView, &ScrollViewCalls::CellNum, &ScrollViewCalls::SetCellNum> {
public:
    CellNumProperty();
    KITE_MEM_POOL_DECLARE();
    void set(CCNode* node, const std::string& value) const override;
};

class CCScrollViewPropertySet : public CCControlPropertySet {
public:
    KITE_MEM_POOL_DECLARE();

    // An empty set: Init fills it.
    CCScrollViewPropertySet();
    // The node and control properties, then the seven scroll view ones.
    void Init() override;
};

}  // namespace extension
}  // namespace kite
