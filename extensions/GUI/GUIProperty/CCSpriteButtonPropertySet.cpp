/*
 * Gives each of the sprite button's thirty-four property classes its layout name, default text,
 * editor kind (text, switch or image), level, XML flag and help line through one row apiece. Init
 * adds them after the node and control properties, in row order, then moves AdjustBackgroundImage
 * to the end of the writes. The per-state rows come in four blocks of six (Normal, Highlighted,
 * Disabled and Selected), each block with the same defaults. The layout names are the row strings,
 * not the class names, and the two differ for the stroke switches and the sprite-size switch.
 */
#include "extensions/GUI/GUIProperty/CCSpriteButtonPropertySet.h"

namespace kite {
namespace extension {

namespace {
// Short names for the three editor kinds and the level. They are local to this file and keep each
// row on one line.
constexpr int32_t kText = kPropertyShowText;
constexpr int32_t kSwitch = kPropertyShowSwitch;
constexpr int32_t kImage = kPropertyShowImage;
constexpr int32_t kOwn = kPropertyOwnLevel;
}  // namespace

// clang-format off
KITE_PROPERTY_ROW(SpriteButtonAdjustBackgroundImageProperty,            "AdjustBackgroundImage",            "true",                 kSwitch, kOwn, true, "Property to get/set control AdjustBackgroundImage")
KITE_PROPERTY_ROW(SpriteButtonPreferredSizeProperty,                    "PreferredSize",                    "{0.000000, 0.000000}", kText,   kOwn, true, "Property to get/set control PreferredSize")
KITE_PROPERTY_ROW(SpriteButtonZoomOnTouchDownProperty,                  "ZoomOnTouchDown",                  "true",                 kSwitch, kOwn, true, "Property to get/set control ZoomOnTouchDown")
KITE_PROPERTY_ROW(SpriteButtonLabelAnchorPointProperty,                 "LabelAnchorPoint",                 "{0.500000, 0.500000}", kText,   kOwn, true, "Property to get/set control LabelAnchorPoint")
KITE_PROPERTY_ROW(SpriteButtonHorizontalMarginProperty,                 "HorizontalMargin",                 "8",                    kText,   kOwn, true, "Property to get/set control HorizontalMargin")
KITE_PROPERTY_ROW(SpriteButtonVerticalMarginProperty,                   "VerticalMargin",                   "2",                    kText,   kOwn, true, "Property to get/set control VerticalMargin")
KITE_PROPERTY_ROW(SpriteButtonStateNormalTitleProperty,                 "StateNormalTitle",                 "",                     kText,   kOwn, true, "Property to get/set control StateNormalTitle")
KITE_PROPERTY_ROW(SpriteButtonStateNormalTitleFontProperty,             "StateNormalTitleFont",             "",                     kText,   kOwn, true, "Property to get/set control StateNormalTitleFont")
KITE_PROPERTY_ROW(SpriteButtonStateNormalTitleColorProperty,            "StateNormalTitleColor",            "FFFFFFFF",             kText,   kOwn, true, "Property to get/set control StateNormalTitleColor")
KITE_PROPERTY_ROW(SpriteButtonStateNormalTitleSizeProperty,             "StateNormalTitleSize",             "",                     kText,   kOwn, true, "Property to get/set control StateNormalTitleSize")
KITE_PROPERTY_ROW(SpriteButtonStateNormalBackgroundSpriteProperty,      "StateNormalBackgroundSprite",      "",                     kImage,  kOwn, true, "Property to get/set control StateNormalBackgroundSprite")
KITE_PROPERTY_ROW(SpriteButtonStateNormalTitleFontWeightProperty,       "StateNormalTitleFontWeight",       "400",                  kText,   kOwn, true, "Property to get/set control StateNormalTitleFontWeight")
KITE_PROPERTY_ROW(SpriteButtonStateHighlightedTitleProperty,            "StateHighlightedTitle",            "",                     kText,   kOwn, true, "Property to get/set control StateHighlightedTitle")
KITE_PROPERTY_ROW(SpriteButtonStateHighlightedTitleFontProperty,        "StateHighlightedTitleFont",        "",                     kText,   kOwn, true, "Property to get/set control StateHighlightedTitleFont")
KITE_PROPERTY_ROW(SpriteButtonStateHighlightedTitleColorProperty,       "StateHighlightedTitleColor",       "FFFFFFFF",             kText,   kOwn, true, "Property to get/set control StateHighlightedTitleColor")
KITE_PROPERTY_ROW(SpriteButtonStateHighlightedTitleSizeProperty,        "StateHighlightedTitleSize",        "",                     kText,   kOwn, true, "Property to get/set control StateHighlightedTitleSize")
KITE_PROPERTY_ROW(SpriteButtonStateHighlightedBackgroundSpriteProperty, "StateHighlightedBackgroundSprite", "",                     kImage,  kOwn, true, "Property to get/set control StateHighlightedBackgroundSprite")
KITE_PROPERTY_ROW(SpriteButtonStateHighlightedTitleFontWeightProperty,  "StateHighlightedTitleFontWeight",  "400",                  kText,   kOwn, true, "Property to get/set control StateHighlightedTitleFontWeight")
KITE_PROPERTY_ROW(SpriteButtonStateDisabledTitleProperty,               "StateDisabledTitle",               "",                     kText,   kOwn, true, "Property to get/set control StateDisabledTitle")
KITE_PROPERTY_ROW(SpriteButtonStateDisabledTitleFontProperty,           "StateDisabledTitleFont",           "",                     kText,   kOwn, true, "Property to get/set control StateDisabledTitleFont")
KITE_PROPERTY_ROW(SpriteButtonStateDisabledTitleColorProperty,          "StateDisabledTitleColor",          "FFFFFFFF",             kText,   kOwn, true, "Property to get/set control StateDisabledTitleColor")
KITE_PROPERTY_ROW(SpriteButtonStateDisabledTitleSizeProperty,           "StateDisabledTitleSize",           "",                     kText,   kOwn, true, "Property to get/set control StateDisabledTitleSize")
KITE_PROPERTY_ROW(SpriteButtonStateDisabledBackgroundSpriteProperty,    "StateDisabledBackgroundSprite",    "",                     kImage,  kOwn, true, "Property to get/set control StateDisabledBackgroundSprite")
KITE_PROPERTY_ROW(SpriteButtonStateDisabledTitleFontWeightProperty,     "StateDisabledTitleFontWeight",     "400",                  kText,   kOwn, true, "Property to get/set control StateDisabledTitleFontWeight")
KITE_PROPERTY_ROW(SpriteButtonStateSelectedTitleProperty,               "StateSelectedTitle",               "",                     kText,   kOwn, true, "Property to get/set control StateSelectedTitle")
KITE_PROPERTY_ROW(SpriteButtonStateSelectedTitleFontProperty,           "StateSelectedTitleFont",           "",                     kText,   kOwn, true, "Property to get/set control StateSelectedTitleFont")
KITE_PROPERTY_ROW(SpriteButtonStateSelectedTitleColorProperty,          "StateSelectedTitleColor",          "FFFFFFFF",             kText,   kOwn, true, "Property to get/set control StateSelectedTitleColor")
KITE_PROPERTY_ROW(SpriteButtonStateSelectedTitleSizeProperty,           "StateSelectedTitleSize",           "",                     kText,   kOwn, true, "Property to get/set control StateSelectedTitleSize")
KITE_PROPERTY_ROW(SpriteButtonStateSelectedBackgroundSpriteProperty,    "StateSelectedBackgroundSprite",    "",                     kImage,  kOwn, true, "Property to get/set control StateSelectedBackgroundSprite")
KITE_PROPERTY_ROW(SpriteButtonStateSelectedTitleFontWeightProperty,     "StateSelectedTitleFontWeight",     "400",                  kText,   kOwn, true, "Property to get/set control StateSelectedTitleFontWeight")
KITE_PROPERTY_ROW(SpriteButtonTitleStrokeColorProperty,                 "ButtonTitleStrokeColor",           "FFFFFFFF",             kText,   kOwn, true, "Property to get/set control title stroke color")
KITE_PROPERTY_ROW(SpriteButtonTitleStrokeSizeProperty,                  "ButtonTitleStrokeSize",            "1",                    kText,   kOwn, true, "Property to get/set control title stroke Size")
KITE_PROPERTY_ROW(SpriteButtonEnableTitleStrokeProperty,                "EnableTitleStrokeColor",           "false",                kSwitch, kOwn, true, "is title stroke enable")
KITE_PROPERTY_ROW(SpriteButtonPreferSizeWithSpriteProperty,             "AdjustSizeWithSprite",             "false",                kSwitch, kOwn, true, "set true to keep Button size same as the background sprites")
// clang-format on

CCSpriteButtonPropertySet::CCSpriteButtonPropertySet() = default;

// Builds the set in three steps: the inherited properties, then the thirty-four button properties
// in row order, then one write moved to the end.
void CCSpriteButtonPropertySet::Init() {
    // The base set goes first, so the node and control properties come ahead of the button's.
    CCControlPropertySet::Init();
    // It is added first, but the writeLast call below moves it behind every other write.
    addProperty(new SpriteButtonAdjustBackgroundImageProperty());
    // The default is a zero size, written as size text with six decimals. Setting it turns
    // adjusting off, which is why the switch above is written after it.
    addProperty(new SpriteButtonPreferredSizeProperty());
    // This is a switch, and its default text is "true".
    addProperty(new SpriteButtonZoomOnTouchDownProperty());
    // The default anchor {0.5, 0.5} is the label's centre, written as point text with six
    // decimals.
    addProperty(new SpriteButtonLabelAnchorPointProperty());
    // The margins are whole-number texts, 8 across and 2 down by default, unlike the six-decimal
    // point and size texts.
    addProperty(new SpriteButtonHorizontalMarginProperty());
    addProperty(new SpriteButtonVerticalMarginProperty());
    // In the Normal block, the title, font and size default to "", the colour to "FFFFFFFF" and
    // the weight to "400". The other three states repeat these six rows with the same defaults.
    addProperty(new SpriteButtonStateNormalTitleProperty());
    addProperty(new SpriteButtonStateNormalTitleFontProperty());
    addProperty(new SpriteButtonStateNormalTitleColorProperty());
    addProperty(new SpriteButtonStateNormalTitleSizeProperty());
    // Shown as an image picker, with an empty default like every state's background.
    addProperty(new SpriteButtonStateNormalBackgroundSpriteProperty());
    addProperty(new SpriteButtonStateNormalTitleFontWeightProperty());
    // The Highlighted block has the same six rows and defaults as Normal, bound to the highlighted
    // state.
    addProperty(new SpriteButtonStateHighlightedTitleProperty());
    addProperty(new SpriteButtonStateHighlightedTitleFontProperty());
    addProperty(new SpriteButtonStateHighlightedTitleColorProperty());
    addProperty(new SpriteButtonStateHighlightedTitleSizeProperty());
    addProperty(new SpriteButtonStateHighlightedBackgroundSpriteProperty());
    addProperty(new SpriteButtonStateHighlightedTitleFontWeightProperty());
    // The Disabled block has the same six rows and defaults as Normal, bound to the disabled
    // state.
    addProperty(new SpriteButtonStateDisabledTitleProperty());
    addProperty(new SpriteButtonStateDisabledTitleFontProperty());
    addProperty(new SpriteButtonStateDisabledTitleColorProperty());
    addProperty(new SpriteButtonStateDisabledTitleSizeProperty());
    addProperty(new SpriteButtonStateDisabledBackgroundSpriteProperty());
    addProperty(new SpriteButtonStateDisabledTitleFontWeightProperty());
    // The Selected block has the same six rows and defaults as Normal, bound to the selected
    // state.
    addProperty(new SpriteButtonStateSelectedTitleProperty());
    addProperty(new SpriteButtonStateSelectedTitleFontProperty());
    addProperty(new SpriteButtonStateSelectedTitleColorProperty());
    addProperty(new SpriteButtonStateSelectedTitleSizeProperty());
    addProperty(new SpriteButtonStateSelectedBackgroundSpriteProperty());
    addProperty(new SpriteButtonStateSelectedTitleFontWeightProperty());
    // The stroke colour and size carry no state, so there is one value for the whole title. Their
    // layout names add a "Button" prefix that the class names lack.
    addProperty(new SpriteButtonTitleStrokeColorProperty());
    addProperty(new SpriteButtonTitleStrokeSizeProperty());
    // This is the stroke's on/off switch, off by default. It is stored under the layout name
    // "EnableTitleStrokeColor", not a name built from its class.
    addProperty(new SpriteButtonEnableTitleStrokeProperty());
    // This switch is off by default. Its layout name is "AdjustSizeWithSprite", not the
    // PreferSizeWithSprite of its class name.
    addProperty(new SpriteButtonPreferSizeWithSpriteProperty());
    // Both sizes go through the button's setContentSize, which turns
    // adjusting off: written after them, the switch reads back as it was.
    writeLast("AdjustBackgroundImage");
}

}  // namespace extension
}  // namespace kite
