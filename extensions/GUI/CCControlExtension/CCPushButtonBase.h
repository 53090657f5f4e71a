// PushButtonBase: the push button, written once for its two backgrounds.
//
// CCControlButton (nine-slice backgrounds) and CCControlSpriteButton (plain
// sprites) are this template over the background type and the scale action
// that delivers the delayed touch-up; ButtonBackground below holds the few
// calls where the two backgrounds differ, nothing else does.
//
// Per control state (1, 2, 4, 8) the button keeps a title, a title colour,
// a title label and a background, in four dictionaries keyed by the state;
// every label and background in them is also a child, hidden unless it is
// the current state's. A lookup with no entry for the state falls back to
// the normal state's. needsLayout shows the current state's label and
// background centred on the button, sizes the background (title plus
// margins, the preferred size, or the background's own size with empty
// extents taken from the title) and makes the button the union of the two
// boxes. It runs in full on every change, so callers that change several
// things pass layout = false to the two-argument setters and lay out once.
//
// Press animation (zoom on touch down): a touch down shrinks the button to
// 0.9 of its resting scale in 0.1 s; the release grows it to 1.1 in 0.1 s
// and back in 0.1 s, and only then is the touch-up event sent and the
// highlight removed, by the scale action at the end of that bounce. A
// touch that comes down while a bounce runs cuts it short: the bounce's
// own event (with its own touch) is delivered first. The resting scale is
// read once, at the first animation.
//
// A button that leaves the scene in the middle of a press (its touch will
// not end here) drops the press: not pushed, not highlighted, back at its
// resting scale. A release bounce already under way is left to end.
//
// The title stroke and shadow are the system-font label's own effects; any
// other label gets none. The gray and red tints are applied again after
// every layout, so newly shown parts are tinted too.
//
// Main thread only.
#pragma once

#include <string>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCString.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteUI.h"

namespace kite {

class CCSpriteFrame;
class CCTouch;

namespace extension {

// The tag every animation action of a push button carries (0xCFCB0001 as a
// signed 32-bit value).
constexpr int kButtonAnimationTag = -808779775;

// Where the two background types differ.
namespace ButtonBackground {
// Sizes a background of the table (preferred size, or fixed size).
inline void SetSize(CCScale9Sprite* background, const CCSize& size) { background->setPreferredSize(size); }
inline void SetSize(CCSprite* background, const CCSize& size) { background->setContentSize(size); }
// The size layout starts from when it does not fit the background to the title.
inline CCSize LayoutSize(CCScale9Sprite* background) { return background->getPreferredSize(); }
inline CCSize LayoutSize(CCSprite* background) { return background->getContentSize(); }
// The size the button takes when it follows its normal background.
inline CCSize SyncSize(CCScale9Sprite* background) { return background->getRealContentSize(); }
inline CCSize SyncSize(CCSprite* background) { return background->getContentSize(); }
// The resource-pack part of a background whose image arrives later.
inline CCUIResUser* ResourceUser(CCScale9Sprite* background) { return dynamic_cast<CCScale9SpriteUI*>(background); }
inline CCUIResUser* ResourceUser(CCSprite* background) { return dynamic_cast<CCSpriteUI*>(background); }
}  // namespace ButtonBackground

// The last part of a release bounce: a scale action that, when it is
// stopped (at its end, or taken off early), hands the stored touch-up event
// to its target button. It holds the touch, not the button. `Button` is the
// only target type it delivers to.
template <class Button>
class ButtonScaleActionBase : public CCScaleTo {
public:
    ~ButtonScaleActionBase() override;

    // Delivers (when armed) and disarms; the scale action's own stop does
    // not run, so the target stays set.
    void stop() override;

    // A null touch is stored as null.
    virtual bool initWithDuration(int event, CCTouch* touch, float duration, float scale);
    using CCScaleTo::initWithDuration;
    virtual void CCButtonScaleEndCallBack(bool armed) { m_bArmed = armed; }
    // Sends the stored event once: needs a non-zero event, a target of the
    // button type, a touch and the armed flag.
    virtual void DealCallBack();
    virtual int GetTouchEvent() { return m_nTouchEvent; }
    virtual CCTouch* GetTouchObj() { return m_pTouch; }

