// CCNodeLoader: turns one ".ccbi" node record into an engine node. It makes
// the node (createCCNode) and applies the record's properties block: for
// every property a parse step reads the value in its type's encoding and a
// handle step applies it by the property's name. Derived loaders override
// createCCNode and handle steps and hand unknown names down to these.
//
// Property types (the number that opens each property):
//
//    0 Position   x y f, type u       14 Color4FVar  8 f
//    1 Size       w h f, type u       15 Flip        2 bool
//    2 Point      x y f               16 BlendFunc   2 u
//    3 PointLock  x y f               17 FntFile     cached (root path added)
//    4 ScaleLock  x y f, type u       18 Text        cached
//    5 Degrees    f                   19 FontTTF     cached
//    6 Integer    signed              20 IntegerLabeled signed
//    7 Float      f                   21 Block       cached, kind u
//    8 FloatVar   2 f                 22 Animation   2 cached
//    9 Check      bool                23 CCBFile     cached
//   10 SpriteFrame 2 cached           24 String      cached
//   11 Texture    cached              25 BlockCCControl cached, kind u, events u
//   12 Byte       byte                26 FloatScale  f, type u
//   13 Color3     3 bytes
//
// Loaders hold no state; what a read gathers lives in the reader and its
// timeline manager.
#pragma once

#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {
class CCSpriteFrame;
class CCAnimation;
class CCTexture2D;
namespace extension {

class CCBReader;

// What a resolved menu callback calls: an operation of the target with the
// sender (the engine's menu handler type).
typedef void (CCObject::*SEL_CCBMenuHandler)(CCObject*);
// What a resolved control callback calls: with the sender and the event.
typedef void (CCObject::*SEL_CCBControlHandler)(CCObject*, unsigned int);

struct BlockData {
    SEL_CCBMenuHandler mSELMenuHandler;
    CCObject* mTarget;  // not held
};

struct BlockCCControlData {
    SEL_CCBControlHandler mSELCCControlHandler;
    CCObject* mTarget;  // not held
    unsigned int mControlEvents;
};

// Resolves callbacks by name; the application implements it.
class CCBSelectorResolver {
public:
    KITE_MEM_POOL_DECLARE();

    virtual ~CCBSelectorResolver() {}
    virtual SEL_CCBMenuHandler resolveMenuItemSelector(CCObject* target, const char* selectorName) = 0;
    virtual SEL_CCBControlHandler resolveControlSelector(CCObject* target, const char* selectorName) = 0;
};

// The Position table: (x, y) of the position type in the container.
CCPoint getAbsolutePosition(const CCPoint& point, int positionType, const CCSize& containerSize,
                            const char* propertyName);
// Sets the node's X and Y scale, times the resolution scale for type 1.
void setRelativeScale(CCNode* node, float scaleX, float scaleY, int scaleType, const char* propertyName);

class CCNodeLoader : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    enum PropertyType {
        kCCBPropTypePosition = 0,
        kCCBPropTypeSize,
        kCCBPropTypePoint,
        kCCBPropTypePointLock,
        kCCBPropTypeScaleLock,
        kCCBPropTypeDegrees,
        kCCBPropTypeInteger,
        kCCBPropTypeFloat,
        kCCBPropTypeFloatVar,
        kCCBPropTypeCheck,
        kCCBPropTypeSpriteFrame,
        kCCBPropTypeTexture,
        kCCBPropTypeByte,
        kCCBPropTypeColor3,
        kCCBPropTypeColor4FVar,
        kCCBPropTypeFlip,
        kCCBPropTypeBlendFunc,
        kCCBPropTypeFntFile,
        kCCBPropTypeText,
        kCCBPropTypeFontTTF,
        kCCBPropTypeIntegerLabeled,
        kCCBPropTypeBlock,
        kCCBPropTypeAnimation,
        kCCBPropTypeCCBFile,
        kCCBPropTypeString,
        kCCBPropTypeBlockCCControl,
        kCCBPropTypeFloatScale,
        kCCBPropTypeCount
    };

    static CCNodeLoader* loader();

