// CCSprite: one rectangle of a texture drawn as a quad at the node's place.
//
//   tl ────── tr     corners in quad order tl, bl, tr, br (a triangle
//   │  image   │     strip), laid out from the offset position:
//   bl ────── br       x1 = offset.x, x2 = x1 + rect width / resource scale
//   ^ offset position  y1 = offset.y, y2 = y1 + rect height / resource scale
//
// Every stored corner is snapped to a whole unit, snap(v) = ceil(v - 0.0001)
// (the subtraction in float, the ceiling in double), so sprites do not
// shimmer between pixels. The resource scale shrinks or enlarges what a
// frame shows: the content size is the frame's untrimmed size over it.
//
// Colour: the vertices carry (displayed colour, opacity). With a texture of
// premultiplied alpha the blend is (ONE, ONE_MINUS_SRC_ALPHA) and opacity is
// multiplied into the displayed colour; otherwise (and without texture) the
// blend is (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) and the colour stays as set.
//
// The data id counts rewrites of the corners and texture coordinates (never
// colour or opacity changes); effects that copy a sprite's quad compare it
// to know when to copy again. A second quad, the mask quad, carries only
// texture coordinates, for mask effects.
//
// A texture initialisation resets colour (white), flips, blend and the quad;
// the displayed opacity, the shader program and the node state survive it.
// A quad at most 2 units wide and high (an empty sprite) is not drawn.
//
// In a batch node (CCSpriteBatchNode) the sprite is batched: the batch node
// draws it, and it writes its quad into the batch's atlas at its atlas
// index. Setters then only mark it (and, once per draw, its subtree) dirty;
// the batch node's draw recomputes the corners of dirty sprites, in the
// batch's coordinates for its children and in world coordinates for
// sprites appended without being children (addToBatchNode). While batched
// a sprite may be clipped to a rectangle, as long as its transform is
// axis-aligned at its own scale:
//
//   the corners become those of clip ∩ quad, and each texture coordinate
//   moves by the part of the quad cut off on its side, from the
//   coordinates as last set; without overlap all four corners are (0, 0).
//
// The clipped coordinates stay in the quad until the coordinates are set
// again.
//
// A sprite added to a batch node before it has a texture is parked there
// (its mark batch node) and appended when its texture arrives.
//
// A sprite made from a file never reads it: it asks the csprite manager for
// the file's resource (a csprite package or a plain image) at priority
// 0xFFDF and stays empty, with a zero content size, until the manager's
// update delivers the completion (also for a resource loaded already);
// then it takes the resource's first texture, whole. A listener holds the
// sprite until then.
//
// Needs the director (content scale factor, shader cache) and, to draw, a
// current GL context. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/CCAffineTransform.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/resource/CCResObject.h"
#include "kite/sprite_nodes/CCSpriteBase.h"
#include "kite/textures/CCTexture2D.h"

namespace kite {

class CCResCspriteManager;
class CCSpriteBatchNode;
class CCSpriteFrame;
class CCTextureAtlas;

class CCSprite : public CCSpriteBase, public CCRGBAProtocol {
public:
    // The atlas index of a sprite in no atlas.
    static constexpr uint32_t kNoAtlasIndex = 0xFFFFFFFF;

    CCSprite();
    ~CCSprite() override;

    // Autoreleased, or null (the object deleted) when the init fails.
    static CCSprite* create();
    static CCSprite* createWithTexture(CCTexture2D* texture);
    static CCSprite* createWithTexture(CCTexture2D* texture, const CCRect& rect);
    // Null, after the assertion line, for a null frame.
    static CCSprite* createWithSpriteFrame(CCSpriteFrame* frame);
    // The file's first texture once its resource has loaded.
    static CCSprite* create(const char* file);
    static CCSprite* create(const char* file, const CCRect& rect);
    static CCSprite* node() { return create(); }
    static CCSprite* spriteWithFile(const char* file) { return create(file); }
    static CCSprite* spriteWithFile(const char* file, const CCRect& rect) { return create(file, rect); }
    static CCSprite* spriteWithTexture(CCTexture2D* texture) { return createWithTexture(texture); }
    static CCSprite* spriteWithTexture(CCTexture2D* texture, const CCRect& rect) {
        return createWithTexture(texture, rect);
    }
    static CCSprite* spriteWithSpriteFrame(CCSpriteFrame* frame) { return createWithSpriteFrame(frame); }
    // The frame of that name in the sprite-frame cache; null without one.
    static CCSprite* createWithSpriteFrameName(const char* name);
    static CCSprite* spriteWithSpriteFrameName(const char* name) { return createWithSpriteFrameName(name); }

