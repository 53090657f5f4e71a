// Menu items: the children of a menu (CCMenu.h). An item can be enabled,
// is selected while a finger rests on it and is activated when the finger
// is lifted on it. Activation calls a target's member function with the
// item, then, for an item made while a script engine was installed, the
// engine's menu-item event (which runs the item's script tap handler with
// the item's tag).
//
//   class               shows                    selected          disabled
//   CCMenuItem          nothing                  -                 -
//   CCMenuItemLabel     a label node             zooms to 1.2x     label in the
//                                                                  disabled colour
//   CCMenuItemAtlasFont a character-map label    as label          as label
//   CCMenuItemFont      a system-font label      as label          as label
//   CCMenuItemSprite    normal / selected /      selected image    disabled image
//                       disabled image nodes                       (else normal)
//   CCMenuItemImage     the three images made from files or sprite frames
//   CCMenuItemToggle    one of its sub-items     the shown one's   all follow
//
// An item's rectangle, in its parent's space, from its position p, content
// size (w, h) and anchor a:
//
//   (p.x - w*a.x, p.y - h*a.y) +------ w ------+
//                              |               h      the menu tests a touch,
//                              +---------------+      moved into the item's own
//                                                     space, against (0, 0, w, h)
//
// Activation may run code that removes the item, its menu or the whole scene:
// the item keeps itself alive until its activation returns.
//
// Main thread only.
#pragma once

#include <cstdarg>
#include <string>

#include "kite/base_nodes/CCNode.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCArray;
class CCSpriteFrame;

// What activation calls on the target, with the item.
typedef void (CCObject::*SEL_MenuHandler)(CCObject*);
#define menu_selector(_SELECTOR) (static_cast<::kite::SEL_MenuHandler>(&_SELECTOR))

// The tag of a label item's zoom action.
const int kCCZoomActionTag = static_cast<int>(0xC0C05002u);
// The tag of the sub-item a toggle shows.
const int kCCCurrentItemTag = static_cast<int>(0xC0C05001u);

class CCMenuItem : public CCNode {
public:
    static const char* const TypeName;

    CCMenuItem();
    // Gives the script tap handler back to the script engine.
    ~CCMenuItem() override;

    // An item without a target.
    static CCMenuItem* create();
    static CCMenuItem* create(CCObject* target, SEL_MenuHandler selector);
    static CCMenuItem* itemWithTarget(CCObject* target, SEL_MenuHandler selector) {
        return create(target, selector);
    }

    // Anchor (0.5, 0.5), enabled, not selected; the target is not retained.
    bool initWithTarget(CCObject* target, SEL_MenuHandler selector);

    // See the banner.
    CCRect rect();

    // ----- virtual operations, in slot order
    // Only while enabled: the target's selector, then the script event.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    // Gives the handler held before back to the script engine first.
    virtual void registerScriptTapHandler(int nHandler);
    virtual void unregisterScriptTapHandler();
    virtual bool isEnabled() { return m_bEnabled; }
    virtual void setEnabled(bool value) { m_bEnabled = value; }
    virtual bool isSelected() { return m_bSelected; }

    void setTarget(CCObject* target, SEL_MenuHandler selector);
    int getScriptTapHandler() const { return m_nScriptTapHandler; }

protected:
    bool m_bSelected = false;
    bool m_bEnabled = false;
    CCObject* m_pListener = nullptr;  // not retained
    SEL_MenuHandler m_pfnSelector = nullptr;
    int m_nScriptTapHandler = 0;
};

// An item showing any label node. The label must have colour and opacity
// (CCRGBAProtocol) for the colour, opacity and enabling operations, and text
// (CCLabelProtocol) for setString; without them those calls are logged and
// change nothing.
class CCMenuItemLabel : public CCMenuItem, public CCRGBAProtocol {
public:
    static const char* const TypeName;

    CCMenuItemLabel();

    static CCMenuItemLabel* create(CCNode* label, CCObject* target, SEL_MenuHandler selector);
    static CCMenuItemLabel* create(CCNode* label);
    static CCMenuItemLabel* itemWithLabel(CCNode* label, CCObject* target, SEL_MenuHandler selector) {
        return create(label, target, selector);
    }
    static CCMenuItemLabel* itemWithLabel(CCNode* label) { return create(label); }

