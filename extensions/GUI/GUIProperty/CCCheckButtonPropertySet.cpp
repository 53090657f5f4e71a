/*
 * Declares the check and radio button property rows (name, default text, display kind, level, XML
 * flag, help) and builds their sets. Init runs the control set's Init, appends the twenty-two
 * check button properties in table order, then asks for "ContentSize" to be written last. The
 * radio set runs that whole Init and appends the group property. CheckButtonMark::Put is what
 * "SelectedSprite" calls to swap the button's mark: it takes the old mark out of the children,
 * installs the new one and requests a layout.
 */
#include "extensions/GUI/GUIProperty/CCCheckButtonPropertySet.h"

namespace kite {
namespace extension {

namespace {
// Short names for the show and class columns of the table below: image rows are the backgrounds
// and the mark, text rows are the rest, and every row here is at the own level.
constexpr int32_t kText = kPropertyShowText;
constexpr int32_t kImage = kPropertyShowImage;
constexpr int32_t kOwn = kPropertyOwnLevel;
// The mark's place among the button's children: over the box (z 0) and the
// title labels (z 1).
constexpr int kMarkZOrder = 2;
}  // namespace

// clang-format off
KITE_PROPERTY_ROW(CheckButtonSelectedSpriteProperty,                   "SelectedSprite",                   "",         kImage,  kOwn, true, "Property to get/set control SelectedSprite")
KITE_PROPERTY_ROW(TextIntervalProperty,                                "TextInterval",                     "2",        kText,   kOwn, true, "Property to get/set control TextInterval")
KITE_PROPERTY_ROW(CheckButtonStateNormalTitleProperty,                 "StateNormalTitle",                 "",         kText,   kOwn, true, "Property to get/set control StateNormalTitle")
KITE_PROPERTY_ROW(CheckButtonStateNormalTitleFontProperty,             "StateNormalTitleFont",             "",         kText,   kOwn, true, "Property to get/set control StateNormalTitleFont")
KITE_PROPERTY_ROW(CheckButtonStateNormalTitleColorProperty,            "StateNormalTitleColor",            "FFFFFFFF", kText,   kOwn, true, "Property to get/set control StateNormalTitleColor")
KITE_PROPERTY_ROW(CheckButtonStateNormalTitleSizeProperty,             "StateNormalTitleSize",             "",         kText,   kOwn, true, "Property to get/set control StateNormalTitleSize")
KITE_PROPERTY_ROW(CheckButtonStateNormalBackgroundSpriteProperty,      "StateNormalBackgroundSprite",      "",         kImage,  kOwn, true, "Property to get/set control StateNormalBackgroundSprite")
KITE_PROPERTY_ROW(CheckButtonStateHighlightedTitleProperty,            "StateHighlightedTitle",            "",         kText,   kOwn, true, "Property to get/set control StateHighlightedTitle")
KITE_PROPERTY_ROW(CheckButtonStateHighlightedTitleFontProperty,        "StateHighlightedTitleFont",        "",         kText,   kOwn, true, "Property to get/set control StateHighlightedTitleFont")
KITE_PROPERTY_ROW(CheckButtonStateHighlightedTitleColorProperty,       "StateHighlightedTitleColor",       "FFFFFFFF", kText,   kOwn, true, "Property to get/set control StateHighlightedTitleColor")
KITE_PROPERTY_ROW(CheckButtonStateHighlightedTitleSizeProperty,        "StateHighlightedTitleSize",        "",         kText,   kOwn, true, "Property to get/set control StateHighlightedTitleSize")
KITE_PROPERTY_ROW(CheckButtonStateHighlightedBackgroundSpriteProperty, "StateHighlightedBackgroundSprite", "",         kImage,  kOwn, true, "Property to get/set control StateHighlightedBackgroundSprite")
KITE_PROPERTY_ROW(CheckButtonStateDisabledTitleProperty,               "StateDisabledTitle",               "",         kText,   kOwn, true, "Property to get/set control StateDisabledTitle")
KITE_PROPERTY_ROW(CheckButtonStateDisabledTitleFontProperty,           "StateDisabledTitleFont",           "",         kText,   kOwn, true, "Property to get/set control StateDisabledTitleFont")
KITE_PROPERTY_ROW(CheckButtonStateDisabledTitleColorProperty,          "StateDisabledTitleColor",          "FFFFFFFF", kText,   kOwn, true, "Property to get/set control StateDisabledTitleColor")
KITE_PROPERTY_ROW(CheckButtonStateDisabledTitleSizeProperty,           "StateDisabledTitleSize",           "",         kText,   kOwn, true, "Property to get/set control StateDisabledTitleSize")
KITE_PROPERTY_ROW(CheckButtonStateDisabledBackgroundSpriteProperty,    "StateDisabledBackgroundSprite",    "",         kImage,  kOwn, true, "Property to get/set control StateDisabledBackgroundSprite")
KITE_PROPERTY_ROW(CheckButtonStateSelectedTitleProperty,               "StateSelectedTitle",               "",         kText,   kOwn, true, "Property to get/set control StateSelectedTitle")
KITE_PROPERTY_ROW(CheckButtonStateSelectedTitleFontProperty,           "StateSelectedTitleFont",           "",         kText,   kOwn, true, "Property to get/set control StateSelectedTitleFont")
KITE_PROPERTY_ROW(CheckButtonStateSelectedTitleColorProperty,          "StateSelectedTitleColor",          "FFFFFFFF", kText,   kOwn, true, "Property to get/set control StateSelectedTitleColor")
KITE_PROPERTY_ROW(CheckButtonStateSelectedTitleSizeProperty,           "StateSelectedTitleSize",           "",         kText,   kOwn, true, "Property to get/set control StateSelectedTitleSize")
KITE_PROPERTY_ROW(CheckButtonStateSelectedBackgroundSpriteProperty,    "StateSelectedBackgroundSprite",    "",         kImage,  kOwn, true, "Property to get/set control StateSelectedBackgroundSprite")
KITE_PROPERTY_ROW(RadioGroupIDProperty, "GroupIDProperty", "1", kText, kOwn, true, "Property to get/set control GroupIDProperty")
// clang-format on

void CheckButtonMark::Put(CCControlCheckButton* button, CCSpriteUI* mark) {
    // The children hold the old mark while the button lets go of it.
    CCSprite* old = button->getSelectedSprite();
    // The mark passed in must be non-null, since it is used without a check below. The retain
    // keeps the old mark alive until the release, even if setSelectedSprite drops the button's
    // hold on it, so its parent can still be checked and it can still be removed. If the new mark
    // is the old mark itself, it is removed at the next check and added again below, and this
    // retain keeps it alive in between.
    if (old) old->retain();
    button->setSelectedSprite(mark);
    // Only an old mark still parented to this button leaves its children, with cleanup. A null old
    // mark, or one parented elsewhere, is left where it is.
    if (old && old->getParent() == button) button->removeChild(old, true);
    // Balances the retain above, and this may drop the old mark's last reference.
    if (old) old->release();
    // Set up as the button's initialisation sets it up, centred on the button's origin.
    mark->setAnchorPoint(CCPoint(0.5f, 0.5f));
    mark->setPosition(CCPoint(0, 0));
    // Hidden here; the layout requested below decides from the selected state whether it shows.
    mark->setVisible(false);
    button->addChild(mark, kMarkZOrder);
    // Without this layout the new mark stays hidden, even on a selected button, until something
    // else lays the button out.
    button->needsLayout();
}

// Empty until Init runs.
CCCheckButtonPropertySet::CCCheckButtonPropertySet() = default;

void CCCheckButtonPropertySet::Init() {
    // Node and control properties come first, so the check button's rows follow them in the set.
    CCControlPropertySet::Init();
    // Rows are added in the table's order: the mark, the interval, then state by state (Normal,
    // Highlighted, Disabled, Selected) the title, font, colour, size and background.
    addProperty(new CheckButtonSelectedSpriteProperty());
    addProperty(new TextIntervalProperty());
    addProperty(new CheckButtonStateNormalTitleProperty());
    addProperty(new CheckButtonStateNormalTitleFontProperty());
    addProperty(new CheckButtonStateNormalTitleColorProperty());
    addProperty(new CheckButtonStateNormalTitleSizeProperty());
    addProperty(new CheckButtonStateNormalBackgroundSpriteProperty());
    addProperty(new CheckButtonStateHighlightedTitleProperty());
    addProperty(new CheckButtonStateHighlightedTitleFontProperty());
    addProperty(new CheckButtonStateHighlightedTitleColorProperty());
    addProperty(new CheckButtonStateHighlightedTitleSizeProperty());
    addProperty(new CheckButtonStateHighlightedBackgroundSpriteProperty());
    addProperty(new CheckButtonStateDisabledTitleProperty());
    addProperty(new CheckButtonStateDisabledTitleFontProperty());
    addProperty(new CheckButtonStateDisabledTitleColorProperty());
    addProperty(new CheckButtonStateDisabledTitleSizeProperty());
    addProperty(new CheckButtonStateDisabledBackgroundSpriteProperty());
    addProperty(new CheckButtonStateSelectedTitleProperty());
    addProperty(new CheckButtonStateSelectedTitleFontProperty());
    addProperty(new CheckButtonStateSelectedTitleColorProperty());
    addProperty(new CheckButtonStateSelectedTitleSizeProperty());
    addProperty(new CheckButtonStateSelectedBackgroundSpriteProperty());
    // The check button sizes itself one layout behind (from the boxes its
    // previous layout placed), so what it reads depends on the order its
    // properties came in. Written after every property that lays it out,
    // the size is set as it was read.
    writeLast("ContentSize");
}

// Empty until Init runs.
CCRadioButtonPropertySet::CCRadioButtonPropertySet() = default;

void CCRadioButtonPropertySet::Init() {
    // The whole check button Init runs first, including its writeLast request, so the group row is
    // added after that request.
    CCCheckButtonPropertySet::Init();
    // Default "1", read and written as an integer through the radio button's group id.
    addProperty(new RadioGroupIDProperty());
}

}  // namespace extension
}  // namespace kite
