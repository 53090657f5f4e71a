// CCControlSwitch: an on/off control whose picture slides.
//
//        mask's width                    the strip: on image, thumb, off image
//   +------------------+                 side by side, shifted by the slide
//   | on  (O)  off     |  <- mask alpha  position x in [off position, 0];
//   +------------------+                 on at 0, off at -(on width) +
//                                        thumb width / 2
//
// CCControlSwitchSprite renders the on and off images (and their optional
// labels) into an offscreen target of the mask's size at every layout, takes
// that texture, and draws it through the mask with a two-texture shader; the
// thumb is its child and is drawn after it. One target is kept and reused
// between layouts: a slide lays out every frame, and making a framebuffer
// and a texture each time only to draw the same picture is waste.
//
// A tap toggles; a drag moves the strip and, at the touch's end or
// cancellation, the side where the finger is decides. Every setOn slides
// the strip over 0.2 s (a slide under way goes on beside it) and sends the
// value-changed event, also when the state stays. Touches are taken only by
// a switch that is enabled, visible and under no hidden ancestor.
//
// Main thread only, with a current GL context (the layout draws).
#pragma once

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {

class CCLabelTTF;
class CCRenderTexture;
class CCTexture2D;

namespace extension {

class CCControlSwitchSprite;

class CCControlSwitch : public CCControl {
public:
    static const char* const TypeName;
    // Length of the slide to either end.
    static constexpr float kSlideSeconds = 0.2f;

    KITE_MEM_POOL_DECLARE();

    CCControlSwitch();
    ~CCControlSwitch() override;

    // Null (after the lines naming what is missing) without mask, on, off or
    // thumb sprite; the labels may be null.
    static CCControlSwitch* create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                   CCSprite* thumbSprite);
    static CCControlSwitch* create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                   CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel);
    static CCControlSwitch* switchWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                                 CCSprite* thumbSprite) {
        return create(maskSprite, onSprite, offSprite, thumbSprite);
    }
    static CCControlSwitch* switchWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                                 CCSprite* thumbSprite, CCLabelTTF* onLabel,
                                                 CCLabelTTF* offLabel) {
        return create(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    }

    bool initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite, CCSprite* thumbSprite);
    bool initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite, CCSprite* thumbSprite,
                            CCLabelTTF* onLabel, CCLabelTTF* offLabel);

    void setOn(bool isOn);
    // The second flag changes nothing; scripts pass it.
    void setOn(bool isOn, bool animated);
    bool isOn() const { return m_bOn; }
    bool hasMoved() const { return m_bMoved; }

    // The touch's UI location in the switch's space, not clamped.
    CCPoint locationFromTouch(CCTouch* touch);

    // Not supported: logged, null.
    CCObject* clone(CCObject* into) override;
    void setContentSize(const CCSize& size) override;
    // The flag and the picture's opacity (255 or 128); the state stays.
    void setEnabled(bool enabled) override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

    CCControlSwitchSprite* getSwitchSprite() { return m_pSwitchSprite; }

private:
    // The end and the cancellation of a touch alike: always a setOn.
    void FinishTouch(CCTouch* touch);

    CCControlSwitchSprite* m_pSwitchSprite = nullptr;  // owned; also a child
    float m_fInitialTouchXPosition = 0;
    bool m_bMoved = false;
    bool m_bOn = false;
};

class CCControlSwitchSprite : public CCSprite, public CCActionTweenDelegate {
public:
    static const char* const TypeName;
    // The camera the layout draws under when the running scene is a game
    // scene: the interface group's.
    static constexpr int kInterfaceCamera = 100;

    KITE_MEM_POOL_DECLARE();

    CCControlSwitchSprite();
    ~CCControlSwitchSprite() override;

    bool initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite, CCSprite* thumbSprite,
                            CCLabelTTF* onLabel, CCLabelTTF* offLabel);

    void draw() override;
    // Places the images around the slide position and renders them into
    // the texture the mask cuts (see the banner).
    void needsLayout();

    float getSliderXPosition() const { return m_fSliderXPosition; }
    // Clamped to [off position, on position]; lays out again.
    void setSliderXPosition(float x);
    float onSideWidth();
    float offSideWidth();

    // The slide's tween: every key sets the slide position.
    virtual void updateTweenAction(float value, const char* key) override;

    virtual float getOnPosition() { return m_fOnPosition; }
    virtual void setOnPosition(float position) { m_fOnPosition = position; }
    virtual float getOffPosition() { return m_fOffPosition; }
    virtual void setOffPosition(float position) { m_fOffPosition = position; }
    virtual CCTexture2D* getMaskTexture() { return m_pMaskTexture; }
    virtual void setMaskTexture(CCTexture2D* texture);
    virtual unsigned int getTextureLocation() { return m_uTextureLocation; }
    virtual void setTextureLocation(unsigned int location) { m_uTextureLocation = location; }
    virtual unsigned int getMaskLocation() { return m_uMaskLocation; }
    virtual void setMaskLocation(unsigned int location) { m_uMaskLocation = location; }
    // The on and off images and labels are visited by the layout, outside
    // the children: one that draws the switch (the switch sprite, an
    // ancestor of it or a node kept by one) is refused (logged), and a node
    // that draws one of them cannot be added under the switch.
    virtual CCSprite* getOnSprite() { return m_pOnSprite; }
    virtual void setOnSprite(CCSprite* sprite);
    virtual CCSprite* getOffSprite() { return m_pOffSprite; }
    virtual void setOffSprite(CCSprite* sprite);
    virtual CCSprite* getThumbSprite() { return m_pThumbSprite; }
    virtual void setThumbSprite(CCSprite* sprite);
    virtual CCLabelTTF* getOnLabel() { return m_pOnLabel; }
    virtual void setOnLabel(CCLabelTTF* label);
    virtual CCLabelTTF* getOffLabel() { return m_pOffLabel; }
    virtual void setOffLabel(CCLabelTTF* label);

    // The offscreen target the layouts draw into; null before the first.
    CCRenderTexture* getRenderTarget() { return m_pRenderTarget; }

private:
    float m_fSliderXPosition = 0;
    float m_fOnPosition = 0;
    float m_fOffPosition = 0;
    CCTexture2D* m_pMaskTexture = nullptr;  // retained
    unsigned int m_uTextureLocation = 0;
    unsigned int m_uMaskLocation = 0;
    CCSprite* m_pOnSprite = nullptr;      // retained; not a child, kept (CCNode::holdKept)
    CCSprite* m_pOffSprite = nullptr;     // retained; not a child, kept
    CCSprite* m_pThumbSprite = nullptr;   // retained; a child
    CCLabelTTF* m_pOnLabel = nullptr;     // retained; not a child, kept
    CCLabelTTF* m_pOffLabel = nullptr;    // retained; not a child, kept
    CCRenderTexture* m_pRenderTarget = nullptr;  // retained; of the mask's size
    int m_targetWidth = 0;
    int m_targetHeight = 0;
};

}  // namespace extension
}  // namespace kite
