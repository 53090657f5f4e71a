// CCSliderPropertySet: the slider's value, its range, the narrower range a
// touch may move it within, and its thumb, progress and background
// pictures, over the control set.
//
// The slider decides what a number becomes, so the order of a layout's
// texts matters: every "Value", "MinimumValue" and "MaximumValue" sends
// value-changed, also when nothing changes; a range end also moves its
// allowed bound and, when it crosses the other end, pushes that end (and
// its allowed bound) one past it. The allowed bounds are only stored.
//
// The pictures take "resource:image". The thumb becomes a resource-bound
// sprite, the progress bar and the background resource-bound nine-slice
// sprites, each the slider's latest child, so a background set after the
// thumb draws above it. When the picture arrives the slider re-anchors its
// sprites and takes the background's size, which sends value-changed
// again. A fresh slider holds plain sprites, without resource names, and
// reads "" for all three.
//
// The properties reach the node as a CCControlSlider; any other node reads
// "" and is left alone.
#pragma once

#include "extensions/GUI/CCControlExtension/CCControlSlider.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "extensions/GUI/GUIProperty/ButtonPropertyForms.h"
#include "extensions/GUI/GUIProperty/CCControlPropertySet.h"
#include "extensions/GUI/GUIProperty/PropertyForms.h"
#include "kite/sprite_nodes/CCSpriteUI.h"

namespace kite {
namespace extension {

// clang-format off
using SliderThumbForm = HeldImageForm<CCControlSlider, CCSpriteUI, &CCControlSlider::getThumbSprite, &CCControlSlider::setThumbSprite>;
using SliderProgressForm = HeldImageForm<CCControlSlider, CCScale9SpriteUI, &CCControlSlider::getProgressSprite, &CCControlSlider::setProgressSprite>;
using SliderBackgroundForm = HeldImageForm<CCControlSlider, CCScale9SpriteUI, &CCControlSlider::getBackgroundSprite, &CCControlSlider::setBackgroundSprite>;
class ValueProperty : public FloatForm<CCControlSlider, &CCControlSlider::getValue, &CCControlSlider::setValue> { public: ValueProperty(); KITE_MEM_POOL_DECLARE(); };
class MaximumValueProperty : public FloatForm<CCControlSlider, &CCControlSlider::getMaximumValue, &CCControlSlider::setMaximumValue> { public: MaximumValueProperty(); KITE_MEM_POOL_DECLARE(); };
class MinimumValueProperty : public FloatForm<CCControlSlider, &CCControlSlider::getMinimumValue, &CCControlSlider::setMinimumValue> { public: MinimumValueProperty(); KITE_MEM_POOL_DECLARE(); };
class MaximumAllowedValueProperty : public FloatForm<CCControlSlider, &CCControlSlider::getMaximumAllowedValue, &CCControlSlider::setMaximumAllowedValue> { public: MaximumAllowedValueProperty(); KITE_MEM_POOL_DECLARE(); };
class MinimumAllowedValueProperty : public FloatForm<CCControlSlider, &CCControlSlider::getMinimumAllowedValue, &CCControlSlider::setMinimumAllowedValue> { public: MinimumAllowedValueProperty(); KITE_MEM_POOL_DECLARE(); };
class ThumbSpriteProperty : public SliderThumbForm { public: ThumbSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
class ProgressSpriteProperty : public SliderProgressForm { public: ProgressSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
class BackgroundSpriteProperty : public SliderBackgroundForm { public: BackgroundSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
// clang-format on

class CCSliderPropertySet : public CCControlPropertySet {
public:
    KITE_MEM_POOL_DECLARE();

    // An empty set: Init fills it.
    CCSliderPropertySet();
    // The node and control properties, then the eight slider ones.
    void Init() override;
};

}  // namespace extension
}  // namespace kite
