/*
 * Menu items that a menu selects, unselects and activates as a touch moves over them. The base
 * item keeps a target and selector, and optionally a script tap handler, and runs them on
 * activate. The label item zooms its label while selected and greys it while disabled; the
 * atlas-font and font items only build that label. The sprite item shows one of its normal,
 * selected and disabled image children by state, and the image item builds those children from
 * files or sprite frames. The toggle shows one sub-item as its child, passes selection, colour and
 * opacity on to it, and steps to the next sub-item on each activation. The font name and size are
 * class-wide and are read only when a font item is initialised.
 */
#include "kite/menu_nodes/CCMenuItem.h"

#include <climits>
#include <cstring>

#include "kite/actions/CCActionInterval.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCHeldObject.h"
#include "kite/label_nodes/CCLabelAtlas.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/CCCommon.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {

namespace {

// How long a label item takes to zoom in or out, and how far it zooms.
const float kZoomSeconds = 0.1f;
// A selected label scales to this multiple of its resting scale: a label resting at 0.5 reaches
// 0.6 over kZoomSeconds.
const float kZoomFactor = 1.2f;

// While disabled, a label item's label takes this colour; its own colour is saved in
// m_tColorBackup and put back when the item is enabled again.
const ccColor3B kDisabledLabelColour = {126, 126, 126};

// The class-wide font of the font items made from now on.
unsigned int s_fontSize = 32;
// A function-local static, so the string is built on the first call and not during static
// initialisation; setFontName writes through the returned reference.
std::string& DefaultFontName() {
    // "Marker Felt" is not on Linux machines; fontconfig gives its nearest
    // match when the label draws.
    static std::string name = "Marker Felt";
    return name;
}

// On success the object goes to the autorelease pool and is returned; on a failed init the
// reference taken by new is released and null comes back, so every create here answers null when
// init fails.
template <class T>
T* Autoreleased(T* object, bool made) {
    if (made) {
        object->autorelease();
        return object;
    }
    object->release();
    return nullptr;
}

// Null and "" both count as no text; used by the asserts and to decide whether an image file name
// was given.
bool HasText(const char* value) { return value && value[0] != '\0'; }

// Where a font item's label comes from.
CCNode* MakeFontLabel(const char* text, const std::string& fontName, unsigned int fontSize) {
    return CCLabelTTF::create(text, fontName.c_str(), static_cast<float>(fontSize), 0);
}

// The text a font item's label holds, for making it anew.
const char* FontLabelText(CCNode* label) {
    // A label without text support gives "", so recreating its label gives an empty label instead
    // of failing.
    CCLabelProtocol* text = dynamic_cast<CCLabelProtocol*>(label);
    return text ? text->getString() : "";
}

// Where an atlas-font item's label comes from: null when the character map
// cannot be made into a label (logged).
CCNode* MakeCharMapLabel(const char* text, const char* charMapFile, int itemWidth, int itemHeight,
                         char startCharMap) {
    // A negative cell size would turn into a huge unsigned one.
    if (!charMapFile || itemWidth < 0 || itemHeight < 0) {
        // The error is logged here, initWithString then returns false, and create answers null.
        CCLog(kLogError, "CCMenuItemAtlasFont: bad character map %s (cells %d x %d)",
              charMapFile ? charMapFile : "(null)", itemWidth, itemHeight);
        return nullptr;
    }
    // The first character is a byte: 0xB0 must not become 0xFFFFFFB0.
    CCNode* label = CCLabelAtlas::create(text, charMapFile, static_cast<unsigned int>(itemWidth),
                                         static_cast<unsigned int>(itemHeight),
                                         static_cast<unsigned char>(startCharMap));
    // Failure is logged at this point so callers only need to test for null.
    if (!label) CCLog(kLogError, "CCMenuItemAtlasFont: no label from the character map %s", charMapFile);
    return label;
}

}  // namespace

// ============================================================ CCMenuItem

const char* const CCMenuItem::TypeName = "CCMenuItem";

CCMenuItem::CCMenuItem() { m_pszTypeName = TypeName; }

// Removes any registered tap handler so that none stays registered once the item is gone.
CCMenuItem::~CCMenuItem() { unregisterScriptTapHandler(); }

CCMenuItem* CCMenuItem::create() { return create(nullptr, nullptr); }