    bool initWithLabel(CCNode* label, CCObject* target, SEL_MenuHandler selector);

    // Sets the label's text; the item takes the label's new size.
    void setString(const char* label);

    // The label becomes a child with anchor (0, 0) and the item takes its
    // size; the one before is removed with cleanup. A label with a parent,
    // and the item itself or one of its ancestors, are refused (logged).
    void setLabel(CCNode* label);
    CCNode* getLabel() { return m_pLabel; }
    const ccColor3B& getDisabledColor() const { return m_tDisabledColor; }
    void setDisabledColor(const ccColor3B& color) { m_tDisabledColor = color; }

    // Stops all actions and goes back to the resting scale first.
    void activate() override;
    // Zooms to 1.2 times the resting scale over 0.1 s; the resting scale is
    // the scale found when no zoom runs.
    void selected() override;
    // Zooms back to the resting scale.
    void unselected() override;
    // Disabling keeps the label's colour and shows the disabled colour;
    // enabling gives the kept colour back.
    void setEnabled(bool enabled) override;

    // ----- colour and opacity: the label's
    void setColor(const ccColor3B& color) override;
    const ccColor3B& getColor() override;
    GLubyte getOpacity() override;
    void setOpacity(GLubyte opacity) override;
    bool isOpacityModifyRGB() override { return false; }
    void setOpacityModifyRGB(bool value) override { (void)value; }

protected:
    // The label's colour interface, or null (logged, naming `operation`).
    CCRGBAProtocol* LabelColour(const char* operation);

    ccColor3B m_tDisabledColor;
    CCNode* m_pLabel = nullptr;  // a child
    ccColor3B m_tColorBackup;
    float m_fOriginalScale = 1.0f;
};

// A label item around a character-map label (CCLabelAtlas).
class CCMenuItemAtlasFont : public CCMenuItemLabel {
public:
    static const char* const TypeName;

    CCMenuItemAtlasFont();

    // Null when the character map cannot be made into a label (logged).
    static CCMenuItemAtlasFont* create(const char* value, const char* charMapFile, int itemWidth, int itemHeight,
                                       char startCharMap);
    static CCMenuItemAtlasFont* create(const char* value, const char* charMapFile, int itemWidth, int itemHeight,
                                       char startCharMap, CCObject* target, SEL_MenuHandler selector);
    static CCMenuItemAtlasFont* itemWithString(const char* value, const char* charMapFile, int itemWidth,
                                               int itemHeight, char startCharMap) {
        return create(value, charMapFile, itemWidth, itemHeight, startCharMap);
    }
    static CCMenuItemAtlasFont* itemWithString(const char* value, const char* charMapFile, int itemWidth,
                                               int itemHeight, char startCharMap, CCObject* target,
                                               SEL_MenuHandler selector) {
        return create(value, charMapFile, itemWidth, itemHeight, startCharMap, target, selector);
    }

    // An empty or missing text is logged and the item is made with "".
    bool initWithString(const char* value, const char* charMapFile, int itemWidth, int itemHeight,
                        char startCharMap, CCObject* target, SEL_MenuHandler selector);
};

// A label item around a system-font label (CCLabelTTF). The class-wide
// font name and size are those of the items made afterwards; each item
// keeps its own, and changing an item's own makes its label anew.
class CCMenuItemFont : public CCMenuItemLabel {
public:
    static const char* const TypeName;

    CCMenuItemFont();

    static void setFontSize(unsigned int s);
    static unsigned int fontSize();
    static void setFontName(const char* name);
    static const char* fontName();

    static CCMenuItemFont* create(const char* value);
    static CCMenuItemFont* create(const char* value, CCObject* target, SEL_MenuHandler selector);
    static CCMenuItemFont* itemWithString(const char* value) { return create(value); }
    static CCMenuItemFont* itemWithString(const char* value, CCObject* target, SEL_MenuHandler selector) {
        return create(value, target, selector);
    }

    // An empty or missing text is logged and the item is made with "".
    bool initWithString(const char* value, CCObject* target, SEL_MenuHandler selector);

