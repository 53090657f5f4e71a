// The push button's body, shared by its two backgrounds. Included only by
// the two buttons' source files, each of which instantiates it once for its
// own types (CCPushButtonBase.h says what the button does).
#pragma once

#include <cmath>

#include "extensions/GUI/CCControlExtension/CCControlUtils.h"
#include "extensions/GUI/CCControlExtension/CCPushButtonBase.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/label_nodes/CCLabelBMFont.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/CCCommon.h"
#include "kite/support/CCPointMath.h"
#include "kite/touch_dispatcher/CCTouch.h"

namespace kite {
namespace extension {

// ------------------------------------------------------------ scale action

template <class Button>
ButtonScaleActionBase<Button>::~ButtonScaleActionBase() {
    if (m_pTouch) m_pTouch->release();
}

template <class Button>
bool ButtonScaleActionBase<Button>::initWithDuration(int event, CCTouch* touch, float duration, float scale) {
    m_nTouchEvent = event;
    if (touch) touch->retain();
    if (m_pTouch) m_pTouch->release();
    m_pTouch = touch;
    return CCScaleTo::initWithDuration(duration, scale);
}

template <class Button>
void ButtonScaleActionBase<Button>::stop() {
    DealCallBack();
    m_bArmed = false;
}

template <class Button>
void ButtonScaleActionBase<Button>::DealCallBack() {
    if (m_nTouchEvent == 0 || !getTarget() || !m_pTouch || !m_bArmed) return;
    Button* button = dynamic_cast<Button*>(getTarget());
    if (!button) return;
    m_bArmed = false;
    // The handlers may let go of the button, the touch or this action.
    CCTouch* touch = m_pTouch;
    button->retain();
    touch->retain();
    button->DealTouchEndCallBack(m_nTouchEvent, touch);
    touch->release();
    button->release();
}

// ------------------------------------------------------------ creation

template <class Button, class Background, class ScaleAction>
PushButtonBase<Button, Background, ScaleAction>::~PushButtonBase() {
    if (m_backgroundSpriteDispatchTable) m_backgroundSpriteDispatchTable->release();
    if (m_titleLabelDispatchTable) m_titleLabelDispatchTable->release();
    if (m_titleColorDispatchTable) m_titleColorDispatchTable->release();
    if (m_titleDispatchTable) m_titleDispatchTable->release();
    if (m_backgroundSprite) m_backgroundSprite->release();
    if (m_titleLabel) m_titleLabel->release();
    if (m_currentTitle) m_currentTitle->release();
}

template <class Button, class Background, class ScaleAction>
Button* PushButtonBase<Button, Background, ScaleAction>::create() {
    Button* button = new Button();
    if (!button->init()) {
        button->release();
        return nullptr;
    }
    button->autorelease();
    return button;
}

template <class Button, class Background, class ScaleAction>
Button* PushButtonBase<Button, Background, ScaleAction>::create(CCNode* label, Background* backgroundSprite) {
    Button* button = new Button();
    button->initWithLabelAndBackgroundSprite(label, backgroundSprite);
    button->autorelease();
    return button;
}

template <class Button, class Background, class ScaleAction>
Button* PushButtonBase<Button, Background, ScaleAction>::create(std::string title, const char* fontName,
                                                                float fontSize) {
    Button* button = new Button();
    button->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize);
    button->autorelease();
    return button;
}

template <class Button, class Background, class ScaleAction>
Button* PushButtonBase<Button, Background, ScaleAction>::create(Background* backgroundSprite) {
    Button* button = new Button();
    button->initWithBackgroundSprite(backgroundSprite);
    button->autorelease();
    return button;
}

template <class Button, class Background, class ScaleAction>
bool PushButtonBase<Button, Background, ScaleAction>::init() {
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create("", "Helvetica", 12, 0), Background::create());
}

template <class Button, class Background, class ScaleAction>
bool PushButtonBase<Button, Background, ScaleAction>::initWithTitleAndFontNameAndFontSize(std::string title,
                                                                                          const char* fontName,
                                                                                          float fontSize) {
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create(title.c_str(), fontName, fontSize, 0),
                                            Background::create());
}

template <class Button, class Background, class ScaleAction>
bool PushButtonBase<Button, Background, ScaleAction>::initWithBackgroundSprite(Background* backgroundSprite) {
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create("", "Arial", 30, 0), backgroundSprite);
}

