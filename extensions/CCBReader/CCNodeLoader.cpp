/*
 * Reads a node's property block from the binary document and applies it. parseProperties reads the
 * counts, then for each record its type, name and platform byte. It calls the matching parse step
 * to read and convert the value, then passes the value to the matching handle step when the
 * platform byte allows. Parse steps resolve values against the parent's container and the
 * resolution scale, load images, frames, animations, callbacks and sub-documents, and record base
 * values for animated properties. Handle steps set the node; subclasses override them and fall
 * back to these, which log any name they do not know. A failure on the reader stops the block at
 * once.
 */
#include "extensions/CCBReader/CCNodeLoader.h"

#include <cmath>
#include <cstring>

#include "extensions/CCBReader/CCBReader.h"
#include "kite/cocoa/CCString.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCAnimationCache.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {
namespace extension {

// Turns a stored point into the parent's coordinates by position type. Type 0 keeps the point as
// is; types 1 to 3 measure it from the top edge, the top-right corner or the right edge of the
// container; type 4 treats it as percentages; type 5 multiplies it by the resolution scale; any
// other type gives the origin. Example: a 480 by 320 container, type 1 and point (10, 20) give
// (10, 300).
CCPoint getAbsolutePosition(const CCPoint& pt, int type, const CCSize& container, const char* propertyName) {
    (void)propertyName;
    const float s = CCBReader::getResolutionScale();
    // Products in single precision before the division, then truncation
    // toward zero: 480 x 33.3 / 100 is 159.84, which places at 159.
    switch (type) {
        case 0: return CCPoint(pt.x, pt.y);
        case 1: return CCPoint(pt.x, container.height - pt.y);
        case 2: return CCPoint(container.width - pt.x, container.height - pt.y);
        case 3: return CCPoint(container.width - pt.x, pt.y);
        case 4: {
            const float x = container.width * pt.x;
            const float y = container.height * pt.y;
            return CCPoint(std::trunc(x / 100.0f), std::trunc(y / 100.0f));
        }
        case 5: return CCPoint(pt.x * s, pt.y * s);
        default: return CCPoint(0, 0);
    }
}

// Sets both scale factors directly on the node. Only scale type 1 multiplies them by the
// resolution scale. Example: a scale of 2 with type 1 and a resolution scale of 2 becomes 4. A
// null node is logged and nothing is set.
void setRelativeScale(CCNode* node, float scaleX, float scaleY, int scaleType, const char* propertyName) {
    (void)propertyName;
    if (!node) {
        CCLog(kLogError, "assertion failed:(%s) %s", "pNode", "pNode should not be null");
        return;
    }
    if (scaleType == 1) {
        scaleX *= CCBReader::getResolutionScale();
        scaleY *= CCBReader::getResolutionScale();
    }
    node->setScaleX(scaleX);
    node->setScaleY(scaleY);
}

namespace {

// Resolves a stored size against the container size c. Type 1 treats both values as percentages;
// type 2 subtracts them from the container; type 3 treats only the width as a percentage and type
// 4 only the height; type 5 multiplies both by the resolution scale; any other type keeps them as
// read. Percentages truncate toward zero: a width of 50 in a 320 container gives 160.
CCSize ConvertSize(float w, float h, int type, const CCSize& c) {
    const float s = CCBReader::getResolutionScale();
    switch (type) {
        case 1: {
            const float x = c.width * w;
            const float y = c.height * h;
            return CCSize(std::trunc(x / 100.0f), std::trunc(y / 100.0f));
        }
        case 2: return CCSize(c.width - w, c.height - h);
        case 3: {
            const float x = c.width * w;
            return CCSize(std::trunc(x / 100.0f), h);
        }
        case 4: {
            const float y = c.height * h;
            return CCSize(w, std::trunc(y / 100.0f));
        }
        case 5: return CCSize(w * s, h * s);
        default: return CCSize(w, h);
    }
}

// True only when the reader has a set of animated names and that set holds this name. A null set
// or a null name gives false, so no base value is recorded.
bool IsAnimated(CCBReader* reader, const char* propertyName) {
    std::set<std::string>* animated = reader->getAnimatedProperties();
    return animated && propertyName && animated->count(propertyName) != 0;
}

// The extra-property name list of a document root (its user object).
CCArray* ExtraList(CCNode* node) { return dynamic_cast<CCArray*>(node->getUserObject()); }

// Walks the list looking for a string entry equal to the name. Entries of other types are skipped,
// and a null list holds nothing.
bool ListHolds(CCArray* list, const std::string& name) {
    if (!list) return false;
    for (CCObject* o : *list) {
        auto* s = dynamic_cast<CCString*>(o);
        if (s && s->compare(name.c_str()) == 0) return true;
    }
    return false;
}

}  // namespace

// Returns the loader autoreleased; a caller that keeps it must retain it.
CCNodeLoader* CCNodeLoader::loader() {
    auto* l = new CCNodeLoader();
    l->autorelease();
    return l;
}

// Only creates the node. Its properties are applied by parseProperties, not here.
CCNode* CCNodeLoader::loadCCNode(CCNode* parent, CCBReader* reader) { return createCCNode(parent, reader); }

CCNode* CCNodeLoader::createCCNode(CCNode* parent, CCBReader* reader) {
    (void)parent;
    (void)reader;
    return CCNode::create();
}

// Only logs: an unknown property name never fails the read, and its value has already been
// consumed by the time a handler gets here.
void CCNodeLoader::unexpectedProperty(const char* propertyName) {
    CCLog(kLogError, "Unexpected property: '%s'!\n", propertyName);
}

// The block starts with two counts, regular then extra, followed by that many records. Each record
// holds a type, a cached name, a platform byte and a value whose length depends on the type.
void CCNodeLoader::parseProperties(CCNode* node, CCNode* parent, CCBReader* reader) {
    const unsigned int regular = static_cast<unsigned int>(reader->readInt(false));
    const unsigned int extra = static_cast<unsigned int>(reader->readInt(false));
    // Counts from a failed read are not used.
    if (reader->hasFailed()) return;
    // Each property takes at least three bytes; a count past the data is a
    // lie, refused before the loop.
    const unsigned long long total = static_cast<unsigned long long>(regular) + extra;
    // The sum is taken in 64 bits so two large counts cannot wrap into a small one that would pass
    // the check. For example, 0xFFFFFFFF plus 2 would wrap to 1 in 32 bits.
    if (total > 0xFFFFFFFFull || !reader->checkCount(static_cast<unsigned int>(total), "property count")) {
        // The reader is failed here only when checkCount has not already failed it.
        if (!reader->hasFailed()) reader->fail("property count past the data");
        return;
    }
    // Non-null only when the node is a placeholder for an embedded document; in that case the
    // placeholder's extras are routed to the embedded root below.
    CCBFile* ccbFile = dynamic_cast<CCBFile*>(node);

    for (unsigned int i = 0; i < total; ++i) {
        // Regular records come first: with 3 regular and 2 extra records, indices 3 and 4 are the
        // extras.
        const bool isExtra = i >= regular;
        const int type = reader->readInt(false);
        const std::string name = reader->readCachedString();
        const unsigned char platform = reader->readByte();
        // A failed header read stops the block before any value is read.
        if (reader->hasFailed()) return;
        // Only platform bytes 0 and 1 are applied. A record with any other byte still has its
        // value read, which keeps the stream in step, but its handle step is skipped.
        bool setProp = platform == 0 || platform == 1;
        CCNode* target = node;
        // The embedded document arrives with the placeholder's own
        // "ccbFile" property, a regular one, so before the extras.
        CCNode* embedded = ccbFile ? ccbFile->getCCBFileNode() : nullptr;

        if (embedded && isExtra) {
            // An embedding document overrides only what the embedded
            // document declared overridable.
            target = embedded;
            // An extra the embedded document did not list is still read from the stream but not
            // applied.
            setProp = setProp && ListHolds(ExtraList(embedded), name);
        } else if (!ccbFile && isExtra && node == reader->getAnimationManager()->getRootNode()) {
            CCArray* list = ExtraList(node);
            if (!list) {
                list = CCArray::create();
                node->setUserObject(list);
            }
            list->addObject(CCString::create(name));
        }

        if (type < 0 || type >= kCCBPropTypeCount) {
            CCLog(kLogError, "Unexpected property type: '%d'!\n", type);
            // Its value's length cannot be known: whatever follows would be
            // read from the wrong place.
            reader->failQuietly();
            return;
        }
        // The pointer stays valid for the whole record, because name lives until the end of this
        // iteration.
        const char* n = name.c_str();
        switch (type) {
            // Every case runs its parse step whether or not setProp holds, so the stream always
            // moves past the value. The handle step runs only when setProp holds and the read has
            // not failed.
            case kCCBPropTypePosition: {
                CCPoint v = parsePropTypePosition(target, parent, reader, n);
                if (setProp && !reader->hasFailed()) onHandlePropTypePosition(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypePoint: {
                CCPoint v = parsePropTypePoint(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypePoint(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypePointLock: {
                CCPoint v = parsePropTypePointLock(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypePointLock(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeSize: {
                CCSize v = parsePropTypeSize(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeSize(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeScaleLock: {
                float* v = parsePropTypeScaleLock(target, parent, reader, n);
                if (setProp && !reader->hasFailed()) onHandlePropTypeScaleLock(target, parent, n, v, reader);
                // Arrays returned by parse steps are owned here and freed after the handle step,
                // so a handler that keeps values must copy them.
                delete[] v;
                break;
            }
            case kCCBPropTypeFloat: {
                float v = parsePropTypeFloat(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeFloat(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeDegrees: {
                float v = parsePropTypeDegrees(target, parent, reader, n);
                if (setProp && !reader->hasFailed()) onHandlePropTypeDegrees(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeFloatScale: {
                float v = parsePropTypeFloatScale(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeFloatScale(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeInteger: {
                int v = parsePropTypeInteger(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeInteger(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeIntegerLabeled: {
                int v = parsePropTypeIntegerLabeled(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeIntegerLabeled(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeFloatVar: {
                float* v = parsePropTypeFloatVar(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeFloatVar(target, parent, n, v, reader);
                delete[] v;
                break;
            }
            case kCCBPropTypeCheck: {
                bool v = parsePropTypeCheck(target, parent, reader, n);
                if (setProp && !reader->hasFailed()) onHandlePropTypeCheck(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeSpriteFrame: {
                CCSpriteFrame* v = parsePropTypeSpriteFrame(target, parent, reader, n);
                if (setProp && !reader->hasFailed()) onHandlePropTypeSpriteFrame(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeAnimation: {
                CCAnimation* v = parsePropTypeAnimation(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeAnimation(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeTexture: {
                CCTexture2D* v = parsePropTypeTexture(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeTexture(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeByte: {
                unsigned char v = parsePropTypeByte(target, parent, reader, n);
                if (setProp && !reader->hasFailed()) onHandlePropTypeByte(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeColor3: {
                ccColor3B v = parsePropTypeColor3(target, parent, reader, n);
                if (setProp && !reader->hasFailed()) onHandlePropTypeColor3(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeColor4FVar: {
                ccColor4F* v = parsePropTypeColor4FVar(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeColor4FVar(target, parent, n, v, reader);
                delete[] v;
                break;
            }
            case kCCBPropTypeFlip: {
                bool* v = parsePropTypeFlip(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeFlip(target, parent, n, v, reader);
                delete[] v;
                break;
            }
            case kCCBPropTypeBlendFunc: {
                ccBlendFunc v = parsePropTypeBlendFunc(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeBlendFunc(target, parent, n, v, reader);
                break;
            }
            case kCCBPropTypeFntFile: {
                // A font file is a file under the root like an image: a name
                // that climbs out of it is logged and not applied.
                const std::string file = parsePropTypeFntFile(target, parent, reader);
                // The root path is joined before the check, but isSafeName is applied to the bare
                // name read from the stream.
                const std::string v = reader->getCCBRootPath() + file;
                if (setProp && !reader->hasFailed() && CCBReader::isSafeName(file))
                    onHandlePropTypeFntFile(target, parent, n, v.c_str(), reader);
                break;
            }
            case kCCBPropTypeFontTTF: {
                std::string v = parsePropTypeFontTTF(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeFontTTF(target, parent, n, v.c_str(), reader);
                break;
            }
            case kCCBPropTypeString: {
                std::string v = parsePropTypeString(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeString(target, parent, n, v.c_str(), reader);
                break;
            }
            case kCCBPropTypeText: {
                std::string v = parsePropTypeText(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeText(target, parent, n, v.c_str(), reader);
                break;
            }
            case kCCBPropTypeBlock: {
                BlockData* v = parsePropTypeBlock(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeBlock(target, parent, n, v, reader);
                // Block data is owned here as well and deleted after use; the menu item handler
                // copies the target and handler out of it.
                delete v;
                break;
            }
            case kCCBPropTypeBlockCCControl: {
                BlockCCControlData* v = parsePropTypeBlockCCControl(target, parent, reader);
                // Unlike the menu block, a null control block is never passed to its handler.
                if (setProp && v && !reader->hasFailed())
                    onHandlePropTypeBlockCCControl(target, parent, n, v, reader);
                delete v;
                break;
            }
            case kCCBPropTypeCCBFile: {
                CCNode* v = parsePropTypeCCBFile(target, parent, reader);
                if (setProp && !reader->hasFailed()) onHandlePropTypeCCBFile(target, parent, n, v, reader);
                break;
            }
            default: break;
        }
        // A failed value read ends the block; anything applied before the failure stays on the
        // node.
        if (reader->hasFailed()) return;
    }
}

// ----- parse steps

CCPoint CCNodeLoader::parsePropTypePosition(CCNode* node, CCNode* parent, CCBReader* reader, const char* name) {
    // Reads two floats and then a position type from the stream, in that order.
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    const int type = reader->readInt(false);
    // Positions are relative to the parent, so the parent's container size is used, not the
    // node's.
    const CCSize container = reader->getAnimationManager()->getContainerSize(parent);
    const CCPoint pt = getAbsolutePosition(CCPoint(x, y), type, container, name);
    // Set here, not by the handle step: a position moves the node even when
    // its platform byte keeps it from being applied.
    node->setPosition(pt);
    if (IsAnimated(reader, name)) {
        // The base value stores the raw x, y and type rather than the resolved point.
        CCArray* base = CCArray::create(CCBValue::create(x), CCBValue::create(y), CCBValue::create(type));
        reader->getAnimationManager()->setBaseValue(base, node, name);
    }
    return pt;
}

// Two floats, returned with no container or resolution conversion.
CCPoint CCNodeLoader::parsePropTypePoint(CCNode*, CCNode*, CCBReader* reader) {
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return CCPoint(x, y);
}

// Read the same way as a plain point, with no conversion.
CCPoint CCNodeLoader::parsePropTypePointLock(CCNode*, CCNode*, CCBReader* reader) {
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return CCPoint(x, y);
}

// Reads width, height and type, then resolves them through ConvertSize against the parent's
// container.
CCSize CCNodeLoader::parsePropTypeSize(CCNode*, CCNode* parent, CCBReader* reader) {
    const float w = reader->readFloat();
    const float h = reader->readFloat();
    const int type = reader->readInt(false);
    return ConvertSize(w, h, type, reader->getAnimationManager()->getContainerSize(parent));
}

// Scales the node at once through setRelativeScale and also returns the scaled pair in a new
// array, which parseProperties frees. Example: (1.5, 1.5) with type 1 and a resolution scale of 2
// returns (3, 3).
float* CCNodeLoader::parsePropTypeScaleLock(CCNode* node, CCNode*, CCBReader* reader, const char* name) {
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    const int type = reader->readInt(false);
    setRelativeScale(node, x, y, type, name);
    if (IsAnimated(reader, name)) {
        CCArray* base = CCArray::create(CCBValue::create(x), CCBValue::create(y), CCBValue::create(type));
        reader->getAnimationManager()->setBaseValue(base, node, name);
    }
    float* scale = new float[2];
    const float s = type == 1 ? CCBReader::getResolutionScale() : 1.0f;
    scale[0] = x * s;
    scale[1] = y * s;
    return scale;
}

float CCNodeLoader::parsePropTypeFloat(CCNode*, CCNode*, CCBReader* reader) { return reader->readFloat(); }

// The base value for animation is the angle exactly as read.
float CCNodeLoader::parsePropTypeDegrees(CCNode* node, CCNode*, CCBReader* reader, const char* name) {
    const float degrees = reader->readFloat();
    if (IsAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(CCBValue::create(degrees), node, name);
    return degrees;
}

// Only type 1 multiplies the value by the resolution scale. Example: 10 with type 1 at a scale of
// 2 gives 20, and 10 with type 0 stays 10.
float CCNodeLoader::parsePropTypeFloatScale(CCNode*, CCNode*, CCBReader* reader) {
    float f = reader->readFloat();
    const int type = reader->readInt(false);
    if (type == 1) f *= CCBReader::getResolutionScale();
    return f;
}

// Plain integers are read with readInt(true), unlike the counts, types, kinds and blend factors in
// this file, which are read with false.
int CCNodeLoader::parsePropTypeInteger(CCNode*, CCNode*, CCBReader* reader) { return reader->readInt(true); }

int CCNodeLoader::parsePropTypeIntegerLabeled(CCNode*, CCNode*, CCBReader* reader) { return reader->readInt(true); }

// Returns a new two-element array of the floats in stream order; parseProperties frees it.
float* CCNodeLoader::parsePropTypeFloatVar(CCNode*, CCNode*, CCBReader* reader) {
    float* v = new float[2];
    v[0] = reader->readFloat();
    v[1] = reader->readFloat();
    return v;
}

// The flag is recorded as the base value only when the name is animated.
bool CCNodeLoader::parsePropTypeCheck(CCNode* node, CCNode*, CCBReader* reader, const char* name) {
    const bool flag = reader->readBool();
    if (IsAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(CCBValue::create(flag), node, name);
    return flag;
}

// Both names are read before any test, so the stream advances even when the frame is not found.
CCSpriteFrame* CCNodeLoader::parsePropTypeSpriteFrame(CCNode* node, CCNode*, CCBReader* reader, const char* name) {
    const std::string sheet = reader->readCachedString();
    const std::string frameName = reader->readCachedString();
    if (reader->hasFailed()) return nullptr;
    CCSpriteFrame* frame = nullptr;
    if (!frameName.empty()) {
        // An empty sheet name means the frame is a whole image: the image under the root path is
        // loaded and a frame covering its full size is made. A refused name or an image that does
        // not load gives null.
        if (sheet.empty()) {
            if (CCBReader::isSafeName(frameName)) {
                const std::string path = reader->getCCBRootPath() + frameName;
                if (CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(path.c_str())) {
                    const CCSize size = texture->getContentSize();
                    frame = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, size.width, size.height));
                }
            }
        } else if (CCBReader::isSafeName(sheet)) {
            const std::string path = reader->getCCBRootPath() + sheet;
            std::set<std::string>& loaded = reader->getLoadedSpriteSheet();
            // Each sheet is added to the shared frame cache once per read, tracked by its full
            // path in the reader's set, and then the frame is looked up by its name alone.
            if (loaded.count(path) == 0) {
                CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(path.c_str());
                loaded.insert(path);
            }
            frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frameName.c_str());
        }
    }
    if (IsAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(frame, node, name);
    return frame;
}

// The root path is joined before cutting, so only the last component of the stored file name
// reaches the cache.
CCAnimation* CCNodeLoader::parsePropTypeAnimation(CCNode*, CCNode*, CCBReader* reader) {
    std::string file = reader->getCCBRootPath() + reader->readCachedString();
    std::string name = reader->readCachedString();
    if (reader->hasFailed()) return nullptr;
    // Both cut to their last component: the cache knows lists by file name.
    file = CCBReader::lastPathComponent(file);
    name = CCBReader::lastPathComponent(name);
    // An empty animation name gives null without touching the cache. An empty file name skips
    // loading and looks only among animations already cached.
    if (name.empty()) return nullptr;
    CCAnimationCache* cache = CCAnimationCache::sharedAnimationCache();
    if (!file.empty()) cache->addAnimationsWithFile(file.c_str());
    return cache->animationByName(name.c_str());
}

// A failed read or a name refused by isSafeName gives null. Otherwise the image under the root
// path goes through the shared texture cache.
CCTexture2D* CCNodeLoader::parsePropTypeTexture(CCNode*, CCNode*, CCBReader* reader) {
    const std::string file = reader->readCachedString();
    if (reader->hasFailed() || !CCBReader::isSafeName(file)) return nullptr;
    const std::string path = reader->getCCBRootPath() + file;
    if (path.empty()) return nullptr;
    return CCTextureCache::sharedTextureCache()->addImage(path.c_str());
}

unsigned char CCNodeLoader::parsePropTypeByte(CCNode* node, CCNode*, CCBReader* reader, const char* name) {
    const unsigned char b = reader->readByte();
    if (IsAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(CCBValue::create(b), node, name);
    return b;
}

// Three bytes in red, green, blue order. When the name is animated, the base value is the colour
// wrapped by ccColor3BWapper.
ccColor3B CCNodeLoader::parsePropTypeColor3(CCNode* node, CCNode*, CCBReader* reader, const char* name) {
    ccColor3B c;
    c.r = reader->readByte();
    c.g = reader->readByte();
    c.b = reader->readByte();
    if (IsAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(ccColor3BWapper::create(c), node, name);
    return c;
}

// Two colours of four floats each, eight floats in all, read in r, g, b, a order into a new array
// that parseProperties frees.
ccColor4F* CCNodeLoader::parsePropTypeColor4FVar(CCNode*, CCNode*, CCBReader* reader) {
    ccColor4F* v = new ccColor4F[2];
    for (int i = 0; i < 2; ++i) {
        v[i].r = reader->readFloat();
        v[i].g = reader->readFloat();
        v[i].b = reader->readFloat();
        v[i].a = reader->readFloat();
    }
    return v;
}

// Two flags in stream order, returned in a new array that parseProperties frees.
bool* CCNodeLoader::parsePropTypeFlip(CCNode*, CCNode*, CCBReader* reader) {
    bool* v = new bool[2];
    v[0] = reader->readBool();
    v[1] = reader->readBool();
    return v;
}

// Source factor first, then destination, each read as an integer.
ccBlendFunc CCNodeLoader::parsePropTypeBlendFunc(CCNode*, CCNode*, CCBReader* reader) {
    ccBlendFunc f;
    f.src = static_cast<unsigned int>(reader->readInt(false));
    f.dst = static_cast<unsigned int>(reader->readInt(false));
    return f;
}

// Returns the bare name; parseProperties joins the root path and checks the name before applying
// it.
std::string CCNodeLoader::parsePropTypeFntFile(CCNode*, CCNode*, CCBReader* reader) {
    return reader->readCachedString();
}

std::string CCNodeLoader::parsePropTypeString(CCNode*, CCNode*, CCBReader* reader) {
    return reader->readCachedString();
}

std::string CCNodeLoader::parsePropTypeText(CCNode*, CCNode*, CCBReader* reader) {
    return reader->readCachedString();
}

std::string CCNodeLoader::parsePropTypeFontTTF(CCNode*, CCNode*, CCBReader* reader) {
    return reader->readCachedString();
}

namespace {

// A callback's target: the document's root (kind 1) or its owner (kind 2).
// A script-driven document only records the node and name for its script and
// resolves nothing here.
CCObject* CallbackTarget(CCNode* node, CCBReader* reader, const std::string& selector, int kind) {
    // A script-driven read only queues the node and selector name on the document list (kind 1) or
    // the owner list (any other kind), and returns null so no handler is resolved here.
    if (reader->isJSControlled()) {
        if (kind == 1) {
            reader->addDocumentCallbackNode(node);
            reader->addDocumentCallbackName(selector);
        } else {
            reader->addOwnerCallbackNode(node);
            reader->addOwnerCallbackName(selector);
        }
        return nullptr;
    }
    CCObject* target = kind == 1 ? reader->getAnimationManager()->getRootNode()
                                 : kind == 2 ? reader->getOwner() : nullptr;
    // A kind other than 1 or 2 gives a null target, and so does an empty selector, whatever the
    // kind.
    return selector.empty() ? nullptr : target;
}

}  // namespace

// Kind 0 means no callback. The target resolves the selector itself when it is a selector
// resolver, and the reader's resolver is asked only if that gives nothing. The returned data is
// deleted by parseProperties.
BlockData* CCNodeLoader::parsePropTypeBlock(CCNode* node, CCNode*, CCBReader* reader) {
    const std::string selector = reader->readCachedString();
    const int kind = reader->readInt(false);
    if (reader->hasFailed() || kind == 0) return nullptr;
    CCObject* target = CallbackTarget(node, reader, selector, kind);
    if (!target) return nullptr;
    SEL_CCBMenuHandler handler = nullptr;
    if (auto* own = dynamic_cast<CCBSelectorResolver*>(target))
        handler = own->resolveMenuItemSelector(target, selector.c_str());
    if (!handler && reader->getCCBSelectorResolver())
        handler = reader->getCCBSelectorResolver()->resolveMenuItemSelector(target, selector.c_str());
    if (!handler) return nullptr;
    return new BlockData{handler, target};
}

// Resolved the same way as the menu block. The event mask is read before the failure and kind
// checks, so all three fields are always consumed.
BlockCCControlData* CCNodeLoader::parsePropTypeBlockCCControl(CCNode* node, CCNode*, CCBReader* reader) {
    const std::string selector = reader->readCachedString();
    const int kind = reader->readInt(false);
    const unsigned int events = static_cast<unsigned int>(reader->readInt(false));
    if (reader->hasFailed() || kind == 0) return nullptr;
    CCObject* target = CallbackTarget(node, reader, selector, kind);
    if (!target) return nullptr;
    SEL_CCBControlHandler handler = nullptr;
    if (auto* own = dynamic_cast<CCBSelectorResolver*>(target))
        handler = own->resolveControlSelector(target, selector.c_str());
    if (!handler && reader->getCCBSelectorResolver())
        handler = reader->getCCBSelectorResolver()->resolveControlSelector(target, selector.c_str());
    if (!handler) return nullptr;
    return new BlockCCControlData{handler, target, events};
}

// The sub-document path is the root path joined with the name, passed through deletePathExtension,
// with .ccbi appended. A failed read or a refused name gives null without reading any file.
CCNode* CCNodeLoader::parsePropTypeCCBFile(CCNode*, CCNode* parent, CCBReader* reader) {
    const std::string name = reader->readCachedString();
    if (reader->hasFailed()) return nullptr;
    if (!CCBReader::isSafeName(name)) return nullptr;
    const std::string path = CCBReader::deletePathExtension(reader->getCCBRootPath() + name) + ".ccbi";
    return reader->readSubFile(path, parent);
}

// ----- handle steps of every node

void CCNodeLoader::onHandlePropTypePosition(CCNode* node, CCNode*, const char* name, CCPoint v, CCBReader*) {
    // For "position" this repeats what parsePropTypePosition already set on the node.
    if (std::strcmp(name, "position") == 0) node->setPosition(v);
    else unexpectedProperty(name);
}

// A plain point is accepted only as the anchor point; a subclass handles any other point name
// before falling back here.
void CCNodeLoader::onHandlePropTypePoint(CCNode* node, CCNode*, const char* name, CCPoint v, CCBReader*) {
    if (std::strcmp(name, "anchorPoint") == 0) node->setAnchorPoint(v);
    else unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypePointLock(CCNode*, CCNode*, const char* name, CCPoint, CCBReader*) {
    // The base loader has no point lock property, so every name that reaches here is logged.
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeSize(CCNode* node, CCNode*, const char* name, CCSize v, CCBReader*) {
    // The size has already been resolved against the parent's container by ConvertSize.
    if (std::strcmp(name, "contentSize") == 0) node->setContentSize(v);
    else unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeScaleLock(CCNode* node, CCNode*, const char* name, float* v, CCBReader*) {
    // The pair is already scaled by the parse step, which also set the node's scale, so this
    // repeats it.
    if (std::strcmp(name, "scale") == 0) {
        node->setScaleX(v[0]);
        node->setScaleY(v[1]);
    } else {
        unexpectedProperty(name);
    }
}

void CCNodeLoader::onHandlePropTypeFloat(CCNode*, CCNode*, const char* name, float, CCBReader*) {
    // The base loader takes no plain float. Every name that reaches here is logged as unexpected,
    // as in each handler below that only logs.
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeDegrees(CCNode* node, CCNode*, const char* name, float v, CCBReader*) {
    // The angle is applied exactly as read, in degrees.
    if (std::strcmp(name, "rotation") == 0) node->setRotation(v);
    else unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeFloatScale(CCNode*, CCNode*, const char* name, float, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeInteger(CCNode* node, CCNode*, const char* name, int v, CCBReader*) {
    // The tag is the only integer the base loader accepts.
    if (std::strcmp(name, "tag") == 0) node->setTag(v);
    else unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeIntegerLabeled(CCNode*, CCNode*, const char* name, int, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeFloatVar(CCNode*, CCNode*, const char* name, float*, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeCheck(CCNode* node, CCNode*, const char* name, bool v, CCBReader*) {
    // Only these two switches belong to every node. Layer and menu item loaders handle their own
    // switches first and send the rest here.
    if (std::strcmp(name, "visible") == 0) node->setVisible(v);
    else if (std::strcmp(name, "ignoreAnchorPointForPosition") == 0) node->ignoreAnchorPointForPosition(v);
    else unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeSpriteFrame(CCNode*, CCNode*, const char* name, CCSpriteFrame*, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeAnimation(CCNode*, CCNode*, const char* name, CCAnimation*, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeTexture(CCNode*, CCNode*, const char* name, CCTexture2D*, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeByte(CCNode*, CCNode*, const char* name, unsigned char, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeColor3(CCNode*, CCNode*, const char* name, ccColor3B, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeColor4FVar(CCNode*, CCNode*, const char* name, ccColor4F*, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeFlip(CCNode*, CCNode*, const char* name, bool*, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeBlendFunc(CCNode*, CCNode*, const char* name, ccBlendFunc, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeFntFile(CCNode*, CCNode*, const char* name, const char*, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeString(CCNode*, CCNode*, const char* name, const char*, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeText(CCNode*, CCNode*, const char* name, const char*, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeFontTTF(CCNode*, CCNode*, const char* name, const char*, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeBlock(CCNode*, CCNode*, const char* name, BlockData*, CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeBlockCCControl(CCNode*, CCNode*, const char* name, BlockCCControlData*,
                                                  CCBReader*) {
    unexpectedProperty(name);
}

void CCNodeLoader::onHandlePropTypeCCBFile(CCNode*, CCNode*, const char* name, CCNode*, CCBReader*) {
    // The sub-document node read by the parse step is not attached here; only the name is logged.
    unexpectedProperty(name);
}

}  // namespace extension
}  // namespace kite