    // The item's own size and name; each makes a new label with the old
    // label's text (weight 0).
    void setFontSizeObj(unsigned int s);
    unsigned int fontSizeObj() const { return m_uFontSize; }
    void setFontNameObj(const char* name);
    const char* fontNameObj() const { return m_strFontName.c_str(); }

protected:
    void recreateLabel();

    unsigned int m_uFontSize = 0;
    std::string m_strFontName;
};

// An item of three image nodes (children tagged 1, 2 and 3, anchor (0, 0)):
//
//   enabled                  normal shown, selected and disabled hidden
//   disabled, with disabled  only the disabled image
//   disabled, without        normal shown, the others hidden
//   selected                 the selected image in the normal's place (the
//                            normal one when there is none)
//
// The item's size is the normal image's; without a normal image (logged)
// it stays zero.
class CCMenuItemSprite : public CCMenuItem, public CCRGBAProtocol {
public:
    static const char* const TypeName;
    enum { kNormalTag = 1, kSelectedTag = 2, kDisabledTag = 3 };

    CCMenuItemSprite();

    static CCMenuItemSprite* create(CCNode* normal, CCNode* selected, CCNode* disabled = nullptr);
    static CCMenuItemSprite* create(CCNode* normal, CCNode* selected, CCObject* target, SEL_MenuHandler selector);
    static CCMenuItemSprite* create(CCNode* normal, CCNode* selected, CCNode* disabled, CCObject* target,
                                    SEL_MenuHandler selector);
    static CCMenuItemSprite* itemWithNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled = nullptr) {
        return create(normal, selected, disabled);
    }
    static CCMenuItemSprite* itemWithNormalSprite(CCNode* normal, CCNode* selected, CCObject* target,
                                                  SEL_MenuHandler selector) {
        return create(normal, selected, target, selector);
    }
    static CCMenuItemSprite* itemWithNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled,
                                                  CCObject* target, SEL_MenuHandler selector) {
        return create(normal, selected, disabled, target, selector);
    }

    bool initWithNormalSprite(CCNode* normal, CCNode* selected, CCNode* disabled, CCObject* target,
                              SEL_MenuHandler selector);

    // Each replaces its image (the old one removed with cleanup); the normal
    // image also gives the item its size. An image with a parent, and the
    // item itself or one of its ancestors, are refused (logged).
    void setNormalImage(CCNode* image);
    void setSelectedImage(CCNode* image);
    void setDisabledImage(CCNode* image);
    CCNode* getNormalImage() { return m_pNormalImage; }
    CCNode* getSelectedImage() { return m_pSelectedImage; }
    CCNode* getDisabledImage() { return m_pDisabledImage; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    // ----- colour and opacity: set on the three images, read from the
    // normal one
    void setColor(const ccColor3B& color) override;
    const ccColor3B& getColor() override;
    GLubyte getOpacity() override;
    void setOpacity(GLubyte opacity) override;
    bool isOpacityModifyRGB() override { return false; }
    void setOpacityModifyRGB(bool value) override { (void)value; }

protected:
    void updateImagesVisibility();
    // Puts `image` in `slot` as the child tagged `tag`; `setter` names the
    // refusals.
    void replaceImage(CCNode*& slot, CCNode* image, int tag, const char* setter);

    CCNode* m_pNormalImage = nullptr;    // children
    CCNode* m_pSelectedImage = nullptr;
    CCNode* m_pDisabledImage = nullptr;
};

// A sprite item whose images are sprites made from files (bound to the
// file: empty, with a zero size, until the csprite manager delivers the
// texture; the item keeps the size it took when it was made) or from sprite
// frames.
class CCMenuItemImage : public CCMenuItemSprite {
public:
    static const char* const TypeName;

    CCMenuItemImage();

