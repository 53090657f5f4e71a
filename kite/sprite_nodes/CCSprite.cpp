/*
 * Implements the sprite node: its creation helpers, init that resets colour, blend and quad state,
 * and binding to a file through the csprite manager's asynchronous load. Geometry flows one way: a
 * texture rectangle at a resource scale sets the content size, then layoutTextureRect derives the
 * offset and the UVs. From there an unbatched sprite writes its corners at once, while a batched
 * one is marked dirty. For batched sprites the batch node calls updateTransform, which writes the
 * transformed and optionally clipped quad into the atlas. Every change to the quad bumps
 * m_uDataID.
 */
#include "kite/sprite_nodes/CCSprite.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCArray.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCAnimationCache.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "kite/textures/CCTextureAtlas.h"

namespace kite {

namespace {

// Looks the program up by key in the shared shader cache; used for the plain, gray and red
// programs.
CCGLProgram* Program(const char* key) { return CCShaderCache::sharedShaderCache()->programForKey(key); }

// The engine assertion with the condition's text as given: logs and
// answers the condition.
bool Check(bool ok, const char* condition, const char* message) {
    // Only logs on failure. Some callers stop on the result, while others log and go on.
    if (!ok) CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
    return ok;
}

// Converts point values to texture pixels in setTextureCoords and displayFrame.
float ContentScale() { return CCDirector::sharedDirector()->getContentScaleFactor(); }

// Width or height of the texture rectangle as shown: over the resource
// scale, in double.
float Shown(float side, double resScale) { return static_cast<float>(side / resScale); }

// A failed init deletes the object and yields null; a successful one is autoreleased, so the
// caller does not own it.
template <class T>
T* Autoreleased(T* made, bool ok) {
    if (!ok) {
        delete made;
        return nullptr;
    }
    made->autorelease();
    return made;
}

}  // namespace

// Rounds up, except that a value less than 0.0001 above an integer stays on that integer, which
// absorbs float error: 10.00005 gives 10, 10.0 gives 10 and 10.3 gives 11.
float CCSprite::Snap(float v) { return static_cast<float>(std::ceil(static_cast<double>(v - 0.0001f))); }

CCSprite::CCSprite() { setAnchorPoint(CCPoint(0.5f, 0.5f)); }

// The load is dropped first, so the manager gets its resource back. The sprite then leaves
// whichever batch or mark batch holds it, and releases the texture setTexture retained.
CCSprite::~CCSprite() {
    dropFileLoad();
    if (m_pobBatchNode) m_pobBatchNode->removeSpriteFromAtlas(this);
    if (m_pobMarkBatchNode) m_pobMarkBatchNode->removeMarkChild(this);
    if (m_pobTexture) m_pobTexture->release();
}

// ------------------------------------------------------------ creation

CCSprite* CCSprite::create() {
    // Every create below works the same way: the init result decides between an autoreleased
    // sprite and a deleted one.
    CCSprite* sprite = new CCSprite();
    return Autoreleased(sprite, sprite->init());
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture) {
    CCSprite* sprite = new CCSprite();
    return Autoreleased(sprite, sprite->initWithTexture(texture));
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture, const CCRect& rect) {
    CCSprite* sprite = new CCSprite();
    return Autoreleased(sprite, sprite->initWithTexture(texture, rect));
}

CCSprite* CCSprite::create(const char* file) {
    CCSprite* sprite = new CCSprite();
    return Autoreleased(sprite, sprite->initWithFile(file));
}

CCSprite* CCSprite::create(const char* file, const CCRect& rect) {
    CCSprite* sprite = new CCSprite();
    return Autoreleased(sprite, sprite->initWithFile(file, rect));
}

CCSprite* CCSprite::createWithSpriteFrame(CCSpriteFrame* frame) {
    // A null frame is reported before anything is allocated.
    if (!Check(frame != nullptr, "pSpriteFrame != NULL", "")) return nullptr;
    CCSprite* sprite = new CCSprite();
    return Autoreleased(sprite, sprite->initWithSpriteFrame(frame));
}

CCSprite* CCSprite::createWithSpriteFrameName(const char* name) {
    // An unknown name or a null one logs here, and the null frame is then reported again by
    // createWithSpriteFrame.
    CCSpriteFrame* frame = name ? CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name) : nullptr;
    if (!frame) CCLog(kLogError, "CCSprite: no sprite frame named %s", name ? name : "(null)");
    return createWithSpriteFrame(frame);
}

// ------------------------------------------------------------ initialisation

bool CCSprite::init() { return initWithTexture(nullptr, CCRectZero); }

// Without a texture the rectangle has zero size.
bool CCSprite::initWithTexture(CCTexture2D* texture) {
    CCRect rect;
    if (texture) rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect) {
    return initWithTexture(texture, rect, false);
}

// The scale is set before init, because setTextureRect divides the content size by it.
bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated, double resScale) {
    setResScale(resScale);
    return initWithTexture(texture, rect, rotated);
}

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated) {
    // Taken out of its batch atlas before the quad below is zeroed.
    if (m_pobBatchNode) m_pobBatchNode->removeSpriteFromAtlas(this);
    // A program set earlier (a tint) stays.
    if (!getShaderProgram()) setShaderProgram(Program(kCCShader_PositionTextureColor));
    m_bRecursiveDirty = false;
    setDirty(false);
    m_bOpacityModifyRGB = true;
    m_sColor = m_sColorUnmodified = ccWHITE;
    // The premultiplied blend is the default; setTexture replaces it through updateBlendFunc when
    // the texture changes.
    m_sBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    m_bFlipX = m_bFlipY = false;
    m_obOffsetPosition = CCPointZero;
    m_bHasChildren = false;

    // Zeroes vertices and UVs. Clearing m_bUVsCut makes the next clip take these coordinates as
    // the uncut ones.
    std::memset(&m_sQuad, 0, sizeof m_sQuad);
    m_bUVsCut = false;
    ++m_uDataID;
    const ccColor4B white = {255, 255, 255, 255};
    m_sQuad.tl.colors = m_sQuad.bl.colors = m_sQuad.tr.colors = m_sQuad.br.colors = white;

    // The texture must be set before the rectangle, because setTextureCoords reads its pixel size.
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    updateColor();
    // A parked sprite joins its batch node once it has a texture.
    if (m_pobMarkBatchNode) m_pobMarkBatchNode->appendChild(this);
    return true;
}

