// CCControlRichLabelPropertySet: the rich label's markup text and the
// default font name and size its markup falls back on, over the node set
// (not the control set, although the rich label is a control).
//
// "String" is stored raw; the label lays it out on its next frame, so
// several texts within one frame cost one layout. The two defaults are
// stored without asking for a layout: they apply at the next one, which a
// new label or a new text has pending anyway. "DefaultFontSize" reads the
// text as an integer ("12.5" sets 12; a number past the int range sets the
// nearest int, so a size read back sets itself again) but reads back in the
// float form, so "12.000000" never equals its default "12".
//
// The properties reach the node as a CCControlRichLabel; any other node
// reads "" and is left alone.
#pragma once

#include <string>

#include "extensions/GUI/CCControlExtension/CCControlRichLabel.h"
#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"
#include "extensions/GUI/GUIProperty/PropertyForms.h"

namespace kite {
namespace extension {

// The rich label's setters that leave the layout alone.
struct RichLabelQuietSetters {
    static void DefaultFontName(CCControlRichLabel* label, const std::string& name) {
        label->setDefaultFontName(name, false);
    }
    static void DefaultFontSize(CCControlRichLabel* label, float size) { label->setDefaultFontSize(size, false); }
};

// clang-format off
class RichLabelStringProperty : public TextForm<CCControlRichLabel, &CCControlRichLabel::getString, &CCControlRichLabel::setString> { public: RichLabelStringProperty(); KITE_MEM_POOL_DECLARE(); };
class RichLabelDefaultFontProperty : public TextForm<CCControlRichLabel, &CCControlRichLabel::getDefaultFontName, &RichLabelQuietSetters::DefaultFontName> { public: RichLabelDefaultFontProperty(); KITE_MEM_POOL_DECLARE(); };
// clang-format on

// Written as a float, read as an integer.
class RichLabelDefaultFontSizeProperty : public FloatForm<CCControlRichLabel, &CCControlRichLabel::getDefaultFontSize,
                                                          &RichLabelQuietSetters::DefaultFontSize> {
public:
    RichLabelDefaultFontSizeProperty();
    KITE_MEM_POOL_DECLARE();
    void set(CCNode* node, const std::string& value) const override;
};

class CCControlRichLabelPropertySet : public CCNodePropertySet {
public:
    KITE_MEM_POOL_DECLARE();

    // An empty set: Init fills it.
    CCControlRichLabelPropertySet();
    // The node properties, then the three rich label properties.
    void Init() override;
};

}  // namespace extension
}  // namespace kite