    // An item without images.
    static CCMenuItemImage* create();
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage);
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage, const char* disabledImage);
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage, CCObject* target,
                                   SEL_MenuHandler selector);
    static CCMenuItemImage* create(const char* normalImage, const char* selectedImage, const char* disabledImage,
                                   CCObject* target, SEL_MenuHandler selector);
    static CCMenuItemImage* itemWithNormalImage(const char* normalImage, const char* selectedImage) {
        return create(normalImage, selectedImage);
    }
    static CCMenuItemImage* itemWithNormalImage(const char* normalImage, const char* selectedImage,
                                                const char* disabledImage) {
        return create(normalImage, selectedImage, disabledImage);
    }
    static CCMenuItemImage* itemWithNormalImage(const char* normalImage, const char* selectedImage,
                                                CCObject* target, SEL_MenuHandler selector) {
        return create(normalImage, selectedImage, target, selector);
    }
    static CCMenuItemImage* itemWithNormalImage(const char* normalImage, const char* selectedImage,
                                                const char* disabledImage, CCObject* target,
                                                SEL_MenuHandler selector) {
        return create(normalImage, selectedImage, disabledImage, target, selector);
    }

    // No images, no target.
    bool init() override;
    // A null or empty name gives no image.
    bool initWithNormalImage(const char* normalImage, const char* selectedImage, const char* disabledImage,
                             CCObject* target, SEL_MenuHandler selector);

    // The image becomes a sprite of the frame; a null frame is logged and
    // changes nothing.
    void setNormalSpriteFrame(CCSpriteFrame* frame);
    void setSelectedSpriteFrame(CCSpriteFrame* frame);
    void setDisabledSpriteFrame(CCSpriteFrame* frame);
};

// An item that shows one of its sub-items (the child tagged
// kCCCurrentItemTag, at the toggle's centre) and steps to the next one,
// wrapping, on each activation. Its selection, enabling, colour and opacity
// go to the sub-items. A toggle without sub-items shows nothing and is a
// plain item: activation, selection and unselection do only the base's
// part, and selectedItem() answers null (logged).
class CCMenuItemToggle : public CCMenuItem, public CCRGBAProtocol {
public:
    static const char* const TypeName;

    CCMenuItemToggle();
    ~CCMenuItemToggle() override;

    // Sub-items up to a null.
    static CCMenuItemToggle* createWithTarget(CCObject* target, SEL_MenuHandler selector, CCMenuItem* item, ...);
    static CCMenuItemToggle* itemWithTarget(CCObject* target, SEL_MenuHandler selector, CCMenuItem* item, ...);
    // Without sub-items.
    static CCMenuItemToggle* create();
    static CCMenuItemToggle* create(CCMenuItem* item);
    static CCMenuItemToggle* itemWithItem(CCMenuItem* item) { return create(item); }

    // `item` and then the list's items up to a null.
    bool initWithTarget(CCObject* target, SEL_MenuHandler selector, CCMenuItem* item, va_list args);
    // Null `item`: no sub-item.
    bool initWithItem(CCMenuItem* item);

    // The toggle itself or one of its ancestors is refused (logged), as a
    // sub-item or in an array of them.
    void addSubItem(CCMenuItem* item);
    // Retained; the shown sub-item stays until the index changes.
    void setSubItems(CCArray* items);
    CCArray* getSubItems() { return m_pSubItems; }

    // Shows the sub-item at the index; an index past the sub-items is logged
    // and changes nothing.
    void setSelectedIndex(unsigned int index);
    unsigned int getSelectedIndex() const { return m_uSelectedIndex; }
    // The sub-item at the selected index; null (logged) when there is none.
    CCMenuItem* selectedItem();

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    // ----- colour and opacity: stored and passed to every sub-item
    void setColor(const ccColor3B& color) override;
    const ccColor3B& getColor() override { return m_tColor; }
    GLubyte getOpacity() override { return m_cOpacity; }
    void setOpacity(GLubyte opacity) override;
    bool isOpacityModifyRGB() override { return false; }
    void setOpacityModifyRGB(bool value) override { (void)value; }

protected:
    class Passing;

    // The shown sub-item, or null without logging.
    CCMenuItem* shownItem();

    GLubyte m_cOpacity = 0;
    ccColor3B m_tColor;
    unsigned int m_uSelectedIndex = 0;
    CCArray* m_pSubItems = nullptr;  // retained
    // A call is being passed on to the sub-items (see Passing).
    bool m_bPassing = false;
};

}  // namespace kite