    // ----- node operations; the setters mark a batched sprite dirty
    void setPosition(const CCPoint& position) override;
    using CCNode::setPosition;
    void setRotation(float rotation) override;
    void setRotationX(float rotation) override;
    void setRotationY(float rotation) override;
    void setSkewX(float skew) override;
    void setSkewY(float skew) override;
    void setScaleX(float scale) override;
    void setScaleY(float scale) override;
    void setScale(float scale) override;
    void setAnchorPoint(const CCPoint& point) override;
    void setVisible(bool visible) override;
    void setVertexZ(float z) override;
    // Logged while batched, then set.
    void ignoreAnchorPointForPosition(bool ignore) override;
    // While batched a child must be a sprite of the batch's texture; it joins
    // the batch.
    void addChild(CCNode* child, int zOrder, int tag) override;
    using CCNode::addChild;
    void removeChild(CCNode* child, bool cleanup) override;
    using CCNode::removeChild;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // A file load still waiting is called off when the sprite is cleaned up
    // (its listener holds the sprite, which must not outlive its removal
    // that way) and started again if the sprite enters a scene later.
    void cleanup() override;
    void onEnter() override;
    void reorderChild(CCNode* child, int zOrder) override;
    void sortAllChildren() override;
    // The batch transform: the batch node calls it for its children, each
    // draw; the quad is rewritten only when dirty. Children follow.
    void updateTransform() override;
    void setDirtyRecursive() override;
    // Into `into` when given (a sprite), else a new sprite: the node state,
    // then the same texture rectangle of the same texture.
    CCObject* clone(CCObject* into) override;
    void draw() override;
    void ToGray() override;
    void UnGray() override;
    void ToRed() override;
    void UnRed() override;
    void SetRecuOpacity(unsigned char opacity) override;
    // The custom box when on, else the offset position with the content size.
    CCRect getMyRect() override;
    // The middle of the bone parent's image top, from its anchor, plus the
    // bone position and the image's y offset; unchanged for a parent that is
    // no sprite.
    void ReCalPosByBoneModeTop(CCPoint& out) override;

    // ----- colour (CCRGBAProtocol)
    GLubyte getOpacity() override { return m_nOpacity; }
    void setOpacity(GLubyte opacity) override;
    // The colour as set when opacity modifies it, else the displayed one.
    const ccColor3B& getColor() override;
    void setColor(const ccColor3B& color) override;
    // Only the flag: the displayed colour stays until the next change.
    void setOpacityModifyRGB(bool value) override { m_bOpacityModifyRGB = value; }
    bool isOpacityModifyRGB() override { return m_bOpacityModifyRGB; }
    using CCRGBAProtocol::isOpacityModifyRGB;

    // ----- texture (CCTextureProtocol)
    ccBlendFunc getBlendFunc() override { return m_sBlendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) override { m_sBlendFunc = blendFunc; }
    CCTexture2D* getTexture() override { return m_pobTexture; }
    // Retains the new texture and takes its blend function.
    void setTexture(CCTextureBase* texture) override;

    virtual bool isDirty() const { return m_bDirty; }
    virtual void setDirty(bool dirty) { m_bDirty = dirty; }
    // Quads the sprite takes in an atlas.
    virtual unsigned int getQuadCount() const { return 1; }
    virtual ccV3F_C4B_T2F_Quad* getQuadPtr() { return &m_sQuad; }