bool CCSprite::initWithSpriteFrame(CCSpriteFrame* frame) {
    if (!Check(frame != nullptr, "pSpriteFrame != NULL", "")) return false;
    // init's result is returned. setDisplayFrame then applies the frame's offset, flip and
    // resource scale on top of it.
    const bool ok = initWithTexture(frame->getTexture(), frame->getRect());
    setDisplayFrame(frame);
    return ok;
}

bool CCSprite::initWithSpriteFrameName(const char* name) {
    if (!Check(name != nullptr, "pszSpriteFrameName != NULL", "")) return false;
    // An unknown name yields a null frame, which initWithSpriteFrame reports and fails on.
    return initWithSpriteFrame(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name));
}

// ------------------------------------------------------------ file binding

bool CCSprite::initWithFile(const char* file) {
    // Only logged here; the overload below checks again and returns false.
    Check(file != nullptr, "pszFilename != NULL", "Invalid filename for sprite");
    return initWithFile(file, CCRectZero);
}

bool CCSprite::initWithFile(const char* file, const CCRect& rect) {
    (void)rect;
    if (!Check(file != nullptr, "pszFilename != NULL", "")) return false;
    // Only the latest load may complete: the earlier one is called off and
    // its resource given back.
    dropFileLoad();
    m_strFileName = file;
    startFileLoad();
    // The sprite stays empty until the load completes, and true is returned while the load is
    // still pending.
    initWithTexture(nullptr);
    return true;
}

void CCSprite::startFileLoad() {
    ResObj* resource = nullptr;
    // Kept so that dropFileLoad can confirm the same manager still exists before it cancels or
    // releases.
    m_pResManager = CCResCspriteManager::sharedCCResCspriteManger();
    // The listener retains the sprite, so the sprite stays alive while the request can still call
    // it.
    m_uLoadRequestId = m_pResManager->AsyncLoad(m_strFileName, new CCSpriteListner(this), &resource,
                                                CCResCspriteManager::kSpritePriority, 0xFFFFFFFFu, false);
    m_pResCsprite = resource;
    // Balanced by the release in dropFileLoad.
    if (m_pResCsprite) m_pResCsprite->retain();
    m_bLoading = true;
}

void CCSprite::cleanup() {
    // Only a load still in progress is called off and flagged to start again at the next onEnter;
    // a finished load is kept.
    if (m_bLoading) {
        dropFileLoad();
        m_bReloadOnEnter = true;
    }
    CCSpriteBase::cleanup();
}

void CCSprite::onEnter() {
    CCSpriteBase::onEnter();
    // The file name is still set, so the load restarts from it.
    if (!m_bReloadOnEnter) return;
    m_bReloadOnEnter = false;
    startFileLoad();
}

void CCSprite::dropFileLoad() {
    // The manager destroys its resources when it goes: a sprite that
    // outlives it has nothing left to cancel or give back.
    const bool managerLives = m_pResManager && m_pResManager == CCResCspriteManager::existingManager();
    // Only a request still in flight needs cancelling.
    if (m_bLoading && managerLives) m_pResManager->CancelAsyncLoad(m_strFileName, m_uLoadRequestId);
    m_bLoading = false;
    m_bReloadOnEnter = false;
    m_uLoadRequestId = 0;
    if (m_pResCsprite && managerLives) m_pResCsprite->release();
    m_pResCsprite = nullptr;
    m_pResManager = nullptr;
}

void CCSprite::_OnResLoaded() {
    // Cleared first, so a later cleanup does not restart a load that has already finished.
    m_bLoading = false;
    m_uLoadRequestId = 0;
    CCResCsprite* csprite = dynamic_cast<CCResCsprite*>(m_pResCsprite);
    // IsOk means loaded for a whole-file resource and not failed for a partial one.
    if (!csprite || !csprite->IsOk()) return;  // failed: the sprite stays empty
    CCTexture2D* texture = csprite->GetFirstTexture2D();
    if (!texture) {
        CCLog(kLogWarning, "CCSprite: %s loaded without a texture; the sprite stays empty", m_strFileName.c_str());
        return;
    }
    const CCSize size = texture->getContentSize();
    // Shows the full texture at the sprite's own resource scale, not the resource's.
    initWithTexture(texture, CCRect(0, 0, size.width, size.height));
}

CCSpriteListner::CCSpriteListner(CCSprite* sprite) : m_pSprite(sprite) {
    // Released when the listener is destroyed, which ends the hold the load had on the sprite.
    if (m_pSprite) m_pSprite->retain();
}

CCSpriteListner::~CCSpriteListner() {
    if (m_pSprite) m_pSprite->release();
    m_pSprite = nullptr;
}

void CCSpriteListner::OnPreparedCompleted(ResObj* object) {
    (void)object;
    // The argument is ignored; the sprite reads the resource it retained in startFileLoad.
    if (m_pSprite) m_pSprite->_OnResLoaded();
}

// ------------------------------------------------------------ texture

