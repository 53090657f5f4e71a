// The properties the push button, the sprite button and the check button
// share, written once over the control class and, for the per-state
// families, the control state (1 Normal, 2 Highlighted, 4 Disabled,
// 8 Selected). A set names each property with a one-line class over these:
//
//   class StateNormalTitleProperty : public StateTitleForm<CCControlButton, CCControlStateNormal> {
//   public: StateNormalTitleProperty(); KITE_MEM_POOL_DECLARE(); };
//
// The per-state getters of the controls answer for a state without an
// entry of its own with the Normal entry (title, colour, the label behind
// font, size and weight, background), so a Highlighted property of a fresh
// button reads the Normal value. The title, font, colour and background
// setters write the state's own entry; size and weight change whichever
// label the getter finds, which is the Normal one for a state without its
// own. A title font installs a new label at size 12 (weight 0 on the push
// buttons): size and weight set earlier for that state are lost, and the
// names' byte order (Color, Font, FontWeight, Size) is the order that works.
//
// Where the push buttons and the check button differ:
//   - the push buttons' colour and size setters take a flag, passed false:
//     the colour shows at the next layout, the size is not followed by a
//     stroke or shadow refresh; the check button's colour setter lays out at
//     once when the state is current;
//   - the button's backgrounds are nine-slice sprites bound to a resource,
//     the sprite and check buttons' plain resource-bound sprites.
//
// Images read "resource:image" from a resource-bound sprite; a sprite that
// is not one (the plain backgrounds a button is created with) carries no
// names and reads "", as a missing one does. A title missing for the state
// and for Normal reads "". A create call that gives no sprite is not handed
// on: the control keeps the one it has.
#pragma once

#include <string>
#include <type_traits>

#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlCheckButton.h"
#include "extensions/GUI/CCControlExtension/CCControlSpriteButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "extensions/GUI/GUIProperty/PropertyForms.h"
#include "kite/cocoa/CCString.h"
#include "kite/sprite_nodes/CCSpriteUI.h"

namespace kite {
namespace extension {

// The resource-bound sprite a control's image properties install.
template <class Control>
struct ResourceSpriteOf {
    using type = CCSpriteUI;
};
template <>
struct ResourceSpriteOf<CCControlButton> {
    using type = CCScale9SpriteUI;
};

template <class Control>
inline constexpr bool kIsCheckButton = std::is_base_of_v<CCControlCheckButton, Control>;

// An image the control holds, as "resource:image". `Get` gives the sprite
// (any CCNode); `Put` takes the new resource-bound sprite, never null.
template <class Node, class Sprite, auto Get, auto Put>
class HeldImageForm : public Property {
public:
    using Form = HeldImageForm;
    explicit HeldImageForm(const PropertyRow& row) : Property(row) {}
    std::string get(CCNode* node) const override {
        Node* target = PropertyTarget<Node>(node);
        Sprite* sprite = target ? dynamic_cast<Sprite*>(PropertyRead<Get>(target)) : nullptr;
        return sprite ? sprite->getResName() + ":" + sprite->getImageName() : std::string();
    }
    void set(CCNode* node, const std::string& value) const override {
        Node* target = PropertyTarget<Node>(node);
        std::string resName, imageName;
        if (!target || !SplitImageText(value, &resName, &imageName)) return;
        if (Sprite* sprite = Sprite::createWithResCSpriteLoader(resName.c_str(), imageName.c_str()))
            PropertyWrite<Put>(target, sprite);
    }
};

// The per-state calls of one state of one control class.
template <class Control, unsigned int State>
struct StateCalls {
    using Sprite = typename ResourceSpriteOf<Control>::type;