CCMenuItem* CCMenuItem::create(CCObject* target, SEL_MenuHandler selector) {
    CCMenuItem* item = new CCMenuItem();
    return Autoreleased(item, item->initWithTarget(target, selector));
}

// Always succeeds. The anchor is centred, so the item's position is its centre; rect() depends on
// this. Items start enabled and unselected.
bool CCMenuItem::initWithTarget(CCObject* target, SEL_MenuHandler selector) {
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pListener = target;
    m_pfnSelector = selector;
    m_bEnabled = true;
    m_bSelected = false;
    return true;
}

// The item's box in its parent's space: the position minus the anchor's share of the size.
// Example: position (100, 50), size 40 x 20, anchor (0.5, 0.5) gives origin (80, 40), 40 x 20.
// CCMenu::itemForTouch keeps only the size and tests in the item's own space.
CCRect CCMenuItem::rect() {
    return CCRect(m_obPosition.x - m_obContentSize.width * m_obAnchorPoint.x,
                  m_obPosition.y - m_obContentSize.height * m_obAnchorPoint.y, m_obContentSize.width,
                  m_obContentSize.height);
}

// A disabled item fires nothing; callers such as CCMenu do not check this themselves.
void CCMenuItem::activate() {
    if (!m_bEnabled) return;
    // The target or the script may remove this item, its menu or the scene;
    // the item must outlive its own activation.
    retain();
    // Both a target and a selector are needed; if either is null the call is skipped, though a
    // script handler can still run.
    if (m_pListener && m_pfnSelector) (m_pListener->*m_pfnSelector)(this);
    // The script engine is called only when the item has a script type set and an engine is
    // present.
    if (m_eScriptType != 0) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->executeMenuItemEvent(this);
    }
    release();
}

void CCMenuItem::selected() { m_bSelected = true; }

void CCMenuItem::unselected() { m_bSelected = false; }

// Only one handler is kept: the old one is removed before the new one is stored.
void CCMenuItem::registerScriptTapHandler(int nHandler) {
    unregisterScriptTapHandler();
    m_nScriptTapHandler = nHandler;
}

void CCMenuItem::unregisterScriptTapHandler() {
    // A handler of 0 means none is registered.
    if (!m_nScriptTapHandler) return;
    RemoveScriptHandler(m_nScriptTapHandler);
    m_nScriptTapHandler = 0;
}

// Passing a null target or selector stops activate from calling back.
void CCMenuItem::setTarget(CCObject* target, SEL_MenuHandler selector) {
    m_pListener = target;
    m_pfnSelector = selector;
}

// ============================================================ CCMenuItemLabel

const char* const CCMenuItemLabel::TypeName = "CCMenuItemLabel";

CCMenuItemLabel::CCMenuItemLabel() : m_tDisabledColor(kDisabledLabelColour), m_tColorBackup(ccWHITE) {
    m_pszTypeName = TypeName;
}

CCMenuItemLabel* CCMenuItemLabel::create(CCNode* label, CCObject* target, SEL_MenuHandler selector) {
    CCMenuItemLabel* item = new CCMenuItemLabel();
    return Autoreleased(item, item->initWithLabel(label, target, selector));
}

CCMenuItemLabel* CCMenuItemLabel::create(CCNode* label) { return create(label, nullptr, nullptr); }

// initWithTarget always succeeds, so its result is ignored; this init also always answers true.
// The resting scale starts at 1.
bool CCMenuItemLabel::initWithLabel(CCNode* label, CCObject* target, SEL_MenuHandler selector) {
    initWithTarget(target, selector);
    m_fOriginalScale = 1.0f;
    m_tColorBackup = ccWHITE;
    m_tDisabledColor = kDisabledLabelColour;
    setLabel(label);
    return true;
}

// Passing the current label again only refreshes the item's size from it, which is how a label
// whose text changed elsewhere resizes the item.
void CCMenuItemLabel::setLabel(CCNode* label) {
    if (label == m_pLabel) {
        if (label) setContentSize(label->getContentSize());
        return;
    }
    // The item itself or one of its ancestors cannot become this item's
    // child, nor a label under another parent; taking it anyway would leave
    // the item pointing at a node it does not hold.
    if (!mayKeep(this, label, "CCMenuItemLabel::setLabel", "label", "menu item")) return;
    if (label && !KITE_ASSERT(label->getParent() == nullptr, "CCMenuItemLabel::setLabel: the label has a parent"))
        return;
    if (label) {
        // The new label is attached before the old one is removed. With anchor (0, 0) its
        // lower-left corner sits at the item's origin and covers exactly the item's content size.
        addChild(label);
        label->setAnchorPoint(CCPoint(0, 0));
        setContentSize(label->getContentSize());
    }
    // The old label is removed with cleanup, so its actions stop. A null label clears the slot and
    // leaves the item's size as it was.
    if (m_pLabel) removeChild(m_pLabel, true);
    m_pLabel = label;
}

