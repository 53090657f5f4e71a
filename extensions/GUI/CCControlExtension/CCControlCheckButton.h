// CCControlCheckButton: a toggle. A box (the background sprite), a check
// mark drawn over it while the button is selected, and a title label to
// its right:
//
//        ┌──────┐
//        │  ✓   │ ◄─interval─► Title        box at the default z, labels at
//        └──────┘                           z 1 (anchor (0, 0.5)), the mark
//    (0,0)                                  at z 2 over the box's centre
//
// Like the push button it keeps, per control state (1, 2, 4, 8), a title,
// a title colour, a title label and a box, each falling back to the normal
// state's, and shows those of the current state. It is placed by its lower
// left corner (its anchor plays no part) and its size is the union of the
// box and the label.
//
// A layout measures the label and the box where the previous layout left
// them, before it moves either: the size settles on the second layout
// (layouts run at every change, so in practice at once).
//
// A touch that goes down on it flips it between normal and selected and
// sends the value-changed event with the touch; moving or lifting the
// finger does nothing. A cancelled touch puts back the selection the touch
// down changed (with a value-changed event), then sends the cancel event.
// Enabling a selected button shows it selected again.
//
// A null label gives the button no title (the normal title empty, its
// colour white) and it lays out without one; a null box or mark is left
// out. Each is also reported when the button is made.
//
// Main thread only.
#pragma once

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "kite/cocoa/CCString.h"

namespace kite {

class CCDictionary;
class CCSprite;

namespace extension {

class CCControlCheckButton : public CCControl {
public:
    static const char* const TypeName;
    // The gap between the box and the title, in points, of a new button.
    static constexpr int kDefaultTextInterval = 2;

    KITE_MEM_POOL_DECLARE();

    CCControlCheckButton();
    ~CCControlCheckButton() override;

    // An empty "Helvetica" 12 title, an empty box and an empty mark, for
    // the layout system and scripts to fill; null when that fails.
    static CCControlCheckButton* create();
    // The button, whatever its initialisation gave.
    static CCControlCheckButton* create(CCNode* label, CCSprite* backgroundSprite, CCSprite* selectedSprite);

    bool init() override;
    using CCControl::init;
    // Per state: clones of the box and label, the title and its colour;
    // the current box and the mark as clones. The text interval stays 2.
    CCObject* clone(CCObject* into) override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

    GLubyte getOpacity() override;
    // Also every box of the state table, shown or not.
    void setOpacity(GLubyte opacity) override;
    void setEnabled(bool enabled) override;
    // Nothing when the flag agrees; else the state (8 or 1), then the flag
    // and a layout. Sends nothing.
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;

    virtual CCString* getCurrentTitle() { return m_currentTitle; }
    virtual ccColor3B getCurrentTitleColor() { return m_currentTitleColor; }
    // These only hold the object: they neither add children nor lay out.
    virtual CCNode* getTitleLabel() { return m_titleLabel; }
    virtual void setTitleLabel(CCNode* label);
    virtual CCSprite* getBackgroundSprite() { return m_backgroundSprite; }
    virtual void setBackgroundSprite(CCSprite* sprite);
    virtual CCSprite* getSelectedSprite() { return m_selectedSprite; }
    virtual void setSelectedSprite(CCSprite* sprite);
    virtual int getTextInterval() { return m_textInterval; }
    // Lays out only on a change.
    virtual void setTextInterval(int interval);
    virtual CCDictionary* getTitleDispatchTable() { return m_titleDispatchTable; }
    virtual void setTitleDispatchTable(CCDictionary* table);
    virtual CCDictionary* getTitleColorDispatchTable() { return m_titleColorDispatchTable; }
    virtual void setTitleColorDispatchTable(CCDictionary* table);
    virtual CCDictionary* getTitleLabelDispatchTable() { return m_titleLabelDispatchTable; }
    virtual void setTitleLabelDispatchTable(CCDictionary* table);
    virtual CCDictionary* getBackgroundSpriteDispatchTable() { return m_backgroundSpriteDispatchTable; }
    virtual void setBackgroundSpriteDispatchTable(CCDictionary* table);

    // False only when the control base refuses; missing parts are reported
    // and left out.
    virtual bool initWithLabelAndBackgroundSprite(CCNode* node, CCSprite* backgroundSprite,
                                                  CCSprite* selectedSprite);

    // ----- per state. A state other than 1, 2, 4 and 8 is refused by the
    // setters (a log line) and read as normal by the getters. A change of
    // the current state's entry lays the button out.
    // The state's title, else the normal one (null when neither).
    virtual CCString* getTitleForState(unsigned int state);
    virtual void setTitleForState(CCString* title, unsigned int state);
    // White when neither the state nor normal has one.
    virtual ccColor3B getTitleColorForState(unsigned int state);
    virtual void setTitleColorForState(ccColor3B color, unsigned int state);
    virtual CCNode* getTitleLabelForState(unsigned int state);
    // The label becomes a hidden child at z 1 with anchor (0, 0.5); the
    // state's old label goes.
    virtual void setTitleLabelForState(CCNode* label, unsigned int state);
    virtual void setTitleTTFForState(const char* fontName, unsigned int state);
    // "" unless the state's label is a system-font label.
    virtual const char* getTitleTTFForState(unsigned int state);
    virtual void setTitleTTFSizeForState(float size, unsigned int state);
    // 0 unless the state's label is a system-font label.
    virtual float getTitleTTFSizeForState(unsigned int state);
    virtual void setTitleBMFontForState(const char* fntFile, unsigned int state);
    // "" unless the state's label is a bitmap-font label.
    virtual const char* getTitleBMFontForState(unsigned int state);
    virtual CCSprite* getBackgroundSpriteForState(unsigned int state);
    // The box becomes a hidden child centred on its position; the state's
    // old box goes. A resource-pack box lays the button out again when its
    // image arrives.
    virtual void setBackgroundSpriteForState(CCSprite* sprite, unsigned int state);

protected:
    CCString* m_currentTitle = nullptr;  // retained
    ccColor3B m_currentTitleColor = {255, 255, 255};
    CCNode* m_titleLabel = nullptr;          // retained
    CCSprite* m_backgroundSprite = nullptr;  // retained
    CCSprite* m_selectedSprite = nullptr;    // retained
    int m_textInterval = kDefaultTextInterval;
    // Layout does nothing before initialisation.
    bool m_layoutReady = false;
    CCDictionary* m_titleDispatchTable = nullptr;             // retained; state -> CCString
    CCDictionary* m_titleColorDispatchTable = nullptr;        // retained; state -> CCColor3bObject
    CCDictionary* m_titleLabelDispatchTable = nullptr;        // retained; state -> CCNode
    CCDictionary* m_backgroundSpriteDispatchTable = nullptr;  // retained; state -> CCSprite
    // The selection before the touch that is down, which a cancel puts back.
    bool m_selectedBeforeTouch = false;

    // The mark as initialisation sets it up: centred, hidden, over the box
    // and the labels.
    void AdoptSelectedSprite(CCSprite* mark);
};

}  // namespace extension
}  // namespace kite