void CCSprite::setTexture(CCTextureBase* texture) {
    // A batched sprite shows the batch's texture, whatever it is given.
    if (m_pobBatchNode) {
        CCTextureBase* batchTexture = m_pobBatchNode->getTexture();
        // Compared by GL name. A null on either side counts as a mismatch, which is only logged;
        // m_pobTexture never changes here.
        Check(texture && batchTexture && texture->getName() == batchTexture->getName(),
              "! m_pobBatchNode || texture->getName() == m_pobBatchNode->getTexture()->getName()",
              "CCSprite: Batched sprites should use the same texture as the batchnode");
        return;
    }
    CCTexture2D* texture2D = dynamic_cast<CCTexture2D*>(texture);
    // A null texture clears the sprite; a texture that is no CCTexture2D is refused.
    if (texture && !KITE_ASSERT(texture2D != nullptr, "CCSprite: the texture is no CCTexture2D")) return;
    // The same texture again changes nothing, not even the blend function.
    if (texture2D == m_pobTexture) return;
    // The new texture is retained before the old one is released.
    if (texture2D) texture2D->retain();
    if (m_pobTexture) m_pobTexture->release();
    m_pobTexture = texture2D;
    updateBlendFunc();
}

void CCSprite::updateBlendFunc() {
    Check(!m_pobBatchNode, "! m_pobBatchNode",
          "CCSprite: updateBlendFunc doesn't work when the sprite is rendered using a CCSpriteSheet");
    // A premultiplied texture blends with GL_ONE and has opacity folded into RGB. A straight
    // texture, or none, uses source alpha and leaves RGB as given.
    if (m_pobTexture && m_pobTexture->hasPremultipliedAlpha()) {
        m_sBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(true);
    } else {
        m_sBlendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        setOpacityModifyRGB(false);
    }
}

// ------------------------------------------------------------ colour

void CCSprite::setColor(const ccColor3B& color) {
    m_sColor = m_sColorUnmodified = color;
    // For example, opacity 128 with red 200 gives 128*200/255 = 100.4, stored as 100.
    if (m_bOpacityModifyRGB) {
        const float opacity = static_cast<float>(m_nOpacity);
        m_sColor.r = static_cast<GLubyte>(opacity * color.r / 255);
        m_sColor.g = static_cast<GLubyte>(opacity * color.g / 255);
        m_sColor.b = static_cast<GLubyte>(opacity * color.b / 255);
    }
    updateColor();
}

void CCSprite::setOpacity(GLubyte opacity) {
    m_nOpacity = opacity;
    // Recomputed from the unmodified colour, so repeated opacity changes do not compound.
    if (m_bOpacityModifyRGB) setColor(m_sColorUnmodified);
    updateColor();
}

// Callers get back the colour they set, not the opacity-scaled one.
const ccColor3B& CCSprite::getColor() { return m_bOpacityModifyRGB ? m_sColorUnmodified : m_sColor; }

void CCSprite::updateColor() {
    const ccColor4B color = {m_sColor.r, m_sColor.g, m_sColor.b, m_nOpacity};
    m_sQuad.tl.colors = m_sQuad.bl.colors = m_sQuad.tr.colors = m_sQuad.br.colors = color;
    // An unbatched sprite's quad is read at draw time. A batched sprite with an atlas slot updates
    // it now; one without a slot waits for the batch.
    if (!m_pobBatchNode) return;
    if (m_uAtlasIndex != kNoAtlasIndex && m_pobTextureAtlas)
        m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
    else
        setDirty(true);
}

// ------------------------------------------------------------ geometry

void CCSprite::setResScale(double scale) {
    m_dResScale = scale;
    needUpdate();
}

void CCSprite::setTextureRect(const CCRect& rect) { setTextureRect(rect, false, rect.size); }

void CCSprite::setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize) {
    // The content size is the untrimmed size over the resource scale: 200x100 at scale 2 gives
    // 100x50.
    setContentSize(CCSize(Shown(untrimmedSize.width, m_dResScale), Shown(untrimmedSize.height, m_dResScale)));
    layoutTextureRect(rect, rotated);
}

void CCSprite::layoutTextureRect(const CCRect& rect, bool rotated) {
    // The rotation flag is set first, because setTextureCoords reads it.
    m_bRectRotated = rotated;
    setVertexRect(rect);
    setTextureCoords(rect);
    CCPoint relative = m_obUnflippedOffsetPositionFromCenter;
    // A flip mirrors the frame offset as well as the UVs.
    if (m_bFlipX) relative.x = -relative.x;
    if (m_bFlipY) relative.y = -relative.y;
    // Centres the trimmed rectangle in the content and shifts it by the offset. With content width
    // 100, rect width 80 at scale 1 and offset 0, x is 10; a flipped offset of 4 gives 6.
    m_obOffsetPosition.x =
        static_cast<float>(relative.x + (m_obContentSize.width - rect.size.width / m_dResScale) / 2);
    m_obOffsetPosition.y =
        static_cast<float>(relative.y + (m_obContentSize.height - rect.size.height / m_dResScale) / 2);
    // The batch node lays a batched sprite's corners out at its next draw.
    if (m_pobBatchNode)
        setDirty(true);
    else
        layoutCorners();
}

void CCSprite::layoutCorners() {
    const float x1 = m_obOffsetPosition.x;
    const float y1 = m_obOffsetPosition.y;
    // Corners span the rectangle over the resource scale from the offset, snapped to whole units
    // at z 0.
    const float x2 = x1 + Shown(m_obRect.size.width, m_dResScale);
    const float y2 = y1 + Shown(m_obRect.size.height, m_dResScale);
    m_sQuad.bl.vertices = {Snap(x1), Snap(y1), 0};
    m_sQuad.br.vertices = {Snap(x2), Snap(y1), 0};
    m_sQuad.tl.vertices = {Snap(x1), Snap(y2), 0};
    m_sQuad.tr.vertices = {Snap(x2), Snap(y2), 0};
    // Marks the quad as changed for whoever caches it by this id.
    ++m_uDataID;
}