// After the text changes the item takes the label's new size, so the touch area follows the text.
void CCMenuItemLabel::setString(const char* text) {
    CCLabelProtocol* label = dynamic_cast<CCLabelProtocol*>(m_pLabel);
    if (!label) {
        CCLog(kLogError, "CCMenuItemLabel::setString: the label has no text to set");
        return;
    }
    label->setString(text);
    setContentSize(m_pLabel->getContentSize());
}

// Each colour and opacity call goes to the label; when the label cannot take colour, the named
// operation is logged and null is returned.
CCRGBAProtocol* CCMenuItemLabel::LabelColour(const char* operation) {
    CCRGBAProtocol* colour = dynamic_cast<CCRGBAProtocol*>(m_pLabel);
    if (!colour) CCLog(kLogError, "CCMenuItemLabel::%s: the label has no colour or opacity", operation);
    return colour;
}

// The action manager holds the node of a running action: an item that only
// its zoom keeps alive (a script's item, selected, not in a menu) would be
// freed by stopping the zoom. Each of the three holds the item across it.
void CCMenuItemLabel::activate() {
    if (!m_bEnabled) return;
    const CCScopedHold<CCObject> self(this);
    // The zoom is stopped and the resting scale restored before the target runs, so the target
    // sees the item at rest.
    stopAllActions();
    setScale(m_fOriginalScale);
    CCMenuItem::activate();
}

// A disabled label item neither zooms nor marks itself selected. Example: resting scale 1, so the
// zoom goes to 1.2; if the finger leaves and comes back during the zoom-out, the running zoom
// keeps the resting scale at 1, and the label returns to 1.2 rather than 1.32.
void CCMenuItemLabel::selected() {
    if (!m_bEnabled) return;
    const CCScopedHold<CCObject> self(this);
    CCMenuItem::selected();
    // A zoom still running (the finger came back) keeps the resting scale
    // found when it began; otherwise the item is at rest. The item's own
    // scale: getScale() multiplies in the ancestors'.
    if (CCAction* zoom = getActionByTag(kCCZoomActionTag)) stopAction(zoom);
    else m_fOriginalScale = getScaleX();
    CCAction* zoomIn = CCScaleTo::create(kZoomSeconds, m_fOriginalScale * kZoomFactor);
    zoomIn->setTag(kCCZoomActionTag);
    runAction(zoomIn);
}

// Whatever scale the label has reached, it zooms back to the resting scale saved by selected().
void CCMenuItemLabel::unselected() {
    if (!m_bEnabled) return;
    const CCScopedHold<CCObject> self(this);
    CCMenuItem::unselected();
    stopActionByTag(kCCZoomActionTag);
    CCAction* zoomOut = CCScaleTo::create(kZoomSeconds, m_fOriginalScale);
    zoomOut->setTag(kCCZoomActionTag);
    runAction(zoomOut);
}

// The colour swap happens only when the state really changes, so a second disable does not
// overwrite the saved colour with grey. Example: a red label is disabled, the red is saved and
// grey shown; enabling shows the saved red again.
void CCMenuItemLabel::setEnabled(bool enabled) {
    if (m_bEnabled != enabled) {
        if (CCRGBAProtocol* label = LabelColour("setEnabled")) {
            if (!enabled) {
                m_tColorBackup = label->getColor();
                label->setColor(m_tDisabledColor);
            } else {
                label->setColor(m_tColorBackup);
            }
        }
    }
    CCMenuItem::setEnabled(enabled);
}

void CCMenuItemLabel::setColor(const ccColor3B& color) {
    if (CCRGBAProtocol* label = LabelColour("setColor")) label->setColor(color);
}

// Returns a reference to the label's colour; a label without colour gives a static white, so the
// reference stays valid.
const ccColor3B& CCMenuItemLabel::getColor() {
    if (CCRGBAProtocol* label = LabelColour("getColor")) return label->getColor();
    static const ccColor3B white = ccWHITE;
    return white;
}