    static const char* Title(Control* control) {
        CCString* title = control->getTitleForState(State);
        return title ? title->getCString() : nullptr;
    }
    static void SetTitle(Control* control, const std::string& text) {
        if constexpr (kIsCheckButton<Control>) {
            control->setTitleForState(CCString::create(text), State);
        } else {
            control->setTitleForState(CCString::create(text), State, true);
        }
    }
    static const char* Font(Control* control) { return control->getTitleTTFForState(State); }
    static void SetFont(Control* control, const char* name) { control->setTitleTTFForState(name, State); }
    static ccColor3B Color(Control* control) { return control->getTitleColorForState(State); }
    static void SetColor(Control* control, ccColor3B color) {
        if constexpr (kIsCheckButton<Control>) {
            control->setTitleColorForState(color, State);
        } else {
            control->setTitleColorForState(color, State, false);
        }
    }
    static float Size(Control* control) { return control->getTitleTTFSizeForState(State); }
    static void SetSize(Control* control, float size) {
        if constexpr (kIsCheckButton<Control>) {
            control->setTitleTTFSizeForState(size, State);
        } else {
            control->setTitleTTFSizeForState(size, State, false);
        }
    }
    static int Weight(Control* control) { return control->getTitleFontWeightForState(State); }
    static void SetWeight(Control* control, int weight) { control->setTitleFontWeightForState(weight, State, false); }
    static CCNode* Background(Control* control) { return control->getBackgroundSpriteForState(State); }
    static void SetBackground(Control* control, Sprite* sprite) { control->setBackgroundSpriteForState(sprite, State); }
};

template <class Control, unsigned int State>
using StateTitleForm = TextForm<Control, &StateCalls<Control, State>::Title, &StateCalls<Control, State>::SetTitle>;
template <class Control, unsigned int State>
using StateTitleFontForm = TextForm<Control, &StateCalls<Control, State>::Font, &StateCalls<Control, State>::SetFont>;
template <class Control, unsigned int State>
using StateTitleColorForm =
    ColorForm<Control, &StateCalls<Control, State>::Color, &StateCalls<Control, State>::SetColor>;
template <class Control, unsigned int State>
using StateTitleSizeForm = FloatForm<Control, &StateCalls<Control, State>::Size, &StateCalls<Control, State>::SetSize>;
template <class Control, unsigned int State>
using StateTitleFontWeightForm =
    IntForm<Control, &StateCalls<Control, State>::Weight, &StateCalls<Control, State>::SetWeight>;
template <class Control, unsigned int State>
using StateBackgroundSpriteForm =
    HeldImageForm<Control, typename StateCalls<Control, State>::Sprite, &StateCalls<Control, State>::Background,
                  &StateCalls<Control, State>::SetBackground>;

// The push buttons' calls beyond the states, with the layout flags the
// properties pass: adjusting, the button's preferred size and the margins
// are stored for the next layout. Each margin reads the other back and
// passes it unchanged.
template <class Button>
struct PushButtonCalls {
    static bool Adjust(Button* button) { return button->doesAdjustBackgroundImage(); }
    static void SetAdjust(Button* button, bool adjust) { button->setAdjustBackgroundImage(adjust, false); }
    static CCSize PreferredSize(Button* button) { return button->getPreferredSize(); }
    static void SetPreferredSize(Button* button, const CCSize& size) { button->setPreferredSize(size, false); }
    // The laid-out size, and the button's own setContentSize, which makes
    // the size its preferred size and lays out at once.
    static CCSize ContentSize(Button* button) { return button->getContentSize(); }
    static void SetContentSize(Button* button, const CCSize& size) { button->setContentSize(size); }
    static bool Zoom(Button* button) { return button->getZoomOnTouchDown(); }
    static void SetZoom(Button* button, bool zoom) { button->setZoomOnTouchDown(zoom); }
    static CCPoint LabelAnchor(Button* button) { return button->getLabelAnchorPoint(); }
    static void SetLabelAnchor(Button* button, const CCPoint& point) { button->setLabelAnchorPoint(point); }
    static int HorizontalMargin(Button* button) { return button->getHorizontalMargin(); }
    static void SetHorizontalMargin(Button* button, int margin) {
        button->setMargins(margin, button->getVerticalMargin(), false);
    }
    static int VerticalMargin(Button* button) { return button->getVerticalMargin(); }
    static void SetVerticalMargin(Button* button, int margin) {
        button->setMargins(button->getHorizontalMargin(), margin, false);
    }
    static ccColor3B StrokeColor(Button* button) { return button->getTitleStrokeColor(); }
    static void SetStrokeColor(Button* button, ccColor3B color) { button->setTitleStrokeColor(color); }
    static int StrokeSize(Button* button) { return button->getTitleStrokeSize(); }
    static void SetStrokeSize(Button* button, int size) { button->setTitleStrokeSize(size); }
    static bool Stroke(Button* button) { return button->getIsTitleStroke(); }
    static void SetStroke(Button* button, bool stroke) { button->setIsTitleStroke(stroke); }
    static bool SyncSize(Button* button) { return button->getIsSyncSizeWithSprite(); }
    static void SetSyncSize(Button* button, bool sync) { button->setIsSyncSizeWithSprite(sync); }
};

template <class Button>
using AdjustBackgroundImageForm = BoolForm<Button, &PushButtonCalls<Button>::Adjust, &PushButtonCalls<Button>::SetAdjust>;
// The button's stored preferred size, set for the next layout.
template <class Button>
using PreferredSizeForm =
    SizeForm<Button, &PushButtonCalls<Button>::PreferredSize, &PushButtonCalls<Button>::SetPreferredSize>;
// The laid-out size, set through the button's setContentSize (laid out at once).
template <class Button>
using LaidOutSizeForm = SizeForm<Button, &PushButtonCalls<Button>::ContentSize, &PushButtonCalls<Button>::SetContentSize>;
template <class Button>
using ZoomOnTouchDownForm = BoolForm<Button, &PushButtonCalls<Button>::Zoom, &PushButtonCalls<Button>::SetZoom>;
template <class Button>
using LabelAnchorPointForm =
    PointForm<Button, &PushButtonCalls<Button>::LabelAnchor, &PushButtonCalls<Button>::SetLabelAnchor>;
template <class Button>
using HorizontalMarginForm =
    IntForm<Button, &PushButtonCalls<Button>::HorizontalMargin, &PushButtonCalls<Button>::SetHorizontalMargin>;
template <class Button>
using VerticalMarginForm =
    IntForm<Button, &PushButtonCalls<Button>::VerticalMargin, &PushButtonCalls<Button>::SetVerticalMargin>;
template <class Button>
using TitleStrokeColorForm =
    ColorForm<Button, &PushButtonCalls<Button>::StrokeColor, &PushButtonCalls<Button>::SetStrokeColor>;
template <class Button>
using TitleStrokeSizeForm =
    IntForm<Button, &PushButtonCalls<Button>::StrokeSize, &PushButtonCalls<Button>::SetStrokeSize>;
template <class Button>
using TitleStrokeForm = BoolForm<Button, &PushButtonCalls<Button>::Stroke, &PushButtonCalls<Button>::SetStroke>;
template <class Button>
using SyncSizeWithSpriteForm =
    BoolForm<Button, &PushButtonCalls<Button>::SyncSize, &PushButtonCalls<Button>::SetSyncSize>;

}  // namespace extension
}  // namespace kite