//   not rotated                      rotated (stored turned a quarter)
//   tl (left, top)  tr (right, top)   tl (right, top)  tr (right, bottom)
//   bl (left, bot)  br (right, bot)   bl (left, top)   br (left, bottom)
// with left = x / W, right = (x + w) / W, top = y / H, bottom = (y + h) / H
// (w and h swapped when rotated). A flip swaps the pair it mirrors: x the
// left and right of a plain rectangle, the top and bottom of a rotated one.
void CCSprite::setTextureCoords(const CCRect& rect) {
    const float f = ContentScale();
    // The rectangle is in points; the content scale turns it into texture pixels. With a factor of
    // 2, x = 10 becomes pixel 20.
    const CCRect px(rect.origin.x * f, rect.origin.y * f, rect.size.width * f, rect.size.height * f);
    // A batched sprite takes its UVs from the atlas texture, not from its own.
    CCTextureBase* texture = m_pobBatchNode ? (m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : nullptr)
                                            : m_pobTexture;
    // With no texture, the UVs stay as they were, which is zero after init.
    if (!texture) return;
    const float w = static_cast<float>(texture->getPixelsWide());
    const float h = static_cast<float>(texture->getPixelsHigh());
    float left, right, top, bottom;
    if (m_bRectRotated) {
        left = px.origin.x / w;
        right = (px.origin.x + px.size.height) / w;
        top = px.origin.y / h;
        bottom = (px.origin.y + px.size.width) / h;
        if (m_bFlipX) std::swap(top, bottom);
        if (m_bFlipY) std::swap(left, right);
        m_sQuad.bl.texCoords = {left, top};
        m_sQuad.br.texCoords = {left, bottom};
        m_sQuad.tl.texCoords = {right, top};
        m_sQuad.tr.texCoords = {right, bottom};
    } else {
        // For example, rect (32, 0, 64, 32) in a 128x64 texture at factor 1 gives left 0.25, right
        // 0.75, top 0 and bottom 0.5.
        left = px.origin.x / w;
        right = (px.origin.x + px.size.width) / w;
        top = px.origin.y / h;
        bottom = (px.origin.y + px.size.height) / h;
        if (m_bFlipX) std::swap(left, right);
        if (m_bFlipY) std::swap(top, bottom);
        m_sQuad.bl.texCoords = {left, bottom};
        m_sQuad.br.texCoords = {right, bottom};
        m_sQuad.tl.texCoords = {left, top};
        m_sQuad.tr.texCoords = {right, top};
    }
    // These are new uncut coordinates, so the next clip saves them before cutting.
    m_bUVsCut = false;
    ++m_uDataID;
}

void CCSprite::setTextureUV(float left, float top, float right, float bottom) {
    // Taken as given, without flip, content scale or rotation; a later clip treats them as the
    // uncut coordinates.
    m_sQuad.tl.texCoords = {left, top};
    m_sQuad.bl.texCoords = {left, bottom};
    m_sQuad.tr.texCoords = {right, top};
    m_sQuad.br.texCoords = {right, bottom};
    m_bUVsCut = false;
    ++m_uDataID;
}

void CCSprite::setMaskTextureUV(float left, float top, float right, float bottom) {
    // Only the mask quad's coordinates change; init's memset and clipping never touch m_sMaskQuad.
    m_sMaskQuad.tl.texCoords = {left, top};
    m_sMaskQuad.bl.texCoords = {left, bottom};
    m_sMaskQuad.tr.texCoords = {right, top};
    m_sMaskQuad.br.texCoords = {right, bottom};
    ++m_uDataID;
}

void CCSprite::setFlipX(bool flip) {
    // Unchanged, nothing happens. Otherwise the layout is redone from the stored rectangle, so the
    // UVs and offset both mirror.
    if (flip == m_bFlipX) return;
    m_bFlipX = flip;
    layoutTextureRect(m_obRect, m_bRectRotated);
}

void CCSprite::setFlipY(bool flip) {
    if (flip == m_bFlipY) return;
    m_bFlipY = flip;
    layoutTextureRect(m_obRect, m_bRectRotated);
}

void CCSprite::setUnflippedOffsetPositionFromCenter(const CCPoint& offset) {
    // A change below 0.000001 is ignored and causes no layout.
    if (offset.equals(m_obUnflippedOffsetPositionFromCenter, 0.000001f)) return;
    m_obUnflippedOffsetPositionFromCenter = offset;
    layoutTextureRect(m_obRect, m_bRectRotated);
}

// ------------------------------------------------------------ frames

void CCSprite::setDisplayFrame(CCSpriteFrame* frame) {
    // A null frame empties the sprite.
    if (!frame) {
        setDisplayFrameToNull();
        return;
    }
    // Stored directly instead of through the setter, so only setTextureRect below lays the sprite
    // out.
    m_obUnflippedOffsetPositionFromCenter = frame->getOffset();
    CCTexture2D* texture = frame->getTexture();
    if (texture != m_pobTexture) setTexture(texture);
    // The frame's reversed flag replaces any flipX set earlier; flipY is left alone.
    m_bFlipX = frame->isReversed();
    // Set before setTextureRect, which divides the content size by it.
    setResScale(frame->getResScale());
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
    // Now that the sprite has a texture, a parked sprite joins its mark batch.
    if (m_pobMarkBatchNode) m_pobMarkBatchNode->appendChild(this);
    EnableManualBoneNextUpdate(true);
    // Child bones are positioned once, at the first frame shown.
    if (!m_bBonesInitialised) {
        UpdateAllChildBonePos();
        m_bBonesInitialised = true;
    }
}

void CCSprite::setDisplayFrameToNull() {
    // Opacity is kept across init, which resets the colour. The shader reset drops any gray or red
    // program.
    const GLubyte opacity = m_nOpacity;
    m_nOpacity = 255;
    setShaderProgram(Program(kCCShader_PositionTextureColor));
    // No mark batch node is told: an empty sprite cannot join it.
    CCSpriteBatchNode* mark = m_pobMarkBatchNode;
    // The mark batch is hidden during init so that initWithTexture's appendChild is skipped, then
    // restored.
    m_pobMarkBatchNode = nullptr;
    initWithTexture(nullptr, CCRectZero, false);
    m_pobMarkBatchNode = mark;
    setOpacity(opacity);
}

