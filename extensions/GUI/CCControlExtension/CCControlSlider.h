// CCControlSlider: a horizontal value control. A stretchable track, a
// stretchable fill clipped at the thumb, and a thumb the user drags:
//
//     y ▲        thumb (x = fraction × track width, y = height / 2 - 1)
//       │ ┌────────▓▓──────────────┐
//       │ │████████▓▓              │   fill clipped to (0, 0, thumb x, h)
//       │ └────────▓▓──────────────┘
//       └──────────────────────────► x   track and fill anchored at (0, 0)
//
// The value stays inside the value range (0 to 1 at first); a touch gives
// a value inside the allowed range as well (also 0 to 1 at first; it may
// lie beyond the value range, and setValue then clamps). Every setValue
// lays out and sends the value-changed event without a touch, also when
// the value stays, so every resize and every image arrival sends one.
// Moving one end of the value range past the other moves that other end
// and its allowed bound with it.
//
// Touches: the hit box is the slider's box widened by half a thumb each
// side; a drag tints the thumb grey, each move sets the value under the
// finger (clamped to the track), and the end sets once more the value the
// thumb shows. A cancel sends the cancel event and leaves the drag's grey
// thumb and selection until the next touch ends. A disabled slider draws
// its thumb at half opacity.
//
// A slider needs all three sprites: without one its initialisation reports
// it and gives false (create still returns it, laying out nothing), and the
// sprite setters refuse null with a log line. A NaN value is stored as the
// minimum, and a NaN bound is refused, each with a log line. A track of
// zero width gives the allowed minimum.
//
// CCControlProgress: a slider whose thumb is an empty hidden sprite and
// which takes no touches; code sets its value and the fill shows it.
//
// Main thread only.
#pragma once

#include "extensions/GUI/CCControlExtension/CCControl.h"

namespace kite {

class CCSprite;

namespace extension {

class CCScale9Sprite;

class CCControlSlider : public CCControl {
public:
    static const char* const TypeName;

    KITE_MEM_POOL_DECLARE();

    CCControlSlider();
    ~CCControlSlider() override;

    // The slider whatever its initialisation gave.
    static CCControlSlider* create(CCScale9Sprite* backgroundSprite, CCScale9Sprite* progressSprite,
                                   CCSprite* thumbSprite);
    static CCControlSlider* sliderWithSprites(CCScale9Sprite* backgroundSprite, CCScale9Sprite* progressSprite,
                                              CCSprite* thumbSprite) {
        return create(backgroundSprite, progressSprite, thumbSprite);
    }
    // The three sprites from image files.
    static CCControlSlider* create(const char* backgroundFile, const char* progressFile, const char* thumbFile);
    static CCControlSlider* sliderWithFiles(const char* backgroundFile, const char* progressFile,
                                            const char* thumbFile) {
        return create(backgroundFile, progressFile, thumbFile);
    }

    // A copy from clones of the three sprites, at 0 in 0 to 1.
    CCObject* clone(CCObject* into) override;
    void setContentSize(const CCSize& size) override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void setEnabled(bool enabled) override;
    void needsLayout() override;
    void onUISourceLoaded() override;
    bool isTouchInside(CCTouch* touch) override;

    virtual float getValue() { return m_value; }
    virtual void setValue(float value);
    virtual float getMinimumValue() { return m_minimumValue; }
    virtual void setMinimumValue(float minimumValue);
    virtual float getMaximumValue() { return m_maximumValue; }
    virtual void setMaximumValue(float maximumValue);
    // Stored only: the next touch reads them.
    virtual float getMinimumAllowedValue() { return m_minimumAllowedValue; }
    virtual void setMinimumAllowedValue(float value);
    virtual float getMaximumAllowedValue() { return m_maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value);
    virtual CCSprite* getThumbSprite() { return m_thumbSprite; }
    virtual CCScale9Sprite* getProgressSprite() { return m_progressSprite; }
    virtual CCScale9Sprite* getBackgroundSprite() { return m_backgroundSprite; }
    virtual void setThumbSprite(CCSprite* sprite);
    virtual void setProgressSprite(CCScale9Sprite* sprite);
    virtual void setBackgroundSprite(CCScale9Sprite* sprite);
    // False when the control base refuses or a sprite is missing.
    virtual bool initWithSprites(CCScale9Sprite* backgroundSprite, CCScale9Sprite* progressSprite,
                                 CCSprite* thumbSprite);

    // ----- the steps of a drag
    // The touch in the slider's space, x clamped to the track.
    CCPoint locationFromTouch(CCTouch* touch);
    // The value a place on the track stands for, inside the allowed range.
    float valueForLocation(CCPoint location);
    void sliderBegan(CCPoint location);
    void sliderMoved(CCPoint location);
    void sliderEnded(CCPoint location);

protected:
    float m_value = 0;
    float m_minimumValue = 0;
    float m_maximumValue = 0;
    float m_minimumAllowedValue = 0;
    float m_maximumAllowedValue = 0;
    CCSprite* m_thumbSprite = nullptr;             // retained; a child
    CCScale9Sprite* m_progressSprite = nullptr;    // retained; a child
    CCScale9Sprite* m_backgroundSprite = nullptr;  // retained; a child

private:
    // Takes `sprite` into `slot` as a child; false (and a log line) for null.
    template <class T>
    bool Replace(T*& slot, T* sprite, const char* what);
};

class CCControlProgress : public CCControlSlider {
public:
    KITE_MEM_POOL_DECLARE();

    CCControlProgress() = default;
    ~CCControlProgress() override = default;

    static CCControlProgress* create(CCScale9Sprite* backgroundSprite, CCScale9Sprite* progressSprite);
    using CCControlSlider::initWithSprites;
    // The slider's with an empty hidden thumb, off the touch dispatcher.
    virtual bool initWithSprites(CCScale9Sprite* backgroundSprite, CCScale9Sprite* progressSprite);
};

}  // namespace extension
}  // namespace kite
