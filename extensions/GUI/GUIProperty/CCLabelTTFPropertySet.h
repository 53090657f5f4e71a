// CCLabelTTFPropertySet: the text label's properties (text, alignments, box,
// font name, size, weight and colour, shadow and stroke), over the node set:
// a label is a plain node, without the control properties.
//
// Every setter is called with the label's update flag false: a changed
// font, size, weight, box or alignment is stored and shows at the label's
// next render (the layout loader asks for one once a label's properties
// are applied). "String" marks the label itself, and a label without
// texture renders at once.
//
// Shadow and stroke: the colour, size and opacity properties only store.
// "ShadowEnable" and "StrokeEnable" act: true restarts the effect with the
// stored values, false stops it; on a label whose text is spaces only only
// the flag is stored, and the effect starts at the render that gives the
// label a text.
//
// Texts compared, not values: the defaults of "FontSize", "FontColor",
// "ShadowColor", "ShadowSize", "ShadowOpacity", "StrokeColor" and
// "StrokeSize" are not in the form their readings take, so none of them is
// ever default; "FontColor"'s default "#FFFFFF" even parses as black.
//
// The properties reach the node as a CCLabelTTF; any other node reads ""
// and is left alone.
#pragma once

#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"
#include "extensions/GUI/GUIProperty/PropertyForms.h"
#include "kite/label_nodes/CCLabelTTF.h"

namespace kite {
namespace extension {

// The label's setters with the update flag false.
struct LabelQuietSetters {
    static void HorizontalAlignment(CCLabelTTF* label, CCTextAlignment alignment) {
        label->setHorizontalAlignment(alignment, false);
    }
    static void VerticalAlignment(CCLabelTTF* label, CCVerticalTextAlignment alignment) {
        label->setVerticalAlignment(alignment, false);
    }
    static void Dimensions(CCLabelTTF* label, const CCSize& size) { label->setDimensions(size, false); }
    static void FontName(CCLabelTTF* label, const char* name) { label->setFontName(name, false); }
    static void FontSize(CCLabelTTF* label, float size) { label->setFontSize(size, false); }
    static void FontWeight(CCLabelTTF* label, int weight) { label->setFontWeight(weight, false); }
};

// Alignments apply only on an exact option text; a value outside the
// options reads "".
inline constexpr PropertyEnumOption kHorizontalAlignments[] = {
    {"kCCTextAlignmentLeft", kCCTextAlignmentLeft},
    {"kCCTextAlignmentCenter", kCCTextAlignmentCenter},
    {"kCCTextAlignmentRight", kCCTextAlignmentRight},
};
inline constexpr PropertyEnumTable kHorizontalAlignmentOptions = {kHorizontalAlignments, 3, 0, 0, true};
inline constexpr PropertyEnumOption kVerticalAlignments[] = {
    {"kCCVerticalTextAlignmentTop", kCCVerticalTextAlignmentTop},
    {"kCCVerticalTextAlignmentCenter", kCCVerticalTextAlignmentCenter},
    {"kCCVerticalTextAlignmentBottom", kCCVerticalTextAlignmentBottom},
};
inline constexpr PropertyEnumTable kVerticalAlignmentOptions = {kVerticalAlignments, 3, 0, 0, true};

// CCLabelTTF overloads setString; this is the one-text form.
constexpr void (CCLabelTTF::*kLabelSetString)(const char*) = &CCLabelTTF::setString;

// clang-format off
class StringProperty : public TextForm<CCLabelTTF, &CCLabelTTF::getString, kLabelSetString> { public: StringProperty(); KITE_MEM_POOL_DECLARE(); };
class HorizontalAlignmentProperty : public EnumForm<CCLabelTTF, &CCLabelTTF::getHorizontalAlignment, &LabelQuietSetters::HorizontalAlignment, kHorizontalAlignmentOptions> { public: HorizontalAlignmentProperty(); KITE_MEM_POOL_DECLARE(); };
class VerticalAlignmentProperty : public EnumForm<CCLabelTTF, &CCLabelTTF::getVerticalAlignment, &LabelQuietSetters::VerticalAlignment, kVerticalAlignmentOptions> { public: VerticalAlignmentProperty(); KITE_MEM_POOL_DECLARE(); };
class DimensionsProperty : public SizeForm<CCLabelTTF, &CCLabelTTF::getDimensions, &LabelQuietSetters::Dimensions> { public: DimensionsProperty(); KITE_MEM_POOL_DECLARE(); };
class FontNameProperty : public TextForm<CCLabelTTF, &CCLabelTTF::getFontName, &LabelQuietSetters::FontName> { public: FontNameProperty(); KITE_MEM_POOL_DECLARE(); };
class FontSizeProperty : public FloatForm<CCLabelTTF, &CCLabelTTF::getFontSize, &LabelQuietSetters::FontSize> { public: FontSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class FontColorProperty : public ColorForm<CCLabelTTF, &CCSprite::getColor, &CCSprite::setColor> { public: FontColorProperty(); KITE_MEM_POOL_DECLARE(); };
class FontWeightProperty : public IntForm<CCLabelTTF, &CCLabelTTF::getFontWeight, &LabelQuietSetters::FontWeight> { public: FontWeightProperty(); KITE_MEM_POOL_DECLARE(); };
class ShadowEnableProperty : public BoolForm<CCLabelTTF, &CCLabelTTF::getShadowEnable, &CCLabelTTF::setShadowEnable> { public: ShadowEnableProperty(); KITE_MEM_POOL_DECLARE(); };
class ShadowColorProperty : public ColorForm<CCLabelTTF, &CCLabelTTF::getShadowColor, &CCLabelTTF::setShadowColor> { public: ShadowColorProperty(); KITE_MEM_POOL_DECLARE(); };
class ShadowSizeProperty : public FloatForm<CCLabelTTF, &CCLabelTTF::getShadowSize, &CCLabelTTF::setShadowSize> { public: ShadowSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class ShadowOpacityProperty : public FloatForm<CCLabelTTF, &CCLabelTTF::getShadowOpacity, &CCLabelTTF::setShadowOpacity> { public: ShadowOpacityProperty(); KITE_MEM_POOL_DECLARE(); };
class StrokeEnableProperty : public BoolForm<CCLabelTTF, &CCLabelTTF::getStrokeEnable, &CCLabelTTF::setStrokeEnable> { public: StrokeEnableProperty(); KITE_MEM_POOL_DECLARE(); };
class StrokeColorProperty : public ColorForm<CCLabelTTF, &CCLabelTTF::getStrokeColor, &CCLabelTTF::setStrokeColor> { public: StrokeColorProperty(); KITE_MEM_POOL_DECLARE(); };
class StrokeSizeProperty : public FloatForm<CCLabelTTF, &CCLabelTTF::getStrokeSize, &CCLabelTTF::setStrokeSize> { public: StrokeSizeProperty(); KITE_MEM_POOL_DECLARE(); };
// clang-format on

class CCLabelTTFPropertySet : public CCNodePropertySet {
public:
    KITE_MEM_POOL_DECLARE();

    // An empty set: Init fills it.
    CCLabelTTFPropertySet();
    // The node properties, then the fifteen label properties.
    void Init() override;
};

}  // namespace extension
}  // namespace kite