    bool IsArmed() const { return m_bArmed; }

protected:
    bool m_bArmed = false;
    int m_nTouchEvent = 0;
    CCTouch* m_pTouch = nullptr;  // retained
};

template <class Button, class Background, class ScaleAction>
class PushButtonBase : public CCControl {
public:
    PushButtonBase() = default;
    ~PushButtonBase() override;

    // ----- creation (autoreleased)
    // An empty "Helvetica" 12 title and an empty background; null when
    // initialisation fails.
    static Button* create();
    static Button* node() { return create(); }
    // These return the button whatever its initialisation said.
    static Button* create(CCNode* label, Background* backgroundSprite);
    static Button* create(std::string title, const char* fontName, float fontSize);
    // An empty "Arial" 30 title.
    static Button* create(Background* backgroundSprite);
    static Button* buttonWithLabelAndBackgroundSprite(CCNode* label, Background* backgroundSprite) {
        return create(label, backgroundSprite);
    }
    static Button* buttonWithTitleAndFontNameAndFontSize(std::string title, const char* fontName, float fontSize) {
        return create(title, fontName, fontSize);
    }
    static Button* buttonWithBackgroundSprite(Background* backgroundSprite) { return create(backgroundSprite); }

    // Into `into` (a new button from create() when null): the control part,
    // the sync flag, each state's background, label, title, colour and
    // weight (the normal ones where the source has none), and the stroke.
    // Shadow, margins, preferred size, anchor, zoom and tints stay the
    // copy's own.
    CCObject* clone(CCObject* into) override;
    // After initialisation this is setPreferredSize; before, nothing.
    void setContentSize(const CCSize& size) override;
    void ToGray() override;
    void UnGray() override;
    void ToRed() override;
    void UnRed() override;
    bool init() override;
    using CCControl::init;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    // A press under way is dropped first: off the scene the button hears no
    // end of its touch, and put back it would look pressed (shrunk and
    // highlighted) until its next tap. No event is sent for it.
    void onExit() override;
    GLubyte getOpacity() override { return m_cOpacity; }
    // The children that take it, then every background of the table.
    void setOpacity(GLubyte opacity) override;
    void setEnabled(bool enabled) override { setEnabled(enabled, true); }
    void setSelected(bool selected) override { setSelected(selected, true); }
    void setHighlighted(bool highlighted) override { setHighlighted(highlighted, true); }
    void needsLayout() override;
    // Applies the preferred size again, then lays out.
    void onUISourceLoaded() override;

    virtual void setEnabled(bool enabled, bool layout);
    virtual void setSelected(bool selected, bool layout);
    // Nothing when the flag already has the value.
    virtual void setHighlighted(bool highlighted, bool layout);

    // Un-highlights, then sends `event` (0 sends nothing).
    virtual void DealTouchEndCallBack(int event, CCTouch* touch);
    // The press animation for a touch going down (event 0), up or cancelled.
    virtual void PlayTouchAnimation(int event, CCTouch* touch);
    virtual void setIsInTouching(bool value) { m_bInTouching = value; }
    virtual bool isInTouching() { return m_bInTouching; }