    // ----- initialisation
    // No texture, a zero rectangle: an empty sprite.
    virtual bool init() override;
    // The whole texture (its content size); zero without texture.
    virtual bool initWithTexture(CCTexture2D* texture);
    virtual bool initWithTexture(CCTexture2D* texture, const CCRect& rect);
    // Sets the resource scale first.
    virtual bool initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated, double resScale);
    // Always true; without texture the sprite is empty.
    virtual bool initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated);
    // False (logged) for a null frame.
    virtual bool initWithSpriteFrame(CCSpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const char* name);
    // Starts the load of the file's resource and empties the sprite; an
    // earlier load is cancelled first. False (logged) for a null name. The
    // rectangle is not used: the whole first texture shows.
    virtual bool initWithFile(const char* file);
    virtual bool initWithFile(const char* file, const CCRect& rect);

    // ----- batch
    virtual void setAtlasIndex(uint32_t index) { m_uAtlasIndex = index; }
    // The dirty flag and, with children, theirs.
    virtual void setDirtyRecursively(bool dirty);
    // updateTransform in world coordinates, for a batched sprite that is not
    // a child of its batch node; runs also when the world transform moved.
    virtual void updateAbsoluteTransform();
    virtual CCSpriteBatchNode* getBatchNode() { return m_pobBatchNode; }
    // Batched with the batch's atlas; unbatched (null) with its corners laid
    // out for direct drawing.
    virtual void setBatchNode(CCSpriteBatchNode* batchNode);
    virtual CCSpriteBatchNode* getMarkBatchNode() { return m_pobMarkBatchNode; }
    virtual void setMarkBatchNode(CCSpriteBatchNode* batchNode) { m_pobMarkBatchNode = batchNode; }
    // Drawn by the batch node without becoming its child: appended with a
    // texture, parked without. Nothing with the director's switch off.
    virtual void addToBatchNode(CCSpriteBatchNode* batchNode);
    virtual void removeFromBatchNode();
    virtual void setReorderChildDirtyRecursively();

    // ----- geometry
    virtual void setTextureRect(const CCRect& rect);
    // Content size = untrimmed size / resource scale.
    virtual void setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize);
    virtual void setVertexRect(const CCRect& rect) { m_obRect = rect; }
    // The frame's texture, rectangle, offset, rotation, resource scale and
    // reversed flag (as flip x).
    virtual void setDisplayFrame(CCSpriteFrame* frame);
    virtual bool isFrameDisplayed(CCSpriteFrame* frame);
    // A new autoreleased frame of what is shown (without reversed flag and
    // resource scale).
    virtual CCSpriteFrame* displayFrame();
    // Frame `index` of the animation of that name in the animation cache;
    // nothing (logged) for a missing name, animation or frame.
    virtual void setDisplayFrameWithAnimationName(const char* name, int index);
    virtual ccV3F_C4B_T2F_Quad* getMaskQuadPtr() { return &m_sMaskQuad; }
    // The texture coordinates of a rectangle in points.
    virtual void setTextureCoords(const CCRect& rect);
    // Blend and opacity handling from the texture's alpha.
    virtual void updateBlendFunc();

    // The four corner colours from the displayed colour and opacity.
    void updateColor();
    void setResScale(double scale);
    double getResScale() const { return m_dResScale; }
    void setTextureUV(float left, float top, float right, float bottom);
    void setMaskTextureUV(float left, float top, float right, float bottom);
    // Empty again, keeping the displayed opacity; the program becomes
    // "ShaderPositionTextureColor".
    void setDisplayFrameToNull();
    void setFlipX(bool flip) override;
    void setFlipY(bool flip) override;
    bool isFlipX() const override { return m_bFlipX; }
    bool isFlipY() const override { return m_bFlipY; }
    void setUnflippedOffsetPositionFromCenter(const CCPoint& offset);
    const CCRect& getTextureRect() const override { return m_obRect; }
    bool isTextureRectRotated() const { return m_bRectRotated; }
    const CCPoint& getOffsetPosition() const { return m_obOffsetPosition; }
    const CCPoint& getUnflippedOffsetPositionFromCenter() const override {
        return m_obUnflippedOffsetPositionFromCenter;
    }
    ccV3F_C4B_T2F_Quad getQuad() const override { return m_sQuad; }
    ccV3F_C4B_T2F_Quad getMaskQuad() const { return m_sMaskQuad; }
    uint32_t getDataID() const { return m_uDataID; }

    // Clipping while batched, to a rectangle in batch coordinates.
    void setBatchNodeClip(bool on, const CCRect& rect);
    uint32_t getAtlasIndex() const { return m_uAtlasIndex; }
    CCTextureAtlas* getTextureAtlas() { return m_pobTextureAtlas; }
    void setTextureAtlas(CCTextureAtlas* atlas) { m_pobTextureAtlas = atlas; }
    bool shouldBeHidden() const { return m_bShouldBeHidden; }
    const CCAffineTransform& getTransformToBatch() const { return m_transformToBatch; }

    // The completion of the file load, from the listener.
    void _OnResLoaded();
    bool isLoading() const { return m_bLoading; }
    const std::string& getFileName() const { return m_strFileName; }

    // A corner coordinate as stored: ceil(v - 0.0001).
    static float Snap(float v);

