// CCControlRichLabel: text with inline markup in a box of a given size.
//
// For now a least stand-in: a plain label of the default font and size,
// its text as given, drawn from the top-left corner of its box, on the
// real control base. The rich-label issue replaces it in place.
#pragma once

#include <string>

#include "extensions/GUI/CCControlExtension/CCControl.h"

namespace kite {

class CCLabelTTF;

namespace extension {

// mempool-roster: stand-in
class CCControlRichLabel : public CCControl {
public:
    ~CCControlRichLabel() override;
    // Null never.
    static CCControlRichLabel* create(const CCSize& size, const char* text);

    void setString(const char* text);
    const char* getString() const { return m_text.c_str(); }
    void setDefaultFontName(const char* name);
    void setDefaultFontSize(float size);
    CCLabelTTF* getLabel() const { return m_label; }
    void draw() override;

private:
    // Makes the label again from the text, font and size.
    void Relabel();

    std::string m_text;
    std::string m_fontName = "Arial";
    float m_fontSize = 20;
    CCLabelTTF* m_label = nullptr;  // retained
};

}  // namespace extension
}  // namespace kite