// A label without opacity reads as 0.
GLubyte CCMenuItemLabel::getOpacity() {
    CCRGBAProtocol* label = LabelColour("getOpacity");
    return label ? label->getOpacity() : 0;
}

void CCMenuItemLabel::setOpacity(GLubyte opacity) {
    if (CCRGBAProtocol* label = LabelColour("setOpacity")) label->setOpacity(opacity);
}

// ============================================================ CCMenuItemAtlasFont

const char* const CCMenuItemAtlasFont::TypeName = "CCMenuItemAtlasFont";

CCMenuItemAtlasFont::CCMenuItemAtlasFont() { m_pszTypeName = TypeName; }

CCMenuItemAtlasFont* CCMenuItemAtlasFont::create(const char* value, const char* charMapFile, int itemWidth,
                                                 int itemHeight, char startCharMap) {
    return create(value, charMapFile, itemWidth, itemHeight, startCharMap, nullptr, nullptr);
}

CCMenuItemAtlasFont* CCMenuItemAtlasFont::create(const char* value, const char* charMapFile, int itemWidth,
                                                 int itemHeight, char startCharMap, CCObject* target,
                                                 SEL_MenuHandler selector) {
    CCMenuItemAtlasFont* item = new CCMenuItemAtlasFont();
    return Autoreleased(item,
                        item->initWithString(value, charMapFile, itemWidth, itemHeight, startCharMap, target, selector));
}

// A null or empty value is asserted and then built as "". A character map that gives no label
// makes init fail, so create answers null.
bool CCMenuItemAtlasFont::initWithString(const char* value, const char* charMapFile, int itemWidth, int itemHeight,
                                         char startCharMap, CCObject* target, SEL_MenuHandler selector) {
    KITE_ASSERT(HasText(value), "value length must be greater than 0");
    CCNode* label = MakeCharMapLabel(value ? value : "", charMapFile, itemWidth, itemHeight, startCharMap);
    if (!label) return false;
    return initWithLabel(label, target, selector);
}

// ============================================================ CCMenuItemFont

const char* const CCMenuItemFont::TypeName = "CCMenuItemFont";

CCMenuItemFont::CCMenuItemFont() { m_pszTypeName = TypeName; }

// Only font items initialised later use the new size; existing items keep their own m_uFontSize,
// which setFontSizeObj changes.
void CCMenuItemFont::setFontSize(unsigned int s) { s_fontSize = s; }

unsigned int CCMenuItemFont::fontSize() { return s_fontSize; }

// A null name is stored as the empty string.
void CCMenuItemFont::setFontName(const char* name) { DefaultFontName() = name ? name : ""; }

// The pointer belongs to the class-wide string and can change with the next setFontName call.
const char* CCMenuItemFont::fontName() { return DefaultFontName().c_str(); }

CCMenuItemFont* CCMenuItemFont::create(const char* value) { return create(value, nullptr, nullptr); }

CCMenuItemFont* CCMenuItemFont::create(const char* value, CCObject* target, SEL_MenuHandler selector) {
    CCMenuItemFont* item = new CCMenuItemFont();
    return Autoreleased(item, item->initWithString(value, target, selector));
}

// The class-wide name and size are copied into the item here, so later class-wide changes do not
// reach it.
bool CCMenuItemFont::initWithString(const char* value, CCObject* target, SEL_MenuHandler selector) {
    KITE_ASSERT(HasText(value), "Value length must be greater than 0");
    m_strFontName = DefaultFontName();
    m_uFontSize = s_fontSize;
    CCNode* label = MakeFontLabel(value ? value : "", m_strFontName, m_uFontSize);
    if (!label) return false;
    return initWithLabel(label, target, selector);
}

// The new label is built from the item's current font and the old text, and setLabel swaps it in.
// If the new label cannot be made, the old one stays.
void CCMenuItemFont::recreateLabel() {
    // The text is copied: the old label goes while the new one is set.
    const std::string text = FontLabelText(m_pLabel);
    if (CCNode* label = MakeFontLabel(text.c_str(), m_strFontName, m_uFontSize)) setLabel(label);
}

void CCMenuItemFont::setFontSizeObj(unsigned int s) {
    m_uFontSize = s;
    recreateLabel();
}

void CCMenuItemFont::setFontNameObj(const char* name) {
    m_strFontName = name ? name : "";
    recreateLabel();
}

