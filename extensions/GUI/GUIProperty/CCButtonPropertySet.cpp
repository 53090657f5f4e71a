/*
 * Registers the button property rows: each KITE_PROPERTY_ROW line pairs a class with its name,
 * default text, editor kind, level, a flag and a description, and Init adds one instance of each
 * after the base control set's rows. The per-state rows repeat one block of six (title, font,
 * colour, size, background, weight) for Normal, Highlighted, Disabled and Selected. writeLast
 * finds a row by its name string, which for several rows differs from the class name. Because
 * sizes written later can switch adjusting off, Init ends by marking AdjustBackgroundImage to be
 * written last.
 */
#include "extensions/GUI/GUIProperty/CCButtonPropertySet.h"

namespace kite {
namespace extension {

namespace {
// Short names for the editor-kind and level columns of the rows below.
constexpr int32_t kText = kPropertyShowText;
constexpr int32_t kSwitch = kPropertyShowSwitch;
constexpr int32_t kImage = kPropertyShowImage;
constexpr int32_t kOwn = kPropertyOwnLevel;
}  // namespace

// clang-format off
KITE_PROPERTY_ROW(AdjustBackgroundImageProperty,            "AdjustBackgroundImage",            "true",                 kSwitch, kOwn, true, "Property to get/set control AdjustBackgroundImage")
KITE_PROPERTY_ROW(ButtonPreferredSizeProperty,              "PreferredSize",                    "{0.000000, 0.000000}", kText,   kOwn, true, "Property to get/set control PreferredSize")
KITE_PROPERTY_ROW(ZoomOnTouchDownProperty,                  "ZoomOnTouchDown",                  "true",                 kSwitch, kOwn, true, "Property to get/set control ZoomOnTouchDown")
KITE_PROPERTY_ROW(LabelAnchorPointProperty,                 "LabelAnchorPoint",                 "{0.500000, 0.500000}", kText,   kOwn, true, "Property to get/set control LabelAnchorPoint")
KITE_PROPERTY_ROW(HorizontalMarginProperty,                 "HorizontalMargin",                 "8",                    kText,   kOwn, true, "Property to get/set control HorizontalMargin")
KITE_PROPERTY_ROW(VerticalMarginProperty,                   "VerticalMargin",                   "2",                    kText,   kOwn, true, "Property to get/set control VerticalMargin")
KITE_PROPERTY_ROW(StateNormalTitleProperty,                 "StateNormalTitle",                 "",                     kText,   kOwn, true, "Property to get/set control StateNormalTitle")
KITE_PROPERTY_ROW(StateNormalTitleFontProperty,             "StateNormalTitleFont",             "",                     kText,   kOwn, true, "Property to get/set control StateNormalTitleFont")
KITE_PROPERTY_ROW(StateNormalTitleColorProperty,            "StateNormalTitleColor",            "FFFFFFFF",             kText,   kOwn, true, "Property to get/set control StateNormalTitleColor")
KITE_PROPERTY_ROW(StateNormalTitleSizeProperty,             "StateNormalTitleSize",             "",                     kText,   kOwn, true, "Property to get/set control StateNormalTitleSize")
KITE_PROPERTY_ROW(StateNormalBackgroundSpriteProperty,      "StateNormalBackgroundSprite",      "",                     kImage,  kOwn, true, "Property to get/set control StateNormalBackgroundSprite")
KITE_PROPERTY_ROW(StateNormalTitleFontWeightProperty,       "StateNormalTitleFontWeight",       "400",                  kText,   kOwn, true, "Property to get/set control StateNormalTitleFontWeight")
KITE_PROPERTY_ROW(StateHighlightedTitleProperty,            "StateHighlightedTitle",            "",                     kText,   kOwn, true, "Property to get/set control StateHighlightedTitle")
KITE_PROPERTY_ROW(StateHighlightedTitleFontProperty,        "StateHighlightedTitleFont",        "",                     kText,   kOwn, true, "Property to get/set control StateHighlightedTitleFont")
KITE_PROPERTY_ROW(StateHighlightedTitleColorProperty,       "StateHighlightedTitleColor",       "FFFFFFFF",             kText,   kOwn, true, "Property to get/set control StateHighlightedTitleColor")
KITE_PROPERTY_ROW(StateHighlightedTitleSizeProperty,        "StateHighlightedTitleSize",        "",                     kText,   kOwn, true, "Property to get/set control StateHighlightedTitleSize")
KITE_PROPERTY_ROW(StateHighlightedBackgroundSpriteProperty, "StateHighlightedBackgroundSprite", "",                     kImage,  kOwn, true, "Property to get/set control StateHighlightedBackgroundSprite")
KITE_PROPERTY_ROW(StateHighlightedTitleFontWeightProperty,  "StateHighlightedTitleFontWeight",  "400",                  kText,   kOwn, true, "Property to get/set control StateHighlightedTitleFontWeight")
KITE_PROPERTY_ROW(StateDisabledTitleProperty,               "StateDisabledTitle",               "",                     kText,   kOwn, true, "Property to get/set control StateDisabledTitle")
KITE_PROPERTY_ROW(StateDisabledTitleFontProperty,           "StateDisabledTitleFont",           "",                     kText,   kOwn, true, "Property to get/set control StateDisabledTitleFont")
KITE_PROPERTY_ROW(StateDisabledTitleColorProperty,          "StateDisabledTitleColor",          "FFFFFFFF",             kText,   kOwn, true, "Property to get/set control StateDisabledTitleColor")
KITE_PROPERTY_ROW(StateDisabledTitleSizeProperty,           "StateDisabledTitleSize",           "",                     kText,   kOwn, true, "Property to get/set control StateDisabledTitleSize")
KITE_PROPERTY_ROW(StateDisabledBackgroundSpriteProperty,    "StateDisabledBackgroundSprite",    "",                     kImage,  kOwn, true, "Property to get/set control StateDisabledBackgroundSprite")
KITE_PROPERTY_ROW(StateDisabledTitleFontWeightProperty,     "StateDisabledTitleFontWeight",     "400",                  kText,   kOwn, true, "Property to get/set control StateDisabledTitleFontWeight")
KITE_PROPERTY_ROW(StateSelectedTitleProperty,               "StateSelectedTitle",               "",                     kText,   kOwn, true, "Property to get/set control StateSelectedTitle")
KITE_PROPERTY_ROW(StateSelectedTitleFontProperty,           "StateSelectedTitleFont",           "",                     kText,   kOwn, true, "Property to get/set control StateSelectedTitleFont")
KITE_PROPERTY_ROW(StateSelectedTitleColorProperty,          "StateSelectedTitleColor",          "FFFFFFFF",             kText,   kOwn, true, "Property to get/set control StateSelectedTitleColor")
KITE_PROPERTY_ROW(StateSelectedTitleSizeProperty,           "StateSelectedTitleSize",           "",                     kText,   kOwn, true, "Property to get/set control StateSelectedTitleSize")
KITE_PROPERTY_ROW(StateSelectedBackgroundSpriteProperty,    "StateSelectedBackgroundSprite",    "",                     kImage,  kOwn, true, "Property to get/set control StateSelectedBackgroundSprite")
KITE_PROPERTY_ROW(StateSelectedTitleFontWeightProperty,     "StateSelectedTitleFontWeight",     "400",                  kText,   kOwn, true, "Property to get/set control StateSelectedTitleFontWeight")
KITE_PROPERTY_ROW(ButtonTitleStrokeColorProperty,           "ButtonTitleStrokeColor",           "FFFFFFFF",             kText,   kOwn, true, "Property to get/set control title stroke color")
KITE_PROPERTY_ROW(ButtonTitleStrokeSizeProperty,            "ButtonTitleStrokeSize",            "1",                    kText,   kOwn, true, "Property to get/set control title stroke Size")
KITE_PROPERTY_ROW(EnableTitleStrokeProperty,                "EnableTitleStrokeColor",           "false",                kSwitch, kOwn, true, "is title stroke enable")
KITE_PROPERTY_ROW(PreferSizeWithSpriteProperty,             "AdjustSizeWithSprite",             "false",                kSwitch, kOwn, true, "set true to keep button size same as the background sprites")
// clang-format on

CCButtonPropertySet::CCButtonPropertySet() = default;

void CCButtonPropertySet::Init() {
    // The base control rows go in first, ahead of the button's own.
    CCControlPropertySet::Init();
    // Its name sorts before PreferredSize, and a non-zero size written after it would switch
    // adjusting off; hence the writeLast at the end of Init.
    addProperty(new AdjustBackgroundImageProperty());
    // Named "PreferredSize"; the default zero size leaves adjusting alone, while a value such as
    // {120, 40} turns it off when written after the switch.
    addProperty(new ButtonPreferredSizeProperty());
    addProperty(new ZoomOnTouchDownProperty());
    addProperty(new LabelAnchorPointProperty());
    // Margins default to 8 and 2; each setter reads the other margin back and passes it unchanged,
    // so the two rows can be written in either order without undoing each other, and both are
    // stored for the next layout.
    addProperty(new HorizontalMarginProperty());
    addProperty(new VerticalMarginProperty());
    // Normal block: its getters answer for any state without an entry of its own, so the three
    // blocks that follow read these values on a fresh button.
    addProperty(new StateNormalTitleProperty());
    // The font row installs a new label at size 12 (weight 0 on push buttons); in the names' byte
    // order Font comes before FontWeight and Size, the order in which weight and size survive it.
    addProperty(new StateNormalTitleFontProperty());
    addProperty(new StateNormalTitleColorProperty());
    addProperty(new StateNormalTitleSizeProperty());
    // Reads "resource:image" from a resource-bound sprite and "" from a plain one; a value that
    // does not split, or whose sprite cannot be created, leaves the background as it is.
    addProperty(new StateNormalBackgroundSpriteProperty());
    addProperty(new StateNormalTitleFontWeightProperty());
    // Highlighted block; the Disabled and Selected blocks below repeat the same six rows for their
    // own state.
    addProperty(new StateHighlightedTitleProperty());
    addProperty(new StateHighlightedTitleFontProperty());
    addProperty(new StateHighlightedTitleColorProperty());
    // With no Highlighted label yet, size and weight change the label the getter finds, the Normal
    // one: setting size 20 here on a fresh button resizes the Normal title.
    addProperty(new StateHighlightedTitleSizeProperty());
    // Background writes go to this state's own entry, not to Normal's.
    addProperty(new StateHighlightedBackgroundSpriteProperty());
    addProperty(new StateHighlightedTitleFontWeightProperty());
    addProperty(new StateDisabledTitleProperty());
    addProperty(new StateDisabledTitleFontProperty());
    addProperty(new StateDisabledTitleColorProperty());
    addProperty(new StateDisabledTitleSizeProperty());
    addProperty(new StateDisabledBackgroundSpriteProperty());
    addProperty(new StateDisabledTitleFontWeightProperty());
    addProperty(new StateSelectedTitleProperty());
    addProperty(new StateSelectedTitleFontProperty());
    addProperty(new StateSelectedTitleColorProperty());
    addProperty(new StateSelectedTitleSizeProperty());
    addProperty(new StateSelectedBackgroundSpriteProperty());
    addProperty(new StateSelectedTitleFontWeightProperty());
    // Stroke colour, size and switch go to the button's title directly, with no layout flag;
    // stroke defaults to off at size 1.
    addProperty(new ButtonTitleStrokeColorProperty());
    addProperty(new ButtonTitleStrokeSizeProperty());
    // Named "EnableTitleStrokeColor"; code that names the row, such as writeLast, must use that
    // string, not the class name.
    addProperty(new EnableTitleStrokeProperty());
    // Named "AdjustSizeWithSprite", not after its class; it defaults to off.
    addProperty(new PreferSizeWithSpriteProperty());
    // A non-zero size (the preferred one, or the node's content size, which
    // the button makes its preferred size) turns adjusting off: written
    // after them, the switch reads back as it was.
    writeLast("AdjustBackgroundImage");
}

}  // namespace extension
}  // namespace kite