    virtual CCString* getCurrentTitle() { return m_currentTitle; }
    virtual const ccColor3B& getCurrentTitleColor() { return m_currentTitleColor; }
    // The plain setters of the held objects: retain the new, release the
    // old; no child is added and nothing is laid out.
    virtual CCNode* getTitleLabel() { return m_titleLabel; }
    virtual void setTitleLabel(CCNode* label) { Hold(m_titleLabel, label); }
    virtual Background* getBackgroundSprite() { return m_backgroundSprite; }
    virtual void setBackgroundSprite(Background* sprite) { Hold(m_backgroundSprite, sprite); }
    virtual const CCSize& getPreferredSize() { return m_preferredSize; }
    // A size other than (0, 0) turns adjusting off and sizes every
    // background of the table.
    virtual void setPreferredSize(const CCSize& size, bool layout);
    virtual void setPreferredSize(const CCSize& size) { setPreferredSize(size, true); }
    virtual bool getZoomOnTouchDown() { return m_bZoomOnTouchDown; }
    virtual void setZoomOnTouchDown(bool zoom) { m_bZoomOnTouchDown = zoom; }
    virtual const CCPoint& getLabelAnchorPoint() { return m_labelAnchorPoint; }
    virtual void setLabelAnchorPoint(const CCPoint& point);
    virtual CCDictionary* getTitleDispatchTable() { return m_titleDispatchTable; }
    virtual void setTitleDispatchTable(CCDictionary* table) { Hold(m_titleDispatchTable, table); }
    virtual CCDictionary* getTitleColorDispatchTable() { return m_titleColorDispatchTable; }
    virtual void setTitleColorDispatchTable(CCDictionary* table) { Hold(m_titleColorDispatchTable, table); }
    virtual CCDictionary* getTitleLabelDispatchTable() { return m_titleLabelDispatchTable; }
    virtual void setTitleLabelDispatchTable(CCDictionary* table) { Hold(m_titleLabelDispatchTable, table); }
    virtual CCDictionary* getBackgroundSpriteDispatchTable() { return m_backgroundSpriteDispatchTable; }
    virtual void setBackgroundSpriteDispatchTable(CCDictionary* table) { Hold(m_backgroundSpriteDispatchTable, table); }
    virtual int getVerticalMargin() { return m_marginV; }
    virtual int getHorizontalMargin() { return m_marginH; }
    virtual void setMargins(int marginH, int marginV, bool layout);
    virtual void setMargins(int marginH, int marginV) { setMargins(marginH, marginV, true); }

    // The label needs both the label and the colour protocols; a missing
    // label or background is logged and initialisation goes on.
    virtual bool initWithLabelAndBackgroundSprite(CCNode* label, Background* backgroundSprite);
    virtual bool initWithTitleAndFontNameAndFontSize(std::string title, const char* fontName, float fontSize);
    virtual bool initWithBackgroundSprite(Background* backgroundSprite);

    // ----- per state
    // A new empty string before initialisation; null when neither the state
    // nor normal has a title.
    virtual CCString* getTitleForState(unsigned int state);
    // Lays out for the current state whatever `layout` says.
    virtual void setTitleForState(CCString* title, unsigned int state, bool layout);
    void setTitleForState(CCString* title, unsigned int state) { setTitleForState(title, state, true); }
    // White when neither the state nor normal has a colour.
    virtual ccColor3B getTitleColorForState(unsigned int state);
    virtual void setTitleColorForState(ccColor3B color, unsigned int state, bool layout);
    void setTitleColorForState(ccColor3B color, unsigned int state) { setTitleColorForState(color, state, true); }
    virtual CCNode* getTitleLabelForState(unsigned int state);
    // The label replaces the state's (which leaves the children), hidden,
    // anchored at its centre, at z 2.
    virtual void setTitleLabelForState(CCNode* label, unsigned int state);
    virtual void setTitleTTFForState(const char* fontName, unsigned int state);
    // "" unless the state's label is a system-font label.
    virtual const char* getTitleTTFForState(unsigned int state);
    virtual void setTitleTTFSizeForState(float size, unsigned int state, bool updateEffects);
    void setTitleTTFSizeForState(float size, unsigned int state) { setTitleTTFSizeForState(size, state, true); }
    virtual float getTitleTTFSizeForState(unsigned int state);
    // The third argument is not used; no stroke or shadow update follows.
    virtual void setTitleFontWeightForState(int weight, unsigned int state, bool unused);
    void setTitleFontWeightForState(int weight, unsigned int state) { setTitleFontWeightForState(weight, state, true); }
    virtual int getTitleFontWeightForState(unsigned int state);
    virtual void setTitleBMFontForState(const char* fntFile, unsigned int state);
    // "" unless the state's label is a bitmap-font label.
    virtual const char* getTitleBMFontForState(unsigned int state);
    virtual Background* getBackgroundSpriteForState(unsigned int state);
    // Replaces the state's background; a resource-pack background lays the
    // button out again when its image arrives.
    virtual void setBackgroundSpriteForState(Background* sprite, unsigned int state);
    virtual void setBackgroundSpriteFrameForState(CCSpriteFrame* frame, unsigned int state);