// ============================================================ CCMenuItemSprite

const char* const CCMenuItemSprite::TypeName = "CCMenuItemSprite";

CCMenuItemSprite::CCMenuItemSprite() { m_pszTypeName = TypeName; }

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normal, CCNode* selected, CCNode* disabled) {
    return create(normal, selected, disabled, nullptr, nullptr);
}

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normal, CCNode* selected, CCObject* target,
                                           SEL_MenuHandler selector) {
    return create(normal, selected, nullptr, target, selector);
}

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normal, CCNode* selected, CCNode* disabled, CCObject* target,
                                           SEL_MenuHandler selector) {
    CCMenuItemSprite* item = new CCMenuItemSprite();
    return Autoreleased(item, item->initWithNormalSprite(normal, selected, disabled, target, selector));
}

// The selected and disabled images may be null. The target is stored even when the normal image is
// missing.
bool CCMenuItemSprite::initWithNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled, CCObject* target,
                                            SEL_MenuHandler selector) {
    initWithTarget(target, selector);
    // The item's size comes from the normal image; without one it stays
    // zero and no touch can hit it.
    KITE_ASSERT(normal != nullptr, "CCMenuItemSprite needs a normal image");
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    if (m_pNormalImage) setContentSize(m_pNormalImage->getContentSize());
    return true;
}

// The slot is a reference to one of the three image members, so one routine serves all three
// setters; the tag marks the child and chooses which slot sets the size. A null normal image makes
// the size 0 x 0.
void CCMenuItemSprite::replaceImage(CCNode*& slot, CCNode* image, int tag, const char* setter) {
    if (image == slot) return;
    // The item itself or one of its ancestors cannot become its child, nor
    // an image under another parent: the item would point at (and hide or
    // show) a node it does not hold.
    if (!mayKeep(this, image, setter, "image", "menu item")) return;
    if (image && !KITE_ASSERT(image->getParent() == nullptr, "CCMenuItemSprite: the image has a parent")) return;
    if (image) {
        addChild(image, 0, tag);
        image->setAnchorPoint(CCPoint(0, 0));
    }
    if (slot) removeChild(slot, true);
    slot = image;
    if (tag == kNormalTag) setContentSize(image ? image->getContentSize() : CCSize(0, 0));
    // Visibility is worked out again after every change, so a newly set image is shown or hidden
    // to match the current state.
    updateImagesVisibility();
}

void CCMenuItemSprite::setNormalImage(CCNode* image) {
    replaceImage(m_pNormalImage, image, kNormalTag, "CCMenuItemSprite::setNormalImage");
}

void CCMenuItemSprite::setSelectedImage(CCNode* image) {
    replaceImage(m_pSelectedImage, image, kSelectedTag, "CCMenuItemSprite::setSelectedImage");
}

void CCMenuItemSprite::setDisabledImage(CCNode* image) {
    replaceImage(m_pDisabledImage, image, kDisabledTag, "CCMenuItemSprite::setDisabledImage");
}

// At rest the selected image is hidden. The disabled image is shown only when the item is disabled
// and has one; otherwise the normal image is shown, even while the item is disabled.
void CCMenuItemSprite::updateImagesVisibility() {
    const bool showDisabled = !m_bEnabled && m_pDisabledImage;
    if (m_pNormalImage) m_pNormalImage->setVisible(!showDisabled);
    if (m_pSelectedImage) m_pSelectedImage->setVisible(false);
    if (m_pDisabledImage) m_pDisabledImage->setVisible(showDisabled);
}

// Without a normal image nothing shown changes. Without a selected image the normal image stays
// shown while selected.
void CCMenuItemSprite::selected() {
    CCMenuItem::selected();
    if (!m_pNormalImage) return;
    if (m_pDisabledImage) m_pDisabledImage->setVisible(false);
    if (m_pSelectedImage) {
        m_pNormalImage->setVisible(false);
        m_pSelectedImage->setVisible(true);
    } else {
        m_pNormalImage->setVisible(true);
    }
}

// Every state returns to the normal image.
void CCMenuItemSprite::unselected() {
    CCMenuItem::unselected();
    if (m_pNormalImage) m_pNormalImage->setVisible(true);
    if (m_pSelectedImage) m_pSelectedImage->setVisible(false);
    if (m_pDisabledImage) m_pDisabledImage->setVisible(false);
}

