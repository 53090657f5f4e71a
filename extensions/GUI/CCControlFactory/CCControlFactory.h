// The control factories: a layout names each control's type by a text
// ("CCButton"); the factory manager turns the text into a GUIType number
// and keeps, per number, the factory that makes a fresh control of that
// type. The property manager keys its sets by the same numbers.
//
//   1 CCControl        5 CCButton         9 CCEditbox   13 CCControlRichLabel
//   2 CCSprite         6 CCSpriteButton  10 CCSwitch
//   3 CCLabelTTF       7 CCCheckButton   11 CCSlider
//   4 CCScale9Sprite   8 CCRadioButton   12 CCScrollView
//
// Names compare byte for byte: "ccbutton", "CCNode", "" and a null name
// give 0, no type. A factory's control is autoreleased; DestroyControl
// takes it out of its parent (a control without one is left alone).
//
// The switch's four images come from the texture cache, loaded at once,
// so a switch made here has its mask's size and can draw and be touched on
// its first frame (a sprite made from a file name through the csprite
// manager would have no texture until a later frame, and the switch takes
// the mask's texture and size when it is made). An image that gives no
// texture is named in a log line and no switch is made.
//
// The manager is made on first use with one reference, not autoreleased,
// and its destructor destroys the factories and forgets the instance, so
// the next shareCCControlFactoryMgr builds a fresh, complete one.
// Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCObject.h"

namespace kite {

class CCNode;

namespace extension {

// Int-wide: a caller may ask for any number (none past 13 has a factory or a
// set).
enum GUIType : int {
    kGUITypeNone = 0,
    kGUITypeControl = 1,
    kGUITypeSprite = 2,
    kGUITypeLabelTTF = 3,
    kGUITypeScale9Sprite = 4,
    kGUITypeButton = 5,
    kGUITypeSpriteButton = 6,
    kGUITypeCheckButton = 7,
    kGUITypeRadioButton = 8,
    kGUITypeEditbox = 9,
    kGUITypeSwitch = 10,
    kGUITypeSlider = 11,
    kGUITypeScrollView = 12,
    kGUITypeRichLabel = 13,
};

class CCControlFactory {
public:
    KITE_MEM_POOL_DECLARE();

    explicit CCControlFactory(const char* typeName);
    CCControlFactory(const CCControlFactory&) = delete;
    CCControlFactory& operator=(const CCControlFactory&) = delete;
    virtual ~CCControlFactory();

    // A new autoreleased control of the factory's type, or null when it
    // cannot be made.
    virtual CCNode* CreateControl() = 0;
    // Takes the node out of its parent; a node without one is left alone.
    virtual void DestroyControl(CCNode* node);
    const char* GetTypeName() const { return m_typeName.c_str(); }

private:
    std::string m_typeName;
};

// clang-format off
class CCNodeFactory : public CCControlFactory { public: KITE_MEM_POOL_DECLARE(); using CCControlFactory::CCControlFactory; CCNode* CreateControl() override; };
class CCSpriteFactory : public CCControlFactory { public: KITE_MEM_POOL_DECLARE(); using CCControlFactory::CCControlFactory; CCNode* CreateControl() override; };
class CCLabelTTFFactory : public CCControlFactory { public: KITE_MEM_POOL_DECLARE(); using CCControlFactory::CCControlFactory; CCNode* CreateControl() override; };
class CCScale9SpriteFactory : public CCControlFactory { public: KITE_MEM_POOL_DECLARE(); using CCControlFactory::CCControlFactory; CCNode* CreateControl() override; };
class CCButtonFactory : public CCControlFactory { public: KITE_MEM_POOL_DECLARE(); using CCControlFactory::CCControlFactory; CCNode* CreateControl() override; };
class CCSpriteButtonFactory : public CCControlFactory { public: KITE_MEM_POOL_DECLARE(); using CCControlFactory::CCControlFactory; CCNode* CreateControl() override; };
class CCCheckButtonFactory : public CCControlFactory { public: KITE_MEM_POOL_DECLARE(); using CCControlFactory::CCControlFactory; CCNode* CreateControl() override; };
class CCRadioButtonFactory : public CCControlFactory { public: KITE_MEM_POOL_DECLARE(); using CCControlFactory::CCControlFactory; CCNode* CreateControl() override; };
class CCEditboxFactory : public CCControlFactory { public: KITE_MEM_POOL_DECLARE(); using CCControlFactory::CCControlFactory; CCNode* CreateControl() override; };
class CCSwitchFactory : public CCControlFactory { public: KITE_MEM_POOL_DECLARE(); using CCControlFactory::CCControlFactory; CCNode* CreateControl() override; };
class CCSliderFactory : public CCControlFactory { public: KITE_MEM_POOL_DECLARE(); using CCControlFactory::CCControlFactory; CCNode* CreateControl() override; };
class CCScrollViewFactroy : public CCControlFactory { public: KITE_MEM_POOL_DECLARE(); using CCControlFactory::CCControlFactory; CCNode* CreateControl() override; };
class CCControlRichLabelFactory : public CCControlFactory { public: KITE_MEM_POOL_DECLARE(); using CCControlFactory::CCControlFactory; CCNode* CreateControl() override; };
// clang-format on

class CCControlFactoryManager : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    // The instance, made (and filled with the thirteen factories) when
    // there is none.
    static CCControlFactoryManager* shareCCControlFactoryMgr();

    CCControlFactoryManager();
    ~CCControlFactoryManager() override;

    // Makes the thirteen factories and adds them: 1 to 9, 11, 10, 12, 13.
    void LoadAllFacotry();
    // Takes the factory over when the number is free; a factory refused for
    // a number already taken is destroyed, so the caller never holds it.
    void AddFactory(GUIType type, CCControlFactory* factory);
    // Destroys the number's factory and forgets the number.
    void RemoveFactory(GUIType type);
    CCControlFactory* getFactory(GUIType type) const;
    // The number of the first factory, in ascending numbers, whose type
    // name is `name` byte for byte; 0 for none and for a null name.
    GUIType getTypeByName(const char* name) const;
    // The registered numbers, ascending.
    std::vector<GUIType> getRegisterTypeArray() const;

    static CCControlFactoryManager* s_SharedFactoryMgr;

private:
    std::map<GUIType, CCControlFactory*> m_factories;
};

}  // namespace extension
}  // namespace kite
