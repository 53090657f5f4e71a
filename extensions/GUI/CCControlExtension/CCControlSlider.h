// CCControlSlider: a bar with a value from 0 to 1.
//
// For now a least stand-in: it draws its background stretched to its
// content size, then its progress image stretched to the value's share of
// the width (the part of the bar the value has reached), then its thumb at
// the value's place. Touches are the control base's: its value does not
// follow them. The slider issue replaces it in place.
#pragma once

#include "extensions/GUI/CCControlExtension/CCControl.h"

namespace kite {

class CCSprite;

namespace extension {

class CCScale9Sprite;

// mempool-roster: stand-in
class CCControlSlider : public CCControl {
public:
    ~CCControlSlider() override;
    // Null when the background or the progress image is null.
    static CCControlSlider* create(CCScale9Sprite* background, CCScale9Sprite* progress, CCSprite* thumb);

    // Clamped to 0..1.
    void setValue(float value);
    float getValue() const { return m_value; }
    void draw() override;

private:
    CCScale9Sprite* m_background = nullptr;  // retained
    CCScale9Sprite* m_progress = nullptr;    // retained
    CCSprite* m_thumb = nullptr;             // retained
    float m_value = 0;
};

}  // namespace extension
}  // namespace kite
