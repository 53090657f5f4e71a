#include "extensions/GUI/GUIProperty/CCControlRichLabelPropertySet.h"

#include <cstdlib>
#include <limits>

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

// The leading decimal number, as "%d" reads it, but held to the int range
// rather than wrapped: a size read back from a huge one ("2147483648.000000",
// the float nearest the largest int) must not come back negative.
void RichLabelDefaultFontSizeProperty::set(CCNode* node, const std::string& value) const {
    CCControlRichLabel* label = PropertyTarget<CCControlRichLabel>(node);
    if (!label) return;
    const char* text = value.c_str();
    char* end = nullptr;
    const long long number = std::strtoll(text, &end, 10);
    int size = 0;
    if (end != text) {
        size = number > std::numeric_limits<int>::max()   ? std::numeric_limits<int>::max()
               : number < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                                          : static_cast<int>(number);
    }
    RichLabelQuietSetters::DefaultFontSize(label, static_cast<float>(size));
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
