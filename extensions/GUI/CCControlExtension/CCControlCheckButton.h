// CCControlCheckButton: a toggle with a box, a check mark and a title.
//
// For now a recording stand-in: it keeps the background sprite of each
// control state (retained) and whether it is selected; it draws nothing and
// takes no touches. The interface-controls issue replaces it in place.
#pragma once

#include <map>

#include "extensions/GUI/CCControlExtension/CCControl.h"

namespace kite {

class CCSprite;

namespace extension {

// mempool-roster: stand-in
class CCControlCheckButton : public CCControl {
public:
    CCControlCheckButton();
    ~CCControlCheckButton() override;
    static CCControlCheckButton* create();

    // Null forgets the state's background.
    void setBackgroundSpriteForState(CCSprite* sprite, unsigned int state);
    // Null when the state has none.
    CCSprite* getBackgroundSpriteForState(unsigned int state) const;
    void setSelected(bool selected) { m_selected = selected; }
    bool isSelected() const { return m_selected; }

private:
    std::map<unsigned int, CCSprite*> m_backgrounds;
    bool m_selected = false;
};

}  // namespace extension
}  // namespace kite
