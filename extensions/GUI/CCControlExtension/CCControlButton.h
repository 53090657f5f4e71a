// CCControlButton: the interface's push button.
//
// For now a least stand-in: it keeps its titles, title colours, sizes and
// weights and background sprites per control state (the sprites retained),
// its preferred size and whether its background follows the title, and the
// events of the real control base (CCControl.h). Unlike a plain control it
// is placed by its centre. It draws the normal state's background stretched to
// its content size and the normal state's title centred on it (Arial, white
// unless coloured); it takes touches as every control does. The
// interface-controls issue replaces it in place.
#pragma once

#include <map>
#include <string>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCString.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCLabelTTF;

namespace extension {

class CCScale9Sprite;

// mempool-roster: stand-in
class CCControlButton : public CCControl {
public:
    ~CCControlButton() override;
    static CCControlButton* create();
    // The control's init, then placed by its centre and of no size.
    bool init() override;
    using CCControl::init;

    void setTitleForState(CCString* title, unsigned int state, bool update = true);
    // Null when the state has no title.
    const char* getTitleForState(unsigned int state) const;
    void setTitleColorForState(const ccColor3B& color, unsigned int state);
    // White when the state has no colour of its own.
    ccColor3B getTitleColorForState(unsigned int state) const;

    void setTitleTTFSizeForState(float size, unsigned int state, bool update = true);
    // 12 when the state has no size of its own.
    float getTitleTTFSizeForState(unsigned int state) const;
    void setTitleFontWeightForState(int weight, unsigned int state, bool update = true);
    // 0 (the font's default) when the state has no weight of its own.
    int getTitleFontWeightForState(unsigned int state) const;
    // The label the normal state's title is drawn with; null without one.
    CCLabelTTF* getTitleLabel() const { return m_titleLabel; }

    void draw() override;

    // Null forgets the state's background.
    void setBackgroundSpriteForState(CCScale9Sprite* sprite, unsigned int state);
    // Null when the state has none.
    CCScale9Sprite* getBackgroundSpriteForState(unsigned int state) const;
    void setPreferredSize(const CCSize& size, bool layout = true);
    const CCSize& getPreferredSize() const { return m_preferredSize; }
    void setAdjustBackgroundImage(bool adjust, bool layout = true);
    bool doesAdjustBackgroundImage() const { return m_adjustBackgroundImage; }

private:
    std::map<unsigned int, std::string> m_titles;
    std::map<unsigned int, ccColor3B> m_titleColors;
    // Makes the title label again from the normal state's settings.
    void UpdateTitle();

    std::map<unsigned int, float> m_titleSizes;
    std::map<unsigned int, int> m_titleWeights;
    std::map<unsigned int, CCScale9Sprite*> m_backgrounds;
    CCLabelTTF* m_titleLabel = nullptr;  // retained
    CCSize m_preferredSize;
    bool m_adjustBackgroundImage = true;
};

}  // namespace extension
}  // namespace kite