void CCSprite::setDisplayFrameWithAnimationName(const char* name, int index) {
    if (!Check(name != nullptr, "animationName",
               "CCSprite#setDisplayFrameWithAnimationName. animationName must not be NULL"))
        return;
    CCAnimation* animation = CCAnimationCache::sharedAnimationCache()->animationByName(name);
    if (!Check(animation != nullptr, "a", "CCSprite#setDisplayFrameWithAnimationName: Frame not found")) return;
    // A negative index yields no frame, and the check below reports it.
    CCAnimationFrame* frame = index >= 0 ? animation->getAnimFrameByIndex(static_cast<unsigned int>(index)) : nullptr;
    if (!Check(frame != nullptr, "frame", "CCSprite#setDisplayFrame. Invalid frame")) return;
    setDisplayFrame(frame->getSpriteFrame());
}

bool CCSprite::isFrameDisplayed(CCSpriteFrame* frame) {
    if (!frame) return false;
    CCTexture2D* texture = frame->getTexture();
    // Textures are compared by GL name when both exist; otherwise both must be null.
    const bool sameTexture = texture && m_pobTexture ? texture->getName() == m_pobTexture->getName()
                                                     : texture == m_pobTexture;
    // Flip and resource scale are not compared.
    return frame->getRect().equals(m_obRect) && sameTexture &&
           frame->getOffset().equals(m_obUnflippedOffsetPositionFromCenter, 0.000001f);
}

CCSpriteFrame* CCSprite::displayFrame() {
    // Converts the stored point rectangle, offset and size back to pixels. A new frame is built on
    // each call, and flip is not carried.
    const float f = ContentScale();
    const CCRect rect(m_obRect.origin.x * f, m_obRect.origin.y * f, m_obRect.size.width * f,
                      m_obRect.size.height * f);
    const CCPoint offset(m_obUnflippedOffsetPositionFromCenter.x * f, m_obUnflippedOffsetPositionFromCenter.y * f);
    const CCSize size(m_obContentSize.width * f, m_obContentSize.height * f);
    return CCSpriteFrame::createWithTexture(m_pobTexture, rect, m_bRectRotated, offset, size);
}

// ------------------------------------------------------------ drawing

void CCSprite::draw() {
    if (m_pobBatchNode) return;  // the batch node draws it
    // Skipped only when the quad's width and height are both at most 2; a 1x100 quad is still
    // drawn.
    if (m_sQuad.tr.vertices.x - m_sQuad.bl.vertices.x <= 2 && m_sQuad.tr.vertices.y - m_sQuad.bl.vertices.y <= 2)
        return;
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    // Reported and skipped: drawing on would use a program that is not there.
    if (!Check(getShaderProgram() != nullptr, "getShaderProgram()", "No shader program set for this node")) return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    // With no texture, texture 0 is bound.
    ccGLBindTexture2D(m_pobTexture ? m_pobTexture->getName() : 0);
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    // With VAO 0 bound, the attributes read straight from m_sQuad in client memory, each vertex
    // being one interleaved record.
    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(&m_sQuad);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV3F_C4B_T2F, colors));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, texCoords));
    // Draws the quad's four vertices in stored order as a triangle strip.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++g_uNumberOfDraws;
    ++g_uNumberOfChildDraws;
}

// ------------------------------------------------------------ node operations

CCObject* CCSprite::clone(CCObject* into) {
    // Copying into an object that is no sprite fails the assertion and yields null.
    CCSprite* copy = into ? dynamic_cast<CCSprite*>(into) : CCSprite::create();
    if (!KITE_ASSERT(copy != nullptr, "CCSprite::clone needs a sprite to copy into")) return nullptr;
    // Node properties are copied first. Any init below then resets the copy's colour, blend and
    // flip.
    CCNode::clone(copy);
    // A file-bound sprite shows its resource's first texture at once when
    // loaded, and loads the file again while it is loading.
    CCResCsprite* csprite = dynamic_cast<CCResCsprite*>(m_pResCsprite);
    // A loaded resource gives the copy its texture directly, so the copy is not bound to the file.
    if (csprite && csprite->IsOk()) {
        // Loaded without a texture, the copy stays as it was made or passed in.
        if (CCTexture2D* texture = csprite->GetFirstTexture2D()) {
            const CCSize size = texture->getContentSize();
            copy->initWithTexture(texture, CCRect(0, 0, size.width, size.height));
        }
        return copy;
    }
    // Not ok means still loading or failed; in either case the copy loads the file itself.
    if (!m_strFileName.empty()) {
        copy->initWithFile(m_strFileName.c_str());
        return copy;
    }
    // At this sprite's resource scale, so that the copy shows the same size.
    if (m_pobTexture) copy->initWithTexture(m_pobTexture, m_obRect, m_bRectRotated, m_dResScale);
    return copy;
}

// Gray, red and their undos only swap the program. Both undos install the plain program, so UnGray
// after ToRed also clears the red.
void CCSprite::ToGray() {
    CCNode::ToGray();
    setShaderProgram(Program(kCCShader_PositionGray));
}

void CCSprite::UnGray() {
    CCNode::UnGray();
    setShaderProgram(Program(kCCShader_PositionTextureColor));
}

void CCSprite::ToRed() {
    CCNode::ToRed();
    setShaderProgram(Program(kCCShader_PositionRed));
}

void CCSprite::UnRed() {
    CCNode::UnRed();
    setShaderProgram(Program(kCCShader_PositionTextureColor));
}

void CCSprite::SetRecuOpacity(unsigned char opacity) {
    CCNode::SetRecuOpacity(opacity);
    // The recursive opacity also applies to this sprite's own colour.
    setOpacity(opacity);
}

CCRect CCSprite::getMyRect() {
    // A custom box wins. Otherwise the box is the offset and content size in node space.
    if (m_bCustomBoundingBox) return m_obCustomBoundingBox;
    return CCRect(m_obOffsetPosition.x, m_obOffsetPosition.y, m_obContentSize.width, m_obContentSize.height);
}