    // ----- appearance
    void setAdjustBackgroundImage(bool adjust, bool layout);
    void setAdjustBackgroundImage(bool adjust) { setAdjustBackgroundImage(adjust, true); }
    bool doesAdjustBackgroundImage() const { return m_bAdjustBackgroundImage; }
    // On: the button takes its normal background's size.
    void setIsSyncSizeWithSprite(bool value);
    bool getIsSyncSizeWithSprite() const { return m_bSyncSizeWithSprite; }
    // The node's own content size, as layout sets it.
    void setContentSizeBase(const CCSize& size);
    bool isPushed() const { return m_bPushed; }

    void setIsTitleStroke(bool value);
    bool getIsTitleStroke() const { return m_bTitleStroke; }
    void setTitleStrokeColor(ccColor3B color);
    ccColor3B getTitleStrokeColor() const { return m_titleStrokeColor; }
    // Sizes of 0 or less are ignored.
    void setTitleStrokeSize(int size);
    int getTitleStrokeSize() const { return m_nTitleStrokeSize; }
    void setIsTitleShadow(bool value);
    bool getIsTitleShadow() const { return m_bTitleShadow; }
    void setTitleShadowColor(ccColor3B color);
    ccColor3B getTitleShadowColor() const { return m_titleShadowColor; }
    // Sizes of 0 or less are ignored; read back as an integer.
    void setTitleShadoweSize(int size);
    int getTitleShadowSize() const { return static_cast<int>(m_fTitleShadowSize); }
    void setTitleShadowOpacity(float opacity);
    float getTitleShadowOpacity() const { return m_fTitleShadowOpacity; }
    // Only for a system-font title label that has a texture.
    void updateStrokeTexture();
    void updateShadowTexture();

protected:
    template <class T>
    static void Hold(T*& slot, T* object) {
        if (object) object->retain();
        if (slot) slot->release();
        slot = object;
    }
    // The states a clone copies, in order.
    static constexpr unsigned int kStates[4] = {CCControlStateNormal, CCControlStateHighlighted,
                                                CCControlStateDisabled, CCControlStateSelected};

    CCString* m_currentTitle = nullptr;  // retained
    ccColor3B m_currentTitleColor = {255, 255, 255};
    bool m_bAdjustBackgroundImage = false;
    CCNode* m_titleLabel = nullptr;            // retained
    Background* m_backgroundSprite = nullptr;  // retained
    CCSize m_preferredSize;
    bool m_bSyncSizeWithSprite = false;
    bool m_bZoomOnTouchDown = true;
    CCPoint m_labelAnchorPoint;
    bool m_bPushed = false;
    // Set at the start of initialisation; layout and setContentSize wait
    // for it.
    bool m_bLayoutReady = false;
    bool m_bTitleStroke = true;
    ccColor3B m_titleStrokeColor = {0, 26, 93};
    int m_nTitleStrokeSize = 1;
    bool m_bTitleShadow = false;
    ccColor3B m_titleShadowColor = {0, 26, 93};
    float m_fTitleShadowSize = 1;
    float m_fTitleShadowOpacity = 1;
    bool m_bRed = false;
    bool m_bGray = false;
    // The scale at rest, read at the first press animation; negative until then.
    float m_fBaseScale = -0.1f;
    bool m_bInTouching = false;
    CCDictionary* m_titleDispatchTable = nullptr;             // state -> CCString
    CCDictionary* m_titleColorDispatchTable = nullptr;        // state -> CCColor3bObject
    CCDictionary* m_titleLabelDispatchTable = nullptr;        // state -> label node
    CCDictionary* m_backgroundSpriteDispatchTable = nullptr;  // state -> Background
    int m_marginV = 2;
    int m_marginH = 8;
};

}  // namespace extension
}  // namespace kite
