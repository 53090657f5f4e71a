#include "extensions/GUI/GUIProperty/CCControlRichLabelPropertySet.h"

namespace kite {
namespace extension {

namespace {
constexpr int32_t kText = kPropertyShowText;
constexpr int32_t kOwn = kPropertyOwnLevel;
}  // namespace

// clang-format off
//                class                             name               default      show   class XML   help
KITE_PROPERTY_ROW(RichLabelStringProperty,          "String",          "",          kText, kOwn, true, "Property to get/set control String")
KITE_PROPERTY_ROW(RichLabelDefaultFontProperty,     "DefaultFontName", "Helvetica", kText, kOwn, true, "Property to set default font name")
KITE_PROPERTY_ROW(RichLabelDefaultFontSizeProperty, "DefaultFontSize", "12",        kText, kOwn, true, "Property to set default font size")
// clang-format on

void RichLabelDefaultFontSizeProperty::set(CCNode* node, const std::string& value) const {
    if (CCControlRichLabel* label = PropertyTarget<CCControlRichLabel>(node))
        RichLabelQuietSetters::DefaultFontSize(label, static_cast<float>(StrConv::parseInt(value, 0)));
}

CCControlRichLabelPropertySet::CCControlRichLabelPropertySet() = default;

void CCControlRichLabelPropertySet::Init() {
    CCNodePropertySet::Init();
    addProperty(new RichLabelStringProperty());
    addProperty(new RichLabelDefaultFontProperty());
    addProperty(new RichLabelDefaultFontSizeProperty());
}

}  // namespace extension
}  // namespace kite