template <class Button, class Background, class ScaleAction>
bool PushButtonBase<Button, Background, ScaleAction>::initWithLabelAndBackgroundSprite(CCNode* node,
                                                                                       Background* backgroundSprite) {
    if (!CCControl::init()) return false;
    if (!node) CCLog(kLogError, "assertion failed:(%s) %s", "node != NULL", "Label must not be nil.");
    CCLabelProtocol* label = dynamic_cast<CCLabelProtocol*>(node);
    CCRGBAProtocol* rgbaLabel = dynamic_cast<CCRGBAProtocol*>(node);
    if (!backgroundSprite)
        CCLog(kLogError, "assertion failed:(%s) %s", "backgroundSprite != NULL", "Background sprite must not be nil.");
    if (!label && !rgbaLabel && !backgroundSprite)
        CCLog(kLogError, "assertion failed:(%s) %s", "label != NULL || rgbaLabel!=NULL || backgroundSprite != NULL",
              "");

    // From here on every setter below lays the button out.
    m_bLayoutReady = true;
    setTouchEnabled(true);

    setTitleDispatchTable(CCDictionary::create());
    setTitleColorDispatchTable(CCDictionary::create());
    setTitleLabelDispatchTable(CCDictionary::create());
    setBackgroundSpriteDispatchTable(CCDictionary::create());

    setTouchEnabled(true);
    m_bPushed = false;
    m_bZoomOnTouchDown = true;
    m_currentTitle = nullptr;

    setAdjustBackgroundImage(true);
    setPreferredSize(CCSizeZero);
    m_bZoomOnTouchDown = true;

    ignoreAnchorPointForPosition(false);
    setAnchorPoint(CCPoint(0.5f, 0.5f));

    setTitleLabel(node);
    setBackgroundSprite(backgroundSprite);

    setColor(ccc3(255, 255, 255));
    setOpacity(255);
    setOpacityModifyRGB(true);

    // A label without the two protocols has no title or colour to give: the
    // normal state then has none, and the button lays out without them.
    if (label) setTitleForState(CCString::create(label->getString() ? label->getString() : ""), CCControlStateNormal,
                                true);
    if (rgbaLabel) setTitleColorForState(rgbaLabel->getColor(), CCControlStateNormal, true);

    if (node) setTitleLabelForState(node, CCControlStateNormal);
    if (backgroundSprite) setBackgroundSpriteForState(backgroundSprite, CCControlStateNormal);

    setLabelAnchorPoint(CCPoint(0.5f, 0.5f));
    needsLayout();
    return true;
}

// ------------------------------------------------------------ per state