// Only a real change of state redoes the images.
void CCMenuItemSprite::setEnabled(bool enabled) {
    if (m_bEnabled == enabled) return;
    CCMenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// The colour goes to each image that can take one; reading it back uses the normal image alone.
void CCMenuItemSprite::setColor(const ccColor3B& color) {
    for (CCNode* image : {m_pNormalImage, m_pSelectedImage, m_pDisabledImage}) {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(image)) rgba->setColor(color);
    }
}

const ccColor3B& CCMenuItemSprite::getColor() {
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_pNormalImage)) return rgba->getColor();
    static const ccColor3B white = ccWHITE;
    return white;
}

GLubyte CCMenuItemSprite::getOpacity() {
    CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_pNormalImage);
    return rgba ? rgba->getOpacity() : 0;
}

void CCMenuItemSprite::setOpacity(GLubyte opacity) {
    for (CCNode* image : {m_pNormalImage, m_pSelectedImage, m_pDisabledImage}) {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(image)) rgba->setOpacity(opacity);
    }
}

// ============================================================ CCMenuItemImage

const char* const CCMenuItemImage::TypeName = "CCMenuItemImage";

CCMenuItemImage::CCMenuItemImage() { m_pszTypeName = TypeName; }

// An item with no images and a zero size, whose images are set later through the sprite-frame
// setters.
CCMenuItemImage* CCMenuItemImage::create() {
    CCMenuItemImage* item = new CCMenuItemImage();
    return Autoreleased(item, item->init());
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage) {
    return create(normalImage, selectedImage, nullptr, nullptr, nullptr);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage,
                                         const char* disabledImage) {
    return create(normalImage, selectedImage, disabledImage, nullptr, nullptr);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage, CCObject* target,
                                         SEL_MenuHandler selector) {
    return create(normalImage, selectedImage, nullptr, target, selector);
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalImage, const char* selectedImage,
                                         const char* disabledImage, CCObject* target, SEL_MenuHandler selector) {
    CCMenuItemImage* item = new CCMenuItemImage();
    return Autoreleased(item, item->initWithNormalImage(normalImage, selectedImage, disabledImage, target, selector));
}

bool CCMenuItemImage::init() {
    // An item whose images come later (from sprite frames): nothing to
    // report about the missing normal image.
    return initWithTarget(nullptr, nullptr);
}

bool CCMenuItemImage::initWithNormalImage(const char* normalImage, const char* selectedImage,
                                          const char* disabledImage, CCObject* target, SEL_MenuHandler selector) {
    // A null or empty file name gives no image for that state.
    auto image = [](const char* file) -> CCNode* { return HasText(file) ? CCSprite::create(file) : nullptr; };
    return initWithNormalSprite(image(normalImage), image(selectedImage), image(disabledImage), target, selector);
}

namespace {

// A null frame is logged and the setter leaves that image as it was.
CCNode* FrameSprite(CCSpriteFrame* frame, const char* operation) {
    if (!frame) {
        CCLog(kLogError, "CCMenuItemImage::%s: no sprite frame", operation);
        return nullptr;
    }
    return CCSprite::createWithSpriteFrame(frame);
}

}  // namespace

void CCMenuItemImage::setNormalSpriteFrame(CCSpriteFrame* frame) {
    if (CCNode* image = FrameSprite(frame, "setNormalSpriteFrame")) setNormalImage(image);
}

void CCMenuItemImage::setSelectedSpriteFrame(CCSpriteFrame* frame) {
    if (CCNode* image = FrameSprite(frame, "setSelectedSpriteFrame")) setSelectedImage(image);
}

void CCMenuItemImage::setDisabledSpriteFrame(CCSpriteFrame* frame) {
    if (CCNode* image = FrameSprite(frame, "setDisabledSpriteFrame")) setDisabledImage(image);
}

// ============================================================ CCMenuItemToggle

const char* const CCMenuItemToggle::TypeName = "CCMenuItemToggle";

CCMenuItemToggle::CCMenuItemToggle() : m_tColor(ccWHITE) { m_pszTypeName = TypeName; }

// Releases the sub-item array that the toggle holds.
CCMenuItemToggle::~CCMenuItemToggle() {
    if (m_pSubItems) m_pSubItems->release();
}