protected:
    // Steps of the texture rectangle after the content size: coordinates,
    // offset and, unbatched, the corners.
    void layoutTextureRect(const CCRect& rect, bool rotated);
    // The corners for direct drawing from the offset position.
    void layoutCorners();
    // Cancels a pending file load and gives its resource back.
    void dropFileLoad();
    // Asks the manager for the file's resource, with a listener on this sprite.
    void startFileLoad();
    // After a setter: a batched sprite and, once until the next draw, its
    // subtree are marked dirty.
    void markBatchDirty();
    // The batch transform's steps for a dirty sprite: hidden, or corners
    // (clipped) from the transform; then the atlas is told.
    void writeBatchQuad(bool hidden, const CCAffineTransform* toBatch);

    GLubyte m_nOpacity = 255;
    ccColor3B m_sColor = {0, 0, 0};
    bool m_bLoading = false;
    // The load was called off by a cleanup; entering a scene starts it again.
    bool m_bReloadOnEnter = false;
    uint32_t m_uLoadRequestId = 0;
    ResObj* m_pResCsprite = nullptr;  // one reference held
    CCResCspriteManager* m_pResManager = nullptr;  // the manager of the load
    std::string m_strFileName;
    CCTextureAtlas* m_pobTextureAtlas = nullptr;  // the batch's, not owned
    uint32_t m_uAtlasIndex = kNoAtlasIndex;
    CCSpriteBatchNode* m_pobBatchNode = nullptr;      // not owned
    CCSpriteBatchNode* m_pobMarkBatchNode = nullptr;  // not owned
    CCRect m_obClipRect;
    bool m_bClipOn = false;
    // The coordinates as set, while the quad holds clipped ones.
    ccTex2F m_uncutUVs[4] = {};  // tl, bl, tr, br
    bool m_bUVsCut = false;
    bool m_bDirty = false;
    bool m_bRecursiveDirty = false;
    bool m_bHasChildren = false;
    bool m_bShouldBeHidden = false;
    CCAffineTransform m_transformToBatch = CCAffineTransformIdentity;
    ccBlendFunc m_sBlendFunc = {0, 0};
    CCTexture2D* m_pobTexture = nullptr;
    CCRect m_obRect;
    bool m_bRectRotated = false;
    CCPoint m_obOffsetPosition;
    CCPoint m_obUnflippedOffsetPositionFromCenter;
    ccV3F_C4B_T2F_Quad m_sQuad = {};
    ccV3F_C4B_T2F_Quad m_sMaskQuad = {};
    ccColor3B m_sColorUnmodified = {0, 0, 0};
    bool m_bOpacityModifyRGB = false;
    bool m_bBonesInitialised = false;
    bool m_bFlipX = false;
    bool m_bFlipY = false;
    double m_dResScale = 1.0;
    uint32_t m_uDataID = 0;
};

// The completion of a sprite's file load: it holds the sprite from its
// making to its Free, which deletes it.
class CCSpriteListner final : public ResObj::Listner {
public:
    explicit CCSpriteListner(CCSprite* sprite);
    void OnPreparedCompleted(ResObj* object) override;
    void Free() override { delete this; }

private:
    ~CCSpriteListner();

    CCSprite* m_pSprite;
};

}  // namespace kite