template <class Button, class Background, class ScaleAction>
CCString* PushButtonBase<Button, Background, ScaleAction>::getTitleForState(unsigned int state) {
    if (!m_titleDispatchTable) return CCString::create("");
    CCObject* title = m_titleDispatchTable->objectForKey(static_cast<int>(state));
    if (!title) title = m_titleDispatchTable->objectForKey(static_cast<int>(CCControlStateNormal));
    return static_cast<CCString*>(title);
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setTitleForState(CCString* title, unsigned int state, bool) {
    if (!m_titleDispatchTable) return;
    // The title may be the entry being replaced.
    if (title) title->retain();
    m_titleDispatchTable->removeObjectForKey(static_cast<int>(state));
    if (title) {
        m_titleDispatchTable->setObject(title, static_cast<int>(state));
        title->release();
    }
    if (getState() == state) needsLayout();
}

template <class Button, class Background, class ScaleAction>
ccColor3B PushButtonBase<Button, Background, ScaleAction>::getTitleColorForState(unsigned int state) {
    if (!m_titleColorDispatchTable) return ccc3(255, 255, 255);
    CCObject* colour = m_titleColorDispatchTable->objectForKey(static_cast<int>(state));
    if (!colour) colour = m_titleColorDispatchTable->objectForKey(static_cast<int>(CCControlStateNormal));
    if (!colour) return ccc3(255, 255, 255);
    return static_cast<CCColor3bObject*>(colour)->value;
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setTitleColorForState(ccColor3B color, unsigned int state,
                                                                           bool layout) {
    if (!m_titleColorDispatchTable) return;
    CCColor3bObject* object = new CCColor3bObject(color);
    object->autorelease();
    m_titleColorDispatchTable->removeObjectForKey(static_cast<int>(state));
    m_titleColorDispatchTable->setObject(object, static_cast<int>(state));
    if (getState() == state && layout) needsLayout();
}

template <class Button, class Background, class ScaleAction>
CCNode* PushButtonBase<Button, Background, ScaleAction>::getTitleLabelForState(unsigned int state) {
    if (!m_titleLabelDispatchTable) return nullptr;
    CCObject* label = m_titleLabelDispatchTable->objectForKey(static_cast<int>(state));
    if (!label) label = m_titleLabelDispatchTable->objectForKey(static_cast<int>(CCControlStateNormal));
    return static_cast<CCNode*>(label);
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setTitleLabelForState(CCNode* label, unsigned int state) {
    if (!m_titleLabelDispatchTable) return;
    // The label may be the one it replaces: hold it across the removal.
    if (label) label->retain();
    if (CCNode* previous = static_cast<CCNode*>(m_titleLabelDispatchTable->objectForKey(static_cast<int>(state)))) {
        removeChild(previous, true);
        m_titleLabelDispatchTable->removeObjectForKey(static_cast<int>(state));
    }
    if (label) {
        m_titleLabelDispatchTable->setObject(label, static_cast<int>(state));
        label->setVisible(false);
        label->setAnchorPoint(CCPoint(0.5f, 0.5f));
        if (!label->getParent()) addChild(label, 2);
        label->release();
    }
    if (getState() == state) needsLayout();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setTitleTTFForState(const char* fontName, unsigned int state) {
    CCString* title = getTitleForState(state);
    const char* text = title ? title->getCString() : "";
    setTitleLabelForState(CCLabelTTF::create(text, fontName, 12, 0), state);
}

template <class Button, class Background, class ScaleAction>
const char* PushButtonBase<Button, Background, ScaleAction>::getTitleTTFForState(unsigned int state) {
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state));
    return label ? label->getFontName() : "";
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setTitleTTFSizeForState(float size, unsigned int state,
                                                                             bool updateEffects) {
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state));
    if (!label) return;
    label->setFontSize(size, true);
    if (updateEffects) {
        updateStrokeTexture();
        updateShadowTexture();
    }
}

template <class Button, class Background, class ScaleAction>
float PushButtonBase<Button, Background, ScaleAction>::getTitleTTFSizeForState(unsigned int state) {
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state));
    return label ? label->getFontSize() : 0;
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setTitleFontWeightForState(int weight, unsigned int state,
                                                                                bool) {
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state));
    if (label) label->setFontWeight(weight, true);
}

template <class Button, class Background, class ScaleAction>
int PushButtonBase<Button, Background, ScaleAction>::getTitleFontWeightForState(unsigned int state) {
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state));
    return label ? label->getFontWeight() : 0;
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setTitleBMFontForState(const char* fntFile,
                                                                            unsigned int state) {
    CCString* title = getTitleForState(state);
    CCLabelBMFont* label = CCLabelBMFont::create(title ? title->getCString() : "", fntFile);
    if (!label) {
        CCLog(kLogError, "push button: no bitmap-font title from \"%s\" for state %u", fntFile ? fntFile : "(null)",
              state);
        return;
    }
    setTitleLabelForState(label, state);
}

template <class Button, class Background, class ScaleAction>
const char* PushButtonBase<Button, Background, ScaleAction>::getTitleBMFontForState(unsigned int state) {
    CCLabelBMFont* label = dynamic_cast<CCLabelBMFont*>(getTitleLabelForState(state));
    return label ? label->getFntFile() : "";
}