    virtual CCNode* loadCCNode(CCNode* parent, CCBReader* reader);
    virtual void parseProperties(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCNode* createCCNode(CCNode* parent, CCBReader* reader);

    virtual CCPoint parsePropTypePosition(CCNode* node, CCNode* parent, CCBReader* reader, const char* propertyName);
    virtual CCPoint parsePropTypePoint(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCPoint parsePropTypePointLock(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCSize parsePropTypeSize(CCNode* node, CCNode* parent, CCBReader* reader);
    // A new float[2], freed by parseProperties.
    virtual float* parsePropTypeScaleLock(CCNode* node, CCNode* parent, CCBReader* reader, const char* propertyName);
    virtual float parsePropTypeFloat(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual float parsePropTypeDegrees(CCNode* node, CCNode* parent, CCBReader* reader, const char* propertyName);
    virtual float parsePropTypeFloatScale(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual int parsePropTypeInteger(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual int parsePropTypeIntegerLabeled(CCNode* node, CCNode* parent, CCBReader* reader);
    // A new float[2], freed by parseProperties.
    virtual float* parsePropTypeFloatVar(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual bool parsePropTypeCheck(CCNode* node, CCNode* parent, CCBReader* reader, const char* propertyName);
    virtual CCSpriteFrame* parsePropTypeSpriteFrame(CCNode* node, CCNode* parent, CCBReader* reader,
                                                    const char* propertyName);
    virtual CCAnimation* parsePropTypeAnimation(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCTexture2D* parsePropTypeTexture(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual unsigned char parsePropTypeByte(CCNode* node, CCNode* parent, CCBReader* reader, const char* propertyName);
    virtual ccColor3B parsePropTypeColor3(CCNode* node, CCNode* parent, CCBReader* reader, const char* propertyName);
    // A new ccColor4F[2] (colour, variance), freed by parseProperties.
    virtual ccColor4F* parsePropTypeColor4FVar(CCNode* node, CCNode* parent, CCBReader* reader);
    // A new bool[2], freed by parseProperties.
    virtual bool* parsePropTypeFlip(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual ccBlendFunc parsePropTypeBlendFunc(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual std::string parsePropTypeFntFile(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual std::string parsePropTypeString(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual std::string parsePropTypeText(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual std::string parsePropTypeFontTTF(CCNode* node, CCNode* parent, CCBReader* reader);
    // New records or null, freed by parseProperties.
    virtual BlockData* parsePropTypeBlock(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual BlockCCControlData* parsePropTypeBlockCCControl(CCNode* node, CCNode* parent, CCBReader* reader);
    virtual CCNode* parsePropTypeCCBFile(CCNode* node, CCNode* parent, CCBReader* reader);

    virtual void onHandlePropTypePosition(CCNode* node, CCNode* parent, const char* propertyName, CCPoint position,
                                          CCBReader* reader);
    virtual void onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* propertyName, CCPoint point,
                                       CCBReader* reader);
    virtual void onHandlePropTypePointLock(CCNode* node, CCNode* parent, const char* propertyName, CCPoint point,
                                           CCBReader* reader);
    virtual void onHandlePropTypeSize(CCNode* node, CCNode* parent, const char* propertyName, CCSize size,
                                      CCBReader* reader);
    virtual void onHandlePropTypeScaleLock(CCNode* node, CCNode* parent, const char* propertyName, float* scale,
                                           CCBReader* reader);
    virtual void onHandlePropTypeFloat(CCNode* node, CCNode* parent, const char* propertyName, float value,
                                       CCBReader* reader);
    virtual void onHandlePropTypeDegrees(CCNode* node, CCNode* parent, const char* propertyName, float degrees,
                                         CCBReader* reader);
    virtual void onHandlePropTypeFloatScale(CCNode* node, CCNode* parent, const char* propertyName, float value,
                                            CCBReader* reader);
    virtual void onHandlePropTypeInteger(CCNode* node, CCNode* parent, const char* propertyName, int value,
                                         CCBReader* reader);
    virtual void onHandlePropTypeIntegerLabeled(CCNode* node, CCNode* parent, const char* propertyName, int value,
                                                CCBReader* reader);
    virtual void onHandlePropTypeFloatVar(CCNode* node, CCNode* parent, const char* propertyName, float* floatVar,
                                          CCBReader* reader);
    virtual void onHandlePropTypeCheck(CCNode* node, CCNode* parent, const char* propertyName, bool check,
                                       CCBReader* reader);
    virtual void onHandlePropTypeSpriteFrame(CCNode* node, CCNode* parent, const char* propertyName,
                                             CCSpriteFrame* spriteFrame, CCBReader* reader);
    virtual void onHandlePropTypeAnimation(CCNode* node, CCNode* parent, const char* propertyName,
                                           CCAnimation* animation, CCBReader* reader);
    virtual void onHandlePropTypeTexture(CCNode* node, CCNode* parent, const char* propertyName,
                                         CCTexture2D* texture, CCBReader* reader);
    virtual void onHandlePropTypeByte(CCNode* node, CCNode* parent, const char* propertyName, unsigned char value,
                                      CCBReader* reader);
    virtual void onHandlePropTypeColor3(CCNode* node, CCNode* parent, const char* propertyName, ccColor3B color,
                                        CCBReader* reader);
    virtual void onHandlePropTypeColor4FVar(CCNode* node, CCNode* parent, const char* propertyName,
                                            ccColor4F* colorVar, CCBReader* reader);
    virtual void onHandlePropTypeFlip(CCNode* node, CCNode* parent, const char* propertyName, bool* flip,
                                      CCBReader* reader);
    virtual void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propertyName,
                                           ccBlendFunc blendFunc, CCBReader* reader);
    virtual void onHandlePropTypeFntFile(CCNode* node, CCNode* parent, const char* propertyName, const char* fntFile,
                                         CCBReader* reader);
    virtual void onHandlePropTypeString(CCNode* node, CCNode* parent, const char* propertyName, const char* string,
                                        CCBReader* reader);
    virtual void onHandlePropTypeText(CCNode* node, CCNode* parent, const char* propertyName, const char* text,
                                      CCBReader* reader);
    virtual void onHandlePropTypeFontTTF(CCNode* node, CCNode* parent, const char* propertyName, const char* fontTTF,
                                         CCBReader* reader);
    virtual void onHandlePropTypeBlock(CCNode* node, CCNode* parent, const char* propertyName, BlockData* blockData,
                                       CCBReader* reader);
    virtual void onHandlePropTypeBlockCCControl(CCNode* node, CCNode* parent, const char* propertyName,
                                                BlockCCControlData* blockCCControlData, CCBReader* reader);
    virtual void onHandlePropTypeCCBFile(CCNode* node, CCNode* parent, const char* propertyName, CCNode* fileNode,
                                         CCBReader* reader);

protected:
    // Logs "Unexpected property: '%s'!" at level 1.
    static void unexpectedProperty(const char* propertyName);
};

}  // namespace extension
}  // namespace kite
