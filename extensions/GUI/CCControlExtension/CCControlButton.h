// CCControlButton: the interface's push button.
//
// For now a recording stand-in: it keeps its titles, title colours and
// background sprites per control state (the sprites retained), its preferred
// size and whether its background follows the title, and the targets bound
// to its events (CCControl.h); it draws nothing and takes no touches. The
// interface-controls issue replaces it in place.
#pragma once

#include <map>
#include <string>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCString.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {
namespace extension {

class CCScale9Sprite;

// mempool-roster: stand-in
class CCControlButton : public CCControl {
public:
    ~CCControlButton() override;
    static CCControlButton* create();

    void setTitleForState(CCString* title, unsigned int state, bool update = true);
    // Null when the state has no title.
    const char* getTitleForState(unsigned int state) const;
    void setTitleColorForState(const ccColor3B& color, unsigned int state);
    // White when the state has no colour of its own.
    ccColor3B getTitleColorForState(unsigned int state) const;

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
    std::map<unsigned int, CCScale9Sprite*> m_backgrounds;
    CCSize m_preferredSize;
    bool m_adjustBackgroundImage = true;
};

}  // namespace extension
}  // namespace kite