template <class Button, class Background, class ScaleAction>
Background* PushButtonBase<Button, Background, ScaleAction>::getBackgroundSpriteForState(unsigned int state) {
    if (!m_backgroundSpriteDispatchTable) return nullptr;
    CCObject* sprite = m_backgroundSpriteDispatchTable->objectForKey(static_cast<int>(state));
    if (!sprite) sprite = m_backgroundSpriteDispatchTable->objectForKey(static_cast<int>(CCControlStateNormal));
    return static_cast<Background*>(sprite);
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setBackgroundSpriteForState(Background* sprite,
                                                                                 unsigned int state) {
    if (!m_backgroundSpriteDispatchTable) return;
    const CCSize old = m_preferredSize;
    // The sprite may be the one it replaces: hold it across the removal.
    if (sprite) sprite->retain();
    if (CCNode* previous = static_cast<CCNode*>(m_backgroundSpriteDispatchTable->objectForKey(static_cast<int>(state)))) {
        removeChild(previous, true);
        m_backgroundSpriteDispatchTable->removeObjectForKey(static_cast<int>(state));
    }
    if (!sprite) {
        if (getState() == state) needsLayout();
        return;
    }
    m_backgroundSpriteDispatchTable->setObject(sprite, static_cast<int>(state));
    sprite->setVisible(false);
    sprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
    if (!sprite->getParent()) addChild(sprite);
    sprite->release();

    if (!m_preferredSize.equals(CCSizeZero)) {
        // The one-point detour makes the background lay itself out even when
        // it already had the preferred size.
        if (m_preferredSize.equals(old))
            ButtonBackground::SetSize(sprite, CCSize(old.width + 1, old.height + 1));
        ButtonBackground::SetSize(sprite, m_preferredSize);
    }
    if (getState() == state) needsLayout();
    if (CCUIResUser* waiting = ButtonBackground::ResourceUser(sprite))
        waiting->registerUserCallback(new CCControlResCallback(this));
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setBackgroundSpriteFrameForState(CCSpriteFrame* frame,
                                                                                      unsigned int state) {
    Background* sprite = frame ? static_cast<Background*>(Background::createWithSpriteFrame(frame)) : nullptr;
    if (!sprite) {
        CCLog(kLogError, "push button: no background from a %s sprite frame for state %u", frame ? "bad" : "null",
              state);
        return;
    }
    setBackgroundSpriteForState(sprite, state);
}

// ------------------------------------------------------------ appearance

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setPreferredSize(const CCSize& size, bool layout) {
    if (size.width != 0 || size.height != 0) {
        m_bAdjustBackgroundImage = false;
        if (m_backgroundSpriteDispatchTable)
            for (CCDictElement* element : *m_backgroundSpriteDispatchTable)
                ButtonBackground::SetSize(static_cast<Background*>(element->getObject()), size);
    }
    m_preferredSize = size;
    if (layout) needsLayout();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setAdjustBackgroundImage(bool adjust, bool layout) {
    m_bAdjustBackgroundImage = adjust;
    if (layout) needsLayout();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setMargins(int marginH, int marginV, bool layout) {
    m_marginV = marginV;
    m_marginH = marginH;
    if (layout) needsLayout();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setLabelAnchorPoint(const CCPoint& point) {
    m_labelAnchorPoint = point;
    if (m_titleLabel) m_titleLabel->setAnchorPoint(point);
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setIsSyncSizeWithSprite(bool value) {
    m_bSyncSizeWithSprite = value;
    if (!value || !m_backgroundSpriteDispatchTable) return;
    Background* normal =
        static_cast<Background*>(m_backgroundSpriteDispatchTable->objectForKey(static_cast<int>(CCControlStateNormal)));
    if (normal) setContentSize(ButtonBackground::SyncSize(normal));
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setContentSize(const CCSize& size) {
    if (m_bLayoutReady) setPreferredSize(size);
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setContentSizeBase(const CCSize& size) {
    CCNode::setContentSize(size);
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setIsTitleStroke(bool value) {
    if (m_bTitleStroke == value) return;
    m_bTitleStroke = value;
    updateStrokeTexture();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setTitleStrokeColor(ccColor3B color) {
    if (m_titleStrokeColor.r == color.r && m_titleStrokeColor.g == color.g && m_titleStrokeColor.b == color.b) return;
    m_titleStrokeColor = color;
    updateStrokeTexture();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setTitleStrokeSize(int size) {
    if (size <= 0 || size == m_nTitleStrokeSize) return;
    m_nTitleStrokeSize = size;
    updateStrokeTexture();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setIsTitleShadow(bool value) {
    if (m_bTitleShadow == value) return;
    m_bTitleShadow = value;
    updateShadowTexture();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setTitleShadowColor(ccColor3B color) {
    if (m_titleShadowColor.r == color.r && m_titleShadowColor.g == color.g && m_titleShadowColor.b == color.b) return;
    m_titleShadowColor = color;
    updateShadowTexture();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setTitleShadoweSize(int size) {
    if (size <= 0 || static_cast<float>(size) == m_fTitleShadowSize) return;
    m_fTitleShadowSize = static_cast<float>(size);
    updateShadowTexture();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setTitleShadowOpacity(float opacity) {
    if (opacity == m_fTitleShadowOpacity) return;
    m_fTitleShadowOpacity = opacity;
    updateShadowTexture();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::updateStrokeTexture() {
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(m_titleLabel);
    if (!label || !label->getTexture()) return;
    if (m_bTitleStroke)
        label->enableStroke(m_titleStrokeColor, static_cast<float>(m_nTitleStrokeSize), true);
    else
        label->disableStroke(true);
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::updateShadowTexture() {
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(m_titleLabel);
    if (!label || !label->getTexture()) return;
    if (m_bTitleShadow)
        label->enableShadow(m_titleShadowColor, m_fTitleShadowSize, m_fTitleShadowOpacity, true);
    else
        label->disableShadow(true);
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::ToGray() {
    m_bGray = true;
    CCNode::ToGray();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::UnGray() {
    m_bGray = false;
    CCNode::UnGray();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::ToRed() {
    m_bRed = true;
    CCNode::ToRed();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::UnRed() {
    m_bRed = false;
    CCNode::UnRed();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setOpacity(GLubyte opacity) {
    CCControl::setOpacity(opacity);
    if (!m_backgroundSpriteDispatchTable) return;
    for (CCDictElement* element : *m_backgroundSpriteDispatchTable)
        static_cast<Background*>(element->getObject())->setOpacity(opacity);
}

// ------------------------------------------------------------ state

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setEnabled(bool enabled, bool layout) {
    CCControl::setEnabled(enabled);
    if (layout) needsLayout();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setSelected(bool selected, bool layout) {
    CCControl::setSelected(selected);
    if (selected)
        m_eState = CCControlStateSelected;
    else if (m_eState == CCControlStateSelected)
        m_eState = CCControlStateNormal;
    if (layout) needsLayout();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::setHighlighted(bool highlighted, bool layout) {
    if (isHighlighted() == highlighted) return;
    CCControl::setHighlighted(highlighted);
    if (highlighted)
        m_eState = CCControlStateHighlighted;
    else if (m_eState == CCControlStateHighlighted)
        m_eState = CCControlStateNormal;
    if (layout) needsLayout();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::onUISourceLoaded() {
    setPreferredSize(m_preferredSize);
    CCControl::onUISourceLoaded();
}

// ------------------------------------------------------------ layout

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::needsLayout() {
    if (!m_bLayoutReady) return;
    if (m_titleLabel) m_titleLabel->setVisible(false);
    if (m_backgroundSprite) m_backgroundSprite->setVisible(false);
    // The anchor goes to the label shown until now; a label that becomes
    // current below keeps its own until the next layout.
    setLabelAnchorPoint(m_labelAnchorPoint);

    const unsigned int state = getState();
    CCString* title = getTitleForState(state);
    if (title) title->retain();
    if (m_currentTitle) m_currentTitle->release();
    m_currentTitle = title;
    m_currentTitleColor = getTitleColorForState(state);

    setTitleLabel(getTitleLabelForState(state));
    CCNode* label = m_titleLabel;
    if (CCLabelProtocol* text = dynamic_cast<CCLabelProtocol*>(label))
        if (m_currentTitle) text->setString(m_currentTitle->getCString());
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(label)) rgba->setColor(m_currentTitleColor);
    // A system-font label renders at its next visit; the box is read below,
    // so it renders now.
    if (CCLabelTTF* ttf = dynamic_cast<CCLabelTTF*>(label))
        if (ttf->isTextureDirty()) ttf->initTexture();

    const CCSize oldSize = getContentSize();
    const CCPoint oldCentre(oldSize.width / 2, oldSize.height / 2);
    if (label) label->setPosition(oldCentre);

    updateStrokeTexture();
    updateShadowTexture();

    setBackgroundSprite(getBackgroundSpriteForState(state));
    Background* background = m_backgroundSprite;
    if (background) background->setPosition(oldCentre);

    const CCSize titleSize = label ? label->boundingBox().size : CCSizeZero;
    if (background) {
        if (m_bAdjustBackgroundImage) {
            background->setContentSize(
                // In floats: twice a script's margin may be past an int.
                CCSize(titleSize.width + 2.0f * m_marginH, titleSize.height + 2.0f * m_marginV));
        } else {
            CCSize size = ButtonBackground::LayoutSize(background);
            if (size.width <= 0) size.width = titleSize.width;
            if (size.height <= 0) size.height = titleSize.height;
            background->setContentSize(size);
        }
    }

    const CCRect box = CCControlUtils::CCRectUnion(label ? label->boundingBox() : CCRectZero,
                                                   background ? background->boundingBox() : CCRectZero);
    setContentSizeBase(box.size);

    const CCSize size = getContentSize();
    const CCPoint centre(size.width / 2, size.height / 2);
    if (label) {
        label->setPosition(centre);
        label->setVisible(true);
    }
    if (background) {
        background->setPosition(centre);
        background->setVisible(true);
    }

    if (m_bGray) CCNode::ToGray();
    if (m_bRed) CCNode::ToRed();
}

// ------------------------------------------------------------ touches

template <class Button, class Background, class ScaleAction>
bool PushButtonBase<Button, Background, ScaleAction>::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    m_bMovedPastThreshold = false;
    m_bPushed = true;
    // The cut-short bounce's handlers, or the touch down's, may let the
    // button go.
    retain();
    if (m_bZoomOnTouchDown) PlayTouchAnimation(0, touch);
    setHighlighted(true);
    m_touchDownLocation = touch->getLocationUI();
    sendActionsForControlEvents(CCControlEventTouchDown, touch);
    setIsInTouching(true);
    release();
    return true;
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::ccTouchMoved(CCTouch* touch, CCEvent*) {
    if (!isEnabled() || !m_bPushed) return;
    if (!m_bMovedPastThreshold) {
        const float moved = ccpDistance(m_touchDownLocation, touch->getLocationUI());
        // Past the threshold the touch is no tap any more, but the drag
        // events go on and the highlight stays.
        if (std::fabs(static_cast<double>(convertDistanceFromPointToInch(moved))) >
            static_cast<double>(kMoveThresholdInches))
            m_bMovedPastThreshold = true;
    }
    const bool inside = isTouchInside(touch);
    if (inside && !isHighlighted()) {
        m_eState = CCControlStateHighlighted;
        sendActionsForControlEvents(CCControlEventTouchDragEnter, touch);
    } else if (inside) {
        sendActionsForControlEvents(CCControlEventTouchDragInside, touch);
    } else if (isHighlighted()) {
        m_eState = CCControlStateNormal;
        sendActionsForControlEvents(CCControlEventTouchDragExit, touch);
    } else {
        sendActionsForControlEvents(CCControlEventTouchDragOutside, touch);
    }
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::ccTouchEnded(CCTouch* touch, CCEvent*) {
    m_bPushed = false;
    const int event = (m_bMovedPastThreshold || !isTouchInside(touch)) ? CCControlEventTouchUpOutside
                                                                        : CCControlEventTouchUpInside;
    // A handler may let the button go.
    retain();
    if (m_bZoomOnTouchDown) {
        PlayTouchAnimation(event, touch);
    } else {
        setHighlighted(false);
        sendActionsForControlEvents(static_cast<unsigned int>(event), touch);
    }
    setIsInTouching(false);
    release();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::ccTouchCancelled(CCTouch* touch, CCEvent*) {
    retain();
    m_eState = CCControlStateNormal;
    m_bPushed = false;
    setHighlighted(false);
    setIsInTouching(false);
    PlayTouchAnimation(0, touch);
    sendActionsForControlEvents(CCControlEventTouchCancel, touch);
    release();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::onExit() {
    if (m_bPushed || m_bInTouching) {
        m_bPushed = false;
        setIsInTouching(false);
        // While a touch is down the only animation is the press's shrink
        // (touching down cut any earlier bounce short): it stops with
        // nothing to deliver, and the button takes its resting scale.
        CCAction* press = getActionByTag(kButtonAnimationTag);
        if (press) stopAction(press);
        if ((press || m_bZoomOnTouchDown) && m_fBaseScale >= 0) setScale(m_fBaseScale);
        setHighlighted(false);
        // A drag back in writes the state without the flag.
        if (m_eState == CCControlStateHighlighted) {
            m_eState = CCControlStateNormal;
            needsLayout();
        }
    }
    CCControl::onExit();
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::DealTouchEndCallBack(int event, CCTouch* touch) {
    if (event == 0) return;
    setHighlighted(false);
    sendActionsForControlEvents(static_cast<unsigned int>(event), touch);
}

template <class Button, class Background, class ScaleAction>
void PushButtonBase<Button, Background, ScaleAction>::PlayTouchAnimation(int event, CCTouch* touch) {
    if (m_fBaseScale < 0) m_fBaseScale = getScaleX();

    if (CCAction* old = getActionByTag(kButtonAnimationTag)) {
        old->retain();
        if (CCSequence* bounce = dynamic_cast<CCSequence*>(old)) {
            // A release bounce still running: its own touch-up is delivered
            // now, with its own touch, and the bounce delivers nothing more.
            ScaleAction* last = dynamic_cast<ScaleAction*>(bounce->getActionByIndex(1));
            if (last && last->IsArmed()) {
                CCTouch* pending = last->GetTouchObj();
                const int pendingEvent = last->GetTouchEvent();
                if (pending) pending->retain();
                last->CCButtonScaleEndCallBack(false);
                DealTouchEndCallBack(pendingEvent, pending);
                if (pending) pending->release();
            }
        }
        stopAction(old);
        old->release();
    }
    if (!m_bZoomOnTouchDown) return;

    CCAction* action = nullptr;
    const bool enabled = isEnabled();
    if (!m_bInTouching && enabled) {
        action = CCScaleTo::create(0.1f, 0.9f * m_fBaseScale);
    } else if (enabled) {
        ScaleAction* settle = ScaleAction::create(event, touch, 0.1f, 1.0f * m_fBaseScale);
        settle->CCButtonScaleEndCallBack(true);
        action = CCSequence::createWithTwoActions(CCScaleTo::create(0.1f, 1.1f * m_fBaseScale), settle);
    } else {
        ScaleAction* settle = ScaleAction::create(event, touch, 0.05f, 1.0f * m_fBaseScale);
        settle->CCButtonScaleEndCallBack(true);
        action = settle;
    }
    if (!action) return;
    action->setTag(kButtonAnimationTag);
    stopActionByTag(kButtonAnimationTag);
    runAction(action);
}

// ------------------------------------------------------------ clone

template <class Button, class Background, class ScaleAction>
CCObject* PushButtonBase<Button, Background, ScaleAction>::clone(CCObject* into) {
    Button* copy = nullptr;
    if (into) {
        copy = dynamic_cast<Button*>(into);
        if (!copy) {
            CCLog(kLogError, "push button: cannot clone into an object of another class");
            return nullptr;
        }
    } else {
        copy = Button::create();
        if (!copy) return nullptr;
    }
    // The node part hands the source's content size to setContentSize,
    // which would make it the copy's preferred size: the copy keeps its own.
    const CCSize preferred = copy->m_preferredSize;
    const bool adjust = copy->m_bAdjustBackgroundImage;
    CCControl::clone(copy);
    copy->m_preferredSize = preferred;
    copy->m_bAdjustBackgroundImage = adjust;
    copy->setIsSyncSizeWithSprite(m_bSyncSizeWithSprite);
    for (unsigned int state : kStates) {
        if (Background* background = getBackgroundSpriteForState(state))
            copy->setBackgroundSpriteForState(static_cast<Background*>(background->clone(nullptr)), state);
        if (CCNode* label = getTitleLabelForState(state))
            copy->setTitleLabelForState(static_cast<CCNode*>(label->clone(nullptr)), state);
        copy->setTitleForState(getTitleForState(state), state, true);
        copy->setTitleColorForState(getTitleColorForState(state), state, true);
        copy->setTitleFontWeightForState(getTitleFontWeightForState(state), state, true);
    }
    copy->setTitleStrokeColor(m_titleStrokeColor);
    copy->setTitleStrokeSize(m_nTitleStrokeSize);
    copy->setIsTitleStroke(m_bTitleStroke);
    return copy;
}

}  // namespace extension
}  // namespace kite