void CCSprite::ReCalPosByBoneModeTop(CCPoint& out) {
    CCSpriteBase* sprite = dynamic_cast<CCSpriteBase*>(GetBoneParent());
    if (!sprite) return;
    const float w = sprite->getTextureRect().size.width;
    const float h = sprite->getTextureRect().size.height;
    const CCPoint& anchor = sprite->getAnchorPoint();
    const float oy = sprite->getUnflippedOffsetPositionFromCenter().y;
    // Centre of the parent's texture rect minus its anchor, plus the bone position. With width 100
    // and anchor 0.5, x is just the bone's x.
    out.x = static_cast<float>(static_cast<double>(w) / 2 - static_cast<double>(anchor.x) * w +
                               static_cast<double>(m_obBonePosition.x));
    // Measured from the parent's top edge and shifted by its offset. With height 80 and anchor
    // 0.5, y is 40 plus the bone's y plus the offset.
    out.y = h - anchor.y * h + m_obBonePosition.y + oy;
}

// ------------------------------------------------------------ batched setters

void CCSprite::markBatchDirty() {
    // Only batched sprites are marked. Once recursively dirty, further setters skip until
    // writeBatchQuad clears the flag.
    if (!m_pobBatchNode || m_bRecursiveDirty) return;
    m_bRecursiveDirty = true;
    setDirty(true);
    if (m_bHasChildren) setDirtyRecursively(true);
}

void CCSprite::setPosition(const CCPoint& position) {
    // Every transform setter below applies the base change and then marks the batch quad for
    // rewriting.
    CCNode::setPosition(position);
    markBatchDirty();
}

void CCSprite::setRotation(float rotation) {
    CCNode::setRotation(rotation);
    markBatchDirty();
}

void CCSprite::setRotationX(float rotation) {
    CCNode::setRotationX(rotation);
    markBatchDirty();
}

void CCSprite::setRotationY(float rotation) {
    CCNode::setRotationY(rotation);
    markBatchDirty();
}

void CCSprite::setSkewX(float skew) {
    CCNode::setSkewX(skew);
    markBatchDirty();
}

void CCSprite::setSkewY(float skew) {
    CCNode::setSkewY(skew);
    markBatchDirty();
}

void CCSprite::setScaleX(float scale) {
    CCNode::setScaleX(scale);
    markBatchDirty();
}

void CCSprite::setScaleY(float scale) {
    CCNode::setScaleY(scale);
    markBatchDirty();
}

void CCSprite::setScale(float scale) {
    CCNode::setScale(scale);
    markBatchDirty();
}

void CCSprite::setAnchorPoint(const CCPoint& point) {
    CCNode::setAnchorPoint(point);
    markBatchDirty();
}

void CCSprite::setVisible(bool visible) {
    CCNode::setVisible(visible);
    markBatchDirty();
}

void CCSprite::setVertexZ(float z) {
    // Stored directly and used as z in writeBatchQuad; unbatched corners always sit at z 0.
    m_fVertexZ = z;
    markBatchDirty();
}

void CCSprite::ignoreAnchorPointForPosition(bool ignore) {
    // Only logged; the change is applied anyway.
    Check(!m_pobBatchNode, "! m_pobBatchNode", "ignoreAnchorPointForPosition is invalid in CCSprite");
    CCNode::ignoreAnchorPointForPosition(ignore);
}

void CCSprite::setDirtyRecursively(bool dirty) {
    m_bRecursiveDirty = dirty;
    setDirty(dirty);
    // Only CCSprite children are walked.
    if (!m_bHasChildren || !m_pChildren) return;
    for (CCObject* object : *m_pChildren) {
        if (CCSprite* child = dynamic_cast<CCSprite*>(object)) child->setDirtyRecursively(true);
    }
}

void CCSprite::setDirtyRecursive() {
    setDirty(true);
    CCNode::setDirtyRecursive();
}

// ------------------------------------------------------------ children

void CCSprite::addChild(CCNode* child, int zOrder, int tag) {
    if (!Check(child != nullptr, "pChild != NULL", "Argument must be non-NULL")) return;
    if (m_pobBatchNode) {
        CCSprite* sprite = dynamic_cast<CCSprite*>(child);
        // A child that is no sprite is refused under a batch and never added to the node at all.
        if (!Check(sprite != nullptr, "pChildSprite",
                   "CCSprite only supports CCSprites as children when using CCSpriteBatchNode"))
            return;
        CCTextureBase* batchTexture = m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : nullptr;
        // A texture mismatch is only logged; the child still joins the batch.
        Check(sprite->getTexture() && batchTexture && sprite->getTexture()->getName() == batchTexture->getName(),
              "pChildSprite->getTexture()->getName() == m_pobTextureAtlas->getTexture()->getName()", "");
        m_pobBatchNode->appendChild(sprite);
        // The reorder flag is propagated so that the batch re-sorts.
        if (!m_bReorderChildDirty) setReorderChildDirtyRecursively();
    }
    CCNode::addChild(child, zOrder, tag);
    m_bHasChildren = true;
}

void CCSprite::reorderChild(CCNode* child, int zOrder) {
    if (!Check(child != nullptr, "pChild != NULL", "")) return;
    Check(m_pChildren && m_pChildren->containsObject(child), "m_pChildren->containsObject(pChild)", "");
    // Giving the same z again changes nothing.
    if (zOrder == child->getZOrder()) return;
    if (m_pobBatchNode && !m_bReorderChildDirty) {
        setReorderChildDirtyRecursively();
        // The batch is asked to reorder once, while the flag is being set.
        m_pobBatchNode->reorderBatch(true);
    }
    CCNode::reorderChild(child, zOrder);
}

void CCSprite::removeChild(CCNode* child, bool cleanup) {
    if (m_pobBatchNode) {
        // A sprite child leaves the atlas before the node removes it.
        if (CCSprite* sprite = dynamic_cast<CCSprite*>(child)) m_pobBatchNode->removeSpriteFromAtlas(sprite);
    }
    CCNode::removeChild(child, cleanup);
}

void CCSprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (m_pobBatchNode && m_pChildren) {
        for (CCObject* object : *m_pChildren) {
            if (CCSprite* sprite = dynamic_cast<CCSprite*>(object)) m_pobBatchNode->removeSpriteFromAtlas(sprite);
        }
    }
    // Before the removal: an exit handler may let this sprite go.
    m_bHasChildren = false;
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

void CCSprite::sortAllChildren() {
    if (!m_bReorderChildDirty) return;
    if (!m_pChildren) {
        // Without children there is nothing to sort, so only the flag is cleared.
        m_bReorderChildDirty = false;
        return;
    }
    CCNode::sortAllChildren();
    if (m_pobBatchNode) {
        // Under a batch each child sorts its own children too, since the batch draws the whole
        // tree.
        for (CCObject* object : *m_pChildren) static_cast<CCNode*>(object)->sortAllChildren();
    }
}

void CCSprite::setReorderChildDirtyRecursively() {
    // Stops at a sprite already flagged, which ends the walk up. The scene's priorities are marked
    // for refresh.
    if (m_bReorderChildDirty) return;
    m_bReorderChildDirty = true;
    if (CCScene* scene = CCDirector::sharedDirector()->getRunningScene()) scene->setPriorityDirty(true);
    // Climbs through sprite parents up to the batch node, which is not flagged.
    if (m_pParent && m_pParent != m_pobBatchNode) {
        if (CCSprite* parent = dynamic_cast<CCSprite*>(m_pParent)) parent->setReorderChildDirtyRecursively();
    }
}

// ------------------------------------------------------------ batch transform

// Hidden: the four corners at the origin. Otherwise the corners of the
// rectangle through the transform, clipped when the transform is
// axis-aligned at the node's own scale.
//
//    D ─────── C      A = (x1, y1), B = (x2, y1), C = (x2, y2), D = (x1, y2)
//    │  r  ┆   │      r = the clip rectangle ∩ (A, C - A); fl and fr are
//    A ─────── B      r's left and right as parts of A..B, fb and ft its
//                     bottom and top as parts of A..D.
void CCSprite::writeBatchQuad(bool hidden, const CCAffineTransform* toBatch) {
    if (hidden) {
        m_sQuad.bl.vertices = m_sQuad.br.vertices = m_sQuad.tl.vertices = m_sQuad.tr.vertices = {0, 0, 0};
        // Sprite children read this flag and hide with their parent.
        m_bShouldBeHidden = true;
        ++m_uDataID;
    } else if (toBatch) {
        m_bShouldBeHidden = false;
        const CCAffineTransform& t = *toBatch;
        const float x1 = m_obOffsetPosition.x;
        const float y1 = m_obOffsetPosition.y;
        const float x2 = x1 + Shown(m_obRect.size.width, m_dResScale);
        const float y2 = y1 + Shown(m_obRect.size.height, m_dResScale);
        // Each corner goes through the affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
        CCPoint a(t.a * x1 + t.c * y1 + t.tx, t.b * x1 + t.d * y1 + t.ty);
        CCPoint b(t.a * x2 + t.c * y1 + t.tx, t.b * x2 + t.d * y1 + t.ty);
        CCPoint c(t.a * x2 + t.c * y2 + t.tx, t.b * x2 + t.d * y2 + t.ty);
        CCPoint d(t.a * x1 + t.c * y2 + t.tx, t.b * x1 + t.d * y2 + t.ty);
        if (m_bClipOn && std::fabs(t.a - m_fScaleX) < 0.001f && std::fabs(t.d - m_fScaleY) < 0.001f) {
            // Negative extents clamp to 0, so a mirrored transform gives an empty shown rectangle.
            const CCRect shown(a.x, a.y, c.x > a.x ? c.x - a.x : 0, c.y > a.y ? c.y - a.y : 0);
            if (shown.intersectsRect(m_obClipRect)) {
                const CCRect r = shown.getIntersectsRect(m_obClipRect);
                // A quad without width or height has nothing to cut.
                const float across = b.x - a.x;
                const float up = d.y - a.y;
                // For A = (0,0), C = (100,50) and a clip of (25,0,50,100), r is (25,0,50,50),
                // giving fl 0.25, fr 0.75, fb 0 and ft 1.
                const float fl = across != 0 ? (r.origin.x - a.x) / across : 0;
                const float fr = across != 0 ? (r.origin.x + r.size.width - a.x) / across : 0;
                const float fb = up != 0 ? (r.origin.y - a.y) / up : 0;
                const float ft = up != 0 ? (r.origin.y + r.size.height - a.y) / up : 0;
                // From the coordinates as set, not from a cut made before:
                // a sprite updated twice (moved, or a child of a batched
                // sprite, which the draw updates both ways) is cut once.
                if (!m_bUVsCut) {
                    m_uncutUVs[0] = m_sQuad.tl.texCoords;
                    m_uncutUVs[1] = m_sQuad.bl.texCoords;
                    m_uncutUVs[2] = m_sQuad.tr.texCoords;
                    m_uncutUVs[3] = m_sQuad.br.texCoords;
                    m_bUVsCut = true;
                }
                const ccTex2F tl = m_uncutUVs[0], bl = m_uncutUVs[1], tr = m_uncutUVs[2], br = m_uncutUVs[3];
                // u runs from left to right by fl or fr, and v from bottom to top by fb or ft.
                // With bl.u 0 and br.u 1, fl 0.25 gives u 0.25.
                m_sQuad.bl.texCoords = {bl.u + (br.u - bl.u) * fl, bl.v + (tl.v - bl.v) * fb};
                m_sQuad.br.texCoords = {bl.u + (br.u - bl.u) * fr, br.v + (tr.v - br.v) * fb};
                m_sQuad.tr.texCoords = {tl.u + (tr.u - tl.u) * fr, br.v + (tr.v - br.v) * ft};
                m_sQuad.tl.texCoords = {tl.u + (tr.u - tl.u) * fl, bl.v + (tl.v - bl.v) * ft};
                // The corners become the rectangle r, which is already in batch space.
                a = CCPoint(r.origin.x, r.origin.y);
                b = CCPoint(r.origin.x + r.size.width, r.origin.y);
                c = CCPoint(r.origin.x + r.size.width, r.origin.y + r.size.height);
                d = CCPoint(r.origin.x, r.origin.y + r.size.height);
            } else {
                // With no overlap, all corners collapse to the origin and the quad has no area.
                a = b = c = d = CCPointZero;
            }
        }
        m_sQuad.bl.vertices = {Snap(a.x), Snap(a.y), m_fVertexZ};
        m_sQuad.br.vertices = {Snap(b.x), Snap(b.y), m_fVertexZ};
        m_sQuad.tl.vertices = {Snap(d.x), Snap(d.y), m_fVertexZ};
        m_sQuad.tr.vertices = {Snap(c.x), Snap(c.y), m_fVertexZ};
        ++m_uDataID;
    }
    // The atlas is written when hidden or transformed. Without a transform, only the dirty flags
    // are cleared below.
    if (m_pobTextureAtlas && (hidden || toBatch)) m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
    m_bRecursiveDirty = false;
    setDirty(false);
}

