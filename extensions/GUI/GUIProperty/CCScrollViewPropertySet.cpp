/*
 * Builds the scroll view property set over the control set, with seven rows of its own. Direction
 * and VerticalFillOrder are option rows and the rest are free text. CellNum's set is defined in
 * this file: it parses the text itself and writes the count through setCellNum.
 */
#include "extensions/GUI/GUIProperty/CCScrollViewPropertySet.h"

namespace kite {
namespace extension {

namespace {
constexpr int32_t kText = kPropertyShowText;
constexpr int32_t kOptions = kPropertyShowOptions;
constexpr int32_t kOwn = kPropertyOwnLevel;
}  // namespace

// clang-format off
KITE_PROPERTY_ROW(ContentOffsetProperty,     "ContentOffset",     "{0.000000, 0.000000}",           kText,    kOwn, true, "Property to get/set control ContentOffset")
KITE_PROPERTY_ROW(ZoomScaleProperty,         "ZoomScale",         "1.000000",                       kText,    kOwn, true, "Property to get/set control ZoomScale")
KITE_PROPERTY_ROW(ViewSizeProperty,          "ViewSize",          "",                               kText,    kOwn, true, "Property to get/set control ViewSize")
KITE_PROPERTY_ROW(DirectionProperty,         "Direction",         "kCCScrollViewDirectionVertical", kOptions, kOwn, true, "Property to get/set control Direction")
KITE_PROPERTY_ROW(VerticalFillOrderProperty, "VerticalFillOrder", "kCCTableViewFillTopDown",        kOptions, kOwn, true, "Property to get/set control VerticalFillOrder")
KITE_PROPERTY_ROW(CellSizeProperty,          "CellSize",          "",                               kText,    kOwn, true, "Property to get/set control CellSize")
KITE_PROPERTY_ROW(CellNumProperty,           "CellNum",           "1",                              kText,    kOwn, true, "Property to get/set control CellNum")
// clang-format on

void CellNumProperty::set(CCNode* node, const std::string& value) const {
    // PropertyTarget yields null for a node that is not a CCControlScrollView, and that node is
    // left alone. The text is read for a leading integer, 0 when it has none ("8" sets 8, "x" sets
    // 0), and then cast to unsigned.
    if (CCControlScrollView* view = PropertyTarget<CCControlScrollView>(node))
        view->setCellNum(static_cast<unsigned int>(StrConv::parseInt(value, 0)));
}

CCScrollViewPropertySet::CCScrollViewPropertySet() = default;

// The base Init runs first, bringing in the node and control properties, and then the seven scroll
// view properties are added.
void CCScrollViewPropertySet::Init() {
    CCControlPropertySet::Init();
    addProperty(new ContentOffsetProperty());
    addProperty(new ZoomScaleProperty());
    addProperty(new ViewSizeProperty());
    addProperty(new DirectionProperty());
    addProperty(new VerticalFillOrderProperty());
    addProperty(new CellSizeProperty());
    addProperty(new CellNumProperty());
}

}  // namespace extension
}  // namespace kite