namespace {

// Shared by the two variadic creators, which differ only in name.
CCMenuItemToggle* ToggleWithItems(CCObject* target, SEL_MenuHandler selector, CCMenuItem* item, va_list args) {
    CCMenuItemToggle* toggle = new CCMenuItemToggle();
    return Autoreleased(toggle, toggle->initWithTarget(target, selector, item, args));
}

}  // namespace

CCMenuItemToggle* CCMenuItemToggle::createWithTarget(CCObject* target, SEL_MenuHandler selector, CCMenuItem* item,
                                                     ...) {
    va_list args;
    va_start(args, item);
    CCMenuItemToggle* toggle = ToggleWithItems(target, selector, item, args);
    va_end(args);
    return toggle;
}

CCMenuItemToggle* CCMenuItemToggle::itemWithTarget(CCObject* target, SEL_MenuHandler selector, CCMenuItem* item,
                                                   ...) {
    va_list args;
    va_start(args, item);
    CCMenuItemToggle* toggle = ToggleWithItems(target, selector, item, args);
    va_end(args);
    return toggle;
}

CCMenuItemToggle* CCMenuItemToggle::create() { return create(nullptr); }

CCMenuItemToggle* CCMenuItemToggle::create(CCMenuItem* item) {
    CCMenuItemToggle* toggle = new CCMenuItemToggle();
    return Autoreleased(toggle, toggle->initWithItem(item));
}

// Sub-items run from `item` up to the first null; a null `item` gives an empty array. The index
// starts at UINT_MAX so that setSelectedIndex(0) is not skipped as unchanged; with no sub-items it
// stays UINT_MAX.
bool CCMenuItemToggle::initWithTarget(CCObject* target, SEL_MenuHandler selector, CCMenuItem* item, va_list args) {
    CCMenuItem::initWithTarget(target, selector);
    CCArray* items = CCArray::create();
    for (CCMenuItem* next = item; next; next = va_arg(args, CCMenuItem*)) items->addObject(next);
    setSubItems(items);
    m_uSelectedIndex = UINT_MAX;
    setSelectedIndex(0);
    return true;
}

// One sub-item or none, with no target.
bool CCMenuItemToggle::initWithItem(CCMenuItem* item) {
    CCMenuItem::initWithTarget(nullptr, nullptr);
    setSubItems(CCArray::create());
    if (item) m_pSubItems->addObject(item);
    m_uSelectedIndex = UINT_MAX;
    setSelectedIndex(0);
    return true;
}

// The sub-item is appended; it is not shown until the selected index reaches it.
void CCMenuItemToggle::addSubItem(CCMenuItem* item) {
    if (!KITE_ASSERT(item != nullptr, "CCMenuItemToggle::addSubItem needs an item")) return;
    // The toggle passes its selection, colour and opacity to its sub-items
    // and shows one as its child: itself or an ancestor cannot be one.
    if (!mayKeep(this, item, "CCMenuItemToggle::addSubItem", "sub-item", "toggle", "it is not added")) return;
    m_pSubItems->addObject(item);
}

// Every entry is checked before the array is taken, so one refused entry leaves the old sub-items
// in place.
void CCMenuItemToggle::setSubItems(CCArray* items) {
    if (items && items != m_pSubItems) {
        for (CCObject* object : *items) {
            CCNode* node = dynamic_cast<CCNode*>(object);
            if (!mayKeep(this, node, "CCMenuItemToggle::setSubItems", "sub-item", "toggle",
                         "the sub-items stay as they were"))
                return;
        }
    }
    CCHoldObject(m_pSubItems, items);
}

// Example: 3 sub-items, index 1 shown at 60 x 30: the toggle becomes 60 x 30 and the sub-item sits
// at (30, 15), filling it. The same index does nothing, and an index past the end is logged
// without any change.
void CCMenuItemToggle::setSelectedIndex(unsigned int index) {
    if (index == m_uSelectedIndex || !m_pSubItems || m_pSubItems->count() == 0) return;
    if (index >= m_pSubItems->count()) {
        CCLog(kLogError, "CCMenuItemToggle::setSelectedIndex: index %u past the %u sub-items", index,
              m_pSubItems->count());
        return;
    }
    CCMenuItem* item = static_cast<CCMenuItem*>(m_pSubItems->objectAtIndex(index));
    CCNode* shown = getChildByTag(kCCCurrentItemTag);
    // A sub-item that belongs to another node (shown by another toggle, say)
    // cannot be shown here too.
    // Checked before the shown one goes: addChild would refuse the toggle
    // itself or an ancestor of it.
    if (item != shown && !mayKeep(this, item, "CCMenuItemToggle::setSelectedIndex", "sub-item", "toggle",
                                  "the shown sub-item stays as it was"))
        return;
    if (!KITE_ASSERT(item->getParent() == nullptr || item == shown, "CCMenuItemToggle: the sub-item has a parent"))
        return;
    m_uSelectedIndex = index;
    // The old sub-item is detached without cleanup and stays in the array, ready to be shown
    // again.
    if (shown) shown->removeFromParentAndCleanup(false);
    addChild(item, 0, kCCCurrentItemTag);
    const CCSize& size = item->getContentSize();
    setContentSize(size);
    item->setPosition(CCPoint(size.width / 2, size.height / 2));
}

