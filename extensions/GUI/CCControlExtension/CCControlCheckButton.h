// CCControlCheckButton: a toggle with a box, a check mark and a title.
//
// For now a recording stand-in on the real control base: it keeps the
// background sprite of each control state (retained); whether it is
// selected is the base's flag. It draws nothing and covers nothing (no size),
// so it takes no touches. The check-button issue replaces it in place.
#pragma once

#include <map>

#include "extensions/GUI/CCControlExtension/CCControl.h"

namespace kite {

class CCSprite;

namespace extension {

// mempool-roster: stand-in
class CCControlCheckButton : public CCControl {
public:
    ~CCControlCheckButton() override;
    static CCControlCheckButton* create();
    // The control's init, then of no size.
    bool init() override;
    using CCControl::init;

    // Null forgets the state's background.
    void setBackgroundSpriteForState(CCSprite* sprite, unsigned int state);
    // Null when the state has none.
    CCSprite* getBackgroundSpriteForState(unsigned int state) const;

private:
    std::map<unsigned int, CCSprite*> m_backgrounds;
};

}  // namespace extension
}  // namespace kite