void CCSprite::updateTransform() {
    Check(m_pobBatchNode != nullptr, "m_pobBatchNode",
          "updateTransform is only valid when CCSprite is being rendered using an CCSpriteBatchNode");
    // Asked, not read: a subclass may always count as dirty.
    if (isDirty()) {
        // Under the batch directly, or with no parent, the node's own transform is the transform
        // to the batch.
        const bool underBatch = !m_pParent || m_pParent == m_pobBatchNode;
        CCSprite* parentSprite = underBatch ? nullptr : dynamic_cast<CCSprite*>(m_pParent);
        // Reads the parent's flag and transform as last written, so the parent must update first
        // for them to be current.
        const bool hidden = !m_bVisible || (parentSprite && parentSprite->m_bShouldBeHidden);
        if (hidden) {
            writeBatchQuad(true, nullptr);
        } else if (underBatch) {
            m_transformToBatch = nodeToParentTransform();
            writeBatchQuad(false, &m_transformToBatch);
        } else if (parentSprite) {
            // The child's transform is combined with its parent's stored transform to the batch.
            m_transformToBatch = CCAffineTransformConcat(nodeToParentTransform(), parentSprite->m_transformToBatch);
            writeBatchQuad(false, &m_transformToBatch);
        } else {
            // No transform to the batch through a node that is no sprite: the
            // quad stays as it was.
            Check(false, "dynamic_cast<CCSprite*>(m_pParent)", "Logic error in CCSprite. Parent must be a CCSprite");
            writeBatchQuad(false, nullptr);
        }
    }
    CCNode::updateTransform();
}

void CCSprite::updateAbsoluteTransform() {
    Check(m_pobBatchNode != nullptr, "m_pobBatchNode",
          "updateAbsoluteTransform is only valid when CCSprite is being rendered using an CCSpriteBatchNode");
    if (isDirty() || m_bWorldDirty) {
        bool hidden = false;
        // Walks every ancestor; any invisible one hides the sprite.
        for (CCNode* node = this; node && !hidden; node = node->getParent()) hidden = !node->isVisible();
        if (hidden) {
            writeBatchQuad(true, nullptr);
        } else {
            // Uses the world transform instead of the transform to the batch; a changed world
            // transform alone is enough to trigger it.
            m_transformToBatch = nodeToWorldTransform();
            writeBatchQuad(false, &m_transformToBatch);
        }
    }
    CCNode::updateTransform();
}

// ------------------------------------------------------------ batch links

void CCSprite::setBatchNode(CCSpriteBatchNode* batchNode) {
    m_pobBatchNode = batchNode;
    if (batchNode) {
        // The identity stands until the first updateTransform.
        m_transformToBatch = CCAffineTransformIdentity;
        m_pobTextureAtlas = batchNode->getTextureAtlas();
        return;
    }
    // Leaving the batch, the atlas index and flags reset, and the corners are laid out locally so
    // that draw works unbatched.
    m_uAtlasIndex = kNoAtlasIndex;
    m_pobTextureAtlas = nullptr;
    m_bRecursiveDirty = false;
    setDirty(false);
    layoutCorners();
}

void CCSprite::setBatchNodeClip(bool on, const CCRect& rect) {
    // Nothing changes when the flag is the same and, if the clip is on, so is the rectangle.
    if (on == m_bClipOn && (!on || rect.equals(m_obClipRect))) return;
    m_bClipOn = on;
    // Laid out as an unbatched sprite, which also restores the coordinates
    // an earlier clip cut.
    CCSpriteBatchNode* batch = m_pobBatchNode;
    m_pobBatchNode = nullptr;
    layoutTextureRect(m_obRect, m_bRectRotated);
    m_pobBatchNode = batch;
    // Stored after the layout; the dirty flag makes the next batch update cut with it.
    m_obClipRect = rect;
    setDirty(true);
}

void CCSprite::addToBatchNode(CCSpriteBatchNode* batchNode) {
    if (!batchNode) {
        CCLog(kLogError, "CCSprite::addToBatchNode batch node must be not null");
        return;
    }
    // With the director's option off, nothing joins a batch this way.
    if (!CCDirector::sharedDirector()->isUseAddToBatchNode()) return;
    // A textured sprite joins as a child. An untextured one is parked as a mark child until init
    // or setDisplayFrame appends it.
    if (m_pobTexture)
        batchNode->appendChild(this);
    else
        batchNode->addMarkChild(this);
}

void CCSprite::removeFromBatchNode() {
    // Leaves the same way it joined: as a child if textured, otherwise as a mark child.
    if (m_pobBatchNode) {
        if (m_pobTexture)
            m_pobBatchNode->removeChild(this, false);
        else
            m_pobBatchNode->removeMarkChild(this);
    } else if (m_pobMarkBatchNode) {
        m_pobMarkBatchNode->removeMarkChild(this);
    }
}

}  // namespace kite