// Null while no sub-item is shown (index UINT_MAX) or when the index is past the array's end.
CCMenuItem* CCMenuItemToggle::shownItem() {
    if (!m_pSubItems || m_uSelectedIndex >= m_pSubItems->count()) return nullptr;
    return static_cast<CCMenuItem*>(m_pSubItems->objectAtIndex(m_uSelectedIndex));
}

CCMenuItem* CCMenuItemToggle::selectedItem() {
    CCMenuItem* item = shownItem();
    if (!item) CCLog(kLogError, "CCMenuItemToggle::selectedItem: no sub-item at index %u", m_uSelectedIndex);
    return item;
}

// The index advances before the target runs, so the target sees the new choice. Example: 3
// sub-items, index 2 gives (2 + 1) % 3 = 0; from UINT_MAX the unsigned wrap also gives 0.
void CCMenuItemToggle::activate() {
    if (m_bEnabled && m_pSubItems && m_pSubItems->count() > 0)
        setSelectedIndex((m_uSelectedIndex + 1) % m_pSubItems->count());
    CCMenuItem::activate();
}

// While a toggle passes a call on to its sub-items, a sub-item that passes
// it back (the toggle itself, or a toggle it is a sub-item of, put into the
// array behind the setters' backs) finds the toggle passing and stops there.
class CCMenuItemToggle::Passing {
public:
    // Only the outermost guard has first() true, and only it clears the flag on destruction, so a
    // nested pass cannot reset the flag while the outer one is still running.
    explicit Passing(CCMenuItemToggle* toggle) : m_toggle(toggle), m_first(!toggle->m_bPassing) {
        toggle->m_bPassing = true;
    }
    ~Passing() {
        if (m_first) m_toggle->m_bPassing = false;
    }
    bool first() const { return m_first; }

private:
    CCMenuItemToggle* m_toggle;
    bool m_first;
};

// The toggle's own flag is set even on a re-entrant call; only the first call passes it on to the
// shown sub-item.
void CCMenuItemToggle::selected() {
    CCMenuItem::selected();
    const Passing passing(this);
    if (!passing.first()) return;
    if (CCMenuItem* item = shownItem()) item->selected();
}

void CCMenuItemToggle::unselected() {
    CCMenuItem::unselected();
    const Passing passing(this);
    if (!passing.first()) return;
    if (CCMenuItem* item = shownItem()) item->unselected();
}

// This is not guarded by Passing: a sub-item that passes the call back finds m_bEnabled already
// changed and stops at the check above. Every sub-item is changed, not only the shown one.
void CCMenuItemToggle::setEnabled(bool enabled) {
    if (m_bEnabled == enabled) return;
    CCMenuItem::setEnabled(enabled);
    if (!m_pSubItems) return;
    for (CCObject* object : *m_pSubItems) static_cast<CCMenuItem*>(object)->setEnabled(enabled);
}

// The colour is stored even when the call re-enters, and only the outermost call passes it to the
// sub-items.
void CCMenuItemToggle::setColor(const ccColor3B& color) {
    m_tColor = color;
    const Passing passing(this);
    if (!m_pSubItems || !passing.first()) return;
    for (CCObject* object : *m_pSubItems) {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(object)) rgba->setColor(color);
    }
}

void CCMenuItemToggle::setOpacity(GLubyte opacity) {
    m_cOpacity = opacity;
    const Passing passing(this);
    if (!m_pSubItems || !passing.first()) return;
    for (CCObject* object : *m_pSubItems) {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(object)) rgba->setOpacity(opacity);
    }
}

}  // namespace kite
